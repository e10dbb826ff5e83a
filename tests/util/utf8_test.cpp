#include "util/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace rg {
namespace {

TEST(Utf8, ValidatesAndReplacesInvalidSequences) {
  struct Row {
    std::string_view text;
    bool valid;
    std::string_view lossy;
  };
  const Row rows[] = {
      {"", true, ""},
      {"plain", true, "plain"},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true, "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"a\xFF"
       "b",
       false,
       "a\xEF\xBF\xBD"
       "b"},
      {"\xC0\xAF", false, "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong
      {"\xED\xA0\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {"\xE2\x82", false, "\xEF\xBF\xBD"},  // truncated: one replacement
      {"\xF4\x90\x80\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(std::string(row.text)));
    EXPECT_EQ(is_valid_utf8(row.text), row.valid);
    EXPECT_EQ(utf8_lossy(row.text), row.lossy);
  }
}

TEST(Utf8, RejectsOverlongSurrogateAndTruncatedSequences) {
  EXPECT_TRUE(is_valid_utf8("plain é 🍇"));
  EXPECT_FALSE(is_valid_utf8("\xff"));
  EXPECT_FALSE(is_valid_utf8("\xc0\x80"));      // overlong
  EXPECT_FALSE(is_valid_utf8("\xed\xa0\x80"));  // surrogate
  EXPECT_FALSE(is_valid_utf8("\xe2\x82"));      // truncated
}

TEST(Utf8, DecodesCharactersAndCountsThem) {
  EXPECT_EQ(decode_utf8("é").code, U'é');
  EXPECT_EQ(decode_utf8("é").length, 2u);
  EXPECT_EQ(decode_utf8("\xff").code, kReplacementChar);
  EXPECT_EQ(count_chars("a🍇\xff" "b"), 4u);
  std::string out;
  append_utf8(out, 0x1F347);
  EXPECT_EQ(out, "🍇");
}

}  // namespace
}  // namespace rg
