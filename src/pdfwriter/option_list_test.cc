/*
 * Checks OptionList::parse against one spec table that holds each option kind. The lists are
 * written as the fit and load calls write them, with the spacing, case, brace and repetition
 * variations that parse accepts. A set of malformed lists must each raise PdfError with
 * kPdfErrParameter. Values are read back through find, which gives nullptr for any option the text
 * leaves out.
 */
#include "pdfwriter/option_list.h"

#include <gtest/gtest.h>

#include "pdfwriter/pdflib.h"

namespace tessconv::pdfw {
namespace {

// boxsize and position each want two numbers, so a lone number such as "position 50" must be
// widened to both. fitmethod accepts only the two listed words.
const OptionSpec kFitSpecs[] = {
    {"boxsize", OptionSpec::Kind::numbers, 2, {}},
    {"position", OptionSpec::Kind::numbers, 2, {}},
    {"fitmethod", OptionSpec::Kind::keyword, 1, {"meet", "nofit"}},
    {"adjustpage", OptionSpec::Kind::flag, 1, {}},
    {"page", OptionSpec::Kind::integer, 1, {}},
};

TEST(OptionList, ReadsTheListsTheBuildersWrite) {
  const OptionList fit =
      OptionList::parse("boxsize {595.0 842.0} position {50 50} fitmethod meet", kFitSpecs);
  ASSERT_NE(fit.find("boxsize"), nullptr);
  EXPECT_EQ(fit.find("boxsize")->numbers, (std::vector<double>{595.0, 842.0}));
  EXPECT_EQ(fit.find("position")->numbers, (std::vector<double>{50, 50}));
  EXPECT_EQ(fit.find("fitmethod")->keyword, "meet");
  // An option the specs know but the text omits has no entry at all, rather than an entry holding
  // default values.
  EXPECT_EQ(fit.find("adjustpage"), nullptr);

  const OptionList adjust = OptionList::parse("adjustpage", kFitSpecs);
  ASSERT_NE(adjust.find("adjustpage"), nullptr);
  EXPECT_TRUE(adjust.find("adjustpage")->flag);

  const OptionList page = OptionList::parse("page 12", kFitSpecs);
  EXPECT_EQ(page.find("page")->integer, 12);
}

TEST(OptionList, AcceptsTheUsualVariations) {
  const OptionList list = OptionList::parse(
      "  POSITION 50\tadjustpage false boxsize{1 2}page {3} boxsize {4.5 -6} FitMethod NoFit",
      kFitSpecs);
  // The single 50 stands for both of position's two numbers.
  EXPECT_EQ(list.find("position")->numbers, (std::vector<double>{50, 50}));
  EXPECT_FALSE(list.find("adjustpage")->flag);
  EXPECT_EQ(list.find("page")->integer, 3);
  // boxsize is given twice, as {1 2} and then {4.5 -6}, and find sees only the later value.
  EXPECT_EQ(list.find("boxsize")->numbers, (std::vector<double>{4.5, -6}));  // the last one
  EXPECT_EQ(list.find("fitmethod")->keyword, "nofit");
  EXPECT_EQ(OptionList::parse("", kFitSpecs).find("page"), nullptr);
}

TEST(OptionList, RefusesWhatItDoesNotUnderstand) {
  for (const char* text : {
           "boxsize {595 842",       // unbalanced
           "boxsize 595 842}",       // stray brace
           "boxsize {595 {842}}",    // nested
           "boxsize {1 2 3}",        // wrong count
           "boxsize {a b}",          // not numbers
           "boxsize {1e3 5}",        // PDF numbers have no exponent
           "boxsize",                // value missing
           "fitmethod clip",         // unknown keyword
           "pages 1",                // unknown option
           "page 1.5",               // not an integer
           "page",                   // value missing
           "{page 1}",               // a list where a name belongs
           "adjustpage yes",         // "yes" is no option name
       }) {
    // Every text must throw. Reaching ADD_FAILURE means parse accepted it, and any exception other
    // than PdfError escapes the test.
    try {
      OptionList::parse(text, kFitSpecs);
      ADD_FAILURE() << "accepted: " << text;
    } catch (const PdfError& e) {
      EXPECT_EQ(e.number(), kPdfErrParameter) << text;
    }
  }
}

}  // namespace
}  // namespace tessconv::pdfw
