// The passwords and withheld permissions of the settings, handed to the document: checked on
// the written file's encryption dictionary and by opening it with each password.
#include "pdfbuild/security.h"

#include <gtest/gtest.h>

#include "cli/settings.h"
#include "pdfwriter/pdf_document.h"
#include "platform/platform.h"
#include "support/pdfwriter_checks.h"
#include "support/test_support.h"

namespace tessconv {
namespace {

struct Denials {
  std::array<int, perm_count> applied{};
};

Denials deny(std::initializer_list<Permission> permissions) {
  Denials d;
  for (const Permission p : permissions) d.applied[static_cast<std::size_t>(p)] = 1;
  return d;
}

class Security : public ::testing::Test {
 protected:
  void SetUp() override { reset_conv_settings(); }
  void TearDown() override { reset_conv_settings(); }
};

// Builds a one-page document the way the document builder does: version and security from
// apply_security, then the file.
void build(const std::string& dest) {
  pdfw::DocumentSettings settings;
  apply_security(&settings);
  auto document = pdfw::Document::create(platform::current(), dest, settings);
  ASSERT_TRUE(document);
  document->begin_page(595, 842);
  document->end_page();
  document->finish();
}

TEST_F(Security, DocumentsCarryTheSettingsPasswordsAndPermissions) {
  struct Case {
    const char* name;
    std::string level;
    std::string user;   // "" : no open password given
    std::string owner;  // "" : no owner password given
    Denials denials;
    int revision;  // 0: not encrypted
    int p;
  };
  const std::vector<Case> cases = {
      {"level 0", "0", "", "", {}, 0, 0},
      {"level 1 without owner password", "1", "", "", {}, 0, 0},
      {"level 1, owner password only", "1", "", "owner", {}, 2, -4},
      {"level 1, no printing or copying", "1", "", "owner", deny({perm_print, perm_copy}), 2, -24},
      {"level 1 ignores the level-2 permissions", "1", "", "owner",
       deny({perm_assemble, perm_forms, perm_hires_print}), 2, -4},
      {"level 1, both passwords, all four", "1", "open", "owner",
       deny({perm_print, perm_modify, perm_copy, perm_annots}), 2, -64},
      {"level 2, print, assemble, high-resolution print", "2", "", "owner",
       deny({perm_print, perm_assemble, perm_hires_print}), 3, -3088},
      {"level 2, all eight", "2", "open", "owner",
       deny({perm_print, perm_modify, perm_copy, perm_annots, perm_assemble, perm_accessible,
             perm_forms, perm_hires_print}),
       3, -3904},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset_conv_settings();
    conv_settings.security_level = c.level;
    conv_settings.security_level_value = c.level[0] - '0';
    conv_settings.user_password_set = c.user.empty() ? 0 : 1;
    conv_settings.user_password = c.user;
    conv_settings.owner_password_set = c.owner.empty() ? 0 : 1;
    conv_settings.owner_password = c.owner;
    conv_settings.applied_denials = c.denials.applied;

    test::TempDir dir;
    const std::string dest = dir.file("out.pdf");
    build(dest);
    const test::PdfCheckResult check = test::check_pdf(dest, c.owner);
    EXPECT_EQ(check.error, "");
    EXPECT_TRUE(check.warnings.empty());

    QPDF pdf;
    pdf.processFile(dest.c_str(), c.owner.c_str());
    EXPECT_EQ(pdf.getPDFVersion(), c.level == "1" ? "1.3" : "1.4");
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
TEST_F(Security, AnOpenPasswordWithAnEmptyOwnerPasswordIsRefusedAtOpen) {
  for (const char* level : {"1", "2"}) {
    SCOPED_TRACE(level);
    reset_conv_settings();
    conv_settings.security_level = level;
    conv_settings.user_password_set = 1;
    conv_settings.user_password = "open";
    conv_settings.owner_password_set = 1;
    conv_settings.owner_password = "";
    conv_settings.applied_denials[perm_print] = 1;

    test::TempDir dir;
    pdfw::DocumentSettings settings;
    apply_security(&settings);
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
