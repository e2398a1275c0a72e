#include "pdfwriter/qpdf_services.h"

#include <dlfcn.h>

#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

#include "pdfwriter/pdflib.h"

namespace tessconv::pdfw {

namespace {

struct Loaded {
  const QpdfServices* services = nullptr;
  std::string failure;
};

// Where the module may be: beside the running executable, then in the build tree it was built
// in (for the test programs, which run from other folders).
std::vector<std::filesystem::path> module_candidates() {
  std::vector<std::filesystem::path> paths;
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) paths.push_back(self.parent_path() / kQpdfModuleFile);
#ifdef TESSCONV_QPDF_MODULE_DIR
  const std::filesystem::path built = std::filesystem::path(TESSCONV_QPDF_MODULE_DIR) / kQpdfModuleFile;
  if (paths.empty() || paths.front() != built) paths.push_back(built);
#endif
  return paths;
}

}  // namespace

const QpdfServices* load_qpdf_services(const std::vector<std::filesystem::path>& candidates,
                                       std::string* failure) {
  std::string tried;
  for (const std::filesystem::path& path : candidates) {
    if (!tried.empty()) tried += "; ";
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
      tried += path.string() + ": not found";
      continue;
    }
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
      const char* why = dlerror();
      tried += path.string() + ": " + (why != nullptr ? why : "cannot be loaded");
      continue;
    }
    using VersionEntry = int (*)();
    using ServicesEntry = const QpdfServices* (*)();
    const auto version = reinterpret_cast<VersionEntry>(dlsym(module, kQpdfVersionEntry));
    const auto services = reinterpret_cast<ServicesEntry>(dlsym(module, kQpdfServicesEntry));
    if (version == nullptr || services == nullptr || version() != kQpdfServicesVersion) {
      tried += path.string() + ": not a module of this build";
      dlclose(module);
      continue;
    }
    return services();  // the module stays loaded for the rest of the process
  }
  *failure = "qpdf's services (" + std::string(kQpdfModuleFile) +
             ") could not be loaded: " + (tried.empty() ? "nowhere to look" : tried);
  return nullptr;
}

const QpdfServices& qpdf_services() {
  static std::once_flag once;
  static Loaded loaded;
  std::call_once(once, [] { loaded.services = load_qpdf_services(module_candidates(), &loaded.failure); });
  if (loaded.services == nullptr) throw PdfError(kPdfErrInternal, loaded.failure);
  return *loaded.services;
}

}  // namespace tessconv::pdfw
