#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "SampleProduct/SampleProduct.h"
#include "support/CalibratedSample.h"
#include "support/FileSizeLimit.h"
#include "support/HeldRun.h"
#include "support/Level1cFile.h"
#include "support/LogRecords.h"
#include "support/PelvaneBinary.h"
#include "support/RecordBytes.h"
#include "support/RemoveTempDir.h"
#include "support/SunDump.h"
#include "support/TestFiles.h"

namespace {

using PelvaneTest::LogRecord;
using PelvaneTest::ParsedDsd;
using PelvaneTest::ParsedFile;
using PelvaneTest::ProgramRun;
using PelvaneTest::RunningProgram;

const std::string INPUT = "input";
const std::string OUTPUT = "input.child";
const std::string ERRNUM = "$Revision: 8248 $_src/tools/Pelvane/Pelvane_";

// The lines of a run of the calibrated sample up to its level-1c file; the m-factor and sun lines come
// between the calibration data and the sun spectrum.
const std::string OPENING =
    "Opening Level 1b file: input\n"
    "Reading product headers (MPH, SPH and DSDs).\n"
    "Reading STATES ADS.\n";
const std::string VERSION_CHECKED = "Verifying software version.\n";
const std::string EIGHT_STATES = "Number of states in the product is 8.\nReading calibration data.\n";
const std::string SUN = "Applying sun spectrum.\nApplying slit function parameters.\n";
const std::string OUTPUT_OPENED = "Opening Level 1c file: input.child\n";
const std::string UPDATING = "Updating Level 1c header information.\n\n";
const std::string START = OPENING + VERSION_CHECKED + EIGHT_STATES + SUN + OUTPUT_OPENED;

// The state lines of the calibrated sample, from its STATES records: ids 10 to 17, one minute apart from
// 05-MAR-2004 07:08:09.25, orbit phase 0.5; state 5 has no records (flag 1, reason 0), state 6 is excluded
// (flag 1, reason 1).
const std::string STATE_LINES[] = {
    "",
    "index 1 id 10 cat 1 dur 32 oph 0.5 date 05-MAR-2004 07:08:09.250000\n",
    "index 2 id 11 cat 2 dur 24 oph 0.5 date 05-MAR-2004 07:09:09.250000\n",
    "index 3 id 12 cat 3 dur 8 oph 0.5 date 05-MAR-2004 07:10:09.250000\n",
    "index 4 id 13 cat 4 dur 32 oph 0.5 date 05-MAR-2004 07:11:09.250000\n",
    "index 5 id 14 cat 1 dur 12 oph 0.5 date 05-MAR-2004 07:12:09.250000 no MDS\n",
    "index 6 id 15 cat 1 dur 12 oph 0.5 date 05-MAR-2004 07:13:09.250000 corrupt CORRUPT\n",
    "index 7 id 16 cat 1 dur 12 oph 0.5 date 05-MAR-2004 07:14:09.250000\n",
    "index 8 id 17 cat 2 dur 8 oph 0.5 date 05-MAR-2004 07:15:09.250000\n",
};

// The nadir states 1, 5, 6 and 7, the default selection.
std::string nadirLines() { return STATE_LINES[1] + STATE_LINES[5] + STATE_LINES[6] + STATE_LINES[7]; }

// Every state of the sample in the type order: nadir, limb, occultation, monitoring.
std::string allTypesLines() {
  return nadirLines() + STATE_LINES[2] + STATE_LINES[8] + STATE_LINES[3] + STATE_LINES[4];
}

std::vector<unsigned char> fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeInput(const PelvaneSample::ProductDescription& description,
                const std::vector<PelvaneSample::Patch>& patches = {}) {
  const std::string path = PelvaneTest::tempPath(INPUT);
  if (patches.empty())
    PelvaneSample::writeProduct(description, path);
  else
    PelvaneSample::writeBytes(path, PelvaneSample::applyPatches(PelvaneSample::buildProduct(description), patches));
}

std::vector<std::string> withInput(std::vector<std::string> arguments) {
  arguments.push_back(INPUT);
  return arguments;
}

std::vector<LogRecord> logOf(const std::string& dir) {
  return PelvaneTest::logRecords(PelvaneTest::readFile(dir + "/pelvane-main.log"));
}

// The records that the tool's own unit wrote, without the start-up record.
std::vector<LogRecord> toolRecords(const std::string& dir) {
  std::vector<LogRecord> result;
  for (const LogRecord& r : logOf(dir)) {
    if (r.subsystem == "Tools.Pelvane" && r.errnum != ERRNUM + "1093") result.push_back(r);
  }
  return result;
}

LogRecord toolRecord(int line, const char* severity, const std::string& description, const std::string& action) {
  return LogRecord{"Tools.Pelvane", ERRNUM + std::to_string(line), severity, description, action};
}

// The names in dir, sorted, directories with a "/" at the end; none when dir is not there.
std::vector<std::string> entriesOf(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code error;
  for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(dir, error)) {
    names.push_back(entry.path().filename().string() + (entry.is_directory() ? "/" : ""));
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The temporary level-1c files in dir: the product name, a dot and more.
std::vector<std::string> temporaryFiles(const std::string& dir) {
  std::vector<std::string> names;
  for (const std::string& name : entriesOf(dir)) {
    if (name.compare(0, OUTPUT.size() + 1, OUTPUT + ".") == 0) names.push_back(name);
  }
  return names;
}

// No level-1c file in the directory of path: neither under its name nor under a temporary name.
void expectNoOutput(const std::string& path) {
  EXPECT_FALSE(PelvaneTest::fileExists(path)) << path;
  EXPECT_EQ(std::vector<std::string>(), temporaryFiles(std::filesystem::path(path).parent_path().string())) << path;
}

// Starts pelvane in dir and holds it after its first state line (see manyStatesProduct).
std::unique_ptr<RunningProgram> startHeld(const std::vector<std::string>& arguments, const std::string& dir,
                                          RunningProgram::Options options = RunningProgram::Options()) {
  options.outputPipeSize = PelvaneTest::HOLDING_PIPE_SIZE;
  std::unique_ptr<RunningProgram> run = PelvaneTest::startPelvane(arguments, dir, options);
  EXPECT_TRUE(run->readUntil(PelvaneTest::FIRST_STATE_LINE)) << run->output();
  return run;
}

bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

PelvaneSample::ProductDescription withoutStates() {
  PelvaneSample::ProductDescription description = PelvaneSample::calibratedProduct();
  description.states.clear();
  return description;
}

TEST(Pelvane, ProductWithoutStates) {
  const PelvaneTest::RemoveTempDir removeTempDir;
  const std::string dir = PelvaneTest::tempDir();
  writeInput(withoutStates());
  {
    SCOPED_TRACE("compat 6: headers only");
    const PelvaneTest::ProgramRun run = PelvaneTest::runPelvane(withInput({"-compat", "6"}), dir);
    EXPECT_EQ(0, run.status);
    EXPECT_EQ(OPENING + "INFO: Skipping MPH software version check.\n" +
                  "Number of states in the product is 0.\nINFO: This product has no states attached.\n" +
                  "Reading calibration data.\n" + SUN + OUTPUT_OPENED + UPDATING,
              run.output);
    const std::vector<unsigned char> output = fileBytes(dir + "/" + OUTPUT);
    const ParsedFile f = PelvaneTest::parseLevel1c(output);
    PelvaneTest::expectTiling(f, output.size());
    for (const char* name : {"STATES", "NADIR", "LIMB", "NADIR_PMD"}) {
      SCOPED_TRACE(name);
      const ParsedDsd* d = PelvaneTest::findDsd(f, name);
      ASSERT_NE(nullptr, d);
      EXPECT_EQ(0u, d->numDsr);
      EXPECT_EQ(0u, d->size);
    }
    const std::vector<LogRecord> expected = {
        toolRecord(1203, "INFO", "Skipping MPH software version check.", ""),
        toolRecord(1226, "WARNING", "This product has no states attached.", "")};
    EXPECT_EQ(expected, toolRecords(dir));
  }
  {
    SCOPED_TRACE("version check on STATES record 0");
    unlink((dir + "/" + OUTPUT).c_str());
    unlink((dir + "/pelvane-main.log").c_str());
    const PelvaneTest::ProgramRun run = PelvaneTest::runPelvane(withInput({}), dir);
    EXPECT_EQ(2, run.status);
    EXPECT_EQ(OPENING + VERSION_CHECKED + "ERROR: Assertion caught\n", run.output);
    expectNoOutput(dir + "/" + OUTPUT);
    const std::vector<LogRecord> records = toolRecords(dir);
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ(toolRecord(1785, "ERROR", "Assertion caught", ""), records[0]);
  }
}

// Runs that end before or at the filters: out-of-range state, geolocation and time misses.
TEST(Pelvane, StateSelectionAndFilterMisses) {
  const PelvaneTest::RemoveTempDir removeTempDir;
  const std::string dir = PelvaneTest::tempDir();
  writeInput(PelvaneSample::calibratedProduct());
  // The sample's corners lie at latitudes -6 to 9 and longitudes 10 to 12.
  const std::string geolocationHint =
      "Searching first and last state for the given geolocation.\n"
      "HINT: Selected latitude and/or longitude are not in the orbit range.\n";
  const std::string timeHint =
      "Searching first and last state for the given time interval.\n"
      "HINT: Selected start time is not in the orbit range.\n";
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    std::string output;
    bool outputFile;
  };
  const Case cases[] = {
      {"state beyond the product",
       {"-state", "9"},
       2,
       OPENING + VERSION_CHECKED +
           "Number of states in the product is 8.\nERROR: State number 9 (from 1) out of range.\n"
           "ERROR: Generic Exception caught\n",
       false},
      {"geolocation miss", {"-topleft", "80,0", "-bottomright", "70,5"}, 1, START + geolocationHint + UPDATING, true},
      {"geolocation and time miss",
       {"-topleft", "80,0", "-bottomright", "70,5", "-starttime", "05-MAR-2004 07:08:09.25"},
       2,
       START + geolocationHint + timeHint + UPDATING,
       true},
      {"a state starting at the start time passes",
       {"-starttime", "05-MAR-2004 07:15:09.25", "-noclus"},
       0,
       START + "Searching first and last state for the given time interval.\n" + STATE_LINES[8] + UPDATING,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    unlink((dir + "/" + OUTPUT).c_str());
    const PelvaneTest::ProgramRun run = PelvaneTest::runPelvane(withInput(c.arguments), dir);
    EXPECT_EQ(c.status, run.status);
    EXPECT_EQ(c.output, run.output);
    EXPECT_EQ(c.outputFile, PelvaneTest::fileExists(dir + "/" + OUTPUT));
  }
}

TEST(Pelvane, ListWritesNothing) {
  const PelvaneTest::RemoveTempDir removeTempDir;
  const std::string dir = PelvaneTest::tempDir();
  writeInput(PelvaneSample::calibratedProduct());
  const PelvaneTest::ProgramRun run = PelvaneTest::runPelvane(withInput({"-list"}), dir);
  EXPECT_EQ(0, run.status);
  EXPECT_EQ(OPENING + VERSION_CHECKED + EIGHT_STATES + allTypesLines(), run.output);
  expectNoOutput(dir + "/" + OUTPUT);
}

// -pmd -fracpol: three passes, PMD records before the fractional polarisation records before the main ones;
// the SPH counts each calibrated state once, not once per pass.
TEST(Pelvane, PassesRunInTheOrderOfTheDataSets) {
  const PelvaneTest::RemoveTempDir removeTempDir;
  const std::string dir = PelvaneTest::tempDir();
  writeInput(PelvaneSample::calibratedProduct());
  const PelvaneTest::ProgramRun run =
      PelvaneTest::runPelvane(withInput({"-pmd", "-fracpol", "-cal", "0", "-type", "nadir,limb,occultation"}), dir);
  EXPECT_EQ(0, run.status);
  const std::string pass = nadirLines() + STATE_LINES[2] + STATE_LINES[8] + STATE_LINES[3];
  EXPECT_EQ(START + pass + pass + pass + UPDATING, run.output);

  const std::vector<unsigned char> output = fileBytes(dir + "/" + OUTPUT);
  const ParsedFile f = PelvaneTest::parseLevel1c(output);
  PelvaneTest::expectTiling(f, output.size());
  // One record per readable state: nadir 1 and 7, limb 2 and 8, occultation 3.
  const struct {
    const char* name;
    std::uint64_t records;
  } dataSets[] = {{"NADIR_PMD", 2},      {"LIMB_PMD", 2},      {"OCCULTATION_PMD", 1},
                  {"NADIR_FRAC_POL", 2}, {"LIMB_FRAC_POL", 2}, {"OCCULTATION_FRAC_POL", 1},
                  {"NADIR", 0},          {"LIMB", 0},          {"OCCULTATION", 0}};
  std::uint64_t previousEnd = 0;
  for (const auto& d : dataSets) {
    SCOPED_TRACE(d.name);
    const ParsedDsd* dsd = PelvaneTest::findDsd(f, d.name);
    ASSERT_NE(nullptr, dsd);
    if (d.records != 0) {
      EXPECT_EQ(d.records, dsd->numDsr);
    }
    EXPECT_NE(0u, dsd->size);
    EXPECT_LE(previousEnd, dsd->offset);
    previousEnd = dsd->offset + dsd->size;
  }
  const std::string text(output.begin(), output.end());
  const struct {
    const char* key;
    const char* value;
  } counts[] = {{"NO_OF_NADIR_STATES=", "+002"},
                {"NO_OF_LIMB_STATES=", "+002"},
                {"NO_OF_OCCULTATION_STATES=", "+001"},
                {"NO_OF_MONI_STATES=", "+000"}};
  for (const auto& count : counts) {
    SCOPED_TRACE(count.key);
    EXPECT_EQ(count.value, PelvaneTest::field(text, 1247, 1944, count.key));
  }
}

// A state the filters let through with MDS type 0 is listed and skipped, and the run goes on.
TEST(Pelvane, StateOfTypeNoneIsSkipped) {
  const PelvaneTest::RemoveTempDir removeTempDir;
  const std::string dir = PelvaneTest::tempDir();
  const PelvaneSample::ProductDescription description = PelvaneSample::calibratedProduct();
  // State 3's MDS type byte, 1116 bytes into its STATES record.
  writeInput(description, {PelvaneSample::Patch::u8(PelvaneSample::layoutOf(description).stateRecord(2) + 1116, 0)});
  const PelvaneTest::ProgramRun run = PelvaneTest::runPelvane(withInput({"-type", "all", "-noclus"}), dir);
  EXPECT_EQ(0, run.status);
  // A type-0 state has no measurement data set, so it counts as one without records.
  const std::string noneLine = "index 3 id 12 cat 3 dur 8 oph 0.5 date 05-MAR-2004 07:10:09.250000 no MDS\n";
  EXPECT_EQ(START + noneLine + nadirLines() + STATE_LINES[2] + STATE_LINES[8] + STATE_LINES[4] + UPDATING,
            run.output);
  const std::vector<LogRecord> records = toolRecords(dir);
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(toolRecord(1522, "INFO", "State 3 (from 1) has no MDSes attached or they are corrupt. Skipping it.", ""),
            records[0]);
}

// Etalon with complete m-factors fails every state that reaches it; the run still ends with status 0.
TEST(Pelvane, EtalonWithMFactorsFailsEachState) {
  const PelvaneTest::RemoveTempDir removeTempDir;
  const std::string dir = PelvaneTest::tempDir();
  writeInput(PelvaneSample::calibratedProduct());
  const std::string mFactorFile = PelvaneSample::coveringMFactorFileName();
  PelvaneSample::writeProduct(PelvaneSample::mFactorProduct(PelvaneSample::MFactorKind::VALID, mFactorFile),
                              PelvaneTest::tempPath(mFactorFile));
  const PelvaneTest::ProgramRun run =
      PelvaneTest::runPelvane(withInput({"-mfactorfile", mFactorFile, "-compat", "4", "-cal", "3"}), dir);
  EXPECT_EQ(0, run.status);
  const std::string etalon =
      "ERROR: Either m-factors or etalon, but not both. Use -allcal or exclude etalon.\n"
      "HINT: Options -allcal (-cal all) exclude etalon correction automatically.\n";
  EXPECT_EQ(OPENING + VERSION_CHECKED + EIGHT_STATES +
                "INFO: Skipping m-factor D0 SMR correction, because no appropriate -compat option was given.\n"
                "HINT: See -help compat.\n" +
                SUN + OUTPUT_OPENED + STATE_LINES[1] + etalon +
                "ERROR: Exception caught while processing state 1 (from 1)\n" + STATE_LINES[5] + STATE_LINES[6] +
                STATE_LINES[7] + etalon + "ERROR: Exception caught while processing state 7 (from 1)\n" + UPDATING,
            run.output);
  const std::vector<unsigned char> output = fileBytes(dir + "/" + OUTPUT);
  const ParsedFile f = PelvaneTest::parseLevel1c(output);
  const ParsedDsd* nadir = PelvaneTest::findDsd(f, "NADIR");
  ASSERT_NE(nullptr, nadir);
  EXPECT_EQ(0u, nadir->numDsr);
}

// A nadir state that fails after it was read, then a limb state: the limb state is selected, calibrated and
// written on its own, and the failed state is released (the sanitizers' leak check ends the run otherwise).
TEST(Pelvane, FailedStateLeavesNothingToTheNext) {
  const PelvaneTest::RemoveTempDir removeTempDir;
  const std::string dir = PelvaneTest::tempDir();
  const PelvaneSample::ProductDescription description = PelvaneSample::calibratedProduct();
  // Co-adding 0 in the first cluster of state 1 (cluster table at byte 28, co-adding 12 bytes into its entry):
  // the state reads, but its level-1c records have no readout period.
  writeInput(description, {PelvaneSample::Patch::u16(PelvaneSample::layoutOf(description).stateRecord(0) + 28 + 12, 0)});
  const PelvaneTest::ProgramRun run =
      PelvaneTest::runPelvane(withInput({"-state", "1,2", "-type", "nadir,limb", "-cal", "0,1"}), dir);
  EXPECT_EQ(0, run.status);
  EXPECT_EQ(START + STATE_LINES[1] + "ERROR: Exception caught while processing state 1 (from 1)\n" + STATE_LINES[2] +
                UPDATING,
            run.output);
  const std::vector<unsigned char> output = fileBytes(dir + "/" + OUTPUT);
  const ParsedFile f = PelvaneTest::parseLevel1c(output);
  PelvaneTest::expectTiling(f, output.size());
  const ParsedDsd* nadir = PelvaneTest::findDsd(f, "NADIR");
  const ParsedDsd* limb = PelvaneTest::findDsd(f, "LIMB");
  ASSERT_NE(nullptr, nadir);
  ASSERT_NE(nullptr, limb);
  EXPECT_EQ(0u, nadir->numDsr);
  EXPECT_NE(0u, limb->numDsr);
  const std::vector<LogRecord> records = toolRecords(dir);
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(toolRecord(1688, "ERROR", "Exception caught while processing state 1 (from 1)", ""), records.back());
}

// -out joins the directory and the file name with "/" unless the directory ends in "/"; a "\" at its end is
// taken as "/", so that the file goes into the directory (and not into one named "out\input.child" here).
TEST(Pelvane, OutputDirectory) {
  const PelvaneTest::RemoveTempDir removeTempDir;
  const std::string dir = PelvaneTest::tempDir();
  writeInput(PelvaneSample::calibratedProduct());
  mkdir((dir + "/out").c_str(), 0755);
  for (const std::string& directory : {std::string("out"), std::string("out/"), std::string("out\\")}) {
    SCOPED_TRACE(directory);
    unlink((dir + "/out/" + OUTPUT).c_str());
    const PelvaneTest::ProgramRun run = PelvaneTest::runPelvane(withInput({"-out", directory, "-noclus"}), dir);
    EXPECT_EQ(0, run.status);
    EXPECT_EQ(OPENING + VERSION_CHECKED + EIGHT_STATES + SUN + "Opening Level 1c file: out/input.child\n" +
                  nadirLines() + UPDATING,
              run.output);
    EXPECT_TRUE(PelvaneTest::fileExists(dir + "/out/" + OUTPUT));
    EXPECT_EQ((std::vector<std::string>{INPUT, "out/", "pelvane-main.log"}), entriesOf(dir));
  }
}

// Inputs and outputs that fail: a clear error, a status other than 0, no level-1c file.
TEST(Pelvane, FailedRunsLeaveNoLevel1cFile) {
  const PelvaneTest::RemoveTempDir removeTempDir;
  const std::string dir = PelvaneTest::tempDir();
  const PelvaneSample::ProductDescription description = PelvaneSample::calibratedProduct();
  const PelvaneSample::Layout layout = PelvaneSample::layoutOf(description);
  // GEOLOCATION cut to the records of states 1 to 4 (4 x 45 bytes), in the descriptor's text fields.
  const std::vector<unsigned char> bytes = PelvaneSample::buildProduct(description);
  const std::string text(bytes.begin(), bytes.end());
  const std::uint64_t geolocation = layout.dataSet("GEOLOCATION").descriptorOffset;
  const std::vector<PelvaneSample::Patch> fourCorners = {
      PelvaneSample::Patch::text(text.find("DS_SIZE=", geolocation) + 8, "+00000000000000000180"),
      PelvaneSample::Patch::text(text.find("NUM_DSR=", geolocation) + 8, "+0000000004")};
  // A file where the output directory should be: refused whatever the rights of the user.
  PelvaneTest::writeFile(dir + "/notadir", "a file\n");
  mkdir((dir + "/full").c_str(), 0755);
  struct Case {
    const char* name;
    std::vector<PelvaneSample::Patch> patches;
    std::vector<std::string> arguments;
    std::string tail;  // the last line
    std::string outputDir;
    // Bytes a file of the run may hold; negative: no limit.
    long long fileSizeLimit;
  };
  const Case cases[] = {
      {"missing input", {}, {}, "ERROR: File open operation failed\n", "", -1},
      // Inside the key data, which every run reads; a cut inside the measurement data fails only the states
      // whose records are missing.
      {"truncated input",
       {PelvaneSample::Patch::truncateAt(layout.dataSet("SUN_REFERENCE").offset + 100)},
       {},
       "ERROR: Generic Exception caught\n",
       "",
       -1},
      // The geolocation filter refuses state 5, which has no ground corners.
      {"state without ground corners",
       fourCorners,
       {"-topleft", "90,-180", "-bottomright", "-90,180"},
       "ERROR: Generic Exception caught\n",
       "",
       -1},
      {"unwritable output directory", {}, {"-out", "notadir"}, "ERROR: File open operation failed\n", "notadir/", -1},
      // As on a full device, a write fails: the temporary file has a name of its own, which no test can point
      // at /dev/full, so a file size limit of 64 KiB stands in (the log stays below it).
      {"writes refused by the system", {}, {"-out", "full"}, "ERROR: Generic Exception caught\n", "full/", 65536},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    unlink(PelvaneTest::tempPath(INPUT).c_str());
    if (std::string(c.name) != "missing input") writeInput(description, c.patches);
    RunningProgram::Options options;
    options.fileSizeLimit = c.fileSizeLimit;
    const ProgramRun run =
        PelvaneTest::withoutBanner(PelvaneTest::startPelvane(withInput(c.arguments), dir, options)->finish());
    EXPECT_EQ(2, run.status);
    ASSERT_GE(run.output.size(), c.tail.size());
    EXPECT_EQ(c.tail, run.output.substr(run.output.size() - c.tail.size())) << run.output;
    expectNoOutput(dir + "/" + c.outputDir + OUTPUT);
  }
}

// Where the level-1c records of the state with this id begin in the data set d of the file: the records follow
// each other, each with its size at byte 12 and its state id at byte 23.
std::uint64_t firstRecordOfState(const std::vector<unsigned char>& file, const ParsedDsd& d, std::uint16_t stateId) {
  std::uint64_t at = d.offset;
  while (at < d.offset + d.size) {
    const std::uint32_t size = static_cast<std::uint32_t>(file.at(at + 12)) << 24 | file.at(at + 13) << 16 |
                               file.at(at + 14) << 8 | file.at(at + 15);
    if ((file.at(at + 23) << 8 | file.at(at + 24)) == stateId) return at;
    at += size;
  }
  ADD_FAILURE() << "no record of state id " << stateId;
  return 0;
}

// The output device fills up inside a state's records (a file size limit stands in for it): the run ends there
// with status 2, names that state and what the system said, reads no later state, and leaves neither the
// level-1c file nor its temporary file. A limb state's PMD record of 927 bytes waits in the file's buffer while
// it is written: the failure is still that state's.
TEST(Pelvane, AFailedWriteEndsTheRunAtOnce) {
  const PelvaneTest::RemoveTempDir removeTempDir;
  const std::string dir = PelvaneTest::tempDir();
  writeInput(PelvaneSample::calibratedProduct());
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    const char* dataSet;
    std::uint16_t stateId;  // the state whose first record the limit cuts
    std::string lines;      // the state lines up to that state
    int state;              // its number (from 1)
  };
  const Case cases[] = {
      {"nadir state 7 of the main pass", {"-type", "all"}, "NADIR", 16, nadirLines(), 7},
      {"limb state 8 of the PMD pass", {"-type", "all", "-pmd"}, "LIMB_PMD", 17,
       nadirLines() + STATE_LINES[2] + STATE_LINES[8], 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> arguments = withInput(c.arguments);
    arguments.insert(arguments.begin(), "-clearlog");
    const PelvaneTest::ProgramRun whole = PelvaneTest::runPelvane(arguments, dir);
    ASSERT_EQ(0, whole.status);
    const std::vector<unsigned char> output = fileBytes(dir + "/" + OUTPUT);
    const ParsedFile f = PelvaneTest::parseLevel1c(output);
    const ParsedDsd* dataSet = PelvaneTest::findDsd(f, c.dataSet);
    ASSERT_NE(nullptr, dataSet);
    const std::uint64_t record = firstRecordOfState(output, *dataSet, c.stateId);
    ASSERT_LT(dataSet->offset, record);
    unlink((dir + "/" + OUTPUT).c_str());

    PelvaneTest::ProgramRun run;
    {
      const PelvaneTest::FileSizeLimit limit(record + 100);
      run = PelvaneTest::runPelvane(arguments, dir);
    }
    EXPECT_EQ(2, run.status);
    const std::string handler =
        "Generic file operation failed while processing state " + std::to_string(c.state) + " (from 1)";
    const std::regex reason("Write to file failed, file name = input\\.child\\.[0-9]+\\.[0-9a-f]{8}\\.part: File too large");
    const std::string head = START + c.lines + "ERROR: ";
    ASSERT_EQ(head, run.output.substr(0, head.size())) << run.output;
    const std::string tail = "\nERROR: " + handler + "\n";
    ASSERT_TRUE(endsWith(run.output, tail)) << run.output;
    const std::string said = run.output.substr(head.size(), run.output.size() - head.size() - tail.size());
    EXPECT_TRUE(std::regex_match(said, reason)) << said;

    const std::vector<LogRecord> records = toolRecords(dir);
    ASSERT_LE(2u, records.size());
    EXPECT_EQ(toolRecord(1815, "ERROR", said, "Check file system and disk space"), records[records.size() - 2]);
    EXPECT_EQ(toolRecord(1774, "ERROR", handler, ""), records.back());
    EXPECT_EQ((std::vector<std::string>{INPUT, "pelvane-main.log"}), entriesOf(dir));
  }
}

// The finished file cannot take its name (a directory holds it): the run ends through the handler of file
// access failures, and neither the temporary file nor a level-1c file is left.
TEST(Pelvane, AFinalNameThatCannotBeTakenIsAFileAccessFailure) {
  const PelvaneTest::RemoveTempDir removeTempDir;
  const std::string dir = PelvaneTest::tempDir();
  writeInput(PelvaneSample::calibratedProduct());
  mkdir((dir + "/taken").c_str(), 0755);
  mkdir((dir + "/taken/" + OUTPUT).c_str(), 0755);
  PelvaneTest::writeFile(dir + "/taken/" + OUTPUT + "/keep", "kept\n");
  const PelvaneTest::ProgramRun run = PelvaneTest::runPelvane(withInput({"-out", "taken", "-noclus"}), dir);
  EXPECT_EQ(2, run.status);
  const std::string tail = "ERROR: File access operation failed\n";
  ASSERT_GE(run.output.size(), tail.size());
  EXPECT_EQ(tail, run.output.substr(run.output.size() - tail.size())) << run.output;
  EXPECT_TRUE(std::filesystem::is_directory(dir + "/taken/" + OUTPUT));
  EXPECT_EQ(std::vector<std::string>{OUTPUT + "/"}, entriesOf(dir + "/taken"));
}

// The m-factor file is used only with compat 4 or 5; compat 5 also corrects D0 before the dump, with the CAL
// m-factors 1 + (i mod 8) / 100. The sample's D0 is 1000 + 1/4 x pixel in channel 1.
TEST(Pelvane, MFactorChoiceAndSunDump) {
  const PelvaneTest::RemoveTempDir removeTempDir;
  const std::string dir = PelvaneTest::tempDir();
  writeInput(PelvaneSample::calibratedProduct());
  const std::string mFactorFile = PelvaneSample::coveringMFactorFileName();
  PelvaneSample::writeProduct(PelvaneSample::mFactorProduct(PelvaneSample::MFactorKind::VALID, mFactorFile),
                              PelvaneTest::tempPath(mFactorFile));
  const std::string dump = "Dumping SMR D0 in ASCII format to sun.txt\n";
  struct Case {
    const char* name;
    std::vector<std::string> compat;
    std::string beforeCalibrationData;
    std::string sunBlock;
    double pixel1;
  };
  const Case cases[] = {
      {"no compat: the file is not used",
       {},
       "WARNING: The m-factor correction will be skipped, because it has been already included into L1b v8 "
       "products during processing/data generation.\n"
       "HINT: Consider if you still want this calibration or not. If yes, see -compat options.\n",
       "",
       1000.25},
      {"compat 4",
       {"-compat", "4"},
       "",
       "INFO: Skipping m-factor D0 SMR correction, because no appropriate -compat option was given.\n"
       "HINT: See -help compat.\n",
       1000.25},
      {"compat 5", {"-compat", "5"}, "", "Applying m-factor corrections to SMR D0.\n", 1000.25 * 1.01},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> arguments = {"-mfactorfile", mFactorFile, "-ascii-smr", "sun.txt", "-noclus"};
    arguments.insert(arguments.end(), c.compat.begin(), c.compat.end());
    const PelvaneTest::ProgramRun run = PelvaneTest::runPelvane(withInput(arguments), dir);
    EXPECT_EQ(0, run.status);
    EXPECT_EQ(c.beforeCalibrationData + OPENING + VERSION_CHECKED + EIGHT_STATES + c.sunBlock + dump + SUN +
                  OUTPUT_OPENED + nadirLines() + UPDATING,
              run.output);
    const std::string text = PelvaneTest::readFile(dir + "/sun.txt");
    EXPECT_EQ(8192, std::count(text.begin(), text.end(), '\n'));
    EXPECT_DOUBLE_EQ(1000.0, PelvaneTest::sunDumpValue(text, 0));
    // The dump prints six significant digits.
    EXPECT_NEAR(c.pixel1, PelvaneTest::sunDumpValue(text, 1), 0.01);
  }
}

// -mfactordir: a single file is taken as it is, two or more are ranked against the sensing interval
// (05-MAR-2004 07:08:09.25 to 07:16:09.25), and a choice that finds no covering file ends the run unless
// compat 3 lets it go on without m-factors. The file taken shows in the sun block: the incomplete kind
// (8191 values) leaves the product without m-factors.
TEST(Pelvane, MFactorFileFromDirectory) {
  const PelvaneTest::RemoveTempDir removeTempDir;
  const std::string dir = PelvaneTest::tempDir();
  writeInput(PelvaneSample::calibratedProduct());
  using PelvaneSample::MFactorKind;
  using PelvaneSample::mFactorFileName;
  const std::string yearStart = "20040101_000000";
  const std::string yearEnd = "20041231_235959";
  const std::string older = mFactorFileName("20040301_120000", yearStart, yearEnd);
  const std::string newer = mFactorFileName("20040302_120000", yearStart, yearEnd);
  // Created before both, but valid only from 0.25 s before the sensing start.
  const std::string startsLatest = mFactorFileName("20040201_120000", "20040305_070809", yearEnd);
  // Valid from 0.75 s after the sensing start, and up to 0.25 s before the sensing stop.
  const std::string late = PelvaneSample::lateMFactorFileName();
  const std::string early = mFactorFileName("20040301_120000", yearStart, "20040305_071609");

  const std::string applied = "Applying m-factor corrections to SMR D0.\n";
  const std::string noMFactors =
      "No m-factor calibration will be done, because none of the files fit requirements or they are corrupt.";
  const std::string pickFailed = "Program failed to pick a correct m-factor file.";
  const LogRecord noMFactorsRecord =
      toolRecord(1275, "WARNING", noMFactors, "Analyze log file and identify if you can ignore this warning or not.");
  const std::string run = OPENING + VERSION_CHECKED + EIGHT_STATES;
  const std::string rest = SUN + OUTPUT_OPENED + STATE_LINES[1] + UPDATING;
  struct File {
    std::string name;
    MFactorKind kind;
  };
  struct Case {
    const char* name;
    std::vector<File> files;
    const char* compat;
    int status;
    std::string output;
    std::vector<LogRecord> records;
  };
  const Case cases[] = {
      {"same validity start: the newer file",
       {{older, MFactorKind::VALUES_8191}, {newer, MFactorKind::VALID}},
       "5",
       0,
       run + applied + rest,
       {}},
      {"the validity that begins latest before the creation time",
       {{newer, MFactorKind::VALUES_8191}, {startsLatest, MFactorKind::VALID}},
       "5",
       0,
       run + applied + rest,
       {}},
      {"a single file is taken without a validity test",
       {{late, MFactorKind::VALID}},
       "5",
       0,
       run + applied + rest,
       {}},
      {"the file taken is incomplete",
       {{late, MFactorKind::VALUES_8191}},
       "4",
       0,
       run + "INFO: " + noMFactors + "\n" + rest,
       {noMFactorsRecord}},
      {"no file covers the sensing interval",
       {{late, MFactorKind::VALID}, {early, MFactorKind::VALID}},
       "5",
       2,
       "ERROR: " + pickFailed + "\nERROR: Generic Exception caught\n",
       {toolRecord(1383, "ERROR", "No appropriate m-factor file found.", ""),
        toolRecord(1142, "ERROR", pickFailed, "Review error log."),
        toolRecord(1796, "ERROR", "Generic Exception caught", "")}},
      // The selection's own record is logged as a warning; the files stay named, so the sun block says that
      // no m-factors are used.
      {"compat 3: no file covers, the run goes on without m-factors",
       {{late, MFactorKind::VALID}, {early, MFactorKind::VALID}},
       "3,5",
       0,
       "WARNING: " + pickFailed + "\n" + run + "INFO: " + noMFactors + "\n" + rest,
       {toolRecord(1383, "WARNING", "No appropriate m-factor file found.", ""), noMFactorsRecord}},
  };
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string mfDir = "mf" + std::to_string(number++);
    std::filesystem::create_directories(dir + "/" + mfDir);
    for (const File& file : c.files) {
      PelvaneSample::writeProduct(PelvaneSample::mFactorProduct(file.kind, file.name),
                                  dir + "/" + mfDir + "/" + file.name);
    }
    unlink((dir + "/" + OUTPUT).c_str());
    unlink((dir + "/pelvane-main.log").c_str());
    const PelvaneTest::ProgramRun result = PelvaneTest::runPelvane(
        withInput({"-mfactordir", mfDir, "-compat", c.compat, "-state", "1", "-noclus"}), dir);
    EXPECT_EQ(c.status, result.status);
    EXPECT_EQ(c.output, result.output);
    EXPECT_EQ(c.records, toolRecords(dir));
    EXPECT_EQ(c.status == 0, PelvaneTest::fileExists(dir + "/" + OUTPUT));
  }
}

// The sample's first sun reference spectrum renamed from "D0" to "X0": no spectrum has the id, so neither the
// m-factor correction nor the dump can be done; each says so and the run goes on.
TEST(Pelvane, SunBlockWithoutD0) {
  const PelvaneTest::RemoveTempDir removeTempDir;
  const std::string dir = PelvaneTest::tempDir();
  const PelvaneSample::ProductDescription description = PelvaneSample::calibratedProduct();
  writeInput(description,
             {PelvaneSample::Patch::text(PelvaneSample::layoutOf(description).dataSet("SUN_REFERENCE").offset, "X0")});
  const std::string mFactorFile = PelvaneSample::coveringMFactorFileName();
  PelvaneSample::writeProduct(PelvaneSample::mFactorProduct(PelvaneSample::MFactorKind::VALID, mFactorFile),
                              PelvaneTest::tempPath(mFactorFile));
  const std::string noD0ForMFactors =
      "No SMR m-factor calibration will be done, because application failed to find SMR D0 wavelength vector.";
  const std::string noD0ForDump = "SMR D0 wavelength vector was not found. ASCII file will not be created.";
  const std::string identify = "Identify if you can ignore this error or not.";
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::string sunBlock;
    std::vector<LogRecord> records;
  };
  const Case cases[] = {
      {"complete m-factors",
       {"-mfactorfile", mFactorFile, "-compat", "5"},
       "ERROR: " + noD0ForMFactors + "\nERROR: " + noD0ForDump + "\n",
       {toolRecord(1284, "ERROR", noD0ForMFactors, identify), toolRecord(1317, "ERROR", noD0ForDump, identify)}},
      {"no m-factor file", {}, "ERROR: " + noD0ForDump + "\n", {toolRecord(1317, "ERROR", noD0ForDump, identify)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    unlink((dir + "/pelvane-main.log").c_str());
    std::vector<std::string> arguments = c.arguments;
    for (const char* word : {"-ascii-smr", "sun.txt", "-state", "1", "-noclus"}) arguments.push_back(word);
    const PelvaneTest::ProgramRun run = PelvaneTest::runPelvane(withInput(arguments), dir);
    EXPECT_EQ(0, run.status);
    EXPECT_EQ(OPENING + VERSION_CHECKED + EIGHT_STATES + c.sunBlock + SUN + OUTPUT_OPENED + STATE_LINES[1] + UPDATING,
              run.output);
    EXPECT_EQ(c.records, toolRecords(dir));
    EXPECT_FALSE(PelvaneTest::fileExists(dir + "/sun.txt"));
  }
}

// -ascii writes one file per state that reaches the writing step, named after the state number.
TEST(Pelvane, AsciiStateFiles) {
  const PelvaneTest::RemoveTempDir removeTempDir;
  const std::string dir = PelvaneTest::tempDir();
  writeInput(PelvaneSample::calibratedProduct());
  const PelvaneTest::ProgramRun run =
      PelvaneTest::runPelvane(withInput({"-ascii", "st", "-type", "nadir,limb", "-pmd"}), dir);
  EXPECT_EQ(0, run.status);
  for (const char* name : {"st001.dat", "st002.dat", "st007.dat", "st008.dat"}) {
    EXPECT_TRUE(PelvaneTest::fileExists(dir + "/" + name)) << name;
  }
  // States 5 and 6 have no records to write.
  for (const char* name : {"st005.dat", "st006.dat", "st003.dat"}) {
    EXPECT_FALSE(PelvaneTest::fileExists(dir + "/" + name)) << name;
  }
}

using PelvaneTest::floatAt;
using PelvaneTest::u16At;
using PelvaneTest::u32At;

// The record of a state that the run skips for want of readable records.
LogRecord skippedState(int k) {
  return toolRecord(1522, "INFO",
                    "State " + std::to_string(k) + " (from 1) has no MDSes attached or they are corrupt. Skipping it.",
                    "");
}

// The version check compares the first seven characters of the product's software version with "OMYR/8.";
// compat 6 skips it.
TEST(Pelvane, SoftwareVersionOtherThanEightIsRefused) {
  const PelvaneTest::RemoveTempDir removeTempDir;
  const std::string dir = PelvaneTest::tempDir();
  const std::string mismatch = "MPH software version mismatch.";
  const std::string refusedOutput =
      OPENING + VERSION_CHECKED + "ERROR: " + mismatch + "\nERROR: Generic Exception caught\n";
  const std::vector<LogRecord> refusedRecords = {
      toolRecord(1213, "ERROR", mismatch, "See -compat option help if you want to still allow processing."),
      toolRecord(1796, "ERROR", "Generic Exception caught", "")};
  struct Case {
    const char* name;
    const char* version;
    std::vector<std::string> arguments;
    int status;
    std::string output;
    std::vector<LogRecord> records;
  };
  const Case cases[] = {
      {"another major version", "OMYR/9.01", {}, 2, refusedOutput, refusedRecords},
      {"no point after the 8", "OMYR/80.1", {}, 2, refusedOutput, refusedRecords},
      {"another minor version",
       "OMYR/8.99",
       {},
       0,
       START + nadirLines() + UPDATING,
       {skippedState(5), skippedState(6)}},
      {"compat 6",
       "OMYR/9.01",
       {"-compat", "6"},
       0,
       OPENING + "INFO: Skipping MPH software version check.\n" + EIGHT_STATES + SUN + OUTPUT_OPENED + nadirLines() +
           UPDATING,
       {toolRecord(1203, "INFO", "Skipping MPH software version check.", ""), skippedState(5), skippedState(6)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    unlink((dir + "/" + OUTPUT).c_str());
    unlink((dir + "/pelvane-main.log").c_str());
    PelvaneSample::ProductDescription description = PelvaneSample::calibratedProduct();
    description.mph.softwareVersion = c.version;
    writeInput(description);
    std::vector<std::string> arguments = c.arguments;
    arguments.push_back("-noclus");
    const PelvaneTest::ProgramRun run = PelvaneTest::runPelvane(withInput(arguments), dir);
    EXPECT_EQ(c.status, run.status);
    EXPECT_EQ(c.output, run.output);
    EXPECT_EQ(c.records, toolRecords(dir));
    if (c.status == 0)
      EXPECT_TRUE(PelvaneTest::fileExists(dir + "/" + OUTPUT));
    else
      expectNoOutput(dir + "/" + OUTPUT);
  }
}

// Measurement categories run from 1 to 50. A state of category 50 is selected by default, although -cat cannot
// name it (it takes 1 to 49); a category of 0 or above 50 ends the run when the states are ordered.
TEST(Pelvane, CategoriesRunFromOneToFifty) {
  const PelvaneTest::RemoveTempDir removeTempDir;
  const std::string dir = PelvaneTest::tempDir();
  const std::string stateSevenOfCategory50 = "index 7 id 16 cat 50 dur 12 oph 0.5 date 05-MAR-2004 07:14:09.250000\n";
  const LogRecord assertion{"", "", "FATAL",
                            "src/tools/Pelvane/Pelvane_1458: failed assertion "
                            "`wMeasCatIndex>0 && wMeasCatIndex<=config.vecCategory.size()'",
                            ""};
  struct Case {
    const char* name;
    std::uint16_t category;  // of state 7, a NADIR state
    std::vector<std::string> arguments;
    int status;
    std::string output;
  };
  const Case cases[] = {
      {"category 50 by default",
       50,
       {},
       0,
       START + STATE_LINES[1] + STATE_LINES[5] + STATE_LINES[6] + stateSevenOfCategory50 + UPDATING},
      {"-cat leaves category 50 out",
       50,
       {"-cat", "1,50", "-type", "nadir"},
       0,
       START + STATE_LINES[1] + STATE_LINES[5] + STATE_LINES[6] + UPDATING},
      {"category 51", 51, {}, 2, START + "ERROR: Assertion caught\n"},
      {"category 0", 0, {}, 2, START + "ERROR: Assertion caught\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    unlink((dir + "/" + OUTPUT).c_str());
    unlink((dir + "/pelvane-main.log").c_str());
    PelvaneSample::ProductDescription description = PelvaneSample::calibratedProduct();
    description.states[6].category = c.category;
    writeInput(description);
    std::vector<std::string> arguments = c.arguments;
    arguments.push_back("-noclus");
    const PelvaneTest::ProgramRun run = PelvaneTest::runPelvane(withInput(arguments), dir);
    EXPECT_EQ(c.status, run.status);
    EXPECT_EQ(c.output, run.output);
    if (c.status == 0) {
      EXPECT_TRUE(PelvaneTest::fileExists(dir + "/" + OUTPUT));
      EXPECT_EQ((std::vector<LogRecord>{skippedState(5), skippedState(6)}), toolRecords(dir));
    } else {
      expectNoOutput(dir + "/" + OUTPUT);
      const std::vector<LogRecord> records = logOf(dir);
      ASSERT_EQ(3u, records.size());  // the start-up record first
      EXPECT_EQ(assertion, records[1]);
      EXPECT_EQ(toolRecord(1785, "ERROR", "Assertion caught", ""), records[2]);
    }
  }
}

// The geolocation filter takes corner longitudes from -180 to 180: one above 180 counts 360 less, 180 itself
// stays. State 1's top-left and bottom-right corners lie at 350 and 352 degrees (-10 and -8), state 7's at 180
// and 181 (-179), the other states' at 10 and 12; every latitude passes.
TEST(Pelvane, GeolocationFilterTakesLongitudesAbove180AsWest) {
  const PelvaneTest::RemoveTempDir removeTempDir;
  const std::string dir = PelvaneTest::tempDir();
  PelvaneSample::ProductDescription description = PelvaneSample::calibratedProduct();
  // Corners in file order: bottom left, top left, bottom right, top right.
  description.states[0].corners[1].longitude = 350000000;
  description.states[0].corners[2].longitude = 352000000;
  description.states[6].corners[1].longitude = 180000000;
  description.states[6].corners[2].longitude = 181000000;
  writeInput(description);
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::string stateLines;
  };
  const Case cases[] = {
      // State 1: -10 >= -11 and -8 <= -7; state 7: 180 >= -11 and -179 <= -7; the others end at 12 > -7.
      {"west of 0", {"-topleft", "90,-11", "-bottomright", "-90,-7"}, STATE_LINES[1] + STATE_LINES[7]},
      // State 1 starts at -10 < 0; state 7: 180 >= 0 and -179 <= 20; the others: 10 >= 0 and 12 <= 20.
      {"east of 0",
       {"-topleft", "90,0", "-bottomright", "-90,20"},
       STATE_LINES[5] + STATE_LINES[6] + STATE_LINES[7] + STATE_LINES[2] + STATE_LINES[8] + STATE_LINES[3] +
           STATE_LINES[4]},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> arguments = c.arguments;
    arguments.push_back("-noclus");
    const PelvaneTest::ProgramRun run = PelvaneTest::runPelvane(withInput(arguments), dir);
    EXPECT_EQ(0, run.status);
    EXPECT_EQ(START + "Searching first and last state for the given geolocation.\n" + c.stateLines + UPDATING,
              run.output);
  }
}

// The SPH's START_TIME and STOP_TIME are the sensing range of the states the passes met: the earliest start and
// the latest end (start + duration / 16 s), whatever order the states come in and whatever -starttime and
// -stoptime said. Without a state the level-1b values stay.
TEST(Pelvane, SphTimesAreTheSensingRangeOfTheStatesMet) {
  const PelvaneTest::RemoveTempDir removeTempDir;
  const std::string dir = PelvaneTest::tempDir();
  writeInput(PelvaneSample::calibratedProduct());
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    std::string output;
    const char* startTime;
    const char* stopTime;
  };
  const Case cases[] = {
      // -state keeps its order within a type: nadir 7 (07:14:09.25 + 12/16 s), nadir 1 (07:08:09.25 + 32/16 s),
      // then limb 8 (07:15:09.25 + 8/16 s). The second state moves the start, the third the end.
      {"states out of time order",
       {"-state", "7,1,8"},
       0,
       START + STATE_LINES[7] + STATE_LINES[1] + STATE_LINES[8] + UPDATING,
       "05-MAR-2004 07:08:09.250000",
       "05-MAR-2004 07:15:09.750000"},
      // Limb 8 (07:15:09.25 + 8/16 s), then limb 2 (07:09:09.25 + 24/16 s): the first state's end stays.
      {"the first state ends last",
       {"-state", "8,2"},
       0,
       START + STATE_LINES[8] + STATE_LINES[2] + UPDATING,
       "05-MAR-2004 07:09:09.250000",
       "05-MAR-2004 07:15:09.750000"},
      // States 2, 3 and 4 start in the interval; they end at 07:09:10.75, 07:10:09.75 and 07:11:11.25.
      {"the time filter's times are replaced",
       {"-starttime", "05-MAR-2004 07:09:00", "-stoptime", "05-MAR-2004 07:12:00"},
       0,
       START + "Searching first and last state for the given time interval.\n" + STATE_LINES[2] + STATE_LINES[3] +
           STATE_LINES[4] + UPDATING,
       "05-MAR-2004 07:09:09.250000",
       "05-MAR-2004 07:11:11.250000"},
      // The sample's level-1b SPH holds 07:08:09.25 to 07:16:09.25.
      {"no state met",
       {"-topleft", "80,0", "-bottomright", "70,5"},
       1,
       START +
           "Searching first and last state for the given geolocation.\n"
           "HINT: Selected latitude and/or longitude are not in the orbit range.\n" +
           UPDATING,
       "05-MAR-2004 07:08:09.250000",
       "05-MAR-2004 07:16:09.250000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> arguments = c.arguments;
    arguments.push_back("-noclus");
    const PelvaneTest::ProgramRun run = PelvaneTest::runPelvane(withInput(arguments), dir);
    EXPECT_EQ(c.status, run.status);
    EXPECT_EQ(c.output, run.output);
    const std::vector<unsigned char> output = fileBytes(dir + "/" + OUTPUT);
    const std::string text(output.begin(), output.end());
    ASSERT_LE(1944u, text.size());
    EXPECT_EQ(c.startTime, PelvaneTest::field(text, 1247, 1944, "START_TIME="));
    EXPECT_EQ(c.stopTime, PelvaneTest::field(text, 1247, 1944, "STOP_TIME="));
  }
}

// -cal 3 runs the etalon step with compat 2 only. Cluster 1 of state 1 (channel 1, pixels 0 to 9, read at every
// readout) holds the builder's signal 4096 d + 16 r + i at readout 16 d + r, pixel i; the step divides it by
// the etalon factor of channel 1, 1 + i / 65536. Without compat 2 the step is skipped with a warning, and
// CAL_OPTIONS byte 396 says which.
TEST(Pelvane, EtalonRunsUnderCompatTwo) {
  const PelvaneTest::RemoveTempDir removeTempDir;
  const std::string dir = PelvaneTest::tempDir();
  writeInput(PelvaneSample::calibratedProduct());
  const std::string skipped =
      "It has been decided to include etalon correction into L1b v8 products. The calibration is SKIPPED!";
  const std::string hint = "Consider if you still want this calibration type or not. If yes, see -compat option.";
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    bool etalon;
    std::string warning;
    std::vector<LogRecord> records;
    unsigned char calOptionsByte;
  };
  const Case cases[] = {
      {"compat 2", {"-compat", "2"}, true, "", {}, 0xFF},
      {"no compat",
       {},
       false,
       "WARNING: " + skipped + "\nHINT: " + hint + "\n",
       {toolRecord(1603, "WARNING", skipped, hint)},
       0x00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    unlink((dir + "/pelvane-main.log").c_str());
    std::vector<std::string> arguments = {"-cal", "3", "-state", "1"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const PelvaneTest::ProgramRun run = PelvaneTest::runPelvane(withInput(arguments), dir);
    EXPECT_EQ(0, run.status);
    EXPECT_EQ(START + STATE_LINES[1] + c.warning + UPDATING, run.output);
    EXPECT_EQ(c.records, toolRecords(dir));

    const std::vector<unsigned char> output = fileBytes(dir + "/" + OUTPUT);
    const ParsedFile f = PelvaneTest::parseLevel1c(output);
    const ParsedDsd* calOptions = PelvaneTest::findDsd(f, "CAL_OPTIONS");
    const ParsedDsd* nadir = PelvaneTest::findDsd(f, "NADIR");
    ASSERT_NE(nullptr, calOptions);
    ASSERT_NE(nullptr, nadir);
    EXPECT_EQ(c.calOptionsByte, output.at(calOptions->offset + 396));
    // The state's first record is cluster 1's: 10 pixels, 32 observations.
    const std::uint64_t at = nadir->offset;
    ASSERT_EQ(1u, u16At(output, at + 25));
    ASSERT_EQ(32u, u16At(output, at + 27));
    ASSERT_EQ(10u, u16At(output, at + 29));
    for (std::uint32_t k = 0; k < 32; ++k) {
      for (std::uint32_t i = 0; i < 10; ++i) {
        const double raw = 4096.0 * (k / 16) + 16.0 * (k % 16) + i;
        const float expected = static_cast<float>(c.etalon ? raw / (1.0 + i / 65536.0) : raw);
        EXPECT_EQ(expected, floatAt(output, at + 32 + 10 * 10 + 4 * (10 * k + i)))
            << "readout " << k << ", pixel " << i;
      }
    }
  }
}

// The data sets PMD_PACKETS to NEW_SUN_REFERENCE lie after the records of the PMD and fractional polarisation
// passes and before the main records, whichever passes run, each byte for byte where its descriptor says.
TEST(Pelvane, StageTwoDataSetsLieBetweenThePasses) {
  const PelvaneTest::RemoveTempDir removeTempDir;
  const std::string dir = PelvaneTest::tempDir();
  const PelvaneSample::ProductDescription description = PelvaneSample::stageTwoProduct();
  const PelvaneSample::Layout layout = PelvaneSample::layoutOf(description);
  writeInput(description);
  const std::vector<unsigned char> input = fileBytes(PelvaneTest::tempPath(INPUT));
  const char* const stageTwo[] = {"PMD_PACKETS",    "AUXILIARY_PACKETS",        "NEW_LEAKAGE",      "DARK_AVERAGE",
                                  "NEW_PPG_ETALON", "NEW_SPECTRAL_CALIBRATION", "NEW_SUN_REFERENCE"};
  // The default selection and the ids of the seven.
  const std::vector<std::string> selection = {"-ds", "1,2,6,9,17,19,x0,A,B,C,D,20,21,22,23,24,25,26"};
  struct Case {
    const char* name;
    bool pmdPass;
    bool fracPolPass;
  };
  const Case cases[] = {{"main pass only", false, false},
                        {"PMD pass", true, false},
                        {"fractional polarisation pass", false, true},
                        {"both", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> arguments = selection;
    if (c.pmdPass) arguments.push_back("-pmd");
    if (c.fracPolPass) arguments.push_back("-fracpol");
    const PelvaneTest::ProgramRun run = PelvaneTest::runPelvane(withInput(arguments), dir);
    EXPECT_EQ(0, run.status) << run.output;
    const std::vector<unsigned char> output = fileBytes(dir + "/" + OUTPUT);
    const ParsedFile f = PelvaneTest::parseLevel1c(output);
    PelvaneTest::expectTiling(f, output.size());
    EXPECT_EQ(output.size(), f.totSize);
    const ParsedDsd* calOptions = PelvaneTest::findDsd(f, "CAL_OPTIONS");
    const ParsedDsd* pmd = PelvaneTest::findDsd(f, "NADIR_PMD");
    const ParsedDsd* fracPol = PelvaneTest::findDsd(f, "NADIR_FRAC_POL");
    const ParsedDsd* nadir = PelvaneTest::findDsd(f, "NADIR");
    ASSERT_TRUE(calOptions != nullptr && pmd != nullptr && fracPol != nullptr && nadir != nullptr);
    // Readable NADIR states 1 and 7: one PMD and one fractional polarisation record each, 4 + 2 clusters.
    EXPECT_EQ(c.pmdPass ? 2u : 0u, pmd->numDsr);
    EXPECT_EQ(c.fracPolPass ? 2u : 0u, fracPol->numDsr);
    EXPECT_EQ(6u, nadir->numDsr);
    // Stage 0 ends with CAL_OPTIONS; the pass records follow it.
    std::uint64_t next = calOptions->offset + 400 + pmd->size + fracPol->size;
    for (const char* name : stageTwo) {
      SCOPED_TRACE(name);
      const PelvaneSample::DataSetPlace& place = layout.dataSet(name);
      const ParsedDsd* d = PelvaneTest::findDsd(f, name);
      ASSERT_NE(nullptr, d);
      EXPECT_EQ(next, d->offset);
      EXPECT_EQ(place.size, d->size);
      EXPECT_EQ(place.numDsr, d->numDsr);
      EXPECT_TRUE(PelvaneTest::slice(input, place.offset, place.size) ==
                  PelvaneTest::slice(output, d->offset, d->size));
      next = d->offset + d->size;
    }
    EXPECT_EQ(next, nadir->offset);
  }
}

// The records of the three passes over state 1 (NADIR) and state 3 (OCCULTATION) with the wavelength step,
// checked against the builder's pattern.
TEST(Pelvane, PassRecordsCarryTheStatesValues) {
  const PelvaneTest::RemoveTempDir removeTempDir;
  const std::string dir = PelvaneTest::tempDir();
  writeInput(PelvaneSample::calibratedProduct());
  const PelvaneTest::ProgramRun run = PelvaneTest::runPelvane(
      withInput({"-pmd", "-fracpol", "-cal", "5", "-state", "1,3", "-type", "nadir,occultation"}), dir);
  EXPECT_EQ(0, run.status);
  const std::string pass = STATE_LINES[1] + STATE_LINES[3];
  EXPECT_EQ(START + pass + pass + pass + UPDATING, run.output);
  const std::vector<unsigned char> output = fileBytes(dir + "/" + OUTPUT);
  const ParsedFile f = PelvaneTest::parseLevel1c(output);
  PelvaneTest::expectTiling(f, output.size());

  {
    SCOPED_TRACE("NADIR_PMD");
    // State 1: 2 records of 16 readouts and 32 PMD readouts each. PMD j of PMD readout p is 10 p + j + 0.5;
    // readout m has PMD readouts 2m and 2m + 1, written in this order.
    const ParsedDsd* d = PelvaneTest::findDsd(f, "NADIR_PMD");
    ASSERT_NE(nullptr, d);
    ASSERT_EQ(1u, d->numDsr);
    const std::uint64_t at = d->offset;
    ASSERT_EQ(7u * 64u, u16At(output, at + 27));
    ASSERT_EQ(32u, u16At(output, at + 29));
    for (std::uint32_t p = 0; p < 64; ++p) {
      for (std::uint32_t j = 0; j < 7; ++j) {
        ASSERT_EQ(10.0f * p + j + 0.5f, floatAt(output, at + 31 + 4 * (7 * p + j)))
            << "PMD readout " << p << ", PMD " << j;
      }
    }
  }

  // The builder's polarisation record holds q = v + i + 1/8 and u = v + i + 1/4. The reader of a version-8
  // product keeps both negated; the writer negates q back, and u back only for LIMB and OCCULTATION states. So
  // an OCCULTATION record holds u = q + 1/8, a NADIR record u = -(q + 1/8). Entries that no level-1b record
  // filled hold zeros.
  struct FracPol {
    const char* name;
    double uSign;
  };
  for (const FracPol& e : {FracPol{"NADIR_FRAC_POL", -1.0}, FracPol{"OCCULTATION_FRAC_POL", 1.0}}) {
    SCOPED_TRACE(e.name);
    const ParsedDsd* d = PelvaneTest::findDsd(f, e.name);
    ASSERT_NE(nullptr, d);
    ASSERT_EQ(1u, d->numDsr);
    const std::uint64_t at = d->offset;
    const std::uint16_t nPol = u16At(output, at + 29);
    std::uint32_t filled = 0;
    for (std::uint32_t n = 0; n < nPol; ++n) {
      const std::uint64_t record = at + 289 + 256 * n;
      for (std::uint32_t i = 0; i < 12; ++i) {
        const float q = floatAt(output, record + 4 * i);
        if (q == 0.0f) continue;
        ++filled;
        EXPECT_EQ(static_cast<float>(e.uSign * (q + 0.125)), floatAt(output, record + 96 + 4 * i)) << "record " << n;
      }
    }
    EXPECT_LT(0u, filled);
  }

  {
    SCOPED_TRACE("NADIR");
    // State 1's clusters in table order: channel, first pixel, pixels.
    const struct {
      std::uint16_t channel;
      std::uint16_t start;
      std::uint16_t pixels;
    } clusters[] = {{1, 0, 10}, {2, 100, 5}, {8, 1020, 4}, {5, 0, 3}};
    const ParsedDsd* d = PelvaneTest::findDsd(f, "NADIR");
    ASSERT_NE(nullptr, d);
    ASSERT_EQ(4u, d->numDsr);
    std::uint64_t at = d->offset;
    for (const auto& cluster : clusters) {
      SCOPED_TRACE(cluster.channel);
      ASSERT_EQ(cluster.pixels, u16At(output, at + 29));
      const int c = cluster.channel - 1;
      for (std::uint16_t i = 0; i < cluster.pixels; ++i) {
        const int pixel = cluster.start + i;
        EXPECT_EQ(pixel, u16At(output, at + 32 + 2 * i));
        EXPECT_EQ(static_cast<float>(PelvaneTest::wavelength(c, pixel)),
                  floatAt(output, at + 32 + 2 * cluster.pixels + 4 * i))
            << "pixel " << pixel;
        EXPECT_EQ((c + 1) / 64.0f, floatAt(output, at + 32 + 6 * cluster.pixels + 4 * i)) << "pixel " << pixel;
      }
      at += u32At(output, at + 12);
    }
  }
}

// Sixteen runs of one input in one directory at once: each ends 0, the file under the product name is byte for
// byte the product of a run alone, and no run leaves anything else behind.
TEST(Pelvane, SixteenRunsOfOneInputInOneDirectory) {
  const PelvaneTest::RemoveTempDir removeTempDir;
  const std::string dir = PelvaneTest::tempDir();
  writeInput(PelvaneSample::calibratedProduct());
  mkdir((dir + "/alone").c_str(), 0755);
  ASSERT_EQ(0, PelvaneTest::runPelvane(withInput({"-out", "alone"}), dir).status);
  const std::vector<unsigned char> alone = fileBytes(dir + "/alone/" + OUTPUT);
  ASSERT_FALSE(alone.empty());

  std::vector<std::unique_ptr<RunningProgram>> runs;
  for (int i = 0; i < 16; ++i) runs.push_back(PelvaneTest::startPelvane(withInput({}), dir));
  for (std::size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE("run " + std::to_string(i));
    const ProgramRun run = PelvaneTest::withoutBanner(runs[i]->finish());
    EXPECT_EQ(0, run.status);
    EXPECT_EQ(START + nadirLines() + UPDATING, run.output);
  }
  EXPECT_TRUE(alone == fileBytes(dir + "/" + OUTPUT));
  EXPECT_EQ((std::vector<std::string>{"alone/", INPUT, OUTPUT, "pelvane-main.log"}), entriesOf(dir));
}

// A run held with its temporary file made while a second run of the same input into the same directory ends,
// well or through a failed write: each writes its own temporary file and removes or renames only that, so the
// held run still ends 0 with its whole product under the name.
TEST(Pelvane, TwoRunsOfOneInputInOneDirectory) {
  const PelvaneTest::RemoveTempDir removeTempDir;
  const std::string dir = PelvaneTest::tempDir();
  writeInput(PelvaneTest::manyStatesProduct());
  mkdir((dir + "/alone").c_str(), 0755);
  // The second run works in a directory of its own, so that its file size limit leaves the shared log alone.
  mkdir((dir + "/other").c_str(), 0755);
  ASSERT_EQ(0, PelvaneTest::runPelvane(withInput({"-out", "alone"}), dir).status);
  const std::vector<unsigned char> alone = fileBytes(dir + "/alone/" + OUTPUT);
  ASSERT_FALSE(alone.empty());
  struct Case {
    const char* name;
    long long fileSizeLimit;  // of the second run; negative: none
    int status;               // of the second run
  };
  const Case cases[] = {{"the second run ends well", -1, 0}, {"a write of the second run fails", 65536, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    unlink((dir + "/" + OUTPUT).c_str());
    std::unique_ptr<RunningProgram> held = startHeld(withInput({}), dir);
    ASSERT_EQ(1u, temporaryFiles(dir).size());
    RunningProgram::Options options;
    options.fileSizeLimit = c.fileSizeLimit;
    const ProgramRun second = PelvaneTest::startPelvane({"-out", dir, dir + "/" + INPUT}, dir + "/other", options)->finish();
    EXPECT_EQ(c.status, second.status);
    const ProgramRun first = PelvaneTest::withoutBanner(held->finish());
    EXPECT_EQ(0, first.status);
    EXPECT_TRUE(endsWith(first.output, UPDATING)) << first.output;
    EXPECT_TRUE(alone == fileBytes(dir + "/" + OUTPUT));
    EXPECT_EQ(std::vector<std::string>(), temporaryFiles(dir));
  }
}

// A signal that ends a run removes its temporary file; the status is 128 + the signal number. SIGPIPE comes as
// in "pelvane ... | head": the reader of the output goes away.
TEST(Pelvane, SignalsThatEndARunRemoveItsTemporaryFile) {
  const PelvaneTest::RemoveTempDir removeTempDir;
  const std::string dir = PelvaneTest::tempDir();
  writeInput(PelvaneTest::manyStatesProduct());
  const struct {
    const char* name;
    int signal;
  } cases[] = {{"SIGINT", SIGINT}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}, {"SIGPIPE", SIGPIPE}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<RunningProgram> held = startHeld(withInput({}), dir);
    ASSERT_EQ(1u, temporaryFiles(dir).size());
    if (c.signal == SIGPIPE)
      held->closeOutput();
    else
      held->signal(c.signal);
    EXPECT_EQ(128 + c.signal, held->finish().status);
    expectNoOutput(dir + "/" + OUTPUT);
  }
}

// The log can no longer be opened while the run goes on: a directory has taken its place, or the working
// directory has been removed with everything in it. The handlers do not fail with it: the run says so on
// standard error, ends through its outer handler with status 2 and leaves neither a temporary file nor a
// product.
TEST(Pelvane, ALogThatCanNoLongerBeWrittenEndsTheRun) {
  const PelvaneTest::RemoveTempDir removeTempDir;
  const std::string dir = PelvaneTest::tempDir();
  writeInput(PelvaneTest::manyStatesProduct());
  const std::string work = dir + "/work";
  const std::string log = work + "/pelvane-main.log";
  const struct {
    const char* name;
    void (*act)(const std::string& workDir, const std::string& logFile);
  } cases[] = {
      {"a directory in place of the log",
       [](const std::string&, const std::string& logFile) {
         // Again when the run appends a record in between and so makes the file anew.
         for (int attempt = 0; attempt < 1000 && mkdir(logFile.c_str(), 0755) != 0; ++attempt) unlink(logFile.c_str());
         ASSERT_TRUE(std::filesystem::is_directory(logFile));
       }},
      {"the working directory removed",
       [](const std::string& workDir, const std::string&) { std::filesystem::remove_all(workDir); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::create_directories(work);
    RunningProgram::Options options;
    options.errorFile = dir + "/stderr";
    std::unique_ptr<RunningProgram> held = startHeld({dir + "/" + INPUT}, work, options);
    c.act(work, log);
    const ProgramRun run = PelvaneTest::withoutBanner(held->finish());
    EXPECT_EQ(2, run.status);
    const std::string handler = "ERROR: Generic Exception caught while processing state ";
    EXPECT_NE(std::string::npos, run.output.find("\n" + handler)) << run.output;
    EXPECT_TRUE(endsWith(run.output, " (from 1)\n")) << run.output;
    EXPECT_NE(std::string::npos,
              PelvaneTest::readFile(dir + "/stderr").find("Logging error: Cannot open log file pelvane-main.log\n"));
    EXPECT_FALSE(PelvaneTest::fileExists(work + "/" + OUTPUT));
    EXPECT_EQ(std::vector<std::string>(), temporaryFiles(work));
    std::filesystem::remove_all(work);
  }
}

// The log is a link to a full device: the start-up record is lost, and the run ends before it begins.
TEST(Pelvane, ALogOnAFullDeviceEndsTheRunAtStartUp) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no writable /dev/full on this machine";
  const PelvaneTest::RemoveTempDir removeTempDir;
  const std::string dir = PelvaneTest::tempDir();
  writeInput(PelvaneSample::calibratedProduct());
  ASSERT_EQ(0, symlink("/dev/full", (dir + "/pelvane-main.log").c_str()));
  RunningProgram::Options options;
  options.errorFile = PelvaneTest::tempPath("stderr");
  const ProgramRun run =
      PelvaneTest::withoutBanner(PelvaneTest::startPelvane(withInput({}), dir, options)->finish());
  EXPECT_EQ(2, run.status);
  EXPECT_EQ("ERROR: Generic Exception caught\n", run.output);
  EXPECT_EQ("Logging error: Cannot write log file pelvane-main.log: No space left on device\n",
            PelvaneTest::readFile(options.errorFile));
  expectNoOutput(dir + "/" + OUTPUT);
}

// The device of the log fills up inside a record of the run (a file size limit stands in for it, placed in
// the middle of that record of a first, whole run): the run ends with status 2 and leaves no level-1c file,
// and the log holds whole records only. The log already holds earlier runs' records, more bytes than the
// level-1c file, so that the log is the file that meets the limit. The m-factor choice under compat 3 lets
// its failure pass with a warning record, which still fits where the lost one did not.
TEST(Pelvane, ALogThatFillsUpDuringTheRunEndsIt) {
  const PelvaneTest::RemoveTempDir removeTempDir;
  const std::string dir = PelvaneTest::tempDir();
  writeInput(PelvaneSample::calibratedProduct());
  // A long path makes the record of the skipped name more than twice the warning record that takes its place.
  const std::string mfDir = "mf/" + std::string(200, 'm') + "/" + std::string(200, 'm');
  std::filesystem::create_directories(dir + "/" + mfDir);
  const std::string impossible = mfDir + "/" + PelvaneSample::mFactorFileName("20040301_000061", "20040101_000000",
                                                                              "20041231_235959");
  const std::string early =
      mfDir + "/" + PelvaneSample::mFactorFileName("20040301_120000", "20040101_000000", "20040305_071609");
  PelvaneTest::writeFile(dir + "/" + impossible, "");
  PelvaneTest::writeFile(dir + "/" + early, "");
  const std::string skipped = "Skipping m-factor file, its name holds an impossible date or time: " + impossible;
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::size_t lostRecord;  // from 0, in the log of the whole run
    int lostLine;            // of the tool's record lost
    std::string output;
    // The records after the earlier runs' ones and the start-up record.
    std::vector<LogRecord> records;
  };
  const Case cases[] = {
      {"the record of a state",
       {"-type", "all", "-noclus"},
       2,
       1522,
       START + STATE_LINES[1] + STATE_LINES[5] + STATE_LINES[6] +
           "ERROR: Exception caught while processing state 6 (from 1)\n"
           "ERROR: Generic Exception caught while processing state 6 (from 1)\n",
       {toolRecord(1522, "INFO", "State 5 (from 1) has no MDSes attached or they are corrupt. Skipping it.", "")}},
      {"a record whose loss the m-factor choice lets pass",
       {"-mfactordir", mfDir, "-compat", "3", "-state", "1", "-noclus"},
       1,
       1360,
       "WARNING: " + skipped + "\nWARNING: Program failed to pick a correct m-factor file.\n"
       "ERROR: Generic Exception caught\n",
       {{"Generic.Log.Logger", "$Revision: 7918 $_src/classes/Generic/Log/Logger_194", "WARNING",
         "Cannot write log file pelvane-main.log: File too large", "Check disk space."}}},
  };
  const std::string log = dir + "/pelvane-main.log";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    unlink(log.c_str());
    ASSERT_EQ(0, PelvaneTest::runPelvane(withInput(c.arguments), dir).status);
    const std::string whole = PelvaneTest::readFile(log);
    const std::vector<LogRecord> wholeRecords = PelvaneTest::logRecords(whole);
    ASSERT_LT(c.lostRecord, wholeRecords.size());
    ASSERT_EQ(ERRNUM + std::to_string(c.lostLine), wholeRecords[c.lostRecord].errnum);
    std::size_t recordStart = 0;
    for (std::size_t k = 0; k < c.lostRecord; ++k) recordStart = whole.find("</log>\n", recordStart) + 7;
    const std::size_t recordEnd = whole.find("</log>\n", recordStart) + 7;
    const std::size_t productSize = fileBytes(dir + "/" + OUTPUT).size();
    std::string earlier;
    while (earlier.size() <= productSize) earlier += whole;
    unlink((dir + "/" + OUTPUT).c_str());
    PelvaneTest::writeFile(log, earlier);

    RunningProgram::Options options;
    options.errorFile = PelvaneTest::tempPath("stderr");
    options.fileSizeLimit = static_cast<long long>(earlier.size() + (recordStart + recordEnd) / 2);
    const ProgramRun run =
        PelvaneTest::withoutBanner(PelvaneTest::startPelvane(withInput(c.arguments), dir, options)->finish());
    EXPECT_EQ(2, run.status);
    EXPECT_EQ(c.output, run.output);
    EXPECT_NE(std::string::npos, PelvaneTest::readFile(options.errorFile)
                                     .find("Logging error: Cannot write log file pelvane-main.log: File too large\n"));
    expectNoOutput(dir + "/" + OUTPUT);
    const std::string text = PelvaneTest::readFile(log);
    ASSERT_EQ(earlier, text.substr(0, earlier.size()));
    const std::string added = text.substr(earlier.size());
    EXPECT_TRUE(endsWith(added, "</log>\n")) << added;
    const std::vector<LogRecord> records = PelvaneTest::logRecords(added);
    // Whole records only: no "<log" that does not begin one.
    std::size_t begun = 0;
    for (std::size_t at = added.find("<log "); at != std::string::npos; at = added.find("<log ", at + 1)) ++begun;
    EXPECT_EQ(records.size(), begun);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(ERRNUM + "1093", records[0].errnum);
    EXPECT_EQ(c.records, std::vector<LogRecord>(records.begin() + 1, records.end()));
  }
}

// An older product under the name is removed when the run opens its output, so that after a run that fails
// from then on no file stands under the name. A run that ends before it opens its output leaves it alone.
TEST(Pelvane, AnOlderProductGoesWhenTheRunOpensItsOutput) {
  const PelvaneTest::RemoveTempDir removeTempDir;
  const std::string dir = PelvaneTest::tempDir();
  writeInput(PelvaneSample::calibratedProduct());
  const std::string older = "an older product\n";
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    long long fileSizeLimit;  // negative: none
    int status;
    bool olderKept;
    bool product;
  };
  const Case cases[] = {
      {"a write of the run fails", {}, 65536, 2, false, false},
      {"the run ends well", {"-noclus"}, -1, 0, false, true},
      {"the run fails before it opens its output", {"-state", "9"}, -1, 2, true, false},
      {"-list opens no output", {"-list"}, -1, 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PelvaneTest::writeFile(dir + "/" + OUTPUT, older);
    RunningProgram::Options options;
    options.fileSizeLimit = c.fileSizeLimit;
    EXPECT_EQ(c.status, PelvaneTest::startPelvane(withInput(c.arguments), dir, options)->finish().status);
    const std::string content = PelvaneTest::readFile(dir + "/" + OUTPUT);
    EXPECT_EQ(c.olderKept || c.product, PelvaneTest::fileExists(dir + "/" + OUTPUT));
    EXPECT_EQ(c.olderKept, content == older);
    if (c.product) {
      EXPECT_EQ(0u, content.find("PRODUCT=\"OMY_NLC_1C"));
    }
    EXPECT_EQ(std::vector<std::string>(), temporaryFiles(dir));
  }
}

// -mfactordir with a good file and, named so that it would rank first, an entry that is no file it can read.
// The entry is not gathered: the good file is the only candidate and is used with compat 5.
void expectOnlyTheReadableFileGathered(void (*makeEntry)(const std::string& path)) {
  const std::string dir = PelvaneTest::tempDir();
  writeInput(PelvaneSample::calibratedProduct());
  std::filesystem::create_directories(dir + "/mf");
  const std::string good = PelvaneSample::mFactorFileName("20040302_120000", "20040101_000000", "20041231_235959");
  // Valid from 0.25 s before the sensing start: it would be preferred to the good file.
  const std::string first = PelvaneSample::mFactorFileName("20040201_120000", "20040305_070809", "20041231_235959");
  PelvaneSample::writeProduct(PelvaneSample::mFactorProduct(PelvaneSample::MFactorKind::VALID, good), dir + "/mf/" + good);
  makeEntry(dir + "/mf/" + first);
  const ProgramRun run =
      PelvaneTest::runPelvane(withInput({"-mfactordir", "mf", "-compat", "5", "-state", "1", "-noclus"}), dir);
  EXPECT_EQ(0, run.status);
  EXPECT_EQ(OPENING + VERSION_CHECKED + EIGHT_STATES + "Applying m-factor corrections to SMR D0.\n" + SUN +
                OUTPUT_OPENED + STATE_LINES[1] + UPDATING,
            run.output);
}

TEST(Pelvane, MFactorDirectoryEntryThatIsADirectory) {
  const PelvaneTest::RemoveTempDir removeTempDir;
  expectOnlyTheReadableFileGathered([](const std::string& path) { std::filesystem::create_directories(path + "/x"); });
}

TEST(Pelvane, MFactorDirectoryEntryThatCannotBeRead) {
  const PelvaneTest::RemoveTempDir removeTempDir;
  std::string reason;
  const std::string probe = PelvaneTest::tempPath("probe");
  if (!PelvaneTest::makeUnreadableFile(probe, reason)) GTEST_SKIP() << reason;
  unlink(probe.c_str());
  expectOnlyTheReadableFileGathered([](const std::string& path) {
    std::string unused;
    ASSERT_TRUE(PelvaneTest::makeUnreadableFile(path, unused));
  });
}

// 65,536 STATES records are one more than the run counts: the reader refuses them when it reads STATES, with a
// clear record, and the run ends with status 2. The descriptor says so; the records need not be there.
TEST(Pelvane, ProductWithMoreStatesThanTheRunCounts) {
  const PelvaneTest::RemoveTempDir removeTempDir;
  const std::string dir = PelvaneTest::tempDir();
  const PelvaneSample::ProductDescription description = PelvaneSample::calibratedProduct();
  const std::vector<unsigned char> bytes = PelvaneSample::buildProduct(description);
  const std::string text(bytes.begin(), bytes.end());
  const std::uint64_t states = PelvaneSample::layoutOf(description).dataSet("STATES").descriptorOffset;
  // 65536 x 1387 bytes.
  writeInput(description, {PelvaneSample::Patch::text(text.find("DS_SIZE=", states) + 8, "+00000000000090898432"),
                           PelvaneSample::Patch::text(text.find("NUM_DSR=", states) + 8, "+0000065536")});
  const ProgramRun run = PelvaneTest::runPelvane(withInput({}), dir);
  EXPECT_EQ(2, run.status);
  EXPECT_EQ(OPENING + "ERROR: Generic Exception caught\n", run.output);
  bool refused = false;
  for (const LogRecord& r : logOf(dir)) {
    refused = refused || r.description == "Invalid number of records in DSD STATES                      : 65536, "
                                           "at most 65535";
  }
  EXPECT_TRUE(refused);
  expectNoOutput(dir + "/" + OUTPUT);
}

}  // namespace

namespace {

// A product name of 255 bytes, the most a directory entry holds, from an input base name of 249: the run
// writes it under a temporary name of its own that fits as well, and leaves nothing else.
TEST(Pelvane, TheLongestProductNameIsWritten) {
  const PelvaneTest::RemoveTempDir removeTempDir;
  const std::string dir = PelvaneTest::tempDir();
  const std::string input(249, 'n');
  PelvaneSample::writeProduct(PelvaneSample::calibratedProduct(), dir + "/" + input);
  const ProgramRun run = PelvaneTest::runPelvane({"-noclus", input}, dir);
  EXPECT_EQ(0, run.status) << run.output;
  EXPECT_TRUE(endsWith(run.output, UPDATING)) << run.output;
  EXPECT_EQ((std::vector<std::string>{input, input + ".child", "pelvane-main.log"}), entriesOf(dir));
}

// A read-only file system mounted for the test, removed again when it ends; false when this machine lets the
// test mount none (only a privileged user can).
class ReadOnlyMount {
 public:
  explicit ReadOnlyMount(const std::string& where) : path(where) {
    std::filesystem::create_directories(path);
    mounted = mount("none", path.c_str(), "tmpfs", 0, "size=64k") == 0;
  }
  ~ReadOnlyMount() {
    if (mounted) umount2(path.c_str(), MNT_DETACH);
  }
  ReadOnlyMount(const ReadOnlyMount&) = delete;
  ReadOnlyMount& operator=(const ReadOnlyMount&) = delete;

  bool isMounted() const { return mounted; }
  bool makeReadOnly() { return mount(nullptr, path.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0; }

 private:
  std::string path;
  bool mounted;
};

// -out on a read-only file system: without a file under the name the failure is the temporary file's
// creation; only a file that is there is reported as one that cannot be removed, and it stays.
TEST(Pelvane, AReadOnlyOutputDirectorySaysWhatFailed) {
  const PelvaneTest::RemoveTempDir removeTempDir;
  const std::string dir = PelvaneTest::tempDir();
  writeInput(PelvaneSample::calibratedProduct());
  struct Case {
    const char* name;
    bool olderProduct;
    std::string description;  // of the run's failure, as a pattern
  };
  const Case cases[] = {
      {"no file under the name", false,
       "Cannot create the temporary level-1c file ro/input\\.child\\.[0-9]+\\.[0-9a-f]{8}\\.part: Read-only file "
       "system"},
      {"an older product under the name", true, "Cannot remove the existing level-1c file ro/input\\.child: Read-only "
                                                "file system"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReadOnlyMount readOnly(dir + "/ro");
    if (!readOnly.isMounted()) GTEST_SKIP() << "no file system can be mounted here: " << std::strerror(errno);
    if (c.olderProduct) PelvaneTest::writeFile(dir + "/ro/" + OUTPUT, "older\n");
    ASSERT_TRUE(readOnly.makeReadOnly());
    std::remove((dir + "/pelvane-main.log").c_str());
    const ProgramRun run = PelvaneTest::runPelvane(withInput({"-out", "ro", "-noclus"}), dir);
    EXPECT_EQ(2, run.status);
    EXPECT_TRUE(endsWith(run.output, "ERROR: File open operation failed\n")) << run.output;
    bool said = false;
    for (const LogRecord& r : logOf(dir)) {
      if (r.subsystem != "Tools.Pelvane.OmyrLevel1cProduct") continue;
      EXPECT_TRUE(std::regex_match(r.description, std::regex(c.description))) << r.description;
      said = true;
    }
    EXPECT_TRUE(said);
    EXPECT_EQ(c.olderProduct ? std::vector<std::string>{OUTPUT} : std::vector<std::string>{}, entriesOf(dir + "/ro"));
  }
}

}  // namespace

namespace {

// The environment of a run that loads the test's fault library and asks it for one fault.
std::vector<std::pair<std::string, std::string>> withFault(const std::string& fault, const std::string& value) {
  return {{"LD_PRELOAD", PELVANE_RUN_FAULTS},
          {fault, value},
          // The library comes before the sanitizers' runtime, which would otherwise refuse to start.
          {"ASAN_OPTIONS", "detect_leaks=1:verify_asan_link_order=0"}};
}

// A signal that comes once the product has its name (sent by a library loaded into the run, right after the
// rename) waits until the run ends: the run still ends 0 and the product stays, byte for byte a run's own.
TEST(Pelvane, ASignalOnceTheProductHasItsNameChangesNothing) {
  const PelvaneTest::RemoveTempDir removeTempDir;
  const std::string dir = PelvaneTest::tempDir();
  writeInput(PelvaneSample::calibratedProduct());
  ASSERT_EQ(0, PelvaneTest::runPelvane(withInput({}), dir).status);
  const std::vector<unsigned char> alone = fileBytes(dir + "/" + OUTPUT);
  ASSERT_FALSE(alone.empty());
  const struct {
    const char* name;
    int signal;
  } cases[] = {{"SIGINT", SIGINT}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}, {"SIGPIPE", SIGPIPE}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramRun run =
        PelvaneTest::runPelvane(withInput({}), dir, withFault("PELVANE_TEST_SIGNAL_AFTER_RENAME", std::to_string(c.signal)));
    EXPECT_EQ(0, run.status);
    EXPECT_EQ(START + nadirLines() + UPDATING, run.output);
    EXPECT_TRUE(alone == fileBytes(dir + "/" + OUTPUT));
    EXPECT_EQ((std::vector<std::string>{INPUT, OUTPUT, "pelvane-main.log"}), entriesOf(dir));
  }
}

}  // namespace

namespace {

// The input's close fails (an I/O error the system reports only then): the run fails before the product gets
// its name, so that no file is left under it.
TEST(Pelvane, AFailedCloseOfTheInputLeavesNoProduct) {
  const PelvaneTest::RemoveTempDir removeTempDir;
  const std::string dir = PelvaneTest::tempDir();
  writeInput(PelvaneSample::calibratedProduct());
  const ProgramRun run =
      PelvaneTest::runPelvane(withInput({"-noclus"}), dir, withFault("PELVANE_TEST_FAIL_CLOSE", dir + "/" + INPUT));
  EXPECT_EQ(2, run.status);
  EXPECT_EQ(START + nadirLines() + UPDATING + "ERROR: File access operation failed\n", run.output);
  const std::vector<LogRecord> records = toolRecords(dir);
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(toolRecord(1763, "ERROR", "File access operation failed", ""), records.back());
  expectNoOutput(dir + "/" + OUTPUT);
}

}  // namespace
