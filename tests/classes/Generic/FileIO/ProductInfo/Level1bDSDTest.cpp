/*
 * Checks how Level1bDSD turns the kind letter and 28-character name of a 280-byte descriptor
 * record into a data set id from 1 to 58, and how getDataSetName turns an id back into its padded
 * name. The helper record() builds the bytes, read() parses them and the getters show the result.
 * Two of the tests depend on state: an object that is read into again can keep the id of an
 * earlier record. Failures are compared by their full texts, whose subsystem and error number tell
 * whether the name table or the underlying record parser refused the input.
 */
#include "classes/Generic/FileIO/ProductInfo/Level1bDSD.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "classes/Generic/GenericException.h"

using Generic::Level1bDSD;

namespace {

// The tests compare this text in full, so the revision and the trailing 91 are part of the
// expected result. An error thrown with other numbers fails them even if the same names are
// refused.
const char* const NOT_IN_TABLE_ERRNUM = "$Revision: 8134 $_src/classes/Generic/FileIO/ProductInfo/Level1bDSD_91";
// The condition includes both ends: ids 1 and 58 are accepted below, while 0, -1 and 59 fail,
// which puts L1DSN_COUNT at 58.
const char* const ID_ASSERT =
    "src/classes/Generic/FileIO/ProductInfo/Level1bDSD_121: failed assertion `id >= 1 && id <= L1DSN_COUNT'";

std::string blanks(std::size_t n) { return std::string(n, ' '); }

// A descriptor record with the given kind letter and 28-character name.
ByteBuffer record(char letter, const std::string& name28) {
  // With their newlines the lines take 39 + 10 + 74 + 39 + 37 + 20 + 28 + 33 = 280 bytes, the size
  // the parser expects. Changing the width of one of them moves the fields behind it and makes the
  // record too short or too long.
  const std::vector<std::string> lines = {
      "DS_NAME=\"" + name28 + "\"",
      std::string("DS_TYPE=") + letter,
      "FILENAME=\"" + blanks(62) + "\"",
      "DS_OFFSET=+00000000000000004096<bytes>",
      "DS_SIZE=+00000000000000000800<bytes>",
      "NUM_DSR=+0000000002",
      "DSR_SIZE=+0000000400<bytes>",
      blanks(32),
  };
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return ByteBuffer(text.begin(), text.end());
}

}  // namespace

TEST(Level1bDSD, NameUnderItsKindLetterGivesTheId) {
  // One record and its outcome. An id of 0 without `throws` stands for a reference that is
  // accepted although the table has no entry for it, so 0 alone does not mean refusal.
  struct Case {
    char letter;
    std::string name;  // 28 characters, as in the record
    std::int32_t id;   // 0 with `throws`: the name is refused
    bool throws;
  };
  // The first 58 rows run through the ids in order. The letters do not split them into four simple
  // ranges: 'A' covers 1 and 2 and then 31 to 38, with the 'G' names 3 to 30 in between, followed
  // by 'M' for 39 to 48 and 'R' for 49 to 58.
  const Case cases[] = {
      {'A', "SUMMARY_QUALITY             ", 1, false},
      {'A', "GEOLOCATION                 ", 2, false},
      {'G', "INSTRUMENT_PARAMS           ", 3, false},
      {'G', "LEAKAGE_CONSTANT            ", 4, false},
      {'G', "LEAKAGE_VARIABLE            ", 5, false},
      {'G', "PPG_ETALON                  ", 6, false},
      {'G', "SPECTRAL_BASE               ", 7, false},
      {'G', "SPECTRAL_CALIBRATION        ", 8, false},
      {'G', "SUN_REFERENCE               ", 9, false},
      {'G', "POL_SENS_NADIR              ", 10, false},
      {'G', "POL_SENS_LIMB               ", 11, false},
      {'G', "POL_SENS_OCC                ", 12, false},
      {'G', "RAD_SENS_NADIR              ", 13, false},
      {'G', "RAD_SENS_LIMB               ", 14, false},
      {'G', "RAD_SENS_OCC                ", 15, false},
      {'G', "ERRORS_ON_KEY_DATA          ", 16, false},
      {'G', "SLIT_FUNCTION               ", 17, false},
      {'G', "SMALL_AP_SLIT_FUNCTION      ", 18, false},
      {'G', "CAL_OPTIONS                 ", 19, false},
      {'G', "_M_FACTOR_CAL               ", 20, false},
      {'G', "_M_FACTOR_DL                ", 21, false},
      {'G', "_M_FACTOR_PL                ", 22, false},
      {'G', "_M_FACTOR_QL                ", 23, false},
      {'G', "_M_FACTOR_DN                ", 24, false},
      {'G', "_M_FACTOR_PN                ", 25, false},
      {'G', "_M_FACTOR_QN                ", 26, false},
      {'G', "_M_FACTOR_NDF               ", 27, false},
      {'G', "_M_FACTOR_DS                ", 28, false},
      {'G', "_M_FACTOR_PS                ", 29, false},
      {'G', "_M_FACTOR_QS                ", 30, false},
      {'A', "STATES                      ", 31, false},
      {'A', "PMD_PACKETS                 ", 32, false},
      {'A', "AUXILIARY_PACKETS           ", 33, false},
      {'A', "NEW_LEAKAGE                 ", 34, false},
      {'A', "DARK_AVERAGE                ", 35, false},
      {'A', "NEW_PPG_ETALON              ", 36, false},
      {'A', "NEW_SPECTRAL_CALIBRATION    ", 37, false},
      {'A', "NEW_SUN_REFERENCE           ", 38, false},
      {'M', "NADIR                       ", 39, false},
      {'M', "LIMB                        ", 40, false},
      {'M', "OCCULTATION                 ", 41, false},
      {'M', "MONITORING                  ", 42, false},
      {'M', "NADIR_PMD                   ", 43, false},
      {'M', "LIMB_PMD                    ", 44, false},
      {'M', "OCCULTATION_PMD             ", 45, false},
      {'M', "NADIR_FRAC_POL              ", 46, false},
      {'M', "LIMB_FRAC_POL               ", 47, false},
      {'M', "OCCULTATION_FRAC_POL        ", 48, false},
      {'R', "LEVEL_0_PRODUCT             ", 49, false},
      {'R', "LEAKAGE_FILE                ", 50, false},
      {'R', "PPG_ETALON_FILE             ", 51, false},
      {'R', "SPECTRAL_FILE               ", 52, false},
      {'R', "SUN_REF_FILE                ", 53, false},
      {'R', "KEY_DATA_FILE               ", 54, false},
      {'R', "M_FACTOR_FILE               ", 55, false},
      {'R', "INIT_FILE                   ", 56, false},
      {'R', "ORBIT_FILE                  ", 57, false},
      {'R', "ATTITUDE_FILE               ", 58, false},
      // A name counts only under its own letter.
      {'A', "NADIR                       ", 0, true},
      {'G', "STATES                      ", 0, true},
      {'M', "LEVEL_0_PRODUCT             ", 0, true},
      {'M', "SUMMARY_QUALITY             ", 0, true},
      // Names compare byte for byte, blanks and underscore included.
      {'A', "      STATES                ", 0, true},
      {'A', "states                      ", 0, true},
      {'G', "M_FACTOR_CAL                ", 0, true},
      {'G', "SOMETHING_ELSE              ", 0, true},
      // A reference to a file the table does not know is accepted without an id.
      {'R', "NADIR                       ", 0, false},
      {'R', "AUX_FILE_OF_ANOTHER_KIND    ", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.letter) + " " + c.name);
    // A row typed with the wrong number of blanks would shift the fields behind the name and fail
    // for a reason that has nothing to do with the table.
    ASSERT_EQ(28u, c.name.size());
    const ByteBuffer bytes = record(c.letter, c.name);
    // A new object for each row is needed because an unknown reference leaves the id as it was.
    // With a shared object the 'R' row for NADIR would still show 58 from the row for
    // ATTITUDE_FILE.
    Level1bDSD dsd;
    if (!c.throws) {
      dsd.read(&bytes);
      EXPECT_EQ(c.id, dsd.getDsnType());
      EXPECT_EQ(c.name, dsd.getName());
      // The record size is checked for unknown references too, which shows that the rest of the
      // record is read even when no id is found.
      EXPECT_EQ(400, dsd.getDsrSize());
      continue;
    }
    try {
      dsd.read(&bytes);
      ADD_FAILURE() << "expected the name to be refused";
    } catch (const Generic::InvalidL1FileException& e) {
      // The subsystem is that of the name table. An error from the record parser would carry
      // DataSetDescriptor here, as RecordFailuresPassToTheCaller expects.
      EXPECT_EQ("Generic.ProductInfo.Level1bDSD", e.getSubsystem());
      EXPECT_EQ(NOT_IN_TABLE_ERRNUM, e.getErrNum());
      EXPECT_EQ(3, e.getSeverity());
      // The message quotes the name with its padding, so the expected text ends in blanks.
      EXPECT_EQ("DSD type does not match " + c.name, e.getDescription());
      EXPECT_EQ("", e.getAction());
    }
    // A refused name leaves the id at its initial 0.
    EXPECT_EQ(0, dsd.getDsnType());
  }
}

// Reads three records into one object to show which members a later read replaces. NADIR sets id
// 39, and neither the spare record nor the unknown reference changes it, so after such a read the
// id describes an earlier record while getType() describes the latest one.
TEST(Level1bDSD, SpareAndUnknownReferenceKeepTheEarlierId) {
  Level1bDSD dsd;
  const ByteBuffer nadir = record('M', "NADIR" + blanks(23));
  dsd.read(&nadir);
  ASSERT_EQ(39, dsd.getDsnType());

  // A spare record has no keywords: 279 blanks and a newline give the same 280 bytes as a filled
  // one.
  const std::string spareText = blanks(279) + "\n";
  const ByteBuffer spare(spareText.begin(), spareText.end());
  dsd.read(&spare);
  EXPECT_EQ(1, dsd.getType());
  EXPECT_EQ(39, dsd.getDsnType());
  EXPECT_EQ(4096u, dsd.getOffset());  // the spare record sets nothing but the kind and the name
  EXPECT_EQ(blanks(28), dsd.getName());

  // The kind changes from 1 to 5 although the name has no id, so the kind is stored independently
  // of the table lookup.
  const ByteBuffer unknown = record('R', "AUX_FILE_OF_ANOTHER_KIND    ");
  dsd.read(&unknown);
  EXPECT_EQ(5, dsd.getType());
  EXPECT_EQ(39, dsd.getDsnType());
}

// Errors found while the record itself is parsed reach the caller unchanged, with the subsystem
// and error number of DataSetDescriptor instead of those of Level1bDSD.
TEST(Level1bDSD, RecordFailuresPassToTheCaller) {
  struct Case {
    const char* label;
    ByteBuffer bytes;
    std::string errNum;
    std::string description;
  };
  ByteBuffer lowerCase = record('m', "NADIR" + blanks(23));
  ByteBuffer shortRecord = record('M', "NADIR" + blanks(23));
  // Drops the final newline. The text stays complete, but 279 bytes are refused because the length
  // must include that newline.
  shortRecord.pop_back();
  const Case cases[] = {
      {"lower-case letter", lowerCase,
       "$Revision: 8034 $_src/classes/Generic/FileIO/ProductInfo/DataSetDescriptor_196",
       "Invalid value in DSD type in NADIR" + blanks(23)},
      {"one byte short", shortRecord, "$Revision: 8034 $_src/classes/Generic/FileIO/ProductInfo/DataSetDescriptor_171",
       "DSD buffer too short: 279 bytes, expected 280"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Level1bDSD dsd;
    try {
      dsd.read(&c.bytes);
      ADD_FAILURE() << "expected InvalidL1FileException";
    } catch (const Generic::InvalidL1FileException& e) {
      EXPECT_EQ("Generic.ProductInfo.DataSetDescriptor", e.getSubsystem());
      EXPECT_EQ(c.errNum, e.getErrNum());
      EXPECT_EQ(c.description, e.getDescription());
    }
    // Neither failure gets as far as assigning an id, although NADIR would be found under a
    // capital M.
    EXPECT_EQ(0, dsd.getDsnType());
  }
}

// The names come back with their trailing blanks, in the form used in the records, so comparing
// one with an unpadded name fails.
TEST(Level1bDSD, DataSetNamesArePaddedTo28Characters) {
  EXPECT_EQ("SUMMARY_QUALITY             ", Level1bDSD::getDataSetName(Generic::L1DSN_SUMMARY_QUALITY));
  EXPECT_EQ("_M_FACTOR_CAL               ", Level1bDSD::getDataSetName(Generic::L1DSN_M_FACTOR_CAL));
  EXPECT_EQ("NEW_SPECTRAL_CALIBRATION    ", Level1bDSD::getDataSetName(37));
  EXPECT_EQ("ATTITUDE_FILE               ", Level1bDSD::getDataSetName(Generic::L1DSN_ATTITUDE_FILE));
  // Values just outside both ends of the range, and a negative one that a check of the upper limit
  // alone would let through.
  for (std::int32_t id : {0, 59, -1}) {
    SCOPED_TRACE(id);
    try {
      Level1bDSD::getDataSetName(id);
      ADD_FAILURE() << "expected the assertion";
    } catch (const Generic::AssertException& e) {
      EXPECT_EQ(ID_ASSERT, e.getDescription());
    }
  }
}
