/*
 * Starts the converter as a child process whose standard output and error go to unnamed temporary
 * files, so tests can signal it, poll for its end with a deadline and read its output at any
 * point. The constructor forks and execs. wait, kill_now and the destructor all end in reap, which
 * records how the run ended. out and err reread their file from the start on each call.
 */
#include "support/background_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

extern char** environ;

namespace tessconv::test {
namespace {

// The TESSCONV_BIN environment variable wins over the path fixed at build time; an empty result
// throws before any fork.
std::string binary_path() {
  const char* bin = std::getenv("TESSCONV_BIN");
  if (bin == nullptr) bin = TESSCONV_BUILT_BIN;
  if (bin == nullptr || bin[0] == '\0') throw std::runtime_error("TESSCONV_BIN is not set");
  return bin;
}

// An unnamed temporary file for a child's output: large output can never block the child.
int output_file() {
  char name[] = "/tmp/tessconv-bg-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  // The name is removed at once, and the file lives on while its descriptors stay open.
  unlink(name);
  return fd;
}

std::string read_all(int fd) {
  std::string data;
  if (fd < 0) return data;
  char buf[65536];
  off_t offset = 0;
  for (;;) {
    // pread leaves the file offset alone, so reading here does not move where the child, which
    // shares the descriptor, goes on writing.
    const ssize_t n = pread(fd, buf, sizeof buf, offset);
    if (n > 0) {
      data.append(buf, static_cast<std::size_t>(n));
      offset += n;
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  return data;
}

double now_seconds() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

}  // namespace

BackgroundRun::BackgroundRun(const std::vector<std::string>& args,
                             const std::map<std::string, std::string>& env) {
  const std::string bin = binary_path();
  std::vector<std::string> env_strings;
  // Inherited variables are kept unless `env` names the same key; `env`'s entries are then
  // appended, so they replace the inherited ones.
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    if (env.count(entry.substr(0, entry.find('='))) == 0) env_strings.push_back(entry);
  }
  for (const auto& [k, v] : env) env_strings.push_back(k + "=" + v);
  std::vector<std::string> arg_strings = {bin};
  arg_strings.insert(arg_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv and envp point into arg_strings and env_strings, which must not change until execve.
  for (auto& a : arg_strings) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& e : env_strings) envp.push_back(e.data());
  envp.push_back(nullptr);

  out_fd_ = output_file();
  err_fd_ = output_file();
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // Standard input is /dev/null, so a run that reads input meets end of file instead of waiting.
    const int in_fd = open("/dev/null", O_RDONLY);
    dup2(in_fd, 0);
    dup2(out_fd_, 1);
    dup2(err_fd_, 2);
    execve(bin.c_str(), argv.data(), envp.data());
    // Only reached when execve fails: the parent then sees exit status 127. _exit skips the
    // destructors and exit handlers copied from the parent.
    _exit(127);
  }
  running_ = true;
}

BackgroundRun::~BackgroundRun() {
  kill_now();
  if (out_fd_ >= 0) close(out_fd_);
  if (err_fd_ >= 0) close(err_fd_);
}

void BackgroundRun::send(int sig) {
  if (running_) kill(pid_, sig);
}

void BackgroundRun::reap(int status) {
  running_ = false;
  exited_ = WIFEXITED(status);
  // -1 when the child did not exit normally, for example when a signal ended it.
  exit_status_ = exited_ ? WEXITSTATUS(status) : -1;
  term_signal_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

bool BackgroundRun::wait(double seconds) {
  const double deadline = now_seconds() + seconds;
  while (running_) {
    int status = 0;
    const pid_t got = waitpid(pid_, &status, WNOHANG);
    if (got == pid_) {
      reap(status);
      break;
    }
    // A waitpid failure other than EINTR ends the wait as if the run were over, with exited_ left
    // false.
    if (got < 0 && errno != EINTR) {
      running_ = false;
      break;
    }
    if (now_seconds() >= deadline) return false;
    // Polls every 2 ms until the deadline passes.
    usleep(2000);
  }
  return true;
}

void BackgroundRun::kill_now() {
  if (!running_) return;
  kill(pid_, SIGKILL);
  int status = 0;
  // Retries only when a signal interrupts the blocking wait.
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  reap(status);
}

std::string BackgroundRun::out() const { return read_all(out_fd_); }
std::string BackgroundRun::err() const { return read_all(err_fd_); }

LimitedRunResult run_tessconv_limited(const std::vector<std::string>& args,
                                      const std::map<std::string, std::string>& env,
                                      double seconds) {
  BackgroundRun run(args, env);
  LimitedRunResult result;
  result.hung = !run.wait(seconds);
  // Does nothing when wait already reaped the run; otherwise kills the hung run so its output can
  // be read.
  run.kill_now();
  // -1 for a hung run or one ended by a signal.
  result.run.exit_status = run.exited() ? run.exit_status() : -1;
  result.run.out = run.out();
  result.run.err = run.err();
  return result;
}

}  // namespace tessconv::test
