// A small repository made by `git` in a temporary folder, opened through the Git library.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/history/repository.h"
#include "data/objects/git_lib.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "util/sha1.h"

namespace rg::test {

// Points the library's global, XDG and system configuration at an empty folder, so the
// machine's own Git settings never reach a test.
inline void isolate_git_config() {
  static TempDir empty;
  static bool done = [] {
    EXPECT_TRUE(git::init_library().ok());
    for (int level : {GIT_CONFIG_LEVEL_SYSTEM, GIT_CONFIG_LEVEL_XDG, GIT_CONFIG_LEVEL_GLOBAL,
                      GIT_CONFIG_LEVEL_PROGRAMDATA})
      git_libgit2_opts(GIT_OPT_SET_SEARCH_PATH, level, empty.path().c_str());
    return true;
  }();
  (void)done;
}

class StateRepo {
 public:
  // A new repository on branch "main" in a folder of its own.
  StateRepo() : owned_(std::make_unique<TempDir>()), path_(owned_->path()) {
    isolate_git_config();
    run({"init", "-q", "-b", "main"});
  }
  // An existing repository, e.g. a clone made inside another fixture's folder.
  static StateRepo at(std::filesystem::path path) { return StateRepo(std::move(path)); }

  const std::filesystem::path& path() const { return path_; }

  // git with a fixed identity and date; standard output without its last line feed.
  std::string run(const std::vector<std::string>& args,
                  const std::map<std::string, std::optional<std::string>>& env = {}) const {
    std::string out = git(path_, args, env);
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
  void write(std::string_view relative, std::string_view content) const {
    std::filesystem::path file = path_ / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
  }
  // A commit of `file` with `content`, dated `date` (seconds since 1970).
  void commit(std::string_view file, std::string_view content, int64_t date = 1704164645) const {
    write(file, content);
    run({"add", std::string(file)});
    std::string when = "@" + std::to_string(date) + " +0000";
    run({"commit", "-q", "-m", "change " + std::string(file)},
        {{"GIT_AUTHOR_DATE", when}, {"GIT_COMMITTER_DATE", when}});
  }

  // Commits `file` on a new branch "side" and differently on "main", then merges "side" into
  // "main", which stops with `file` in conflict (stages 1 to 3 in the index).
  void merge_with_conflict(std::string_view file) const {
    run({"checkout", "-q", "-b", "side"});
    commit(file, "side side\n");
    run({"checkout", "-q", "main"});
    commit(file, "main\n");
    RunSpec merge;
    merge.argv = {"git", "merge", "-q", "side"};
    merge.cwd = path_;
    merge.env = {{"GIT_CONFIG_GLOBAL", "/dev/null"}, {"GIT_CONFIG_NOSYSTEM", "1"},
                 {"GIT_COMMITTER_NAME", "A"},        {"GIT_COMMITTER_EMAIL", "a@b"},
                 {"GIT_AUTHOR_NAME", "A"},           {"GIT_AUTHOR_EMAIL", "a@b"}};
    EXPECT_NE(test::run(merge).exit_code, 0) << "the merge should stop at the conflict";
  }

  // Appends an empty extension named `name` to the index, its checksum made right again.
  void add_index_extension(std::string_view name) const {
    std::string bytes = read_file(path_ / ".git/index");
    bytes.resize(bytes.size() - 20);
    bytes += std::string(name) + std::string(4, '\0');
    const Sha1Digest digest = sha1(bytes);
    bytes.append(reinterpret_cast<const char*>(digest.data()), digest.size());
    write(".git/index", bytes);
  }

  // A fresh library handle, as the assembly opens it.
  git::Ptr<git_repository> open() const {
    auto opened = git::open_repository(path_);
    if (!opened.ok()) {
      ADD_FAILURE() << opened.error().message();
      return nullptr;
    }
    return std::move(opened->repo);
  }

 private:
  explicit StateRepo(std::filesystem::path path) : path_(std::move(path)) { isolate_git_config(); }
  std::unique_ptr<TempDir> owned_;
  std::filesystem::path path_;
};

}  // namespace rg::test
