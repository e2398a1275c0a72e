// Builds the run's PDF documents from its TIFF sources, in the build mode the Config names, and
// reports the total: one document per source (a source whose name does not end in ".tif" or
// ".tiff" is passed over without a word), or one document for every source.
#pragma once

#include "convert/config.h"
#include "convert/reporter.h"
#include "platform/platform.h"

namespace tessconv {

void build_documents(const Config& config, Reporter& reporter, platform::Platform& os);

}  // namespace tessconv
