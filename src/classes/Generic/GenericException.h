/*
 * Defines the family of exceptions that the program throws and the severity codes they carry.
 * Handlers work through the virtual interface of GenericException, while the derived types let
 * them select a kind of failure by its class. The derived constructors pass their arguments on to
 * the base, which owns the whole state. An exception is complete after construction; caughtAt may
 * later overwrite it with the content of another one and log it.
 */
#pragma once

#include <ostream>
#include <string>

#include "classes/Generic/DateTime/DateTime.h"

namespace Generic {

// Severity codes shared by exceptions and log records.
constexpr int SEVERITY_SUCCESS = 0;
constexpr int SEVERITY_INFO = 1;
constexpr int SEVERITY_WARNING = 2;
constexpr int SEVERITY_ERROR = 3;
constexpr int SEVERITY_FATAL = 4;

// "INFO", "WARNING", "ERROR", "FATAL"; any other code prints as "SUCCESS".
const char* severityName(int severity);

// Root of every exception of the system; deliberately not derived from std::exception.
class GenericException {
 public:
  // With no standard base class, a handler for std::exception does not catch these objects; one
  // for GenericException is needed.
  GenericException();
  GenericException(const std::string& subsystem, const std::string& errNum, int severity,
                   const std::string& description, const std::string& action);
  // Throwing an object copies or moves it, so the class must stay copyable. Catch by reference: a
  // handler that takes GenericException by value slices off the derived type, and with it
  // AssertException's print.
  GenericException(const GenericException& other) = default;
  GenericException& operator=(const GenericException& other) = default;
  // Virtual, so that a derived exception can be destroyed through a base pointer.
  virtual ~GenericException();

  virtual std::string getTimeStamp() const;
  // The text getters return references into this object: they are valid only as long as it lives,
  // and caughtAt changes what they show.
  virtual const std::string& getSubsystem() const;
  virtual const std::string& getErrNum() const;
  virtual int getSeverity() const;
  virtual const std::string& getDescription() const;
  virtual const std::string& getAction() const;
  // Gives the same text as getDescription, not the full line that print writes.
  virtual const std::string& getMessage() const;
  // Returns the stream it was given, so that further output can be chained.
  virtual std::ostream& print(std::ostream& out) const;
  // Rewrites this exception from another one and logs the result.
  virtual void caughtAt(const GenericException& other, const std::string& message, const std::string& location);

 private:
  // Not a constructor argument; caughtAt sets it to the current time.
  DateTime creationTime;
  std::string subsystem;
  std::string errNum;
  // Stored as given, without a range check.
  int severity;
  std::string description;
  std::string action;
};

// Groups the file failures: a handler for this type also takes the four classes derived from it.
// It can be thrown itself when none of them fits.
class FileException : public GenericException {
 public:
  FileException(const std::string& subsystem, const std::string& errNum, int severity,
                const std::string& description, const std::string& action);
};

// A handler for this type must stand before one for FileException, otherwise the more general one
// takes the exception first. The same holds for its three siblings.
class FileOpenException : public FileException {
 public:
  FileOpenException(const std::string& subsystem, const std::string& errNum, int severity,
                    const std::string& description, const std::string& action);
};

class FileReadException : public FileException {
 public:
  FileReadException(const std::string& subsystem, const std::string& errNum, int severity,
                    const std::string& description, const std::string& action);
};

class FileWriteException : public FileException {
 public:
  FileWriteException(const std::string& subsystem, const std::string& errNum, int severity,
                     const std::string& description, const std::string& action);
};

class FileAccessException : public FileException {
 public:
  FileAccessException(const std::string& subsystem, const std::string& errNum, int severity,
                      const std::string& description, const std::string& action);
};

// A violated invariant: severity FATAL, the assertion text as description, nothing else.
class AssertException : public GenericException {
 public:
  explicit AssertException(const std::string& message);
  // Writes the description alone, without separators or severity name.
  std::ostream& print(std::ostream& out) const override;
};

// Severity is always ERROR and the action is empty after construction.
class TimeRangeException : public GenericException {
 public:
  TimeRangeException(const std::string& subsystem, const std::string& errNum, const std::string& description);
};

class OutOfRangeException : public GenericException {
 public:
  OutOfRangeException(const std::string& subsystem, const std::string& errNum, const std::string& description,
                      const std::string& action);
};

// Severity is fixed to ERROR. raiseInvalidL1File builds this type from a table row.
class InvalidL1FileException : public GenericException {
 public:
  InvalidL1FileException(const std::string& subsystem, const std::string& errNum, const std::string& description,
                         const std::string& action);
};

class IntegrationTimeException : public GenericException {
 public:
  IntegrationTimeException(const std::string& subsystem, const std::string& errNum, const std::string& description,
                           const std::string& action);
  // For callers that need a severity other than the ERROR set by the shorter form.
  IntegrationTimeException(const std::string& subsystem, const std::string& errNum, int severity,
                           const std::string& description, const std::string& action);
};

// Constructed as FATAL, like DebugException and LoggingException below.
class SystemAccessException : public GenericException {
 public:
  SystemAccessException(const std::string& subsystem, const std::string& errNum, const std::string& description,
                        const std::string& action);
};

class DebugException : public GenericException {
 public:
  DebugException(const std::string& subsystem, const std::string& errNum, const std::string& description,
                 const std::string& action);
};

class LoggingException : public GenericException {
 public:
  LoggingException(const std::string& subsystem, const std::string& errNum, const std::string& description,
                   const std::string& action);
};

// Throws InvalidL1FileException for a row of a unit's table of error sites: the row's raise line, its
// description with detail and descriptionEnd after it, its action. Nothing is logged.
[[noreturn]] void raiseInvalidL1File(const UnitName& unit, const ErrorSite& site, const std::string& detail);

}  // namespace Generic

namespace InputData {

// Lives in another namespace but derives from the same root, so a handler for
// Generic::GenericException catches it too. The shorter constructor sets ERROR, the longer one
// takes the caller's severity.
class ObservationException : public Generic::GenericException {
 public:
  ObservationException(const std::string& subsystem, const std::string& errNum, const std::string& description,
                       const std::string& action);
  ObservationException(const std::string& subsystem, const std::string& errNum, int severity,
                       const std::string& description, const std::string& action);
};

}  // namespace InputData
