// Our own reader of Git's index file (versions 2 to 4, split and sparse indexes). The file comes
// from the repository and may be hostile: every count, length and offset is checked against the
// bytes present, and the trailing checksum is verified.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/objects/git_lib.h"
#include "util/result.h"

namespace rg::git {

// The stat(2) data the index caches for an entry, each field truncated to 32 bits as stored.
struct CachedStat {
  uint32_t ctime_s = 0, ctime_ns = 0;
  uint32_t mtime_s = 0, mtime_ns = 0;
  uint32_t dev = 0, ino = 0, uid = 0, gid = 0;
  uint32_t size = 0;

  bool operator==(const CachedStat&) const = default;
};

struct IndexEntry {
  // Bytes as stored, followed by a NUL; a sparse directory ends in "/". Held by the IndexFile's
  // PathStore, so an entry is only valid beside its file.
  std::string_view path;
  CachedStat stat;
  uint32_t mode = 0;  // 0100644, 0100755, 0120000 (link), 0160000 (gitlink), 040000 (sparse dir)
  ObjectId id;
  uint8_t stage = 0;  // 0 merged, 1..3 the sides of a conflict
  bool assume_unchanged = false;
  bool skip_worktree = false;
  bool intent_to_add = false;

  bool is_sparse_directory() const { return mode == 040000; }
};

// The bytes of an index's paths, each followed by a NUL, in blocks that never move. On 100,000
// files, an allocation of its own for each path, and giving them back one by one, were about
// 9 ms of the 32 ms the Pending field added to a run.
class PathStore {
 public:
  PathStore() = default;
  PathStore(PathStore&&) noexcept = default;
  PathStore& operator=(PathStore&&) noexcept = default;

  // A copy of `path` that lives as long as the store (or the store that adopts it).
  std::string_view keep(std::string_view path);
  // Takes over every path `other` holds; they stay where they are.
  void adopt(PathStore&& other);

 private:
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* free_ = nullptr;  // the unused end of the last block
  size_t left_ = 0;
};

struct IndexFile {
  // Sorted by path bytes, then stage; the shared index of a split index already merged in.
  std::vector<IndexEntry> entries;
  // Entries that stand for whole directories (the `sdir` extension) may be present.
  bool sparse = false;
  // The file's own modification time: an entry changed in the same instant or later cannot be
  // trusted by its stat data alone.
  int64_t mtime_s = 0;
  uint32_t mtime_ns = 0;
  // Holds every entry's path.
  PathStore paths;
};

// The bytes of the shared index named by a split index's `link`, given as 40 hexadecimal digits.
using SharedIndexLoader = std::function<Result<std::string>(const std::string& hex)>;

// Parses a whole index file. Failure: a message in git's words ("index uses abcd extension,
// which we do not understand", "bad index file sha1 signature", "index file corrupt", ...).
Result<IndexFile> parse_index(std::string_view bytes, const SharedIndexLoader& load_shared);

// The entry git reads a path's blob from: the merged one, else "ours" of a conflict; null when
// the index has neither.
const IndexEntry* blob_entry(const IndexFile& index, std::string_view path);

// Reads the index at `path` (its shared index, if split, from the same folder). None when the
// file does not exist, which git reads as an empty index. Only a regular file is read, opened
// without blocking. Failure: the operating system's error or the parse error.
Result<std::optional<IndexFile>> read_index_file(const std::filesystem::path& path);

// The index of `repo`'s work tree, as `read_index_file` reads it: read once per run and handed
// to every field that needs it.
using IndexRead = Result<std::optional<IndexFile>>;
IndexRead read_repository_index(git_repository* repo);

// Whether the folder at an index path (ending in "/") is to be opened.
using FolderFilter = std::function<bool(std::string_view folder)>;

// Replaces every sparse directory entry by the entries of its tree, as git expands the index
// for a listing: stage 0, skip-worktree, no cached stat data (so size 0). With `open_folder`,
// a sparse directory or a folder of its tree that the filter refuses stays one sparse
// directory entry (so only folders it accepts are listed). Failure: the library's error when a
// tree cannot be read.
Status expand_sparse_directories(IndexFile& index, git_repository* repo,
                                 const FolderFilter& open_folder = {});

// The number of entries `index` holds once every sparse directory is expanded, found without
// expanding: each distinct tree's files are counted once, however many folders name it, so a
// tree that names one subtree twice at every level costs one read per level. A count beyond
// 64 bits stays at the largest value. Failure: the library's error when a tree cannot be read,
// or a tree that contains itself.
Result<uint64_t> expanded_entry_count(const IndexFile& index, git_repository* repo);

}  // namespace rg::git
