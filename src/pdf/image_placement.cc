#include "pdf/image_placement.h"

#include <algorithm>

namespace tessconv::pdfw {

bool is_quarter_turn(int orientation) { return orientation >= 5 && orientation <= 8; }

double oriented_width(double natural_width, double natural_height, int orientation) {
  return is_quarter_turn(orientation) ? natural_height : natural_width;
}

double oriented_height(double natural_width, double natural_height, int orientation) {
  return is_quarter_turn(orientation) ? natural_width : natural_height;
}

namespace {

// Maps the unit square of image space onto a w by h rectangle at the origin so that the stored
// raster appears as its TIFF Orientation says. Image space puts the first row at the top
// (v = 1) and the first column at the left (u = 0); the orientation tells where that row and
// that column belong on the display:
//   1 row 0 top,    column 0 left      5 row 0 left,   column 0 top
//   2 row 0 top,    column 0 right     6 row 0 right,  column 0 top
//   3 row 0 bottom, column 0 right     7 row 0 right,  column 0 bottom
//   4 row 0 bottom, column 0 left      8 row 0 left,   column 0 bottom
Matrix orientation_matrix(int orientation, double w, double h) {
  switch (orientation) {
    case 2: return {-w, 0, 0, h, w, 0};
    case 3: return {-w, 0, 0, -h, w, h};
    case 4: return {w, 0, 0, -h, 0, h};
    case 5: return {0, -h, -w, 0, w, h};
    case 6: return {0, -h, w, 0, 0, h};
    case 7: return {0, h, w, 0, 0, 0};
    case 8: return {0, h, -w, 0, w, 0};
    default: return {w, 0, 0, h, 0, 0};
  }
}

}  // namespace

Placement place(const FitRequest& request) {
  const int orientation =
      request.orientation >= 1 && request.orientation <= 8 ? request.orientation : 1;
  const double natural_w =
      oriented_width(request.natural_width, request.natural_height, orientation);
  const double natural_h =
      oriented_height(request.natural_width, request.natural_height, orientation);
  const double box_w = request.box_width.value_or(0);
  const double box_h = request.box_height.value_or(0);

  double scale = 1;
  if (request.fit == FitMethod::meet && request.box_width && request.box_height)
    scale = std::min(box_w / natural_w, box_h / natural_h);

  Placement placement;
  placement.width = natural_w * scale;
  placement.height = natural_h * scale;
  placement.left = request.x + (box_w - placement.width) * request.position_x / 100;
  placement.bottom = request.y + (box_h - placement.height) * request.position_y / 100;

  placement.matrix = orientation_matrix(orientation, placement.width, placement.height);
  placement.matrix.e += placement.left;
  placement.matrix.f += placement.bottom;
  return placement;
}

}  // namespace tessconv::pdfw
