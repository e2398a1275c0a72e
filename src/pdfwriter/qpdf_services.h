// What the PDF writer takes from qpdf: the standard security handler's algorithms and its RC4,
// and text transcoding. Loading qpdf (with the TLS library its hashing comes from) takes longer
// than converting a short fax, and most documents need none of it, so it lives in a module of
// its own (libtessconv-qpdf.so, beside the executable) that is loaded the first time a document
// is encrypted or holds a text that is not plain ASCII. The module speaks only C
// (qpdf_module_abi.h); QpdfServices is the C++ face of it, and raises PdfError kPdfErrInternal
// with qpdf's reason when a call fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "pdfwriter/qpdf_module_abi.h"

namespace tessconv::pdfw {

class QpdfServices {
 public:
  explicit QpdfServices(const TessconvQpdfModule& module) : module_(module) {}

  // The standard security handler's O and U entries and the file key, for handler version
  // `version`, revision `revision`, keys of `key_bytes` bytes, permissions P and the first
  // element of the trailer's /ID.
  void security_entries(const std::string& user_password, const std::string& owner_password,
                        int version, int revision, int key_bytes, std::int32_t permissions,
                        const std::string& id, std::string* owner_entry, std::string* user_entry,
                        std::string* file_key) const;
  // The key for the strings and streams of object `object_number`, generation 0.
  std::string object_key(const std::string& file_key, int object_number, int version,
                         int revision) const;
  // RC4 with `key` over `data`, in place.
  void rc4(const std::string& key, std::uint8_t* data, std::size_t size) const;

  bool is_valid_utf8(const std::string& text) const;
  std::string win_ansi_to_utf8(const std::string& text) const;
  // UTF-16BE with its byte order mark.
  std::string utf8_to_utf16(const std::string& text) const;
  // False when a character has no PDFDocEncoding.
  bool utf8_to_pdf_doc(const std::string& text, std::string* pdf_doc) const;

 private:
  const TessconvQpdfModule& module_;
};

// Loads the module from the first of `candidates` that holds one of this build. Null, with
// `failure` saying what was tried and why each failed, when none does.
const QpdfServices* load_qpdf_services(const std::vector<std::filesystem::path>& candidates,
                                       std::string* failure);

// The services, the module loaded on the first call (beside the running executable, else in
// the build tree). Raises PdfError kPdfErrInternal, saying
// where it looked and why loading failed, when it cannot be had.
const QpdfServices& qpdf_services();

}  // namespace tessconv::pdfw
