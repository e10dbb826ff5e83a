// A small repository made by `git` in a temporary folder (or an existing one, such as a clone
// made inside another repository's folder), for the tests that let the Git library read it.
#pragma once

#include <git2.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/objects/git_lib.h"
#include "support/temp_dir.h"

namespace rg::test {

// Points the Git library's system, XDG and global configuration at nothing, so the machine's
// own Git settings never reach a test. Every TestRepo calls it; tests that open a repository
// made otherwise call it themselves.
void isolate_git_library();

// 2024-01-02T03:04:05Z, the date test::git gives every commit, in seconds after 1970.
inline constexpr int64_t kFixtureDate = 1704164645;

struct Person {
  std::string name = "Ada Tester";
  std::string email = "ada@example.com";
};

class TestRepo {
 public:
  TestRepo();  // an empty repository on branch "main" in a folder of its own
  explicit TestRepo(const std::vector<std::string>& init_args);  // `git init <init_args>`
  // An existing repository, not removed at the end of the test.
  static TestRepo at(std::filesystem::path path);

  const std::filesystem::path& path() const { return path_; }
  // Writes `content` to `relative` (parent folders created); returns the full path.
  std::filesystem::path write(std::string_view relative, std::string_view content) const;

  // git with a fixed identity and date; fails the test on error. run_git returns standard
  // output as is, run without its last line feed.
  std::string run_git(const std::vector<std::string>& args,
                      const std::map<std::string, std::optional<std::string>>& env = {}) const;
  std::string run(const std::vector<std::string>& args,
                  const std::map<std::string, std::optional<std::string>>& env = {}) const;

  // Stages everything and commits it (empty commits allowed) with the message kept verbatim,
  // dated `seconds` after 1970 in UTC; returns the new commit's id.
  std::string commit(const std::string& message, int64_t seconds, const Person& author = {}) const;
  // Writes `file`, stages only it and commits it as "change <file>", dated `date` (seconds
  // after 1970, UTC).
  void commit(std::string_view file, std::string_view content, int64_t date = kFixtureDate) const;

  // Writes an object of `type` with `content` as given, without git's checks, so that broken
  // objects can be made; returns its id.
  std::string write_object(const std::string& type, const std::string& content) const;

  // Commits `file` on a new branch "side" and differently on "main", then merges "side" into
  // "main", which stops with `file` in conflict (stages 1 to 3 in the index).
  void merge_with_conflict(std::string_view file) const;

  // Appends an empty extension named `name` to the index, its checksum made right again.
  void add_index_extension(std::string_view name) const;

  // Makes the index sparse (cone: the top folder's files alone) with its one sparse directory
  // `d/` naming a tree of `levels` levels: each level two entries, `a` and `b`, naming the same
  // tree below, down to one file `f` holding "leaf\n". That is 2^levels files from `levels` + 1
  // distinct trees, beside `top.txt` ("top\n"). The commit holds a one-level `d`; only the
  // index names the deep tree, so git never has to expand it to make the fixture.
  void make_sparse_tree_dag(int levels) const;

  // Every occurrence of the object id `from_hex` in the index (an entry's, the cached tree
  // extension's) becomes `to_hex`; the checksum is made right again.
  void replace_id_in_index(const std::string& from_hex, const std::string& to_hex) const;

  // A fresh library handle, as the assembly opens it; never null. A repository that cannot be
  // opened throws std::runtime_error, which fails the test that asked (and that test alone).
  git::Ptr<git_repository> open() const;

 private:
  explicit TestRepo(std::filesystem::path path);
  std::unique_ptr<TempDir> owned_;  // null for a repository opened with at()
  std::filesystem::path path_;
};

}  // namespace rg::test
