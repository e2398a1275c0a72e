// Where an image lands on a page: the transformation matrix that maps the image's unit square
// onto the page, from its natural size, its TIFF orientation and the fitting options.
#pragma once

#include <optional>

namespace tessconv::pdfw {

// A PDF transformation matrix [a b c d e f]: x' = a x + c y + e, y' = b x + d y + f.
struct Matrix {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};

enum class FitMethod { nofit, meet };

struct FitRequest {
  // The stored raster's natural size in points and its TIFF Orientation (1 to 8).
  double natural_width = 0;
  double natural_height = 0;
  int orientation = 1;
  // Reference point.
  double x = 0;
  double y = 0;
  // The box from (x, y) to (x + width, y + height); absent: a box of no size at (x, y).
  std::optional<double> box_width;
  std::optional<double> box_height;
  // Which point of the image meets the same point of the box, in percent of the free room:
  // {0 0} lower left, {50 50} centred, {100 100} upper right.
  double position_x = 0;
  double position_y = 0;
  FitMethod fit = FitMethod::nofit;
};

struct Placement {
  Matrix matrix;
  // The image's lower left corner and size on the page, after orientation and scaling.
  double left = 0;
  double bottom = 0;
  double width = 0;
  double height = 0;
};

// True when the orientation turns the image a quarter turn (5 to 8), exchanging width and height.
bool is_quarter_turn(int orientation);

// The image's natural size as displayed: width and height exchanged for quarter turns.
double oriented_width(double natural_width, double natural_height, int orientation);
double oriented_height(double natural_width, double natural_height, int orientation);

// Places the image. "meet" scales it by one factor, the largest at which it lies wholly in the
// box; "nofit" keeps its natural size. The position percentages then share out the box's free
// room. Orientation is applied by the matrix alone: no sample is moved.
Placement place(const FitRequest& request);

}  // namespace tessconv::pdfw
