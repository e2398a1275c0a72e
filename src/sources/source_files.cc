/*
 * Hands out the sources of a run one at a time, either from a single sorted listing of the source
 * folder or from the -sf entries split at slashes, and writes each full path into
 * current_source_path. The folder scan keeps its progress in folder_scan and the list walk in
 * source_list.next_index, so repeated calls to next_source_file continue where the last one
 * stopped. Paths longer than kSourcePathMax are reported and passed over. The remaining helpers
 * pick apart file names and build destination paths from conv_settings.
 */
#include "sources/source_files.h"

#include <algorithm>

#include "cli/console.h"
#include "cli/settings.h"
#include "sources/ascii.h"

namespace tessconv {

SourceList source_list;
std::string current_source_path;
FolderScan folder_scan;

namespace {

// A source whose path does not fit is not converted, and the user is told which one.
void report_long_source_path(const std::string& path) {
  // One format text feeds both the console and the run log, so both show the same report.
  static const char* const kText =
      "\nError:\nSource file path is too long, skip building it.\nSource file name: %s\n";
  // The console hears of it only while status is shown; the log always does.
  if (status_shown()) console_print(kText, path.c_str());
  log_write(kText, path.c_str());
}

}  // namespace

void append_backslash(std::string& path) {
  const platform::Platform& os = platform::current();
  if (path.empty() || !os.is_separator(path.back())) path.push_back(os.separator());
}

int split_source_list(const std::string& text) {
  source_list.entries.clear();
  std::size_t start = 0;
  // The <= lets the text after the last slash, or an empty text, take one more round; end > start
  // drops the empty items between slashes, so "a//b/" gives a and b.
  while (start <= text.size()) {
    std::size_t end = text.find('/', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) {
      // Storing stops at 128 entries, and the rest of the text is ignored.
      if (static_cast<int>(source_list.entries.size()) >= kSourceListMax) break;
      source_list.entries.push_back(text.substr(start, std::min(end - start, kSourceItemMax)));
    }
    // Steps past the slash; at the end start becomes size + 1, which ends the loop.
    start = end + 1;
  }
  return static_cast<int>(source_list.entries.size());
}

int count_source_items(const std::string& text) {
  int count = 0;
  bool in_item = false;
  // Counts each start of a run of non-slash bytes with no 128 cap, so the result can exceed what
  // split_source_list stores (130 against 128).
  for (const char c : text) {
    if (c == '/') {
      in_item = false;
    } else if (!in_item) {
      in_item = true;
      ++count;
    }
  }
  return count;
}

int next_source_file(int mode) {
  // Any mode other than 1 walks the list.
  if (mode == 1) return scan_source_folder(conv_settings.source_folder);
  while (source_list.next_index < static_cast<int>(source_list.entries.size())) {
    const std::string& entry = source_list.entries[static_cast<std::size_t>(source_list.next_index)];
    // Advanced before the length check, so a passed-over entry is not tried again.
    ++source_list.next_index;
    // Joined without a separator, so the folder is expected to end in one.
    std::string path = conv_settings.source_folder + entry;
    if (!path_fits(path)) {
      report_long_source_path(path);
      continue;
    }
    current_source_path = std::move(path);
    return 1;
  }
  return 0;
}

int scan_source_folder(const std::string& folder) {
  // A finished scan stays finished, including one whose folder could not be listed.
  if (folder_scan.phase == FolderScan::Phase::finished) return 0;
  if (folder_scan.phase == FolderScan::Phase::not_started) {
    folder_scan.entries.clear();
    folder_scan.next = 0;
    // The listing is taken only at the first call; a failed listing ends the scan at once, and the
    // message is printed whatever the status setting says.
    if (!platform::current().list_folder(folder, &folder_scan.entries)) {
      folder_scan.phase = FolderScan::Phase::finished;
      console_print("\nInvalide folder name!\n");
      return 0;
    }
    folder_scan.phase = FolderScan::Phase::running;
  }
  while (folder_scan.next < folder_scan.entries.size()) {
    // The post-increment moves past the entry before any check, so each entry is looked at once.
    const platform::FolderEntry& entry = folder_scan.entries[folder_scan.next++];
    if (!is_wanted_entry(entry)) continue;
    std::string path = folder + entry.name;
    if (!path_fits(path)) {
      report_long_source_path(path);
      continue;
    }
    folder_scan.last_wanted = entry.name;
    current_source_path = std::move(path);
    return 1;
  }
  // The listing is dropped once exhausted; the finished phase keeps later calls from listing
  // again.
  folder_scan.phase = FolderScan::Phase::finished;
  folder_scan.entries.clear();
  return 0;
}

int is_wanted_entry(const platform::FolderEntry& entry) {
  if (entry.name == "." || entry.name == "..") return 0;
  // Directories are never entered, so files inside subfolders are not sources.
  if (entry.hidden || entry.system || entry.directory || !entry.regular) return 0;
  return 1;
}

void reset_source_scan() { folder_scan = FolderScan{}; }

int file_extension(std::string* out, const std::string& path) {
  out->clear();
  if (path.empty()) return 0;
  // The last dot of the whole path counts, even one inside a folder name, so "/1.0/scan" gives
  // "0/scan"; with no dot the output stays empty and the result is still 1.
  const std::size_t dot = path.rfind('.');
  if (dot != std::string::npos) *out = path.substr(dot + 1);
  return 1;
}

int file_name_part(std::string* out, const std::string& path) {
  out->clear();
  if (path.empty()) return 0;
  const platform::Platform& os = platform::current();
  // Walks back from the end to the last separator; a trailing separator gives an empty name.
  std::size_t start = path.size();
  while (start > 0 && !os.is_separator(path[start - 1])) --start;
  *out = path.substr(start);
  return 1;
}

int has_tiff_extension(const std::string& path) {
  std::string ext;
  file_extension(&ext, path);
  // Compared without regard to ASCII case, so "TiFf" matches but "tif " and "tiff2" do not.
  return ascii_equal_ignoring_case(ext, "tif") || ascii_equal_ignoring_case(ext, "tiff") ? 1 : 0;
}

std::string dest_path_for_source(const std::string& path) {
  std::string name;
  file_name_part(&name, path);
  // The whole file name, extension included, comes before ".pdf", and the folders of the source
  // path are dropped.
  return conv_settings.dest_folder + name + ".pdf";
}

std::string combined_dest_path() { return conv_settings.dest_folder + conv_settings.dest_file_name; }

// Exactly 511 bytes still fit.
bool path_fits(const std::string& path) { return path.size() <= kSourcePathMax; }

}  // namespace tessconv
