/*
 * Shared test helpers: a self-removing temporary folder, whole-file reads and writes, sorted
 * listings, corpus lookup and child-process runs. Every run function funnels into run_with_input,
 * which copies the parent environment with overrides applied, points standard input at /dev/null
 * or a fed pipe, sends output to unlinked temporary files or to a pipe with no reader, then forks,
 * execs, waits and reads the captured bytes back. Paths come from environment variables, falling
 * back to macros the build compiles in.
 */
#include "support/test_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace tessconv::test {

const char* const kBanner = "\nTessivor (Client)\nVersion: v1.5 build 100305\n\n";

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to /tmp.
  std::string pattern = std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") +
                        "/tessconv-test-XXXXXX";
  // mkdtemp replaces the XXXXXX in place, so it needs a writable, NUL-terminated buffer rather
  // than the string's const data.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = buf.data();
}

TempDir::~TempDir() {
  // The error_code overloads keep the destructor from throwing; failures just leave files behind.
  std::error_code ec;
  // Make read-only folders writable again so that everything can be removed.
  for (auto it = std::filesystem::recursive_directory_iterator(
           path_, std::filesystem::directory_options::skip_permission_denied, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // Folders lacking write or execute permission block remove_all from deleting what is inside
    // them, so each visited folder is opened up first.
    if (it->is_directory(ec)) chmod(it->path().c_str(), 0700);
  }
  // The iterator does not visit the root folder itself.
  chmod(path_.c_str(), 0700);
  std::filesystem::remove_all(path_, ec);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool file_exists(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a dangling symbolic link still counts as existing.
  return lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> list_dir(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (struct dirent* e = readdir(d)) {
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
        names.emplace_back(e->d_name);
    }
    closedir(d);
  }
  // readdir returns names in no defined order; sorting lets tests compare listings directly.
  std::sort(names.begin(), names.end());
  return names;
}

namespace {

// The environment variable `name`, else the path the build compiled in (so that a test binary
// also runs on its own, outside ctest).
const char* env_or_built(const char* name, const char* built) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : built;
}

}  // namespace

std::string corpus_dir() {
  const char* dir = env_or_built("TESSCONV_CORPUS_DIR", TESSCONV_BUILT_CORPUS_DIR);
  // An empty or non-folder path yields "", which TESSCONV_REQUIRE_CORPUS turns into a skipped
  // test.
  if (dir == nullptr || dir[0] == '\0') return "";
  struct stat st;
  if (stat(dir, &st) != 0 || !S_ISDIR(st.st_mode)) return "";
  return dir;
}

namespace {

std::string drain(int fd) {
  std::string data;
  char buf[65536];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
      data.append(buf, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  return data;
}

const char* built_tessconv() {
  const char* bin = env_or_built("TESSCONV_BIN", TESSCONV_BUILT_BIN);
  // Throws rather than running an empty path.
  if (bin == nullptr || bin[0] == '\0') throw std::runtime_error("TESSCONV_BIN is not set");
  return bin;
}

// run_program, with standard input /dev/null, or a pipe carrying `input` when it is given.
RunResult run_with_input(const std::string& program, const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& env, const std::string& cwd,
                         bool closed_output, const std::string* input) {
  const char* bin = program.c_str();
  std::vector<std::string> env_strings;
  // Each inherited entry whose key `env` overrides is dropped, so each key appears once; an entry
  // without '=' is compared as a whole.
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string key = entry.substr(0, entry.find('='));
    if (env.count(key) == 0) env_strings.push_back(entry);
  }
  for (const auto& [k, v] : env) env_strings.push_back(k + "=" + v);

  std::vector<char*> argv;
  std::string arg0 = bin;
  argv.push_back(arg0.data());
  // execve takes non-const char pointers, so the arguments are copied into strings that stay alive
  // until the exec.
  std::vector<std::string> arg_copy = args;
  for (auto& a : arg_copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& e : env_strings) envp.push_back(e.data());
  envp.push_back(nullptr);

  // Output goes to temporary files so that a large output cannot block the child.
  char out_name[] = "/tmp/tessconv-out-XXXXXX";
  char err_name[] = "/tmp/tessconv-err-XXXXXX";
  const int out_fd = mkstemp(out_name);
  const int err_fd = mkstemp(err_name);
  // Unlinked at once: the files vanish from /tmp, while the open descriptors stay usable in both
  // parent and child.
  unlink(out_name);
  unlink(err_name);

  int unread[2] = {-1, -1};
  // With `closed_output`, standard output becomes the write end of a pipe whose read end the child
  // closes and the parent also closes, so nothing ever reads it.
  if (closed_output && pipe(unread) != 0) throw std::runtime_error("pipe failed");
  int fed[2] = {-1, -1};
  if (input != nullptr && pipe(fed) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = fork();
  if (pid == 0) {
    if (input != nullptr) {
      // The child must close its copy of the write end too; otherwise the pipe never reaches end
      // of file on its standard input.
      dup2(fed[0], 0);
      close(fed[0]);
      close(fed[1]);
    } else {
      const int in_fd = open("/dev/null", O_RDONLY);
      dup2(in_fd, 0);
    }
    if (closed_output) {
      dup2(unread[1], 1);
      close(unread[0]);
      close(unread[1]);
    } else {
      dup2(out_fd, 1);
    }
    dup2(err_fd, 2);
    // A failed chdir and a failed exec both show up as exit status 127.
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(127);
    execve(bin, argv.data(), envp.data());
    _exit(127);
  }
  if (closed_output) {
    close(unread[0]);
    close(unread[1]);
  }
  if (input != nullptr) {
    // The parent drops the read end so that, once the child exits, writes fail with EPIPE instead
    // of blocking.
    close(fed[0]);
    // The program may end before it has read everything: a write then fails, and no SIGPIPE
    // ends the test.
    signal(SIGPIPE, SIG_IGN);
    for (std::size_t at = 0; at < input->size();) {
      const ssize_t n = write(fed[1], input->data() + at, input->size() - at);
      if (n > 0) {
        at += static_cast<std::size_t>(n);
      } else if (n < 0 && errno != EINTR) {
        break;
      }
    }
    // Closing the write end gives the child end of file.
    close(fed[1]);
  }
  RunResult result;
  int status = 0;
  // Retries waitpid until it succeeds or fails for a reason other than interruption.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child killed by a signal reports -1, as RunResult documents.
  result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // The child's duplicated descriptors share the file offset, which is left at the end of the
  // output, so both are rewound before reading.
  lseek(out_fd, 0, SEEK_SET);
  lseek(err_fd, 0, SEEK_SET);
  result.out = drain(out_fd);
  result.err = drain(err_fd);
  close(out_fd);
  close(err_fd);
  return result;
}

}  // namespace

RunResult run_tessconv(const std::vector<std::string>& args,
                       const std::map<std::string, std::string>& env, const std::string& cwd,
                       bool closed_output) {
  return run_program(built_tessconv(), args, env, cwd, closed_output);
}

RunResult run_tessconv_with_input(const std::vector<std::string>& args, const std::string& input,
                                  const std::map<std::string, std::string>& env) {
  return run_with_input(built_tessconv(), args, env, "", false, &input);
}

RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const std::map<std::string, std::string>& env, const std::string& cwd,
                      bool closed_output) {
  return run_with_input(program, args, env, cwd, closed_output, nullptr);
}

}  // namespace tessconv::test
