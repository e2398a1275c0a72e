#include <string>
#include <vector>

#include "app/run.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  tessconv::platform::keep_running_when_output_closes();
  // The arguments as UTF-8, which every name and text of the run is kept in.
  std::vector<std::string> arguments = tessconv::platform::program_arguments(argc, argv);
  std::vector<char*> pointers;
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  return tessconv::run_converter(static_cast<int>(arguments.size()), pointers.data());
}
