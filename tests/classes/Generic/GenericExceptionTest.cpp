/*
 * Checks what the exception classes carry and how they present it: the severity with its name, the
 * printed line of five values joined by " ~ ", the creation time, and the rewriting done by
 * caughtAt(). Subclasses mainly differ in the severity they set when none is given, while an
 * assertion replaces the print form by its bare text. caughtAt() joins an inner exception to an
 * outer one and also writes a log record, so that test captures the log before it makes the call.
 */
#include "classes/Generic/GenericException.h"

#include <gtest/gtest.h>

#include <sstream>

#include "support/TestFiles.h"

using Generic::GenericException;

TEST(GenericException, SeverityNames) {
  struct Case {
    int severity;
    const char* name;
  };
  // Names exist for 1 to 4. A number outside that range gives "SUCCESS" and no error, so a wrong
  // severity does not show as a failure in the output.
  const Case cases[] = {{1, "INFO"}, {2, "WARNING"}, {3, "ERROR"}, {4, "FATAL"},
                        {0, "SUCCESS"}, {5, "SUCCESS"}, {-1, "SUCCESS"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.severity);
    EXPECT_STREQ(c.name, Generic::severityName(c.severity));
    std::ostringstream out;
    GenericException("S", "E", c.severity, "D", "A").print(out);
    EXPECT_EQ(std::string("S ~ E ~ ") + c.name + " ~ D ~ A\n", out.str());
  }
}

TEST(GenericException, DefaultAndFixedSeverities) {
  struct Case {
    const char* name;
    // Storing by value cuts a subclass down to the base and keeps the values it was built with. A
    // class that overrides print, such as AssertException, would lose its own form here and is
    // tested separately.
    GenericException exception;
    // System access, debug and logging exceptions set 4 by themselves, and the default is 3. Where
    // the constructor takes a severity, the given one is kept, such as 2 for an integration time
    // exception.
    int severity;
    // Missing values print as empty text between the separators, so the default exception gives "
    // ~  ~ ERROR ~  ~ " and the line keeps its five places.
    const char* printed;
  };
  // Stored by value: print here is the root's, which is what these subclasses use.
  const Case cases[] = {
      {"default", GenericException(), 3, " ~  ~ ERROR ~  ~ \n"},
      {"time range", Generic::TimeRangeException("T", "E", "D"), 3, "T ~ E ~ ERROR ~ D ~ \n"},
      {"out of range", Generic::OutOfRangeException("S", "E", "D", "A"), 3, "S ~ E ~ ERROR ~ D ~ A\n"},
      {"invalid level 1", Generic::InvalidL1FileException("S", "E", "D", "A"), 3, "S ~ E ~ ERROR ~ D ~ A\n"},
      {"integration time", Generic::IntegrationTimeException("S", "E", "D", "A"), 3, "S ~ E ~ ERROR ~ D ~ A\n"},
      {"system access", Generic::SystemAccessException("S", "E", "D", "A"), 4, "S ~ E ~ FATAL ~ D ~ A\n"},
      {"debug", Generic::DebugException("S", "E", "D", "A"), 4, "S ~ E ~ FATAL ~ D ~ A\n"},
      {"logging", Generic::LoggingException("S", "E", "D", "A"), 4, "S ~ E ~ FATAL ~ D ~ A\n"},
      {"observation", InputData::ObservationException("S", "E", "D", "A"), 3, "S ~ E ~ ERROR ~ D ~ A\n"},
      // The two retrieval exceptions are also built from all five values, the severity as given.
      {"integration time of five values", Generic::IntegrationTimeException("S", "E", 2, "D", "A"), 2,
       "S ~ E ~ WARNING ~ D ~ A\n"},
      {"observation of five values", InputData::ObservationException("S", "E", 4, "D", "A"), 4,
       "S ~ E ~ FATAL ~ D ~ A\n"},
      {"file access", Generic::FileAccessException("S", "E", 3, "D", "A"), 3, "S ~ E ~ ERROR ~ D ~ A\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.severity, c.exception.getSeverity());
    std::ostringstream out;
    c.exception.print(out);
    EXPECT_EQ(c.printed, out.str());
  }
}

// The text is available as the message, while subsystem, error number and action stay empty.
// Printing therefore leaves out the separators and the severity name.
TEST(GenericException, AssertionKeepsOnlyItsText) {
  Generic::AssertException e("src/a_7: failed assertion `x'");
  EXPECT_EQ("", e.getSubsystem());
  EXPECT_EQ("", e.getErrNum());
  EXPECT_EQ("", e.getAction());
  EXPECT_EQ("src/a_7: failed assertion `x'", e.getMessage());
  // Printing through the base reaches the override.
  const GenericException& base = e;
  std::ostringstream out;
  base.print(out);
  EXPECT_EQ("src/a_7: failed assertion `x'\n", out.str());
}

TEST(GenericException, CopyKeepsTheCreationTime) {
  // Both timestamps are compared as text, so the copy must take over the time of the original in
  // every digit.
  GenericException original("S", "E", 2, "D", "A");
  GenericException copy(original);
  EXPECT_EQ(original.getTimeStamp(), copy.getTimeStamp());
  // DD.MM.YYYY HH:MM:SS.000000
  std::string stamp = original.getTimeStamp();
  // Stops here on another length, because the fixed positions below would be meaningless. The 26
  // characters are 10 for the date, a blank, 8 for the time and 7 for the fraction.
  ASSERT_EQ(26u, stamp.size());
  EXPECT_EQ('.', stamp[2]);
  EXPECT_EQ(' ', stamp[10]);
  EXPECT_EQ(".000000", stamp.substr(19));
}

TEST(GenericException, CaughtAtRewritesAndLogsOneRecord) {
  // Has to exist before caughtAt() is called, so that the record written there is captured.
  PelvaneTest::LogCapture log(1);
  Generic::FileReadException inner("Generic.FileIO.InFile", "$Revision: 7932 $_src/classes/Generic/FileIO/InFile_9", 3,
                                   "cannot read", "check the file");
  // All five values differ from those of the inner exception, so anything left over from the outer
  // one would be noticed.
  GenericException outer("X", "Y", 1, "old", "old action");
  outer.caughtAt(inner, "reading failed", "main");
  EXPECT_EQ("Generic.FileIO.InFile", outer.getSubsystem());
  EXPECT_EQ("$Revision: 7932 $_src/classes/Generic/FileIO/InFile_9", outer.getErrNum());
  EXPECT_EQ(3, outer.getSeverity());
  EXPECT_EQ("check the file", outer.getAction());
  // Built from the new text, the place and the inner description, followed by an LF. The old
  // description "old" is gone. The LF belongs to the description, so it also appears in the middle
  // of the printed form, before the action.
  EXPECT_EQ("reading failed caught at: main => cannot read\n", outer.getDescription());
  std::ostringstream out;
  outer.print(out);
  EXPECT_EQ(
      "Generic.FileIO.InFile ~ $Revision: 7932 $_src/classes/Generic/FileIO/InFile_9 ~ ERROR ~ reading failed caught at: "
      "main => cannot read\n ~ check the file\n",
      out.str());
  std::string text = log.text();
  EXPECT_EQ(1, log.count());
  // Searches for pieces of the record, which leaves its beginning open. The log gives the severity
  // by name, and the description brings its LF along before the closing tag.
  EXPECT_NE(std::string::npos, text.find("subsystem=\"Generic.FileIO.InFile\" errnum=\"$Revision: 7932 "
                                         "$_src/classes/Generic/FileIO/InFile_9\">\n  <severity>ERROR</severity>"));
  EXPECT_NE(std::string::npos,
            text.find("  <description>reading failed caught at: main => cannot read\n</description>\n  "
                      "<action>check the file</action>\n</log>\n"));
}
