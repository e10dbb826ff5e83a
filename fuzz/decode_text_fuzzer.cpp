// Byte-order-mark decoding on any bytes: text without a mark comes back as it was; text after a
// UTF-8 or UTF-16 mark comes back as valid UTF-8 (valid UTF-8 after a UTF-8 mark unchanged).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "utils/fs.h"

namespace {

// Decodes each sequence by hand, so the properties below do not rest on the decoder they test;
// empty text is valid.
bool valid_utf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    size_t n = 0;
    uint32_t cp = 0, min = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xe0) == 0xc0) {
      n = 1, cp = c & 0x1f, min = 0x80;
    } else if ((c & 0xf0) == 0xe0) {
      n = 2, cp = c & 0x0f, min = 0x800;
    } else if ((c & 0xf8) == 0xf0) {
      n = 3, cp = c & 0x07, min = 0x10000;
    } else {
      // A lead byte of 0x80 to 0xbf is a continuation byte without a start, and 0xf8 or above
      // starts no sequence.
      return false;
    }
    for (size_t k = 1; k <= n; ++k) {
      // A sequence cut off by the end of the text is invalid; testing this first keeps the read
      // below in bounds.
      if (i + k >= s.size()) return false;
      const auto d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xc0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3f);
    }
    // Rejects overlong forms, values past U+10FFFF and surrogates: e0 80 af gives cp 0x2f, below
    // its min of 0x800.
    if (cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return false;
    i += n + 1;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes = rg::fuzz::as_text(data, size);
  const std::string text = cotal::fs::decode_text(std::string(bytes));
  const bool utf16 =
      bytes.size() >= 2 && (bytes.substr(0, 2) == "\xff\xfe" || bytes.substr(0, 2) == "\xfe\xff");
  if (bytes.substr(0, 3) == "\xef\xbb\xbf") {
    rg::fuzz::check(valid_utf8(text), "text after a UTF-8 mark decodes to valid UTF-8");
    // Invalid bytes after the mark cannot come back unchanged, since the output must be valid, so
    // equality is asked only of valid input.
    if (valid_utf8(bytes.substr(3)))
      rg::fuzz::check(text == bytes.substr(3), "valid text after a UTF-8 mark is kept");
  } else if (utf16) {
    rg::fuzz::check(valid_utf8(text), "UTF-16 decodes to valid UTF-8");
  } else {
    rg::fuzz::check(text == bytes, "text without a mark is kept");
  }
  return 0;
}
