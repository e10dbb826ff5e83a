// What the walk needs of each commit object (committer time, parents, the people it names),
// decoded once per commit: in bulk on the worker pool before the walk starts, and one at a time
// for the commits the bulk read did not reach.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "data/history/traversal.h"
#include "data/objects/git_lib.h"

namespace rg::git {

class CommitGraph;
class Mailmap;
class PackFiles;

// One commit object as the walk reads it.
struct DecodedCommit {
  bool placeable = false;  // a tree line and a decodable committer time before anything fails
  int64_t time = 0;        // the committer time
  std::vector<ObjectId> parents;           // the parent lines before the committer line, in order
  bool has_author = false;                 // an author line that decodes as "name <email> ..."
  std::vector<AuthorIdentity> identities;  // the author, then the co-authors, after the mailmap
};

// Decodes raw commit data; never fails (what is missing shows in the flags).
void decode_commit(std::string_view raw, const Mailmap& mailmap, DecodedCommit& out);

// The commits the walk reaches from HEAD, decoded ahead of it on the worker pool.
class CommitRecords {
 public:
  // One decoded commit; 48 bytes, a million of them in the largest histories.
  struct Record {
    ObjectId id;
    bool placeable = false;
    bool has_author = false;
    bool parent_refs = false;  // the parents are records of the bulk read, else ids (see below)
    bool reached = false;      // set by the walk as it reaches the commit
    int64_t time = 0;
    // The range of the object's parents: in parent_refs_ (positions in sorted_) when the bulk
    // read holds every one of them, else in parents_ (ids).
    uint32_t parent_first = 0, parent_count = 0;
    uint32_t identity_first = 0, identity_count = 0;
  };

  // Reads a commit the packs do not hold whole (loose, a delta, beyond the front of a pack);
  // false when it cannot be read as a commit (the walk reports that when it gets there).
  using ReadCommit = std::function<bool(const ObjectId&, DecodedCommit&)>;

  // Finds the commits `head` reaches, after the shallow boundary `shallow`, and decodes them.
  // The commits at the front of the packs are read once each on the worker pool, in pack order,
  // those the graph lists only when it shows them reached; a commit reached by the time it is
  // read is decoded, the others pass with their parents noted. Commits that are not at the
  // front of a pack are read through `read_one` where the search needs them, or left for the
  // walk. A wrong graph costs time, not facts: the walk follows the objects' own parents.
  // The packs are read in waves of about `wave_bytes` in pack order, each wave's pages given
  // back before the next: the peak holds one wave of the pack, not all its commits.
  static constexpr uint64_t kWaveBytes = uint64_t{4} << 20;
  static CommitRecords read_ahead(const PackFiles& packs, const CommitGraph* graph,
                                  const Mailmap& mailmap, const ObjectId& head,
                                  const std::unordered_set<ObjectId, ObjectIdHash>& shallow,
                                  const ReadCommit& read_one, uint64_t wave_bytes = kWaveBytes);

  // The decoded record of `id`, or nullptr when neither the bulk read nor add() decoded it.
  const Record* find(const ObjectId& id) const;
  // Records a commit decoded later; find(id) must have been nullptr.
  const Record& add(const ObjectId& id, DecodedCommit decoded);
  // Marks a record of this store as reached by the walk.
  void mark_reached(const Record& r) { const_cast<Record&>(r).reached = true; }

  // The parents of `r` as its object names them, in order: their ids, and beside each its
  // record where the bulk read holds one (else nullptr: see find()).
  void parents(const Record& r, std::vector<ObjectId>& ids,
               std::vector<const Record*>& records) const;
  // Indices into identity(); equal identities have equal indices.
  std::span<const uint32_t> identities(const Record& r) const {
    return {identity_refs_.data() + r.identity_first, r.identity_count};
  }
  const AuthorIdentity& identity(uint32_t index) const { return identities_[index]; }
  size_t identity_count() const { return identities_.size(); }
  // Commits the bulk read keeps decoded (all reached from HEAD).
  size_t bulk_decoded() const { return sorted_.size(); }

 private:
  friend class ReadAhead;  // the bulk read
  static CommitRecords read_isolated(const PackFiles& packs, const CommitGraph* graph,
                                     const Mailmap& mailmap, const ObjectId& head,
                                     const std::unordered_set<ObjectId, ObjectIdHash>& shallow,
                                     const ReadCommit& read_one, uint64_t wave_bytes);
  uint32_t intern(AuthorIdentity identity);
  // Fills `r` but its parents from `decoded`, appending to `identity_refs`; `number` numbers an
  // identity.
  static void fill(Record& r, DecodedCommit& decoded, std::vector<uint32_t>& identity_refs,
                   const std::function<uint32_t(AuthorIdentity)>& number);
  // The position of `id` in sorted_, or UINT32_MAX.
  uint32_t position(const ObjectId& id) const;

  std::vector<Record> sorted_;    // by id; those the bulk read decoded
  std::vector<uint32_t> fanout_;  // 65537 bounds into sorted_ by the ids' first two bytes
  std::vector<std::unique_ptr<Record>> later_;  // added one at a time; must not move
  std::unordered_map<ObjectId, const Record*, ObjectIdHash> later_index_;
  std::vector<ObjectId> parents_;
  std::vector<uint32_t> parent_refs_;
  std::vector<uint32_t> identity_refs_;
  std::vector<AuthorIdentity> identities_;
  std::unordered_map<AuthorIdentity, uint32_t, AuthorIdentityHash> identity_index_;
};

}  // namespace rg::git
