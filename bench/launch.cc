// Runs one command and reports its wall time, CPU time and peak resident memory:
//
//     launch <report> <stdout file> <stderr file> <command> [arguments...]
//
// writes "<seconds> <peak RSS in KB> <exit status> <user CPU seconds> <system CPU seconds>" to
// <report>; the CPU times include those of the children the command waited for (the programs
// xargs starts), and the peak is the largest of theirs and its own. The runner is a Python
// process of 10 MB or more, and a child's peak resident set (what wait4 reports) starts at the
// size of the process it was forked from: measured from Python, every program would seem to
// need at least that much. Started from this small program instead, it is charged for little
// more than itself. The time is taken here too, around the start and the wait, so that starting
// this program is not counted.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

double now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: launch <report> <stdout file> <stderr file> <command> [args...]\n");
    return 2;
  }
  const int out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int err = open(argv[3], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (out < 0 || err < 0 || in < 0) {
    std::perror("launch: opening the output files");
    return 2;
  }
  // posix_spawn starts the child without copying this process's page tables (as fork would),
  // so that starting it costs what starting it from a shell costs.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in, 0);
  posix_spawn_file_actions_adddup2(&actions, out, 1);
  posix_spawn_file_actions_adddup2(&actions, err, 2);
  const double start = now();
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, argv[4], &actions, nullptr, argv + 4, environ);
  if (spawned != 0) {
    std::fprintf(stderr, "launch: cannot start %s: %s\n", argv[4], std::strerror(spawned));
    return 2;
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) < 0) {
    std::perror("launch: wait4");
    return 2;
  }
  const double seconds = now() - start;
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::FILE* report = std::fopen(argv[1], "w");
  if (report == nullptr) {
    std::perror("launch: opening the report");
    return 2;
  }
  const auto cpu_seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
  };
  std::fprintf(report, "%.9f %ld %d %.6f %.6f\n", seconds, usage.ru_maxrss, code, cpu_seconds(usage.ru_utime),
               cpu_seconds(usage.ru_stime));
  return std::fclose(report) == 0 ? 0 : 2;
}
