#include "app/options.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "app/argument_warnings.h"
#include "base/ascii.h"
#include "convert/page_ranges.h"
#include "convert/source_files.h"
#include "convert/source_list_file.h"

namespace tessconv {
namespace {

// The messages of a bad command line. Scripts match them, so every byte counts.
namespace msg {
constexpr const char* kSdAbsent =
    "Error:\nPlease set source folder.\n[Usage: -sd \"source folder\"]\n";
constexpr const char* kSdInvalid =
    "Error:\nSource folder is invalid.\n[Usage: -sd \"source folder\"]\n";
constexpr const char* kSfInvalid =
    "Error:\nSource image file name is invalid.\n[Usage: -sf \"source image file name\"]\n";
constexpr const char* kSflInvalid =
    "Error:\nSource image file list is invalid.\n[Usage: -sfl \"list file\"/-]\n"
    "\"list file\" - a file naming one source image file per line\n"
    "- - the names are read from standard input\n";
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
constexpr const char* kWorkersInvalid =
    "Error:\nNumber of workers is invalid.\n"
    "[Usage: -workers auto/1...256]\n"
    "auto - as many workers as the machine has cores\n";
constexpr const char* kBkmInvalid =
    "Error:\nBookmark mode is invalid.\n"
    "[Usage: -bkm 0/1]\n"
    "0 - no bookmarks\n"
    "1 - a bookmark for each source file in the combined PDF document (-bm 1)\n";
constexpr const char* kPdfaInvalid =
    "Error:\nPDF/A conformance is invalid.\n"
    "[Usage: -pdfa 2b]\n"
    "2b - PDF/A-2b documents, which cannot be encrypted (-sl 0)\n";
constexpr const char* kProfileInvalid =
    "Error:\nProject file name is invalid.\n[Usage: -profile \"your project file name\"]\n";
}  // namespace msg

// The permission switches, in the order they are read.
struct PermissionSwitch {
  const char* name;
  Permission permission;
  const char* message;
};
constexpr PermissionSwitch kPermissionSwitches[] = {
    {"-prtp", Permission::print, msg::kPrtpInvalid},
    {"-coep", Permission::copy, msg::kCoepInvalid},
    {"-modp", Permission::modify, msg::kModpInvalid},
    {"-comp", Permission::annotations, msg::kCompInvalid},
    {"-asep", Permission::assemble, msg::kAsepInvalid},
    {"-filp", Permission::forms, msg::kFilpInvalid},
    {"-acep", Permission::accessibility, msg::kAcepInvalid},
    {"-hrpp", Permission::high_resolution_print, msg::kHrppInvalid},
};

// One option as found on the command line: absent, present without a value (it was the last
// argument), or present with the argument after it as its value.
struct Option {
  bool present = false;
  const char* value = nullptr;
  bool missing_value() const { return present && value == nullptr; }
};

// One accepted value of a switch, and what it stands for.
template <typename T>
struct Choice {
  std::string_view text;
  T value;
};

// "0 or 1", "0, 1 or 2": the accepted values, for a warning.
template <typename T>
std::string listed(std::initializer_list<Choice<T>> choices) {
  std::string text;
  std::size_t i = 0;
  for (const Choice<T>& choice : choices) {
    if (i > 0) text += i + 1 == choices.size() ? " or " : ", ";
    text += choice.text;
    ++i;
  }
  return text;
}

std::string missing_value(std::string_view name) {
  return std::string(name) + " has no value: it is the last argument";
}

std::string too_long(std::string_view name, std::size_t size, std::size_t max) {
  return std::string(name) + " is " + std::to_string(size) + " bytes long, more than the " +
         std::to_string(max) + " it may hold";
}

// Reads the options into a Config, one step per option or check. Each step returns false
// after printing its message, and warning of the refusal with its reason.
class OptionReader {
 public:
  OptionReader(int argc, const char* const* argv, Reporter& reporter, const platform::Platform& os,
               std::FILE* standard_input)
      : argc_(argc), argv_(argv), reporter_(reporter), os_(os), standard_input_(standard_input) {}

  std::optional<Config> read();

 private:
  Option find(std::string_view name) const {
    Option option;
    const int i = find_option(argv_, name, argc_);
    if (i < 0) return option;
    option.present = true;
    if (i + 1 < argc_) option.value = argv_[i + 1];
    return option;
  }

  // The console's message is the one a script matches, and it names no reason; the warning
  // says what was wrong, and that the run converts nothing.
  bool fail(const char* message, const std::string& reason) {
    reporter_.print("%s", message);
    reporter_.warn("%s; nothing converted", reason.c_str());
    return false;
  }

  // A switch with a fixed set of values, compared byte for byte. Absent: `field` keeps its
  // default.
  template <typename T>
  bool read_choice(std::string_view name, std::initializer_list<Choice<T>> choices,
                   const char* message, T* field) {
    const Option option = find(name);
    if (!option.present) return true;
    if (option.missing_value()) return fail(message, missing_value(name));
    for (const Choice<T>& choice : choices) {
      if (choice.text == option.value) {
        *field = choice.value;
        return true;
      }
    }
    return fail(message, std::string(name) + " " + shown_argument(option.value) + " is not " +
                             listed(choices));
  }

  // A free text taken as given. Fails when the value is missing or longer than `max` bytes; a
  // value that does not fit is refused, never cut. Absent: `field` is left alone.
  bool read_text(std::string_view name, std::size_t max, const char* message,
                 std::optional<std::string>* field) {
    const Option option = find(name);
    if (!option.present) return true;
    if (option.missing_value()) return fail(message, missing_value(name));
    const std::string_view value = option.value;
    if (value.size() > max) return fail(message, too_long(name, value.size(), max));
    *field = std::string(value);
    return true;
  }
  bool read_text(std::string_view name, std::size_t max, const char* message,
                 std::string* field) {
    std::optional<std::string> text;
    if (!read_text(name, max, message, &text)) return false;
    if (text) *field = std::move(*text);
    return true;
  }

  // -sd and -dd: the folder, with the separator appended; the result must fit a path field. An
  // empty value is refused like a missing one: with the separator appended it would name the
  // root folder, which is what a script with an unset variable gives.
  bool read_folder(std::string_view name, const char* absent_message, const char* invalid_message,
                   std::string* field) {
    const Option option = find(name);
    if (!option.present) return fail(absent_message, std::string(name) + " is not given");
    if (option.missing_value()) return fail(invalid_message, missing_value(name));
    if (*option.value == '\0') return fail(invalid_message, std::string(name) + " is empty");
    std::string folder = option.value;
    append_backslash(folder, os_);
    if (folder.size() > kPathMax) {
      return fail(invalid_message,
                  too_long(std::string(name) + " with its separator", folder.size(), kPathMax));
    }
    *field = std::move(folder);
    return true;
  }

  bool read_source_list();
  bool read_list_file_name();
  bool open_source_list();
  bool read_dest_file_name();
  bool read_page_ranges();
  bool read_password(std::string_view name, const char* message,
                     std::optional<std::string>* password);
  bool check_passwords();
  bool read_permissions();
  bool read_workers();
  bool read_pdf_a();
  void derive_denials();
  bool read_document_info();
  bool read_log_options();
  bool open_requested_log();
  bool read_profile();
  void warn_unapplied_encryption();
  void warn_of_options_without_effect();

  int argc_;
  const char* const* argv_;
  Reporter& reporter_;
  const platform::Platform& os_;
  std::FILE* standard_input_;
  Config config_;
  std::optional<std::string> list_file_;  // -sfl's value, opened once every option is read
  // The -prtp ... -hrpp switches as given; derive_denials keeps those that take effect.
  PermissionSet switched_off_;
};

bool OptionReader::read_source_list() {
  std::optional<std::string> text;
  if (!read_text("-sf", kSourceListTextMax, msg::kSfInvalid, &text)) return false;
  if (!text) return true;  // the source folder is scanned
  // More names than the list holds: refused rather than converting only the first ones.
  const int names = count_source_items(*text);
  if (names > kSourceListMax) {
    return fail(msg::kSfInvalid, "-sf names " + std::to_string(names) + " files, more than the " +
                                     std::to_string(kSourceListMax) +
                                     " it may hold (-sfl reads a list file of any length)");
  }
  config_.source_names = split_source_list(*text);
  config_.source_mode = SourceMode::name_list;
  return true;
}

// -sfl: a list file, or "-" for standard input. It replaces -sf, not adds to it: a command line
// with both is refused rather than converting one of the two lists without a word.
bool OptionReader::read_list_file_name() {
  std::optional<std::string> name;
  if (!read_text("-sfl", kPathMax, msg::kSflInvalid, &name)) return false;
  if (!name) return true;
  if (name->empty()) return fail(msg::kSflInvalid, "-sfl is empty");
  if (config_.source_mode == SourceMode::name_list) {
    return fail(msg::kSflInvalid, "-sf and -sfl are both given: the sources come from one of them");
  }
  list_file_ = std::move(name);
  config_.source_mode = SourceMode::list_file;
  return true;
}

// The list is opened, and its first byte waited for, once every option has passed: a list that
// cannot be read is refused before the run log is touched, and a list on standard input is not
// waited for by a command line that is refused anyway.
bool OptionReader::open_source_list() {
  if (!list_file_) return true;
  const bool standard_input = *list_file_ == "-";
  const std::string label =
      standard_input ? "source list on standard input"
                     : "source list " + shown_argument(*list_file_, kPathMax);
  std::FILE* stream = standard_input ? standard_input_ : platform::open_file(*list_file_, "rb");
  if (stream == nullptr) {
    const int reason = errno;
    return fail(msg::kSflInvalid, label + " cannot be read: " + std::strerror(reason));
  }
  auto list = std::make_shared<SourceListFile>(stream, !standard_input, label);
  std::string problem;
  if (!list->readable(&problem)) {
    return fail(msg::kSflInvalid, label + " cannot be read: " + problem);
  }
  config_.source_list = std::move(list);
  return true;
}

// An empty -df is refused like a missing one, as an empty folder is: in build mode "1" it would
// name the destination folder itself.
bool OptionReader::read_dest_file_name() {
  std::optional<std::string> name;
  if (!read_text("-df", kPathMax, msg::kDfInvalid, &name)) return false;
  if (name) {
    if (name->empty()) return fail(msg::kDfInvalid, "-df is empty");
    config_.dest_file_name = std::move(*name);
  } else if (config_.build_mode == BuildMode::one_combined_document) {
    return fail(msg::kDfAbsent, "-bm 1 needs -df, the name of the one PDF file");
  }
  return true;
}

bool OptionReader::read_page_ranges() {
  std::optional<std::string> text;
  if (!read_text("-mtif", kPageRangeTextMax, msg::kMtifInvalid, &text)) return false;
  if (!text) return true;  // the first page only
  if (text->empty()) return fail(msg::kMtifInvalid, "-mtif is empty");
  const std::string bad = "-mtif " + shown_argument(*text) +
                          " is neither all nor page numbers and ranges such as \"2-18, 1\"";
  if (*text != "all" && !is_page_range_text(*text)) return fail(msg::kMtifInvalid, bad);
  std::optional<PageSelection> pages = PageSelection::parse(*text);
  if (!pages) return fail(msg::kMtifInvalid, bad);
  config_.pages = std::move(*pages);
  return true;
}

// -up and -op: a password counts only at security level "1" or "2"; at level "0" it is dropped
// (warn_unapplied_encryption says so, and it is then not held anywhere). A password is never
// shown in a warning.
bool OptionReader::read_password(std::string_view name, const char* message,
                                 std::optional<std::string>* password) {
  const Option option = find(name);
  if (!option.present) return true;
  if (option.missing_value()) return fail(message, missing_value(name));
  if (config_.security_level == SecurityLevel::none) return true;
  const std::string_view value = option.value;
  if (value.size() > kPathMax) return fail(message, too_long(name, value.size(), kPathMax));
  *password = std::string(value);
  return true;
}

bool OptionReader::check_passwords() {
  if (!config_.user_password) return true;
  if (!config_.owner_password) {
    return fail(msg::kOwnerPasswordNeeded, "-up needs an owner password (-op)");
  }
  if (*config_.user_password == *config_.owner_password) {
    return fail(msg::kPasswordsEqual, "-up and -op give the same password");
  }
  return true;
}

bool OptionReader::read_permissions() {
  for (const PermissionSwitch& sw : kPermissionSwitches) {
    bool allowed = true;
    if (!read_choice<bool>(sw.name, {{"0", false}, {"1", true}}, sw.message, &allowed)) {
      return false;
    }
    if (!allowed) switched_off_.insert(sw.permission);
  }
  return true;
}

// Denials take effect only with an owner password, who alone may lift them; 40-bit RC4 knows
// only the first four permissions.
void OptionReader::derive_denials() {
  if (config_.security_level == SecurityLevel::none || !config_.owner_password) return;
  for (std::size_t i = 0; i < kPermissionCount; ++i) {
    const auto permission = static_cast<Permission>(i);
    if (config_.security_level == SecurityLevel::rc4_40 && permission >= Permission::assemble) {
      break;
    }
    if (switched_off_.contains(permission)) config_.denied.insert(permission);
  }
}

bool OptionReader::read_document_info() {
  DocumentInfo& info = config_.info;
  return read_text("-dit", kDocTextMax, msg::kDitInvalid, &info.title) &&
         read_text("-dia", kDocTextMax, msg::kDiaInvalid, &info.author) &&
         read_text("-dis", kDocTextMax, msg::kDisInvalid, &info.subject) &&
         read_text("-dik", kDocKeywordsMax, msg::kDikInvalid, &info.keywords);
}

bool OptionReader::read_log_options() {
  return read_text("-logf", kPathMax, msg::kLogfInvalid, &config_.log_file) &&
         read_choice<LogMode>("-logm",
                              {{"overwrite", LogMode::overwrite}, {"append", LogMode::append}},
                              msg::kLogmInvalid, &config_.log_mode);
}

// The console's two lines of a log that cannot be opened guess at the cause; the warning gives
// the system's reason.
bool OptionReader::open_requested_log() {
  if (!config_.log_file) return true;
  std::string problem;
  if (reporter_.open_log(*config_.log_file, config_.log_mode, &problem)) return true;
  reporter_.warn("run log %s cannot be opened: %s; nothing converted",
                 shown_argument(*config_.log_file, kPathMax).c_str(), problem.c_str());
  return false;
}

// -workers: "auto", or a number of threads written in decimal digits alone.
bool OptionReader::read_workers() {
  const Option option = find("-workers");
  if (!option.present) return true;
  if (option.missing_value()) return fail(msg::kWorkersInvalid, missing_value("-workers"));
  const std::string_view value = option.value;
  if (value == "auto") {
    config_.workers = 0;
    return true;
  }
  const bool digits =
      !value.empty() && value.size() <= 3 &&
      std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
  const unsigned workers = digits ? static_cast<unsigned>(std::stoul(std::string(value))) : 0;
  if (workers < 1 || workers > kWorkersMax) {
    return fail(msg::kWorkersInvalid, "-workers " + shown_argument(option.value) +
                                          " is not auto or a number from 1 to " +
                                          std::to_string(kWorkersMax));
  }
  config_.workers = workers;
  return true;
}

// -pdfa 2b: PDF/A forbids encryption, so a command line asking for both is refused before
// anything is written, rather than giving files that claim PDF/A and are not, or that are not
// encrypted as asked.
bool OptionReader::read_pdf_a() {
  if (!read_choice<bool>("-pdfa", {{"2b", true}}, msg::kPdfaInvalid, &config_.pdf_a)) return false;
  if (config_.pdf_a && config_.security_level != SecurityLevel::none) {
    return fail(msg::kPdfaInvalid, std::string("-pdfa 2b cannot be encrypted: PDF/A forbids "
                                               "encryption, and -sl ") +
                                       (config_.security_level == SecurityLevel::rc4_40 ? "1" : "2") +
                                       " asks for it");
  }
  return true;
}

// -profile names a project file that is accepted and otherwise ignored. The run log is already
// open (and, in overwrite mode, emptied) when this fails; it is closed again, left as it is.
bool OptionReader::read_profile() {
  if (!find("-profile").missing_value()) return true;
  reporter_.close_log();
  return fail(msg::kProfileInvalid, missing_value("-profile"));
}

// The document is written unencrypted when encryption was asked for without an owner password,
// or passwords were given without a security level that uses them; the user is told once. (An
// open password without an owner password is not this case: the writer refuses that document,
// and the console says so.)
void OptionReader::warn_unapplied_encryption() {
  if (config_.security_level == SecurityLevel::none) {
    const bool password_given = find("-up").present || find("-op").present;
    if (password_given) {
      reporter_.warn("-up and -op need -sl 1 or -sl 2: the passwords are ignored and the PDF "
                     "files are written unencrypted");
    }
    return;
  }
  const auto empty = [](const std::optional<std::string>& password) {
    return !password || password->empty();
  };
  if (empty(config_.owner_password) && empty(config_.user_password)) {
    reporter_.warn("-sl %s needs an owner password (-op): the PDF files are written unencrypted",
                   config_.security_level == SecurityLevel::rc4_40 ? "1" : "2");
  }
}

// Options that are accepted and then change nothing: each is one the user may have counted on,
// a withheld permission above all.
void OptionReader::warn_of_options_without_effect() {
  // Accepted, as the list of no name (an unset variable in a script gives it too).
  if (config_.source_mode == SourceMode::name_list && config_.source_names.empty()) {
    reporter_.warn("-sf is empty: it names no file; nothing converted");
  }
  const Option df = find("-df");
  if (df.present && config_.build_mode == BuildMode::one_document_per_source) {
    reporter_.warn("-df %s has no effect: only -bm 1 writes one PDF file of that name",
                   shown_argument(df.value).c_str());
  }
  for (const PermissionSwitch& sw : kPermissionSwitches) {
    if (!switched_off_.contains(sw.permission) || config_.denied.contains(sw.permission)) continue;
    if (config_.security_level == SecurityLevel::rc4_40 && config_.owner_password) {
      reporter_.warn("%s 0 has no effect at -sl 1: 40-bit RC4 cannot withhold that permission "
                     "(-sl 2 can)", sw.name);
    } else {
      reporter_.warn("%s 0 has no effect: permissions are withheld only with -sl 1 or -sl 2 and "
                     "an owner password (-op)", sw.name);
    }
  }
  if (config_.bookmarks && config_.build_mode == BuildMode::one_document_per_source) {
    reporter_.warn("-bkm 1 has no effect: bookmarks are made only in the one PDF file of -bm 1");
  }
  const Option logm = find("-logm");
  if (logm.present && !config_.log_file) {
    reporter_.warn("-logm %s has no effect without -logf", shown_argument(logm.value).c_str());
  }
  if (find("-profile").present) {
    reporter_.warn("-profile has no effect: project files are not read");
  }
}

std::optional<Config> OptionReader::read() {
  warn_of_unused_arguments(argc_, argv_, reporter_);
  Config& c = config_;
  // The order of the steps decides which message a command line with several faults gets.
  const bool ok =
      read_folder("-sd", msg::kSdAbsent, msg::kSdInvalid, &c.source_folder) &&
      read_source_list() && read_list_file_name() &&
      read_choice<BuildMode>("-bm",
                             {{"0", BuildMode::one_document_per_source},
                              {"1", BuildMode::one_combined_document}},
                             msg::kBmInvalid, &c.build_mode) &&
      read_dest_file_name() &&
      read_folder("-dd", msg::kDdAbsent, msg::kDdInvalid, &c.dest_folder) &&
      read_choice<bool>("-bs", {{"0", false}, {"1", true}}, msg::kBsInvalid, &c.show_status) &&
      read_choice<PageSize>("-ps", {{"default", PageSize::a4}, {"auto", PageSize::image_sized}},
                            msg::kPsInvalid, &c.page_size) &&
      read_page_ranges() &&
      read_choice<bool>("-om", {{"0", false}, {"1", true}}, msg::kOmInvalid,
                        &c.overwrite_existing) &&
      read_choice<SecurityLevel>("-sl",
                                 {{"0", SecurityLevel::none},
                                  {"1", SecurityLevel::rc4_40},
                                  {"2", SecurityLevel::rc4_128}},
                                 msg::kSlInvalid, &c.security_level) &&
      read_password("-up", msg::kUpInvalid, &c.user_password) &&
      read_password("-op", msg::kOpInvalid, &c.owner_password) && check_passwords() &&
      read_permissions() && read_workers() &&
      read_choice<bool>("-bkm", {{"0", false}, {"1", true}}, msg::kBkmInvalid, &c.bookmarks) &&
      read_pdf_a();
  if (!ok) return std::nullopt;
  derive_denials();
  if (!read_document_info() || !read_log_options() || !open_source_list() ||
      !open_requested_log() || !read_profile()) {
    return std::nullopt;
  }
  warn_unapplied_encryption();
  warn_of_options_without_effect();
  c.fixed_time = read_source_date_epoch(std::getenv("SOURCE_DATE_EPOCH"), reporter_);
  return std::move(config_);
}

}  // namespace

int find_option(const char* const* argv, std::string_view name, int argc) {
  for (int i = 0; i < argc; ++i) {
    if (argv[i] != nullptr && ascii_equal_ignoring_case(argv[i], name)) return i;
  }
  return -1;
}

std::optional<std::int64_t> read_source_date_epoch(const char* value, Reporter& reporter) {
  if (value == nullptr) return std::nullopt;
  const std::string_view text(value);
  // Digits alone, up to 9999-12-31T23:59:59Z, the last moment a PDF date can hold.
  constexpr std::int64_t kLast = 253402300799;
  std::int64_t seconds = 0;
  bool valid = !text.empty() && text.size() <= 12;
  for (const char c : text) {
    if (!valid) break;
    valid = c >= '0' && c <= '9';
    seconds = seconds * 10 + (c - '0');
  }
  if (valid && seconds <= kLast) return seconds;
  reporter.warn("SOURCE_DATE_EPOCH %s is not a number of seconds from 1970 to 9999: the PDF "
                "files are dated by the clock", shown_argument(value).c_str());
  return std::nullopt;
}

bool is_page_range_text(std::string_view text) {
  for (const char c : text) {
    const bool allowed = (c >= '0' && c <= '9') || c == ',' || c == '-' || c == ' ' || c == '\b';
    if (!allowed) return false;
  }
  return true;
}

std::optional<Config> parse_command_line(int argc, const char* const* argv, Reporter& reporter,
                                         const platform::Platform& os,
                                         std::FILE* standard_input) {
  return OptionReader(argc, argv, reporter, os, standard_input).read();
}

}  // namespace tessconv
