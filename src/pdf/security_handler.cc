#include "pdf/security_handler.h"

#include <nettle/arcfour.h>
#include <nettle/md5.h>
#include <nettle/version.h>

#include <algorithm>
#include <array>

namespace tessconv::pdfw {

namespace {

constexpr std::size_t kPasswordBytes = 32;
using Block = std::array<std::uint8_t, kPasswordBytes>;
using Digest = std::array<std::uint8_t, MD5_DIGEST_SIZE>;

// What completes a password shorter than 32 bytes, and what an empty one hashes as.
constexpr Block kPadding = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                            0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                            0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

// Revision 3 strengthens the key by hashing it again 50 times, and the cipher by running it
// 19 more times under keys derived from the first.
constexpr int kRehashes = 50;
constexpr int kExtraPasses = 19;

const std::uint8_t* bytes_of(std::string_view s) {
  return reinterpret_cast<const std::uint8_t*>(s.data());
}

Block padded(std::string_view password) {
  Block out;
  const std::size_t taken = std::min(password.size(), kPasswordBytes);
  std::copy_n(password.data(), taken, out.begin());
  std::copy_n(kPadding.begin(), kPasswordBytes - taken, out.begin() + taken);
  return out;
}

class Md5 {
 public:
  Md5() { md5_init(&ctx_); }
  Md5& add(const std::uint8_t* data, std::size_t size) {
    md5_update(&ctx_, size, data);
    return *this;
  }
  Md5& add(std::string_view bytes) { return add(bytes_of(bytes), bytes.size()); }
  template <std::size_t N>
  Md5& add(const std::array<std::uint8_t, N>& bytes) {
    return add(bytes.data(), N);
  }
  Digest digest() {
    Digest out;
    md5_digest(&ctx_, out.size(), out.data());
    return out;
  }

 private:
  md5_ctx ctx_;
};

// The digest hashed again 50 times, each time its first `taken` bytes.
Digest rehashed(Digest digest, std::size_t taken) {
  for (int i = 0; i < kRehashes; ++i) digest = Md5().add(digest.data(), taken).digest();
  return digest;
}

void rc4(const std::uint8_t* key, std::size_t key_size, std::uint8_t* data, std::size_t size) {
  arcfour_ctx ctx;
  arcfour_set_key(&ctx, key_size, key);
  arcfour_crypt(&ctx, size, data, data);
}

// RC4 under `key`, then (revision 3) 19 more times, pass i under the key with each byte XORed
// with i.
void rc4_passes(int revision, std::string_view key, std::uint8_t* data, std::size_t size) {
  rc4(bytes_of(key), key.size(), data, size);
  if (revision < 3) return;
  std::string varied(key);
  for (int pass = 1; pass <= kExtraPasses; ++pass) {
    for (std::size_t i = 0; i < key.size(); ++i)
      varied[i] = static_cast<char>(key[i] ^ static_cast<char>(pass));
    rc4(bytes_of(varied), varied.size(), data, size);
  }
}

// Algorithm 3: the owner password's hash is the key that encrypts the padded user password.
std::string compute_owner_entry(int revision, std::string_view user_password,
                                std::string_view owner_password) {
  const std::size_t key_bytes = security_key_bytes(revision);
  Digest digest = Md5().add(padded(owner_password.empty() ? user_password : owner_password)).digest();
  if (revision >= 3) digest = rehashed(digest, digest.size());
  const std::string key(reinterpret_cast<const char*>(digest.data()), key_bytes);
  Block entry = padded(user_password);
  rc4_passes(revision, key, entry.data(), entry.size());
  return std::string(reinterpret_cast<const char*>(entry.data()), entry.size());
}

// Algorithm 2: the file key from the user password, O, P (as a 32-bit little-endian number)
// and the document's first identifier.
std::string compute_file_key(int revision, std::string_view user_password,
                             std::string_view owner_entry, std::int32_t permissions,
                             std::string_view first_id) {
  const std::size_t key_bytes = security_key_bytes(revision);
  const auto p = static_cast<std::uint32_t>(permissions);
  const std::array<std::uint8_t, 4> p_bytes = {
      static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(p >> 8),
      static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 24)};
  Digest digest =
      Md5().add(padded(user_password)).add(owner_entry).add(p_bytes).add(first_id).digest();
  if (revision >= 3) digest = rehashed(digest, key_bytes);
  return std::string(reinterpret_cast<const char*>(digest.data()), key_bytes);
}

// Algorithms 4 and 5: what the file key makes of the padding string, which a reader repeats to
// tell whether a password gave the right key.
std::string compute_user_entry(int revision, std::string_view file_key, std::string_view first_id) {
  if (revision < 3) {
    Block entry = kPadding;
    rc4_passes(revision, file_key, entry.data(), entry.size());
    return std::string(reinterpret_cast<const char*>(entry.data()), entry.size());
  }
  Digest digest = Md5().add(kPadding).add(first_id).digest();
  rc4_passes(revision, file_key, digest.data(), digest.size());
  std::string entry(reinterpret_cast<const char*>(digest.data()), digest.size());
  // Only the first 16 bytes are checked; the rest may be anything. Byte i is i * i mod 255,
  // the bytes every document tessconv has written carries there.
  for (std::size_t i = entry.size(); i < kPasswordBytes; ++i)
    entry.push_back(static_cast<char>(i * i % 255));
  return entry;
}

}  // namespace

std::size_t security_key_bytes(int revision) { return revision < 3 ? 5 : 16; }

SecurityEntries compute_security_entries(int revision, std::string_view user_password,
                                         std::string_view owner_password,
                                         std::int32_t permissions, std::string_view first_id) {
  SecurityEntries entries;
  entries.owner_entry = compute_owner_entry(revision, user_password, owner_password);
  entries.file_key =
      compute_file_key(revision, user_password, entries.owner_entry, permissions, first_id);
  entries.user_entry = compute_user_entry(revision, entries.file_key, first_id);
  return entries;
}

std::string object_key(std::string_view file_key, int object_number) {
  const auto n = static_cast<std::uint32_t>(object_number);
  // The object number's low three bytes and the generation's low two, least significant first.
  const std::array<std::uint8_t, 5> object = {static_cast<std::uint8_t>(n),
                                              static_cast<std::uint8_t>(n >> 8),
                                              static_cast<std::uint8_t>(n >> 16), 0, 0};
  const Digest digest = Md5().add(file_key).add(object).digest();
  const std::size_t key_bytes = std::min(file_key.size() + 5, digest.size());
  return std::string(reinterpret_cast<const char*>(digest.data()), key_bytes);
}

void encrypt_object_data(std::string_view file_key, int object_number, std::uint8_t* data,
                         std::size_t size) {
  if (size == 0) return;
  const std::string key = object_key(file_key, object_number);
  rc4(bytes_of(key), key.size(), data, size);
}

std::string nettle_version() {
  return std::to_string(nettle_version_major()) + "." + std::to_string(nettle_version_minor());
}

}  // namespace tessconv::pdfw
