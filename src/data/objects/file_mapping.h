// A read-only memory mapping of a whole file, and the big-endian reads of Git's binary formats.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "fileio/mapping.h"

namespace rg::git {

class FileMapping {
 public:
  FileMapping() = default;
  // nullopt when the file cannot be opened or mapped, is not a regular file, or is empty.
  static std::optional<FileMapping> open(const std::string& path);

  const unsigned char* data() const { return mapping_.data(); }
  size_t size() const { return mapping_.size(); }

  // Gives the whole pages within [from, to) back to the system: they no longer count towards
  // the process's memory, and a later read maps them again from the file, unchanged.
  void drop(size_t from, size_t to) const { mapping_.drop(from, to); }

 private:
  explicit FileMapping(fileio::Mapping mapping) : mapping_(std::move(mapping)) {}
  fileio::Mapping mapping_;
};

inline uint32_t be32(const unsigned char* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}
inline uint64_t be64(const unsigned char* p) { return uint64_t(be32(p)) << 32 | be32(p + 4); }

}  // namespace rg::git
