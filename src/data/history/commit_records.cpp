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
// The commits are decoded in waves of this much pack data, in pack order, each wave's pages
// given back before the next: the peak holds one wave of the pack, not all its commits.
constexpr uint64_t kWaveBytes = uint64_t{4} << 20;

// What one task decoded: the records it filled, their parents and their identities, numbered
// within the task.
struct ChunkResult {
  std::vector<uint32_t> records;
  std::vector<ObjectId> parents;
  std::vector<uint32_t> identity_refs;
  std::vector<AuthorIdentity> identities;
};

struct TaskState {
  Inflater inflater;
  std::string raw;
  DecodedCommit decoded;
  std::unordered_map<AuthorIdentity, uint32_t, AuthorIdentityHash> local;
};

// The digest a record without its parents keeps of them: the count and the ids mixed eight
// bytes at a time (the walk computes it again for every graph commit, on its own thread).
uint64_t digest_of(std::span<const ObjectId> parents) {
  auto mix = [](uint64_t x) {
    x ^= x >> 32;
    x *= 0xd6e8feb86659fd93ULL;
    return x ^ (x >> 32);
  };
  uint64_t h = mix(parents.size() + 0x9e3779b97f4a7c15ULL);
  for (const ObjectId& id : parents) {
    uint64_t a = 0, b = 0;
    uint32_t c = 0;
    std::memcpy(&a, id.bytes.data(), 8);
    std::memcpy(&b, id.bytes.data() + 8, 8);
    std::memcpy(&c, id.bytes.data() + 16, 4);
    h = mix(mix(mix(h ^ a) ^ b) ^ c);
  }
  return h;
}

uint32_t first_two(const ObjectId& id) { return uint32_t(id.bytes[0]) << 8 | id.bytes[1]; }

// A pack location in 8 bytes (pack number over a 48-bit offset): the read-ahead keeps one per
// commit, and a million of them as optional<Location> took 24 MiB.
constexpr uint64_t kNowhere = UINT64_MAX;
uint64_t place_of(const PackFiles::Location& at) { return uint64_t{at.pack} << 48 | at.offset; }
PackFiles::Location location_of(uint64_t place) {
  return PackFiles::Location{static_cast<uint32_t>(place >> 48), place & ((uint64_t{1} << 48) - 1)};
}

bool id_less(const ObjectId& a, const ObjectId& b) {
  return std::memcmp(a.bytes.data(), b.bytes.data(), GIT_OID_RAWSZ) < 0;
}

}  // namespace

uint32_t CommitRecords::intern(AuthorIdentity identity) {
  auto [it, added] =
      identity_index_.try_emplace(std::move(identity), static_cast<uint32_t>(identities_.size()));
  if (added) identities_.push_back(it->first);
  return it->second;
}

void CommitRecords::fill(Record& r, DecodedCommit& decoded, bool keep_parents,
                         std::vector<ObjectId>& parents, std::vector<uint32_t>& identity_refs,
                         const std::function<uint32_t(AuthorIdentity)>& number) {
  r.state = State::Decoded;
  r.placeable = decoded.placeable;
  r.has_author = decoded.has_author;
  r.time = decoded.time;
  r.parents_kept = keep_parents;
  if (keep_parents) {
    r.parent_first = static_cast<uint32_t>(parents.size());
    r.parent_count = static_cast<uint32_t>(decoded.parents.size());
    parents.insert(parents.end(), decoded.parents.begin(), decoded.parents.end());
  } else {
    uint64_t digest = digest_of(decoded.parents);
    r.parent_first = static_cast<uint32_t>(digest >> 32);
    r.parent_count = static_cast<uint32_t>(digest);
  }
  r.identity_first = static_cast<uint32_t>(identity_refs.size());
  r.identity_count = static_cast<uint32_t>(decoded.identities.size());
  for (AuthorIdentity& identity : decoded.identities)
    identity_refs.push_back(number(std::move(identity)));
}

CommitRecords CommitRecords::read_ahead(const PackFiles& packs, const CommitGraph* graph,
                                        const Mailmap& mailmap) {
  CommitRecords out;
  std::vector<std::pair<ObjectId, PackFiles::Location>> leading = packs.leading_entries();
  auto by_id = [](const auto& a, const auto& b) { return id_less(a.first, b.first); };
  if (!std::is_sorted(leading.begin(), leading.end(), by_id))
    tbb::parallel_sort(leading.begin(), leading.end(), by_id);

  // The records to fill, by id, with where each commit lies in the packs (if it does): the
  // graph's commits and the commits at the front of the packs, so that the commits written
  // after the graph are decoded ahead as well.
  std::vector<uint64_t> locations;  // kNowhere: not stored whole at the front of a pack
  std::vector<Record> listed;
  if (graph != nullptr) {
    listed.resize(graph->size());
    for (uint32_t pos = 0; pos < graph->size(); ++pos) {
      listed[pos].id = graph->id(pos);
      listed[pos].graph_pos = pos;
    }
    auto records_by_id = [](const Record& a, const Record& b) { return id_less(a.id, b.id); };
    if (!std::is_sorted(listed.begin(), listed.end(), records_by_id))
      tbb::parallel_sort(listed.begin(), listed.end(), records_by_id);
  }
  out.sorted_.reserve(listed.size() + leading.size());
  locations.reserve(listed.size() + leading.size());
  for (size_t i = 0, k = 0; i < listed.size() || k < leading.size();) {
    if (k == leading.size() || (i < listed.size() && id_less(listed[i].id, leading[k].first))) {
      out.sorted_.push_back(listed[i++]);
      locations.push_back(kNowhere);
    } else if (i == listed.size() || id_less(leading[k].first, listed[i].id)) {
      Record r;
      r.id = leading[k].first;
      out.sorted_.push_back(r);
      locations.push_back(place_of(leading[k++].second));
    } else {
      out.sorted_.push_back(listed[i++]);
      locations.push_back(place_of(leading[k++].second));
    }
  }
  listed = {};
  leading = {};
  // A commit in two packs, or twice in a chain, is listed once.
  size_t kept = 0;
  for (size_t i = 0; i < out.sorted_.size(); ++i) {
    if (kept > 0 && out.sorted_[kept - 1].id == out.sorted_[i].id) {
      if (locations[kept - 1] == kNowhere) locations[kept - 1] = locations[i];
      continue;
    }
    out.sorted_[kept] = out.sorted_[i];
    locations[kept++] = locations[i];
  }
  out.sorted_.resize(kept);
  locations.resize(kept);

  // Pack order, cut into waves.
  std::vector<uint32_t> order;
  for (uint32_t i = 0; i < out.sorted_.size(); ++i)
    if (locations[i] != kNowhere) order.push_back(i);
  auto by_place = [&](uint32_t a, uint32_t b) { return locations[a] < locations[b]; };
  tbb::parallel_sort(order.begin(), order.end(), by_place);

  tbb::enumerable_thread_specific<TaskState> states;
  for (size_t wave_begin = 0; wave_begin < order.size();) {
    const PackFiles::Location start = location_of(locations[order[wave_begin]]);
    size_t wave_end = wave_begin;
    while (wave_end < order.size()) {
      const PackFiles::Location at = location_of(locations[order[wave_end]]);
      if (at.pack != start.pack || at.offset - start.offset >= kWaveBytes) break;
      ++wave_end;
    }
    size_t chunks = (wave_end - wave_begin + kChunk - 1) / kChunk;
    std::vector<ChunkResult> results(chunks);
    tbb::parallel_for(size_t{0}, chunks, [&](size_t c) {
      TaskState& state = states.local();
      state.local.clear();
      ChunkResult& result = results[c];
      size_t end = std::min(wave_end, wave_begin + (c + 1) * kChunk);
      for (size_t k = wave_begin + c * kChunk; k < end; ++k) {
        uint32_t index = order[k];
        Record& r = out.sorted_[index];
        if (!packs.read_whole_commit(location_of(locations[index]), state.inflater, state.raw))
          continue;
        decode_commit(state.raw, mailmap, state.decoded);
        result.records.push_back(index);
        bool keep_parents = r.graph_pos == kNoPosition;
        fill(r, state.decoded, keep_parents, result.parents, result.identity_refs,
             [&](AuthorIdentity identity) {
               auto [it, added] = state.local.try_emplace(
                   std::move(identity), static_cast<uint32_t>(result.identities.size()));
               if (added) result.identities.push_back(it->first);
               return it->second;
             });
      }
    });
    const PackFiles::Location last = location_of(locations[order[wave_end - 1]]);
    // The last commit's data may run past its start: keep its page for the next wave.
    packs.drop(start.pack, start.offset, last.offset);

    // Join the wave's runs: positions become global, identities numbered once for all.
    for (ChunkResult& result : results) {
      uint32_t parent_base = static_cast<uint32_t>(out.parents_.size());
      uint32_t ref_base = static_cast<uint32_t>(out.identity_refs_.size());
      out.parents_.insert(out.parents_.end(), result.parents.begin(), result.parents.end());
      std::vector<uint32_t> global(result.identities.size());
      for (size_t k = 0; k < result.identities.size(); ++k)
        global[k] = out.intern(std::move(result.identities[k]));
      for (uint32_t ref : result.identity_refs) out.identity_refs_.push_back(global[ref]);
      for (uint32_t index : result.records) {
        if (out.sorted_[index].parents_kept) out.sorted_[index].parent_first += parent_base;
        out.sorted_[index].identity_first += ref_base;
      }
      result = ChunkResult{};
    }
    wave_begin = wave_end;
  }

  out.fanout_.assign(65537, 0);
  for (const Record& r : out.sorted_) ++out.fanout_[first_two(r.id) + 1];
  for (size_t k = 1; k < out.fanout_.size(); ++k) out.fanout_[k] += out.fanout_[k - 1];
  if (graph != nullptr) {
    // A commit listed twice (in two layers of a chain) was kept once: both positions lead to it.
    out.by_graph_pos_.resize(graph->size());
    for (uint32_t pos = 0; pos < graph->size(); ++pos) {
      ObjectId id = graph->id(pos);
      uint32_t key = first_two(id);
      auto lo = out.sorted_.begin() + out.fanout_[key];
      auto hi = out.sorted_.begin() + out.fanout_[key + 1];
      auto at = std::lower_bound(
          lo, hi, id, [](const Record& r, const ObjectId& x) { return id_less(r.id, x); });
      if (at == hi || at->id != id) fault("a graph commit missing from the records");
      out.by_graph_pos_[pos] = static_cast<uint32_t>(at - out.sorted_.begin());
    }
  }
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
    if (at != hi && at->id == id && at->state == State::Decoded) return &*at;
  }
  auto later = later_index_.find(id);
  return later == later_index_.end() ? nullptr : later->second;
}

bool CommitRecords::digest_matches(const Record& r, std::span<const ObjectId> parents) {
  uint64_t digest = digest_of(parents);
  return r.parent_first == static_cast<uint32_t>(digest >> 32) &&
         r.parent_count == static_cast<uint32_t>(digest);
}

void CommitRecords::keep_parents(const Record& r, std::span<const ObjectId> parents) {
  Record& record = const_cast<Record&>(r);
  record.parents_kept = true;
  record.parent_first = static_cast<uint32_t>(parents_.size());
  record.parent_count = static_cast<uint32_t>(parents.size());
  parents_.insert(parents_.end(), parents.begin(), parents.end());
}

const CommitRecords::Record& CommitRecords::add(const ObjectId& id, DecodedCommit decoded) {
  auto record = std::make_unique<Record>();
  record->id = id;
  fill(*record, decoded, true, parents_, identity_refs_,
       [this](AuthorIdentity identity) { return intern(std::move(identity)); });
  const Record& added = *record;
  if (!later_index_.emplace(id, &added).second) fault("commit recorded twice");
  later_.push_back(std::move(record));
  return added;
}

}  // namespace rg::git
