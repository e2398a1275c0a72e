// The document's passwords and withheld permissions.
#pragma once

#include "sources/config.h"

struct PDF;

namespace tessconv {

// Hands the passwords and withheld permissions of `config` to the document, before its file is
// opened. An empty password counts as none; without an owner password nothing is encrypted
// and nothing withheld. Only rc4_128 knows the permissions after the first four.
void apply_security(PDF* p, const Config& config);

}  // namespace tessconv
