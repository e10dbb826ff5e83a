// The second half of open_regular, kept apart so that a test can stand in for an entry that is
// swapped between the check and the open: the non-blocking open and the check of what was
// opened.
#pragma once

#include "fileio/file.h"

namespace fileio {

Outcome<File> open_after_check(const char* path, Links links);

}  // namespace fileio
