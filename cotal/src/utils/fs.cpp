/*
 * Reads files as raw bytes through fileio, folding its failures into an empty optional, and
 * separately turns such bytes into UTF-8 text. The readers do not decode, so a byte-order mark is
 * still in what they return until decode_text picks the conversion from it.
 */
#include "utils/fs.h"

#include "fileio/file.h"
#include "utils/unicode.h"

namespace cotal::fs {

std::optional<std::string> read_prefix(const std::filesystem::path& path, std::size_t limit) {
  return fileio::read_regular_prefix(path.c_str(), limit).value_or_none();
}

std::optional<std::string> read_all(const std::filesystem::path& path) {
  return fileio::read_regular(path.c_str(), fileio::Extent::End).value_or_none();
}

namespace {

// Does no range check: the caller must keep surrogates and values above U+10FFFF out. U+20AC takes
// the three-byte branch and gives E2 82 AC.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string utf16_to_utf8(std::string_view bytes, bool little_endian) {
  constexpr char32_t kReplacement = 0xFFFD;
  std::string out;
  // A two-byte unit grows to at most three bytes, and a four-byte pair stays at four.
  out.reserve(bytes.size() + bytes.size() / 2);
  auto unit = [&](std::size_t i) {
    const auto a = static_cast<unsigned char>(bytes[i]);
    const auto b = static_cast<unsigned char>(bytes[i + 1]);
    return static_cast<char16_t>(little_endian ? (b << 8) | a : (a << 8) | b);
  };
  std::size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) {
    const char16_t u = unit(i);
    if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
      const char16_t low = unit(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
        append_utf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (low - 0xDC00));
        i += 2;
        continue;
      }
    }
    // Only the unpaired surrogate is consumed, so the unit after it is still decoded on its own.
    append_utf8(out, u >= 0xD800 && u <= 0xDFFF ? kReplacement : u);
  }
  if (i < bytes.size()) append_utf8(out, kReplacement);  // a lone last byte
  return out;
}

}  // namespace

std::string decode_text(std::string bytes) {
  const std::string_view view = bytes;
  // After any mark the rest is decoded: ill-formed UTF-8 becomes U+FFFD, as in UTF-16 text.
  if (view.starts_with("\xEF\xBB\xBF")) return unicode::to_valid_utf8(view.substr(3));
  if (view.starts_with("\xFF\xFE")) return utf16_to_utf8(view.substr(2), true);
  if (view.starts_with("\xFE\xFF")) return utf16_to_utf8(view.substr(2), false);
  return bytes;
}

}  // namespace cotal::fs
