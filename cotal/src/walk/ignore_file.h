// One ignore file (.gitignore, .ignore, .cotalgnore, info/exclude, the global excludes): its
// rules, and the verdict of the last rule that matches a path.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "walk/glob.h"

namespace cotal::walk {

enum class Verdict : uint8_t { None, Ignore, Include };

class IgnoreFile {
 public:
  // Parses the text of an ignore file; lines that do not compile are passed over.
  static IgnoreFile parse(std::string_view text);

  // `path` relative to the file's folder, "/"-separated; `name` its last component.
  Verdict match(std::string_view path, std::string_view name, bool is_dir) const;

  bool empty() const { return rules_.empty(); }

 private:
  struct Rule {
    Glob glob;
    bool negated;
    bool dir_only;
    bool anchored;  // a "/" before the end: matched against the whole relative path
  };
  std::vector<Rule> rules_;
  // Wildcard-free rules by their text, so a file of 100,000 names stays fast to match.
  std::unordered_map<std::string, std::vector<size_t>> by_name_, by_path_;
  std::vector<size_t> wild_;  // the other rules, ascending
};

}  // namespace cotal::walk
