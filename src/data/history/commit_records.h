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

class CommitRecords {
 public:
  static constexpr uint32_t kNoPosition = UINT32_MAX;

  enum class State : uint8_t {
    Unread,   // not decoded yet: read the object
    Decoded,  // `time`, `parents` and `identities` hold the object's
  };
  struct Record {
    ObjectId id;
    State state = State::Unread;
    bool placeable = false;
    bool has_author = false;
    bool parents_kept = false;         // false: a graph commit, whose parents the graph gives
    bool reached = false;              // set by the walk as it reaches the commit
    uint32_t graph_pos = kNoPosition;  // its position in the graph the bulk read was given
    int64_t time = 0;
    // Kept: the range of its parents in parents(). Not kept: a digest of the object's parent
    // list, which the graph's must match where they are used (a graph can be damaged and still
    // well formed: a parent that is the commit itself, an id changed in place, an edge list
    // running into the next one).
    uint32_t parent_first = 0, parent_count = 0;
    uint32_t identity_first = 0, identity_count = 0;
  };

  // Decodes, on the worker pool, the commits stored whole in the packs: those at the front of
  // each pack and those the graph lists, if there is one. A commit the graph lists keeps only a
  // digest of its object's parents (the graph serves them); any other keeps the object's.
  // Commits it cannot read so are left Unread.
  static CommitRecords read_ahead(const PackFiles& packs, const CommitGraph* graph,
                                  const Mailmap& mailmap);

  // The decoded record of `id`, or nullptr when neither the bulk read nor add() decoded it.
  const Record* find(const ObjectId& id) const;
  // The decoded record of the commit at position `pos` of the graph the bulk read was given,
  // or nullptr (then see find()).
  const Record* at_graph_position(uint32_t pos) const {
    if (pos >= by_graph_pos_.size()) return nullptr;
    const Record& r = sorted_[by_graph_pos_[pos]];
    return r.state == State::Decoded ? &r : nullptr;
  }
  // The id of the commit at position `pos` of that graph (pos must be below its size).
  const ObjectId& id_at_graph_position(uint32_t pos) const {
    return sorted_[by_graph_pos_[pos]].id;
  }
  // Records a commit decoded later; find(id) must have been nullptr.
  const Record& add(const ObjectId& id, DecodedCommit decoded);
  // Marks a record of this store as reached by the walk.
  void mark_reached(const Record& r) { const_cast<Record&>(r).reached = true; }
  // Gives a record of this store whose parents are not kept its object's `parents`.
  void keep_parents(const Record& r, std::span<const ObjectId> parents);

  // Empty unless the record keeps its parents.
  std::span<const ObjectId> parents(const Record& r) const {
    if (!r.parents_kept) return {};
    return {parents_.data() + r.parent_first, r.parent_count};
  }
  // Whether `parents` are its object's, for a record whose parents are not kept (a 64-bit digest
  // of the list is compared).
  static bool digest_matches(const Record& r, std::span<const ObjectId> parents);
  // Indices into identity(); equal identities have equal indices.
  std::span<const uint32_t> identities(const Record& r) const {
    return {identity_refs_.data() + r.identity_first, r.identity_count};
  }
  const AuthorIdentity& identity(uint32_t index) const { return identities_[index]; }
  size_t identity_count() const { return identities_.size(); }

 private:
  uint32_t intern(AuthorIdentity identity);
  // Fills `r` from `decoded`, appending to the given arenas; `number` numbers an identity.
  static void fill(Record& r, DecodedCommit& decoded, bool keep_parents,
                   std::vector<ObjectId>& parents, std::vector<uint32_t>& identity_refs,
                   const std::function<uint32_t(AuthorIdentity)>& number);

  std::vector<Record> sorted_;          // by id; those the bulk read listed
  std::vector<uint32_t> fanout_;        // 65537 bounds into sorted_ by the ids' first two bytes
  std::vector<uint32_t> by_graph_pos_;  // graph position -> index in sorted_
  std::vector<std::unique_ptr<Record>> later_;  // added one at a time; must not move
  std::unordered_map<ObjectId, const Record*, ObjectIdHash> later_index_;
  std::vector<ObjectId> parents_;
  std::vector<uint32_t> identity_refs_;
  std::vector<AuthorIdentity> identities_;
  std::unordered_map<AuthorIdentity, uint32_t, AuthorIdentityHash> identity_index_;
};

}  // namespace rg::git
