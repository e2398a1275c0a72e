/*
 * Defines the one shared settings record and a way to restore its defaults.
 */
#include "cli/settings.h"

namespace tessconv {

ConvSettings conv_settings;

// Assigning a fresh ConvSettings gives every field its default member initializer again.
void reset_conv_settings() { conv_settings = ConvSettings{}; }

}  // namespace tessconv
