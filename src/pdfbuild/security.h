#pragma once
struct PDF;
namespace tessconv {
// Hands the passwords and withheld permissions of conv_settings to the document.
void apply_security(PDF* p);
}  // namespace tessconv
