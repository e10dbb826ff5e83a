/*
 * Maps a file through a short-lived File and hands the pages to a Mapping, which unmaps them when
 * destroyed. An empty file gives a Mapping without pages, and the destructor and drop then do
 * nothing.
 */
#include "fileio/mapping.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace fileio {

Mapping::Mapping(Mapping&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

Mapping& Mapping::operator=(Mapping&& other) noexcept {
  std::swap(data_, other.data_);
  std::swap(size_, other.size_);
  return *this;
}

Mapping::~Mapping() {
  if (data_ != nullptr) ::munmap(const_cast<unsigned char*>(data_), size_);
}

void Mapping::drop(size_t from, size_t to) const {
  static const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  to = std::min(to, size_);
  const size_t first = (from + page - 1) / page * page;
  // With 4096-byte pages and 10000 bytes mapped, drop(100, 9000) gives back 4096 to 8192, leaving
  // partly covered pages alone. When `to` reaches the end, the last page counts as whole, so the
  // range runs to 12288.
  const size_t last = to == size_ ? (to + page - 1) / page * page : to / page * page;
  if (data_ == nullptr || first >= last) return;
  // Only a hint: a failure leaves the pages mapped, which is merely the old cost.
  ::madvise(const_cast<unsigned char*>(data_) + first, last - first, MADV_DONTNEED);
}

Outcome<Mapping> map_regular(const char* path) {
  Outcome<File> file = open_regular(path);
  if (!file.ok()) return file.failure();
  Mapping mapping;
  if (file->status().st_size <= 0) return mapping;  // mmap refuses a length of 0
  const size_t size = static_cast<size_t>(file->status().st_size);
  // The mapping outlives the descriptor, which `file` closes on return.
  void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file->descriptor(), 0);
  if (p == MAP_FAILED) return Failure{Failure::Kind::System, errno};
  mapping.data_ = static_cast<const unsigned char*>(p);
  mapping.size_ = size;
  return mapping;
}

}  // namespace fileio
