// A ByteSource that refills another one on a thread of its own, a few buffers ahead of the reader,
// so that decompressing the corpus and decoding it overlap. The reader sees the same bytes, the
// same errors and the same end as it would reading the inner source itself.
#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "store/byte_source.h"

namespace permatch {

class ReadAheadSource final : public ByteSource {
 public:
  // Without a thread (the system refused one) the inner source is read directly.
  explicit ReadAheadSource(std::unique_ptr<ByteSource> inner);
  ~ReadAheadSource() override;
  ReadAheadSource(const ReadAheadSource&) = delete;
  ReadAheadSource& operator=(const ReadAheadSource&) = delete;

  SourceRead refill() override;

 private:
  // Bounded: at most this many refills are held, the reader's one included.
  static constexpr size_t kBuffers = 3;

  struct Buffer {
    std::vector<uint8_t> bytes;
    SourceRead read;
  };

  void produce();

  std::unique_ptr<ByteSource> inner_;
  std::array<Buffer, kBuffers> buffers_;
  std::mutex mutex_;
  std::condition_variable changed_;
  size_t produced_ = 0;   // buffers filled so far; buffer i is buffers_[i % kBuffers]
  size_t released_ = 0;   // buffers the reader is done with
  bool holding_ = false;  // the reader is reading buffer `released_`
  bool stopping_ = false;
  std::optional<SourceRead> last_;  // the end or error, repeated at every later refill
  std::thread thread_;
};

}  // namespace permatch
