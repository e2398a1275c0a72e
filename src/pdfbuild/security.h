// The passwords and withheld permissions of the run's settings, as the document takes them.
#pragma once

#include "pdfwriter/pdf_document.h"

namespace tessconv {
// Sets the version, passwords and withheld permissions of `settings` from conv_settings.
void apply_security(pdfw::DocumentSettings* settings);
}  // namespace tessconv
