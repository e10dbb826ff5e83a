// What git itself says about a test repository's Pending and Size fields: `git status` mapped to
// the field's counts, and the index sizes `git ls-files --debug` lists.
#pragma once

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "model/info.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/test_repo.h"

namespace rg::test {

inline std::string text(const PendingInfo& p) {
  return std::to_string(p.added) + " added, " + std::to_string(p.deleted) + " deleted, " +
         std::to_string(p.modified) + " modified";
}

// `git status --porcelain=v1 --no-renames -z`, never refreshing the index, with a home folder
// of its own (no user settings); NULs shown as line feeds when `readable`.
inline std::string git_status(const TestRepo& repo, bool readable = false) {
  TempDir home;
  std::string out =
      git(repo.path(), {"--no-optional-locks", "status", "--porcelain=v1", "--no-renames", "-z"},
          {{"HOME", home.path().string()}, {"XDG_CONFIG_HOME", home.path().string()}});
  if (readable) std::replace(out.begin(), out.end(), '\0', '\n');
  return out;
}

// git's entries mapped to the field's counts: "??" added; work-tree column D deleted, M and T
// modified; staged changes, conflicts and intent-to-add nowhere. A tracked file that is now a
// folder shows as deleted (plus, in some modes, untracked entries below it): that is the one
// type change the library reports, and nothing below it counts.
inline PendingInfo git_pending(const TestRepo& repo) {
  namespace fs = std::filesystem;
  const std::string out = git_status(repo);
  std::vector<std::pair<std::string, std::string>> items;  // status, path
  for (size_t at = 0; at < out.size();) {
    const size_t end = out.find('\0', at);
    const std::string item = out.substr(at, end - at);
    at = end == std::string::npos ? out.size() : end + 1;
    if (item.size() > 3) items.emplace_back(item.substr(0, 2), item.substr(3));
  }
  // Deleted files whose path is now a folder (git lists what is inside in some modes only).
  std::set<std::string> replaced;
  for (const auto& [status, path] : items)
    if (status[1] == 'D' && fs::is_directory(fs::symlink_status(repo.path() / path)))
      replaced.insert(path);
  PendingInfo counts;
  for (const auto& [status, path] : items) {
    const bool conflict = status[0] == 'U' || status[1] == 'U' || status == "AA" || status == "DD";
    if (conflict) continue;
    if (status == "??") {
      bool below = false;
      for (const std::string& r : replaced) below = below || path.starts_with(r + "/");
      if (!below) ++counts.added;
    } else if (status[1] == 'D') {
      if (replaced.count(path))
        ++counts.modified;
      else
        ++counts.deleted;
    } else if (status[1] == 'M' || status[1] == 'T') {
      ++counts.modified;
    }
  }
  return counts;
}

// The sizes and entry count `git ls-files --debug` reports for the index.
inline SizeInfo git_size(const TestRepo& repo) {
  SizeInfo size;
  std::istringstream lines(repo.run({"ls-files", "--debug", "--stage"}));
  for (std::string line; std::getline(lines, line);) {
    const size_t at = line.find("size: ");
    if (at != std::string::npos)
      size.repo_size += std::stoull(line.substr(at + 6));
    else if (!line.starts_with(" "))
      ++size.file_count;
  }
  return size;
}

}  // namespace rg::test
