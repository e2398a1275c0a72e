// The sources of a run: the files of the source folder, or the names of the -sf list, one at a
// time, with the path helpers shared by the rest of the converter.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "convert/config.h"
#include "convert/reporter.h"
#include "platform/platform.h"

namespace tessconv {

inline constexpr int kSourceListMax = 128;           // -sf entries kept
inline constexpr std::size_t kSourceItemMax = 511;   // bytes of one -sf entry
inline constexpr std::size_t kSourcePathMax = 511;   // bytes of a source or destination path

// Appends the path separator unless `path` already ends in one; "" becomes the separator alone.
void append_backslash(std::string& path, const platform::Platform& os);

// Splits a -sf value at "/": empty items dropped, items cut to 511 bytes, at most 128 entries.
std::vector<std::string> split_source_list(const std::string& text);
// The number of non-empty "/"-separated items of a -sf value, however many there are.
int count_source_items(const std::string& text);

// One walk over the sources of a run, each handed out as a full path: the -sf names after the
// source folder, in the order written, the names of the -sfl list file likewise, or the source
// folder's files. The folder is listed once, at the first call, and handed out entry by entry;
// a folder that cannot be read prints "\nInvalide folder name!\n" once, whatever -bs says, and
// warns with the system's reason; an empty folder simply yields nothing. The list file is read
// a line at a time as the walk goes; what it cannot hand out is warned of: a line that names no
// file, a list that names none at all, a list the system stops reading part-way. A source whose
// full path is longer than kSourcePathMax is passed over; it is reported on the console (while
// status is shown) and in the run log. A finished walk stays finished; a new walk starts again
// from the beginning (a list file's names only once in a run: they are read, not kept).
class SourceWalk {
 public:
  SourceWalk(const Config& config, platform::Platform& os, Reporter& reporter)
      : config_(config), os_(os), reporter_(reporter) {}

  // Moves to the next source: true with current_path() set when there is one, false at the end.
  bool next();
  // Full path of the source the last successful next() moved to.
  const std::string& current_path() const { return current_path_; }
  // Whether that source has a TIFF file name (has_tiff_extension): the builds pass over every
  // other source. The folder's other files are passed over without a word; a name of the -sf
  // list or the list file, which the user gave, is reported on the warnings stream.
  bool current_is_tiff();

 private:
  enum class Phase { not_started, running, finished };

  bool next_listed();
  bool next_read();
  bool next_scanned();
  // False, after reporting it, for a path that does not fit.
  bool take(std::string path);

  const Config& config_;
  platform::Platform& os_;
  Reporter& reporter_;
  std::size_t next_name_ = 0;  // the -sf list's next entry
  bool named_any_ = false;     // the list file has had a line that is not empty
  Phase phase_ = Phase::not_started;
  std::vector<platform::FolderEntry> entries_;  // the folder's, sorted by name
  std::size_t next_entry_ = 0;
  std::string current_path_;
};

// True for an entry that may be a source: a regular file that is neither hidden nor a system
// file.
bool is_wanted_entry(const platform::FolderEntry& entry);

// The text after the last "." of the whole path ("" when there is none); false for an empty
// path.
bool file_extension(std::string* out, const std::string& path);
// The text after the last separator (the whole path when there is none); false for an empty
// path.
bool file_name_part(std::string* out, const std::string& path, const platform::Platform& os);
// True when the extension is "tif" or "tiff" in any mix of capitals.
bool has_tiff_extension(const std::string& path);
// `dest_folder` + file name of `path` + ".pdf" (scan.tif gives scan.tif.pdf).
std::string dest_path_for_source(const std::string& dest_folder, const std::string& path,
                                 const platform::Platform& os);
// dest_folder + dest_file_name (build mode "1"), nothing appended.
std::string combined_dest_path(const Config& config);
// False for a path longer than the kSourcePathMax bytes a path may hold; a destination path that
// does not fit is to be treated as a destination that cannot be opened.
bool path_fits(const std::string& path);

}  // namespace tessconv
