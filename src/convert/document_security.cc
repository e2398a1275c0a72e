#include "convert/document_security.h"

#include <array>

namespace tessconv {
namespace {

// The writer's permission for each of the converter's, in the order of the Permission
// enumeration.
constexpr std::array<pdfw::Permission, kPermissionCount> kWriterPermissions{
    pdfw::Permission::print,      pdfw::Permission::modify,
    pdfw::Permission::copy,       pdfw::Permission::annotate,
    pdfw::Permission::assemble,   pdfw::Permission::accessibility,
    pdfw::Permission::fill_forms, pdfw::Permission::high_res_print,
};

}  // namespace

void apply_security(pdfw::DocumentSettings* settings, const Config& config) {
  settings->version = config.security_level == SecurityLevel::rc4_40 ? pdfw::PdfVersion::pdf_1_3
                                                                      : pdfw::PdfVersion::pdf_1_4;
  if (config.user_password) settings->user_password = *config.user_password;
  if (!config.owner_password || config.owner_password->empty()) return;
  settings->owner_password = *config.owner_password;
  // The last four permissions exist only with 128-bit keys.
  const std::size_t last = config.security_level == SecurityLevel::rc4_128
                               ? kPermissionCount
                               : static_cast<std::size_t>(Permission::assemble);
  for (std::size_t i = 0; i < last; ++i) {
    if (config.denied.contains(static_cast<Permission>(i))) settings->withheld.add(kWriterPermissions[i]);
  }
}

}  // namespace tessconv
