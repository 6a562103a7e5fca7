#include "utilities/SysDep/SysDep.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

#include "classes/Generic/GenericException.h"
#include "classes/Generic/Log/Logger.h"
#include "utilities/General/Util.h"

namespace {
const char* const LOGGER_NAME = "utilities.SysDep";
const char* const REVISION = "$Revision: 8148 $_";
const char* const SOURCE_PATH = "src/utilities/SysDep/SysDep";

// Every failure is a SystemAccessException (FATAL), logged and raised at one line. A description is the
// text before the subject (a file, directory or program name), the subject and the text after it.
using Generic::ErrorSite;
using Generic::SEVERITY_FATAL;
const ErrorSite NO_PROCESS_ID{96, 96, SEVERITY_FATAL, "Process Id could not be determined!", "Check OS environment."};
const ErrorSite NO_MODIFICATION_TIME{131, 131, SEVERITY_FATAL, "Modification time could not be determined!",
                                     "Check file name."};
const ErrorSite NO_DIRECTORY{236, 236, SEVERITY_FATAL, "Directory ", "", " does not exist or is invalid"};
const ErrorSite NOT_EXECUTABLE{318, 318, SEVERITY_FATAL, "", "Check command name.", " is no executable file!"};
// Ours: exec failed although the file looked executable (bad interpreter, wrong format, ...).
const ErrorSite CANNOT_START{347, 347, SEVERITY_FATAL, "", "Check command name.", " could not be started: "};

using Generic::AssertSite;
const AssertSite UNCLOSED_QUOTE{291, "!s.get(buf, 255, q).fail() && s.get(q)"};
const AssertSite NO_WORDS{300, "n_args > 0"};

// A directory name given to the scan is shorter than this.
constexpr std::size_t MAX_DIRECTORY_NAME = 260;
// Exit status of a child whose exec failed.
constexpr int EXEC_FAILED = 127;

// The pattern of the listing in progress, read by patternFilter.
std::string listingPattern;

std::string describe(const ErrorSite& site, const std::string& subject, const std::string& detail = "") {
  return site.description + subject + site.descriptionEnd + detail;
}

// Build, log, throw.
[[noreturn]] void raiseSystemAccess(const ErrorSite& site, const std::string& description) {
  Generic::SystemAccessException e(LOGGER_NAME, Generic::errorNumber(REVISION, SOURCE_PATH, site.raiseLine),
                                   description, site.action);
  Generic::globalLogger.logException(e);
  throw e;
}

// Frees what scanDirectory hands over, also when copying the names throws.
struct ScannedNames {
  char** names = nullptr;
  int count = 0;
  ~ScannedNames() {
    for (int i = 0; i < count; ++i) std::free(names[i]);
    std::free(names);
  }
};

bool isQuote(char c) { return c == '\'' || c == '"'; }

// Words at white space; a word that opens a quote runs on to the next quote of the same kind, blanks
// included, and keeps its quotes. A word that already ends with its opening quote is complete.
std::vector<std::string> splitWords(const std::string& commandLine) {
  std::istringstream s(commandLine);
  std::vector<std::string> words;
  std::string word;
  while (s >> word) {
    const char q = word[0];
    if (isQuote(q) && !(word.size() >= 2 && word.back() == q)) {
      std::string rest;
      std::getline(s, rest, q);
      // eof: the text ended before the closing quote.
      if (s.fail() || s.eof()) Generic::raiseAssertion(SOURCE_PATH, UNCLOSED_QUOTE.line, UNCLOSED_QUOTE.expression);
      word += rest;
      word += q;
    }
    words.push_back(word);
  }
  return words;
}

// Without a command interpreter nobody else removes the quotes.
std::string unquoted(const std::string& word) {
  if (word.size() >= 2 && isQuote(word[0]) && word.back() == word[0]) return word.substr(1, word.size() - 2);
  return word;
}

bool isExecutableFile(const std::string& path) {
  struct stat status;
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && (status.st_mode & S_IXUSR) != 0;
}

void waitFor(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

// Forks and execs; the child reports a failed exec through a close-on-exec pipe and ends with 127,
// so that the parent knows before returning whether the program runs.
pid_t startProgram(std::vector<std::string>& args, const std::string& word) {
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(&arg[0]);
  argv.push_back(nullptr);

  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) {
    const int error = errno;
    raiseSystemAccess(CANNOT_START, describe(CANNOT_START, word, std::strerror(error)));
  }
  ::fcntl(pipeEnds[0], F_SETFD, FD_CLOEXEC);
  ::fcntl(pipeEnds[1], F_SETFD, FD_CLOEXEC);

  const pid_t pid = ::fork();
  if (pid < 0) {
    const int error = errno;
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    raiseSystemAccess(CANNOT_START, describe(CANNOT_START, word, std::strerror(error)));
  }
  if (pid == 0) {
    // Only async-signal-safe calls from here on.
    ::close(pipeEnds[0]);
    ::execv(argv[0], argv.data());
    const int error = errno;
    const ssize_t written = ::write(pipeEnds[1], &error, sizeof error);
    (void)written;
    ::_exit(EXEC_FAILED);
  }

  ::close(pipeEnds[1]);
  int childError = 0;
  ssize_t got = 0;
  do {
    got = ::read(pipeEnds[0], &childError, sizeof childError);
  } while (got < 0 && errno == EINTR);
  ::close(pipeEnds[0]);
  if (got == static_cast<ssize_t>(sizeof childError)) {
    waitFor(pid);
    raiseSystemAccess(CANNOT_START, describe(CANNOT_START, word, std::strerror(childError)));
  }
  return pid;
}
}  // namespace

namespace SysDep {

std::string getHostName() { return "localhost"; }

int getProcessId() {
  int id = static_cast<int>(::getpid());
  if (id == -1) {
    Generic::SystemAccessException e(LOGGER_NAME, Generic::errorNumber(REVISION, SOURCE_PATH, NO_PROCESS_ID.raiseLine),
                                     NO_PROCESS_ID.description, NO_PROCESS_ID.action);
    // While the global logger is still being built it has no target: the failure then reaches
    // standard error through the caller alone.
    if (Generic::globalLoggerReady()) {
      try {
        Generic::globalLogger.logException(e);
      } catch (const Generic::LoggingException&) {
      }
    }
    throw e;
  }
  return id;
}

void sleep(int milliseconds) {
  if (milliseconds <= 0) return;
  struct timespec request;
  request.tv_sec = milliseconds / 1000;
  request.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
  struct timespec remaining;
  while (::nanosleep(&request, &remaining) != 0 && errno == EINTR) request = remaining;
}

std::int64_t getModificationTime(const char* path) {
  struct stat status;
  if (path == nullptr || ::stat(path, &status) != 0) {
    raiseSystemAccess(NO_MODIFICATION_TIME, describe(NO_MODIFICATION_TIME, ""));
  }
  return static_cast<std::int64_t>(status.st_mtime);
}

std::vector<std::string> listDirectory(const std::string& directory, const std::string& pattern) {
  listingPattern = pattern;
  ScannedNames scanned;
  scanned.count = scanDirectory(directory.c_str(), patternFilter, compareNames, &scanned.names);
  if (scanned.count < 0) {
    scanned.count = 0;
    raiseSystemAccess(NO_DIRECTORY, describe(NO_DIRECTORY, directory));
  }
  return std::vector<std::string>(scanned.names, scanned.names + scanned.count);
}

int scanDirectory(const char* directory, NameFilter filter, NameComparator compare, char*** names) {
  if (names == nullptr) return -1;
  *names = nullptr;
  if (directory == nullptr || std::strlen(directory) >= MAX_DIRECTORY_NAME) return -1;
  DIR* dir = ::opendir(directory);
  if (dir == nullptr) return -1;

  std::size_t room = 2;
  std::size_t count = 0;
  char** list = static_cast<char**>(std::malloc(room * sizeof(char*)));
  bool failed = list == nullptr;
  while (!failed) {
    errno = 0;
    const struct dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      failed = errno != 0;
      break;
    }
    if (filter != nullptr && filter(entry->d_name) == 0) continue;
    if (count == room) {
      char** larger = static_cast<char**>(std::realloc(list, 2 * room * sizeof(char*)));
      if (larger == nullptr) {
        failed = true;
        break;
      }
      list = larger;
      room *= 2;
    }
    list[count] = ::strdup(entry->d_name);
    if (list[count] == nullptr) {
      failed = true;
      break;
    }
    ++count;
  }
  ::closedir(dir);

  if (failed) {
    for (std::size_t i = 0; i < count; ++i) std::free(list[i]);
    std::free(list);
    return -1;
  }
  if (compare != nullptr) {
    std::sort(list, list + count, [compare](const char* a, const char* b) { return compare(a, b) < 0; });
  }
  *names = list;
  return static_cast<int>(count);
}

int matchPattern(const char* pattern, const char* name, int flags) {
  // The C library would take further bits (leading directories, case folding) that are not ours.
  if (flags < 0 || flags > 7) {
    errno = EINVAL;
    return -1;
  }
  return ::fnmatch(pattern, name, flags) == 0 ? 0 : 1;
}

int patternFilter(const char* name) { return matchPattern(listingPattern.c_str(), name, 0) == 0 ? 1 : 0; }

int compareNames(const char* first, const char* second) { return std::strcoll(first, second); }

int execute(const std::string& commandLine, std::uint16_t wait) {
  std::vector<std::string> words = splitWords(commandLine);
  if (words.empty()) Generic::raiseAssertion(SOURCE_PATH, NO_WORDS.line, NO_WORDS.expression);
  bool background = false;
  if (words.back() == "&") {
    words.pop_back();
    background = true;
  }
  // A lone "&" leaves no program either.
  if (words.empty()) Generic::raiseAssertion(SOURCE_PATH, NO_WORDS.line, NO_WORDS.expression);

  std::vector<std::string> args;
  for (const std::string& word : words) args.push_back(unquoted(word));
  if (!isExecutableFile(args[0])) {
    raiseSystemAccess(NOT_EXECUTABLE, describe(NOT_EXECUTABLE, words[0]));
  }

  const pid_t pid = startProgram(args, words[0]);
  int result = 0;
  if (background) {
    result = static_cast<int>(pid);
  } else {
    // Its exit status is not looked at.
    waitFor(pid);
  }
  sleep(static_cast<int>(wait) * 1000);
  return result;
}

bool isRunning(int processId, const std::string& name) {
  std::ifstream in("/proc/" + toString(processId) + "/cmdline", std::ios::binary);
  if (!in) return false;
  // The program path it was started with ends at the first NUL.
  std::string program;
  if (!std::getline(in, program, '\0')) return false;
  const std::size_t slash = program.rfind('/');
  if (slash != std::string::npos) program.erase(0, slash + 1);
  return program == name;
}

}  // namespace SysDep
