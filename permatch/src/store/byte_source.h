// The seam between the MessagePack reader and where its bytes come from: a buffer that the
// source refills on demand, so that the reader takes single bytes without a call each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace permatch {

struct SourceRead {
  size_t count = 0;                  // bytes made available; 0 without error: end of data
  std::optional<std::string> error;  // a failed request: "incomplete frame", a zstd error name
};

class ByteSource {
 public:
  virtual ~ByteSource() = default;

  // Unread bytes: [next, end). The reader consumes them by advancing `next`.
  const uint8_t* next = nullptr;
  const uint8_t* end = nullptr;

  // Called when no unread byte is left: makes more available (at least one), or reports the
  // end of data or an error.
  virtual SourceRead refill() = 0;
};

}  // namespace permatch
