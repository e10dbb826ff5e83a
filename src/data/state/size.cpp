#include "data/state/size.h"

#include <filesystem>

#include "data/state/index_file.h"

namespace rg {

SizeInfo index_size(git_repository* repo) {
  SizeInfo size;
  auto read = git::read_index_file(std::filesystem::path(git_repository_path(repo)) / "index");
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
