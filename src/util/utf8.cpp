/*
 * Decodes and encodes UTF-8 with one strict reader, read_sequence, deciding what is well-formed
 * for the functions that scan text. They walk by adding the length it returns, which is at least 1
 * even for bad bytes, so their loops end on arbitrary input. Validation stops at the first bad
 * sequence and lossy conversion replaces it. decode_utf8, and count_chars through it, instead step
 * over one bad byte at a time.
 */
#include "util/utf8.h"

namespace rg {

namespace {

// The one reading of a UTF-8 sequence: its character and length when well-formed, else the
// length of the maximal invalid subpart (the lead byte and the continuation bytes that were
// still acceptable after it), which one U+FFFD replaces.
struct Sequence {
  char32_t code = kReplacementChar;
  size_t length = 1;
  bool valid = false;
};

// Needs i < text.size(), as the lead byte is read unchecked. The lead fixes the length and the
// bits it contributes, then each later byte adds six. E2 82 AC starts as 2, becomes 0x82, then
// 0x20AC.
Sequence read_sequence(std::string_view text, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) return {lead, 1, true};
  size_t length = 0;
  char32_t code = 0;
  // The second byte's range also excludes overlong forms, surrogates and values above U+10FFFF.
  unsigned char min_second = 0x80, max_second = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0F;
    if (lead == 0xE0) min_second = 0xA0;  // overlong
    if (lead == 0xED) max_second = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07;
    if (lead == 0xF0) min_second = 0x90;  // overlong
    if (lead == 0xF4) max_second = 0x8F;  // above U+10FFFF
  } else {
    // Leads 80 to C1 and F5 to FF start nothing; the default Sequence covers just that byte.
    return {};
  }
  for (size_t k = 1; k < length; ++k) {
    const unsigned char low = k == 1 ? min_second : 0x80;
    const unsigned char high = k == 1 ? max_second : 0xBF;
    if (i + k >= text.size() || byte(i + k) < low || byte(i + k) > high) {
      // k counts the bytes accepted so far. In E2 82 41 the third byte fails, so the length is 2
      // and 41 is read afresh as a letter.
      return {kReplacementChar, k, false};
    }
    code = (code << 6) | (byte(i + k) & 0x3F);
  }
  return {code, length, true};
}

}  // namespace

size_t utf8_sequence_length(std::string_view text, size_t i) {
  const Sequence sequence = read_sequence(text, i);
  return sequence.valid ? sequence.length : 0;
}

bool is_valid_utf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const Sequence sequence = read_sequence(text, i);
    if (!sequence.valid) return false;
    i += sequence.length;
  }
  return true;
}

std::string utf8_lossy(std::string_view text) {
  std::string out;
  // Enough for valid text; a replacement takes three bytes, so bad input can still make the string
  // grow.
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const Sequence sequence = read_sequence(text, i);
    if (sequence.valid) {
      out.append(text.substr(i, sequence.length));
    } else {
      out += "\xEF\xBF\xBD";
    }
    i += sequence.length;
  }
  return out;
}

Utf8Char decode_utf8(std::string_view text) {
  const Sequence sequence = read_sequence(text, 0);
  // The invalid length is dropped here: E2 82 41 counts as three characters, while utf8_lossy
  // gives two.
  if (!sequence.valid) return {kReplacementChar, 1};
  return {sequence.code, sequence.length};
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

bool is_unicode_space(char32_t code) {
  return (code >= 0x09 && code <= 0x0D) || code == 0x20 || code == 0x85 || code == 0xA0 ||
         code == 0x1680 || (code >= 0x2000 && code <= 0x200A) || code == 0x2028 || code == 0x2029 ||
         code == 0x202F || code == 0x205F || code == 0x3000;
}

}  // namespace rg
