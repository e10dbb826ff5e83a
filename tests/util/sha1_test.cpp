#include "util/sha1.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"
#include "util/sha1_blocks.h"

namespace rg {
namespace {

std::string hex(const Sha1Digest& d) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (uint8_t b : d) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// Every block function this machine can run, each named for the failure message.
std::vector<std::pair<const char*, sha1_blocks::BlockFunction>> block_functions() {
  std::vector<std::pair<const char*, sha1_blocks::BlockFunction>> out{
      {"portable", sha1_blocks::portable}};
  if (sha1_blocks::processor() != nullptr) out.emplace_back("processor", sha1_blocks::processor());
  return out;
}

// Bytes that repeat only after 251 (a prime), so a block read from the wrong offset or in the
// wrong word order changes the digest.
std::string varied(size_t size) {
  std::string out(size, '\0');
  for (size_t i = 0; i < size; ++i) out[i] = char(i % 251);
  return out;
}

TEST(Sha1, MatchesKnownDigestsAcrossBlockBoundaries) {
  // Lengths 55, 56 and 64 put the length field in the same, the next and a fresh block.
  const std::pair<std::string, const char*> cases[] = {
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrl"
       "mnopqrsmnopqrstnopqrstu",
       "a49b2446a02c645bf419f995b67091253a04a259"},
      {std::string(55, 'a'), "c1c8bbdc22796e28c0e15163d20899b65621d65a"},
      {std::string(56, 'a'), "c2db330f6083854c99d4b5bfb6e8f29f201be699"},
      {std::string(64, 'a'), "0098ba824b5c16427bd7a1122a5a442a25ec644d"},
      {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
  for (const auto& [name, compress] : block_functions())
    for (const auto& [input, digest] : cases)
      EXPECT_EQ(hex(sha1_blocks::digest(input, compress)), digest) << name << " " << input.size();
  for (const auto& [input, digest] : cases) EXPECT_EQ(hex(sha1(input)), digest) << input.size();
}

TEST(Sha1, BlockFunctionsAgreeAroundPaddingEdgesAndOnLargeInputs) {
  // Every length from 0 to 200 crosses the 55/56/64-byte edges of one, two and three blocks;
  // the large ones run many blocks through one call, with a partial block after them.
  std::vector<size_t> sizes;
  for (size_t n = 0; n <= 200; ++n) sizes.push_back(n);
  for (size_t n : {size_t(1) << 20, (size_t(3) << 20) + 57, (size_t(5) << 20) - 9})
    sizes.push_back(n);
  const auto functions = block_functions();
  for (size_t size : sizes) {
    const std::string input = varied(size);
    const Sha1Digest expected = sha1_blocks::digest(input, sha1_blocks::portable);
    for (const auto& [name, compress] : functions)
      EXPECT_EQ(hex(sha1_blocks::digest(input, compress)), hex(expected)) << name << " " << size;
    EXPECT_EQ(hex(sha1(input)), hex(expected)) << size;
  }
}

TEST(Sha1, UsesTheProcessorInstructionsWhereThereAreAny) {
  const sha1_blocks::BlockFunction processor = sha1_blocks::processor();
  EXPECT_EQ(sha1_blocks::chosen(), processor != nullptr ? processor : sha1_blocks::portable);
}

TEST(Sha1, AgreesWithGitOnBlobObjects) {
  // A blob's object name is the SHA-1 of "blob <size>\0" and the content.
  test::TempDir dir;
  const std::pair<const char*, std::string> files[] = {
      {"empty", ""},
      {"line", "hello\n"},
      {"edge", std::string(55 - 8, 'x')},  // header and content fill 55 bytes
      {"binary", varied(70000)},
  };
  for (const auto& [name, content] : files) {
    const auto path = dir.write(name, content);
    std::string from_git = test::git(dir.path(), {"hash-object", path.string()});
    if (!from_git.empty() && from_git.back() == '\n') from_git.pop_back();
    std::string object = "blob " + std::to_string(content.size());
    object += '\0';
    object += content;
    for (const auto& [function_name, compress] : block_functions())
      EXPECT_EQ(hex(sha1_blocks::digest(object, compress)), from_git)
          << function_name << " " << name;
  }
}

}  // namespace
}  // namespace rg
