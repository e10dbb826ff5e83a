// The Size field: what the index records (sizes and entries), never the work tree's files.
#pragma once

#include "data/objects/git_lib.h"
#include "data/state/index_file.h"
#include "model/info.h"

namespace rg {

// What the index records (`index`, read once for the run), sparse directories counted by the
// files of their trees (which record no size); an index that could not be read, or whose
// sparse directories' trees cannot, gives 0 bytes and 0 files.
SizeInfo index_size(const git::IndexRead& index, git_repository* repo);

}  // namespace rg
