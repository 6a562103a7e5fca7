/*
 * Writes small m-factor files to temporary paths, has Level1bProduct load them, and compares the
 * log records, the validity and the three factor vectors with exact expected results. The text
 * helpers build the data set contents, writeMFactorFile turns them into a product file, and the
 * record helpers build the messages that the product should log. A log capture is created before
 * the product in the tests, because loading happens in the constructor and logs there. Later tests
 * apply the loaded factors to mean sun spectra and check that refused calls leave the values
 * unchanged. The last ones cover reading calibration data, which ends m-factor loading and can
 * replace vectors whose validity is already cached.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ios>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "SampleProduct/SampleProduct.h"
#include "classes/Generic/FileIO/InFile.h"
#include "classes/Generic/GenericException.h"
#include "classes/Level1b/L1Product/Level1bProduct.h"
#include "support/ExpectThrown.h"
#include "support/LogRecords.h"
#include "support/TestFiles.h"

using Level1b::Level1bProduct;
using PelvaneTest::LogRecord;

namespace {

const std::string PRODUCT = "Level1b.L1Product.Level1bProduct";
// Common start of the product's error identifiers. The record helpers append the number after the
// underscore, so ERRNUM + "131" is one complete identifier.
const std::string ERRNUM = "$Revision: 8165 $_src/classes/Level1b/L1Product/Level1bProduct_";
const std::string CORRECT = "Correct m-factor file.";

// A vector rather than a map, so that the data sets enter the product description in the order
// listed. The same name could also be given twice.
typedef std::vector<std::pair<std::string, std::string>> DataSetTexts;  // data set name, its whole text

// n values of value(k), eight to a line, separated by commas, blanks, tabs and line breaks.
std::string values(std::size_t n, const std::function<std::string(std::size_t)>& value) {
  // A separator follows the last value too, so more text can simply be appended. With n = 8192 the
  // last k is 8191, and 8191 % 8 is 7, so the text ends with a line break and appended words start
  // on a new line.
  std::string text;
  for (std::size_t k = 0; k < n; ++k) text += value(k) + (k % 8 == 7 ? ",\r\n" : k % 8 == 3 ? ",\t" : ", ");
  return text;
}

// CAL: (channel + 1) / 2, DN: 1.25, DL: 0.75.
std::string calValue(std::size_t k) {
  // One entry for each block of 1024 values: k = 1023 still gives "0.5", k = 1024 gives "1" and k
  // = 8191 gives "4". k must stay below 8192, or the index runs past the eight entries, so longer
  // texts must not be built with this function.
  const char* const byChannel[] = {"0.5", "1", "1.5", "2", "2.5", "3", "3.5", "4"};
  return byChannel[k / 1024];
}
std::string constant(const char* value, std::size_t /*k*/) { return value; }

std::string cal(std::size_t n) { return "_M_FACTOR_CAL=" + values(n, calValue); }
std::string dn(std::size_t n) {
  return "_M_FACTOR_DN=" + values(n, [](std::size_t k) { return constant("1.25", k); });
}
std::string dl(std::size_t n) {
  return "_M_FACTOR_DL=" + values(n, [](std::size_t k) { return constant("0.75", k); });
}

// An m-factor file: a product whose SPH descriptor is M_FACTOR_FILE and whose m-factor data sets are one
// text record each (DSR_SIZE = DS_SIZE).
std::string writeMFactorFile(const std::string& name, const DataSetTexts& sets) {
  PelvaneSample::ProductDescription d = PelvaneSample::sevenStateProduct();
  // The sample product supplies a complete set of headers. Its states and data sets are removed so
  // that the file holds just the m-factor texts passed in.
  d.states.clear();
  d.sph.descriptor = "M_FACTOR_FILE";
  d.dataSets.clear();
  for (const auto& set : sets) {
    // The whole text is a single record, so its length in bytes serves as the record size and the
    // record count is 1. Embedded NUL characters are counted and written as well, because the
    // length comes from the string and not from a terminator.
    const std::int32_t size = static_cast<std::int32_t>(set.second.size());
    d.dataSets.push_back({set.first, 'G', PelvaneSample::Content::RECORDS, 0, "",
                          PelvaneSample::Bytes(set.second.begin(), set.second.end()), 1, size});
  }
  const std::string path = PelvaneTest::tempPath(name);
  PelvaneSample::writeProduct(d, path);
  return path;
}

LogRecord uses(const std::string& path) {
  return {PRODUCT, ERRNUM + "131", "INFO", "Level1bProduct uses the following m-factor file for corrections: " + path,
          ""};
}
// Expected after each kind of failed load in these tests, as the last record. More specific
// records, such as a wrong count or a file that can't be opened, come before it.
LogRecord notLoaded(const std::string& path) {
  return {PRODUCT, ERRNUM + "139", "WARNING", "Level1bProduct failed to load m-factor file given: " + path,
          "If file was found, then m-facator file is corrupt."};
}
// The position is the number of values found, not the index of a bad value: 8191 values give
// position 8191, 8193 give 8193, and a text that stops after two values gives 2.
LogRecord wrongCount(const std::string& enumerator, int position) {
  return {PRODUCT, ERRNUM + "690", "ERROR",
          "M-factor vector " + enumerator + " contains invalid value of undefined nature at position " +
              std::to_string(position) + " (from 0). This message will be reported only once for each m-factor vector.",
          CORRECT};
}
// The value is given as the product prints it, which can differ from the text in the file:
// "-2.5e-01" is reported as -0.25. The position is that of the first such value.
LogRecord notPositive(const std::string& enumerator, const std::string& value, int position) {
  return {PRODUCT, ERRNUM + "672", "WARNING",
          "M-factor vector " + enumerator + " contains invalid value " + value +
              " (it must be greater than 0) at position " + std::to_string(position) +
              " (from 0). This message will be reported only once per m-factor file.",
          CORRECT};
}

// n values of calValue with the values of changes put in at their positions.
std::string calWith(std::size_t n, const std::map<std::size_t, std::string>& changes) {
  // The positions in changes replace values and add none, so the count stays n. Capturing by
  // reference works because values calls the function before it returns.
  return "_M_FACTOR_CAL=" + values(n, [&changes](std::size_t k) {
           const auto it = changes.find(k);
           return it == changes.end() ? calValue(k) : it->second;
         });
}

}  // namespace

TEST(Level1bProductMFactors, FileVariantsGiveTheirRecordsAndValidity) {
  struct Case {
    const char* name;
    DataSetTexts sets;
    std::function<std::vector<LogRecord>(const std::string&)> records;
    bool valid;
  };
  const Case cases[] = {
      {"valid",
       {{"_M_FACTOR_CAL", cal(8192)}, {"_M_FACTOR_DL", dl(8192)}, {"_M_FACTOR_DN", dn(8192)}},
       [](const std::string& path) { return std::vector<LogRecord>{uses(path)}; },
       true},
      {"8191 CAL values",
       {{"_M_FACTOR_CAL", cal(8191)}, {"_M_FACTOR_DL", dl(8192)}, {"_M_FACTOR_DN", dn(8192)}},
       [](const std::string& path) {
         // One value too few in CAL rejects the whole file, although DL and DN are complete.
         return std::vector<LogRecord>{wrongCount("L1DSN_M_FACTOR_CAL", 8191), notLoaded(path)};
       },
       false},
      {"8193 DN values",
       {{"_M_FACTOR_CAL", cal(8192)}, {"_M_FACTOR_DL", dl(8192)}, {"_M_FACTOR_DN", dn(8193)}},
       [](const std::string& path) {
         // A surplus value is an error just like a missing one, and the message names the vector
         // concerned.
         return std::vector<LogRecord>{wrongCount("L1DSN_M_FACTOR_DN", 8193), notLoaded(path)};
       },
       false},
      {"0 at position 5 and -1 at 9: one warning, both kept",
       {{"_M_FACTOR_CAL", calWith(8192, {{5, "0"}, {9, "-1"}})},
        {"_M_FACTOR_DL", dl(8192)},
        {"_M_FACTOR_DN", dn(8192)}},
       [](const std::string& path) {
         // A value that isn't positive draws a warning but doesn't make the file invalid. The -1
         // at position 9 gets no record of its own because the 0 at position 5 has already been
         // reported.
         return std::vector<LogRecord>{notPositive("L1DSN_M_FACTOR_CAL", "0", 5), uses(path)};
       },
       true},
      {"values not above 0 in two data sets: one warning per file",
       {{"_M_FACTOR_CAL", calWith(8192, {{3, "-2.5e-01"}})},
        {"_M_FACTOR_DL", dl(8192)},
        {"_M_FACTOR_DN", "_M_FACTOR_DN=0 " + dn(8191).substr(13)}},
       [](const std::string& path) {
         // The DN text cuts the 13 characters of "_M_FACTOR_DN=" from 8191 values and puts the key
         // and a leading 0 in front, which makes 8192 again. Its 0 at position 0 goes unreported,
         // since CAL has used up the one warning for this file.
         return std::vector<LogRecord>{notPositive("L1DSN_M_FACTOR_CAL", "-0.25", 3), uses(path)};
       },
       true},
      {"CAL key missing",
       {{"_M_FACTOR_CAL", "_M_FACTOR_CAL " + values(8192, calValue)},
        {"_M_FACTOR_DL", dl(8192)},
        {"_M_FACTOR_DN", dn(8192)}},
       [](const std::string& path) { return std::vector<LogRecord>{notLoaded(path)}; },
       false},
      {"key in lower case",
       {{"_M_FACTOR_CAL", "_m_factor_cal=" + values(8192, calValue)},
        {"_M_FACTOR_DL", dl(8192)},
        {"_M_FACTOR_DN", dn(8192)}},
       [](const std::string& path) { return std::vector<LogRecord>{notLoaded(path)}; },
       false},
      {"only the CAL data set",
       {{"_M_FACTOR_CAL", cal(8192)}},
       [](const std::string& path) { return std::vector<LogRecord>{notLoaded(path)}; },
       false},
      {"the first key counts",
       {{"_M_FACTOR_CAL", "head, _M_FACTOR_CAL=1 2 stop " + cal(8192)},
        {"_M_FACTOR_DL", dl(8192)},
        {"_M_FACTOR_DN", dn(8192)}},
       [](const std::string& path) {
         // Reading starts at the first key and stops at the word "stop", so two values are found.
         // The complete list behind the second key isn't used.
         return std::vector<LogRecord>{wrongCount("L1DSN_M_FACTOR_CAL", 2), notLoaded(path)};
       },
       false},
      {"values end at a word or a NUL",
       {{"_M_FACTOR_CAL", cal(8192) + "end 7 8"},
        {"_M_FACTOR_DL", dl(8192) + std::string(1, '\0') + "0.5 0.5"},
        {"_M_FACTOR_DN", "comment, 1 2\n" + dn(8192)}},
       [](const std::string& path) { return std::vector<LogRecord>{uses(path)}; },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PelvaneTest::LogCapture log(1);
    const std::string path = writeMFactorFile("mfactors", c.sets);
    // Drops anything logged while the file was written, so the comparison below covers the
    // constructor alone.
    log.clear();
    Level1bProduct product(path);
    EXPECT_EQ(c.records(path), PelvaneTest::logRecords(log.text()));
    EXPECT_EQ(c.valid, product.useMFactors(false));
    // The file name is kept and loading stays enabled even when the load failed. Success therefore
    // has to be judged by the validity, not by these two members.
    EXPECT_EQ(path, product.mFactorFileName);
    EXPECT_TRUE(product.mFactorsEnabled);
    // A failed load leaves all three vectors empty, including those whose data sets were well
    // formed.
    const std::size_t expectedSize = c.valid ? 8192 : 0;
    EXPECT_EQ(expectedSize, product.mFactorsCal.size());
    EXPECT_EQ(expectedSize, product.mFactorsNadir.size());
    EXPECT_EQ(expectedSize, product.mFactorsLimb.size());
  }
}

TEST(Level1bProductMFactors, ValuesGoToTheirVectorsChannelMajor) {
  PelvaneTest::LogCapture log(1);
  const std::string path = writeMFactorFile("mfactors", {{"_M_FACTOR_CAL", calWith(8192, {{5, "0"}, {9, "-1"}})},
                                                         {"_M_FACTOR_DL", dl(8192)},
                                                         {"_M_FACTOR_DN", dn(8192)}});
  Level1bProduct product(path);
  // The index is channel * 1024 + pixel: 1023 is the last pixel of channel 0, 1024 the first of
  // channel 1 and 8191 the last of channel 7. Positions 5 and 9 show that the values reported as
  // not positive are stored unchanged.
  EXPECT_EQ(0.5, product.mFactorsCal[0]);
  EXPECT_EQ(0.0, product.mFactorsCal[5]);
  EXPECT_EQ(-1.0, product.mFactorsCal[9]);
  EXPECT_EQ(0.5, product.mFactorsCal[1023]);
  EXPECT_EQ(1.0, product.mFactorsCal[1024]);
  EXPECT_EQ(4.0, product.mFactorsCal[8191]);
  // DL is the limb vector, DN the nadir vector.
  EXPECT_EQ(0.75, product.mFactorsLimb[100]);
  EXPECT_EQ(1.25, product.mFactorsNadir[100]);
}

TEST(Level1bProductMFactors, NoNameLoadsNothingAndAMissingFileIsLogged) {
  {
    SCOPED_TRACE("empty name");
    PelvaneTest::LogCapture log(1);
    Level1bProduct product("");
    // An empty name means that no file was requested. It therefore logs nothing, not even a failed
    // load, and leaves loading enabled for later.
    EXPECT_EQ(0, log.count());
    EXPECT_FALSE(product.mFactorsValid);
    EXPECT_TRUE(product.mFactorsEnabled);
    EXPECT_TRUE(product.mFactorsCal.empty());
    EXPECT_TRUE(product.mFactorsNadir.empty());
    EXPECT_TRUE(product.mFactorsLimb.empty());
  }
  {
    SCOPED_TRACE("missing file");
    PelvaneTest::LogCapture log(1);
    const std::string path = PelvaneTest::tempPath("no-such-file");
    Level1bProduct product(path);
    // The constructor doesn't let the open failure escape. The file class logs it first, then the
    // product logs the caught exception, and the general load failure comes last.
    const std::vector<LogRecord> expected = {
        {"Generic.FileIO.InFile", "$Revision: 7932 $_src/classes/Generic/FileIO/InFile_1130", "ERROR",
         "File open failed \nFile name = " + path, "Check file, directory and permissions"},
        {PRODUCT, ERRNUM + "745", "ERROR", "Exception caught while loading m-factor file.", ""},
        notLoaded(path)};
    EXPECT_EQ(expected, PelvaneTest::logRecords(log.text()));
    EXPECT_FALSE(product.useMFactors(false));
  }
}

TEST(Level1bProductMFactors, ReadingCalibrationDataEndsMFactorLoading) {
  PelvaneTest::LogCapture log(1);
  const std::string path = writeMFactorFile(
      "mfactors", {{"_M_FACTOR_CAL", cal(8192)}, {"_M_FACTOR_DL", dl(8192)}, {"_M_FACTOR_DN", dn(8192)}});
  Level1bProduct source(path);
  // The source must hold complete factors, otherwise the refused copy below could be put down to
  // an empty source.
  ASSERT_TRUE(source.hasCompleteMFactors());
  Level1bProduct product;
  Generic::InFile file(path, std::ios::binary);
  // Headers, state information and calibration data are read in this order from the same open
  // file.
  product.readHeaders(file);
  product.readStateInfo(file);
  product.readCalibrationData(file);
  // Its own m-factor data sets are read, but it takes no more m-factors and says so when asked again.
  EXPECT_TRUE(product.hasCompleteMFactors());
  EXPECT_FALSE(product.mFactorsEnabled);
  EXPECT_FALSE(product.copyMFactors(source));
  EXPECT_FALSE(product.useMFactors(true));
  EXPECT_FALSE(product.mFactorsValid);
  EXPECT_FALSE(product.loadMFactorFile(path));
}

// Loads a valid file and provides two uniform sun spectra, so that a corrected value is simply 2
// times its channel's factor.
class Level1bProductApplyMFactors : public ::testing::Test {
 protected:
  Level1bProductApplyMFactors()
      : path(writeMFactorFile("mfactors",
                              {{"_M_FACTOR_CAL", cal(8192)}, {"_M_FACTOR_DL", dl(8192)}, {"_M_FACTOR_DN", dn(8192)}})),
        product(path) {
    // Two spectra with every mean sun value 2.
    product.sunReferenceSpectra.resize(2);
    for (Level1b::SunReferenceSpectrum& spectrum : product.sunReferenceSpectra) {
      for (std::vector<double>& channel : spectrum.meanSunSpectrum) channel.assign(1024, 2.0);
    }
    // Removes the record that the constructor logged for the loaded file. The tests then see just
    // what applyMFactorsToSmr logs.
    log.clear();
  }

  std::map<std::uint16_t, bool> allChannels(bool on) const {
    std::map<std::uint16_t, bool> channels;
    for (std::uint16_t c = 0; c < 8; ++c) channels[c] = on;
    return channels;
  }

  // Members are initialised in this order, whatever the initialiser list says: log must exist
  // before the product logs, and path must be set before product is constructed from it.
  PelvaneTest::LogCapture log{1};
  std::string path;
  Level1bProduct product;
};

TEST_F(Level1bProductApplyMFactors, MultipliesTheFlaggedChannels) {
  std::map<std::uint16_t, bool> channels = allChannels(true);
  channels[1] = false;
  // The index selects one spectrum, which is changed in place. Channel 0 becomes 2 x 0.5 = 1 and
  // channel 7 becomes 2 x 4 = 8, at the first and the last pixel alike, while spectrum 0 keeps its
  // 2.
  EXPECT_TRUE(product.applyMFactorsToSmr(1, channels));
  const Generic::ChannelVector<double>& corrected = product.sunReferenceSpectra[1].meanSunSpectrum;
  // 2 x (channel + 1) / 2.
  for (std::uint16_t c = 0; c < 8; ++c) {
    SCOPED_TRACE(c);
    const double expected = c == 1 ? 2.0 : c + 1.0;
    EXPECT_EQ(expected, corrected[c][0]);
    EXPECT_EQ(expected, corrected[c][1023]);
  }
  EXPECT_EQ(2.0, product.sunReferenceSpectra[0].meanSunSpectrum[0][0]);
  EXPECT_EQ(
      (std::vector<LogRecord>{{",", ",", "INFO", "M-factors are applied to sun mean reference vector number 1.", ""}}),
      PelvaneTest::logRecords(log.text()));
}

TEST_F(Level1bProductApplyMFactors, NothingIsAppliedWhenNothingCanBe) {
  struct Case {
    const char* name;
    std::function<void(Level1bProduct&)> prepare;
    std::uint32_t index;
    bool on;
    std::vector<LogRecord> records;
  };
  // The cases differ in how they refuse. Without valid m-factors the call returns false silently;
  // the others log a reason. Index 2 is the first one past the two spectra.
  const Case cases[] = {
      {"no channel flagged",
       [](Level1bProduct&) {},
       0,
       false,
       {{",", ",", "INFO",
         "M-factors are NOT applied to sun mean reference vector number 0, because none of the fit windows require "
         "m-factors.",
         ""}}},
      {"index past the spectra",
       [](Level1bProduct&) {},
       2,
       true,
       {{PRODUCT, ERRNUM + "795", "WARNING", "No SMR with requested ID found.", ""}}},
      {"no valid m-factors", [](Level1bProduct& p) { p.mFactorsValid = false; }, 0, true, {}},
      // The product's own m-factor data sets replaced the vector after the validity was cached.
      {"CAL vector emptied since construction",
       [](Level1bProduct& p) { p.mFactorsCal.clear(); },
       0,
       true,
       {{PRODUCT, ERRNUM + "799", "WARNING",
         "M-factors are NOT applied to sun mean reference vector number 0: M_FACTOR_CAL holds 0 values, 8192 "
         "expected.",
         CORRECT}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a newly loaded product, because prepare may damage its factors or validity.
    // The spectra must be copied in, as an m-factor file brings none.
    Level1bProduct fresh(path);
    fresh.sunReferenceSpectra = product.sunReferenceSpectra;
    c.prepare(fresh);
    log.clear();
    EXPECT_FALSE(fresh.applyMFactorsToSmr(c.index, allChannels(c.on)));
    EXPECT_EQ(c.records, PelvaneTest::logRecords(log.text()));
    // The last pixel of channel 7 has factor 4, so an unwanted correction would show as 8.
    EXPECT_EQ(2.0, fresh.sunReferenceSpectra[0].meanSunSpectrum[7][1023]);
  }
}

TEST_F(Level1bProductApplyMFactors, ChannelOutsideTheDetectorIsAnAssertion) {
  PelvaneTest::expectThrown<Generic::AssertException>(
      [&] {
        // Channels run from 0 to 7, so 8 is the first index outside. It reaches the bounds
        // assertion of the channel container, which is thrown as an exception instead of being
        // returned as false.
        product.applyMFactorsToSmr(0, {{8, true}});
      },
      "src/classes/Generic/Container/ChannelVector_128: failed assertion `_idx < this->size()'");
  EXPECT_EQ(2.0, product.sunReferenceSpectra[0].meanSunSpectrum[0][0]);
}

namespace {
std::string writeSampleMFactorFile(PelvaneSample::MFactorKind kind) {
  // The same name goes into the path and into the product built for it, so both agree.
  const std::string name = PelvaneSample::coveringMFactorFileName();
  const std::string path = PelvaneTest::tempPath(name);
  PelvaneSample::writeProduct(PelvaneSample::mFactorProduct(kind, name), path);
  return path;
}
}  // namespace

TEST(Level1bProductMFactors, TheSampleMFactorFilesGiveTheirRecordsAndValidity) {
  using PelvaneSample::MFactorKind;
  struct Case {
    const char* name;
    MFactorKind kind;
    std::function<std::vector<LogRecord>(const std::string&)> records;
    bool valid;
  };
  const Case cases[] = {
      {"valid", MFactorKind::VALID, [](const std::string& path) { return std::vector<LogRecord>{uses(path)}; }, true},
      {"8191 values", MFactorKind::VALUES_8191,
       [](const std::string& path) {
         return std::vector<LogRecord>{wrongCount("L1DSN_M_FACTOR_CAL", 8191), notLoaded(path)};
       },
       false},
      {"8193 values", MFactorKind::VALUES_8193,
       [](const std::string& path) {
         return std::vector<LogRecord>{wrongCount("L1DSN_M_FACTOR_CAL", 8193), notLoaded(path)};
       },
       false},
      {"zero and negative values", MFactorKind::NOT_POSITIVE,
       [](const std::string& path) {
         return std::vector<LogRecord>{notPositive("L1DSN_M_FACTOR_CAL", "0", 5), uses(path)};
       },
       true},
      {"key missing", MFactorKind::KEY_MISSING,
       [](const std::string& path) { return std::vector<LogRecord>{notLoaded(path)}; }, false},
      {"only one of the three keys", MFactorKind::ONE_KEY,
       [](const std::string& path) { return std::vector<LogRecord>{notLoaded(path)}; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PelvaneTest::LogCapture log(1);
    const std::string path = writeSampleMFactorFile(c.kind);
    Level1bProduct product(path);
    EXPECT_EQ(c.records(path), PelvaneTest::logRecords(log.text()));
    EXPECT_EQ(c.valid, product.useMFactors(false));
    // A rejected file leaves the vectors empty, so indexing them below would be out of range.
    if (!c.valid) continue;
    // CAL 1 + (i mod 8) / 100, DL 1 - (i mod 4) / 100, DN 1 + (i mod 5) / 1000, each as its text reads.
    EXPECT_EQ(std::stod("1.03"), product.mFactorsCal[8 * 1000 + 3]);
    EXPECT_EQ(std::stod("1.07"), product.mFactorsCal[8191]);
    EXPECT_EQ(std::stod("0.97"), product.mFactorsLimb[8191]);
    EXPECT_EQ(std::stod("1.001e+00"), product.mFactorsNadir[8191]);  // 8191 mod 5 = 1
    if (c.kind == MFactorKind::NOT_POSITIVE) {
      EXPECT_EQ(0.0, product.mFactorsCal[5]);
      EXPECT_EQ(-1.0, product.mFactorsCal[9]);
    }
  }
}

// A level-1b product that carries m-factor data sets of its own replaces the loaded vectors when its
// calibration data are read, after their validity was cached.
TEST(Level1bProductMFactors, StaleValidityAppliesNothingToTheSunSpectrum) {
  PelvaneTest::LogCapture log(1);
  Level1bProduct product(writeSampleMFactorFile(PelvaneSample::MFactorKind::VALID));
  // Caches a positive validity before the product's own data sets are read. The rest of the test
  // depends on that cached result.
  ASSERT_TRUE(product.useMFactors(false));
  PelvaneSample::ProductDescription description = PelvaneSample::calibratedProduct();
  const std::vector<PelvaneSample::DataSet> own =
      PelvaneSample::mFactorDataSets(PelvaneSample::MFactorKind::VALUES_8191);
  description.dataSets.insert(description.dataSets.begin() + 2, own.begin(), own.end());
  const std::string path = PelvaneTest::tempPath("calibrated");
  PelvaneSample::writeProduct(description, path);
  Generic::InFile file(path, std::ios::binary);
  product.readHeaders(file);
  product.readStateInfo(file);
  // Discards the record of the first load, so the expected list starts with what reading the
  // calibration data logs.
  log.clear();
  product.readCalibrationData(file);
  // The own CAL data set has one value too few and leaves its vector empty, while the limb vector
  // is complete. Unlike a rejected m-factor file, one bad set doesn't empty the others here.
  EXPECT_TRUE(product.mFactorsCal.empty());
  EXPECT_EQ(8192u, product.mFactorsLimb.size());
  // With false, useMFactors still returns the cached result although CAL is now empty.
  // applyMFactorsToSmr therefore checks the vector size itself and refuses.
  EXPECT_TRUE(product.useMFactors(false));
  EXPECT_FALSE(product.applyMFactorsToSmr(0, {{0, true}, {7, true}}));
  // The wrong count is logged during reading, without the load failure record that follows it for
  // an m-factor file. The second record comes from the refused correction.
  const std::vector<LogRecord> expected = {
      wrongCount("L1DSN_M_FACTOR_CAL", 8191),
      {PRODUCT, ERRNUM + "799", "WARNING",
       "M-factors are NOT applied to sun mean reference vector number 0: M_FACTOR_CAL holds 0 values, 8192 expected.",
       CORRECT}};
  EXPECT_EQ(expected, PelvaneTest::logRecords(log.text()));
  // Mean sun spectrum [1000; 1000; 1/4] of spectrum 0, unchanged.
  EXPECT_EQ(1000.0 + 7000 + 1023 / 4.0, product.sunReferenceSpectra[0].meanSunSpectrum[7][1023]);
}
