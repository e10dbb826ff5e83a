// The churn worker: on a thread of its own, diffs each commit the walk sends against its first
// parent and counts the regular files added or modified.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "data/objects/git_lib.h"
#include "util/result.h"
#include "util/worker_thread.h"

namespace rg::git {

class PackFiles;

// Path from the top of the repository (tree entry names joined by "/", raw bytes) to the number
// of diffed commits that added or modified that regular file (always at least 1).
using FileChanges = std::unordered_map<std::string, uint64_t>;

struct ChurnResult {
  FileChanges file_changes;
  uint64_t commits_processed = 0;  // diffed commits plus merge commits
};

// The unbounded single-sender, single-receiver FIFO of commit ids. A send fails only once the
// receiver is gone; a receive blocks until an id arrives, or reports the channel closed once
// the sender is gone and every queued id was delivered. Dropping the receiver discards the queue.
class CommitSender;
class CommitReceiver;
class ChannelStop;
std::pair<CommitSender, CommitReceiver> make_commit_channel();

namespace detail {
struct Channel;
}

class CommitSender {
 public:
  // Fails with "sending on a closed channel" once the receiver is gone.
  Status send(const ObjectId& id);
  CommitSender(CommitSender&&) noexcept = default;
  CommitSender& operator=(CommitSender&&) noexcept;
  ~CommitSender();  // closes the channel

 private:
  friend std::pair<CommitSender, CommitReceiver> make_commit_channel();
  explicit CommitSender(std::shared_ptr<detail::Channel> ch) : ch_(std::move(ch)) {}
  std::shared_ptr<detail::Channel> ch_;
};

class CommitReceiver {
 public:
  // Waits until an id is queued or the channel is closed (or stopped), then takes the queued
  // ids, up to `max`, appending them to `out` in order; false when the channel is closed and
  // empty.
  bool receive_some(std::vector<ObjectId>& out, size_t max);
  // Whether the channel was stopped (see ChannelStop); cheap enough to ask after every id.
  bool stopped() const;
  // A handle that stops this channel from another thread.
  ChannelStop stopper() const;
  CommitReceiver(CommitReceiver&&) noexcept = default;
  CommitReceiver& operator=(CommitReceiver&&) noexcept;
  ~CommitReceiver();  // later sends fail

 private:
  friend std::pair<CommitSender, CommitReceiver> make_commit_channel();
  explicit CommitReceiver(std::shared_ptr<detail::Channel> ch) : ch_(std::move(ch)) {}
  std::shared_ptr<detail::Channel> ch_;
};

// Ends a channel on behalf of whoever waits for its receiver: the queued ids are discarded, a
// waiting receive wakes, every later receive reports the channel closed and empty, later sends
// fail and stopped() holds. Safe from any thread, any number of times.
class ChannelStop {
 public:
  void stop();

 private:
  friend class CommitReceiver;
  explicit ChannelStop(std::shared_ptr<detail::Channel> ch) : ch_(std::move(ch)) {}
  std::shared_ptr<detail::Channel> ch_;
};

// The walk's end as the worker sees it. The walk stores total_commits, then walk_done (both
// sequentially consistent), then drops its sender; the worker reads walk_done first, so once
// it is set total_commits is final.
struct WalkProgress {
  std::atomic<bool> walk_done{false};
  std::atomic<uint64_t> total_commits{0};
};

// Publishes the end of a successful walk in that order and closes the channel.
void finish_walk(CommitSender sender, WalkProgress& progress, uint64_t ids_sent);

// Everything the churn thread owns. A commit whose tree or first parent's tree is absent is
// consumed without counting; a merge commit counts as processed without a diff; an absent first
// parent (a shallow boundary) is diffed as the empty tree, a parent that cannot be read fails.
struct ChurnWorker {
  Ptr<git_repository> repo;  // the worker's own handle (clone_handle)
  CommitReceiver receiver;
  std::optional<uint64_t> churn_pool_size;
  std::shared_ptr<const WalkProgress> progress;
  std::shared_ptr<const PackFiles> packs;  // the walk's mapped packs, or null: map them anew

  // Receives, diffs and counts until the stop rule holds, the channel is closed and empty, or
  // the channel was stopped (then what was counted is returned, for nobody to read).
  // With a pool size, the ids waiting in the channel are diffed together on the worker pool,
  // and their results counted in channel order with the stop rule checked after each, so the
  // result is that of diffing one commit after the other. Failure: the first read or diff
  // error in that order ("An object with id {} could not be found", "A tree could not be
  // decoded during traversal", "object parsing failed", ...).
  Result<ChurnResult> run() &&;
};

// The churn thread. Destroying it without join() stops the worker's channel, so that the
// worker ends after the commit it is diffing, and waits for that: an error path drops the
// result, and no worker is left running into the process's exit (where the library and the
// task scheduler it reads through are torn down under it, and its memory reads as leaked).
class ChurnThread {
 public:
  // Starts `worker` on a new thread. Failure: "Failed to start the churn worker thread".
  static Result<ChurnThread> start(ChurnWorker worker);
  // Waits for the worker and takes its result. Call once.
  Result<ChurnResult> join();

  ChurnThread(ChurnThread&& other) noexcept
      : thread_(std::move(other.thread_)), stop_(std::exchange(other.stop_, std::nullopt)) {}
  ChurnThread& operator=(ChurnThread&&) = delete;
  ~ChurnThread();

 private:
  ChurnThread(WorkerThread<Result<ChurnResult>> thread, ChannelStop stop)
      : thread_(std::move(thread)), stop_(std::move(stop)) {}
  WorkerThread<Result<ChurnResult>> thread_;
  std::optional<ChannelStop> stop_;  // reset by join(); empty once moved from
};

}  // namespace rg::git
