/*
 * Checks how a command line becomes a filled ToolConfig, printed text and an outcome: run, exit
 * with a status, or batch. Most tests are tables of cases that go through runCases to parse, which
 * calls parseCommandLine in this process and captures what it prints. Small helpers turn the masks
 * and flag vectors of the config into lists of numbers, so that an expectation names exactly what
 * is selected and fails on anything extra. A table case starts from a new ToolConfig, so no
 * selection leaks from one case to the next. The last two tests start the built program instead,
 * and compare its exit status, its output and the log it leaves behind.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <list>
#include <sstream>
#include <string>
#include <vector>

#include "support/LogRecords.h"
#include "support/PelvaneBinary.h"
#include "support/PelvaneTexts.h"
#include "support/RemoveTempDir.h"
#include "support/TestFiles.h"
#include "tools/Pelvane/CommandLine.h"
#include "tools/Pelvane/ToolConfig.h"

namespace {

using PelvaneTest::SYNTAX_LINES;

// The command line is complete and the run would start.
constexpr int RUNS = -1;

// Follows the line that names the rejected option, and is itself followed by SYNTAX_LINES. It is
// expected when at least one more word comes after the faulty option.
const std::string OPTION_HINT = "ERROR: please check it's syntax and/or review help (-help).\n\n";
// Expected instead of the message that names the option when the faulty option is the last word,
// as in "f -cal" (no argument left) or a lone "-unknown".
const std::string OPTIONS_FAILED =
    "ERROR: Program could not process one or more options,\n"
    "ERROR: please verify the commandline and/or review help (-help).\n\n";
// Printed after each unparsed word and not once at the end: the words a, -, b, f give it twice,
// for a and for b.
const std::string UNPARSED_HINT =
    "ERROR: Please ensure that program arguments with spaces\n"
    "       are enclosed into quotes (e.g. -cal \"1, 2, 3\")\n"
    "       or spaces are escaped (e.g. -cal 1,\\ 2,\\ 3)\n";
// Expected for each lone "-" among the words. It is no error by itself: "- f" still runs with f as
// the input file.
const std::string TERMINAL =
    "writing to terminal is currently disabled\n"
    "continuing writing to the file ...\n";

// What one call of parse yields besides the config: the outcome and all text written to the
// stream, so that a case can check both.
struct Parsed {
  CommandLineResult result;
  std::string output;
};

// Calls the parser as main would. The program name is put in front, so arguments holds just the
// words a user types. The config belongs to the caller, who passes a new one to start from the
// defaults and inspects it afterwards.
Parsed parse(const std::vector<std::string>& arguments, ToolConfig& config) {
  std::vector<std::string> words(1, "pelvane");
  words.insert(words.end(), arguments.begin(), arguments.end());
  // The pointers are taken only after words is complete, since a later insertion could move the
  // strings and leave them dangling. They are non-const because argv is an array of writable
  // strings, and words stays alive until the call is over.
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(&word[0]);
  // C guarantees a null pointer at argv[argc], and getopt-style scanning may rely on it. The count
  // passed below is words.size(), so this entry is not counted.
  argv.push_back(nullptr);
  std::ostringstream out;
  const CommandLineResult result = parseCommandLine(static_cast<int>(words.size()), argv.data(), config, out);
  return Parsed{result, out.str()};
}

// Positions from 0 of the set bits, in ascending order: {false, true, true} gives {1, 2}. Expected
// lists of flags must therefore follow the numeric order of the flag constants, not the order of
// the options.
std::vector<int> indexesOn(const std::vector<bool>& bits) {
  std::vector<int> on;
  for (std::size_t i = 0; i < bits.size(); ++i) {
    if (bits[i]) on.push_back(static_cast<int>(i));
  }
  return on;
}

// Cluster numbers (from 1) selected in a mask; every entry must be 0 or 255.
std::vector<int> clustersOn(const std::vector<std::uint8_t>& mask) {
  std::vector<int> on;
  for (std::size_t i = 0; i < mask.size(); ++i) {
    // A wrong entry is reported but does not stop the loop, and is then left out of the result.
    // The index in the message counts from 0, while the returned cluster numbers count from 1.
    EXPECT_TRUE(mask[i] == 0 || mask[i] == 255) << "entry " << i;
    if (mask[i] == 255) on.push_back(static_cast<int>(i + 1));
  }
  return on;
}

// Category numbers (from 1) selected; every entry must be 0 or -1.
std::vector<int> categoriesOn(const std::vector<std::int16_t>& categories) {
  std::vector<int> on;
  for (std::size_t i = 0; i < categories.size(); ++i) {
    // The value for a selected category is -1 in a signed 16-bit entry, unlike the 255 of the
    // cluster masks, so the two helpers cannot be exchanged.
    EXPECT_TRUE(categories[i] == 0 || categories[i] == -1) << "entry " << i;
    if (categories[i] == -1) on.push_back(static_cast<int>(i + 1));
  }
  return on;
}

// Both ends are included: allNumbers(1, 64) has 64 entries. The result is empty when first is
// greater than last.
std::vector<int> allNumbers(int first, int last) {
  std::vector<int> numbers;
  for (int n = first; n <= last; ++n) numbers.push_back(n);
  return numbers;
}

// Measurement type numbers as the config stores them. The cases below show 0 for "none", 1 for
// nadir, 2 for limb, 3 for occultation and 4 for monitoring.
typedef std::vector<std::int32_t> Types;
// The numbers are ascending because vectors compare element by element and the parser delivers the
// types sorted.
const Types ALL_TYPES = {0, 1, 2, 3, 4};
const Types NADIR_ONLY = {1};

// What every case that does not touch them expects of the fields a command line fills.
void expectDefaults(const ToolConfig& c) {
  // The defaults differ in kind: calibrations, compat ids and states start empty, while categories
  // and clusters start with everything selected. An option for the latter two therefore narrows
  // the selection instead of adding to it.
  EXPECT_EQ(std::vector<int>(), indexesOn(c.vecCalibrations));
  // Category 50 is selected by default although -cat cannot select it, as the category cases below
  // show.
  EXPECT_EQ(allNumbers(1, 50), categoriesOn(c.vecCategory));
  EXPECT_EQ(allNumbers(1, 64), clustersOn(c.vecNadirClusters));
  EXPECT_EQ(std::vector<int>(), indexesOn(c.vecCompat));
  EXPECT_TRUE(c.vecStates.empty());
  EXPECT_TRUE(c.vecMfactorFiles.empty());
  // The main pass is in the list without any option; -pmd and -fracpol put further passes in front
  // of it.
  EXPECT_EQ((std::list<MdsKind>{MDS_KIND_MAIN}), c.listMdsKinds);
  EXPECT_FALSE(c.bDarkflagOverride);
  EXPECT_FALSE(c.bDarkflagLimb);
}

// One row of a table. The output must match completely, so an empty string demands that nothing is
// printed, even when the run would start.
struct Case {
  const char* name;
  std::vector<std::string> arguments;
  int status;  // RUNS or the exit status
  std::string output;
  std::function<void(const ToolConfig&)> check;  // for RUNS; may be empty
};

// Compares output and outcome for each case, and the config only for cases that run, since a
// rejected command line may leave it partly filled. A batch outcome cannot be expressed here,
// because any status other than RUNS is taken as an exit; the batch test has its own loop.
void runCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // Adds the case name to every failure inside this iteration, also to those raised in the check
    // or in a helper such as clustersOn.
    SCOPED_TRACE(c.name);
    ToolConfig config;
    const Parsed parsed = parse(c.arguments, config);
    EXPECT_EQ(c.output, parsed.output);
    if (c.status == RUNS) {
      EXPECT_EQ(CommandLineResult::RUN, parsed.result.action);
      // Calling an empty std::function throws, so rows that pass {} are skipped here.
      if (c.check) c.check(config);
    } else {
      EXPECT_EQ(CommandLineResult::EXIT, parsed.result.action);
      EXPECT_EQ(c.status, parsed.result.exitStatus);
    }
  }
}

// Covers ids 0 to 8, the words for all of them, and the list syntax. A list with a bad element is
// rejected as a whole with status 2, and the message repeats the argument as it was typed.
TEST(CommandLine, Calibrations) {
  runCases({
      {"numbers, others ignored",
       {"-cal", "0,1,2,9,-1", "f"},
       RUNS,
       "",
       [](const ToolConfig& c) {
         // Well-formed numbers outside 0 to 8 are dropped silently. Only text that is not a list
         // of int values is an error, as with "1,two" or 99999999999.
         EXPECT_EQ((std::vector<int>{0, 1, 2}), indexesOn(c.vecCalibrations));
       }},
      {"all is every id but etalon",
       {"-cal", "all", "f"},
       RUNS,
       "",
       [](const ToolConfig& c) {
         // Id 3 is left out. The set includes 6 and 7, which is accepted because it includes 4 as
         // well.
         EXPECT_EQ((std::vector<int>{0, 1, 2, 4, 5, 6, 7, 8}), indexesOn(c.vecCalibrations));
       }},
      {"allcal word",
       {"-calibration", "allcal", "f"},
       RUNS,
       "",
       [](const ToolConfig& c) {
         EXPECT_EQ((std::vector<int>{0, 1, 2, 4, 5, 6, 7, 8}), indexesOn(c.vecCalibrations));
       }},
      {"-allcal after 3 turns it off",
       {"-cal", "3", "-allcal", "f"},
       RUNS,
       "",
       [](const ToolConfig& c) { EXPECT_FALSE(c.vecCalibrations[3]); }},
      {"3 after -allcalibrations stays on",
       {"-allcalibrations", "-cal", "3", "f"},
       RUNS,
       "",
       [](const ToolConfig& c) {
         // The later option acts on what the earlier one left: -cal 3 adds to the set of
         // -allcalibrations. In the opposite order, in the case before, -allcal clears the 3.
         EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}), indexesOn(c.vecCalibrations));
       }},
      {"ids accumulate, tabs and leading commas separate",
       {"-cal", ",1\t2", "-cal", "5", "f"},
       RUNS,
       "",
       [](const ToolConfig& c) {
         // Repeated -cal options add up, unlike -type, where the last one wins. A comma in front
         // is skipped here, yet a comma at the end makes the list invalid.
         EXPECT_EQ((std::vector<int>{1, 2, 5}), indexesOn(c.vecCalibrations));
       }},
      {"trailing comma", {"-cal", "0,1,2,", "f"}, 2, "ERROR: Some -cal options cannot be parsed: 0,1,2,\n", {}},
      {"empty list", {"-cal", "", "f"}, 2, "ERROR: Some -cal options cannot be parsed: \n", {}},
      {"beyond int",
       {"-cal", "1,99999999999", "f"},
       2,
       "ERROR: Some -cal options cannot be parsed: 1,99999999999\n",
       {}},
      {"word", {"-cal", "1,two", "f"}, 2, "ERROR: Some -cal options cannot be parsed: 1,two\n", {}},
      {"polarisation needs straylight",
       {"-cal", "6", "f"},
       2,
       "ERROR: For polarisation and radiance, straylight must also be set.\n",
       {}},
      {"radiance needs straylight",
       {"-cal", "0,7", "f"},
       2,
       "ERROR: For polarisation and radiance, straylight must also be set.\n",
       {}},
      {"radiance with straylight",
       {"-cal", "4,7", "f"},
       RUNS,
       "",
       [](const ToolConfig& c) {
         // Id 4 is the straylight that 6 and 7 depend on: "4,7" runs, while "0,7" ends with status
         // 2.
         EXPECT_EQ((std::vector<int>{4, 7}), indexesOn(c.vecCalibrations));
       }},
  });
}

// Type words are searched for inside the argument rather than split at commas. A -cat selection
// also widens the types to all of them unless -type is given.
TEST(CommandLine, TypesAndCategories) {
  runCases({
      {"no option: nadir alone",
       {"f"},
       RUNS,
       "",
       [](const ToolConfig& c) {
         expectDefaults(c);
         // Nadir alone is the result when neither -type nor an option that asks for all types is
         // present, and no flag is set in that case.
         EXPECT_EQ(NADIR_ONLY, c.vecTypes);
         EXPECT_EQ("f", c.strInputFile);
         EXPECT_EQ(std::vector<int>(), indexesOn(c.vecFlags));
       }},
      {"sorted, either case",
       {"-type", "LIMB,nadir", "f"},
       RUNS,
       "",
       [](const ToolConfig& c) {
         // The result follows the type numbers and not the order typed: "LIMB,nadir" gives 1, 2. A
         // word counts in all lower or all upper case only; "Nadir" matches nothing.
         EXPECT_EQ((Types{1, 2}), c.vecTypes);
         EXPECT_EQ(std::vector<int>{ToolConfig::FLAG_TYPE}, indexesOn(c.vecFlags));
       }},
      {"words found inside others",
       {"-type", "nadirlimbnone", "f"},
       RUNS,
       "",
       [](const ToolConfig& c) {
         // "nadirlimbnone" has no separators and still selects three types. For the same reason
         // "ball" selects all types, since it contains "all".
         EXPECT_EQ((Types{0, 1, 2}), c.vecTypes);
       }},
      {"a, l, l in a row is all",
       {"-type", "ball", "f"},
       RUNS,
       "",
       [](const ToolConfig& c) { EXPECT_EQ(ALL_TYPES, c.vecTypes); }},
      {"mixed case matches nothing and the run goes on",
       {"-type", "Nadir", "f"},
       RUNS,
       "ERROR: No valid measurement types specified!\n",
       [](const ToolConfig& c) { EXPECT_TRUE(c.vecTypes.empty()); }},
      {"-type replaces an earlier one",
       {"-type", "limb", "-type", "occultation,monitoring", "f"},
       RUNS,
       "",
       [](const ToolConfig& c) {
         // Only 3 and 4 remain, so the second -type clears the limb of the first instead of adding
         // to it.
         EXPECT_EQ((Types{3, 4}), c.vecTypes);
       }},
      {"categories 1 to 49; 50 is ignored",
       {"-cat", "1,49,50,0", "f"},
       RUNS,
       "",
       [](const ToolConfig& c) {
         // 50 and 0 are dropped without a message, so "1,49,50,0" leaves 1 and 49. When nothing
         // valid remains, as with "50" alone, the selection is empty and does not fall back to the
         // default.
         EXPECT_EQ((std::vector<int>{1, 49}), categoriesOn(c.vecCategory));
         EXPECT_EQ((std::vector<int>{ToolConfig::FLAG_CATEGORY, ToolConfig::FLAG_ALL_TYPES}), indexesOn(c.vecFlags));
         // No -type was given, so the all-types flag decides and replaces the usual nadir alone.
         EXPECT_EQ(ALL_TYPES, c.vecTypes);
       }},
      {"category 50 alone selects none",
       {"-category", "50", "f"},
       RUNS,
       "",
       [](const ToolConfig& c) { EXPECT_EQ(std::vector<int>(), categoriesOn(c.vecCategory)); }},
      {"-type after -cat wins over all types",
       {"-cat", "2", "-type", "limb", "f"},
       RUNS,
       "",
       [](const ToolConfig& c) { EXPECT_EQ((Types{2}), c.vecTypes); }},
      {"category list", {"-cat", "1;2", "f"}, 2, "ERROR: Some -cat options cannot be parsed: 1;2\n", {}},
  });
}

// Data sets are chosen by id or by an upper-case group letter. A selection that matches nothing
// prints an error line but the run still starts, whereas a malformed list ends it with status 2.
TEST(CommandLine, DataSets) {
  runCases({
      {"ids and group letters",
       {"-ds", "1 C", "f"},
       RUNS,
       "",
       [](const ToolConfig& c) {
         std::vector<std::string> selected;
         // Collecting all the selected entries, instead of asking for single ids, also catches an
         // entry that is selected by mistake.
         for (const DataSetSelection::Entry& e : c.dataSetSelection.getEntries()) {
           if (e.selected) selected.push_back(e.id);
         }
         // The space separates like a comma. "1" selects itself and the letter C stands for 27 to
         // 30; ids are strings, and the order is that of getEntries.
         EXPECT_EQ((std::vector<std::string>{"1", "27", "28", "29", "30"}), selected);
         // Unlike -cat, a data set option does not set the all-types flag.
         EXPECT_EQ(std::vector<int>{ToolConfig::FLAG_DATA_SET}, indexesOn(c.vecFlags));
       }},
      {"nothing selected goes on",
       {"-dataset", "x7,a", "f"},
       RUNS,
       "ERROR: No valid level 1b data set specified!\n",
       [](const ToolConfig& c) { EXPECT_FALSE(c.dataSetSelection.isSelectedById("1")); }},
      {"trailing separator", {"-ds", "1,", "f"}, 2, "ERROR: Some -ds options cannot be parsed: 1,\n", {}},
  });
}

// There is one common mask and one mask for each of four measurement types, plus a count for each
// type. The -clus option writes all five masks; the options for one type write their own mask and
// count only.
TEST(CommandLine, Clusters) {
  runCases({
      {"a cluster twice counts twice",
       {"-clus", "5,5,0,65", "f"},
       RUNS,
       "",
       [](const ToolConfig& c) {
         // The loop takes pointers, so the masks are checked in place without copying them.
         for (const std::vector<std::uint8_t>* mask : {&c.vecClusters, &c.vecNadirClusters, &c.vecLimbClusters,
                                                       &c.vecOccultationClusters, &c.vecMonitoringClusters}) {
           EXPECT_EQ(std::vector<int>{5}, clustersOn(*mask));
         }
         // The counts are those of valid list elements, not of set mask entries. In "5,5,0,65" the
         // 0 and 65 are dropped and 5 counts twice, so the count is 2 while the mask has one
         // cluster.
         EXPECT_EQ((std::array<std::uint16_t, 4>{2, 2, 2, 2}), c.wClusterCount);
       }},
      {"-clus after -nadirclus replaces it",
       {"-nadirclus", "1", "-clus", "2", "f"},
       RUNS,
       "",
       [](const ToolConfig& c) {
         // The later -clus overwrites the nadir mask; cluster 1 from -nadirclus is gone instead of
         // being merged.
         EXPECT_EQ(std::vector<int>{2}, clustersOn(c.vecNadirClusters));
         EXPECT_EQ((std::array<std::uint16_t, 4>{1, 1, 1, 1}), c.wClusterCount);
       }},
      {"-nadirclus after -clus changes nadir only",
       {"-clus", "2", "-nadirclus", "1,64", "f"},
       RUNS,
       "",
       [](const ToolConfig& c) {
         EXPECT_EQ((std::vector<int>{1, 64}), clustersOn(c.vecNadirClusters));
         EXPECT_EQ(std::vector<int>{2}, clustersOn(c.vecLimbClusters));
         EXPECT_EQ(std::vector<int>{2}, clustersOn(c.vecClusters));
         // The counts are in the order nadir, limb, occultation, monitoring. Nadir has 2 from
         // "1,64", and the other three keep the 1 set by -clus.
         EXPECT_EQ((std::array<std::uint16_t, 4>{2, 1, 1, 1}), c.wClusterCount);
       }},
      {"each type its own mask and count",
       {"-limbcluster", "3", "-occclus", "4,5", "-moncluster", "6,7,8", "f"},
       RUNS,
       "",
       [](const ToolConfig& c) {
         // Nadir had no option of its own, so it keeps all 64 clusters and a count of 64, although
         // the three other masks were replaced.
         EXPECT_EQ(allNumbers(1, 64), clustersOn(c.vecNadirClusters));
         EXPECT_EQ(std::vector<int>{3}, clustersOn(c.vecLimbClusters));
         EXPECT_EQ((std::vector<int>{4, 5}), clustersOn(c.vecOccultationClusters));
         EXPECT_EQ((std::vector<int>{6, 7, 8}), clustersOn(c.vecMonitoringClusters));
         EXPECT_EQ((std::array<std::uint16_t, 4>{64, 1, 2, 3}), c.wClusterCount);
       }},
      {"-noclus",
       {"-noclus", "f"},
       RUNS,
       "",
       [](const ToolConfig& c) {
         // This is the only option in these tests that empties the masks and sets the counts to 0.
         // It also sets its own flag.
         EXPECT_EQ(std::vector<int>(), clustersOn(c.vecClusters));
         EXPECT_EQ(std::vector<int>(), clustersOn(c.vecMonitoringClusters));
         EXPECT_EQ((std::array<std::uint16_t, 4>{0, 0, 0, 0}), c.wClusterCount);
         EXPECT_EQ(std::vector<int>{ToolConfig::FLAG_NO_CLUSTER}, indexesOn(c.vecFlags));
       }},
      {"-clus list", {"-clus", "x", "f"}, 2, "ERROR: Some -clus options cannot be parsed: x\n", {}},
      {"-nadirclus list", {"-nadirclus", "1,", "f"}, 2, "ERROR: Some -nadirclus options cannot be parsed: 1,\n", {}},
      {"-limbclus list", {"-limbclus", "1,", "f"}, 2, "ERROR: Some -limbclus options cannot be parsed: 1,\n", {}},
      {"-occclus list", {"-occclus", "1,", "f"}, 2, "ERROR: Some -occclus options cannot be parsed: 1,\n", {}},
      {"-monclus list", {"-monclus", "1,", "f"}, 2, "ERROR: Some -monclus options cannot be parsed: 1,\n", {}},
  });
}

// State numbers are typed from 1 and stored from 0 as unsigned 32-bit values. So "-1" becomes -2,
// which wraps to 0xFFFFFFFE, while 0 is rejected with a message of its own.
TEST(CommandLine, StatesListAndPasses) {
  runCases({
      {"given order kept, repeats dropped",
       {"-state", "2,2,1", "f"},
       RUNS,
       "",
       [](const ToolConfig& c) {
         // "2,2,1" becomes 1, 0: the second 2 is dropped, and the rest is not sorted, in contrast
         // to the types.
         EXPECT_EQ((std::vector<std::uint32_t>{1, 0}), c.vecStates);
         EXPECT_EQ((std::vector<int>{ToolConfig::FLAG_ALL_TYPES, ToolConfig::FLAG_STATE}), indexesOn(c.vecFlags));
         EXPECT_EQ(ALL_TYPES, c.vecTypes);
       }},
      {"a negative state lies beyond every product",
       {"-state", "-1", "f"},
       RUNS,
       "",
       [](const ToolConfig& c) { EXPECT_EQ((std::vector<std::uint32_t>{0xFFFFFFFEu}), c.vecStates); }},
      {"state 0", {"-state", "3,0", "f"}, 2, "ERROR: -state arguments must be positive: 3,0\n", {}},
      {"state list", {"-state", "1,x", "f"}, 2, "ERROR: Some -state arguments cannot be parsed: 1,x\n", {}},
      {"-list alone lists every type",
       {"-list", "f"},
       RUNS,
       "",
       [](const ToolConfig& c) {
         // Without another option to narrow it, -list asks for all types by setting the same flag
         // that -cat and -state set.
         EXPECT_EQ((std::vector<int>{ToolConfig::FLAG_ALL_TYPES, ToolConfig::FLAG_LIST}), indexesOn(c.vecFlags));
         EXPECT_EQ(ALL_TYPES, c.vecTypes);
       }},
      {"-list with -pmd lists nadir",
       {"-list", "-pmd", "f"},
       RUNS,
       "",
       [](const ToolConfig& c) {
         // With -pmd present, -list does not widen the types, so the usual nadir alone applies.
         EXPECT_EQ(NADIR_ONLY, c.vecTypes);
         EXPECT_EQ((std::list<MdsKind>{MDS_KIND_PMD, MDS_KIND_MAIN}), c.listMdsKinds);
       }},
      {"passes PMD, fractional polarisation, main",
       {"-fracpol", "-pmd", "f"},
       RUNS,
       "",
       [](const ToolConfig& c) {
         // The order of the passes is fixed: -fracpol comes first on the command line, but PMD
         // still leads and the main pass is last.
         EXPECT_EQ((std::list<MdsKind>{MDS_KIND_PMD, MDS_KIND_FRAC_POL, MDS_KIND_MAIN}), c.listMdsKinds);
         EXPECT_EQ((std::vector<int>{ToolConfig::FLAG_PMD, ToolConfig::FLAG_FRAC_POL}), indexesOn(c.vecFlags));
       }},
      {"-fracpol alone",
       {"-fracpol", "f"},
       RUNS,
       "",
       [](const ToolConfig& c) {
         EXPECT_EQ((std::list<MdsKind>{MDS_KIND_FRAC_POL, MDS_KIND_MAIN}), c.listMdsKinds);
       }},
  });
}

// Values are checked when the options are read: a time must exist in the calendar, and a corner
// needs exactly a latitude and a longitude in range. A failure ends with status 2 and repeats the
// argument.
TEST(CommandLine, TimesAndCorners) {
  runCases({
      {"start and stop times",
       {"-starttime", "12-JAN-2003 05:23:17.123456", "-stoptime", "28-FEB-2003 12:56:34", "f"},
       RUNS,
       "",
       [](const ToolConfig& c) {
         EXPECT_EQ(2003, c.dtStart.getYear());
         EXPECT_EQ(1, c.dtStart.getMonth());
         EXPECT_EQ(12, c.dtStart.getDay());
         EXPECT_EQ(5, c.dtStart.getHour());
         EXPECT_EQ(23, c.dtStart.getMinute());
         // The fraction is not exactly representable in binary, so this comparison allows a few
         // units in the last place. The other time parts are integers and compared exactly.
         EXPECT_DOUBLE_EQ(17.123456, c.dtStart.getSecond());
         EXPECT_EQ("28-FEB-2003", c.dtStop.getUtcDateString());
         // The text form has six decimals even though none were typed.
         EXPECT_EQ("12:56:34.000000", c.dtStop.getTimeString());
         EXPECT_EQ(
             (std::vector<int>{ToolConfig::FLAG_ALL_TYPES, ToolConfig::FLAG_START_TIME, ToolConfig::FLAG_STOP_TIME}),
             indexesOn(c.vecFlags));
         EXPECT_EQ(ALL_TYPES, c.vecTypes);
       }},
      {"a day the month does not have",
       {"-starttime", "31-FEB-2003 00:00:00", "f"},
       2,
       "ERROR: -starttime needs an existing UTC time of the form \"DD-MMM-YYYY HH:MM:SS[.SSSSSS]\": "
       "31-FEB-2003 00:00:00\n",
       {}},
      {"unknown month",
       {"-stoptime", "12-XYZ-2003 00:00:00", "f"},
       2,
       "ERROR: -stoptime needs an existing UTC time of the form \"DD-MMM-YYYY HH:MM:SS[.SSSSSS]\": "
       "12-XYZ-2003 00:00:00\n",
       {}},
      {"too short",
       {"-stoptime", "yesterday", "f"},
       2,
       "ERROR: -stoptime needs an existing UTC time of the form \"DD-MMM-YYYY HH:MM:SS[.SSSSSS]\": yesterday\n",
       {}},
      {"hour 24",
       {"-starttime", "12-JAN-2003 24:00:00", "f"},
       2,
       "ERROR: -starttime needs an existing UTC time of the form \"DD-MMM-YYYY HH:MM:SS[.SSSSSS]\": "
       "12-JAN-2003 24:00:00\n",
       {}},
      {"corners",
       {"-topleft", "10.5,-20", "-bottomright", "-90 360", "f"},
       RUNS,
       "",
       [](const ToolConfig& c) {
         // Exact comparison works because these values have an exact float form. The limits belong
         // to the range: -90 and 360 are accepted, while 90.5 and -180.5 are not.
         EXPECT_EQ(10.5f, c.fTopLeftLat);
         EXPECT_EQ(-20.0f, c.fTopLeftLon);
         EXPECT_EQ(-90.0f, c.fBottomRightLat);
         EXPECT_EQ(360.0f, c.fBottomRightLon);
         EXPECT_EQ(
             (std::vector<int>{ToolConfig::FLAG_TOP_LEFT, ToolConfig::FLAG_BOTTOM_RIGHT, ToolConfig::FLAG_ALL_TYPES}),
             indexesOn(c.vecFlags));
       }},
      {"one corner alone selects all types",
       {"-topleft", "1,5", "f"},
       RUNS,
       "",
       [](const ToolConfig& c) {
         EXPECT_EQ(ALL_TYPES, c.vecTypes);
         // The corner that was not given keeps its default, here latitude 90 and longitude 180.
         EXPECT_EQ(90.0f, c.fBottomRightLat);
         EXPECT_EQ(180.0f, c.fBottomRightLon);
       }},
      {"latitude above 90",
       {"-topleft", "90.5,0", "f"},
       2,
       "ERROR: -topleft needs a latitude from -90 to 90 and a longitude from -180 to 360: 90.5,0\n",
       {}},
      {"longitude below -180",
       {"-bottomright", "0,-180.5", "f"},
       2,
       "ERROR: -bottomright needs a latitude from -90 to 90 and a longitude from -180 to 360: 0,-180.5\n",
       {}},
      {"one number",
       {"-topleft", "5", "f"},
       2,
       "ERROR: -topleft needs a latitude from -90 to 90 and a longitude from -180 to 360: 5\n",
       {}},
      {"not a number",
       {"-bottomright", "nan,0", "f"},
       2,
       "ERROR: -bottomright needs a latitude from -90 to 90 and a longitude from -180 to 360: nan,0\n",
       {}},
      {"beyond float",
       {"-topleft", "1e40,0", "f"},
       2,
       "ERROR: -topleft needs a latitude from -90 to 90 and a longitude from -180 to 360: 1e40,0\n",
       {}},
  });
}

// Covers options that store their text as it is, the switches, and the compat ids. Only -out and
// -clearlog among the file options set a flag.
TEST(CommandLine, TextOptionsAndSwitches) {
  runCases({
      {"darkflag LIMB",
       {"-darkflag", "LIMB", "f"},
       RUNS,
       "",
       [](const ToolConfig& c) {
         // Two fields work together: the first says that -darkflag is in force, the second which
         // source it selects. "LIMB" and "true" set the second, and "gads" leaves it false with
         // the first still set.
         EXPECT_TRUE(c.bDarkflagOverride);
         EXPECT_TRUE(c.bDarkflagLimb);
       }},
      {"darkflag true",
       {"-darkflag", "true", "f"},
       RUNS,
       "",
       [](const ToolConfig& c) { EXPECT_TRUE(c.bDarkflagLimb); }},
      {"darkflag gads",
       {"-darkflag", "gads", "f"},
       RUNS,
       "",
       [](const ToolConfig& c) {
         EXPECT_TRUE(c.bDarkflagOverride);
         EXPECT_FALSE(c.bDarkflagLimb);
       }},
      {"darkflag Limb switches the override off",
       {"-darkflag", "LIMB", "-darkflag", "Limb", "f"},
       RUNS,
       "",
       [](const ToolConfig& c) {
         // "Limb" in mixed case is not recognised, and both fields are cleared. The earlier "LIMB"
         // does not survive, so the last -darkflag decides.
         EXPECT_FALSE(c.bDarkflagOverride);
         EXPECT_FALSE(c.bDarkflagLimb);
       }},
      {"files and directories",
       {"-asciifile", "pre_", "-ascii-smr", "smr.txt", "-out", "out/", "-mfactorfile", "mf", "-clearlog", "f"},
       RUNS,
       "",
       [](const ToolConfig& c) {
         EXPECT_EQ("pre_", c.strAsciiPrefix);
         EXPECT_EQ("smr.txt", c.strSmrAsciiFile);
         EXPECT_EQ("out/", c.strOutputDir);
         EXPECT_EQ(std::vector<std::string>{"mf"}, c.vecMfactorFiles);
         EXPECT_EQ((std::vector<int>{ToolConfig::FLAG_OUT_DIR, ToolConfig::FLAG_CLEAR_LOG}), indexesOn(c.vecFlags));
       }},
      {"compat ids",
       {"-compat", "2,5,2", "f"},
       RUNS,
       "",
       [](const ToolConfig& c) {
         // Ids are typed from 1 and stored as bits from 0: "2,5,2" sets bits 1 and 4, and the
         // repeat has no effect. The accepted ids end at 6; 7 and -1 are unknown, and 0 gets the
         // message about positive numbers.
         EXPECT_EQ((std::vector<int>{1, 4}), indexesOn(c.vecCompat));
       }},
      {"compat 0", {"-compat", "0", "f"}, 2, "ERROR: -compat arguments must be positive: 0\n", {}},
      {"compat 7", {"-compat", "1,7", "f"}, 2, "ERROR: unknown -compat id: 1,7\n", {}},
      {"compat negative", {"-compat", "-1", "f"}, 2, "ERROR: unknown -compat id: -1\n", {}},
      {"compat list", {"-compat", "1,", "f"}, 2, "ERROR: Some -compat arguments cannot be parsed: 1,\n", {}},
  });
}

// Every option name, alone before the input file: the flags it sets (and nothing else), the types that
// follow from them, and the field it fills.
TEST(CommandLine, EveryOptionNameSetsItsFlagsAndField) {
  typedef ToolConfig T;
  // Holds one option with its argument. The input file is missing here because the loop appends
  // it, and flags must list every flag that is set, in ascending order.
  struct NameCase {
    std::vector<std::string> arguments;
    std::vector<int> flags;
    std::function<void(const ToolConfig&)> field;
  };
  // Returns a check for the given ids. The ids are captured by value because the returned function
  // is called long after this parameter is gone.
  const auto calibrations = [](std::vector<int> ids) {
    return [ids](const ToolConfig& c) { EXPECT_EQ(ids, indexesOn(c.vecCalibrations)); };
  };
  const auto categories = [](const ToolConfig& c) { EXPECT_EQ(std::vector<int>{7}, categoriesOn(c.vecCategory)); };
  // Asks for one selected and one unselected id, so that a selection left at "everything" or at
  // "nothing" would fail.
  const auto dataSets = [](const ToolConfig& c) {
    EXPECT_TRUE(c.dataSetSelection.isSelectedById("3"));
    EXPECT_FALSE(c.dataSetSelection.isSelectedById("1"));
  };
  const auto allClusters = [](const ToolConfig& c) {
    for (const std::vector<std::uint8_t>* mask : {&c.vecClusters, &c.vecNadirClusters, &c.vecLimbClusters,
                                                  &c.vecOccultationClusters, &c.vecMonitoringClusters}) {
      EXPECT_EQ(std::vector<int>{9}, clustersOn(*mask));
    }
    EXPECT_EQ((std::array<std::uint16_t, 4>{1, 1, 1, 1}), c.wClusterCount);
  };
  // Only the mask of one type changes, and only that type's count.
  const auto typeClusters = [](std::vector<std::uint8_t> ToolConfig::*mask, std::size_t type) {
    return [mask, type](const ToolConfig& c) {
      for (std::vector<std::uint8_t> ToolConfig::*each :
           {&T::vecNadirClusters, &T::vecLimbClusters, &T::vecOccultationClusters, &T::vecMonitoringClusters}) {
        // Comparing the member pointers picks out the one mask that may hold just cluster 9; the
        // others must still hold all 64.
        EXPECT_EQ(each == mask ? std::vector<int>{9} : allNumbers(1, 64), clustersOn(c.*each));
      }
      // The common mask is untouched by an option for a single type.
      EXPECT_EQ(allNumbers(1, 64), clustersOn(c.vecClusters));
      for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(i == type ? 1 : 64, c.wClusterCount[i]) << "count " << i;
    };
  };
  const auto noClusters = [](const ToolConfig& c) {
    EXPECT_EQ(std::vector<int>(), clustersOn(c.vecClusters));
    EXPECT_EQ(std::vector<int>(), clustersOn(c.vecNadirClusters));
    EXPECT_EQ((std::array<std::uint16_t, 4>{0, 0, 0, 0}), c.wClusterCount);
  };
  const auto asciiPrefix = [](const ToolConfig& c) { EXPECT_EQ("p_", c.strAsciiPrefix); };
  // Each spelling has its own row, so the long and short names of an option are shown to have the
  // same effect. -mfactordir, -help and the batch names are covered by tests of their own.
  const NameCase cases[] = {
      {{"-cal", "0"}, {}, calibrations({0})},
      {{"-calibration", "0"}, {}, calibrations({0})},
      {{"-allcal"}, {}, calibrations({0, 1, 2, 4, 5, 6, 7, 8})},
      {{"-allcalibrations"}, {}, calibrations({0, 1, 2, 4, 5, 6, 7, 8})},
      {{"-type", "limb"}, {T::FLAG_TYPE}, [](const ToolConfig& c) { EXPECT_EQ((Types{2}), c.vecTypes); }},
      {{"-cat", "7"}, {T::FLAG_CATEGORY, T::FLAG_ALL_TYPES}, categories},
      {{"-category", "7"}, {T::FLAG_CATEGORY, T::FLAG_ALL_TYPES}, categories},
      {{"-ds", "3"}, {T::FLAG_DATA_SET}, dataSets},
      {{"-dataset", "3"}, {T::FLAG_DATA_SET}, dataSets},
      {{"-clus", "9"}, {}, allClusters},
      {{"-cluster", "9"}, {}, allClusters},
      {{"-nadirclus", "9"}, {}, typeClusters(&T::vecNadirClusters, 0)},
      {{"-nadircluster", "9"}, {}, typeClusters(&T::vecNadirClusters, 0)},
      {{"-limbclus", "9"}, {}, typeClusters(&T::vecLimbClusters, 1)},
      {{"-limbcluster", "9"}, {}, typeClusters(&T::vecLimbClusters, 1)},
      {{"-occclus", "9"}, {}, typeClusters(&T::vecOccultationClusters, 2)},
      {{"-occcluster", "9"}, {}, typeClusters(&T::vecOccultationClusters, 2)},
      {{"-monclus", "9"}, {}, typeClusters(&T::vecMonitoringClusters, 3)},
      {{"-moncluster", "9"}, {}, typeClusters(&T::vecMonitoringClusters, 3)},
      {{"-noclus"}, {T::FLAG_NO_CLUSTER}, noClusters},
      {{"-nocluster"}, {T::FLAG_NO_CLUSTER}, noClusters},
      {{"-state", "3"},
       {T::FLAG_ALL_TYPES, T::FLAG_STATE},
       [](const ToolConfig& c) { EXPECT_EQ(std::vector<std::uint32_t>{2}, c.vecStates); }},
      {{"-list"}, {T::FLAG_ALL_TYPES, T::FLAG_LIST}, {}},
      {{"-starttime", "05-MAR-2004 07:08:09"},
       {T::FLAG_ALL_TYPES, T::FLAG_START_TIME},
       [](const ToolConfig& c) {
         EXPECT_EQ("05-MAR-2004", c.dtStart.getUtcDateString());
         EXPECT_EQ("07:08:09.000000", c.dtStart.getTimeString());
       }},
      {{"-stoptime", "05-MAR-2004 07:08:09"},
       {T::FLAG_ALL_TYPES, T::FLAG_STOP_TIME},
       [](const ToolConfig& c) {
         EXPECT_EQ("05-MAR-2004", c.dtStop.getUtcDateString());
         EXPECT_EQ("07:08:09.000000", c.dtStop.getTimeString());
       }},
      {{"-topleft", "\t1.5, 2.5"},
       {T::FLAG_TOP_LEFT, T::FLAG_ALL_TYPES},
       [](const ToolConfig& c) {
         // The tab in front is skipped, and a comma followed by a space separates just once.
         EXPECT_EQ(1.5f, c.fTopLeftLat);
         EXPECT_EQ(2.5f, c.fTopLeftLon);
         EXPECT_EQ(90.0f, c.fBottomRightLat);
       }},
      {{"-bottomright", "-1.5 -2.5"},
       {T::FLAG_BOTTOM_RIGHT, T::FLAG_ALL_TYPES},
       [](const ToolConfig& c) {
         // The word after an option that needs a value is taken as the value even though it starts
         // with a dash.
         EXPECT_EQ(-1.5f, c.fBottomRightLat);
         EXPECT_EQ(-2.5f, c.fBottomRightLon);
         // The other corner keeps its default latitude of -90.
         EXPECT_EQ(-90.0f, c.fTopLeftLat);
       }},
      {{"-fracpol"},
       {T::FLAG_FRAC_POL},
       [](const ToolConfig& c) {
         EXPECT_EQ((std::list<MdsKind>{MDS_KIND_FRAC_POL, MDS_KIND_MAIN}), c.listMdsKinds);
       }},
      {{"-pmd"},
       {T::FLAG_PMD},
       [](const ToolConfig& c) {
         EXPECT_EQ((std::list<MdsKind>{MDS_KIND_PMD, MDS_KIND_MAIN}), c.listMdsKinds);
       }},
      {{"-darkflag", "GADS"},
       {},
       [](const ToolConfig& c) {
         EXPECT_TRUE(c.bDarkflagOverride);
         EXPECT_FALSE(c.bDarkflagLimb);
       }},
      {{"-ascii", "p_"}, {}, asciiPrefix},
      {{"-asciifile", "p_"}, {}, asciiPrefix},
      {{"-ascii-smr", "smr"}, {}, [](const ToolConfig& c) { EXPECT_EQ("smr", c.strSmrAsciiFile); }},
      {{"-mfactorfile", "mf"},
       {},
       [](const ToolConfig& c) { EXPECT_EQ(std::vector<std::string>{"mf"}, c.vecMfactorFiles); }},
      {{"-out", "o"}, {T::FLAG_OUT_DIR}, [](const ToolConfig& c) { EXPECT_EQ("o", c.strOutputDir); }},
      {{"-clearlog"}, {T::FLAG_CLEAR_LOG}, {}},
      {{"-compat", "6"}, {}, [](const ToolConfig& c) { EXPECT_EQ(std::vector<int>{5}, indexesOn(c.vecCompat)); }},
  };
  // Unlike runCases, this loop also requires the complete set of flags and derives the expected
  // types from them.
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.arguments[0]);
    std::vector<std::string> arguments = c.arguments;
    // The file goes last, after the option and its argument. Checking it below also shows that the
    // option took no more words than it should.
    arguments.push_back("in.dat");
    ToolConfig config;
    const Parsed parsed = parse(arguments, config);
    // A failure here leaves the whole test, not just this row, because the config of a rejected
    // command line says nothing about the fields.
    ASSERT_EQ(CommandLineResult::RUN, parsed.result.action);
    EXPECT_EQ("", parsed.output);
    EXPECT_EQ("in.dat", config.strInputFile);
    EXPECT_EQ(c.flags, indexesOn(config.vecFlags));
    if (!config.vecFlags[T::FLAG_TYPE]) {
      // -type sets the types itself and is left to its own check. For the rest the types follow
      // from one flag: all types when it is set, nadir alone otherwise.
      EXPECT_EQ(config.vecFlags[T::FLAG_ALL_TYPES] ? ALL_TYPES : NADIR_ONLY, config.vecTypes);
    }
    if (c.field) c.field(config);
  }
}

// The two options are not symmetric. A file given first makes -mfactordir print a warning and do
// nothing; a directory given first is silently replaced by the file.
TEST(CommandLine, MfactorOptionsInEitherOrder) {
  // The object needs a name: an unnamed temporary would be destroyed at the end of this statement,
  // before the directories below are used.
  const PelvaneTest::RemoveTempDir removeTempDir;
  const std::string dir = PelvaneTest::tempPath("mfactors");
  std::filesystem::create_directories(dir);
  std::filesystem::create_directories(dir + "-none");
  // The two names differ late on purpose of the prefix rule: both begin with OMY_MF1_A, but only
  // this one with OMY_MF1_AX, so only this one may be found.
  PelvaneTest::writeFile(dir + "/OMY_MF1_AX_one", "");
  PelvaneTest::writeFile(dir + "/OMY_MF1_A_other", "");
  PelvaneTest::writeFile(dir + "-none/OTHER", "");
  const std::string warnings =
      "WARNING: The m-factor filenames array is not empty. Not using -mfactordir.\n"
      "HINT: you should use either -mfactorfile or -mfactordir option, but not both.\n";
  // The same text is expected for a directory without a matching file and for one that does not
  // exist. Neither stops the run.
  const std::string noneFound = "WARNING: No m-factor files found.\nHINT: Files must begin with OMY_MF1_AX.\n";
  // The expected path is the directory as typed, a slash and the file name. The first check
  // captures dir by value because it is stored in the table.
  runCases({
      {"directory",
       {"-mfactordir", dir, "f"},
       RUNS,
       "",
       [dir](const ToolConfig& c) { EXPECT_EQ(std::vector<std::string>{dir + "/OMY_MF1_AX_one"}, c.vecMfactorFiles); }},
      {"file first: the directory is ignored",
       {"-mfactorfile", "mf", "-mfactordir", dir, "f"},
       RUNS,
       warnings,
       [](const ToolConfig& c) { EXPECT_EQ(std::vector<std::string>{"mf"}, c.vecMfactorFiles); }},
      {"directory first: the file replaces it",
       {"-mfactordir", dir, "-mfactorfile", "mf", "f"},
       RUNS,
       "",
       [](const ToolConfig& c) { EXPECT_EQ(std::vector<std::string>{"mf"}, c.vecMfactorFiles); }},
      {"no m-factor file in it",
       {"-mfactordir", dir + "-none", "f"},
       RUNS,
       noneFound,
       [](const ToolConfig& c) { EXPECT_TRUE(c.vecMfactorFiles.empty()); }},
      {"no such directory", {"-mfactordir", dir + "-absent", "f"}, RUNS, noneFound, {}},
  });
}

// Help ends with status 1 and errors with status 2. An unknown option and an ambiguous prefix give
// the same message, which quotes the word with its dashes and any attached value.
TEST(CommandLine, HelpBatchAndParserErrors) {
  // The topic is the next word, not a value attached with "=". Both "l1b" and "l1bfile" lead to
  // this text, while an option name with its dash as topic leaves just the heading.
  const std::string l1bHelp =
      "Option:\n[LEVEL_1B_INPUT_FILENAME]\n"
      "  An input level-1b-file. It is required in almost all run-cases\n"
      "  and it should appear at the very end of the command line.\n\n";
  // The row with "-cal x" after -help shows that scanning has ended, since that list would
  // otherwise be an error with status 2.
  runCases({
      {"-h is -help", {"-h", "l1b"}, 1, l1bHelp, {}},
      {"an attached value is not the topic", {"-help=cal", "l1b"}, 1, l1bHelp, {}},
      {"nothing after -help is read",
       {"-cal", "1", "-help", "l1bfile", "-cal", "x"},
       1,
       "Option:\n[LEVEL_1B_INPUT_FILENAME]\n"
       "  An input level-1b-file. It is required in almost all run-cases\n"
       "  and it should appear at the very end of the command line.\n\n",
       {}},
      {"an option as topic", {"-help", "-cat"}, 1, "Option:\n", {}},
      {"unknown option",
       {"-unknown", "f"},
       2,
       "ERROR: Program could not process option '-unknown',\n" + OPTION_HINT + SYNTAX_LINES,
       {}},
      {"-c is ambiguous",
       {"-c", "1", "f"},
       2,
       "ERROR: Program could not process option '-c',\n" + OPTION_HINT + SYNTAX_LINES,
       {}},
      {"a prefix of two names is ambiguous",
       {"-nadirc", "1", "f"},
       2,
       "ERROR: Program could not process option '-nadirc',\n" + OPTION_HINT + SYNTAX_LINES,
       {}},
      // Under getopt_long_only two dashes change nothing: any prefix of two names is ambiguous.
      {"a prefix of two names of one option is ambiguous, with two dashes too",
       {"--clu", "1", "f"},
       2,
       "ERROR: Program could not process option '--clu',\n" + OPTION_HINT + SYNTAX_LINES,
       {}},
      {"an argument for an option without one",
       {"-list=yes", "f"},
       2,
       "ERROR: Program could not process option '-list=yes',\n" + OPTION_HINT + SYNTAX_LINES,
       {}},
      {"missing argument at the end", {"f", "-cal"}, 2, OPTIONS_FAILED + SYNTAX_LINES, {}},
      {"unknown option as the last word", {"-unknown"}, 2, OPTIONS_FAILED + SYNTAX_LINES, {}},
      {"unique prefixes, two dashes, = forms",
       {"--calib=1", "-occclus", "2", "-fr", "--ty", "limb", "f"},
       RUNS,
       "",
       [](const ToolConfig& c) {
         // "--calib=1" is a prefix of -calibration alone, so it is accepted, as are -fr and --ty.
         // "-c" fits several names and is refused.
         EXPECT_EQ(std::vector<int>{1}, indexesOn(c.vecCalibrations));
         // "-occclus" is also the beginning of -occcluster, but a complete name wins over a longer
         // one and is not ambiguous.
         EXPECT_EQ(std::vector<int>{2}, clustersOn(c.vecOccultationClusters));
         EXPECT_EQ((Types{2}), c.vecTypes);
         EXPECT_EQ((std::list<MdsKind>{MDS_KIND_FRAC_POL, MDS_KIND_MAIN}), c.listMdsKinds);
       }},
  });
}

// The outcome is a third kind besides run and exit, so these cases cannot use runCases. No input
// file is needed.
TEST(CommandLine, BatchOptionEndsTheScan) {
  struct BatchCase {
    std::vector<std::string> arguments;
    std::string batchFile;
  };
  // In the first row "-unknown" follows the batch file and causes no message, so it was never
  // read. Options in front, such as -cal 1, are still accepted.
  const BatchCase cases[] = {
      {{"-b", "lines.txt", "-unknown"}, "lines.txt"},
      {{"-cal", "1", "-batch=lines.txt"}, "lines.txt"},
      {{"--batchfile", "lines.txt"}, "lines.txt"},
      {{"-batchf", "lines.txt"}, "lines.txt"},
      // Not an abbreviation: the short option with its file attached, also when it looks like an option.
      {{"-blines.txt"}, "lines.txt"},
      {{"-bogus"}, "ogus"},
  };
  for (const BatchCase& c : cases) {
    SCOPED_TRACE(c.arguments[0]);
    ToolConfig config;
    const Parsed parsed = parse(c.arguments, config);
    EXPECT_EQ(CommandLineResult::BATCH, parsed.result.action);
    // For "-bogus" the file is "ogus": everything after the b belongs to the name, so a mistyped
    // option starting with b is not reported.
    EXPECT_EQ(c.batchFile, parsed.result.batchFile);
    EXPECT_EQ("", parsed.output);
  }
}

// The last of the remaining words is the input file, and each one before it is reported as
// unparsed, except "-", which only gives the terminal notice. Messages come in the order of the
// words.
TEST(CommandLine, WordsAfterTheOptions) {
  runCases({
      {"non-options may stand before options",
       {"f", "-pmd"},
       RUNS,
       "",
       [](const ToolConfig& c) {
         // The file stands before -pmd and is still found, so the options are collected from the
         // whole command line and not just up to the first other word.
         EXPECT_EQ("f", c.strInputFile);
         EXPECT_EQ(std::vector<int>{ToolConfig::FLAG_PMD}, indexesOn(c.vecFlags));
       }},
      {"two words", {"a", "-pmd", "f"}, 2, "ERROR: Unparsed command-line option: 'a'\n" + UNPARSED_HINT, {}},
      {"every word is looked at",
       {"a", "-", "b", "f"},
       2,
       "ERROR: Unparsed command-line option: 'a'\n" + UNPARSED_HINT + TERMINAL +
           "ERROR: Unparsed command-line option: 'b'\n" + UNPARSED_HINT,
       {}},
      {"- is ignored", {"-", "f"}, RUNS, TERMINAL, [](const ToolConfig& c) { EXPECT_EQ("f", c.strInputFile); }},
      {"- as the last word leaves no input",
       {"f", "-"},
       2,
       "ERROR: Unparsed command-line option: 'f'\n" + UNPARSED_HINT + TERMINAL,
       {}},
      {"only -", {"-"}, 2, TERMINAL + SYNTAX_LINES, {}},
      {"no input file", {"-pmd"}, 2, SYNTAX_LINES, {}},
      {"no words", {}, 2, SYNTAX_LINES, {}},
      {"-- ends the options",
       {"-pmd", "--", "-cal"},
       RUNS,
       "",
       [](const ToolConfig& c) {
         // After "--" a word that looks like an option is an ordinary word, and being the last one
         // it becomes the input file. No calibration is selected by it.
         EXPECT_EQ("-cal", c.strInputFile);
         EXPECT_EQ(std::vector<int>(), indexesOn(c.vecCalibrations));
       }},
  });
}

TEST(CommandLine, PosixlyCorrectChangesNothing) {
  // With this variable set, getopt normally stops at the first word that is not an option. "f"
  // stands first here, so -pmd and -cal would then be left unread.
  setenv("POSIXLY_CORRECT", "1", 1);
  ToolConfig config;
  const Parsed parsed = parse({"f", "-pmd", "-cal", "4"}, config);
  // The environment is shared by the whole process, so the variable is removed before anything
  // else runs that could depend on it.
  unsetenv("POSIXLY_CORRECT");
  EXPECT_EQ(CommandLineResult::RUN, parsed.result.action);
  EXPECT_EQ("", parsed.output);
  EXPECT_EQ("f", config.strInputFile);
  EXPECT_TRUE(config.vecFlags[ToolConfig::FLAG_PMD]);
  EXPECT_EQ(std::vector<int>{4}, indexesOn(config.vecCalibrations));
}

// The same command lines through the built program: output after the banner and exit status. A complete
// command line goes on to the run, which ends at the missing input file.
TEST(CommandLine, ProgramEndsWithTheStatusOfItsCommandLine) {
  const PelvaneTest::RemoveTempDir removeTempDir;
  // The run gets past the command line and fails at the file f. This also ends with status 2, so
  // only the output tells it apart from a command-line error.
  const std::string MISSING_INPUT = "Opening Level 1b file: f\nERROR: File open operation failed\n";
  struct ProgramCase {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    std::string output;
  };
  const ProgramCase cases[] = {
      {"complete command line", {"f", "-pmd", "-cal", "4,7"}, 2, MISSING_INPUT},
      {"-c is ambiguous",
       {"-c", "1", "f"},
       2,
       "ERROR: Program could not process option '-c',\n" + OPTION_HINT + SYNTAX_LINES},
      {"missing argument", {"f", "-state"}, 2, OPTIONS_FAILED + SYNTAX_LINES},
      {"list error", {"-state", "0", "f"}, 2, "ERROR: -state arguments must be positive: 0\n"},
      {"impossible date",
       {"-starttime", "31-FEB-2003 00:00:00", "f"},
       2,
       "ERROR: -starttime needs an existing UTC time of the form \"DD-MMM-YYYY HH:MM:SS[.SSSSSS]\": "
       "31-FEB-2003 00:00:00\n"},
      {"two words", {"a", "f"}, 2, "ERROR: Unparsed command-line option: 'a'\n" + UNPARSED_HINT},
      {"straylight", {"-cal", "6", "f"}, 2, "ERROR: For polarisation and radiance, straylight must also be set.\n"},
      {"no input", {}, 2, SYNTAX_LINES},
      {"types warning", {"-type", "Limb", "f"}, 2, "ERROR: No valid measurement types specified!\n" + MISSING_INPUT},
  };
  // The program runs in the temporary directory, so a relative name such as f refers to a file
  // there, and none is created.
  const std::string dir = PelvaneTest::tempDir();
  for (const ProgramCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Statuses and texts match those of the tests in this process, which shows that the program
    // passes on the outcome of the parser unchanged. The types warning comes first and the run
    // then continues to the missing file.
    const PelvaneTest::ProgramRun run = PelvaneTest::runPelvane(c.arguments, dir);
    EXPECT_EQ(c.status, run.status);
    EXPECT_EQ(c.output, run.output);
  }
  SCOPED_TRACE("POSIXLY_CORRECT");
  // The faulty option stands after f, so it is noticed only if scanning continues past that word
  // in spite of the variable. As the last word it gives the general message without its name.
  const PelvaneTest::ProgramRun run = PelvaneTest::runPelvane({"f", "-unknown"}, dir, {{"POSIXLY_CORRECT", "1"}});
  EXPECT_EQ(2, run.status);
  EXPECT_EQ(OPTIONS_FAILED + SYNTAX_LINES, run.output);
}

// A complete command line opens the log in the working directory and writes the start-up record;
// -clearlog deletes the old log first.
TEST(CommandLine, ProgramWritesTheStartupRecord) {
  const PelvaneTest::RemoveTempDir removeTempDir;
  const std::string dir = PelvaneTest::tempDir();
  const std::string log = dir + "/pelvane-main.log";
  // Gives the first run a log to append to. The line must not count as a record, because the
  // start-up record is expected to be the first one below.
  PelvaneTest::writeFile(log, "old records\n");
  struct LogCase {
    std::vector<std::string> arguments;
    bool oldRecordsKept;
  };
  // The order matters, as both runs share the log: the first must keep the old line, so that the
  // second still has it to delete.
  const LogCase cases[] = {{{"in.dat"}, true}, {{"-clearlog", "in.dat"}, false}};
  for (const LogCase& c : cases) {
    SCOPED_TRACE(c.arguments[0]);
    // The input does not exist: the run fails after the start-up record.
    EXPECT_EQ(2, PelvaneTest::runPelvane(c.arguments, dir).status);
    const std::string text = PelvaneTest::readFile(log);
    // The search may only match at position 0, so this tests whether the text begins with the old
    // line without scanning the rest.
    EXPECT_EQ(c.oldRecordsKept, text.rfind("old records\n", 0) == 0);
    const std::vector<PelvaneTest::LogRecord> records = PelvaneTest::logRecords(text);
    // Must stop the test on failure, because front() on an empty vector is undefined.
    ASSERT_FALSE(records.empty());
    // In the second run this is that run's own record only because -clearlog has removed the first
    // run's. A log that was not cleared would show the arguments of the first run here.
    const PelvaneTest::LogRecord& startup = records.front();
    EXPECT_EQ("Tools.Pelvane", startup.subsystem);
    EXPECT_EQ("$Revision: 8248 $_src/tools/Pelvane/Pelvane_1093", startup.errnum);
    EXPECT_EQ("INFO", startup.severity);
    // The record lists the arguments as the program received them, with its own path as number 0.
    // For "-clearlog in.dat" two more lines follow, numbered 1 and 2.
    std::string expected = "Program startup information follows...\nArgument 0: " + std::string(PELVANE_BINARY);
    for (std::size_t j = 0; j < c.arguments.size(); ++j) {
      expected += "\nArgument " + std::to_string(j + 1) + ": " + c.arguments[j];
    }
    EXPECT_EQ(expected, startup.description);
    EXPECT_EQ("No action is needed.", startup.action);
  }
}

}  // namespace
