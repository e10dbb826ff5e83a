/*
 * Walks the commits HEAD reaches by committer time and counts them per author. Starting a walk
 * resolves HEAD, reads the shallow set, decodes commits ahead into records and queues HEAD; each
 * next() pops the newest queued commit, queues its parents and yields it. walk_commits drives that
 * loop, filters out merges and ignored people, sends the counted ids on and fills the summary. The
 * records and the shallow set have one owner at a time: first the walk, then the ParentMap, so
 * identities must be read before the parents are taken.
 */
#include "data/history/traversal.h"

#include <algorithm>
#include <unordered_set>

#include "data/history/commit_graph.h"
#include "data/history/commit_header.h"
#include "data/history/commit_records.h"
#include "data/history/mailmap.h"
#include "data/history/peel.h"
#include "data/objects/config_snapshot.h"
#include "data/objects/object_reader.h"
#include "util/file_read.h"
#include "util/user_regex.h"
#include "util/utf8.h"

namespace rg::git {

size_t AuthorIdentityHash::operator()(const AuthorIdentity& a) const noexcept {
  size_t h = std::hash<std::string>()(a.name);
  // The e-mail's hash is mixed with shifts of the name's; a plain XOR would give 0 for every
  // identity whose name equals its e-mail.
  return h ^ (std::hash<std::string>()(a.email) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
}

// What the walk knows of each commit, kept after it for the counts over the same history.
struct ParentMap::Sources {
  CommitRecords records;
  std::unordered_set<ObjectId, ObjectIdHash> shallow;         // commits whose parents are cut off
  // Mutable because the const lookups of ParentMap overwrite it; two threads must not query one
  // map at once.
  mutable std::vector<const CommitRecords::Record*> scratch;  // one thread reads a map

  // The parents the walk follows from `record`: none for a shallow boundary, else its object's.
  void parents(const CommitRecords::Record& record, std::vector<ObjectId>& out,
               std::vector<const CommitRecords::Record*>& found) const {
    if (!shallow.empty() && shallow.count(record.id) != 0) {
      // Both vectors are reused by the callers, so entries of an earlier commit must go.
      out.clear();
      found.clear();
      return;
    }
    records.parents(record, out, found);
  }
};

// The special members are defined here because Sources is incomplete in the header, and unique_ptr
// needs the full type to destroy it.
ParentMap::ParentMap() = default;
ParentMap::ParentMap(std::unique_ptr<Sources> sources, size_t reached)
    : sources_(std::move(sources)), reached_(reached) {}
ParentMap::ParentMap(ParentMap&&) noexcept = default;
ParentMap& ParentMap::operator=(ParentMap&&) noexcept = default;
ParentMap::~ParentMap() = default;

bool ParentMap::parents_of(const ObjectId& commit, std::vector<ObjectId>& out) const {
  const CommitRecords::Record* record = sources_ ? sources_->records.find(commit) : nullptr;
  // A record alone is not enough: the read-ahead may have decoded a commit the walk never got to.
  // `out` is left as it was on false.
  if (record == nullptr || !record->reached) return false;
  sources_->parents(*record, out, sources_->scratch);
  return true;
}

bool ParentMap::recorded_parents_of(const ObjectId& commit, std::vector<ObjectId>& out) const {
  const CommitRecords::Record* record = sources_ ? sources_->records.find(commit) : nullptr;
  if (record == nullptr || !record->placeable) return false;
  sources_->parents(*record, out, sources_->scratch);
  return true;
}

namespace {

Error parse_failed() { return Error("object parsing failed"); }

// A commit reached but not yet yielded.
struct Pending {
  int64_t time = 0;
  uint64_t order = 0;  // order of reaching, to break ties like a FIFO
  ObjectId id;
  // Held across later reach() calls, so records must keep their addresses while others are added.
  const CommitRecords::Record* record = nullptr;
};

// Newest first; among equal times the one reached first.
bool later_in_walk(const Pending& a, const Pending& b) {
  // The standard heap puts the greatest element in front, so "less" here means "yielded later".
  // With equal times, order 1 is popped before order 2.
  if (a.time != b.time) return a.time < b.time;
  return a.order > b.order;
}

std::unordered_set<ObjectId, ObjectIdHash> read_shallow(git_repository* repo) {
  std::unordered_set<ObjectId, ObjectIdHash> shallow;
  Result<std::string> text =
      read_regular_file(std::filesystem::path(git_repository_commondir(repo)) / "shallow");
  // No readable file means no cut-off commits, not a failure. Lines below that are not ids are
  // skipped.
  if (!text.ok()) return shallow;
  std::string_view rest = *text;
  while (!rest.empty()) {
    size_t eol = rest.find('\n');
    std::string_view line = rest.substr(0, eol);
    rest.remove_prefix(eol == std::string_view::npos ? rest.size() : eol + 1);
    if (std::optional<ObjectId> id = parse_hex_id(line)) shallow.insert(*id);
  }
  return shallow;
}

// `core.commitGraph`, on unless set false.
bool commit_graph_enabled(git_repository* repo) {
  Result<ConfigSnapshot> config = ConfigSnapshot::of(repo);
  return !config.ok() || config->get_bool("core.commitGraph").value_or(true);
}

}  // namespace

struct HistoryWalk::State {
  State(git_repository* repo, const Mailmap& map)
      : packs(PackFiles::open(repo)),
        reader(repo, false, packs),
        mailmap(map),
        known(std::make_unique<ParentMap::Sources>()) {}

  // Must be declared before `reader`, which is built from it: members are initialised in
  // declaration order.
  std::shared_ptr<const PackFiles> packs;
  ObjectReader reader;  // each commit is read once: nothing to cache
  const Mailmap& mailmap;
  // The records and the shallow set; a reached record is the walk's seen set.
  std::unique_ptr<ParentMap::Sources> known;
  std::vector<Pending> heap;  // a max-heap under later_in_walk
  Pending current;            // the commit last yielded
  std::vector<ObjectId> current_parents;
  std::vector<const CommitRecords::Record*> parent_records;  // beside current_parents
  // Numbers the commits as they are reached, and so is also their count for the ParentMap.
  uint64_t reached = 0;
  DecodedCommit decoded;  // scratch for commits read one at a time

  // Leaves its result in `decoded`, which the caller must move out before the next read overwrites
  // it.
  Status read_object(const ObjectId& id) {
    RG_TRY(std::optional<RawObject> object, reader.read(id));
    if (!object) return object_not_found(id);
    if (object->type != GIT_OBJECT_COMMIT) return parse_failed();
    decode_commit(object->data, mailmap, decoded);
    return Ok{};
  }

  // `record`: the commit's record when the caller has it, which spares the search.
  Status reach(const ObjectId& id, const CommitRecords::Record* record = nullptr) {
    CommitRecords& records = known->records;
    if (record == nullptr) record = records.find(id);
    // A commit with several children is reached once per child but queued only the first time;
    // this also keeps its order number the earliest.
    if (record != nullptr && record->reached) return Ok{};
    if (record == nullptr) {
      RG_TRY_STATUS(read_object(id));
      record = &records.add(id, std::move(decoded));
    }
    // Ends the whole walk: the commit is neither marked nor queued.
    if (!record->placeable) return parse_failed();
    records.mark_reached(*record);
    Pending p;
    p.time = record->time;
    p.order = reached++;
    p.id = id;
    p.record = record;
    heap.push_back(p);
    std::push_heap(heap.begin(), heap.end(), later_in_walk);
    return Ok{};
  }
};

HistoryWalk::HistoryWalk(std::unique_ptr<State> state, ObjectId head)
    : state_(std::move(state)), head_(head) {}
HistoryWalk::HistoryWalk(HistoryWalk&&) noexcept = default;
HistoryWalk& HistoryWalk::operator=(HistoryWalk&&) noexcept = default;
HistoryWalk::~HistoryWalk() = default;

Result<HistoryWalk> HistoryWalk::start(git_repository* repo, const Mailmap& mailmap) {
  git_reference* ref_raw = nullptr;
  RG_TRY_STATUS(check(git_repository_head(&ref_raw, repo)));
  Ptr<git_reference> head_ref(ref_raw);
  auto state = std::make_unique<State>(repo, mailmap);
  // Runs before the library peels the reference, so a refusal here keeps the peel from starting.
  RG_TRY_STATUS(guard_peel(state->reader, head_ref.get()));
  git_object* commit_raw = nullptr;
  RG_TRY_STATUS(check(git_reference_peel(&commit_raw, head_ref.get(), GIT_OBJECT_COMMIT)));
  Ptr<git_object> commit(commit_raw);
  ObjectId head = ObjectId::from(*git_object_id(commit.get()));

  ParentMap::Sources& known = *state->known;
  // Must be filled before the read-ahead, which takes the shallow set too.
  known.shallow = read_shallow(repo);
  std::optional<CommitGraph> graph;
  if (commit_graph_enabled(repo))
    graph = CommitGraph::open(std::filesystem::path(git_repository_commondir(repo)) / "objects");
  State& s = *state;
  // Replaces the whole record store, so it must come before the first reach(), whose heap entry
  // points at a record. The callback borrows the state's own reader and `decoded`.
  known.records =
      CommitRecords::read_ahead(*s.packs, graph ? &*graph : nullptr, mailmap, head, known.shallow,
                                [&s](const ObjectId& id, DecodedCommit& out) {
                                  if (!s.read_object(id).ok())
                                    return false;  // the walk reports it when it gets there
                                  out = std::move(s.decoded);
                                  return true;
                                });
  RG_TRY_STATUS(state->reach(head));
  return HistoryWalk(std::move(state), head);
}

// Leaves `known` null in the state, so next(), identity() and identity_count() must not be called
// afterwards.
ParentMap HistoryWalk::take_parents() && {
  return ParentMap(std::move(state_->known), state_->reached);
}

std::shared_ptr<const PackFiles> HistoryWalk::packs() const { return state_->packs; }

const AuthorIdentity& HistoryWalk::identity(uint32_t index) const {
  return state_->known->records.identity(index);
}

size_t HistoryWalk::identity_count() const { return state_->known->records.identity_count(); }

Result<std::optional<HistoryWalk::Step>> HistoryWalk::next() {
  State& s = *state_;
  if (s.heap.empty()) return std::optional<Step>();
  std::pop_heap(s.heap.begin(), s.heap.end(), later_in_walk);
  // Copied out of the heap first, because reaching the parents pushes onto it and may move its
  // storage.
  s.current = s.heap.back();
  s.heap.pop_back();
  const CommitRecords::Record& record = *s.current.record;
  s.known->parents(record, s.current_parents, s.parent_records);
  // Parents are queued before the step is returned, so an unreadable parent fails its child's
  // step. If HEAD has two parents of equal time, the first is reached first and yielded first.
  for (size_t k = 0; k < s.current_parents.size(); ++k)
    RG_TRY_STATUS(s.reach(s.current_parents[k], s.parent_records[k]));
  return std::optional<Step>(Step{s.current.id, s.current_parents, s.current.time,
                                  record.has_author, s.known->records.identities(record)});
}

namespace {

// Whether each identity matches ignore_author, asked once per identity.
class IgnoredIdentities {
 public:
  explicit IgnoredIdentities(const UserRegex* ignore) : ignore_(ignore) {}

  Result<bool> ignored(uint32_t index, const AuthorIdentity& identity) {
    if (ignore_ == nullptr) return false;
    if (index >= known_.size()) known_.resize(index + 1, Unknown);
    // The pattern sees only the name, as mapped by the mailmap, never the e-mail. The answer is
    // kept by index, so a prolific author costs one match.
    if (known_[index] == Unknown) {
      RG_TRY(bool ignored, ignore_->is_match(utf8_lossy(identity.name))
                               .context("Failed to match the `ignore-author` pattern"));
      known_[index] = ignored ? Ignored : Kept;
    }
    return known_[index] == Ignored;
  }

 private:
  enum Known : uint8_t { Unknown, Kept, Ignored };
  const UserRegex* ignore_;
  std::vector<Known> known_;
};

}  // namespace

Result<CommitSummary> walk_commits(HistoryWalk walk, const WalkOptions& options,
                                   CommitSender& sender) {
  CommitSummary summary;
  summary.head = walk.head();
  IgnoredIdentities ignored(options.ignore_author);
  std::vector<uint64_t> counts;       // by identity index
  std::vector<uint64_t> selected_in;  // by identity index: the last commit that selected it
  std::vector<uint32_t> selected;
  // Starts at 1 because 0 in `selected_in` stands for "never selected".
  for (uint64_t commit = 1;; ++commit) {
    RG_TRY(std::optional<HistoryWalk::Step> step, walk.next());
    if (!step) break;
    // The merge's parents are already queued, so the history behind it is still counted. Coming
    // before the author check, this also lets a skipped merge lack an author.
    if (options.no_merges && step->parents.size() > 1) continue;
    if (!step->has_author) return parse_failed();

    // The author, then the co-authors, each once, minus those ignore_author matches.
    selected.clear();
    for (uint32_t index : step->identities) {
      RG_TRY(bool skip, ignored.ignored(index, walk.identity(index)));
      if (skip) continue;
      // Sized afresh when needed, as commits read during the walk can add identities.
      if (index >= selected_in.size()) selected_in.resize(walk.identity_count(), 0);
      // Drops repeats without clearing a set per commit: identities 4, 7, 4 in commit 3 stamp 4
      // and 7 with 3, and the second 4 finds its stamp.
      if (selected_in[index] == commit) continue;
      selected_in[index] = commit;
      selected.push_back(index);
    }
    // A commit whose people are all ignored leaves no trace in times, totals or the sender.
    if (selected.empty()) continue;

    if (counts.size() < walk.identity_count()) counts.resize(walk.identity_count(), 0);
    for (uint32_t index : selected) ++counts[index];
    if (summary.commit_times.empty()) summary.last_change_time = step->commit_time;
    // Overwritten by each counted commit, so the last one stays. This is walk order: with skewed
    // clocks it need not be the smallest time.
    summary.first_commit_time = step->commit_time;
    summary.commit_times.push_back(step->commit_time);
    RG_TRY_STATUS(sender.send(step->id));
    ++summary.total_number_of_commits;
  }
  // Turns indices into identities while the walk still has its records. Zero counts belong to
  // people who were ignored or appear only in skipped commits.
  for (uint32_t index = 0; index < counts.size(); ++index)
    if (counts[index] != 0) summary.author_counts.emplace(walk.identity(index), counts[index]);
  summary.total_number_of_authors = summary.author_counts.size();
  summary.parents = std::move(walk).take_parents();
  return summary;
}

}  // namespace rg::git
