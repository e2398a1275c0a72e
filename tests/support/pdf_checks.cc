/*
 * Opens and re-reads PDFs through qpdf for tests. check_pdf loads a file without recovery. It then
 * writes the file to a discarding pipeline with every stream fully decoded, so filter and
 * decryption failures throw. Last, it parses each page's content with callbacks that drop what
 * they read. page_operations runs the same content parser with callbacks that group operands under
 * the operator that follows them. Warnings are read after the try block, so a failed check still
 * reports the warnings gathered before the failure.
 */
#include "support/pdf_checks.h"

#include <qpdf/Pl_Discard.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <exception>

namespace tessconv::test {

namespace {

// Used only so that parsing runs through each page's content; any exception it raises reaches the
// catch in check_pdf.
class DiscardContent : public QPDFObjectHandle::ParserCallbacks {
 public:
  void handleObject(QPDFObjectHandle) override {}
  void handleEOF() override {}
};

class CollectOperations : public QPDFObjectHandle::ParserCallbacks {
 public:
  explicit CollectOperations(std::vector<ContentOperation>* out) : out_(out) {}
  // Operands come before their operator in content streams, so they wait in pending_ until an
  // operator arrives: "1 0 0 1 0 0 cm" becomes one entry with op "cm" and six operands. Operands
  // after the last operator are never emitted.
  void handleObject(QPDFObjectHandle obj) override {
    if (obj.isOperator()) {
      out_->push_back({obj.getOperatorValue(), std::move(pending_)});
      // A moved-from vector is in an unspecified state, so clear() makes it empty before reuse.
      pending_.clear();
    } else {
      pending_.push_back(obj);
    }
  }
  void handleEOF() override {}

 private:
  std::vector<ContentOperation>* out_;
  std::vector<QPDFObjectHandle> pending_;
};

}  // namespace

PdfCheckResult check_pdf(const std::string& path, const std::string& password) {
  PdfCheckResult result;
  QPDF pdf;
  pdf.setSuppressWarnings(true);
  pdf.setAttemptRecovery(false);
  try {
    pdf.processFile(path.c_str(), password.empty() ? nullptr : password.c_str());
    result.opened = true;
    QPDFWriter writer(pdf);
    Pl_Discard discard;
    writer.setOutputPipeline(&discard);
    // qpdf_dl_all makes the writer decode every stream it can, so a corrupt filter or bad
    // decryption throws here, while the bytes themselves go to Pl_Discard.
    writer.setDecodeLevel(qpdf_dl_all);
    writer.write();
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
      DiscardContent callbacks;
      page.parseContents(&callbacks);
    }
  } catch (const std::exception& e) {
    result.error = e.what();
  }
  for (const QPDFExc& w : pdf.getWarnings()) result.warnings.push_back(w.what());
  return result;
}

std::vector<double> numbers_of(QPDFObjectHandle array) {
  std::vector<double> numbers;
  for (int i = 0; i < array.getArrayNItems(); ++i)
    numbers.push_back(array.getArrayItem(i).getNumericValue());
  return numbers;
}

std::vector<double> media_box(QPDFPageObjectHelper page) {
  return numbers_of(page.getObjectHandle().getKey("/MediaBox"));
}

std::vector<ContentOperation> page_operations(QPDFPageObjectHelper page) {
  std::vector<ContentOperation> ops;
  CollectOperations callbacks(&ops);
  page.parseContents(&callbacks);
  return ops;
}

tessconv::pdfw::PdfImage test_gray_image(std::uint32_t width, std::uint32_t height,
                                         double natural_width, double natural_height,
                                         int orientation) {
  tessconv::pdfw::PdfImage image;
  image.width = width;
  image.height = height;
  image.bits_per_component = 8;
  // Widening before multiplying keeps width * height from overflowing 32 bits.
  image.data.bytes.resize(static_cast<std::size_t>(width) * height);
  for (std::size_t i = 0; i < image.data.bytes.size(); ++i)
    image.data.bytes[i] = static_cast<std::uint8_t>((i * 37 + i / width * 11) & 0xFF);
  image.natural_width = natural_width;
  image.natural_height = natural_height;
  image.orientation = orientation;
  return image;
}

}  // namespace tessconv::test
