#include "permatch/arena.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#include <cstring>
#include <new>

namespace permatch {

void Arena::Unmap::operator()(char* block) const noexcept { ::munmap(block, size); }

Arena::Block Arena::new_block(size_t size) {
  void* at = ::mmap(nullptr, size, PROT_READ | PROT_WRITE,
                    MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  if (at == MAP_FAILED) throw std::bad_alloc();
  return Block(static_cast<char*>(at), Unmap{size});
}

void Arena::release_unused() {
  if (blocks_.empty()) return;
  const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<uintptr_t>(blocks_.back().get());
  const uintptr_t from = (start + used_ + page - 1) & ~(page - 1);
  const uintptr_t to = start + kBlockSize;
  // Advice only: a refusal keeps the pages, as without it.
  if (from < to) (void)::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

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
    Block block = new_block(size);
    char* at = block.get();
    blocks_.insert(blocks_.empty() ? blocks_.end() : blocks_.end() - 1, std::move(block));
    return at;
  }
  if (blocks_.empty() || kBlockSize - used_ < size) {
    blocks_.push_back(new_block(kBlockSize));
    used_ = 0;
  }
  char* at = blocks_.back().get() + used_;
  used_ += size;
  return at;
}

}  // namespace permatch
