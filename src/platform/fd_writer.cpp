/*
 * Collects small writes in memory and sends them to the descriptor in larger pieces.
 */
#include "platform/fd_writer.h"

#include <unistd.h>

#include <cerrno>

#include "util/file_read.h"

namespace rg {

FdWriter::FdWriter(int fd, size_t capacity) : fd_(fd), capacity_(capacity) {
  buffer_.reserve(capacity_);
}

FdWriter::~FdWriter() { (void)flush(); }

Status FdWriter::write_out(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return os_error(errno);
    }
    // Zero bytes taken counts as an error; otherwise the loop might never end.
    if (n == 0) return os_error(EIO);
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return Ok{};
}

Status FdWriter::write(std::string_view bytes) {
  if (buffer_.size() + bytes.size() <= capacity_) {
    buffer_.append(bytes);
    return Ok{};
  }
  // Older bytes go out first, which keeps the order. With capacity 8192 and 8000 bytes held, 300
  // more cause a flush and are then buffered; 8192 or more go out directly.
  RG_TRY_STATUS(flush());
  if (bytes.size() >= capacity_) return write_out(bytes);
  buffer_.append(bytes);
  return Ok{};
}

Status FdWriter::flush() {
  if (buffer_.empty()) return Ok{};
  Status status = write_out(buffer_);
  buffer_.clear();  // written, or lost with the error that was reported
  return status;
}

}  // namespace rg
