#pragma once

#include <string>

namespace Generic {

// Identity of the writing process, shared by the logger and the debug files.
class LogBasis {
 public:
  LogBasis();
  explicit LogBasis(const std::string& subsystem);

  // Host name and process id; a failed process-id query goes to standard error and keeps -1.
  void init();

  const std::string& getHostName() const { return hostName; }
  int getProcessId() const { return processId; }
  const std::string& getSubsystem() const { return subsystem; }
  const std::string& getFileName() const { return fileName; }

 protected:
  std::string hostName;
  int processId;
  std::string subsystem;
  std::string fileName;
};

}  // namespace Generic
