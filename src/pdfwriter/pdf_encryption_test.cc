// RC4 security: the P value of each withheld permission, and whole documents read back by qpdf
// with each password.
#include "pdfwriter/pdf_encryption.h"

#include <gtest/gtest.h>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include "pdfwriter/pdf_document.h"
#include "platform/platform.h"
#include "support/pdfwriter_checks.h"
#include "support/test_support.h"

namespace tessconv::pdfw {
namespace {

// Each case lists the withheld permissions and the P value expected under revision 2 and revision
// 3, and each withheld permission clears its bits from -4. For example, withholding fill_forms
// under revision 3 clears bits 9, 4 and 6 (256 + 8 + 32), so P is -4 - 296 = -300, while revision
// 2 clears only bits 4 and 6, so P is -44.
TEST(PermissionValue, EachPermissionWithholdsItsBits) {
  using P = Permission;
  struct Case {
    std::vector<Permission> withheld;
    std::int32_t revision2;
    std::int32_t revision3;
  };
  // Bits 1 and 2 are always clear. Revision 2 only knows bits 3 to 6.
  const Case cases[] = {
      {{}, -4, -4},
      {{P::print}, -8, -8},  // bit 3; bit 12 (high-resolution print) stays set
      {{P::modify}, -12, -12},
      {{P::copy}, -20, -20},
      {{P::annotate}, -36, -36},
      {{P::assemble}, -12, -1036},       // bits 11 and 4
      {{P::accessibility}, -4, -516},    // bit 10
      {{P::fill_forms}, -44, -300},      // bits 9, 4 and 6
      {{P::high_res_print}, -4, -2052},  // bit 12
      {{P::print, P::copy}, -24, -24},
      {{P::print, P::assemble, P::high_res_print}, -16, -3088},
      {{P::print, P::modify, P::copy, P::annotate, P::assemble, P::accessibility, P::fill_forms,
        P::high_res_print},
       -64, -3904},
      {{P::print, P::print}, -8, -8},
  };
  // The all-eight case sums every clearable bit: under revision 3, 4 + 8 + 16 + 32 + 256 + 512 +
  // 1024 + 2048 = 3900 is taken from -4, giving -3904. Under revision 2 only bits 3 to 6 count,
  // giving -64.
  for (const Case& c : cases) {
    PermissionSet set;
    // Adding the same permission twice withholds it once, so the last case still gives -8.
    for (const Permission p : c.withheld) set.add(p);
    SCOPED_TRACE(testing::Message() << "withheld bits " << withheld_bits(set));
    EXPECT_EQ(permission_value(withheld_bits(set), 2), c.revision2);
    EXPECT_EQ(permission_value(withheld_bits(set), 3), c.revision3);
  }
}

// Writes a two-page document with the given security settings.
void write_secured(const std::string& dest, const char* version, const std::string& user,
                   const std::string& owner, const PermissionSet& withheld) {
  DocumentSettings settings;
  // Any version other than "1.3" gives PDF 1.4, which the security test below expects to get
  // revision 3 with a 128-bit key.
  settings.version = std::string(version) == "1.3" ? PdfVersion::pdf_1_3 : PdfVersion::pdf_1_4;
  settings.user_password = user;
  settings.owner_password = owner;
  settings.withheld = withheld;
  settings.info.title = "secured";
  auto document = Document::create(platform::current(), dest, settings);
  // A failed ASSERT here returns only from this helper, so the calling test keeps running.
  ASSERT_TRUE(document);
  // Each of the two pages gets its own image, so the file holds several streams for the readback
  // checks to decrypt.
  for (int i = 0; i < 2; ++i) {
    std::string problem;
    const auto image = document->add_image(test::test_gray_image(30, 20, 30, 20), &problem);
    ASSERT_TRUE(image) << problem;
    document->begin_page(595, 842);
    document->place(*image, ImagePlacement::at_natural_size());
    document->end_page();
  }
  document->finish();
}

enum class Opened { no, as_user, as_owner };

// Reports which password opened the file. qpdf throws when the password fits neither, and that
// becomes no. The owner match is checked first, so a password accepted as the owner's is reported
// as as_owner and not as as_user.
Opened open_with(const std::string& path, const char* password) {
  QPDF pdf;
  pdf.setSuppressWarnings(true);
  try {
    pdf.processFile(path.c_str(), password);
  } catch (const std::exception&) {
    return Opened::no;
  }
  if (pdf.ownerPasswordMatched()) return Opened::as_owner;
  return pdf.userPasswordMatched() ? Opened::as_user : Opened::no;
}

TEST(Security, DocumentsCarryTheHandlerOfTheirVersionAndOpenWithEachPassword) {
  using P = Permission;
  const std::vector<P> all = {P::print,    P::modify,        P::copy,       P::annotate,
                              P::assemble, P::accessibility, P::fill_forms, P::high_res_print};
  struct Case {
    const char* version;
    std::string user;
    std::string owner;
    std::vector<Permission> withheld;
    int p;
  };
  // The P values match the PermissionValue cases. For example, under 1.3, withholding print,
  // modify, copy and annotate gives -64, the same as withholding all eight under revision 2.
  const Case cases[] = {
      {"1.3", "", "owner", {}, -4},
      {"1.3", "", "owner", {P::print, P::copy}, -24},
      {"1.3", "open", "owner", {}, -4},
      {"1.3", "open", "owner", {P::print, P::modify, P::copy, P::annotate}, -64},
      {"1.4", "", "owner", {}, -4},
      {"1.4", "", "owner", {P::print, P::assemble, P::high_res_print}, -3088},
      {"1.4", "open", "owner", {P::print}, -8},
      {"1.4", "open", "owner", all, -3904},
      // Only the first 32 bytes of a password count; longer ones are not refused.
      {"1.4", "an open password that is longer than 32 bytes",
       "an owner password that is longer than 32 bytes", {}, -4},
  };
  for (const Case& c : cases) {
    PermissionSet withheld;
    for (const Permission p : c.withheld) withheld.add(p);
    SCOPED_TRACE(std::string(c.version) + " user '" + c.user + "' P " + std::to_string(c.p));
    test::TempDir dir;
    const std::string path = dir.file("secured.pdf");
    write_secured(path, c.version, c.user, c.owner, withheld);

    const bool r3 = std::string(c.version) == "1.4";
    QPDF pdf;
    // This QPDF stays open through the loop body, and its decrypted trailer supplies the title
    // checked at the end.
    pdf.processFile(path.c_str(), c.owner.c_str());
    QPDFObjectHandle encrypt = pdf.getTrailer().getKey("/Encrypt");
    EXPECT_EQ(encrypt.getKey("/Filter").getName(), "/Standard");
    EXPECT_EQ(encrypt.getKey("/R").getIntValue(), r3 ? 3 : 2);
    EXPECT_EQ(encrypt.getKey("/V").getIntValue(), r3 ? 2 : 1);
    EXPECT_EQ(encrypt.getKey("/Length").getIntValue(), r3 ? 128 : 40);
    EXPECT_EQ(encrypt.getKey("/P").getIntValue(), c.p);
    EXPECT_EQ(pdf.getPDFVersion(), c.version);

    EXPECT_EQ(open_with(path, c.owner.c_str()), Opened::as_owner);
    EXPECT_EQ(open_with(path, "wrong"), Opened::no);
    if (c.user.empty()) {
      // Without an open password, the file opens as the user even when no password is given.
      EXPECT_EQ(open_with(path, nullptr), Opened::as_user);
    } else {
      EXPECT_EQ(open_with(path, nullptr), Opened::no);
      EXPECT_EQ(open_with(path, c.user.c_str()), Opened::as_user);
      // A user password over 32 bytes also opens with just its first 32 bytes, which shows that
      // the rest was dropped rather than refused.
      if (c.user.size() > 32) {
        EXPECT_EQ(open_with(path, c.user.substr(0, 32).c_str()), Opened::as_user);
      }
    }
    // Decrypted with either password, every string and stream is intact.
    for (const std::string& password : {c.owner, c.user}) {
      const test::PdfCheckResult check = test::check_pdf(path, password);
      EXPECT_TRUE(check.opened) << check.error;
      EXPECT_EQ(check.error, "");
      EXPECT_TRUE(check.warnings.empty());
    }
    // The Info title is a string that was encrypted with the rest, so reading back "secured" shows
    // that strings decrypt correctly.
    QPDFObjectHandle title = pdf.getTrailer().getKey("/Info").getKey("/Title");
    EXPECT_EQ(title.getUTF8Value(), "secured");
  }
}

// The open password is stored as PDFDocEncoding bytes: its single-byte form opens the file and its
// UTF-8 form does not. The owner password cannot be transcoded, so it keeps its UTF-8 bytes, and
// those open the file as owner.
TEST(Security, PasswordsInPdfDocEncodingWhenTheyFit) {
  test::TempDir dir;
  const std::string path = dir.file("secured.pdf");
  // The open password fits PDFDocEncoding; the owner password (with an omega) does not.
  write_secured(path, "1.4", "p\xC3\xA4ssw\xC3\xB6rd \xE2\x82\xAC", "Own\xCE\xA9r", {});
  EXPECT_EQ(open_with(path, "p\xE4ssw\xF6rd \xA0"), Opened::as_user);
  EXPECT_EQ(open_with(path, "p\xC3\xA4ssw\xC3\xB6rd \xE2\x82\xAC"), Opened::no);
  EXPECT_EQ(open_with(path, "Own\xCE\xA9r"), Opened::as_owner);
}

TEST(Security, UnencryptedWithoutAnyPassword) {
  test::TempDir dir;
  const std::string path = dir.file("plain.pdf");
  // With both passwords empty, the file is written without encryption, even though write_secured
  // still sets the passwords and withheld permissions.
  write_secured(path, "1.3", "", "", {});
  QPDF pdf;
  pdf.processFile(path.c_str());
  EXPECT_FALSE(pdf.isEncrypted());
}

}  // namespace
}  // namespace tessconv::pdfw
