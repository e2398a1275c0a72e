// The sources of a run: the files of the source folder, or the names of the -sf list, one at a
// time, with the path helpers shared by the rest of the converter.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace tessconv {

inline constexpr int kSourceListMax = 128;           // -sf entries kept
inline constexpr std::size_t kSourceItemMax = 511;   // bytes of one -sf entry
inline constexpr std::size_t kSourcePathMax = 511;   // bytes of a source or destination path

struct SourceList {
  std::vector<std::string> entries;  // at most kSourceListMax
  int next_index = 0;                // walkers set it to 0 before their first call
};

extern SourceList source_list;
// Full path of the source most recently handed out by next_source_file.
extern std::string current_source_path;

// The folder scan of a run: the listing is taken once, at the first call, and handed out entry
// by entry; a finished scan (or one whose folder could not be read) is not started again.
struct FolderScan {
  enum class Phase { not_started, running, finished };
  Phase phase = Phase::not_started;
  std::vector<platform::FolderEntry> entries;  // sorted by name
  std::size_t next = 0;                        // index of the next entry to look at
  std::string last_wanted;                     // name of the entry handed out last
};

extern FolderScan folder_scan;

// Appends the path separator unless `path` already ends in one; "" becomes the separator alone.
void append_backslash(std::string& path);

// Splits the -sf value at "/" into source_list; empty items dropped, items cut to 511 bytes,
// at most 128 entries. Returns the number stored.
int split_source_list(const std::string& text);
// The number of non-empty "/"-separated items of a -sf value, however many there are.
int count_source_items(const std::string& text);

// 1 and current_source_path set when a further source exists, 0 at the end.
// mode 1 scans conv_settings.source_folder, mode 0 walks source_list.
// A source whose full path is longer than kSourcePathMax is passed over; it is reported on the
// console (while status is shown) and in the run log.
int next_source_file(int mode);
// The folder branch of next_source_file. A folder that cannot be read prints
// "\nInvalide folder name!\n" once, whatever -bs says; an empty folder simply yields nothing.
int scan_source_folder(const std::string& folder);
// 1 for an entry that may be a source: a regular file that is neither hidden nor a system file.
int is_wanted_entry(const platform::FolderEntry& entry);
// Restarts the folder scan (tests; a run scans once).
void reset_source_scan();

// The text after the last "." of the whole path ("" when there is none); 0 for an empty path.
int file_extension(std::string* out, const std::string& path);
// The text after the last separator (the whole path when there is none); 0 for an empty path.
int file_name_part(std::string* out, const std::string& path);
// 1 when the extension is "tif" or "tiff" in any mix of capitals.
int has_tiff_extension(const std::string& path);
// dest_folder + file name of `path` + ".pdf" (scan.tif gives scan.tif.pdf).
std::string dest_path_for_source(const std::string& path);
// dest_folder + dest_file_name (build mode "1"), nothing appended.
std::string combined_dest_path();
// False for a path longer than the kSourcePathMax bytes a path may hold; a destination path that
// does not fit is to be treated as a destination that cannot be opened.
bool path_fits(const std::string& path);

}  // namespace tessconv
