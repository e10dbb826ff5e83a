// Reading raw objects for the churn: from the pack files directly, with a cache of resolved
// objects, and from the library for everything else.
//
// libgit2 1.5.1 caches only the bottom of a delta chain, so each tree read newest-to-oldest
// re-applies up to 50 deltas (pack.depth); with the cache here each read applies about one.
// Measured on a 10k-commit history with a 5k-file tree: 440 allocations per commit before.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/objects/git_lib.h"
#include "util/result.h"

namespace rg::git {

struct RawObject {
  git_object_t type = GIT_OBJECT_INVALID;
  std::string_view data;  // valid while `keep` lives
  std::shared_ptr<const void> keep;
};

// The inflaters of one thread, kept between reads so that their state is reused: one for whole
// objects of a believable declared size, a zlib stream for the rest.
class Inflater {
 public:
  Inflater();
  ~Inflater();
  Inflater(Inflater&&) noexcept;
  struct State;
  State& state() { return *state_; }

 private:
  std::unique_ptr<State> state_;
};

// The packs of the repository's object directory that have a version-2 index, mapped once.
// Nothing in it changes after open(), so any number of threads read it at once, each with its
// own Inflater; every reader of a run sharing one keeps each page of a pack mapped once.
class PackFiles {
 public:
  static std::shared_ptr<const PackFiles> open(git_repository* repo);
  ~PackFiles();

  struct Location {
    uint32_t pack = 0;
    uint64_t offset = 0;
  };
  std::optional<Location> find(const ObjectId& id) const;

  // The entries at the front of each pack, where git writes the commits, with their
  // locations, in id order within each pack: every entry before the first tree or blob that a
  // sample of the pack finds. Other kinds among them (tags, deltas) are for the caller to pass
  // over. The index pages it reads are given back as it goes.
  std::vector<std::pair<ObjectId, Location>> leading_entries() const;

  // Gives back the pages of pack `pack` within [from, to) (see FileMapping::drop).
  void drop(uint32_t pack, uint64_t from, uint64_t to) const;
  // Gives back every page of every pack and of its index.
  void drop_all() const;
  // Gives back every page of every pack, keeping the pages of their indexes.
  void drop_pack_data() const;

  // Inflates the commit stored whole at `at` into `out`; false for any other entry (a delta,
  // another type) or a damaged one.
  bool read_whole_commit(Location at, Inflater& inflater, std::string& out) const;

 private:
  friend class ObjectReader;
  PackFiles();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

class ObjectReader {
 public:
  // Reads the repository's packs (its own mapping of them, or `packs` when given) directly.
  // Packs that cannot be mapped, loose objects and alternates are read through the library.
  // With `cache_objects` off only delta bases are kept (for a single pass over each object).
  // `cache_bytes` bounds what it keeps of the objects it read.
  explicit ObjectReader(git_repository* repo, bool cache_objects = true,
                        std::shared_ptr<const PackFiles> packs = nullptr,
                        size_t cache_bytes = kDefaultCacheBytes);
  static constexpr size_t kDefaultCacheBytes = size_t{32} << 20;

  // A reader for one thread among several: it reads the shared packs alone and never the
  // library (whose handles are not shared between threads). An object the packs do not hold
  // reads as absent and sets missed(); the caller then reads again with a full reader.
  // `cache_bytes` bounds what it keeps.
  static std::unique_ptr<ObjectReader> packs_only(std::shared_ptr<const PackFiles> packs,
                                                  size_t cache_bytes);
  bool missed() const { return missed_; }
  void clear_missed() { missed_ = false; }
  ~ObjectReader();
  ObjectReader(const ObjectReader&) = delete;
  ObjectReader& operator=(const ObjectReader&) = delete;

  // nullopt when the object is absent, or packed at the end of a delta chain longer than any
  // real one (a loop of deltas): such an object cannot be looked up. An error when it cannot
  // be read (the library's message).
  Result<std::optional<RawObject>> read(const ObjectId& id);
  // Whether the last read found its object at the end of such a chain rather than absent.
  bool endless_chain() const;

  // The object from the mapped packs alone: nullopt when it is in none of them, or when its
  // entry does not decode (read() then leaves it to the library).
  std::optional<RawObject> read_packed(const ObjectId& id);

 private:
  struct Packs;
  ObjectReader(std::shared_ptr<const PackFiles> packs, size_t cache_bytes);
  Ptr<git_odb> odb_;
  std::unique_ptr<Packs> packs_;
  bool packs_only_ = false;
  bool missed_ = false;
};

}  // namespace rg::git
