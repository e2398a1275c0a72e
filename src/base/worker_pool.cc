#include "base/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <system_error>
#include <thread>

#include "platform/platform.h"

namespace tessconv::pdfw {
namespace {

std::atomic<unsigned> requested_size{0};
thread_local bool on_pool_thread = false;

}  // namespace

// One call of run_each: the indices still to take, and the pool threads taking them.
struct WorkerPool::IndexedWork {
  IndexedWork(std::size_t count, const std::function<void(std::size_t)>& work)
      : count(count), run(std::max<std::size_t>(1, count / 64)), work(work) {}

  // Takes indices until none is left. Indices are taken in runs, so that threads do not write
  // next to each other's results (a cache line bouncing between cores) when there are many
  // small ones.
  void take() {
    for (std::size_t first; (first = next.fetch_add(run)) < count;) {
      const std::size_t end = std::min(count, first + run);
      for (std::size_t i = first; i < end; ++i) {
        try {
          work(i);
        } catch (const std::bad_alloc&) {
          stop_short();
          return;
        }
      }
    }
  }
  void stop_short() {
    short_of_memory = true;
    next = count;  // nothing more is started
  }
  bool exhausted() const { return next.load() >= count; }

  const std::size_t count;
  const std::size_t run;
  const std::function<void(std::size_t)>& work;
  std::atomic<std::size_t> next{0};
  std::atomic<bool> short_of_memory{false};
  std::size_t helpers = 0;  // pool threads inside take(); under the pool's mutex
  std::condition_variable helpers_left;
};

void WorkerPool::set_size(unsigned workers) { requested_size = workers; }

WorkerPool& WorkerPool::get() {
  static WorkerPool* const pool = [] {
    unsigned size = requested_size.load();
    if (size == 0) size = std::max(1u, std::thread::hardware_concurrency());
    return new WorkerPool(size);
  }();
  return *pool;
}

WorkerPool::WorkerPool(unsigned threads) {
  for (unsigned i = 0; i < threads; ++i) {
    try {
      std::thread([this] { serve(); }).detach();
      ++thread_count_;
    } catch (const std::system_error&) {
      break;  // the threads there are do the work; with none, it runs on the calling thread
    }
  }
}

void WorkerPool::serve() {
  platform::keep_interrupts_from_this_thread();
  on_pool_thread = true;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return !indexed_.empty() || !tasks_.empty(); });
    if (!indexed_.empty()) {
      const std::shared_ptr<IndexedWork> work = indexed_.front();
      if (work->exhausted()) {
        indexed_.pop_front();
        continue;
      }
      ++work->helpers;
      lock.unlock();
      work->take();
      lock.lock();
      if (--work->helpers == 0) work->helpers_left.notify_all();
      continue;
    }
    std::function<void()> task = std::move(tasks_.front());
    tasks_.pop_front();
    lock.unlock();
    task();
    task = nullptr;  // released before the lock is taken again
    lock.lock();
  }
}

void WorkerPool::post(std::function<void()> task) {
  if (thread_count_ == 0) {
    task();
    return;
  }
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  wake_.notify_one();
}

bool WorkerPool::run_each(std::size_t count, const std::function<void(std::size_t)>& work,
                          const std::function<void()>& first_here) {
  const auto indexed = std::make_shared<IndexedWork>(count, work);
  if (thread_count_ > 0) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      indexed_.push_front(indexed);
    }
    wake_.notify_all();
  }
  if (first_here) {
    try {
      first_here();
    } catch (const std::bad_alloc&) {
      indexed->stop_short();
    }
  }
  indexed->take();
  if (thread_count_ > 0) {
    std::unique_lock<std::mutex> lock(mutex_);
    const auto it = std::find(indexed_.begin(), indexed_.end(), indexed);
    if (it != indexed_.end()) indexed_.erase(it);
    indexed->helpers_left.wait(lock, [&] { return indexed->helpers == 0; });
  }
  return !indexed->short_of_memory;
}

bool pool_can_help() {
  const std::size_t threads = WorkerPool::get().threads();
  return on_pool_thread ? threads > 1 : threads > 0;
}

bool run_each_index(std::size_t count, const std::function<void(std::size_t)>& work,
                    const std::function<void()>& first_here) {
  if (count > 1 && pool_can_help()) return WorkerPool::get().run_each(count, work, first_here);
  try {
    if (first_here) first_here();
    for (std::size_t i = 0; i < count; ++i) work(i);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace tessconv::pdfw
