// The one wrapper around zstd: streaming decompression of the stored frames as a ByteSource.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "permatch/expected.h"
#include "store/byte_source.h"

namespace permatch {

class ZstdSource final : public ByteSource {
 public:
  // Creates and initialises the decompression context; a failure carries the zstd error name.
  // `frames` must outlive the source. Frames follow each other; the context is reset between.
  // With `release_input` the pages of `frames` that lie wholly behind the bytes read are given
  // back to the system as it goes: only for bytes of a read-only file mapping (the program's
  // image), which come back from the file should they be read again.
  static Expected<std::unique_ptr<ZstdSource>> open(std::span<const uint8_t> frames,
                                                    bool release_input = false);
  ~ZstdSource() override;
  ZstdSource(const ZstdSource&) = delete;
  ZstdSource& operator=(const ZstdSource&) = delete;

  SourceRead refill() override;

 private:
  enum class State { Reading, PastEndOfInput, Finished };

  ZstdSource(void* context, std::span<const uint8_t> frames, size_t input_size, bool release_input);
  void release_read_input();

  void* context_;                    // ZSTD_DCtx*, owned
  std::span<const uint8_t> source_;  // the frame bytes not yet copied into the input buffer
  std::vector<uint8_t> input_;       // the input buffer, ZSTD_DStreamInSize bytes
  size_t input_pos_ = 0;
  size_t input_fill_ = 0;
  // Decompressed bytes are handed out of this buffer. The reader asks for a byte or a few at a
  // time, and one zstd call per request made loading the built-in corpus four times as slow.
  std::vector<uint8_t> output_;
  std::optional<std::string> pending_error_;  // reported once the bytes before it are read
  State state_ = State::Reading;
  bool frame_finished_ = false;
  bool release_input_ = false;
  const uint8_t* released_ = nullptr;  // the input's pages before this are given back
};

}  // namespace permatch
