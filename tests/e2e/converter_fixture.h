// The end-to-end tests' common ground: a temporary tree with a source folder, a destination folder
// and an application-data folder, and a way to run the built converter over it.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "support/e2e_support.h"
#include "support/test_support.h"

namespace tessconv::test {

inline std::string progress_line(int converted, const std::string& percent) {
  return "Total File(s) Converted: " + std::to_string(converted) +
         "\tCurrent Tiff Page(s) Converted: " + percent + "        \r";
}

inline std::string status_line(int converted) {
  return "Total File(s) Converted: " + std::to_string(converted) + "\r";
}

class ConverterTest : public ::testing::Test {
 protected:
  ConverterTest()
      : src(root.file("in")), out(root.file("out")), app_data(root.file("appdata")) {
    mkdir(src.c_str(), 0700);
    mkdir(out.c_str(), 0700);
    mkdir(app_data.c_str(), 0700);
  }

  // Runs the converter with the application-data folder pointed into the temporary tree.
  RunResult run(const std::vector<std::string>& args,
                std::map<std::string, std::string> env = {}) const {
    env.emplace("XDG_DATA_HOME", app_data);
    return run_tessconv(args, env);
  }

  // The same, with standard input a pipe carrying `input`.
  RunResult run_reading(const std::vector<std::string>& args, const std::string& input) const {
    return run_tessconv_with_input(args, input, {{"XDG_DATA_HOME", app_data}});
  }

  // -sd and -dd of the tree, followed by `more`.
  std::vector<std::string> with_folders(const std::vector<std::string>& more) const {
    std::vector<std::string> args = {"-sd", src, "-dd", out};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }

  std::string in(const std::string& name) const { return src + "/" + name; }
  std::string dest(const std::string& name) const { return out + "/" + name; }

  // Every PDF in the destination folder passes qpdf's check; returns the folder's names.
  std::vector<std::string> checked_outputs() const {
    const auto names = list_dir(out);
    for (const auto& name : names) {
      const CheckResult check = qpdf_check(dest(name));
      EXPECT_EQ(check.exit_code, 0) << name << ":\n" << check.output;
    }
    return names;
  }

  TempDir root;
  std::string src;
  std::string out;
  std::string app_data;
};

}  // namespace tessconv::test
