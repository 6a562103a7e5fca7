#pragma once

#include <string>
#include <utility>
#include <vector>

namespace PelvaneTest {

// What a program run printed to standard output and how it ended.
struct ProgramRun {
  int status;  // the exit status; 128 + the signal number when a signal ended it
  std::string output;
};

// Runs program with the arguments in the working directory, with the extra environment variables set,
// standard output captured and standard error left to the test's.
ProgramRun runProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& directory,
                      const std::vector<std::pair<std::string, std::string>>& environment = {});

}  // namespace PelvaneTest
