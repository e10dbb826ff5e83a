/*
 * Turns a file's raw bytes into text by looking at its first two or three bytes. Only UTF-16 input
 * is rewritten, unit by unit, into the caller's buffer; other input is returned as a view of the
 * original bytes.
 */
#include "walk/decode_text.h"

namespace cotal {
namespace {

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

// The result points into either the input or scratch, so both must outlive it and stay unchanged.
std::string_view decode_text(std::string_view bytes, std::string& scratch) {
  auto at = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  if (bytes.size() >= 3 && at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF) return bytes.substr(3);
  bool little = bytes.size() >= 2 && at(0) == 0xFF && at(1) == 0xFE;
  bool big = bytes.size() >= 2 && at(0) == 0xFE && at(1) == 0xFF;
  if (!little && !big) return bytes;
  scratch.clear();
  scratch.reserve(bytes.size());
  auto unit = [&](size_t i) -> char32_t {
    return little ? (at(i) | (at(i + 1) << 8)) : ((at(i) << 8) | at(i + 1));
  };
  size_t i = 2;
  while (i + 1 < bytes.size()) {
    char32_t u = unit(i);
    i += 2;
    // A high surrogate needs a low one after it: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
    // 0x1F600.
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 1 < bytes.size()) {
        char32_t low = unit(i);
        if (low >= 0xDC00 && low <= 0xDFFF) {
          i += 2;
          append_utf8(scratch, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
          continue;
        }
      }
      // The unit after a lone high surrogate is not consumed, so it is still decoded by itself.
      append_utf8(scratch, 0xFFFD);
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      append_utf8(scratch, 0xFFFD);
    } else {
      append_utf8(scratch, u);
    }
  }
  if (i < bytes.size()) append_utf8(scratch, 0xFFFD);  // an odd byte at the end
  return scratch;
}

}  // namespace cotal
