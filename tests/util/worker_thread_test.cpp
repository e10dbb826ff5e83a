/*
 * Covers the three ways a started thread can end for its owner: joined with a value, joined after
 * an exception, or dropped without a join. Starting gives a result that may hold an error, so each
 * test asserts it before using the thread.
 */
#include "util/worker_thread.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <stdexcept>
#include <string>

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

TEST(WorkerThread, DestroyedUnjoinedLeavesTheWorkRunning) {
  // The work waits until the owner is gone: a destructor that joined would never return.
  auto release = std::make_shared<std::promise<void>>();
  auto finished = std::make_shared<std::promise<void>>();
  {
    Result<WorkerThread<int>> thread =
        WorkerThread<int>::start([wait = release->get_future().share(), finished]() {
          wait.wait();
          finished->set_value();
          return 1;
        });
    ASSERT_TRUE(thread.ok()) << thread.error().message();
  }
  // The release comes after the block has destroyed the owner, so the wait below can end only if
  // the work ran on. Both promises are shared, and the closure holds its own reference to
  // finished.
  release->set_value();
  finished->get_future().wait();
}

}  // namespace
}  // namespace rg
