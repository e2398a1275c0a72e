// The standard security handler's algorithms against qpdf's: O, U, the file key and the object
// keys for both revisions and every kind of password, and the RC4 of an object's data against
// qpdf's own RC4.
#include "pdf/security_handler.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFCryptoProvider.hh>

#include <gtest/gtest.h>

#include <string>

namespace tessconv::pdfw {
namespace {

// qpdf takes both R and V, so each revision is paired with its V here.
struct Handler {
  int revision;
  int version;  // the dictionary's V
};
// Revision 2 with V 1 (a 5-byte key) and revision 3 with V 2 (a 16-byte key).
constexpr Handler kHandlers[] = {{2, 1}, {3, 2}};

// `what` names the case in the SCOPED_TRACE of a failing comparison.
struct Passwords {
  const char* what;
  std::string user;
  std::string owner;
};

const Passwords kPasswords[] = {
    {"no user password", "", "owner"},
    {"both", "open", "owner"},
    {"owner password empty: the user password stands for it", "open", ""},
    {"both empty", "", ""},
    {"the same", "same", "same"},
    {"PDFDocEncoding bytes", "p\xE4ssw\xF6rd \xA0", "\x80\x9F\xFF"},
    {"UTF-8 bytes", "\xE5\xAF\x86\xE7\xA0\x81", "Own\xCE\xA9r"},
    {"exactly 32 bytes", "0123456789abcdef0123456789ABCDEF", "ownerownerownerownerownerownerOW"},
    {"longer than 32 bytes: the rest does not count",
     "an open password that is longer than 32 bytes",
     "an owner password that is longer than 32 bytes"},
};

// P values: nothing withheld, the 40-bit handler's bits withheld, everything withheld.
constexpr std::int32_t kPermissions[] = {-4, -64, -3904};

// The first ID is built with an explicit length so that its zero bytes are kept.
const std::string kIds[] = {
    std::string("\x8A\x01\xFF\x00\x7E\x42\x10\x99\xC3\x5D\xE0\x2B\x66\x00\xD1\x17", 16),
    "0123456789ABCDEF",
};

// Two uppercase digits per byte with no separator, so failing EXPECT_EQs show the bytes:
// "\x01\xAB" gives "01AB".
std::string hex(const std::string& bytes) {
  static const char* const kDigits = "0123456789ABCDEF";
  std::string out;
  for (const char c : bytes) {
    out.push_back(kDigits[static_cast<unsigned char>(c) >> 4]);
    out.push_back(kDigits[static_cast<unsigned char>(c) & 0xF]);
  }
  return out;
}

// 2 handlers × 9 password pairs × 3 P values × 2 IDs give 108 cases; each compares O, U, the file
// key and seven object keys with qpdf's.
TEST(SecurityHandler, EntriesAndKeysAreWhatQpdfComputes) {
  for (const Handler& handler : kHandlers) {
    // The same byte count is handed to qpdf as the key length.
    const int key_bytes = handler.revision == 2 ? 5 : 16;
    EXPECT_EQ(security_key_bytes(handler.revision), static_cast<std::size_t>(key_bytes));
    for (const Passwords& passwords : kPasswords) {
      for (const std::int32_t p : kPermissions) {
        for (const std::string& id : kIds) {
          SCOPED_TRACE("revision " + std::to_string(handler.revision) + ", " + passwords.what +
                       ", P " + std::to_string(p) + ", /ID " + hex(id));
          const SecurityEntries ours =
              compute_security_entries(handler.revision, passwords.user, passwords.owner, p, id);

          std::string o;
          std::string u;
          // The passwords pass as C strings; this works because no case holds a NUL byte. `true`
          // asks for encrypted metadata.
          QPDF::compute_encryption_O_U(passwords.user.c_str(), passwords.owner.c_str(),
                                       handler.version, handler.revision, key_bytes, p, true, id,
                                       o, u);
          EXPECT_EQ(hex(ours.owner_entry), hex(o));
          EXPECT_EQ(hex(ours.user_entry), hex(u));
          // Built from qpdf's own O and U; the three empty strings are entries that RC4 revisions
          // do not use.
          const QPDF::EncryptionData data(handler.version, handler.revision, key_bytes, p, o, u,
                                          "", "", "", id, true);
          // The file key comes from the user password, so this also covers an empty user password.
          const std::string key = QPDF::compute_encryption_key(passwords.user, data);
          EXPECT_EQ(hex(ours.file_key), hex(key));

          // The values sit around the byte boundaries of the object number, and 0x1000001 goes
          // past three bytes; the generation is always 0 and AES is off.
          for (const int object : {1, 2, 255, 256, 65536, 0x7FFFFF, 0x1000001}) {
            EXPECT_EQ(hex(object_key(ours.file_key, object)),
                      hex(QPDF::compute_data_key(key, object, 0, false, handler.version,
                                                 handler.revision)))
                << "object " << object;
          }
        }
      }
    }
  }
}

// RC4 under the object key: qpdf's RC4 under qpdf's object key gets the plain bytes back.
TEST(SecurityHandler, ObjectDataEncryptedWithRc4UnderItsObjectKey) {
  // The revision follows from the key size, and V is revision - 1, matching the kHandlers pairs.
  const std::string file_keys[] = {"\x01\x02\x03\x04\x05", "0123456789abcdef"};
  for (const std::string& file_key : file_keys) {
    const int revision = file_key.size() == 5 ? 2 : 3;
    for (const std::size_t size : {1u, 16u, 1000u}) {
      std::string plain(size, '\0');
      for (std::size_t i = 0; i < size; ++i) plain[i] = static_cast<char>(i * 7 + 3);
      std::string data = plain;
      encrypt_object_data(file_key, 12, reinterpret_cast<std::uint8_t*>(data.data()), data.size());
      // This only shows that the bytes changed in place; the decryption below checks that they are
      // correct.
      EXPECT_NE(data, plain);

      const std::string key = QPDF::compute_data_key(file_key, 12, 0, false, revision - 1, revision);
      // qpdf's RC4 must be used in order: init with the key, process, then finalize.
      const auto rc4 = QPDFCryptoProvider::getImpl();
      rc4->RC4_init(reinterpret_cast<const unsigned char*>(key.data()), static_cast<int>(key.size()));
      std::string decrypted(size, '\0');
      rc4->RC4_process(reinterpret_cast<const unsigned char*>(data.data()), size,
                       reinterpret_cast<unsigned char*>(decrypted.data()));
      rc4->RC4_finalize();
      EXPECT_EQ(decrypted, plain) << "key " << hex(file_key) << ", " << size << " bytes";
    }
  }
  // For a zero length, the string must stay empty.
  std::string nothing;
  encrypt_object_data("0123456789abcdef", 1, reinterpret_cast<std::uint8_t*>(nothing.data()), 0);
  EXPECT_EQ(nothing, "");
}

}  // namespace
}  // namespace tessconv::pdfw
