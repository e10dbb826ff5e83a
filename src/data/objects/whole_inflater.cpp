#include "data/objects/whole_inflater.h"

#include <libdeflate.h>

#include <utility>

namespace rg::git {

WholeInflater::~WholeInflater() {
  if (state_ != nullptr) libdeflate_free_decompressor(state_);
}

WholeInflater::WholeInflater(WholeInflater&& o) noexcept
    : state_(std::exchange(o.state_, nullptr)) {}

WholeInflater& WholeInflater::operator=(WholeInflater&& o) noexcept {
  std::swap(state_, o.state_);
  return *this;
}

bool WholeInflater::inflate(const unsigned char* in, size_t in_size, unsigned char* out,
                            size_t size) {
  if (state_ == nullptr) state_ = libdeflate_alloc_decompressor();
  if (state_ == nullptr) return false;
  // Without an output-size pointer the call succeeds only when the stream yields exactly
  // `size` bytes; the bytes after the stream's end are not looked at.
  return libdeflate_zlib_decompress(state_, in, in_size, out, size, nullptr) == LIBDEFLATE_SUCCESS;
}

}  // namespace rg::git
