#include "classes/Generic/Log/Logger.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <sstream>

#include "classes/Generic/DateTime/DateTime.h"
#include "classes/Generic/GenericException.h"
#include "utilities/General/Util.h"

namespace Generic {

namespace {
const char* const LOGGER_NAME = "Generic.Log.Logger";
const char* const REVISION = "$Revision: 7918 $_";
const char* const SOURCE_PATH = "src/classes/Generic/Log/Logger";

// The logger's own failures are thrown only: there is nowhere to log them.
const ErrorSite NO_TARGET{0, 168, SEVERITY_FATAL, "Logging error: no log stream defined!", "Change program!"};
const ErrorSite CANNOT_OPEN{0, 190, SEVERITY_FATAL, "Cannot open log file ", "Check disk space."};
// Our own: a record that did not reach its target whole. The file name and the system's reason follow the
// file's description.
const ErrorSite CANNOT_WRITE{0, 194, SEVERITY_FATAL, "Cannot write log file ", "Check disk space."};
const ErrorSite STREAM_FAILED{0, 198, SEVERITY_FATAL, "Cannot write log stream", "Check disk space."};

bool loggerReady = false;

// The whole record as one text, so that it reaches the file in one append: records of runs that share a
// log file cannot interleave inside a record.
std::string recordText(const LogBasis& basis, const std::string& errNum, int severity, const std::string& description,
                       const std::string& action, const DateTime& now) {
  std::ostringstream out;
  out << "<log host=\"" << basis.getHostName() << "\" pid=\"" << basis.getProcessId()
      << "\" system=\"LEVEL_1B_TO_2\" subsystem=\"" << basis.getSubsystem() << "\" errnum=\"" << errNum << "\">\n";
  out << "  <severity>" << severityName(severity) << "</severity>\n";
  out << "  <date>" << now.getDateString() << ", " << now.getTimeString() << "</date>\n";
  out << "  <description>" << description << "</description>\n";
  out << "  <action>" << action << "</action>\n";
  out << "</log>\n";
  return out.str();
}

// The log file for one record, closed when the record is done, or when building it throws.
class OpenLog {
 public:
  OpenLog() : fd(-1) {}
  ~OpenLog() {
    if (fd >= 0) ::close(fd);
  }
  OpenLog(const OpenLog&) = delete;
  OpenLog& operator=(const OpenLog&) = delete;

  // Appending, created when missing; false when the file cannot be opened.
  bool open(const std::string& name) {
    fd = ::open(name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    return fd >= 0;
  }

  // Appends the record, retrying interrupted and short writes; 0, or the system's error number. A record
  // that went out only in part is cut off again, so that the next record does not follow a torn one.
  int append(const std::string& record) {
    struct stat before;
    const bool regular = fstat(fd, &before) == 0 && S_ISREG(before.st_mode);
    std::size_t written = 0;
    while (written < record.size()) {
      const ssize_t n = ::write(fd, record.data() + written, record.size() - written);
      if (n > 0) {
        written += static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      // A write of nothing without an error would only repeat itself.
      const int error = n < 0 ? errno : EIO;
      if (written > 0 && regular) cutBack(before.st_size, written);
      return error;
    }
    return 0;
  }

  // 0, or the system's error number. An interrupted close has closed the file all the same on this system.
  int close() {
    const int result = ::close(fd);
    fd = -1;
    return result == 0 || errno == EINTR ? 0 : errno;
  }

 private:
  // Only while the file still ends with our own bytes: once another writer has appended after them, a cut
  // would take its record too, and the torn record stays (as it does when the cut fails).
  bool cutBack(off_t sizeBefore, std::size_t written) {
    struct stat after;
    return fstat(fd, &after) == 0 && after.st_size == sizeBefore + static_cast<off_t>(written) &&
           ftruncate(fd, sizeBefore) == 0;
  }

  int fd;
};
}  // namespace

Logger::Logger() : minSeverity(SEVERITY_ERROR), severity(0), stream(nullptr) {}

void Logger::setLogFile(const std::string& name) {
  fileName = name;
  firstLoss = nullptr;
}

void Logger::setStream(std::ostream* target) {
  stream = target;
  firstLoss = nullptr;
}

bool Logger::log(const char* subsystem_, const char* errNum_, int severity_, const char* description_,
                 const char* action_) {
  if (fileName.empty() && stream == nullptr) {
    std::cerr << NO_TARGET.description << std::endl;
    throw LoggingException(LOGGER_NAME, errorNumber(REVISION, SOURCE_PATH, NO_TARGET.raiseLine), NO_TARGET.description,
                           NO_TARGET.action);
  }
  subsystem = subsystem_;
  errNum = errNum_;
  severity = severity_;
  description = description_;
  action = action_;

  OpenLog file;
  if (stream == nullptr) {
    // Opened before the threshold is looked at: a dropped record still creates the file.
    if (!file.open(fileName)) lose(CANNOT_OPEN, CANNOT_OPEN.description + fileName);
  }
  DateTime now;
  bool wanted = severity >= minSeverity;
  if (wanted && !subsystemFilter.empty()) {
    wanted = false;
    for (const std::string& entry : subsystemFilter) {
      if (subsystem.find(entry) != std::string::npos) {
        wanted = true;
        break;
      }
    }
  }
  if (stream != nullptr) {
    if (!wanted) return true;
    const std::string record = recordText(*this, errNum, severity, description, action, now);
    stream->write(record.data(), static_cast<std::streamsize>(record.size()));
    stream->flush();
    if (!*stream) lose(STREAM_FAILED, STREAM_FAILED.description);
    return true;
  }
  int error = 0;
  if (wanted) error = file.append(recordText(*this, errNum, severity, description, action, now));
  // A full device may show only when the file is closed.
  const int closeError = file.close();
  if (error == 0) error = closeError;
  if (error != 0) {
    lose(CANNOT_WRITE, CANNOT_WRITE.description + fileName + ": " + std::strerror(error));
  }
  return true;
}

void Logger::lose(const ErrorSite& site, const std::string& text) {
  std::cerr << "Logging error: " << text << std::endl;
  const LoggingException lost(LOGGER_NAME, errorNumber(REVISION, SOURCE_PATH, site.raiseLine), text, site.action);
  if (!firstLoss) firstLoss = std::make_exception_ptr(lost);
  throw lost;
}

bool Logger::log(const std::string& subsystem_, const std::string& errNum_, int severity_,
                 const std::string& description_, const std::string& action_) {
  return log(subsystem_.c_str(), errNum_.c_str(), severity_, description_.c_str(), action_.c_str());
}

bool Logger::logException(const GenericException& exception) {
  return log(exception.getSubsystem(), exception.getErrNum(), exception.getSeverity(), exception.getDescription(),
             exception.getAction());
}

bool Logger::logMessage(const std::string& description_, int severity_) {
  return log(",", ",", severity_, description_, "");
}

namespace {

Logger& buildGlobalLogger() {
  static Logger* const instance = new Logger();
  loggerReady = true;
  return *instance;
}

}  // namespace

Logger& globalLogger = buildGlobalLogger();

bool globalLoggerReady() { return loggerReady; }

}  // namespace Generic
