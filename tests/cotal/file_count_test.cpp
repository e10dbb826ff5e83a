#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "cotal/cotal.h"
#include "counts_text.h"
#include "support/temp_dir.h"
#include "utils/fs.h"

namespace cotal {
namespace {

using L = SourceLanguage;
using test::counts;
using test::show;

TEST(DecodeText, ByteOrderMarks) {
  const std::pair<std::string, std::string> cases[] = {
      {"\xEF\xBB\xBFx\n", "x\n"},
      {"\xEF\xBB\xBF<script\xFF>", "<script\xEF\xBF\xBD>"},  // after a mark, decoded
      {"<script\xFF>", "<script\xFF>"},                      // no mark: bytes as they are
      {std::string("\xFF\xFEx\0\n\0", 6), "x\n"},
      {std::string("\xFE\xFF\0x\0\n", 6), "x\n"},
      {std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), "\xF0\x9F\x98\x80"},  // a surrogate pair
      {std::string("\xFF\xFE\x00\xD8x\0", 6), "\xEF\xBF\xBDx"},          // a lone surrogate
      {std::string("\xFF\xFEx\0y", 5), "x\xEF\xBF\xBD"},                 // a lone last byte
      {std::string("x\0\n\0", 4), std::string("x\0\n\0", 4)},            // no mark: unchanged
      {"\xEF\xBB", "\xEF\xBB"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(fs::decode_text(bytes), text);
}

TEST(CountFile, ReadsRegularFilesOnly) {
  rg::test::TempDir dir;
  const auto utf16 = dir.write("a.c", std::string("\xFF\xFE/\0/\0\n\0x\0;\0\n\0", 14));
  EXPECT_EQ(show(*count_file(utf16, L::C, {})), show(counts(0, 1, 1)));
  const auto notebook = dir.write("n.ipynb", "\xEF\xBB\xBF{\"cells\": [], \"metadata\": {}}");
  EXPECT_EQ(show(*count_file(notebook, L::Jupyter, {})), show(counts(0, 0, 0)));
  EXPECT_EQ(show(*count_file(dir.write("e.rs", ""), L::Rust, {})), show(counts(0, 0, 0)));
  EXPECT_FALSE(count_file(dir.path() / "missing.c", L::C, {}).has_value());
  EXPECT_FALSE(count_file(dir.path(), L::C, {}).has_value());
  const auto fifo = dir.path() / "pipe.c";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(count_file(fifo, L::C, {}).has_value());
  // A regular file whose size reads as 0 but that holds lines is read to its end.
  const auto status = count_file("/proc/self/status", L::Text, {});
  ASSERT_TRUE(status.has_value());
  EXPECT_GT(status->comment_lines, 5u);
}

}  // namespace
}  // namespace cotal
