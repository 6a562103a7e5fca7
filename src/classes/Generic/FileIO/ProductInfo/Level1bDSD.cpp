/*
 * Turns the name in a data set descriptor into a numeric id, and an id back into a name. One table
 * of ids, kind letters and names serves both directions: read lets the base class parse the record
 * and then searches the names under the letter of the record's kind, while getDataSetName indexes
 * the same padded names by id - 1. The table's length and order are therefore checked at compile
 * time.
 */
#include "classes/Generic/FileIO/ProductInfo/Level1bDSD.h"

#include <string>
#include <vector>

#include "classes/Generic/GenericException.h"

namespace Generic {

namespace {
const char* const LOGGER_NAME = "Generic.ProductInfo.Level1bDSD";
const char* const REVISION = "$Revision: 8134 $_";
const char* const SOURCE_PATH = "src/classes/Generic/FileIO/ProductInfo/Level1bDSD";

// The line numbers and expressions in these constants are fixed values handed to the error calls;
// they do not follow the code when it moves.
const AssertSite TYPE_UNKNOWN{98, "false"};
// Our own check of the name accessor.
const AssertSite ID_OUT_OF_RANGE{121, "id >= 1 && id <= L1DSN_COUNT"};

// Severity ERROR, empty action, thrown without a record; the text is followed by the name.
const int NAME_NOT_IN_TABLE_LINE = 91;
const char* const NAME_NOT_IN_TABLE = "DSD type does not match ";

struct DataSetName {
  std::int32_t id;
  char letter;  // the kind letter the name counts under
  const char* name;
};
// In id order: entry i holds id i + 1.
constexpr DataSetName DATA_SET_NAMES[] = {
    {L1DSN_SUMMARY_QUALITY, 'A', "SUMMARY_QUALITY"},
    {L1DSN_GEOLOCATION, 'A', "GEOLOCATION"},
    {L1DSN_INSTRUMENT_PARAMS, 'G', "INSTRUMENT_PARAMS"},
    {L1DSN_LEAKAGE_CONSTANT, 'G', "LEAKAGE_CONSTANT"},
    {L1DSN_LEAKAGE_VARIABLE, 'G', "LEAKAGE_VARIABLE"},
    {L1DSN_PPG_ETALON, 'G', "PPG_ETALON"},
    {L1DSN_SPECTRAL_BASE, 'G', "SPECTRAL_BASE"},
    {L1DSN_SPECTRAL_CALIBRATION, 'G', "SPECTRAL_CALIBRATION"},
    {L1DSN_SUN_REFERENCE, 'G', "SUN_REFERENCE"},
    {L1DSN_POL_SENS_NADIR, 'G', "POL_SENS_NADIR"},
    {L1DSN_POL_SENS_LIMB, 'G', "POL_SENS_LIMB"},
    {L1DSN_POL_SENS_OCC, 'G', "POL_SENS_OCC"},
    {L1DSN_RAD_SENS_NADIR, 'G', "RAD_SENS_NADIR"},
    {L1DSN_RAD_SENS_LIMB, 'G', "RAD_SENS_LIMB"},
    {L1DSN_RAD_SENS_OCC, 'G', "RAD_SENS_OCC"},
    {L1DSN_ERRORS_ON_KEY_DATA, 'G', "ERRORS_ON_KEY_DATA"},
    {L1DSN_SLIT_FUNCTION, 'G', "SLIT_FUNCTION"},
    {L1DSN_SMALL_AP_SLIT_FUNCTION, 'G', "SMALL_AP_SLIT_FUNCTION"},
    {L1DSN_CAL_OPTIONS, 'G', "CAL_OPTIONS"},
    {L1DSN_M_FACTOR_CAL, 'G', "_M_FACTOR_CAL"},
    {L1DSN_M_FACTOR_DL, 'G', "_M_FACTOR_DL"},
    {L1DSN_M_FACTOR_PL, 'G', "_M_FACTOR_PL"},
    {L1DSN_M_FACTOR_QL, 'G', "_M_FACTOR_QL"},
    {L1DSN_M_FACTOR_DN, 'G', "_M_FACTOR_DN"},
    {L1DSN_M_FACTOR_PN, 'G', "_M_FACTOR_PN"},
    {L1DSN_M_FACTOR_QN, 'G', "_M_FACTOR_QN"},
    {L1DSN_M_FACTOR_NDF, 'G', "_M_FACTOR_NDF"},
    {L1DSN_M_FACTOR_DS, 'G', "_M_FACTOR_DS"},
    {L1DSN_M_FACTOR_PS, 'G', "_M_FACTOR_PS"},
    {L1DSN_M_FACTOR_QS, 'G', "_M_FACTOR_QS"},
    {L1DSN_STATES, 'A', "STATES"},
    {L1DSN_PMD_PACKETS, 'A', "PMD_PACKETS"},
    {L1DSN_AUXILIARY_PACKETS, 'A', "AUXILIARY_PACKETS"},
    {L1DSN_NEW_LEAKAGE, 'A', "NEW_LEAKAGE"},
    {L1DSN_DARK_AVERAGE, 'A', "DARK_AVERAGE"},
    {L1DSN_NEW_PPG_ETALON, 'A', "NEW_PPG_ETALON"},
    {L1DSN_NEW_SPECTRAL_CALIBRATION, 'A', "NEW_SPECTRAL_CALIBRATION"},
    {L1DSN_NEW_SUN_REFERENCE, 'A', "NEW_SUN_REFERENCE"},
    {L1DSN_NADIR, 'M', "NADIR"},
    {L1DSN_LIMB, 'M', "LIMB"},
    {L1DSN_OCCULTATION, 'M', "OCCULTATION"},
    {L1DSN_MONITORING, 'M', "MONITORING"},
    {L1DSN_NADIR_PMD, 'M', "NADIR_PMD"},
    {L1DSN_LIMB_PMD, 'M', "LIMB_PMD"},
    {L1DSN_OCCULTATION_PMD, 'M', "OCCULTATION_PMD"},
    {L1DSN_NADIR_FRAC_POL, 'M', "NADIR_FRAC_POL"},
    {L1DSN_LIMB_FRAC_POL, 'M', "LIMB_FRAC_POL"},
    {L1DSN_OCCULTATION_FRAC_POL, 'M', "OCCULTATION_FRAC_POL"},
    {L1DSN_LEVEL_0_PRODUCT, 'R', "LEVEL_0_PRODUCT"},
    {L1DSN_LEAKAGE_FILE, 'R', "LEAKAGE_FILE"},
    {L1DSN_PPG_ETALON_FILE, 'R', "PPG_ETALON_FILE"},
    {L1DSN_SPECTRAL_FILE, 'R', "SPECTRAL_FILE"},
    {L1DSN_SUN_REF_FILE, 'R', "SUN_REF_FILE"},
    {L1DSN_KEY_DATA_FILE, 'R', "KEY_DATA_FILE"},
    {L1DSN_M_FACTOR_FILE, 'R', "M_FACTOR_FILE"},
    {L1DSN_INIT_FILE, 'R', "INIT_FILE"},
    {L1DSN_ORBIT_FILE, 'R', "ORBIT_FILE"},
    {L1DSN_ATTITUDE_FILE, 'R', "ATTITUDE_FILE"},
};
// The array takes its length from its entries, so without this check a forgotten entry would let
// the loops up to L1DSN_COUNT run past its end.
static_assert(sizeof(DATA_SET_NAMES) / sizeof(DATA_SET_NAMES[0]) == L1DSN_COUNT, "one entry per id");

// getDataSetName finds a name by position alone: STATES has id 31 and must be entry 30. Two
// swapped entries would give wrong names without any error at run time.
constexpr bool inIdOrder() {
  for (std::int32_t i = 0; i < L1DSN_COUNT; ++i) {
    if (DATA_SET_NAMES[i].id != i + 1) return false;
  }
  return true;
}
static_assert(inIdOrder(), "entry i must hold id i + 1");

// The names padded to 28 characters, in id order; built once, on first use, so that no static initialiser of
// another unit can see them unbuilt.
const std::vector<std::string>& paddedNames() {
  // A function-local static is initialised once even when several threads arrive together, and it
  // is never changed afterwards, so references to its strings can be handed out.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> padded;
    for (const DataSetName& entry : DATA_SET_NAMES) {
      std::string name(entry.name);
      // "STATES" gets 22 blanks. With the padding in place, a name from a record can be compared
      // by plain string equality.
      name.resize(DataSetDescriptor::NAME_LENGTH, ' ');
      padded.push_back(name);
    }
    return padded;
  }();
  return names;
}

// The id of a 28-character name under a kind letter, or 0.
std::int32_t lookUp(char letter, const std::string& name) {
  const std::vector<std::string>& names = paddedNames();
  for (std::int32_t i = 0; i < L1DSN_COUNT; ++i) {
    // The letter is part of the key: GEOLOCATION is found under 'A' but gives 0 under 'G'. A name
    // without its padding matches nothing.
    if (DATA_SET_NAMES[i].letter == letter && names[i] == name) return DATA_SET_NAMES[i].id;
  }
  return 0;
}
}  // namespace

// 0 lies outside the ids, which start at 1, and stays until a read finds a name.
Level1bDSD::Level1bDSD() : dsnType(0) {}

// This hides the base class's read and does not override it: a call through a DataSetDescriptor
// reference fills the fields but leaves dsnType alone.
void Level1bDSD::read(const ByteBuffer* buffer) {
  // Must come first, since the kind and the name used below are what it has just stored.
  DataSetDescriptor::read(buffer);
  std::int32_t id = 0;
  switch (getType()) {
    case TYPE_SPARE:
      return;
    case TYPE_MDS:
      id = lookUp('M', getName());
      break;
    case TYPE_ADS:
      id = lookUp('A', getName());
      break;
    case TYPE_GADS:
      id = lookUp('G', getName());
      break;
    case TYPE_REFERENCE:
      // Reference descriptors may name files this table does not know; they keep their id.
      id = lookUp('R', getName());
      // In an object used again, the id kept here is that of an earlier record, so a caller that
      // needs a fresh answer starts from a new object.
      if (id != 0) dsnType = id;
      return;
    default:
      // TYPE_NEW and any unlisted kind end here; id is still 0 at this point.
      raiseAssertion(SOURCE_PATH, TYPE_UNKNOWN.line, TYPE_UNKNOWN.expression);
  }
  if (id == 0) {
    // By now the base fields hold the new record, while dsnType still has its former value.
    throw InvalidL1FileException(LOGGER_NAME, errorNumber(REVISION, SOURCE_PATH, NAME_NOT_IN_TABLE_LINE),
                                 NAME_NOT_IN_TABLE + getName(), "");
  }
  dsnType = id;
}

const std::string& Level1bDSD::getDataSetName(std::int32_t id) {
  if (id < 1 || id > L1DSN_COUNT) {
    raiseAssertion(SOURCE_PATH, ID_OUT_OF_RANGE.line, ID_OUT_OF_RANGE.expression);
  }
  // The reference stays valid until the program's static objects are destroyed.
  return paddedNames()[id - 1];
}

}  // namespace Generic
