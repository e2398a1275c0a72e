#include "app/run.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  tessconv::platform::keep_running_when_output_closes();
  return tessconv::run_converter(argc, argv);
}
