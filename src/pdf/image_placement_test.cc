/*
 * Checks place() on a 200 by 100 point image against left, bottom, width and height worked out by
 * hand: no box, meet with either side binding, enlargement, nofit inside a box and a quarter turn.
 */
#include "pdf/image_placement.h"

#include <gtest/gtest.h>

namespace tessconv::pdfw {
namespace {

TEST(ImagePlacement, BoxPositionAndFitMethod) {
  struct Case {
    const char* name;
    FitRequest request;
    double left, bottom, width, height;
  };
  auto request = [](double x, double y, std::optional<double> bw, std::optional<double> bh,
                    double px, double py, FitMethod fit, int orientation = 1) {
    FitRequest r;
    r.natural_width = 200;
    r.natural_height = 100;
    r.orientation = orientation;
    r.x = x;
    r.y = y;
    r.box_width = bw;
    r.box_height = bh;
    r.position_x = px;
    r.position_y = py;
    r.fit = fit;
    return r;
  };
  // Worked example for the quarter turn: orientation 8 shows the image as 100 by 200, so meet
  // scales by min(595 / 100, 842 / 200) = 4.21 to 421 by 842, and position 50 puts its left edge
  // at (595 - 421) / 2 = 87.
  const Case cases[] = {
      {"natural size at the reference point", request(10, 20, {}, {}, 0, 0, FitMethod::nofit),
       10, 20, 200, 100},
      {"no box: position 50 centres the image on the point",
       request(300, 400, {}, {}, 50, 50, FitMethod::meet), 200, 350, 200, 100},
      {"meet, width binding, centred", request(0, 0, 100, 100, 50, 50, FitMethod::meet), 0, 25,
       100, 50},
      {"meet, height binding, to the box's upper right",
       request(5, 5, 1000, 200, 100, 100, FitMethod::meet), 605, 5, 400, 200},
      {"meet enlarges", request(0, 0, 600, 600, 0, 0, FitMethod::meet), 0, 0, 600, 300},
      {"nofit in a box keeps the size", request(0, 0, 400, 400, 50, 0, FitMethod::nofit), 100, 0,
       200, 100},
      {"quarter turn fits on its displayed size",
       request(0, 0, 595, 842, 50, 50, FitMethod::meet, 8), 87, 0, 421, 842},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Placement p = place(c.request);
    // A tolerance rather than exact equality, because the scale is a quotient.
    EXPECT_NEAR(p.left, c.left, 1e-9);
    EXPECT_NEAR(p.bottom, c.bottom, 1e-9);
    EXPECT_NEAR(p.width, c.width, 1e-9);
    EXPECT_NEAR(p.height, c.height, 1e-9);
  }
}

}  // namespace
}  // namespace tessconv::pdfw
