// Bump storage for the texts of a decoded store: the licence names and each set's gram texts.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace permatch {

class Arena {
 public:
  Arena() = default;
  Arena(Arena&&) = default;
  Arena& operator=(Arena&&) = default;

  // Room for `size` bytes, valid as long as the arena (moves included); may be null for 0.
  char* allocate(size_t size) {
    if (size <= kBlockSize - used_ && !blocks_.empty()) {
      char* at = blocks_.back().get() + used_;
      used_ += size;
      return at;
    }
    return allocate_slow(size);
  }

  // Copies `text` into the arena; the view stays valid as long as the arena (moves included).
  std::string_view copy(std::string_view text) {
    if (text.size() <= kBlockSize - used_ && !blocks_.empty()) {
      char* at = blocks_.back().get() + used_;
      std::memcpy(at, text.data(), text.size());
      used_ += text.size();
      return std::string_view(at, text.size());
    }
    return copy_slow(text);
  }

  // Gives the whole pages of the last block past the bytes used back to the system (they were
  // mapped present); a later allocation there gets them again, zeroed. For the end of a load.
  void release_unused();

 private:
  std::string_view copy_slow(std::string_view text);
  char* allocate_slow(size_t size);

  // A block mapped with its pages present: faulting in the store's 7 MB page by page was a
  // third of the loading thread's time.
  struct Unmap {
    size_t size;
    void operator()(char* block) const noexcept;
  };
  using Block = std::unique_ptr<char, Unmap>;
  static Block new_block(size_t size);

  static constexpr size_t kBlockSize = 256 * 1024;
  std::vector<Block> blocks_;  // never relocated: views point into them
  size_t used_ = kBlockSize;   // bytes used in the last block
};

}  // namespace permatch
