/*
 * Checks natural_size on one 600 by 300 pixel image against a table of resolutions: unit
 * conversion, the 72-dpi fallback and the bounds at 1 and 10000 dpi.
 */
#include "import/natural_size.h"

#include <gtest/gtest.h>

namespace tessconv::pdfw {
namespace {

// One row: the resolution given and the points expected back.
struct SizeCase {
  const char* name;
  RecordedResolution res;
  double width;  // for a 600 x 300 pixel image
  double height;
};

// gtest prints a failing case by its name rather than its bytes.
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

class NaturalSizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(NaturalSizeTest, PointsFromPixelsAndResolution) {
  const SizeCase& c = GetParam();
  const NaturalSize s = natural_size(600, 300, c.res);
  // The tolerance covers the per-centimetre rows, whose expected values are not exact in binary.
  EXPECT_NEAR(s.width, c.width, 1e-9);
  EXPECT_NEAR(s.height, c.height, 1e-9);
}

// Names become test names, so they must be unique identifiers; exactly_10000 expects 600 × 72 /
// 10000 = 4.32 points wide.
INSTANTIATE_TEST_SUITE_P(
    Resolutions, NaturalSizeTest,
    ::testing::Values(
        SizeCase{"dpi300", {true, 300, 300, 2}, 144, 72},
        SizeCase{"fax_unequal", {true, 200, 100, 2}, 216, 216},
        SizeCase{"per_cm", {true, 100, 100, 3}, 600 * 72 / 254.0, 300 * 72 / 254.0},
        SizeCase{"no_unit_read_as_inch", {true, 150, 150, 1}, 288, 144},
        SizeCase{"none_recorded", {false, 0, 0, 2}, 600, 300},
        SizeCase{"zero", {true, 0, 0, 2}, 600, 300},
        SizeCase{"half_dpi", {true, 0.5, 0.5, 2}, 600, 300},
        SizeCase{"exactly_one_dpi", {true, 1, 1, 2}, 600, 300},
        SizeCase{"just_above_one", {true, 1.5, 1.5, 2}, 28800, 14400},
        SizeCase{"one_axis_too_low", {true, 300, 1, 2}, 600, 300},
        SizeCase{"dpi20000", {true, 20000, 20000, 2}, 600, 300},
        SizeCase{"exactly_10000", {true, 10000, 10000, 2}, 4.32, 2.16},
        SizeCase{"per_cm_over_limit", {true, 4000, 4000, 3}, 600, 300},  // 10160 dpi
        SizeCase{"one_axis_too_high", {true, 300, 10001, 2}, 600, 300},
        SizeCase{"aspect_ratio_only", {true, 2, 1, 1}, 600, 300}),
    [](const ::testing::TestParamInfo<SizeCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace tessconv::pdfw
