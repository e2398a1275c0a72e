// The sRGB colour profile a PDF/A document names as its output intent: an ICC version 2 display
// profile of the sRGB primaries and tone curve, adapted to the D50 white ICC profiles use.
#pragma once

#include <cstdint>
#include <vector>

namespace tessconv::pdfw {

// The profile's bytes; the same on every platform.
const std::vector<std::uint8_t>& srgb_profile();

}  // namespace tessconv::pdfw
