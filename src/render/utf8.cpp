/*
 * Reads and writes UTF-8 one character at a time. count_chars and valid_utf8 walk a text by
 * decoding its start and dropping the bytes taken; the walk ends because decode_utf8 takes at
 * least one, and the loops' empty check keeps its precondition.
 */
#include "render/utf8.h"

namespace rg {

Utf8Char decode_utf8(std::string_view text) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {lead, 1};

  size_t length = 0;
  char32_t code = 0;
  char32_t min = 0;
  // C0 and C1 could only begin overlong forms, and F5 upward would pass U+10FFFF. `min` catches
  // the other overlong forms: E0 80 80 gives code 0, below 0x800.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1F, min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0F, min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07, min = 0x10000;
  } else {
    return {kReplacementChar, 1};
  }
  if (text.size() < length) return {kReplacementChar, 1};
  for (size_t i = 1; i < length; ++i) {
    // Only the lead byte is given up here, so E2 82 41 reads as U+FFFD, U+FFFD, "A".
    if ((byte(i) & 0xC0) != 0x80) return {kReplacementChar, 1};
    code = (code << 6) | (byte(i) & 0x3F);
  }
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    return {kReplacementChar, 1};
  }
  return {code, length};
}

void append_utf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

size_t count_chars(std::string_view text) {
  size_t count = 0;
  while (!text.empty()) {
    text.remove_prefix(decode_utf8(text).length);
    ++count;
  }
  return count;
}

std::string valid_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const Utf8Char c = decode_utf8(text);
    // A U+FFFD that really stands in the text decodes with length 3 and is copied as it is; length
    // 1 marks an ill-formed byte.
    if (c.code == kReplacementChar && c.length == 1) {
      append_utf8(out, kReplacementChar);
    } else {
      out.append(text.substr(0, c.length));
    }
    text.remove_prefix(c.length);
  }
  return out;
}

}  // namespace rg
