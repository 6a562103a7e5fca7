#include "classes/Generic/Log/Logger.h"

#include <fstream>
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
}  // namespace

Logger::Logger() : minSeverity(SEVERITY_ERROR), severity(0), stream(nullptr) {}

void Logger::setLogFile(const std::string& name) { fileName = name; }

void Logger::setStream(std::ostream* target) { stream = target; }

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

  std::ofstream file;
  std::ostream* target = stream;
  if (target == nullptr) {
    // Opened before the threshold is looked at: a dropped record still creates the file.
    file.open(fileName, std::ios::out | std::ios::app);
    if (!file.is_open()) {
      std::string text = std::string(CANNOT_OPEN.description) + fileName;
      std::cerr << "Logging error: " << text << std::endl;
      throw LoggingException(LOGGER_NAME, errorNumber(REVISION, SOURCE_PATH, CANNOT_OPEN.raiseLine), text,
                             CANNOT_OPEN.action);
    }
    target = &file;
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
  if (wanted) {
    const std::string record = recordText(*this, errNum, severity, description, action, now);
    target->write(record.data(), static_cast<std::streamsize>(record.size()));
    target->flush();
  }
  return true;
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
