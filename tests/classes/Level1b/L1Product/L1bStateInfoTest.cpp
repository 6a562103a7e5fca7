/*
 * Decodes STATES records cut out of sample products and checks the resulting fields, the failures
 * and the exclusion of unusable states. The helpers build a product, take one record from it and
 * overwrite single bytes, so that each case differs from a good record in a known place. Decoding
 * moves a running offset, which lets records be read one after the other. The last test goes
 * through whole product files instead, because the software version comes from the product and not
 * from the record.
 */
#include "classes/Level1b/L1Product/L1bStateInfo.h"

#include <gtest/gtest.h>

#include <functional>
#include <ios>
#include <string>
#include <vector>

#include "SampleProduct/SampleProduct.h"
#include "classes/Generic/FileIO/InFile.h"
#include "classes/Generic/GenericException.h"
#include "classes/Level1b/L1Product/Level1bProductBase.h"
#include "support/ExpectThrown.h"
#include "support/TestFiles.h"

using Level1b::L1bStateInfo;
using PelvaneSample::Patch;
using PelvaneSample::ProductDescription;
using PelvaneTest::expectThrown;
using PelvaneTest::LogCapture;

namespace {

// STATES record k of the product, as the reader finds it in the STATES data set.
ByteBuffer recordOf(const ProductDescription& description, std::size_t k) {
  // The whole product is built for one record, so the bytes are those a file would hold. A record
  // is 1387 bytes long.
  const ByteBuffer product = PelvaneSample::buildProduct(description);
  const std::uint64_t start = PelvaneSample::layoutOf(description).stateRecord(k);
  return ByteBuffer(product.begin() + static_cast<std::ptrdiff_t>(start),
                    product.begin() + static_cast<std::ptrdiff_t>(start + 1387));
}

// The record is taken by value: the caller's bytes stay as they are, and one sample can serve
// several cases. Patch offsets count from the start of the record.
ByteBuffer patched(ByteBuffer record, const std::vector<Patch>& patches) {
  for (const Patch& patch : patches) patch.applyTo(record);
  return record;
}

std::string startText(const L1bStateInfo& info) {
  return info.getStartTime().getUtcDateString() + " " + info.getStartTime().getTimeString();
}

// The number is part of the compared text, so an assertion that moves in its source needs a new
// number here.
std::string assertion(int line, const char* expression) {
  return "src/classes/Level1b/L1Product/L1bStateInfo_" + std::to_string(line) + ": failed assertion `" + expression +
         "'";
}

// Prefix of the error numbers; the tests append the number of the place that raises.
const char* const STATE_ERRNUM = "$Revision: 8008 $_src/classes/Level1b/L1Product/L1bStateInfo_";

}  // namespace

TEST(L1bStateInfo, NewRecordIsNeitherProcessableNorReadable) {
  L1bStateInfo info;
  // Flag 1 with reason 0 is the pair that neither mode 0 nor mode 1 accepts, so a record that was
  // never read cannot slip into processing.
  EXPECT_EQ(1, info.getAttachmentFlag());
  EXPECT_EQ(0, info.getReasonCode());
  // This value stands for a version that has not been set; copies of a record show it again.
  EXPECT_EQ(999999.0f, info.getVersion());
  EXPECT_EQ("", info.getSoftwareVersion());
  EXPECT_EQ(0xFFFF, info.getMdsDsdIndex());
  EXPECT_EQ(0, info.getMdsType());
  EXPECT_EQ(0, info.getNoOfClusters());
  EXPECT_TRUE(info.getIntegrationTimes().empty());
  EXPECT_FALSE(info.isProcessable(0));
  EXPECT_FALSE(info.isProcessable(1));
  EXPECT_FALSE(info.isReadable(2));
}

TEST(L1bStateInfo, DecodesEveryFieldOfTheRecord) {
  ByteBuffer record = recordOf(PelvaneSample::sevenStateProduct(), 0);
  L1bStateInfo info;
  std::uint32_t offset = 0;
  // The offset is passed by reference and moved past the record, from 0 to 1387.
  info.read(&record, offset, 0);
  EXPECT_EQ(1387u, offset);
  EXPECT_EQ("05-MAR-2004 07:08:09.250000", startText(info));
  EXPECT_EQ(0, info.getAttachmentFlag());
  EXPECT_EQ(0, info.getReasonCode());
  EXPECT_EQ(0.25, info.getOrbitPhase());
  EXPECT_EQ(1, info.getCategory());
  EXPECT_EQ(8, info.getStateId());
  EXPECT_EQ(960, info.getDuration());
  EXPECT_EQ(80, info.getLongestIntegrationTime());
  ASSERT_EQ(4, info.getNoOfClusters());
  // The entries are 17 bytes each from offset 28 on. Checking the first and the last shows that
  // the step between them is right.
  const Level1b::ClusterConfiguration& first = info.getClusterConfiguration(0);
  EXPECT_EQ(1, first.clusterId);
  EXPECT_EQ(1, first.channel);
  EXPECT_EQ(0, first.startPixel);
  EXPECT_EQ(5, first.length);
  EXPECT_EQ(0.25, first.pixelExposureTime);
  EXPECT_EQ(80, first.integrationTime);
  EXPECT_EQ(1, first.coAdding);
  EXPECT_EQ(1, first.readoutsPerDsr);
  EXPECT_EQ(2, first.dataType);
  const Level1b::ClusterConfiguration& last = info.getClusterConfiguration(3);
  EXPECT_EQ(4, last.clusterId);
  EXPECT_EQ(8, last.channel);
  EXPECT_EQ(1000, last.startPixel);
  EXPECT_EQ(24, last.length);
  EXPECT_EQ(0.0625, last.pixelExposureTime);
  EXPECT_EQ(3, last.dataType);
  EXPECT_EQ(Level1b::NADIR, info.getMdsType());
  // Two different bytes: read in the wrong order they would give 0x0201.
  EXPECT_EQ(0x0102, info.getReservedWord());
  EXPECT_EQ(480, info.getNumPmd());
  // Times and polarisation-fraction counts are parallel lists; entry 2 of both belongs to the time
  // 10.
  EXPECT_EQ((std::vector<std::uint16_t>{80, 40, 10}), info.getIntegrationTimes());
  EXPECT_EQ((std::vector<std::uint16_t>{1, 2, 8}), info.getNumberOfPolFractions());
  EXPECT_EQ(10, info.getIntegrationTime(2));
  EXPECT_EQ(3, info.getNumDsr());
  EXPECT_EQ(1000u, info.getDsrLength());
  // Set by the product, not by the record.
  EXPECT_EQ(999999.0f, info.getVersion());
  EXPECT_EQ(0xFFFF, info.getMdsDsdIndex());
}

TEST(L1bStateInfo, RecordsFollowEachOtherWithOneRunningOffset) {
  ProductDescription description = PelvaneSample::sevenStateProduct();
  const ByteBuffer product = PelvaneSample::buildProduct(description);
  const std::uint64_t start = PelvaneSample::layoutOf(description).stateRecord(0);
  // The seven records lie side by side without a gap, 7 x 1387 = 9709 bytes.
  const ByteBuffer states(product.begin() + static_cast<std::ptrdiff_t>(start),
                          product.begin() + static_cast<std::ptrdiff_t>(start + 7 * 1387));
  std::uint32_t offset = 0;
  const std::uint16_t expectedIds[] = {8, 28, 8, 49, 52, 9, 29};
  const int expectedTypes[] = {1, 2, 1, 3, 4, 1, 2};
  for (int k = 0; k < 7; ++k) {
    SCOPED_TRACE(k);
    L1bStateInfo info;
    // The offset alone selects the record. The index passed last only names it in messages, so the
    // two have to be advanced together.
    info.read(&states, offset, static_cast<std::uint32_t>(k));
    // After the third record (k = 2) the offset is 3 x 1387 = 4161.
    EXPECT_EQ(1387u * (k + 1), offset);
    EXPECT_EQ(expectedIds[k], info.getStateId());
    EXPECT_EQ(expectedTypes[k], info.getMdsType());
  }
}

TEST(L1bStateInfo, ClusterAndIntegrationTimeCounts) {
  ProductDescription full = PelvaneSample::sevenStateProduct();
  PelvaneSample::State& state = full.states[0];
  state.clusters.clear();
  // Ids 1 to 64 fill the table with valid entries. Channels go round from 1 to 8: cluster 8 is on
  // channel 8, cluster 9 on channel 1 again.
  for (std::uint8_t c = 1; c <= 64; ++c) {
    state.clusters.push_back({c, static_cast<std::uint8_t>(1 + (c - 1) % 8), 0, 16, 0.5f, 16, 1, 1, 1});
  }
  // Equal times divide each other, so the full record raises no warning about its integration
  // times.
  state.integrationTimes.assign(64, 16);
  state.polFractions.assign(64, 1);
  const ByteBuffer fullRecord = recordOf(full, 0);
  const ByteBuffer sampleRecord = recordOf(PelvaneSample::sevenStateProduct(), 0);

  struct Case {
    const char* name;
    ByteBuffer record;
    const char* failure;  // nullptr: decodes
    int raiseLine;
    std::uint16_t clusters;
    std::size_t times;
  };
  // The cluster count is at offset 26 and the count of integration times at 1121. The cluster
  // table always takes 64 x 17 = 1088 bytes from 28, which is why the next field starts at 1116. A
  // count of 65 would run past that room and is refused.
  const Case cases[] = {
      {"64 clusters and 64 integration times", fullRecord, nullptr, 0, 64, 64},
      // The table is skipped whatever the count: the MDS type still comes from offset 1116.
      {"no cluster", patched(sampleRecord, {Patch::u16(26, 0)}), nullptr, 0, 0, 3},
      {"65 clusters", patched(fullRecord, {Patch::u16(26, 65)}), "Invalid number of clusters: 65", 212, 0, 0},
      {"65 integration times", patched(fullRecord, {Patch::u16(1121, 65)}), "Invalid number of integrated PMDs: 65",
       259, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    L1bStateInfo info;
    std::uint32_t offset = 0;
    if (c.failure == nullptr) {
      info.read(&c.record, offset, 0);
      EXPECT_EQ(1387u, offset);
      EXPECT_EQ(c.clusters, info.getNoOfClusters());
      EXPECT_EQ(c.times, info.getIntegrationTimes().size());
      EXPECT_EQ(c.times, info.getNumberOfPolFractions().size());
      // The MDS type and the number of DSRs come after the tables, so they are right only if
      // unused entries were skipped.
      EXPECT_EQ(Level1b::NADIR, info.getMdsType());
      EXPECT_EQ(3, info.getNumDsr());
      continue;
    }
    // Bad counts are errors in the input and raise InvalidL1FileException, unlike a bad index from
    // a caller, which is an assertion.
    Generic::GenericException e = expectThrown<Generic::InvalidL1FileException>(
        [&] { info.read(&c.record, offset, 0); }, c.failure);
    EXPECT_EQ("Level1b.L1Product.L1bStateInfo", e.getSubsystem());
    EXPECT_EQ(STATE_ERRNUM + std::to_string(c.raiseLine), e.getErrNum());
    EXPECT_EQ(3, e.getSeverity());
    EXPECT_EQ("", e.getAction());
  }
}

TEST(L1bStateInfo, FailingClusterIsLoggedAndNamed) {
  LogCapture log(1);
  // Cluster entry 3 of state 0 gets id 0.
  const ByteBuffer record = patched(recordOf(PelvaneSample::sevenStateProduct(), 0), {Patch::u8(28 + 3 * 17, 0)});
  L1bStateInfo info;
  std::uint32_t offset = 0;
  // Entry 3 starts at 28 + 3 x 17 = 79 with its id. The exception of the cluster is caught and
  // logged, and a new one with the position is thrown: the reason is found only in the log, the
  // entry number only in the exception.
  Generic::GenericException e = expectThrown<Generic::GenericException>(
      [&] { info.read(&record, offset, 0); }, "Generic Exception while reading cluster 3 (from 0)");
  EXPECT_EQ("Level1b.L1Product.L1bStateInfo", e.getSubsystem());
  EXPECT_EQ(std::string(STATE_ERRNUM) + "236", e.getErrNum());
  EXPECT_EQ(3, e.getSeverity());
  EXPECT_EQ("", e.getAction());
  const std::string text = log.text();
  EXPECT_EQ(1, log.count());
  EXPECT_NE(std::string::npos,
            text.find("subsystem=\"Level1b.L1Product.ClusterConfiguration\" errnum=\"$Revision: 6876 "
                      "$_src/classes/Level1b/L1Product/ClusterConfiguration_93\">\n  <severity>ERROR</severity>"));
  EXPECT_NE(std::string::npos,
            text.find("<description>Invalid entry in cluster configuration data. Cluster ID(0) cannot be less than 1 "
                      "or greater than 64.</description>\n  <action></action>"));
  // The entries before the failing one are kept.
  EXPECT_EQ(4, info.getNoOfClusters());
  // The list has its full size of 4 before the entries are decoded, so the count says nothing
  // about how many were read. Entries 0 to 2 are valid, and entry 2 has id 3.
  EXPECT_EQ(3, info.getClusterConfiguration(2).clusterId);
}

TEST(L1bStateInfo, IntegrationTimesMustDivideEachOther) {
  const std::string warningHead = "  <severity>WARNING</severity>\n";
  struct Case {
    const char* name;
    std::vector<std::uint16_t> times;
    // Without an index the warning leaves out its "idx" part.
    bool withIndex;
    const char* description;  // nullptr: no warning
  };
  // Each time is compared with the one after it and must be a multiple of it: 80 / 40 passes, 40 /
  // 30 leaves 10 and is reported. The check stops at the first bad pair. A leading 0 passes
  // because 0 is divisible by 10, while a following 0 is reported as a violation, as a remainder
  // by 0 is undefined in C++.
  const Case cases[] = {
      {"80, 40, 10", {80, 40, 10}, true, nullptr},
      {"a single time", {80}, true, nullptr},
      {"no time", {}, true, nullptr},
      {"a shorter time that divides is fine after a longer one", {0, 10}, true, nullptr},
      {"80, 30",
       {80, 30},
       true,
       "State: idx 5 (from 1), id 12, start time 05-MAR-2004 07:12:09.250000 has invalid integration time. 80 is not "
       "divideable by 30."},
      {"only the first violation is reported",
       {80, 30, 7},
       true,
       "State: idx 5 (from 1), id 12, start time 05-MAR-2004 07:12:09.250000 has invalid integration time. 80 is not "
       "divideable by 30."},
      {"a later pair",
       {80, 40, 30},
       true,
       "State: idx 5 (from 1), id 12, start time 05-MAR-2004 07:12:09.250000 has invalid integration time. 40 is not "
       "divideable by 30."},
      {"zero divisor",
       {80, 0},
       true,
       "State: idx 5 (from 1), id 12, start time 05-MAR-2004 07:12:09.250000 has invalid integration time. 80 is not "
       "divideable by 0."},
      {"without a record index",
       {80, 30},
       false,
       "State: id 12, start time 05-MAR-2004 07:12:09.250000 has invalid integration time. 80 is not divideable by "
       "30."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log(1);
    ProductDescription description = PelvaneSample::sevenStateProduct();
    PelvaneSample::State& state = description.states[4];
    // An id other than the sample's 52, so the id in the warning is seen to come from the record.
    state.stateId = 12;
    state.integrationTimes = c.times;
    // One count for each time, so that both lists decode to the same length.
    state.polFractions.assign(c.times.size(), 3);
    const ByteBuffer record = recordOf(description, 4);
    L1bStateInfo info;
    std::uint32_t offset = 0;
    if (c.withIndex) {
      // Index 4 counts from 0 but appears as 5 in the warning, which counts from 1.
      info.read(&record, offset, 4);
    } else {
      info.read(&record, offset);
    }
    // The warning does not end the decoding: the offset still reaches the end of the record, and
    // the bad times are kept as they were read.
    EXPECT_EQ(1387u, offset);
    EXPECT_EQ(c.times, info.getIntegrationTimes());
    EXPECT_EQ(c.times.size(), info.getNumberOfPolFractions().size());
    if (c.description == nullptr) {
      EXPECT_EQ(0, log.count());
      EXPECT_EQ(0, info.getAttachmentFlag());
      EXPECT_EQ(0, info.getReasonCode());
      continue;
    }
    // One entry even for 80, 30, 7, where 30 and 7 do not divide either.
    EXPECT_EQ(1, log.count());
    const std::string text = log.text();
    EXPECT_NE(std::string::npos,
              text.find("subsystem=\"Level1b.L1Product.L1bStateInfo\" errnum=\"$Revision: 8008 "
                        "$_src/classes/Level1b/L1Product/L1bStateInfo_318\">\n" +
                        warningHead));
    EXPECT_NE(std::string::npos, text.find("  <description>" + std::string(c.description) +
                                           "</description>\n"
                                           "  <action>This state will be excluded from processing "
                                           "automatically.</action>\n"));
    // Excluded, records present; decoding went on.
    EXPECT_EQ(1, info.getAttachmentFlag());
    // Flag 1 with reason 1 bars the state from mode 0 but leaves it open to mode 1. Reason 0 would
    // mark its records as absent.
    EXPECT_EQ(1, info.getReasonCode());
    // This field follows the integration times in the record, so it shows that reading continued
    // after the warning.
    EXPECT_EQ(1u, info.getNumDsr());
  }
}

TEST(L1bStateInfo, ProcessableAndReadableByMode) {
  struct Case {
    std::uint8_t flag;
    std::uint8_t reason;
    bool mode0;
    bool mode1;
  };
  // Mode 0 asks for flag 0 and ignores the reason. Mode 1 also takes a flagged state as long as
  // its reason is not 0, as in 2/7.
  const Case cases[] = {
      {0, 0, true, true},
      {0, 1, true, true},
      {1, 0, false, false},  // records absent from the file
      {1, 1, false, true},   // excluded, records present
      {2, 7, false, true},
  };
  const ByteBuffer sample = recordOf(PelvaneSample::sevenStateProduct(), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.flag) + "/" + std::to_string(c.reason));
    // The flag is byte 12 and the reason byte 13, right after the start time.
    const ByteBuffer record = patched(sample, {Patch::u8(12, c.flag), Patch::u8(13, c.reason)});
    L1bStateInfo info;
    std::uint32_t offset = 0;
    info.read(&record, offset, 0);
    EXPECT_EQ(c.mode0, info.isProcessable(0));
    EXPECT_EQ(c.mode1, info.isProcessable(1));
    // Modes other than 0 and 1 do not look at the flag: 2 and -1 accept even 1/0.
    EXPECT_TRUE(info.isProcessable(2));
    EXPECT_TRUE(info.isProcessable(-1));
    // A record alone has no measurement descriptor.
    EXPECT_FALSE(info.isReadable(2));
  }
}

TEST(L1bStateInfo, IndexedAccessAssertsItsIndex) {
  const ByteBuffer record = recordOf(PelvaneSample::sevenStateProduct(), 0);  // 4 clusters, 3 times
  L1bStateInfo info;
  std::uint32_t offset = 0;
  info.read(&record, offset, 0);
  Level1b::ClusterConfiguration cluster;
  struct Case {
    const char* name;
    std::function<void()> call;
    std::string failure;
  };
  // Each index is the size of its list, the first one refused. The setters check as well and never
  // append, so the lists keep the sizes given by the record.
  const Case cases[] = {
      {"getIntegrationTime", [&] { info.getIntegrationTime(3); },
       assertion(118, "_idx < integrationTimes.size()")},
      {"getClusterConfiguration", [&] { info.getClusterConfiguration(4); },
       assertion(124, "_idx < clusterConfiguration.size()")},
      {"setClusterConfiguration", [&] { info.setClusterConfiguration(4, cluster); },
       assertion(130, "_idx < clusterConfiguration.size()")},
      {"setIntegrationTime", [&] { info.setIntegrationTime(3, 1); }, assertion(136, "_idx < integrationTimes.size()")},
      {"setNumberOfPolFractions", [&] { info.setNumberOfPolFractions(3, 1); },
       assertion(142, "_idx < numberOfPolFractions.size()")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Generic::GenericException e = expectThrown<Generic::AssertException>(c.call, c.failure);
    // A wrong index has severity 4, one above the 3 of a bad record.
    EXPECT_EQ(4, e.getSeverity());
  }
  // Index 2 is the last valid one. Different values, 5 and 6, show that the two setters write to
  // separate lists.
  info.setIntegrationTime(2, 5);
  info.setNumberOfPolFractions(2, 6);
  EXPECT_EQ(5, info.getIntegrationTime(2));
  EXPECT_EQ(6, info.getNumberOfPolFractions()[2]);
}

TEST(L1bStateInfo, ShortRecordFailsInTheCodec) {
  ByteBuffer record = recordOf(PelvaneSample::sevenStateProduct(), 0);
  record.resize(1255);  // ends inside the polarisation-fraction counts
  L1bStateInfo info;
  std::uint32_t offset = 0;
  // The codec compares offset plus requested bytes with the buffer before it reads, so a short
  // record ends in an exception and not in a read past the end.
  expectThrown<Generic::AssertException>(
      [&] { info.read(&record, offset, 0); },
      "src/utilities/General/Util_410: failed assertion `_offset + _count * sizeof(DataType) <= _buffer->size()'");
  // Fields decoded before the failure stay set. After an exception the object is partly filled and
  // must not be taken for a complete record.
  EXPECT_EQ((std::vector<std::uint16_t>{80, 40, 10}), info.getIntegrationTimes());
}

// The processor version belongs to the product's own records: copies start without it, and assignment
// keeps the target's.
TEST(L1bStateInfo, CopiesLeaveTheVersionBehind) {
  const std::string path = PelvaneTest::tempPath("product");
  // Both calls write to the same path. That works because each product has read its headers and
  // states before the next call overwrites the file.
  auto openProduct = [&](const char* softwareVersion, Level1b::Level1bProductBase& product) {
    ProductDescription description = PelvaneSample::sevenStateProduct();
    description.mph.softwareVersion = softwareVersion;
    PelvaneSample::writeProduct(description, path);
    Generic::InFile file(path, std::ios::binary);
    // The headers go first: they hold the software version and the data set positions that the
    // state records depend on.
    product.readHeaders(file);
    product.readStateInfo(file);
  };
  Level1b::Level1bProductBase eight;
  openProduct("OMYR/8.01", eight);
  Level1b::Level1bProductBase ten;
  openProduct("OMYR/10.2 x", ten);
  const L1bStateInfo& source = eight.getStateInfo(0);
  // The number is taken from the text after the slash. The test stops here on a mismatch, as the
  // copies below prove nothing unless the source has a version.
  ASSERT_EQ(8.01f, source.getVersion());

  const L1bStateInfo copy(source);
  EXPECT_EQ(999999.0f, copy.getVersion());
  EXPECT_EQ("", copy.getSoftwareVersion());
  EXPECT_EQ(8, copy.getStateId());
  // The descriptor index is also set by the product, yet it is copied; only the version is left
  // behind.
  EXPECT_EQ(2, copy.getMdsDsdIndex());
  EXPECT_EQ(4, copy.getNoOfClusters());
  EXPECT_EQ("05-MAR-2004 07:08:09.250000", startText(copy));

  L1bStateInfo fresh;
  // Assignment keeps the version of its target, and a new record has none to keep.
  fresh = source;
  EXPECT_EQ(999999.0f, fresh.getVersion());
  EXPECT_EQ("", fresh.getSoftwareVersion());
  EXPECT_EQ(8, fresh.getStateId());
  EXPECT_EQ(0, fresh.getAttachmentFlag());

  // Record 1 of the second product, until now id 28 and MDS type 2, takes over the fields of a
  // record from the first. Its version must remain 10.2, that of the product it belongs to.
  ten.state_summary[1] = source;
  EXPECT_EQ(10.2f, ten.getStateInfo(1).getVersion());
  // The text comes back padded with blanks to 14 characters. The number 10.2 ends before the
  // blank, so the trailing x does not disturb it.
  EXPECT_EQ("OMYR/10.2 x   ", ten.getStateInfo(1).getSoftwareVersion());
  EXPECT_EQ(8, ten.getStateInfo(1).getStateId());
  EXPECT_EQ(Level1b::NADIR, ten.getStateInfo(1).getMdsType());
  EXPECT_EQ(2, ten.getStateInfo(1).getMdsDsdIndex());
}
