#include "pdfbuild/security.h"

#include <array>
#include <string>

#include "cli/settings.h"
#include "pdfwriter/pdflib.h"

namespace tessconv {

namespace {

// Keywords of the permission list, in the order of the Permission enumeration; each is
// followed by one space in the list.
constexpr std::array<const char*, perm_count> kPermissionKeywords{
    "noprint ", "nomodify ", "nocopy ", "noannots ",
    "noassemble ", "noaccessible ", "noforms ", "nohiresprint ",
};

}  // namespace

void apply_security(PDF* p) {
  const ConvSettings& s = conv_settings;
  if (s.user_password_set == 1 && !s.user_password.empty())
    PDF_set_parameter(p, "userpassword", s.user_password.c_str());
  if (s.owner_password_set == 0 || s.owner_password.empty()) return;
  PDF_set_parameter(p, "masterpassword", s.owner_password.c_str());

  std::string permissions;
  // The last four permissions exist only with 128-bit keys (level "2").
  const int last = s.security_level == "2" ? perm_count : perm_assemble;
  for (int i = 0; i < last; ++i) {
    if (s.applied_denials[static_cast<std::size_t>(i)] == 1)
      permissions += kPermissionKeywords[static_cast<std::size_t>(i)];
  }
  if (!permissions.empty()) PDF_set_parameter(p, "permissions", permissions.c_str());
}

}  // namespace tessconv
