/*
 * Sums the file sizes and counts the entries recorded in the repository's index, opening no blob,
 * and appends the result unless the field is disabled.
 */
#include "data/git/size.h"

namespace rg {

SizeInfo index_size(git_repository* repo) {
  SizeInfo size;
  git_index* raw = nullptr;
  if (git_repository_index(&raw, repo) == 0) {
    git::Ptr<git_index> index(raw);
    const size_t count = git_index_entrycount(index.get());
    for (size_t i = 0; i < count; ++i) {
      if (const git_index_entry* entry = git_index_get_byindex(index.get(), i))
        size.repo_size += entry->file_size;  // 32 bits each, summed in 64
    }
    // A path in conflict has one index entry per stage, and each of them counts.
    size.file_count = count;
  } else {
    git_error_clear();
  }
  return size;
}

InfoAssembler add_size(InfoAssembler assembler, git_repository* repo) {
  if (assembler.is_disabled(InfoFieldKind::Size)) return assembler;
  assembler.append(index_size(repo));
  return assembler;
}

}  // namespace rg
