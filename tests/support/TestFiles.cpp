#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "classes/Generic/Log/Logger.h"

namespace PelvaneTest {

namespace {
// The directory of the test that is running, or of "no-test" outside a test. The process id keeps the
// same test of two build trees, run at once, apart.
std::filesystem::path directoryOf(const ::testing::TestInfo* info) {
  std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "no-test";
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  return std::filesystem::temp_directory_path() / "pelvane-tests" / (name + "." + std::to_string(getpid()));
}

// The test whose directory has been emptied and created.
std::string prepared;

// Removes a test's directory when the test ends, so that no run leaves files behind (some tests make
// sparse files of 4 GiB).
class TempDirRemover : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo& info) override {
    std::error_code ignored;
    std::filesystem::remove_all(directoryOf(&info), ignored);
    prepared.clear();
  }
};

// Registered before any test starts; the listener list owns the remover.
[[maybe_unused]] const bool REMOVER_REGISTERED = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new TempDirRemover);
  return true;
}();
}  // namespace

std::string tempDir() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::filesystem::path dir = directoryOf(info);
  if (prepared != dir.string()) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    prepared = dir.string();
  }
  return dir.string();
}

std::string tempPath(const std::string& name) { return tempDir() + "/" + name; }

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void writeFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

bool fileExists(const std::string& path) { return std::filesystem::exists(path); }

namespace {
bool readable(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) return false;
  close(fd);
  return true;
}
}  // namespace

bool makeUnreadableFile(const std::string& path, std::string& reason) {
  writeFile(path, "unreadable\n");
  chmod(path.c_str(), 0);
  if (!readable(path)) return true;
  unlink(path.c_str());
  // Attributes that can only be written: the kernel refuses to open them for reading, whoever asks.
  for (const char* target : {"/sys/bus/platform/drivers_probe", "/sys/bus/pci/drivers_probe", "/sys/bus/cpu/uevent"}) {
    struct stat status;
    if (stat(target, &status) != 0 || !S_ISREG(status.st_mode) || readable(target)) continue;
    if (symlink(target, path.c_str()) == 0) return true;
  }
  reason = "this user reads files without rights, and no write-only system file is there to link to";
  return false;
}

InTempDir::InTempDir() : previous(std::filesystem::current_path().string()) {
  std::filesystem::current_path(tempDir());
}

InTempDir::~InTempDir() { std::filesystem::current_path(previous); }

LogCapture::LogCapture(int minSeverity) : logPath(tempPath("test.log")) {
  std::filesystem::remove(logPath);
  Generic::Logger& logger = Generic::globalLogger;
  previousSeverity = logger.minSeverity;
  logger.setLogFile(logPath);
  logger.minSeverity = minSeverity;
}

LogCapture::~LogCapture() {
  Generic::Logger& logger = Generic::globalLogger;
  logger.setLogFile("");
  logger.minSeverity = previousSeverity;
}

std::string LogCapture::text() const { return readFile(logPath); }

int LogCapture::count() const {
  std::string content = text();
  int n = 0;
  for (std::size_t pos = content.find("<log "); pos != std::string::npos; pos = content.find("<log ", pos + 1)) ++n;
  return n;
}

void LogCapture::clear() { std::filesystem::remove(logPath); }

}  // namespace PelvaneTest
