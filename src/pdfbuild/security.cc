#include "pdfbuild/security.h"

#include <array>
#include <string>

#include "cli/settings.h"
#include "pdfwriter/pdf_document.h"

namespace tessconv {

namespace {

// The writer's permission for each entry of the deny fields, in the order of the Permission
// enumeration.
constexpr std::array<pdfw::Permission, perm_count> kPermissions{
    pdfw::Permission::print,    pdfw::Permission::modify,        pdfw::Permission::copy,
    pdfw::Permission::annotate, pdfw::Permission::assemble,      pdfw::Permission::accessibility,
    pdfw::Permission::fill_forms, pdfw::Permission::high_res_print,
};

}  // namespace

void apply_security(pdfw::DocumentSettings* settings) {
  const ConvSettings& s = conv_settings;
  // RC4 key length follows the version: 40-bit keys in PDF 1.3, 128-bit keys in PDF 1.4.
  settings->version = s.security_level_value == 1 ? pdfw::PdfVersion::pdf_1_3 : pdfw::PdfVersion::pdf_1_4;
  if (s.user_password_set == 1) settings->user_password = s.user_password;
  if (s.owner_password_set == 0 || s.owner_password.empty()) return;
  settings->owner_password = s.owner_password;
  // The last four permissions exist only with 128-bit keys (level "2").
  const int last = s.security_level == "2" ? perm_count : perm_assemble;
  for (int i = 0; i < last; ++i) {
    if (s.applied_denials[static_cast<std::size_t>(i)] == 1)
      settings->withheld.add(kPermissions[static_cast<std::size_t>(i)]);
  }
}

}  // namespace tessconv
