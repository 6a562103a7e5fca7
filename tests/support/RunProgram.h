#pragma once

#include <sys/types.h>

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

// A program started in the background, for tests that act while it runs: its standard output comes through
// a pipe that the test reads as far as it likes. A program that writes more than the pipe holds waits for
// the test to read on, so a test that stops reading holds it at a known point of its output.
class RunningProgram {
 public:
  struct Options {
    // Bytes the output pipe holds, rounded up by the system to whole pages; 0 keeps the system's default.
    int outputPipeSize = 0;
    // Standard error goes to this file, created or emptied; empty: to the test's.
    std::string errorFile;
    // The largest file the program may write, in bytes (RLIMIT_FSIZE); a write beyond it fails with EFBIG
    // instead of raising SIGXFSZ. Negative: no limit set.
    long long fileSizeLimit = -1;
  };

  RunningProgram(const std::string& program, const std::vector<std::string>& arguments, const std::string& directory,
                 const Options& options);
  // Kills a program still running, and waits for it.
  ~RunningProgram();
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  // Reads the output until text has come; false when the output ends first.
  bool readUntil(const std::string& text);
  // Closes the test's end of the output pipe: the program's next write to it raises SIGPIPE.
  void closeOutput();
  void signal(int number);
  // Reads the output to its end (unless closed) and waits for the program to end.
  ProgramRun finish();

  const std::string& output() const { return run.output; }

 private:
  bool readSome();

  pid_t child;
  int outputFd;
  bool ended;
  ProgramRun run;
};

}  // namespace PelvaneTest
