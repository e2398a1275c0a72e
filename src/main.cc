#include "cli/run_driver.h"

int main(int argc, char** argv) { return tessconv::run_converter(argc, argv); }
