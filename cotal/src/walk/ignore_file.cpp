/*
 * Turns ignore-file text into an ordered rule list and answers for a path whether it is ignored,
 * re-included or not mentioned. Parsing files each rule under one of three indexes: exact name,
 * exact path or wildcard. Matching consults the two hash maps first, then tries wildcard rules
 * from the last backwards, so the rule written latest wins. GitIgnoreRules chains such files from
 * the deepest folder outwards, and the first file with a verdict ends the search.
 */
#include "cotal/ignore.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "fileio/file.h"
#include "walk/glob.h"

namespace cotal {

// The maps and `wild` hold positions in `rules`, which follow file order, so comparing two
// positions tells which rule was written later.
struct IgnoreFile::Rules {
  struct Rule {
    walk::Glob glob;
    bool negated;
    bool dir_only;
    bool anchored;  // a "/" before the end: matched against the whole relative path
  };
  std::vector<Rule> rules;
  // Wildcard-free rules by their text, so a file of 100,000 names stays fast to match.
  std::unordered_map<std::string, std::vector<size_t>> by_name, by_path;
  std::vector<size_t> wild;  // the other rules, ascending
  bool fold_case = false;    // compiled for names folded to lower case
};

namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

// Bytes outside A-Z, UTF-8 sequences included, stay as they are, so the length never changes.
void fold_ascii_case(std::string_view text, std::string& out) {
  out.assign(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
}

IgnoreFile::IgnoreFile() = default;

IgnoreFile IgnoreFile::parse(std::string_view text, bool fold_case) {
  auto parsed = std::make_shared<Rules>();
  parsed->fold_case = fold_case;
  if (text.substr(0, kUtf8ByteOrderMark.size()) == kUtf8ByteOrderMark)
    text.remove_prefix(kUtf8ByteOrderMark.size());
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
    Rules::Rule rule{walk::Glob(), false, false, false};
    std::string pattern(line);
    if (pattern[0] == '!') {
      rule.negated = true;
      pattern.erase(0, 1);
    } else if (pattern.size() >= 2 && pattern[0] == '\\' &&
               (pattern[1] == '!' || pattern[1] == '#')) {
      pattern.erase(0, 1);
    }
    // The slash goes before the anchoring test below, so "build/" matches a folder of that name at
    // any depth, while "/build/" or "a/build/" is anchored. A lone "/" ends up empty and is
    // skipped.
    if (!pattern.empty() && pattern.back() == '/') {
      rule.dir_only = true;
      pattern.pop_back();
    }
    if (pattern.find('/') != std::string::npos) {
      rule.anchored = true;
      if (pattern[0] == '/') pattern.erase(0, 1);
    }
    if (pattern.empty()) continue;
    auto glob = walk::Glob::compile(pattern, false, fold_case);
    if (!glob) continue;
    rule.glob = std::move(*glob);
    size_t index = parsed->rules.size();
    // The literal is copied into the map key before `rule` is moved, since the view may point into
    // the glob.
    if (const auto lit = rule.glob.literal()) {
      (rule.anchored ? parsed->by_path : parsed->by_name)[std::string(*lit)].push_back(index);
    } else {
      parsed->wild.push_back(index);
    }
    parsed->rules.push_back(std::move(rule));
  }
  IgnoreFile file;
  // A null `rules_` stands for no rules; empty() and match() both test for it.
  if (!parsed->rules.empty()) file.rules_ = std::move(parsed);
  return file;
}

std::optional<IgnoreFile> IgnoreFile::read(const std::string& path, bool follow_link,
                                           bool fold_case) {
  // Only a regular file, never blocking on a FIFO, and no more than the size it reports.
  std::optional<std::string> text =
      fileio::read_regular(path.c_str(), fileio::Extent::ReportedSize, fileio::kNoLimit,
                           follow_link ? fileio::Links::Follow : fileio::Links::Refuse)
          .value_or_none();
  if (!text) return std::nullopt;
  return parse(*text, fold_case);
}

bool IgnoreFile::empty() const { return rules_ == nullptr; }

IgnoreVerdict IgnoreFile::match(std::string_view path, std::string_view name, bool is_dir) const {
  if (rules_ == nullptr) return IgnoreVerdict::None;
  const Rules& r = *rules_;
  // Declared outside the branch because `path` and `name` may point into them until the function
  // returns.
  std::string folded_path, folded_name;
  if (r.fold_case) {
    fold_ascii_case(path, folded_path);
    fold_ascii_case(name, folded_name);
    path = folded_path;
    name = folded_name;
  }
  // The last matching rule decides: find the latest among the exact ones, then look for a later
  // wildcard rule.
  long best = -1;
  auto consider_exact = [&](const std::unordered_map<std::string, std::vector<size_t>>& map,
                            std::string_view key) {
    if (map.empty()) return;
    auto it = map.find(std::string(key));
    if (it == map.end()) return;
    // Newest first, passing over folder rules for a file: with "build" (0) and "build/" (1), a
    // file named build takes rule 0.
    for (auto i = it->second.rbegin(); i != it->second.rend(); ++i) {
      if (r.rules[*i].dir_only && !is_dir) continue;
      if (static_cast<long>(*i) > best) best = static_cast<long>(*i);
      break;
    }
  };
  consider_exact(r.by_name, name);
  consider_exact(r.by_path, path);
  for (auto i = r.wild.rbegin(); i != r.wild.rend(); ++i) {
    // Positions only fall from here, so no remaining wildcard can override `best`. With "*.log"
    // (0) and "!keep.log" (1), keep.log is included without running the glob.
    if (static_cast<long>(*i) <= best) break;
    const Rules::Rule& rule = r.rules[*i];
    if (rule.dir_only && !is_dir) continue;
    if (rule.glob.matches(rule.anchored ? path : name)) {
      best = static_cast<long>(*i);
      break;
    }
  }
  if (best < 0) return IgnoreVerdict::None;
  return r.rules[static_cast<size_t>(best)].negated ? IgnoreVerdict::Include
                                                    : IgnoreVerdict::Ignore;
}

GitIgnoreRules::GitIgnoreRules(const std::optional<std::string>& info_exclude,
                               const std::optional<std::string>& excludes_file, bool fold_case) {
  // A file that cannot be read counts as one without rules.
  if (info_exclude)
    info_exclude_ = IgnoreFile::read(*info_exclude, true, fold_case).value_or(IgnoreFile());
  if (excludes_file)
    excludes_file_ = IgnoreFile::read(*excludes_file, true, fold_case).value_or(IgnoreFile());
}

bool GitIgnoreRules::ignored(const IgnoreFolder* folder, std::string_view rel,
                             std::string_view name, bool is_dir) const {
  for (; folder != nullptr; folder = folder->parent.get()) {
    // Strips the folder and its slash: for folder "src", "src/a.c" becomes "a.c". `rel` must lie
    // below the folder, or substr cuts wrongly or throws.
    std::string_view below = rel.substr(folder->rel.empty() ? 0 : folder->rel.size() + 1);
    IgnoreVerdict v = folder->file.match(below, name, is_dir);
    // An Include verdict also stops here, so a nearer "!" rule beats an outer ignore rule.
    if (v != IgnoreVerdict::None) return v == IgnoreVerdict::Ignore;
  }
  for (const IgnoreFile* file : {&info_exclude_, &excludes_file_}) {
    IgnoreVerdict v = file->match(rel, name, is_dir);
    if (v != IgnoreVerdict::None) return v == IgnoreVerdict::Ignore;
  }
  return false;
}

}  // namespace cotal
