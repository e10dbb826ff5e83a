// The user's regular expressions (`--ignore-author` and the file's `ignore-author`), compiled
// once with Unicode-aware classes and matched under limits, so a hostile pattern cannot hang a run.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "util/result.h"

namespace rg {

class UserRegex {
 public:
  // Compiles `pattern` (UTF, UCP). Failure: the compiler's message, e.g.
  // "missing terminating ] for character class at offset 1".
  static Result<UserRegex> compile(std::string_view pattern);

  // Whether the pattern matches anywhere in `subject` (invalid UTF-8 never matches). A match
  // that hits the match or depth limit is an error, never a silent non-match.
  Result<bool> is_match(std::string_view subject) const;

  const std::string& pattern() const { return pattern_; }

 private:
  struct Impl;
  UserRegex(std::shared_ptr<const Impl> impl, std::string pattern)
      : impl_(std::move(impl)), pattern_(std::move(pattern)) {}

  std::shared_ptr<const Impl> impl_;  // shared: copies of the options share one compiled code
  std::string pattern_;
};

}  // namespace rg
