// The PDF standard security handler with RC4 (ISO 32000-1, 7.6.3): the O and U entries a reader
// checks a password against, the file key a password opens the document with, and the key of
// each object's strings and streams. Revision 2 has 40-bit keys (the dictionary's V 1), revision
// 3 128-bit keys (V 2). Passwords are the bytes to hash; only their first 32 bytes count. MD5 and
// RC4 are nettle's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tessconv::pdfw {

// The file key's length in bytes: 5 for revision 2, 16 for revision 3.
std::size_t security_key_bytes(int revision);

struct SecurityEntries {
  std::string owner_entry;  // O: 32 bytes
  std::string user_entry;   // U: 32 bytes
  std::string file_key;     // security_key_bytes(revision) bytes
};

// O ("Algorithm 3"), the file key that the user password gives ("Algorithm 2"), and U from it
// ("Algorithm 4" in revision 2, "Algorithm 5" in revision 3), for `revision` 2 or 3, the
// dictionary's P `permissions` and `first_id`, the first element of the trailer's /ID. An empty
// owner password stands for the user password.
SecurityEntries compute_security_entries(int revision, std::string_view user_password,
                                         std::string_view owner_password,
                                         std::int32_t permissions, std::string_view first_id);

// The key of the strings and streams of object `object_number`, generation 0 ("Algorithm 1"):
// 10 bytes for a 5-byte file key, 16 for a 16-byte one.
std::string object_key(std::string_view file_key, int object_number);

// Encrypts a string or stream of object `object_number` (generation 0) in place with RC4 under
// its object key. The same call decrypts.
void encrypt_object_data(std::string_view file_key, int object_number, std::uint8_t* data,
                         std::size_t size);

// The version of nettle, whose MD5 and RC4 these are, as the library reports it: "3.8".
std::string nettle_version();

}  // namespace tessconv::pdfw
