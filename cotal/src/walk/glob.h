// Ignore-file glob patterns: "*" and "?" within one path component, "**" as a whole component,
// bracket classes with ranges, negation and POSIX names, backslash escapes, and (for the user's
// exclusion patterns) alternatives in braces. Matching is linear in pattern times path length, so
// no pattern can make a walk crawl.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cotal::walk {

class Glob {
 public:
  // None when the pattern cannot be compiled (an unclosed class or brace, a dangling "\").
  static std::optional<Glob> compile(std::string_view pattern, bool braces);

  // Whether the whole `path` ("/"-separated, no leading or trailing "/") matches.
  bool matches(std::string_view path) const;

  // The literal text when the pattern has no wildcard at all (fast paths of large ignore files).
  const std::optional<std::string>& literal() const { return literal_; }

 private:
  struct Token {
    enum class Kind : uint8_t { Char, Any, Star, DirStar, AllStar, Class };
    Token(Kind k, char ch = 0) : kind(k), c(ch) {}
    Kind kind;
    char c = 0;                 // Char
    bool negated = false;       // Class
    std::vector<bool> members;  // Class: 256 entries
  };
  // One token sequence per brace alternative.
  std::vector<std::vector<Token>> alternatives_;
  std::optional<std::string> literal_;

  static bool match_tokens(const std::vector<Token>& tokens, std::string_view path);
};

}  // namespace cotal::walk
