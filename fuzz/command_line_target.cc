// The command line is the converter's first outside input: any argument vector must either give
// a Config whose values keep their limits or be refused with a message.
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/options.h"
#include "convert/config.h"
#include "convert/page_ranges.h"
#include "convert/reporter.h"
#include "convert/source_files.h"
#include "fuzz_targets.h"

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
void check_walks(const PageSelection& pages, int page_count) {
  for (int r = 0; r < pages.walk_count(); ++r) {
    const PageWalk walk = pages.walk(r, page_count);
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

void check_config(const Config& c) {
  if (c.source_mode == SourceMode::scan_folder &&
      (c.source_folder.empty() || c.source_folder.back() != '/'))
    report_fault("source folder without its separator");
  if (c.dest_folder.empty() || c.dest_folder.back() != '/')
    report_fault("destination folder without its separator");
  const auto too_long = [](const std::optional<std::string>& text, std::size_t max) {
    return text && text->size() > max;
  };
  if (c.source_folder.size() > kPathMax || c.dest_folder.size() > kPathMax ||
      c.dest_file_name.size() > kPathMax || too_long(c.user_password, kPathMax) ||
      too_long(c.owner_password, kPathMax) || too_long(c.log_file, kPathMax) ||
      c.info.title.size() > kDocTextMax || c.info.author.size() > kDocTextMax ||
      c.info.subject.size() > kDocTextMax || c.info.keywords.size() > kDocKeywordsMax)
    report_fault("a text longer than its field was accepted");
  if (c.user_password && (!c.owner_password || *c.user_password == *c.owner_password))
    report_fault("an open password without a distinct owner password was accepted");
  if (c.security_level == SecurityLevel::none && (c.user_password || c.owner_password))
    report_fault("a password was kept at security level 0");
  if (!c.denied.empty() && !c.owner_password)
    report_fault("a permission is withheld without an owner password");
  // An empty -sf value is a list of no names: nothing is converted.
  if (static_cast<int>(c.source_names.size()) > kSourceListMax)
    report_fault("source list of " + std::to_string(c.source_names.size()) + " entries");
  if (c.source_mode == SourceMode::scan_folder && !c.source_names.empty())
    report_fault("source names kept for a folder scan");
  if ((c.source_mode == SourceMode::list_file) != (c.source_list != nullptr))
    report_fault("a list file without its mode, or the mode without an open list");
  if (c.source_mode == SourceMode::list_file && !c.source_names.empty())
    report_fault("-sf names kept beside a list file");
  for (const auto& entry : c.source_names) {
    if (entry.empty() || entry.size() > kSourceItemMax || entry.find('/') != std::string::npos)
      report_fault("source list entry out of shape: " + entry);
  }
  const std::size_t ranges = c.pages.ranges().size();
  if (c.pages.mode() == RangeMode::page_list && (ranges < 1 || ranges > kRangeItemsMax))
    report_fault("page list of " + std::to_string(ranges) + " ranges");
  if (c.pages.mode() != RangeMode::page_list && ranges != 0)
    report_fault("ranges kept outside a page list");
  for (const int pages : {1, 7, 20000}) check_walks(c.pages, pages);
}

}  // namespace

int command_line_target(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args = split_arguments(data, size);
  // Fewer than two arguments never reach the parser: the entry point prints the usage text.
  if (args.size() < 3) return 0;

  // The run log is the one file parsing creates, and a list file (-sfl) the one it reads: both
  // are kept inside the scratch folder, so that no device or pipe of the machine is read.
  std::vector<const char*> argv = pointers(args);
  for (const char* option : {"-logf", "-sfl"}) {
    const int at = find_option(argv.data(), option, static_cast<int>(args.size()));
    if (at < 0 || at + 1 >= static_cast<int>(args.size())) continue;
    std::string& name = args[static_cast<std::size_t>(at) + 1];
    if (name == "-" && std::string_view(option) == "-sfl") continue;
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    name = scratch_folder() + "/" + name;
    argv = pointers(args);
  }
  // What "-sfl -" reads in place of the fuzzer's own standard input.
  static char list[] = "a.tif\r\n\nsub/b.tif\n";
  std::FILE* standard_input = fmemopen(list, sizeof list - 1, "r");

  {
    // Warnings go with the console: standard error is libFuzzer's. The reporter closes the run
    // log when it goes.
    Reporter reporter(stdout, stdout);
    const std::optional<Config> config =
        parse_command_line(static_cast<int>(args.size()), argv.data(), reporter,
                           platform::current(), standard_input);
    if (config) check_config(*config);
  }
  std::fclose(standard_input);
  clear_scratch_folder();
  return 0;
}

}  // namespace tessconv::fuzz
