#include "data/objects/file_mapping.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

namespace rg::git {

FileMapping::FileMapping(FileMapping&& o) noexcept : data_(o.data_), size_(o.size_) {
  o.data_ = nullptr;
  o.size_ = 0;
}

FileMapping& FileMapping::operator=(FileMapping&& o) noexcept {
  std::swap(data_, o.data_);
  std::swap(size_, o.size_);
  return *this;
}

FileMapping::~FileMapping() {
  if (data_ != nullptr) ::munmap(const_cast<unsigned char*>(data_), size_);
}

std::optional<FileMapping> FileMapping::open(const std::string& path) {
  // O_NONBLOCK: a FIFO put in place of the file must not block the run before fstat sees it.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat st;
  std::optional<FileMapping> out;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    void* p = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (p != MAP_FAILED) {
      out.emplace();
      out->data_ = static_cast<const unsigned char*>(p);
      out->size_ = static_cast<size_t>(st.st_size);
    }
  }
  ::close(fd);
  return out;
}

void FileMapping::drop(size_t from, size_t to) const {
  static const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  to = std::min(to, size_);
  size_t first = (from + page - 1) / page * page;
  size_t last = to == size_ ? (to + page - 1) / page * page : to / page * page;
  if (data_ == nullptr || first >= last) return;
  // Only a hint: a failure leaves the pages mapped, which is merely the old cost.
  ::madvise(const_cast<unsigned char*>(data_) + first, last - first, MADV_DONTNEED);
}

}  // namespace rg::git
