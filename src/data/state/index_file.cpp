#include "data/state/index_file.h"

#include <fmt/format.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <utility>

#include <tbb/parallel_invoke.h>

#include "data/objects/file_mapping.h"
#include "data/objects/file_mode.h"
#include "fileio/file.h"
#include "util/digest.h"
#include "util/fault.h"
#include "util/file_read.h"
#include "util/worker_pool.h"

namespace rg::git {
namespace {

constexpr size_t kHeaderSize = 12;
constexpr size_t kHashSize = 20;
// ctime, mtime (8 each), dev, ino, mode, uid, gid, size (4 each), the id and the flags.
constexpr size_t kEntryFixedSize = 62;

constexpr uint16_t kFlagAssumeValid = 0x8000;
constexpr uint16_t kFlagExtended = 0x4000;
constexpr uint16_t kFlagNameMask = 0x0fff;
constexpr uint16_t kExtendedSkipWorktree = 0x4000;
constexpr uint16_t kExtendedIntentToAdd = 0x2000;
constexpr uint16_t kExtendedKnown = kExtendedSkipWorktree | kExtendedIntentToAdd;

Error corrupt() { return Error("index file corrupt"); }

uint16_t be16(const unsigned char* p) { return uint16_t(p[0] << 8 | p[1]); }

// A bounds-checked cursor over the file's bytes.
struct Reader {
  const unsigned char* data;
  size_t size;
  size_t at = 0;

  size_t left() const { return size - at; }
  bool has(size_t n) const { return n <= left(); }
};

// The offset encoding of packed deltas: each continuation adds one before shifting, so every
// value has exactly one encoding.
bool read_varint(Reader& r, uint64_t& value) {
  if (!r.has(1)) return false;
  unsigned char c = r.data[r.at++];
  value = c & 0x7f;
  while (c & 0x80) {
    if (!r.has(1) || value > (UINT64_MAX >> 7) - 1) return false;
    c = r.data[r.at++];
    value = ((value + 1) << 7) | (c & 0x7f);
  }
  return true;
}

bool valid_mode(uint32_t mode) {
  return mode == kModeFile || mode == kModeExecutable || mode == kModeLink ||
         mode == kModeGitlink || mode == kModeTree;
}

// Reads one entry into `entry`, a fresh one: filled in place, since moving each of a million
// entries out of a result took a fifth of the parse.
Status read_entry(Reader& r, uint32_t version, std::string& previous_path, PathStore& paths,
                  IndexEntry& entry) {
  const size_t start = r.at;
  if (!r.has(kEntryFixedSize)) return corrupt();
  const unsigned char* p = r.data + r.at;
  entry.stat.ctime_s = be32(p);
  entry.stat.ctime_ns = be32(p + 4);
  entry.stat.mtime_s = be32(p + 8);
  entry.stat.mtime_ns = be32(p + 12);
  entry.stat.dev = be32(p + 16);
  entry.stat.ino = be32(p + 20);
  entry.mode = be32(p + 24);
  entry.stat.uid = be32(p + 28);
  entry.stat.gid = be32(p + 32);
  entry.stat.size = be32(p + 36);
  std::memcpy(entry.id.bytes.data(), p + 40, kHashSize);
  const uint16_t flags = be16(p + 60);
  r.at += kEntryFixedSize;
  entry.stage = uint8_t((flags >> 12) & 3);
  entry.assume_unchanged = (flags & kFlagAssumeValid) != 0;
  if (!valid_mode(entry.mode)) return corrupt();
  if (flags & kFlagExtended) {
    if (!r.has(2)) return corrupt();
    const uint16_t extended = be16(r.data + r.at);
    r.at += 2;
    if (extended & ~kExtendedKnown)
      return Error(fmt::format("Unknown index entry format 0x{:08x}", uint32_t(extended) << 16));
    entry.skip_worktree = (extended & kExtendedSkipWorktree) != 0;
    entry.intent_to_add = (extended & kExtendedIntentToAdd) != 0;
  }

  const char* text = reinterpret_cast<const char*>(r.data + r.at);
  if (version == 4) {
    // The path is the previous entry's path less its last N bytes, plus a NUL-ended string.
    uint64_t strip = 0;
    if (!read_varint(r, strip) || strip > previous_path.size()) return corrupt();
    text = reinterpret_cast<const char*>(r.data + r.at);
    const void* nul = std::memchr(text, 0, r.left());
    if (nul == nullptr) return corrupt();
    const size_t length = static_cast<const char*>(nul) - text;
    previous_path.resize(previous_path.size() - strip);
    previous_path.append(text, length);
    entry.path = paths.keep(previous_path);
    r.at += length + 1;
  } else {
    size_t length = flags & kFlagNameMask;
    if (length == kFlagNameMask) {  // a longer name: it ends at its NUL
      const void* nul = std::memchr(text, 0, r.left());
      if (nul == nullptr) return corrupt();
      length = static_cast<const char*>(nul) - text;
    }
    // One to eight NUL bytes pad the entry to a multiple of eight.
    const size_t fixed = r.at - start;
    const size_t entry_size = (fixed + length + 8) & ~size_t{7};
    if (!r.has(entry_size - fixed)) return corrupt();
    entry.path = paths.keep(std::string_view(text, length));
    r.at = start + entry_size;
  }
  if (entry.is_sparse_directory() &&
      (!entry.skip_worktree || entry.path.empty() || entry.path.back() != '/'))
    return corrupt();
  return {};
}

// Path bytes, then stage: the order git keeps and checks.
int compare(const IndexEntry& a, const IndexEntry& b) {
  const int c = a.path.compare(b.path);
  if (c != 0) return c;
  return int(a.stage) - int(b.stage);
}

Status check_order(const std::vector<IndexEntry>& entries) {
  for (size_t i = 1; i < entries.size(); ++i) {
    const IndexEntry& a = entries[i - 1];
    const IndexEntry& b = entries[i];
    const int c = compare(a, b);
    if (c > 0) return Error("unordered stage entries in index");
    if (c == 0) return Error(fmt::format("unordered stage entries for '{}'", b.path));
    if (a.path == b.path && a.stage == 0)
      return Error(fmt::format("multiple stage entries for merged file '{}'", b.path));
  }
  return {};
}

// An EWAH-compressed bitmap as git stores it: bit count, word count, the 64-bit words (each run
// marker followed by its literal words) and the position of the last run marker.
// Every set bit must name one of the `limit` entries of the shared index.
Result<std::vector<size_t>> read_ewah(Reader& r, std::string_view what, size_t limit) {
  const Error bad(fmt::format("corrupt {} bitmap in link extension", what));
  const auto beyond = [&](uint64_t pos) {
    return Error(fmt::format("position for {} {} exceeds base index size {}",
                             what == "delete" ? "removal" : "replacement", pos, limit));
  };
  if (!r.has(8)) return bad;
  const uint32_t bit_count = be32(r.data + r.at);
  const uint32_t word_count = be32(r.data + r.at + 4);
  r.at += 8;
  if (uint64_t(word_count) * 8 + 4 > r.left()) return bad;
  const unsigned char* words = r.data + r.at;
  r.at += size_t(word_count) * 8 + 4;  // the last marker's position is not needed to read

  std::vector<size_t> bits;
  uint64_t position = 0;
  for (size_t i = 0; i < word_count;) {
    const uint64_t marker = be64(words + 8 * i);
    const uint64_t run = (marker >> 1) & 0xffffffffu;
    const uint64_t literals = marker >> 33;
    if (literals > word_count - i - 1) return bad;
    if (marker & 1) {
      for (uint64_t k = 0; k < run * 64; ++k) {
        if (position + k >= bit_count) return bad;
        if (position + k >= limit) return beyond(position + k);
        bits.push_back(position + k);
      }
    }
    position += run * 64;
    for (uint64_t k = 0; k < literals; ++k) {
      const uint64_t word = be64(words + 8 * (i + 1 + k));
      for (int b = 0; b < 64; ++b) {
        if (!(word >> b & 1)) continue;
        if (position + b >= bit_count) return bad;
        if (position + b >= limit) return beyond(position + b);
        bits.push_back(position + b);
      }
      position += 64;
    }
    i += 1 + literals;
    if (position > bit_count + 63) return bad;
  }
  return bits;
}

struct Link {
  std::string shared_hex;  // empty: no shared index
  std::string_view bitmaps;
};

Result<Link> read_link(std::string_view data) {
  if (data.size() < kHashSize) return Error("corrupt link extension (too short)");
  Link link;
  ObjectId id;
  std::memcpy(id.bytes.data(), data.data(), kHashSize);
  if (id != ObjectId{}) link.shared_hex = id.hex();
  link.bitmaps = data.substr(kHashSize);
  return link;
}

struct Bitmaps {
  std::vector<size_t> deleted, replaced;
};

Result<Bitmaps> read_bitmaps(std::string_view data, size_t base_size) {
  Bitmaps bitmaps;
  Reader r{reinterpret_cast<const unsigned char*>(data.data()), data.size()};
  if (r.left() == 0) return bitmaps;
  RG_TRY(bitmaps.deleted, read_ewah(r, "delete", base_size));
  RG_TRY(bitmaps.replaced, read_ewah(r, "replace", base_size));
  if (r.left() != 0) return Error("garbage at the end of link extension");
  return bitmaps;
}

// Applies a split index's own entries to its shared index: replacements (stored with empty
// paths) take the place of the entries the replace bitmap marks, deletions are dropped, and the
// remaining entries are added, replacing any with the same path and stage.
Result<std::vector<IndexEntry>> merge_split(std::vector<IndexEntry> base,
                                            std::vector<IndexEntry> own, const Bitmaps& link) {
  std::vector<bool> removed(base.size(), false);
  for (size_t pos : link.deleted) removed[pos] = true;
  size_t used = 0;
  for (size_t pos : link.replaced) {
    if (used >= own.size())
      return Error(
          fmt::format("too many replacements ({} > {})", link.replaced.size(), own.size()));
    IndexEntry& source = own[used];
    if (!source.path.empty())
      return Error(
          fmt::format("corrupt link extension, entry {} should have zero length name", used));
    source.path = base[pos].path;
    base[pos] = std::move(source);
    removed[pos] = false;
    ++used;
  }
  std::vector<IndexEntry> merged;
  merged.reserve(base.size() + own.size() - used);
  for (size_t i = 0; i < base.size(); ++i)
    if (!removed[i]) merged.push_back(std::move(base[i]));
  std::vector<IndexEntry> added;
  for (size_t i = used; i < own.size(); ++i) {
    if (own[i].path.empty())
      return Error(
          fmt::format("corrupt link extension, entry {} should have non-zero length name", i));
    added.push_back(std::move(own[i]));
  }
  if (added.empty()) return merged;
  std::stable_sort(added.begin(), added.end(),
                   [](const IndexEntry& a, const IndexEntry& b) { return compare(a, b) < 0; });
  std::vector<IndexEntry> out;
  out.reserve(merged.size() + added.size());
  size_t i = 0, j = 0;
  while (i < merged.size() || j < added.size()) {
    if (j == added.size() || (i < merged.size() && compare(merged[i], added[j]) < 0)) {
      // A merged (stage 0) entry added for this path ends its conflict.
      const bool resolved =
          j < added.size() && added[j].stage == 0 && merged[i].path == added[j].path;
      if (!resolved) out.push_back(std::move(merged[i]));
      ++i;
    } else if (i < merged.size() && compare(merged[i], added[j]) == 0) {
      ++i;  // replaced by the added entry, taken next
    } else {
      out.push_back(std::move(added[j++]));
    }
  }
  return out;
}

// Where the checksum and the parse have got to in the file's bytes. What both have passed is
// handed to `release`, so the bytes and the entries made from them are not all held at once: on
// a 1,000,000-file index that is 87 MB of bytes beside about 130 MB of entries.
class Progress {
 public:
  explicit Progress(std::function<void(size_t)> release) : release_(std::move(release)) {}

  void hashed(size_t offset) { advance(hashed_, offset); }
  void parsed(size_t offset) { advance(parsed_, offset); }

 private:
  void advance(size_t& mine, size_t offset) {
    std::lock_guard<std::mutex> lock(mutex_);
    mine = offset;
    const size_t both = std::min(hashed_, parsed_);
    if (both > released_) {
      released_ = both;
      release_(both);
    }
  }

  std::function<void(size_t)> release_;  // gives back the bytes below its argument
  std::mutex mutex_;
  size_t hashed_ = 0, parsed_ = 0, released_ = 0;
};

Result<IndexFile> parse_body(std::string_view bytes, uint32_t version,
                             const SharedIndexLoader* load_shared, Progress* progress);

// Below this the checksum costs less than waking a thread for it (about 0.1 ms for 256 KiB).
constexpr size_t kParallelHashBytes = size_t{256} << 10;

Result<IndexFile> parse(std::string_view bytes, const SharedIndexLoader* load_shared,
                        Progress* progress = nullptr) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  if (bytes.size() < kHeaderSize + kHashSize) return Error("index file smaller than expected");
  const uint32_t signature = be32(data);
  if (signature != 0x44495243)  // "DIRC"
    return Error(fmt::format("bad signature 0x{:08x}", signature));
  const uint32_t version = be32(data + 4);
  if (version < 2 || version > 4) return Error(fmt::format("bad index version {}", version));
  const size_t body = bytes.size() - kHashSize;
  // The checksum is computed beside the parse, which checks every bound itself: hashing the
  // file first took a tenth of the Pending field on a 100,000-file index (8 MB).
  bool checksum_ok = false;
  Result<IndexFile> parsed = Error("");
  // Side by side only when the hashing is worth a second thread of the pool.
  with_pool_threads(body >= kParallelHashBytes ? 2 : 1, [&] {
    tbb::parallel_invoke(
        [&] {
          // All zeros: written without a checksum (git's index.skipHash), which git reads.
          static constexpr unsigned char kNone[kHashSize] = {};
          if (std::memcmp(data + body, kNone, kHashSize) == 0) {
            checksum_ok = true;
            return;
          }
          Sha1 digest;
          constexpr size_t kStep = size_t{8} << 20;
          for (size_t at = 0; at < body; at += kStep) {
            digest.update(bytes.substr(at, std::min(kStep, body - at)));
            if (progress != nullptr) progress->hashed(std::min(at + kStep, body));
          }
          checksum_ok = std::memcmp(digest.finish().data(), data + body, kHashSize) == 0;
        },
        [&] { parsed = parse_body(bytes, version, load_shared, progress); });
  });
  if (!checksum_ok) return Error("bad index file sha1 signature");
  return parsed;
}

Result<IndexFile> parse_body(std::string_view bytes, uint32_t version,
                             const SharedIndexLoader* load_shared, Progress* progress) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t body = bytes.size() - kHashSize;
  Reader r{data, body, kHeaderSize};
  const uint32_t count = be32(data + 8);
  // Each entry takes at least its fixed part and one byte of path: a count beyond what the
  // bytes can hold is refused before anything is reserved for it.
  if (uint64_t(count) * (kEntryFixedSize + 1) > r.left()) return corrupt();
  IndexFile index;
  index.entries.reserve(count);
  std::string previous_path;
  for (uint32_t i = 0; i < count; ++i) {
    RG_TRY_STATUS(read_entry(r, version, previous_path, index.paths, index.entries.emplace_back()));
    // Nothing before an entry is read again: the extensions come after them all.
    if (progress != nullptr && (i + 1) % 8192 == 0) progress->parsed(r.at);
  }

  std::optional<Link> link;
  // As git: fewer than eight bytes left before the checksum cannot start an extension and are
  // not looked at.
  while (r.left() >= 8) {
    const unsigned char* p = r.data + r.at;
    const std::string_view name(reinterpret_cast<const char*>(p), 4);
    const uint32_t size = be32(p + 4);
    r.at += 8;
    if (size > r.left()) return corrupt();
    const std::string_view payload(reinterpret_cast<const char*>(r.data + r.at), size);
    r.at += size;
    if (name == "link") {
      if (load_shared == nullptr) return corrupt();  // a shared index is never split again
      RG_TRY(link, read_link(payload));
    } else if (name == "sdir") {
      index.sparse = true;
    } else if (!(p[0] >= 'A' && p[0] <= 'Z')) {
      return Error(fmt::format("index uses {} extension, which we do not understand", name));
    }
  }

  if (link && !link->shared_hex.empty()) {
    RG_TRY(std::string shared_bytes, (*load_shared)(link->shared_hex));
    RG_TRY(IndexFile shared, parse(shared_bytes, nullptr));
    // The shared file must be the one the link names, not another file of that name.
    ObjectId checksum;
    std::memcpy(checksum.bytes.data(), shared_bytes.data() + shared_bytes.size() - kHashSize,
                kHashSize);
    if (checksum.hex() != link->shared_hex)
      return Error(fmt::format("broken index, expect {} in sharedindex.{}, got {}",
                               link->shared_hex, link->shared_hex, checksum.hex()));
    RG_TRY(Bitmaps bitmaps, read_bitmaps(link->bitmaps, shared.entries.size()));
    RG_TRY(index.entries,
           merge_split(std::move(shared.entries), std::move(index.entries), bitmaps));
    index.paths.adopt(std::move(shared.paths));
    index.sparse = index.sparse || shared.sparse;
  } else if (link) {
    RG_TRY(Bitmaps bitmaps, read_bitmaps(link->bitmaps, 0));
    (void)bitmaps;
  }
  for (const IndexEntry& entry : index.entries)
    if (entry.path.empty()) return corrupt();
  RG_TRY_STATUS(check_order(index.entries));
  return index;
}

// A file's bytes in pages of their own, so that what has been parsed can be given back before
// the end: anonymous memory filled by read(2) (a mapping of the file itself would end the run
// with SIGBUS if the file were cut short while it is parsed).
class FileBytes {
 public:
  FileBytes(void* data, size_t size, const struct stat& st) : data_(data), size_(size), st_(st) {}
  FileBytes(FileBytes&& o) noexcept
      : data_(std::exchange(o.data_, nullptr)), size_(o.size_), st_(o.st_) {}
  FileBytes& operator=(FileBytes&&) = delete;
  ~FileBytes() noexcept {
    if (data_ != nullptr) ::munmap(data_, capacity());
  }

  std::string_view bytes() const { return {static_cast<const char*>(data_), size_}; }
  const struct stat& stat() const { return st_; }
  void set_size(size_t size) { size_ = size; }
  char* data() { return static_cast<char*>(data_); }

  // Gives back the whole pages below `offset`; they must not be read again.
  void release_below(size_t offset) {
    const size_t end = offset / page() * page();
    if (end > released_) {
      // Only a hint: a failure keeps the pages, which is merely the old cost.
      ::madvise(static_cast<char*>(data_) + released_, end - released_, MADV_DONTNEED);
      released_ = end;
    }
  }

 private:
  static size_t page() {
    static const size_t size = size_t(::sysconf(_SC_PAGESIZE));
    return size;
  }
  size_t capacity() const {
    return std::max<size_t>(1, (st_.st_size + page() - 1) / page()) * page();
  }

  void* data_;
  size_t size_;
  struct stat st_;
  size_t released_ = 0;
};

// The file's bytes and its stat data; none when it does not exist. A FIFO or device in the
// file's place is refused without being waited on.
Result<std::optional<FileBytes>> read_file(const std::filesystem::path& path) {
  fileio::Outcome<fileio::File> file = fileio::open_regular(path.c_str());
  if (!file.ok()) {
    const fileio::Failure& failure = file.failure();
    if (failure.kind != fileio::Failure::Kind::System)
      return Error(fmt::format("'{}' is not a regular file", path.native()));
    if (failure.code == ENOENT) return std::optional<FileBytes>();
    return os_error(failure.code).context(fmt::format("failed to open '{}'", path.native()));
  }
  const struct stat& st = file->status();
  const size_t size = size_t(st.st_size);
  void* data = ::mmap(nullptr, std::max<size_t>(size, 1), PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (data == MAP_FAILED) fault("out of memory for the index file");
  FileBytes bytes(data, size, st);
  // No further than the size reported at the open; a file that shrank or grew while being
  // read fails the index checksum.
  fileio::Outcome<size_t> filled = fileio::read_into(*file, bytes.data(), size);
  if (!filled.ok())
    return file_error(filled.failure()).context(fmt::format("failed to read '{}'", path.native()));
  bytes.set_size(*filled);
  return std::optional<FileBytes>(std::move(bytes));
}

}  // namespace

std::string_view PathStore::keep(std::string_view path) {
  constexpr size_t kBlockSize = size_t{64} << 10;
  const size_t need = path.size() + 1;
  if (need > left_) {
    // A path longer than a quarter block gets a block of its own, so little is left unused.
    if (need > kBlockSize / 4) {
      blocks_.push_back(std::make_unique_for_overwrite<char[]>(need));
      char* own = blocks_.back().get();
      std::memcpy(own, path.data(), path.size());
      own[path.size()] = '\0';
      return std::string_view(own, path.size());
    }
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlockSize));
    free_ = blocks_.back().get();
    left_ = kBlockSize;
  }
  char* at = free_;
  std::memcpy(at, path.data(), path.size());
  at[path.size()] = '\0';
  free_ += need;
  left_ -= need;
  return std::string_view(at, path.size());
}

void PathStore::adopt(PathStore&& other) {
  for (std::unique_ptr<char[]>& block : other.blocks_) blocks_.push_back(std::move(block));
  other.blocks_.clear();
  other.free_ = nullptr;
  other.left_ = 0;
}

Result<IndexFile> parse_index(std::string_view bytes, const SharedIndexLoader& load_shared) {
  return parse(bytes, &load_shared);
}

Result<std::optional<IndexFile>> read_index_file(const std::filesystem::path& path) {
  RG_TRY(auto file, read_file(path));
  if (!file) return std::optional<IndexFile>();
  const std::filesystem::path folder = path.parent_path();
  const SharedIndexLoader load_shared = [&](const std::string& hex) -> Result<std::string> {
    const std::filesystem::path shared = folder / ("sharedindex." + hex);
    RG_TRY(auto read, read_file(shared));
    if (!read) return Error(fmt::format("could not read '{}'", shared.native()));
    return std::string(read->bytes());
  };
  Progress progress([&](size_t offset) { file->release_below(offset); });
  RG_TRY(IndexFile index, parse(file->bytes(), &load_shared, &progress));
  index.mtime_s = file->stat().st_mtim.tv_sec;
  index.mtime_ns = uint32_t(file->stat().st_mtim.tv_nsec);
  return std::optional<IndexFile>(std::move(index));
}

IndexRead read_repository_index(git_repository* repo) {
  return read_index_file(std::filesystem::path(git_repository_path(repo)) / "index");
}

namespace {

IndexEntry sparse_directory(std::string_view path, const ObjectId& id) {
  IndexEntry entry;
  entry.path = path;
  entry.mode = kModeTree;
  entry.id = id;
  entry.skip_worktree = true;
  return entry;
}

Status list_tree(git_repository* repo, const ObjectId& id, std::string_view prefix,
                 const FolderFilter& open_folder, PathStore& paths, std::vector<IndexEntry>& out) {
  // Iterative: a hostile tree may nest without end.
  std::vector<std::pair<ObjectId, std::string>> pending{{id, std::string(prefix)}};
  std::vector<IndexEntry> found;
  while (!pending.empty()) {
    auto [tree_id, tree_prefix] = std::move(pending.back());
    pending.pop_back();
    git_tree* raw = nullptr;
    const git_oid oid = tree_id.oid();
    RG_TRY_STATUS(check(git_tree_lookup(&raw, repo, &oid)));
    Ptr<git_tree> tree(raw);
    const size_t count = git_tree_entrycount(tree.get());
    for (size_t i = 0; i < count; ++i) {
      const git_tree_entry* item = git_tree_entry_byindex(tree.get(), i);
      std::string path = tree_prefix + git_tree_entry_name(item);
      const ObjectId item_id = ObjectId::from(*git_tree_entry_id(item));
      const uint32_t mode = uint32_t(git_tree_entry_filemode(item));
      if (mode == kModeTree) {
        path += '/';
        if (open_folder && !open_folder(path))
          found.push_back(sparse_directory(paths.keep(path), item_id));
        else
          pending.emplace_back(item_id, std::move(path));
        continue;
      }
      IndexEntry entry;
      entry.path = paths.keep(path);
      // A tree may hold a group-writable file mode; the index writes it as a plain file.
      entry.mode =
          mode == kModeExecutable || mode == kModeLink || mode == kModeGitlink ? mode : kModeFile;
      entry.id = item_id;
      entry.skip_worktree = true;
      found.push_back(std::move(entry));
    }
  }
  for (IndexEntry& entry : found) out.push_back(std::move(entry));
  return {};
}

}  // namespace

Status expand_sparse_directories(IndexFile& index, git_repository* repo,
                                 const FolderFilter& open_folder) {
  if (!index.sparse) return {};
  std::vector<IndexEntry> expanded;
  expanded.reserve(index.entries.size());
  bool any = false;
  for (IndexEntry& entry : index.entries) {
    if (!entry.is_sparse_directory() || (open_folder && !open_folder(entry.path))) {
      expanded.push_back(std::move(entry));
      continue;
    }
    any = true;
    RG_TRY_STATUS(list_tree(repo, entry.id, entry.path, open_folder, index.paths, expanded));
  }
  if (any)
    std::sort(expanded.begin(), expanded.end(),
              [](const IndexEntry& a, const IndexEntry& b) { return compare(a, b) < 0; });
  index.entries = std::move(expanded);
  index.sparse = std::any_of(index.entries.begin(), index.entries.end(),
                             [](const IndexEntry& entry) { return entry.is_sparse_directory(); });
  return {};
}

Result<uint64_t> expanded_entry_count(const IndexFile& index, git_repository* repo) {
  const auto add = [](uint64_t a, uint64_t b) {
    uint64_t sum;
    return __builtin_add_overflow(a, b, &sum) ? UINT64_MAX : sum;
  };
  // Files below each tree met, counted once per distinct tree; depth first with a stack of our
  // own, a tree completed once every subtree of it is (none while its subtrees are counted).
  std::unordered_map<ObjectId, std::optional<uint64_t>, ObjectIdHash> files;
  std::vector<ObjectId> stack;
  uint64_t count = 0;
  for (const IndexEntry& entry : index.entries) {
    if (!entry.is_sparse_directory()) {
      count = add(count, 1);
      continue;
    }
    stack.push_back(entry.id);
    while (!stack.empty()) {
      const ObjectId id = stack.back();
      if (auto known = files.find(id); known != files.end() && known->second) {
        stack.pop_back();
        continue;
      }
      git_tree* raw = nullptr;
      const git_oid oid = id.oid();
      RG_TRY_STATUS(check(git_tree_lookup(&raw, repo, &oid)));
      Ptr<git_tree> tree(raw);
      uint64_t below = 0;
      bool complete = true;
      const size_t entries = git_tree_entrycount(tree.get());
      for (size_t i = 0; i < entries; ++i) {
        const git_tree_entry* item = git_tree_entry_byindex(tree.get(), i);
        if (uint32_t(git_tree_entry_filemode(item)) != kModeTree) {
          below = add(below, 1);
          continue;
        }
        const ObjectId sub = ObjectId::from(*git_tree_entry_id(item));
        auto known = files.find(sub);
        if (known == files.end()) {
          stack.push_back(sub);
          complete = false;
        } else if (!known->second) {
          // Every tree above this one on the stack is below the open one: a cycle, which
          // only objects whose ids do not match their content can make.
          return Error(fmt::format("tree {} contains itself", sub.hex()));
        } else {
          below = add(below, *known->second);
        }
      }
      if (complete) {
        files[id] = below;
        stack.pop_back();
      } else {
        files[id] = std::nullopt;
      }
    }
    count = add(count, *files[entry.id]);
  }
  return count;
}

const IndexEntry* blob_entry(const IndexFile& index, std::string_view path) {
  auto at = std::lower_bound(
      index.entries.begin(), index.entries.end(), path,
      [](const IndexEntry& entry, std::string_view wanted) { return entry.path < wanted; });
  const IndexEntry* chosen = nullptr;
  for (; at != index.entries.end() && at->path == path; ++at)
    if (at->stage == 0 || (at->stage == 2 && chosen == nullptr)) chosen = &*at;
  return chosen;
}

}  // namespace rg::git
