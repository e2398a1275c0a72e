// A second thread for the work of a page that splits into independent pieces (compressing a
// large image, walking the strips of a long page), so that a two-core machine does it in about
// half the time. One helper serves the whole process; it keeps its own thread-local state
// (compressors) from page to page.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>

namespace tessconv::pdfw {

class HelperThread {
 public:
  // The helper, or null on a machine with a single core or when no thread can be started.
  static HelperThread* get();

  ~HelperThread();
  HelperThread(const HelperThread&) = delete;
  HelperThread& operator=(const HelperThread&) = delete;

  // Calls work(i) once for every i in [0, count), on the calling thread and the helper at once,
  // each taking the next index as it comes free. False when a call ran out of memory
  // (std::bad_alloc); any other exception from `work` ends the process, so work must not throw
  // anything else. Not reentrant: one caller at a time. `first_here`, when given, runs on the
  // calling thread before it takes any index (the helper starts on the indices at once); it may
  // throw std::bad_alloc only, as `work`, and whatever work waits on it must not wait for it
  // forever once it has returned or thrown.
  bool run_each(std::size_t count, const std::function<void(std::size_t)>& work,
                const std::function<void()>& first_here = {});

 private:
  HelperThread();
  void serve();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::function<void()> job_;
  bool stopping_ = false;
  std::thread thread_;  // last: it starts once the rest is in place
};

// Calls work(i) for every i in [0, count): on two threads when there is a helper and more than
// one index, else here; `first_here`, when given, runs here before this thread takes an index.
// False when a call ran out of memory.
bool run_each_index(std::size_t count, const std::function<void(std::size_t)>& work,
                    const std::function<void()>& first_here = {});

}  // namespace tessconv::pdfw
