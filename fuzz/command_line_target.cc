// The command line is the converter's first outside input: any argument vector must either fill
// conv_settings with values that keep their limits or be refused with a message.
#include <string>
#include <vector>

#include "cli/console.h"
#include "cli/options.h"
#include "cli/settings.h"
#include "fuzz_targets.h"
#include "sources/page_ranges.h"
#include "sources/source_files.h"

namespace tessconv::fuzz {
namespace {

std::vector<std::string> split_arguments(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args = {"tessconv"};
  std::string current;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.push_back(current);
      current.clear();
    } else {
      current.push_back(static_cast<char>(data[i]));
    }
  }
  args.push_back(current);
  return args;
}

std::vector<const char*> pointers(const std::vector<std::string>& args) {
  std::vector<const char*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  return argv;
}

// Every page a range walks over a file of `page_count` pages must be a page of the file.
void check_walks(int page_count) {
  for (int r = 0; r < page_range_list.walk_count(); ++r) {
    const PageWalk walk = page_range_list.walk(r, page_count);
    const int first = walk.first;
    const int stop = walk.stop;
    const int step = walk.step();
    if (first != stop && (first < 1 || first > page_count))
      report_fault("a range starts outside the file: page " + std::to_string(first));
    const int last = stop - step;
    if (first != stop && (last < 1 || last > page_count || (last - first) * step < 0))
      report_fault("a range ends outside the file: page " + std::to_string(last));
  }
}

void check_settings() {
  const ConvSettings& s = conv_settings;
  if (s.source_mode == 1 && (s.source_folder.empty() || s.source_folder.back() != '/'))
    report_fault("source folder without its separator");
  if (s.dest_folder.empty() || s.dest_folder.back() != '/')
    report_fault("destination folder without its separator");
  if (s.source_folder.size() > kPathMax || s.dest_folder.size() > kPathMax ||
      s.dest_file_name.size() > kPathMax || s.user_password.size() > kPathMax ||
      s.owner_password.size() > kPathMax || s.doc_title.size() > kDocTextMax ||
      s.doc_author.size() > kDocTextMax || s.doc_subject.size() > kDocTextMax ||
      s.doc_keywords.size() > kDocKeywordsMax || s.page_range_text.size() > kPageRangeTextMax)
    report_fault("a text longer than its field was accepted");
  if (s.user_password_set == 1 &&
      (s.owner_password_set != 1 || s.user_password == s.owner_password))
    report_fault("an open password without a distinct owner password was accepted");
  if (s.source_mode == 0) {
    // An empty -sf value is a list of no names: nothing is converted.
    if (static_cast<int>(source_list.entries.size()) > kSourceListMax)
      report_fault("source list of " + std::to_string(source_list.entries.size()) + " entries");
    for (const auto& entry : source_list.entries) {
      if (entry.empty() || entry.size() > kSourceItemMax || entry.find('/') != std::string::npos)
        report_fault("source list entry out of shape: " + entry);
    }
  }
  const std::size_t ranges = page_range_list.ranges().size();
  if (page_range_list.mode() == RangeMode::page_list && (ranges < 1 || ranges > kRangeItemsMax))
    report_fault("page list of " + std::to_string(ranges) + " ranges");
  if (page_range_list.mode() != RangeMode::page_list && ranges != 0)
    report_fault("ranges kept outside a page list");
  for (const int pages : {1, 7, 20000}) check_walks(pages);
}

}  // namespace

int command_line_target(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args = split_arguments(data, size);
  // Fewer than two arguments never reach the parser: the entry point prints the usage text.
  if (args.size() < 3) return 0;

  // The run log is the one file parsing creates: keep it inside the scratch folder.
  std::vector<const char*> argv = pointers(args);
  const int logf = find_option(argv.data(), "-logf", static_cast<int>(args.size()));
  if (logf >= 0 && logf + 1 < static_cast<int>(args.size())) {
    std::string& name = args[static_cast<std::size_t>(logf) + 1];
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    name = scratch_folder() + "/" + name;
    argv = pointers(args);
  }

  const int parsed = parse_command_line(static_cast<int>(args.size()), argv.data());
  if (parsed != 0 && parsed != 1) report_fault("parse_command_line gave " + std::to_string(parsed));
  if (parsed == 1) check_settings();
  close_run_log();
  clear_scratch_folder();
  return 0;
}

}  // namespace tessconv::fuzz
