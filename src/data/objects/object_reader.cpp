#include "data/objects/object_reader.h"

#include <dirent.h>
#include <zlib.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>

#include "data/objects/file_mapping.h"
#include "data/objects/whole_inflater.h"

namespace rg::git {
namespace {

// Objects by id, in two generations: a commit's parent trees are the next commit's own trees,
// so a small set of recent reads catches nearly every repeat without an index search, and stays
// in the processor caches (the offset cache alone cost 15% of the churn in lookups).
constexpr size_t kRecentPerGeneration = 4096;
constexpr int kMaxChain = 10000;  // a longer chain is damage, not data

// One pack with its version-2 index.
struct Pack {
  FileMapping idx, pack;
  uint32_t count = 0;
  const unsigned char* fanout = nullptr;
  const unsigned char* ids = nullptr;
  const unsigned char* offsets = nullptr;
  const unsigned char* large = nullptr;
  size_t large_count = 0;

  static std::optional<Pack> open(const std::string& idx_path, const std::string& pack_path) {
    std::optional<FileMapping> idx = FileMapping::open(idx_path);
    std::optional<FileMapping> pack = FileMapping::open(pack_path);
    if (!idx || !pack) return std::nullopt;
    const unsigned char* d = idx->data();
    size_t size = idx->size();
    if (size < 8 + 1024 + 40 || std::memcmp(d, "\377tOc", 4) != 0 || be32(d + 4) != 2)
      return std::nullopt;
    Pack p;
    p.fanout = d + 8;
    p.count = be32(p.fanout + 255 * 4);
    // find() bisects between two fanout entries: they must not decrease up to the count, or a
    // crafted index sends the search far outside the id table.
    for (int i = 1; i < 256; ++i)
      if (be32(p.fanout + (i - 1) * 4) > be32(p.fanout + i * 4)) return std::nullopt;
    size_t tables = 8 + 1024 + size_t(p.count) * (20 + 4 + 4);
    if (size < tables + 40) return std::nullopt;
    p.ids = p.fanout + 1024;
    p.offsets = p.ids + size_t(p.count) * 24;  // after the ids and their CRCs
    p.large = d + tables;
    p.large_count = (size - tables - 40) / 8;
    if (pack->size() < 12 + 20 || std::memcmp(pack->data(), "PACK", 4) != 0 ||
        be32(pack->data() + 8) != p.count)
      return std::nullopt;
    p.idx = std::move(*idx);
    p.pack = std::move(*pack);
    return p;
  }

  static constexpr uint64_t kBadOffset = UINT64_MAX;

  // The pack offset of the k-th id of the index; kBadOffset when its large-offset slot is
  // missing.
  uint64_t offset_at(uint32_t k) const {
    uint32_t off = be32(offsets + size_t(k) * 4);
    if ((off & 0x80000000u) == 0) return off;
    size_t slot = off & 0x7fffffffu;
    if (slot >= large_count) return kBadOffset;
    return be64(large + slot * 8);
  }

  std::optional<uint64_t> find(const ObjectId& id) const {
    // Compare on the leading 8 bytes as a big-endian number first: a memcmp call per step of
    // the search was most of its cost.
    uint64_t key = be64(id.bytes.data());
    uint8_t first = id.bytes[0];
    uint32_t lo = first == 0 ? 0 : be32(fanout + (first - 1) * 4);
    uint32_t hi = be32(fanout + first * 4);
    auto head_at = [&](uint32_t i) { return be64(ids + size_t(i) * 20); };
    // Ids are uniformly spread: guess the position from the next two bytes and bisect only a
    // window around it (when the id lies inside it), touching a few cache lines instead of
    // one per step over the whole fanout bucket.
    if (hi - lo > 64) {
      uint32_t n = hi - lo;
      uint32_t guess =
          lo + static_cast<uint32_t>((uint64_t(id.bytes[1]) << 8 | id.bytes[2]) * n >> 16);
      uint32_t w = 16 + n / 16;
      uint32_t a = guess > lo + w ? guess - w : lo;
      uint32_t b = guess + w < hi ? guess + w : hi;
      if (a > lo && head_at(a) < key) lo = a;
      if (b < hi && head_at(b) > key) hi = b;
    }
    while (lo < hi) {
      uint32_t mid = lo + (hi - lo) / 2;
      const unsigned char* at = ids + size_t(mid) * 20;
      uint64_t head = be64(at);
      int c = head < key ? -1 : head > key ? 1 : std::memcmp(at + 8, id.bytes.data() + 8, 12);
      if (c == 0) {
        uint64_t offset = offset_at(mid);
        if (offset == kBadOffset) return std::nullopt;
        return offset;
      }
      if (c < 0)
        lo = mid + 1;
      else
        hi = mid;
    }
    return std::nullopt;
  }
};

bool read_varint(const std::string& d, size_t& pos, uint64_t& out) {
  out = 0;
  for (int shift = 0; pos < d.size() && shift < 64; shift += 7) {
    unsigned char c = static_cast<unsigned char>(d[pos++]);
    out |= uint64_t(c & 0x7f) << shift;
    if ((c & 0x80) == 0) return true;
  }
  return false;
}

// Applies a Git delta to `base` into `out` (whose buffer is reused); false when the delta is
// damaged.
bool apply_delta(const std::string& base, const std::string& delta, std::string& out) {
  size_t pos = 0;
  uint64_t src_size, dst_size;
  if (!read_varint(delta, pos, src_size) || !read_varint(delta, pos, dst_size)) return false;
  if (src_size != base.size() || dst_size > (uint64_t{1} << 32)) return false;
  out.clear();
  // Not the declared size: a crafted delta of a few bytes declared 4 GiB. A real result is
  // about as large as its base plus what the delta inserts; anything beyond grows as appended.
  out.reserve(static_cast<size_t>(std::min<uint64_t>(dst_size, base.size() + delta.size())));
  while (pos < delta.size()) {
    unsigned char op = static_cast<unsigned char>(delta[pos++]);
    if (op & 0x80) {
      uint64_t off = 0, len = 0;
      for (int i = 0; i < 4; ++i)
        if (op & (1 << i)) {
          if (pos >= delta.size()) return false;
          off |= uint64_t(static_cast<unsigned char>(delta[pos++])) << (8 * i);
        }
      for (int i = 0; i < 3; ++i)
        if (op & (0x10 << i)) {
          if (pos >= delta.size()) return false;
          len |= uint64_t(static_cast<unsigned char>(delta[pos++])) << (8 * i);
        }
      if (len == 0) len = 0x10000;
      if (off > base.size() || len > base.size() - off) return false;
      out.append(base, off, len);
    } else if (op != 0) {
      if (op > delta.size() - pos) return false;
      out.append(delta, pos, op);
      pos += op;
    } else {
      return false;
    }
    if (out.size() > dst_size) return false;
  }
  return out.size() == dst_size;
}

// A cache in two generations of open-addressing tables: a lookup touches a cache line or two,
// and ageing out drops the older table whole. (A node map with an LRU list cost a quarter of the
// churn in cache misses.) A hit in the older table moves the entry up.
template <class Key, class Hash>
class GenerationCache {
 public:
  GenerationCache(size_t max_bytes, size_t max_entries)
      : max_bytes_(max_bytes), max_entries_(max_entries) {}

  std::optional<RawObject> get(const Key& key) {
    if (const RawObject* hit = current_.find(key)) return *hit;
    const RawObject* old = older_.find(key);
    if (old == nullptr) return std::nullopt;
    RawObject copy = *old;
    put(key, copy);
    return copy;
  }

  // Called with each entry of the older generation as it is dropped; it may take the value.
  void on_drop(std::function<void(RawObject&)> fn) { on_drop_ = std::move(fn); }

  void put(const Key& key, const RawObject& value) {
    if (current_.size() >= max_entries_ || bytes_ >= max_bytes_) {
      if (on_drop_) older_.for_each(on_drop_);
      older_ = std::move(current_);
      current_ = Table();
      bytes_ = 0;
    }
    if (current_.insert(key, value)) bytes_ += value.data.size();
  }

 private:
  class Table {
   public:
    const RawObject* find(const Key& key) const {
      if (slots_.empty()) return nullptr;
      size_t mask = slots_.size() - 1;
      for (size_t i = Hash()(key) & mask;; i = (i + 1) & mask) {
        if (!slots_[i].used) return nullptr;
        if (slots_[i].key == key) return &slots_[i].value;
      }
    }
    bool insert(const Key& key, const RawObject& value) {
      if (2 * (size_ + 1) > slots_.size()) grow();
      size_t mask = slots_.size() - 1;
      size_t i = Hash()(key) & mask;
      for (; slots_[i].used; i = (i + 1) & mask)
        if (slots_[i].key == key) return false;
      slots_[i] = Slot{key, true, value};
      ++size_;
      return true;
    }
    size_t size() const { return size_; }
    template <class Fn>
    void for_each(Fn& fn) {
      for (Slot& slot : slots_)
        if (slot.used) fn(slot.value);
    }

   private:
    struct Slot {
      Key key{};
      bool used = false;
      RawObject value;
    };
    void grow() {
      std::vector<Slot> old = std::move(slots_);
      slots_ = std::vector<Slot>(old.empty() ? 256 : old.size() * 2);
      size_ = 0;
      for (Slot& slot : old)
        if (slot.used) insert(slot.key, slot.value);
    }
    std::vector<Slot> slots_;  // size 0 or a power of two, at most half full
    size_t size_ = 0;
  };

  Table current_, older_;
  size_t bytes_ = 0;  // data held by current_
  size_t max_bytes_, max_entries_;
  std::function<void(RawObject&)> on_drop_;
};

// Pack positions are anything but random in their low bits; mix them fully (splitmix64's
// finalizer), or linear probing runs into long clusters.
struct OffsetHash {
  size_t operator()(uint64_t key) const noexcept {
    key ^= key >> 30;
    key *= 0xbf58476d1ce4e5b9ULL;
    key ^= key >> 27;
    key *= 0x94d049bb133111ebULL;
    key ^= key >> 31;
    return static_cast<size_t>(key);
  }
};

}  // namespace

struct Inflater::State {
  WholeInflater whole;
  z_stream zs{};
  bool ready = false;
  ~State() {
    if (ready) inflateEnd(&zs);
  }
};

Inflater::Inflater() : state_(std::make_unique<State>()) {}
Inflater::~Inflater() = default;
Inflater::Inflater(Inflater&&) noexcept = default;

namespace {

// Deflate expands at most about 1032:1 (a 258-byte match per two-bit code at best), so no entry
// inflates to more than this many times the bytes left in the pack after its start.
constexpr uint64_t kMaxExpansion = 1032;
// Larger objects are inflated as a stream even when their size is believable: the whole-object
// path allocates the declared size up front, and a commit or tree beyond this is a freak.
constexpr uint64_t kMaxWholeObject = uint64_t{16} << 20;

// Inflates exactly `size` bytes from the pack at `pos` into `out`. A size that the bytes left in
// the pack can yield is taken at its word and the object inflated at once; a larger claim (a
// crafted header declaring 4 GiB) gets a buffer that grows with what the stream really yields.
bool inflate_into(Inflater& inflater, const Pack& p, uint64_t pos, uint64_t size,
                  std::string& out) {
  size_t end = p.pack.size() - 20;
  if (pos >= end || size > (uint64_t{1} << 32)) return false;
  uint64_t available = end - pos;
  if (size <= kMaxWholeObject && size <= available * kMaxExpansion) {
    out.resize(static_cast<size_t>(size));
    return inflater.state().whole.inflate(p.pack.data() + pos, static_cast<size_t>(available),
                                          reinterpret_cast<unsigned char*>(out.data()),
                                          static_cast<size_t>(size));
  }
  z_stream& zs = inflater.state().zs;
  if (!inflater.state().ready) {
    if (inflateInit(&zs) != Z_OK) return false;
    inflater.state().ready = true;
  } else if (inflateReset(&zs) != Z_OK) {
    return false;
  }
  constexpr uint64_t kFirstSize = 64 * 1024;  // most trees and commits fit at once
  out.resize(static_cast<size_t>(std::min(size, kFirstSize)));
  zs.next_in = const_cast<Bytef*>(p.pack.data() + pos);
  zs.avail_in = static_cast<uInt>(std::min<uint64_t>(end - pos, UINT32_MAX));
  size_t filled = 0;
  for (;;) {
    if (filled == out.size() && out.size() < size)
      out.resize(static_cast<size_t>(std::min<uint64_t>(size, uint64_t{out.size()} * 2)));
    zs.next_out = reinterpret_cast<Bytef*>(out.data() + filled);
    zs.avail_out = static_cast<uInt>(out.size() - filled);
    int rc = inflate(&zs, Z_NO_FLUSH);
    filled = out.size() - zs.avail_out;
    // Z_BUF_ERROR: no progress, the input ended early or the stream holds more than `size`.
    if (rc == Z_STREAM_END) return filled == size && zs.total_out == size;
    if (rc != Z_OK) return false;
  }
}

// An entry's header: its kind (an object type or a delta) and its inflated size; `pos` is left
// at the entry's data. False when the header runs off the pack.
bool entry_header(const Pack& p, uint64_t& pos, int& kind, uint64_t& size) {
  size_t end = p.pack.size() - 20;
  if (pos < 12 || pos >= end) return false;
  const unsigned char* d = p.pack.data();
  unsigned char c = d[pos++];
  kind = (c >> 4) & 7;
  size = c & 15;
  for (int shift = 4; c & 0x80; shift += 7) {
    if (pos >= end || shift > 57) return false;
    c = d[pos++];
    size |= uint64_t(c & 0x7f) << shift;
  }
  return true;
}

}  // namespace

struct PackFiles::Impl {
  std::vector<Pack> packs;
};

PackFiles::PackFiles() : impl_(std::make_unique<Impl>()) {}
PackFiles::~PackFiles() = default;

std::shared_ptr<const PackFiles> PackFiles::open(git_repository* repo) {
  std::shared_ptr<PackFiles> files(new PackFiles());
  std::string dir = std::string(git_repository_commondir(repo)) + "objects/pack/";
  if (DIR* listing = ::opendir(dir.c_str())) {
    while (dirent* entry = ::readdir(listing)) {
      std::string name = entry->d_name;
      if (name.size() <= 4 || name.compare(name.size() - 4, 4, ".idx") != 0) continue;
      std::string stem = dir + name.substr(0, name.size() - 4);
      if (std::optional<Pack> pack = Pack::open(stem + ".idx", stem + ".pack"))
        files->impl_->packs.push_back(std::move(*pack));
    }
    ::closedir(listing);
  }
  return files;
}

std::optional<PackFiles::Location> PackFiles::find(const ObjectId& id) const {
  for (size_t i = 0; i < impl_->packs.size(); ++i)
    if (std::optional<uint64_t> offset = impl_->packs[i].find(id))
      return Location{static_cast<uint32_t>(i), *offset};
  return std::nullopt;
}

bool PackFiles::read_whole_commit(Location at, Inflater& inflater, std::string& out) const {
  if (at.pack >= impl_->packs.size()) return false;
  const Pack& p = impl_->packs[at.pack];
  uint64_t pos = at.offset;
  int kind = 0;
  uint64_t size = 0;
  if (!entry_header(p, pos, kind, size) || kind != GIT_OBJECT_COMMIT) return false;
  return inflate_into(inflater, p, pos, size, out);
}

std::vector<std::pair<ObjectId, PackFiles::Location>> PackFiles::leading_entries() const {
  std::vector<std::pair<ObjectId, Location>> out;
  for (size_t pi = 0; pi < impl_->packs.size(); ++pi) {
    const Pack& p = impl_->packs[pi];
    if (p.count == 0) continue;
    // Where the commits end: the first tree or blob among a sample of entries spread over the
    // index (ids are random, so the sample is spread over the pack too). Reading every entry's
    // header would touch every page of the pack; 256 samples touch at most 256.
    constexpr uint32_t kSamples = 256;
    uint32_t step = std::max<uint32_t>(1, p.count / kSamples);
    uint64_t limit = UINT64_MAX;
    for (uint32_t k = 0; k < p.count; k += step) {
      uint64_t offset = p.offset_at(k);
      uint64_t pos = offset;
      int kind = 0;
      uint64_t size = 0;
      if (!entry_header(p, pos, kind, size)) continue;
      if ((kind == GIT_OBJECT_TREE || kind == GIT_OBJECT_BLOB) && offset < limit) limit = offset;
    }
    // Each sample read left much more than its own page resident (the kernel maps the pages
    // around a read along with it): measured 16 MiB of the pack for 256 samples.
    p.pack.drop(0, p.pack.size());
    size_t ids_at = static_cast<size_t>(p.ids - p.idx.data());
    size_t offsets_at = static_cast<size_t>(p.offsets - p.idx.data());
    constexpr uint32_t kDropEvery = 1 << 15;  // entries: about 640 KiB of ids
    for (uint32_t k = 0; k < p.count; ++k) {
      uint64_t offset = p.offset_at(k);
      if (offset < limit) {
        ObjectId id;
        std::memcpy(id.bytes.data(), p.ids + size_t(k) * 20, 20);
        out.emplace_back(id, Location{static_cast<uint32_t>(pi), offset});
      }
      if ((k + 1) % kDropEvery == 0 || k + 1 == p.count) {
        uint32_t from = k + 1 - ((k % kDropEvery) + 1);
        p.idx.drop(ids_at + size_t(from) * 20, ids_at + size_t(k + 1) * 20);
        p.idx.drop(offsets_at + size_t(from) * 4, offsets_at + size_t(k + 1) * 4);
      }
    }
  }
  return out;
}

void PackFiles::drop(uint32_t pack, uint64_t from, uint64_t to) const {
  if (pack >= impl_->packs.size()) return;
  impl_->packs[pack].pack.drop(static_cast<size_t>(from), static_cast<size_t>(to));
}

void PackFiles::drop_pack_data() const {
  for (const Pack& p : impl_->packs) p.pack.drop(0, p.pack.size());
}

void PackFiles::drop_all() const {
  for (const Pack& p : impl_->packs) {
    p.idx.drop(0, p.idx.size());
    p.pack.drop(0, p.pack.size());
  }
}

struct ObjectReader::Packs {
  std::shared_ptr<const PackFiles> files;
  const std::vector<Pack>& packs;

  Packs(std::shared_ptr<const PackFiles> shared, size_t cache_bytes)
      : files(std::move(shared)),
        packs(files->impl_->packs),
        recent{cache_bytes / 2, kRecentPerGeneration},
        max_object(cache_bytes / 8),
        resolved{cache_bytes / 2, SIZE_MAX},
        max_spare_bytes(cache_bytes / 2) {
    recent.on_drop([this](RawObject& object) { recycle(object); });
    resolved.on_drop([this](RawObject& object) { recycle(object); });
  }

  bool cache_objects = true;
  // The last resolve() met a delta chain that loops back on itself or is longer than kMaxChain.
  bool endless_chain = false;
  // Recent objects by id, and resolved objects (delta bases among them) by pack position.
  GenerationCache<ObjectId, ObjectIdHash> recent;
  size_t max_object;  // larger objects are not kept
  GenerationCache<uint64_t, OffsetHash> resolved;
  Inflater inflater;

  // Buffers of objects that both caches have dropped and no caller holds, handed out again for
  // the next objects read: a new buffer (and its count block) for every inflated or
  // delta-applied tree was a fifth of the churn, in allocating and freeing.
  std::vector<std::shared_ptr<std::string>> spare;
  size_t spare_bytes = 0;
  size_t max_spare_bytes;

  // Every cached entry keeps a std::string made by new_buffer() (see cache_put).
  void recycle(RawObject& object) {
    if (object.keep.use_count() != 1) return;  // still in the other cache, or with a caller
    // The last other holder may have let go on another thread: see its writes before reuse.
    std::atomic_thread_fence(std::memory_order_acquire);
    std::shared_ptr<std::string> buffer = std::const_pointer_cast<std::string>(
        std::static_pointer_cast<const std::string>(std::move(object.keep)));
    object.data = {};
    if (spare_bytes + buffer->capacity() > max_spare_bytes) return;
    spare_bytes += buffer->capacity();
    spare.push_back(std::move(buffer));
  }

  std::shared_ptr<std::string> new_buffer() {
    if (spare.empty()) return std::make_shared<std::string>();
    std::shared_ptr<std::string> buffer = std::move(spare.back());
    spare.pop_back();
    spare_bytes -= buffer->capacity();
    buffer->clear();
    return buffer;
  }

  static uint64_t key_of(size_t pack, uint64_t offset) { return uint64_t(pack) << 48 | offset; }

  // Keeps a resolved object; `is_base` marks one that a delta was applied to, which is kept even
  // without cache_objects (a single pass over deltified objects must not re-apply whole chains).
  void cache_put(uint64_t key, git_object_t type, const std::shared_ptr<const std::string>& data,
                 bool is_base) {
    if ((!cache_objects && !is_base) || data->size() > max_object) return;
    RawObject object;
    object.type = type;
    object.data = *data;
    object.keep = data;
    resolved.put(key, object);
  }

  // The deltas of the chain being resolved, nearest first; kept between calls so that their
  // buffers are reused.
  std::vector<std::pair<uint64_t, std::string>> chain;

  // The object at `offset` of pack `pi`, every delta base on the way cached; nullopt on any
  // trouble (the caller then asks the library, which reports damage in its own words).
  std::optional<RawObject> resolve(size_t pi, uint64_t offset) {
    const Pack& p = packs[pi];
    size_t chain_len = 0;
    git_object_t type = GIT_OBJECT_INVALID;
    std::shared_ptr<const std::string> data;
    uint64_t at = offset;
    for (int depth = 0;; ++depth) {
      if (depth > kMaxChain) {
        endless_chain = true;
        return {};
      }
      if (std::optional<RawObject> hit = resolved.get(key_of(pi, at))) {
        if (chain_len == 0) return hit;
        type = hit->type;
        // Every cached entry keeps a std::string (see cache_put).
        data = std::static_pointer_cast<const std::string>(hit->keep);
        break;
      }
      size_t end = p.pack.size() - 20;
      const unsigned char* d = p.pack.data();
      uint64_t pos = at;
      int kind = 0;
      uint64_t size = 0;
      if (!entry_header(p, pos, kind, size)) return {};
      unsigned char c = 0;
      if (kind >= GIT_OBJECT_COMMIT && kind <= GIT_OBJECT_TAG) {
        std::shared_ptr<std::string> body = new_buffer();
        if (!inflate_into(inflater, p, pos, size, *body)) return {};
        type = static_cast<git_object_t>(kind);
        data = std::move(body);
        cache_put(key_of(pi, at), type, data, chain_len != 0);
        break;
      }
      uint64_t base;
      if (kind == GIT_OBJECT_OFS_DELTA) {
        if (pos >= end) return {};
        c = d[pos++];
        uint64_t back = c & 0x7f;
        while (c & 0x80) {
          if (pos >= end || back > (UINT64_MAX >> 8)) return {};
          c = d[pos++];
          back = ((back + 1) << 7) | (c & 0x7f);
        }
        if (back == 0 || back > at) return {};
        base = at - back;
      } else if (kind == GIT_OBJECT_REF_DELTA) {  // only within this pack
        if (pos + 20 > end) return {};
        ObjectId base_id;
        std::memcpy(base_id.bytes.data(), d + pos, 20);
        pos += 20;
        std::optional<uint64_t> found = p.find(base_id);
        if (!found) return {};
        base = *found;
      } else {
        return {};
      }
      if (chain_len == chain.size()) chain.emplace_back();
      chain[chain_len].first = at;
      if (!inflate_into(inflater, p, pos, size, chain[chain_len].second)) return {};
      ++chain_len;
      // Bases named by id can lead back into the chain. Caught at once: going round until the
      // cap would hold every delta of the loop inflated once per turn.
      for (size_t k = 0; k < chain_len; ++k)
        if (chain[k].first == base) {
          endless_chain = true;
          return {};
        }
      at = base;
    }
    for (size_t k = chain_len; k-- > 0;) {
      std::shared_ptr<std::string> next = new_buffer();
      if (!apply_delta(*data, chain[k].second, *next)) return {};
      data = std::move(next);
      cache_put(key_of(pi, chain[k].first), type, data, k != 0);
    }
    if (chain.size() > 64) chain.resize(64);  // a freak chain keeps no buffers beyond that
    RawObject out;
    out.type = type;
    out.data = *data;
    out.keep = std::move(data);
    return out;
  }
};

ObjectReader::ObjectReader(git_repository* repo, bool cache_objects,
                           std::shared_ptr<const PackFiles> packs, size_t cache_bytes)
    : packs_(
          std::make_unique<Packs>(packs ? std::move(packs) : PackFiles::open(repo), cache_bytes)) {
  packs_->cache_objects = cache_objects;
  git_odb* odb = nullptr;
  if (git_repository_odb(&odb, repo) == 0) odb_.reset(odb);
}

ObjectReader::ObjectReader(std::shared_ptr<const PackFiles> packs, size_t cache_bytes)
    : packs_(std::make_unique<Packs>(std::move(packs), cache_bytes)), packs_only_(true) {}

std::unique_ptr<ObjectReader> ObjectReader::packs_only(std::shared_ptr<const PackFiles> packs,
                                                       size_t cache_bytes) {
  return std::unique_ptr<ObjectReader>(new ObjectReader(std::move(packs), cache_bytes));
}

ObjectReader::~ObjectReader() = default;

std::optional<RawObject> ObjectReader::read_packed(const ObjectId& id) {
  packs_->endless_chain = false;
  if (std::optional<RawObject> hit = packs_->recent.get(id)) return hit;
  for (size_t i = 0; i < packs_->packs.size(); ++i) {
    std::optional<uint64_t> offset = packs_->packs[i].find(id);
    if (!offset) continue;
    std::optional<RawObject> object = packs_->resolve(i, *offset);
    if (object && packs_->cache_objects) packs_->recent.put(id, *object);
    return object;  // when damaged or unusual, the library reads it and says what is wrong
  }
  return std::nullopt;
}

bool ObjectReader::endless_chain() const { return packs_->endless_chain; }

Result<std::optional<RawObject>> ObjectReader::read(const ObjectId& id) {
  if (std::optional<RawObject> object = read_packed(id)) return object;
  // The library would follow such a chain without end, its memory growing (two REF_DELTA
  // entries naming each other as bases): the object cannot be looked up.
  if (packs_->endless_chain) return std::optional<RawObject>();
  if (packs_only_) {
    missed_ = true;
    return std::optional<RawObject>();
  }
  if (!odb_) return last_error();
  git_odb_object* raw = nullptr;
  git_oid oid = id.oid();
  int rc = git_odb_read(&raw, odb_.get(), &oid);
  if (rc == GIT_ENOTFOUND) return std::optional<RawObject>();
  RG_TRY_STATUS(check(rc));
  std::shared_ptr<git_odb_object> keep(raw, [](git_odb_object* o) { git_odb_object_free(o); });
  RawObject out;
  out.type = git_odb_object_type(raw);
  out.data = std::string_view(static_cast<const char*>(git_odb_object_data(raw)),
                              git_odb_object_size(raw));
  out.keep = std::move(keep);
  return std::optional<RawObject>(std::move(out));
}

}  // namespace rg::git
