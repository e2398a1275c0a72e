/*
 * Writes numbered PDF objects and streams straight to a PdfOutput and records each object's
 * starting byte offset by number, so that write_trailer can build the classic cross-reference
 * table. reserve() hands out the numbers. Each write_* call fills in that number's offset.
 * write_trailer needs every reserved number to have been written.
 */
#include "pdf/object_writer.h"

#include <cstdio>
#include <stdexcept>

#include "pdf/error.h"
#include "pdf/syntax.h"

namespace tessconv::pdfw {

// offsets_ starts with the entry for object 0, so the first call returns 1. The new entry stays 0
// until the object is written.
int ObjectWriter::reserve() {
  offsets_.push_back(0);
  return static_cast<int>(offsets_.size() - 1);
}

void ObjectWriter::write_object(int number, std::string_view body) {
  offsets_.at(static_cast<std::size_t>(number)) = output_->offset();
  std::string text = std::to_string(number) + " 0 obj\n";
  text.append(body);
  text.append("\nendobj\n");
  write(text);
}

void ObjectWriter::write_stream(int number, std::string_view entries, std::uint8_t* data,
                                std::size_t size) {
  offsets_.at(static_cast<std::size_t>(number)) = output_->offset();
  // The data is encrypted in place, so the caller's buffer holds the encrypted bytes afterwards.
  // /Length is the unchanged size.
  if (security_ != nullptr) security_->encrypt(number, data, size);
  std::string head = std::to_string(number) + " 0 obj\n<<";
  if (!entries.empty()) {
    head.push_back(' ');
    head.append(entries);
  }
  head.append(" /Length ");
  head.append(std::to_string(size));
  head.append(" >>\nstream\n");
  write(head);
  write(data, size);
  write("\nendstream\nendobj\n");
}

void ObjectWriter::write(std::string_view bytes) {
  write(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

void ObjectWriter::write(const std::uint8_t* data, std::size_t size) {
  // Only bytes sent through here reach the digest. write_trailer writes to output_ directly, so
  // the table and trailer never do.
  if (digest_) md5_update(&*digest_, size, data);
  output_->write(data, size);
}

void ObjectWriter::start_digest() {
  digest_.emplace();
  md5_init(&*digest_);
}

std::string ObjectWriter::digest() {
  std::string out(MD5_DIGEST_SIZE, '\0');
  if (digest_) md5_digest(&*digest_, out.size(), reinterpret_cast<std::uint8_t*>(out.data()));
  // The digest is reset after it is read, so a second call without start_digest() returns 16 zero
  // bytes.
  digest_.reset();
  return out;
}

void ObjectWriter::append_string(std::string* out, int number, std::string_view bytes) const {
  if (security_ == nullptr) {
    append_literal_string(out, bytes);
    return;
  }
  std::string encrypted(bytes);
  security_->encrypt(number, &encrypted);
  append_literal_string(out, encrypted);
}

void ObjectWriter::write_trailer(std::string_view trailer_entries) {
  // A classic table: 20-byte entries with ten-digit offsets.
  constexpr std::uint64_t kMaxOffset = 9999999999ULL;
  // The offset is taken before any table byte, because startxref must point at the "xref" keyword.
  const std::uint64_t xref_offset = output_->offset();
  std::string table = "xref\n0 " + std::to_string(offsets_.size()) + "\n0000000000 65535 f\r\n";
  char entry[32];
  for (std::size_t n = 1; n < offsets_.size(); ++n) {
    if (offsets_[n] == 0) throw std::logic_error("object " + std::to_string(n) + " never written");
    if (offsets_[n] > kMaxOffset)
      throw PdfError(kPdfErrWrite, "the document is too large for a cross-reference table");
    std::snprintf(entry, sizeof entry, "%010llu 00000 n\r\n",
                  static_cast<unsigned long long>(offsets_[n]));
    table.append(entry);
    // Each entry is 20 bytes, so the table is flushed about every 3,300 entries to bound memory.
    if (table.size() >= 64 * 1024) {
      output_->write(table);
      table.clear();
    }
  }
  table.append("trailer\n<< /Size ");
  table.append(std::to_string(offsets_.size()));
  table.push_back(' ');
  table.append(trailer_entries);
  table.append(" >>\nstartxref\n");
  table.append(std::to_string(xref_offset));
  table.append("\n%%EOF\n");
  output_->write(table);
}

}  // namespace tessconv::pdfw
