/*
 * Turns a run's configuration into a series of source paths, one per call, and supplies the path
 * helpers the builds share. SourceWalk::next picks one of three walkers by source_mode; each
 * passes the candidate full path (source folder plus name) to take, which reports and refuses a
 * path longer than kSourcePathMax and otherwise stores it as current_path_. The list-file and
 * folder walkers share phase_, so the folder is listed once and a finished walk keeps returning
 * false; the -sf walker only advances next_name_. The free functions split -sf values and derive
 * extensions, file names and destination paths from plain strings.
 */
#include "convert/source_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/ascii.h"
#include "convert/source_list_file.h"

namespace tessconv {

// Uses the platform's own separator test, so "in" becomes "in/" and "in/" is left alone; checking
// empty() first keeps back() from being called on an empty string.
void append_backslash(std::string& path, const platform::Platform& os) {
  if (path.empty() || !os.is_separator(path.back())) path.push_back(os.separator());
}

std::vector<std::string> split_source_list(const std::string& text) {
  std::vector<std::string> entries;
  std::size_t start = 0;
  // start may equal text.size(), so the last item, which has no "/" after it, is still taken when
  // find returns npos. For "a.tif//b.tif/" the items are [0,5) taken, [6,6) skipped, [7,12) taken,
  // [13,13) skipped.
  while (start <= text.size()) {
    std::size_t end = text.find('/', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) {
      // The cap is checked only when another non-empty item is about to be kept, so the 129th item
      // ends the loop while count_source_items still counts it.
      if (static_cast<int>(entries.size()) >= kSourceListMax) break;
      // Only the first kSourceItemMax bytes of a longer item are kept; the rest is dropped, not
      // made into a new entry.
      entries.push_back(text.substr(start, std::min(end - start, kSourceItemMax)));
    }
    start = end + 1;
  }
  return entries;
}

// Counts each step from a "/" (or the start) into a non-slash byte, so it matches
// split_source_list item for item but has no cap: 130 items give 130 while the split keeps 128.
int count_source_items(const std::string& text) {
  int count = 0;
  bool in_item = false;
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

bool SourceWalk::next() {
  // Each case listed returns; the final return false is reached only for a source_mode outside
  // these three.
  switch (config_.source_mode) {
    case SourceMode::scan_folder:
      return next_scanned();
    case SourceMode::name_list:
      return next_listed();
    case SourceMode::list_file:
      return next_read();
  }
  return false;
}

// A source whose path does not fit is not converted, and the user is told which one.
bool SourceWalk::take(std::string path) {
  if (!path_fits(path)) {
    static const char* const kText =
        "\nError:\nSource file path is too long, skip building it.\nSource file name: %s\n";
    // Sent both to the status stream and to the log, so a source skipped while status is hidden
    // still shows in the log.
    reporter_.status(kText, path.c_str());
    reporter_.log(kText, path.c_str());
    return false;
  }
  // Stored only after the check, so a refused path leaves current_path_ at the previous source.
  current_path_ = std::move(path);
  return true;
}

bool SourceWalk::current_is_tiff() {
  if (has_tiff_extension(current_path_)) return true;
  // A scanned folder's non-TIFF files are skipped quietly; a name from either list mode is one the
  // user gave, so it gets a warning with its full path.
  if (config_.source_mode != SourceMode::scan_folder) {
    reporter_.warn("%s: passed over: not a .tif or .tiff file name", current_path_.c_str());
  }
  return false;
}

bool SourceWalk::next_listed() {
  while (next_name_ < config_.source_names.size()) {
    // next_name_ moves on before take, so a name refused as too long is not tried again and the
    // loop goes on to the next one.
    const std::string& name = config_.source_names[next_name_++];
    if (take(config_.source_folder + name)) return true;
  }
  return false;
}

bool SourceWalk::next_read() {
  // Keeps the end or failure warning from being given a second time, although the list itself
  // would keep answering end or failed.
  if (phase_ == Phase::finished) return false;
  phase_ = Phase::running;
  SourceListFile& list = *config_.source_list;
  std::string name;
  for (;;) {
    switch (list.next(&name)) {
      case SourceListFile::Line::name:
        named_any_ = true;
        if (take(config_.source_folder + name)) return true;
        break;
      case SourceListFile::Line::no_name:
        // Counts as named, so a list holding only NUL lines gets the NUL warnings but not "names
        // no file" as well.
        named_any_ = true;
        reporter_.warn("%s, line %s: passed over: it holds a NUL byte, which no file name can",
                       list.label().c_str(), std::to_string(list.line_number()).c_str());
        break;
      case SourceListFile::Line::end:
        // Told as an empty -sf is: a list that should have named files (an empty shard).
        if (!named_any_) {
          reporter_.warn("%s names no file; nothing converted", list.label().c_str());
        }
        phase_ = Phase::finished;
        return false;
      case SourceListFile::Line::failed:
        reporter_.warn("%s cannot be read past line %s: %s; the rest of it is not converted",
                       list.label().c_str(), std::to_string(list.line_number()).c_str(),
                       list.failure().c_str());
        phase_ = Phase::finished;
        return false;
    }
  }
}

bool SourceWalk::next_scanned() {
  if (phase_ == Phase::finished) return false;
  if (phase_ == Phase::not_started) {
    if (!os_.list_folder(config_.source_folder, &entries_)) {
      // errno is copied at once, before the printing calls below can change it.
      const int reason = errno;
      phase_ = Phase::finished;
      reporter_.print("\nInvalide folder name!\n");
      // The console's words do not say what is wrong with the folder; the system's do.
      reporter_.warn("source folder %s cannot be read: %s; nothing converted",
                     config_.source_folder.c_str(), std::strerror(reason));
      return false;
    }
    // From here entries_ and next_entry_ carry the position between calls; the folder is not
    // listed again.
    phase_ = Phase::running;
  }
  while (next_entry_ < entries_.size()) {
    // next_entry_ moves on before the filter and take, so a skipped or too-long entry is never
    // visited twice.
    const platform::FolderEntry& entry = entries_[next_entry_++];
    if (!is_wanted_entry(entry)) continue;
    if (take(config_.source_folder + entry.name)) return true;
  }
  phase_ = Phase::finished;
  // The listing is dropped at the end; phase_ finished keeps later calls from listing the folder
  // again.
  entries_.clear();
  return false;
}

bool is_wanted_entry(const platform::FolderEntry& entry) {
  // The dot entries are refused by name alone; every other entry must be a regular file with none
  // of the hidden, system or directory flags set.
  if (entry.name == "." || entry.name == "..") return false;
  return !entry.hidden && !entry.system && !entry.directory && entry.regular;
}

bool file_extension(std::string* out, const std::string& path) {
  out->clear();
  if (path.empty()) return false;
  // Searches the whole path, separators included, so a dot in a folder name counts when the file
  // name has none; a path ending in "." gives "". Any non-empty path returns true, dot or not.
  const std::size_t dot = path.rfind('.');
  if (dot != std::string::npos) *out = path.substr(dot + 1);
  return true;
}

bool file_name_part(std::string* out, const std::string& path, const platform::Platform& os) {
  out->clear();
  if (path.empty()) return false;
  std::size_t start = path.size();
  while (start > 0 && !os.is_separator(path[start - 1])) --start;
  *out = path.substr(start);
  return true;
}

bool has_tiff_extension(const std::string& path) {
  std::string ext;
  file_extension(&ext, path);
  // Exact comparisons apart from case, so "tif " or "tiff2" do not match.
  return ascii_equal_ignoring_case(ext, "tif") || ascii_equal_ignoring_case(ext, "tiff");
}

std::string dest_path_for_source(const std::string& dest_folder, const std::string& path,
                                 const platform::Platform& os) {
  std::string name;
  file_name_part(&name, path, os);
  // Only the file name is kept and ".pdf" is appended to it, so "/in/sub/a.tif" and "/in/a.tif"
  // both give dest_folder + "a.tif.pdf".
  return dest_folder + name + ".pdf";
}

std::string combined_dest_path(const Config& config) {
  return config.dest_folder + config.dest_file_name;
}

// Counts bytes: 511 fit, 512 do not.
bool path_fits(const std::string& path) { return path.size() <= kSourcePathMax; }

}  // namespace tessconv
