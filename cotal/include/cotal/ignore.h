// The gitignore engine: ignore files parsed and matched as Git reads them, and Git's precedence
// of the ignore sources of one work tree. The statistics walk and the untracked walk share it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace cotal {

// `text` with its ASCII letters in lower case, as git folds names under core.ignoreCase.
void fold_ascii_case(std::string_view text, std::string& out);

enum class IgnoreVerdict : uint8_t { None, Ignore, Include };

// The rules of one ignore file (a .gitignore, info/exclude, the user's excludes file, ...).
// Cheap to copy: copies share the parsed rules.
class IgnoreFile {
 public:
  IgnoreFile();  // no rules

  // Parses the text of an ignore file. A UTF-8 byte-order mark at its start is skipped; lines
  // that do not compile are passed over. `fold_case`: the rules match ignoring the case of
  // ASCII letters, as git's matcher does under core.ignoreCase.
  static IgnoreFile parse(std::string_view text, bool fold_case = false);
  // Reads and parses the file at `path`. None when it is missing, unreadable or not a regular
  // file: a FIFO, device or socket is never read and never blocks the caller. A symbolic link
  // is read through when `follow_link`, else it is no ignore file. At most the size the file
  // reports is read (a proc file says 0 and may stream without end).
  static std::optional<IgnoreFile> read(const std::string& path, bool follow_link,
                                        bool fold_case = false);

  // The verdict of the last line that matches. `path` is relative to the file's folder,
  // "/"-separated, without leading or trailing "/"; `name` its last component.
  IgnoreVerdict match(std::string_view path, std::string_view name, bool is_dir) const;

  bool empty() const;

 private:
  struct Rules;
  std::shared_ptr<const Rules> rules_;  // null: no rules
};

// The .gitignore of one folder of a walk, linked to the nearest folder above it that has one.
struct IgnoreFolder {
  std::shared_ptr<const IgnoreFolder> parent;
  std::string rel;  // the folder below the work-tree root, "" for the root itself
  IgnoreFile file;
};

// Git's ignore rules of one work tree, in Git's precedence: the .gitignore files from the
// entry's folder up to the root (a nearer file wins; in each, the last matching line decides),
// then info/exclude, then the user's excludes file.
class GitIgnoreRules {
 public:
  GitIgnoreRules() = default;  // no repository-wide rules
  // Reads the two repository-wide files, links followed as Git follows them there; none, a
  // missing or an unreadable file gives no rules. `fold_case` as for IgnoreFile::parse.
  GitIgnoreRules(const std::optional<std::string>& info_exclude,
                 const std::optional<std::string>& excludes_file, bool fold_case = false);

  // Whether the entry is ignored. `folder`: the nearest folder with a .gitignore at or above
  // the entry's folder, null when there is none; `rel` the entry's path below the root, `name`
  // its last component.
  bool ignored(const IgnoreFolder* folder, std::string_view rel, std::string_view name,
               bool is_dir) const;

 private:
  IgnoreFile info_exclude_;
  IgnoreFile excludes_file_;
};

}  // namespace cotal
