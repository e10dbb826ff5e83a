#include "data/state/size.h"

#include <filesystem>

#include "data/state/index_file.h"

namespace rg {

SizeInfo index_size(git_repository* repo) {
  SizeInfo size;
  auto read = git::read_index_file(std::filesystem::path(git_repository_path(repo)) / "index");
  if (!read.ok() || !*read) return size;
  git::IndexFile& index = **read;
  if (!git::expand_sparse_directories(index, repo).ok()) return size;
  for (const git::IndexEntry& entry : index.entries)
    size.repo_size += entry.stat.size;  // 32 bits each, summed in 64
  size.file_count = index.entries.size();
  return size;
}

}  // namespace rg
