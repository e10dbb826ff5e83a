// Reading and editing the bytes of a commit-graph file, for tests that damage real graphs.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace rg::test {

inline uint64_t be(const std::string& s, size_t at, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v = v << 8 | static_cast<unsigned char>(s[at + i]);
  return v;
}

inline void put_be32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (24 - 8 * i));
}

// The file offset of a chunk of a graph file.
inline size_t chunk_offset(const std::string& graph, const char* id) {
  size_t chunks = static_cast<unsigned char>(graph[6]);
  for (size_t i = 0; i < chunks; ++i)
    if (graph.compare(8 + i * 12, 4, id) == 0) return be(graph, 8 + i * 12 + 4, 8);
  ADD_FAILURE() << "no chunk " << id;
  return 0;
}

}  // namespace rg::test
