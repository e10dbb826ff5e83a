#include "data/history/commit_records.h"

#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_sort.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "data/history/commit_graph.h"
#include "data/history/commit_header.h"
#include "data/history/mailmap.h"
#include "data/history/trailers.h"
#include "data/objects/object_reader.h"
#include "util/fault.h"

namespace rg::git {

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
        placeable = has_tree && time.has_value();
        done = true;
      }
    }
    if (!author && field->name == "author") author = field->value;
  }
  out.placeable = placeable;

  std::string_view name, email;
  if (!author || !signature_identity(*author, name, email)) return;
  out.has_author = true;
  AuthorIdentity identity;
  mailmap.resolve(name, email, identity.name, identity.email);
  out.identities.push_back(std::move(identity));
  CoAuthors co_authors(header.message(), mailmap);
  while (std::optional<AuthorIdentity> co_author = co_authors.next())
    out.identities.push_back(std::move(*co_author));
}

namespace {

constexpr size_t kChunk = 256;  // commits per task: some tens of microseconds of work
// The commits are read in waves of this much pack data, in pack order, each wave's pages given
// back before the next: the peak holds one wave of the pack, not all its commits.
constexpr uint64_t kWaveBytes = uint64_t{4} << 20;
// Bytes of a commit object inflated to find its parents: the tree line, parent lines of 48
// bytes and the two signature lines fit in it for all but octopus merges.
constexpr size_t kHeadBytes = 512;
constexpr uint32_t kNone = UINT32_MAX;

struct TaskState {
  Inflater inflater;
  std::string raw;
  DecodedCommit decoded;
  std::vector<ObjectId> parents;
};

uint32_t first_two(const ObjectId& id) { return uint32_t(id.bytes[0]) << 8 | id.bytes[1]; }

bool id_less(const ObjectId& a, const ObjectId& b) {
  return std::memcmp(a.bytes.data(), b.bytes.data(), GIT_OID_RAWSZ) < 0;
}

// A pack location in 8 bytes (pack number over a 48-bit offset): the read-ahead keeps one per
// commit, and a million of them as optional<Location> took 24 MiB.
constexpr uint64_t kNowhere = UINT64_MAX;
uint64_t place_of(const PackFiles::Location& at) { return uint64_t{at.pack} << 48 | at.offset; }
PackFiles::Location location_of(uint64_t place) {
  return PackFiles::Location{static_cast<uint32_t>(place >> 48), place & ((uint64_t{1} << 48) - 1)};
}

// 65537 bounds into `ids` (sorted) by their first two bytes.
template <class Ids>
std::vector<uint32_t> fanout_of(const Ids& ids, size_t n) {
  std::vector<uint32_t> fanout(65537, 0);
  for (size_t i = 0; i < n; ++i) ++fanout[first_two(ids(i)) + 1];
  for (size_t k = 1; k < fanout.size(); ++k) fanout[k] += fanout[k - 1];
  return fanout;
}

// The position of `id` among `n` sorted ids, kNone when absent.
template <class Ids>
uint32_t search(const std::vector<uint32_t>& fanout, const Ids& ids, const ObjectId& id) {
  if (fanout.empty()) return kNone;
  uint32_t key = first_two(id);
  uint32_t lo = fanout[key], hi = fanout[key + 1];
  while (lo < hi) {
    uint32_t mid = lo + (hi - lo) / 2;
    if (id_less(ids(mid), id))
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo < fanout[key + 1] && ids(lo) == id ? lo : kNone;
}

// The parent lines before the committer line, as decode_commit() reads them; false when `head`
// (a prefix of the object, cut at `complete` false) ends before it could tell.
bool parents_in_head(std::string_view head, bool complete, std::vector<ObjectId>& out) {
  out.clear();
  if (!complete) head = head.substr(0, head.rfind('\n') + 1);  // a cut line is not read
  CommitHeader header(head);
  while (std::optional<CommitHeader::Field> field = header.next()) {
    if (field->name == "committer") return true;
    if (field->name != "parent") continue;
    std::optional<ObjectId> parent = parse_hex_id(field->value);
    if (!parent) return true;
    out.push_back(*parent);
  }
  return complete;
}

// Runs `visit(state, chunk, index, location)` on the worker pool for every (place, index) of
// `items`, which are in pack order, in waves; after each wave `join(chunk)` is called for its
// chunks in order, on the calling thread.
template <class Chunk, class Visit, class Join>
void in_waves(const PackFiles& packs, const std::vector<std::pair<uint64_t, uint32_t>>& items,
              tbb::enumerable_thread_specific<TaskState>& states, const Visit& visit,
              const Join& join) {
  for (size_t wave_begin = 0; wave_begin < items.size();) {
    const PackFiles::Location start = location_of(items[wave_begin].first);
    size_t wave_end = wave_begin;
    while (wave_end < items.size()) {
      const PackFiles::Location at = location_of(items[wave_end].first);
      if (at.pack != start.pack || at.offset - start.offset >= kWaveBytes) break;
      ++wave_end;
    }
    size_t chunks = (wave_end - wave_begin + kChunk - 1) / kChunk;
    std::vector<Chunk> results(chunks);
    tbb::parallel_for(size_t{0}, chunks, [&](size_t c) {
      TaskState& state = states.local();
      size_t end = std::min(wave_end, wave_begin + (c + 1) * kChunk);
      for (size_t k = wave_begin + c * kChunk; k < end; ++k)
        visit(state, results[c], items[k].second, location_of(items[k].first));
    });
    // The last commit's data may run past its start: keep its page for the next wave.
    packs.drop(start.pack, start.offset, location_of(items[wave_end - 1].first).offset);
    for (Chunk& result : results) join(result);
    wave_begin = wave_end;
  }
}

// (place, index) of every located index that `take` accepts, in pack order.
template <class Take>
std::vector<std::pair<uint64_t, uint32_t>> in_pack_order(const std::vector<uint64_t>& places,
                                                         const Take& take) {
  std::vector<std::pair<uint64_t, uint32_t>> items;
  for (uint32_t i = 0; i < places.size(); ++i)
    if (places[i] != kNowhere && take(i)) items.emplace_back(places[i], i);
  tbb::parallel_sort(items.begin(), items.end());
  return items;
}

// Every commit the read-ahead knows of before it decodes any: the graph's and those at the
// front of the packs, by id, with where each is stored and where the graph lists it.
struct Listing {
  std::vector<ObjectId> ids;           // ascending, each once
  std::vector<uint64_t> places;        // kNowhere: not stored whole at the front of a pack
  std::vector<uint32_t> graph_pos;     // kNone: not in the graph
  std::vector<uint32_t> by_graph_pos;  // graph position -> index
  std::vector<uint32_t> fanout;

  static Listing of(const PackFiles& packs, const CommitGraph* graph);
  uint32_t find(const ObjectId& id) const {
    return search(
        fanout, [this](uint32_t i) -> const ObjectId& { return ids[i]; }, id);
  }
  size_t size() const { return ids.size(); }
};

Listing Listing::of(const PackFiles& packs, const CommitGraph* graph) {
  std::vector<std::pair<ObjectId, PackFiles::Location>> leading = packs.leading_entries();
  auto by_id = [](const auto& a, const auto& b) { return id_less(a.first, b.first); };
  if (!std::is_sorted(leading.begin(), leading.end(), by_id))
    tbb::parallel_sort(leading.begin(), leading.end(), by_id);
  std::vector<std::pair<ObjectId, uint32_t>> listed;  // the graph's, with their positions
  if (graph != nullptr) {
    listed.resize(graph->size());
    for (uint32_t pos = 0; pos < graph->size(); ++pos) listed[pos] = {graph->id(pos), pos};
    if (!std::is_sorted(listed.begin(), listed.end(), by_id))
      tbb::parallel_sort(listed.begin(), listed.end(), by_id);
    // Only the walk's start reads the graph's ids: the listing holds them from here on.
    graph->drop_id_pages();
  }

  Listing out;
  out.ids.reserve(listed.size() + leading.size());
  out.places.reserve(listed.size() + leading.size());
  out.graph_pos.reserve(listed.size() + leading.size());
  out.by_graph_pos.assign(graph != nullptr ? graph->size() : 0, kNone);
  for (size_t i = 0, k = 0; i < listed.size() || k < leading.size();) {
    bool from_graph =
        k == leading.size() || (i < listed.size() && !id_less(leading[k].first, listed[i].first));
    bool from_pack =
        i == listed.size() || (k < leading.size() && !id_less(listed[i].first, leading[k].first));
    const ObjectId& id = from_graph ? listed[i].first : leading[k].first;
    uint32_t pos = from_graph ? listed[i++].second : kNone;
    uint64_t place = from_pack ? place_of(leading[k++].second) : kNowhere;
    // A commit in two packs, or twice in a chain, is listed once.
    if (!out.ids.empty() && out.ids.back() == id) {
      if (out.places.back() == kNowhere) out.places.back() = place;
      if (out.graph_pos.back() == kNone) out.graph_pos.back() = pos;
    } else {
      out.ids.push_back(id);
      out.places.push_back(place);
      out.graph_pos.push_back(pos);
    }
    if (pos != kNone) out.by_graph_pos[pos] = static_cast<uint32_t>(out.ids.size() - 1);
  }
  out.fanout = fanout_of([&](size_t i) -> const ObjectId& { return out.ids[i]; }, out.ids.size());
  return out;
}

// What one task of the head pass found: for each commit, its parents as listing indices.
struct HeadChunk {
  std::vector<std::pair<uint32_t, uint32_t>> firsts;  // (listing index, start in `parents`)
  std::vector<uint32_t> parents;                      // a count, then that many entries
  std::vector<ObjectId> unlisted;  // parents the listing lacks; entry kUnlisted | k
};
constexpr uint32_t kUnlisted = 0x80000000;

// What one task of the full decode filled: its records, their parents and their identities,
// numbered within the task.
struct DecodeChunk {
  std::unordered_map<AuthorIdentity, uint32_t, AuthorIdentityHash> local;
  std::vector<uint32_t> records;
  std::vector<ObjectId> parents;
  std::vector<uint32_t> parent_refs;
  std::vector<uint32_t> identity_refs;
  std::vector<AuthorIdentity> identities;
};

}  // namespace

uint32_t CommitRecords::intern(AuthorIdentity identity) {
  auto [it, added] =
      identity_index_.try_emplace(std::move(identity), static_cast<uint32_t>(identities_.size()));
  if (added) identities_.push_back(it->first);
  return it->second;
}

uint32_t CommitRecords::position(const ObjectId& id) const {
  return search(
      fanout_, [this](uint32_t i) -> const ObjectId& { return sorted_[i].id; }, id);
}

void CommitRecords::index_by_id() {
  fanout_ =
      fanout_of([this](size_t i) -> const ObjectId& { return sorted_[i].id; }, sorted_.size());
}

namespace {

// Which commits of a listing HEAD reaches, found before any is decoded whole.
class Reach {
 public:
  enum Mark : uint8_t {
    Unseen,
    Ahead,  // reached: decoded by the bulk read if it is stored whole at the front of a pack
    Aside,  // reached and read on its own (or left to the walk)
  };

  Reach(const PackFiles& packs, const CommitGraph* graph,
        const std::unordered_set<ObjectId, ObjectIdHash>& shallow)
      : packs_(packs), graph_(graph), shallow_(shallow) {}

  // `add_one(id)` reads a commit the listing cannot serve and yields its parents, or nullptr.
  template <class AddOne>
  std::vector<uint8_t> from(const Listing& listing, const ObjectId& head, const AddOne& add_one) {
    marks_.assign(listing.size(), Unseen);
    ids_.push_back(head);
    for (;;) {
      if (!ids_.empty()) {
        ObjectId id = ids_.back();
        ids_.pop_back();
        uint32_t index = listing.find(id);
        if (index != kNone) {
          enter(index);
        } else if (!read_aside_.count(id)) {
          read_aside_.insert(id);
          follow(id, add_one(id));
        }
      } else if (!stack_.empty()) {
        uint32_t index = stack_.back();
        stack_.pop_back();
        step(listing, index, add_one);
      } else {
        break;
      }
    }
    return std::move(marks_);
  }

 private:
  void enter(uint32_t index) {
    if (marks_[index] != Unseen) return;
    marks_[index] = Ahead;
    stack_.push_back(index);
  }
  void follow(const ObjectId& id, const std::vector<ObjectId>* parents) {
    if (parents == nullptr || shallow_cut(id)) return;
    ids_.insert(ids_.end(), parents->begin(), parents->end());
  }
  bool shallow_cut(const ObjectId& id) const { return !shallow_.empty() && shallow_.count(id); }

  template <class AddOne>
  void step(const Listing& listing, uint32_t index, const AddOne& add_one) {
    const ObjectId& id = listing.ids[index];
    if (shallow_cut(id)) return;
    uint32_t pos = listing.graph_pos[index];
    if (pos != kNone && graph_->parents(pos, positions_)) {
      for (uint32_t p : positions_) enter(listing.by_graph_pos[p]);
      return;
    }
    if (pos == kNone && listing.places[index] != kNowhere) {
      if (heads_.empty()) read_heads(listing);
      if (heads_[index] != kNone) {
        const uint32_t* entry = head_parents_.data() + heads_[index];
        for (uint32_t k = 1; k <= entry[0]; ++k) {
          if (entry[k] & kUnlisted)
            ids_.push_back(unlisted_[entry[k] & ~kUnlisted]);
          else
            enter(entry[k]);
        }
        return;
      }
    }
    // Not served by the graph or the packs' front: read on its own.
    marks_[index] = Aside;
    follow(id, add_one(id));
  }

  // The parents of every commit at the front of the packs that the graph does not list, read
  // on the worker pool from the first bytes of each object.
  void read_heads(const Listing& listing) {
    heads_.assign(listing.size(), kNone);
    auto items =
        in_pack_order(listing.places, [&](uint32_t i) { return listing.graph_pos[i] == kNone; });
    tbb::enumerable_thread_specific<TaskState> states;
    in_waves<HeadChunk>(
        packs_, items, states,
        [&](TaskState& state, HeadChunk& chunk, uint32_t index, PackFiles::Location at) {
          bool complete = false;
          if (!packs_.read_commit_head(at, kHeadBytes, state.inflater, state.raw, complete)) return;
          if (!parents_in_head(state.raw, complete, state.parents)) {
            if (!packs_.read_whole_commit(at, state.inflater, state.raw)) return;
            parents_in_head(state.raw, true, state.parents);
          }
          chunk.firsts.emplace_back(index, static_cast<uint32_t>(chunk.parents.size()));
          chunk.parents.push_back(static_cast<uint32_t>(state.parents.size()));
          for (const ObjectId& parent : state.parents) {
            uint32_t at_listing = listing.find(parent);
            if (at_listing == kNone) {
              at_listing = kUnlisted | static_cast<uint32_t>(chunk.unlisted.size());
              chunk.unlisted.push_back(parent);
            }
            chunk.parents.push_back(at_listing);
          }
        },
        [&](HeadChunk& chunk) {
          uint32_t base = static_cast<uint32_t>(head_parents_.size());
          uint32_t unlisted_base = static_cast<uint32_t>(unlisted_.size());
          for (uint32_t& entry : chunk.parents) head_parents_.push_back(entry);
          for (auto [index, first] : chunk.firsts) {
            heads_[index] = base + first;
            uint32_t* entry = head_parents_.data() + base + first;
            for (uint32_t k = 1; k <= entry[0]; ++k)
              if (entry[k] & kUnlisted) entry[k] += unlisted_base;
          }
          unlisted_.insert(unlisted_.end(), chunk.unlisted.begin(), chunk.unlisted.end());
          chunk = HeadChunk{};
        });
  }

  const PackFiles& packs_;
  const CommitGraph* graph_;
  const std::unordered_set<ObjectId, ObjectIdHash>& shallow_;
  std::vector<uint8_t> marks_;
  std::vector<uint32_t> stack_;  // listing indices entered, their parents not yet followed
  std::vector<ObjectId> ids_;    // ids to look up in the listing
  std::unordered_set<ObjectId, ObjectIdHash> read_aside_;  // ids the listing lacks, read once
  std::vector<uint32_t> positions_;
  std::vector<uint32_t> heads_;  // by listing index: start in head_parents_, or kNone
  std::vector<uint32_t> head_parents_;
  std::vector<ObjectId> unlisted_;
};

}  // namespace

CommitRecords CommitRecords::read_ahead(const PackFiles& packs, const CommitGraph* graph,
                                        const Mailmap& mailmap, const ObjectId& head,
                                        const std::unordered_set<ObjectId, ObjectIdHash>& shallow,
                                        const ReadCommit& read_one) {
  CommitRecords out;
  std::vector<uint64_t> locations;  // by position in sorted_
  {
    Listing listing = Listing::of(packs, graph);
    DecodedCommit decoded;
    std::vector<ObjectId> parents;
    std::vector<uint8_t> marks =
        Reach(packs, graph, shallow)
            .from(listing, head, [&](const ObjectId& id) -> const std::vector<ObjectId>* {
              if (out.find(id) != nullptr || !read_one(id, decoded)) return nullptr;
              parents = decoded.parents;
              out.add(id, std::move(decoded));
              return &parents;
            });
    // Only the start reads the graph, and most of it once.
    if (graph != nullptr) graph->drop_pages();
    for (uint32_t i = 0; i < listing.size(); ++i) {
      if (marks[i] != Reach::Ahead || listing.places[i] == kNowhere) continue;
      Record r;
      r.id = listing.ids[i];
      out.sorted_.push_back(r);
      locations.push_back(listing.places[i]);
    }
  }
  out.index_by_id();
  out.decode_in_waves(packs, locations, mailmap);
  return out;
}

void CommitRecords::decode_in_waves(const PackFiles& packs, const std::vector<uint64_t>& locations,
                                    const Mailmap& mailmap) {
  tbb::enumerable_thread_specific<TaskState> states;
  in_waves<DecodeChunk>(
      packs, in_pack_order(locations, [](uint32_t) { return true; }), states,
      [&](TaskState& state, DecodeChunk& chunk, uint32_t index, PackFiles::Location at) {
        if (!packs.read_whole_commit(at, state.inflater, state.raw)) return;
        decode_commit(state.raw, mailmap, state.decoded);
        chunk.records.push_back(index);
        // The object's parents, as positions here where every one has its record: the walk
        // then follows them without a search.
        Record& r = sorted_[index];
        bool refs = true;
        for (const ObjectId& parent : state.decoded.parents)
          refs = refs && position(parent) != kNone;
        r.parent_refs = refs;
        r.parent_count = static_cast<uint32_t>(state.decoded.parents.size());
        if (refs) {
          r.parent_first = static_cast<uint32_t>(chunk.parent_refs.size());
          for (const ObjectId& parent : state.decoded.parents)
            chunk.parent_refs.push_back(position(parent));
        } else {
          r.parent_first = static_cast<uint32_t>(chunk.parents.size());
          chunk.parents.insert(chunk.parents.end(), state.decoded.parents.begin(),
                               state.decoded.parents.end());
        }
        fill(r, state.decoded, chunk.identity_refs, [&](AuthorIdentity identity) {
          auto [it, added] = chunk.local.try_emplace(
              std::move(identity), static_cast<uint32_t>(chunk.identities.size()));
          if (added) chunk.identities.push_back(it->first);
          return it->second;
        });
      },
      // Join the wave's runs: positions become global, identities numbered once for all.
      [&](DecodeChunk& chunk) {
        uint32_t parent_base = static_cast<uint32_t>(parents_.size());
        uint32_t ref_base = static_cast<uint32_t>(parent_refs_.size());
        uint32_t identity_base = static_cast<uint32_t>(identity_refs_.size());
        parents_.insert(parents_.end(), chunk.parents.begin(), chunk.parents.end());
        parent_refs_.insert(parent_refs_.end(), chunk.parent_refs.begin(), chunk.parent_refs.end());
        std::vector<uint32_t> global(chunk.identities.size());
        for (size_t k = 0; k < chunk.identities.size(); ++k)
          global[k] = intern(std::move(chunk.identities[k]));
        for (uint32_t ref : chunk.identity_refs) identity_refs_.push_back(global[ref]);
        for (uint32_t index : chunk.records) {
          Record& r = sorted_[index];
          r.parent_first += r.parent_refs ? ref_base : parent_base;
          r.identity_first += identity_base;
        }
        chunk = DecodeChunk{};
      });
}

void CommitRecords::fill(Record& r, DecodedCommit& decoded, std::vector<uint32_t>& identity_refs,
                         const std::function<uint32_t(AuthorIdentity)>& number) {
  r.state = State::Decoded;
  r.placeable = decoded.placeable;
  r.has_author = decoded.has_author;
  r.time = decoded.time;
  r.identity_first = static_cast<uint32_t>(identity_refs.size());
  r.identity_count = static_cast<uint32_t>(decoded.identities.size());
  for (AuthorIdentity& identity : decoded.identities)
    identity_refs.push_back(number(std::move(identity)));
}

const CommitRecords::Record* CommitRecords::find(const ObjectId& id) const {
  uint32_t at = position(id);
  if (at != kNone && sorted_[at].state == State::Decoded) return &sorted_[at];
  auto later = later_index_.find(id);
  return later == later_index_.end() ? nullptr : later->second;
}

size_t CommitRecords::bulk_decoded() const {
  return std::count_if(sorted_.begin(), sorted_.end(),
                       [](const Record& r) { return r.state == State::Decoded; });
}

void CommitRecords::parents(const Record& r, std::vector<ObjectId>& ids,
                            std::vector<const Record*>& records) const {
  ids.clear();
  records.clear();
  if (r.parent_refs) {
    for (uint32_t k = 0; k < r.parent_count; ++k) {
      const Record& parent = sorted_[parent_refs_[r.parent_first + k]];
      ids.push_back(parent.id);
      records.push_back(parent.state == State::Decoded ? &parent : nullptr);
    }
    return;
  }
  ids.assign(parents_.begin() + r.parent_first, parents_.begin() + r.parent_first + r.parent_count);
  records.assign(ids.size(), nullptr);
}

const CommitRecords::Record& CommitRecords::add(const ObjectId& id, DecodedCommit decoded) {
  auto record = std::make_unique<Record>();
  record->id = id;
  record->parent_first = static_cast<uint32_t>(parents_.size());
  record->parent_count = static_cast<uint32_t>(decoded.parents.size());
  parents_.insert(parents_.end(), decoded.parents.begin(), decoded.parents.end());
  fill(*record, decoded, identity_refs_,
       [this](AuthorIdentity identity) { return intern(std::move(identity)); });
  const Record& added = *record;
  if (!later_index_.emplace(id, &added).second) fault("commit recorded twice");
  later_.push_back(std::move(record));
  return added;
}

}  // namespace rg::git
