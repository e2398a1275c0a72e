// Images: loading TIFF pages, registering images under handles, and drawing them on pages.
#include <cmath>

#include "pdfwriter/image_placement.h"
#include "pdfwriter/image_xobject.h"
#include "pdfwriter/option_list.h"
#include "pdfwriter/pdf_document.h"
#include "pdfwriter/pdf_syntax.h"
#include "pdfwriter/tiff_import.h"
#include "platform/platform.h"

using tessconv::pdfw::DocumentState;

namespace tessconv::pdfw {

namespace {

// -1 when image warnings are off, else the image error is raised.
int image_failure(PDF* p, const std::string& message) {
  // Callers return this value as their image handle. With warnings off, a failed load or placement
  // therefore reaches the caller as -1 and nothing is raised.
  if (!p->image_warning) return -1;
  throw PdfError(kPdfErrImage, message);
}

// Validates the decoded image and writes it into the object table as an image XObject at once. It
// then records the image's size, orientation and object number in the first free handle slot.
// `what` only names the image in failure messages.
int write_image(PDF* p, PdfImage* image, const std::string& what) {
  const std::string problem = check_image(*image);
  if (!problem.empty()) return image_failure(p, "Couldn't place " + what + ": " + problem);

  ImageSlot slot;
  slot.natural_width = image->natural_width;
  slot.natural_height = image->natural_height;
  // Values outside 1 to 8 fall back to 1, so a TIFF that reports 0 or 9 is placed as orientation
  // 1.
  slot.orientation = image->orientation >= 1 && image->orientation <= 8 ? image->orientation : 1;
  // PDF 1.3 has no soft masks: the alpha channel is left out there.
  slot.object_number =
      write_image_xobject(&p->objects, p->flate.get(), image, p->compatibility != "1.3");

  // Handles are reused once released, so the table stays as small as the images held open.
  for (std::size_t handle = 0; handle < p->images.size(); ++handle) {
    // A slot with object number 0 counts as free, and image_slot refuses those same slots. With
    // handles 0, 1 and 2 where 1 was closed, the next image gets handle 1.
    if (p->images[handle].object_number == 0) {
      p->images[handle] = slot;
      return static_cast<int>(handle);
    }
  }
  // When no slot is free, the table grows by one and the new last index becomes the handle.
  p->images.push_back(slot);
  return static_cast<int>(p->images.size() - 1);
}

// Rejects negative, out-of-range and freed handles with a parameter error, so a handle used after
// PDF_close_image fails.
ImageSlot& image_slot(PDF* p, int image) {
  if (image < 0 || static_cast<std::size_t>(image) >= p->images.size() ||
      p->images[static_cast<std::size_t>(image)].object_number == 0)
    throw PdfError(kPdfErrParameter, "Invalid image handle " + std::to_string(image));
  return p->images[static_cast<std::size_t>(image)];
}

}  // namespace

int add_image(PDF* p, PdfImage&& image) {
  return run_call(p, [&] {
    require_state(p, {DocumentState::document, DocumentState::page}, "add_image");
    // The image is moved into a local first, so the caller's image is consumed whether or not
    // writing it succeeds.
    PdfImage owned = std::move(image);
    return write_image(p, &owned, "the image");
  });
}

}  // namespace tessconv::pdfw

using namespace tessconv::pdfw;

// Checks the type, name and page option, requires a regular file, decodes the requested TIFF page
// and passes it to write_image. Bad arguments raise parameter errors. A missing page, a file that
// is not regular or a failed decode goes through image_failure instead.
int PDF_load_image(PDF* p, const char* imagetype, const char* filename, int len,
                   const char* optlist) {
  return run_call(p, [&] {
    require_state(p, {DocumentState::document, DocumentState::page}, "PDF_load_image");
    // The type is compared without regard to case, so "TIFF" is accepted as well as "tiff".
    if (imagetype == nullptr || !equal_ignoring_case(imagetype, "tiff"))
      throw PdfError(kPdfErrParameter, "Unsupported image type '" +
                                           std::string(imagetype ? imagetype : "") + "'");
    if (filename == nullptr || len < 0)
      throw PdfError(kPdfErrParameter, "PDF_load_image needs a file name");
    // A length of 0 means the name ends with a NUL.
    const std::string path = len == 0 ? std::string(filename)
                                      : std::string(filename, static_cast<std::size_t>(len));
    static const OptionSpec kSpecs[] = {{"page", OptionSpec::Kind::integer, 1, {}}};
    const OptionList options = OptionList::parse(optlist == nullptr ? "" : optlist, kSpecs);
    const OptionValue* page_option = options.find("page");
    // Without a page option, the first page is loaded.
    const long long page = page_option != nullptr ? page_option->integer : 1;
    const std::string what = "page " + std::to_string(page) + " of " + path;
    // The range is checked before the cast to int below. So "page 0", or a number beyond the int
    // range, is reported as a missing page rather than wrapping.
    if (page < 1 || page > 0x7fffffff) return image_failure(p, "Couldn't load " + what + ": no such page");

    ImportOptions import;
    import.allow_smask = p->compatibility != "1.3";
    // Only a regular file is opened: a FIFO would hold the call until some writer came along.
    tessconv::platform::FileStamp stamp;
    // The stamp from this check is handed on to load_tiff_page along with p->tiff_source.
    if (!tessconv::platform::current().regular_file_stamp(path, &stamp))
      return image_failure(p, "Couldn't load " + what + ": not a regular file");
    PdfImage image;
    std::string error;
    if (!load_tiff_page(&p->tiff_source, path, stamp, static_cast<int>(page), import, &image,
                        &error))
      return image_failure(p, "Couldn't load " + what + ": " + error);
    return write_image(p, &image, what);
  });
}

void PDF_close_image(PDF* p, int image) {
  run_call(p, [&] {
    // Allowed in document and page state. The slot then becomes free for the next image written,
    // and the same handle may come back for that image.
    require_state(p, {DocumentState::document, DocumentState::page}, "PDF_close_image");
    // The image's object is already in the file; pages that drew it keep referring to it.
    image_slot(p, image) = ImageSlot{};
  });
}

void PDF_fit_image(PDF* p, int image, double x, double y, const char* optlist) {
  run_call(p, [&] {
    // Drawing needs an open page. The handle is checked before the reference point, so a bad
    // handle is reported first.
    require_state(p, {DocumentState::page}, "PDF_fit_image");
    const ImageSlot& slot = image_slot(p, image);
    if (!std::isfinite(x) || !std::isfinite(y))
      throw PdfError(kPdfErrParameter, "The reference point must be finite");

    static const OptionSpec kSpecs[] = {
        {"boxsize", OptionSpec::Kind::numbers, 2, {}},
        {"position", OptionSpec::Kind::numbers, 2, {}},
        {"fitmethod", OptionSpec::Kind::keyword, 1, {"meet", "nofit"}},
        {"adjustpage", OptionSpec::Kind::flag, 1, {}},
    };
    const OptionList options = OptionList::parse(optlist == nullptr ? "" : optlist, kSpecs);

    FitRequest request;
    request.natural_width = slot.natural_width;
    request.natural_height = slot.natural_height;
    request.orientation = slot.orientation;
    request.x = x;
    request.y = y;
    if (const OptionValue* box = options.find("boxsize")) {
      // Written as !(v > 0) so that NaN is refused along with zero and negative sizes.
      if (!(box->numbers[0] > 0) || !(box->numbers[1] > 0))
        throw PdfError(kPdfErrParameter, "The box size must be positive");
      request.box_width = box->numbers[0];
      request.box_height = box->numbers[1];
    }
    if (const OptionValue* position = options.find("position")) {
      request.position_x = position->numbers[0];
      request.position_y = position->numbers[1];
    }
    if (const OptionValue* fit = options.find("fitmethod")) {
      // The option spec admits only "meet" and "nofit", so any value other than meet means nofit.
      request.fit = fit->keyword == "meet" ? FitMethod::meet : FitMethod::nofit;
    }
    // place() turns the request into the image's rectangle on the page and the matrix that draws
    // it there.
    const Placement placement = place(request);

    OpenPage& page = *p->page;
    if (const OptionValue* adjust = options.find("adjustpage"); adjust != nullptr && adjust->flag) {
      // The page grows or shrinks to end at the image's upper right corner.
      const double width = placement.left + placement.width;
      const double height = placement.bottom + placement.height;
      // Negative, zero and NaN results are refused, as with the box size, and infinite ones are
      // refused too.
      if (!(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height))
        throw PdfError(kPdfErrParameter, "adjustpage would give the page no size");
      page.width = width;
      page.height = height;
    }

    const Matrix& m = placement.matrix;
    std::string& content = page.content;
    // q and Q save and restore the graphics state, so this cm applies to this image only and later
    // drawing on the page is unaffected.
    content.append("q\n");
    for (const double v : {m.a, m.b, m.c, m.d, m.e, m.f}) {
      append_number(&content, v);
      content.push_back(' ');
    }
    // The resource name comes from the object number, not the handle. A handle reused after
    // PDF_close_image therefore gets a new name, and earlier drawings keep theirs.
    content.append("cm\n/Im" + std::to_string(slot.object_number) + " Do\nQ\n");
    bool listed = false;
    // Each image object is listed once per page, however many times it is drawn there.
    for (const int object : page.image_objects) listed = listed || object == slot.object_number;
    if (!listed) page.image_objects.push_back(slot.object_number);
  });
}
