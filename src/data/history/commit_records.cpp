#include "data/history/commit_records.h"

#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_sort.h>
#include <tbb/task_arena.h>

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
constexpr uint32_t kNone = UINT32_MAX;
constexpr uint32_t kUnlisted = 0x80000000;  // a parent entry naming an id the listing lacks

uint32_t first_two(const ObjectId& id) { return uint32_t(id.bytes[0]) << 8 | id.bytes[1]; }

// Byte order, compared a word at a time: the searches and sorts of the read-ahead spent 4 % of
// its time in memcmp (perf, 80,000 commits).
bool id_less(const ObjectId& a, const ObjectId& b) {
  for (size_t at = 0; at < 16; at += 8) {
    uint64_t x, y;
    std::memcpy(&x, a.bytes.data() + at, 8);
    std::memcpy(&y, b.bytes.data() + at, 8);
    if (x != y) return __builtin_bswap64(x) < __builtin_bswap64(y);
  }
  uint32_t x, y;
  std::memcpy(&x, a.bytes.data() + 16, 4);
  std::memcpy(&y, b.bytes.data() + 16, 4);
  return __builtin_bswap32(x) < __builtin_bswap32(y);
}

// A pack location in 8 bytes (pack number over a 48-bit offset): the read-ahead keeps one per
// commit, and a million of them as optional<Location> took 24 MiB.
constexpr uint64_t kNowhere = UINT64_MAX;
uint64_t place_of(const PackFiles::Location& at) { return uint64_t{at.pack} << 48 | at.offset; }
PackFiles::Location location_of(uint64_t place) {
  return PackFiles::Location{static_cast<uint32_t>(place >> 48), place & ((uint64_t{1} << 48) - 1)};
}

// 65537 bounds into `n` sorted ids by their first two bytes.
template <class Ids>
std::vector<uint32_t> fanout_of(const Ids& ids, size_t n) {
  std::vector<uint32_t> fanout(65537, 0);
  for (size_t i = 0; i < n; ++i) ++fanout[first_two(ids(i)) + 1];
  for (size_t k = 1; k < fanout.size(); ++k) fanout[k] += fanout[k - 1];
  return fanout;
}

// The position of `id` among the sorted ids that `fanout` bounds, kNone when absent.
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

// The parent lines before the committer line, as decode_commit() reads them.
void parents_in_head(std::string_view raw, std::vector<ObjectId>& out) {
  out.clear();
  CommitHeader header(raw);
  while (std::optional<CommitHeader::Field> field = header.next()) {
    if (field->name == "committer") return;
    if (field->name != "parent") continue;
    std::optional<ObjectId> parent = parse_hex_id(field->value);
    if (!parent) return;
    out.push_back(*parent);
  }
}

// Every commit the read-ahead knows of before it reads any: the graph's and those at the front
// of the packs, by id, with where each is stored and where the graph lists it.
struct Listing {
  std::vector<ObjectId> ids;           // ascending, each once
  std::vector<uint64_t> places;        // kNowhere: not stored at the front of a pack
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
    // The listing holds the graph's ids from here on.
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
    uint32_t pos = from_graph ? listed[i].second : kNone;
    uint64_t place = from_pack ? place_of(leading[k].second) : kNowhere;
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
    i += from_graph;
    k += from_pack;
  }
  out.fanout = fanout_of([&](size_t i) -> const ObjectId& { return out.ids[i]; }, out.ids.size());
  return out;
}

// Which commits of a listing HEAD reaches, as far as it is known: through the graph where it
// lists a commit, else through the parents of the objects as the caller reads them.
class Reach {
 public:
  enum Mark : uint8_t {
    Unseen,
    Ahead,  // reached, not read yet
    Done,   // reached and read (or left to the walk)
  };
  // Reads a commit that the listing cannot serve, yielding its parents or nullptr.
  using ReadAside = std::function<const std::vector<ObjectId>*(const ObjectId&)>;

  Reach(const Listing& listing, const CommitGraph* graph,
        const std::unordered_set<ObjectId, ObjectIdHash>& shallow, ReadAside read_aside)
      : listing_(listing),
        graph_(graph),
        shallow_(shallow),
        read_aside_(std::move(read_aside)),
        marks_(listing.size(), Unseen) {}

  Mark mark(uint32_t index) const { return static_cast<Mark>(marks_[index]); }
  void set_done(uint32_t index) { marks_[index] = Done; }
  bool cut(const ObjectId& id) const { return !shallow_.empty() && shallow_.count(id) != 0; }

  // Reaches `id`: a listed commit is marked, any other read aside and its parents reached.
  void reach_id(const ObjectId& id) {
    std::vector<ObjectId> ids{id};
    while (!ids.empty()) {
      ObjectId next = ids.back();
      ids.pop_back();
      uint32_t index = listing_.find(next);
      if (index != kNone) {
        reach(index);
      } else {
        read_on_its_own(next, ids);
      }
    }
  }
  // Reads a listed commit that the bulk read could not, and reaches its parents.
  void read_listed(uint32_t index) {
    std::vector<ObjectId> ids;
    read_on_its_own(listing_.ids[index], ids);
    for (const ObjectId& id : ids) reach_id(id);
  }
  // Marks a listed commit, and through the graph every commit it reaches there.
  void reach(uint32_t index) {
    if (marks_[index] != Unseen) return;
    uint32_t pos = listing_.graph_pos[index];
    if (pos == kNone)
      set_ahead(index);
    else
      reach_in_graph(pos);
  }
  // Reaches the parents of a read commit: listing indices, or kUnlisted | k into `unlisted`.
  void reach_parents(const ObjectId& id, std::span<const uint32_t> parents,
                     std::span<const ObjectId> unlisted) {
    if (cut(id)) return;
    for (uint32_t p : parents) {
      if (p & kUnlisted)
        reach_id(unlisted[p & ~kUnlisted]);
      else
        reach(p);
    }
  }

  // Keeps the parents of a commit read before anything reached it, for when something does.
  void keep(uint32_t index, std::span<const uint32_t> parents, std::span<const ObjectId> unlisted) {
    kept_.emplace_back(index, static_cast<uint32_t>(kept_parents_.size()));
    kept_parents_.push_back(static_cast<uint32_t>(parents.size()));
    for (uint32_t p : parents) {
      if (p & kUnlisted) {
        kept_parents_.push_back(kUnlisted | static_cast<uint32_t>(kept_unlisted_.size()));
        kept_unlisted_.push_back(unlisted[p & ~kUnlisted]);
      } else {
        kept_parents_.push_back(p);
      }
    }
  }
  // Every commit reached but not read yet, each marked done, and those it reaches through the
  // kept parents of the commits read before anything reached them.
  std::vector<uint32_t> take_ahead() {
    std::sort(kept_.begin(), kept_.end());
    std::vector<uint32_t> out;
    logging_ = true;
    log_.clear();
    for (uint32_t i = 0; i < marks_.size(); ++i)
      if (marks_[i] == Ahead) log_.push_back(i);
    std::vector<uint32_t> todo;
    while (!log_.empty() || !todo.empty()) {
      todo.insert(todo.end(), log_.begin(), log_.end());
      log_.clear();
      uint32_t i = todo.back();
      todo.pop_back();
      if (marks_[i] != Ahead) continue;
      marks_[i] = Done;
      out.push_back(i);
      auto at = std::lower_bound(kept_.begin(), kept_.end(), std::make_pair(i, uint32_t{0}));
      if (at == kept_.end() || at->first != i) continue;
      const uint32_t* entry = kept_parents_.data() + at->second;
      reach_parents(listing_.ids[i], {entry + 1, entry[0]}, kept_unlisted_);
    }
    logging_ = false;
    return out;
  }

 private:
  void set_ahead(uint32_t index) {
    marks_[index] = Ahead;
    if (logging_) log_.push_back(index);
  }
  // The search through the graph runs on positions, one load of the graph's data per commit;
  // the listing's marks are set after it, in a loop whose loads do not wait on each other (with
  // the listing's lookups inside, the search of a million commits took a quarter of a second).
  void reach_in_graph(uint32_t start) {
    if (graph_marks_.empty()) graph_marks_.assign(graph_->size(), 0);
    stack_.assign(1, start);
    fresh_.clear();
    while (!stack_.empty()) {
      uint32_t pos = stack_.back();
      stack_.pop_back();
      if (graph_marks_[pos]) continue;
      graph_marks_[pos] = 1;
      fresh_.push_back(pos);
      if (!shallow_.empty() && cut(listing_.ids[listing_.by_graph_pos[pos]])) continue;
      if (!graph_->parents(pos, positions_)) continue;
      for (uint32_t p : positions_)
        if (!graph_marks_[p]) stack_.push_back(p);
    }
    for (uint32_t pos : fresh_) {
      uint32_t index = listing_.by_graph_pos[pos];
      if (marks_[index] == Unseen) set_ahead(index);
    }
  }

  // Reads `id` through read_aside_ once, adding its parents to `ids`.
  void read_on_its_own(const ObjectId& id, std::vector<ObjectId>& ids) {
    if (!aside_.insert(id).second) return;
    const std::vector<ObjectId>* parents = read_aside_(id);
    if (parents != nullptr && !cut(id)) ids.insert(ids.end(), parents->begin(), parents->end());
  }

  const Listing& listing_;
  const CommitGraph* graph_;
  const std::unordered_set<ObjectId, ObjectIdHash>& shallow_;
  ReadAside read_aside_;
  std::vector<uint8_t> marks_;
  std::vector<uint8_t> graph_marks_;     // by graph position: searched through the graph
  std::vector<uint32_t> stack_, fresh_;  // scratch of reach_in_graph()
  bool logging_ = false;                 // within take_ahead(): reach() notes what it marks in log_
  std::vector<uint32_t> log_;
  std::unordered_set<ObjectId, ObjectIdHash> aside_;  // ids the listing lacks, read once
  std::vector<uint32_t> positions_;
  std::vector<std::pair<uint32_t, uint32_t>> kept_;  // (listing index, start in kept_parents_)
  std::vector<uint32_t> kept_parents_;               // a count, then that many entries
  std::vector<ObjectId> kept_unlisted_;
};

struct TaskState {
  Inflater inflater;
  std::string raw;
  DecodedCommit decoded;
  std::vector<ObjectId> parents;
};

// (place, index) of every listed commit stored at the front of a pack that `take` accepts, in
// pack order.
template <class Take>
std::vector<std::pair<uint64_t, uint32_t>> in_pack_order(const std::vector<uint64_t>& places,
                                                         const Take& take) {
  std::vector<std::pair<uint64_t, uint32_t>> items;
  for (uint32_t i = 0; i < places.size(); ++i)
    if (places[i] != kNowhere && take(i)) items.emplace_back(places[i], i);
  tbb::parallel_sort(items.begin(), items.end());
  return items;
}

// The end of the wave that starts at `begin`: items of one pack within `bytes`, and of those
// that `kept` accepts (their text is kept through the wave) within a quarter of that.
template <class Kept>
size_t wave_end(const std::vector<std::pair<uint64_t, uint32_t>>& items, size_t begin,
                uint64_t bytes, const Kept& kept) {
  const PackFiles::Location start = location_of(items[begin].first);
  uint64_t kept_bytes = 0;
  size_t end = begin;
  while (end < items.size()) {
    const PackFiles::Location at = location_of(items[end].first);
    if (at.pack != start.pack || at.offset - start.offset >= bytes || 4 * kept_bytes >= bytes)
      break;
    if (end + 1 < items.size() && kept(items[end].second))
      kept_bytes += location_of(items[end + 1].first).offset - at.offset;
    ++end;
  }
  return end;
}

// Gives back the pages of a wave; the last commit's data may run past its start, so its page
// is kept for the next wave.
void drop_wave(const PackFiles& packs, const std::vector<std::pair<uint64_t, uint32_t>>& items,
               size_t begin, size_t end) {
  PackFiles::Location start = location_of(items[begin].first);
  packs.drop(start.pack, start.offset, location_of(items[end - 1].first).offset);
}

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

// The bulk read of CommitRecords::read_ahead().
class ReadAhead {
 public:
  using Record = CommitRecords::Record;

  ReadAhead(CommitRecords& out, const PackFiles& packs, const Mailmap& mailmap, uint64_t wave_bytes)
      : out_(out), packs_(packs), mailmap_(mailmap), wave_bytes_(wave_bytes) {}

  // Reads every commit of the listing that `reach` has reached, and those the graph does not
  // list, in pack order: git writes the commits newest first, so that the commits one wave
  // reaches are mostly in the waves after it. Decodes those reached by the time their wave is
  // read, following their parents; keeps the parents of the others in `reach`.
  void sweep(const Listing& listing, Reach& reach);
  // Decodes the listed commits `late`, found reached after the sweep had passed them (or not
  // met by it), and reaches their parents; those not stored whole at the front of a pack are
  // read on their own.
  void decode_late(const Listing& listing, Reach& reach, const std::vector<uint32_t>& late);
  // Orders the records by id and turns their parents into positions where it can.
  void index();

 private:
  // What one task decoded: its records (parents as ids) and their identities, numbered within
  // the task.
  struct Batch {
    std::unordered_map<AuthorIdentity, uint32_t, AuthorIdentityHash> local;
    std::vector<Record> records;
    std::vector<uint8_t> dropped;  // by record: decoded ahead of need, and not reached
    std::vector<ObjectId> parents;
    std::vector<uint32_t> identity_refs;
    std::vector<AuthorIdentity> identities;
  };
  // One chunk of a wave of the sweep: the commits it decoded at once (reached before the wave),
  // the others it inflated, and the parents of all.
  struct SweepChunk {
    Batch early;
    std::string raw;  // the objects not decoded at once, one after the other
    struct Item {
      uint32_t index = kNone;  // listing index; kNone: not inflated
      bool decoded = false;    // in `early`, at `record`
      uint32_t record = 0;
      uint32_t raw_first = 0, raw_size = 0;
      uint32_t parents_first = 0, parents_count = 0;
    };
    std::vector<Item> items;
    std::vector<uint32_t> parents;  // listing indices, or kUnlisted | k into `unlisted`
    std::vector<ObjectId> unlisted;
  };
  // Inflates items [begin, end) on the worker pool: decodes those reached before the wave (all
  // of them with `speculate`), keeps the others' text; finds the parents of all.
  std::vector<SweepChunk> read_wave(const Listing& listing, const Reach& reach,
                                    const std::vector<std::pair<uint64_t, uint32_t>>& items,
                                    size_t begin, size_t end, bool speculate);
  void decode(Batch& batch, const ObjectId& id, std::string_view raw, DecodedCommit& decoded) const;
  // Joins a batch's records to the store: positions become global, identities numbered once
  // for all.
  void join(Batch& batch);

  CommitRecords& out_;
  const PackFiles& packs_;
  const Mailmap& mailmap_;
  const uint64_t wave_bytes_;
  std::vector<ObjectId> parents_;  // of the bulk read's records, by their parent_first
  tbb::enumerable_thread_specific<TaskState> states_;
};

void ReadAhead::decode(Batch& batch, const ObjectId& id, std::string_view raw,
                       DecodedCommit& decoded) const {
  decode_commit(raw, mailmap_, decoded);
  Record& r = batch.records.emplace_back();
  r.id = id;
  r.parent_first = static_cast<uint32_t>(batch.parents.size());
  r.parent_count = static_cast<uint32_t>(decoded.parents.size());
  batch.parents.insert(batch.parents.end(), decoded.parents.begin(), decoded.parents.end());
  CommitRecords::fill(r, decoded, batch.identity_refs, [&](AuthorIdentity identity) {
    auto [it, added] = batch.local.try_emplace(std::move(identity),
                                               static_cast<uint32_t>(batch.identities.size()));
    if (added) batch.identities.push_back(it->first);
    return it->second;
  });
}

void ReadAhead::join(Batch& batch) {
  uint32_t parent_base = static_cast<uint32_t>(parents_.size());
  uint32_t identity_base = static_cast<uint32_t>(out_.identity_refs_.size());
  parents_.insert(parents_.end(), batch.parents.begin(), batch.parents.end());
  std::vector<uint32_t> global(batch.identities.size());
  for (size_t k = 0; k < batch.identities.size(); ++k)
    global[k] = out_.intern(std::move(batch.identities[k]));
  for (uint32_t ref : batch.identity_refs) out_.identity_refs_.push_back(global[ref]);
  for (size_t k = 0; k < batch.records.size(); ++k) {
    if (k < batch.dropped.size() && batch.dropped[k]) continue;
    Record& r = batch.records[k];
    r.parent_first += parent_base;
    r.identity_first += identity_base;
    out_.sorted_.push_back(r);
  }
  batch = Batch{};
}

std::vector<ReadAhead::SweepChunk> ReadAhead::read_wave(
    const Listing& listing, const Reach& reach,
    const std::vector<std::pair<uint64_t, uint32_t>>& items, size_t begin, size_t end,
    bool speculate) {
  size_t chunks = (end - begin + kChunk - 1) / kChunk;
  std::vector<SweepChunk> read(chunks);
  // Allocated here, not by the pool's threads: memory that each thread's own heap keeps
  // after it is freed stays resident (commit text inflates to about 2.5 times its size).
  for (size_t c = 0; c < chunks; ++c) {
    size_t first = begin + c * kChunk, last = std::min(end, first + kChunk) - 1;
    read[c].items.resize(last + 1 - first);
    bool speculative = false;
    for (size_t k = first; k <= last; ++k)
      speculative = speculative || reach.mark(items[k].second) != Reach::Ahead;
    if (speculative && !speculate)
      read[c].raw.reserve(
          3 * (location_of(items[last].first).offset - location_of(items[first].first).offset) +
          4096);
  }
  // Inflate the wave: decode the commits reached before it, keep the others with their
  // parents (no mark changes while this runs).
  tbb::parallel_for(size_t{0}, chunks, [&](size_t c) {
    TaskState& state = states_.local();
    SweepChunk& chunk = read[c];
    size_t first = begin + c * kChunk, last = std::min(end, first + kChunk);
    for (size_t k = first; k < last; ++k) {
      if (!packs_.read_whole_commit(location_of(items[k].first), state.inflater, state.raw))
        continue;
      SweepChunk::Item& item = chunk.items[k - first];
      item.index = items[k].second;
      const std::vector<ObjectId>* parents = &state.parents;
      if (speculate || reach.mark(item.index) == Reach::Ahead) {
        item.record = static_cast<uint32_t>(chunk.early.records.size());
        decode(chunk.early, listing.ids[item.index], state.raw, state.decoded);
        item.decoded = true;
        parents = &state.decoded.parents;
      } else {
        item.raw_first = static_cast<uint32_t>(chunk.raw.size());
        item.raw_size = static_cast<uint32_t>(state.raw.size());
        chunk.raw += state.raw;
        parents_in_head(state.raw, state.parents);
      }
      item.parents_first = static_cast<uint32_t>(chunk.parents.size());
      item.parents_count = static_cast<uint32_t>(parents->size());
      for (const ObjectId& parent : *parents) {
        uint32_t at = listing.find(parent);
        if (at == kNone) {
          at = kUnlisted | static_cast<uint32_t>(chunk.unlisted.size());
          chunk.unlisted.push_back(parent);
        }
        chunk.parents.push_back(at);
      }
    }
  });
  return read;
}

void ReadAhead::sweep(const Listing& listing, Reach& reach) {
  auto items = in_pack_order(listing.places, [&](uint32_t i) {
    return reach.mark(i) == Reach::Ahead || listing.graph_pos[i] == kNone;
  });
  // At most every item is decoded; what is reserved and never written is never resident.
  out_.sorted_.reserve(items.size());
  parents_.reserve(items.size() * 2);
  // Whether a wave decodes at once also the commits not reached before it, dropping those that
  // turn out not reached. Inflating is most of the cost of a commit (two thirds, perf), so that
  // keeping their text for a second round costs more than decoding the unreached, unless they
  // are most of the wave (then their text is kept, in smaller waves).
  bool speculate = true;
  for (size_t begin = 0; begin < items.size();) {
    size_t end = wave_end(items, begin, wave_bytes_, [&](uint32_t index) {
      return !speculate && reach.mark(index) != Reach::Ahead;
    });
    std::vector<SweepChunk> read = read_wave(listing, reach, items, begin, end, speculate);
    size_t chunks = read.size();
    size_t unseen = 0, reached_later = 0;
    drop_wave(packs_, items, begin, end);
    // In pack order: a commit reached by now is decoded, and reaches its parents.
    std::vector<std::pair<uint32_t, uint32_t>> wanted;  // (chunk, item)
    for (uint32_t c = 0; c < chunks; ++c) {
      for (uint32_t k = 0; k < read[c].items.size(); ++k) {
        const SweepChunk::Item& item = read[c].items[k];
        if (item.index == kNone) continue;
        std::span<const uint32_t> its{read[c].parents.data() + item.parents_first,
                                      item.parents_count};
        if (reach.mark(item.index) == Reach::Unseen) {
          reach.keep(item.index, its, read[c].unlisted);
          ++unseen;
          if (item.decoded) {
            read[c].early.dropped.resize(read[c].early.records.size());
            read[c].early.dropped[item.record] = 1;
          }
        } else if (reach.mark(item.index) == Reach::Ahead) {
          reach.set_done(item.index);
          reach.reach_parents(listing.ids[item.index], its, read[c].unlisted);
          if (!item.decoded) wanted.emplace_back(c, k);
          reached_later += !item.decoded;
        }
      }
    }
    speculate = speculate ? 4 * unseen < 3 * (end - begin) : 2 * unseen < reached_later;
    for (SweepChunk& chunk : read) join(chunk.early);
    // Decode those reached within the wave from what it inflated.
    size_t batches = (wanted.size() + kChunk - 1) / kChunk;
    std::vector<Batch> decoded(batches);
    if (batches != 0) {
      tbb::parallel_for(size_t{0}, batches, [&](size_t b) {
        TaskState& state = states_.local();
        for (size_t w = b * kChunk; w < std::min(wanted.size(), (b + 1) * kChunk); ++w) {
          const SweepChunk& chunk = read[wanted[w].first];
          const SweepChunk::Item& item = chunk.items[wanted[w].second];
          decode(decoded[b], listing.ids[item.index],
                 std::string_view(chunk.raw).substr(item.raw_first, item.raw_size), state.decoded);
        }
      });
    }
    for (Batch& batch : decoded) join(batch);
    begin = end;
  }
}

void ReadAhead::decode_late(const Listing& listing, Reach& reach,
                            const std::vector<uint32_t>& late) {
  std::vector<uint64_t> places(listing.size(), kNowhere);
  for (uint32_t i : late) {
    places[i] = listing.places[i];
    // Not at the front of a pack (loose, or further in): the search reads it on its own.
    if (places[i] == kNowhere) reach.read_listed(i);
  }
  auto items = in_pack_order(places, [](uint32_t) { return true; });
  for (size_t begin = 0; begin < items.size();) {
    size_t end = wave_end(items, begin, wave_bytes_, [](uint32_t) { return false; });
    size_t batches = (end - begin + kChunk - 1) / kChunk;
    std::vector<Batch> decoded(batches);
    std::vector<uint8_t> unread(end - begin, 0);
    tbb::parallel_for(size_t{0}, batches, [&](size_t b) {
      TaskState& state = states_.local();
      for (size_t k = begin + b * kChunk; k < std::min(end, begin + (b + 1) * kChunk); ++k) {
        if (packs_.read_whole_commit(location_of(items[k].first), state.inflater, state.raw))
          decode(decoded[b], listing.ids[items[k].second], state.raw, state.decoded);
        else
          unread[k - begin] = 1;
      }
    });
    drop_wave(packs_, items, begin, end);
    for (size_t k = begin; k < end; ++k)
      if (unread[k - begin]) reach.read_listed(items[k].second);
    for (Batch& batch : decoded) {
      for (const Record& r : batch.records)
        if (!reach.cut(r.id))
          for (uint32_t k = 0; k < r.parent_count; ++k)
            reach.reach_id(batch.parents[r.parent_first + k]);
      join(batch);
    }
    begin = end;
  }
}

void ReadAhead::index() {
  std::vector<Record>& sorted = out_.sorted_;
  tbb::parallel_sort(sorted.begin(), sorted.end(),
                     [](const Record& a, const Record& b) { return id_less(a.id, b.id); });
  out_.fanout_ =
      fanout_of([&](size_t i) -> const ObjectId& { return sorted[i].id; }, sorted.size());
  // The parents as positions where every one has its record: the walk then follows them
  // without a search.
  std::vector<uint32_t>& refs = out_.parent_refs_;
  refs.resize(parents_.size());
  tbb::parallel_for(tbb::blocked_range<size_t>(0, parents_.size()), [&](const auto& range) {
    for (size_t j = range.begin(); j < range.end(); ++j) refs[j] = out_.position(parents_[j]);
  });
  for (Record& r : sorted) {
    auto first = refs.begin() + r.parent_first;
    r.parent_refs =
        std::all_of(first, first + r.parent_count, [](uint32_t p) { return p != kNone; });
    if (r.parent_refs) continue;
    auto ids = parents_.begin() + r.parent_first;
    r.parent_first = static_cast<uint32_t>(out_.parents_.size());
    out_.parents_.insert(out_.parents_.end(), ids, ids + r.parent_count);
  }
  parents_ = {};
}

CommitRecords CommitRecords::read_ahead(const PackFiles& packs, const CommitGraph* graph,
                                        const Mailmap& mailmap, const ObjectId& head,
                                        const std::unordered_set<ObjectId, ObjectIdHash>& shallow,
                                        const ReadCommit& read_one, uint64_t wave_bytes) {
  // The calling thread takes no task of the pool's other work (the language statistics run on
  // it at the same time) while it waits for the read-ahead's: each of its waits would otherwise
  // last as long as the task it took.
  return tbb::this_task_arena::isolate(
      [&] { return read_isolated(packs, graph, mailmap, head, shallow, read_one, wave_bytes); });
}

CommitRecords CommitRecords::read_isolated(
    const PackFiles& packs, const CommitGraph* graph, const Mailmap& mailmap, const ObjectId& head,
    const std::unordered_set<ObjectId, ObjectIdHash>& shallow, const ReadCommit& read_one,
    uint64_t wave_bytes) {
  CommitRecords out;
  ReadAhead bulk(out, packs, mailmap, wave_bytes);
  {
    Listing listing = Listing::of(packs, graph);
    DecodedCommit aside;
    std::vector<ObjectId> aside_parents;
    Reach reach(listing, graph, shallow, [&](const ObjectId& id) -> const std::vector<ObjectId>* {
      if (out.find(id) != nullptr || !read_one(id, aside)) return nullptr;
      aside_parents = aside.parents;
      out.add(id, std::move(aside));
      return &aside_parents;
    });
    reach.reach_id(head);
    bulk.sweep(listing, reach);
    // What the sweep met before anything reached it (where the pack's order is not the
    // walk's), until nothing more is found.
    while (true) {
      std::vector<uint32_t> late = reach.take_ahead();
      if (late.empty()) break;
      bulk.decode_late(listing, reach, late);
    }
    // Only the start reads the graph, and most of it once.
    if (graph != nullptr) graph->drop_pages();
  }
  bulk.index();
  return out;
}

void CommitRecords::fill(Record& r, DecodedCommit& decoded, std::vector<uint32_t>& identity_refs,
                         const std::function<uint32_t(AuthorIdentity)>& number) {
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
  if (at != kNone) return &sorted_[at];
  auto later = later_index_.find(id);
  return later == later_index_.end() ? nullptr : later->second;
}

void CommitRecords::parents(const Record& r, std::vector<ObjectId>& ids,
                            std::vector<const Record*>& records) const {
  ids.clear();
  records.clear();
  if (r.parent_refs) {
    for (uint32_t k = 0; k < r.parent_count; ++k) {
      const Record& parent = sorted_[parent_refs_[r.parent_first + k]];
      ids.push_back(parent.id);
      records.push_back(&parent);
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
