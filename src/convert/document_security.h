// The document's version, passwords and withheld permissions, from the run's settings.
#pragma once

#include "convert/config.h"
#include "pdf/document.h"

namespace tessconv {

// Sets the version, passwords and withheld permissions of `settings` from `config`: 40-bit RC4
// keys in PDF 1.3, 128-bit keys in PDF 1.4. An empty password counts as none; without an owner
// password nothing is encrypted and nothing withheld. Only rc4_128 knows the permissions after
// the first four.
void apply_security(pdfw::DocumentSettings* settings, const Config& config);

}  // namespace tessconv
