#include "tools/Pelvane/BatchMode.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/Pelvane/CommandLine.h"
#include "tools/Pelvane/RunSignals.h"

namespace {
// The running program itself; a bare name could find another program in the working directory.
const char* const SELF = "/proc/self/exe";

const char* const CANNOT_OPEN = "ERROR: Cannot open batch file ";
const char* const CANNOT_READ = "ERROR: Cannot read batch file ";
const char* const RECURSIVE_LINE_START = "ERROR: Line ";
const char* const RECURSIVE_LINE_END = " of the batch file is not run, because it asks for batch mode again: ";
const char* const NOT_STARTED_START = "ERROR: Cannot start the run of line ";
const char* const NOT_STARTED_END = " of the batch file: ";

const char* const BATCH_NAME = "batchfile";      // "batch" and every prefix are prefixes of it
const char* const OTHER_B_NAME = "bottomright";  // the only other long option beginning with b

bool isPrefixOf(const std::string& text, const char* reference) {
  return !text.empty() && std::strncmp(text.c_str(), reference, text.size()) == 0 &&
         text.size() <= std::strlen(reference);
}

// Blank lines hold nothing but these.
bool isBlank(const std::string& line) { return line.find_first_not_of(" \t\r\n") == std::string::npos; }

// Every word counts, also after "--": that word may be the argument of the option before it. A run gets a
// word only up to a zero byte in it, so that part is what is looked at.
bool asksForBatch(const std::vector<std::string>& words) {
  return std::any_of(words.begin(), words.end(),
                     [](const std::string& word) { return isBatchOption(std::string(word.c_str())); });
}

// The signals that end batch mode from outside. SIGPIPE is not one: batch mode writes little, and an output
// that went away is the business of the run that writes to it.
const int FORWARDED[] = {SIGINT, SIGTERM, SIGHUP};
const std::size_t FORWARDED_COUNT = sizeof FORWARDED / sizeof FORWARDED[0];

static_assert(sizeof(pid_t) <= sizeof(sig_atomic_t), "the handler reads the run's process id in one access");
// The run of the current line from its fork until it has ended; 0 otherwise. Changed only with the forwarded
// signals held back.
volatile sig_atomic_t runningChild = 0;
// The first forwarded signal that came; 0 while none did.
volatile sig_atomic_t receivedSignal = 0;

sigset_t forwardedSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int number : FORWARDED) sigaddset(&set, number);
  return set;
}

// Only async-signal-safe calls. The signal ends the run it reaches with the run's own handler, which removes
// its temporary file; batch mode ends by it once the run has ended.
void forward(int number) {
  const int savedErrno = errno;
  if (receivedSignal == 0) receivedSignal = number;
  const pid_t child = runningChild;
  if (child > 0) kill(child, number);
  errno = savedErrno;
}

// Installs forward for the forwarded signals while batch mode runs and puts the previous actions back when it
// ends. The handler has no SA_RESTART: a read of the batch file that waits, on a named pipe, ends with the
// signal instead of waiting on.
class SignalForwarding {
 public:
  SignalForwarding() {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = forward;
    action.sa_mask = forwardedSet();
    for (std::size_t i = 0; i < FORWARDED_COUNT; ++i) {
      // A signal the caller ignores stays ignored, for batch mode and its runs: a batch under nohup keeps
      // running after a hangup.
      installed[i] = sigaction(FORWARDED[i], nullptr, &previous[i]) == 0 && previous[i].sa_handler != SIG_IGN &&
                     sigaction(FORWARDED[i], &action, nullptr) == 0;
    }
  }
  ~SignalForwarding() {
    for (std::size_t i = 0; i < FORWARDED_COUNT; ++i) {
      if (installed[i]) sigaction(FORWARDED[i], &previous[i], nullptr);
    }
  }
  SignalForwarding(const SignalForwarding&) = delete;
  SignalForwarding& operator=(const SignalForwarding&) = delete;

  // In the child between fork and exec: the run installs its own handlers, and until then a signal has its
  // default action. Ignored signals stay ignored.
  void resetInChild() const {
    for (std::size_t i = 0; i < FORWARDED_COUNT; ++i) {
      if (installed[i]) signal(FORWARDED[i], SIG_DFL);
    }
  }

 private:
  struct sigaction previous[FORWARDED_COUNT];
  bool installed[FORWARDED_COUNT];
};

void reportNotStarted(std::ostream& out, unsigned long lineNumber, int error) {
  out << NOT_STARTED_START << lineNumber << NOT_STARTED_END << std::strerror(error) << std::endl;
}

// Starts one run and waits for its end, unless a forwarded signal has come. The exec failure comes back
// through a pipe that closes itself on a successful exec.
void runLine(const char* programName, const std::vector<std::string>& words, unsigned long lineNumber,
             const SignalForwarding& forwarding, std::ostream& out) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(programName));
  for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);

  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    reportNotStarted(out, lineNumber, errno);
    return;
  }
  // The child would print what is still buffered a second time.
  out.flush();
  std::fflush(stdout);
  // Held back from the last look at receivedSignal until the child is recorded: a signal in between is
  // handled once it is, and reaches the run.
  const sigset_t forwarded = forwardedSet();
  sigset_t previousMask;
  sigprocmask(SIG_BLOCK, &forwarded, &previousMask);
  if (receivedSignal != 0) {
    sigprocmask(SIG_SETMASK, &previousMask, nullptr);
    close(report[0]);
    close(report[1]);
    return;
  }
  const pid_t child = fork();
  if (child < 0) {
    const int error = errno;
    sigprocmask(SIG_SETMASK, &previousMask, nullptr);
    close(report[0]);
    close(report[1]);
    reportNotStarted(out, lineNumber, error);
    return;
  }
  if (child == 0) {
    forwarding.resetInChild();
    sigprocmask(SIG_SETMASK, &previousMask, nullptr);
    close(report[0]);
    execv(SELF, argv.data());
    const int error = errno;
    ssize_t written = write(report[1], &error, sizeof error);
    static_cast<void>(written);
    _exit(127);
  }
  runningChild = child;
  sigprocmask(SIG_SETMASK, &previousMask, nullptr);
  close(report[1]);
  int execError = 0;
  ssize_t got = 0;
  do {
    got = read(report[0], &execError, sizeof execError);
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  // Waited for without reaping it: until it is reaped, its process id cannot pass to another process that a
  // signal forwarded meanwhile would reach.
  siginfo_t ended;
  while (waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
  sigprocmask(SIG_BLOCK, &forwarded, nullptr);
  runningChild = 0;
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  sigprocmask(SIG_SETMASK, &previousMask, nullptr);
  if (got == static_cast<ssize_t>(sizeof execError)) reportNotStarted(out, lineNumber, execError);
}

int runLines(const std::string& fileName, const char* programName, const SignalForwarding& forwarding,
             std::ostream& out) {
  // "e": close-on-exec, so that the runs do not inherit it.
  std::FILE* file = std::fopen(fileName.c_str(), "re");
  if (file == nullptr) {
    // An open of a named pipe that a signal broke off is no failure of the file: batch mode ends by the signal.
    if (receivedSignal == 0) out << CANNOT_OPEN << fileName << ": " << std::strerror(errno) << '\n';
    return EXIT_USAGE;
  }
  char* buffer = nullptr;
  std::size_t capacity = 0;
  unsigned long lineNumber = 0;
  // No further line once a signal has come.
  for (ssize_t length; receivedSignal == 0 && (length = getline(&buffer, &capacity, file)) >= 0;) {
    ++lineNumber;
    std::string line(buffer, static_cast<std::size_t>(length));
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (line.empty() || line[0] == '#' || isBlank(line)) continue;
    const std::vector<std::string> words = splitBatchLine(line);
    if (asksForBatch(words)) {
      // Such a line could start an endless chain of runs.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      out << RECURSIVE_LINE_START << lineNumber << RECURSIVE_LINE_END << line << '\n';
      continue;
    }
    runLine(programName, words, lineNumber, forwarding, out);
  }
  // A directory opens but cannot be read; that is no success either.
  const int readError = errno;
  const bool failed = std::ferror(file) != 0;
  std::free(buffer);
  std::fclose(file);
  // A read that a signal broke off is no failure of the file either.
  if (failed && receivedSignal == 0) {
    out << CANNOT_READ << fileName << ": " << std::strerror(readError) << '\n';
    return EXIT_USAGE;
  }
  return EXIT_BATCH;
}
}  // namespace

std::vector<std::string> splitBatchLine(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if (c == '\\' && i + 1 < line.size() && line[i + 1] == ' ') {
      word += ' ';
      inWord = true;
      ++i;
    } else if (c == '\r' || (!quoted && (c == ' ' || c == '\t'))) {
      // A carriage return separates even inside quotes, so that Windows line ends never reach a word.
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

bool isBatchOption(const std::string& word) {
  if (word.size() < 2 || word[0] != '-') return false;
  const std::size_t start = word[1] == '-' ? 2 : 1;
  const std::size_t equals = word.find('=', start);
  const std::string name = word.substr(start, equals == std::string::npos ? std::string::npos : equals - start);
  if (isPrefixOf(name, BATCH_NAME)) return true;
  // With one dash, a word that begins no long option is the short option b with its argument attached.
  return start == 1 && !name.empty() && name[0] == 'b' && !(name.size() > 1 && isPrefixOf(name, OTHER_B_NAME));
}

int runBatchFile(const std::string& fileName, const char* programName, std::ostream& out) {
  int status = EXIT_BATCH;
  {
    const SignalForwarding forwarding;
    status = runLines(fileName, programName, forwarding, out);
  }
  // Looked at after the previous actions are back, so that no signal slips in between the look and the return.
  // What batch mode still holds for its output is lost, as without a handler: a flush could wait for good on
  // a reader that no longer reads.
  if (receivedSignal != 0) RunSignals::endBySignal(receivedSignal);
  return status;
}
