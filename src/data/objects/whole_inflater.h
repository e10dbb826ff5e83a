// Inflation of a whole zlib stream whose inflated size is known beforehand, in one call: pack
// entries state their size, and filling a buffer of that size at once is about twice as fast as
// stepping a stream through it. Streams of unknown size stay with zlib (see object_reader.cpp).
#pragma once

#include <cstddef>

struct libdeflate_decompressor;

namespace rg::git {

// One thread's decompressor, made on first use and kept between calls.
class WholeInflater {
 public:
  WholeInflater() = default;
  ~WholeInflater();
  WholeInflater(WholeInflater&& o) noexcept;
  WholeInflater& operator=(WholeInflater&& o) noexcept;
  WholeInflater(const WholeInflater&) = delete;
  WholeInflater& operator=(const WholeInflater&) = delete;

  // Inflates the zlib stream that starts at `in` (the `in_size` bytes there may run on past
  // its end) into exactly the `size` bytes at `out`. False when the stream is damaged, ends
  // early, holds more or less than `size` bytes, or no decompressor could be made.
  bool inflate(const unsigned char* in, size_t in_size, unsigned char* out, size_t size);

 private:
  libdeflate_decompressor* state_ = nullptr;
};

}  // namespace rg::git
