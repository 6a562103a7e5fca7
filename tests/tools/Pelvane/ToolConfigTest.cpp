/*
 * Checks how a ToolConfig starts out, how it picks and reads cluster masks, and how it writes its
 * settings into the 400-byte CAL_OPTIONS record. The record tests take the real path: parseInto
 * sends option words through parseCommandLine into a config, the test adds the product name and
 * the D0 flag, writeCalOptionsGads writes a temporary file and fileBytes reads it back. The
 * expected bytes are those of defaultCalOptions with small patches on top, so a case lists only
 * what its options change.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "classes/Generic/FileIO/OutFile.h"
#include "support/ExpectThrown.h"
#include "support/HexBytes.h"
#include "support/TestFiles.h"
#include "tools/Pelvane/CommandLine.h"
#include "tools/Pelvane/ToolConfig.h"

namespace {

bool isLocalTime(const Generic::DateTime& time, std::time_t clock) {
  std::tm local{};
  localtime_r(&clock, &local);
  // tm_year counts from 1900 and tm_mon from 0, so March 2004 arrives as 104 and 2 and is compared
  // as 2004 and 3.
  return time.getYear() == local.tm_year + 1900 && time.getMonth() == local.tm_mon + 1 &&
         time.getDay() == local.tm_mday && time.getHour() == local.tm_hour && time.getMinute() == local.tm_min &&
         time.getSecond() == local.tm_sec;
}

TEST(ToolConfig, Defaults) {
  // Read before the construction and paired with a second reading after it, so a clock tick in
  // between does not fail the test: a config built at 12:00:01 passes with readings of 12:00:00
  // and 12:00:01.
  const std::time_t before = std::time(nullptr);
  const ToolConfig config;
  for (const std::string* text : {&config.strInputFile, &config.strOutputFile, &config.strAsciiPrefix,
                                  &config.strSmrAsciiFile, &config.strL1bProductName, &config.strOutputDir}) {
    EXPECT_EQ("", *text);
  }
  EXPECT_TRUE(config.vecTypes.empty());
  EXPECT_EQ(std::vector<std::int16_t>(50, -1), config.vecCategory);
  for (const std::vector<std::uint8_t>* mask : {&config.vecClusters, &config.vecNadirClusters, &config.vecLimbClusters,
                                                &config.vecOccultationClusters, &config.vecMonitoringClusters}) {
    EXPECT_EQ(std::vector<std::uint8_t>(64, 255), *mask);
  }
  EXPECT_EQ(std::list<MdsKind>{MDS_KIND_MAIN}, config.listMdsKinds);
  EXPECT_EQ(47u, config.dataSetSelection.size());
  EXPECT_TRUE(config.dataSetSelection.isSelectedById("1"));
  EXPECT_FALSE(config.dataSetSelection.isSelectedById("3"));
  EXPECT_TRUE(config.vecStates.empty());
  EXPECT_EQ(-90.0f, config.fTopLeftLat);
  EXPECT_EQ(-180.0f, config.fTopLeftLon);
  EXPECT_EQ(90.0f, config.fBottomRightLat);
  EXPECT_EQ(180.0f, config.fBottomRightLon);
  EXPECT_EQ((std::array<std::int32_t, 4>{0, 0, 0, 0}), config.nCalibratedStates);
  EXPECT_EQ((std::array<std::uint16_t, 4>{64, 64, 64, 64}), config.wClusterCount);
  EXPECT_EQ(std::vector<bool>(9, false), config.vecCalibrations);
  EXPECT_EQ(std::vector<bool>(18, false), config.vecFlags);
  EXPECT_EQ(std::vector<bool>(5, false), config.vecStagesDone);
  EXPECT_FALSE(config.bDarkflagOverride);
  EXPECT_FALSE(config.bDarkflagLimb);
  EXPECT_TRUE(config.vecMfactorFiles.empty());
  EXPECT_EQ(std::vector<bool>(6, false), config.vecCompat);

  // Both times are the local time of construction, in whole seconds.
  const std::time_t after = std::time(nullptr);
  for (const Generic::DateTime* time : {&config.dtStart, &config.dtStop}) {
    EXPECT_TRUE(isLocalTime(*time, before) || isLocalTime(*time, after));
  }
}

}  // namespace

// Each mask gets a different number in its first entry, so the value read back tells which mask
// was returned; with the defaults all four would show 255.
TEST(ToolConfig, ClusterMaskOfEachType) {
  ToolConfig config;
  config.vecNadirClusters[0] = 1;
  config.vecLimbClusters[0] = 2;
  config.vecOccultationClusters[0] = 3;
  config.vecMonitoringClusters[0] = 4;
  // Type: the mask's marked first entry; types outside 1 to 3 take the monitoring mask.
  const int expected[][2] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {0, 4}, {5, 4}};
  for (const auto& c : expected) {
    SCOPED_TRACE(c[0]);
    EXPECT_EQ(c[1], config.getClusterMask(c[0])[0]);
  }
}

// Entry id - 1 of the mask selects the cluster of that id; ids beyond the mask, and 0, never.
TEST(ToolConfig, ClusterSelectionByClusterId) {
  std::vector<std::uint8_t> mask(64, ToolConfig::CLUSTER_OFF);
  mask[0] = ToolConfig::CLUSTER_ON;
  mask[63] = ToolConfig::CLUSTER_ON;
  mask[5] = 1;  // only 255 selects
  struct Case {
    std::uint8_t id;
    bool selected;
  };
  // Id 6 looks at entry 5, which holds 1 and so does not select. Id 64 uses the last entry, 65 is
  // one past it, and 0 has no entry because id - 1 falls below the start.
  const Case cases[] = {{1, true}, {2, false}, {6, false}, {64, true}, {0, false}, {65, false}, {255, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.id));
    EXPECT_EQ(c.selected, ToolConfig::isClusterSelected(mask, c.id));
  }
  // Both entries are on, yet id 3 is refused: the limit is the length of the mask given, not a
  // fixed 64.
  EXPECT_FALSE(ToolConfig::isClusterSelected(std::vector<std::uint8_t>(2, ToolConfig::CLUSTER_ON), 3));
}

namespace {

using PelvaneTest::hex;

// ---------------------------------------------------------------------------------------------------------
// CAL_OPTIONS record

const std::string PRODUCT_NAME = "OMY_1B_CALIBRATED_SAMPLE";
// The sample's PRODUCT value as the MPH holds it: 62 characters.
const std::string PADDED_PRODUCT_NAME = PRODUCT_NAME + std::string(62 - PRODUCT_NAME.size(), ' ');

// Stream buffer iterators hand over every byte, whitespace included. A file that cannot be opened
// yields an empty buffer, which the size check in the record test then reports.
ByteBuffer fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return ByteBuffer(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void parseInto(const std::vector<std::string>& arguments, ToolConfig& config) {
  std::vector<std::string> words(1, "pelvane");
  words.insert(words.end(), arguments.begin(), arguments.end());
  words.push_back("input.N1");
  std::vector<char*> argv;
  // The pointers lead into the strings of words, so they are collected after the last push_back; a
  // later insertion could move the strings and leave argv dangling.
  for (std::string& word : words) argv.push_back(&word[0]);
  argv.push_back(nullptr);
  std::ostringstream out;
  const CommandLineResult result = parseCommandLine(static_cast<int>(words.size()), argv.data(), config, out);
  ASSERT_EQ(CommandLineResult::RUN, result.action) << out.str();
}

// The record of a run without options: the sample's name, NADIR as the only type, 64 clusters of each type,
// every cluster selected, nothing else.
ByteBuffer defaultCalOptions() {
  ByteBuffer bytes(400, 0);
  std::copy(PADDED_PRODUCT_NAME.begin(), PADDED_PRODUCT_NAME.end(), bytes.begin());
  bytes[115] = 0xFF;  // vecTypes = {1}
  for (std::size_t i = 128; i < 136; i += 2) bytes[i + 1] = 64;
  // Four masks of 64 bytes fill 136 to 391; the eight bytes from 392 on stay 0, as no calibration
  // is asked for.
  std::fill(bytes.begin() + 136, bytes.begin() + 392, 0xFF);
  return bytes;
}

struct Patch {
  std::size_t offset;
  std::string bytes;  // hex pairs
};

// n bytes "00" in hex.
std::string zeros(std::size_t n) {
  std::string text;
  for (std::size_t i = 0; i < n; ++i) text += " 00";
  return text;
}

struct CalOptionsCase {
  const char* name;
  std::vector<std::string> arguments;
  bool d0Corrected;            // set by the run when m-factors went into D0
  std::vector<Patch> changes;  // against defaultCalOptions
};

TEST(CalOptionsRecord, BytesFollowTheCommandLine) {
  const std::string ALL_TYPES = "FF FF FF FF";
  // -nadirclus 1,3: bytes 136 and 138; -limbclus 64: byte 263.
  const std::string NADIR_1_3 = "FF 00 FF" + zeros(61);
  const std::string LIMB_64 = zeros(63) + " FF";
  // Offsets used by the patches: 62 flags the corners and 63 to 78 hold them as four floats; 79
  // flags either time, with the start at 80 to 91 and the stop at 92 to 103; 104 flags the
  // categories and 105 to 114 hold five of them in ascending order; 115 to 118 are types 1 to 4.
  // Numbers are big-endian, so category 20 is 00 14.
  const CalOptionsCase cases[] = {
      {"no options", {}, false, {}},
      // -cat sets FLAG_ALL_TYPES: types 0 to 4; the sixth category is dropped.
      {"six categories",
       {"-cat", "3,1,7,12,20,26"},
       false,
       {{104, "FF 00 01 00 03 00 07 00 0C 00 14"}, {115, ALL_TYPES}}},
      {"-cat with only category 50 selects none", {"-cat", "50"}, false, {{115, ALL_TYPES}}},
      // 05-MAR-2004 is day 1461 + 64 = 1525 of MJD2000; 07:10:09 is second 25809 = 0x64D1; 250000 us = 0x3D090.
      {"stop time only",
       {"-stoptime", "05-MAR-2004 07:10:09.250000"},
       false,
       {{79, "FF"}, {92, "00 00 05 F5  00 00 64 D1  00 03 D0 90"}, {115, ALL_TYPES}}},
      {"start time only",
       {"-starttime", "05-MAR-2004 07:10:09.250000"},
       false,
       {{79, "FF 00 00 05 F5  00 00 64 D1  00 03 D0 90"}, {115, ALL_TYPES}}},
      // 45.5 = 0x42360000, 10.25 = 0x41240000, -10 = 0xC1200000, 120 = 0x42F00000.
      {"both corners",
       {"-topleft", "45.5,10.25", "-bottomright", "-10,120"},
       false,
       {{62, "FF 42 36 00 00  41 24 00 00  C1 20 00 00  42 F0 00 00"}, {115, ALL_TYPES}}},
      // The top-left flag alone writes all four corners, the bottom-right ones at their defaults 90 and 180.
      {"top left only",
       {"-topleft", "1.5,2"},
       false,
       {{62, "FF 3F C0 00 00  40 00 00 00  42 B4 00 00  43 34 00 00"}, {115, ALL_TYPES}}},
      {"types", {"-type", "limb,monitoring"}, false, {{115, "00 FF 00 FF"}}},
      {"pmd and fractional polarisation", {"-pmd", "-fracpol"}, false, {{119, "FF FF"}}},
      {"-ds with the seven documented data sets", {"-ds", "17,9,4,7,10,13,6"}, false, {{121, "FF FF FF FF FF FF FF"}}},
      {"-ds without them", {"-ds", "1,C"}, false, {}},
      {"cluster options",
       {"-nadirclus", "1,3", "-limbclus", "64"},
       false,
       {{128, "00 02 00 01"}, {136, NADIR_1_3}, {200, LIMB_64}}},
      {"all calibrations with compat 2",
       {"-cal", "all", "-cal", "3", "-compat", "2"},
       false,
       {{392, "FF FF FF FF FF FF FF FE"}}},
      {"etalon without compat 2", {"-cal", "3"}, false, {}},
      {"etalon with compat 2 after the D0 correction", {"-cal", "3", "-compat", "2"}, true, {{396, "FE"}, {399, "02"}}},
      {"radiance with the limb dark override", {"-cal", "7,4", "-darkflag", "LIMB"}, false, {{394, "FF"}, {399, "FB"}}},
      {"PMD sun normalisation alone", {"-cal", "8"}, false, {{399, "01"}}},
  };
  for (const CalOptionsCase& c : cases) {
    SCOPED_TRACE(c.name);
    ToolConfig config;
    parseInto(c.arguments, config);
    // No option in the table gives the product name, and writeCalOptionsGads asserts its length,
    // so the padded name is set here.
    config.strL1bProductName = PADDED_PRODUCT_NAME;
    config.vecFlags[ToolConfig::FLAG_D0_MFACTOR_APPLIED] = c.d0Corrected;
    ByteBuffer expected = defaultCalOptions();
    for (const Patch& patch : c.changes) {
      const ByteBuffer bytes = hex(patch.bytes);
      std::copy(bytes.begin(), bytes.end(), expected.begin() + patch.offset);
    }
    const std::string path = PelvaneTest::tempPath("cal_options");
    {
      // The inner scope ends the writer's life before fileBytes opens the same path.
      Generic::OutFile out(path, std::ios::binary);
      config.writeCalOptionsGads(out);
    }
    const ByteBuffer written = fileBytes(path);
    // This has to be an ASSERT, since the loop below indexes written up to the expected size.
    ASSERT_EQ(expected.size(), written.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(expected[i], written[i]) << "byte " << i;
    }
  }
}

// Covers a missing name and one of 63 characters, one more than the 62 required.
TEST(CalOptionsRecord, NeedsTheProductNameOfStageZero) {
  for (const std::string& name : {std::string(), PADDED_PRODUCT_NAME + " "}) {
    ToolConfig config;
    config.strL1bProductName = name;
    const std::string path = PelvaneTest::tempPath("cal_options_no_name");
    Generic::OutFile out(path, std::ios::binary);
    PelvaneTest::expectAssertion(
        "src/tools/Pelvane/OmyrLevel1cProduct_1122: failed assertion `strL1bProductName.size() == L1B_PRODUCT_NAME_'",
        [&] { config.writeCalOptionsGads(out); });
    // The length is checked ahead of the first write, so a refused record leaves the file empty
    // instead of half written.
    EXPECT_EQ(0u, out.getSize());
  }
}

}  // namespace
