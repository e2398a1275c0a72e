// A checker of the PDF/A-2b rules an image-only document written by tessconv can break, read
// from ISO 19005-2 and veraPDF's rule list for PDF/A-2b: the file structure (header and binary
// comment, every stream's Length exact and its keywords on lines of their own, nothing after
// the last %%EOF, a trailer /ID, no encryption), no LZW, no /Interpolate true, colour spaces the
// output intent allows, an sRGB output intent with an embedded ICC profile, and XMP metadata
// that claims part 2, level B, and says what the Info dictionary says. It is not a validator:
// fonts, annotations, actions, transparency groups and the ICC profiles' insides beyond their
// headers are not looked at (the documents have none of the first four).
#pragma once

#include <string>
#include <vector>

namespace tessconv::test {

// Every rule `pdf` breaks, one line each; empty when it keeps them all.
std::vector<std::string> pdf_a_2b_violations(const std::string& pdf);

}  // namespace tessconv::test
