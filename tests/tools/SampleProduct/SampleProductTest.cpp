/*
 * These tests build sample products with PelvaneSample and compare the resulting bytes with values
 * worked out by hand. They go from the front of a product to its back: the two text headers, the
 * descriptors, the binary records, and finally the calibration and m-factor data sets. Early tests
 * take places from the builder's Layout or from fixed offsets; later ones parse the descriptors
 * out of the bytes, so a wrong Layout cannot hide itself. Sizes are mostly asserted before
 * content, because the slicing helpers do no bounds checks. Tests of refused input start from a
 * fresh description and break one thing in it.
 */
#include "SampleProduct/SampleProduct.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "support/HexBytes.h"
#include "support/TestFiles.h"

using PelvaneSample::Bytes;
using PelvaneSample::Layout;
using PelvaneSample::Patch;
using PelvaneSample::ProductDescription;
using PelvaneTest::hex;

namespace {

// Copies count bytes starting at offset. Nothing is checked, so offset + count must not exceed
// bytes.size(); callers with computed offsets assert the size first.
Bytes slice(const Bytes& bytes, std::uint64_t offset, std::size_t count) {
  return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
               bytes.begin() + static_cast<std::ptrdiff_t>(offset + count));
}

// Goes through slice, so the same precondition holds. The string is built from a byte range and
// not from a C string, so zero bytes and padding blanks stay in it and take part in comparisons.
std::string text(const Bytes& bytes, std::uint64_t offset, std::size_t count) {
  Bytes part = slice(bytes, offset, count);
  return std::string(part.begin(), part.end());
}

// Text fields and spare lines have fixed widths, so expected strings spell their padding as a
// count: the 21 characters of OMY_1B_SAMPLE_PRODUCT plus 41 blanks fill the 62-character name
// field.
std::string blanks(std::size_t n) { return std::string(n, ' '); }

}  // namespace

// The whole header is compared as one string, so a single field of the wrong width shifts all that
// follows and fails. Two values depend on the rest of the product: SPH_SIZE 2937 is 697 bytes of
// specific header plus 8 descriptors of 280, and NUM_DSD 8 counts the spare descriptor while
// NUM_DATA_SETS 7 does not.
TEST(SampleProduct, MainHeaderIsWrittenLineByLine) {
  Bytes product = PelvaneSample::buildProduct(PelvaneSample::sevenStateProduct());
  const std::string expected =
      "PRODUCT=\"OMY_1B_SAMPLE_PRODUCT" + blanks(41) + "\"\n"
      "PROC_STAGE=N\n"
      "REF_DOC=\"PEL-SAMPLE-0001 ISSUE 1\"\n" +
      blanks(40) + "\n"
      "ACQUISITION_STATION=\"SAMPLE STATION      \"\n"
      "PROC_CENTER=\"PELV  \"\n"
      "PROC_TIME=\"06-MAR-2004 10:00:00.000000\"\n"
      "SOFTWARE_VER=\"OMYR/8.01     \"\n" +
      blanks(40) + "\n"
      "SENSING_START=\"05-MAR-2004 07:08:09.250000\"\n"
      "SENSING_STOP=\"05-MAR-2004 07:16:09.250000\"\n" +
      blanks(40) + "\n"
      "PHASE=2\n"
      "CYCLE=+024\n"
      "REL_ORBIT=+00318\n"
      "ABS_ORBIT=+10563\n"
      "STATE_VECTOR_TIME=\"05-MAR-2004 07:00:00.000000\"\n"
      "DELTA_UT1=+.281903<s>\n"
      "X_POSITION=-1234567.125<m>\n"
      "Y_POSITION=+6543210.500<m>\n"
      "Z_POSITION=+0000010.250<m>\n"
      "X_VELOCITY=+1234.500000<m/s>\n"
      "Y_VELOCITY=-7000.125000<m/s>\n"
      "Z_VELOCITY=+0000.500000<m/s>\n"
      "VECTOR_SOURCE=\"FP\"\n" +
      blanks(40) + "\n"
      "UTC_SBT_TIME=\"05-MAR-2004 06:00:00.000000\"\n"
      "SAT_BINARY_TIME=+0123456789\n"
      "CLOCK_STEP=+0003906250<ps>\n" +
      blanks(32) + "\n"
      "LEAP_UTC=\"01-JAN-2006 00:00:00.000000\"\n"
      "LEAP_SIGN=+001\n"
      "LEAP_ERR=0\n" +
      blanks(40) + "\n"
      "PRODUCT_ERR=0\n"
      "TOT_SIZE=+00000000000000039008<bytes>\n"
      "SPH_SIZE=+0000002937<bytes>\n"
      "NUM_DSD=+0000000008\n"
      "DSD_SIZE=+0000000280<bytes>\n"
      "NUM_DATA_SETS=+0000000007\n" +
      blanks(40) + "\n";
  // Checks the literal above, not the builder: a mistyped expectation stops here instead of
  // showing up as a puzzling mismatch in the product.
  ASSERT_EQ(1247u, expected.size());
  EXPECT_EQ(expected, text(product, 0, 1247));

  // Where a reader takes the values from.
  struct Field { std::uint64_t offset; const char* value; };
  // Each offset is that of the value behind its key. PRODUCT=" takes 9 characters, so the name
  // starts at 9; the NUM_DSD line starts at 1132 and its key takes 8, so the number starts at
  // 1140. A trailing < or line end in the expected text also pins the width of the number.
  const Field fields[] = {
      {9, "OMY_1B_SAMPLE_PRODUCT"}, {279, "OMYR/8.01     "}, {575, "+.281903<"}, {1113, "+0000002937<"},
      {1140, "+0000000008\n"},     {1161, "+0000000280<"},   {1194, "+0000000007\n"},
  };
  for (const Field& f : fields) {
    SCOPED_TRACE(f.offset);
    EXPECT_EQ(f.value, text(product, f.offset, std::string(f.value).size()));
  }
}

// The four category counts add up to all seven states: 3 + 2 + 1 + 1. NO_OF_NOPROC_STATES is no
// further category, since its 2 states are already counted in their own.
TEST(SampleProduct, SpecificHeaderFollowsAndCountsTheStates) {
  Bytes product = PelvaneSample::buildProduct(PelvaneSample::sevenStateProduct());
  const std::string expected =
      "SPH_DESCRIPTOR=\"LEVEL 1B SAMPLE PRODUCT     \"\n"
      "STRIPLINE_CONTINUITY_INDICATOR=+000\n"
      "SLICE_POSITION=+001\n"
      "NUM_SLICES=+001\n"
      "START_TIME=\"05-MAR-2004 07:08:09.250000\"\n"
      "STOP_TIME=\"05-MAR-2004 07:16:09.250000\"\n"
      "START_LAT=+0045500000<10-6degN>\n"
      "START_LONG=+0010250000<10-6degE>\n"
      "STOP_LAT=-0012500000<10-6degN>\n"
      "STOP_LONG=+0350000000<10-6degE>\n"
      "INIT_VERSION=   1 DECONT=nnnnnnnn" + blanks(17) + "\n"
      "KEY_DATA_VERSION=\"07.01\"\n"
      "M_FACTOR_VERSION=\"07.02\"\n"
      "SPECTRAL_CAL_CHECK_SUM=\"GOOD\"\n"
      "SATURATED_PIXEL=\"GOOD\"\n"
      "DEAD_PIXEL=\"FAIR\"\n"
      "DARK_CHECK_SUM=\"BAD \"\n"
      "NO_OF_NADIR_STATES=+003\n"
      "NO_OF_LIMB_STATES=+002\n"
      "NO_OF_OCCULTATION_STATES=+001\n"
      "NO_OF_MONI_STATES=+001\n"
      "NO_OF_NOPROC_STATES=+002\n"
      "COMP_DARK_STATES=+000\n"
      "INCOMP_DARK_STATES=+000\n" +
      blanks(4) + "\n";
  // 697 is also what places the first descriptor: 1247 + 697 = 1944. A change in the length of
  // this header moves everything behind it.
  ASSERT_EQ(697u, expected.size());
  EXPECT_EQ(expected, text(product, 1247, 697));

  struct Field { std::uint64_t offset; const char* value; };
  // These offsets count from the start of the specific header, so the loop adds the 1247 bytes of
  // the main header before it.
  const Field fields[] = {
      {16, "LEVEL 1B SAMPLE PRODUCT"}, {209, "+0045500000"}, {340, "   1"}, {352, "nnnnnnnn"},
      {452, "GOOD"}, {493, "FAIR"}, {515, "BAD "}, {540, "+003"}, {641, "+002"},
  };
  for (const Field& f : fields) {
    SCOPED_TRACE(f.offset);
    EXPECT_EQ(f.value, text(product, 1247 + f.offset, std::string(f.value).size()));
  }
}

// Covers one descriptor of each kind: fixed record size, variable record size, reference to
// another product, and spare. The first data set starts behind all eight descriptors, at 1944 + 8
// x 280 = 4184. DS_SIZE is count times record size, 7 x 1387 = 9709, except where DSR_SIZE is -1
// because the record lengths vary.
TEST(SampleProduct, DescriptorsNamePlaceSizeAndRecords) {
  Bytes product = PelvaneSample::buildProduct(PelvaneSample::sevenStateProduct());
  struct Case { std::size_t index; std::string record; };
  const Case cases[] = {
      {0,
       "DS_NAME=\"STATES                      \"\n"
       "DS_TYPE=A\n"
       "FILENAME=\"" + blanks(62) + "\"\n"
       "DS_OFFSET=+00000000000000004184<bytes>\n"
       "DS_SIZE=+00000000000000009709<bytes>\n"
       "NUM_DSR=+0000000007\n"
       "DSR_SIZE=+0000001387<bytes>\n" + blanks(32) + "\n"},
      {2,
       "DS_NAME=\"NADIR                       \"\n"
       "DS_TYPE=M\n"
       "FILENAME=\"" + blanks(62) + "\"\n"
       "DS_OFFSET=+00000000000000014208<bytes>\n"
       "DS_SIZE=+00000000000000007000<bytes>\n"
       "NUM_DSR=+0000000007\n"
       "DSR_SIZE=-0000000001<bytes>\n" + blanks(32) + "\n"},
      {6,
       "DS_NAME=\"LEVEL_0_PRODUCT             \"\n"
       "DS_TYPE=R\n"
       "FILENAME=\"OMY_0_SAMPLE_LEVEL0_PRODUCT" + blanks(35) + "\"\n"
       "DS_OFFSET=+00000000000000000000<bytes>\n"
       "DS_SIZE=+00000000000000000000<bytes>\n"
       "NUM_DSR=+0000000000\n"
       "DSR_SIZE=+0000000000<bytes>\n" + blanks(32) + "\n"},
      {7, blanks(279) + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    // A descriptor is exactly 280 bytes, spare or not, so descriptor i can be found at 1944 + 280
    // x i without reading those before it.
    ASSERT_EQ(280u, c.record.size());
    EXPECT_EQ(c.record, text(product, 1944 + 280 * c.index, 280));
  }
}

// Each offset is the previous offset plus the previous size: 4184 + 9709 = 13893, then 13893 + 315
// = 14208, up to 34008 + 5000 = 39008, the total size. LEVEL_0_PRODUCT names another file and
// takes no room here, hence its zeros.
TEST(SampleProduct, LayoutPlacesTheDataSetsInDescriptorOrder) {
  ProductDescription description = PelvaneSample::sevenStateProduct();
  Layout layout = PelvaneSample::layoutOf(description);
  struct Case {
    const char* name;
    std::uint64_t offset;
    std::uint64_t size;
    std::uint32_t numDsr;
    std::int32_t dsrSize;
  };
  const Case cases[] = {
      {"STATES", 4184, 9709, 7, 1387},
      {"GEOLOCATION", 13893, 315, 7, 45},
      // Nadir states 0 and 2; state 5 has its records absent.
      {"NADIR", 14208, 7000, 7, -1},
      // Limb state 6 is excluded but its records are present.
      {"LIMB", 21208, 8000, 4, -1},
      {"OCCULTATION", 29208, 4800, 16, -1},
      {"MONITORING", 34008, 5000, 1, -1},
      {"LEVEL_0_PRODUCT", 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PelvaneSample::DataSetPlace& place = layout.dataSet(c.name);
    EXPECT_EQ(c.offset, place.offset);
    EXPECT_EQ(c.size, place.size);
    EXPECT_EQ(c.numDsr, place.numDsr);
    EXPECT_EQ(c.dsrSize, place.dsrSize);
  }
  EXPECT_EQ(1944u, layout.descriptorsOffset);
  // Records of fixed size are found by multiplication: state 3 starts at 4184 + 3 x 1387 = 8345.
  // Record indexes count from 0.
  EXPECT_EQ(4184u + 1387u * 3, layout.stateRecord(3));
  EXPECT_EQ(13893u + 45u * 6, layout.geolocationRecord(6));
  EXPECT_EQ(39008u, layout.totalSize);
  // The layout is computed apart from the bytes, so this ties the two together: a product longer
  // or shorter than its layout would make the offsets above meaningless.
  EXPECT_EQ(39008u, PelvaneSample::buildProduct(description).size());
  // A name that the product has no data set for is an error and not an empty place, so a misspelt
  // name in a test cannot pass as offset 0.
  EXPECT_THROW(layout.dataSet("SUN_REFERENCE"), std::out_of_range);
}

// The record has fixed room for 64 clusters whatever the state uses. A cluster entry takes 17
// bytes, so cluster 3 is at 28 + 3 x 17 = 79, the four used entries end at 96 and the table ends
// at 28 + 64 x 17 = 1116. The two tables of 64 two-byte values follow from 1123 and 1251, and the
// last 8 bytes end the record at 1387.
TEST(SampleProduct, StatesRecordFieldsAreBigEndianAtTheirOffsets) {
  Bytes product = PelvaneSample::buildProduct(PelvaneSample::sevenStateProduct());
  const std::uint64_t record = 4184;  // state 0: nadir, four clusters, integration times 80, 40, 10
  struct Case { const char* name; std::uint64_t offset; Bytes bytes; };
  // Times are days since 1 January 2000, seconds of the day and microseconds: 5 March 2004 is day
  // 1525 and 07:08:09 is second 25689. The polarisation fractions equal the longest integration
  // time divided by each time: 80/80, 80/40 and 80/10 give 1, 2 and 8. A zero fills the entries
  // behind the last used one.
  const Case cases[] = {
      {"start time: 1525 days, 25689 s, 250000 us", 0, hex("00 00 05 F5  00 00 64 59  00 03 D0 90")},
      {"flag, reason, orbit phase 0.25", 12, hex("00 00  3E 80 00 00")},
      {"category 1, id 8, duration 960, longest 80, 4 clusters", 18, hex("00 01  00 08  03 C0  00 50  00 04")},
      {"cluster 0", 28, hex("01 01 00 00 00 05  3E 80 00 00  00 50  00 01  00 01  02")},
      {"cluster 3", 79, hex("04 08 03 E8 00 18  3D 80 00 00  00 0A  00 08  00 08  03")},
      {"unused cluster entries", 96, Bytes(1116 - 96, 0)},
      {"MDS type, reserved word, 480 PMD readouts, 3 times", 1116, hex("01  01 02  01 E0  00 03")},
      {"integration times", 1123, hex("00 50 00 28 00 0A 00 00")},
      {"polarisation fractions", 1251, hex("00 01 00 02 00 08 00 00")},
      {"spare, 3 records of 1000 bytes", 1379, hex("00 00  00 03  00 00 03 E8")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The expected bytes set the length of the comparison, so a case checks exactly the fields it
    // spells out and leaves the bytes around them to other cases.
    EXPECT_EQ(c.bytes, slice(product, record + c.offset, c.bytes.size()));
  }
  // Limb state 6: excluded with its records present.
  EXPECT_EQ(hex("01 01"), slice(product, record + 6 * 1387 + 12, 2));
}

TEST(SampleProduct, GeolocationRecordHoldsFourCorners) {
  Bytes product = PelvaneSample::buildProduct(PelvaneSample::sevenStateProduct());
  const Bytes expected = hex(
      "00 00 00 00 00 00 00 00 00 00 00 00 00"
      "  FF A4 72 80  00 98 96 80"   // bottom left: -6.0, 10.0 degrees
      "  FF B3 B4 C0  00 98 96 80"   // top left: -5.0, 10.0
      "  FF A4 72 80  00 B7 1B 00"   // bottom right: -6.0, 12.0
      "  FF B3 B4 C0  00 B7 1B 00");  // top right: -5.0, 12.0
  EXPECT_EQ(expected, slice(product, 13893, 45));
}

// Guards against the file writer and the in-memory builder drifting apart: tests that patch bytes
// in memory and tests that read a file must see the same product.
TEST(SampleProduct, WrittenFileEqualsTheBytesInMemory) {
  ProductDescription description = PelvaneSample::sevenStateProduct();
  // State 0 has 3 records of 1000 bytes, so supplied records must be exactly 3000 bytes long. The
  // value 0xAB differs from the zeros the builder writes where no records are supplied, which lets
  // the last two checks tell supplied bytes from filled ones.
  description.states[0].mdsRecords = Bytes(3000, 0xAB);
  const std::string path = PelvaneTest::tempPath("product");
  PelvaneSample::writeProduct(description, path);
  Bytes bytes = PelvaneSample::buildProduct(description);
  const std::string file = PelvaneTest::readFile(path);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), file);
  EXPECT_EQ(Bytes(3000, 0xAB), slice(bytes, 14208, 3000));
  // NADIR goes on with state 2, whose 4 records fill the 4000 bytes from 14208 + 3000 = 17208 up
  // to LIMB at 21208. None were supplied for it, so they are zero.
  EXPECT_EQ(Bytes(4000, 0), slice(bytes, 17208, 4000));
}

// Each change goes one step past a limit: 16 characters for a field of 14, 65 clusters for a table
// of 64, four digits where the cycle has three, 2999 bytes for 3000. Cutting or wrapping such a
// value silently would yield a product that is wrong without any sign of it.
TEST(SampleProduct, RefusesWhatItCannotWrite) {
  // A plain function pointer is enough, as the lambdas below capture nothing; one that captured a
  // variable would no longer convert to it.
  struct Case { const char* name; void (*change)(ProductDescription&); };
  const Case cases[] = {
      {"software version of 16 characters", [](ProductDescription& d) { d.mph.softwareVersion = "OMYR/8.01      x"; }},
      {"65 clusters", [](ProductDescription& d) { d.states[0].clusters.resize(65); }},
      {"cycle of four digits", [](ProductDescription& d) { d.mph.cycle = 1000; }},
      {"records of the wrong length", [](ProductDescription& d) { d.states[0].mdsRecords = Bytes(2999); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProductDescription description = PelvaneSample::sevenStateProduct();
    c.change(description);
    // The type of the exception is left open here; the corresponding test for pattern records
    // demands std::invalid_argument.
    EXPECT_ANY_THROW(PelvaneSample::buildProduct(description));
  }
}

// Patches are applied in list order, each to the result of the one before, and numbers go in
// big-endian. A text patch writes its characters without a terminator: "AB" at 1 changes bytes 1
// and 2 and leaves 03 at offset 3.
TEST(SampleProduct, PatchesTruncateAndOverwrite) {
  // All eight bytes differ, so a patch that lands one byte off shows up in the result.
  const Bytes product = hex("00 01 02 03 04 05 06 07");
  struct Case { const char* name; std::vector<Patch> patches; Bytes expected; };
  const Case cases[] = {
      {"truncate at 3", {Patch::truncateAt(3)}, hex("00 01 02")},
      {"truncate at the end", {Patch::truncateAt(8)}, product},
      {"u16 at 6, ending at the end", {Patch::u16(6, 0xABCD)}, hex("00 01 02 03 04 05 AB CD")},
      {"u32 at 0", {Patch::u32(0, 0x01020304)}, hex("01 02 03 04 04 05 06 07")},
      {"u8 and text", {Patch::u8(0, 0xFF), Patch::text(1, "AB")}, hex("FF 41 42 03 04 05 06 07")},
      {"overwrite then truncate", {Patch::overwrite(2, hex("EE EE")), Patch::truncateAt(4)}, hex("00 01 EE EE")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, PelvaneSample::applyPatches(product, c.patches));
  }
  // The limits are tight: two bytes at 6 end exactly at the end and are accepted, while at 7 the
  // second byte would fall outside. Likewise truncating at 8 keeps all and 9 is refused, so a
  // patch never makes the product longer.
  EXPECT_THROW(PelvaneSample::applyPatches(product, {Patch::u16(7, 1)}), std::out_of_range);
  EXPECT_THROW(PelvaneSample::applyPatches(product, {Patch::truncateAt(9)}), std::out_of_range);
}

// For the first case, 25 + 16 x (182 + 4) = 3001, plus 56 x 16 = 896, 256 x 21 = 5376 and 628
// cluster bytes gives 9901. The monitoring case has no L or P part: 25 + 2 x (93 + 2) + 154 = 369.
TEST(SampleProduct, PatternRecordsHaveTheLengthOfTheFormat) {
  const ProductDescription description = PelvaneSample::measurementProduct();
  // R readouts per record, C clusters, L longest integration time, P polarisation records, D cluster bytes:
  // NADIR 25 + R (182 + C) + 56 L + 256 P + D, LIMB and OCCULTATION 25 + R (186 + C) + 56 L + 256 P + D,
  // MONITORING 25 + R (93 + C) + D.
  struct Case { const char* name; std::size_t state; std::uint32_t length; };
  const Case cases[] = {
      {"NADIR R 16 C 4 L 16 P 21 D 628", 0, 9901},
      {"LIMB R 4 C 2 L 8 P 5 D 144", 1, 2649},
      {"OCCULTATION R 2 C 1 L 4 P 3 D 64", 2, 1455},
      {"MONITORING R 2 C 2 D 154", 3, 369},
      {"NADIR R 2 C 2 L 4 P 3 D 40", 6, 1425},
  };
  const Bytes product = PelvaneSample::buildProduct(description);
  const Layout layout = PelvaneSample::layoutOf(description);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PelvaneSample::State& state = description.states[c.state];
    // The length is needed in three places that must agree: the computed pattern length, the
    // length stored in the state, and the spacing of records in the product, which the comparison
    // of record 1 below covers.
    EXPECT_EQ(c.length, PelvaneSample::patternRecordLength(state));
    EXPECT_EQ(c.length, state.dsrLength);
    // Record 1 is used and not record 0, because its place depends on the length of the record
    // before it; a wrong length would still find record 0.
    EXPECT_EQ(PelvaneSample::patternRecord(state, 1), slice(product, layout.measurementRecord(c.state, 1), c.length));
  }
}

// Record 1 holds readouts 2 and 3, as records have two readouts. After 25 leading bytes come one
// flag per readout, one red-grass flag per readout and cluster, 20 geolocation bytes and 72 unused
// bytes per readout, which leads to 25 + 2 + 4 + 40 + 144 = 215 for the first cluster byte. The
// patterns vary with readout, cluster and pixel, so a reader that mixes up two of them gets a
// visibly wrong value.
TEST(SampleProduct, PatternRecordOfAMonitoringState) {
  const ProductDescription description = PelvaneSample::measurementProduct();
  const Bytes record = PelvaneSample::patternRecord(description.states[3], 1);
  // Must stop the test on failure: the slices below read up to the last byte of the record without
  // a check of their own.
  ASSERT_EQ(369u, record.size());
  struct Case { const char* name; std::uint64_t offset; Bytes bytes; };
  // Flags run over the clusters first, then over the readouts: 102 and 112 are clusters 0 and 1 of
  // readout 2. A type 3 pixel takes 3 bytes, so 72 bytes hold one readout of 24 pixels, and two
  // readouts put cluster 1 at 215 + 144 = 359. A type 2 pixel takes 5 bytes: a signed byte, a
  // 3-byte signal (02 11 00 = 135424) and a straylight byte.
  const Case cases[] = {
      {"time: start + 1 s = 1525 days, 25870 s, 250000 us", 0, hex("00 00 05 F5  00 00 65 0E  00 03 D0 90")},
      {"length 369, spare byte", 12, hex("00 00 01 71  00")},
      {"straylight scale 9 to 16", 17, hex("09 0A 0B 0C 0D 0E 0F 10")},
      {"readout flags of readouts 2 and 3", 25, hex("03 04")},
      {"red-grass flags 102, 112, 103, 113", 27, hex("66 70 67 71")},
      // No view flags: ESM 1, ASM -0.5, sun zenith 12, latitude -38, longitude -5.002 degrees.
      {"geolocation of readout 2", 31, hex("3F 80 00 00  BF 00 00 00  41 40 00 00  FD BC 2A 80  FF B3 AC F0")},
      {"geolocation of readout 3", 51, hex("3F C0 00 00  BF 40 00 00  41 50 00 00  FD CB 6C C0  FF B3 A9 08")},
      {"unused bytes", 71, Bytes(144, 0xA5)},
      // Cluster 0 (type 3): straylight i + r, signal 4096 + 16 r + i.
      {"cluster 0, readout 0, pixels 0 and 1", 215, hex("00 10 00  01 10 01")},
      {"cluster 0, readout 1, pixel 0", 215 + 72, hex("01 10 10")},
      // Cluster 1 (type 2): memory effect -1 - i, signal 4352 + 2 x 65536 + i, straylight 3 + i.
      {"cluster 1, pixels 0 and 1", 359, hex("FF 02 11 00 03  FE 02 11 01 04")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.bytes, slice(record, c.offset, c.bytes.size()));
  }
}

// States of one category lie together in state order, so a record's place is the sum of all
// records of earlier states in that category. Record 2 of state 6 lies 2 x 9901 + 3 x 1425 + 2 x
// 1425 = 26927 bytes into NADIR.
TEST(SampleProduct, LayoutPlacesEachStatesMeasurementRecords) {
  const ProductDescription description = PelvaneSample::measurementProduct();
  const Layout layout = PelvaneSample::layoutOf(description);
  const std::uint64_t nadir = layout.dataSet("NADIR").offset;
  // Nadir states 0 (2 records of 9901 bytes), 5 and 6 (3 of 1425); state 4's records are absent.
  EXPECT_EQ(nadir, layout.measurementRecord(0, 0));
  EXPECT_EQ(nadir + 9901, layout.measurementRecord(0, 1));
  EXPECT_EQ(nadir + 2 * 9901, layout.measurementRecord(5, 0));
  EXPECT_EQ(nadir + 2 * 9901 + 3 * 1425 + 2 * 1425, layout.measurementRecord(6, 2));
  EXPECT_EQ(2u * 9901 + 6 * 1425, layout.dataSet("NADIR").size);
  // State 4 has no place to return; answering with the offset of the next state's records would
  // hand the caller foreign data.
  EXPECT_THROW(layout.measurementRecord(4, 0), std::out_of_range);
  // Three records of 2649 bytes stand before those of limb state 7. The nadir states that lie
  // between in the state list do not count.
  EXPECT_EQ(layout.dataSet("LIMB").offset + 3 * 2649, layout.measurementRecord(7, 0));
  EXPECT_EQ(layout.dataSet("MONITORING").offset, layout.measurementRecord(3, 0));
}

// Changes state 1, a limb state with two clusters, so that both clusters[0] and
// integrationTimes[1] exist. The whole product is built, which shows that the checks are reached
// from buildProduct and not just from patternRecord.
TEST(SampleProduct, PatternRecordsRefuseWhatTheyCannotWrite) {
  struct Case { const char* name; void (*change)(PelvaneSample::State&); };
  const Case cases[] = {
      {"data type 5", [](PelvaneSample::State& s) { s.clusters[0].dataType = 5; }},
      {"integration time 0", [](PelvaneSample::State& s) { s.integrationTimes[1] = 0; }},
      {"record length other than the pattern's", [](PelvaneSample::State& s) { s.dsrLength += 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProductDescription description = PelvaneSample::measurementProduct();
    c.change(description.states[1]);
    EXPECT_THROW(PelvaneSample::buildProduct(description), std::invalid_argument);
  }
}

namespace {

// One descriptor as a reader finds it in the product's bytes, independent of the builder's Layout.
struct Descriptor {
  // Kept with its padding blanks, so comparisons must pad the name they look for.
  std::string name;  // 28 characters
  char type;
  std::uint64_t offset;
  std::uint64_t size;
  std::uint32_t numDsr;
  // Signed, because -1 marks data sets whose records differ in length; numDsr times this gives the
  // size only when it is positive.
  std::int32_t dsrSize;
};

// The lengths of the main and specific headers. Both are fixed, so this holds for every product
// kind tested here.
constexpr std::uint64_t DESCRIPTORS_OFFSET = 1247 + 697;

// Reads the number of descriptors from the main header, then walks the table in steps of 280
// bytes. Spare entries are left out, so an index into the result counts used descriptors and
// equals the table index only as long as no spare comes earlier.
std::vector<Descriptor> descriptorsOf(const Bytes& product) {
  // The 11 characters are a sign and ten digits; std::stoul accepts the leading plus and throws if
  // no number stands there.
  const std::uint32_t count = static_cast<std::uint32_t>(std::stoul(text(product, 1140, 11)));  // NUM_DSD
  std::vector<Descriptor> descriptors;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint64_t at = DESCRIPTORS_OFFSET + 280 * i;
    // A used descriptor starts with the D of DS_NAME and a spare one is blank, so the first byte
    // decides. Without this the number parsing below would throw on blanks.
    if (product[at] == ' ') continue;  // spare
    // Value offsets follow from the line lengths: the name starts behind DS_NAME=" at 9, its line
    // ends at 39 and DS_TYPE= takes 8, so the type is at 47. Offset and size are 21 characters
    // wide, the two record numbers 11. The last one is parsed as signed for the sake of -1.
    descriptors.push_back(Descriptor{text(product, at + 9, 28), static_cast<char>(product[at + 47]),
                                     std::stoull(text(product, at + 133, 21)), std::stoull(text(product, at + 170, 21)),
                                     static_cast<std::uint32_t>(std::stoul(text(product, at + 207, 11))),
                                     static_cast<std::int32_t>(std::stol(text(product, at + 228, 11)))});
  }
  return descriptors;
}

// Returns a reference into the given vector, which must outlive it. Throws instead of returning
// something empty, so a missing data set fails the test at once.
const Descriptor& descriptorNamed(const std::vector<Descriptor>& descriptors, const std::string& name) {
  for (const Descriptor& d : descriptors) {
    // The name is padded to the full 28 characters, so NADIR does not match a longer name
    // beginning with it. It must not be longer than 28, as the unsigned subtraction would wrap
    // around.
    if (d.name == name + blanks(28 - name.size())) return d;
  }
  throw std::out_of_range("no descriptor " + name);
}

// The product is large, several arrays of 32768 bytes in many records, so it is built on first use
// and then shared. It is handed out as const: a test that wants to patch it has to take a copy.
const Bytes& calibratedBytes() {
  static const Bytes product = PelvaneSample::buildProduct(PelvaneSample::calibratedProduct());
  return product;
}

}  // namespace

// Checks count, order, type and place of all used descriptors. Where the record size is fixed, the
// size must be the product of the two numbers, for example 3 x 90228 for LEAKAGE_VARIABLE.
TEST(SampleProduct, CalibratedProductDescribesEveryCalibrationDataSet) {
  const Bytes& product = calibratedBytes();
  const std::vector<Descriptor> descriptors = descriptorsOf(product);
  struct Case { const char* name; char type; std::uint32_t numDsr; std::int32_t dsrSize; };
  // Record sizes of the format; counts as the builder documents them.
  const Case cases[] = {
      {"STATES", 'A', 8, 1387},
      {"GEOLOCATION", 'A', 8, 45},
      {"SUMMARY_QUALITY", 'A', 8, 182},
      {"INSTRUMENT_PARAMS", 'G', 1, 382},
      {"LEAKAGE_CONSTANT", 'G', 1, 163952},
      {"LEAKAGE_VARIABLE", 'G', 3, 90228},
      {"PPG_ETALON", 'G', 1, 139264},
      {"SPECTRAL_BASE", 'G', 1, 32768},
      {"SPECTRAL_CALIBRATION", 'G', 3, 372},
      {"SUN_REFERENCE", 'G', 3, 163942},
      {"POL_SENS_NADIR", 'G', 5, 65540},
      {"POL_SENS_LIMB", 'G', 6, 65544},
      {"POL_SENS_OCC", 'G', 6, 65544},
      {"RAD_SENS_NADIR", 'G', 5, 32772},
      {"RAD_SENS_LIMB", 'G', 6, 32776},
      {"RAD_SENS_OCC", 'G', 4, 32776},
      {"ERRORS_ON_KEY_DATA", 'G', 1, 294912},
      {"SLIT_FUNCTION", 'G', 8, 11},
      {"SMALL_AP_SLIT_FUNCTION", 'G', 4, 11},
      {"NADIR", 'M', 8, -1},
      {"LIMB", 'M', 4, -1},
      {"OCCULTATION", 'M', 2, -1},
      {"MONITORING", 'M', 2, -1},
      {"LEVEL_0_PRODUCT", 'R', 0, 0},
  };
  // The loop below indexes cases by descriptor, so unequal counts have to end the test here.
  ASSERT_EQ(sizeof cases / sizeof cases[0], descriptors.size());
  // 25 descriptors, the last one spare: data from 1944 + 25 x 280.
  std::uint64_t expectedOffset = DESCRIPTORS_OFFSET + 25 * 280;
  for (std::size_t i = 0; i < descriptors.size(); ++i) {
    const Case& c = cases[i];
    const Descriptor& d = descriptors[i];
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.name + blanks(28 - std::string(c.name).size()), d.name);
    EXPECT_EQ(c.type, d.type);
    EXPECT_EQ(c.numDsr, d.numDsr);
    EXPECT_EQ(c.dsrSize, d.dsrSize);
    // Type R refers to another product and has no bytes in this one, so it must not take part in
    // the running offset.
    if (c.type == 'R') continue;
    // With -1 there is no size to compute. The gap check that follows still covers such a data
    // set, because the next one must start where it ends.
    if (c.dsrSize > 0) {
      EXPECT_EQ(static_cast<std::uint64_t>(c.numDsr) * c.dsrSize, d.size);
    }
    // The data sets follow each other without gaps, in descriptor order.
    EXPECT_EQ(expectedOffset, d.offset);
    expectedOffset += d.size;
  }
  // The running sum ends at the size of the product, so there are neither bytes behind the last
  // data set nor data sets reaching past the end.
  EXPECT_EQ(expectedOffset, product.size());
  EXPECT_EQ(std::string("OMY_1B_CALIBRATED_SAMPLE"), text(product, 9, 24));
  EXPECT_EQ(blanks(279) + "\n", text(product, DESCRIPTORS_OFFSET + 24 * 280, 280));
}

// Tests of the level-1c writer find each of the seven by its bytes.
TEST(SampleProduct, StageTwoProductHoldsSevenDataSetsBeforeNadir) {
  const Bytes product = PelvaneSample::buildProduct(PelvaneSample::stageTwoProduct());
  const std::vector<Descriptor> descriptors = descriptorsOf(product);
  struct Case {
    const char* name;
    std::uint32_t numDsr;
    std::int32_t dsrSize;
    std::string firstBytes;  // hex, the data set's first three bytes
  };
  const Case cases[] = {
      {"PMD_PACKETS", 1, 8, "10 11 12"},           {"AUXILIARY_PACKETS", 2, 9, "20 21 22"},
      {"NEW_LEAKAGE", 3, 10, "30 31 32"},          {"DARK_AVERAGE", 4, 11, "40 41 42"},
      {"NEW_PPG_ETALON", 5, 12, "50 51 52"},       {"NEW_SPECTRAL_CALIBRATION", 6, 13, "60 61 62"},
      {"NEW_SUN_REFERENCE", 7, 14, "70 71 72"},
  };
  // The calibrated sample's 19 descriptors before NADIR, then the seven, then NADIR and the rest.
  ASSERT_EQ(24u + 7u, descriptors.size());
  for (std::size_t k = 0; k < 7; ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(c.name);
    // 19 used descriptors come before the seven, and spares are already left out, so the table
    // needs no search by name.
    const Descriptor& d = descriptors[19 + k];
    EXPECT_EQ(c.name + blanks(28 - std::string(c.name).size()), d.name);
    EXPECT_EQ('A', d.type);
    EXPECT_EQ(c.numDsr, d.numDsr);
    EXPECT_EQ(c.dsrSize, d.dsrSize);
    EXPECT_EQ(static_cast<std::uint64_t>(c.numDsr) * c.dsrSize, d.size);
    EXPECT_EQ(hex(c.firstBytes), slice(product, d.offset, 3));
    // Looks one descriptor ahead; for the last of the seven that is NADIR at index 26, so this
    // also shows that the measurement data moved back by the right amount.
    EXPECT_EQ(descriptors[20 + k].offset, d.offset + d.size);
  }
  EXPECT_EQ("NADIR" + blanks(23), descriptors[26].name);
  // NEW_SUN_REFERENCE: 98 bytes from 0x70, the last (0x70 + 97) mod 256 = 0xD1.
  const Descriptor& last = descriptors[25];
  // Checking the last byte as well shows that the counting goes on across record borders: with 7
  // records of 14 bytes, a restart in each record would end at 0x7D.
  EXPECT_EQ(0xD1, product[last.offset + last.size - 1]);
}

// Spot checks of single fields at places a reader uses, with the encodings worked out by hand;
// arrays are covered in full by the test of the formulas. State times step by 60 seconds, so state
// 1 is at 25689 + 60 = 25749 and state 7 at 25689 + 420 = 26109.
TEST(SampleProduct, CalibrationRecordsHoldTheDocumentedValues) {
  const Bytes& product = calibratedBytes();
  const std::vector<Descriptor> descriptors = descriptorsOf(product);
  struct Case { const char* dataSet; std::uint64_t offset; Bytes bytes; const char* meaning; };
  // Offsets within the data set; record k of size S starts at k x S. Singles and doubles by hand.
  const Case cases[] = {
      {"SUMMARY_QUALITY", 182, hex("00 00 05 F5  00 00 64 95  00 03 D0 90  00"), "time of state 1, 25749 s"},
      {"SUMMARY_QUALITY", 182 + 13, hex("42 C9 00 00"), "record 1 channel value A 0: 100.5"},
      {"SUMMARY_QUALITY", 77, hex("03 E8"), "short value 1000"},
      {"SUMMARY_QUALITY", 139, hex("47 46 42"), "flags 'G' 'F' 'B'"},
      {"SUMMARY_QUALITY", 182 + 142, hex("00 0A  00 0B"), "record 1 short values 10, 11"},
      {"SUMMARY_QUALITY", 7 * 182, hex("00 00 05 F5  00 00 65 FD  00 03 D0 90  00"), "time of state 7, 26109 s"},
      {"SUMMARY_QUALITY", 7 * 182 + 77, hex("03 EF"), "record 7 short value 1007"},
      {"SUMMARY_QUALITY", 7 * 182 + 142 + 28, hex("00 54"), "record 7 short value 14: 84"},
      {"INSTRUMENT_PARAMS", 0, hex("01 02  3F 00 00 00"), "bytes 1, 2, first value 0.5"},
      {"INSTRUMENT_PARAMS", 64, Bytes({'A', 'L', 'L', ' ', 'L', 'I', 'M', 'B', 'N', 'O', 'N', 'E'}),
       "variable leakage modes"},
      {"INSTRUMENT_PARAMS", 96, Bytes({'L', 'I', 'M', 'B', 'L', 'I', 'M', 'B', 'A', 'L', 'L', ' '}),
       "stray leakage modes of channels 6 to 8"},
      {"INSTRUMENT_PARAMS", 144, hex("40 00 00 00"), "noise divisor of channel 1: 2"},
      {"INSTRUMENT_PARAMS", 172, hex("41 10 00 00  3B 80 00 00  3C 00 00 00"),
       "noise divisor of channel 8: 9, PPG error 1/256, straylight error 1/128"},
      {"INSTRUMENT_PARAMS", 237, hex("12 34  FE DC  41 48 00 00  42 20 00 00"), "words, 12.5, model span 40"},
      {"INSTRUMENT_PARAMS", 249, Bytes({'f', 'f', 'f', 't', 'f', 'f', 'f', 'f', 'f', 'f', 'f', 't'}),
       "excluded polarisation points 3 and 11"},
      {"INSTRUMENT_PARAMS", 277, hex("FF FF  74  66 66 66 66 66 66 66 74"), "word 65535, limb dark, skip channel 8"},
      {"INSTRUMENT_PARAMS", 288, hex("43 B3 C0 00  43 B4 20 00"), "ASM offset 359.5, ESM offset 360.25"},
      {"INSTRUMENT_PARAMS", 296, Bytes({'C', 'O', 'D', 'E', '0'}), "first code"},
      {"INSTRUMENT_PARAMS", 357, Bytes({'C', '7', ' ', 't', 'f', 't', 'f', 't', 'f', 't', 'f', 't', 'f', 't', 'f', 't',
                                        'f'}),
       "last short code, both flag lists"},
      {"INSTRUMENT_PARAMS", 374, hex("00 00 00 00 00 01 01 02"), "sun reference index per channel"},
      {"LEAKAGE_CONSTANT", 0, hex("42 C8 00 00"), "dark offset channel 1 pixel 0: 100"},
      {"LEAKAGE_CONSTANT", 4 * 1025, hex("42 DC 00 80"), "dark offset channel 2 pixel 1: 110 + 1/1024"},
      {"LEAKAGE_CONSTANT", 32768 + 4 * 1023, hex("3F 8F FC 00"), "offset error pixel 1023: 1 + 1023/8192"},
      {"LEAKAGE_CONSTANT", 65536 + 4 * 7168, hex("41 88 00 00"), "dark rate channel 8 pixel 0: 17"},
      {"LEAKAGE_CONSTANT", 131072, hex("00 00 00 00  3E 80 00 00"), "values A 0 and 0.25"},
      {"LEAKAGE_CONSTANT", 131128 + 4, hex("BE 80 00 00"), "values B 1: -0.25"},
      {"LEAKAGE_CONSTANT", 131184, hex("40 00 00 00"), "noise channel 1 pixel 0: 2"},
      {"LEAKAGE_VARIABLE", 90228, hex("3E C0 00 00"), "record 1 orbit phase 0.375"},
      {"LEAKAGE_VARIABLE", 2 * 90228 + 44 + 4 * (2 * 1024 + 4), hex("40 60 10 00"),
       "record 2 variable leakage of channel 8 pixel 4: 1 + 2 + 2/4 + 4/4096"},
      {"LEAKAGE_VARIABLE", 12332, hex("3E 00 00 00"), "record 0 variable leakage error channel 6 pixel 0: 1/8"},
      {"LEAKAGE_VARIABLE", 24620, hex("3F 00 00 00"), "record 0 stray leakage channel 1 pixel 0: 0.5"},
      {"LEAKAGE_VARIABLE", 2 * 90228 + 90212, hex("40 00 00 00  40 20 00 00  C0 00 00 00  C0 20 00 00"),
       "record 2 values D 2, 2.5 and E -2, -2.5"},
      {"PPG_ETALON", 0, hex("3F 78 00 00"), "PPG factor channel 1 pixel 0: 0.96875"},
      {"PPG_ETALON", 32768 + 4 * 1024, hex("3F 7F 80 00"), "etalon channel 2 pixel 0: 1 - 1/512"},
      {"PPG_ETALON", 131072 + 98, hex("00 01 00"), "flags of pixels 98, 99, 100"},
      {"PPG_ETALON", 131072 + 7 * 1024 + 1023, hex("00"), "flag of the last pixel (1023 mod 100 = 23)"},
      {"SPECTRAL_BASE", 4 * (3 * 1024 + 2), hex("3E 40 08 00"), "channel 4 pixel 2: 3/16 + 2/65536"},
      {"SPECTRAL_CALIBRATION", 372, hex("3F 00 00 00"), "record 1 orbit phase 0.5"},
      {"SPECTRAL_CALIBRATION", 372 + 4 + 2 * 40, hex("40 79 00 80 00 00 00 00"),
       "record 1 channel 3 constant term 400 + 1/32"},
      {"SPECTRAL_CALIBRATION", 4 + 8, hex("3F B0 00 00 00 00 00 00  BE 90 00 00 00 00 00 00"),
       "channel 1 step 1/16 and square term -1/2^22"},
      {"SPECTRAL_CALIBRATION", 2 * 372 + 324, hex("00 C8  00 C9"), "record 2 words 200, 201"},
      {"SPECTRAL_CALIBRATION", 340 + 28, hex("3E 00 00 00"), "calibration error of channel 8: 8/64"},
      {"SUN_REFERENCE", 0, hex("44 30  43 70 00 00"), "id D0, wavelength channel 1 pixel 0: 240"},
      {"SUN_REFERENCE", 163942, Bytes({'D', '2'}), "second id"},
      {"SUN_REFERENCE", 2 * 163942, Bytes({'S', '0'}), "third id"},
      {"SUN_REFERENCE", 163942 + 2 + 4 * 8191, hex("45 10 01 00"), "spectrum 1 channel 8 pixel 1023: 2304.0625"},
      {"SUN_REFERENCE", 32770, hex("44 7A 00 00"), "mean sun channel 1 pixel 0: 1000"},
      {"SUN_REFERENCE", 2 * 163942 + 32770 + 4 * 1028, hex("45 3B 90 00"), "spectrum 2 channel 2 pixel 4: 3001"},
      {"SUN_REFERENCE", 163854, hex("44 7A 00 00"), "mean PMD 0 of D0: 1000"},
      {"SUN_REFERENCE", 163942 + 163854 + 24, hex("44 C9 40 00"), "mean PMD 6 of D2: 1610"},
      {"SUN_REFERENCE", 2 * 163942 + 163938, hex("40 D0 00 00"), "last value of S0: 6.5"},
      {"POL_SENS_NADIR", 4, hex("3E BC 00 00"), "record 0 (ESM 30) mu2: 0.25 + 30/256"},
      {"POL_SENS_NADIR", 32772, hex("BE 3C 00 00"), "record 0 mu3: -mu2/2"},
      {"POL_SENS_LIMB", 4 * 65544 + 8, hex("3E A7 00 00"), "record 4 (-10, -5) mu2: 0.375 - 10/256 - 5/512"},
      {"RAD_SENS_NADIR", 32772 + 4, hex("40 1E 00 00"), "record 1 (ESM 30): 2 + 30/64"},
      {"RAD_SENS_LIMB", 3 * 32776 + 8, hex("40 39 80 00"), "record 3 (-5, -3): 3 - 5/64 - 3/128"},
      {"RAD_SENS_OCC", 32776 + 8 + 4 * 1026, hex("40 83 84 00"),
       "record 1 (-12, 6) channel 2 pixel 2: 4 - 12/64 + 6/128 + 1/4 + 2/4096"},
      {"ERRORS_ON_KEY_DATA", 8 * 32768, hex("3E 10 00 00"), "array 8 channel 1 pixel 0: 9/64"},
      {"SLIT_FUNCTION", 11, hex("04 0C  02  3E C0 00 00  3F E0 00 00"), "record 1: 1036, type 2, 0.375, 1.75"},
      {"SMALL_AP_SLIT_FUNCTION", 33, hex("1B FF  03  3F A0 00 00  BF C0 00 00"),
       "record 3: 7167, type 3, 1.25, -1.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.dataSet) + ": " + c.meaning);
    const Descriptor& d = descriptorNamed(descriptors, c.dataSet);
    // The offset is checked against the data set and not the product: past its end the slice would
    // still succeed, but compare bytes of the next data set.
    ASSERT_LE(c.offset + c.bytes.size(), d.size);
    EXPECT_EQ(c.bytes, slice(product, d.offset + c.offset, c.bytes.size()));
  }
}

namespace {

// The big-endian bytes of a single: the test's own encoding, not the builder's.
Bytes single(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return Bytes{static_cast<unsigned char>(bits >> 24), static_cast<unsigned char>(bits >> 16),
               static_cast<unsigned char>(bits >> 8), static_cast<unsigned char>(bits)};
}

}  // namespace

// The records are deliberately not sorted by angle, and whether ESM or ASM runs fastest differs
// between data sets. A reader therefore has to take the grid from the angles in the records and
// may not assume an order; sorting the sample records would take that test away.
TEST(SampleProduct, SensitivityRecordsLieOnUnsortedMirrorAngleGrids) {
  const Bytes& product = calibratedBytes();
  const std::vector<Descriptor> descriptors = descriptorsOf(product);
  struct Case { const char* dataSet; std::uint32_t recordSize; std::vector<std::pair<float, float>> angles; };
  // (ESM, ASM) of each record in file order; nadir records hold no ASM angle.
  const Case cases[] = {
      {"POL_SENS_NADIR", 65540, {{30, 0}, {-30, 0}, {0, 0}, {15, 0}, {-15, 0}}},
      {"RAD_SENS_NADIR", 32772, {{-15, 0}, {30, 0}, {0, 0}, {-30, 0}, {15, 0}}},
      // ESM fastest: rows of three ESM angles at ASM 5, then at ASM -5.
      {"POL_SENS_LIMB", 65544, {{10, 5}, {-10, 5}, {0, 5}, {10, -5}, {-10, -5}, {0, -5}}},
      // ASM fastest: columns of three ASM angles at ESM 20, then at ESM -20.
      {"POL_SENS_OCC", 65544, {{20, 4}, {20, -4}, {20, 0}, {-20, 4}, {-20, -4}, {-20, 0}}},
      {"RAD_SENS_LIMB", 32776, {{5, 3}, {5, -3}, {-5, 3}, {-5, -3}, {0, 3}, {0, -3}}},
      {"RAD_SENS_OCC", 32776, {{12, 6}, {-12, 6}, {12, -6}, {-12, -6}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dataSet);
    const Descriptor& d = descriptorNamed(descriptors, c.dataSet);
    // A record with both angles is 4 bytes longer than the nadir one of the same kind: 65544
    // against 65540, and 32776 against 32772. The size alone therefore tells whether a second
    // angle follows; occultation records count as limb here.
    const bool limb = c.recordSize == 65544 || c.recordSize == 32776;
    // Pins the number of records as well, so an extra record behind the listed ones fails, and the
    // slices below stay inside the data set.
    ASSERT_EQ(c.angles.size() * c.recordSize, d.size);
    for (std::size_t r = 0; r < c.angles.size(); ++r) {
      SCOPED_TRACE(r);
      const std::uint64_t record = d.offset + r * c.recordSize;
      EXPECT_EQ(single(c.angles[r].first), slice(product, record, 4));
      if (limb) {
        EXPECT_EQ(single(c.angles[r].second), slice(product, record + 4, 4));
      }
    }
  }
}

namespace {

// The values of an m-factor text after its key, split as a reader splits them; empty without the key.
std::vector<std::string> mFactorWords(const std::string& dataSet, const std::string& key) {
  std::vector<std::string> words;
  const std::size_t at = dataSet.find(key + "=");
  if (at == std::string::npos) return words;
  std::string rest = dataSet.substr(at + key.size() + 1);
  // Commas are not white space to a stream, so they have to go before the split. Runs of
  // separators such as a comma and a blank, or a carriage return and a line feed, then count as
  // one break and give no empty words.
  for (char& c : rest) {
    if (c == ',' || c == '\n' || c == '\r' || c == '\t') c = ' ';
  }
  std::istringstream in(rest);
  std::string word;
  while (in >> word) words.push_back(word);
  return words;
}

std::string dataSetText(const Bytes& product, const Descriptor& d) { return text(product, d.offset, d.size); }

}  // namespace

// A reader cuts type, creation and validity from fixed positions, so the name must keep its 61
// characters: 10 of type, 4 more up to 14, then three stamps of 15 joined by underscores.
TEST(SampleProduct, MFactorFileNamesCarryTheirStamps) {
  const std::string covering = PelvaneSample::coveringMFactorFileName();
  EXPECT_EQ("OMY_MF1_AXPELV20040301_120000_20040101_000000_20041231_235959", covering);
  ASSERT_EQ(61u, covering.size());
  // Type at 0, creation at 14, validity start at 30 and end at 46.
  EXPECT_EQ("OMY_MF1_AX", covering.substr(0, 10));
  EXPECT_EQ("20040301_120000", covering.substr(14, 15));
  EXPECT_EQ("20040101_000000", covering.substr(30, 15));
  EXPECT_EQ("20041231_235959", covering.substr(46, 15));
  // The sample products are sensed from 05-MAR-2004 07:08:09.25: one starting at 07:08:10 does not cover them.
  EXPECT_EQ("OMY_MF1_AXPELV20040301_120000_20040305_070810_20041231_235959", PelvaneSample::lateMFactorFileName());
  // This creation stamp has 14 characters. Accepting it would shift both validity stamps by one
  // place.
  EXPECT_THROW(PelvaneSample::mFactorFileName("20040301_12000", "20040101_000000", "20041231_235959"),
               std::invalid_argument);
}

// The three data sets hold the same number of values but separate them differently: comma and
// blank, tab, or a single blank, with line ends \n, \r\n and comma plus \n. A reader that copes
// with one style only fails on another.
TEST(SampleProduct, MFactorFileHoldsThreeTextDataSetsOfOneRecord) {
  const std::string name = PelvaneSample::coveringMFactorFileName();
  const Bytes product =
      PelvaneSample::buildProduct(PelvaneSample::mFactorProduct(PelvaneSample::MFactorKind::VALID, name));
  // The name has 61 characters in a field of 62, so one blank and the closing quote follow.
  EXPECT_EQ(name + " \"", text(product, 9, 63));
  EXPECT_EQ("M_FACTOR_FILE" + blanks(15), text(product, 1247 + 16, 28));
  const std::vector<Descriptor> descriptors = descriptorsOf(product);
  struct Case {
    const char* name;
    std::uint64_t size;
    const char* title;
    const char* start;  // the key and the first values with their separators
    std::string lastValue;
  };
  // Sizes: title line, key, 8192 values and a separator after each, 512 of them line ends:
  // CAL 56 + 14 + 8192 x 4 + 7680 x 2 + 512 x 1, DL 55 + 13 + 8192 x 4 + 7680 x 1 + 512 x 2,
  // DN 55 + 13 + 8192 x 9 + 7680 x 1 + 512 x 2.
  const Case cases[] = {
      {"_M_FACTOR_CAL", 48710, "_M_FACTOR_CAL SAMPLE FACTORS, 8 CHANNELS OF 1024 PIXELS\n",
       "_M_FACTOR_CAL=1.00, 1.01, ", "1.07"},
      {"_M_FACTOR_DL", 41540, "_M_FACTOR_DL SAMPLE FACTORS, 8 CHANNELS OF 1024 PIXELS\n", "_M_FACTOR_DL=1.00\t0.99\t",
       "0.97"},
      {"_M_FACTOR_DN", 82500, "_M_FACTOR_DN SAMPLE FACTORS, 8 CHANNELS OF 1024 PIXELS\n",
       "_M_FACTOR_DN=1.000e+00 1.001e+00 ", "1.001e+00"},
  };
  ASSERT_EQ(3u, descriptors.size());
  // These files have no spare descriptor: the data starts directly behind the three used ones, at
  // 1944 + 840 = 2784.
  std::uint64_t expectedOffset = DESCRIPTORS_OFFSET + 3 * 280;
  for (std::size_t i = 0; i < 3; ++i) {
    const Case& c = cases[i];
    const Descriptor& d = descriptors[i];
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.name + blanks(28 - std::string(c.name).size()), d.name);
    EXPECT_EQ('G', d.type);
    EXPECT_EQ(expectedOffset, d.offset);
    EXPECT_EQ(c.size, d.size);
    EXPECT_EQ(1u, d.numDsr);
    EXPECT_EQ(static_cast<std::int32_t>(c.size), d.dsrSize);  // DSR_SIZE = DS_SIZE
    const std::string content = dataSetText(product, d);
    const std::string title = c.title;
    EXPECT_EQ(title + c.start, content.substr(0, title.size() + std::string(c.start).size()));
    const std::vector<std::string> words = mFactorWords(content, c.name);
    // 8 channels of 1024 pixels. It must stop the test on failure because the last value is read
    // by index next.
    ASSERT_EQ(8192u, words.size());
    EXPECT_EQ(c.lastValue, words[8191]);  // 8191 mod 8 = 7, mod 4 = 3, mod 5 = 1
    expectedOffset += d.size;
  }
  EXPECT_EQ(expectedOffset, product.size());
  // Lines of 16 values.
  const std::string cal = dataSetText(product, descriptors[0]);
  // Each value with its comma and blank takes 6 characters, so value 14 starts 14 x 6 behind the
  // key. Values 14 and 15 end the first line, 14 mod 8 = 6 and 7, and value 16 begins the next
  // with a mere line feed between them.
  EXPECT_EQ("1.06, 1.07\n1.00, ", cal.substr(56 + 14 + 14 * 6, 17));
  // Here a value with its tab takes 5 characters, and the line end is two characters long in place
  // of the tab.
  EXPECT_EQ("0.98\t0.97\r\n1.00\t", dataSetText(product, descriptors[1]).substr(55 + 13 + 14 * 5, 16));
  // Starts at value 15, the last of its line, to show the comma that this data set has just at
  // line ends; 15 mod 5 = 0 and 16 mod 5 = 1.
  EXPECT_EQ("1.000e+00,\n1.001e+00 ", dataSetText(product, descriptors[2]).substr(55 + 13 + 15 * 10, 21));
}

// Each kind spoils one property of the calibration factors and keeps the rest readable, so a
// reader's complaint can be traced to that property. Where the other two data sets exist, they
// keep their 8192 values.
TEST(SampleProduct, BadMFactorFilesChangeTheCalibrationFactors) {
  using PelvaneSample::MFactorKind;
  struct Case {
    const char* name;
    MFactorKind kind;
    std::size_t dataSets;
    std::size_t calValues;  // 0: no key
    // Values 5 and 9 are the ones that the zero and negative kind replaces; in the other kinds
    // they follow the rule, 5 mod 8 = 5 and 9 mod 8 = 1.
    const char* value5;
    const char* value9;
    // Shows where the count was changed: with 8191 values the last index is 8190, 8190 mod 8 = 6
    // and so 1.06; with 8193 it is 8192, which starts over at 1.00.
    const char* lastValue;  // value i is 1 + (i mod 8)/100
  };
  const Case cases[] = {
      {"valid", MFactorKind::VALID, 3, 8192, "1.05", "1.01", "1.07"},
      {"8191 values", MFactorKind::VALUES_8191, 3, 8191, "1.05", "1.01", "1.06"},
      {"8193 values", MFactorKind::VALUES_8193, 3, 8193, "1.05", "1.01", "1.00"},
      {"zero and negative", MFactorKind::NOT_POSITIVE, 3, 8192, "0", "-1", "1.07"},
      {"key missing", MFactorKind::KEY_MISSING, 3, 0, nullptr, nullptr, nullptr},
      {"one key only", MFactorKind::ONE_KEY, 1, 8192, "1.05", "1.01", "1.07"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes product =
        PelvaneSample::buildProduct(PelvaneSample::mFactorProduct(c.kind, PelvaneSample::coveringMFactorFileName()));
    const std::vector<Descriptor> descriptors = descriptorsOf(product);
    ASSERT_EQ(c.dataSets, descriptors.size());
    EXPECT_EQ("_M_FACTOR_CAL" + blanks(15), descriptors[0].name);
    for (const Descriptor& d : descriptors) {
      EXPECT_EQ(1u, d.numDsr);
      // Even with a value too many or too few the descriptor states the true size, so the fault is
      // found in the text and not in the header.
      EXPECT_EQ(static_cast<std::int32_t>(d.size), d.dsrSize);
    }
    const std::string cal = dataSetText(product, descriptors[0]);
    const std::vector<std::string> words = mFactorWords(cal, "_M_FACTOR_CAL");
    EXPECT_EQ(c.calValues, words.size());
    // Without the key there are no words, and the expected values are null, so the comparisons
    // further down must not be reached. The title line has 56 characters, of which the last 7 are
    // PIXELS and the line end, hence the start at 49.
    if (c.calValues == 0) {
      // The values still follow the title line.
      EXPECT_EQ("PIXELS\n1.00, 1.01, ", cal.substr(49, 19));
      continue;
    }
    EXPECT_EQ(c.value5, words[5]);
    EXPECT_EQ(c.value9, words[9]);
    EXPECT_EQ(c.lastValue, words.back());
    // The file with one key has a single descriptor, so indexes 1 and 2 exist just for the others.
    if (c.dataSets == 3) {
      EXPECT_EQ(8192u, mFactorWords(dataSetText(product, descriptors[1]), "_M_FACTOR_DL").size());
      EXPECT_EQ(8192u, mFactorWords(dataSetText(product, descriptors[2]), "_M_FACTOR_DN").size());
    }
  }
}

namespace {

// The reverse of single: 42 C8 00 00 gives 100. Four bytes from offset must exist. The bytes are
// widened to unsigned 32 bits before shifting, since a byte of 0x80 or more moved up by 24 would
// overflow a plain int, as happens with every negative value.
float singleAt(const Bytes& bytes, std::uint64_t offset) {
  const std::uint32_t bits = static_cast<std::uint32_t>(bytes[offset]) << 24 |
                             static_cast<std::uint32_t>(bytes[offset + 1]) << 16 |
                             static_cast<std::uint32_t>(bytes[offset + 2]) << 8 | bytes[offset + 3];
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

}  // namespace

// Tests elsewhere compute key data from the formulas documented with calibrationDataSets: every pixel of every
// array [b; s; q] must hold b + s x c + q x p exactly.
TEST(SampleProduct, EveryKeyDataArrayFollowsItsDocumentedFormula) {
  const Bytes& product = calibratedBytes();
  const std::vector<Descriptor> descriptors = descriptorsOf(product);
  struct Case {
    const char* dataSet;
    std::uint64_t offset;  // of the array within the data set
    // The two arrays with 3 channels hold channels 6 to 8, so there the channel index 0 in the
    // formula means channel 6.
    std::uint32_t channels;
    double base;
    double perChannel;
    double perPixel;
  };
  const std::uint64_t sun = 163942;  // sun reference record
  const Case cases[] = {
      {"LEAKAGE_CONSTANT", 0, 8, 100, 10, 1.0 / 1024},
      {"LEAKAGE_CONSTANT", 32768, 8, 1, 1.0 / 8, 1.0 / 8192},
      {"LEAKAGE_CONSTANT", 65536, 8, 10, 1, 1.0 / 2048},
      {"LEAKAGE_CONSTANT", 98304, 8, 0.5, 1.0 / 16, 1.0 / 16384},
      {"LEAKAGE_CONSTANT", 131184, 8, 2, 0.25, 1.0 / 4096},
      // Record 1 of LEAKAGE_VARIABLE (r = 1).
      {"LEAKAGE_VARIABLE", 90228 + 44, 3, 2, 0.25, 1.0 / 4096},
      {"LEAKAGE_VARIABLE", 90228 + 12332, 3, 2.0 / 8, 1.0 / 16, 1.0 / 65536},
      {"LEAKAGE_VARIABLE", 90228 + 24620, 8, 1.5, 1.0 / 8, 1.0 / 8192},
      {"LEAKAGE_VARIABLE", 90228 + 57388, 8, 2.0 / 16, 1.0 / 32, 1.0 / 131072},
      {"PPG_ETALON", 0, 8, 0.96875, 1.0 / 256, 1.0 / 16384},
      {"PPG_ETALON", 32768, 8, 1, -1.0 / 512, 1.0 / 65536},
      {"PPG_ETALON", 65536, 8, 0, 1, 1.0 / 1024},
      {"PPG_ETALON", 98304, 8, 0, -1, -1.0 / 1024},
      {"SPECTRAL_BASE", 0, 8, 0, 1.0 / 16, 1.0 / 65536},
      // Spectrum 2 (s = 2): mean sun, precision, accuracy, etalon.
      {"SUN_REFERENCE", 2 * sun + 32770, 8, 2000, 1000, 0.25},
      {"SUN_REFERENCE", 2 * sun + 65538, 8, 1.0 / 128, 1.0 / 1024, 0},
      {"SUN_REFERENCE", 2 * sun + 98306, 8, 1.0 / 64, 1.0 / 512, 0},
      {"SUN_REFERENCE", 2 * sun + 131074, 8, 1, -1.0 / 256, 1.0 / 131072},
      // POL_SENS_LIMB record 5 at (0, -5): m = 3/8; RAD_SENS_NADIR record 3 at ESM -30: n = 2.
      {"POL_SENS_LIMB", 5 * 65544 + 8, 8, 0.375 - 5.0 / 512, 1.0 / 32, 1.0 / 65536},
      {"POL_SENS_LIMB", 5 * 65544 + 32776, 8, -(0.375 - 5.0 / 512) / 2, -1.0 / 64, -1.0 / 131072},
      {"POL_SENS_OCC", 3 * 65544 + 8, 8, 0.5 - 20.0 / 256 + 4.0 / 512, 1.0 / 32, 1.0 / 65536},
      {"POL_SENS_NADIR", 4 * 65540 + 4, 8, 0.25 - 15.0 / 256, 1.0 / 32, 1.0 / 65536},
      {"RAD_SENS_NADIR", 3 * 32772 + 4, 8, 2 - 30.0 / 64, 0.25, 1.0 / 4096},
      {"RAD_SENS_LIMB", 4 * 32776 + 8, 8, 3 + 3.0 / 128, 0.25, 1.0 / 4096},
      {"RAD_SENS_OCC", 2 * 32776 + 8, 8, 4 + 12.0 / 64 - 6.0 / 128, 0.25, 1.0 / 4096},
      {"ERRORS_ON_KEY_DATA", 4 * 32768, 8, 5.0 / 64, 1.0 / 512, 1.0 / 1048576},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.dataSet) + " at " + std::to_string(c.offset));
    const Descriptor& d = descriptorNamed(descriptors, c.dataSet);
    // An array takes 1024 singles of 4 bytes per channel. singleAt checks nothing, so a wrong
    // offset in the table has to stop here.
    ASSERT_LE(c.offset + 4096 * c.channels, d.size);
    int wrong = 0;
    for (std::uint32_t channel = 0; channel < c.channels; ++channel) {
      for (std::uint32_t p = 0; p < 1024; ++p) {
        const double expected = c.base + c.perChannel * channel + c.perPixel * p;
        // Pixels run fastest: channel 1, pixel 1 is element 1025 and lies 4100 bytes into the
        // array.
        const float found = singleAt(product, d.offset + c.offset + 4 * (1024 * channel + p));
        // The counter goes up for each mismatch, but just the first three are printed; a wrong
        // step would otherwise report thousands of pixels. The total is reported after the loops.
        if (static_cast<double>(found) != expected && ++wrong <= 3) {
          ADD_FAILURE() << "channel " << channel << " pixel " << p << ": " << found << ", expected " << expected;
        }
      }
    }
    EXPECT_EQ(0, wrong);
  }
  // Wavelengths of spectrum 1: start(c) + step(c) x p + 1/8.
  const double start[] = {240, 304, 400, 592, 784, 976, 1936, 2240};
  const double step[] = {1.0 / 16, 3.0 / 32, 3.0 / 16, 3.0 / 16, 3.0 / 16, 3.0 / 4, 1.0 / 8, 1.0 / 16};
  // Adding one record length skips spectrum 0, and the 2 skips the id at the start of spectrum 1.
  const std::uint64_t wavelengths = descriptorNamed(descriptors, "SUN_REFERENCE").offset + sun + 2;
  int wrong = 0;
  for (std::uint32_t channel = 0; channel < 8; ++channel) {
    for (std::uint32_t p = 0; p < 1024; ++p) {
      const double expected = start[channel] + step[channel] * p + 0.125;
      if (static_cast<double>(singleAt(product, wavelengths + 4 * (1024 * channel + p))) != expected) ++wrong;
    }
  }
  EXPECT_EQ(0, wrong);
}
