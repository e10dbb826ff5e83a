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
