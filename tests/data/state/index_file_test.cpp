#include "data/state/index_file.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/test_repo.h"
#include "util/digest.h"

namespace rg {
namespace {

using test::TestRepo;
namespace fs = std::filesystem;

// Our reading of the index in the words of `git ls-files --debug --stage`.
std::string listing(const git::IndexFile& index) {
  std::string out;
  for (const git::IndexEntry& e : index.entries) {
    // Rebuilds git's flag word from the separate fields: the stage in bits 12 and 13,
    // assume-unchanged in 0x8000, and 0x4000 whenever one of the two high bits, 30 or 29, is set.
    // An entry at stage 2 with nothing else gives 2000; one with skip-worktree gives 40004000. The
    // low 12 bits stay zero, and git_listing masks them out too.
    uint32_t flags = uint32_t(e.stage) << 12;
    if (e.assume_unchanged) flags |= 0x8000;
    if (e.skip_worktree || e.intent_to_add) flags |= 0x4000;
    if (e.skip_worktree) flags |= 1u << 30;
    if (e.intent_to_add) flags |= 1u << 29;
    out += fmt::format(
        "{:06o} {} {}\t{}\n  ctime: {}:{}\n  mtime: {}:{}\n  dev: {}\tino: {}\n  uid: {}\tgid: "
        "{}\n  size: {}\tflags: {:x}\n",
        e.mode, e.id.hex(), e.stage, e.path, e.stat.ctime_s, e.stat.ctime_ns, e.stat.mtime_s,
        e.stat.mtime_ns, e.stat.dev, e.stat.ino, e.stat.uid, e.stat.gid, e.stat.size, flags);
  }
  return out;
}

std::string our_listing(const TestRepo& repo) {
  auto read = git::read_index_file(repo.path() / ".git/index");
  if (!read.ok()) return "error: " + read.error().message();
  if (!*read) return "no index";
  auto handle = repo.open();
  Status expanded = git::expand_sparse_directories(**read, handle.get());
  if (!expanded.ok()) return "error: " + expanded.error().message();
  return listing(**read);
}

// git's listing, its flags narrowed to those stored in the file (git adds bookkeeping bits of
// its own in memory, such as the split index's "update in base").
std::string git_listing(const TestRepo& repo) {
  std::istringstream lines(repo.run({"ls-files", "--debug", "--stage"}));
  std::string out;
  for (std::string line; std::getline(lines, line);) {
    const size_t at = line.find("flags: ");
    if (at != std::string::npos) {
      const unsigned long flags = std::stoul(line.substr(at + 7), nullptr, 16) & 0x6000f000;
      line = fmt::format("{}flags: {:x}", line.substr(0, at), flags);
    }
    out += line + "\n";
  }
  return out;
}

// A repository with two folders, a link and a file with a long name.
TestRepo base_repo() {
  TestRepo repo;
  repo.write("top.txt", "top\n");
  repo.write("src/a.c", "int a;\n");
  repo.write("src/deep/b.c", "int b;\n");
  repo.write("doc/readme", "read me\n");
  repo.write("doc/more/notes", "notes\n");
  fs::create_symlink("top.txt", repo.path() / "link");
  repo.run({"add", "."});
  repo.run({"commit", "-q", "-m", "base"});
  return repo;
}

// Edits after a split that leave the split index holding replacements, additions and deletions.
void split_edits(const TestRepo& r) {
  r.run({"update-index", "--split-index"});
  r.write("src/a.c", "int a = 1;\n");
  r.write("new/one", "1\n");
  r.write("zzz", "last\n");
  r.run({"add", "."});
  r.run({"rm", "-q", "doc/readme"});
}

TEST(IndexFile, ReadsWhatGitLists) {
  const std::pair<const char*, std::function<void(const TestRepo&)>> cases[] = {
      {"version 2", [](const TestRepo&) {}},
      {"assume-unchanged",
       [](const TestRepo& r) {
         r.run({"update-index", "--assume-unchanged", "top.txt"});
       }},
      {"intent-to-add (version 3)",
       [](const TestRepo& r) {
         r.write("planned", "p\n");
         r.run({"add", "-N", "planned"});
       }},
      {"skip-worktree",
       [](const TestRepo& r) {
         r.run({"update-index", "--skip-worktree", "doc/readme"});
       }},
      {"version 4",
       [](const TestRepo& r) {
         r.run({"update-index", "--index-version", "4"});
         r.write("src/deep/c.c", "c\n");
         r.run({"add", "."});
       }},
      {"conflict stages", [](const TestRepo& r) { r.merge_with_conflict("top.txt"); }},
      {"a name longer than the flags can hold",
       [](const TestRepo& r) {
         // Only the index holds it: no file system takes a name this long.
         std::string path;
         for (char c = 'a'; c < 'a' + 21; ++c) path += std::string(200, c) + "/";
         const std::string blob = r.run({"hash-object", "-w", "top.txt"});
         r.run({"update-index", "--add", "--cacheinfo", "100644," + blob + "," + path + "f"});
       }},
      {"paths of more than 64 KB in all, one of them 70 KB",
       [](const TestRepo& r) {
         const std::string blob = r.run({"hash-object", "-w", "top.txt"});
         std::vector<std::string> args{"update-index", "--add"};
         for (int i = 0; i < 400; ++i)
           args.insert(args.end(), {"--cacheinfo", fmt::format("100644,{},many/{:03}/{}", blob, i,
                                                               std::string(200, 'x'))});
         std::string path = "long";
         for (int i = 0; i < 350; ++i) path += "/" + std::string(199, char('a' + i % 26));
         args.insert(args.end(), {"--cacheinfo", "100644," + blob + "," + path});
         r.run(args);
       }},
      {"split index", split_edits},
      {"split index, version 4",
       [](const TestRepo& r) {
         r.run({"update-index", "--index-version", "4"});
         split_edits(r);
       }},
      {"split index, only deletions",
       [](const TestRepo& r) {
         r.run({"update-index", "--split-index"});
         r.run({"rm", "-q", "--cached", "src/a.c", "doc/more/notes"});
       }},
      {"sparse index",
       [](const TestRepo& r) {
         r.run({"sparse-checkout", "set", "--sparse-index", "src"});
       }},
      {"sparse index, version 4",
       [](const TestRepo& r) {
         r.run({"sparse-checkout", "set", "--sparse-index", "src"});
         r.run({"update-index", "--index-version", "4"});
       }},
  };
  for (const auto& [what, change] : cases) {
    SCOPED_TRACE(what);
    TestRepo repo = base_repo();
    change(repo);
    EXPECT_EQ(our_listing(repo), git_listing(repo));
  }
}

TEST(IndexFile, ASplitIndexNamesItsSharedFile) {
  TestRepo repo = base_repo();
  split_edits(repo);
  for (const auto& item : fs::directory_iterator(repo.path() / ".git"))
    if (item.path().filename().string().starts_with("sharedindex.")) fs::remove(item.path());
  auto read = git::read_index_file(repo.path() / ".git/index");
  ASSERT_FALSE(read.ok());
  const std::string expected = "could not read '" + (repo.path() / ".git/sharedindex.").string();
  EXPECT_EQ(read.error().message().substr(0, expected.size()), expected);
}

TEST(IndexFile, AMissingIndexIsNone) {
  TestRepo repo;
  auto read = git::read_index_file(repo.path() / ".git/index");
  ASSERT_TRUE(read.ok());
  EXPECT_FALSE(read->has_value());
}

TEST(IndexFile, AFifoIsRefusedWithoutBlocking) {
  test::TempDir dir;
  const fs::path fifo = dir.path() / "index";
  // Opening a FIFO for reading normally waits for a writer, and none comes here: a reader that
  // opened it that way would hang the test.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto read = git::read_index_file(fifo);
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error().message(), "'" + fifo.string() + "' is not a regular file");
}

// The bytes of a valid index with its checksum recomputed after `edit` changed the body.
std::string resealed(std::string bytes, const std::function<void(std::string&)>& edit) {
  // The last 20 bytes are the SHA-1 of all that precedes them. They are cut off before the edit,
  // so `edit` sees the body alone and may change its length; the input must hold at least 20
  // bytes.
  bytes.resize(bytes.size() - 20);
  edit(bytes);
  const Sha1Digest digest = sha1(bytes);
  bytes.append(reinterpret_cast<const char*>(digest.data()), digest.size());
  return bytes;
}

// Big-endian, as the index stores its numbers: 100 becomes the bytes 00 00 00 64.
std::string be32(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }

std::string parse_outcome(const std::string& bytes) {
  // Stands in for loading the shared index. A damaged link extension must be refused before this
  // is called, or the outcome would read "no shared".
  auto no_shared = [](const std::string&) -> Result<std::string> { return Error("no shared"); };
  auto parsed = git::parse_index(bytes, no_shared);
  if (!parsed.ok()) return parsed.error().message();
  return fmt::format("{} entries", parsed->entries.size());
}

TEST(IndexFile, RefusesDamagedFilesInGitsWords) {
  TestRepo repo = base_repo();
  const std::string good = test::read_file(repo.path() / ".git/index");
  const auto append = [](std::string ext) { return [ext](std::string& b) { b += ext; }; };
  const std::pair<std::string, std::string> cases[] = {
      {good, "6 entries"},
      {resealed(good, append("ZZZZ" + be32(3) + "abc")), "6 entries"},
      {resealed(good, append("abcd" + be32(0))),
       "index uses abcd extension, which we do not understand"},
      {resealed(good, append("ZZZZ" + be32(100) + "abc")), "index file corrupt"},
      {resealed(good, append("link" + be32(3) + "abc")), "corrupt link extension (too short)"},
      {resealed(good, append("link" + be32(24) + std::string(20, '\0') + be32(5))),
       "corrupt delete bitmap in link extension"},
      {resealed(good, [](std::string& b) { b.resize(b.size() - 10); }), "index file corrupt"},
      {resealed(good, [](std::string& b) { b.replace(8, 4, be32(0x7fffffff)); }),
       "index file corrupt"},
      {resealed(good, [](std::string& b) { b.replace(4, 4, be32(5)); }), "bad index version 5"},
      {resealed(good, [](std::string& b) { b.replace(0, 4, "DIRT"); }), "bad signature 0x44495254"},
      {good.substr(0, good.size() - 1), "bad index file sha1 signature"},
      {good.substr(0, good.size() - 20) + std::string(20, '\0'), "6 entries"},  // skipHash
      {good.substr(0, 20), "index file smaller than expected"},
  };
  for (const auto& [bytes, outcome] : cases) EXPECT_EQ(parse_outcome(bytes), outcome);
}

TEST(IndexFile, RefusesEntriesOutOfOrder) {
  TestRepo repo;
  repo.write("a", "1\n");
  repo.write("b", "2\n");
  repo.run({"add", "."});
  // Both names have one byte at the same place: swapping them breaks the order alone.
  const std::string bytes =
      resealed(test::read_file(repo.path() / ".git/index"), [](std::string& b) {
        const size_t first = 12 + 62, second = 12 + 64 + 62;
        std::swap(b[first], b[second]);
      });
  EXPECT_EQ(parse_outcome(bytes), "unordered stage entries in index");
}

}  // namespace
}  // namespace rg
