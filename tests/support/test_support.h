// Helpers shared by the tests.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace tessconv::test {

// A fresh temporary folder, removed with everything in it when the object goes away.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }  // without a trailing "/"
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);
bool file_exists(const std::string& path);
// Names in a folder, sorted; "." and ".." left out.
std::vector<std::string> list_dir(const std::string& folder);

// The shared TIFF corpus folder ($TESSCONV_CORPUS_DIR), or "" when it is not there.
std::string corpus_dir();
// Skips the current test when the corpus is missing.
#define TESSCONV_REQUIRE_CORPUS()                                   \
  do {                                                              \
    if (::tessconv::test::corpus_dir().empty()) GTEST_SKIP() << "no corpus"; \
  } while (0)

struct RunResult {
  int exit_status = -1;  // -1 when killed by a signal
  std::string out;       // standard output, byte for byte
  std::string err;       // standard error
};

// Runs the built tessconv binary ($TESSCONV_BIN) with `args` (not including argv[0]).
// `env` entries are added to (or replace in) the environment; `cwd` empty keeps the current one.
// Standard input is /dev/null. With `closed_output`, standard output is a pipe nobody reads,
// closed before the run starts, as when a script pipes the run into `head` that has exited.
RunResult run_tessconv(const std::vector<std::string>& args,
                       const std::map<std::string, std::string>& env = {},
                       const std::string& cwd = "", bool closed_output = false);

// Runs the built tessconv binary as run_tessconv does, with standard input a pipe that carries
// `input` and is then closed, as `... | tessconv` gives it.
RunResult run_tessconv_with_input(const std::vector<std::string>& args, const std::string& input,
                                  const std::map<std::string, std::string>& env = {});

// Runs the program at `program` the same way (no search of PATH).
RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const std::map<std::string, std::string>& env = {},
                      const std::string& cwd = "", bool closed_output = false);

// The banner every run prints first.
extern const char* const kBanner;

}  // namespace tessconv::test
