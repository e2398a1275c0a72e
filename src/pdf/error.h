// The one error the PDF writer raises. Every fallible call of pdf::Document raises PdfError with
// a number that says what went wrong and a message that says where; the converter reports the
// write failure (kPdfErrWrite) in words of its own and every other failure with its message.
#pragma once

#include <stdexcept>
#include <string>

namespace tessconv::pdfw {

inline constexpr int kPdfErrWrite = 1014;      // the output file could not be written
inline constexpr int kPdfErrParameter = 1100;  // an argument out of range
inline constexpr int kPdfErrSequence = 1200;   // a call not allowed in the document's state
inline constexpr int kPdfErrSecurity = 1300;   // refused security settings
inline constexpr int kPdfErrImage = 1400;      // an image that cannot be written
inline constexpr int kPdfErrMemory = 1500;     // out of memory
inline constexpr int kPdfErrInternal = 1900;   // a fault inside the writer or a library it uses

class PdfError : public std::runtime_error {
 public:
  PdfError(int number, const std::string& message) : std::runtime_error(message), number_(number) {}
  int number() const { return number_; }

 private:
  int number_;
};

}  // namespace tessconv::pdfw
