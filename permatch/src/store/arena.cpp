#include "store/arena.h"

#include <cstring>

namespace permatch {

std::string_view Arena::copy_slow(std::string_view text) {
  if (text.empty()) return std::string_view("", 0);
  if (text.size() > kBlockSize / 4) {
    // Large texts get a block of their own, inserted before the current one so the current
    // block's free space stays in use.
    auto block = std::make_unique<char[]>(text.size());
    std::memcpy(block.get(), text.data(), text.size());
    std::string_view view(block.get(), text.size());
    blocks_.insert(blocks_.empty() ? blocks_.end() : blocks_.end() - 1, std::move(block));
    return view;
  }
  if (kBlockSize - used_ < text.size()) {
    blocks_.push_back(std::make_unique<char[]>(kBlockSize));
    used_ = 0;
  }
  char* at = blocks_.back().get() + used_;
  std::memcpy(at, text.data(), text.size());
  used_ += text.size();
  return std::string_view(at, text.size());
}

}  // namespace permatch
