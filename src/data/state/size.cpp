#include "data/state/size.h"

namespace rg {
namespace {

SizeInfo sum(const git::IndexFile& index) {
  SizeInfo size;
  for (const git::IndexEntry& entry : index.entries)
    size.repo_size += entry.stat.size;  // 32 bits each, summed in 64
  size.file_count = index.entries.size();
  return size;
}

}  // namespace

SizeInfo index_size(const git::IndexRead& read, git_repository* repo) {
  if (!read.ok() || !*read) return SizeInfo{};
  const git::IndexFile& index = **read;
  if (!index.sparse) return sum(index);
  // A sparse index is small by its nature: its directories are listed into a copy, so the
  // run's one reading of the index stays as it was read.
  git::IndexFile expanded = index;
  if (!git::expand_sparse_directories(expanded, repo).ok()) return SizeInfo{};
  return sum(expanded);
}

}  // namespace rg
