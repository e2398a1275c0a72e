#include "base/worker_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>
#include <set>
#include <thread>
#include <vector>

namespace tessconv::pdfw {
namespace {

// Every index of indexed work runs exactly once, whatever the count, from the calling thread
// alone or with the pool's threads.
TEST(WorkerPool, EveryIndexRunsOnce) {
  for (const std::size_t count : {0u, 1u, 2u, 3u, 63u, 64u, 65u, 1000u, 100000u}) {
    std::vector<std::atomic<int>> runs(count);
    ASSERT_TRUE(run_each_index(count, [&](std::size_t i) { ++runs[i]; })) << count;
    for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(runs[i].load(), 1) << i << " of " << count;
  }
}

// Indexed work called from every pool thread at once, each thread in a task of its own (a page
// split while every worker converts a file), finishes: the caller takes its own indices and
// never waits for a busy thread.
TEST(WorkerPool, IndexedWorkInsideBusyTasksFinishes) {
  WorkerPool& pool = WorkerPool::get();
  const std::size_t tasks = pool.threads() * 3 + 2;
  std::mutex mutex;
  std::condition_variable done;
  std::size_t finished = 0;
  std::atomic<std::size_t> total{0};
  for (std::size_t t = 0; t < tasks; ++t) {
    pool.post([&] {
      std::vector<std::atomic<int>> runs(5000);
      const bool ok = run_each_index(runs.size(), [&](std::size_t i) {
        // Nested once more: the pieces of a piece.
        run_each_index(3, [&](std::size_t) {});
        ++runs[i];
      });
      std::size_t once = 0;
      for (auto& r : runs) once += r.load() == 1;
      total += ok ? once : 0;
      const std::lock_guard<std::mutex> lock(mutex);
      ++finished;
      done.notify_all();
    });
  }
  std::unique_lock<std::mutex> lock(mutex);
  done.wait(lock, [&] { return finished == tasks; });
  EXPECT_EQ(total.load(), tasks * 5000);
}

// Out of memory in one index: the call says so, and indices not yet started are not started.
TEST(WorkerPool, OutOfMemoryStopsTheWork) {
  std::atomic<std::size_t> ran{0};
  const bool ok = run_each_index(100000, [&](std::size_t i) {
    ++ran;
    if (i == 10) throw std::bad_alloc();
  });
  EXPECT_FALSE(ok);
  EXPECT_LT(ran.load(), std::size_t{100000});

  std::atomic<bool> first_threw{false};
  EXPECT_FALSE(run_each_index(
      4, [&](std::size_t) {},
      [&] {
        first_threw = true;
        throw std::bad_alloc();
      }));
  EXPECT_TRUE(first_threw.load());
}

// Tasks run on the pool's threads, several at once: each task here waits until every thread
// has one, which only a pool that runs them side by side lets happen.
TEST(WorkerPool, TasksRunSideBySideOnThePoolsThreads) {
  WorkerPool& pool = WorkerPool::get();
  const std::size_t threads = pool.threads();
  if (threads == 0) GTEST_SKIP() << "no pool thread on this machine";
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t inside = 0;
  std::size_t finished = 0;
  std::set<std::thread::id> ids;
  bool all_met = true;
  for (std::size_t t = 0; t < threads; ++t) {
    pool.post([&] {
      std::unique_lock<std::mutex> lock(mutex);
      ids.insert(std::this_thread::get_id());
      ++inside;
      changed.notify_all();
      all_met &= changed.wait_for(lock, std::chrono::seconds(30), [&] { return inside == threads; });
      ++finished;
      changed.notify_all();
    });
  }
  std::unique_lock<std::mutex> lock(mutex);
  changed.wait(lock, [&] { return finished == threads; });
  EXPECT_TRUE(all_met);
  EXPECT_EQ(ids.size(), threads);
  EXPECT_EQ(ids.count(std::this_thread::get_id()), 0u);
}

}  // namespace
}  // namespace tessconv::pdfw
