#include "walk/ignore_file.h"

namespace cotal::walk {

IgnoreFile IgnoreFile::parse(std::string_view text) {
  IgnoreFile file;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == '#') continue;
    // Trailing spaces go unless escaped with a backslash.
    while (!line.empty() && line.back() == ' ') {
      size_t backslashes = 0;
      for (size_t k = line.size() - 1; k > 0 && line[k - 1] == '\\'; --k) ++backslashes;
      if (backslashes % 2 == 1) break;
      line.remove_suffix(1);
    }
    if (line.empty()) continue;
    Rule rule{Glob(), false, false, false};
    std::string pattern(line);
    if (pattern[0] == '!') {
      rule.negated = true;
      pattern.erase(0, 1);
    } else if (pattern.size() >= 2 && pattern[0] == '\\' &&
               (pattern[1] == '!' || pattern[1] == '#')) {
      pattern.erase(0, 1);
    }
    if (!pattern.empty() && pattern.back() == '/') {
      rule.dir_only = true;
      pattern.pop_back();
    }
    if (pattern.find('/') != std::string::npos) {
      rule.anchored = true;
      if (pattern[0] == '/') pattern.erase(0, 1);
    }
    if (pattern.empty()) continue;
    auto glob = Glob::compile(pattern, false);
    if (!glob) continue;
    rule.glob = std::move(*glob);
    size_t index = file.rules_.size();
    if (const auto& lit = rule.glob.literal()) {
      (rule.anchored ? file.by_path_ : file.by_name_)[*lit].push_back(index);
    } else {
      file.wild_.push_back(index);
    }
    file.rules_.push_back(std::move(rule));
  }
  return file;
}

Verdict IgnoreFile::match(std::string_view path, std::string_view name, bool is_dir) const {
  if (rules_.empty()) return Verdict::None;
  // The last matching rule decides: find the latest among the exact ones, then look for a later
  // wildcard rule.
  long best = -1;
  auto consider_exact = [&](const std::unordered_map<std::string, std::vector<size_t>>& map,
                            std::string_view key) {
    auto it = map.find(std::string(key));
    if (it == map.end()) return;
    for (auto r = it->second.rbegin(); r != it->second.rend(); ++r) {
      if (rules_[*r].dir_only && !is_dir) continue;
      if (static_cast<long>(*r) > best) best = static_cast<long>(*r);
      break;
    }
  };
  consider_exact(by_name_, name);
  consider_exact(by_path_, path);
  for (auto r = wild_.rbegin(); r != wild_.rend(); ++r) {
    if (static_cast<long>(*r) <= best) break;
    const Rule& rule = rules_[*r];
    if (rule.dir_only && !is_dir) continue;
    if (rule.glob.matches(rule.anchored ? path : name)) {
      best = static_cast<long>(*r);
      break;
    }
  }
  if (best < 0) return Verdict::None;
  return rules_[static_cast<size_t>(best)].negated ? Verdict::Include : Verdict::Ignore;
}

}  // namespace cotal::walk
