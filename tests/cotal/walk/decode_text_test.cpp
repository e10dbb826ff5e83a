#include "walk/decode_text.h"

#include <gtest/gtest.h>

namespace cotal {
namespace {

TEST(DecodeText, ByteOrderMarks) {
  struct Case {
    std::string bytes, text;
  } cases[] = {
      {"plain", "plain"},
      {"\xEF\xBB\xBFutf8", "utf8"},
      {std::string("\xFF\xFEh\0i\0", 6), "hi"},
      {std::string("\xFE\xFF\0h\0i", 6), "hi"},
      {std::string("\xFF\xFE\xE9\0", 4), "é"},
      {std::string("\xFF\xFE\x3D\xD8\x25\xDE", 6), "😥"},      // a surrogate pair
      {std::string("\xFF\xFE\x3D\xD8x\0", 6), "\uFFFDx"},     // a lone high surrogate
      {std::string("\xFF\xFE\x25\xDE", 4), "\uFFFD"},         // a lone low surrogate
      {std::string("\xFF\xFEh\0i", 5), "h\uFFFD"},            // an odd byte at the end
      {std::string("h\0i\0", 4), std::string("h\0i\0", 4)},   // no mark: bytes as they are
  };
  for (const Case& c : cases) {
    std::string scratch;
    EXPECT_EQ(decode_text(c.bytes, scratch), c.text);
  }
}

}  // namespace
}  // namespace cotal
