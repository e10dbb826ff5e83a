// The Size field: what the index records (sizes and entries), never the work tree's files.
#pragma once

#include "data/objects/git_lib.h"
#include "model/info.h"

namespace rg {

// What the index records, sparse directories counted by the files of their trees (which record
// no size); an index that cannot be read gives 0 bytes and 0 files.
SizeInfo index_size(git_repository* repo);

}  // namespace rg
