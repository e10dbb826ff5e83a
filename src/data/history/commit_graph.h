// The repository's commit graph (`objects/info/commit-graph`, or the split chain under
// `objects/info/commit-graphs/`): commit ids and parents without reading the commit objects.
// Its committer times are not offered: they hold 34 bits (1970 to 2514), and the walk reads
// each commit object for its author anyway, which gives the whole time. The files are outside
// input: everything is checked before it is used.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "data/objects/file_mapping.h"
#include "data/objects/git_lib.h"

namespace rg::git {

class CommitGraph {
 public:
  // The single graph file if it passes every check, else the chain's layers from the lowest up
  // to the first that fails one (a layer is only valid above valid ones); nullopt when neither
  // yields a layer. `objects_dir` is the repository's object directory.
  static std::optional<CommitGraph> open(const std::filesystem::path& objects_dir);

  // Commits in all layers; positions run from 0 (lowest layer first) to size() - 1.
  uint32_t size() const { return size_; }
  ObjectId id(uint32_t pos) const;
  std::optional<uint32_t> find(const ObjectId& id) const;

  // Gives the pages of the id tables back to the system (see FileMapping::drop); the ids are
  // read from the file again when next needed.
  void drop_id_pages() const;
  // Gives every page of the graph's files back to the system, as drop_id_pages() does.
  void drop_pages() const;

  // The positions of the parents of the commit at `pos`, in stored order. False, with `out`
  // unspecified, when the graph's data for it is damaged (a position out of range, an edge list
  // running off its chunk): the commit must then be read from its object.
  bool parents(uint32_t pos, std::vector<uint32_t>& out) const;

 private:
  struct Layer {
    FileMapping file;
    const unsigned char* fanout = nullptr;  // 256 counts
    const unsigned char* ids = nullptr;     // count * 20 bytes, ascending
    const unsigned char* data = nullptr;    // count * 36 bytes: tree, two parents, time
    const unsigned char* edges = nullptr;   // edge_count * 4 bytes, or null
    uint32_t edge_count = 0;
    uint32_t count = 0;
    uint32_t below = 0;  // commits in the layers under this one: the first position here
  };
  static std::optional<Layer> load_layer(const std::string& path, uint32_t below,
                                         const std::vector<ObjectId>& bases,
                                         const ObjectId* expected_hash);
  const Layer& layer_of(uint32_t pos) const;

  std::vector<Layer> layers_;  // lowest first
  uint32_t size_ = 0;
};

}  // namespace rg::git
