#pragma once

#include <ostream>
#include <string>

class ToolConfig;

// Exit statuses of the paths that end before a run.
constexpr int EXIT_HELP = 1;
constexpr int EXIT_USAGE = 2;
constexpr int EXIT_BATCH = 0;

// What main does once the command line is read.
struct CommandLineResult {
  enum Action {
    RUN,   // config holds a complete run configuration
    EXIT,  // help was printed or the command line was refused: end with exitStatus
    BATCH  // run the lines of batchFile instead
  };
  Action action;
  int exitStatus;
  std::string batchFile;
};

// Reads the options into config in command-line order, then the input file, and completes the
// configuration. Every message goes to out. argv is not reordered. Safe to call more than once in a
// process: the option parser's state is reset first.
CommandLineResult parseCommandLine(int argc, char* argv[], ToolConfig& config, std::ostream& out);
