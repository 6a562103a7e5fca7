#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "support/RunProgram.h"

namespace PelvaneTest {

// The run's output without the banner line and the empty line after it, which every run prints first.
inline ProgramRun withoutBanner(ProgramRun run) {
  static const std::regex banner(
      "Pelvane version 3\\.2 based on L0-1 8\\+\\. Compiled on [A-Z][a-z]{2} [ 0-9]\\d \\d{4} \\d\\d:\\d\\d:\\d\\d"
      " with NRT\\.\\n\\n");
  std::smatch match;
  if (!std::regex_search(run.output, match, banner, std::regex_constants::match_continuous)) {
    ADD_FAILURE() << "no banner at the start of: " << run.output;
    return run;
  }
  run.output = match.suffix().str();
  return run;
}

// Runs the built pelvane (PELVANE_BINARY, set by the build for the tests of the tool) in directory and
// returns its output without the banner.
inline ProgramRun runPelvane(const std::vector<std::string>& arguments, const std::string& directory,
                             const std::vector<std::pair<std::string, std::string>>& environment = {}) {
  return withoutBanner(runProgram(PELVANE_BINARY, arguments, directory, environment));
}

// Starts the built pelvane in the background in directory.
inline std::unique_ptr<RunningProgram> startPelvane(const std::vector<std::string>& arguments,
                                                    const std::string& directory,
                                                    const RunningProgram::Options& options = {}) {
  return std::unique_ptr<RunningProgram>(new RunningProgram(PELVANE_BINARY, arguments, directory, options));
}

}  // namespace PelvaneTest
