/*
 * Decodes UTF-8 strictly, one character at a time, and builds validation, repair and lower-casing
 * on that. An ill-formed byte decodes as U+FFFD with length 1, so a loop that adds the length
 * always advances and tries again at the next byte. Character classes answer ASCII directly and
 * ask ICU about the rest.
 */
#include "utils/unicode.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <vector>

namespace cotal::unicode {
namespace {

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

constexpr Decoded kInvalid{0xFFFD, 1, false};

}  // namespace

// Needs pos to be inside the text. The lead byte gives the length and the top bits, and each later
// byte adds six: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
Decoded decode(std::string_view text, std::size_t pos) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  const unsigned char b0 = s[pos];
  if (b0 < 0x80) return {b0, 1, true};
  std::size_t length;
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
  char32_t c;
  // C0 and C1 are left out because they could only begin overlong forms of ASCII.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2, c = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3, c = b0 & 0x0F;
    // These limits on the second byte reject overlong forms after E0 and F0, surrogates after ED,
    // and values above U+10FFFF after F4.
    if (b0 == 0xE0) low = 0xA0;
    if (b0 == 0xED) high = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4, c = b0 & 0x07;
    if (b0 == 0xF0) low = 0x90;
    if (b0 == 0xF4) high = 0x8F;
  } else {
    return kInvalid;
  }
  // A sequence cut off by the end of the text is rejected before its later bytes are read.
  if (pos + length > n) return kInvalid;
  if (s[pos + 1] < low || s[pos + 1] > high) return kInvalid;
  for (std::size_t i = 1; i < length; ++i) {
    if (!is_continuation(s[pos + i])) return kInvalid;
    c = (c << 6) | (s[pos + i] & 0x3F);
  }
  return {c, static_cast<std::uint8_t>(length), true};
}

// Needs end to be at least 1. It steps back over at most three continuation bytes, then accepts
// the character only if it stops exactly at end. In 'a' followed by a stray A9, decoding from 'a'
// stops one byte short, so the result is invalid.
Decoded decode_before(std::string_view text, std::size_t end) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t start = end - 1;
  while (start > 0 && end - start < 4 && is_continuation(s[start])) --start;
  Decoded d = decode(text, start);
  if (d.valid && start + d.length == end) return d;
  return kInvalid;
}

bool is_valid_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const Decoded d = decode(text, i);
    if (!d.valid) return false;
    i += d.length;
  }
  return true;
}

bool is_white_space(char32_t c) {
  if (c < 0x80) return (c >= 9 && c <= 13) || c == 32;
  return u_isUWhiteSpace(static_cast<UChar32>(c));
}

bool is_word(char32_t c) {
  if (c < 0x80) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  }
  const auto u = static_cast<UChar32>(c);
  if (u_hasBinaryProperty(u, UCHAR_ALPHABETIC) || u_hasBinaryProperty(u, UCHAR_JOIN_CONTROL)) {
    return true;
  }
  // The mask has a single bit set, that of the character's general category, so one test covers
  // marks, decimal digits and connector punctuation.
  const std::int32_t mask = U_GET_GC_MASK(u);
  return (mask & (U_GC_M_MASK | U_GC_ND_MASK | U_GC_PC_MASK)) != 0;
}

std::string to_valid_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const Decoded d = decode(text, i);
    if (d.valid) {
      out.append(text.substr(i, d.length));
    } else {
      // Each ill-formed byte gets its own U+FFFD: a lone E2 82 becomes two of them, six bytes, so
      // the output can outgrow the reserve.
      out.append("\xEF\xBF\xBD");
    }
    i += d.length;
  }
  return out;
}

std::string to_lower(std::string_view text) {
  bool ascii = true;
  for (unsigned char b : text) ascii = ascii && b < 0x80;
  if (ascii) {
    // Full lower-casing maps ASCII letters exactly as the ASCII rule does.
    std::string out(text);
    for (char& c : out) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
  }
  const std::string valid = to_valid_utf8(text);
  UErrorCode status = U_ZERO_ERROR;
  std::int32_t wide_length = 0;
  u_strFromUTF8(nullptr, 0, &wide_length, valid.data(), static_cast<std::int32_t>(valid.size()),
                &status);
  // The sizing call reports a buffer overflow by design, and ICU functions do nothing when handed
  // a failed status, so it is reset before each real call.
  status = U_ZERO_ERROR;
  std::vector<UChar> wide(static_cast<std::size_t>(wide_length) + 1);
  u_strFromUTF8(wide.data(), static_cast<std::int32_t>(wide.size()), &wide_length, valid.data(),
                static_cast<std::int32_t>(valid.size()), &status);
  if (U_FAILURE(status)) return valid;
  // Lower-casing can lengthen the text (U+0130 becomes two characters): size, then map.
  status = U_ZERO_ERROR;
  // The empty locale name selects ICU's root rules, so the result does not depend on the machine's
  // locale.
  std::int32_t lower_length = u_strToLower(nullptr, 0, wide.data(), wide_length, "", &status);
  status = U_ZERO_ERROR;
  std::vector<UChar> lower(static_cast<std::size_t>(lower_length) + 1);
  u_strToLower(lower.data(), static_cast<std::int32_t>(lower.size()), wide.data(), wide_length, "",
               &status);
  // When a conversion fails, the caller gets the repaired text with its case unchanged.
  if (U_FAILURE(status)) return valid;
  std::int32_t out_length = 0;
  status = U_ZERO_ERROR;
  u_strToUTF8(nullptr, 0, &out_length, lower.data(), lower_length, &status);
  status = U_ZERO_ERROR;
  // No room is left for a terminator; ICU reports that as a warning, which U_FAILURE does not
  // count.
  std::string out(static_cast<std::size_t>(out_length), '\0');
  u_strToUTF8(out.data(), out_length, &out_length, lower.data(), lower_length, &status);
  if (U_FAILURE(status)) return valid;
  return out;
}

}  // namespace cotal::unicode
