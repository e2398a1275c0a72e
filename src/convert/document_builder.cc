#include "convert/document_builder.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "base/worker_pool.h"
#include "convert/document_job.h"
#include "convert/source_files.h"
#include "tiffcopy/page_copier.h"
#include "tiffcopy/tiff_analysis.h"

namespace tessconv {
namespace {

const char* const kNothingConverted = "\nNo file has been converted to PDF document!\n";
// The walk's own messages held at most while sources are in flight: a list may pass over any
// number of names in a row, and each is told.
constexpr std::size_t kWalkHeldMax = 1024;
const char* const kComplete = "\nBuilding complete successful!\n";

void report_nothing_converted(Reporter& reporter) {
  reporter.status("%s", kNothingConverted);
  reporter.log("%s", kNothingConverted);
}

// One source of build mode "0" converted on the pool, into its own document, ahead of its turn
// when workers are free: the document is completed under its temporary name, and what the job
// reports is held, until the run reaches the source and commits it.
struct SourceTask {
  SourceTask(Reporter& run, std::string source_path, std::string dest_path)
      : reporter(run),
        source(std::move(source_path)),
        dest(std::move(dest_path)),
        copier([this](const std::string& line) { reporter.warn_as_is(line); }) {}

  Reporter reporter;  // holds the job's output until its turn
  const std::string source;
  const std::string dest;
  PageCopier copier;
  std::unique_ptr<DocumentJob> job;
  JobEnding ending = JobEnding::failed;  // finished: complete, waiting for its name

  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
};

// Runs on a pool thread: everything of the source's document but its move onto its name.
void convert_source(const Config& config, platform::Platform& os, SourceTask& task) {
  // Progress lines count the files converted before this one when the run reaches it.
  task.job = std::make_unique<DocumentJob>(config, task.reporter, os, task.copier, task.dest);
  if (task.job->open() == JobOpening::ready) {
    task.job->add_source(task.source);
    task.ending = task.job->complete();
  }
  const std::lock_guard<std::mutex> lock(task.mutex);
  task.done = true;
  task.finished.notify_all();
}

// Build mode "0": one document per TIFF source. Sources are converted on the pool, as many at
// once as it has threads (and as many again waiting to be committed, so that no worker waits for
// the commit); each is committed in the order of the sources: its held output handed on, its
// document moved onto its name. What the console, the warnings and the run log show, and every
// PDF, are thus those of a run converting one source at a time: the source being committed
// shows its progress as it goes.
void build_one_per_source(const Config& config, Reporter& reporter, platform::Platform& os) {
  pdfw::WorkerPool& pool = pdfw::WorkerPool::get();
  const std::size_t window = std::max<std::size_t>(1, 2 * pool.threads());
  // The walk's own messages (a path too long) take their place between the sources'.
  Reporter walk_reporter(reporter);
  SourceWalk sources(config, os, walk_reporter);
  std::deque<std::shared_ptr<SourceTask>> in_flight;
  std::optional<std::pair<std::string, std::string>> waiting;  // a source whose turn must come
  bool more = true;
  int converted = 0;
  for (;;) {
    while (in_flight.size() < window) {
      if (!waiting) {
        // The walk's messages come after every source before them: with none in flight they
        // go out at once; else, past a bound, the walk waits for those sources to be committed.
        if (in_flight.empty()) {
          walk_reporter.hand_held_to(reporter);
        } else if (walk_reporter.held_count() >= kWalkHeldMax) {
          break;
        }
        if (!more || !sources.next()) {
          more = false;
          break;
        }
        const std::string& source = sources.current_path();
        if (!sources.current_is_tiff()) continue;
        waiting.emplace(source, dest_path_for_source(config.dest_folder, source, os));
      }
      // A destination a source in flight writes too (a name listed twice) waits for it: whether
      // it is skipped or replaced depends on what that one leaves.
      const bool shared = std::any_of(in_flight.begin(), in_flight.end(), [&](const auto& t) {
        return t->dest == waiting->second;
      });
      if (shared) break;
      auto task = std::make_shared<SourceTask>(reporter, waiting->first, waiting->second);
      waiting.reset();
      walk_reporter.hand_held_to(task->reporter);
      in_flight.push_back(task);
      // The source at the head speaks for the run from the start: its output streams, and an
      // interruption names its document.
      if (in_flight.size() == 1) task->reporter.pass_through(converted);
      pool.post([task, &config, &os] { convert_source(config, os, *task); });
    }
    if (in_flight.empty()) break;

    const std::shared_ptr<SourceTask> head = std::move(in_flight.front());
    in_flight.pop_front();
    {
      std::unique_lock<std::mutex> lock(head->mutex);
      head->finished.wait(lock, [&] { return head->done; });
    }
    // A source counts once its pages are in, even should the document then fail to be written;
    // not when another process took the name first.
    if (head->ending == JobEnding::finished) head->job->commit();
    converted += head->job->converted();
    head->job.reset();
    // The next source takes the head at once, before more are started.
    if (!in_flight.empty()) in_flight.front()->reporter.pass_through(converted);
  }
  walk_reporter.pass_through(converted);
  if (converted == 0) {
    report_nothing_converted(reporter);
    return;
  }
  reporter.status("%s", kComplete);
  reporter.log("\nTotal File(s) Converted: %d\n", converted);
}

// Build mode "1": every TIFF source into one document. The sources are walked only once the
// document is open: a destination that is skipped or cannot be opened ends the build before
// any source is looked at.
void build_combined(const Config& config, Reporter& reporter, platform::Platform& os,
                    PageCopier& copier) {
  DocumentJob job(config, reporter, os, copier, combined_dest_path(config));
  bool finished = false;
  if (job.open() == JobOpening::ready) {
    bool failed = false;
    SourceWalk sources(config, os, reporter);
    while (!failed && sources.next()) {
      if (!sources.current_is_tiff()) continue;
      failed = job.add_source(sources.current_path()) == SourceOutcome::failed;
    }
    const JobEnding ending = failed ? JobEnding::failed : job.finish();
    if (ending == JobEnding::finished || ending == JobEnding::discarded) {
      reporter.log("\nTotal File(s) Converted: %d\n", job.converted());
    }
    finished = ending == JobEnding::finished;
  }
  if (finished) {
    reporter.status("%s", kComplete);
  } else {
    report_nothing_converted(reporter);
  }
}

}  // namespace

void build_documents(const Config& config, Reporter& reporter, platform::Platform& os) {
  // libtiff reports nothing of its own, from the first TIFF opened on.
  silence_libtiff();
  if (config.build_mode == BuildMode::one_combined_document) {
    // One copier for the document: it numbers the pages of every old-style JPEG copy in turn.
    PageCopier copier;
    build_combined(config, reporter, os, copier);
  } else {
    build_one_per_source(config, reporter, os);
  }
}

}  // namespace tessconv
