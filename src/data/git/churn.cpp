/*
 * Counts how many commits changed each regular file, on a thread that runs beside the history
 * walk. The walk pushes commit ids into a locked queue through a CommitSender and ends with
 * finish_walk; ChurnWorker::run takes them out through the CommitReceiver, reads each commit and
 * diffs its tree against that of its first parent. Either end marks itself gone when destroyed,
 * which wakes a blocked receive or makes the next send fail. ChurnThread shares a result slot with
 * the thread, so its owner can join for the result or drop it while the thread still runs.
 */
#include "data/git/churn.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <vector>

#include "data/git/commit_header.h"

namespace rg::git {

namespace detail {
// Both ends hold this through a shared_ptr, so it outlives whichever end goes first. The mutex
// guards the queue and both flags, and a flag once false stays false.
struct Channel {
  std::mutex mutex;
  std::condition_variable arrived;
  std::deque<ObjectId> queue;
  bool sender_alive = true;
  bool receiver_alive = true;
};
}  // namespace detail

std::pair<CommitSender, CommitReceiver> make_commit_channel() {
  auto ch = std::make_shared<detail::Channel>();
  return {CommitSender(ch), CommitReceiver(ch)};
}

// The queue has no bound, so sending does not wait for the worker to catch up. An error means the
// receiver is gone, as when the worker stopped early, and the id was not queued.
Status CommitSender::send(const ObjectId& id) {
  if (!ch_) return Error("sending on a closed channel");
  {
    std::lock_guard lock(ch_->mutex);
    if (!ch_->receiver_alive) return Error("sending on a closed channel");
    ch_->queue.push_back(id);
  }
  ch_->arrived.notify_one();
  return Ok{};
}

CommitSender& CommitSender::operator=(CommitSender&& other) noexcept {
  if (this != &other) {
    // The channel held so far moves into a local whose destructor closes it at the end of the
    // block. Overwriting ch_ directly would leave that channel's receiver waiting for a sender
    // that no longer exists.
    CommitSender dropped(std::move(*this));
    ch_ = std::move(other.ch_);
  }
  return *this;
}

CommitSender::~CommitSender() {
  if (!ch_) return;
  {
    std::lock_guard lock(ch_->mutex);
    // Set under the mutex, so a receiver that has tested its condition but is not yet asleep
    // cannot miss the wake-up.
    ch_->sender_alive = false;
  }
  ch_->arrived.notify_one();
}

std::optional<ObjectId> CommitReceiver::receive() {
  if (!ch_) return std::nullopt;
  std::unique_lock lock(ch_->mutex);
  // Ids queued before the sender went are still delivered: with two left, two more calls return
  // them and the third returns nullopt.
  ch_->arrived.wait(lock, [&] { return !ch_->queue.empty() || !ch_->sender_alive; });
  if (ch_->queue.empty()) return std::nullopt;
  ObjectId id = ch_->queue.front();
  ch_->queue.pop_front();
  return id;
}

CommitReceiver& CommitReceiver::operator=(CommitReceiver&& other) noexcept {
  if (this != &other) {
    CommitReceiver dropped(std::move(*this));
    ch_ = std::move(other.ch_);
  }
  return *this;
}

CommitReceiver::~CommitReceiver() {
  if (!ch_) return;
  std::lock_guard lock(ch_->mutex);
  // From here on send fails, and the ids nobody will read are freed now instead of when the sender
  // goes.
  ch_->receiver_alive = false;
  ch_->queue.clear();
}

// The order matters: the total is stored before walk_done, so a worker that sees the flag also
// sees the final total. The channel closes last, so a worker woken by the close finds both already
// set.
void finish_walk(CommitSender sender, WalkProgress& progress, uint64_t ids_sent) {
  progress.total_commits.store(ids_sent, std::memory_order_seq_cst);
  progress.walk_done.store(true, std::memory_order_seq_cst);
  CommitSender closing(std::move(sender));
}

namespace {

constexpr uint32_t kTypeMask = 0170000;
constexpr uint32_t kRegularFile = 0100000;
constexpr uint32_t kTree = 0040000;

// The mask drops the permission bits: 0100755 & 0170000 is 0100000, a regular file, while a
// symbolic link (0120000) or a submodule (0160000) matches neither test.
bool is_regular(uint32_t mode) { return (mode & kTypeMask) == kRegularFile; }
bool is_tree(uint32_t mode) { return (mode & kTypeMask) == kTree; }

const ObjectId kEmptyTree = *parse_hex_id("4b825dc642cb6eb9a060e54bf8d69288fbee4904");

// The view points into the object's own buffer, so it must not be used after the object is freed.
std::string_view raw_data(git_odb_object* object) {
  return {static_cast<const char*>(git_odb_object_data(object)), git_odb_object_size(object)};
}

// The tree id of a commit's header, which comes first.
std::optional<ObjectId> tree_of(std::string_view raw) {
  CommitHeader header(raw);
  std::optional<CommitHeader::Field> first = header.next();
  if (!first || first->name != "tree") return std::nullopt;
  return parse_hex_id(first->value);
}

// The first two parent ids of a header, read in stored order after the tree; a line that does
// not decode ends the search as though no further parent followed.
struct Parents {
  std::optional<ObjectId> first;
  bool merge = false;
};
Parents parents_of(std::string_view raw) {
  Parents out;
  CommitHeader header(raw);
  std::optional<CommitHeader::Field> field = header.next();
  if (!field || field->name != "tree" || !parse_hex_id(field->value)) return out;
  field = header.next();
  if (!field || field->name != "parent") return out;
  out.first = parse_hex_id(field->value);
  if (!out.first) return out;
  field = header.next();
  // A third or later parent changes nothing, so reading stops at the second.
  out.merge = field && field->name == "parent" && parse_hex_id(field->value);
  return out;
}

// A top-level tree: nullptr (the empty tree) for kEmptyTree, nullopt when it is absent or is
// not a tree.
Result<std::optional<Ptr<git_tree>>> lookup_top_tree(git_repository* repo, const ObjectId& id) {
  // Answered without a lookup, since a repository need not store the empty tree.
  if (id == kEmptyTree) return std::optional<Ptr<git_tree>>(Ptr<git_tree>());
  git_tree* raw = nullptr;
  git_oid oid = id.oid();
  int rc = git_tree_lookup(&raw, repo, &oid);
  if (rc == GIT_ENOTFOUND) return std::optional<Ptr<git_tree>>();
  RG_TRY_STATUS(check(rc));
  return std::optional<Ptr<git_tree>>(Ptr<git_tree>(raw));
}

// A subtree met during the diff: absent or undecodable fails the whole diff.
Result<Ptr<git_tree>> lookup_subtree(git_repository* repo, const git_oid& oid) {
  git_tree* raw = nullptr;
  int rc = git_tree_lookup(&raw, repo, &oid);
  // Not found is checked against the object database: an id that exists there is present but
  // unusable as a tree, which is reported as a decoding failure and not as a missing object.
  if (rc == GIT_ENOTFOUND) {
    git_odb* odb = nullptr;
    bool exists = false;
    if (git_repository_odb(&odb, repo) == 0) {
      exists = git_odb_exists(odb, &oid) != 0;
      git_odb_free(odb);
    }
    if (!exists) return object_not_found(ObjectId::from(oid));
    return Error("A tree could not be decoded during traversal");
  }
  if (rc < 0) {
    const git_error* e = git_error_last();
    if (e != nullptr && (e->klass == GIT_ERROR_TREE || e->klass == GIT_ERROR_OBJECT))
      return Error("A tree could not be decoded during traversal");
    return last_error();
  }
  return Ptr<git_tree>(raw);
}

// Git's tree order: a tree's name sorts as though it ended with "/".
int compare_entries(const git_tree_entry* a, const git_tree_entry* b) {
  const char* na = git_tree_entry_name(a);
  const char* nb = git_tree_entry_name(b);
  size_t la = std::strlen(na), lb = std::strlen(nb);
  size_t n = la < lb ? la : lb;
  int r = std::memcmp(na, nb, n);
  if (r != 0) return r;
  // With the common part equal, the next character decides. File "foo.c" against tree "foo"
  // compares '.' (46) with '/' (47), so the file comes first. A file and a tree both named "foo"
  // compare 0 with 47, so they never count as the same entry.
  auto next_char = [](const char* name, size_t len, size_t at, const git_tree_entry* e) -> int {
    if (at < len) return static_cast<unsigned char>(name[at]);
    return is_tree(git_tree_entry_filemode_raw(e)) ? '/' : 0;
  };
  return next_char(na, la, n, a) - next_char(nb, lb, n, b);
}

// Collects the paths of regular files added or modified from `old_root` (null: empty) to
// `new_root`, descending only into subtrees whose ids differ. Iterative, so a hostile nesting
// depth cannot exhaust the stack.
Status changed_files(git_repository* repo, Ptr<git_tree> old_root, Ptr<git_tree> new_root,
                     std::vector<std::string>& out) {
  struct Frame {
    Ptr<git_tree> old_tree;  // null: everything of new_tree is an addition
    Ptr<git_tree> new_tree;  // null: everything of old_tree is a deletion (nothing to count)
    size_t i = 0, j = 0;
    size_t prefix_len = 0;
  };
  // One buffer serves all frames: each step cuts it back to the frame's prefix, such as "src/",
  // before appending an entry name.
  std::string path;
  std::vector<Frame> stack;
  stack.push_back(Frame{std::move(old_root), std::move(new_root), 0, 0, 0});

  while (!stack.empty()) {
    Frame& f = stack.back();
    size_t old_count = f.old_tree ? git_tree_entrycount(f.old_tree.get()) : 0;
    size_t new_count = f.new_tree ? git_tree_entrycount(f.new_tree.get()) : 0;
    if (f.j >= new_count) {  // what remains of the old side are deletions
      stack.pop_back();
      continue;
    }
    path.resize(f.prefix_len);
    const git_tree_entry* n = git_tree_entry_byindex(f.new_tree.get(), f.j);
    const git_tree_entry* o =
        f.i < old_count ? git_tree_entry_byindex(f.old_tree.get(), f.i) : nullptr;
    // With the old side used up, 1 makes every remaining new entry an addition.
    int order = o == nullptr ? 1 : compare_entries(o, n);
    if (order < 0) {  // deleted
      ++f.i;
      continue;
    }
    ++f.j;
    bool same_name = order == 0;
    if (same_name) ++f.i;
    uint32_t new_mode = git_tree_entry_filemode_raw(n);
    // The mode is compared too, so a file that only went from 0100644 to 0100755 counts as changed
    // although its content id is the same.
    if (same_name && new_mode == git_tree_entry_filemode_raw(o) &&
        git_oid_equal(git_tree_entry_id(o), git_tree_entry_id(n)))
      continue;  // unchanged, subtree or not
    path.append(git_tree_entry_name(n));
    if (is_regular(new_mode)) {
      out.push_back(path);
    } else if (is_tree(new_mode)) {
      // Stays null when the old side has no tree of this name, which makes everything below the
      // new one an addition.
      Ptr<git_tree> old_sub;
      if (same_name && is_tree(git_tree_entry_filemode_raw(o))) {
        RG_TRY(old_sub, lookup_subtree(repo, *git_tree_entry_id(o)));
      }
      RG_TRY(Ptr<git_tree> new_sub, lookup_subtree(repo, *git_tree_entry_id(n)));
      path.push_back('/');
      size_t prefix = path.size();
      // The push may move the frames in memory, so `f` must not be used after it. Its indexes have
      // already advanced, so the parent resumes at the next entry once this subtree is done.
      stack.push_back(Frame{std::move(old_sub), std::move(new_sub), 0, 0, prefix});
    }
  }
  return Ok{};
}

Error read_failed(const ObjectId& id, int rc) {
  if (rc == GIT_ENOTFOUND) return object_not_found(id);
  return last_error();
}

}  // namespace

// True means the commit counts as processed, even if it changed no file; false means a top-level
// tree is absent and the commit is skipped. Every other failure is an error.
Result<bool> count_commit_file_changes(FileChanges& file_changes, const ObjectId& id,
                                       std::string_view raw, git_repository* repo) {
  (void)id;
  git_odb* odb_raw = nullptr;
  RG_TRY_STATUS(check(git_repository_odb(&odb_raw, repo)));
  Ptr<git_odb> odb(odb_raw);

  Parents parents = parents_of(raw);
  ObjectId old_tree_id = kEmptyTree;
  if (parents.first) {
    git_odb_object* parent_raw = nullptr;
    git_oid parent_oid = parents.first->oid();
    int rc = git_odb_read(&parent_raw, odb.get(), &parent_oid);
    // An absent parent is the boundary of a shallow clone: diff against the empty tree. Any
    // other read failure is damage, not a boundary, and must not be credited as a root.
    if (rc < 0 && rc != GIT_ENOTFOUND) return read_failed(*parents.first, rc);
    if (rc == 0) {
      Ptr<git_odb_object> parent(parent_raw);
      if (git_odb_object_type(parent_raw) == GIT_OBJECT_COMMIT) {
        // A parent that is not a commit, or whose tree line does not decode, leaves the empty tree
        // as the old side, so the commit's files all count as added.
        if (std::optional<ObjectId> tree = tree_of(raw_data(parent_raw))) old_tree_id = *tree;
      }
    }
  }
  // Merges count as processed but credit no files. The test comes after the parent is read, so a
  // damaged first parent is an error for a merge as well.
  if (parents.merge) return true;

  RG_TRY(std::optional<Ptr<git_tree>> old_tree, lookup_top_tree(repo, old_tree_id));
  if (!old_tree) return false;
  std::optional<ObjectId> new_tree_id = tree_of(raw);
  if (!new_tree_id) return Error("object parsing failed");
  RG_TRY(std::optional<Ptr<git_tree>> new_tree, lookup_top_tree(repo, *new_tree_id));
  if (!new_tree) return false;

  std::vector<std::string> changed;
  // A null new tree is the empty one: it can only hold deletions, which are not counted.
  if (*new_tree)
    RG_TRY_STATUS(changed_files(repo, std::move(*old_tree), std::move(*new_tree), changed));
  // The counts are touched only after the whole diff succeeded, so a failed commit adds nothing.
  for (std::string& path : changed) ++file_changes[std::move(path)];
  return true;
}

Result<ChurnResult> ChurnWorker::run() && {
  ChurnResult result;
  git_odb* odb_raw = nullptr;
  RG_TRY_STATUS(check(git_repository_odb(&odb_raw, repo.get())));
  Ptr<git_odb> odb(odb_raw);
  while (std::optional<ObjectId> id = receiver.receive()) {
    git_odb_object* raw = nullptr;
    git_oid oid = id->oid();
    int rc = git_odb_read(&raw, odb.get(), &oid);
    if (rc < 0) return read_failed(*id, rc);
    Ptr<git_odb_object> commit(raw);
    RG_TRY(bool processed,
           count_commit_file_changes(result.file_changes, *id, raw_data(raw), repo.get()));
    if (processed) ++result.commits_processed;

    // Until the walk is done the total is unknown, so no limit applies and the worker keeps taking
    // ids.
    if (!progress->walk_done.load(std::memory_order_acquire)) continue;
    uint64_t total = progress->total_commits.load(std::memory_order_acquire);
    // With a pool size of 5 and 3 commits in total the limit is 3; with 100 commits it is 5.
    // Without a pool size the worker stops after the first commit it finishes once the walk is
    // done, even if ids are still queued.
    if (!churn_pool_size || result.commits_processed >= std::min(*churn_pool_size, total))
      return result;
  }
  return result;
}

// Owned jointly by the thread and its ChurnThread, so a detached thread still has a valid place to
// write its result.
struct ChurnThread::Shared {
  std::optional<Result<ChurnResult>> result;  // written by the thread before it ends
};

Result<ChurnThread> ChurnThread::start(ChurnWorker worker) {
  auto shared = std::make_shared<Shared>();
  try {
    std::thread thread([worker = std::move(worker), shared]() mutable {
      shared->result.emplace(std::move(worker).run());
    });
    return ChurnThread(std::move(thread), std::move(shared));
  } catch (const std::system_error& e) {
    return Error(e.what()).context("Failed to start the churn worker thread");
  }
}

Result<ChurnResult> ChurnThread::join() {
  if (!thread_.joinable()) fault("ChurnThread::join called twice");
  // Joining comes before the result is read: it makes the thread's write visible here, so the slot
  // needs no lock.
  thread_.join();
  if (!shared_->result) fault("churn worker thread ended without a result");
  return std::move(*shared_->result);
}

// Destroying a std::thread that is still joinable ends the program, so it is detached; the thread
// keeps its own worker and its share of the result slot.
ChurnThread::~ChurnThread() {
  if (thread_.joinable()) thread_.detach();
}

}  // namespace rg::git
