#include "SampleProduct/SampleProduct.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "support/HexBytes.h"
#include "support/TestFiles.h"

using PelvaneSample::Bytes;
using PelvaneSample::Layout;
using PelvaneSample::Patch;
using PelvaneSample::ProductDescription;
using PelvaneTest::hex;

namespace {

Bytes slice(const Bytes& bytes, std::uint64_t offset, std::size_t count) {
  return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
               bytes.begin() + static_cast<std::ptrdiff_t>(offset + count));
}

std::string text(const Bytes& bytes, std::uint64_t offset, std::size_t count) {
  Bytes part = slice(bytes, offset, count);
  return std::string(part.begin(), part.end());
}

std::string blanks(std::size_t n) { return std::string(n, ' '); }

}  // namespace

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
  ASSERT_EQ(1247u, expected.size());
  EXPECT_EQ(expected, text(product, 0, 1247));

  // Where a reader takes the values from.
  struct Field { std::uint64_t offset; const char* value; };
  const Field fields[] = {
      {9, "OMY_1B_SAMPLE_PRODUCT"}, {279, "OMYR/8.01     "}, {575, "+.281903<"}, {1113, "+0000002937<"},
      {1140, "+0000000008\n"},     {1161, "+0000000280<"},   {1194, "+0000000007\n"},
  };
  for (const Field& f : fields) {
    SCOPED_TRACE(f.offset);
    EXPECT_EQ(f.value, text(product, f.offset, std::string(f.value).size()));
  }
}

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
  ASSERT_EQ(697u, expected.size());
  EXPECT_EQ(expected, text(product, 1247, 697));

  struct Field { std::uint64_t offset; const char* value; };
  const Field fields[] = {
      {16, "LEVEL 1B SAMPLE PRODUCT"}, {209, "+0045500000"}, {340, "   1"}, {352, "nnnnnnnn"},
      {452, "GOOD"}, {493, "FAIR"}, {515, "BAD "}, {540, "+003"}, {641, "+002"},
  };
  for (const Field& f : fields) {
    SCOPED_TRACE(f.offset);
    EXPECT_EQ(f.value, text(product, 1247 + f.offset, std::string(f.value).size()));
  }
}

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
    ASSERT_EQ(280u, c.record.size());
    EXPECT_EQ(c.record, text(product, 1944 + 280 * c.index, 280));
  }
}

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
  EXPECT_EQ(4184u + 1387u * 3, layout.stateRecord(3));
  EXPECT_EQ(13893u + 45u * 6, layout.geolocationRecord(6));
  EXPECT_EQ(39008u, layout.totalSize);
  EXPECT_EQ(39008u, PelvaneSample::buildProduct(description).size());
  EXPECT_THROW(layout.dataSet("SUN_REFERENCE"), std::out_of_range);
}

TEST(SampleProduct, StatesRecordFieldsAreBigEndianAtTheirOffsets) {
  Bytes product = PelvaneSample::buildProduct(PelvaneSample::sevenStateProduct());
  const std::uint64_t record = 4184;  // state 0: nadir, four clusters, integration times 80, 40, 10
  struct Case { const char* name; std::uint64_t offset; Bytes bytes; };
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

TEST(SampleProduct, WrittenFileEqualsTheBytesInMemory) {
  ProductDescription description = PelvaneSample::sevenStateProduct();
  description.states[0].mdsRecords = Bytes(3000, 0xAB);
  const std::string path = PelvaneTest::tempPath("product");
  PelvaneSample::writeProduct(description, path);
  Bytes bytes = PelvaneSample::buildProduct(description);
  const std::string file = PelvaneTest::readFile(path);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), file);
  EXPECT_EQ(Bytes(3000, 0xAB), slice(bytes, 14208, 3000));
  EXPECT_EQ(Bytes(4000, 0), slice(bytes, 17208, 4000));
}

TEST(SampleProduct, RefusesWhatItCannotWrite) {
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
    EXPECT_ANY_THROW(PelvaneSample::buildProduct(description));
  }
}

TEST(SampleProduct, PatchesTruncateAndOverwrite) {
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
  EXPECT_THROW(PelvaneSample::applyPatches(product, {Patch::u16(7, 1)}), std::out_of_range);
  EXPECT_THROW(PelvaneSample::applyPatches(product, {Patch::truncateAt(9)}), std::out_of_range);
}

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
    EXPECT_EQ(c.length, PelvaneSample::patternRecordLength(state));
    EXPECT_EQ(c.length, state.dsrLength);
    EXPECT_EQ(PelvaneSample::patternRecord(state, 1), slice(product, layout.measurementRecord(c.state, 1), c.length));
  }
}

TEST(SampleProduct, PatternRecordOfAMonitoringState) {
  const ProductDescription description = PelvaneSample::measurementProduct();
  const Bytes record = PelvaneSample::patternRecord(description.states[3], 1);
  ASSERT_EQ(369u, record.size());
  struct Case { const char* name; std::uint64_t offset; Bytes bytes; };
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
  EXPECT_THROW(layout.measurementRecord(4, 0), std::out_of_range);
  EXPECT_EQ(layout.dataSet("LIMB").offset + 3 * 2649, layout.measurementRecord(7, 0));
  EXPECT_EQ(layout.dataSet("MONITORING").offset, layout.measurementRecord(3, 0));
}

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
