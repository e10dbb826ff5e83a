/*
 * Pins down how UTF-8 is validated, repaired, decoded, counted and appended. Tables of byte
 * strings walk the edges of each encoded length and the ill-formed kinds beside them, and short
 * tests cover ordinary characters. Validation and repair run over the same rows, so the two cannot
 * drift apart unnoticed.
 */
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
  // A byte that cannot take part in a well-formed sequence gets its own replacement, while a
  // sequence cut short gets one for the whole prefix. ED A0 80 gives three, because A0 may not
  // follow ED; E2 82 gives one, because only its last byte is absent.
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
      {"\xF0\x9F\x98", false, "\xEF\xBF\xBD"},  // truncated four-byte form: one replacement
      {"\xE0\x9F\xBF", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong
      {"\xF4\x8F\xBF\xBF\xC2\x80", true, "\xF4\x8F\xBF\xBF\xC2\x80"},   // U+10FFFF, U+0080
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

TEST(Utf8, DecodesEachFormAtItsBoundsAndTakesOneByteOfAnIllFormedOne) {
  struct Row {
    std::string_view text;
    char32_t code;
    size_t length;
  };
  // The z after the U+10FFFF row shows that length covers the first character only. E2 82 has
  // length 1 here although utf8_lossy makes one replacement of both bytes, so a loop writing one
  // replacement per decoded step would give two.
  const Row rows[] = {
      {"\x7F", 0x7F, 1},
      {"\xC2\x80", 0x80, 2},
      {"\xDF\xBF", 0x7FF, 2},
      {"\xE0\xA0\x80", 0x800, 3},
      {"\xED\x9F\xBF", 0xD7FF, 3},
      {"\xEE\x80\x80", 0xE000, 3},
      {"\xF0\x90\x80\x80", 0x10000, 4},
      {"\xF4\x8F\xBF\xBFz", 0x10FFFF, 4},
      {"\xC1\xBF", kReplacementChar, 1},          // overlong
      {"\xE0\x9F\xBF", kReplacementChar, 1},      // overlong
      {"\xED\xA0\x80", kReplacementChar, 1},      // surrogate
      {"\xF4\x90\x80\x80", kReplacementChar, 1},  // above U+10FFFF
      {"\xE2\x82", kReplacementChar, 1},          // truncated
      {"\x80", kReplacementChar, 1},              // continuation byte
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(std::string(row.text)));
    const Utf8Char decoded = decode_utf8(row.text);
    EXPECT_EQ(decoded.code, row.code);
    EXPECT_EQ(decoded.length, row.length);
  }
}

TEST(Utf8, DecodesCharactersAndCountsThem) {
  EXPECT_EQ(decode_utf8("é").code, U'é');
  EXPECT_EQ(decode_utf8("é").length, 2u);
  EXPECT_EQ(decode_utf8("\xff").code, kReplacementChar);
  // The ill-formed byte counts as one character: a, the grape, FF and b make four. The literal is
  // split because b is a hex digit and would otherwise extend the \xff escape.
  EXPECT_EQ(count_chars("a🍇\xff"
                        "b"),
            4u);
  std::string out;
  append_utf8(out, 0x1F347);
  EXPECT_EQ(out, "🍇");
}

}  // namespace
}  // namespace rg
