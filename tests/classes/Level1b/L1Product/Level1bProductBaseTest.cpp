/*
 * Builds small synthetic products, damages some of them byte by byte, and checks what opening them
 * yields in fields, exceptions and log records. A test takes the seven-state sample description,
 * may change it before it is turned into bytes, and may patch the bytes afterwards to create
 * contradictions the builder would not write. The open helpers then write the file and run the two
 * reading steps in their required order, headers first and STATES second. The caller owns the
 * product object, so its contents can be inspected even when opening throws. The offsets below fit
 * the unmodified sample layout only.
 */
#include "classes/Level1b/L1Product/Level1bProductBase.h"

#include <gtest/gtest.h>

#include <functional>
#include <ios>
#include <regex>
#include <string>
#include <vector>

#include "SampleProduct/SampleProduct.h"
#include "classes/Generic/FileIO/InFile.h"
#include "classes/Generic/GenericException.h"
#include "support/ExpectThrown.h"
#include "support/TestFiles.h"

using Level1b::L1bStateInfo;
using Level1b::Level1bProductBase;
using PelvaneSample::Bytes;
using PelvaneSample::Patch;
using PelvaneSample::ProductDescription;
using PelvaneTest::expectThrown;
using PelvaneTest::LogCapture;

namespace {

// Start of the error number carried by exceptions raised in the product base class; the tests
// append the expected source line, so the comparison is exact down to that number.
const std::string BASE_ERRNUM = "$Revision: 8107 $_src/classes/Level1b/L1Product/Level1bProductBase_";

// Writes the bytes as the running test's product file and opens it: headers, then STATES.
void open(const Bytes& bytes, Level1bProductBase& product) {
  // The file object lives only in this function, so whatever a test asks of the product later is
  // answered after the file has been closed.
  const std::string path = PelvaneTest::tempPath("product");
  PelvaneSample::writeBytes(path, bytes);
  Generic::InFile file(path, std::ios::binary);
  // The headers have to come first, because the descriptors they contain tell readStateInfo where
  // STATES lies and how large it is. If this call throws, STATES is not attempted.
  product.readHeaders(file);
  product.readStateInfo(file);
}

// Use this overload when the change can be expressed in the description; sizes and offsets are
// then laid out by the builder. Contradictory sizes need the byte overload with patches.
void open(const ProductDescription& description, Level1bProductBase& product) {
  open(PelvaneSample::buildProduct(description), product);
}

// The log's records as "SEVERITY: description", in order.
std::vector<std::string> records(const std::string& log) {
  // The description is matched with [\s\S] because a dot does not match line breaks, and lazily so
  // that one match stops at its own closing tag instead of swallowing the following records.
  static const std::regex record("<severity>(\\w+)</severity>\\n  <date>[^<]*</date>\\n  <description>([\\s\\S]*?)"
                                 "</description>");
  std::vector<std::string> result;
  for (std::sregex_iterator it(log.begin(), log.end(), record), end; it != end; ++it) {
    result.push_back((*it)[1].str() + ": " + (*it)[2].str());
  }
  // A log without records gives an empty vector.
  return result;
}

// Pads with blanks to the fixed 28-character width of names in the product: "NADIR" gets 23
// blanks. The name must not exceed 28 characters, because the unsigned subtraction would wrap
// around.
std::string name28(const std::string& name) { return name + std::string(28 - name.size(), ' '); }

// Offsets in the seven-state sample product.
constexpr std::uint64_t SPH_SIZE_VALUE = 1113;  // "+0000002937"
// Patches to these text fields must keep the sign and the full digit count, so that they overwrite
// exactly one value and leave the neighbouring bytes alone.
constexpr std::uint64_t NUM_DSD_VALUE = 1140;   // "+0000000008"
constexpr std::uint64_t DSD_SIZE_VALUE = 1161;  // "+0000000280"
// 1247 bytes of MPH and 697 bytes of SPH precede the descriptors: 1247 + 697 = 1944. SPH_SIZE
// includes the descriptors, hence 697 + 8 x 280 = 2937.
constexpr std::uint64_t DSD = 1944;             // first descriptor; 280 bytes each
// The next three offsets are relative to a descriptor, so a field of descriptor k lies at DSD +
// 280 k + offset.
constexpr std::uint64_t DS_SIZE_VALUE = 170;    // in a descriptor: "+" and 20 digits
constexpr std::uint64_t NUM_DSR_VALUE = 207;    // "+" and 10 digits
// The sign matters here: a size of -1 marks records of variable length, which is accepted for
// measurement data sets only.
constexpr std::uint64_t DSR_SIZE_VALUE = 228;   // sign and 10 digits
// STATES follows the last descriptor directly: 1944 + 8 x 280 = 4184.
constexpr std::uint64_t STATES = 4184;          // STATES record k at STATES + 1387 k

// Offset of cluster entry c, counted from 0, in the given STATES record. The 16-bit cluster count
// sits at byte 26 of the record and the 17-byte entries start at byte 28. In an entry, byte 0 is
// the id, byte 1 the channel and bytes 4 and 5 the length. Example: cluster(2, 1) = 4184 + 2774 +
// 28 + 17 = 7003.
std::uint64_t cluster(int state, int c) { return STATES + 1387 * state + 28 + 17 * c; }

}  // namespace

TEST(Level1bProductBase, SevenStatesOpenWithTheirFields) {
  LogCapture log(1);
  Level1bProductBase product;
  open(PelvaneSample::sevenStateProduct(), product);
  // A well-formed product must open without any log record, warnings included.
  EXPECT_EQ(0, log.count());

  EXPECT_EQ("OMYR/8.01     ", product.productInformation.mph.softwareVersion);
  EXPECT_EQ(2937u, product.productInformation.mph.sphSize);
  EXPECT_EQ(name28("LEVEL 1B SAMPLE PRODUCT"), product.productInformation.sph.descriptor);
  // Asserted, not just expected, because the following lines index the descriptors up to 7.
  ASSERT_EQ(8, product.getNoOfDsds());
  const char* const names[] = {"STATES", "GEOLOCATION", "NADIR", "LIMB", "OCCULTATION", "MONITORING",
                               "LEVEL_0_PRODUCT"};
  const std::int32_t ids[] = {31, 2, 39, 40, 41, 42, 49};
  for (std::uint16_t i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(name28(names[i]), product.getDsd(i).getName());
    EXPECT_EQ(ids[i], product.getDsd(i).getDsnType());
  }
  // The eighth descriptor carries no data set; it still counts in NUM_DSD and so in getNoOfDsds.
  EXPECT_EQ(1, product.getDsd(7).getType());  // spare

  struct Expected {
    std::uint16_t stateId;
    int mdsType;
    std::uint8_t attachmentFlag;
    std::uint8_t reasonCode;
    const char* startTime;
    std::uint16_t numDsr;
    std::uint32_t dsrLength;
    std::uint16_t mdsDsdIndex;
    std::uint16_t clusters;
  };
  // State ids repeat (8 appears at positions 0 and 2), so a state is identified by its position.
  // MDS types 1 to 4 lead to the NADIR, LIMB, OCCULTATION and MONITORING descriptors, which are
  // numbers 2 to 5 in this product.
  const Expected expected[] = {
      {8, 1, 0, 0, "05-MAR-2004 07:08:09.250000", 3, 1000, 2, 4},
      {28, 2, 0, 0, "05-MAR-2004 07:09:09.250000", 2, 2000, 3, 2},
      {8, 1, 0, 0, "05-MAR-2004 07:10:09.250000", 4, 1000, 2, 4},
      {49, 3, 0, 0, "05-MAR-2004 07:11:09.250000", 16, 300, 4, 1},
      {52, 4, 0, 0, "05-MAR-2004 07:12:09.250000", 1, 5000, 5, 1},
      {9, 1, 1, 0, "05-MAR-2004 07:13:09.250000", 3, 1000, 2, 4},
      {29, 2, 1, 1, "05-MAR-2004 07:14:09.250000", 2, 2000, 3, 2},
  };
  ASSERT_EQ(7u, product.state_summary.size());
  for (std::uint16_t k = 0; k < 7; ++k) {
    SCOPED_TRACE(k);
    const L1bStateInfo& info = product.getStateInfo(k);
    const Expected& e = expected[k];
    EXPECT_EQ(e.stateId, info.getStateId());
    EXPECT_EQ(e.mdsType, info.getMdsType());
    EXPECT_EQ(e.attachmentFlag, info.getAttachmentFlag());
    EXPECT_EQ(e.reasonCode, info.getReasonCode());
    EXPECT_EQ(e.startTime, info.getStartTime().getUtcDateString() + " " + info.getStartTime().getTimeString());
    EXPECT_EQ(e.numDsr, info.getNumDsr());
    EXPECT_EQ(e.dsrLength, info.getDsrLength());
    EXPECT_EQ(e.mdsDsdIndex, info.getMdsDsdIndex());
    EXPECT_EQ(e.clusters, info.getNoOfClusters());
    // Version and software text come from the MPH and are the same for every state; the comparison
    // is exact, so the parsed number must be the float nearest to 8.01.
    EXPECT_EQ(8.01f, info.getVersion());
    EXPECT_EQ("OMYR/8.01     ", info.getSoftwareVersion());
  }
  // The longest time comes first and is divisible by the others: 80 / 40 and 80 / 10 leave no
  // remainder, so no warning is logged.
  EXPECT_EQ((std::vector<std::uint16_t>{80, 40, 10}), product.getStateInfo(2).getIntegrationTimes());
  EXPECT_EQ(1023, product.getStateInfo(4).getClusterConfiguration(0).startPixel);
}

// The modes widen step by step. Mode 0 takes only states with attachment flag 0, mode 1 adds
// excluded states whose records are present (flag 1, reason 1), and mode 2 also adds those flagged
// as absent (flag 1, reason 0). No mode accepts a state with zero records, zero record length or
// no measurement descriptor, for which the index stays 0xFFFF.
TEST(Level1bProductBase, ReadableStatesByMode) {
  struct Case {
    const char* name;
    std::function<void(ProductDescription&)> change;
    std::uint16_t state;
    bool mode0;
    bool mode1;
    bool mode2;
    std::uint16_t mdsDsdIndex;
  };
  auto unchanged = [](ProductDescription&) {};
  // Erasing data set 5 moves the one behind it into that position, yet state 4 gets 0xFFFF and not
  // 5: the descriptor is found by what it is, not by a fixed position.
  const Case cases[] = {
      {"nadir state", unchanged, 0, true, true, true, 2},
      {"monitoring state", unchanged, 4, true, true, true, 5},
      {"records absent", unchanged, 5, false, false, true, 2},
      {"excluded, records present", unchanged, 6, false, true, true, 3},
      {"no records", [](ProductDescription& d) { d.states[0].numDsr = 0; }, 0, false, false, false, 2},
      {"records of no bytes", [](ProductDescription& d) { d.states[0].dsrLength = 0; }, 0, false, false, false, 2},
      {"no MONITORING descriptor", [](ProductDescription& d) { d.dataSets.erase(d.dataSets.begin() + 5); }, 4, false,
       false, false, 0xFFFF},
      {"MDS type 0", [](ProductDescription& d) { d.states[4].mdsType = 0; }, 4, false, false, false, 0xFFFF},
      {"MDS type 5", [](ProductDescription& d) { d.states[4].mdsType = 5; }, 4, false, false, false, 0xFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh description for each case keeps one case's change from leaking into the next.
    ProductDescription description = PelvaneSample::sevenStateProduct();
    c.change(description);
    Level1bProductBase product;
    open(description, product);
    const L1bStateInfo& info = product.getStateInfo(c.state);
    EXPECT_EQ(c.mdsDsdIndex, info.getMdsDsdIndex());
    EXPECT_EQ(c.mode0, info.isReadable(0));
    EXPECT_EQ(c.mode1, info.isReadable(1));
    EXPECT_EQ(c.mode2, info.isReadable(2));
  }
}

TEST(Level1bProductBase, DescriptorsThatAreSkippedOrReplaced) {
  LogCapture log(1);
  ProductDescription description = PelvaneSample::sevenStateProduct();
  // Not used: its sizes do not agree, and it is not looked at.
  description.dataSets.push_back({"SUMMARY_QUALITY", 'A', PelvaneSample::Content::RECORDS, 0, "NOT USED", {}, 5, 10});
  // A second NADIR descriptor replaces the first.
  description.dataSets.push_back(
      {"NADIR", 'M', PelvaneSample::Content::MEASUREMENTS, PelvaneSample::NADIR, "", {}, 0, 0});
  Level1bProductBase product;
  open(description, product);
  EXPECT_EQ(0, log.count());
  // The two additions take positions 8 and 9; the unused one is counted as well.
  ASSERT_EQ(10, product.getNoOfDsds());
  // The last matching descriptor wins. States 0 and 2 are nadir states and move from index 2 to 9,
  // while the limb state 1 keeps index 3.
  EXPECT_EQ(9, product.getStateInfo(0).getMdsDsdIndex());
  EXPECT_EQ(9, product.getStateInfo(2).getMdsDsdIndex());
  EXPECT_EQ(3, product.getStateInfo(1).getMdsDsdIndex());
}

TEST(Level1bProductBase, EmptyProducts) {
  struct Case {
    const char* name;
    std::function<void(ProductDescription&)> change;
    std::vector<Patch> patches;
    std::uint16_t dsds;
  };
  // The patched values would be refused in a product with content: descriptor size 0 fails once
  // there are descriptors, and a STATES record size of 1386 fails once there are records. Here the
  // counts are zero, so these checks must not fire.
  const Case cases[] = {
      {"no descriptor", [](ProductDescription& d) { d.dataSets.clear(); }, {}, 0},
      // Without descriptors their size is never used, whatever it says.
      {"no descriptor, DSD_SIZE 0",
       [](ProductDescription& d) { d.dataSets.clear(); },
       {Patch::text(DSD_SIZE_VALUE, "+0000000000")},
       0},
      {"no descriptor, DSD_SIZE 123",
       [](ProductDescription& d) { d.dataSets.clear(); },
       {Patch::text(DSD_SIZE_VALUE, "+0000000123")},
       0},
      // No record: the record size is not looked at.
      {"no STATES record",
       [](ProductDescription& d) { d.states.clear(); },
       {Patch::text(DSD + DSR_SIZE_VALUE, "+0000001386")},
       8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log(1);
    ProductDescription description = PelvaneSample::sevenStateProduct();
    c.change(description);
    Level1bProductBase product;
    // Patches go in after the build, since the builder would otherwise write its own consistent
    // sizes over them.
    open(PelvaneSample::applyPatches(PelvaneSample::buildProduct(description), c.patches), product);
    EXPECT_EQ(c.dsds, product.getNoOfDsds());
    EXPECT_TRUE(product.state_summary.empty());
    EXPECT_EQ(0, log.count());
  }
}

TEST(Level1bProductBase, OpeningReadsNoMeasurementData) {
  // The file ends with the GEOLOCATION data set: no measurement record is in it.
  const Bytes whole = PelvaneSample::buildProduct(PelvaneSample::sevenStateProduct());
  // STATES ends at 4184 + 7 x 1387 = 13893, and the cut at 14208 leaves the 315 bytes of
  // GEOLOCATION behind it.
  Level1bProductBase product;
  open(PelvaneSample::applyPatches(whole, {Patch::truncateAt(14208)}), product);
  EXPECT_EQ(7u, product.state_summary.size());
  // Readability is judged from the state's fields alone, so it is true although the records it
  // promises are not in the file.
  EXPECT_TRUE(product.getStateInfo(3).isReadable(0));
}

TEST(Level1bProductBase, ProcessorVersionFromTheSoftwareVersionText) {
  struct Case {
    const char* text;
    float version;
  };
  // Parsing starts at the first digit, with or without a prefix, and needs a blank somewhere after
  // the number; otherwise the version is 999999. "OMYR/1infinity" fills all 14 characters and has
  // no blank, whereas "OMYR/1inf" is padded with five and gives 1.
  const Case cases[] = {
      {"OMYR/8.01", 8.01f},
      {"OMYR/10.2 x", 10.2f},
      {"8.5", 8.5f},
      {"OMYR/", 999999.0f},           // no digit
      {"OMYR/8.0123456", 999999.0f},  // the digits run to the end of the 14 characters
      // Plain decimals only: the number ends before a hexadecimal mark or an exponent.
      {"OMYR/0x10", 0.0f},
      {"OMYR/8.01e2", 8.01f},
      {"OMYR/1infinity", 999999.0f},  // no blank follows
      {"OMYR/1inf", 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ProductDescription description = PelvaneSample::sevenStateProduct();
    description.mph.softwareVersion = c.text;
    Level1bProductBase product;
    open(description, product);
    // The expected text is padded to the 14 characters of the field. The longest case texts have
    // exactly 14, so the subtraction reaches 0 but does not wrap.
    const std::string text = std::string(c.text) + std::string(14 - std::string(c.text).size(), ' ');
    for (const L1bStateInfo& info : product.state_summary) {
      EXPECT_EQ(c.version, info.getVersion());
      EXPECT_EQ(text, info.getSoftwareVersion());
    }
  }
}

// Each bad product: what the caller receives and what the log holds before it.
TEST(Level1bProductBase, BadProductsAreRefusedWithTheirPhaseOrDescriptor) {
  // readHeaders reports the phase it was in, readStateInfo the descriptor it was working on. The
  // original cause does not reach the caller's text; it is found only in the log.
  const std::string headers = "Generic Exception caught in readHeaders during phase: ";
  const std::string dsd0 = "Generic Exception caught in readStateInfo while processing DSD 0 (from 0)";
  const std::string clusterEntry = "ERROR: Invalid entry in cluster configuration data. ";
  struct Case {
    const char* name;
    std::vector<Patch> patches;
    std::string failure;  // empty: the product opens
    // 171 for failures wrapped by readHeaders, 236 for those wrapped by readStateInfo; these are
    // source lines and move when code above them does.
    int raiseLine;
    // Innermost cause first, followed by one record for each level that passes the failure on,
    // such as cluster, then STATES record. The final exception that reaches the caller is not
    // logged.
    std::vector<std::string> log;
  };
  // Several rows are tuned to get past earlier checks. SPH_SIZE 2240 equals 8 x 280 and fails the
  // strict comparison, while 2840 passes it and leaves only 600 bytes of SPH. A record size of
  // 1386 comes with a data set size of 9702 = 7 x 1386, so only the record size is wrong. Likewise
  // 97090000 = 70000 x 1387 leaves the count as the only error, and 9708 is one byte short of 7 x
  // 1387.
  const Case cases[] = {
      {"file ends inside the MPH", {Patch::truncateAt(1000)}, headers + "read MPH", 171,
       {"ERROR: MPH buffer too short: 1000 bytes, expected 1247"}},
      {"file ends inside the SPH", {Patch::truncateAt(1247 + 300)}, headers + "read SPH; mph.sphSize includes DSDs",
       171, {"ERROR: SPH buffer too short: 300 bytes, expected 697"}},
      {"file ends inside descriptor 3", {Patch::truncateAt(DSD + 3 * 280 + 100)}, headers + "read DSDs", 171,
       {"ERROR: DSD buffer too short: 100 bytes, expected 280"}},
      // The format's assertion comes before our limits: 2147483647 x 280 bytes exceed any SPH_SIZE.
      {"huge numDsd", {Patch::text(NUM_DSD_VALUE, "+2147483647")}, headers + "read SPH; mph.sphSize includes DSDs",
       171,
       {"FATAL: src/classes/Level1b/L1Product/Level1bProductBase_131: failed assertion "
        "`mph.sphSize > mph.numDsd * mph.dsdSize'"}},
      {"numDsd 65536, beyond SPH_SIZE", {Patch::text(NUM_DSD_VALUE, "+0000065536")},
       headers + "read SPH; mph.sphSize includes DSDs", 171,
       {"FATAL: src/classes/Level1b/L1Product/Level1bProductBase_131: failed assertion "
        "`mph.sphSize > mph.numDsd * mph.dsdSize'"}},
      // 65536 x 280 = 18350080 bytes of descriptors inside an SPH_SIZE of 18350081.
      {"numDsd 65536 within SPH_SIZE",
       {Patch::text(NUM_DSD_VALUE, "+0000065536"), Patch::text(SPH_SIZE_VALUE, "+0018350081")},
       headers + "read SPH; mph.sphSize includes DSDs", 171,
       {"ERROR: Invalid number of DSDs in MPH: 65536, at most 65535"}},
      {"dsdSize 0", {Patch::text(DSD_SIZE_VALUE, "+0000000000")}, headers + "read SPH; mph.sphSize includes DSDs",
       171, {"ERROR: Invalid DSD size in MPH: 0 bytes, expected 280"}},
      {"no room for the SPH", {Patch::text(SPH_SIZE_VALUE, "+0000002240")},
       headers + "read SPH; mph.sphSize includes DSDs", 171,
       {"FATAL: src/classes/Level1b/L1Product/Level1bProductBase_131: failed assertion "
        "`mph.sphSize > mph.numDsd * mph.dsdSize'"}},
      {"header region past 64 KiB", {Patch::text(SPH_SIZE_VALUE, "+0000070000")},
       headers + "read SPH; mph.sphSize includes DSDs", 171,
       {"ERROR: Header region beyond the first 65536 bytes: MPH and SPH_SIZE 1247 + 70000 bytes"}},
      {"SPH of 600 bytes", {Patch::text(SPH_SIZE_VALUE, "+0000002840")},
       headers + "read SPH; mph.sphSize includes DSDs", 171,
       {"ERROR: SPH buffer too short: 600 bytes, expected 697"}},
      {"wrong STATES record size",
       {Patch::text(DSD + DS_SIZE_VALUE, "+00000000000000009702"), Patch::text(DSD + DSR_SIZE_VALUE, "+0000001386")},
       dsd0, 236, {"ERROR: Invalid record size in DSD STATES                      "}},
      {"huge STATES count",
       {Patch::text(DSD + DS_SIZE_VALUE, "+00000000000097090000"), Patch::text(DSD + NUM_DSR_VALUE, "+0000070000")},
       dsd0, 236, {"ERROR: Invalid number of records in DSD STATES                      : 70000, at most 65535"}},
      // One more than a 16-bit count holds: 65536 x 1387 = 90898432 bytes, refused before any is read.
      {"65536 STATES records",
       {Patch::text(DSD + DS_SIZE_VALUE, "+00000000000090898432"), Patch::text(DSD + NUM_DSR_VALUE, "+0000065536")},
       dsd0, 236, {"ERROR: Invalid number of records in DSD STATES                      : 65536, at most 65535"}},
      {"STATES size not records times record size", {Patch::text(DSD + DS_SIZE_VALUE, "+00000000000000009708")},
       dsd0, 236, {"ERROR: Invalid sizes in DSD STATES                      "}},
      {"variable record size of an annotation data set", {Patch::text(DSD + 280 + DSR_SIZE_VALUE, "-0000000001")},
       "Generic Exception caught in readStateInfo while processing DSD 1 (from 0)", 236,
       {"ERROR: Variable record size in DSD for non-M-type GEOLOCATION                 "}},
      {"file ends inside STATES record 2", {Patch::truncateAt(STATES + 2 * 1387 + 500)}, dsd0, 236,
       {"FATAL: src/utilities/General/Util_352: failed assertion `_offset + sizeof(DataType) <= _buffer->size()'",
        "ERROR: Generic Exception while reading STATES, record 2 (from 0)"}},
      {"cluster id 0", {Patch::u8(cluster(2, 1), 0)}, dsd0, 236,
       {clusterEntry + "Cluster ID(0) cannot be less than 1 or greater than 64.",
        "ERROR: Generic Exception while reading cluster 1 (from 0)",
        "ERROR: Generic Exception while reading STATES, record 2 (from 0)"}},
      {"channel 9", {Patch::u8(cluster(0, 3) + 1, 9)}, dsd0, 236,
       {clusterEntry + "Channel number (9) cannot be less than 1 or greater than 8.",
        "ERROR: Generic Exception while reading cluster 3 (from 0)",
        "ERROR: Generic Exception while reading STATES, record 0 (from 0)"}},
      {"cluster length 0", {Patch::u16(cluster(6, 0) + 4, 0)}, dsd0, 236,
       {clusterEntry + "Cluster length (0) must be positive and cannot be greater than 1024.",
        "ERROR: Generic Exception while reading cluster 0 (from 0)",
        "ERROR: Generic Exception while reading STATES, record 6 (from 0)"}},
      {"cluster length 1025", {Patch::u16(cluster(4, 0) + 4, 1025)}, dsd0, 236,
       {clusterEntry + "Cluster length (1025) must be positive and cannot be greater than 1024.",
        "ERROR: Generic Exception while reading cluster 0 (from 0)",
        "ERROR: Generic Exception while reading STATES, record 4 (from 0)"}},
      {"65 clusters", {Patch::u16(STATES + 3 * 1387 + 26, 65)}, dsd0, 236,
       {"ERROR: Invalid number of clusters: 65", "ERROR: Generic Exception while reading STATES, record 3 (from 0)"}},
      {"integration times 80, 30",
       {Patch::u16(STATES + 1121, 2), Patch::u16(STATES + 1123, 80), Patch::u16(STATES + 1125, 30)}, "", 0,
       {"WARNING: State: idx 1 (from 1), id 8, start time 05-MAR-2004 07:08:09.250000 has invalid integration time. "
        "80 is not divideable by 30."}},
      {"integration times 80, 0",
       {Patch::u16(STATES + 1121, 2), Patch::u16(STATES + 1123, 80), Patch::u16(STATES + 1125, 0)}, "", 0,
       {"WARNING: State: idx 1 (from 1), id 8, start time 05-MAR-2004 07:08:09.250000 has invalid integration time. "
        "80 is not divideable by 0."}},
  };
  // Built once; each case receives its own patched bytes, so the damage does not accumulate.
  const Bytes sample = PelvaneSample::buildProduct(PelvaneSample::sevenStateProduct());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new capture for each case, so that the log compared below holds this case's records only.
    LogCapture log(1);
    Level1bProductBase product;
    const Bytes bytes = PelvaneSample::applyPatches(sample, c.patches);
    // Bad integration times are the one kind of damage here that is tolerated: 80 leaves a
    // remainder of 20 with 30, and a divisor of 0 is reported in the same way instead of being
    // divided by.
    if (c.failure.empty()) {
      open(bytes, product);
      // The state is excluded with its records present, and otherwise read in full.
      EXPECT_EQ(1, product.getStateInfo(0).getAttachmentFlag());
      // Flag 1 with reason 1 is the combination that mode 0 rejects and mode 1 accepts.
      EXPECT_EQ(1, product.getStateInfo(0).getReasonCode());
      EXPECT_EQ(2, product.getStateInfo(0).getMdsDsdIndex());
    } else {
      Generic::GenericException e =
          expectThrown<Generic::GenericException>([&] { open(bytes, product); }, c.failure);
      EXPECT_EQ("Level1b.L1Product.Level1bProductBase", e.getSubsystem());
      EXPECT_EQ(BASE_ERRNUM + std::to_string(c.raiseLine), e.getErrNum());
      // Severity is 3 even where the cause was a failed assertion logged as FATAL, because the
      // caller receives the wrapping exception.
      EXPECT_EQ(3, e.getSeverity());
      EXPECT_EQ("", e.getAction());
    }
    // Checked for both outcomes: products that open must have logged exactly their warning.
    EXPECT_EQ(c.log, records(log.text()));
  }
}

TEST(Level1bProductBase, FailureKeepsWhatWasDecodedBeforeIt) {
  LogCapture log(1);
  const Bytes sample = PelvaneSample::buildProduct(PelvaneSample::sevenStateProduct());

  // The cut falls 100 bytes into descriptor 3, after MPH, SPH and descriptors 0 to 2 have been
  // read completely.
  Level1bProductBase headers;
  EXPECT_THROW(open(PelvaneSample::applyPatches(sample, {Patch::truncateAt(DSD + 3 * 280 + 100)}), headers),
               Generic::GenericException);
  EXPECT_EQ("OMYR/8.01     ", headers.productInformation.mph.softwareVersion);
  EXPECT_EQ(name28("LEVEL 1B SAMPLE PRODUCT"), headers.productInformation.sph.descriptor);
  // The list has its full length before the descriptors are read, so the count does not tell how
  // many were decoded.
  ASSERT_EQ(8, headers.getNoOfDsds());
  EXPECT_EQ(name28("NADIR"), headers.getDsd(2).getName());
  EXPECT_EQ("", headers.getDsd(3).getName());  // still a new descriptor

  Level1bProductBase states;
  EXPECT_THROW(open(PelvaneSample::applyPatches(sample, {Patch::u8(cluster(2, 1), 0)}), states),
               Generic::GenericException);
  // All seven entries exist although record 2 failed; only those before it are known to be
  // complete.
  ASSERT_EQ(7u, states.state_summary.size());
  EXPECT_EQ(28, states.getStateInfo(1).getStateId());
  EXPECT_EQ(8.01f, states.getStateInfo(1).getVersion());
  // The measurement descriptors are not assigned after a failure.
  EXPECT_EQ(0xFFFF, states.getStateInfo(0).getMdsDsdIndex());
}

TEST(Level1bProductBase, StateIndexIsAsserted) {
  Level1bProductBase product;
  open(PelvaneSample::sevenStateProduct(), product);
  // Index 6 is the last valid one of seven; 7 is the first that must be refused.
  EXPECT_EQ(29, product.getStateInfo(6).getStateId());
  Generic::GenericException e = expectThrown<Generic::AssertException>(
      [&] { product.getStateInfo(7); },
      "src/classes/Level1b/L1Product/Level1bProductBase_318: failed assertion `_idx < state_summary.size()'");
  // This assertion reaches the caller unwrapped and keeps severity 4, unlike failures during
  // opening, which arrive with 3.
  EXPECT_EQ(4, e.getSeverity());
}
