#include "data/objects/object_reader.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "data/history/commit_header.h"
#include "data/history/repository.h"
#include "support/process.h"
#include "support/test_repo.h"

namespace rg::git {
namespace {

struct Expected {
  std::string type;
  std::string data;
};

// Every object of the repository as `git cat-file --batch` gives it.
std::map<std::string, Expected> all_objects(const test::TestRepo& repo) {
  std::string out = repo.run_git({"cat-file", "--batch-all-objects", "--batch"});
  std::map<std::string, Expected> objects;
  size_t pos = 0;
  while (pos < out.size()) {
    size_t eol = out.find('\n', pos);
    std::istringstream header(out.substr(pos, eol - pos));
    std::string id, type;
    size_t size = 0;
    header >> id >> type >> size;
    objects[id] = Expected{type, out.substr(eol + 1, size)};
    pos = eol + 1 + size + 1;
  }
  return objects;
}

TEST(ObjectReader, ReadsEveryPackedObjectAsGitDoes) {
  test::isolate_git_library();
  test::TestRepo repo;
  std::string text;
  for (int i = 0; i < 60; ++i) {  // many versions of one tree and file: long delta chains
    text += "line " + std::to_string(i) + " of a file that grows a little every commit\n";
    repo.write("dir/sub/file.txt", text);
    repo.write("dir/n" + std::to_string(i % 7), std::to_string(i));
    repo.commit("c" + std::to_string(i), 1'700'000'000 + i);
  }
  repo.run_git({"repack", "-q", "-a", "-d", "-f", "--depth=50", "--window=50"});
  std::map<std::string, Expected> expected = all_objects(repo);
  ASSERT_GT(expected.size(), 180u);
  // The pack must really hold long chains, or the delta path goes untested.
  std::string idx;
  for (const auto& entry : std::filesystem::directory_iterator(repo.path() / ".git/objects/pack"))
    if (entry.path().extension() == ".idx") idx = entry.path().string();
  EXPECT_NE(repo.run_git({"verify-pack", "-v", idx}).find("chain length = 20"), std::string::npos);

  Result<OpenedRepository> opened = open_repository(repo.path());
  ASSERT_TRUE(opened.ok());
  const char* names[] = {"", "commit", "tree", "blob", "tag"};
  // A few KiB of cache drops objects all the time, and their buffers are used again for later
  // reads: the objects of the first round, still held here, must come out of it unchanged.
  for (size_t cache_bytes : {ObjectReader::kDefaultCacheBytes, size_t{4096}}) {
    for (bool cache : {true, false}) {
      SCOPED_TRACE(testing::Message() << "cache " << cache << ", " << cache_bytes << " bytes");
      std::shared_ptr<const PackFiles> packs = PackFiles::open(opened->repo.get());
      ObjectReader reader(opened->repo.get(), cache, packs, cache_bytes);
      std::vector<std::pair<const Expected*, RawObject>> held;
      // The second round reads from the caches; the third after every page of the pack and
      // its index was given back, which a read must map again unchanged.
      for (int round = 0; round < 3; ++round) {
        if (round == 2) packs->drop_all();
        for (const auto& [hex, want] : expected) {
          std::optional<RawObject> got = reader.read_packed(*parse_hex_id(hex));
          ASSERT_TRUE(got.has_value()) << hex;
          ASSERT_GE(got->type, 1);
          ASSERT_LE(got->type, 4);
          EXPECT_EQ(names[got->type], want.type) << hex;
          EXPECT_EQ(got->data, want.data) << hex;
          if (round == 0 && held.size() % 3 == 0) held.emplace_back(&want, *got);
        }
      }
      for (const auto& [want, object] : held) EXPECT_EQ(object.data, want->data);
    }
  }
}

TEST(ObjectReader, FindsEveryObjectOfALargePack) {
  // Over 16k objects put more than 64 ids under most first bytes, where the index search
  // starts from a guessed position.
  test::isolate_git_library();
  test::TestRepo repo;
  std::string stream;
  for (int i = 0; i < 20000; ++i) {
    std::string content = "blob number " + std::to_string(i) + "\n";
    stream += "blob\ndata " + std::to_string(content.size()) + "\n" + content + "\n";
  }
  test::RunSpec spec;
  spec.argv = {"git", "fast-import", "--quiet"};
  spec.cwd = repo.path();
  spec.stdin_text = stream;
  ASSERT_EQ(test::run(spec).exit_code, 0);
  std::map<std::string, Expected> expected = all_objects(repo);
  ASSERT_EQ(expected.size(), 20000u);

  Result<OpenedRepository> opened = open_repository(repo.path());
  ASSERT_TRUE(opened.ok());
  ObjectReader reader(opened->repo.get(), false);
  size_t found = 0;
  for (const auto& [hex, want] : expected) {
    std::optional<RawObject> got = reader.read_packed(*parse_hex_id(hex));
    if (got && got->data == want.data) ++found;
  }
  EXPECT_EQ(found, expected.size());
  ObjectId absent = *parse_hex_id(expected.begin()->first);
  absent.bytes[19] ^= 1;
  EXPECT_FALSE(reader.read_packed(absent).has_value());
}

// A pack of one blob entry whose header declares `declared` bytes for the zlib stream of
// `content`, with its version-2 index, as the only pack of `repo`; the blob's id is 0x11...11.
ObjectId write_one_entry_pack(const test::TestRepo& repo, uint64_t declared,
                              const std::string& content) {
  uLongf packed_size = compressBound(static_cast<uLong>(content.size()));
  std::string packed(packed_size, '\0');
  EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size,
                      reinterpret_cast<const Bytef*>(content.data()),
                      static_cast<uLong>(content.size()), Z_BEST_COMPRESSION),
            Z_OK);
  packed.resize(packed_size);
  auto be32 = [](std::string& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(v >> shift));
  };
  std::string pack = "PACK";
  be32(pack, 2);
  be32(pack, 1);
  // Entry header: type 3 (blob) and the size's low 4 bits, then 7 bits per byte.
  uint64_t rest = declared >> 4;
  pack.push_back(static_cast<char>((rest != 0 ? 0x80 : 0) | 3 << 4 | (declared & 15)));
  for (; rest != 0; rest >>= 7)
    pack.push_back(static_cast<char>((rest >> 7 != 0 ? 0x80 : 0) | (rest & 0x7f)));
  pack += packed;
  pack += std::string(20, '\0');  // the checksum, which the reader does not check

  ObjectId id;
  id.bytes.fill(0x11);
  std::string idx = "\377tOc";
  be32(idx, 2);
  for (int i = 0; i < 256; ++i) be32(idx, i < 0x11 ? 0 : 1);
  idx.append(reinterpret_cast<const char*>(id.bytes.data()), 20);
  be32(idx, 0);   // CRC
  be32(idx, 12);  // offset
  idx += std::string(40, '\0');
  std::filesystem::path dir = repo.path() / ".git/objects/pack";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "pack-1.pack", std::ios::binary) << pack;
  std::ofstream(dir / "pack-1.idx", std::ios::binary) << idx;
  return id;
}

long peak_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TEST(ObjectReader, TrustsADeclaredSizeOnlyAsFarAsTheStreamBearsItOut) {
  test::isolate_git_library();
  std::string text = "a line of a packed file\n";
  std::string large;  // beyond what is inflated in one piece, though its size is believable
  while (large.size() < (size_t{17} << 20)) large += "line " + std::to_string(large.size()) + "\n";
  struct Case {
    const char* name;
    std::string content;
    uint64_t declared;
    bool reads;
  } cases[] = {
      {"the size the stream yields", text, text.size(), true},
      {"one byte more than the stream yields", text, text.size() + 1, false},
      {"one byte less than the stream yields", text, text.size() - 1, false},
      {"4 GiB declared for a stream of a few bytes", text, uint64_t{1} << 32, false},
      {"an empty object", "", 0, true},
      {"a 17 MiB object", large, large.size(), true},
      {"a 17 MiB object declared a byte short", large, large.size() - 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TestRepo repo;
    ObjectId id = write_one_entry_pack(repo, c.declared, c.content);
    Result<OpenedRepository> opened = open_repository(repo.path());
    ASSERT_TRUE(opened.ok());
    ObjectReader reader(opened->repo.get(), false);
    long peak_before = peak_kib();
    std::optional<RawObject> got = reader.read_packed(id);
    // A claim taken at its word fills a buffer of the claimed size, and the peak shows it.
    EXPECT_LT(peak_kib() - peak_before, 256 * 1024);
    ASSERT_EQ(got.has_value(), c.reads);
    if (c.reads) {
      EXPECT_EQ(got->type, GIT_OBJECT_BLOB);
      EXPECT_TRUE(got->data == c.content);  // not EXPECT_EQ: no 17 MiB message on a failure
    }
  }
}

TEST(ObjectReader, LooseAndAbsentObjectsGoThroughTheLibrary) {
  test::isolate_git_library();
  test::TestRepo repo;
  repo.write("a", "loose content\n");
  repo.commit("loose", 1'700'000'000);
  Result<OpenedRepository> opened = open_repository(repo.path());
  ASSERT_TRUE(opened.ok());
  ObjectReader reader(opened->repo.get());
  ObjectId blob = *parse_hex_id(repo.run_git({"rev-parse", "HEAD:a"}).substr(0, 40));
  EXPECT_FALSE(reader.read_packed(blob).has_value());
  Result<std::optional<RawObject>> loose = reader.read(blob);
  ASSERT_TRUE(loose.ok() && loose->has_value());
  EXPECT_EQ((*loose)->data, "loose content\n");
  ObjectId absent;
  absent.bytes.fill(0x5a);
  Result<std::optional<RawObject>> none = reader.read(absent);
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(none->has_value());
}

}  // namespace
}  // namespace rg::git
