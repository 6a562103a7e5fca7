#pragma once

#include <exception>
#include <ostream>
#include <set>
#include <string>

#include "classes/Generic/Log/LogBasis.h"

namespace Generic {

class GenericException;
struct ErrorSite;

// Writes XML-like records, one at a time, opening and closing the log file for each; each record is built
// in memory and reaches its target in one write. A record that cannot be written whole is a lost log: the
// call throws LoggingException, and a record that went out in part is cut off the file again.
class Logger : public LogBasis {
 public:
  Logger();

  void setLogFile(const std::string& name);
  void setStream(std::ostream* target);

  // Both forms return true when they return at all; the string form ends each text at its first NUL.
  bool log(const char* subsystem, const char* errNum, int severity, const char* description, const char* action);
  bool log(const std::string& subsystem, const std::string& errNum, int severity, const std::string& description,
           const std::string& action);
  bool logException(const GenericException& exception);
  bool logMessage(const std::string& description, int severity);

  const std::string& getErrNum() const { return errNum; }
  int getSeverity() const { return severity; }
  const std::string& getDescription() const { return description; }
  const std::string& getAction() const { return action; }
  // The failure of the first record lost since the target was set (its file could not be opened, or the
  // record not written), null when none was: for a caller that must end with it even where a handler in
  // between has turned the failure into another or let it pass.
  std::exception_ptr getFirstLoss() const { return firstLoss; }

  // Records with a lower severity are dropped; callers may set it directly.
  int minSeverity;
  // When not empty, only records whose subsystem contains one of these texts are written.
  std::set<std::string> subsystemFilter;

 private:
  // Says why on standard error, keeps the first loss and throws.
  [[noreturn]] void lose(const ErrorSite& site, const std::string& text);

  std::string errNum;
  int severity;
  std::string description;
  std::string action;
  std::ostream* stream;
  std::exception_ptr firstLoss;
};

// The process-wide logger: built during start-up, before main runs, and never destroyed, so that it still
// serves whatever logs while the process ends.
extern Logger& globalLogger;

// False while the global logger is still being built (its process-id query may fail then).
bool globalLoggerReady();

}  // namespace Generic
