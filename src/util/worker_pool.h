// Entering the process-wide worker pool with no more threads than a piece of work can use. The
// pool starts its threads at the first demand and keeps them, as many as the arena asks for: one
// task spawned on the full pool starts them all (14 on 15 cores for a three-file repository),
// and each then spins in sched_yield before it sleeps (1,768 calls in that run).
#pragma once

#include <tbb/task_arena.h>

#include <algorithm>
#include <cstddef>
#include <utility>

namespace rg {

// Runs `f` on the calling thread; the parallel algorithms inside it use at most `threads`
// threads, the calling one included (0 and 1: the calling thread alone, starting none).
template <class F>
void with_pool_threads(size_t threads, F&& f) {
  const auto all = static_cast<size_t>(tbb::this_task_arena::max_concurrency());
  if (threads >= all) {
    std::forward<F>(f)();
    return;
  }
  tbb::task_arena arena(static_cast<int>(std::max<size_t>(threads, 1)));
  arena.execute(std::forward<F>(f));
}

}  // namespace rg
