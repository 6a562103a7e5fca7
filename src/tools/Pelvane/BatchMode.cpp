#include "tools/Pelvane/BatchMode.h"

#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/Pelvane/CommandLine.h"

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

void reportNotStarted(std::ostream& out, unsigned long lineNumber, int error) {
  out << NOT_STARTED_START << lineNumber << NOT_STARTED_END << std::strerror(error) << std::endl;
}

// Starts one run and waits for its end. The exec failure comes back through a pipe that closes itself on
// a successful exec.
void runLine(const char* programName, const std::vector<std::string>& words, unsigned long lineNumber,
             std::ostream& out) {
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
  const pid_t child = fork();
  if (child < 0) {
    const int error = errno;
    close(report[0]);
    close(report[1]);
    reportNotStarted(out, lineNumber, error);
    return;
  }
  if (child == 0) {
    close(report[0]);
    execv(SELF, argv.data());
    const int error = errno;
    ssize_t written = write(report[1], &error, sizeof error);
    static_cast<void>(written);
    _exit(127);
  }
  close(report[1]);
  int execError = 0;
  ssize_t got = 0;
  do {
    got = read(report[0], &execError, sizeof execError);
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (got == static_cast<ssize_t>(sizeof execError)) reportNotStarted(out, lineNumber, execError);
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
  // "e": close-on-exec, so that the runs do not inherit it.
  std::FILE* file = std::fopen(fileName.c_str(), "re");
  if (file == nullptr) {
    out << CANNOT_OPEN << fileName << ": " << std::strerror(errno) << '\n';
    return EXIT_USAGE;
  }
  char* buffer = nullptr;
  std::size_t capacity = 0;
  unsigned long lineNumber = 0;
  for (ssize_t length; (length = getline(&buffer, &capacity, file)) >= 0;) {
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
    runLine(programName, words, lineNumber, out);
  }
  // A directory opens but cannot be read; that is no success either.
  const int readError = errno;
  const bool failed = std::ferror(file) != 0;
  std::free(buffer);
  std::fclose(file);
  if (failed) {
    out << CANNOT_READ << fileName << ": " << std::strerror(readError) << '\n';
    return EXIT_USAGE;
  }
  return EXIT_BATCH;
}
