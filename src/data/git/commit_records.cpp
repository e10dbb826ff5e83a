/*
 * Decodes commits into compact records that can be looked up by id. read_ahead decodes the commits
 * of the packs in parallel, joins the results and leaves a sorted array with an index over the
 * first two id bytes; commits met later are decoded by the caller and stored through add. Records
 * hold no lists of their own: each refers to a range in the shared parent and identity arrays, and
 * equal identities share one number. find searches the sorted array first and then the later
 * additions.
 */
#include "data/git/commit_records.h"

#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_sort.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "data/git/commit_graph.h"
#include "data/git/commit_header.h"
#include "data/git/mailmap.h"
#include "data/git/object_reader.h"
#include "data/git/trailers.h"
#include "util/fault.h"

namespace rg::git {

// `out` is reused between commits, so every field is reset first. An author can be found in a
// commit that is not placeable, and the reverse.
void decode_commit(std::string_view raw, const Mailmap& mailmap, DecodedCommit& out) {
  out.placeable = false;
  out.time = 0;
  out.parents.clear();
  out.has_author = false;
  out.identities.clear();

  // Placing the commit needs the tree, the parents and the committer time; what follows the
  // committer line does not change its place.
  CommitHeader header(raw);
  // The first undecodable parent or committer line makes the commit unplaceable.
  bool has_tree = false, done = false, placeable = false;
  std::optional<std::string_view> author;
  while (std::optional<CommitHeader::Field> field = header.next()) {
    if (!done) {
      if (field->name == "tree") {
        has_tree = true;
      } else if (field->name == "parent") {
        if (std::optional<ObjectId> parent = parse_hex_id(field->value))
          out.parents.push_back(*parent);
        else
          done = true;
      } else if (field->name == "committer") {
        std::optional<int64_t> time = signature_time(field->value);
        if (time) out.time = *time;
        // The tree line must already have been seen: a committer line ahead of it leaves the
        // commit unplaceable.
        placeable = has_tree && time.has_value();
        done = true;
      }
    }
    // Read even after `done`, so a bad parent line does not lose the author. The first author line
    // wins.
    if (!author && field->name == "author") author = field->value;
  }
  out.placeable = placeable;

  std::string_view name, email;
  if (!author || !signature_identity(*author, name, email)) return;
  out.has_author = true;
  AuthorIdentity identity;
  mailmap.resolve(name, email, identity.name, identity.email);
  // The author is always the first identity and co-authors follow; without a usable author,
  // co-authors are not read at all.
  out.identities.push_back(std::move(identity));
  CoAuthors co_authors(header.message(), mailmap);
  while (std::optional<AuthorIdentity> co_author = co_authors.next())
    out.identities.push_back(std::move(*co_author));
}

namespace {

constexpr size_t kChunk = 512;  // commits per task: a few tens of microseconds of work

// What one task decoded for a run of consecutive records: their parents and identities, with
// the identities numbered within the run.
struct ChunkResult {
  std::vector<ObjectId> parents;
  std::vector<uint32_t> identity_refs;
  std::vector<AuthorIdentity> identities;
};

// Scratch space that each thread reuses from run to run, so the buffers are not allocated anew for
// every commit.
struct TaskState {
  Inflater inflater;
  std::string raw;
  DecodedCommit decoded;
  std::unordered_map<AuthorIdentity, uint32_t, AuthorIdentityHash> local;
};

// The first byte is the high one, so 0x12 0x34 gives 0x1234 and the keys rise in the same order as
// the sorted ids.
uint32_t first_two(const ObjectId& id) { return uint32_t(id.bytes[0]) << 8 | id.bytes[1]; }

}  // namespace

// A new identity gets the current size as its number, so numbers start at 0 and index identities_
// directly. A known one returns its existing number.
uint32_t CommitRecords::intern(AuthorIdentity identity) {
  auto [it, added] =
      identity_index_.try_emplace(std::move(identity), static_cast<uint32_t>(identities_.size()));
  if (added) identities_.push_back(it->first);
  return it->second;
}

// Ranges start at the array's size before appending: with 5 parents stored, a commit with 2 gets
// first 5 and count 2. When parents are not kept the count is 0, and parents_kept tells this apart
// from a commit without parents. The identities are moved out of `decoded`.
void CommitRecords::fill(Record& r, DecodedCommit& decoded, bool keep_parents) {
  r.state = State::Decoded;
  r.placeable = decoded.placeable;
  r.has_author = decoded.has_author;
  r.time = decoded.time;
  r.parents_kept = keep_parents;
  r.parent_first = static_cast<uint32_t>(parents_.size());
  r.parent_count = keep_parents ? static_cast<uint32_t>(decoded.parents.size()) : 0;
  if (keep_parents) parents_.insert(parents_.end(), decoded.parents.begin(), decoded.parents.end());
  r.identity_first = static_cast<uint32_t>(identity_refs_.size());
  r.identity_count = static_cast<uint32_t>(decoded.identities.size());
  for (AuthorIdentity& identity : decoded.identities)
    identity_refs_.push_back(intern(std::move(identity)));
}

// With a commit graph the ids come from it, each commit is looked up in the packs, and parents are
// not kept. Without one the packs list their leading commits with locations, and parents are kept.
CommitRecords CommitRecords::read_ahead(const PackFiles& packs, const CommitGraph* graph,
                                        const Mailmap& mailmap) {
  CommitRecords out;
  std::vector<std::optional<PackFiles::Location>> locations;
  if (graph != nullptr) {
    out.sorted_.resize(graph->size());
    for (uint32_t pos = 0; pos < graph->size(); ++pos) out.sorted_[pos].id = graph->id(pos);
  } else {
    std::vector<std::pair<ObjectId, PackFiles::Location>> leading = packs.leading_commits();
    out.sorted_.resize(leading.size());
    locations.resize(leading.size());
    for (size_t i = 0; i < leading.size(); ++i) out.sorted_[i].id = leading[i].first;
    for (size_t i = 0; i < leading.size(); ++i) locations[i] = leading[i].second;
  }
  bool keep_parents = graph == nullptr;

  // Decode in runs; each run keeps its own parents and identities, joined in order below.
  size_t chunks = (out.sorted_.size() + kChunk - 1) / kChunk;
  std::vector<ChunkResult> results(chunks);
  tbb::enumerable_thread_specific<TaskState> states;
  // A task writes only to its own slot in `results` and to the records of its own run, so the
  // tasks need no lock between them.
  tbb::parallel_for(size_t{0}, chunks, [&](size_t c) {
    TaskState& state = states.local();
    // The numbers in this map index the current run's identities; entries left from an earlier run
    // on the same thread would point into the wrong list.
    state.local.clear();
    ChunkResult& result = results[c];
    size_t end = std::min(out.sorted_.size(), (c + 1) * kChunk);
    for (size_t i = c * kChunk; i < end; ++i) {
      Record& r = out.sorted_[i];
      std::optional<PackFiles::Location> at = keep_parents ? locations[i] : packs.find(r.id);
      // A commit that cannot be read this way is not marked Decoded, so find does not return it
      // from the sorted array.
      if (!at || !packs.read_whole_commit(*at, state.inflater, state.raw)) continue;
      decode_commit(state.raw, mailmap, state.decoded);
      r.state = State::Decoded;
      r.placeable = state.decoded.placeable;
      r.has_author = state.decoded.has_author;
      r.time = state.decoded.time;
      r.parents_kept = keep_parents;
      r.parent_first = static_cast<uint32_t>(result.parents.size());
      r.parent_count = keep_parents ? static_cast<uint32_t>(state.decoded.parents.size()) : 0;
      if (keep_parents)
        result.parents.insert(result.parents.end(), state.decoded.parents.begin(),
                              state.decoded.parents.end());
      r.identity_first = static_cast<uint32_t>(result.identity_refs.size());
      r.identity_count = static_cast<uint32_t>(state.decoded.identities.size());
      for (AuthorIdentity& identity : state.decoded.identities) {
        auto [it, added] = state.local.try_emplace(std::move(identity),
                                                   static_cast<uint32_t>(result.identities.size()));
        if (added) result.identities.push_back(it->first);
        result.identity_refs.push_back(it->second);
      }
    }
  });
  locations = {};

  // Join the runs: positions become global, identities numbered once for all.
  for (size_t c = 0; c < chunks; ++c) {
    // Runs are joined one after another. If earlier runs left 600 identity references, a record
    // whose range began at 3 in its run now begins at 603, and `global` turns each run-local
    // identity number into the shared one.
    ChunkResult& result = results[c];
    uint32_t parent_base = static_cast<uint32_t>(out.parents_.size());
    uint32_t ref_base = static_cast<uint32_t>(out.identity_refs_.size());
    out.parents_.insert(out.parents_.end(), result.parents.begin(), result.parents.end());
    std::vector<uint32_t> global(result.identities.size());
    for (size_t k = 0; k < result.identities.size(); ++k)
      global[k] = out.intern(std::move(result.identities[k]));
    for (uint32_t ref : result.identity_refs) out.identity_refs_.push_back(global[ref]);
    size_t end = std::min(out.sorted_.size(), (c + 1) * kChunk);
    for (size_t i = c * kChunk; i < end; ++i) {
      Record& r = out.sorted_[i];
      if (r.state != State::Decoded) continue;
      r.parent_first += parent_base;
      r.identity_first += ref_base;
    }
    result = ChunkResult{};
  }

  // A chain's layers, and the packs, are each sorted on their own; a commit in two packs is
  // listed once.
  auto by_id = [](const Record& a, const Record& b) {
    return std::memcmp(a.id.bytes.data(), b.id.bytes.data(), GIT_OID_RAWSZ) < 0;
  };
  // Sorting has to wait until the join is done, because the join finds a run's records by
  // position. Afterwards the ranges are absolute and records can move freely.
  if (!std::is_sorted(out.sorted_.begin(), out.sorted_.end(), by_id))
    tbb::parallel_sort(out.sorted_.begin(), out.sorted_.end(), by_id);
  out.sorted_.erase(std::unique(out.sorted_.begin(), out.sorted_.end(),
                                [](const Record& a, const Record& b) { return a.id == b.id; }),
                    out.sorted_.end());
  // Counts are stored one slot up, so after summing, slot k holds the number of records with a key
  // below k. Keys 0, 0 and 2 give 0, 2, 2, 3: key 0 covers records 0 to 1, key 1 none, key 2
  // record 2.
  out.fanout_.assign(65537, 0);
  for (const Record& r : out.sorted_) ++out.fanout_[first_two(r.id) + 1];
  for (size_t k = 1; k < out.fanout_.size(); ++k) out.fanout_[k] += out.fanout_[k - 1];
  return out;
}

const CommitRecords::Record* CommitRecords::find(const ObjectId& id) const {
  if (!fanout_.empty()) {
    uint32_t key = first_two(id);
    auto lo = sorted_.begin() + fanout_[key];
    auto hi = sorted_.begin() + fanout_[key + 1];
    auto at = std::lower_bound(lo, hi, id, [](const Record& r, const ObjectId& x) {
      return std::memcmp(r.id.bytes.data(), x.bytes.data(), GIT_OID_RAWSZ) < 0;
    });
    // A record that was listed but not decoded falls through to the later additions, where the
    // commit may have been added since.
    if (at != hi && at->id == id && at->state == State::Decoded) return &*at;
  }
  auto later = later_index_.find(id);
  return later == later_index_.end() ? nullptr : later->second;
}

// The record is allocated on its own, so the returned reference and the pointer in the index stay
// valid as later_ grows. Parents are always kept here, and adding the same id twice is a fault.
const CommitRecords::Record& CommitRecords::add(const ObjectId& id, DecodedCommit decoded) {
  auto record = std::make_unique<Record>();
  record->id = id;
  fill(*record, decoded, true);
  const Record& added = *record;
  if (!later_index_.emplace(id, &added).second) fault("commit recorded twice");
  later_.push_back(std::move(record));
  return added;
}

}  // namespace rg::git
