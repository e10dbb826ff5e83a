#include "permatch/arena.h"

#include <cstring>

namespace permatch {

std::string_view Arena::copy_slow(std::string_view text) {
  if (text.empty()) return std::string_view("", 0);
  char* at = allocate_slow(text.size());
  std::memcpy(at, text.data(), text.size());
  return std::string_view(at, text.size());
}

char* Arena::allocate_slow(size_t size) {
  if (size == 0) return nullptr;  // nothing to hold: no block for it
  if (size > kBlockSize / 4) {
    // Large requests get a block of their own, inserted before the current one so the current
    // block's free space stays in use.
    std::unique_ptr<char[]> block(new char[size]);  // not zeroed: every byte is written first
    char* at = block.get();
    blocks_.insert(blocks_.empty() ? blocks_.end() : blocks_.end() - 1, std::move(block));
    return at;
  }
  if (blocks_.empty() || kBlockSize - used_ < size) {
    blocks_.emplace_back(new char[kBlockSize]);
    used_ = 0;
  }
  char* at = blocks_.back().get() + used_;
  used_ += size;
  return at;
}

}  // namespace permatch
