#include "base/helper_thread.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <system_error>

#include "platform/platform.h"

namespace tessconv::pdfw {

HelperThread* HelperThread::get() {
  static HelperThread* const helper = []() -> HelperThread* {
    if (std::thread::hardware_concurrency() < 2) return nullptr;
    try {
      // Never destroyed: the helper serves until the process ends. Stopping it during exit
      // would run its thread-local destructors (the kept compressors) while the C runtime is
      // being torn down, which crashes the Windows build (mingw-w64's winpthreads) now and then.
      return new HelperThread;
    } catch (const std::system_error&) {
      return nullptr;  // no thread to be had: everything stays on the calling thread
    }
  }();
  return helper;
}

HelperThread::HelperThread() : thread_([this] { serve(); }) {}

HelperThread::~HelperThread() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void HelperThread::serve() {
  platform::keep_interrupts_from_this_thread();
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || job_; });
    if (stopping_) return;
    lock.unlock();
    job_();
    lock.lock();
    job_ = nullptr;
    wake_.notify_all();
  }
}

bool HelperThread::run_each(std::size_t count, const std::function<void(std::size_t)>& work,
                            const std::function<void()>& first_here) {
  std::atomic<std::size_t> next{0};
  std::atomic<bool> short_of_memory{false};
  // Indices are taken in runs, so that the two threads do not write next to each other's
  // results (a cache line bouncing between cores) when there are many small ones.
  const std::size_t run = std::max<std::size_t>(1, count / 64);
  const auto take_indices = [&] {
    for (std::size_t first; (first = next.fetch_add(run)) < count;) {
      const std::size_t end = std::min(count, first + run);
      for (std::size_t i = first; i < end; ++i) {
        try {
          work(i);
        } catch (const std::bad_alloc&) {
          short_of_memory = true;
          next = count;  // nothing more is started
          return;
        }
      }
    }
  };
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    job_ = take_indices;
  }
  wake_.notify_all();
  if (first_here) {
    try {
      first_here();
    } catch (const std::bad_alloc&) {
      short_of_memory = true;
      next = count;
    }
  }
  take_indices();
  std::unique_lock<std::mutex> lock(mutex_);
  wake_.wait(lock, [&] { return !job_; });
  return !short_of_memory;
}

bool run_each_index(std::size_t count, const std::function<void(std::size_t)>& work,
                    const std::function<void()>& first_here) {
  if (count > 1) {
    if (HelperThread* helper = HelperThread::get()) return helper->run_each(count, work, first_here);
  }
  try {
    if (first_here) first_here();
    for (std::size_t i = 0; i < count; ++i) work(i);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace tessconv::pdfw
