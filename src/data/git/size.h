// The Size field: what the index records (sizes and entries), never the work tree's files.
#pragma once

#include "data/git/git_lib.h"
#include "data/info.h"

namespace rg {

// What the index records; an index that cannot be opened gives 0 bytes and 0 files.
SizeInfo index_size(git_repository* repo);

// An index that cannot be opened gives 0 bytes and 0 files; never fails.
InfoAssembler add_size(InfoAssembler assembler, git_repository* repo);

}  // namespace rg
