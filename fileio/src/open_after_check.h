// The second half of open_regular, kept apart so that a test can stand in for an entry that is
// swapped between the check and the open: the non-blocking open and the check of what was
// opened.
#pragma once

#include "fileio/file.h"

namespace fileio {

// `path` below `folder` (a descriptor, or AT_FDCWD).
Outcome<File> open_after_check(int folder, const char* path, Links links);
Outcome<File> open_after_check(const char* path, Links links);

}  // namespace fileio
