// The one process-wide settings record, filled once by parse_command_line and read-only after.
//
// Text fields are held in std::string; the size limits of the command line are enforced by the
// parser (a value longer than its field is rejected), never by truncating storage.
#pragma once

#include <array>
#include <string>

namespace tessconv {

// Longest value, in bytes, that each text field accepts (its buffer size minus the NUL).
inline constexpr std::size_t kPathMax = 511;           // paths, names, passwords
inline constexpr std::size_t kSourceListTextMax = 65535;
inline constexpr std::size_t kPageRangeTextMax = 1535;
inline constexpr std::size_t kDocTextMax = 255;         // title, author, subject
inline constexpr std::size_t kDocKeywordsMax = 1279;

enum class LogMode { overwrite, append };

// Index of each permission in the deny fields and applied_denials, in table order.
enum Permission : int {
  perm_print = 0,
  perm_modify,
  perm_copy,
  perm_annots,
  perm_assemble,
  perm_accessible,
  perm_forms,
  perm_hires_print,
  perm_count
};

struct ConvSettings {
  std::string source_folder;      // ends in the separator
  std::string source_list_text;   // -sf, unchanged
  int source_mode = 1;            // 1: scan source_folder; 0: the -sf list
  std::string build_mode = "0";   // "0" one PDF per source, "1" one combined PDF
  int build_mode_value = 0;
  std::string dest_file_name;
  std::string dest_folder;        // ends in the separator
  std::string show_status = "1";
  int page_size = 5;              // 5: A4 pages; 0: pages sized to their image
  std::string page_range_text;
  std::string overwrite_mode = "0";
  std::string security_level = "0";
  int security_level_value = 0;
  int user_password_set = 0;
  std::string user_password;
  int owner_password_set = 0;
  std::string owner_password;
  std::array<int, perm_count> deny{};             // deny_print ... deny_hires_print
  std::array<int, perm_count> applied_denials{};  // the denials that take effect
  std::string doc_title;
  std::string doc_author;
  std::string doc_subject;
  std::string doc_keywords;
  int log_requested = 0;
  std::string log_file_name;
  LogMode log_mode = LogMode::append;
};

extern ConvSettings conv_settings;

// Back to the defaults (tests; a process parses its command line once).
void reset_conv_settings();

}  // namespace tessconv
