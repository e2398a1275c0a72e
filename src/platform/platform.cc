#include "platform/platform.h"

namespace tessconv::platform {

Platform& real_platform();  // the build's own implementation (platform_posix.cc)

namespace {
Platform* installed = nullptr;
}

Platform& current() { return installed != nullptr ? *installed : real_platform(); }

void set_current(Platform* platform) { installed = platform; }

}  // namespace tessconv::platform
