/*
 * Writes sample products to temporary files, reads them through readHeaders, readStateInfo and
 * readCalibrationData, and compares the product's members with the values that were placed in the
 * file. The headers must be read first, because readCalibrationData finds its data sets through
 * the descriptors. One sample sets single cells by byte offset and can be patched to provoke
 * failures; the other comes from the sample builder and fills its arrays with planes that are
 * checked cell by cell. Both fixtures clear the captured log just before the calibration read, so
 * messages counted afterwards stem from that step.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ios>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "SampleProduct/SampleProduct.h"
#include "classes/Generic/FileIO/InFile.h"
#include "classes/Generic/GenericException.h"
#include "classes/Level1b/L1Product/Level1bNadirState.h"
#include "classes/Level1b/L1Product/Level1bProduct.h"
#include "support/ExpectThrown.h"
#include "support/LogRecords.h"
#include "support/RecordBytes.h"
#include "support/TestFiles.h"

using Level1b::Level1bProduct;
using PelvaneSample::Patch;
using PelvaneTest::arrayCell;
using PelvaneTest::expectThrown;
using PelvaneTest::LogRecord;
using PelvaneTest::putDouble;
using PelvaneTest::putFloat;
using PelvaneTest::putText;
using PelvaneTest::putU16;
using PelvaneTest::putU8;

namespace {

// Errors are recognised by subsystem and error number. The two prefixes differ in revision and
// path, and a test appends the position of the throwing code, so the expected strings change with
// either.
const std::string PRODUCT = "Level1b.L1Product.Level1bProduct";
const std::string PRODUCT_ERRNUM = "$Revision: 8165 $_src/classes/Level1b/L1Product/Level1bProduct_";
const std::string AUX = "Level1b.L1Product.Level1bProductAux";
const std::string AUX_ERRNUM = "$Revision: 8100 $_src/classes/Level1b/L1Product/Level1bProductAux_";

// Offsets of descriptor fields: the file name after the name and type lines; "+" and 20 digits, "+" and 10
// digits, sign and 10 digits for the numbers.
constexpr std::uint64_t FILENAME_VALUE = 59;
// Relative to the start of the descriptor. A patch overwrites the value in place, so the new text
// must have the same width, such as the 11 characters of "+0000065536"; otherwise the fields
// behind it would be damaged.
constexpr std::uint64_t NUM_DSR_VALUE = 207;
constexpr std::uint64_t DSR_SIZE_VALUE = 228;

// Messages quote the data set name with its blanks. The name may have at most 28 characters,
// because the unsigned difference would wrap around for a longer one.
std::string padded(const std::string& name) { return name + std::string(28 - name.size(), ' '); }

// The record count and size go into the descriptor as given and are not derived from the bytes.
// The caller has to keep numDsr x dsrSize equal to the length of bytes for a consistent product.
PelvaneSample::DataSet records(const std::string& name, char kind, const ByteBuffer& bytes, std::uint32_t numDsr,
                               std::int32_t dsrSize) {
  return {name, kind, PelvaneSample::Content::RECORDS, 0, "", bytes, numDsr, dsrSize};
}

typedef std::vector<std::pair<float, float>> AnglePairs;  // (ESM, ASM) per record, in data set order

// Limb or occultation records of the given size; the first cell of the first array holds 10 ESM + ASM.
ByteBuffer limbRecords(const AnglePairs& angles, std::size_t size) {
  // The size chooses the record type: 65544 bytes for polarisation, 32776 for radiance. Both begin
  // with the two angles, so the first array cell is at offset 8 in either case. The pair (2, 7)
  // puts 27 there, and the other cells stay zero.
  ByteBuffer bytes(angles.size() * size, 0);
  for (std::size_t r = 0; r < angles.size(); ++r) {
    putFloat(bytes, size * r, angles[r].first);
    putFloat(bytes, size * r + 4, angles[r].second);
    putFloat(bytes, size * r + 8, 10 * angles[r].first + angles[r].second);
  }
  return bytes;
}

// The seven-state sample with every data set that readCalibrationData reads, each carrying values placed
// here by offset, and two it passes over (CAL_OPTIONS, _M_FACTOR_PL).
PelvaneSample::ProductDescription keyDataProduct() {
  PelvaneSample::ProductDescription d = PelvaneSample::sevenStateProduct();
  std::vector<PelvaneSample::DataSet> sets;

  // The fields lie packed, without alignment: eight floats at 13, eight at 45, a 16-bit value at
  // 77, fifteen floats at 79, three characters at 139 and fifteen 16-bit values at 142. Only
  // record 1 is given values, so a reader that used the wrong record stride would find zeros or
  // shifted bytes.
  ByteBuffer quality(2 * 182, 0);
  putFloat(quality, 182 + 13, 0.5f);        // record 1 channelValuesA[0]
  putFloat(quality, 182 + 45 + 28, -1.5f);  // record 1 channelValuesB[7]
  putU16(quality, 182 + 77, 0xBEEF);        // record 1 shortValue
  putFloat(quality, 182 + 79 + 56, 2.5f);   // record 1 values[14]
  putText(quality, 182 + 139, "xyz");       // record 1 flags A, B, C
  putU16(quality, 182 + 142 + 28, 65535);   // record 1 shortValues[14]
  sets.push_back(records("SUMMARY_QUALITY", 'A', quality, 2, 182));

  // The last write goes to byte 381, the final byte of the 382-byte record. Reading it back
  // correctly shows that no field before it was given the wrong width.
  ByteBuffer instrument(382, 0);
  putText(instrument, 64, "LIMB");  // variableLeakageMode[0]
  putFloat(instrument, 152, 3.0f);  // noiseDivisor[2]
  putText(instrument, 279, "t");    // do_use_limb_dark
  putU8(instrument, 381, 1);        // sunReferenceIndex[7]
  sets.push_back(records("INSTRUMENT_PARAMS", 'G', instrument, 1, 382));

  // The noise array starts at 131184 and takes 32768 bytes, which is exactly the record length of
  // 163952. Its last cell is therefore also the last value of the record.
  ByteBuffer leakageConstant(163952, 0);
  putFloat(leakageConstant, arrayCell(0, 0, 0), 1.25f);         // darkOffset
  putFloat(leakageConstant, arrayCell(131184, 7, 1023), 9.5f);  // noise, the last cell
  sets.push_back(records("LEAKAGE_CONSTANT", 'G', leakageConstant, 1, 163952));

  // The phases fall from 0.5 to 0.25 on purpose. The list must keep the file order, while a lookup
  // by phase 0.25 has to find record 1.
  ByteBuffer leakageVariable(2 * 90228, 0);
  putFloat(leakageVariable, 0, 0.5f);
  putFloat(leakageVariable, 90228, 0.25f);
  putFloat(leakageVariable, arrayCell(90228 + 24620, 7, 1023), 6.5f);  // record 1 strayLeakage
  sets.push_back(records("LEAKAGE_VARIABLE", 'G', leakageVariable, 2, 90228));

  // Four float arrays take 4 x 32768 = 131072 bytes, and one flag byte for each of the 8 x 1024
  // pixels follows. The flag of the second channel's first pixel is thus 1024 bytes into that
  // block.
  ByteBuffer ppg(139264, 0);
  putFloat(ppg, arrayCell(0, 0, 0), 1.5f);  // ppgFactor
  putU8(ppg, 131072 + 1024, 2);             // pixel flag of channel 2, pixel 0
  sets.push_back(records("PPG_ETALON", 'G', ppg, 1, 139264));

  ByteBuffer base(32768, 0);
  putFloat(base, arrayCell(0, 7, 1023), 1000.5f);
  sets.push_back(records("SPECTRAL_BASE", 'G', base, 1, 32768));

  // The coefficients are doubles that directly follow the 4-byte phase, so they are not aligned to
  // 8 bytes. The last calibration error sits at 368 and ends the record at 372.
  ByteBuffer spectral(2 * 372, 0);
  putFloat(spectral, 372, 0.75f);         // record 1 orbitPhase
  putDouble(spectral, 372 + 4, 240.0);    // record 1 channel 1 constant
  putDouble(spectral, 372 + 12, 0.5);     // record 1 channel 1 linear coefficient
  putFloat(spectral, 372 + 368, 0.125f);  // record 1 calibrationError[7]
  sets.push_back(records("SPECTRAL_CALIBRATION", 'G', spectral, 2, 372));

  // A record starts with a two-character identifier, which shifts the arrays to odd multiples of
  // two: the wavelengths begin at 2 and the mean spectrum at 2 + 32768 = 32770. The seventh mean
  // PMD value lies 6 x 4 = 24 bytes into its list.
  ByteBuffer sun(2 * 163942, 0);
  putText(sun, 0, "D0");
  putText(sun, 163942, "D2");
  putFloat(sun, arrayCell(32770, 0, 0), 2000.0f);       // spectrum 0 meanSunSpectrum
  putFloat(sun, 163854 + 24, 16.0f);                    // spectrum 0 meanPmd[6]
  putFloat(sun, arrayCell(163942 + 2, 3, 0), 428.75f);  // spectrum 1 wavelength
  sets.push_back(records("SUN_REFERENCE", 'G', sun, 2, 163942));

  ByteBuffer polNadir(3 * 65540, 0);
  // Not sorted, so the reader has to rearrange the records. The first mu2 cell holds a tenth of
  // its angle, which keeps value and angle traceable to the same record after sorting.
  const float polAngles[] = {30, 10, 20};
  for (int r = 0; r < 3; ++r) {
    putFloat(polNadir, 65540 * r, polAngles[r]);
    putFloat(polNadir, 65540 * r + 4, polAngles[r] / 10);  // mu2 first cell
  }
  sets.push_back(records("POL_SENS_NADIR", 'G', polNadir, 3, 65540));
  // ESM fastest in the limb data set, ASM fastest in the occultation data set; neither sorted.
  sets.push_back(records("POL_SENS_LIMB", 'G', limbRecords({{2, 7}, {1, 7}, {2, 5}, {1, 5}}, 65544), 4, 65544));
  sets.push_back(records("POL_SENS_OCC", 'G', limbRecords({{2, 7}, {2, 5}, {1, 7}, {1, 5}}, 65544), 4, 65544));

  // The two angles come in descending order, and the marked cell repeats the angle of its record.
  // After sorting, slot 0 must show -5 in both places.
  ByteBuffer radNadir(2 * 32772, 0);
  putFloat(radNadir, 0, 5.0f);
  putFloat(radNadir, arrayCell(4, 4, 4), 5.0f);
  putFloat(radNadir, 32772, -5.0f);
  putFloat(radNadir, arrayCell(32772 + 4, 4, 4), -5.0f);
  sets.push_back(records("RAD_SENS_NADIR", 'G', radNadir, 2, 32772));
  sets.push_back(records("RAD_SENS_LIMB", 'G', limbRecords({{4, 1}, {3, 1}, {4, 2}, {3, 2}}, 32776), 4, 32776));
  sets.push_back(records("RAD_SENS_OCC", 'G', limbRecords({{4, 2}, {4, 1}, {3, 2}, {3, 1}}, 32776), 4, 32776));

  // Nine arrays of 32768 bytes make up the 294912-byte record. The cell set here is the last one
  // of the ninth array, at the very end of the record.
  ByteBuffer errors(294912, 0);
  putFloat(errors, arrayCell(8 * 32768, 7, 1023), 8.5f);
  sets.push_back(records("ERRORS_ON_KEY_DATA", 'G', errors, 1, 294912));

  // A record has 11 bytes: a 16-bit pixel number, one type byte and two floats. The odd length
  // leaves record 1 unaligned. The largest number, 8191, is 8 x 1024 - 1.
  ByteBuffer slit(3 * 11, 0);
  const std::uint16_t pixels[] = {1030, 0, 8191};
  for (int r = 0; r < 3; ++r) {
    putU16(slit, 11 * r, pixels[r]);
    putU8(slit, 11 * r + 2, static_cast<std::uint8_t>(r + 1));
    putFloat(slit, 11 * r + 3, 0.5f * r);
    putFloat(slit, 11 * r + 7, 1.5f);
  }
  sets.push_back(records("SLIT_FUNCTION", 'G', slit, 3, 11));
  ByteBuffer smallSlit(11, 0);
  putU16(smallSlit, 0, 5);
  sets.push_back(records("SMALL_AP_SLIT_FUNCTION", 'G', smallSlit, 1, 11));

  sets.push_back(records("CAL_OPTIONS", 'G', ByteBuffer(10, 0xFF), 1, 10));
  const std::string text = "_M_FACTOR_PL=1 2 3";
  sets.push_back(
      records("_M_FACTOR_PL", 'G', ByteBuffer(text.begin(), text.end()), 1, static_cast<std::int32_t>(text.size())));

  // The sets keep the order in which they were collected. The failure test depends on it: when
  // POL_SENS_LIMB is refused, SUN_REFERENCE must already have been read.
  d.dataSets.insert(d.dataSets.end() - 1, sets.begin(), sets.end());  // before the spare descriptor
  return d;
}

// The key-data sample on disk, opened as the tool opens it.
class Level1bProductKeyDataTest : public ::testing::Test {
 protected:
  // The layout is computed once, from the unchanged description. A test that edits the description
  // afterwards cannot rely on the stored offsets if the edit moves data sets.
  Level1bProductKeyDataTest() : description(keyDataProduct()), layout(PelvaneSample::layoutOf(description)) {}

  // Builds the file anew from the current description, applies the patches and reads what
  // readCalibrationData depends on. The product is kept between calls, so a second open followed
  // by a read shows how existing members are treated. Leaving out the states avoids the earlier
  // size checks that some patches would trip.
  void open(const std::vector<Patch>& patches = {}, bool withStates = true) {
    const std::string path = PelvaneTest::tempPath("product");
    PelvaneSample::writeBytes(path, PelvaneSample::applyPatches(PelvaneSample::buildProduct(description), patches));
    file.reset(new Generic::InFile(path, std::ios::binary));
    product.readHeaders(*file);
    if (withStates) product.readStateInfo(*file);
    log.clear();
  }

  std::uint64_t descriptor(const std::string& name) const { return layout.dataSet(name).descriptorOffset; }

  // Members are built in declaration order. The log comes first so that it also captures what the
  // product's constructor might write, and the description must stand before the layout that is
  // computed from it.
  PelvaneTest::LogCapture log{1};
  PelvaneSample::ProductDescription description;
  PelvaneSample::Layout layout;
  Level1bProduct product;
  std::unique_ptr<Generic::InFile> file;
};

}  // namespace

// A new product selects all 64 clusters and 8 channels, and its lists are empty. Loading of
// m-factors starts enabled; readCalibrationData turns it off, so this state holds just until the
// first calibration read.
TEST_F(Level1bProductKeyDataTest, ConstructionGivesDefaultsAndEverySelection) {
  EXPECT_EQ(std::vector<bool>(64, true), product.clusterMask);
  EXPECT_EQ(std::vector<bool>(8, true), product.channelMask);
  EXPECT_EQ(8u, product.currentWavelength.getNoOfChannels());
  EXPECT_EQ("", product.mFactorFileName);
  EXPECT_FALSE(product.mFactorsValid);
  EXPECT_TRUE(product.mFactorsEnabled);
  EXPECT_TRUE(product.mFactorsCal.empty());
  EXPECT_FALSE(product.writeRetrievalFiles);
  EXPECT_TRUE(product.calibrationInfos.empty());
  EXPECT_TRUE(product.sunReferenceSpectra.empty());
  EXPECT_EQ(8u, product.spectralBase.baseWavelength.getNoOfChannels());
  EXPECT_EQ(nullptr, product.l1bNadirState);
  EXPECT_EQ(0, log.count());
}

TEST_F(Level1bProductKeyDataTest, FillsEveryMemberFromItsDataSet) {
  open();
  product.readCalibrationData(*file);
  EXPECT_EQ(0, log.count());
  EXPECT_FALSE(product.mFactorsEnabled);

  ASSERT_EQ(2u, product.qualitySummaries.size());
  const Level1b::QualitySummary& quality = product.qualitySummaries[1];
  EXPECT_EQ(0.5, quality.channelValuesA[0]);
  EXPECT_EQ(-1.5, quality.channelValuesB[7]);
  EXPECT_EQ(0xBEEF, quality.shortValue);
  EXPECT_EQ(2.5, quality.values[14]);
  EXPECT_EQ('x', quality.flagA);
  EXPECT_EQ('z', quality.flagC);
  EXPECT_EQ(65535, quality.shortValues[14]);
  // The corners were filled by open, not by the calibration read, with one entry for each of the
  // seven states.
  EXPECT_EQ(7u, product.groundCorners.size());

  EXPECT_EQ("LIMB", product.getInstrumentParam().variableLeakageMode[0]);
  EXPECT_EQ(3.0, product.instrumentParam.noiseDivisor[2]);
  EXPECT_TRUE(product.instrumentParam.do_use_limb_dark);
  EXPECT_EQ(1, product.instrumentParam.sunReferenceIndex[7]);

  EXPECT_EQ(1.25, product.leakageCurrent.darkOffset[0][0]);
  EXPECT_EQ(9.5, product.leakageCurrent.noise[7][1023]);
  ASSERT_EQ(2u, product.leakageCurrent.variable.size());
  EXPECT_EQ(0.5, product.leakageCurrent.variable[0].orbitPhase);
  // The lookup by phase has to return the second record, the one with phase 0.25. Only that record
  // has 6.5 in its last stray leakage cell.
  EXPECT_EQ(6.5, product.leakageCurrent.getVariable(0.25).strayLeakage[7][1023]);

  EXPECT_EQ(1.5, product.ppgEtalon.ppgFactor[0][0]);
  // Indices count from zero here, so the flag written for channel 2, pixel 0 is found at (1, 0).
  EXPECT_EQ(2, product.ppgEtalon.pixelFlags(1, 0));
  EXPECT_EQ(1000.5, product.spectralBase.baseWavelength[7][1023]);
  ASSERT_EQ(2u, product.spectralCalibrations.size());
  EXPECT_EQ(0.75, product.spectralCalibrations[1].orbitPhase);
  EXPECT_EQ(0.125, product.spectralCalibrations[1].getCalibrationError(7));
  // The higher coefficients are zero bytes in the sample, so the grid is linear: at the last pixel
  // 240 + 0.5 x 1023 = 751.5.
  EXPECT_EQ(240.0 + 0.5 * 1023, product.spectralCalibrations[1].computeWavelengthGrid()[0][1023]);

  ASSERT_EQ(2u, product.sunReferenceSpectra.size());
  EXPECT_EQ("D0", product.sunReferenceSpectra[0].spectrumId);
  EXPECT_EQ("D2", product.sunReferenceSpectra[1].spectrumId);
  EXPECT_EQ(2000.0, product.sunReferenceSpectra[0].meanSunSpectrum[0][0]);
  EXPECT_EQ(16.0, product.sunReferenceSpectra[0].getMeanPmd(6));
  EXPECT_EQ(428.75, product.sunReferenceSpectra[1].wavelength[3][0]);

  EXPECT_EQ(8.5, product.keyDataErrors.errorArrays[8][7][1023]);
  ASSERT_EQ(3u, product.slitFunctionParams.size());
  EXPECT_EQ(1030, product.slitFunctionParams[0].pixelId);
  EXPECT_EQ(3, product.slitFunctionParams[2].type);
  EXPECT_EQ(1.0, product.slitFunctionParams[2].parameter1);
  EXPECT_EQ(1.5, product.slitFunctionParams[1].parameter2);
  ASSERT_EQ(1u, product.smallApertureSlitFunctionParams.size());
  EXPECT_EQ(5, product.smallApertureSlitFunctionParams[0].pixelId);
}

TEST_F(Level1bProductKeyDataTest, SensitivityTablesFollowAscendingAngles) {
  open();
  product.readCalibrationData(*file);
  // POL_SENS_NADIR angles 30, 10, 20 in file order.
  EXPECT_EQ((std::vector<double>{10, 20, 30}), product.polSensNadirGrid.esmAngles);
  EXPECT_EQ((std::vector<std::uint32_t>{1, 2, 0}), product.polSensNadirGrid.esmOrder);
  ASSERT_EQ(3u, product.polSensNadir.size());
  for (std::size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(10.0 * (k + 1), product.polSensNadir[k].esmAngle);
    EXPECT_EQ(1.0 + k, product.polSensNadir[k].mu2[0][0]);
  }
  EXPECT_EQ((std::vector<double>{-5, 5}), product.radSensNadirGrid.esmAngles);
  EXPECT_EQ(-5.0, product.radSensNadir[0].sensitivity[4][4]);

  struct Case {
    const char* name;
    const Level1b::EsmAsmAngleGrid* grid;
    bool esmFastest;
    std::vector<double> esm;
    std::vector<double> asmAngles;
    // The four tables have two record types and different array names; this function hides that
    // from the loop. The lookups use at(), so a table that is too small throws instead of being
    // read past its end.
    std::function<double(std::size_t, std::size_t)> slotValue;  // first cell of the first array of slot [p][q]
  };
  const Case cases[] = {
      {"POL_SENS_LIMB",
       &product.polSensLimbGrid,
       true,
       {1, 2},
       {5, 7},
       [this](std::size_t p, std::size_t q) { return product.polSensLimb.at(p).at(q).mu2[0][0]; }},
      {"POL_SENS_OCC",
       &product.polSensOccultationGrid,
       false,
       {1, 2},
       {5, 7},
       [this](std::size_t p, std::size_t q) { return product.polSensOccultation.at(p).at(q).mu2[0][0]; }},
      {"RAD_SENS_LIMB",
       &product.radSensLimbGrid,
       true,
       {3, 4},
       {1, 2},
       [this](std::size_t p, std::size_t q) { return product.radSensLimb.at(p).at(q).sensitivity[0][0]; }},
      {"RAD_SENS_OCC",
       &product.radSensOccultationGrid,
       false,
       {3, 4},
       {1, 2},
       [this](std::size_t p, std::size_t q) { return product.radSensOccultation.at(p).at(q).sensitivity[0][0]; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.esmFastest, c.grid->esmFastest);
    EXPECT_EQ(c.esm, c.grid->esmAngles);
    EXPECT_EQ(c.asmAngles, c.grid->asmAngles);
    for (std::size_t p = 0; p < 2; ++p) {
      // The slot value has to agree with the sorted angles whatever the fast axis was. For
      // POL_SENS_LIMB, slot [0][1] belongs to ESM 1 and ASM 7 and must hold 17.
      for (std::size_t q = 0; q < 2; ++q) EXPECT_EQ(10 * c.esm[p] + c.asmAngles[q], c.slotValue(p, q));
    }
  }
}

TEST_F(Level1bProductKeyDataTest, InterpolatesOnTheProductsTablesInTheSelectedChannels) {
  open();
  product.readCalibrationData(*file);
  // One selected channel is enough to tell whether the mask is respected: channel index 0 must
  // receive the result, and the mark in index 1 has to survive.
  product.channelMask.assign(8, false);
  product.channelMask[0] = true;
  Generic::ChannelVector<double> mu2(8);
  Generic::ChannelVector<double> mu3(8);
  mu2[1][0] = -1.0;
  // ESM 1.5, ASM 6 on the plane 10 ESM + ASM: 21.
  product.interpolateKeyData(mu2, mu3, 1.5, 6.0, product.polSensNadir, product.polSensLimb, product.polSensLimbGrid,
                             &product.polSensLimbGrid, 1);
  EXPECT_EQ(21.0, mu2[0][0]);
  EXPECT_EQ(-1.0, mu2[1][0]);
  // ESM 15 between the nadir slots 10 and 20 with mu2 1 and 2.
  product.interpolateKeyData(mu2, mu3, 15.0, 0.0, product.polSensNadir, product.polSensLimb, product.polSensNadirGrid,
                             nullptr, 1);
  EXPECT_EQ(1.5, mu2[0][0]);
}

TEST_F(Level1bProductKeyDataTest, UnusedSpareAndUnknownDescriptorsArePassedOver) {
  // The text is 8 + 54 = 62 characters long, so it replaces the file name value without moving the
  // fields behind it. The records themselves stay in the file, and just the descriptor marks them
  // as not to be read.
  open({Patch::text(descriptor("SUN_REFERENCE") + FILENAME_VALUE, "NOT USED" + std::string(54, ' '))});
  product.readCalibrationData(*file);
  EXPECT_EQ(0, log.count());
  EXPECT_TRUE(product.sunReferenceSpectra.empty());
  // SLIT_FUNCTION comes after the skipped data set, so its three records show that the reading
  // went on.
  EXPECT_EQ(3u, product.slitFunctionParams.size());
}

// The same product reads two files in a row. Its lists must be replaced, not extended: three slit
// records become none, and two sun spectra become one.
TEST_F(Level1bProductKeyDataTest, ASecondReadRefillsTheListsAndNoRecordsEmptyThem) {
  open();
  product.readCalibrationData(*file);
  ASSERT_EQ(3u, product.slitFunctionParams.size());
  ASSERT_EQ(2u, product.sunReferenceSpectra.size());
  for (PelvaneSample::DataSet& set : description.dataSets) {
    if (set.name == "SLIT_FUNCTION") {
      // Bytes and record count are changed together because the descriptor takes them from
      // separate fields. Clearing the bytes alone would announce three records in an empty data
      // set.
      set.records.clear();
      set.numDsr = 0;
    } else if (set.name == "SUN_REFERENCE") {
      // Cutting the buffer to 163942 bytes, one record length, keeps the first record unchanged,
      // including the 2000 in its mean spectrum.
      set.records.resize(163942);  // spectrum "D0" alone
      set.numDsr = 1;
    }
  }
  open();
  product.readCalibrationData(*file);
  EXPECT_TRUE(product.slitFunctionParams.empty());
  ASSERT_EQ(1u, product.sunReferenceSpectra.size());
  EXPECT_EQ("D0", product.sunReferenceSpectra[0].spectrumId);
  EXPECT_EQ(2000.0, product.sunReferenceSpectra[0].meanSunSpectrum[0][0]);
}

// The headers are never read, so the product knows no descriptors and the ten zero bytes of the
// file are of no interest. The call must still end m-factor loading, after which useMFactors
// returns false even for the argument true.
TEST(Level1bProductKeyData, NoDescriptorsReadsNothingButEndsMFactorLoading) {
  PelvaneTest::LogCapture log(1);
  const std::string path = PelvaneTest::tempPath("product");
  PelvaneSample::writeBytes(path, PelvaneSample::Bytes(10, 0));
  Generic::InFile file(path, std::ios::binary);
  Level1bProduct product;
  product.readCalibrationData(file);
  EXPECT_FALSE(product.mFactorsEnabled);
  EXPECT_FALSE(product.useMFactors(true));
  EXPECT_EQ(0, log.count());
}

// A failure shows up twice: the original cause goes to the log, and the caller gets a new
// exception that names the data set. The thrown one has the same subsystem, number and severity in
// all cases; what went wrong can be told from the log alone.
TEST_F(Level1bProductKeyDataTest, FailingDataSetsAreLoggedAndReportedByName) {
  const std::uint64_t radOcc = layout.dataSet("RAD_SENS_OCC").offset;
  struct Case {
    const char* name;
    std::vector<Patch> patches;
    bool withStates;  // the STATES reader checks the sizes first; without it the data set reader meets them
    const char* enumerator;
    LogRecord cause;
  };
  // The numbers sit just beyond what is accepted. 65536 is one more than a 16-bit count holds,
  // 32771 and 181 are one byte below the record sizes, and three records of 372 bytes need 1116
  // where the data set has 744. INSTRUMENT_PARAMS takes a single record, so two already count as
  // invalid. The truncated RAD_SENS_OCC should have 4 x 32776 = 131104 bytes and has 10.
  const Case cases[] = {
      {"file truncated inside RAD_SENS_OCC",
       {Patch::truncateAt(radOcc + 10)},
       true,
       "L1DSN_RAD_SENS_OCC",
       {PRODUCT, PRODUCT_ERRNUM + "516", "ERROR",
        "Incomplete data set in DSD " + padded("RAD_SENS_OCC") + ": 10 bytes of DS_SIZE 131104", "Check input file."}},
      {"65536 SLIT_FUNCTION records",
       {Patch::text(descriptor("SLIT_FUNCTION") + NUM_DSR_VALUE, "+0000065536")},
       false,
       "L1DSN_SLIT_FUNCTION",
       {PRODUCT, PRODUCT_ERRNUM + "505", "ERROR", "Invalid number of DSRs in DSD " + padded("SLIT_FUNCTION"), ""}},
      {"two INSTRUMENT_PARAMS records",
       {Patch::text(descriptor("INSTRUMENT_PARAMS") + NUM_DSR_VALUE, "+0000000002")},
       false,
       "L1DSN_INSTRUMENT_PARAMS",
       {PRODUCT, PRODUCT_ERRNUM + "505", "ERROR", "Invalid number of DSRs in DSD " + padded("INSTRUMENT_PARAMS"), ""}},
      {"RAD_SENS_NADIR records of 32771 bytes",
       {Patch::text(descriptor("RAD_SENS_NADIR") + DSR_SIZE_VALUE, "+0000032771")},
       false,
       "L1DSN_RAD_SENS_NADIR",
       {PRODUCT, PRODUCT_ERRNUM + "520", "ERROR", "Invalid record size in DSD " + padded("RAD_SENS_NADIR"), ""}},
      {"SUMMARY_QUALITY records of 181 bytes",
       {Patch::text(descriptor("SUMMARY_QUALITY") + DSR_SIZE_VALUE, "+0000000181")},
       false,
       "L1DSN_SUMMARY_QUALITY",
       {PRODUCT, PRODUCT_ERRNUM + "520", "ERROR", "Invalid record size in DSD " + padded("SUMMARY_QUALITY"), ""}},
      {"more SPECTRAL_CALIBRATION records than the data set holds",
       {Patch::text(descriptor("SPECTRAL_CALIBRATION") + NUM_DSR_VALUE, "+0000000003")},
       false,
       "L1DSN_SPECTRAL_CALIBRATION",
       {PRODUCT, PRODUCT_ERRNUM + "512", "ERROR", "Invalid sizes in DSD " + padded("SPECTRAL_CALIBRATION"), ""}},
      {"POL_SENS_LIMB records 0 and 1 with the same angles",
       {Patch::u32(layout.dataSet("POL_SENS_LIMB").offset + 65544, 0x40000000)},  // ESM of record 1: 2
       true,
       "L1DSN_POL_SENS_LIMB",
       {AUX, AUX_ERRNUM + "267", "ERROR", "Unknown problem in ESM/ASM angle grid in DSD " + padded("POL_SENS_LIMB"),
        ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each case so that the check after the loop speaks for the last one: the two
    // spectra found there were read during the call that failed.
    product.sunReferenceSpectra.clear();
    open(c.patches, c.withStates);
    const Generic::GenericException e = expectThrown<Generic::GenericException>(
        [&] { product.readCalibrationData(*file); },
        std::string("Exception caught in readCalibrationData while reading ") + c.enumerator);
    EXPECT_EQ(PRODUCT, e.getSubsystem());
    EXPECT_EQ(PRODUCT_ERRNUM + "610", e.getErrNum());
    EXPECT_EQ(3, e.getSeverity());
    EXPECT_EQ("", e.getAction());
    // Exactly one entry may be in the log. A second message, for example for the exception passed
    // on to the caller, would fail the comparison.
    EXPECT_EQ(std::vector<LogRecord>{c.cause}, PelvaneTest::logRecords(log.text()));
  }
  // The data sets before the failing one keep what they read: SUN_REFERENCE comes before POL_SENS_LIMB.
  EXPECT_EQ(2u, product.sunReferenceSpectra.size());
  // The failed grid left the grid and table of the earlier cases' reads as they were.
  EXPECT_EQ((std::vector<double>{1, 2}), product.polSensLimbGrid.esmAngles);
  ASSERT_EQ(2u, product.polSensLimb.size());
  // Slot [0][0] belongs to ESM 1 and ASM 5, which gives 15. The value comes from an earlier case,
  // so a grid and its table may be replaced only after the new angles have been accepted.
  EXPECT_EQ(15.0, product.polSensLimb[0][0].mu2[0][0]);
}

// A missing data set does not make the reading fail; the refusal comes when the record is asked
// for. The member itself stays accessible with empty lists, so code that uses it directly has to
// ask hasBeenRead first, whereas getInstrumentParam does the check and throws.
TEST_F(Level1bProductKeyDataTest, WithoutInstrumentParamsTheRecordIsRefusedByName) {
  open({Patch::text(descriptor("INSTRUMENT_PARAMS") + FILENAME_VALUE, "NOT USED" + std::string(54, ' '))});
  product.readCalibrationData(*file);
  EXPECT_FALSE(product.instrumentParam.hasBeenRead());
  EXPECT_TRUE(product.instrumentParam.noiseDivisor.empty());
  const Generic::GenericException e = expectThrown<Generic::InvalidL1FileException>(
      [&] { product.getInstrumentParam(); }, "No INSTRUMENT_PARAMS data set read from the product");
  EXPECT_EQ(PRODUCT, e.getSubsystem());
  EXPECT_EQ(PRODUCT_ERRNUM + "1510", e.getErrNum());
  EXPECT_EQ("Check input file.", e.getAction());
}

TEST_F(Level1bProductKeyDataTest, LimbDarkNeedsTheFlagAndCategory2) {
  // Must be set before open, which writes the description to the file. From there the category
  // returns through the state summary.
  description.states[1].category = 2;
  open();
  Level1b::Level1bNadirState state;
  // The state merely points to an entry of state_summary. It must not be used after the product
  // has read its states again, as that may move the entries.
  state.stateInfo = &product.state_summary[1];
  // Without an instrument record the answer is false and nothing is thrown, unlike with
  // getInstrumentParam. Afterwards the sample's flag "t" is known, and the category alone makes
  // the difference between the two states.
  EXPECT_FALSE(product.useLimbDark(state));  // no INSTRUMENT_PARAMS read yet
  product.readCalibrationData(*file);
  EXPECT_TRUE(product.useLimbDark(state));
  state.stateInfo = &product.state_summary[0];  // nadir, category 1
  EXPECT_FALSE(product.useLimbDark(state));
}

// The calibration entries hold plain pointers to flags and state copies that the two owned lists
// keep alive, and stateCopies uses such a pointer as its key. Releasing has to empty all four
// together, because any entry left behind would point to freed memory. The flag words per channel
// contain no pointers and stay.
TEST(Level1bProductKeyData, TheProductReleasesTheCopiesAndSwitchesOfItsEntries) {
  Level1bProduct product;
  for (std::uint16_t channel = 0; channel < 2; ++channel) {
    product.ownedCalibrationFlags.emplace_back(new CalibrationFlags());
    product.ownedStateCopies.emplace_back(new Level1b::Level1bNadirState());
    Level1b::GenericLevel1bState* copy = product.ownedStateCopies.back().get();
    product.stateCopies[copy] = 0x80F7;
    // The channel takes the low 16 bits and the flag word the high ones, giving 0x80F70000 and
    // 0x80F70001. The shift is done on an unsigned value because 0x80F7 x 65536 does not fit a
    // 32-bit int.
    const std::uint32_t id = channel | (0x80F7u << 16);
    product.calibrationInfos.emplace(
        id, Level1b::ChannelCalibrationInfo(channel, id, product.ownedCalibrationFlags.back().get(), copy));
    product.channelFlagWords[channel] = 0x80F7;
  }
  EXPECT_EQ(10u, product.calibrationInfos.begin()->second.stepsDone.size());
  product.releaseCalibrationInfos();
  EXPECT_TRUE(product.calibrationInfos.empty());
  EXPECT_TRUE(product.stateCopies.empty());
  EXPECT_TRUE(product.ownedStateCopies.empty());
  EXPECT_TRUE(product.ownedCalibrationFlags.empty());
  EXPECT_EQ(2u, product.channelFlagWords.size());
  // Entries made again are released by the destructor: the sanitizer build reports any leak.
  product.ownedStateCopies.emplace_back(new Level1b::Level1bNadirState());
  product.ownedCalibrationFlags.emplace_back(new CalibrationFlags());
}

namespace {

// The channel starts and steps of the sample's spectral calibration and sun wavelengths, channels 1 to 8.
const double START[8] = {240, 304, 400, 592, 784, 976, 1936, 2240};
// Start values and steps are multiples of 1/32 or coarser binary fractions where possible, the
// finest being 1/16 and 3/32. Products with a pixel number stay exact, which permits EXPECT_EQ
// instead of a tolerance.
const double STEP[8] = {1.0 / 16, 3.0 / 32, 3.0 / 16, 3.0 / 16, 3.0 / 16, 3.0 / 4, 1.0 / 8, 1.0 / 16};

// Every cell of the array holds b + s x c + q x p, the builder's form [b; s; q]; all values are exact.
void expectPlane(const Generic::ChannelVector<double>& array, double b, double s, double q,
                 std::uint16_t channels = 8) {
  ASSERT_EQ(channels, array.getNoOfChannels());
  int wrong = 0;
  for (std::uint16_t c = 0; c < channels; ++c) {
    for (std::uint16_t p = 0; p < 1024; ++p) {
      if (array[c][p] != b + s * c + q * p && wrong++ == 0) {
        ADD_FAILURE() << "channel " << c << " pixel " << p << ": " << array[c][p] << " instead of "
                      << b + s * c + q * p;
      }
    }
  }
  EXPECT_EQ(0, wrong);
}

// The builder's calibrated sample, read as the tool reads it.
class CalibratedSampleTest : public ::testing::Test {
 protected:
  // Runs before each test of the fixture, so every test compares a freshly read product. The log
  // is cleared after the headers and states, and the first test can therefore expect that the
  // calibration read wrote nothing.
  void SetUp() override {
    const std::string path = PelvaneTest::tempPath("calibrated");
    PelvaneSample::writeProduct(PelvaneSample::calibratedProduct(), path);
    file.reset(new Generic::InFile(path, std::ios::binary));
    product.readHeaders(*file);
    product.readStateInfo(*file);
    log.clear();
    product.readCalibrationData(*file);
  }

  PelvaneTest::LogCapture log{1};
  Level1bProduct product;
  std::unique_ptr<Generic::InFile> file;
};

}  // namespace

TEST_F(CalibratedSampleTest, AnnotationAndInstrumentRecords) {
  EXPECT_EQ(0, log.count());
  EXPECT_EQ(8u, product.groundCorners.size());
  ASSERT_EQ(8u, product.qualitySummaries.size());  // one per state
  const Level1b::QualitySummary& quality = product.qualitySummaries[1];
  // Record 1 is compared, so k is 1 in the formulas noted here. Channel index 7 gives 100 + 7 +
  // 0.5 = 107.5.
  EXPECT_EQ(107.5, quality.channelValuesA[7]);    // 100 k + c + 0.5
  EXPECT_EQ(-103.25, quality.channelValuesB[3]);  // -(100 k + c) - 0.25
  EXPECT_EQ(1001, quality.shortValue);
  EXPECT_EQ(4.5, quality.values[14]);  // k + i / 4
  EXPECT_EQ('G', quality.flagA);
  EXPECT_EQ('F', quality.flagB);
  EXPECT_EQ('B', quality.flagC);
  EXPECT_EQ(24, quality.shortValues[14]);  // 10 k + i

  const Level1b::InstrumentParam& ip = product.getInstrumentParam();
  EXPECT_EQ(1, ip.byteA);
  EXPECT_EQ(2, ip.byteB);
  EXPECT_EQ(12.5, ip.valuesA[12]);
  EXPECT_EQ((std::vector<double>{0.25, 0.75}), ip.valuesB);
  EXPECT_EQ(4, ip.byteD);
  // The mode texts have a fixed width of four characters and keep their trailing blank. Code that
  // compares them must use "ALL " and not "ALL"; the same holds for the three-character codes such
  // as "C7 ".
  EXPECT_EQ((std::vector<std::string>{"ALL ", "LIMB", "NONE"}), ip.variableLeakageMode);
  EXPECT_EQ((std::vector<std::string>{"NONE", "NONE", "NONE", "NONE", "NONE", "LIMB", "LIMB", "ALL "}),
            ip.strayLeakageMode);
  EXPECT_EQ((std::vector<std::string>{"MODA", "MODB"}), ip.modesA);
  EXPECT_EQ("MB06", ip.modesB[6]);
  EXPECT_EQ((std::vector<double>{2, 3, 4, 5, 6, 7, 8, 9}), ip.noiseDivisor);
  EXPECT_EQ(1.0 / 256, ip.ppgRelativeError);
  EXPECT_EQ(1.0 / 128, ip.straylightRelativeError);
  EXPECT_EQ(5, ip.byteE);
  EXPECT_EQ(-12.25, ip.valuesC[12]);
  EXPECT_EQ(0x1234, ip.wordA);
  EXPECT_EQ(0xFEDC, ip.wordB);
  EXPECT_EQ(12.5, ip.valueD);
  EXPECT_EQ(40.0, ip.polarisationModelSpan);
  // Two of the twelve flags are set, at index 3 and at the last one, 11. A list read one byte too
  // early or too late would show them in other places.
  EXPECT_EQ((std::vector<bool>{false, false, false, true, false, false, false, false, false, false, false, true}),
            ip.excludedPolarisationPoints);
  EXPECT_EQ(1007, ip.wordsC[7]);
  EXPECT_EQ(65535, ip.wordD);
  EXPECT_TRUE(ip.do_use_limb_dark);
  EXPECT_EQ((std::vector<bool>{false, false, false, false, false, false, false, true}), ip.skipWavelengthInterpolation);
  EXPECT_EQ(359.5, ip.asmOffset);
  EXPECT_EQ(360.25, ip.esmOffset);
  EXPECT_EQ("CODE7", ip.codesA[7]);
  EXPECT_EQ("C7 ", ip.codesB[7]);
  EXPECT_EQ((std::vector<bool>{true, false, true, false, true, false, true}), ip.flagsA);
  EXPECT_EQ((std::vector<bool>{false, true, false, true, false, true, false}), ip.flagsB);
  EXPECT_EQ((std::vector<std::uint16_t>{0, 0, 0, 0, 0, 1, 1, 2}), ip.sunReferenceIndex);
}

TEST_F(CalibratedSampleTest, LeakagePpgEtalonSpectralBaseAndErrors) {
  const Level1b::LeakageCurrent& leakage = product.leakageCurrent;
  // The five arrays have different base values and slopes, so arrays read in the wrong order
  // cannot pass for each other.
  expectPlane(leakage.darkOffset, 100, 10, 1.0 / 1024);
  expectPlane(leakage.darkOffsetError, 1, 1.0 / 8, 1.0 / 8192);
  expectPlane(leakage.darkRate, 10, 1, 1.0 / 2048);
  expectPlane(leakage.darkRateError, 0.5, 1.0 / 16, 1.0 / 16384);
  expectPlane(leakage.noise, 2, 0.25, 1.0 / 4096);
  EXPECT_EQ(3.25, leakage.valuesA[13]);
  EXPECT_EQ(-3.25, leakage.valuesB[13]);
  ASSERT_EQ(3u, leakage.variable.size());
  const double phases[3] = {0.125, 0.375, 0.75};
  for (int r = 0; r < 3; ++r) {
    SCOPED_TRACE(r);
    const Level1b::LeakageVariable& record = leakage.getVariableAt(r);
    EXPECT_EQ(phases[r], record.orbitPhase);
    EXPECT_EQ(r + 9.0 / 16, record.valuesA[9]);
    // The variable leakage arrays have three channels, the stray leakage arrays eight. The count
    // passed here is checked as well, so a reader that used one size for both would fail.
    expectPlane(record.variableLeakage, 1 + r, 0.25, 1.0 / 4096, 3);
    expectPlane(record.variableLeakageError, (1 + r) / 8.0, 1.0 / 16, 1.0 / 65536, 3);
    expectPlane(record.strayLeakage, 0.5 + r, 1.0 / 8, 1.0 / 8192);
    expectPlane(record.strayLeakageError, (1 + r) / 16.0, 1.0 / 32, 1.0 / 131072);
    EXPECT_EQ(r + 6.0 / 8, record.valuesB[6]);
    EXPECT_EQ(-r - 6.0 / 8, record.valuesC[6]);
    // Adding 0.0 turns the int into a double, because a braced list does not accept the narrowing
    // conversion of a variable int.
    EXPECT_EQ((std::vector<double>{r + 0.0, r + 0.5}), record.valuesD);
    EXPECT_EQ((std::vector<double>{-r + 0.0, -r - 0.5}), record.valuesE);
  }
  const Level1b::PpgEtalon& ppg = product.ppgEtalon;
  expectPlane(ppg.ppgFactor, 0.96875, 1.0 / 256, 1.0 / 16384);
  expectPlane(ppg.etalonFactor, 1, -1.0 / 512, 1.0 / 65536);
  expectPlane(ppg.arrayC, 0, 1, 1.0 / 1024);
  expectPlane(ppg.arrayD, 0, -1, -1.0 / 1024);
  // Pixels 99 and 100 of the same channel lie on both sides of the end of a flagged stretch, so a
  // flag array shifted by one pixel would be noticed.
  EXPECT_EQ(1, ppg.pixelFlags(4, 99));
  EXPECT_EQ(1, ppg.pixelFlags(7, 999));
  EXPECT_EQ(0, ppg.pixelFlags(4, 100));
  expectPlane(product.spectralBase.baseWavelength, 0, 1.0 / 16, 1.0 / 65536);
  ASSERT_EQ(9u, product.keyDataErrors.errorArrays.size());
  for (int k = 0; k < 9; ++k) {
    SCOPED_TRACE(k);
    // Array k starts from (k + 1) / 64, from 1/64 for the first to 9/64 for the last, which ties
    // each array to its position in the record.
    expectPlane(product.keyDataErrors.errorArrays[k], (k + 1) / 64.0, 1.0 / 512, 1.0 / 1048576);
  }
}

TEST_F(CalibratedSampleTest, SpectralCalibrationsSunSpectraAndSlitFunctions) {
  ASSERT_EQ(3u, product.spectralCalibrations.size());
  const double phases[3] = {0.125, 0.5, 0.875};
  for (int r = 0; r < 3; ++r) {
    SCOPED_TRACE(r);
    const Level1b::SpectralCalibration& calibration = product.spectralCalibrations[r];
    EXPECT_EQ(phases[r], calibration.orbitPhase);
    EXPECT_EQ(100.0 * r + 7, calibration.wordsA[7]);
    EXPECT_EQ(8.0 / 64, calibration.getCalibrationError(7));
    const Generic::ChannelVector<double> grid = calibration.computeWavelengthGrid();
    // Start + r / 32 + step x p - p^2 / 2^22, exact in double.
    for (std::uint16_t c = 0; c < 8; ++c) {
      for (std::uint16_t p : {0, 511, 1023}) {
        // The quadratic term is small but not negligible: at pixel 1023 it takes off 1023 x 1023 /
        // 4194304, about 0.25. The three pixels cover both ends and the middle, where a linear
        // grid would already deviate.
        EXPECT_EQ(START[c] + r / 32.0 + STEP[c] * p - p * (p / 4194304.0), grid[c][p]) << c << " " << p;
      }
    }
  }

  ASSERT_EQ(3u, product.sunReferenceSpectra.size());
  const char* const ids[3] = {"D0", "D2", "S0"};
  for (int s = 0; s < 3; ++s) {
    SCOPED_TRACE(s);
    const Level1b::SunReferenceSpectrum& spectrum = product.sunReferenceSpectra[s];
    EXPECT_EQ(ids[s], spectrum.spectrumId);
    for (std::uint16_t c = 0; c < 8; ++c) {
      EXPECT_EQ(START[c] + s / 8.0, spectrum.wavelength[c][0]);
      // The sun wavelengths follow the same start and step without the quadratic term, and they
      // move by 1/8 per spectrum. For the first channel of spectrum 0 the last pixel is 240 +
      // 1023/16 = 303.9375.
      EXPECT_EQ(START[c] + STEP[c] * 1023 + s / 8.0, spectrum.wavelength[c][1023]);
    }
    // Base value and slope are large enough to tell spectra and channels apart: spectrum 2 has
    // 2000 + 7 x 1000 = 9000 at the first pixel of its last channel.
    expectPlane(spectrum.meanSunSpectrum, 1000 + 500 * s, 1000, 0.25);
    expectPlane(spectrum.precision, 1.0 / 128, 1.0 / 1024, 0);
    expectPlane(spectrum.accuracy, 1.0 / 64, 1.0 / 512, 0);
    expectPlane(spectrum.etalon, 1, -1.0 / 256, 1.0 / 131072);
    EXPECT_EQ(1.5 + s, spectrum.valueA);
    EXPECT_EQ(2.5 + s, spectrum.valueB);
    EXPECT_EQ(3.5 + s, spectrum.valueC);
    EXPECT_EQ(1600.0 + 10 * s, spectrum.getMeanPmd(6));
    EXPECT_EQ(6.0 / 8, spectrum.outOfBandOut[6]);
    EXPECT_EQ(0.5 + 6.0 / 16, spectrum.outOfBandIn[6]);
    EXPECT_EQ(4.5 + s, spectrum.valueD);
  }

  ASSERT_EQ(8u, product.slitFunctionParams.size());
  for (int k = 0; k < 8; ++k) {
    SCOPED_TRACE(k);
    const InputData::L1bSlitFuncParam& slit = product.slitFunctionParams[k];
    EXPECT_EQ(1030 * k + 6, slit.pixelId);
    // The type runs through 1, 2, 3 and starts again, giving 1, 2, 3, 1, 2, 3, 1, 2 for the eight
    // records. In the small aperture list below it runs backwards, 3, 2, 1, 3, so the two lists
    // cannot be mistaken for each other.
    EXPECT_EQ(k % 3 + 1, slit.type);
    EXPECT_EQ(0.25 + k / 8.0, slit.parameter1);
    EXPECT_EQ(1.5 + k / 4.0, slit.parameter2);
  }
  ASSERT_EQ(4u, product.smallApertureSlitFunctionParams.size());
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    const InputData::L1bSlitFuncParam& slit = product.smallApertureSlitFunctionParams[k];
    EXPECT_EQ(2048 * k + 1023, slit.pixelId);
    EXPECT_EQ(3 - k % 3, slit.type);
    EXPECT_EQ(0.5 + k / 4.0, slit.parameter1);
    EXPECT_EQ(-k / 2.0, slit.parameter2);
  }
}

TEST_F(CalibratedSampleTest, SensitivityTablesInAscendingAngleOrder) {
  // Nadir: mu2 [1/4 + e/256; 1/32; 1/65536], mu3 = -mu2 / 2; sensitivity [2 + e/64; 1/4; 1/4096].
  EXPECT_EQ((std::vector<double>{-30, -15, 0, 15, 30}), product.polSensNadirGrid.esmAngles);
  // Both nadir data sets have the same five angles but in different file order: 30, -30, 0, 15,
  // -15 here and -15, 30, 0, -30, 15 for radiance. A table filled with the order of the other grid
  // would therefore be wrong although its angles look right.
  EXPECT_EQ((std::vector<std::uint32_t>{1, 4, 2, 3, 0}), product.polSensNadirGrid.esmOrder);
  EXPECT_EQ((std::vector<double>{-30, -15, 0, 15, 30}), product.radSensNadirGrid.esmAngles);
  EXPECT_EQ((std::vector<std::uint32_t>{3, 0, 2, 4, 1}), product.radSensNadirGrid.esmOrder);
  ASSERT_EQ(5u, product.polSensNadir.size());
  ASSERT_EQ(5u, product.radSensNadir.size());
  for (std::size_t k = 0; k < 5; ++k) {
    SCOPED_TRACE(k);
    const double e = product.polSensNadirGrid.esmAngles[k];
    EXPECT_EQ(e, product.polSensNadir[k].esmAngle);
    expectPlane(product.polSensNadir[k].mu2, 0.25 + e / 256, 1.0 / 32, 1.0 / 65536);
    // mu3 is minus half of mu2, so base and both slopes are halved and change sign. At ESM -30,
    // mu2 starts at 0.25 - 30/256 = 0.1328125 and mu3 at -0.06640625.
    expectPlane(product.polSensNadir[k].mu3, -(0.25 + e / 256) / 2, -1.0 / 64, -1.0 / 131072);
    EXPECT_EQ(e, product.radSensNadir[k].esmAngle);
    expectPlane(product.radSensNadir[k].sensitivity, 2 + e / 64, 0.25, 1.0 / 4096);
  }

  struct Case {
    const char* name;
    const Level1b::EsmAsmAngleGrid* grid;
    bool esmFastest;
    std::vector<double> esm;
    std::vector<std::uint32_t> esmOrder;
    std::vector<double> asmAngles;
    std::vector<std::uint32_t> asmOrder;
    double base;  // m or n of the builder's formula
    // Returns a reference into the product's table. The functions given for it state their return
    // type explicitly, since a lambda would otherwise return a copy, and the reference would refer
    // to a temporary that is already gone.
    std::function<const Generic::ChannelVector<double>&(std::size_t, std::size_t)> array;
    std::function<double(std::size_t, std::size_t)> esmOfSlot;
    std::function<double(std::size_t, std::size_t)> asmOfSlot;
    bool polarisation;
  };
  Level1bProduct& p = product;
  // Both record types occur with both fast axes. Three of the four grids have unequal sides, 3 x 2
  // or 2 x 3, so exchanging the axes would change the table's shape and not just its order.
  const Case cases[] = {
      {"POL_SENS_LIMB",
       &p.polSensLimbGrid,
       true,
       {-10, 0, 10},
       {1, 2, 0},
       {-5, 5},
       {1, 0},
       3.0 / 8,
       [&p](std::size_t e, std::size_t a) -> const Generic::ChannelVector<double>& {
         return p.polSensLimb.at(e).at(a).mu2;
       },
       [&p](std::size_t e, std::size_t a) { return p.polSensLimb.at(e).at(a).esmAngle; },
       [&p](std::size_t e, std::size_t a) { return p.polSensLimb.at(e).at(a).asmAngle; },
       true},
      {"POL_SENS_OCC",
       &p.polSensOccultationGrid,
       false,
       {-20, 20},
       {1, 0},
       {-4, 0, 4},
       {1, 2, 0},
       0.5,
       [&p](std::size_t e, std::size_t a) -> const Generic::ChannelVector<double>& {
         return p.polSensOccultation.at(e).at(a).mu2;
       },
       [&p](std::size_t e, std::size_t a) { return p.polSensOccultation.at(e).at(a).esmAngle; },
       [&p](std::size_t e, std::size_t a) { return p.polSensOccultation.at(e).at(a).asmAngle; },
       true},
      {"RAD_SENS_LIMB",
       &p.radSensLimbGrid,
       false,
       {-5, 0, 5},
       {1, 2, 0},
       {-3, 3},
       {1, 0},
       3,
       [&p](std::size_t e, std::size_t a) -> const Generic::ChannelVector<double>& {
         return p.radSensLimb.at(e).at(a).sensitivity;
       },
       [&p](std::size_t e, std::size_t a) { return p.radSensLimb.at(e).at(a).esmAngle; },
       [&p](std::size_t e, std::size_t a) { return p.radSensLimb.at(e).at(a).asmAngle; },
       false},
      {"RAD_SENS_OCC",
       &p.radSensOccultationGrid,
       true,
       {-12, 12},
       {1, 0},
       {-6, 6},
       {1, 0},
       4,
       [&p](std::size_t e, std::size_t a) -> const Generic::ChannelVector<double>& {
         return p.radSensOccultation.at(e).at(a).sensitivity;
       },
       [&p](std::size_t e, std::size_t a) { return p.radSensOccultation.at(e).at(a).esmAngle; },
       [&p](std::size_t e, std::size_t a) { return p.radSensOccultation.at(e).at(a).asmAngle; },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.esmFastest, c.grid->esmFastest);
    EXPECT_EQ(c.esm, c.grid->esmAngles);
    EXPECT_EQ(c.esmOrder, c.grid->esmOrder);
    EXPECT_EQ(c.asmAngles, c.grid->asmAngles);
    EXPECT_EQ(c.asmOrder, c.grid->asmOrder);
    for (std::size_t e = 0; e < c.esm.size(); ++e) {
      for (std::size_t a = 0; a < c.asmAngles.size(); ++a) {
        SCOPED_TRACE(testing::Message() << "slot " << e << "," << a);
        // The angles stored in the record are compared besides those of the grid. This shows that
        // the record itself was moved to the slot, which the grid's sorted angles alone would not
        // prove.
        EXPECT_EQ(c.esm[e], c.esmOfSlot(e, a));
        EXPECT_EQ(c.asmAngles[a], c.asmOfSlot(e, a));
        if (c.polarisation) {
          // The base value contains both angles of the slot with different divisors, so a record
          // in the wrong slot is noticed. For slot [0][0] of POL_SENS_LIMB it is 3/8 - 10/256 -
          // 5/512 = 0.326171875.
          expectPlane(c.array(e, a), c.base + c.esm[e] / 256 + c.asmAngles[a] / 512, 1.0 / 32, 1.0 / 65536);
        } else {
          // The radiance formula divides the angles by 64 and 128. Slot [1][1] of RAD_SENS_OCC
          // starts at 4 + 12/64 + 6/128 = 4.234375.
          expectPlane(c.array(e, a), c.base + c.esm[e] / 64 + c.asmAngles[a] / 128, 0.25, 1.0 / 4096);
        }
      }
    }
  }
}
