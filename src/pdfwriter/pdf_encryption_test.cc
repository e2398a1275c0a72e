// RC4 security: the P value of each permission keyword, and whole documents read back by qpdf
// with each password.
#include "pdfwriter/pdf_encryption.h"

#include <gtest/gtest.h>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include "pdfwriter/pdf_document.h"
#include "pdfwriter/pdflib.h"
#include "support/pdfwriter_checks.h"
#include "support/test_support.h"

namespace tessconv::pdfw {
namespace {

TEST(PermissionValue, EachKeywordWithholdsItsBits) {
  struct Case {
    const char* list;
    std::int32_t revision2;
    std::int32_t revision3;
  };
  // Bits 1 and 2 are always clear. Revision 2 only knows bits 3 to 6.
  const Case cases[] = {
      {"", -4, -4},
      {"noprint ", -8, -8},  // bit 3; bit 12 (high-resolution print) stays set
      {"nomodify ", -12, -12},
      {"nocopy ", -20, -20},
      {"noannots ", -36, -36},
      {"noassemble ", -12, -1036},    // bits 11 and 4
      {"noaccessible ", -4, -516},    // bit 10
      {"noforms ", -44, -300},        // bits 9, 4 and 6
      {"nohiresprint ", -4, -2052},   // bit 12
      {"noprint nocopy ", -24, -24},
      {"noprint noassemble nohiresprint ", -16, -3088},
      {"noprint nomodify nocopy noannots noassemble noaccessible noforms nohiresprint ", -64,
       -3904},
      {"  noprint\tnoprint ", -8, -8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    std::uint32_t bits = 0;
    std::string unknown;
    ASSERT_TRUE(parse_permissions(c.list, &bits, &unknown));
    EXPECT_EQ(permission_value(bits, 2), c.revision2);
    EXPECT_EQ(permission_value(bits, 3), c.revision3);
  }
}

TEST(PermissionValue, RefusesUnknownWords) {
  for (const char* list : {"noprint nosave", "NOPRINT", "print"}) {
    std::uint32_t bits = 0;
    std::string unknown;
    EXPECT_FALSE(parse_permissions(list, &bits, &unknown)) << list;
    EXPECT_FALSE(unknown.empty());
  }
}

struct ContextDeleter {
  void operator()(PDF* p) const { PDF_delete(p); }
};

// Writes a two-page document with the given security parameters.
void write_secured(const std::string& dest, const char* version, const std::string& user,
                   const std::string& owner, const std::string& permissions) {
  std::unique_ptr<PDF, ContextDeleter> p(PDF_new());
  PDF_set_parameter(p.get(), "compatibility", version);
  if (!user.empty()) PDF_set_parameter(p.get(), "userpassword", user.c_str());
  if (!owner.empty()) PDF_set_parameter(p.get(), "masterpassword", owner.c_str());
  if (!permissions.empty()) PDF_set_parameter(p.get(), "permissions", permissions.c_str());
  ASSERT_EQ(PDF_open_file(p.get(), dest.c_str()), 1);
  PDF_set_info(p.get(), "Title", "secured");
  for (int i = 0; i < 2; ++i) {
    const int image = add_image(p.get(), test::test_gray_image(30, 20, 30, 20));
    PDF_begin_page(p.get(), 595, 842);
    PDF_fit_image(p.get(), image, 0, 0, "adjustpage");
    PDF_close_image(p.get(), image);
    PDF_end_page(p.get());
  }
  PDF_close(p.get());
}

enum class Opened { no, as_user, as_owner };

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
  struct Case {
    const char* version;
    std::string user;
    std::string owner;
    std::string permissions;
    int p;
  };
  const Case cases[] = {
      {"1.3", "", "owner", "", -4},
      {"1.3", "", "owner", "noprint nocopy ", -24},
      {"1.3", "open", "owner", "", -4},
      {"1.3", "open", "owner", "noprint nomodify nocopy noannots ", -64},
      {"1.4", "", "owner", "", -4},
      {"1.4", "", "owner", "noprint noassemble nohiresprint ", -3088},
      {"1.4", "open", "owner", "noprint ", -8},
      {"1.4", "open", "owner",
       "noprint nomodify nocopy noannots noassemble noaccessible noforms nohiresprint ", -3904},
      // Only the first 32 bytes of a password count; longer ones are not refused.
      {"1.4", "an open password that is longer than 32 bytes",
       "an owner password that is longer than 32 bytes", "", -4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.version) + " user '" + c.user + "' " + c.permissions);
    test::TempDir dir;
    const std::string path = dir.file("secured.pdf");
    write_secured(path, c.version, c.user, c.owner, c.permissions);

    const bool r3 = std::string(c.version) == "1.4";
    QPDF pdf;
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
      EXPECT_EQ(open_with(path, nullptr), Opened::as_user);
    } else {
      EXPECT_EQ(open_with(path, nullptr), Opened::no);
      EXPECT_EQ(open_with(path, c.user.c_str()), Opened::as_user);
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
    QPDFObjectHandle title = pdf.getTrailer().getKey("/Info").getKey("/Title");
    EXPECT_EQ(title.getUTF8Value(), "secured");
  }
}

TEST(Security, PasswordsInPdfDocEncodingWhenTheyFit) {
  test::TempDir dir;
  const std::string path = dir.file("secured.pdf");
  // The open password fits PDFDocEncoding; the owner password (with an omega) does not.
  write_secured(path, "1.4", "p\xC3\xA4ssw\xC3\xB6rd \xE2\x82\xAC", "Own\xCE\xA9r", "");
  EXPECT_EQ(open_with(path, "p\xE4ssw\xF6rd \xA0"), Opened::as_user);
  EXPECT_EQ(open_with(path, "p\xC3\xA4ssw\xC3\xB6rd \xE2\x82\xAC"), Opened::no);
  EXPECT_EQ(open_with(path, "Own\xCE\xA9r"), Opened::as_owner);
}

TEST(Security, UnencryptedWithoutAnyPassword) {
  test::TempDir dir;
  const std::string path = dir.file("plain.pdf");
  write_secured(path, "1.3", "", "", "");
  QPDF pdf;
  pdf.processFile(path.c_str());
  EXPECT_FALSE(pdf.isEncrypted());
}

}  // namespace
}  // namespace tessconv::pdfw
