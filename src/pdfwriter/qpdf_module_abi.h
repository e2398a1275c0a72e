// The boundary between tessconv and its qpdf module (libtessconv-qpdf.so). Only C types cross
// it: the module runs on the system's shared C++ runtime, which qpdf needs, while tessconv may
// carry a static copy of its own, and a C++ object or exception made by one runtime must never
// be handled by the other. Strings go in as pointer and length; results come back through a
// callback that copies them into the caller's own storage.
#pragma once

#include <stddef.h>
#include <stdint.h>

extern "C" {

// Hands bytes back to the caller: `sink` is the caller's, passed through untouched.
typedef void (*TessconvQpdfPut)(void* sink, const char* data, size_t size);

struct TessconvQpdfBytes {
  const char* data;
  size_t size;
};

// Every function returns 1 when it did its work and 0 when it failed, after putting the reason
// into `error`. None of them throws.
struct TessconvQpdfModule {
  // The standard security handler's O and U entries and the file key.
  int (*security_entries)(TessconvQpdfBytes user_password, TessconvQpdfBytes owner_password,
                          int version, int revision, int key_bytes, int32_t permissions,
                          TessconvQpdfBytes id, TessconvQpdfPut put, void* owner_entry,
                          void* user_entry, void* file_key, void* error);
  // The key for the strings and streams of object `object_number`, generation 0.
  int (*object_key)(TessconvQpdfBytes file_key, int object_number, int version, int revision,
                    TessconvQpdfPut put, void* key, void* error);
  // RC4 with `key` over `data`, in place.
  int (*rc4)(TessconvQpdfBytes key, uint8_t* data, size_t size, TessconvQpdfPut put, void* error);
  // `*valid` set to 1 when `text` is valid UTF-8, else 0.
  int (*is_valid_utf8)(TessconvQpdfBytes text, int* valid, TessconvQpdfPut put, void* error);
  int (*win_ansi_to_utf8)(TessconvQpdfBytes text, TessconvQpdfPut put, void* utf8, void* error);
  // UTF-16BE with its byte order mark.
  int (*utf8_to_utf16)(TessconvQpdfBytes text, TessconvQpdfPut put, void* utf16, void* error);
  // `*encoded` set to 0 when a character has no PDFDocEncoding (what was put is then not to be
  // used), else 1.
  int (*utf8_to_pdf_doc)(TessconvQpdfBytes text, int* encoded, TessconvQpdfPut put,
                         void* pdf_doc, void* error);
};

}  // extern "C"

namespace tessconv::pdfw {

// The module's entry points, looked up by these names: the version, and the function table.
// The version changes whenever the boundary above does, so that a module of another build is
// refused rather than misread.
inline constexpr int kQpdfServicesVersion = 2;
inline constexpr const char* kQpdfModuleFile = "libtessconv-qpdf.so";
inline constexpr const char* kQpdfVersionEntry = "tessconv_qpdf_services_version";
inline constexpr const char* kQpdfServicesEntry = "tessconv_qpdf_services";

}  // namespace tessconv::pdfw
