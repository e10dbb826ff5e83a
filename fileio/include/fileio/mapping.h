// A read-only memory mapping of a whole regular file, opened as open_regular opens one.
#pragma once

#include <cstddef>

#include "fileio/file.h"

namespace fileio {

class Mapping {
 public:
  Mapping() = default;
  Mapping(Mapping&& other) noexcept;
  Mapping& operator=(Mapping&& other) noexcept;
  Mapping(const Mapping&) = delete;
  Mapping& operator=(const Mapping&) = delete;
  ~Mapping();

  // nullptr and 0 for an empty file.
  const unsigned char* data() const { return data_; }
  size_t size() const { return size_; }

  // Gives the whole pages within [from, to) back to the system: they no longer count towards
  // the process's memory, and a later read maps them again from the file, unchanged.
  void drop(size_t from, size_t to) const;

 private:
  friend Outcome<Mapping> map_regular(const char* path);
  const unsigned char* data_ = nullptr;
  size_t size_ = 0;
};

// The whole file mapped; the failures of open_regular, or System when the mapping fails.
Outcome<Mapping> map_regular(const char* path);

}  // namespace fileio
