#include "pdf/encryption.h"

#include <array>

#include "pdf/syntax.h"

namespace tessconv::pdfw {

namespace {

constexpr std::uint32_t bit(int n) { return std::uint32_t{1} << (n - 1); }

struct PermissionBits {
  Permission permission;
  std::uint32_t bits;
};

// Withholding page assembly or form filling also withholds the broader rights that would grant
// them anyway in revision 3 (bit 4 allows assembly, bits 4 and 6 allow filling in forms).
constexpr std::array<PermissionBits, 8> kPermissionBits{{
    {Permission::print, bit(3)},
    {Permission::modify, bit(4)},
    {Permission::copy, bit(5)},
    {Permission::annotate, bit(6)},
    {Permission::assemble, bit(11) | bit(4)},
    {Permission::accessibility, bit(10)},
    {Permission::fill_forms, bit(9) | bit(4) | bit(6)},
    {Permission::high_res_print, bit(12)},
}};

}  // namespace

std::uint32_t withheld_bits(const PermissionSet& withheld) {
  std::uint32_t bits = 0;
  for (const PermissionBits& entry : kPermissionBits) {
    if (withheld.contains(entry.permission)) bits |= entry.bits;
  }
  return bits;
}

std::int32_t permission_value(std::uint32_t withheld_bits, int revision) {
  std::uint32_t withheld = withheld_bits;
  if (revision < 3) withheld &= bit(3) | bit(4) | bit(5) | bit(6);
  const std::uint32_t p = ~(withheld | bit(1) | bit(2));
  return static_cast<std::int32_t>(p);
}

StandardSecurity::StandardSecurity(int revision, const std::string& user_password,
                                   const std::string& owner_password, std::int32_t permissions,
                                   const std::string& id)
    : revision_(revision == 2 ? 2 : 3),
      version_(revision_ == 2 ? 1 : 2),
      key_bytes_(static_cast<int>(security_key_bytes(revision_))),
      permissions_(permissions),
      entries_(compute_security_entries(revision_, user_password, owner_password, permissions_,
                                        id)) {}

void StandardSecurity::append_dictionary(std::string* out) const {
  out->append("<< /Filter /Standard /V ");
  out->append(std::to_string(version_));
  out->append(" /R ");
  out->append(std::to_string(revision_));
  out->append(" /Length ");
  out->append(std::to_string(key_length_bits()));
  out->append(" /P ");
  out->append(std::to_string(permissions_));
  out->append(" /O ");
  append_hex_string(out, entries_.owner_entry);
  out->append(" /U ");
  append_hex_string(out, entries_.user_entry);
  out->append(" >>");
}

void StandardSecurity::encrypt(int object_number, std::uint8_t* data, std::size_t size) const {
  encrypt_object_data(entries_.file_key, object_number, data, size);
}

void StandardSecurity::encrypt(int object_number, std::string* bytes) const {
  encrypt(object_number, reinterpret_cast<std::uint8_t*>(bytes->data()), bytes->size());
}

}  // namespace tessconv::pdfw
