// The Pending and Size fields against git itself on generated work trees: each seed builds a
// repository, changes its work tree in ways drawn at random, and compares our counts with
// `git status --porcelain=v1 --no-renames -z` and `git ls-files --debug`, in all three
// untracked-files modes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "data/state/pending.h"
#include "data/state/size.h"
#include "state_fields.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/test_repo.h"

namespace rg {
namespace {

using test::TestRepo;
namespace fs = std::filesystem;

// Comparing text instead of structs makes a failed check print all three counts by name.
std::string text(const PendingInfo& p) {
  return std::to_string(p.added) + " added, " + std::to_string(p.deleted) + " deleted, " +
         std::to_string(p.modified) + " modified";
}

// git's entries mapped to the field's counts: "??" added; work-tree column D deleted, M and T
// modified; conflicts and intent-to-add nowhere. A tracked file that is now a folder shows as
// deleted (plus, in some modes, untracked entries below it): that is one modification, and
// nothing below it counts.
PendingInfo git_pending(const TestRepo& repo,
                        const std::map<std::string, std::optional<std::string>>& env) {
  const std::string out = test::git(
      repo.path(), {"--no-optional-locks", "status", "--porcelain=v1", "--no-renames", "-z"}, env);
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

SizeInfo git_size(const TestRepo& repo) {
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

// What a seed builds and changes.
struct Scenario {
  // Every random choice of a scenario comes from this one generator, so a seed repeats its work
  // tree on the same standard library. Adding, removing or moving a draw changes all that come
  // after it.
  std::mt19937 rng;
  explicit Scenario(unsigned seed) : rng(seed) {}

  // Gives 0 to n - 1. n must not be 0, as n - 1 would wrap around to the largest size_t.
  size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); }
  // chance(30) holds for the draws 0 to 29 out of 0 to 99.
  bool chance(int percent) { return int(pick(100)) < percent; }
};

// The names end in a slash, or are empty for the root, so a file name can be appended directly.
// build draws an index below 5, which must stay the number of entries.
const char* const kFolders[] = {"", "src/", "src/core/", "docs/", "lib/deep/er/"};

// A submodule at "mod", checked out at its origin's commit; the origin lives in `origin`.
void add_submodule(const TestRepo& r, const fs::path& origin) {
  TestRepo source = TestRepo::at(origin);
  fs::create_directories(origin);
  source.run({"init", "-q"});
  source.commit("m.c", "m\n");
  r.run({"-c", "protocol.file.allow=always", "submodule", "add", "-q", origin.string(), "mod"});
}

void build(Scenario& s, const TestRepo& r, std::vector<std::string>& files,
           const fs::path& submodule_origin) {
  r.write(".gitignore", "*.log\n!keep.log\nbuild/\n");
  if (s.chance(30)) r.run({"config", "core.fileMode", "false"});
  if (s.chance(30)) {
    r.run({"config", "core.autocrlf", "true"});
    r.write("crlf.txt", "one\r\ntwo\r\n");
  }
  if (s.chance(30)) {
    r.write(".gitattributes", "*.dat text eol=crlf\n");
    r.write("data.dat", "a\nb\n");
  }
  const size_t count = 8 + s.pick(12);
  for (size_t i = 0; i < count; ++i) {
    const std::string path = std::string(kFolders[s.pick(5)]) + "f" + std::to_string(i) + ".c";
    r.write(path, "content " + std::to_string(i) + "\n");
    files.push_back(path);
  }
  if (s.chance(25)) add_submodule(r, submodule_origin);
  fs::create_symlink("f0.c", r.path() / "link");
  files.push_back("link");
  r.run({"add", "."});
  r.run({"commit", "-q", "-m", "base"});
  if (s.chance(20)) r.run({"update-index", "--index-version", "4"});
}

// Files staged under conversion attributes drawn at random (staged, so they count nowhere
// until their work-tree side changes), then touched or rewritten, with the attributes,
// core.autocrlf and core.safecrlf drawn again afterwards, so index blobs and attributes need
// not agree. git's `add` refuses some content (a byte-order mark an encoding forbids): such a
// file simply stays untracked.
void draw_conversions(Scenario& s, const TestRepo& r) {
  const char* const attributes[] = {"text",
                                    "-text",
                                    "text=auto",
                                    "eol=crlf",
                                    "eol=lf",
                                    "text eol=crlf",
                                    "text=auto eol=lf",
                                    "crlf",
                                    "-crlf",
                                    "crlf=input",
                                    "ident",
                                    "binary",
                                    "filter=nothing",
                                    "!text",
                                    "working-tree-encoding=UTF-16LE",
                                    "working-tree-encoding=UTF-16",
                                    "working-tree-encoding=latin-1",
                                    "text working-tree-encoding=UTF-16LE",
                                    "working-tree-encoding=utf-8",
                                    "working-tree-encoding=UTF-32BE"};
  const char* const patterns[] = {"*.t", "*.T", "a*", "[ab].t", "sub/*.t", "\"b.t\"", "*"};
  const auto rules = [&] {
    std::string out;
    for (size_t n = 1 + s.pick(3); n > 0; --n)
      out += std::string(patterns[s.pick(std::size(patterns))]) + " " +
             attributes[s.pick(std::size(attributes))] + "\n";
    return out;
  };
  const auto utf16 = [](std::string_view ascii, bool bom) {
    std::string out = bom ? "\xFF\xFE" : "";
    for (char c : ascii) out += std::string{c, '\0'};
    return out;
  };
  const std::string contents[] = {"one\ntwo\n",
                                  "one\r\ntwo\r\n",
                                  "one\r\ntwo\n",
                                  "one\rtwo\n",
                                  "$Id$\n",
                                  "$Id: abc $\r\n",
                                  utf16("hi\r\n", false),
                                  utf16("hi\n", true),
                                  std::string("a\r\n\0", 4),
                                  "caf\xE9\r\n",
                                  "odd\n\n\n"};
  const char* const autocrlf[] = {"false", "true", "input"};
  const char* const safecrlf[] = {"false", "true", "warn"};
  const std::string folder = "src/conv/";
  // Inside the cone of the sparse layouts; a change may have put a file in its place.
  const fs::file_status src = fs::symlink_status(r.path() / "src");
  if (fs::exists(src) && !fs::is_directory(src)) return;
  r.write(folder + ".gitattributes", rules());
  r.run({"config", "core.autocrlf", autocrlf[s.pick(3)]});
  const std::map<std::string, std::optional<std::string>> env{{"GIT_CONFIG_NOSYSTEM", "1"},
                                                              {"GIT_CONFIG_GLOBAL", "/dev/null"}};
  std::vector<std::string> staged;
  for (const char* name : {"a.t", "b.t", "c.T", "sub/a.t", "sub/d.x"}) {
    const std::string path = folder + name;
    r.write(path, contents[s.pick(std::size(contents))]);
    const test::RunResult added =
        test::run_binary("git", {"-C", r.path().string(), "add", path}, std::nullopt, env);
    if (added.exit_code == 0) staged.push_back(path);
  }
  if (s.chance(50)) r.write(folder + ".gitattributes", rules());
  if (s.chance(30)) r.run({"config", "core.autocrlf", autocrlf[s.pick(3)]});
  r.run({"config", "core.safecrlf", safecrlf[s.pick(3)]});
  for (const std::string& path : staged) {
    const fs::path full = r.path() / path;
    switch (s.pick(4)) {
      case 0: break;
      case 1: fs::last_write_time(full, fs::last_write_time(full) + std::chrono::hours(1)); break;
      case 2: {  // the other line ends, the same size where there are none
        std::string content = test::read_file(full), flipped;
        for (size_t i = 0; i < content.size(); ++i) {
          if (content[i] == '\r' && i + 1 < content.size() && content[i + 1] == '\n') continue;
          if (content[i] == '\n' && (i == 0 || content[i - 1] != '\r')) flipped += '\r';
          flipped += content[i];
        }
        r.write(path, flipped);
        break;
      }
      case 3: r.write(path, contents[s.pick(std::size(contents))]); break;
    }
  }
}

void change(Scenario& s, const TestRepo& r, std::vector<std::string>& files) {
  const fs::path root = r.path();
  const size_t edits = 1 + s.pick(8);
  for (size_t k = 0; k < edits && !files.empty(); ++k) {
    const size_t index = s.pick(files.size());
    const std::string path = files[index];
    const fs::path full = root / path;
    if (!fs::exists(fs::symlink_status(full))) continue;
    if (fs::is_symlink(fs::symlink_status(full))) {
      const size_t what = s.pick(3);
      fs::remove(full);
      if (what == 1) r.write(path, "link to file\n");
      if (what == 2) r.write(path + "/inside.c", "link to folder\n");
      files.erase(files.begin() + long(index));
      continue;
    }
    switch (s.pick(10)) {
      case 0: r.write(path, "edited, longer than before\n"); break;
      case 1: {  // same size, same time: only the change time tells
        const auto when = fs::last_write_time(full);
        std::string content = test::read_file(full);
        if (!content.empty()) content[0] = content[0] == 'x' ? 'y' : 'x';
        r.write(path, content);
        fs::last_write_time(full, when);
        break;
      }
      case 2: fs::last_write_time(full, fs::last_write_time(full) + std::chrono::hours(2)); break;
      case 3: fs::remove(full); break;
      case 4:  // file to folder
        fs::remove(full);
        r.write(path + "/inside.c", "i\n");
        break;
      case 5:  // file to link
        fs::remove(full);
        fs::create_symlink("elsewhere", full);
        break;
      case 6: fs::permissions(full, fs::perms::owner_exec, fs::perm_options::add); break;
      case 7:
        r.run({"update-index", "--assume-unchanged", path});
        r.write(path, "hidden\n");
        break;
      case 8: {  // a folder of tracked files replaced by a file
        const size_t slash = path.find('/');
        if (slash == std::string::npos) break;
        fs::remove_all(root / path.substr(0, slash));
        r.write(path.substr(0, slash), "now a file\n");
        break;
      }
      case 9: r.write(path, "edited\n"); break;
    }
    files.erase(files.begin() + long(index));
  }
  // Untracked and ignored paths, where a change above has not put a file in their way.
  const auto maybe_write = [&](const std::string& path, std::string_view content) {
    std::error_code error;
    fs::create_directories((root / path).parent_path(), error);
    if (!error && !fs::exists(fs::symlink_status(root / path))) r.write(path, content);
  };
  if (s.chance(60)) maybe_write("new/one.c", "1");
  if (s.chance(40)) maybe_write("new/deeper/two.c", "2");
  if (s.chance(40)) maybe_write("src/added.c", "a");
  if (s.chance(50)) maybe_write("debug.log", "ignored");
  if (s.chance(40)) maybe_write("keep.log", "re-included");
  if (s.chance(40)) maybe_write("build/out.o", "ignored folder");
  if (s.chance(30)) maybe_write("only-ignored/x.log", "a folder holding only ignored files");
  if (s.chance(30)) r.run({"init", "-q", "nested-empty"});
  if (s.chance(30)) {
    TestRepo nested = TestRepo::at(root / "nested-full");
    fs::create_directories(nested.path());
    nested.run({"init", "-q"});
    nested.commit("n.c", "n");
  }
  if (fs::exists(root / "mod/m.c")) {
    TestRepo sub = TestRepo::at(root / "mod");
    if (s.chance(40)) sub.commit("m.c", "moved on\n");
    if (s.chance(40)) sub.write("scratch.c", "s");
    if (s.chance(30)) r.run({"config", "submodule.mod.ignore", s.chance(50) ? "dirty" : "all"});
  }
  if (s.chance(30)) {
    r.write("planned.c", "p");
    r.run({"add", "-N", "planned.c"});
  }
  if (s.chance(30)) {  // an edit in the same second as the index write
    r.write("racy.c", "r1\n");
    r.run({"add", "racy.c"});
    r.write("racy.c", "r2\n");
  }
  if (s.chance(30) && fs::exists(root / "crlf.txt"))
    fs::last_write_time(root / "crlf.txt",
                        fs::last_write_time(root / "crlf.txt") + std::chrono::hours(1));
  if (s.chance(30) && fs::exists(root / "data.dat"))
    fs::last_write_time(root / "data.dat",
                        fs::last_write_time(root / "data.dat") + std::chrono::hours(1));
  // Drawn last, so the scenarios above stay what they were for every seed.
  if (fs::exists(root / "mod/m.c") && s.chance(40)) {
    const char* const values[] = {"none", "untracked", "dirty", "all"};
    r.run({"config", "diff.ignoreSubmodules", values[s.pick(4)]});
  }
  if (s.chance(30)) {  // names the index holds in another case, and a folder of another case
    r.run({"config", "core.ignoreCase", "true"});
    maybe_write("F1.C", "case of a tracked name");
    maybe_write("SRC/Other-case.c", "in a tracked folder of another case");
    maybe_write("Docs/new/x.c", "a new folder in a tracked folder of another case");
  }
  if (s.chance(50)) draw_conversions(s, r);
}

enum class Layout {
  Plain,
  Split,
  SparseCone,
  SparseIndex,
  LinkedWorkTree,
  NoIndex,
  CopiedTree,  // `cp -r` of the whole repository: every file's times and inode differ
  AllRacy,     // the index file older than every file: no entry's stat data can be trusted
};

const char* name_of(Layout layout) {
  switch (layout) {
    case Layout::Plain: return "plain";
    case Layout::Split: return "split index";
    case Layout::SparseCone: return "sparse cone";
    case Layout::SparseIndex: return "sparse index";
    case Layout::LinkedWorkTree: return "linked work tree";
    case Layout::NoIndex: return "no index";
    case Layout::CopiedTree: return "copied tree";
    case Layout::AllRacy: return "all racy";
  }
  return "?";
}

void compare_with_git(unsigned seed, Layout layout) {
  SCOPED_TRACE(::testing::Message() << "seed " << seed << ", " << name_of(layout));
  Scenario s(seed);
  test::TempDir empty_home;
  const std::map<std::string, std::optional<std::string>> env{
      {"HOME", empty_home.path().string()}, {"XDG_CONFIG_HOME", empty_home.path().string()}};
  test::TempDir origin_parent;
  TestRepo main_repo;
  std::vector<std::string> files;
  build(s, main_repo, files, origin_parent.path() / "origin");
  if (s.chance(25)) main_repo.merge_with_conflict("clash.c");

  test::TempDir linked_parent, copy_parent;
  TestRepo repo = TestRepo::at(main_repo.path());
  switch (layout) {
    case Layout::Plain: break;
    case Layout::Split: main_repo.run({"update-index", "--split-index"}); break;
    case Layout::SparseCone:
    case Layout::SparseIndex: {
      main_repo.run({"sparse-checkout", "set",
                     layout == Layout::SparseIndex ? "--sparse-index" : "--cone", "src"});
      // Tracked files outside the cone put back, as they were or changed, and a new one.
      for (const std::string& f : files) {
        if (f.starts_with("src/") || f.find('/') == std::string::npos || !s.chance(50)) continue;
        main_repo.write(f, s.chance(50) ? "changed outside the cone\n"
                                        : test::git(main_repo.path(), {"show", "HEAD:" + f}));
      }
      main_repo.write("docs/outside.c", "present outside the cone\n");
      break;
    }
    case Layout::LinkedWorkTree: {
      const fs::path linked = linked_parent.path() / "linked";
      main_repo.run({"worktree", "add", "-q", linked.string()});
      repo = TestRepo::at(linked);
      break;
    }
    case Layout::NoIndex:
    case Layout::CopiedTree:
    case Layout::AllRacy: break;
  }
  std::vector<std::string> present;
  for (const std::string& f : files)
    if (fs::exists(fs::symlink_status(repo.path() / f))) present.push_back(f);
  change(s, repo, present);
  if (layout == Layout::NoIndex) fs::remove(main_repo.path() / ".git/index");
  if (layout == Layout::CopiedTree) {
    const fs::path copy = copy_parent.path() / "copy";
    fs::copy(main_repo.path(), copy, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    repo = TestRepo::at(copy);
  }
  if (layout == Layout::AllRacy)
    fs::last_write_time(main_repo.path() / ".git/index",
                        fs::file_time_type::clock::now() - std::chrono::hours(24 * 365));

  for (const char* mode : {"normal", "all", "no"}) {
    SCOPED_TRACE(mode);
    repo.run({"config", "status.showUntrackedFiles", mode});
    auto ours = test::pending_in(repo);
    ASSERT_TRUE(ours.ok()) << ours.error().message();
    std::string listing =
        test::git(repo.path(),
                  {"--no-optional-locks", "status", "--porcelain=v1", "--no-renames", "-z"}, env);
    std::replace(listing.begin(), listing.end(), '\0', '\n');
    EXPECT_EQ(text(*ours), text(git_pending(repo, env))) << listing;
  }
  const SizeInfo size = test::size_in(repo);
  const SizeInfo expected = layout == Layout::NoIndex ? SizeInfo{} : git_size(repo);
  EXPECT_EQ(size.file_count, expected.file_count);
  EXPECT_EQ(size.repo_size, expected.repo_size);
}

TEST(PendingDifferential, MatchesGitStatusOnGeneratedWorkTrees) {
  const Layout layouts[] = {Layout::Plain,       Layout::Split,          Layout::SparseCone,
                            Layout::SparseIndex, Layout::LinkedWorkTree, Layout::NoIndex,
                            Layout::CopiedTree,  Layout::AllRacy};
  for (unsigned seed = 1; seed <= 10; ++seed)
    for (Layout layout : layouts) compare_with_git(seed * 7919 + unsigned(layout), layout);
}

// The attribute files' say over a file's check-in, against git: each row commits files of every
// kind of line ending under its attributes, then touches some (same bytes, new times: only the
// content can tell), rewrites some with CRLF and some with LF endings, and compares the counts
// with git's. The rows with attribute files in the work tree also run with those files gone
// from it, so that the index's copies decide, as they decide for git.
struct AttributeRow {
  const char* what;
  const char* root;  // the top .gitattributes; "" none
  const char* sub;   // sub/.gitattributes; "" none
  const char* info;  // .git/info/attributes; "" none
};

const AttributeRow kAttributeRows[] = {
    {"no attributes", "", "", ""},
    {"text", "* text\n", "", ""},
    {"text=auto", "* text=auto\n", "", ""},
    {"-text", "* -text\n", "", ""},
    {"binary macro", "*.txt binary\n", "", ""},
    {"eol=crlf", "* eol=crlf\n", "", ""},
    {"eol=lf", "* eol=lf\n", "", ""},
    {"old crlf attribute", "* -crlf\n", "", ""},
    {"ident", "* ident\n", "", ""},
    {"a filter without a driver", "* filter=nothing\n", "", ""},
    {"own macro", "[attr]mine -text\n*.txt mine\n", "", ""},
    {"folder over top", "* -text\n", "* text\n", ""},
    {"top over folder for another pattern", "*.txt text\n", "*.dat -text\n", ""},
    {"info over the tree", "* -text\n", "", "* text\n"},
    {"unspecified undoes", "* -text\n", "*.txt !text\n", ""},
    {"macro in a folder is not allowed", "", "[attr]mine -text\n*.txt mine\n", ""},
};

void compare_attributes(const AttributeRow& row, const char* autocrlf, bool drop_attribute_files) {
  SCOPED_TRACE(::testing::Message() << row.what << ", core.autocrlf " << autocrlf
                                    << (drop_attribute_files ? ", files gone" : ""));
  test::TempDir empty_home;
  const std::map<std::string, std::optional<std::string>> env{
      {"HOME", empty_home.path().string()}, {"XDG_CONFIG_HOME", empty_home.path().string()}};
  TestRepo repo;
  repo.run({"config", "core.autocrlf", autocrlf});
  if (*row.root) repo.write(".gitattributes", row.root);
  if (*row.sub) repo.write("sub/.gitattributes", row.sub);
  if (*row.info) repo.write(".git/info/attributes", row.info);
  const std::pair<const char*, std::string> contents[] = {
      {"lf", "one\ntwo\n"},
      {"crlf", "one\r\ntwo\r\n"},
      {"mixed", "one\r\ntwo\n"},
      {"lone-cr", "one\rtwo\n"},
      {"ident", "$Id$\nx\n"},                      // stored as it is
      {"expanded-ident", "$Id: 0123abcd $\nx\n"},  // stored as "$Id$" by ident
  };
  const char* const variants[] = {"touched", "to-crlf", "to-lf"};
  std::vector<std::string> paths;
  for (const char* folder : {"", "sub/"})
    for (const auto& [kind, content] : contents)
      for (const char* variant : variants)
        for (const char* ext : {".txt", ".dat"}) {
          const std::string path = std::string(folder) + kind + "-" + variant + ext;
          repo.write(path, content);
          paths.push_back(path);
        }
  repo.run({"add", "."});
  repo.run({"commit", "-q", "-m", "files"});
  if (drop_attribute_files) {
    fs::remove(repo.path() / ".gitattributes");
    fs::remove(repo.path() / "sub/.gitattributes");
  }
  for (const std::string& path : paths) {
    const fs::path full = repo.path() / path;
    if (path.find("-touched") != std::string::npos) {
      fs::last_write_time(full, fs::last_write_time(full) + std::chrono::hours(1));
      continue;
    }
    std::string content = test::read_file(full), lines;
    const bool to_crlf = path.find("-to-crlf") != std::string::npos;
    for (char c : content) {
      if (c == '\r') continue;
      if (c == '\n' && to_crlf) lines += '\r';
      lines += c;
    }
    repo.write(path, lines);
  }
  auto ours = test::pending_in(repo);
  ASSERT_TRUE(ours.ok()) << ours.error().message();
  std::string listing = test::git(
      repo.path(), {"--no-optional-locks", "status", "--porcelain=v1", "--no-renames", "-z"}, env);
  std::replace(listing.begin(), listing.end(), '\0', '\n');
  EXPECT_EQ(text(*ours), text(git_pending(repo, env))) << listing;
}

TEST(PendingDifferential, AttributesDecideTheCheckInAsForGit) {
  for (const AttributeRow& row : kAttributeRows)
    for (const char* autocrlf : {"false", "true", "input"}) {
      compare_attributes(row, autocrlf, false);
      if (*row.root || *row.sub) compare_attributes(row, autocrlf, true);
    }
}

}  // namespace
}  // namespace rg
