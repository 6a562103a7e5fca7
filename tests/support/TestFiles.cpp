#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "classes/Generic/Log/Logger.h"

namespace PelvaneTest {

std::string tempDir() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "no-test";
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  static std::string prepared;
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "pelvane-tests" / name;
  if (prepared != name) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    prepared = name;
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

LogCapture::LogCapture(int minSeverity) : logPath(tempPath("test.log")) {
  std::filesystem::remove(logPath);
  Generic::Logger& logger = Generic::globalLogger();
  previousSeverity = logger.minSeverity;
  logger.setLogFile(logPath);
  logger.minSeverity = minSeverity;
}

LogCapture::~LogCapture() {
  Generic::Logger& logger = Generic::globalLogger();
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
