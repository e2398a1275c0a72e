#include "pdfbuild/security.h"

#include <array>
#include <string>

#include "pdfwriter/pdflib.h"

namespace tessconv {
namespace {

// Keywords of the permission list, in the order of the Permission enumeration; each is
// followed by one space in the list.
constexpr std::array<const char*, kPermissionCount> kPermissionKeywords{
    "noprint ", "nomodify ", "nocopy ", "noannots ",
    "noassemble ", "noaccessible ", "noforms ", "nohiresprint ",
};

}  // namespace

void apply_security(PDF* p, const Config& config) {
  if (config.user_password && !config.user_password->empty())
    PDF_set_parameter(p, "userpassword", config.user_password->c_str());
  if (!config.owner_password || config.owner_password->empty()) return;
  PDF_set_parameter(p, "masterpassword", config.owner_password->c_str());

  std::string permissions;
  // The last four permissions exist only with 128-bit keys.
  const std::size_t last = config.security_level == SecurityLevel::rc4_128
                               ? kPermissionCount
                               : static_cast<std::size_t>(Permission::assemble);
  for (std::size_t i = 0; i < last; ++i) {
    if (config.denied.contains(static_cast<Permission>(i))) permissions += kPermissionKeywords[i];
  }
  if (!permissions.empty()) PDF_set_parameter(p, "permissions", permissions.c_str());
}

}  // namespace tessconv
