#include "util/worker_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

namespace rg {
namespace {

TEST(WorkerThread, JoinTakesTheValueTheWorkReturned) {
  // A move-only value, moved out of the thread's share.
  auto text = std::make_unique<std::string>("counted");
  Result<WorkerThread<std::unique_ptr<std::string>>> thread =
      WorkerThread<std::unique_ptr<std::string>>::start(
          [text = std::move(text)]() mutable { return std::move(text); });
  ASSERT_TRUE(thread.ok()) << thread.error().message();
  std::optional<std::unique_ptr<std::string>> value = thread->join();
  ASSERT_TRUE(value.has_value());
  // One dereference opens the optional that join gave, the other the unique_ptr inside it.
  EXPECT_EQ(**value, "counted");
}

TEST(WorkerThread, WorkEndedByAnExceptionJoinsAsAbsent) {
  Result<WorkerThread<int>> thread =
      WorkerThread<int>::start([]() -> int { throw std::runtime_error("broken"); });
  ASSERT_TRUE(thread.ok()) << thread.error().message();
  EXPECT_FALSE(thread->join().has_value());
}

// An error path drops the thread unjoined: the work must be over when the owner goes on, not
// left running into the process's exit.
TEST(WorkerThread, DestroyedUnjoinedWaitsForTheWork) {
  auto finished = std::make_shared<std::atomic<bool>>(false);
  {
    Result<WorkerThread<int>> thread = WorkerThread<int>::start([finished]() {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      finished->store(true);
      return 1;
    });
    ASSERT_TRUE(thread.ok()) << thread.error().message();
    Result<WorkerThread<int>> moved(std::move(*thread));  // the moved-from one waits for nothing
  }
  EXPECT_TRUE(finished->load());
  EXPECT_EQ(finished.use_count(), 1);  // the work and what it owned are gone
}

}  // namespace
}  // namespace rg
