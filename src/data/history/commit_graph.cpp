/*
 * Maps commit-graph files, checks their structure once, then answers id, position and parent
 * lookups straight from the mapped bytes. open() takes the single file or stacks a chain's layers,
 * each numbered from where the one below ends, and load_layer() decides whether a file is used at
 * all. After that, find() and id() read the id tables without checking them again. parents() still
 * checks each position it reads, since loading does not look inside the commit data or the edge
 * list.
 */
#include "data/history/commit_graph.h"

#include <cstring>

#include "data/history/commit_header.h"
#include "util/fault.h"
#include "util/file_read.h"

namespace rg::git {
namespace {

constexpr size_t kHash = GIT_OID_RAWSZ;
constexpr size_t kHeader = 8;
constexpr size_t kChunkEntry = 12;
constexpr size_t kDataEntry = kHash + 16;
// Lacks the kEdgeFlag bit, so a parent field must be compared with this value before it is tested
// as a flag or a position.
constexpr uint32_t kNoParent = 0x70000000;
constexpr uint32_t kEdgeFlag = 0x80000000;
// Positions at and above kNoParent are flags, so no graph may hold that many commits.
constexpr uint32_t kMaxCommits = kNoParent;

// The array type admits only four-letter literals plus their terminator; "OIDF" becomes
// 0x4F494446, comparable with the big-endian id in the chunk table.
uint32_t chunk_id(const char (&name)[5]) {
  return be32(reinterpret_cast<const unsigned char*>(name));
}

struct Chunk {
  const unsigned char* data = nullptr;
  size_t size = 0;
};

}  // namespace

std::optional<CommitGraph::Layer> CommitGraph::load_layer(const std::string& path, uint32_t below,
                                                          const std::vector<ObjectId>& bases,
                                                          const ObjectId* expected_hash) {
  std::optional<FileMapping> file = FileMapping::open(path);
  if (!file) return std::nullopt;
  const unsigned char* d = file->data();
  size_t size = file->size();
  // At least 40 bytes, which keeps the header reads below in bounds and the subtraction for
  // body_end from wrapping.
  if (size < kHeader + kChunkEntry + kHash) return std::nullopt;
  if (std::memcmp(d, "CGPH", 4) != 0 || d[4] != 1 || d[5] != 1) return std::nullopt;
  size_t chunks = d[6];
  // The file's own count of base layers must equal the layers already loaded; a single graph
  // passes no bases, so it must say 0.
  if (d[7] != bases.size()) return std::nullopt;
  // One entry more than there are chunks, for the terminator: 4 chunks give 8 + 5 * 12 = 68.
  size_t table_end = kHeader + (chunks + 1) * kChunkEntry;
  size_t body_end = size - kHash;  // the trailing checksum follows the last chunk
  if (table_end > body_end) return std::nullopt;
  // The trailer is the file's hash, which names a layer of a chain: a mismatch is a file that
  // changed under its name.
  if (expected_hash != nullptr && std::memcmp(d + body_end, expected_hash->bytes.data(), kHash))
    return std::nullopt;

  Chunk fanout, ids, data, edges, base;
  for (size_t i = 0; i < chunks; ++i) {
    const unsigned char* entry = d + kHeader + i * kChunkEntry;
    uint32_t id = be32(entry);
    uint64_t start = be64(entry + 4);
    // A chunk ends where the next entry's chunk starts; for the last chunk this reads the
    // terminator's offset, which the table size above already covers.
    uint64_t end = be64(entry + 4 + kChunkEntry);
    // The offsets come from the file, so they are compared as 64-bit numbers before any pointer is
    // formed from them.
    if (id == 0 || start < table_end || start > end || end > body_end) return std::nullopt;
    Chunk chunk{d + start, static_cast<size_t>(end - start)};
    Chunk* slot = id == chunk_id("OIDF")   ? &fanout
                  : id == chunk_id("OIDL") ? &ids
                  : id == chunk_id("CDAT") ? &data
                  : id == chunk_id("EDGE") ? &edges
                  : id == chunk_id("BASE") ? &base
                                           : nullptr;
    if (slot == nullptr) continue;                   // chunks the walk has no use for
    if (slot->data != nullptr) return std::nullopt;  // each chunk at most once
    *slot = chunk;
  }
  if (be32(d + kHeader + chunks * kChunkEntry) != 0) return std::nullopt;  // the terminator

  // A chunk that was not found has size 0, so this also keeps a missing fanout from being read.
  if (fanout.size != 256 * 4) return std::nullopt;
  uint32_t count = be32(fanout.data + 255 * 4);
  // Cannot wrap: `below` is the sum of counts that each passed this same test.
  if (count > kMaxCommits - below) return std::nullopt;
  if (ids.size != size_t{count} * kHash || data.size != size_t{count} * kDataEntry)
    return std::nullopt;
  if (edges.data != nullptr && edges.size % 4 != 0) return std::nullopt;
  if (!bases.empty()) {
    if (base.size != bases.size() * kHash) return std::nullopt;
    for (size_t i = 0; i < bases.size(); ++i)
      if (std::memcmp(base.data + i * kHash, bases[i].bytes.data(), kHash) != 0)
        return std::nullopt;
  } else if (base.data != nullptr) {
    return std::nullopt;
  }
  // Ids strictly ascending and in the buckets the fanout gives them: find() bisects on both.
  uint32_t at = 0;
  for (int bucket = 0; bucket < 256; ++bucket) {
    uint32_t end = be32(fanout.data + bucket * 4);
    // The counts are cumulative: 2 then 5 puts ids 0 and 1 in bucket 0 and ids 2 to 4 in bucket 1.
    // The last entry is `count`, so the loop visits every id.
    if (end < at || end > count) return std::nullopt;
    for (; at < end; ++at) {
      const unsigned char* id = ids.data + size_t{at} * kHash;
      if (id[0] != bucket) return std::nullopt;
      if (at > 0 && std::memcmp(id - kHash, id, kHash) >= 0) return std::nullopt;
    }
  }

  Layer layer;
  layer.fanout = fanout.data;
  layer.ids = ids.data;
  layer.data = data.data;
  layer.edges = edges.data;
  layer.edge_count = static_cast<uint32_t>(std::min<size_t>(edges.size / 4, UINT32_MAX));
  layer.count = count;
  layer.below = below;
  // The pointers set above lead into this mapping, so the layer has to own it for as long as they
  // are used.
  layer.file = std::move(*file);
  return layer;
}

std::optional<CommitGraph> CommitGraph::open(const std::filesystem::path& objects_dir) {
  CommitGraph graph;
  std::filesystem::path info = objects_dir / "info";
  if (std::optional<Layer> single = load_layer((info / "commit-graph").string(), 0, {}, nullptr)) {
    graph.size_ = single->count;
    graph.layers_.push_back(std::move(*single));
    return graph;
  }
  std::filesystem::path dir = info / "commit-graphs";
  Result<std::string> chain = read_regular_file(dir / "commit-graph-chain");
  if (!chain.ok()) return std::nullopt;
  std::vector<ObjectId> bases;
  std::string_view rest = *chain;
  while (!rest.empty()) {
    size_t eol = rest.find('\n');
    std::string_view line = rest.substr(0, eol);
    rest.remove_prefix(eol == std::string_view::npos ? rest.size() : eol + 1);
    std::optional<ObjectId> hash = parse_hex_id(line);
    // A blank or malformed line ends the chain but keeps the layers already loaded.
    if (!hash || bases.size() >= 255) break;
    // The line has parsed as an id by now, so it is exactly 40 hex digits and brings no path
    // separator into the name.
    std::string path = (dir / ("graph-" + std::string(line) + ".graph")).string();
    // The size so far is the new layer's first position: after 1000 commits, a layer of 50 takes
    // 1000 to 1049.
    std::optional<Layer> layer = load_layer(path, graph.size_, bases, &*hash);
    if (!layer) break;
    graph.size_ += layer->count;
    graph.layers_.push_back(std::move(*layer));
    bases.push_back(*hash);
  }
  if (graph.layers_.empty()) return std::nullopt;
  return graph;
}

const CommitGraph::Layer& CommitGraph::layer_of(uint32_t pos) const {
  if (pos >= size_) fault("commit graph position out of range");
  // Searching from the top finds the highest layer starting at or before `pos`, which also passes
  // over an empty layer that shares its start with the one above.
  for (size_t i = layers_.size(); i-- > 0;)
    if (pos >= layers_[i].below) return layers_[i];
  fault("commit graph position below every layer");
}

ObjectId CommitGraph::id(uint32_t pos) const {
  const Layer& layer = layer_of(pos);
  ObjectId id;
  std::memcpy(id.bytes.data(), layer.ids + size_t{pos - layer.below} * kHash, kHash);
  return id;
}

std::optional<uint32_t> CommitGraph::find(const ObjectId& id) const {
  uint8_t first = id.bytes[0];
  for (size_t i = layers_.size(); i-- > 0;) {
    const Layer& layer = layers_[i];
    // A bucket starts where the previous one ends, and bucket 0 has no previous entry; first byte
    // 42 bisects between entries 41 and 42.
    uint32_t lo = first == 0 ? 0 : be32(layer.fanout + (first - 1) * 4);
    uint32_t hi = be32(layer.fanout + first * 4);
    while (lo < hi) {
      uint32_t mid = lo + (hi - lo) / 2;
      int c = std::memcmp(layer.ids + size_t{mid} * kHash, id.bytes.data(), kHash);
      if (c == 0) return layer.below + mid;
      if (c < 0)
        lo = mid + 1;
      else
        hi = mid;
    }
  }
  return std::nullopt;
}

void CommitGraph::drop_id_pages() const {
  for (const Layer& layer : layers_) {
    size_t at = static_cast<size_t>(layer.ids - layer.file.data());
    layer.file.drop(at, at + size_t{layer.count} * kHash);
  }
}

void CommitGraph::drop_pages() const {
  for (const Layer& layer : layers_) layer.file.drop(0, layer.file.size());
}

bool CommitGraph::parents(uint32_t pos, std::vector<uint32_t>& out) const {
  out.clear();
  const Layer& layer = layer_of(pos);
  const unsigned char* entry = layer.data + size_t{pos - layer.below} * kDataEntry + kHash;
  // A parent lies in this layer or below it: anything at or above its end is damage.
  uint32_t limit = layer.below + layer.count;
  uint32_t first = be32(entry);
  uint32_t second = be32(entry + 4);
  // A root commit has neither parent; a second parent without a first is damage.
  if (first == kNoParent) return second == kNoParent;
  if (first >= limit) return false;
  out.push_back(first);
  if (second == kNoParent) return true;
  if ((second & kEdgeFlag) == 0) {
    if (second >= limit) return false;
    out.push_back(second);
    return true;
  }
  // With three or more parents, the low 31 bits of `second` index the first of the remaining
  // parents: 0x80000005 starts at edge 5. The bound on k ends the loop even if no entry carries
  // the end flag.
  for (uint32_t k = second & ~kEdgeFlag;; ++k) {
    if (layer.edges == nullptr || k >= layer.edge_count) return false;
    uint32_t edge = be32(layer.edges + size_t{k} * 4);
    uint32_t parent = edge & ~kEdgeFlag;
    if (parent >= limit) return false;
    out.push_back(parent);
    // Tested after the push, because the flagged entry is itself the last parent.
    if (edge & kEdgeFlag) return true;
  }
}

}  // namespace rg::git
