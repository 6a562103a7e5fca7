#pragma once

#include <signal.h>

#include <string>

// The signals that end a run from outside: SIGINT, SIGTERM, SIGHUP and SIGPIPE (a reader of standard output
// that went away, as in "pelvane ... | head"). Their handler removes the run's temporary level-1c file when
// one is recorded, then ends the process by the same signal with its default action: status 128 + N.
namespace RunSignals {

// Installs the handler for the four signals, and ignores SIGXFSZ: a write past the file size limit fails
// like one to a full device.
void install();

// Ends the process by the signal with its default action, so that its parent sees it killed by the signal
// (status 128 + N). Async-signal-safe; what is still buffered for the output is lost.
[[noreturn]] void endBySignal(int number);

// The file the handler removes. The handler may not allocate, so the path is copied into a plain character
// array; false, recording nothing, when it does not fit there (PATH_MAX bytes with its terminator).
bool recordTemporaryFile(const std::string& path);
// After the recorded file has been removed or renamed.
void forgetTemporaryFile();

// Holds the four signals back from construction to destruction: a signal that comes in between is handled
// when the destructor lets it through. keepUntilExit leaves them held for the rest of the process, where
// they are never handled.
class Deferral {
 public:
  Deferral();
  ~Deferral();
  Deferral(const Deferral&) = delete;
  Deferral& operator=(const Deferral&) = delete;

  void keepUntilExit() { kept = true; }

 private:
  sigset_t previous;
  bool kept;
};

}  // namespace RunSignals
