// The parallel directory walk: every regular file below a root that no exclusion pattern, hidden
// test or ignore file leaves out. Symbolic links are never followed and are not reported, nor are
// FIFOs, devices or sockets.
#pragma once

#include <atomic>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace cotal::walk {

struct WalkOptions {
  std::string root;                   // reported paths are root + "/" + path below it
  std::vector<std::string> excludes;  // the user's exclusion patterns (uncompilable ones skipped)
  bool include_hidden = false;
  size_t threads = 1;
  // The user's Git excludes file, as the caller resolved it (core.excludesFile or its default);
  // none: no such rules. The walk itself reads neither the environment nor Git's configuration.
  std::optional<std::string> global_excludes;
  // Set from another thread, the walk visits no further folder and ends with what it found;
  // null: never stopped.
  const std::atomic<bool>* stop = nullptr;
};

struct WalkOutcome {
  std::vector<std::string> files;  // in no particular order
};

WalkOutcome walk_files(const WalkOptions& options);

// min(processor count, 12), at least 1.
size_t default_walk_threads();

}  // namespace cotal::walk
