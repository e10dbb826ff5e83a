/*
 * Walks the history from HEAD, newest commit first, and credits each kept commit to its author and
 * co-authors. The walk holds a heap of commits reached but not yet yielded: taking one out reaches
 * its parents, which are parsed and pushed in turn. A single hash table serves as the walk's seen
 * set and as its record of parents, and is handed over in the summary once the walk has ended. Ids
 * of credited commits go out through the sender while the walk is still running, so a receiver can
 * work alongside it.
 */
#include "data/git/traversal.h"

#include <algorithm>
#include <unordered_set>

#include "data/git/commit_header.h"
#include "data/git/mailmap.h"
#include "data/git/object_reader.h"
#include "data/git/trailers.h"
#include "util/file_read.h"
#include "util/user_regex.h"
#include "util/utf8.h"

namespace rg::git {

size_t AuthorIdentityHash::operator()(const AuthorIdentity& a) const noexcept {
  size_t h = std::hash<std::string>()(a.name);
  // The shifts make name and email count differently; with a plain xor, an identity whose name
  // equals its email would hash to 0 whatever the text.
  return h ^ (std::hash<std::string>()(a.email) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
}

// Linear probing: starts at the hashed slot and steps on, wrapping at the end, until the id or an
// unused slot turns up. It terminates because add() keeps at least half of the slots unused.
const ParentMap::Slot* ParentMap::find(const ObjectId& commit) const {
  if (slots_.empty()) return nullptr;
  size_t mask = slots_.size() - 1;
  for (size_t i = ObjectIdHash()(commit) & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (!slot.used) return nullptr;
    if (slot.id == commit) return &slot;
  }
}

void ParentMap::grow() {
  std::vector<Slot> old = std::move(slots_);
  // The size stays a power of two (1024, 2048, ...), which `& mask` relies on in place of a
  // modulo.
  slots_.assign(old.empty() ? 1024 : old.size() * 2, Slot{});
  size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (!slot.used) continue;
    // A slot's position depends on the mask, so entries are placed afresh rather than copied
    // across.
    size_t i = ObjectIdHash()(slot.id) & mask;
    while (slots_[i].used) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

bool ParentMap::add(const ObjectId& commit, std::span<const ObjectId> parents) {
  // Keeps the table at most half full: with 1024 slots, the 513th commit gives 2 * 513 = 1026 and
  // doubles it first. An empty table grows here too, so the mask below is valid.
  if (2 * (size_ + 1) > slots_.size()) grow();
  size_t mask = slots_.size() - 1;
  size_t i = ObjectIdHash()(commit) & mask;
  for (; slots_[i].used; i = (i + 1) & mask)
    if (slots_[i].id == commit) return false;
  // The slot stores an offset into the shared `parents_` array, not a pointer, so it stays right
  // when that array reallocates.
  slots_[i] = Slot{commit, static_cast<uint32_t>(parents_.size()),
                   static_cast<uint32_t>(parents.size()), true};
  parents_.insert(parents_.end(), parents.begin(), parents.end());
  ++size_;
  return true;
}

// No value means the commit is unknown; an empty span means it is known to have no recorded
// parents. The span points into `parents_`, so a later add() may invalidate it.
std::optional<std::span<const ObjectId>> ParentMap::parents_of(const ObjectId& commit) const {
  const Slot* slot = find(commit);
  if (slot == nullptr) return std::nullopt;
  return std::span<const ObjectId>(parents_.data() + slot->first, slot->count);
}

namespace {

Error parse_failed() { return Error("object parsing failed"); }

// A commit reached but not yet yielded; holds its object data until it is.
struct Pending {
  int64_t time = 0;
  uint64_t order = 0;  // order of reaching, to break ties like a FIFO
  ObjectId id;
  RawObject object;
  std::vector<ObjectId> parents;
};

// Newest first; among equal times the one reached first.
bool later_in_walk(const Pending& a, const Pending& b) {
  // True means `a` is yielded after `b`, which puts the next commit at the top of the heap. Of two
  // commits at time 100 with orders 1 and 2, order 1 comes out first.
  if (a.time != b.time) return a.time < b.time;
  return a.order > b.order;
}

std::unordered_set<ObjectId, ObjectIdHash> read_shallow(git_repository* repo) {
  std::unordered_set<ObjectId, ObjectIdHash> shallow;
  Result<std::string> text =
      read_regular_file(std::filesystem::path(git_repository_commondir(repo)) / "shallow");
  // A repository that is not shallow has no such file, so a failed read means no boundaries.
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

}  // namespace

struct HistoryWalk::State {
  explicit State(git_repository* repo) : reader(repo, false) {}

  ObjectReader reader;                                 // each commit is read once: nothing to cache
  ParentMap reached_parents;                           // every commit reached: the walk's seen set
  std::unordered_set<ObjectId, ObjectIdHash> shallow;  // commits whose parents are cut off
  std::vector<Pending> heap;                           // a max-heap under later_in_walk
  Pending current;                                     // the commit last yielded
  uint64_t reached = 0;

  // Reads and parses a commit the first time it is met, then records its parents and pushes it on
  // the heap; later calls for the same id do nothing. A missing object, one that is not a commit
  // or a malformed header fails the walk.
  Status reach(const ObjectId& id) {
    if (reached_parents.contains(id)) return Ok{};
    RG_TRY(std::optional<RawObject> object, reader.read(id));
    if (!object) return object_not_found(id);
    if (object->type != GIT_OBJECT_COMMIT) return parse_failed();
    Pending p;
    p.object = std::move(*object);
    p.id = id;
    p.order = reached++;
    bool cut = shallow.count(id) != 0;
    CommitHeader header(p.object.data);
    bool has_tree = false, has_time = false;
    while (std::optional<CommitHeader::Field> field = header.next()) {
      if (field->name == "tree") {
        has_tree = true;
      } else if (field->name == "parent") {
        std::optional<ObjectId> parent = parse_hex_id(field->value);
        if (!parent) return parse_failed();
        // Parents of a shallow boundary must still parse but are not recorded, so the walk never
        // tries to read objects the clone lacks.
        if (!cut) p.parents.push_back(*parent);
      } else if (field->name == "committer") {
        std::optional<int64_t> time = signature_time(field->value);
        if (!time) return parse_failed();
        p.time = *time;
        has_time = true;
        break;  // nothing after the committer matters to the walk
      }
    }
    if (!has_tree || !has_time) return parse_failed();
    reached_parents.add(id, p.parents);
    heap.push_back(std::move(p));
    std::push_heap(heap.begin(), heap.end(), later_in_walk);
    return Ok{};
  }
};

HistoryWalk::HistoryWalk(std::unique_ptr<State> state, ObjectId head)
    : state_(std::move(state)), head_(head) {}
HistoryWalk::HistoryWalk(HistoryWalk&&) noexcept = default;
HistoryWalk& HistoryWalk::operator=(HistoryWalk&&) noexcept = default;
HistoryWalk::~HistoryWalk() = default;

Result<HistoryWalk> HistoryWalk::start(git_repository* repo) {
  git_reference* ref_raw = nullptr;
  RG_TRY_STATUS(check(git_repository_head(&ref_raw, repo)));
  Ptr<git_reference> head_ref(ref_raw);
  git_object* commit_raw = nullptr;
  RG_TRY_STATUS(check(git_reference_peel(&commit_raw, head_ref.get(), GIT_OBJECT_COMMIT)));
  Ptr<git_object> commit(commit_raw);
  ObjectId head = ObjectId::from(*git_object_id(commit.get()));

  auto state = std::make_unique<State>(repo);
  state->shallow = read_shallow(repo);
  // `shallow` must be filled before this call, since HEAD itself may be a boundary.
  RG_TRY_STATUS(state->reach(head));
  return HistoryWalk(std::move(state), head);
}

// Call this after the walk is over: it takes away the seen set that reach() depends on.
ParentMap HistoryWalk::take_parents() && { return std::move(state_->reached_parents); }

Result<std::optional<HistoryWalk::Step>> HistoryWalk::next() {
  State& s = *state_;
  if (s.heap.empty()) return std::optional<Step>();
  std::pop_heap(s.heap.begin(), s.heap.end(), later_in_walk);
  // Kept in the state so that the commit's object data outlives this call; the next call replaces
  // it.
  s.current = std::move(s.heap.back());
  s.heap.pop_back();
  // Parents enter the heap only now, so a parent never precedes the first child that reached it,
  // even when its date is newer. If one cannot be read, this commit is not yielded either.
  for (const ObjectId& parent : s.current.parents) RG_TRY_STATUS(s.reach(parent));
  return std::optional<Step>(
      Step{s.current.id, s.current.parents, s.current.time, s.current.object.data});
}

namespace {

// The identities a commit is credited to: its author, then its co-authors, each once, minus
// those whose name matches ignore_author.
class IdentitySelection {
 public:
  explicit IdentitySelection(const UserRegex* ignore) : ignore_(ignore) {}

  void clear() {
    selected_.clear();
    seen_.clear();
  }

  Status offer(AuthorIdentity identity) {
    if (ignore_ != nullptr) {
      RG_TRY(bool ignored, ignore_->is_match(utf8_lossy(identity.name))
                               .context("Failed to match the `ignore-author` pattern"));
      if (ignored) return Ok{};
    }
    // A few identities are searched in place; a commit with very many co-authors gets a set, so
    // crediting it stays linear in their number.
    if (selected_.size() < kSearchedInPlace) {
      if (std::find(selected_.begin(), selected_.end(), identity) != selected_.end()) return Ok{};
    } else {
      // The set is empty until 16 identities are selected; the next offer copies those in before
      // testing the new one. clear() must empty it too, or the next commit would be checked
      // against this one's identities.
      if (seen_.empty()) seen_.insert(selected_.begin(), selected_.end());
      if (!seen_.insert(identity).second) return Ok{};
    }
    selected_.push_back(std::move(identity));
    return Ok{};
  }

  std::vector<AuthorIdentity>& selected() { return selected_; }

 private:
  static constexpr size_t kSearchedInPlace = 16;

  const UserRegex* ignore_;
  std::vector<AuthorIdentity> selected_;
  std::unordered_set<AuthorIdentity, AuthorIdentityHash> seen_;  // used past kSearchedInPlace
};

}  // namespace

Result<CommitSummary> walk_commits(HistoryWalk walk, const Mailmap& mailmap,
                                   const WalkOptions& options, CommitSender& sender) {
  CommitSummary summary;
  summary.head = walk.head();
  IdentitySelection selection(options.ignore_author);
  for (;;) {
    RG_TRY(std::optional<HistoryWalk::Step> step, walk.next());
    if (!step) break;
    // A skipped merge's parents were already reached by next(), so the history behind it is still
    // walked.
    if (options.no_merges && step->parents.size() > 1) continue;

    CommitHeader header(step->raw);
    std::optional<std::string_view> author;
    while (std::optional<CommitHeader::Field> field = header.next()) {
      if (field->name == "author") {
        author = field->value;
        break;
      }
    }
    std::string_view name, email;
    if (!author || !signature_identity(*author, name, email)) return parse_failed();
    // The message follows the last header field, so the remaining fields are read through before
    // message() is called.
    while (header.next()) {
    }

    selection.clear();
    AuthorIdentity identity;
    mailmap.resolve(name, email, identity.name, identity.email);
    RG_TRY_STATUS(selection.offer(std::move(identity)));
    CoAuthors co_authors(header.message(), mailmap);
    while (std::optional<AuthorIdentity> co_author = co_authors.next())
      RG_TRY_STATUS(selection.offer(std::move(*co_author)));
    // A commit whose identities are all ignored adds nothing to the counts or times and is not
    // sent.
    if (selection.selected().empty()) continue;

    for (AuthorIdentity& selected : selection.selected())
      ++summary.author_counts[std::move(selected)];
    // The walk runs from newest to oldest, so the first credited commit gives the last change, and
    // the first-commit time is overwritten until the final one.
    if (summary.commit_times.empty()) summary.last_change_time = step->commit_time;
    summary.first_commit_time = step->commit_time;
    summary.commit_times.push_back(step->commit_time);
    // Fails once the receiving side is gone, which ends the walk with that error.
    RG_TRY_STATUS(sender.send(step->id));
    ++summary.total_number_of_commits;
  }
  summary.total_number_of_authors = summary.author_counts.size();
  summary.parents = std::move(walk).take_parents();
  return summary;
}

}  // namespace rg::git
