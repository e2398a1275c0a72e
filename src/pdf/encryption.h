// The standard security handler with RC4: revision 2 (40-bit keys) for PDF 1.3 documents,
// revision 3 (128-bit keys) for PDF 1.4 documents: the permissions, the encryption dictionary,
// and the encryption of each object's strings and streams (security_handler.h computes the keys).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pdf/security_handler.h"

namespace tessconv::pdfw {

// The rights a document's owner can withhold from those who open it with the open password.
// The last four exist only with 128-bit keys (revision 3).
enum class Permission { print, modify, copy, annotate, assemble, accessibility, fill_forms, high_res_print };

class PermissionSet {
 public:
  void add(Permission p) { bits_ |= mask(p); }
  bool contains(Permission p) const { return (bits_ & mask(p)) != 0; }
  bool empty() const { return bits_ == 0; }

 private:
  static unsigned mask(Permission p) { return 1u << static_cast<unsigned>(p); }
  unsigned bits_ = 0;
};

// The P bits, numbered from 1 as the PDF standard numbers them, that withholding `withheld`
// clears.
std::uint32_t withheld_bits(const PermissionSet& withheld);

// The encryption dictionary's P value: every bit set except bits 1 and 2 and the withheld ones.
// Revision 2 defines bits 3 to 6 only; its bits 7 to 32 stay set whatever is withheld.
std::int32_t permission_value(std::uint32_t withheld_bits, int revision);

class StandardSecurity {
 public:
  // Computes the O and U entries and the file key. `user_password` and `owner_password` are the
  // bytes to hash (see password_bytes); `id` is the first element of the trailer's /ID.
  StandardSecurity(int revision, const std::string& user_password,
                   const std::string& owner_password, std::int32_t permissions,
                   const std::string& id);

  int revision() const { return revision_; }
  int key_length_bits() const { return key_bytes_ * 8; }
  std::int32_t permissions() const { return permissions_; }

  // The encryption dictionary, "<< /Filter /Standard ... >>". Its strings are not encrypted.
  void append_dictionary(std::string* out) const;

  // Encrypts, in place, a string or stream of object `object_number` (generation 0).
  void encrypt(int object_number, std::uint8_t* data, std::size_t size) const;
  void encrypt(int object_number, std::string* bytes) const;

 private:
  int revision_;
  int version_;    // the dictionary's V
  int key_bytes_;  // 5 or 16
  std::int32_t permissions_;
  SecurityEntries entries_;  // O, U and the file key
};

}  // namespace tessconv::pdfw
