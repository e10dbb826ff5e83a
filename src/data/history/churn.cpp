#include "data/history/churn.h"

#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>
#include <tbb/task_group.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#include "data/history/commit_header.h"
#include "data/objects/file_mode.h"
#include "data/objects/object_reader.h"

namespace rg::git {

namespace detail {
struct Channel {
  std::mutex mutex;
  std::condition_variable arrived;
  std::deque<ObjectId> queue;
  bool sender_alive = true;
  bool receiver_alive = true;
  // Set under `mutex` by ChannelStop; read without it between the worker's commits.
  std::atomic<bool> stopped{false};
  // Whether the receiver sleeps on `arrived`: a send wakes it only then, since a wake-up per
  // id cost the walk more than its own work.
  bool receiver_waiting = false;

  // The receiver's wait, under `lock` on `mutex`: until an id is queued, the sender is gone or
  // the channel is stopped.
  void await_ids(std::unique_lock<std::mutex>& lock) {
    receiver_waiting = true;
    arrived.wait(lock, [&] { return !queue.empty() || !sender_alive || stopped.load(); });
    receiver_waiting = false;
  }
};
}  // namespace detail

std::pair<CommitSender, CommitReceiver> make_commit_channel() {
  auto ch = std::make_shared<detail::Channel>();
  return {CommitSender(ch), CommitReceiver(ch)};
}

Status CommitSender::send(const ObjectId& id) {
  if (!ch_) return Error("sending on a closed channel");
  bool wake;
  {
    std::lock_guard lock(ch_->mutex);
    if (!ch_->receiver_alive) return Error("sending on a closed channel");
    ch_->queue.push_back(id);
    wake = ch_->receiver_waiting;
  }
  if (wake) ch_->arrived.notify_one();
  return Ok{};
}

CommitSender& CommitSender::operator=(CommitSender&& other) noexcept {
  if (this != &other) {
    CommitSender dropped(std::move(*this));
    ch_ = std::move(other.ch_);
  }
  return *this;
}

CommitSender::~CommitSender() {
  if (!ch_) return;
  {
    std::lock_guard lock(ch_->mutex);
    ch_->sender_alive = false;
  }
  ch_->arrived.notify_one();
}

bool CommitReceiver::receive_some(std::vector<ObjectId>& out, size_t max) {
  if (!ch_ || max == 0) return false;
  std::unique_lock lock(ch_->mutex);
  ch_->await_ids(lock);
  if (ch_->queue.empty()) return false;
  size_t n = std::min(max, ch_->queue.size());
  out.insert(out.end(), ch_->queue.begin(), ch_->queue.begin() + static_cast<std::ptrdiff_t>(n));
  ch_->queue.erase(ch_->queue.begin(), ch_->queue.begin() + static_cast<std::ptrdiff_t>(n));
  return true;
}

bool CommitReceiver::stopped() const { return ch_ && ch_->stopped.load(std::memory_order_relaxed); }

ChannelStop CommitReceiver::stopper() const { return ChannelStop(ch_); }

void ChannelStop::stop() {
  if (!ch_) return;
  {
    std::lock_guard lock(ch_->mutex);
    ch_->stopped.store(true);
    ch_->receiver_alive = false;
    ch_->queue.clear();
  }
  ch_->arrived.notify_all();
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
  ch_->receiver_alive = false;
  ch_->queue.clear();
}

void finish_walk(CommitSender sender, WalkProgress& progress, uint64_t ids_sent) {
  progress.total_commits.store(ids_sent, std::memory_order_seq_cst);
  progress.walk_done.store(true, std::memory_order_seq_cst);
  CommitSender closing(std::move(sender));
}

namespace {

bool is_regular(uint32_t mode) { return mode_type(mode) == kModeRegular; }
bool is_tree(uint32_t mode) { return mode_type(mode) == kModeTree; }

// The mode as git compares it: old trees hold regular files as 100664 and the like, which git
// reads as 100755 when the owner may execute, else 100644; other kinds keep only their type.
uint32_t canonical_mode(uint32_t mode) {
  if (is_regular(mode)) return (mode & 0100) != 0 ? kModeExecutable : kModeFile;
  return mode_type(mode);
}

const ObjectId kEmptyTree = *parse_hex_id("4b825dc642cb6eb9a060e54bf8d69288fbee4904");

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
  out.merge = field && field->name == "parent" && parse_hex_id(field->value);
  return out;
}

Error undecodable_tree() { return Error("A tree could not be decoded during traversal"); }

// One entry of a raw tree: "<octal mode> <name>\0<20-byte id>". Views point into the tree data.
struct Entry {
  uint32_t mode = 0;
  std::string_view name;
  const unsigned char* id = nullptr;
};

// Reads a tree's entries in stored order straight from its raw data: no allocation per entry,
// unlike the library's tree objects (which cost the churn about half of its time).
struct TreeCursor {
  std::shared_ptr<const void> keep;  // owns `data`; null for the empty tree
  std::string_view data;
  size_t pos = 0;
  Entry entry;
  size_t entry_start = 0;  // where `entry` begins in `data`
  bool has = false;        // `entry` is valid

  // Steps to the next entry; false when the data does not decode. A plain bool: a Status per
  // entry cost an allocation each (its error slot), a tenth of the churn.
  [[nodiscard]] bool advance() {
    if (pos >= data.size()) {
      has = false;
      return true;
    }
    entry_start = pos;
    uint32_t mode = 0;
    size_t digits = 0;
    while (pos < data.size() && data[pos] >= '0' && data[pos] <= '7' && digits < 8) {
      mode = mode * 8 + static_cast<uint32_t>(data[pos++] - '0');
      ++digits;
    }
    if (digits == 0 || pos >= data.size() || data[pos] != ' ') return false;
    size_t name_start = ++pos;
    size_t nul = data.find('\0', name_start);
    if (nul == std::string_view::npos || nul == name_start || data.size() - nul - 1 < GIT_OID_RAWSZ)
      return false;
    entry.mode = mode;
    entry.name = data.substr(name_start, nul - name_start);
    entry.id = reinterpret_cast<const unsigned char*>(data.data() + nul + 1);
    pos = nul + 1 + GIT_OID_RAWSZ;
    has = true;
    return true;
  }

  // advance(), but when the next entry is byte for byte `other`'s current one (most entries of
  // two versions of a tree), takes it over without decoding it again.
  [[nodiscard]] bool advance_like(const TreeCursor& other) {
    if (other.has) {
      size_t len = other.pos - other.entry_start;
      if (len <= data.size() - pos &&
          std::memcmp(data.data() + pos, other.data.data() + other.entry_start, len) == 0) {
        entry = other.entry;  // views into `other`, which lives as long as this frame
        entry_start = pos;
        pos += len;
        has = true;
        return true;
      }
    }
    return advance();
  }
};

enum class TreeRead { Found, Absent, NotATree };

// Reads a tree's raw data (the empty tree needs no read); Absent and NotATree leave `out` empty.
Result<TreeRead> read_tree(ObjectReader& reader, const ObjectId& id, TreeCursor& out) {
  out = TreeCursor{};
  if (id == kEmptyTree) return TreeRead::Found;
  RG_TRY(std::optional<RawObject> object, reader.read(id));
  if (!object) return TreeRead::Absent;
  if (object->type != GIT_OBJECT_TREE) return TreeRead::NotATree;
  out.data = object->data;
  out.keep = std::move(object->keep);
  if (!out.advance()) return undecodable_tree();
  return TreeRead::Found;
}

// A subtree met during the diff: absent or undecodable fails the whole diff.
Result<TreeCursor> read_subtree(ObjectReader& reader, const unsigned char* raw_id) {
  ObjectId id;
  std::memcpy(id.bytes.data(), raw_id, GIT_OID_RAWSZ);
  TreeCursor cursor;
  RG_TRY(TreeRead read, read_tree(reader, id, cursor));
  if (read == TreeRead::Absent) return object_not_found(id);
  if (read == TreeRead::NotATree) return undecodable_tree();
  return cursor;
}

// Git's tree order: a tree's name sorts as though it ended with "/".
int compare_entries(const Entry& a, const Entry& b) {
  size_t n = std::min(a.name.size(), b.name.size());
  int r = std::memcmp(a.name.data(), b.name.data(), n);
  if (r != 0) return r;
  auto next_char = [n](const Entry& e) -> int {
    if (n < e.name.size()) return static_cast<unsigned char>(e.name[n]);
    return is_tree(e.mode) ? '/' : 0;
  };
  return next_char(a) - next_char(b);
}

// Collects the paths of regular files added or modified from `old_root` to `new_root`, walking
// both sorted trees side by side and descending only into subtrees whose ids differ; blobs are
// never read. Iterative, so a hostile nesting depth cannot exhaust the stack.
Status changed_files(ObjectReader& reader, TreeCursor old_root, TreeCursor new_root,
                     std::vector<std::string>& out) {
  struct Frame {
    TreeCursor old_tree;  // an exhausted cursor: everything of new_tree is an addition
    TreeCursor new_tree;
    size_t prefix_len = 0;
  };
  std::string path;
  std::vector<Frame> stack;
  stack.push_back(Frame{std::move(old_root), std::move(new_root), 0});

  while (!stack.empty()) {
    Frame& f = stack.back();
    if (!f.new_tree.has) {  // what remains of the old side are deletions
      stack.pop_back();
      continue;
    }
    int order = f.old_tree.has ? compare_entries(f.old_tree.entry, f.new_tree.entry) : 1;
    if (order < 0) {  // deleted
      if (!f.old_tree.advance()) return undecodable_tree();
      continue;
    }
    bool same_name = order == 0;
    Entry n = f.new_tree.entry;
    Entry o = same_name ? f.old_tree.entry : Entry{};
    bool advanced = same_name ? f.old_tree.advance() && f.new_tree.advance_like(f.old_tree)
                              : f.new_tree.advance();
    if (!advanced) return undecodable_tree();
    if (same_name && canonical_mode(n.mode) == canonical_mode(o.mode) &&
        std::memcmp(n.id, o.id, GIT_OID_RAWSZ) == 0)
      continue;  // unchanged, subtree or not

    path.resize(f.prefix_len);
    path.append(n.name);
    if (is_regular(n.mode)) {
      out.push_back(path);
    } else if (is_tree(n.mode)) {
      TreeCursor old_sub;
      if (same_name && is_tree(o.mode)) {
        RG_TRY(old_sub, read_subtree(reader, o.id));
      }
      RG_TRY(TreeCursor new_sub, read_subtree(reader, n.id));
      path.push_back('/');
      size_t prefix = path.size();
      stack.push_back(Frame{std::move(old_sub), std::move(new_sub), prefix});  // `f` dangles now
    }
  }
  return Ok{};
}

// The regular files commit `raw` added or modified against its first parent, appended to
// `changed`; false when its tree or its first parent's tree is absent.
Result<bool> changed_files_of(std::string_view raw, ObjectReader& reader,
                              std::vector<std::string>& changed) {
  Parents parents = parents_of(raw);
  ObjectId old_tree_id = kEmptyTree;
  if (parents.first) {
    // An absent parent is the boundary of a shallow clone: diff against the empty tree. Any
    // other read failure is damage, not a boundary, and must not be credited as a root.
    RG_TRY(std::optional<RawObject> parent, reader.read(*parents.first));
    if (parent && parent->type == GIT_OBJECT_COMMIT) {
      if (std::optional<ObjectId> tree = tree_of(parent->data)) old_tree_id = *tree;
    }
  }
  if (parents.merge) return true;

  // An absent tree, or an object that is not one, leaves the commit unprocessed.
  TreeCursor old_tree, new_tree;
  RG_TRY(TreeRead old_read, read_tree(reader, old_tree_id, old_tree));
  if (old_read != TreeRead::Found) return false;
  std::optional<ObjectId> new_tree_id = tree_of(raw);
  if (!new_tree_id) return Error("object parsing failed");
  RG_TRY(TreeRead new_read, read_tree(reader, *new_tree_id, new_tree));
  if (new_read != TreeRead::Found) return false;

  RG_TRY_STATUS(changed_files(reader, std::move(old_tree), std::move(new_tree), changed));
  return true;
}

// One commit diffed on the pool: its outcome, kept until it is counted in channel order.
struct Diffed {
  enum class Kind { Processed, Unprocessed, Failed, Retry } kind = Kind::Retry;
  std::vector<std::string> paths;
  std::optional<Error> error;
};

// Reads and diffs commit `id` as the worker does; the outcome instead of the counts.
Diffed diff_commit(const ObjectId& id, ObjectReader& reader) {
  Diffed out;
  auto fail = [&](Error error) {
    out.kind = Diffed::Kind::Failed;
    out.error = std::move(error);
    return std::move(out);
  };
  Result<std::optional<RawObject>> commit = reader.read(id);
  if (!commit.ok()) return fail(commit.error());
  if (!*commit) return fail(object_not_found(id));
  Result<bool> processed = changed_files_of((*commit)->data, reader, out.paths);
  if (!processed.ok()) return fail(processed.error());
  out.kind = *processed ? Diffed::Kind::Processed : Diffed::Kind::Unprocessed;
  return out;
}

// Ids taken from the channel at once: enough to keep the pool busy, few enough that a stop
// soon after the walk's end wastes little. Every batch ends in a wait for its last run: 1024
// ids made 16 runs, one more than a 15-thread pool takes at once, so each batch took two
// rounds of runs for one run's worth more work. With 4096 (64 runs) the tail weighs a quarter
// as much: a full churn of the real-shaped 80,000-commit history took 0.34 s instead of
// 0.47 s (2.7 s of processor time instead of 3.0 s), its peak 120 MiB against 116.
constexpr size_t kBatch = 4096;
// Consecutive commits share most trees and delta bases: each task diffs a run of them with one
// reader. Measured on an 81,600-commit history (full churn, 15 threads): runs of 8 with 1 MiB
// per reader took 15.5 s of processor time, runs of 64 with 2 MiB 12.6 s (peak 184 MiB; 4 MiB
// saved little more and took 261 MiB). With whole objects inflated at once, runs of 64 with
// 1 MiB are both smaller and faster than with 2 MiB (a reader holds about 2.5 times its bound
// in its two generations and spare buffers): on the real-shaped histories 91 against 148 MiB
// and 108 against 124 ms at 12,000 commits, 125 against 187 MiB and 529 against 547 ms at
// 80,000, 534 against 590 MiB and 6.2 against 6.7 s at a million. The worker's own reader
// diffs one commit at a time without a pool size, where 4 MiB serve about as well as the
// former 32: its commits share few trees once the walk has moved on.
//
// That worker, keeping pace with the walk, looks up trees and their delta bases all over the
// packs and their indexes, and the pages it touched stayed resident though hardly any is read
// twice: on an 81,600-commit history with a commit graph, 20 MiB of index pages, a third of
// the run's peak. It gives them back every kDropEvery commits; the walk's own pages come back
// on demand. (Every 8: peak 52 MiB against 73 MiB; every 32: 61 MiB.)
constexpr size_t kRun = 64;
constexpr size_t kPoolReaderCache = size_t{1} << 20;
constexpr size_t kWorkerReaderCache = size_t{4} << 20;
constexpr size_t kDropEvery = 8;  // commits diffed by the worker alone

}  // namespace

Result<ChurnResult> ChurnWorker::run() && {
  ChurnResult result;
  if (!packs) packs = PackFiles::open(repo.get());
  ObjectReader reader(repo.get(), true, packs, kWorkerReaderCache);
  tbb::enumerable_thread_specific<std::unique_ptr<ObjectReader>> pool_readers(
      [&] { return ObjectReader::packs_only(packs, kPoolReaderCache); });

  // How many ids to take next once `counted` commits are processed: without a pool size the
  // worker only keeps pace with the walk and stops when it ends, one commit at a time, as many
  // as the walk leaves time for, so that the pool's threads (and their readers' memory) go to
  // the walk. With one, the user waits for a fixed number of commits, and the pool shortens
  // that wait; once the walk has ended, no more than the stop rule can still need.
  auto wanted_after = [&](uint64_t counted) -> size_t {
    if (!churn_pool_size) return 1;
    if (!progress->walk_done.load(std::memory_order_acquire)) return kBatch;
    uint64_t target =
        std::min(*churn_pool_size, progress->total_commits.load(std::memory_order_acquire));
    if (target <= counted) return 1;
    return static_cast<size_t>(std::min<uint64_t>(kBatch, target - counted));
  };
  // Diffs a batch on the pool; what it leaves as Retry is for the worker's own reader.
  auto diff_on_pool = [&](const std::vector<ObjectId>& ids, std::vector<Diffed>& out) {
    out.assign(ids.size(), Diffed{});
    if (ids.size() <= 1) return;
    size_t runs = (ids.size() + kRun - 1) / kRun;
    tbb::parallel_for(size_t{0}, runs, [&](size_t r) {
      ObjectReader& local = *pool_readers.local();
      for (size_t i = r * kRun; i < std::min(ids.size(), (r + 1) * kRun); ++i) {
        if (receiver.stopped()) return;  // nobody waits for the rest
        local.clear_missed();
        out[i] = diff_commit(ids[i], local);
        // What the packs alone could not answer is left to the worker's full reader.
        if (local.missed()) out[i] = Diffed{};
      }
    });
  };

  std::vector<ObjectId> batch, next_batch;
  std::vector<Diffed> diffed, next_diffed;
  bool have_next = false;  // next_batch was received and diffed
  size_t since_drop = 0;
  for (;;) {
    if (have_next) {
      std::swap(batch, next_batch);
      std::swap(diffed, next_diffed);
      have_next = false;
    } else {
      batch.clear();
      if (!receiver.receive_some(batch, wanted_after(result.commits_processed))) return result;
      diff_on_pool(batch, diffed);
    }
    // The batch's trees lie all over the packs, and nearly all of their pages stayed resident
    // to the end: on an 80,000-commit history the whole pack, 82 of a 257 MiB peak. Given back
    // once a batch, what stays is what one batch touches. The index stays: every batch
    // searches all over it, and faulting it in again for each batch tripled a full churn of a
    // million commits (13 s to 30 s).
    if (batch.size() > 1) packs->drop_pack_data();

    // Counting a batch in order is the worker's alone (a tenth of a full churn): meanwhile the
    // pool diffs the next one, when the stop rule may still need it even if every commit of
    // this batch counts. Taking it early changes no count: what the rule leaves is dropped.
    tbb::task_group next_on_pool;
    if (churn_pool_size && batch.size() > 1) {
      size_t more = wanted_after(result.commits_processed + batch.size());
      if (more > 1 || !progress->walk_done.load(std::memory_order_acquire)) {
        next_batch.clear();
        if (receiver.receive_some(next_batch, more)) {
          have_next = true;
          next_on_pool.run([&] { diff_on_pool(next_batch, next_diffed); });
        }
      }
    }
    // Waits for the pool's batch on every way out of the count: it reads this frame.
    struct WaitForPool {
      tbb::task_group& group;
      ~WaitForPool() { group.wait(); }
    } wait_for_pool{next_on_pool};

    for (size_t i = 0; i < batch.size(); ++i) {
      if (receiver.stopped()) return result;
      Diffed& d = diffed[i];
      if (d.kind == Diffed::Kind::Retry) d = diff_commit(batch[i], reader);
      if (d.kind == Diffed::Kind::Failed) return std::move(*d.error);
      if (d.kind == Diffed::Kind::Processed) {
        for (std::string& path : d.paths) ++result.file_changes[std::move(path)];
        ++result.commits_processed;
      }
      d = Diffed{};
      // Pages of trees and index entries scattered over the packs (see kDropEvery).
      if (!churn_pool_size && ++since_drop == kDropEvery) {
        packs->drop_all();
        since_drop = 0;
      }

      if (!progress->walk_done.load(std::memory_order_acquire)) continue;
      uint64_t total = progress->total_commits.load(std::memory_order_acquire);
      if (!churn_pool_size || result.commits_processed >= std::min(*churn_pool_size, total))
        return result;
    }
  }
}

Result<ChurnThread> ChurnThread::start(ChurnWorker worker) {
  ChannelStop stop = worker.receiver.stopper();
  RG_TRY(WorkerThread<Result<ChurnResult>> thread,
         WorkerThread<Result<ChurnResult>>::start([worker = std::move(worker)]() mutable {
           return std::move(worker).run();
         }).context("Failed to start the churn worker thread"));
  return ChurnThread(std::move(thread), std::move(stop));
}

ChurnThread::~ChurnThread() {
  if (!stop_) return;
  stop_->stop();
  (void)thread_.join();
}

Result<ChurnResult> ChurnThread::join() {
  stop_.reset();
  std::optional<Result<ChurnResult>> result = thread_.join();
  if (!result) fault("churn worker thread ended without a result");
  return std::move(*result);
}

}  // namespace rg::git
