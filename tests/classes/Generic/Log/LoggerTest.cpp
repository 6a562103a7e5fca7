#include "classes/Generic/Log/Logger.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>
#include <sstream>

#include "classes/Generic/GenericException.h"
#include "support/TestFiles.h"

using PelvaneTest::LogCapture;

namespace {
// The date line varies; everything else of a record is fixed.
std::string withoutDate(const std::string& text) {
  return std::regex_replace(text, std::regex("  <date>\\d\\d\\.\\d\\d\\.\\d{4}, \\d\\d:\\d\\d:\\d\\d\\.000000</date>\n"),
                            "  <date>D</date>\n");
}
}  // namespace

TEST(Logger, WritesOneRecordByteForByte) {
  LogCapture log(1);
  Generic::globalLogger().log("Generic.FileIO.InFile", "$Revision: 7932 $_src/classes/Generic/FileIO/InFile_120", 3,
                              "Cannot open <file> & go", "Check it.");
  std::string expected = "<log host=\"localhost\" pid=\"" + std::to_string(getpid()) +
                         "\" system=\"LEVEL_1B_TO_2\" subsystem=\"Generic.FileIO.InFile\" errnum=\"$Revision: 7932 "
                         "$_src/classes/Generic/FileIO/InFile_120\">\n"
                         "  <severity>ERROR</severity>\n"
                         "  <date>D</date>\n"
                         "  <description>Cannot open <file> & go</description>\n"
                         "  <action>Check it.</action>\n"
                         "</log>\n";
  EXPECT_EQ(expected, withoutDate(log.text()));
  EXPECT_EQ("Generic.FileIO.InFile", Generic::globalLogger().getSubsystem());
  EXPECT_EQ(3, Generic::globalLogger().getSeverity());
}

TEST(Logger, ThresholdAndFilterDecideWhatIsWritten) {
  struct Case {
    const char* name;
    int minSeverity;
    std::set<std::string> filter;
    const char* subsystem;
    int severity;
    bool written;
  };
  const Case cases[] = {
      {"below the threshold", 3, {}, "A", 2, false},
      {"at the threshold", 3, {}, "A", 3, true},
      {"severity 0 under INFO", 1, {}, "A", 0, false},
      {"INFO under INFO", 1, {}, "A", 1, true},
      {"filter matches a substring", 1, {"FileIO"}, "Generic.FileIO.InFile", 3, true},
      {"filter does not match", 1, {"FileIO"}, "Generic.Log.Logger", 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log(c.minSeverity);
    Generic::globalLogger().subsystemFilter = c.filter;
    EXPECT_TRUE(Generic::globalLogger().log(c.subsystem, "E", c.severity, "D", "A"));
    Generic::globalLogger().subsystemFilter.clear();
    // The file is opened (and so created) even when the record is dropped.
    EXPECT_TRUE(PelvaneTest::fileExists(log.path()));
    EXPECT_EQ(c.written ? 1 : 0, log.count());
    log.clear();
  }
}

TEST(Logger, LogMessageUsesCommasAndAnEmptyAction) {
  LogCapture log(1);
  Generic::globalLogger().logMessage("hello", 1);
  std::string text = withoutDate(log.text());
  EXPECT_NE(std::string::npos, text.find("subsystem=\",\" errnum=\",\">\n  <severity>INFO</severity>"));
  EXPECT_NE(std::string::npos, text.find("  <description>hello</description>\n  <action></action>\n</log>\n"));
}

TEST(Logger, RecordsFollowEachOtherWithoutGaps) {
  LogCapture log(1);
  Generic::globalLogger().log("A", "1", 1, "first", "");
  Generic::globalLogger().logException(Generic::InvalidL1FileException("B", "2", "second", "act"));
  std::string text = withoutDate(log.text());
  std::size_t split = text.find("</log>\n") + 7;
  EXPECT_NE(std::string::npos, text.find("<description>first</description>"));
  EXPECT_EQ(0u, text.compare(split, 5, "<log "));
  EXPECT_NE(std::string::npos, text.find("subsystem=\"B\" errnum=\"2\">\n  <severity>ERROR</severity>", split));
  EXPECT_EQ(2, log.count());
}

TEST(Logger, StreamTakesPrecedenceOverTheFile) {
  LogCapture log(1);
  std::ostringstream stream;
  Generic::globalLogger().setStream(&stream);
  Generic::globalLogger().log("S", "E", 2, "to the stream", "");
  Generic::globalLogger().setStream(nullptr);
  EXPECT_NE(std::string::npos, stream.str().find("<severity>WARNING</severity>"));
  EXPECT_FALSE(PelvaneTest::fileExists(log.path()));
}

TEST(Logger, FailsWithoutTargetOrWithAnUnopenableFile) {
  struct Case {
    const char* name;
    std::string fileName;
    std::string description;
    std::string action;
    std::string stderrText;
  };
  const std::string badPath = PelvaneTest::tempPath("missing-dir/log.txt");
  const Case cases[] = {
      {"no target", "", "Logging error: no log stream defined!", "Change program!",
       "Logging error: no log stream defined!\n"},
      {"unopenable file", badPath, "Cannot open log file " + badPath, "Check disk space.",
       "Logging error: Cannot open log file " + badPath + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Generic::Logger& logger = Generic::globalLogger();
    logger.setLogFile(c.fileName);
    testing::internal::CaptureStderr();
    try {
      logger.log("S", "E", 3, "D", "A");
      ADD_FAILURE() << "expected LoggingException";
    } catch (const Generic::LoggingException& e) {
      EXPECT_EQ("Generic.Log.Logger", e.getSubsystem());
      EXPECT_EQ(0u, e.getErrNum().find("$Revision: 7918 $_src/classes/Generic/Log/Logger_"));
      EXPECT_EQ(4, e.getSeverity());
      EXPECT_EQ(c.description, e.getDescription());
      EXPECT_EQ(c.action, e.getAction());
    }
    EXPECT_EQ(c.stderrText, testing::internal::GetCapturedStderr());
    logger.setLogFile("");
  }
}

TEST(Logger, IdentityOfTheProcess) {
  EXPECT_EQ("localhost", Generic::globalLogger().getHostName());
  EXPECT_EQ(static_cast<int>(getpid()), Generic::globalLogger().getProcessId());
  EXPECT_TRUE(Generic::globalLoggerReady());
}
