// The module behind QpdfServices: qpdf's own functions, nothing of ours in between.
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFCryptoImpl.hh>
#include <qpdf/QPDFCryptoProvider.hh>
#include <qpdf/QUtil.hh>

#include "pdfwriter/qpdf_services.h"

namespace {

using tessconv::pdfw::QpdfServices;

class Services final : public QpdfServices {
 public:
  void security_entries(const std::string& user_password, const std::string& owner_password,
                        int version, int revision, int key_bytes, std::int32_t permissions,
                        const std::string& id, std::string* owner_entry, std::string* user_entry,
                        std::string* file_key) const override {
    QPDF::compute_encryption_O_U(user_password.c_str(), owner_password.c_str(), version, revision,
                                 key_bytes, permissions, true, id, *owner_entry, *user_entry);
    const QPDF::EncryptionData data(version, revision, key_bytes, permissions, *owner_entry,
                                    *user_entry, "", "", "", id, true);
    *file_key = QPDF::compute_encryption_key(user_password, data);
  }

  std::string object_key(const std::string& file_key, int object_number, int version,
                         int revision) const override {
    return QPDF::compute_data_key(file_key, object_number, 0, false, version, revision);
  }

  void rc4(const std::string& key, std::uint8_t* data, std::size_t size) const override {
    const std::shared_ptr<QPDFCryptoImpl> rc4 = QPDFCryptoProvider::getImpl();
    rc4->RC4_init(reinterpret_cast<const unsigned char*>(key.data()), static_cast<int>(key.size()));
    // In place: the output pointer is given explicitly, as not every crypto back end of qpdf
    // treats a null output as "in place".
    rc4->RC4_process(data, size, data);
    rc4->RC4_finalize();
  }

  bool is_valid_utf8(const std::string& text) const override {
    bool has_8bit = false;
    bool valid_utf8 = false;
    bool utf16 = false;
    QUtil::analyze_encoding(text, has_8bit, valid_utf8, utf16);
    return valid_utf8;
  }

  std::string win_ansi_to_utf8(const std::string& text) const override {
    return QUtil::win_ansi_to_utf8(text);
  }

  std::string utf8_to_utf16(const std::string& text) const override {
    return QUtil::utf8_to_utf16(text);
  }

  bool utf8_to_pdf_doc(const std::string& text, std::string* pdf_doc) const override {
    return QUtil::utf8_to_pdf_doc(text, *pdf_doc);
  }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) int tessconv_qpdf_services_version() {
  return tessconv::pdfw::kQpdfServicesVersion;
}

extern "C" __attribute__((visibility("default"))) const QpdfServices* tessconv_qpdf_services() {
  static const Services services;
  return &services;
}
