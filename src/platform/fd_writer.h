// A buffered writer over a file descriptor: standard output in a run.
#pragma once

#include <cstddef>
#include <string>

#include "util/writer.h"

namespace rg {

class FdWriter final : public Writer {
 public:
  static constexpr size_t kDefaultCapacity = 8192;

  // Does not own `fd`: it is not closed.
  explicit FdWriter(int fd, size_t capacity = kDefaultCapacity);
  // Flushes what is left, ignoring a failure: callers that care flush explicitly first.
  ~FdWriter() override;
  FdWriter(const FdWriter&) = delete;
  FdWriter& operator=(const FdWriter&) = delete;

  // Buffers `bytes`, writing out whenever the buffer would overflow. A failed write is the
  // operating system's error; what was buffered is dropped with it.
  Status write(std::string_view bytes) override;
  Status flush() override;

 private:
  Status write_out(std::string_view bytes);

  int fd_;
  size_t capacity_;
  std::string buffer_;
};

}  // namespace rg
