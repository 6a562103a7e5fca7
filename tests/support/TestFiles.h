#pragma once

#include <string>

namespace PelvaneTest {

// A fresh directory for the running test, named after its suite and test so that parallel runs never
// share one; emptied when first asked for and removed when the test ends.
std::string tempDir();
// A path inside tempDir().
std::string tempPath(const std::string& name);
// The whole file, or "" when it cannot be read.
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& content);
bool fileExists(const std::string& path);
// Puts at path a regular file, or a link to one, that this process cannot open for reading: the file with
// no rights at all, or, for a user who reads any file (CI runs as root), a link to a write-only file of the
// system. False, with the reason, when neither can be had here.
bool makeUnreadableFile(const std::string& path, std::string& reason);

// Runs a test in its own temporary directory, for the files named relative to the working directory, and
// goes back when it ends.
class InTempDir {
 public:
  InTempDir();
  ~InTempDir();
  InTempDir(const InTempDir&) = delete;
  InTempDir& operator=(const InTempDir&) = delete;

 private:
  std::string previous;
};

// Points the global logger at a log file of the running test with the given threshold, and takes the
// target away again afterwards.
class LogCapture {
 public:
  explicit LogCapture(int minSeverity = 1);
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::string& path() const { return logPath; }
  std::string text() const;
  // Number of records written so far.
  int count() const;
  // Forgets what was logged so far.
  void clear();

 private:
  std::string logPath;
  int previousSeverity;
};

}  // namespace PelvaneTest
