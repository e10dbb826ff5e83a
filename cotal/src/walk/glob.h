// Ignore-file glob patterns: "*" and "?" within one path component, "**" as a whole component,
// bracket classes with ranges, negation and POSIX names, backslash escapes, and (for the user's
// exclusion patterns) alternatives in braces. Matching is linear in pattern times path length, so
// no pattern can make a walk crawl.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cotal::walk {

class Glob {
 public:
  // None when the pattern cannot be compiled (an unclosed class or brace, a dangling "\", more
  // than 256 expansions of its braces or more than 256 groups in one of them).
  static std::optional<Glob> compile(std::string_view pattern, bool braces);

  // Whether the whole `path` ("/"-separated, no leading or trailing "/") matches.
  bool matches(std::string_view path) const;

  // The literal text when the pattern has no wildcard at all (fast paths of large ignore files).
  std::optional<std::string_view> literal() const;

  // The bytes the compiled form holds (tokens, literal text, classes), for checks of its size.
  std::size_t compiled_size() const;

 private:
  // Tokens are kept compact, so a pattern of megabytes stays within a few times its size: a run
  // of literal bytes is one token over a range of `text_`, a class one 256-bit set.
  struct Token {
    enum class Kind : uint8_t { Literal, Any, Star, DirStar, AllStar, Class };
    Kind kind;
    bool negated = false;  // Class
    uint32_t length = 0;   // Literal: byte count (a longer run is split)
    std::size_t at = 0;    // Literal: offset in `text_`; Class: index in `classes_`
  };
  // Brace groups stay in place: a pattern is a sequence of items, each a run of tokens or a
  // group whose alternatives are sequences again, so the compiled form holds every piece of
  // the pattern once however many expansions the groups make.
  struct Item {
    bool group;
    uint32_t first;  // tokens_ index, or sequences_ index of the first alternative
    uint32_t count;  // tokens, or alternatives
  };
  struct Sequence {
    uint32_t first;  // items_ index
    uint32_t count;
  };
  struct Builder;

  std::vector<Token> tokens_;
  std::vector<Item> items_;
  std::vector<Sequence> sequences_;  // the whole pattern last
  std::string text_;                 // the literal bytes of every piece, unescaped
  std::vector<std::bitset<256>> classes_;
  bool literal_only_ = false;  // one run of Literal tokens: `text_` is the whole pattern

  // The pattern compiled from its written-out brace expansions, one alternative each.
  static std::optional<Glob> compile_written_out(std::string_view pattern);
  void shrink();
  void match_sequence(const Sequence& sequence, std::string_view path, std::vector<char>& reach,
                      std::vector<char>& next) const;
  void match_token(const Token& t, std::string_view path, const std::vector<char>& reach,
                   std::vector<char>& next) const;
};

// The plain patterns that a pattern's brace groups stand for, written out, in order; none when
// its braces are unbalanced or give more than 256 expansions or 256 groups in one. What a glob
// compiled with braces matches is what one of these, compiled without braces, matches.
std::optional<std::vector<std::string>> expand_braces(std::string_view pattern);

}  // namespace cotal::walk
