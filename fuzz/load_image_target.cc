// Loading pages is where the pixel data of a source is decoded and re-encoded. Whatever the
// source, loading a page either gives an image or -1, never an error or a crash, and the finished
// document must read back whole: as many pages as were added, every image stream decodable.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <algorithm>
#include <exception>

#include "convert/page_layout.h"
#include "fuzz_targets.h"
#include "import/page_import.h"
#include "import/page_limits.h"
#include "pdf/document.h"
#include "tiffcopy/tiff_analysis.h"

namespace tessconv::fuzz {
namespace {

// Pages loaded from one input at most: enough for every layout change between pages, few
// enough to keep each input fast.
constexpr int kPagesTried = 8;

// Colour components of an image's colour space; 0 when it is not one the writer produces.
int components_of(QPDFObjectHandle space) {
  if (space.isName()) {
    const std::string name = space.getName();
    if (name == "/DeviceGray") return 1;
    if (name == "/DeviceRGB") return 3;
    if (name == "/DeviceCMYK") return 4;
    return 0;
  }
  if (space.isArray() && space.getArrayNItems() > 0 && space.getArrayItem(0).isName()) {
    const std::string family = space.getArrayItem(0).getName();
    if (family == "/Indexed") return 1;
    if (family == "/Lab" || family == "/CalRGB") return 3;
    if (family == "/CalGray") return 1;
    if (family == "/ICCBased" && space.getArrayNItems() > 1) {
      QPDFObjectHandle n = space.getArrayItem(1).getDict().getKey("/N");
      return n.isInteger() ? n.getIntValueAsInt() : 0;
    }
  }
  return 0;
}

// An image stream decodes, and when it is stored with a general-purpose filter (or none) it
// holds at least the bytes its size and sample layout need.
void check_image(QPDFObjectHandle image, const std::string& where) {
  QPDFObjectHandle dict = image.getDict();
  const bool is_mask = dict.getKey("/ImageMask").isBool() && dict.getKey("/ImageMask").getBoolValue();
  const long long width = dict.getKey("/Width").getIntValue();
  const long long height = dict.getKey("/Height").getIntValue();
  const long long bits = is_mask ? 1 : dict.getKey("/BitsPerComponent").getIntValue();
  const int components = is_mask ? 1 : components_of(dict.getKey("/ColorSpace"));
  if (width < 1 || height < 1 || components < 1)
    report_fault(where + ": image of " + std::to_string(width) + " x " + std::to_string(height) +
                 ", " + std::to_string(components) + " components");
  const double bytes = static_cast<double>(width) * static_cast<double>(height) * components *
                       static_cast<double>(bits) / 8;
  if (bytes > static_cast<double>(pdfw::kMaxDecodedPageBytes))
    report_fault(where + ": an image beyond the importer's limit was loaded");
  std::string filters;
  QPDFObjectHandle filter = dict.getKey("/Filter");
  if (filter.isName()) filters = filter.getName();
  if (filter.isArray() && filter.getArrayNItems() > 0) filters = filter.getArrayItem(0).getName();
  const bool generalized = filters.empty() || filters == "/FlateDecode" || filters == "/LZWDecode";
  if (!generalized) {
    image.getRawStreamData();
    return;
  }
  const std::size_t got = image.getStreamData(qpdf_dl_generalized)->getSize();
  const long long row = (width * components * bits + 7) / 8;
  if (static_cast<long long>(got) < row * height)
    report_fault(where + ": image stream of " + std::to_string(got) + " bytes, " +
                 std::to_string(row * height) + " needed");
  QPDFObjectHandle smask = dict.getKey("/SMask");
  if (smask.isStream()) check_image(smask, where + " (soft mask)");
}

void check_document(const std::string& path, int pages_added) {
  try {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.setAttemptRecovery(false);
    pdf.processFile(path.c_str());
    auto pages = QPDFPageDocumentHelper(pdf).getAllPages();
    if (static_cast<int>(pages.size()) != std::max(pages_added, 1))
      report_fault("the document has " + std::to_string(pages.size()) + " pages, " +
                   std::to_string(pages_added) + " were added");
    int n = 0;
    for (auto& page : pages) {
      ++n;
      for (auto& [name, image] : page.getImages()) {
        check_image(image, "page " + std::to_string(n) + " image " + name);
      }
    }
    if (pdf.anyWarnings()) report_fault("qpdf warns about the finished document");
  } catch (const std::exception& e) {
    report_fault(std::string("the finished document does not read back: ") + e.what());
  }
}

}  // namespace

int load_image_target(const std::uint8_t* data, std::size_t size) {
  const std::string source_path = write_scratch_file("source.tif", data, size);
  const std::string pdf_path = scratch_folder() + "/out.pdf";
  // The input's length picks the document version (PDF 1.3 drops alpha) and the page layout, so
  // that every input meets both over the run.
  const bool version_1_3 = size % 2 == 1;
  const PageLayout layout((size / 2) % 2 == 1 ? PageSize::a4 : PageSize::image_sized);

  const std::optional<TiffPageCount> count = count_tiff_pages(platform::current(), source_path);
  const int pages = count ? std::min<int>(count->pages, kPagesTried) : 1;

  int added = 0;
  bool finished = false;
  try {
    pdfw::DocumentSettings settings;
    settings.version = version_1_3 ? pdfw::PdfVersion::pdf_1_3 : pdfw::PdfVersion::pdf_1_4;
    auto document = pdfw::Document::create(platform::current(), pdf_path, settings);
    if (!document) report_fault("cannot open " + pdf_path);
    pdfw::PageLoader loader(platform::current());
    pdfw::ImportOptions import;
    import.allow_smask = !version_1_3;
    for (int page = 1; page <= pages; ++page) {
      pdfw::PdfImage loaded;
      std::string problem;
      if (!loader.load(source_path, page, import, &loaded, &problem)) continue;
      const auto image = document->add_image(std::move(loaded), &problem);
      if (!image) continue;
      layout.begin_page(*document);
      document->place(*image, layout.placement());
      document->end_page();
      ++added;
    }
    if (added == 0) {
      document->begin_page(595.0, 842.0);
      document->end_page();
    }
    loader.release();
    document->finish();
    finished = true;
  } catch (const pdfw::PdfError& e) {
    report_fault("the PDF writer raised " + std::to_string(e.number()) + ": " + e.what());
  }
  if (finished) check_document(pdf_path, added);
  clear_scratch_folder();
  return 0;
}

}  // namespace tessconv::fuzz
