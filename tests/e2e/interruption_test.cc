// Runs that end early or overlap: killed at any moment, interrupted by the user or the system,
// or run side by side over folders whose files share names. A destination name only ever holds
// a complete PDF, and temporary files either go with the run or stay hidden and harmless.
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <regex>
#include <sstream>

#include "e2e/converter_fixture.h"
#include "support/background_run.h"
#include "support/fault_fixtures.h"

namespace tessconv::test {
namespace {

constexpr double kRunLimitSeconds = 180;

double now_seconds() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Ten sources of three pages each, and (with the corpus) two multi-page files with old-JPEG
// pages, which are converted through copies in the application-data folder.
void write_large_source_set(const std::string& folder) {
  for (int i = 0; i < 10; ++i) {
    const std::string name = folder + "/page-set-" + std::to_string(i) + ".tif";
    ASSERT_EQ(append_gray_pages(name, {{400, 300}, {300, 400}, {350, 350}}).size(), 3u);
  }
  if (corpus_dir().empty()) return;
  write_file(folder + "/old-jpeg-1.tif", read_file(corpus_dir() + "/ojpeg/ojpeg-first-3p.tif"));
  write_file(folder + "/old-jpeg-2.tif", read_file(corpus_dir() + "/ojpeg/ojpeg-middle-3p.tif"));
}

// Waits until `condition` holds while the run goes on; false when the run ended first.
template <typename Condition>
bool wait_until(BackgroundRun& run, Condition condition) {
  while (run.running()) {
    if (condition()) return true;
    run.wait(0.0002);
  }
  return condition();
}

// ---- Killed at random moments -----------------------------------------------------------------

struct KillCase {
  std::string name;
  std::vector<std::string> args;
  // Documents a run writes at once: each may leave its temporary file when the run is killed.
  std::size_t documents_at_once;
};
void PrintTo(const KillCase& c, std::ostream* os) { *os << c.name; }

class KilledRun : public ConverterTest, public ::testing::WithParamInterface<KillCase> {
 protected:
  std::vector<std::string> args_to(const std::string& folder) const {
    std::vector<std::string> args = {"-sd", src, "-dd", folder, "-mtif", "all"};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    return args;
  }

  // Page counts of every destination file a complete run writes.
  std::map<std::string, std::size_t> page_counts(const std::string& folder) const {
    std::map<std::string, std::size_t> counts;
    for (const auto& name : visible_names(folder)) {
      counts[name] = read_pdf(folder + "/" + name).pages.size();
    }
    return counts;
  }

  // Every file under a destination name is complete: it passes qpdf's check and holds every page
  // of the complete run. At most `max_hidden` hidden files, each a temporary file of one of
  // those names.
  void expect_only_complete_files(const std::map<std::string, std::size_t>& complete,
                                  std::size_t max_hidden, const std::string& when) {
    for (const auto& name : visible_names(out)) {
      ASSERT_EQ(complete.count(name), 1u) << when << ": unexpected file " << name;
      const CheckResult check = qpdf_check(dest(name));
      EXPECT_EQ(check.exit_code, 0) << when << ": " << name << ":\n" << check.output;
      EXPECT_EQ(read_pdf(dest(name)).pages.size(), complete.at(name)) << when << ": " << name;
    }
    // Any document of the run may have been in progress, also one that gets no page and so
    // never appears in the complete run: its temporary file is the only hidden file there.
    const auto hidden = hidden_names(out);
    EXPECT_LE(hidden.size(), max_hidden) << when;
    for (const auto& name : hidden) {
      EXPECT_EQ(name.rfind(".tessconv-", 0), 0u) << when << ": unexpected hidden file " << name;
    }
  }
};

TEST_P(KilledRun, LeavesNoPartialPdfUnderAnyDestinationName) {
  write_large_source_set(src);
  // The complete run: what every destination file must hold, and how long a run takes, over
  // which the kills are spread.
  const std::string reference = root.file("reference");
  mkdir(reference.c_str(), 0700);
  const double start = now_seconds();
  const RunResult full = run(args_to(reference));
  const double duration = now_seconds() - start;
  ASSERT_EQ(full.exit_status, 0);
  const auto complete = page_counts(reference);
  ASSERT_FALSE(complete.empty()) << full.out;

  // First a kill while a document is surely being written, then kills at random moments, each
  // run overwriting what the one before left.
  std::size_t hidden_allowed = 0;
  {
    BackgroundRun killed(args_to(out), {{"XDG_DATA_HOME", app_data}});
    ASSERT_TRUE(wait_until(killed, [&] { return !hidden_names(out).empty(); }));
    killed.kill_now();
    hidden_allowed += GetParam().documents_at_once;
    expect_only_complete_files(complete, hidden_allowed, "killed while writing");
  }
  std::mt19937 random(20240607);
  std::uniform_real_distribution<double> moment(0.0, duration * 1.2);
  for (int i = 0; i < 8; ++i) {
    std::vector<std::string> args = args_to(out);
    args.insert(args.end(), {"-om", "1"});
    BackgroundRun killed(args, {{"XDG_DATA_HOME", app_data}});
    const double at = moment(random);
    killed.wait(at);
    killed.kill_now();
    hidden_allowed += GetParam().documents_at_once;
    expect_only_complete_files(complete, hidden_allowed, "killed after " + std::to_string(at) + " s");
  }

  // The next run is not misled by what the kills left: with the complete files removed, it
  // writes every one again, whatever hidden files lie beside them.
  for (const auto& name : visible_names(out)) unlink(dest(name).c_str());
  const RunResult next = run(args_to(out));
  ASSERT_EQ(next.exit_status, 0);
  EXPECT_EQ(page_counts(out), complete) << next.out;
  expect_only_complete_files(complete, hidden_allowed, "the next run");
}

INSTANTIATE_TEST_SUITE_P(Modes, KilledRun,
                         // Two workers keep up to four sources' documents in flight: two
                         // being written, two written and waiting for their turn.
                         ::testing::Values(KillCase{"one_per_source", {"-workers", "2"}, 4},
                                           KillCase{"combined", {"-bm", "1", "-df", "all.pdf"}, 1}),
                         [](const auto& param_info) { return param_info.param.name; });

// ---- Interrupted by SIGINT or SIGTERM ---------------------------------------------------------

struct InterruptCase {
  std::string name;
  int signal;
  bool during_copy;  // interrupted while an old-JPEG copy exists, else while a document is written
  bool combined;     // -bm 1, else one document per source
};
void PrintTo(const InterruptCase& c, std::ostream* os) { *os << c.name; }

class InterruptedRun : public ConverterTest, public ::testing::WithParamInterface<InterruptCase> {
 protected:
  void expect_interruption_told(const std::string& err, const std::string& log);
};

TEST_P(InterruptedRun, RemovesItsTemporaryFilesBeforeItEnds) {
  const InterruptCase& c = GetParam();
  if (c.during_copy) {
    TESSCONV_REQUIRE_CORPUS();
    for (int i = 0; i < 8; ++i) {
      write_file(in("old-jpeg-" + std::to_string(i) + ".tif"),
                 read_file(corpus_dir() + "/ojpeg/ojpeg-first-3p.tif"));
    }
  } else {
    write_large_source_set(src);
  }
  const std::string log_path = root.file("run.log");
  std::vector<std::string> args = with_folders({"-mtif", "all", "-logf", log_path});
  if (c.combined) args.insert(args.end(), {"-bm", "1", "-df", "all.pdf"});
  BackgroundRun run(args, {{"XDG_DATA_HOME", app_data}});
  // Stopped at a moment when the temporary file exists, then interrupted.
  const auto temporary_exists = [&] {
    return c.during_copy ? !list_dir(app_data).empty() : !hidden_names(out).empty();
  };
  bool caught = false;
  while (!caught && wait_until(run, temporary_exists)) {
    run.send(SIGSTOP);
    caught = temporary_exists();
    if (!caught) run.send(SIGCONT);
  }
  ASSERT_TRUE(caught) << "the run ended before it could be interrupted";
  run.send(c.signal);
  run.send(SIGCONT);
  ASSERT_TRUE(run.wait(kRunLimitSeconds)) << "hung";
  EXPECT_EQ(run.term_signal(), c.signal) << "exit status " << run.exit_status();
  // Only the documents finished before the interruption are there (with one per source).
  EXPECT_EQ(hidden_names(out), std::vector<std::string>{});
  if (c.combined) {
    EXPECT_EQ(list_dir(out), std::vector<std::string>{});
  }
  for (const auto& name : visible_names(out)) {
    EXPECT_EQ(qpdf_check(dest(name)).exit_code, 0) << name;
  }
  EXPECT_EQ(list_dir(app_data), std::vector<std::string>{});
  expect_interruption_told(run.err(), read_file(log_path));
}

// The document being written when the run was interrupted is named on standard error, with the
// sources it held: those the run log names "Build_Ok" for it, and perhaps the one whose record
// the interruption came before.
void InterruptedRun::expect_interruption_told(const std::string& err, const std::string& log) {
  // The last line; those before it tell of pages the sources lost, if any.
  ASSERT_FALSE(err.empty());
  const std::size_t last_start = err.rfind('\n', err.size() - 2);
  const std::string last = err.substr(last_start == std::string::npos ? 0 : last_start + 1);
  std::smatch m;
  ASSERT_TRUE(std::regex_match(
      last, m,
      std::regex("tessconv: interrupted: (.*) not written"
                 "(; it held (([0-9]+) sources, (.*) to (.*)|(.*)))?\n")))
      << err;
  const std::string document = m[1];
  if (GetParam().combined) {
    EXPECT_EQ(document, dest("all.pdf"));
  } else {
    EXPECT_EQ(document.substr(0, out.size() + 1), out + "/") << document;
    EXPECT_FALSE(file_exists(document)) << document;
  }
  std::vector<std::string> logged;  // the sources logged "Build_Ok" for the document
  const std::regex record("(.*)\t(.*)\tBuild_Ok");
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    std::smatch r;
    if (std::regex_match(line, r, record) && r[2] == document) logged.push_back(r[1]);
  }
  std::size_t held = 0;
  std::string first;
  if (m[7].matched) {
    held = 1;
    first = m[7];
  } else if (m[4].matched) {
    held = std::stoul(m[4]);
    first = m[5];
  }
  EXPECT_TRUE(held == logged.size() || held == logged.size() + 1)
      << err << "logged: " << logged.size();
  if (!logged.empty()) {
    EXPECT_EQ(first, logged.front()) << err;
  }
  if (!GetParam().combined) {
    EXPECT_LE(held, 1u) << err;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Signals, InterruptedRun,
    ::testing::Values(InterruptCase{"sigint_while_writing", SIGINT, false, true},
                      InterruptCase{"sigterm_while_writing", SIGTERM, false, true},
                      InterruptCase{"sigint_while_copying", SIGINT, true, true},
                      InterruptCase{"sigterm_while_copying", SIGTERM, true, true},
                      InterruptCase{"sigterm_while_writing_one_per_source", SIGTERM, false,
                                    false},
                      InterruptCase{"sighup_while_copying_one_per_source", SIGHUP, true,
                                    false}),
    [](const auto& param_info) { return param_info.param.name; });

// ---- Runs side by side ------------------------------------------------------------------------

// Eight runs at once over eight folders whose sources have the same names, old-JPEG multi-page
// files among them, sharing one application-data folder: each run makes its own copies and
// converts its own pages, and no copy stays behind.
// A script that pipes the run into a reader that has gone (`tessconv ... | head -c 300`): the
// console output is dropped, and the run finishes as it would have, leaving neither a temporary
// PDF nor an old-style JPEG copy behind.
TEST_F(ConverterTest, AClosedConsoleEndsNothingEarlyAndLeavesNothingBehind) {
  TESSCONV_REQUIRE_CORPUS();
  const std::string ojpeg = corpus_dir() + "/ojpeg";
  run({"-sd", ojpeg, "-dd", out, "-mtif", "all"});
  const std::vector<std::string> expected = list_dir(out);
  ASSERT_GE(expected.size(), 3u);
  for (const auto& name : expected) std::remove(dest(name).c_str());

  const RunResult r = run_tessconv({"-sd", ojpeg, "-dd", out, "-mtif", "all"},
                                   {{"XDG_DATA_HOME", app_data}}, "", true);
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(list_dir(out), expected);
  EXPECT_TRUE(hidden_names(out).empty());
  EXPECT_EQ(list_dir(app_data), std::vector<std::string>{});
  for (const auto& name : expected) EXPECT_EQ(qpdf_check(dest(name)).exit_code, 0) << name;
}

TEST(ParallelRuns, SameNamedSourcesSharingTheApplicationDataFolder) {
  TESSCONV_REQUIRE_CORPUS();
  TempDir root;
  const std::string app_data = root.file("appdata");
  mkdir(app_data.c_str(), 0700);
  // Three kinds of folder, told apart by their pages: under the same name, scan.tif holds a
  // different old-JPEG file in each kind.
  const std::string old_jpeg[] = {"ojpeg-first-3p.tif", "ojpeg-layouts-4p.tif",
                                  "ojpeg-middle-3p.tif"};
  constexpr int kKinds = 3;
  constexpr int kRuns = 8;
  const auto folder = [&](int k) { return root.file("run-" + std::to_string(k)); };
  const auto args = [&](int k, const std::string& dest) {
    return std::vector<std::string>{"-sd", folder(k) + "/in", "-dd", dest, "-bm", "1", "-df",
                                    "all.pdf", "-mtif", "all", "-ps", "auto"};
  };
  for (int k = 0; k < kRuns; ++k) {
    for (const char* sub : {"", "/in", "/out", "/reference", "/reference-data"}) {
      mkdir((folder(k) + sub).c_str(), 0700);
    }
    write_file(folder(k) + "/in/scan.tif",
               read_file(corpus_dir() + "/ojpeg/" + old_jpeg[k % kKinds]));
    write_file(folder(k) + "/in/more.tif",
               read_file(corpus_dir() + "/ojpeg/ojpeg-two-ojpeg-2p.tif"));
  }

  // One folder of each kind converted alone first: what each run side by side must give.
  std::vector<std::vector<PageSize>> expected(kKinds);
  for (int k = 0; k < kKinds; ++k) {
    const RunResult alone = run_tessconv(args(k, folder(k) + "/reference"),
                                         {{"XDG_DATA_HOME", folder(k) + "/reference-data"}});
    ASSERT_EQ(alone.exit_status, 0);
    expected[static_cast<std::size_t>(k)] =
        rounded(read_pdf(folder(k) + "/reference/all.pdf").pages);
    ASSERT_FALSE(expected[static_cast<std::size_t>(k)].empty()) << alone.out;
  }
  ASSERT_NE(expected[0], expected[1]);
  ASSERT_NE(expected[0], expected[2]);

  std::vector<std::unique_ptr<BackgroundRun>> runs;
  for (int k = 0; k < kRuns; ++k) {
    runs.push_back(std::make_unique<BackgroundRun>(
        args(k, folder(k) + "/out"),
        std::map<std::string, std::string>{{"XDG_DATA_HOME", app_data}}));
  }
  for (int k = 0; k < kRuns; ++k) {
    BackgroundRun& r = *runs[static_cast<std::size_t>(k)];
    ASSERT_TRUE(r.wait(kRunLimitSeconds)) << "run " << k << " hung";
    ASSERT_TRUE(r.exited()) << "run " << k << " ended by signal " << r.term_signal();
    const std::string out = folder(k) + "/out";
    ASSERT_EQ(list_dir(out), std::vector<std::string>{"all.pdf"}) << "run " << k;
    const CheckResult check = qpdf_check(out + "/all.pdf");
    EXPECT_EQ(check.exit_code, 0) << "run " << k << ":\n" << check.output;
    EXPECT_EQ(rounded(read_pdf(out + "/all.pdf").pages), expected[static_cast<std::size_t>(k % kKinds)])
        << "run " << k;
  }
  EXPECT_EQ(list_dir(app_data), std::vector<std::string>{});
}

}  // namespace
}  // namespace tessconv::test
