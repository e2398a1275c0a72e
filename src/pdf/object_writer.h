// Numbered objects written straight to the output file as each is complete, with the byte
// offsets the cross-reference table needs; strings and streams encrypted when the document is.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nettle/md5.h>

#include "pdf/encryption.h"
#include "pdf/output_file.h"

namespace tessconv::pdfw {

class ObjectWriter {
 public:
  explicit ObjectWriter(PdfOutput* output) : output_(output) {}

  // Encrypts every string and stream written from now on (nullptr: none).
  void set_security(const StandardSecurity* security) { security_ = security; }
  const StandardSecurity* security() const { return security_; }

  // A new object number. Every number handed out must be written before the trailer.
  int reserve();

  // Writes object `number` with the body `body` (a dictionary, array, ...).
  void write_object(int number, std::string_view body);
  // Writes stream object `number`: the dictionary's entries `entries` (without "<<" and ">>";
  // /Length is added) and the stream's data, which is encrypted in place when the document is.
  void write_stream(int number, std::string_view entries, std::uint8_t* data, std::size_t size);

  // Appends a string object that belongs to object `number`, encrypted for it when the
  // document is.
  void append_string(std::string* out, int number, std::string_view bytes) const;

  // Writes the cross-reference table and the trailer with `trailer_entries` (/Size is added).
  void write_trailer(std::string_view trailer_entries);

  // Keeps an MD5 digest of every object written from now on (their bytes as written, streams
  // included), for an identifier that depends on the document's content alone.
  void start_digest();
  // The digest of what was written since start_digest(): 16 bytes.
  std::string digest();

  // Objects numbered so far, the free object 0 included.
  std::size_t size() const { return offsets_.size(); }

 private:
  PdfOutput* output_;
  const StandardSecurity* security_ = nullptr;
  std::vector<std::uint64_t> offsets_{0};  // by object number; 0 while not yet written
  std::optional<md5_ctx> digest_;

  void write(std::string_view bytes);
  void write(const std::uint8_t* data, std::size_t size);
};

}  // namespace tessconv::pdfw
