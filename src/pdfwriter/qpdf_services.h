// What the PDF writer takes from qpdf: the standard security handler's algorithms and its RC4,
// and text transcoding. Loading qpdf (with the TLS library its hashing comes from) takes longer
// than converting a short fax, and most documents need none of it, so it lives in a module of
// its own (libtessconv-qpdf.so, beside the executable) that is loaded the first time a document
// is encrypted or holds a text that is not plain ASCII.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tessconv::pdfw {

class QpdfServices {
 public:
  virtual ~QpdfServices() = default;

  // The standard security handler's O and U entries and the file key, for handler version
  // `version`, revision `revision`, keys of `key_bytes` bytes, permissions P and the first
  // element of the trailer's /ID.
  virtual void security_entries(const std::string& user_password, const std::string& owner_password,
                                int version, int revision, int key_bytes, std::int32_t permissions,
                                const std::string& id, std::string* owner_entry,
                                std::string* user_entry, std::string* file_key) const = 0;
  // The key for the strings and streams of object `object_number`, generation 0.
  virtual std::string object_key(const std::string& file_key, int object_number, int version,
                                 int revision) const = 0;
  // RC4 with `key` over `data`, in place.
  virtual void rc4(const std::string& key, std::uint8_t* data, std::size_t size) const = 0;

  virtual bool is_valid_utf8(const std::string& text) const = 0;
  virtual std::string win_ansi_to_utf8(const std::string& text) const = 0;
  // UTF-16BE with its byte order mark.
  virtual std::string utf8_to_utf16(const std::string& text) const = 0;
  // False when a character has no PDFDocEncoding.
  virtual bool utf8_to_pdf_doc(const std::string& text, std::string* pdf_doc) const = 0;
};

// The module's entry points, looked up by these names. The version changes whenever the
// interface above does, so that a module of another build is refused rather than misread.
inline constexpr int kQpdfServicesVersion = 1;
inline constexpr const char* kQpdfModuleFile = "libtessconv-qpdf.so";
inline constexpr const char* kQpdfVersionEntry = "tessconv_qpdf_services_version";
inline constexpr const char* kQpdfServicesEntry = "tessconv_qpdf_services";

// Loads the module from the first of `candidates` that holds one of this build. Null, with
// `failure` saying what was tried and why each failed, when none does.
const QpdfServices* load_qpdf_services(const std::vector<std::filesystem::path>& candidates,
                                       std::string* failure);

// The services, the module loaded on the first call (beside the running executable, else in
// the build tree). Raises PdfError kPdfErrInternal, saying
// where it looked and why loading failed, when it cannot be had.
const QpdfServices& qpdf_services();

}  // namespace tessconv::pdfw
