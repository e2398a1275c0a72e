/*
 * Turns the command-line arguments into conv_settings, the source and page-range lists and, when
 * asked, an open run log. Each option is looked up by name anew through CommandLine::find, and a
 * small family of readers (switches with a fixed set of values, free texts with a byte limit,
 * folders, passwords) check the value and store it, printing the option's own message and
 * returning false at the first fault. parse_command_line runs the readers in a fixed chain that
 * stops at the first failure; later steps read fields that earlier ones set, such as the build
 * mode, the security level and the owner password flag.
 */
#include "cli/options.h"

#include <initializer_list>
#include <string>

#include "cli/console.h"
#include "cli/settings.h"
#include "sources/ascii.h"
#include "sources/page_ranges.h"
#include "sources/source_files.h"

namespace tessconv {
namespace {

// The messages of a bad command line. Scripts match them, so every byte counts.
namespace msg {
// Each message carries its own line ends; fail prints it as is, with nothing added.
constexpr const char* kSdAbsent =
    "Error:\nPlease set source folder.\n[Usage: -sd \"source folder\"]\n";
constexpr const char* kSdInvalid =
    "Error:\nSource folder is invalid.\n[Usage: -sd \"source folder\"]\n";
constexpr const char* kSfInvalid =
    "Error:\nSource image file name is invalid.\n[Usage: -sf \"source image file name\"]\n";
constexpr const char* kBmInvalid =
    "Error:\nBuild mode is invalid.\n[Usage: -bm 0/1]\n0 - Build one image to one PDF file\n"
    "1 - Build all images to one PDF file\n";
constexpr const char* kDfInvalid =
    "Error:\nDestination PDF file name is invalid.\n[Usage: -df \"destination PDF file name\"]\n";
constexpr const char* kDfAbsent =
    "Error:\nPlease set destination PDF file name.\n"
    "[Usage: -df \"set destination PDF file name\"]\n";
constexpr const char* kDdAbsent =
    "Error:\nPlease set destination folder.\n[Usage: -dd \"set destination folder\"]\n";
constexpr const char* kDdInvalid =
    "Error:\nDestination folder is invalid.\n[Usage: -dd \"set destination folder\"]\n";
constexpr const char* kBsInvalid =
    "Error:\nBuild status is invalid.\n[Usage: -bs 0/1]\n"
    "0 - Don't show the building information and status\n"
    "1 - Show the building information and status\n";
constexpr const char* kPsInvalid =
    "Error:\nPDF page size is invalid.\n[Usage: -ps default/auto]\n"
    "default - Set PDF page size to default page size (A4)\n"
    "auto - Automatically adjust PDF page size to source image size\n";
constexpr const char* kMtifInvalid =
    "Error:\nPage range settings of multi-page tiff is invalid.\n"
    "[Usage: -mtif all/\"page range\"]\nall - convert all tiff page(s) to PDF\n"
    "\"page range\" - set tiff page numbers or page range, separate with comma, such as: "
    "\"2-18\" or \"2-18, 1, 1-20, 10-5\"\n";
constexpr const char* kOmInvalid =
    "Error:\nFile overwrite mode is invalid.\n[Usage: -om 0/1]\n"
    "0 - Skip building destination PDF file if it's already exist\n"
    "1 - Overwrite destination PDF file if it's already exist\n";
constexpr const char* kSlInvalid =
    "Error:\nPDF security level is invalid.\n[Usage: -sl 0/1/2]\n0 - No PDF Password\n"
    "1 - Encrypt PDF document with 40-bit RC4\n2 - Encrypt PDF document with 128-bit RC4\n";
constexpr const char* kUpInvalid = "Error:\nUser password is invalid.\n[Usage: -up userpassword]\n";
constexpr const char* kOpInvalid =
    "Error:\nOwner password is invalid.\n[Usage: -op ownerpassword]\n";
constexpr const char* kOwnerPasswordNeeded =
    "Error:\nPlease set Owner Password.\n"
    "For the sake of security, User Password must be protected with Owner Password.\n";
constexpr const char* kPasswordsEqual =
    "Error:\nFor the sake of security, User Password and Owner Password must be different.\n";
constexpr const char* kPrtpInvalid =
    "Error:\nPDF file printing permission is invalid.\n[Usage: -prtp 0/1]\n"
    "0 - Disable PDF file printing\n1 - Enable PDF file printing\n";
constexpr const char* kCoepInvalid =
    "Error:\nPDF file copying & extracting permission is invalid.\n[Usage: -coep 0/1]\n"
    "0 - Disable copying and extracting graphics from PDF file\n"
    "1 - Enable copying and extracting graphics from PDF file\n";
constexpr const char* kModpInvalid =
    "Error:\nPDF file modifying permission is invalid.\n[Usage: -modp 0/1]\n"
    "0 - Disable making any changes to PDF file\n1 - Enable making any changes to PDF file\n";
constexpr const char* kCompInvalid =
    "Error:\nComments permission is invalid.\n[Usage: -comp 0/1]\n"
    "0 - Disable adding or changing comments or form fields to PDF file\n"
    "1 - Enable adding or changing comments or form fields to PDF file\n";
constexpr const char* kAsepInvalid =
    "Error:\nPDF file assembling permission is invalid.\n[Usage: -asep 0/1]\n"
    "0 - Disable inserting, deleting, or rotating pages and creating bookmarks\n"
    "1 - Enable inserting, deleting, or rotating pages and creating bookmarks\n";
constexpr const char* kFilpInvalid =
    "Error:\nForm field filling permission is invalid.\n[Usage: -filp 0/1]\n"
    "0 - Disable form field filling\n1 - Enable form field filling\n";
constexpr const char* kAcepInvalid =
    "Error:\nPDF file accessibility permission is invalid.\n[Usage: -acep 0/1]\n"
    "0 - Disable extracting graphics for accessibility purposes\n"
    "1 - Enable extracting graphics for accessibility purposes\n";
constexpr const char* kHrppInvalid =
    "Error:\nPDF file high-resolution printing permission is invalid.\n[Usage: -hrpp 0/1]\n"
    "0 - Disable high-resolution printing\n1 - Enable high-resolution printing\n";
constexpr const char* kDitInvalid =
    "Error:\nPDF document information 'Title' is invalid.\n"
    "[Usage: -dit \"your PDF document title\"]\n";
constexpr const char* kDiaInvalid =
    "Error:\nPDF document information 'Author' is invalid.\n"
    "[Usage: -dia \"your PDF document author\"]\n";
constexpr const char* kDisInvalid =
    "Error:\nPDF document information 'Subject' is invalid.\n"
    "[Usage: -dis \"your PDF document subject\"]\n";
constexpr const char* kDikInvalid =
    "Error:\nPDF document information 'Keywords' is invalid.\n"
    "[Usage: -dik \"your PDF document keywords\"]\n";
constexpr const char* kLogfInvalid =
    "Error:\nDestination log file name is invalid.\n"
    "[Usage: -logf \"destination log file name\"]\n";
constexpr const char* kLogmInvalid =
    "Error:\nCreating mode of destination log file is invalid.\n"
    "[Usage: -logm overwrite/append]\n"
    "overwrite - overwrite destination log file if it's already exist\n"
    "append - append current log infomation to destination log file\n";
constexpr const char* kProfileInvalid =
    "Error:\nProject file name is invalid.\n[Usage: -profile \"your project file name\"]\n";
}  // namespace msg

// One option as found on the command line: absent, present without a value (it was the last
// argument), or present with the argument after it as its value.
struct Option {
  bool present = false;
  const char* value = nullptr;
  // An option that is the last argument has no value; one followed by anything, even another
  // option's name, takes that argument as its value.
  bool missing_value() const { return present && value == nullptr; }
};

class CommandLine {
 public:
  CommandLine(int argc, const char* const* argv) : argc_(argc), argv_(argv) {}

  // The scan goes through find_option, so only the first match counts; the bound i + 1 < argc
  // keeps argv[argc] from being read as a value.
  Option find(std::string_view name) const {
    Option option;
    const int i = find_option(argv_, name, argc_);
    if (i < 0) return option;
    option.present = true;
    if (i + 1 < argc_) option.value = argv_[i + 1];
    return option;
  }

 private:
  int argc_;
  const char* const* argv_;
};

// The message is passed as the argument of "%s" rather than as the format, so its bytes are
// printed as they are; the false return lets each reader end with return fail(...).
bool fail(const char* message) {
  console_print("%s", message);
  return false;
}

// A switch with a fixed set of values, compared byte for byte. Absent: `field` keeps its default.
bool read_switch(const CommandLine& args, std::string_view name,
                 std::initializer_list<std::string_view> accepted, const char* message,
                 std::string* field) {
  const Option option = args.find(name);
  if (!option.present) return true;
  if (option.missing_value()) return fail(message);
  // Values match byte for byte, unlike option names, so "AUTO" for -ps is refused; on a match the
  // field receives the accepted spelling.
  for (const std::string_view value : accepted) {
    if (value == option.value) {
      *field = std::string(value);
      return true;
    }
  }
  return fail(message);
}

// A free text that is stored as given. Fails when the value is missing or longer than `max`
// bytes; a value that does not fit is refused, never cut.
bool read_text(const CommandLine& args, std::string_view name, std::size_t max,
               const char* message, std::string* field, bool* given = nullptr) {
  const Option option = args.find(name);
  // `given` is reported before the value is checked, so a caller learns the option was present
  // even when the read then fails; callers stop on false anyway.
  if (given != nullptr) *given = option.present;
  if (!option.present) return true;
  if (option.missing_value()) return fail(message);
  const std::string_view value = option.value;
  // The limit is in bytes, and a value of exactly `max` bytes is kept whole.
  if (value.size() > max) return fail(message);
  *field = std::string(value);
  return true;
}

// -sd and -dd: the folder, with the separator appended; the result must fit a path field.
bool read_folder(const CommandLine& args, std::string_view name, const char* absent_message,
                 const char* invalid_message, std::string* field) {
  const Option option = args.find(name);
  // Both folders are required: an absent -sd or -dd fails with its own absent message, while one
  // present without a value gets the invalid message.
  if (!option.present) return fail(absent_message);
  if (option.missing_value()) return fail(invalid_message);
  std::string folder = option.value;
  // The length is checked after the separator is appended, so a value that would fit only without
  // the separator is refused.
  append_backslash(folder);
  if (folder.size() > kPathMax) return fail(invalid_message);
  *field = std::move(folder);
  return true;
}

bool read_source_folder(const CommandLine& args) {
  return read_folder(args, "-sd", msg::kSdAbsent, msg::kSdInvalid, &conv_settings.source_folder);
}

bool read_source_list(const CommandLine& args) {
  bool given = false;
  std::string text;
  if (!read_text(args, "-sf", kSourceListTextMax, msg::kSfInvalid, &text, &given)) return false;
  // Without -sf the list text is cleared and source_mode is 1; with it, even an empty value,
  // source_mode is 0.
  if (!given) {
    conv_settings.source_list_text.clear();
    conv_settings.source_mode = 1;
    return true;
  }
  // More names than the list holds: refused rather than converting only the first ones.
  if (count_source_items(text) > kSourceListMax) return fail(msg::kSfInvalid);
  conv_settings.source_list_text = std::move(text);
  // split_source_list fills source_list from the stored text.
  split_source_list(conv_settings.source_list_text);
  conv_settings.source_mode = 0;
  return true;
}

bool read_build_mode(const CommandLine& args) {
  if (!read_switch(args, "-bm", {"0", "1"}, msg::kBmInvalid, &conv_settings.build_mode))
    return false;
  // Kept in step with the string: "1" gives 1, while "0" and an absent -bm both give 0.
  conv_settings.build_mode_value = conv_settings.build_mode == "1" ? 1 : 0;
  return true;
}

bool read_dest_file_name(const CommandLine& args) {
  bool given = false;
  if (!read_text(args, "-df", kPathMax, msg::kDfInvalid, &conv_settings.dest_file_name, &given))
    return false;
  // Reads build_mode, so read_build_mode must run first; with -bm 1 an absent -df fails with the
  // absent message, while a -df without a value has already failed as invalid.
  if (!given && conv_settings.build_mode == "1") return fail(msg::kDfAbsent);
  return true;
}

bool read_dest_folder(const CommandLine& args) {
  return read_folder(args, "-dd", msg::kDdAbsent, msg::kDdInvalid, &conv_settings.dest_folder);
}

bool read_show_status(const CommandLine& args) {
  return read_switch(args, "-bs", {"0", "1"}, msg::kBsInvalid, &conv_settings.show_status);
}

bool read_page_size(const CommandLine& args) {
  // Starts from "default", so an absent -ps is treated like "default": "auto" gives 0, anything
  // else 5.
  std::string size = "default";
  if (!read_switch(args, "-ps", {"default", "auto"}, msg::kPsInvalid, &size)) return false;
  conv_settings.page_size = size == "auto" ? 0 : 5;
  return true;
}

bool read_page_ranges(const CommandLine& args) {
  bool given = false;
  if (!read_text(args, "-mtif", kPageRangeTextMax, msg::kMtifInvalid,
                 &conv_settings.page_range_text, &given))
    return false;
  // An absent -mtif leaves page_range_list at its default, first page only in the tests.
  if (!given) {
    page_range_list = PageSelection{};
    return true;
  }
  const std::string& text = conv_settings.page_range_text;
  // is_page_range_text accepts the empty text, so an empty value is refused here first; "all" is
  // let past the byte check and handed to PageSelection::parse like a range list.
  if (text.empty()) return fail(msg::kMtifInvalid);
  if (text != "all" && !is_page_range_text(text)) return fail(msg::kMtifInvalid);
  std::optional<PageSelection> selection = PageSelection::parse(text);
  // Text made of allowed bytes can still be refused by PageSelection::parse; it gets the same
  // message.
  if (!selection) return fail(msg::kMtifInvalid);
  page_range_list = std::move(*selection);
  return true;
}

bool read_overwrite_mode(const CommandLine& args) {
  return read_switch(args, "-om", {"0", "1"}, msg::kOmInvalid, &conv_settings.overwrite_mode);
}

bool read_security_level(const CommandLine& args) {
  if (!read_switch(args, "-sl", {"0", "1", "2"}, msg::kSlInvalid, &conv_settings.security_level))
    return false;
  // The first byte minus '0' turns the digit into its number: "2" gives 2.
  conv_settings.security_level_value = conv_settings.security_level[0] - '0';
  return true;
}

// -up and -op: a password counts only at security level "1" or "2"; at level "0" it is dropped
// without a word (and is then not held anywhere).
bool read_password(const CommandLine& args, std::string_view name, const char* message,
                   int* set, std::string* password) {
  const Option option = args.find(name);
  if (!option.present) return true;
  // A missing value fails even at level "0", before the level is looked at.
  if (option.missing_value()) return fail(message);
  // Reads security_level, so read_security_level must run before the passwords; at level "0"
  // neither the flag nor the text is set, and a value of any length passes, as the test with 600
  // bytes shows.
  if (conv_settings.security_level == "0") return true;
  // The flag, not the text, records that a password was given, so an empty -up value still counts
  // as set.
  const std::string_view value = option.value;
  if (value.size() > kPathMax) return fail(message);
  *set = 1;
  *password = std::string(value);
  return true;
}

bool read_passwords(const CommandLine& args) {
  ConvSettings& s = conv_settings;
  // -up is read first; when it fails, -op is not looked at.
  return read_password(args, "-up", msg::kUpInvalid, &s.user_password_set, &s.user_password) &&
         read_password(args, "-op", msg::kOpInvalid, &s.owner_password_set, &s.owner_password);
}

bool check_passwords() {
  const ConvSettings& s = conv_settings;
  // Only a user password needs these checks: it requires an owner password, and the two must
  // differ byte for byte. An owner password on its own is accepted.
  if (s.user_password_set != 1) return true;
  if (s.owner_password_set == 0) return fail(msg::kOwnerPasswordNeeded);
  if (s.user_password == s.owner_password) return fail(msg::kPasswordsEqual);
  return true;
}

bool read_permissions(const CommandLine& args) {
  struct Switch {
    std::string_view name;
    Permission permission;
    const char* message;
  };
  static constexpr Switch kSwitches[] = {
      {"-prtp", perm_print, msg::kPrtpInvalid},      {"-coep", perm_copy, msg::kCoepInvalid},
      {"-modp", perm_modify, msg::kModpInvalid},     {"-comp", perm_annots, msg::kCompInvalid},
      {"-asep", perm_assemble, msg::kAsepInvalid},   {"-filp", perm_forms, msg::kFilpInvalid},
      {"-acep", perm_accessible, msg::kAcepInvalid}, {"-hrpp", perm_hires_print, msg::kHrppInvalid},
  };
  for (const Switch& sw : kSwitches) {
    // Each permission defaults to "1"; the stored flag is inverted, so -prtp 0 sets
    // deny[perm_print] to 1 and an absent switch leaves 0.
    std::string value = "1";
    if (!read_switch(args, sw.name, {"0", "1"}, sw.message, &value)) return false;
    conv_settings.deny[sw.permission] = value == "0" ? 1 : 0;
  }
  return true;
}

// Denials take effect only with an owner password, who alone may lift them; 40-bit RC4 knows
// only the first four permissions.
void derive_applied_denials() {
  ConvSettings& s = conv_settings;
  // Cleared first, so at level "0" or without an owner password every entry stays 0.
  s.applied_denials.fill(0);
  if (s.security_level == "0" || s.owner_password_set == 0) return;
  // At level "1" only the entries whose index is below perm_assemble are copied, at level "2" all
  // perm_count of them: with every switch at 0, level "1" gives {1,1,1,1,0,0,0,0} in the tests.
  const int kept = s.security_level == "1" ? perm_assemble : perm_count;
  for (int i = 0; i < kept; ++i) s.applied_denials[i] = s.deny[i];
}

bool read_document_info(const CommandLine& args) {
  ConvSettings& s = conv_settings;
  // Short-circuit: the first text that is too long stops the reading; keywords have their own
  // limit, kDocKeywordsMax.
  return read_text(args, "-dit", kDocTextMax, msg::kDitInvalid, &s.doc_title) &&
         read_text(args, "-dia", kDocTextMax, msg::kDiaInvalid, &s.doc_author) &&
         read_text(args, "-dis", kDocTextMax, msg::kDisInvalid, &s.doc_subject) &&
         read_text(args, "-dik", kDocKeywordsMax, msg::kDikInvalid, &s.doc_keywords);
}

bool read_log_options(const CommandLine& args) {
  bool given = false;
  if (!read_text(args, "-logf", kPathMax, msg::kLogfInvalid, &conv_settings.log_file_name, &given))
    return false;
  // -logm is read even without -logf; it then only sets log_mode.
  conv_settings.log_requested = given ? 1 : 0;
  std::string mode = "append";
  if (!read_switch(args, "-logm", {"overwrite", "append"}, msg::kLogmInvalid, &mode)) return false;
  conv_settings.log_mode = mode == "overwrite" ? LogMode::overwrite : LogMode::append;
  return true;
}

// Nothing is opened without -logf; on failure open_run_log has already printed its two lines, so
// nothing more is printed here.
bool open_requested_log() { return conv_settings.log_requested == 0 || open_run_log() == 1; }

// -profile names a project file that is accepted and otherwise ignored. The run log is already
// open (and, in overwrite mode, emptied) when this fails; it is closed again, left as it is.
bool read_profile(const CommandLine& args) {
  // Only a -profile that is the last argument fails; an absent one, or one with any value, is
  // accepted.
  if (!args.find("-profile").missing_value()) return true;
  close_run_log();
  return fail(msg::kProfileInvalid);
}

}  // namespace

// argv[0] is compared too, and null entries are passed over rather than read; the scan stops at
// argc.
int find_option(const char* const* argv, std::string_view name, int argc) {
  for (int i = 0; i < argc; ++i) {
    if (argv[i] != nullptr && ascii_equal_ignoring_case(argv[i], name)) return i;
  }
  return -1;
}

int is_page_range_text(std::string_view text) {
  for (const char c : text) {
    // '\b' is byte 8; no other control byte, letter or NUL is allowed.
    const bool allowed = (c >= '0' && c <= '9') || c == ',' || c == '-' || c == ' ' || c == '\b';
    if (!allowed) return 0;
  }
  return 1;
}

int parse_command_line(int argc, const char* const* argv) {
  // Globals are reset first, so a second call, as in the tests, starts from defaults and not from
  // the previous command line.
  reset_conv_settings();
  source_list = SourceList{};
  page_range_list = PageSelection{};

  const CommandLine args(argc, argv);
  // The order of the steps decides which message a command line with several faults gets.
  if (!read_source_folder(args) || !read_source_list(args) || !read_build_mode(args) ||
      !read_dest_file_name(args) || !read_dest_folder(args) || !read_show_status(args) ||
      !read_page_size(args) || !read_page_ranges(args) || !read_overwrite_mode(args) ||
      !read_security_level(args) || !read_passwords(args) || !check_passwords() ||
      !read_permissions(args))
    return 0;
  // Runs only after the chain above has succeeded, since it needs the final security level, owner
  // password flag and deny flags.
  derive_applied_denials();
  // The log is opened only after every earlier check, so a bad option before it never creates or
  // empties the log file; read_profile is the one check after the open.
  if (!read_document_info(args) || !read_log_options(args) || !open_requested_log() ||
      !read_profile(args))
    return 0;
  // On success a requested run log stays open for the caller to write to and close.
  return 1;
}

}  // namespace tessconv
