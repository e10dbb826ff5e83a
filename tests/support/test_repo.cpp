/*
 * Builds repositories for tests by running git in a folder, and edits objects and the index
 * directly for states that ordinary commands do not give. Both constructors that set up a folder
 * first cut the Git library off from the machine's configuration. Commands go through test::git,
 * which fails the test on error; steps that expect failure or need standard input use test::run
 * instead. Index edits share one pattern: drop the old checksum, change the bytes, seal them
 * again.
 */
#include "support/test_repo.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <utility>

#include "data/history/repository.h"
#include "support/process.h"
#include "util/digest.h"

namespace rg::test {

void isolate_git_library() {
  ASSERT_TRUE(git::init_library().ok());
  for (git_config_level_t level : {GIT_CONFIG_LEVEL_SYSTEM, GIT_CONFIG_LEVEL_XDG,
                                   GIT_CONFIG_LEVEL_GLOBAL, GIT_CONFIG_LEVEL_PROGRAMDATA})
    git_libgit2_opts(GIT_OPT_SET_SEARCH_PATH, level, "/nonexistent-repoglim-config");
}

// `-b main` fixes the branch name that merge_with_conflict() later checks out, whatever default
// git has.
TestRepo::TestRepo() : TestRepo({"-q", "-b", "main"}) {}

TestRepo::TestRepo(const std::vector<std::string>& init_args)
    : owned_(std::make_unique<TempDir>()), path_(owned_->path()) {
  isolate_git_library();
  std::vector<std::string> args{"init"};
  args.insert(args.end(), init_args.begin(), init_args.end());
  run_git(args);
}

TestRepo::TestRepo(std::filesystem::path path) : path_(std::move(path)) { isolate_git_library(); }

TestRepo TestRepo::at(std::filesystem::path path) { return TestRepo(std::move(path)); }

std::filesystem::path TestRepo::write(std::string_view relative, std::string_view content) const {
  std::filesystem::path file = path_ / relative;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
  return file;
}

std::string TestRepo::run_git(const std::vector<std::string>& args,
                              const std::map<std::string, std::optional<std::string>>& env) const {
  return git(path_, args, env);
}

std::string TestRepo::run(const std::vector<std::string>& args,
                          const std::map<std::string, std::optional<std::string>>& env) const {
  std::string out = run_git(args, env);
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

std::string TestRepo::commit(const std::string& message, int64_t seconds,
                             const Person& author) const {
  // The "@" makes git read the number as seconds since 1970 however small it is: 0 gives "@0
  // +0000".
  std::string date = "@" + std::to_string(seconds) + " +0000";
  run_git({"add", "-A"});
  run_git({"commit", "-q", "--allow-empty", "--allow-empty-message", "--no-verify",
           "--cleanup=verbatim", "-m", message},
          {{"GIT_AUTHOR_NAME", author.name},
           {"GIT_AUTHOR_EMAIL", author.email},
           {"GIT_AUTHOR_DATE", date},
           {"GIT_COMMITTER_DATE", date}});
  return run({"rev-parse", "HEAD"});
}

void TestRepo::commit(std::string_view file, std::string_view content, int64_t date) const {
  write(file, content);
  run({"add", std::string(file)});
  std::string when = "@" + std::to_string(date) + " +0000";
  run({"commit", "-q", "-m", "change " + std::string(file)},
      {{"GIT_AUTHOR_DATE", when}, {"GIT_COMMITTER_DATE", when}});
}

std::string TestRepo::write_object(const std::string& type, const std::string& content) const {
  RunSpec spec;
  spec.argv = {"git", "hash-object", "-t", type, "-w", "--literally", "--stdin"};
  spec.cwd = path_;
  spec.stdin_text = content;
  RunResult written = test::run(spec);
  EXPECT_EQ(written.exit_code, 0) << written.err;
  // Keeps the 40 hex digits of a SHA-1 id and leaves out the line feed after them.
  return written.out.substr(0, 40);
}

// Needs a commit on "main" beforehand, or there is no branch to return to after "side" is made.
// Stage 1 of the conflict comes from that earlier commit, so it has to hold `file` as well.
void TestRepo::merge_with_conflict(std::string_view file) const {
  run({"checkout", "-q", "-b", "side"});
  commit(file, "side side\n");
  run({"checkout", "-q", "main"});
  commit(file, "main\n");
  RunSpec merge;
  // Started through test::run because a non-zero exit is the wanted outcome here, which test::git
  // would report as a failure.
  merge.argv = {"git", "merge", "-q", "side"};
  merge.cwd = path_;
  merge.env = {{"GIT_CONFIG_GLOBAL", "/dev/null"}, {"GIT_CONFIG_NOSYSTEM", "1"},
               {"GIT_COMMITTER_NAME", "A"},        {"GIT_COMMITTER_EMAIL", "a@b"},
               {"GIT_AUTHOR_NAME", "A"},           {"GIT_AUTHOR_EMAIL", "a@b"}};
  EXPECT_NE(test::run(merge).exit_code, 0) << "the merge should stop at the conflict";
}

namespace {

// An index's body with its checksum appended.
std::string sealed(std::string body) {
  const Sha1Digest digest = sha1(body);
  body.append(reinterpret_cast<const char*>(digest.data()), digest.size());
  return body;
}

}  // namespace

void TestRepo::add_index_extension(std::string_view name) const {
  std::string bytes = read_file(path_ / ".git/index");
  // Extensions sit between the entries and the 20-byte checksum, so the checksum comes off before
  // anything is appended.
  bytes.resize(bytes.size() - 20);
  // An extension is a four-byte name and a 32-bit length; the four zero bytes say that no data
  // follows. `name` must therefore be four bytes long.
  bytes += std::string(name) + std::string(4, '\0');
  write(".git/index", sealed(std::move(bytes)));
}

namespace {

// Turns 40 hex digits into the 20 raw bytes in which trees and the index store an id.
std::string raw_id(const std::string& hex) {
  git_oid oid;
  EXPECT_EQ(git_oid_fromstr(&oid, hex.c_str()), 0) << hex;
  return std::string(reinterpret_cast<const char*>(oid.id), GIT_OID_RAWSZ);
}

}  // namespace

void TestRepo::make_sparse_tree_dag(int levels) const {
  write("top.txt", "top\n");
  write("d/a/f", "leaf\n");
  write("d/b/f", "leaf\n");
  run({"add", "."});
  run({"commit", "-q", "-m", "tree dag"});
  // Naming no folder leaves `d/` outside the cone, so the index folds it into a single entry that
  // holds the id of its tree.
  run({"sparse-checkout", "set", "--sparse-index"});
  const std::string one_level = run({"rev-parse", "HEAD:d"});
  std::string tree = one_level;
  // Each round wraps the previous tree in a new one that names it twice. With `levels` 3 it runs
  // twice: 8 files come from 4 distinct trees, counting the one that holds `f`. The NUL is built
  // separately because a literal with one inside would be cut off there.
  for (int level = 2; level <= levels; ++level)
    tree = write_object("tree", "40000 a" + std::string(1, '\0') + raw_id(tree) + "40000 b" +
                                    std::string(1, '\0') + raw_id(tree));
  replace_id_in_index(one_level, tree);
}

void TestRepo::replace_id_in_index(const std::string& from_hex, const std::string& to_hex) const {
  std::string bytes = read_file(path_ / ".git/index");
  bytes.resize(bytes.size() - 20);
  // Both ids are 20 bytes, so replacing one with the other shifts nothing else in the index.
  const std::string from = raw_id(from_hex), to = raw_id(to_hex);
  size_t replaced = 0;
  // The search resumes behind the id just written, so it ends even when both ids are equal, as
  // they are for make_sparse_tree_dag(1).
  for (size_t at = bytes.find(from); at != std::string::npos;
       at = bytes.find(from, at + to.size())) {
    bytes.replace(at, from.size(), to);
    ++replaced;
  }
  EXPECT_GE(replaced, 1u) << from_hex << " is not in the index";
  write(".git/index", sealed(std::move(bytes)));
}

git::Ptr<git_repository> TestRepo::open() const {
  auto opened = git::open_repository(path_);
  // An exception, not a failure and a null handle: every caller would go on to read through it.
  if (!opened.ok())
    throw std::runtime_error("cannot open the test repository at " + path_.string() + ": " +
                             opened.error().message());
  return std::move(opened->repo);
}

}  // namespace rg::test
