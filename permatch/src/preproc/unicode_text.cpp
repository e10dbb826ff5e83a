/*
 * Runs UTF-8 text through ICU for normalising and lower-casing, and finds where a byte string
 * stops being well-formed. The two conversions share one pattern: refuse what a 32-bit length
 * cannot hold, let ICU append to a string through a sink, and drop the result if the status
 * reports failure.
 */
#include "preproc/unicode_text.h"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/normalizer2.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace permatch {

std::optional<std::string> to_nfc(std::string_view utf8) {
  if (utf8.size() > INT32_MAX) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  // ICU owns this shared instance, so it must not be deleted.
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) return std::nullopt;
  std::string out;
  out.reserve(utf8.size());
  icu::StringByteSink<std::string> sink(&out);
  nfc->normalizeUTF8(0, icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())), sink,
                     nullptr, status);
  if (U_FAILURE(status)) return std::nullopt;
  return out;
}

std::optional<std::string> to_lower(std::string_view utf8) {
  if (utf8.size() > INT32_MAX) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  std::string out;
  // Only a first guess, as lower-casing can lengthen text: U+0130 takes two bytes and becomes
  // three.
  out.reserve(utf8.size());
  icu::StringByteSink<std::string> sink(&out);
  icu::CaseMap::utf8ToLower("", 0, icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())),
                            sink, nullptr, status);
  if (U_FAILURE(status)) return std::nullopt;
  return out;
}

size_t valid_utf8_prefix(std::string_view bytes) {
  const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
  size_t done = 0;
  // ICU's macros index with int32_t: walk the text in chunks that fit.
  while (done < bytes.size()) {
    const int32_t length = static_cast<int32_t>(std::min<size_t>(bytes.size() - done, 1 << 30));
    const uint8_t* chunk = s + done;
    int32_t i = 0;
    while (i < length) {
      // Licence texts are nearly all ASCII: skip eight such bytes at a time.
      if (i + 8 <= length) {
        uint64_t word;
        std::memcpy(&word, chunk + i, 8);
        // A byte of 0x80 or more sets one of these bits, so zero means eight ASCII bytes.
        if ((word & 0x8080808080808080ull) == 0) {
          i += 8;
          continue;
        }
      }
      if (chunk[i] < 0x80) {
        ++i;
        continue;
      }
      const int32_t start = i;
      UChar32 c;
      U8_NEXT(chunk, i, length, c);
      if (c < 0) {
        // A sequence cut by the chunk boundary is retried from the next chunk's start.
        if (static_cast<size_t>(done + length) < bytes.size() && length - start < 4 && start > 0) {
          i = start;
          break;
        }
        // U8_NEXT has already moved i, so the offset comes from start.
        return done + static_cast<size_t>(start);
      }
    }
    done += static_cast<size_t>(i);
  }
  return bytes.size();
}

}  // namespace permatch
