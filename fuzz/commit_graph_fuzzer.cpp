// The commit-graph reader on any graph file, or on a chain of two layers: the first byte picks
// the form; a chain's input is a 4-byte little-endian length of the lower layer, that layer,
// then the upper one, each named in the chain file by its own trailing 20 bytes. Every position
// of an opened graph is read back: its id, the lookup of that id, its parents.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "data/history/commit_graph.h"
#include "fuzz_support.h"

namespace {

namespace fs = std::filesystem;

void write(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), bytes.size());
}

std::string hex_of_tail(std::string_view layer) {
  static const char* digits = "0123456789abcdef";
  std::string hex;
  if (layer.size() < 20) return std::string(40, '0');
  for (unsigned char c : layer.substr(layer.size() - 20)) {
    hex.push_back(digits[c >> 4]);
    hex.push_back(digits[c & 15]);
  }
  return hex;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const fs::path objects = rg::fuzz::scratch_folder() / "objects";
  fs::remove_all(objects);
  fs::create_directories(objects / "info" / "commit-graphs");
  std::string_view input = rg::fuzz::as_text(data + 1, size - 1);
  if (data[0] % 2 == 0) {
    write(objects / "info" / "commit-graph", input);
  } else {
    if (input.size() < 4) return 0;
    uint32_t lower_size;
    std::memcpy(&lower_size, input.data(), 4);
    input.remove_prefix(4);
    std::string_view lower = input.substr(0, std::min<size_t>(lower_size, input.size()));
    std::string_view upper = input.substr(lower.size());
    std::string chain;
    for (std::string_view layer : {lower, upper}) {
      std::string hex = hex_of_tail(layer);
      write(objects / "info" / "commit-graphs" / ("graph-" + hex + ".graph"), layer);
      chain += hex + "\n";
    }
    write(objects / "info" / "commit-graphs" / "commit-graph-chain", chain);
  }

  std::optional<rg::git::CommitGraph> graph = rg::git::CommitGraph::open(objects);
  if (!graph) return 0;
  std::vector<uint32_t> parents;
  for (uint32_t pos = 0; pos < graph->size(); ++pos) {
    rg::git::ObjectId id = graph->id(pos);
    std::optional<uint32_t> found = graph->find(id);
    // Each layer's ids are checked to be strictly ascending, so every id is found (in the
    // highest layer that holds it).
    rg::fuzz::check(found.has_value() && graph->id(*found) == id, "every id of the graph is found");
    if (graph->parents(pos, parents))
      for (uint32_t parent : parents) rg::fuzz::check(parent < graph->size(), "parent in range");
  }
  return 0;
}
