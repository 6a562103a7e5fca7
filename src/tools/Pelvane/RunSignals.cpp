#include "tools/Pelvane/RunSignals.h"

#include <limits.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace RunSignals {

namespace {
const int SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// Written only while temporaryRecorded is 0, and read by the handler only while it is 1.
char temporaryPath[PATH_MAX];
volatile sig_atomic_t temporaryRecorded = 0;

sigset_t runSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int number : SIGNALS) sigaddset(&set, number);
  return set;
}

// Only async-signal-safe calls: the signal may have stopped the run anywhere, inside the allocator included.
void endRun(int number) {
  if (temporaryRecorded != 0) unlink(temporaryPath);
  endBySignal(number);
}
}  // namespace

void endBySignal(int number) {
  signal(number, SIG_DFL);
  sigset_t self;
  sigemptyset(&self);
  sigaddset(&self, number);
  sigprocmask(SIG_UNBLOCK, &self, nullptr);
  raise(number);
  _exit(128 + number);
}

void install() {
  // A write past the file size limit then fails with "File too large", which the run reports and cleans up
  // after, instead of ending the process where it stands.
  signal(SIGXFSZ, SIG_IGN);
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = endRun;
  // One cleanup at a time: the other three wait while it runs.
  action.sa_mask = runSignals();
  for (int number : SIGNALS) {
    struct sigaction current;
    // A signal the caller ignores stays ignored: a run started under nohup keeps running after a hangup.
    if (sigaction(number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
    sigaction(number, &action, nullptr);
  }
}

bool recordTemporaryFile(const std::string& path) {
  if (path.size() >= sizeof temporaryPath) return false;
  temporaryRecorded = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  std::memcpy(temporaryPath, path.c_str(), path.size() + 1);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  temporaryRecorded = 1;
  return true;
}

void forgetTemporaryFile() { temporaryRecorded = 0; }

Deferral::Deferral() : kept(false) {
  const sigset_t set = runSignals();
  sigprocmask(SIG_BLOCK, &set, &previous);
}

Deferral::~Deferral() {
  if (!kept) sigprocmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace RunSignals
