#include "classes/Generic/Log/Logger.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <exception>
#include <functional>
#include <regex>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "classes/Generic/GenericException.h"
#include "support/ExpectThrown.h"
#include "support/FileSizeLimit.h"
#include "support/LogRecords.h"
#include "support/TestFiles.h"

using PelvaneTest::LogCapture;

namespace {
// The date line varies; everything else of a record is fixed.
std::string withoutDate(const std::string& text) {
  return std::regex_replace(text, std::regex("  <date>\\d\\d\\.\\d\\d\\.\\d{4}, \\d\\d:\\d\\d:\\d\\d\\.000000</date>\n"),
                            "  <date>D</date>\n");
}
// Keeps every piece that its stream hands over, and counts the flushes.
class PieceBuffer : public std::streambuf {
 public:
  std::vector<std::string> pieces;
  int flushes = 0;

 protected:
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    pieces.emplace_back(text, static_cast<std::size_t>(count));
    return count;
  }
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) pieces.emplace_back(1, traits_type::to_char_type(c));
    return traits_type::not_eof(c);
  }
  int sync() override {
    ++flushes;
    return 0;
  }
};

// Takes nothing: a stream over it fails at its first write, as over a full device.
class RefusingBuffer : public std::streambuf {};

// A record as the logger writes it, its date line as withoutDate leaves it.
std::string recordWithoutDate(const std::string& subsystem, const std::string& errnum, const std::string& severity,
                              const std::string& description, const std::string& action) {
  return "<log host=\"localhost\" pid=\"" + std::to_string(getpid()) +
         "\" system=\"LEVEL_1B_TO_2\" subsystem=\"" + subsystem + "\" errnum=\"" + errnum + "\">\n"
         "  <severity>" + severity + "</severity>\n"
         "  <date>D</date>\n"
         "  <description>" + description + "</description>\n"
         "  <action>" + action + "</action>\n"
         "</log>\n";
}

// Bytes of such a record in the file: its date line, "  <date>DD.MM.YYYY, HH:MM:SS.000000</date>\n", holds
// 43 characters instead of the 17 of "  <date>D</date>\n".
std::size_t recordSize(const std::string& withoutDateText) { return withoutDateText.size() - 17 + 43; }

// The call must lose its record: LoggingException of the logger's unit, its error number at line, with that
// description and action "Check disk space."; the same text on standard error; the loss kept by the logger.
void expectLost(const std::function<void()>& call, const std::string& description, int line) {
  testing::internal::CaptureStderr();
  const Generic::GenericException e = PelvaneTest::expectThrown<Generic::LoggingException>(call, description);
  EXPECT_EQ("Logging error: " + description + "\n", testing::internal::GetCapturedStderr());
  EXPECT_EQ("Generic.Log.Logger", e.getSubsystem());
  EXPECT_EQ("$Revision: 7918 $_src/classes/Generic/Log/Logger_" + std::to_string(line), e.getErrNum());
  EXPECT_EQ(4, e.getSeverity());
  EXPECT_EQ("Check disk space.", e.getAction());
  const std::exception_ptr loss = Generic::globalLogger.getFirstLoss();
  ASSERT_TRUE(loss);
  try {
    std::rethrow_exception(loss);
  } catch (const Generic::LoggingException& kept) {
    EXPECT_EQ(description, kept.getDescription());
  }
}
}  // namespace

TEST(Logger, WritesOneRecordByteForByte) {
  LogCapture log(1);
  Generic::globalLogger.log("Generic.FileIO.InFile", "$Revision: 7932 $_src/classes/Generic/FileIO/InFile_120", 3,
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
  EXPECT_EQ("Generic.FileIO.InFile", Generic::globalLogger.getSubsystem());
  EXPECT_EQ(3, Generic::globalLogger.getSeverity());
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
    Generic::globalLogger.subsystemFilter = c.filter;
    EXPECT_TRUE(Generic::globalLogger.log(c.subsystem, "E", c.severity, "D", "A"));
    Generic::globalLogger.subsystemFilter.clear();
    // The file is opened (and so created) even when the record is dropped.
    EXPECT_TRUE(PelvaneTest::fileExists(log.path()));
    EXPECT_EQ(c.written ? 1 : 0, log.count());
    log.clear();
  }
}

TEST(Logger, LogMessageUsesCommasAndAnEmptyAction) {
  LogCapture log(1);
  Generic::globalLogger.logMessage("hello", 1);
  std::string text = withoutDate(log.text());
  EXPECT_NE(std::string::npos, text.find("subsystem=\",\" errnum=\",\">\n  <severity>INFO</severity>"));
  EXPECT_NE(std::string::npos, text.find("  <description>hello</description>\n  <action></action>\n</log>\n"));
}

TEST(Logger, RecordsFollowEachOtherWithoutGaps) {
  LogCapture log(1);
  Generic::globalLogger.log("A", "1", 1, "first", "");
  Generic::globalLogger.logException(Generic::InvalidL1FileException("B", "2", "second", "act"));
  std::string text = withoutDate(log.text());
  std::size_t split = text.find("</log>\n") + 7;
  EXPECT_NE(std::string::npos, text.find("<description>first</description>"));
  EXPECT_EQ(0u, text.compare(split, 5, "<log "));
  EXPECT_NE(std::string::npos, text.find("subsystem=\"B\" errnum=\"2\">\n  <severity>ERROR</severity>", split));
  EXPECT_EQ(2, log.count());
}

// Records of runs that share a log file must not interleave: a record goes out whole, in one write.
TEST(Logger, HandsARecordOverInOneWriteAndOneFlush) {
  LogCapture log(1);
  PieceBuffer pieces;
  std::ostream stream(&pieces);
  Generic::Logger& logger = Generic::globalLogger;
  logger.setStream(&stream);
  logger.log("Generic.FileIO.InFile", "E7", 2, "first line\nsecond line", "Act.");
  logger.setStream(nullptr);
  ASSERT_EQ(1u, pieces.pieces.size());
  EXPECT_EQ("<log host=\"localhost\" pid=\"" + std::to_string(getpid()) +
                "\" system=\"LEVEL_1B_TO_2\" subsystem=\"Generic.FileIO.InFile\" errnum=\"E7\">\n"
                "  <severity>WARNING</severity>\n"
                "  <date>D</date>\n"
                "  <description>first line\nsecond line</description>\n"
                "  <action>Act.</action>\n"
                "</log>\n",
            withoutDate(pieces.pieces[0]));
  EXPECT_EQ(1, pieces.flushes);
}

// The values of the latest record stay stored; the string form ends each text at its first NUL.
TEST(Logger, StoresTheLatestRecordAndEndsTextsAtTheirFirstNul) {
  LogCapture log(1);
  Generic::Logger& logger = Generic::globalLogger;
  using namespace std::string_literals;
  logger.log("Sub\0system"s, "E\0rr"s, 1, "Desc\0ription"s, "Act\0ion"s);
  EXPECT_EQ("Sub", logger.getSubsystem());
  EXPECT_EQ("E", logger.getErrNum());
  EXPECT_EQ(1, logger.getSeverity());
  EXPECT_EQ("Desc", logger.getDescription());
  EXPECT_EQ("Act", logger.getAction());
  const std::vector<PelvaneTest::LogRecord> written = PelvaneTest::logRecords(log.text());
  ASSERT_EQ(1u, written.size());
  EXPECT_EQ((PelvaneTest::LogRecord{"Sub", "E", "INFO", "Desc", "Act"}), written[0]);

  // A dropped record is stored all the same.
  logger.log("Dropped", "E0", 0, "below the threshold", "none");
  EXPECT_EQ("Dropped", logger.getSubsystem());
  EXPECT_EQ("E0", logger.getErrNum());
  EXPECT_EQ(0, logger.getSeverity());
  EXPECT_EQ("below the threshold", logger.getDescription());
  EXPECT_EQ("none", logger.getAction());
  EXPECT_EQ(1, log.count());

  // Without a target nothing is stored; with a file that cannot be opened the values are stored first.
  logger.setLogFile("");
  testing::internal::CaptureStderr();
  EXPECT_THROW(logger.log("NoTarget", "E1", 3, "lost", "lost"), Generic::LoggingException);
  EXPECT_EQ("Dropped", logger.getSubsystem());
  EXPECT_EQ("E0", logger.getErrNum());
  EXPECT_EQ("below the threshold", logger.getDescription());
  logger.setLogFile(PelvaneTest::tempPath("missing-dir/log.txt"));
  EXPECT_THROW(logger.log("Unopenable", "E2", 4, "kept", "kept too"), Generic::LoggingException);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ("Unopenable", logger.getSubsystem());
  EXPECT_EQ("E2", logger.getErrNum());
  EXPECT_EQ(4, logger.getSeverity());
  EXPECT_EQ("kept", logger.getDescription());
  EXPECT_EQ("kept too", logger.getAction());
}

TEST(Logger, StreamTakesPrecedenceOverTheFile) {
  LogCapture log(1);
  std::ostringstream stream;
  Generic::globalLogger.setStream(&stream);
  Generic::globalLogger.log("S", "E", 2, "to the stream", "");
  Generic::globalLogger.setStream(nullptr);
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
    Generic::Logger& logger = Generic::globalLogger;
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

// On a full device the file opens, but no record goes out: the call fails, and fails the run that made it.
TEST(Logger, ARecordToAFullDeviceIsLost) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no writable /dev/full on this machine";
  PelvaneTest::LogCapture log(1);
  Generic::Logger& logger = Generic::globalLogger;
  logger.setLogFile("/dev/full");
  // A dropped record only opens the file: nothing is lost.
  EXPECT_TRUE(logger.log("S", "E", 0, "dropped", ""));
  EXPECT_FALSE(logger.getFirstLoss());
  expectLost([&] { logger.log("S", "E", 3, "D", "A"); }, "Cannot write log file /dev/full: No space left on device",
             194);
  // A new target starts without a loss.
  logger.setLogFile(log.path());
  EXPECT_FALSE(logger.getFirstLoss());
}

// The device fills up inside the second record (a file size limit stands in for it): what went out of it is
// cut off again, so that the file holds the first record alone and the next run does not append to a torn
// record. Up to the limit the record is written whole.
TEST(Logger, ATornRecordIsCutBack) {
  const std::string first = recordWithoutDate("Generic.Log.LoggerTest", "E1", "INFO",
                                              "the first record, written before the device fills up", "");
  const std::string second = recordWithoutDate("Generic.Log.LoggerTest", "E2", "ERROR", "the second record", "Act.");
  const std::size_t both = recordSize(first) + recordSize(second);
  struct Case {
    const char* name;
    std::size_t limit;
    bool written;
  };
  const Case cases[] = {
      {"the limit at the end of the second record", both, true},
      {"one byte short of it", both - 1, false},
      {"one byte of the second record", recordSize(first) + 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PelvaneTest::LogCapture log(1);
    Generic::Logger& logger = Generic::globalLogger;
    logger.log("Generic.Log.LoggerTest", "E1", 1, "the first record, written before the device fills up", "");
    {
      const PelvaneTest::FileSizeLimit limit(c.limit);
      const auto call = [&] { logger.log("Generic.Log.LoggerTest", "E2", 3, "the second record", "Act."); };
      if (c.written)
        EXPECT_NO_THROW(call());
      else
        expectLost(call, "Cannot write log file " + log.path() + ": File too large", 194);
    }
    EXPECT_EQ(c.written ? first + second : first, withoutDate(log.text()));
  }
}

// A stream target that has failed once the record is written and flushed has lost it; a dropped record
// writes nothing and loses nothing.
TEST(Logger, AStreamInAFailedStateLosesTheRecord) {
  PelvaneTest::LogCapture log(1);
  RefusingBuffer refusing;
  std::ostream stream(&refusing);
  Generic::Logger& logger = Generic::globalLogger;
  logger.setStream(&stream);
  EXPECT_TRUE(logger.log("S", "E", 0, "dropped", ""));
  EXPECT_FALSE(logger.getFirstLoss());
  expectLost([&] { logger.log("S", "E", 2, "D", "A"); }, "Cannot write log stream", 198);
  logger.setStream(nullptr);
  EXPECT_FALSE(logger.getFirstLoss());
}

TEST(Logger, IdentityOfTheProcess) {
  EXPECT_EQ("localhost", Generic::globalLogger.getHostName());
  EXPECT_EQ(static_cast<int>(getpid()), Generic::globalLogger.getProcessId());
  EXPECT_TRUE(Generic::globalLoggerReady());
}
