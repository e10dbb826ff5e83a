// Reading raw objects for the churn: from the pack files directly, with a cache of resolved
// objects, and from the library for everything else.
//
// libgit2 1.5.1 caches only the bottom of a delta chain, so each tree read newest-to-oldest
// re-applies up to 50 deltas (pack.depth); with the cache here each read applies about one.
// Measured on a 10k-commit history with a 5k-file tree: 440 allocations per commit before.
#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "data/git/git_lib.h"
#include "util/result.h"

namespace rg::git {

struct RawObject {
  git_object_t type = GIT_OBJECT_INVALID;
  std::string_view data;  // valid while `keep` lives
  std::shared_ptr<const void> keep;
};

class ObjectReader {
 public:
  // Maps the packs of the repository's object directory that have a version-2 index. Packs it
  // cannot map, loose objects and alternates are read through the library.
  // With `cache_objects` off only delta bases are kept (for a single pass over each object).
  explicit ObjectReader(git_repository* repo, bool cache_objects = true);
  ~ObjectReader();
  ObjectReader(const ObjectReader&) = delete;
  ObjectReader& operator=(const ObjectReader&) = delete;

  // nullopt when the object is absent; an error when it cannot be read (the library's message).
  Result<std::optional<RawObject>> read(const ObjectId& id);

  // The object from the mapped packs alone: nullopt when it is in none of them, or when its
  // entry does not decode (read() then leaves it to the library).
  std::optional<RawObject> read_packed(const ObjectId& id);

 private:
  struct Packs;
  Ptr<git_odb> odb_;
  std::unique_ptr<Packs> packs_;
};

}  // namespace rg::git
