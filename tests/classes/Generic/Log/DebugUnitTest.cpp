/*
 * Checks the two halves of DebugUnit: a static registry that maps subsystem names to debug levels,
 * and the stream object that writes debug output to a file named after its subsystem and level. A
 * lookup matches each registered name as a part of the name asked for, so one entry can cover many
 * subsystems. Registered levels outlast the test that set them, while a file is complete once its
 * object has gone out of scope.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>
#include <string>

#include "classes/Generic/GenericException.h"
#include "classes/Generic/Log/DebugUnit.h"
#include "support/TestFiles.h"

using Generic::DebugUnit;

namespace {

// The header with its date and time replaced, so that it compares literally.
std::string withoutTime(const std::string& text) {
  // The fraction of the second is matched as six literal zeros, so a header with any other
  // fraction stays as it is and fails the comparison.
  return std::regex_replace(text, std::regex("\\d\\d\\.\\d\\d\\.\\d{4}, \\d\\d:\\d\\d:\\d\\d\\.000000"), "T");
}

}  // namespace

// The registry is process-wide: each test uses names of its own, so that the tests also pass in one process.
TEST(DebugUnit, LevelsApplyByNameSubstring) {
  DebugUnit::setDebugLevel("Generic.FileIO.InFile", 3);
  DebugUnit::setDebugLevel("Generic.FileIO.OutFile", 3);
  EXPECT_EQ(3, DebugUnit::getDebugLevel("Generic.FileIO.InFile"));
  EXPECT_EQ(0, DebugUnit::getDebugLevel("Generic.Log"));
  // Now two entries match the OutFile name, its own with 3 and this one with 5. The lookup gives
  // 5, so an exact match has no precedence.
  DebugUnit::setDebugLevel("FileIO", 5);
  EXPECT_EQ(5, DebugUnit::getDebugLevel("Generic.FileIO.OutFile"));
  EXPECT_EQ(0, DebugUnit::getDebugLevel("Generic.File"));  // entries are looked for in the name, not the reverse
}

TEST(DebugUnit, ANameHasOneEntryAndCaseCounts) {
  DebugUnit::setDebugLevel("Registry.Twice", 5);
  DebugUnit::setDebugLevel("Registry.Twice", 2);
  EXPECT_EQ(2, DebugUnit::getDebugLevel("Registry.Twice"));  // replaced, not added beside the 5
  DebugUnit::setDebugLevel("registry.twice", 4);
  EXPECT_EQ(2, DebugUnit::getDebugLevel("Registry.Twice"));
  EXPECT_EQ(4, DebugUnit::getDebugLevel("registry.twice"));
  // A negative level reads back as 0, like a name without an entry.
  DebugUnit::setDebugLevel("Registry.Negative", -3);
  EXPECT_EQ(0, DebugUnit::getDebugLevel("Registry.Negative"));
}

TEST(DebugUnit, IsDebugOnComparesWithTheLevel) {
  struct Case {
    const char* name;
    int level;
    bool on;
  };
  DebugUnit::setDebugLevel("DebugOn.Unit", 2);
  // A level is on up to and including the registered one: with 2 registered, 2 is on and 3 is off.
  // Level 0 is on even for a name without an entry.
  const Case cases[] = {
      {"Unmatched.Unit", 0, true},    {"Unmatched.Unit", 1, false}, {"DebugOn.Unit", 2, true},
      {"DebugOn.Unit.Part", 2, true}, {"DebugOn.Unit", 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.level));
    EXPECT_EQ(c.on, DebugUnit::isDebugOn(c.name, c.level));
  }
}

TEST(DebugUnit, TheEmptyNameMatchesEveryName) {
  DebugUnit::setDebugLevel("", 7);
  EXPECT_EQ(7, DebugUnit::getDebugLevel("Anything.At.All"));
  EXPECT_EQ(7, DebugUnit::getDebugLevel(""));
  // Left at 7, the entry would also match names that other tests expect to be at 0.
  DebugUnit::setDebugLevel("", 0);  // harmless again for the other tests
  EXPECT_EQ(0, DebugUnit::getDebugLevel("Anything.At.All"));
}

TEST(DebugUnit, WritesAHeadedFileInTheWorkingDirectory) {
  PelvaneTest::InTempDir here;
  {
    // The inner block destroys the unit before the file is read, so that buffered output has
    // reached it.
    DebugUnit unit("Generic.FileIO.InFile", 3, std::ios::out);
    EXPECT_EQ("Generic.FileIO.InFile_3.dbg", unit.getFileName());
    EXPECT_EQ("", unit.getSubsystem());
    unit << "value " << 42 << '\n';
  }
  const std::string header = "*****Debug output for subsystem Generic.FileIO.InFile T on host localhost with PID " +
                             std::to_string(getpid()) + "\n";
  EXPECT_EQ(header + "value 42\n", withoutTime(PelvaneTest::readFile("Generic.FileIO.InFile_3.dbg")));

  { DebugUnit again("Generic.FileIO.InFile", 3, std::ios::app); }
  // Each opening writes a header, so appending puts a second one after the earlier content.
  EXPECT_EQ(header + "value 42\n" + header, withoutTime(PelvaneTest::readFile("Generic.FileIO.InFile_3.dbg")));

  { DebugUnit negative("Unit", -1, std::ios::out); }
  EXPECT_TRUE(PelvaneTest::fileExists("Unit_-1.dbg"));
}

TEST(DebugUnit, AFileThatCannotBeOpenedIsADebugException) {
  PelvaneTest::LogCapture log(1);
  // The directory does not exist, so the file cannot be created.
  const std::string subsystem = PelvaneTest::tempPath("no-dir/Generic.Log");
  try {
    DebugUnit unit(subsystem, 1, std::ios::out);
    ADD_FAILURE() << "expected DebugException";
  } catch (const Generic::DebugException& e) {
    // This is the unit that reports the failure; the subsystem asked for appears only in the
    // description, as part of the file name.
    EXPECT_EQ("Generic.Log", e.getSubsystem());
    EXPECT_EQ("$Revision: 7900 $_src/classes/Generic/Log/DebugUnit_96", e.getErrNum());
    EXPECT_EQ(4, e.getSeverity());
    EXPECT_EQ("File " + subsystem + "_1.dbg cannot be opened!", e.getDescription());
    EXPECT_EQ("Check disk space and permissions.", e.getAction());
  }
  EXPECT_EQ("", log.text());  // thrown without a record
}
