// The settings of one run, as the command line gave them: produced once by the option parser
// (app/options.h) and read-only from then on. Everything the conversion reads from the command
// line is here, already checked and typed; nothing here is text waiting to be interpreted.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "convert/page_ranges.h"

namespace tessconv {

// -bm: one PDF per TIFF source ("0"), or every source in one PDF ("1").
enum class BuildMode { one_document_per_source, one_combined_document };

// -ps: A4 pages with the image fitted and centred ("default"), or pages of the image's own size
// ("auto").
enum class PageSize { a4, image_sized };

// -sl: no encryption ("0"), RC4 with 40-bit keys ("1"), RC4 with 128-bit keys ("2").
enum class SecurityLevel { none, rc4_40, rc4_128 };

// -logm: the run log emptied when it is opened, or added to at its end.
enum class LogMode { overwrite, append };

// Where the sources come from: the files of the source folder, the names of the -sf list, or
// the names of a list file (-sfl), each name taken inside the source folder.
enum class SourceMode { scan_folder, name_list, list_file };

class SourceListFile;

// The permissions a document can withhold, in the order of the -prtp ... -hrpp switches' table.
// 40-bit RC4 knows only the first four.
enum class Permission {
  print,
  modify,
  copy,
  annotations,
  assemble,
  accessibility,
  forms,
  high_resolution_print,
};
inline constexpr std::size_t kPermissionCount = 8;

// A set of permissions.
class PermissionSet {
 public:
  PermissionSet() = default;
  PermissionSet(std::initializer_list<Permission> permissions) {
    for (const Permission p : permissions) insert(p);
  }

  void insert(Permission p) { bits_.set(static_cast<std::size_t>(p)); }
  bool contains(Permission p) const { return bits_.test(static_cast<std::size_t>(p)); }
  bool empty() const { return bits_.none(); }
  bool operator==(const PermissionSet&) const = default;

 private:
  std::bitset<kPermissionCount> bits_;
};

// The document information entries (-dit, -dia, -dis, -dik); an empty text is left out.
struct DocumentInfo {
  std::string title;
  std::string author;
  std::string subject;
  std::string keywords;
};

struct Config {
  std::string source_folder;  // ends in the separator
  SourceMode source_mode = SourceMode::scan_folder;
  // The -sf names (name_list only; an empty -sf gives none): at most kSourceListMax names, each
  // non-empty and cut to kSourceItemMax bytes.
  std::vector<std::string> source_names;
  // The -sfl list (list_file only), open since the command line was read: the one thing here
  // that is not a plain value. Its names are read as the sources are walked, so it is walked
  // once in a run, and a list of any length is never held whole.
  std::shared_ptr<SourceListFile> source_list;

  BuildMode build_mode = BuildMode::one_document_per_source;
  std::string dest_folder;     // ends in the separator
  std::string dest_file_name;  // the combined document's name (-df)
  bool overwrite_existing = false;  // -om 1: a destination that exists is replaced, not skipped

  bool show_status = true;  // -bs 1: status output (everything from "Building..." on) is shown
  PageSize page_size = PageSize::a4;
  PageSelection pages;  // -mtif

  SecurityLevel security_level = SecurityLevel::none;
  // The passwords, given only at levels rc4_40 and rc4_128; a given password may be empty.
  std::optional<std::string> user_password;
  std::optional<std::string> owner_password;
  // The permissions withheld: only with an owner password (who alone may lift them), and at
  // rc4_40 only the first four.
  PermissionSet denied;
  DocumentInfo info;

  std::optional<std::string> log_file;  // -logf
  LogMode log_mode = LogMode::append;
  // -workers: how many threads convert at once; 0 for one a core of the machine. The output is
  // the same whatever the number.
  unsigned workers = 0;
  // -bkm 1: in a combined document, an outline entry per source, titled by its file name, that
  // opens its first page.
  bool bookmarks = false;
  // From SOURCE_DATE_EPOCH: the documents' date, and identifiers that depend on their content
  // alone, so that converting the same files again gives the same bytes.
  std::optional<std::int64_t> fixed_time;
  // -pdfa 2b: PDF/A-2b documents (never encrypted).
  bool pdf_a = false;
};

// The most threads -workers may ask for.
inline constexpr unsigned kWorkersMax = 256;

}  // namespace tessconv
