// A MessagePack pull reader over a ByteSource: format bytes, big-endian numbers and payloads,
// each requested exactly when needed, plus the depth budget of nested containers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/byte_source.h"

namespace permatch {

// Thrown by the reader and the store decoder built on it, and caught where the store is loaded:
// it never leaves the decoding of one document.
struct DecodeError {
  std::string message;
};

class MsgpackReader {
 public:
  explicit MsgpackReader(ByteSource& source);

  // The next format byte, or the one put back by `put_back`. 0xc1 fails.
  uint8_t marker();
  // Hands `marker` back so that the next `marker()` returns it (the nil test of optionals).
  void put_back(uint8_t marker);

  // A big-endian unsigned number of `bytes` (1, 2, 4 or 8) bytes.
  uint64_t number(int bytes);
  // `length` payload bytes, valid until the next read of any kind.
  std::string_view payload(uint64_t length);

  // Fast paths for the bulk of the corpus, taken only when the whole value lies in the source's
  // buffer: a fixstr's payload (valid until the next read) or a positive fixint. Otherwise they
  // read nothing and return false, and the general path reads the value.
  bool take_fixstr(std::string_view& payload) {
    if (peeked_ || source_.next == source_.end) return false;
    const uint8_t m = *source_.next;
    if ((m & 0xe0) != 0xa0) return false;
    const size_t length = m & 0x1f;
    if (static_cast<size_t>(source_.end - source_.next) < length + 1) return false;
    payload = std::string_view(reinterpret_cast<const char*>(source_.next + 1), length);
    source_.next += length + 1;
    return true;
  }
  bool take_fixint(uint8_t& value) {
    if (peeked_ || source_.next == source_.end || *source_.next > 0x7f) return false;
    value = *source_.next++;
    return true;
  }

  // Opens a container (array, map, extension value) under the depth budget; `leave` closes it.
  void enter();
  void leave() { ++depth_budget_; }

 private:
  void fill(uint8_t* out, size_t count, bool marker);

  ByteSource& source_;
  std::optional<uint8_t> peeked_;
  std::vector<uint8_t> scratch_;
  uint16_t depth_budget_ = 1024;
};

}  // namespace permatch
