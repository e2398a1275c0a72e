// The passwords and withheld permissions of the settings, handed to the document: checked on
// the written file's encryption dictionary and by opening it with each password.
#include "convert/document_security.h"

#include <gtest/gtest.h>

#include "pdf/document.h"
#include "platform/platform.h"
#include "support/pdf_checks.h"
#include "support/test_support.h"

namespace tessconv {
namespace {

using P = Permission;

// Builds a one-page document the way the document job does: version and security from
// apply_security, then the file.
void build(const std::string& dest, const Config& config) {
  pdfw::DocumentSettings settings;
  apply_security(&settings, config);
  auto document = pdfw::Document::create(platform::current(), dest, settings);
  ASSERT_TRUE(document);
  document->begin_page(595, 842);
  document->end_page();
  document->finish();
}

TEST(Security, DocumentsCarryTheSettingsPasswordsAndPermissions) {
  struct Case {
    const char* name;
    SecurityLevel level;
    std::string user;   // "" : no open password given
    std::string owner;  // "" : no owner password given
    PermissionSet denied;
    int revision;  // 0: not encrypted
    int p;
  };
  const std::vector<Case> cases = {
      {"level 0", SecurityLevel::none, "", "", {}, 0, 0},
      {"level 1 without owner password", SecurityLevel::rc4_40, "", "", {}, 0, 0},
      {"level 1, owner password only", SecurityLevel::rc4_40, "", "owner", {}, 2, -4},
      {"level 1, no printing or copying", SecurityLevel::rc4_40, "", "owner",
       {P::print, P::copy}, 2, -24},
      {"level 1 ignores the level-2 permissions", SecurityLevel::rc4_40, "", "owner",
       {P::assemble, P::forms, P::high_resolution_print}, 2, -4},
      {"level 1, both passwords, all four", SecurityLevel::rc4_40, "open", "owner",
       {P::print, P::modify, P::copy, P::annotations}, 2, -64},
      {"level 2, print, assemble, high-resolution print", SecurityLevel::rc4_128, "", "owner",
       {P::print, P::assemble, P::high_resolution_print}, 3, -3088},
      {"level 2, all eight", SecurityLevel::rc4_128, "open", "owner",
       {P::print, P::modify, P::copy, P::annotations, P::assemble, P::accessibility, P::forms,
        P::high_resolution_print},
       3, -3904},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Config config;
    config.security_level = c.level;
    if (!c.user.empty()) config.user_password = c.user;
    if (!c.owner.empty()) config.owner_password = c.owner;
    config.denied = c.denied;

    test::TempDir dir;
    const std::string dest = dir.file("out.pdf");
    build(dest, config);
    const test::PdfCheckResult check = test::check_pdf(dest, c.owner);
    EXPECT_EQ(check.error, "");
    EXPECT_TRUE(check.warnings.empty());

    QPDF pdf;
    pdf.processFile(dest.c_str(), c.owner.c_str());
    EXPECT_EQ(pdf.getPDFVersion(), c.level == SecurityLevel::rc4_40 ? "1.3" : "1.4");
    if (c.revision == 0) {
      EXPECT_FALSE(pdf.isEncrypted());
      continue;
    }
    QPDFObjectHandle encrypt = pdf.getTrailer().getKey("/Encrypt");
    EXPECT_EQ(encrypt.getKey("/R").getIntValue(), c.revision);
    EXPECT_EQ(encrypt.getKey("/Length").getIntValue(), c.revision == 2 ? 40 : 128);
    EXPECT_EQ(encrypt.getKey("/P").getIntValue(), c.p);
    EXPECT_TRUE(pdf.ownerPasswordMatched());
    // Without an open password the document opens without one.
    QPDF without;
    without.setSuppressWarnings(true);
    if (c.user.empty()) {
      EXPECT_NO_THROW(without.processFile(dest.c_str()));
    } else {
      EXPECT_ANY_THROW(without.processFile(dest.c_str()));
      QPDF with_user;
      with_user.processFile(dest.c_str(), c.user.c_str());
      EXPECT_TRUE(with_user.userPasswordMatched());
      EXPECT_FALSE(with_user.ownerPasswordMatched());
    }
  }
}

// The one combination the command line lets through that the writer refuses: an open password
// with an owner password given as an empty text. The refusal comes when the file is opened, and
// nothing is left on disk.
TEST(Security, AnOpenPasswordWithAnEmptyOwnerPasswordIsRefusedAtOpen) {
  for (const SecurityLevel level : {SecurityLevel::rc4_40, SecurityLevel::rc4_128}) {
    SCOPED_TRACE(static_cast<int>(level));
    Config config;
    config.security_level = level;
    config.user_password = "open";
    config.owner_password = "";
    config.denied = {P::print};

    test::TempDir dir;
    pdfw::DocumentSettings settings;
    apply_security(&settings, config);
    try {
      pdfw::Document::create(platform::current(), dir.file("out.pdf"), settings);
      ADD_FAILURE() << "nothing raised";
    } catch (const pdfw::PdfError& e) {
      EXPECT_EQ(e.number(), pdfw::kPdfErrSecurity);
      // The converter reports this text as it stands.
      EXPECT_STREQ(e.what(), "An open password needs an owner password (masterpassword)");
    }
    EXPECT_TRUE(test::list_dir(dir.path()).empty());
  }
}

}  // namespace
}  // namespace tessconv
