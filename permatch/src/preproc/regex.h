// The one wrapper around PCRE2: patterns compiled once in UTF mode, replacement of every match.
#pragma once

#include <string>
#include <string_view>

namespace permatch {

enum class ReplaceStatus {
  Unchanged,  // no match: the text is left as it was
  Changed,    // the text now holds the result
  Failed,     // the engine stopped (a match or depth limit); the text is left as it was
};

class Regex {
 public:
  // Compiles `pattern` (UTF, line feed as the only newline, JIT when available). A pattern that
  // does not compile is a program fault: every pattern here is a constant.
  explicit Regex(std::string_view pattern);
  ~Regex();
  Regex(const Regex&) = delete;
  Regex& operator=(const Regex&) = delete;

  // Replaces every non-overlapping match in `text`, left to right, by `replacement` taken
  // literally. `text` must be valid UTF-8; invalid input reports Failed.
  ReplaceStatus replace_all(std::string& text, std::string_view replacement) const;

 private:
  void* code_;  // pcre2_code_8*, owned
};

}  // namespace permatch
