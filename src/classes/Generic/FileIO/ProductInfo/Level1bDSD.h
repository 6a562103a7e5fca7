#pragma once

#include <cstdint>
#include <string>

#include "classes/Generic/FileIO/ProductInfo/DataSetDescriptor.h"
#include "utilities/General/Util.h"

namespace Generic {

// Ids of the level-1b data sets: "L1DSN_" and the name without a leading underscore; 0 means no id.
enum L1DataSetId : std::int32_t {
  L1DSN_SUMMARY_QUALITY = 1,
  L1DSN_GEOLOCATION = 2,
  L1DSN_INSTRUMENT_PARAMS = 3,
  L1DSN_LEAKAGE_CONSTANT = 4,
  L1DSN_LEAKAGE_VARIABLE = 5,
  L1DSN_PPG_ETALON = 6,
  L1DSN_SPECTRAL_BASE = 7,
  L1DSN_SPECTRAL_CALIBRATION = 8,
  L1DSN_SUN_REFERENCE = 9,
  L1DSN_POL_SENS_NADIR = 10,
  L1DSN_POL_SENS_LIMB = 11,
  L1DSN_POL_SENS_OCC = 12,
  L1DSN_RAD_SENS_NADIR = 13,
  L1DSN_RAD_SENS_LIMB = 14,
  L1DSN_RAD_SENS_OCC = 15,
  L1DSN_ERRORS_ON_KEY_DATA = 16,
  L1DSN_SLIT_FUNCTION = 17,
  L1DSN_SMALL_AP_SLIT_FUNCTION = 18,
  L1DSN_CAL_OPTIONS = 19,
  L1DSN_M_FACTOR_CAL = 20,
  L1DSN_M_FACTOR_DL = 21,
  L1DSN_M_FACTOR_PL = 22,
  L1DSN_M_FACTOR_QL = 23,
  L1DSN_M_FACTOR_DN = 24,
  L1DSN_M_FACTOR_PN = 25,
  L1DSN_M_FACTOR_QN = 26,
  L1DSN_M_FACTOR_NDF = 27,
  L1DSN_M_FACTOR_DS = 28,
  L1DSN_M_FACTOR_PS = 29,
  L1DSN_M_FACTOR_QS = 30,
  L1DSN_STATES = 31,
  L1DSN_PMD_PACKETS = 32,
  L1DSN_AUXILIARY_PACKETS = 33,
  L1DSN_NEW_LEAKAGE = 34,
  L1DSN_DARK_AVERAGE = 35,
  L1DSN_NEW_PPG_ETALON = 36,
  L1DSN_NEW_SPECTRAL_CALIBRATION = 37,
  L1DSN_NEW_SUN_REFERENCE = 38,
  L1DSN_NADIR = 39,
  L1DSN_LIMB = 40,
  L1DSN_OCCULTATION = 41,
  L1DSN_MONITORING = 42,
  L1DSN_NADIR_PMD = 43,
  L1DSN_LIMB_PMD = 44,
  L1DSN_OCCULTATION_PMD = 45,
  L1DSN_NADIR_FRAC_POL = 46,
  L1DSN_LIMB_FRAC_POL = 47,
  L1DSN_OCCULTATION_FRAC_POL = 48,
  L1DSN_LEVEL_0_PRODUCT = 49,
  L1DSN_LEAKAGE_FILE = 50,
  L1DSN_PPG_ETALON_FILE = 51,
  L1DSN_SPECTRAL_FILE = 52,
  L1DSN_SUN_REF_FILE = 53,
  L1DSN_KEY_DATA_FILE = 54,
  L1DSN_M_FACTOR_FILE = 55,
  L1DSN_INIT_FILE = 56,
  L1DSN_ORBIT_FILE = 57,
  L1DSN_ATTITUDE_FILE = 58
};
constexpr std::int32_t L1DSN_COUNT = 58;

// A data set descriptor of a level-1b product with the id its name gives it.
class Level1bDSD : public DataSetDescriptor {
 public:
  Level1bDSD();

  // The descriptor's read, then the id of its name under its kind letter. A spare record, and an "R" record
  // whose name is not known, keep the id the object had.
  void read(const ByteBuffer* buffer);
  std::int32_t getDsnType() const { return dsnType; }

  // The name of a data set id as a descriptor holds it, blank-padded to 28 characters; ids outside 1 to 58
  // raise an assertion.
  static const std::string& getDataSetName(std::int32_t id);

 private:
  std::int32_t dsnType;
};

}  // namespace Generic
