// The module behind tessconv's qpdf services: qpdf's own functions behind the C boundary of
// pdfwriter/qpdf_module_abi.h. Nothing thrown here leaves the module.
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFCryptoImpl.hh>
#include <qpdf/QPDFCryptoProvider.hh>
#include <qpdf/QUtil.hh>

#include <exception>
#include <string>

#include "pdfwriter/qpdf_module_abi.h"

namespace {

// Copies exactly bytes.size bytes, so a text holding zero bytes passes through whole instead of
// stopping at the first one.
std::string text_of(TessconvQpdfBytes bytes) { return std::string(bytes.data, bytes.size); }

// Hands the whole string and its length to the caller's callback, which alone decides where the
// bytes land for the opaque sink.
void put_string(TessconvQpdfPut put, void* sink, const std::string& s) { put(sink, s.data(), s.size()); }

// Runs `work`; a failure becomes 0 and its reason, put into `error`.
template <typename Work>
int guarded(TessconvQpdfPut put, void* error, Work&& work) noexcept {
  // Every exported entry runs its body here, so a qpdf exception becomes return value 0 plus an
  // error text instead of crossing the C boundary; success returns 1.
  try {
    work();
    return 1;
  } catch (const std::exception& e) {
    put_string(put, error, e.what());
  } catch (...) {
    // Anything not derived from std::exception still gets a fixed reason, so the error sink is
    // written on every failure.
    put_string(put, error, "qpdf failed");
  }
  return 0;
}

int security_entries(TessconvQpdfBytes user_password, TessconvQpdfBytes owner_password,
                     int version, int revision, int key_bytes, int32_t permissions,
                     TessconvQpdfBytes id, TessconvQpdfPut put, void* owner_entry,
                     void* user_entry, void* file_key, void* error) {
  // The three results are put only after O, U and the key have all been computed, so a failure
  // inside qpdf leaves the owner, user and key sinks untouched.
  return guarded(put, error, [&] {
    const std::string user = text_of(user_password);
    const std::string owner = text_of(owner_password);
    const std::string first_id = text_of(id);
    std::string o;
    std::string u;
    // The true argument asks for metadata to be encrypted; the O and U entries come back in o and
    // u.
    QPDF::compute_encryption_O_U(user.c_str(), owner.c_str(), version, revision, key_bytes,
                                 permissions, true, first_id, o, u);
    // Rebuilds qpdf's encryption data from the entries just made and the first file ID, with the
    // three other text entries left empty, so the file key is derived from the user password
    // against those same entries.
    const QPDF::EncryptionData data(version, revision, key_bytes, permissions, o, u, "", "", "",
                                    first_id, true);
    const std::string key = QPDF::compute_encryption_key(user, data);
    put_string(put, owner_entry, o);
    put_string(put, user_entry, u);
    put_string(put, file_key, key);
  });
}

int object_key(TessconvQpdfBytes file_key, int object_number, int version, int revision,
               TessconvQpdfPut put, void* key, void* error) {
  return guarded(put, error, [&] {
    // The key is derived with generation number 0 and the non-AES derivation for the given object
    // number.
    put_string(put, key, QPDF::compute_data_key(text_of(file_key), object_number, 0, false, version, revision));
  });
}

int rc4(TessconvQpdfBytes key, uint8_t* data, size_t size, TessconvQpdfPut put, void* error) {
  return guarded(put, error, [&] {
    // A fresh cipher from qpdf's current crypto provider is taken on each call, so no RC4 state
    // carries over between calls.
    const std::shared_ptr<QPDFCryptoImpl> cipher = QPDFCryptoProvider::getImpl();
    // key.size is narrowed to int for the back end.
    cipher->RC4_init(reinterpret_cast<const unsigned char*>(key.data), static_cast<int>(key.size));
    // In place: the output pointer is given explicitly, as not every crypto back end of qpdf
    // treats a null output as "in place".
    cipher->RC4_process(data, size, data);
    cipher->RC4_finalize();
  });
}

int is_valid_utf8(TessconvQpdfBytes text, int* valid, TessconvQpdfPut put, void* error) {
  return guarded(put, error, [&] {
    bool has_8bit = false;
    bool valid_utf8 = false;
    bool utf16 = false;
    // Only the UTF-8 verdict is kept; the other two results are discarded, and *valid is written
    // only when the analysis succeeds.
    QUtil::analyze_encoding(text_of(text), has_8bit, valid_utf8, utf16);
    *valid = valid_utf8 ? 1 : 0;
  });
}

int win_ansi_to_utf8(TessconvQpdfBytes text, TessconvQpdfPut put, void* utf8, void* error) {
  return guarded(put, error, [&] { put_string(put, utf8, QUtil::win_ansi_to_utf8(text_of(text))); });
}

int utf8_to_utf16(TessconvQpdfBytes text, TessconvQpdfPut put, void* utf16, void* error) {
  return guarded(put, error, [&] { put_string(put, utf16, QUtil::utf8_to_utf16(text_of(text))); });
}

int utf8_to_pdf_doc(TessconvQpdfBytes text, int* encoded, TessconvQpdfPut put, void* pdf_doc,
                    void* error) {
  return guarded(put, error, [&] {
    std::string out;
    *encoded = QUtil::utf8_to_pdf_doc(text_of(text), out) ? 1 : 0;
    // The converted text is put whether or not every character had a PDFDocEncoding form; *encoded
    // carries that verdict.
    put_string(put, pdf_doc, out);
  });
}

// Filled by position, so the order here must follow the member order of TessconvQpdfModule.
constexpr TessconvQpdfModule kModule = {
    security_entries, object_key,    rc4, is_valid_utf8, win_ansi_to_utf8,
    utf8_to_utf16,    utf8_to_pdf_doc,
};

}  // namespace

// Lets a loader compare the module's services version with its own before it touches the table.
extern "C" __attribute__((visibility("default"))) int tessconv_qpdf_services_version() {
  return tessconv::pdfw::kQpdfServicesVersion;
}

// Returns the address of the static table, which lives as long as the module stays loaded.
extern "C" __attribute__((visibility("default"))) const TessconvQpdfModule* tessconv_qpdf_services() {
  return &kModule;
}
