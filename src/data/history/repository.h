// Finding and opening the repository the run summarises, and refusing what we do not handle.
#pragma once

#include <filesystem>

#include "data/objects/git_lib.h"
#include "util/result.h"

namespace rg::git {

struct OpenedRepository {
  Ptr<git_repository> repo;        // the main thread's handle, never null
  std::filesystem::path work_dir;  // the work tree's top directory, without a trailing "/"
};

// Discovers the repository from `input` (relative to the current directory) upwards and opens
// it. Refuses reftable repositories ("reftable repositories are not yet supported") and those
// without a work tree ("please run repoglim inside of a non-bare git repository"); other
// failures carry the user-facing message with no context above it, e.g.
// "Could not find a git repository in "/tmp/x" or in any of its parents".
Result<OpenedRepository> open_repository(const std::filesystem::path& input);

// A second handle on the same repository for another thread: it shares the stores on disk but
// not the object cache. Failure: the library's message.
Result<Ptr<git_repository>> clone_handle(git_repository* repo);

}  // namespace rg::git
