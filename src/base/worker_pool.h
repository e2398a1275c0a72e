// The process's worker threads: one pool, sized once from the command line or the machine's
// cores, that every layer shares. Work reaches it in two shapes:
//
//  - tasks (post): independent pieces of a run, such as converting one source file, each run
//    once on a pool thread;
//  - indexed work (run_each_index): the pieces of one page (compressing a large image, walking
//    the strips of a long page), taken by the calling thread and by every pool thread that is
//    free at that moment, so that a page is split over the cores the tasks leave idle and never
//    waits for a busy one.
//
// Indexed work goes ahead of queued tasks: a page being finished holds up whatever is committed
// after it. The calling thread of indexed work always takes indices itself, so a task may split
// its pages without waiting on the pool: with every thread busy it does all of them alone.
//
// This is process-wide state, the one exception to state being passed in: a second pool would
// put two threads on every core. Its threads serve until the process ends; they are never
// stopped (stopping them during exit would run their thread-local destructors, the kept
// compressors, while the C runtime is torn down, which crashes the Windows build now and then).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace tessconv::pdfw {

class WorkerPool {
 public:
  // Sets the number of threads that work at once (`workers`; 0 for one a core of the machine).
  // Takes effect only before the first get(); later calls are ignored.
  static void set_size(unsigned workers);
  // The pool, started on the first call.
  static WorkerPool& get();

  // How many pool threads there are: the size set, or one a core; fewer when the system gave
  // fewer threads. Zero on a one-core machine asked for one worker: work then runs on the
  // calling thread.
  std::size_t threads() const { return thread_count_; }

  // Runs `task` once on a pool thread, after the tasks posted before it have started; on the
  // calling thread, at once, when the pool has no thread. The task must not throw.
  void post(std::function<void()> task);

  // Calls work(i) once for every i in [0, count), on the calling thread and on every pool
  // thread that comes free meanwhile. `first_here`, when given, runs on the calling thread
  // before it takes an index (the pool may start on the indices at once); whatever work waits
  // on it must not wait forever once it has returned or thrown. False when a call ran out of
  // memory (std::bad_alloc); any other exception from `work` ends the process, so work must
  // not throw anything else. Reentrant: a task, or work itself, may call it.
  bool run_each(std::size_t count, const std::function<void(std::size_t)>& work,
                const std::function<void()>& first_here = {});

  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

 private:
  struct IndexedWork;

  explicit WorkerPool(unsigned threads);
  ~WorkerPool() = delete;  // never destroyed, see above
  void serve();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::shared_ptr<IndexedWork>> indexed_;  // served first
  std::deque<std::function<void()>> tasks_;
  std::size_t thread_count_ = 0;
};

// Whether the pool has a thread that indexed work can share (more than one piece is then worth
// making).
bool pool_can_help();

// WorkerPool::get().run_each, or on the calling thread alone when there is a single index.
bool run_each_index(std::size_t count, const std::function<void(std::size_t)>& work,
                    const std::function<void()>& first_here = {});

}  // namespace tessconv::pdfw
