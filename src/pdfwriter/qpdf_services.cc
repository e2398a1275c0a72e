/*
 * Wraps the C entry table of a separately loaded qpdf module in C++ calls. Each QpdfServices
 * method passes its inputs as byte spans along with the put callback, one Sink per result and one
 * Sink for qpdf's error text; check then turns a failed return or a copy that ran out of memory
 * into an exception. load_qpdf_services tries candidate paths in order and keeps the first whose
 * version entry matches, noting why each other path failed. qpdf_services runs that load once per
 * process and hands back the outcome on every call.
 */
#include "pdfwriter/qpdf_services.h"

#include <dlfcn.h>

#include <filesystem>
#include <initializer_list>
#include <mutex>
#include <new>
#include <system_error>
#include <utility>
#include <vector>

#include "pdfwriter/pdf_error.h"

namespace tessconv::pdfw {

namespace {

// The span points into `s` without copying, so it is only usable while `s` lives unchanged.
TessconvQpdfBytes bytes_of(const std::string& s) { return TessconvQpdfBytes{s.data(), s.size()}; }

// Where the module puts a result. Nothing may be thrown back into the module, so a copy that
// runs out of memory is only noted, and raised once the call has returned.
struct Sink {
  std::string text;
  bool short_of_memory = false;
};

// The module may call this several times for one result; each call appends, so a result delivered
// in pieces arrives whole.
void put(void* sink, const char* data, std::size_t size) {
  auto* to = static_cast<Sink*>(sink);
  try {
    to->text.append(data, size);
  } catch (...) {
    to->short_of_memory = true;
  }
}

// A call's result: PdfError with qpdf's reason when it failed.
void check(int done, const Sink& error, std::initializer_list<const Sink*> results) {
  // A result cut short by memory is raised as bad_alloc before a failed return is looked at, and
  // the results of a failed call are dropped by the throw.
  for (const Sink* result : results) {
    if (result->short_of_memory) throw std::bad_alloc();
  }
  if (done != 1) {
    // A failure with no reason reads "qpdf: failed".
    throw PdfError(kPdfErrInternal, "qpdf: " + (error.text.empty() ? std::string("failed") : error.text));
  }
}

// Holds the single load outcome: when `services` is null, `failure` carries the message to raise.
struct Loaded {
  const QpdfServices* services = nullptr;
  std::string failure;
};

// Where the module may be: beside the running executable, then in the build tree it was built
// in (for the test programs, which run from other folders).
std::vector<std::filesystem::path> module_candidates() {
  std::vector<std::filesystem::path> paths;
  std::error_code ec;
  // On Linux this names the running executable; if it cannot be read, that candidate is skipped.
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) paths.push_back(self.parent_path() / kQpdfModuleFile);
#ifdef TESSCONV_QPDF_MODULE_DIR
  const std::filesystem::path built = std::filesystem::path(TESSCONV_QPDF_MODULE_DIR) / kQpdfModuleFile;
  // The build directory is added only when it differs from the executable's folder, so the same
  // file is not tried twice.
  if (paths.empty() || paths.front() != built) paths.push_back(built);
#endif
  return paths;
}

}  // namespace

const QpdfServices* load_qpdf_services(const std::vector<std::filesystem::path>& candidates,
                                       std::string* failure) {
  std::string tried;
  for (const std::filesystem::path& path : candidates) {
    // Reasons are joined, e.g. "a.so: not found; b.so: not a module of this build".
    if (!tried.empty()) tried += "; ";
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
      tried += path.string() + ": not found";
      continue;
    }
    // RTLD_NOW resolves every symbol now, so an incomplete module fails here rather than mid-call;
    // RTLD_LOCAL keeps the module's symbols out of the global namespace.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
      const char* why = dlerror();
      tried += path.string() + ": " + (why != nullptr ? why : "cannot be loaded");
      continue;
    }
    using VersionEntry = int (*)();
    using ServicesEntry = const TessconvQpdfModule* (*)();
    const auto version = reinterpret_cast<VersionEntry>(dlsym(module, kQpdfVersionEntry));
    const auto services = reinterpret_cast<ServicesEntry>(dlsym(module, kQpdfServicesEntry));
    // The version is checked before services() is called; a mismatch unloads the module and moves
    // to the next path.
    if (version == nullptr || services == nullptr || version() != kQpdfServicesVersion) {
      tried += path.string() + ": not a module of this build";
      dlclose(module);
      continue;
    }
    // The module stays loaded for the rest of the process, and so does its face.
    return new QpdfServices(*services());
  }
  *failure = "qpdf's services (" + std::string(kQpdfModuleFile) +
             ") could not be loaded: " + (tried.empty() ? "nowhere to look" : tried);
  // An empty candidate list yields "nowhere to look".
  return nullptr;
}

void QpdfServices::security_entries(const std::string& user_password,
                                    const std::string& owner_password, int version, int revision,
                                    int key_bytes, std::int32_t permissions, const std::string& id,
                                    std::string* owner_entry, std::string* user_entry,
                                    std::string* file_key) const {
  Sink owner;
  Sink user;
  Sink key;
  Sink error;
  // The outputs are written only after check passes, so on a throw the caller's strings keep their
  // old contents.
  check(module_.security_entries(bytes_of(user_password), bytes_of(owner_password), version,
                                 revision, key_bytes, permissions, bytes_of(id), put, &owner,
                                 &user, &key, &error),
        error, {&owner, &user, &key});
  *owner_entry = std::move(owner.text);
  *user_entry = std::move(user.text);
  *file_key = std::move(key.text);
}

std::string QpdfServices::object_key(const std::string& file_key, int object_number, int version,
                                     int revision) const {
  Sink key;
  Sink error;
  check(module_.object_key(bytes_of(file_key), object_number, version, revision, put, &key,
                           &error),
        error, {&key});
  return std::move(key.text);
}

void QpdfServices::rc4(const std::string& key, std::uint8_t* data, std::size_t size) const {
  Sink error;
  // The data is changed in place, so only an error sink is needed.
  check(module_.rc4(bytes_of(key), data, size, put, &error), error, {});
}

bool QpdfServices::is_valid_utf8(const std::string& text) const {
  int valid = 0;
  Sink error;
  check(module_.is_valid_utf8(bytes_of(text), &valid, put, &error), error, {});
  return valid == 1;
}

std::string QpdfServices::win_ansi_to_utf8(const std::string& text) const {
  Sink utf8;
  Sink error;
  check(module_.win_ansi_to_utf8(bytes_of(text), put, &utf8, &error), error, {&utf8});
  return std::move(utf8.text);
}

std::string QpdfServices::utf8_to_utf16(const std::string& text) const {
  Sink utf16;
  Sink error;
  check(module_.utf8_to_utf16(bytes_of(text), put, &utf16, &error), error, {&utf16});
  return std::move(utf16.text);
}

bool QpdfServices::utf8_to_pdf_doc(const std::string& text, std::string* pdf_doc) const {
  int encoded = 0;
  Sink out;
  Sink error;
  // pdf_doc is assigned even when the return is false.
  check(module_.utf8_to_pdf_doc(bytes_of(text), &encoded, put, &out, &error), error, {&out});
  *pdf_doc = std::move(out.text);
  return encoded == 1;
}

const QpdfServices& qpdf_services() {
  static std::once_flag once;
  static Loaded loaded;
  // Concurrent first callers wait on the same load, and a failed load is never retried: every
  // later call rethrows the stored message.
  std::call_once(once, [] { loaded.services = load_qpdf_services(module_candidates(), &loaded.failure); });
  if (loaded.services == nullptr) throw PdfError(kPdfErrInternal, loaded.failure);
  return *loaded.services;
}

}  // namespace tessconv::pdfw
