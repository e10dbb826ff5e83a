// An object database for the Git library whose every read goes through our ObjectReader, whose
// delta chains are bounded: a revision the library resolves on it (a tree path, a tag, a short
// id) fails at once where the library's own reader would follow a loop of deltas without end.
#pragma once

#include "data/objects/git_lib.h"
#include "util/result.h"

namespace rg::git {

// Gives `handle` (a second handle on the repository of `source`, used by nothing else) an object
// database that reads the objects of `source` through an ObjectReader. An object at the end of a
// loop of deltas then reads as the error "An object with id {} could not be found". Failure: the
// library's message.
Status guard_object_reads(git_repository* handle, git_repository* source);

}  // namespace rg::git
