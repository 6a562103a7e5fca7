/*
 * Checks how an m-factor file is picked for a sensing interval from file names alone; the files
 * made here are mostly empty. The path under test starts with gatherMfactorFiles, which lists a
 * directory's usable files. selectMfactorFile then reads the three stamps of a name as
 * parseFileNameTime does, drops names whose validity does not enclose the interval, and returns
 * the position of the one MfactorCandidateLess ranks first. A last test takes the interval from a
 * product's header instead of from numbers. Warnings go both to the stream passed in and to the
 * log, so the tests compare the two.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "SampleProduct/SampleProduct.h"
#include "classes/Generic/GenericException.h"
#include "support/ExpectThrown.h"
#include "support/LogRecords.h"
#include "support/RemoveTempDir.h"
#include "support/TestFiles.h"
#include "tools/Pelvane/MfactorSelection.h"

namespace {

using Generic::DateTime;

// An m-factor file name: type, four characters not read, creation, validity start and end stamps.
std::string mfactorName(const char* tag, const char* created, const char* start, const char* end) {
  // The fixed part has 10 characters and the tag 4, so the stamps of 15 characters begin at 14, 30
  // and 46 and the name has 61 in all. A tag of 3 or 5 characters shifts the stamps and gives a
  // name of 60 or 62.
  return std::string("OMY_MF1_AX") + tag + created + "_" + start + "_" + end;
}

// Turns a date text into the day number that selectMfactorFile takes for the sensing start and
// stop, so the tests can write their intervals as dates.
double days(const char* utc) {
  DateTime time;
  time.setFromString(utc);
  return time.getMjd();
}

// A stamp that is not made of digits is answered with false, one whose digits form no possible
// date or time with an exception. The choice of a file relies on this difference: the first kind
// is skipped silently, the second with a warning.
TEST(MfactorSelection, ParseFileNameTime) {
  const std::string name = mfactorName("TEST", "20040102_030405", "20040305_070809", "20051231_235959");
  // 10 + 4 + 15 + 1 + 15 + 1 + 15 = 61; the positions below hold for this length.
  ASSERT_EQ(61u, name.size());
  struct Case {
    // Offset of the stamp's first digit, counted from 0.
    std::uint16_t position;
    const char* date;  // getUtcDateString
    const char* time;  // getTimeString
  };
  const Case cases[] = {
      {14, "02-JAN-2004", "03:04:05.000000"},
      {30, "05-MAR-2004", "07:08:09.000000"},
      {46, "31-DEC-2005", "23:59:59.000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    DateTime time;
    ASSERT_TRUE(parseFileNameTime(c.position, name, time));
    EXPECT_EQ(c.date, time.getUtcDateString());
    EXPECT_EQ(c.time, time.getTimeString());
  }
  DateTime time;
  // Letters in the month. With both validity stamps empty, the name ends in two underscores right
  // after the creation stamp.
  EXPECT_FALSE(parseFileNameTime(14, mfactorName("TEST", "2004AB02_030405", "", ""), time));
  // The stamp is two characters short, so the two underscores that follow it stand where the
  // seconds are read.
  EXPECT_FALSE(parseFileNameTime(14, mfactorName("TEST", "20040102_0304", "", ""), time));
  // Month 13 and, below, hour 24 consist of digits, so they pass the check for digits and are
  // refused by the time's own setter. The name here is the bare stamp, read at position 0.
  PelvaneTest::expectThrown<Generic::TimeRangeException>(
      [] {
        DateTime t;
        parseFileNameTime(0, "20041302_030405", t);
      },
      "Tried to set illegal date.");
  PelvaneTest::expectThrown<Generic::TimeRangeException>(
      [] {
        DateTime t;
        parseFileNameTime(0, "20040102_240405", t);
      },
      "Tried to set illegal time.");
}

// The ranking compares the validity start first, then the creation, then the validity end. Equal
// candidates must compare false both ways, as a strict ordering requires.
TEST(MfactorSelection, CandidateOrder) {
  // a is preferred to b, never the reverse, unless both are equal.
  struct Case {
    const char* name;
    // The columns are not in the order of the ranking: the second one decides first.
    double a[3];  // creation, validity start, validity end
    double b[3];
    bool aFirst;
    bool bFirst;
  };
  // In the first two cases a lower key speaks against a: it is created on day 1 against 9, yet
  // wins by its start 20 against 10; then it ends on day 40 against 30, yet wins by its creation 5
  // against 4.
  const Case cases[] = {
      {"later validity start", {1, 20, 30}, {9, 10, 40}, true, false},
      {"same start, created later", {5, 10, 40}, {4, 10, 30}, true, false},
      {"same start and creation, ends sooner", {5, 10, 30}, {5, 10, 40}, true, false},
      {"equal", {5, 10, 30}, {5, 10, 30}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MfactorCandidate a{};
    MfactorCandidate b{};
    a.creationDays = c.a[0];
    a.validityStartDays = c.a[1];
    a.validityEndDays = c.a[2];
    b.creationDays = c.b[0];
    b.validityStartDays = c.b[1];
    b.validityEndDays = c.b[2];
    EXPECT_EQ(c.aFirst, MfactorCandidateLess()(a, b));
    EXPECT_EQ(c.bFirst, MfactorCandidateLess()(b, a));
  }
}

// Each case is a directory of m-factor files gathered as -mfactordir does; the sensing interval is
// 05-MAR-2004 07:08:09 to 07:16:09.
TEST(MfactorSelection, ChooseFromDirectory) {
  const PelvaneTest::RemoveTempDir removeTempDir;
  // Used below as a creation stamp, despite its name. It equals the creation of the wide file, so
  // creation does not decide between that file and the others that use it.
  const std::string valid = "20040101_000000";
  const std::string sensingStart = "20040305_070809";
  const std::string sensingStop = "20040305_071609";
  struct Case {
    const char* name;
    std::vector<std::string> files;
    std::string chosen;               // "" when the choice fails
    std::vector<std::string> warned;  // names skipped with a warning
  };
  // Encloses the sensing interval but begins earlier than the other usable files, so it loses to
  // any of them that fits. Where it is the expected choice, the other file of the case must have
  // been dropped.
  const std::string wide = mfactorName("WIDE", "20040101_000000", "20040101_000000", "20050101_000000");
  // Both ends of the validity are inclusive: a file that covers exactly the sensing interval is
  // taken, while a start one second later or an end one second sooner rules it out. Names of the
  // wrong length are passed over without a warning, even when their dates would fit.
  const Case cases[] = {
      {"validity that begins latest",
       {wide, mfactorName("LATE", "20030101_000000", "20040301_000000", "20040401_000000")},
       mfactorName("LATE", "20030101_000000", "20040301_000000", "20040401_000000"),
       {}},
      {"same start: created later",
       {mfactorName("OLD_", "20040102_000000", "20040301_000000", "20040401_000000"),
        mfactorName("NEW_", "20040201_000000", "20040301_000000", "20040401_000000")},
       mfactorName("NEW_", "20040201_000000", "20040301_000000", "20040401_000000"),
       {}},
      {"same start and creation: ends soonest",
       {mfactorName("LONG", valid.c_str(), "20040301_000000", "20040501_000000"),
        mfactorName("SHRT", valid.c_str(), "20040301_000000", "20040306_000000")},
       mfactorName("SHRT", valid.c_str(), "20040301_000000", "20040306_000000"),
       {}},
      {"validity exactly the sensing interval",
       {wide, mfactorName("EXCT", valid.c_str(), sensingStart.c_str(), sensingStop.c_str())},
       mfactorName("EXCT", valid.c_str(), sensingStart.c_str(), sensingStop.c_str()),
       {}},
      {"starts one second after the sensing start",
       {wide, mfactorName("LATE", valid.c_str(), "20040305_070810", "20040401_000000")},
       wide,
       {}},
      {"ends one second before the sensing stop",
       {wide, mfactorName("SOON", valid.c_str(), "20040305_070000", "20040305_071608")},
       wide,
       {}},
      {"names of 60 and 62 characters",
       {mfactorName("SHT", valid.c_str(), "20040301_000000", "20040401_000000"),
        mfactorName("LONGX", valid.c_str(), "20040301_000000", "20040401_000000")},
       "",
       {}},
      {"stamp of letters skipped silently",
       {wide, mfactorName("LTRS", "2004ABCD_000000", "20040301_000000", "20040401_000000")},
       wide,
       {}},
      {"month 13 skipped with a warning",
       {wide, mfactorName("MNTH", valid.c_str(), "20041301_000000", "20040401_000000")},
       wide,
       {mfactorName("MNTH", valid.c_str(), "20041301_000000", "20040401_000000")}},
      {"day 32 skipped with a warning, nothing else fits",
       {mfactorName("DAY_", valid.c_str(), "20040332_000000", "20040401_000000")},
       "",
       {mfactorName("DAY_", valid.c_str(), "20040332_000000", "20040401_000000")}},
      {"other file types are not gathered", {"OMY_MF1_BX" + wide.substr(10), "README"}, "", {}},
      // The time setter takes second 60; as an MJD2000 time it is the first second of the next minute.
      {"second 60 is the next minute: 07:07:60 begins after 07:07:59",
       {mfactorName("S59_", valid.c_str(), "20040305_070759", "20040401_000000"),
        mfactorName("S60_", valid.c_str(), "20040305_070760", "20040401_000000")},
       mfactorName("S60_", valid.c_str(), "20040305_070760", "20040401_000000"),
       {}},
      {"second 60 is the next minute: 07:08:60 begins after the sensing start",
       {mfactorName("S60_", valid.c_str(), "20040305_070860", "20040401_000000")},
       "",
       {}},
      {"second 61 skipped with a warning",
       {wide, mfactorName("S61_", valid.c_str(), "20040301_000061", "20040401_000000")},
       wide,
       {mfactorName("S61_", valid.c_str(), "20040301_000061", "20040401_000000")}},
  };
  const double start = days("05-MAR-2004 07:08:09");
  const double stop = days("05-MAR-2004 07:16:09");
  // Gives each case a directory of its own, so that files of an earlier case are not gathered
  // again.
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PelvaneTest::LogCapture log;
    const std::string dir = PelvaneTest::tempPath("case" + std::to_string(number++));
    std::filesystem::create_directories(dir);
    // Empty content is enough, as the choice rests on the name.
    for (const std::string& file : c.files) PelvaneTest::writeFile(dir + "/" + file, "");
    std::vector<std::string> candidates;
    std::ostringstream out;
    gatherMfactorFiles(dir, candidates, out);
    std::string expectedOut;
    std::vector<PelvaneTest::LogRecord> expectedLog;
    // The gathering prints this itself; the choice from the empty list then fails as well, further
    // down.
    if (candidates.empty())
      expectedOut = "WARNING: No m-factor files found.\nHINT: Files must begin with OMY_MF1_AX.\n";
    // The expected warnings are built by walking the gathered list, because the order in which a
    // directory lists its files is not fixed and the warnings carry the full path.
    for (const std::string& file : candidates) {
      for (const std::string& skipped : c.warned) {
        if (file != dir + "/" + skipped) continue;
        const std::string text = "Skipping m-factor file, its name holds an impossible date or time: " + file;
        expectedOut += "WARNING: " + text + "\n";
        // The same text reaches the log without the "WARNING: " prefix, since the severity is a
        // field of its own there, and with a hint as the action.
        expectedLog.push_back({"Tools.Pelvane", "$Revision: 8248 $_src/tools/Pelvane/Pelvane_1360", "WARNING", text,
                               "Check the name of the m-factor file."});
      }
    }
    if (c.chosen.empty()) {
      // The skipping warnings come before this failure: in the day 32 case the one file is warned
      // about first, and then nothing is left to choose.
      const Generic::GenericException e = PelvaneTest::expectThrown<Generic::GenericException>(
          [&] { selectMfactorFile(start, stop, candidates, out); }, "No appropriate m-factor file found.");
      EXPECT_EQ("Tools.Pelvane", e.getSubsystem());
      EXPECT_EQ("$Revision: 8248 $_src/tools/Pelvane/Pelvane_1383", e.getErrNum());
      EXPECT_EQ(3, e.getSeverity());
      EXPECT_EQ("", e.getAction());
    } else {
      // The result is a position in the list and depends on the listing order, so the path found
      // there is compared, not the number.
      const std::size_t position = selectMfactorFile(start, stop, candidates, out);
      ASSERT_LT(position, candidates.size());
      EXPECT_EQ(dir + "/" + c.chosen, candidates[position]);
    }
    // This is also the check for silence: a case without warned names and with at least one
    // gathered file expects an empty stream and an empty log.
    EXPECT_EQ(expectedOut, out.str());
    EXPECT_EQ(expectedLog, PelvaneTest::logRecords(log.text()));
  }
}

// Only regular files that can be read are gathered (a link counts as what it points to): a directory or an
// unreadable file named to rank first would otherwise be chosen and fail the run.
TEST(MfactorSelection, GatheringTakesReadableRegularFilesOnly) {
  const PelvaneTest::RemoveTempDir removeTempDir;
  const std::string dir = PelvaneTest::tempPath("mf");
  // Carries the right prefix, so its name alone would let it through.
  std::filesystem::create_directories(dir + "/OMY_MF1_AXdirectory");
  PelvaneTest::writeFile(dir + "/OMY_MF1_AXfile", "");
  PelvaneTest::writeFile(PelvaneTest::tempPath("target"), "");
  ASSERT_EQ(0, symlink(PelvaneTest::tempPath("target").c_str(), (dir + "/OMY_MF1_AXlink").c_str()));
  ASSERT_EQ(0, symlink(PelvaneTest::tempPath("missing").c_str(), (dir + "/OMY_MF1_AXdangling").c_str()));
  // Never opened: opening a FIFO for reading would wait for a writer.
  ASSERT_EQ(0, mkfifo((dir + "/OMY_MF1_AXfifo").c_str(), 0644));
  std::string reason;
  // Making such a file can fail, depending on the rights of the user who runs the test. The test
  // then goes on without it, since the expected list is the same either way.
  if (!PelvaneTest::makeUnreadableFile(dir + "/OMY_MF1_AXunreadable", reason)) {
    std::cout << "Not made, so not tested: an unreadable file (" << reason << ")" << std::endl;
  }
  std::vector<std::string> candidates;
  std::ostringstream out;
  gatherMfactorFiles(dir, candidates, out);
  // Directory order is not fixed, so the list is sorted before it is compared.
  std::sort(candidates.begin(), candidates.end());
  EXPECT_EQ((std::vector<std::string>{dir + "/OMY_MF1_AXfile", dir + "/OMY_MF1_AXlink"}), candidates);
  EXPECT_EQ("", out.str());

  // Nothing readable left: the warnings of an empty directory.
  unlink((dir + "/OMY_MF1_AXfile").c_str());
  // The directory, the dangling link, the FIFO and the unreadable file, if it was made, stay
  // behind, so the directory is not empty, yet nothing in it is usable.
  unlink((dir + "/OMY_MF1_AXlink").c_str());
  // Whatever the list holds afterwards comes from the second call.
  candidates.clear();
  gatherMfactorFiles(dir, candidates, out);
  EXPECT_EQ(std::vector<std::string>(), candidates);
  // The stream is still the one of the first call, which left it empty, so this text comes from
  // the second call alone.
  EXPECT_EQ("WARNING: No m-factor files found.\nHINT: Files must begin with OMY_MF1_AX.\n", out.str());
}

// Of equally ranked files the one listed first wins, whatever stands between them: in the last
// call the worse file separates the two and position 0 is still returned.
TEST(MfactorSelection, TiesKeepTheListingOrder) {
  const std::string first = "dir/" + mfactorName("ONE_", "20040101_000000", "20040301_000000", "20040401_000000");
  // A backslash ends the directory part as a slash does; otherwise this name would not have 61
  // characters and could not win the second call.
  const std::string second = "dir\\" + mfactorName("TWO_", "20040101_000000", "20040301_000000", "20040401_000000");
  const std::string worse = mfactorName("WRSE", "20040101_000000", "20040201_000000", "20040401_000000");
  const double start = days("05-MAR-2004 07:08:09");
  std::ostringstream out;
  // The interval has no length here, as the start is passed for the stop too. The worse file
  // begins in February and loses to both others, which begin in March.
  EXPECT_EQ(1u, selectMfactorFile(start, start, {worse, first, second}, out));
  EXPECT_EQ(1u, selectMfactorFile(start, start, {worse, second, first}, out));
  EXPECT_EQ(0u, selectMfactorFile(start, start, {second, worse, first}, out));
  EXPECT_EQ("", out.str());
}

// The sensing interval of the sample product: 05-MAR-2004 07:08:09.250000 to 07:16:09.250000.
TEST(MfactorSelection, SensingIntervalFromTheProduct) {
  const PelvaneTest::RemoveTempDir removeTempDir;
  const std::string product = PelvaneTest::tempPath("product");
  PelvaneSample::ProductDescription description = PelvaneSample::sevenStateProduct();
  PelvaneSample::writeProduct(description, product);
  // The fraction of the stop decides. Both files have the same start and creation, so if the
  // quarter second were lost, the second one would fit as well and win by ending sooner.
  const std::vector<std::string> candidates = {
      mfactorName("EARL", "20040101_000000", "20040305_070809", "20040305_071610"),
      // The stop lies a quarter second after the end of this one.
      mfactorName("SHRT", "20040101_000000", "20040305_070809", "20040305_071609"),
  };
  std::ostringstream out;
  PelvaneTest::LogCapture log;
  EXPECT_EQ(0u, selectMfactorFile(product, candidates, out));
  EXPECT_EQ(0u, selectMfactorFile(product, candidates));

  // The start is still readable. One bad date is enough for the failure, and its message quotes
  // both texts.
  description.mph.sensingStop = "31-FEB-2004 07:16:09.250000";
  PelvaneSample::writeProduct(description, product);
  PelvaneTest::expectThrown<Generic::GenericException>(
      [&] { selectMfactorFile(product, candidates, out); },
      "Failed to convert date: \"05-MAR-2004 07:08:09.250000\" or \"31-FEB-2004 07:16:09.250000\"");

  description.mph.sensingStart = "05-ABC-2004 07:08:09.250000";
  PelvaneSample::writeProduct(description, product);
  // Removes what the earlier calls may have logged, so that the single record expected below
  // belongs to the next call.
  log.clear();
  PelvaneTest::expectThrown<Generic::GenericException>(
      [&] { selectMfactorFile(product, candidates, out); },
      "Failed to convert date: \"05-ABC-2004 07:08:09.250000\" or \"31-FEB-2004 07:16:09.250000\"");
  // The time parser's own failure is logged first.
  const std::vector<PelvaneTest::LogRecord> records = PelvaneTest::logRecords(log.text());
  ASSERT_EQ(1u, records.size());
  EXPECT_EQ("src/classes/Generic/DateTime/DateTime_473: failed assertion `month <= 12'", records[0].description);
  EXPECT_EQ("FATAL", records[0].severity);

  // Cut inside the start text: both texts are empty.
  PelvaneSample::Bytes bytes = PelvaneSample::buildProduct(PelvaneSample::sevenStateProduct());
  // The product now ends within its header. A start text that is only partly there is not used:
  // the message shows two empty texts.
  bytes.resize(360);
  PelvaneSample::writeBytes(product, bytes);
  PelvaneTest::expectThrown<Generic::GenericException>([&] { selectMfactorFile(product, candidates, out); },
                                                       "Failed to convert date: \"\" or \"\"");

  const Generic::GenericException e = PelvaneTest::expectThrown<Generic::GenericException>(
      [&] { selectMfactorFile(PelvaneTest::tempPath("absent"), candidates, out); },
      "Program failed to open Level 1b file");
  EXPECT_EQ("$Revision: 8248 $_src/tools/Pelvane/Pelvane_1312", e.getErrNum());
  EXPECT_EQ(3, e.getSeverity());
  // The stream has served every call of this test that was given one, the failing ones included,
  // so none of them printed a warning.
  EXPECT_EQ("", out.str());
}

}  // namespace
