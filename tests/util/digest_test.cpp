#include "util/digest.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"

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

// Bytes that repeat only after 251 (a prime), so a piece fed at the wrong offset or twice
// changes the digest.
std::string varied(size_t size) {
  std::string out(size, '\0');
  for (size_t i = 0; i < size; ++i) out[i] = char(i % 251);
  return out;
}

// `bytes` fed in pieces of `piece` bytes.
Sha1Digest in_pieces(std::string_view bytes, size_t piece) {
  Sha1 digest;
  for (size_t at = 0; at < bytes.size(); at += piece) digest.update(bytes.substr(at, piece));
  return digest.finish();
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
  for (const auto& [input, digest] : cases) {
    EXPECT_EQ(hex(sha1(input)), digest) << input.size();
    for (size_t piece : {1, 7, 64, 1000})
      EXPECT_EQ(hex(in_pieces(input, piece)), digest) << input.size() << " by " << piece;
  }
}

TEST(Sha1, PiecesGiveTheDigestOfTheWholeAroundPaddingEdgesAndOnLargeInputs) {
  // Every length from 0 to 200 crosses the 55/56/64-byte edges of one, two and three blocks;
  // the large ones run many blocks through one update, with a partial block after them.
  std::vector<size_t> sizes;
  for (size_t n = 0; n <= 200; ++n) sizes.push_back(n);
  for (size_t n : {size_t(1) << 20, (size_t(3) << 20) + 57, (size_t(5) << 20) - 9})
    sizes.push_back(n);
  for (size_t size : sizes) {
    const std::string input = varied(size);
    const std::string whole = hex(sha1(input));
    for (size_t piece : {size_t(3), size_t(63), size_t(65), size_t(4096)})
      EXPECT_EQ(hex(in_pieces(input, piece)), whole) << size << " by " << piece;
  }
}

TEST(Sha1, FinishStartsAFreshDigest) {
  Sha1 digest;
  digest.update("ab");
  digest.update("c");
  EXPECT_EQ(hex(digest.finish()), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(hex(digest.finish()), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  digest.update("abc");
  EXPECT_EQ(hex(digest.finish()), "a9993e364706816aba3e25717850c26c9cd0d89d");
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
    EXPECT_EQ(hex(sha1(object)), from_git) << name;
  }
}

}  // namespace
}  // namespace rg
