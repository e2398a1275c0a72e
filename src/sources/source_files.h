// The sources of a run: the files of the source folder, or the names of the -sf list, one at a
// time, with the path helpers shared by the rest of the converter.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace tessconv {

inline constexpr int kSourceListMax = 128;           // -sf entries kept
inline constexpr std::size_t kSourceItemMax = 511;   // bytes of one -sf entry

struct SourceList {
  std::vector<std::string> entries;  // at most kSourceListMax
  int next_index = 0;                // walkers set it to 0 before their first call
};

extern SourceList source_list;
// Full path of the source most recently handed out by next_source_file.
extern std::string current_source_path;

// Appends the path separator unless `path` already ends in one; "" becomes the separator alone.
void append_backslash(std::string& path);

// Splits the -sf value at "/" into source_list; empty items dropped, items cut to 511 bytes,
// at most 128 entries. Returns the number stored.
int split_source_list(const std::string& text);

// 1 and current_source_path set when a further source exists, 0 at the end.
// mode 1 scans conv_settings.source_folder, mode 0 walks source_list.
int next_source_file(int mode);
int scan_source_folder(const std::string& folder);
int is_wanted_entry(const platform::FolderEntry& entry);
// Restarts the folder scan (tests; a run scans once).
void reset_source_scan();

int file_extension(std::string* out, const std::string& path);
int file_name_part(std::string* out, const std::string& path);
int has_tiff_extension(const std::string& path);
// dest_folder + file name of `path` + ".pdf".
std::string dest_path_for_source(const std::string& path);
// dest_folder + dest_file_name (build mode "1").
std::string combined_dest_path();

}  // namespace tessconv
