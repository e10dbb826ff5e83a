#include "data/state/size.h"

namespace rg {

SizeInfo index_size(const git::IndexRead& read, git_repository* repo) {
  SizeInfo size;
  if (!read.ok() || !*read) return size;
  const git::IndexFile& index = **read;
  // The files of sparse directories record no size; they are counted, never listed.
  Result<uint64_t> files = git::expanded_entry_count(index, repo);
  if (!files.ok()) return size;
  for (const git::IndexEntry& entry : index.entries)
    if (!entry.is_sparse_directory()) size.repo_size += entry.stat.size;  // 32 bits, summed in 64
  size.file_count = *files;
  return size;
}

}  // namespace rg
