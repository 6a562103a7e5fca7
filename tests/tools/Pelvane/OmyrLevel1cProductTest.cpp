/*
 * Runs the level-1c writer on synthetic level-1b products and compares headers, descriptors,
 * copied data and log records with hand-computed values or with the input bytes. The file tests
 * share one fixture, which builds the input, reads it into the product and then drives the writer
 * stages 0 to 4 against one output file. Between stages a test appends records and updates their
 * descriptors, as a pass of the tool would, and the last stage turns these into the final headers.
 * The product must be ended before the output is read back, and the remaining tests call single
 * product methods directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "SampleProduct/SampleProduct.h"
#include "classes/Generic/FileIO/InFile.h"
#include "classes/Generic/FileIO/OutFile.h"
#include "classes/Generic/FileIO/ProductInfo/Level1bDSD.h"
#include "classes/Generic/FileIO/ProductInfo/MainProductHeader.h"
#include "classes/Generic/GenericException.h"
#include "classes/Level1b/L1Product/Level1bLimbState.h"
#include "classes/Level1b/L1Product/Level1bMonitoringState.h"
#include "classes/Level1b/L1Product/Level1bNadirState.h"
#include "support/ExpectThrown.h"
#include "support/Level1cFile.h"
#include "support/LogRecords.h"
#include "support/SparseOutFile.h"
#include "support/TestFiles.h"
#include "tools/Pelvane/OmyrLevel1cProduct.h"
#include "tools/Pelvane/ToolConfig.h"

namespace {

using PelvaneTest::ParsedDsd;
using PelvaneTest::ParsedFile;
using PelvaneTest::expectTiling;
using PelvaneTest::findDsd;
using PelvaneTest::parseLevel1c;
using PelvaneTest::slice;

// Expected subsystem text of the exceptions and log records that the product raises itself.
const std::string UNIT = "Tools.Pelvane.OmyrLevel1cProduct";
// Expected error numbers are this prefix followed by a number, for example the prefix and "1690".
// The prefix has to match the tested source character for character, since the tests compare whole
// strings.
const std::string ERRNUM = "$Revision: 8253 $_src/tools/Pelvane/OmyrLevel1cProduct_";
// The name has 24 characters, so the padded form below it gets 38 blanks to reach 62. The level-1c
// name replaces only the first 10 characters, which is why "IBRATED_SAMPLE" survives in the
// expected output names.
const std::string PRODUCT_NAME = "OMY_1B_CALIBRATED_SAMPLE";
// The sample's PRODUCT value as the MPH holds it: 62 characters.
const std::string PADDED_PRODUCT_NAME = PRODUCT_NAME + std::string(62 - PRODUCT_NAME.size(), ' ');

// Fills a name with blanks to the 28 characters used for data set names and the SPH descriptor;
// "OCCULTATION_FRAC_POL" has 20 and gets 8. The name must not be longer than 28: the unsigned
// subtraction would wrap and the string constructor would throw.
std::string pad(const std::string& name) { return name + std::string(28 - name.size(), ' '); }

// Reads the whole file in binary mode, so no byte is translated. A file that cannot be opened
// gives an empty buffer rather than an error, and the size or content comparisons of the caller
// then fail.
ByteBuffer fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return ByteBuffer(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// ---------------------------------------------------------------------------------------------------------
// The level-1c SPH

// The product's m_objSphNew as the writer stage leaves it before writeSph.
void fillSphNew(Generic::Level1bSPH& sph) {
  // Fields not set here, such as the stop corner, the limb count and the dark check sum, keep
  // their initial values and appear in the expected text as zeros or GOOD.
  sph.descriptor = pad("LEVEL 1C SAMPLE PRODUCT");
  sph.startTime = "11-MAY-2004 10:00:23.000000";
  sph.stopTime = "11-MAY-2004 11:40:56.000000";
  // Coordinates are integers in units of 10^-6 degree, written with a sign and ten digits: this
  // one becomes -0012500000.
  sph.startLat = -12500000;  // -12.5 degrees
  sph.startLong = 351234567;
  sph.keyDataVersion = "6.01 ";
  sph.mFactorVersion = "6.02 ";
  sph.decontaminationFlags = "yyyy    ";  // not all y or n: no INIT_VERSION line
  sph.initVersionValid = true;
  sph.initVersion = 1;
  sph.saturatedPixel = Generic::Level1bSPH::FAIR;
  sph.deadPixel = Generic::Level1bSPH::BAD;
  sph.noOfNadirStates = 61;
  // Both dark-state counts are given values other than zero on purpose: the encoded text still has
  // +000 for them, which shows that writeSph does not take them from this object.
  sph.noOfCompDarkStates = 5;
  sph.noOfInCompDarkStates = 2;
}

// Compares the complete encoded SPH as one string, so a changed order, field width or blank line
// fails as surely as a wrong value.
TEST(Level1cSph, WriteSphWritesTheNewSphOfTheProduct) {
  ToolConfig config;
  MyLevel1bProduct product(&config, "");
  fillSphNew(product.m_objSphNew);
  // One byte longer than the SPH and filled with 0xAA: a write past the end would change the last
  // byte, and a gap left inside the text would show the filler.
  ByteBuffer buffer(698, 0xAA);
  product.writeSph(&buffer);
  const std::string text(buffer.begin(), buffer.end());
  const std::string expected =
      "SPH_DESCRIPTOR=\"LEVEL 1C SAMPLE PRODUCT     \"\n"
      "STRIPLINE_CONTINUITY_INDICATOR=+000\n"
      "SLICE_POSITION=+000\n"
      "NUM_SLICES=+000\n"
      "START_TIME=\"11-MAY-2004 10:00:23.000000\"\n"
      "STOP_TIME=\"11-MAY-2004 11:40:56.000000\"\n"
      "START_LAT=-0012500000<10-6degN>\n"
      "START_LONG=+0351234567<10-6degE>\n"
      "STOP_LAT=+0000000000<10-6degN>\n"
      "STOP_LONG=+0000000000<10-6degE>\n" +
      std::string(50, ' ') + "\n" +
      "KEY_DATA_VERSION=\"6.01 \"\n"
      "M_FACTOR_VERSION=\"6.02 \"\n"
      "SPECTRAL_CAL_CHECK_SUM=\"GOOD\"\n"
      "SATURATED_PIXEL=\"FAIR\"\n"
      "DEAD_PIXEL=\"BAD \"\n"
      "DARK_CHECK_SUM=\"GOOD\"\n"
      "NO_OF_NADIR_STATES=+061\n"
      "NO_OF_LIMB_STATES=+000\n"
      "NO_OF_OCCULTATION_STATES=+000\n"
      "NO_OF_MONI_STATES=+000\n"
      "NO_OF_NOPROC_STATES=+000\n"
      "COMP_DARK_STATES=+000\n"
      "INCOMP_DARK_STATES=+000\n"
      "    \n"
      "\xAA";  // nothing beyond the 697 bytes
  EXPECT_EQ(expected, text);
}

// Covers the two preconditions of writeSph: a buffer of at least 697 bytes, and qualities that
// have been set.
TEST(Level1cSph, WriteSphAssertsTheBufferAndTheQualities) {
  const std::string path = "src/tools/Pelvane/OmyrLevel1cProduct";
  ToolConfig config;
  MyLevel1bProduct product(&config, "");
  fillSphNew(product.m_objSphNew);
  // One byte too short. The size is asserted before anything is written, so the filler must be
  // intact afterwards.
  ByteBuffer shortBuffer(696, 0xAA);
  PelvaneTest::expectAssertion(path + "_1553: failed assertion `pFileBuffer->size() >= SPH_SIZE_'",
                               [&] { product.writeSph(&shortBuffer); });
  EXPECT_EQ(ByteBuffer(696, 0xAA), shortBuffer);

  // The lines before the failing quality are written.
  product.m_objSphNew.darkCheckSum = Generic::Level1bSPH::NOT_SET;
  // Exactly the required size, so this call passes the size assertion and gets as far as the unset
  // quality.
  ByteBuffer buffer(697, 0xAA);
  PelvaneTest::expectAssertion(
      path + "_1612: failed assertion `m_objSphNew.darkCheckSum != Generic::Level1bSPH::NOT_SET'",
      [&] { product.writeSph(&buffer); });
  const std::string text(buffer.begin(), buffer.end());
  // The lines before DEAD_PIXEL take 481 bytes and this one 18, so DARK_CHECK_SUM would start at
  // byte 499. Its 22 bytes must still hold the filler, because the assertion comes before that
  // line is written.
  EXPECT_EQ("DEAD_PIXEL=\"BAD \"\n", text.substr(481, 18));
  EXPECT_EQ(std::string(22, '\xAA'), text.substr(499, 22));
}

// ---------------------------------------------------------------------------------------------------------
// The level-1c file, read back without the library's header codec.

// The product of one run on a sample product: the tool's steps up to the first writer stage.
class Level1cRun {
 public:
  // Leaves the product with headers, state information and calibration data read, but no output
  // opened and no stage run. Tests can therefore still change the configuration: the product works
  // on this config object, not on a copy taken here.
  explicit Level1cRun(const PelvaneSample::ProductDescription& description,
                      const std::vector<PelvaneSample::Patch>& patches = {}, const std::string& mFactorFile = "")
      : inputPath(PelvaneTest::tempPath("input")), layout(PelvaneSample::layoutOf(description)) {
    // Patches are applied to the finished bytes, so a test can put values into a header that the
    // builder itself would not produce. The layout is still that of the unpatched description.
    if (patches.empty()) {
      PelvaneSample::writeProduct(description, inputPath);
    } else {
      PelvaneSample::writeBytes(inputPath,
                                PelvaneSample::applyPatches(PelvaneSample::buildProduct(description), patches));
    }
    // The output name has to be set before createOutputFile is called, as the product derives its
    // files from the configuration.
    config.strOutputFile = PelvaneTest::tempPath("input.child");
    product.reset(new MyLevel1bProduct(&config, mFactorFile));
    in.reset(new Generic::InFile(inputPath, std::ios::binary));
    // Headers come first: the two reads after them need the descriptors to find their data sets in
    // the input.
    product->readHeaders(*in);
    product->readStateInfo(*in);
    product->readCalibrationData(*in);
    // Entries 1 to 10 are prepared and entry 0 stays as constructed, so the index k of an entry
    // belongs to name k - 1: entry 1 is NADIR, entry 5 NADIR_PMD and entry 10
    // OCCULTATION_FRAC_POL.
    for (std::size_t k = 1; k < 11; ++k) {
      mdsDsds[k].setName(pad(MDS_NAMES[k - 1]));
      mdsDsds[k].setFileName(std::string(62, ' '));
    }
  }

  // Kept apart from the constructor because some tests run without an output file and one supplies
  // its own. Until this is called, stage passes a null output.
  void openOutput() { out = product->createOutputFile(); }

  // Appends n bytes of value to the output as records of main's entry k, as a record writer does.
  void appendRecords(std::size_t k, std::uint32_t records, std::uint32_t size, unsigned char value) {
    // Size and count are added to what the entry already holds, so calls can be repeated. Two
    // records of 7 bytes, for example, leave a fresh entry with size 14 and count 2. The bytes and
    // the descriptor must grow together, since the writer later derives offsets from these sizes.
    for (std::uint32_t r = 0; r < records; ++r) {
      out->write(ByteBuffer(size, value));
      Generic::Level1bDSD& dsd = mdsDsds[k];
      dsd.setSize(dsd.getSize() + size);
      dsd.setNumDsr(dsd.getNumDsr() + 1);
      dsd.setDsrSize(-1);
    }
  }

  // Stage 0 gets no record descriptors, as no pass has run by then; later stages get the current
  // entries. A higher stage first runs those below it that are not done, so calling stage 4 alone
  // is a complete run.
  void stage(unsigned int s) { product->writeStage(*in, out.get(), s, s == 0 ? nullptr : &mdsDsds); }

  // Ends the run as main does: product first, then the files.
  void end() {
    // The product goes while the output file object still exists. Its temporary name has to be
    // fetched before this call, because the pointer is null afterwards. Tests look at the
    // directory and read the output only after the files are closed here.
    product.reset();
    in.reset();
    out.reset();
  }

  // The order is that of main's entries: the four main record types first, then the PMD and the
  // fractional polarisation ones. The indices used with appendRecords depend on it.
  static constexpr const char* MDS_NAMES[10] = {
      "NADIR",           "LIMB",           "OCCULTATION",   "MONITORING",          "NADIR_PMD", "LIMB_PMD",
      "OCCULTATION_PMD", "NADIR_FRAC_POL", "LIMB_FRAC_POL", "OCCULTATION_FRAC_POL"};

  // The configuration is declared before the product that points to it, so it also outlives the
  // product when a test returns early without calling end.
  std::string inputPath;
  PelvaneSample::Layout layout;
  ToolConfig config;
  std::unique_ptr<MyLevel1bProduct> product;
  std::unique_ptr<Generic::InFile> in;
  std::unique_ptr<Generic::OutFile> out;
  std::vector<Generic::Level1bDSD> mdsDsds = std::vector<Generic::Level1bDSD>(11);
};

// One row of the expected descriptor list, compared field by field with the descriptor parsed from
// the output.
struct ExpectedDsd {
  const char* name;
  char type;
  // Says nothing about the amount of data: INSTRUMENT_PARAMS has a blank file name and size 0,
  // while CAL_OPTIONS is marked "NOT USED" and holds 400 bytes.
  bool used;  // FILENAME blank rather than "NOT USED"
  std::uint64_t offset;
  std::uint64_t size;
  std::uint64_t numDsr;
  std::int64_t dsrSize;
};

// The reference case: each stage is called in turn and no pass writes records, so the file holds
// only headers, copied data sets and CAL_OPTIONS. Sizes and offsets are worked out by hand,
// independently of the writer.
TEST(Level1cFile, StagesWithoutStateRecordsOnTheCalibratedSample) {
  PelvaneTest::LogCapture log;
  Level1cRun run(PelvaneSample::calibratedProduct());
  // Descending on purpose: the per-state data sets must follow this list, not the order of the
  // input.
  run.config.vecStates = {1, 0};
  run.openOutput();
  for (unsigned int s = 0; s <= 4; ++s) run.stage(s);
  const std::string temporaryName = run.product->getTemporaryOutputName();
  run.end();
  EXPECT_FALSE(PelvaneTest::fileExists(temporaryName));

  const ByteBuffer input = fileBytes(run.inputPath);
  const ByteBuffer output = fileBytes(run.config.strOutputFile);
  const ParsedFile f = parseLevel1c(output);

  // 25 level-1b descriptors and the seven of the level-1c file: data from 1944 + 32 x 280 = 10904 on, in the
  // order written: SUMMARY_QUALITY (2 x 182), GEOLOCATION (2 x 45), PPG_ETALON (139264), SUN_REFERENCE
  // (3 x 163942), SLIT_FUNCTION (8 x 11), STATES (2 x 1387), CAL_OPTIONS (400): 10904 + 634806 = 645710.
  EXPECT_EQ(645710u, output.size());
  // The total size in the header has to equal the real length, though the headers come first in
  // the file and the length is known only at the end.
  EXPECT_EQ(645710u, f.totSize);
  EXPECT_EQ(32u, f.numDsd);
  EXPECT_EQ(280u, f.dsdSize);
  EXPECT_EQ(697u + 32u * 280u, f.sphSize);
  // The seven data sets with bytes are counted here, not the 32 descriptors.
  EXPECT_EQ(7u, f.numDataSets);
  EXPECT_EQ("OMY_NLC_1C" + PADDED_PRODUCT_NAME.substr(10), f.product);
  EXPECT_EQ("Pelvane/3.2   ", f.softwareVersion);
  // SPH_DESCRIPTOR stays the level-1b text.
  EXPECT_EQ(pad("LEVEL 1B SAMPLE PRODUCT"), f.sphDescriptor);

  const std::string NOT_USED = "NOT USED" + std::string(54, ' ');
  const std::string BLANKS(62, ' ');
  // The sample's descriptor order: STATES first, so the offsets are not ascending in list order.
  const ExpectedDsd expected[] = {
      {"STATES", 'A', true, 642536, 2774, 2, 1387},
      {"CAL_OPTIONS", 'G', false, 645310, 400, 1, 400},
      {"NADIR_PMD", 'M', false, 0, 0, 0, 0},
      {"LIMB_PMD", 'M', false, 0, 0, 0, 0},
      {"OCCULTATION_PMD", 'M', false, 0, 0, 0, 0},
      {"NADIR_FRAC_POL", 'M', false, 0, 0, 0, 0},
      {"LIMB_FRAC_POL", 'M', false, 0, 0, 0, 0},
      {"OCCULTATION_FRAC_POL", 'M', false, 0, 0, 0, 0},
      {"GEOLOCATION", 'A', true, 11268, 90, 2, 45},
      {"SUMMARY_QUALITY", 'A', true, 10904, 364, 2, 182},
      {"INSTRUMENT_PARAMS", 'G', true, 0, 0, 0, 0},
      {"LEAKAGE_CONSTANT", 'G', true, 0, 0, 0, 0},
      {"LEAKAGE_VARIABLE", 'G', true, 0, 0, 0, 0},
      {"PPG_ETALON", 'G', true, 11358, 139264, 1, 139264},
      {"SPECTRAL_BASE", 'G', true, 0, 0, 0, 0},
      {"SPECTRAL_CALIBRATION", 'G', true, 0, 0, 0, 0},
      {"SUN_REFERENCE", 'G', true, 150622, 491826, 3, 163942},
      {"POL_SENS_NADIR", 'G', true, 0, 0, 0, 0},
      {"POL_SENS_LIMB", 'G', true, 0, 0, 0, 0},
      {"POL_SENS_OCC", 'G', true, 0, 0, 0, 0},
      {"RAD_SENS_NADIR", 'G', true, 0, 0, 0, 0},
      {"RAD_SENS_LIMB", 'G', true, 0, 0, 0, 0},
      {"RAD_SENS_OCC", 'G', true, 0, 0, 0, 0},
      {"ERRORS_ON_KEY_DATA", 'G', true, 0, 0, 0, 0},
      {"SLIT_FUNCTION", 'G', true, 642448, 88, 8, 11},
      {"SMALL_AP_SLIT_FUNCTION", 'G', true, 0, 0, 0, 0},
      {"NADIR", 'M', false, 0, 0, 0, 0},
      {"LIMB", 'M', false, 0, 0, 0, 0},
      {"OCCULTATION", 'M', false, 0, 0, 0, 0},
      {"MONITORING", 'M', false, 0, 0, 0, 0},
  };
  // The table has 30 rows and the two descriptors after it are examined separately. This has to be
  // fatal, because the loop and the lines after it index up to entry 30, and the blank descriptor
  // is read at a fixed place.
  ASSERT_EQ(32u, f.dsds.size());
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const ExpectedDsd& e = expected[i];
    SCOPED_TRACE(e.name);
    const ParsedDsd& d = f.dsds[i];
    EXPECT_EQ(pad(e.name), d.name);
    EXPECT_EQ(e.type, d.type);
    EXPECT_EQ(e.used ? BLANKS : NOT_USED, d.fileName);
    EXPECT_EQ(e.offset, d.offset);
    EXPECT_EQ(e.size, d.size);
    EXPECT_EQ(e.numDsr, d.numDsr);
    EXPECT_EQ(e.dsrSize, d.dsrSize);
  }
  // The reference keeps its file name and no data; the spare descriptor stays blank.
  EXPECT_EQ(pad("LEVEL_0_PRODUCT"), f.dsds[30].name);
  EXPECT_EQ('R', f.dsds[30].type);
  EXPECT_EQ("OMY_0_SAMPLE_LEVEL0_PRODUCT" + std::string(35, ' '), f.dsds[30].fileName);
  EXPECT_EQ(0u, f.dsds[30].size);
  // The last of the 32 descriptors covers bytes 10624 to 10903: 279 blanks and a line feed,
  // directly before the first data set.
  EXPECT_EQ(std::string(280, ' ').substr(0, 279) + "\n",
            std::string(output.begin() + 1944 + 31 * 280, output.begin() + 1944 + 32 * 280));
  // With the offsets out of list order, this looks at the file as a whole and takes its real
  // length as the end.
  expectTiling(f, output.size());

  // Copied data sets byte for byte: whole ones, and the per-state ones in the order of vecStates.
  for (const char* name : {"PPG_ETALON", "SUN_REFERENCE", "SLIT_FUNCTION"}) {
    SCOPED_TRACE(name);
    const PelvaneSample::DataSetPlace& place = run.layout.dataSet(name);
    const ParsedDsd* d = findDsd(f, name);
    // Fatal, since the pointer is dereferenced in the next comparison.
    ASSERT_NE(nullptr, d);
    EXPECT_TRUE(slice(input, place.offset, place.size) == slice(output, d->offset, d->size));
  }
  struct PerState {
    const char* name;
    std::uint64_t recordSize;
  };
  // With the states 1 and 0 selected, the first output record must equal input record 1 and the
  // second input record 0. For GEOLOCATION that means input bytes 45 to 89 come before bytes 0 to
  // 44.
  for (const PerState& p : {PerState{"STATES", 1387}, PerState{"GEOLOCATION", 45}, PerState{"SUMMARY_QUALITY", 182}}) {
    SCOPED_TRACE(p.name);
    const std::uint64_t source = run.layout.dataSet(p.name).offset;
    const ParsedDsd* d = findDsd(f, p.name);
    ASSERT_NE(nullptr, d);
    EXPECT_TRUE(slice(input, source + p.recordSize, p.recordSize) == slice(output, d->offset, p.recordSize));
    EXPECT_TRUE(slice(input, source, p.recordSize) == slice(output, d->offset + p.recordSize, p.recordSize));
  }
  // CAL_OPTIONS begins with the name of the level-1b product, unchanged, whereas the product name
  // in the main header has its first 10 characters replaced.
  EXPECT_EQ(PADDED_PRODUCT_NAME, std::string(output.begin() + 645310, output.begin() + 645310 + 62));
  EXPECT_EQ(0, log.count());
}

// With an empty state list the three per-state data sets keep their descriptors, but with size and
// offset 0. Four data sets with bytes remain: PPG_ETALON, SUN_REFERENCE, SLIT_FUNCTION and
// CAL_OPTIONS.
TEST(Level1cFile, NoStatesGiveEmptyPerStateDataSets) {
  Level1cRun run(PelvaneSample::calibratedProduct());
  run.openOutput();
  run.stage(4);
  run.end();
  const ByteBuffer output = fileBytes(run.config.strOutputFile);
  const ParsedFile f = parseLevel1c(output);
  for (const char* name : {"STATES", "GEOLOCATION", "SUMMARY_QUALITY"}) {
    SCOPED_TRACE(name);
    const ParsedDsd* d = findDsd(f, name);
    ASSERT_NE(nullptr, d);
    EXPECT_EQ(0u, d->size);
    EXPECT_EQ(0u, d->offset);
  }
  EXPECT_EQ(4u, f.numDataSets);
  expectTiling(f, output.size());
  EXPECT_EQ(output.size(), f.totSize);
}

// With m-factors in use the M_FACTOR_FILE reference names the m-factor file, and SUN_REFERENCE is encoded from
// the spectra in memory, D0 with its correction.
TEST(Level1cFile, MFactorsNameTheirFileAndCorrectTheSunReference) {
  PelvaneTest::LogCapture log;
  const std::string mFactorName = PelvaneSample::coveringMFactorFileName();
  const std::string mFactorPath = PelvaneTest::tempPath(mFactorName);
  PelvaneSample::writeProduct(PelvaneSample::mFactorProduct(PelvaneSample::MFactorKind::VALID, mFactorName),
                              mFactorPath);
  PelvaneSample::ProductDescription description = PelvaneSample::calibratedProduct();
  // The level-1b product already names an earlier m-factor file. The output has to name the one
  // really used, so this text must not come through.
  description.dataSets.insert(
      description.dataSets.end() - 1,
      PelvaneSample::DataSet{
          "M_FACTOR_FILE", 'R', PelvaneSample::Content::REFERENCE, 0, "OMY_MF1_AXPELV_EARLIER", {}, 0, 0});
  Level1cRun run(description, {}, mFactorPath);
  // Fatal, because without m-factors in use the spectra would not be corrected and the comparisons
  // below would have no meaning.
  ASSERT_TRUE(run.product->useMFactors(false));
  // Channel 1 only: D0's other channels and the spectra D2 and S0 stay as read.
  ASSERT_TRUE(run.product->applyMFactorsToSmr(0, {{0, true}}));
  run.openOutput();
  run.stage(4);
  run.end();

  const ByteBuffer input = fileBytes(run.inputPath);
  const ByteBuffer output = fileBytes(run.config.strOutputFile);
  const ParsedFile f = parseLevel1c(output);
  expectTiling(f, output.size());
  const ParsedDsd* reference = findDsd(f, "M_FACTOR_FILE");
  ASSERT_NE(nullptr, reference);
  EXPECT_EQ(mFactorName + std::string(62 - mFactorName.size(), ' '), reference->fileName);
  EXPECT_EQ(0u, reference->size);

  const ParsedDsd* sun = findDsd(f, "SUN_REFERENCE");
  ASSERT_NE(nullptr, sun);
  EXPECT_EQ(3u * 163942u, sun->size);
  EXPECT_EQ(3u, sun->numDsr);
  EXPECT_EQ(163942, sun->dsrSize);
  const std::uint64_t source = run.layout.dataSet("SUN_REFERENCE").offset;
  // The first record has to differ from the input, as a plain copy of the data set would lose the
  // correction. The other two records must be identical, which also shows that encoding them from
  // memory reproduces the bytes that were read.
  EXPECT_FALSE(slice(input, source, 163942) == slice(output, sun->offset, 163942));
  EXPECT_TRUE(slice(input, source + 163942, 2 * 163942) == slice(output, sun->offset + 163942, 2 * 163942));
}

// A product with PMD_PACKETS, selected with -ds, so that stage 2 copies a data set between the passes.
PelvaneSample::ProductDescription productWithPmdPackets() {
  // Three records of 10 bytes, all 0x5A, give 30 bytes that can be told from the records of the
  // passes by their value alone.
  PelvaneSample::ProductDescription d = PelvaneSample::calibratedProduct();
  PelvaneSample::DataSet packets{
      "PMD_PACKETS", 'A', PelvaneSample::Content::RECORDS, 0, "", ByteBuffer(30, 0x5A), 3, 10};
  d.dataSets.insert(d.dataSets.end() - 2, packets);
  return d;
}

// Tells which optional passes precede the main pass; their presence decides what lies in the file
// before the data set copied by stage 2.
struct PassOrder {
  const char* name;
  bool pmdPass;
  bool fracPolPass;
};

// Each pass writes with its own filler byte, so a descriptor with a wrong offset would point at
// bytes of another value.
TEST(Level1cFile, StageTwoLiesBetweenThePassesItFollows) {
  const PassOrder orders[] = {{"PMD pass only", true, false},
                              {"fractional polarisation pass only", false, true},
                              {"both passes", true, true},
                              {"main pass only", false, false}};
  for (const PassOrder& order : orders) {
    SCOPED_TRACE(order.name);
    Level1cRun run(productWithPmdPackets());
    // The selection takes the padded name. Without it stage 2 would have nothing to copy and the
    // order of stage 2 and the passes would not matter.
    run.config.dataSetSelection.setSelected(pad("PMD_PACKETS"), true);
    run.openOutput();
    run.stage(0);
    // Main's order: PMD pass and stage 1, fractional polarisation pass and stage 2, else stage 2 before the
    // main pass, main pass and stage 3, stage 4.
    if (order.pmdPass) {
      // 2 x 7 + 1 x 5 = 19 bytes for the PMD pass; LIMB_PMD stays empty, so a gap in the entries
      // is covered too.
      run.appendRecords(5, 2, 7, 0x11);
      run.appendRecords(7, 1, 5, 0x13);
      run.stage(1);
    }
    if (order.fracPolPass) {
      // 1 x 9 + 2 x 3 = 15 bytes for the fractional polarisation pass.
      run.appendRecords(8, 1, 9, 0x21);
      run.appendRecords(9, 2, 3, 0x22);
    }
    // In the orders without a PMD pass stage 1 has not run yet, and this call runs it first.
    run.stage(2);
    run.appendRecords(1, 3, 4, 0x31);
    run.appendRecords(4, 1, 6, 0x34);
    run.stage(3);
    run.stage(4);
    run.end();

    const ByteBuffer output = fileBytes(run.config.strOutputFile);
    const ParsedFile f = parseLevel1c(output);
    expectTiling(f, output.size());
    EXPECT_EQ(output.size(), f.totSize);
    // Each data set's bytes are the ones written for it.
    struct Content {
      const char* name;
      std::uint64_t size;
      std::uint64_t numDsr;
      unsigned char value;
      bool written;
    };
    const Content contents[] = {{"NADIR_PMD", 14, 2, 0x11, order.pmdPass},
                                {"OCCULTATION_PMD", 5, 1, 0x13, order.pmdPass},
                                {"NADIR_FRAC_POL", 9, 1, 0x21, order.fracPolPass},
                                {"LIMB_FRAC_POL", 6, 2, 0x22, order.fracPolPass},
                                {"PMD_PACKETS", 30, 3, 0x5A, true},
                                {"NADIR", 12, 3, 0x31, true},
                                {"MONITORING", 6, 1, 0x34, true}};
    for (const Content& c : contents) {
      SCOPED_TRACE(c.name);
      const ParsedDsd* d = findDsd(f, c.name);
      ASSERT_NE(nullptr, d);
      // A pass that did not run leaves its descriptor in the list, empty and marked as not used,
      // so there are no bytes to compare.
      if (!c.written) {
        EXPECT_EQ(0u, d->size);
        EXPECT_EQ("NOT USED" + std::string(54, ' '), d->fileName);
        continue;
      }
      EXPECT_EQ(c.size, d->size);
      EXPECT_EQ(c.numDsr, d->numDsr);
      EXPECT_TRUE(ByteBuffer(c.size, c.value) == slice(output, d->offset, d->size));
    }
    // PMD_PACKETS follows the records of the PMD and fractional polarisation passes.
    const std::uint64_t passBytes = (order.pmdPass ? 19 : 0) + (order.fracPolPass ? 15 : 0);
    // With both passes PMD_PACKETS starts 400 + 19 + 15 = 434 bytes after the start of
    // CAL_OPTIONS; with the main pass only, 400 bytes after it. NADIR then follows the 30 packet
    // bytes directly.
    EXPECT_EQ(findDsd(f, "CAL_OPTIONS")->offset + 400 + passBytes, findDsd(f, "PMD_PACKETS")->offset);
    EXPECT_EQ(findDsd(f, "PMD_PACKETS")->offset + 30, findDsd(f, "NADIR")->offset);
  }
}

// size bytes of the file at offset.
ByteBuffer bytesAt(const std::string& path, std::uint64_t offset, std::size_t size) {
  // Reads only the part asked for, so that a file of more than 4 GiB need not be held in memory. A
  // short read is recorded as a test failure and the bytes not read stay zero; the caller goes on
  // with a buffer of the expected size.
  std::ifstream in(path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(offset));
  ByteBuffer bytes(size, 0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
  if (static_cast<std::size_t>(in.gcount()) != size) ADD_FAILURE() << "short read at " << offset;
  return bytes;
}

// A level-1c file past 4 GiB: the first record of the PMD pass takes the file up to 2^32 - 6 bytes (a hole,
// counted as written), the records and the data set copied after it lie beyond 2^32. Offsets, sizes and
// TOT_SIZE go on in 64 bits, and TOT_SIZE is the file's length: the headers rewritten at the end are not
// counted again.
TEST(Level1cFile, OffsetsAndSizesPast4GiB) {
  PelvaneTest::LogCapture log;
  Level1cRun run(productWithPmdPackets());
  run.config.dataSetSelection.setSelected(pad("PMD_PACKETS"), true);
  const std::string path = PelvaneTest::tempPath("past-4gib.child");
  // The run takes ownership of this object in place of the file from createOutputFile. The plain
  // pointer is kept for appendHole and getSize and must not be used after run.end().
  PelvaneTest::SparseOutFile* sparse = new PelvaneTest::SparseOutFile(path, std::ios::binary);
  run.out.reset(sparse);
  run.stage(0);
  const std::uint64_t leadingEnd = sparse->getSize();
  // Chosen so that the file ends 6 bytes before 2^32. The 7-byte record appended next then crosses
  // the boundary and ends at 4294967297.
  const std::uint64_t hole = 4294967290u - leadingEnd;
  sparse->appendHole(hole);
  Generic::Level1bDSD& nadirPmd = run.mdsDsds[5];
  // The hole is entered as one record of NADIR_PMD. The record appended afterwards adds to it,
  // giving the size hole + 7 and the count 2 expected below.
  nadirPmd.setSize(hole);
  nadirPmd.setNumDsr(1);
  nadirPmd.setDsrSize(-1);
  run.appendRecords(5, 1, 7, 0x11);
  run.stage(1);
  run.appendRecords(9, 2, 3, 0x22);
  run.stage(2);
  run.appendRecords(1, 3, 4, 0x31);
  run.stage(3);
  run.stage(4);
  run.out->close();
  run.end();

  // 4294967290 + 7 (NADIR_PMD) + 6 (LIMB_FRAC_POL) + 30 (PMD_PACKETS) + 12 (NADIR).
  const std::uint64_t length = std::filesystem::file_size(path);
  EXPECT_EQ(4294967345u, length);
  // The headers and descriptors lie at the start, ending at byte 10904 in the plain sample, so the
  // first 65536 bytes are enough to parse. The real length is passed to expectTiling separately.
  const ParsedFile f = parseLevel1c(bytesAt(path, 0, 65536));
  expectTiling(f, length);
  EXPECT_EQ(4294967345u, f.totSize);
  EXPECT_EQ(leadingEnd, findDsd(f, "CAL_OPTIONS")->offset + 400);
  struct Content {
    const char* name;
    std::uint64_t offset;
    std::uint64_t size;
    std::uint64_t numDsr;
    std::size_t written;  // the last bytes, of one value; before them the hole
    unsigned char value;
  };
  // Each offset is the end of the data set before it: 4294967297 + 6 = 4294967303, + 30 =
  // 4294967333. Cut to 32 bits, the first would be 1.
  const Content contents[] = {{"NADIR_PMD", leadingEnd, hole + 7, 2, 7, 0x11},
                              {"LIMB_FRAC_POL", 4294967297u, 6, 2, 6, 0x22},
                              {"PMD_PACKETS", 4294967303u, 30, 3, 30, 0x5A},
                              {"NADIR", 4294967333u, 12, 3, 12, 0x31}};
  for (const Content& c : contents) {
    SCOPED_TRACE(c.name);
    const ParsedDsd* d = findDsd(f, c.name);
    ASSERT_NE(nullptr, d);
    EXPECT_EQ(c.offset, d->offset);
    EXPECT_EQ(c.size, d->size);
    EXPECT_EQ(c.numDsr, d->numDsr);
    // Only the last bytes are compared. For NADIR_PMD these are the 7 written ones, as reading the
    // hole would mean going through about 4 GiB.
    EXPECT_TRUE(ByteBuffer(c.written, c.value) == bytesAt(path, d->offset + d->size - c.written, c.written));
  }
  EXPECT_EQ(0, log.count());
  // The file was created by the test and not through the product, so ending the run does not
  // remove it.
  std::filesystem::remove(path);
}

// Records written before stage 2 copied its data sets cannot be described: the run fails at stage 4 and
// leaves no file.
TEST(Level1cFile, MainRecordsBeforeStageTwoAreRefused) {
  PelvaneTest::LogCapture log;
  Level1cRun run(productWithPmdPackets());
  run.config.dataSetSelection.setSelected(pad("PMD_PACKETS"), true);
  run.openOutput();
  run.stage(0);
  // A NADIR record written too early. Stage 3 then runs stages 1 and 2, which put PMD_PACKETS
  // behind it, although the descriptor order has PMD_PACKETS first. Offsets summed in descriptor
  // order would be wrong for both.
  run.appendRecords(1, 1, 4, 0x31);
  run.stage(3);
  PelvaneTest::expectThrown<Generic::GenericException>(
      [&] { run.stage(4); }, "Generic Exception caught in writeStage during \"PostProcessing\"");
  const std::vector<PelvaneTest::LogRecord> records = PelvaneTest::logRecords(log.text());
  ASSERT_EQ(1u, records.size());
  EXPECT_EQ(UNIT, records[0].subsystem);
  EXPECT_EQ(ERRNUM + "1690", records[0].errnum);
  // Only the start of the description is compared; what follows the colon is left open.
  EXPECT_EQ(0u, records[0].description.find("Level-1c data sets were not written in the order of the passes: "));
  const std::string finalName = run.config.strOutputFile;
  // Both names are fetched before the run ends, and neither file may exist afterwards: a refused
  // product must not be left under a final or a temporary name.
  const std::string temporaryName = run.product->getTemporaryOutputName();
  run.end();
  EXPECT_FALSE(PelvaneTest::fileExists(finalName));
  EXPECT_FALSE(PelvaneTest::fileExists(temporaryName));
}

// Stages 2 and 3 have nothing to copy under the default selection: records of every pass written before
// stage 4 runs the stages it still lacks lie where the descriptor order puts them.
TEST(Level1cFile, RecordsNeedNoStageBetweenThemWhenStagesCopyNothing) {
  Level1cRun run(PelvaneSample::calibratedProduct());
  run.openOutput();
  run.stage(0);
  run.appendRecords(6, 1, 7, 0x12);
  run.appendRecords(10, 2, 3, 0x23);
  run.appendRecords(2, 2, 4, 0x32);
  run.appendRecords(4, 1, 6, 0x34);
  // Runs stages 1, 2 and 3 first. They add no bytes, so the records stay directly behind the
  // leading data sets.
  run.stage(4);
  run.end();

  const ByteBuffer output = fileBytes(run.config.strOutputFile);
  const ParsedFile f = parseLevel1c(output);
  expectTiling(f, output.size());
  EXPECT_EQ(output.size(), f.totSize);
  struct Content {
    const char* name;
    std::uint64_t size;
    unsigned char value;
  };
  const Content contents[] = {
      {"LIMB_PMD", 7, 0x12}, {"OCCULTATION_FRAC_POL", 6, 0x23}, {"LIMB", 8, 0x32}, {"MONITORING", 6, 0x34}};
  for (const Content& c : contents) {
    SCOPED_TRACE(c.name);
    const ParsedDsd* d = findDsd(f, c.name);
    ASSERT_NE(nullptr, d);
    EXPECT_EQ(c.size, d->size);
    EXPECT_TRUE(ByteBuffer(c.size, c.value) == slice(output, d->offset, d->size));
  }
  // The records follow CAL_OPTIONS, the last data set of stage 0, in descriptor order.
  EXPECT_EQ(findDsd(f, "CAL_OPTIONS")->offset + 400, findDsd(f, "LIMB_PMD")->offset);
}

// A level-1b DSD_SIZE other than 280 gives an SPH_SIZE that does not describe the descriptors written: the
// final write stops after the headers, and the run leaves no file.
TEST(Level1cFile, ForeignDescriptorSizeFailsTheFinalHeaders) {
  PelvaneTest::LogCapture log;
  Level1cRun run(PelvaneSample::calibratedProduct());
  // Changed after reading, so the input is still parsed with its true size of 280. With 32
  // descriptors the SPH size becomes 697 + 32 x 300 = 10297, while the descriptors written need
  // 697 + 32 x 280 = 9657.
  run.product->productInformation.mph.dsdSize = 300;
  run.openOutput();
  run.stage(3);
  // Taken after stage 3, so that the difference below is what stage 4 alone wrote.
  const std::uint32_t before = run.out->getSize();
  PelvaneTest::expectThrown<Generic::GenericException>(
      [&] { run.stage(4); }, "Generic Exception caught in writeStage during \"PostProcessing\"");
  // MPH and SPH rewritten, the descriptors not.
  EXPECT_EQ(before + 1247u + 697u, run.out->getSize());
  const std::vector<PelvaneTest::LogRecord> records = PelvaneTest::logRecords(log.text());
  ASSERT_EQ(1u, records.size());
  EXPECT_EQ("src/tools/Pelvane/OmyrLevel1cProduct_1748: failed assertion `dwSphSize == (SPH_SIZE_ + "
            "m_vectorDsdNew.size() * Generic::DataSetDescriptor::DSD_SIZE__)'",
            records[0].description);
  const std::string finalName = run.config.strOutputFile;
  const std::string temporaryName = run.product->getTemporaryOutputName();
  run.end();
  EXPECT_FALSE(PelvaneTest::fileExists(finalName));
  EXPECT_FALSE(PelvaneTest::fileExists(temporaryName));
}

// A stage already done is not run again, either when called below a higher stage or when a higher
// stage finds it marked.
TEST(Level1cFile, StagesRunInOrderOnce) {
  Level1cRun run(PelvaneSample::calibratedProduct());
  run.openOutput();
  run.stage(3);
  // One call marks the stages below it as done as well; only stage 4 is left.
  EXPECT_EQ((std::vector<bool>{true, true, true, true, false}), run.config.vecStagesDone);
  // Stages 0 to 3 wrote headers, descriptors and the leading data sets once: 10904 + 400 (CAL_OPTIONS) +
  // 139264 + 491826 + 88 (PPG_ETALON, SUN_REFERENCE, SLIT_FUNCTION; no state selected).
  EXPECT_EQ(642482u, run.out->getSize());
  // Again: stage 3 alone, which has nothing to copy from this product.
  run.stage(3);
  EXPECT_EQ(642482u, run.out->getSize());
}

// Two kinds of run must write nothing and still mark their stages: a list run that has an output
// file, and a run whose output pointer is null.
TEST(Level1cFile, ListRunsAndRunsWithoutOutputOnlyMarkTheStages) {
  for (bool list : {true, false}) {
    SCOPED_TRACE(list ? "-list" : "no output file");
    Level1cRun run(PelvaneSample::calibratedProduct());
    run.config.vecFlags[ToolConfig::FLAG_LIST] = list;
    if (list) run.openOutput();
    run.stage(4);
    EXPECT_EQ(std::vector<bool>(5, true), run.config.vecStagesDone);
    if (list) {
      EXPECT_EQ(0u, run.out->getSize());
    }
    // No descriptor list is built either, so nothing in such a run may rely on it.
    EXPECT_TRUE(run.product->m_vectorDsdNew.empty());
    const std::string finalName = run.config.strOutputFile;
    const std::string temporaryName = run.product->getTemporaryOutputName();
    run.end();
    EXPECT_FALSE(PelvaneTest::fileExists(finalName));
    EXPECT_FALSE(PelvaneTest::fileExists(temporaryName));
  }
}

// The number is refused before any lower stage runs: no stage is marked and no byte is written.
TEST(Level1cFile, UnknownStageIsRefusedBeforeAnyStageRuns) {
  PelvaneTest::LogCapture log;
  Level1cRun run(PelvaneSample::calibratedProduct());
  run.openOutput();
  // Two errors are involved. The original one, "Unknown stage", is logged when it is caught; the
  // exception that reaches the caller is a new one wrapping it and is not in the log.
  const Generic::GenericException e = PelvaneTest::expectThrown<Generic::GenericException>(
      [&] { run.stage(5); }, "Generic Exception caught in writeStage during \"No Stage\"");
  EXPECT_EQ(UNIT, e.getSubsystem());
  EXPECT_EQ(ERRNUM + "1790", e.getErrNum());
  EXPECT_EQ(Generic::SEVERITY_ERROR, e.getSeverity());
  EXPECT_EQ("", e.getAction());
  EXPECT_EQ(std::vector<bool>(5, false), run.config.vecStagesDone);
  EXPECT_EQ(0u, run.out->getSize());
  const std::vector<PelvaneTest::LogRecord> expected = {{UNIT, ERRNUM + "1766", "ERROR",
                                                         "Unknown stage in writeStage detected.",
                                                         "Review code or report to developers."}};
  EXPECT_EQ(expected, PelvaneTest::logRecords(log.text()));
}

TEST(MyLevel1bProduct, UpdateMphSizesTheLevel1cFile) {
  ToolConfig config;
  MyLevel1bProduct product(&config, "");
  // Only the number of descriptors matters here; their content stays at the initial values.
  product.m_vectorDsdNew.resize(40);
  Generic::MainProductHeader mph;
  mph.productFileName = PADDED_PRODUCT_NAME;
  mph.dsdSize = 280;
  const std::string path = PelvaneTest::tempPath("written");
  Generic::OutFile out(path, std::ios::binary);
  // The total size is taken from the bytes written to the file, so any number will do as long as
  // the file really received it.
  out.write(ByteBuffer(1234, 0));
  product.updateMph(mph, out, 9);
  EXPECT_EQ(1234u, mph.totSize);
  // The new prefix has the same length as the 10 characters it replaces, so the name remains 62
  // characters long.
  EXPECT_EQ("OMY_NLC_1CIBRATED_SAMPLE" + std::string(38, ' '), mph.productFileName);
  EXPECT_EQ(40u, mph.numDsd);
  EXPECT_EQ(11897u, mph.sphSize);  // 40 x 280 + 697
  EXPECT_EQ("Pelvane/3.2   ", mph.softwareVersion);
  EXPECT_EQ(9u, mph.numDataSets);
}

TEST(MyLevel1bProduct, PrepareSphTakesTheRunsValues) {
  Level1cRun run(PelvaneSample::calibratedProduct());
  MyLevel1bProduct& product = *run.product;
  const Generic::Level1bSPH& l1b = product.productInformation.sph;
  // Set before the first call on purpose: without a calibration selected these counts must be
  // ignored and those of the level-1b product kept.
  run.config.nCalibratedStates = {3, 2, 1, 4};

  product.prepareSph();
  EXPECT_EQ(l1b.noOfNadirStates, product.m_objSphNew.noOfNadirStates);
  EXPECT_EQ(l1b.startTime, product.m_objSphNew.startTime);
  EXPECT_EQ(l1b.startLat, product.m_objSphNew.startLat);

  // One selected calibration is enough to make the counts of calibrated states replace the
  // level-1b ones. The count of NOPROC states has no calibrated value and stays.
  run.config.vecCalibrations[ToolConfig::CAL_LEAKAGE] = true;
  run.config.vecFlags[ToolConfig::FLAG_SENSING_RANGE_SET] = true;
  // Day 1525 counted from 1 January 2000 is 5 March 2004, and 25689 seconds are 7 h 8 min 9 s. The
  // last argument is in microseconds: 5 becomes .000005 in the stop time.
  run.config.dtStart = Generic::DateTime(1525, 25689, 250000);
  run.config.dtStop = Generic::DateTime(1525, 26169, 5);
  // Only the top left corner is set at this point, so the stop coordinates have to remain those of
  // the level-1b product.
  run.config.vecFlags[ToolConfig::FLAG_TOP_LEFT] = true;
  run.config.fTopLeftLat = 45.5f;
  run.config.fTopLeftLon = 10.25f;
  product.prepareSph();
  const Generic::Level1bSPH& sph = product.m_objSphNew;
  EXPECT_EQ(3, sph.noOfNadirStates);
  EXPECT_EQ(2, sph.noOfLimbStates);
  EXPECT_EQ(1, sph.noOfOccultationStates);
  EXPECT_EQ(4, sph.noOfMoniStates);
  EXPECT_EQ(l1b.noOfNoprocStates, sph.noOfNoprocStates);
  EXPECT_EQ("05-MAR-2004 07:08:09.250000", sph.startTime);
  EXPECT_EQ("05-MAR-2004 07:16:09.000005", sph.stopTime);
  EXPECT_EQ(45500000, sph.startLat);
  EXPECT_EQ(10250000, sph.startLong);
  EXPECT_EQ(l1b.stopLat, sph.stopLat);
  EXPECT_EQ(l1b.stopLong, sph.stopLong);
  EXPECT_EQ(l1b.descriptor, sph.descriptor);

  // -0.1 is -0.100000001490116... in single precision: truncated toward zero, -100000.
  run.config.vecFlags[ToolConfig::FLAG_BOTTOM_RIGHT] = true;
  run.config.fBottomRightLat = -0.1f;
  run.config.fBottomRightLon = 359.5f;
  product.prepareSph();
  EXPECT_EQ(-100000, product.m_objSphNew.stopLat);
  EXPECT_EQ(359500000, product.m_objSphNew.stopLong);

  // Beyond the 32-bit field: refused instead of an undefined conversion.
  run.config.fBottomRightLon = 3000.0f;
  const Generic::GenericException e = PelvaneTest::expectThrown<Generic::OutOfRangeException>(
      [&] { product.prepareSph(); }, "Corner coordinate beyond the SPH range of 10^-6 degree: 3000.000000");
  EXPECT_EQ(UNIT, e.getSubsystem());
  EXPECT_EQ(ERRNUM + "1580", e.getErrNum());
}

// writeSph on a product read from a file: the SPH text of m_objSphNew, whatever the caller's buffer held.
TEST(MyLevel1bProduct, WriteSphEncodesTheNewSph) {
  Level1cRun run(PelvaneSample::calibratedProduct());
  MyLevel1bProduct& product = *run.product;
  // Calls through a const reference, so the test also holds writeSph to not changing the product.
  const MyLevel1bProduct& constProduct = product;
  product.prepareSph();
  // Never written: both dark-state counts come out as +000, as the sample's level-1b SPH has them.
  product.m_objSphNew.noOfCompDarkStates = 7;
  product.m_objSphNew.noOfInCompDarkStates = 8;
  product.m_objSphNew.startLat = 45500000;
  ByteBuffer sph(697, 'x');
  constProduct.writeSph(&sph);
  // The sample builder's own SPH text, bytes 1247 to 1943 of the input, with the START_LAT line (32 bytes
  // from byte 199 of the SPH) changed.
  const ByteBuffer input = fileBytes(run.inputPath);
  // 697 bytes, from the end of the 1247-byte main header up to the first descriptor. After
  // prepareSph without options the new SPH equals the one read, so one changed line is all that
  // may differ.
  ByteBuffer expected(input.begin() + 1247, input.begin() + 1944);
  const std::string startLat = "START_LAT=+0045500000<10-6degN>\n";
  std::copy(startLat.begin(), startLat.end(), expected.begin() + 199);
  EXPECT_EQ(std::string(expected.begin(), expected.end()), std::string(sph.begin(), sph.end()));
}

// Two rules are covered: without the override the key data value decides and the limb flag is
// ignored; with it the flag decides and the key data value is ignored. A state of another category
// never uses the limb dark, whatever the switches say.
TEST(MyLevel1bProduct, LimbDarkFollowsTheDarkflagOverride) {
  Level1cRun run(PelvaneSample::calibratedProduct());
  ASSERT_TRUE(run.product->instrumentParam.do_use_limb_dark);  // 't' in the sample
  struct Case {
    const char* name;
    std::uint16_t stateIndex;  // 0: category 1, 1: category 2
    bool fromKeyData;
    bool override;
    bool limb;
    bool expected;
  };
  // Each override case gives the key data the opposite value of the expected result, so it fails
  // if the wrong source is used.
  const Case cases[] = {
      {"limb category, key data", 1, true, false, false, true},
      {"limb category, key data off", 1, false, false, true, false},
      {"override to GADS", 1, true, true, false, false},
      {"override to LIMB", 1, false, true, true, true},
      {"other category", 0, true, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    run.product->instrumentParam.do_use_limb_dark = c.fromKeyData;
    run.config.bDarkflagOverride = c.override;
    run.config.bDarkflagLimb = c.limb;
    Level1b::Level1bMonitoringState state;
    // Points into the product's own table, so the state must not be used after the run is ended.
    state.stateInfo = &run.product->state_summary[c.stateIndex];
    // Called through the base class, as the base code does it: the result depends on the tool's
    // version of the method really overriding it.
    const Level1b::Level1bProduct& base = *run.product;
    EXPECT_EQ(c.expected, base.useLimbDark(state));
  }
}

// Default switches, etalon and m-factors off: bits 15, 14, 7, 6, 5, 3, 2, 1.
constexpr std::uint32_t DEFAULT_WORD = 0xC0EE;
// The same with etalon (bit 4).
constexpr std::uint32_t ETALON_WORD = 0xC0FE;

// Reduces the captured log to the descriptions in their order, for tests where only the sequence
// of messages matters.
std::vector<std::string> descriptionsOf(const PelvaneTest::LogCapture& log) {
  std::vector<std::string> descriptions;
  for (const PelvaneTest::LogRecord& record : PelvaneTest::logRecords(log.text())) {
    descriptions.push_back(record.description);
  }
  return descriptions;
}

// A key holds the flag word in the upper 16 bits and the channel index, counted from 0, in the
// lower ones: channel 3 with the default switches has 0xC0EE0002.
std::vector<std::uint32_t> keysOf(const MyLevel1bProduct& product) {
  std::vector<std::uint32_t> keys;
  for (const auto& entry : product.calibrationInfos) keys.push_back(entry.first);
  return keys;
}

TEST(MyLevel1bProduct, PrepareStateCalibrationMakesAnEntryPerSelectedChannel) {
  Level1cRun run(PelvaneSample::calibratedProduct());
  MyLevel1bProduct& product = *run.product;
  product.readNadirMds(*run.in, 0);
  // The test takes ownership of the state that the product only points to. Entries refer to it as
  // well, so it has to live until releaseCalibrationInfos at the end.
  std::unique_ptr<Level1b::GenericLevel1bState> nadir(product.l1bNadirState);
  // Channels 1 and 3.
  product.channelMask = {true, false, true, false, false, false, false, false};
  product.prepareStateCalibration(0);
  EXPECT_EQ((std::vector<std::uint32_t>{DEFAULT_WORD << 16, DEFAULT_WORD << 16 | 2}), keysOf(product));
  for (const auto& entry : product.calibrationInfos) {
    EXPECT_EQ(nadir.get(), entry.second.state);
    EXPECT_FALSE(entry.second.flags->mFactors);  // no m-factor file
  }
  EXPECT_EQ((std::map<std::uint16_t, std::uint16_t>{{0, DEFAULT_WORD}, {2, DEFAULT_WORD}}), product.channelFlagWords);
  EXPECT_TRUE(product.getWavelength(product.getStateInfo(0).getOrbitPhase()) == product.currentWavelength);

  // A limb state of channels 3 and 2: channel 2 is new and gets its entry; the others keep theirs, reset.
  product.calibrationInfos.begin()->second.stepsDone["leakage"] = true;
  product.readLimbMds(*run.in, 1);
  std::unique_ptr<Level1b::GenericLevel1bState> limb(product.l1bLimbState);
  product.channelMask = {false, true, true, false, false, false, false, false};
  product.prepareStateCalibration(1);
  // The entry of channel 1 stays, although the limb state does not use that channel, and even it
  // is pointed at the new state. Entries are thus reused across states instead of being made anew.
  EXPECT_EQ((std::vector<std::uint32_t>{DEFAULT_WORD << 16, DEFAULT_WORD << 16 | 1, DEFAULT_WORD << 16 | 2}),
            keysOf(product));
  for (const auto& entry : product.calibrationInfos) {
    EXPECT_EQ(limb.get(), entry.second.state);
    EXPECT_EQ(10u, entry.second.stepsDone.size());
    for (const auto& step : entry.second.stepsDone) EXPECT_FALSE(step.second) << step.first;
  }
  product.releaseCalibrationInfos();
}

// The etalon bit appears in the flag word only if the calibration is selected, compat 2 is on and
// D0 has not been corrected with m-factors. Each of the last two conditions is broken once.
TEST(MyLevel1bProduct, EtalonSwitchNeedsCompatTwoAndAnUncorrectedD0) {
  struct Case {
    const char* name;
    bool compat2;
    bool d0Corrected;
    std::uint32_t word;
  };
  const Case cases[] = {{"compat 2", true, false, ETALON_WORD},
                        {"compat 2, D0 corrected", true, true, DEFAULT_WORD},
                        {"no compat 2", false, false, DEFAULT_WORD}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ToolConfig config;
    config.vecCalibrations[ToolConfig::CAL_ETALON] = true;
    // The switches are counted from 0, so index 1 is compat 2.
    config.vecCompat[1] = c.compat2;
    config.vecFlags[ToolConfig::FLAG_D0_MFACTOR_APPLIED] = c.d0Corrected;
    MyLevel1bProduct product(&config, "");
    // Channel 8 alone, which gives the single key index 7.
    product.channelMask = {false, false, false, false, false, false, false, true};
    // No STATES records: the entries are made, then the state lookup fails its assertion.
    PelvaneTest::expectAssertion(
        "src/classes/Level1b/L1Product/Level1bProductBase_318: failed assertion `_idx < state_summary.size()'",
        [&] { product.prepareStateCalibration(0); });
    // The keys can be compared although the call failed, because the entries were made before the
    // state lookup. With etalon the key is 0xC0FE0007, otherwise 0xC0EE0007.
    EXPECT_EQ((std::vector<std::uint32_t>{c.word << 16 | 7}), keysOf(product));
  }
}

// The type selects the state that a step works on: 1 is nadir, and 2 and 3 both take l1bLimbState,
// where readOccultationMds also puts its state.
TEST(MyLevel1bProduct, DispatchersPickTheCurrentStateOfTheType) {
  Level1cRun run(PelvaneSample::calibratedProduct());
  MyLevel1bProduct& product = *run.product;
  product.readNadirMds(*run.in, 0);
  std::unique_ptr<Level1b::GenericLevel1bState> nadir(product.l1bNadirState);
  product.prepareStateCalibration(0);
  PelvaneTest::LogCapture log(0);
  // Each step ends with its record of severity 0; other types do nothing.
  const std::string NEW_MEMORY_EFFECT = "Software version 6+ or Init version 4+ detected, applying new memory-effect";
  const std::string MEMORY_EFFECT = "Memory effect applied for current state.";
  // Types without a state of their own must be ignored silently, not asserted.
  for (int type : {0, 5, -1}) product.runMemoryEffect(type);
  EXPECT_EQ(0, log.count());
  product.runMemoryEffect(1);
  product.runPpgEtalon(1, false);
  EXPECT_EQ((std::vector<std::string>{NEW_MEMORY_EFFECT, MEMORY_EFFECT, "Etalon applied for current state."}),
            descriptionsOf(log));

  // Types 2 and 3 share l1bLimbState, which is not set.
  for (int type : {2, 3, 4}) {
    PelvaneTest::expectAssertion("src/tools/Pelvane/OmyrLevel1cProduct_2371: failed assertion `pState != 0'",
                                 [&] { product.runLeakage(type); });
  }
  product.readOccultationMds(*run.in, 2);
  std::unique_ptr<Level1b::GenericLevel1bState> occultation(product.l1bLimbState);
  product.prepareStateCalibration(2);
  log.clear();
  // After the occultation state is read and prepared, both types that share the pointer run the
  // step, each leaving the same two records.
  product.runMemoryEffect(3);
  product.runMemoryEffect(2);
  EXPECT_EQ((std::vector<std::string>{NEW_MEMORY_EFFECT, MEMORY_EFFECT, NEW_MEMORY_EFFECT, MEMORY_EFFECT}),
            descriptionsOf(log));

  // The later steps of the chain, in their order, on the nadir state: each ends with its own record.
  struct Step {
    const char* end;
    // A pointer to the member function lets one loop run the five steps that take only the type.
    // runPpgEtalon has a second argument and is called by itself above.
    void (MyLevel1bProduct::*run)(int);
  };
  const Step steps[] = {{"Straylight correction applied for current state.", &MyLevel1bProduct::runStraylight},
                        {"Errors calculated for current state.", &MyLevel1bProduct::runErrorCalculation},
                        {"Polarisation applied for current state.", &MyLevel1bProduct::runPolarisation},
                        {"Radiometric calibration applied for current state.", &MyLevel1bProduct::runRadiometric},
                        {"Radiometric PMD sun normalise applied for current state.",
                         &MyLevel1bProduct::runRadiometricPmd}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.end);
    log.clear();
    (product.*step.run)(0);
    EXPECT_EQ(0, log.count());
    (product.*step.run)(1);
    // Fatal, as back() on an empty list would be undefined. A step may write further records; only
    // its last one is fixed.
    ASSERT_LT(0, log.count());
    EXPECT_EQ(step.end, descriptionsOf(log).back());
  }
  product.releaseCalibrationInfos();
}

// ---------------------------------------------------------------------------------------------------------
// Bad level-1b products: refused with a clear message, and no file is left under the product's name.

// The sample with the descriptor of a per-state data set claiming fewer records than the 8 STATES records:
// DS_SIZE and NUM_DSR as given, written in their fields.
std::vector<PelvaneSample::Patch> fewerRecords(const std::string& name, const char* size, const char* numDsr) {
  // Works on the bytes of the unpatched sample to find the fields; the returned patches are
  // applied by the fixture to an identical product.
  const PelvaneSample::ProductDescription d = PelvaneSample::calibratedProduct();
  const ByteBuffer bytes = PelvaneSample::buildProduct(d);
  const std::string text(bytes.begin(), bytes.end());
  const std::uint64_t descriptor = PelvaneSample::layoutOf(d).dataSet(name).descriptorOffset;
  // The search starts at the descriptor of the named data set, because the same keywords occur in
  // each descriptor before it. The 8 skipped characters are the keyword with its equals sign. The
  // new values must have the full field width, such as 21 characters for DS_SIZE, or old digits
  // would remain behind them.
  return {PelvaneSample::Patch::text(text.find("DS_SIZE=", descriptor) + 8, size),
          PelvaneSample::Patch::text(text.find("NUM_DSR=", descriptor) + 8, numDsr)};
}

// The sample with a second GEOLOCATION descriptor, for the same data, after the first.
PelvaneSample::ProductDescription twoGeolocationDescriptors() {
  PelvaneSample::ProductDescription d = PelvaneSample::calibratedProduct();
  // The copied element lies in the vector being changed; insert by value handles that.
  d.dataSets.insert(d.dataSets.begin() + 2, d.dataSets[1]);
  return d;
}

// One way of spoiling the input together with the failure it must cause. The input is spoiled by
// the description, by patches or by truncation, depending on the case.
struct BadInput {
  const char* name;
  PelvaneSample::ProductDescription product;
  std::vector<PelvaneSample::Patch> patches;
  std::vector<std::uint32_t> states;
  // Takes SUMMARY_QUALITY out of the selection. It is written before GEOLOCATION, so without it
  // GEOLOCATION is the first per-state data set to be copied.
  bool withoutSummaryQuality;
  // Applied to the input after the product has read it: the writer reads the data sets again.
  std::uint64_t truncateAt;
  // The stage label in the message of the first wrapping exception, followed by the original
  // message and the number that completes its error number.
  const char* label;
  std::string description;
  int line;
};

TEST(Level1cFile, BadInputsLeaveNoFile) {
  const PelvaneSample::Layout layout = PelvaneSample::layoutOf(PelvaneSample::calibratedProduct());
  // The end of the 88 bytes of SLIT_FUNCTION. Cutting one byte earlier makes the read of this data
  // set fall short by a single byte.
  const std::uint64_t slitEnd = layout.dataSet("SLIT_FUNCTION").offset + 88;
  // Record indices start at 0, so an index equal to NUM_DSR is the first one refused: state 2 with
  // two records, and state 4 with four. In the first case state 0 is still accepted, which shows
  // that each selected state is examined by itself.
  const BadInput cases[] = {
      // SUMMARY_QUALITY claims 2 records of 182 bytes, one for each of the first two states.
      {"state beyond the SUMMARY_QUALITY records",
       PelvaneSample::calibratedProduct(),
       fewerRecords("SUMMARY_QUALITY", "+00000000000000000364", "+0000000002"),
       {0, 2},
       false,
       0,
       "PreProcessing",
       "State record outside level-1b data set SUMMARY_QUALITY: record 2, NUM_DSR 2, DSR_SIZE 182, DS_SIZE 364",
       1422},
      {"fewer GEOLOCATION than STATES records",
       PelvaneSample::calibratedProduct(),
       fewerRecords("GEOLOCATION", "+00000000000000000180", "+0000000004"),  // 4 x 45 bytes
       {0, 1, 2, 3, 4, 5, 6, 7},
       true,
       0,
       "PreProcessing",
       "State record outside level-1b data set GEOLOCATION: record 4, NUM_DSR 4, DSR_SIZE 45, DS_SIZE 180",
       1422},
      {"a data set named twice",
       twoGeolocationDescriptors(),
       {},
       {},
       false,
       0,
       "PreProcessing",
       "Data set named more than once in the level-1b descriptors: GEOLOCATION",
       1290},
      {"input truncated inside SLIT_FUNCTION",
       PelvaneSample::calibratedProduct(),
       {},
       {},
       false,
       slitEnd - 1,
       "PreProcessing",
       "Short read of level-1b data set SLIT_FUNCTION: 0 bytes at offset " +
           std::to_string(layout.dataSet("SLIT_FUNCTION").offset) + ", expected 88 (file size " +
           std::to_string(slitEnd - 1) + ")",
       1440},
  };
  for (const BadInput& c : cases) {
    SCOPED_TRACE(c.name);
    PelvaneTest::LogCapture log;
    Level1cRun run(c.product, c.patches);
    run.config.vecStates = c.states;
    if (c.withoutSummaryQuality) run.config.dataSetSelection.setSelected(pad("SUMMARY_QUALITY"), false);
    // The shortened copy gets its own name and replaces only the stream. The product keeps the
    // headers and calibration data from the complete file, so the failure comes from the writer's
    // own read.
    if (c.truncateAt != 0) {
      ByteBuffer bytes = fileBytes(run.inputPath);
      bytes.resize(c.truncateAt);
      PelvaneSample::writeBytes(run.inputPath + ".short", bytes);
      run.in.reset(new Generic::InFile(run.inputPath + ".short", std::ios::binary));
    }
    run.openOutput();
    PelvaneTest::expectThrown<Generic::GenericException>(
        [&] { run.stage(4); }, "Generic Exception caught in writeStage during \"Recursive Call\"");
    const std::vector<PelvaneTest::LogRecord> records = PelvaneTest::logRecords(log.text());
    // Stage 4 ran 3, 2, 1 and 0 in turn: the failure of stage 0, then its wrapping by each stage above it.
    ASSERT_EQ(5u, records.size());
    for (std::size_t i = 2; i < records.size(); ++i) {
      EXPECT_EQ("Generic Exception caught in writeStage during \"Recursive Call\"", records[i].description);
    }
    // The original error comes first and is the one that names the data set and tells the user
    // what to do; the wrappings after it have an empty action.
    EXPECT_EQ((PelvaneTest::LogRecord{UNIT, ERRNUM + std::to_string(c.line), "ERROR", c.description,
                                      "Check the level-1b product."}),
              records[0]);
    EXPECT_EQ(
        (PelvaneTest::LogRecord{UNIT, ERRNUM + "1790", "ERROR",
                                std::string("Generic Exception caught in writeStage during \"") + c.label + "\"", ""}),
        records[1]);
    const std::string finalName = run.config.strOutputFile;
    const std::string temporaryName = run.product->getTemporaryOutputName();
    // Stage 0 fails after the output has been opened, so a file may exist by now. Ending the run
    // has to remove it under both names.
    run.end();
    EXPECT_FALSE(PelvaneTest::fileExists(finalName));
    EXPECT_FALSE(PelvaneTest::fileExists(temporaryName));
  }
}

}  // namespace
