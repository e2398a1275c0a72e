// Running the built converter in the background, for tests that interrupt it, run several at
// once, or must not wait forever for a run that hangs.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace tessconv::test {

// One run of $TESSCONV_BIN, started by the constructor with the same environment and standard
// streams as run_tessconv. A run still going when the object goes away is killed (SIGKILL) and
// reaped, so that no test leaves a process behind.
class BackgroundRun {
 public:
  BackgroundRun(const std::vector<std::string>& args,
                const std::map<std::string, std::string>& env = {});
  ~BackgroundRun();
  BackgroundRun(const BackgroundRun&) = delete;
  BackgroundRun& operator=(const BackgroundRun&) = delete;

  pid_t pid() const { return pid_; }
  bool running() const { return running_; }
  // Sends `sig` while the run has not been reaped.
  void send(int sig);
  // Waits for the end of the run, at most `seconds`; false when it is still going then.
  bool wait(double seconds);
  // Kills the run (SIGKILL) and reaps it, when it is still going.
  void kill_now();

  // After the end: how it ended.
  bool exited() const { return exited_; }
  int exit_status() const { return exit_status_; }
  int term_signal() const { return term_signal_; }  // 0 when it exited
  // Standard output so far (the whole of it after the end).
  std::string out() const;
  std::string err() const;

 private:
  void reap(int status);

  pid_t pid_ = -1;
  bool running_ = false;
  bool exited_ = false;
  int exit_status_ = -1;
  int term_signal_ = 0;
  int out_fd_ = -1;
  int err_fd_ = -1;
};

// run_tessconv with a limit: a run that is still going after `seconds` is killed and reported
// as hung, so that a hang fails the test instead of blocking the suite.
struct LimitedRunResult {
  RunResult run;
  bool hung = false;
};
LimitedRunResult run_tessconv_limited(const std::vector<std::string>& args,
                                      const std::map<std::string, std::string>& env,
                                      double seconds);

}  // namespace tessconv::test
