// A thread that computes one value for its owner while the owner goes on with other work.
#pragma once

#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "util/fault.h"
#include "util/result.h"

namespace rg {

// Destroying a WorkerThread without join() waits for the thread and drops its value: a thread
// left running would go on into the process's exit, where the libraries and the task scheduler
// it uses are torn down under it. An owner whose work can run long tells it to stop first.
template <class T>
class WorkerThread {
 public:
  // Runs `work()` (returning a T) on a new thread. The thread owns `work` and a share of the
  // value: nothing on the caller's stack, which may be gone before the thread ends. Failure:
  // the system's reason for refusing a thread, with no context.
  template <class Work>
  static Result<WorkerThread> start(Work work) {
    auto shared = std::make_shared<Shared>();
    try {
      std::thread thread([shared, work = std::move(work)]() mutable {
        // An exception escaping a std::thread would terminate the process; it leaves the value
        // absent instead.
        try {
          shared->value.emplace(work());
        } catch (...) {
        }
      });
      return WorkerThread(std::move(thread), std::move(shared));
    } catch (const std::system_error& e) {
      return Error(e.what());
    }
  }

  // Waits for the work and takes its value; absent when the work ended by an exception. Call
  // once.
  std::optional<T> join() {
    if (!thread_.joinable()) fault("WorkerThread::join called twice");
    thread_.join();
    return std::move(shared_->value);
  }

  WorkerThread(WorkerThread&&) noexcept = default;
  WorkerThread& operator=(WorkerThread&&) = delete;
  ~WorkerThread() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  struct Shared {
    std::optional<T> value;  // written by the thread before it ends; read after the join
  };
  WorkerThread(std::thread thread, std::shared_ptr<Shared> shared)
      : thread_(std::move(thread)), shared_(std::move(shared)) {}
  std::thread thread_;
  std::shared_ptr<Shared> shared_;
};

}  // namespace rg
