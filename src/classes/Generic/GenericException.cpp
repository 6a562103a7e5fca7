/*
 * Carries an error from the place where it is raised to the place where it is printed or logged.
 * The base class stores the descriptive texts, a severity and a time; the derived classes add no
 * data and differ in their type, in whether the severity is fixed or left to the caller, and in
 * AssertException's shorter print. Constructing an exception writes no log entry: caughtAt does
 * that, after it has merged a caught exception into the current one and passed the result to
 * globalLogger.
 */
#include "classes/Generic/GenericException.h"

#include "classes/Generic/Log/Logger.h"

namespace Generic {

// The results are string literals, valid for the whole run and not to be freed. SEVERITY_SUCCESS
// has no case of its own: 0 reaches the default branch just as -1 or 7 does.
const char* severityName(int severity) {
  switch (severity) {
    case SEVERITY_INFO:
      return "INFO";
    case SEVERITY_WARNING:
      return "WARNING";
    case SEVERITY_ERROR:
      return "ERROR";
    case SEVERITY_FATAL:
      return "FATAL";
    default:
      return "SUCCESS";
  }
}

// The texts start empty and the severity is already valid, so such an object can be printed as it
// is or filled later through caughtAt.
GenericException::GenericException() : severity(SEVERITY_ERROR) {}

GenericException::GenericException(const std::string& subsystem_, const std::string& errNum_, int severity_,
                                   const std::string& description_, const std::string& action_)
    : subsystem(subsystem_), errNum(errNum_), severity(severity_), description(description_), action(action_) {}

GenericException::~GenericException() = default;

// Once caughtAt has run, this is the time of that call, not the time of the original error.
std::string GenericException::getTimeStamp() const {
  return creationTime.getDateString() + " " + creationTime.getTimeString();
}

const std::string& GenericException::getSubsystem() const { return subsystem; }
const std::string& GenericException::getErrNum() const { return errNum; }
int GenericException::getSeverity() const { return severity; }
const std::string& GenericException::getDescription() const { return description; }
const std::string& GenericException::getAction() const { return action; }
const std::string& GenericException::getMessage() const { return description; }

// Reads the fields directly, so overriding a getter does not change this output. Empty fields keep
// their separators: subsystem "A", number "7", severity 3, description "bad" and an empty action
// give "A ~ 7 ~ ERROR ~ bad ~ ".
std::ostream& GenericException::print(std::ostream& out) const {
  out << subsystem << " ~ " << errNum << " ~ " << severityName(severity) << " ~ " << description << " ~ " << action
      << std::endl;
  return out;
}

// Subsystem, number, severity and action come from the other exception unchanged; only the
// description grows. Message "Read failed", location "load" and description "bad" give "Read
// failed caught at: load => bad" and a line break. Repeated at each level, this builds a chain
// with the outermost place first and one more line break at the end per level. The type of this
// object stays what it was.
void GenericException::caughtAt(const GenericException& other, const std::string& message,
                                const std::string& location) {
  creationTime.setToNow();
  subsystem = other.getSubsystem();
  errNum = other.getErrNum();
  severity = other.getSeverity();
  action = other.getAction();
  description = message + " caught at: " + location + " => " + other.getDescription() + "\n";
  // Must come last: the logger is given this object itself and has to find the merged fields in
  // it.
  globalLogger.logException(*this);
}

// The file exceptions fix no severity; the caller's value passes through each level to the base.
FileException::FileException(const std::string& s, const std::string& e, int sev, const std::string& d,
                             const std::string& a)
    : GenericException(s, e, sev, d, a) {}
FileOpenException::FileOpenException(const std::string& s, const std::string& e, int sev, const std::string& d,
                                     const std::string& a)
    : FileException(s, e, sev, d, a) {}
FileReadException::FileReadException(const std::string& s, const std::string& e, int sev, const std::string& d,
                                     const std::string& a)
    : FileException(s, e, sev, d, a) {}
FileWriteException::FileWriteException(const std::string& s, const std::string& e, int sev, const std::string& d,
                                       const std::string& a)
    : FileException(s, e, sev, d, a) {}
FileAccessException::FileAccessException(const std::string& s, const std::string& e, int sev,
                                         const std::string& d, const std::string& a)
    : FileException(s, e, sev, d, a) {}

AssertException::AssertException(const std::string& message) : GenericException("", "", SEVERITY_FATAL, message, "") {}

// The base format would surround the text with empty fields, since subsystem, number and action
// are never set by the constructor.
std::ostream& AssertException::print(std::ostream& out) const {
  out << getDescription() << std::endl;
  return out;
}

// There is no action parameter, so the base gets an empty one and the printed line ends after the
// last separator.
TimeRangeException::TimeRangeException(const std::string& s, const std::string& e, const std::string& d)
    : GenericException(s, e, SEVERITY_ERROR, d, "") {}
OutOfRangeException::OutOfRangeException(const std::string& s, const std::string& e, const std::string& d,
                                         const std::string& a)
    : GenericException(s, e, SEVERITY_ERROR, d, a) {}
InvalidL1FileException::InvalidL1FileException(const std::string& s, const std::string& e, const std::string& d,
                                               const std::string& a)
    : GenericException(s, e, SEVERITY_ERROR, d, a) {}
IntegrationTimeException::IntegrationTimeException(const std::string& s, const std::string& e,
                                                   const std::string& d, const std::string& a)
    : GenericException(s, e, SEVERITY_ERROR, d, a) {}
// The fifth argument selects this form, which lets the caller replace the default ERROR.
IntegrationTimeException::IntegrationTimeException(const std::string& s, const std::string& e, int v,
                                                   const std::string& d, const std::string& a)
    : GenericException(s, e, v, d, a) {}
// Here and in the next two classes FATAL is fixed, so a caller cannot choose a milder severity.
SystemAccessException::SystemAccessException(const std::string& s, const std::string& e, const std::string& d,
                                             const std::string& a)
    : GenericException(s, e, SEVERITY_FATAL, d, a) {}
DebugException::DebugException(const std::string& s, const std::string& e, const std::string& d,
                               const std::string& a)
    : GenericException(s, e, SEVERITY_FATAL, d, a) {}
LoggingException::LoggingException(const std::string& s, const std::string& e, const std::string& d,
                                   const std::string& a)
    : GenericException(s, e, SEVERITY_FATAL, d, a) {}

// The detail goes between the two fixed parts of the row: "Bad count ", "7" and " in header"
// become "Bad count 7 in header". The error number is derived from the unit and the row's raise
// line, not from the position of this throw.
void raiseInvalidL1File(const UnitName& unit, const ErrorSite& site, const std::string& detail) {
  throw InvalidL1FileException(unit.loggerName, errorNumber(unit, site.raiseLine),
                               site.description + detail + site.descriptionEnd, site.action);
}

}  // namespace Generic

namespace InputData {
ObservationException::ObservationException(const std::string& s, const std::string& e, const std::string& d,
                                           const std::string& a)
    : Generic::GenericException(s, e, Generic::SEVERITY_ERROR, d, a) {}
ObservationException::ObservationException(const std::string& s, const std::string& e, int v,
                                           const std::string& d, const std::string& a)
    : Generic::GenericException(s, e, v, d, a) {}
}  // namespace InputData
