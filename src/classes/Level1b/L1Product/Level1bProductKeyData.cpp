// Level1bProduct: construction, the key-data members and readCalibrationData. Texts of the unit
// Level1bProduct.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ios>
#include <limits>
#include <locale>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "classes/Generic/FileIO/InFile.h"
#include "classes/Generic/FileIO/ProductInfo/DataSetDescriptor.h"
#include "classes/Generic/FileIO/ProductInfo/Level1bDSD.h"
#include "classes/Generic/GenericException.h"
#include "classes/Generic/Log/Logger.h"
#include "classes/InputData/Geolocation/Coordinate.h"
#include "classes/Level1b/L1Product/GenericLevel1bState.h"
#include "classes/Level1b/L1Product/L1bStateInfo.h"
#include "classes/Level1b/L1Product/Level1bProduct.h"
#include "classes/Level1b/L1Product/Level1bProductUnit.h"
#include "utilities/General/Util.h"

namespace Level1b {

namespace {
using Generic::ErrorSite;
using Generic::SEVERITY_ERROR;
using Generic::SEVERITY_INFO;
using Generic::SEVERITY_WARNING;
using ProductUnit::record;
using ProductUnit::UNIT;

// The first number of a site is its log line, the second its raise line; 0 in either place means
// that the site is not used that way. These three are only logged, since construction goes on
// without m-factors.
const ErrorSite USES_M_FACTORS{131, 0, SEVERITY_INFO,
                               "Level1bProduct uses the following m-factor file for corrections: ", ""};
const ErrorSite M_FACTORS_INCORRECT{
    135, 0, SEVERITY_WARNING,
    "Level1bProduct loaded m-factor file which contains incorrect data. No correction will be done: ", ""};
const ErrorSite M_FACTORS_NOT_LOADED{139, 0, SEVERITY_WARNING, "Level1bProduct failed to load m-factor file given: ",
                                     "If file was found, then m-facator file is corrupt."};
// Failures inside a data set are raised without a record (log line 0); the wrapper logs what it catches and
// raises its own. Descriptions ending in a blank are completed with the data set name at the raise.
const ErrorSite INVALID_NUM_DSR{0, 505, SEVERITY_ERROR, "Invalid number of DSRs in DSD ", ""};
const ErrorSite INVALID_SIZES{0, 512, SEVERITY_ERROR, "Invalid sizes in DSD ", ""};
// Our own refusal: a data set that ends past the end of the file, or a read that delivers less than DS_SIZE.
const ErrorSite SHORT_DATA_SET{0, 516, SEVERITY_ERROR, "Incomplete data set in DSD ", "Check input file."};
const ErrorSite INVALID_RECORD_SIZE{0, 520, SEVERITY_ERROR, "Invalid record size in DSD ", ""};
const ErrorSite INVALID_COORDINATES{0, 560, SEVERITY_ERROR, "Invalid latitudes/longitudes in DS ", ""};
// Has a raise line only, because the exception that was caught is logged in its place before this
// one is thrown.
const ErrorSite CALIBRATION_FAILED{0, 610, SEVERITY_ERROR, "Exception caught in readCalibrationData", ""};
// Has a log line only: an exception of another type is recorded under this text and then rethrown
// unchanged.
const ErrorSite CALIBRATION_FAILED_OTHER{614, 0, SEVERITY_ERROR, "Exception caught in readCalibrationData", ""};
const ErrorSite M_FACTOR_NOT_POSITIVE{672, 0, SEVERITY_WARNING, "M-factor vector ", "Correct m-factor file."};
const ErrorSite M_FACTOR_COUNT{690, 0, SEVERITY_ERROR, "M-factor vector ", "Correct m-factor file."};
// Our own refusal: a step needs the INSTRUMENT_PARAMS record of a product that has none.
const ErrorSite NO_INSTRUMENT_PARAMS{0, 1510, SEVERITY_ERROR, "No INSTRUMENT_PARAMS data set read from the product",
                                     "Check input file."};

// The record loops count with 16 bits.
constexpr std::uint32_t MAXIMUM_RECORDS = 65535;
// Compared with the category of the state's stateInfo in useLimbDark.
constexpr std::uint16_t LIMB_DARK_CATEGORY = 2;

// GEOLOCATION record: 45 bytes, big-endian.
constexpr std::uint32_t GEOLOCATION_RECORD_SIZE = 45;
constexpr std::uint32_t OFF_CORNERS = 13;  // 4 x (int32 latitude, int32 longitude), 1e-6 degree: bottom left,
                                           // top left, bottom right, top right; bytes 0 to 12 not read
constexpr std::uint32_t CORNER_VALUES = 8;
// 13 skipped bytes and 8 values of 4 bytes give 13 + 32 = 45. readGroundCorners steps from record
// to record by exactly these two amounts, so a gap here would shift every record after the first.
static_assert(OFF_CORNERS + CORNER_VALUES * 4 == GEOLOCATION_RECORD_SIZE, "fields must fill the record");

// One data set being decoded.
struct DataSetRead {
  // Refers to the descriptor that is local to one pass of the loop in readCalibrationData, so a
  // decoder must not keep it.
  const Generic::Level1bDSD& dsd;
  // Narrowed from NUM_DSR only after the check against MAXIMUM_RECORDS, so no count is cut off.
  std::uint16_t records;
  const char* enumerator;     // "L1DSN_..." for the messages
  const char* name;           // the data set name without its padding
  // A reference, because the three m-factor data sets each get their own DataSetRead but have to
  // share one flag.
  bool& mFactorWarningGiven;  // one WARNING of a value not above 0 per readCalibrationData
};

// A plain function pointer is enough because the lambdas in DATA_SETS capture nothing; whatever
// they need comes in through the arguments.
typedef void (*Decoder)(Level1bProduct& product, const ByteBuffer& buffer, const DataSetRead& read);

// A data set that readCalibrationData reads.
struct DataSetRow {
  std::int32_t id;
  const char* enumerator;
  const char* name;
  bool singleRecord;     // NUM_DSR must be 1
  // With -1 both the record size check and the check of records against DS_SIZE are skipped, as
  // for the m-factor texts, which have no fixed record length.
  std::int32_t dsrSize;  // -1: any
  Decoder decode;
};

// Every record of a list data set into its element of the list, the list first sized to the records.
template <typename Record>
void readList(const ByteBuffer& buffer, std::uint16_t records, std::vector<Record>& list) {
  // The list is changed in place, unlike the sensitivity tables: if record k raises, the list
  // already has its new size and its first k entries are new.
  list.resize(records);
  std::uint32_t offset = 0;
  // The loop never moves offset itself; it relies on each read to leave it at the start of the
  // next record.
  for (std::uint16_t k = 0; k < records; ++k) list[k].read(buffer, offset);
}

// Grid first, then the table from it; the members change only when both are complete.
template <typename Record>
void readNadirTable(const Level1bProduct& product, const ByteBuffer& buffer, const DataSetRead& read,
                    EsmAngleGrid& gridMember, std::vector<Record>& table) {
  // The grid must exist first because its esmOrder decides the slots. With angles 30, 10, 20 in
  // the data set, esmAngles is 10, 20, 30 and esmOrder is 1, 2, 0, so fillTable puts record 0 into
  // slot 2, record 1 into slot 0 and record 2 into slot 1. A data set without records raises the
  // grid's assertion here.
  EsmAngleGrid grid(product, buffer, Record::RECORD_SIZE, read.records, read.dsd.getName());
  fillTable(grid, buffer, table);
  gridMember = grid;
}

// Serves limb and occultation alike, which use the same record types and differ only in the
// members they fill.
template <typename Record>
void readLimbTable(const Level1bProduct& product, const ByteBuffer& buffer, const DataSetRead& read,
                   EsmAsmAngleGrid& gridMember, std::vector<std::vector<Record>>& table) {
  // The grid also finds out which angle varies fastest. With 2 ESM and 3 ASM angles, record 4 is
  // ESM position 4 / 3 = 1 and ASM position 4 % 3 = 1 if ASM is fastest, but ESM position 4 % 2 =
  // 0 and ASM position 4 / 2 = 2 if ESM is fastest.
  EsmAsmAngleGrid grid(product, buffer, Record::RECORD_SIZE, read.records, read.dsd.getName());
  fillTable(grid, buffer, table);
  gridMember = grid;
}

// Every corner of a record is checked, latitude first, before the record is stored into entry k.
void readGroundCorners(const ByteBuffer& buffer, const DataSetRead& read,
                       std::vector<InputData::GroundCorners>& corners) {
  // Sized before any check, so a refused coordinate in record k leaves the first k entries filled
  // and the vector at its new length.
  corners.resize(read.records);
  std::vector<std::int32_t> raw(CORNER_VALUES);
  std::uint32_t offset = 0;
  for (std::uint16_t k = 0; k < read.records; ++k) {
    // Skips the unread head of the record; readValues then has to advance offset by the 32 bytes
    // of the corners. For the first record offset goes from 0 to 13 to 45, the start of the
    // second.
    offset += OFF_CORNERS;
    Generic::readValues(&buffer, offset, CORNER_VALUES, raw);
    InputData::Coordinate coordinates[4];
    for (std::uint32_t c = 0; c < 4; ++c) {
      // Latitudes stand at the even positions and longitudes at the odd ones, so corner c = 1
      // takes raw[2] and raw[3]. A raw value of 45500000 becomes 45.5 degrees.
      const double latitude = raw[2 * c] * 1e-6;
      double longitude = raw[2 * c + 1] * 1e-6;
      // Brings longitudes given as -180 to 180 into 0 to 360: -10.5 becomes 349.5. Only one turn
      // is added, so -400 becomes -40 and is refused below.
      if (longitude < 0.0) longitude += 360.0;
      // A 32-bit value can stand for more than 2000 degrees, so damaged records do reach this
      // check. Both poles are accepted.
      if (!(latitude >= -90.0 && latitude <= 90.0))
        Generic::raiseInvalidL1File(UNIT, INVALID_COORDINATES, read.dsd.getName());
      // The upper end is open: 360 itself is refused, not turned into 0.
      if (!(longitude >= 0.0 && longitude < 360.0))
        Generic::raiseInvalidL1File(UNIT, INVALID_COORDINATES, read.dsd.getName());
      coordinates[c] = InputData::Coordinate(latitude, longitude);
    }
    InputData::GroundCorners& target = corners[k];
    // The setters follow the corner order of the record, which runs bottom to top on the left and
    // then on the right, not around the outline.
    target.setBottomLeft(coordinates[0]);
    target.setTopLeft(coordinates[1]);
    target.setBottomRight(coordinates[2]);
    target.setTopRight(coordinates[3]);
  }
}

// Number text for log messages. The classic locale keeps the decimal point whatever the global
// locale is, and the stream's default precision gives up to six significant digits.
std::string plain(double value) {
  std::ostringstream text;
  text.imbue(std::locale::classic());
  text << value;
  return text.str();
}

// The values after the key "<name>=" up to the first NUL, separated by blanks, commas, tabs and line breaks.
// Without the key the vector stays as it is; a count other than 8192 empties it.
void readMFactors(const ByteBuffer& buffer, const DataSetRead& read, std::vector<double>& target) {
  // The key is built from the table's name with its leading underscore, for example
  // "_M_FACTOR_CAL=", and is searched for byte by byte, so it may stand anywhere in the data set.
  const std::string key = std::string(read.name) + "=";
  const ByteBuffer::const_iterator found = std::search(buffer.begin(), buffer.end(), key.begin(), key.end());
  // No message is logged here; the missing vector shows up later, when hasCompleteMFactors finds
  // the wrong count.
  if (found == buffer.end()) return;
  const ByteBuffer::const_iterator start = found + static_cast<std::ptrdiff_t>(key.size());
  // If there is no NUL, std::find returns the end of the buffer and the text runs to there.
  std::string text(start, std::find(start, buffer.end(), 0));
  // Commas have to go because the extraction below skips white space only and would stop at the
  // first comma.
  for (char& c : text) {
    if (c == ',' || c == '\n' || c == '\r' || c == '\t') c = ' ';
  }
  target.clear();
  target.reserve(Level1bProduct::M_FACTOR_VALUES);
  std::istringstream values(text);
  // The numbers use a decimal point, so parsing must not depend on the global locale.
  values.imbue(std::locale::classic());
  double value = 0.0;
  // Ends at the end of the text or at the first piece that is not a number. Everything behind such
  // a piece is ignored, and the count check below then notices the shortfall.
  while (values >> value) {
    // Written as a negation so that a NaN would count as invalid too. The flag silences later
    // warnings, also those for the other m-factor vectors of the same run.
    if (!(value > 0.0) && !read.mFactorWarningGiven) {
      read.mFactorWarningGiven = true;
      record(M_FACTOR_NOT_POSITIVE, M_FACTOR_NOT_POSITIVE.description + std::string(read.enumerator) +
                                        " contains invalid value " + plain(value) +
                                        " (it must be greater than 0) at position " + std::to_string(target.size()) +
                                        " (from 0). This message will be reported only once per m-factor file.");
    }
    // A value that is not above 0 is stored all the same, because leaving it out would move every
    // later factor to the wrong pixel.
    target.push_back(value);
  }
  // Too many values fail as well as too few. The position in the message is the number of values
  // parsed: if the text breaks off after 100 numbers, it says 100.
  if (target.size() != Level1bProduct::M_FACTOR_VALUES) {
    record(M_FACTOR_COUNT, M_FACTOR_COUNT.description + std::string(read.enumerator) +
                               " contains invalid value of undefined nature at position " +
                               std::to_string(target.size()) +
                               " (from 0). This message will be reported only once for each m-factor vector.");
    // An empty vector makes hasCompleteMFactors return false, so a partial one can't be applied.
    target.clear();
  }
}

// One row per data set type that is decoded. The order of the rows has no effect, since findRow
// searches by id and the product's descriptors set the order of reading. To add a data set, add a
// row with a decoder; the checks in readCalibrationData then follow from singleRecord and dsrSize.
// The name column matters for the m-factor rows, where it forms the search key.
const DataSetRow DATA_SETS[] = {
    {Generic::L1DSN_SUMMARY_QUALITY, "L1DSN_SUMMARY_QUALITY", "SUMMARY_QUALITY", false, QualitySummary::RECORD_SIZE,
     [](Level1bProduct& p, const ByteBuffer& b, const DataSetRead& r) { readList(b, r.records, p.qualitySummaries); }},
    {Generic::L1DSN_GEOLOCATION, "L1DSN_GEOLOCATION", "GEOLOCATION", false, GEOLOCATION_RECORD_SIZE,
     [](Level1bProduct& p, const ByteBuffer& b, const DataSetRead& r) { readGroundCorners(b, r, p.groundCorners); }},
    {Generic::L1DSN_INSTRUMENT_PARAMS, "L1DSN_INSTRUMENT_PARAMS", "INSTRUMENT_PARAMS", true,
     InstrumentParam::RECORD_SIZE,
     [](Level1bProduct& p, const ByteBuffer& b, const DataSetRead&) { p.instrumentParam.read(b); }},
    {Generic::L1DSN_LEAKAGE_CONSTANT, "L1DSN_LEAKAGE_CONSTANT", "LEAKAGE_CONSTANT", true, LeakageConstant::RECORD_SIZE,
     [](Level1bProduct& p, const ByteBuffer& b, const DataSetRead&) { p.leakageCurrent.readConstant(b); }},
    {Generic::L1DSN_LEAKAGE_VARIABLE, "L1DSN_LEAKAGE_VARIABLE", "LEAKAGE_VARIABLE", false, LeakageVariable::RECORD_SIZE,
     [](Level1bProduct& p, const ByteBuffer& b, const DataSetRead& r) { p.leakageCurrent.readVariable(b, r.records); }},
    {Generic::L1DSN_PPG_ETALON, "L1DSN_PPG_ETALON", "PPG_ETALON", true, PpgEtalon::RECORD_SIZE,
     [](Level1bProduct& p, const ByteBuffer& b, const DataSetRead&) { p.ppgEtalon.read(b); }},
    {Generic::L1DSN_SPECTRAL_BASE, "L1DSN_SPECTRAL_BASE", "SPECTRAL_BASE", true, SpectralBase::RECORD_SIZE,
     [](Level1bProduct& p, const ByteBuffer& b, const DataSetRead&) {
       // Needed only because read works on an offset variable; with a single record its final
       // value is of no interest.
       std::uint32_t offset = 0;
       p.spectralBase.read(b, offset);
     }},
    {Generic::L1DSN_SPECTRAL_CALIBRATION, "L1DSN_SPECTRAL_CALIBRATION", "SPECTRAL_CALIBRATION", false,
     SpectralCalibration::RECORD_SIZE,
     [](Level1bProduct& p, const ByteBuffer& b, const DataSetRead& r) {
       readList(b, r.records, p.spectralCalibrations);
     }},
    {Generic::L1DSN_SUN_REFERENCE, "L1DSN_SUN_REFERENCE", "SUN_REFERENCE", false, SunReferenceSpectrum::RECORD_SIZE,
     [](Level1bProduct& p, const ByteBuffer& b, const DataSetRead& r) {
       readList(b, r.records, p.sunReferenceSpectra);
     }},
    {Generic::L1DSN_POL_SENS_NADIR, "L1DSN_POL_SENS_NADIR", "POL_SENS_NADIR", false, PolSensParamNadir::RECORD_SIZE,
     [](Level1bProduct& p, const ByteBuffer& b, const DataSetRead& r) {
       readNadirTable(p, b, r, p.polSensNadirGrid, p.polSensNadir);
     }},
    {Generic::L1DSN_POL_SENS_LIMB, "L1DSN_POL_SENS_LIMB", "POL_SENS_LIMB", false, PolSensParamLimb::RECORD_SIZE,
     [](Level1bProduct& p, const ByteBuffer& b, const DataSetRead& r) {
       readLimbTable(p, b, r, p.polSensLimbGrid, p.polSensLimb);
     }},
    {Generic::L1DSN_POL_SENS_OCC, "L1DSN_POL_SENS_OCC", "POL_SENS_OCC", false, PolSensParamLimb::RECORD_SIZE,
     [](Level1bProduct& p, const ByteBuffer& b, const DataSetRead& r) {
       readLimbTable(p, b, r, p.polSensOccultationGrid, p.polSensOccultation);
     }},
    {Generic::L1DSN_RAD_SENS_NADIR, "L1DSN_RAD_SENS_NADIR", "RAD_SENS_NADIR", false, RadSensParamNadir::RECORD_SIZE,
     [](Level1bProduct& p, const ByteBuffer& b, const DataSetRead& r) {
       readNadirTable(p, b, r, p.radSensNadirGrid, p.radSensNadir);
     }},
    {Generic::L1DSN_RAD_SENS_LIMB, "L1DSN_RAD_SENS_LIMB", "RAD_SENS_LIMB", false, RadSensParamLimb::RECORD_SIZE,
     [](Level1bProduct& p, const ByteBuffer& b, const DataSetRead& r) {
       readLimbTable(p, b, r, p.radSensLimbGrid, p.radSensLimb);
     }},
    {Generic::L1DSN_RAD_SENS_OCC, "L1DSN_RAD_SENS_OCC", "RAD_SENS_OCC", false, RadSensParamLimb::RECORD_SIZE,
     [](Level1bProduct& p, const ByteBuffer& b, const DataSetRead& r) {
       readLimbTable(p, b, r, p.radSensOccultationGrid, p.radSensOccultation);
     }},
    {Generic::L1DSN_ERRORS_ON_KEY_DATA, "L1DSN_ERRORS_ON_KEY_DATA", "ERRORS_ON_KEY_DATA", true,
     KeyDataErrors::RECORD_SIZE,
     [](Level1bProduct& p, const ByteBuffer& b, const DataSetRead&) {
       std::uint32_t offset = 0;
       p.keyDataErrors.read(b, offset);
     }},
    {Generic::L1DSN_SLIT_FUNCTION, "L1DSN_SLIT_FUNCTION", "SLIT_FUNCTION", false,
     InputData::L1bSlitFuncParam::RECORD_SIZE,
     [](Level1bProduct& p, const ByteBuffer& b, const DataSetRead& r) {
       readList(b, r.records, p.slitFunctionParams);
     }},
    {Generic::L1DSN_SMALL_AP_SLIT_FUNCTION, "L1DSN_SMALL_AP_SLIT_FUNCTION", "SMALL_AP_SLIT_FUNCTION", false,
     InputData::L1bSlitFuncParam::RECORD_SIZE,
     [](Level1bProduct& p, const ByteBuffer& b, const DataSetRead& r) {
       readList(b, r.records, p.smallApertureSlitFunctionParams);
     }},
    {Generic::L1DSN_M_FACTOR_CAL, "L1DSN_M_FACTOR_CAL", "_M_FACTOR_CAL", true, -1,
     [](Level1bProduct& p, const ByteBuffer& b, const DataSetRead& r) { readMFactors(b, r, p.mFactorsCal); }},
    {Generic::L1DSN_M_FACTOR_DL, "L1DSN_M_FACTOR_DL", "_M_FACTOR_DL", true, -1,
     [](Level1bProduct& p, const ByteBuffer& b, const DataSetRead& r) { readMFactors(b, r, p.mFactorsLimb); }},
    {Generic::L1DSN_M_FACTOR_DN, "L1DSN_M_FACTOR_DN", "_M_FACTOR_DN", true, -1,
     [](Level1bProduct& p, const ByteBuffer& b, const DataSetRead& r) { readMFactors(b, r, p.mFactorsNadir); }},
};

// Null means that the type is not handled here; readCalibrationData then skips the descriptor
// without a message.
const DataSetRow* findRow(std::int32_t id) {
  for (const DataSetRow& row : DATA_SETS) {
    if (row.id == id) return &row;
  }
  return nullptr;
}

// The whole data set in one read. Refused when it ends past the file or the read delivers less than
// DS_SIZE: the decoders must never meet a truncated data set.
std::unique_ptr<ByteBuffer> readDataSet(Generic::InFile& file, const Generic::Level1bDSD& dsd) {
  const std::uint64_t fileSize = file.getSize();
  // The comparison comes first because the subtraction is unsigned and would wrap for an offset
  // past the end. In a file of 1000 bytes an offset of 900 leaves 100, an offset of 1200 leaves 0.
  const std::uint64_t available = dsd.getOffset() < fileSize ? fileSize - dsd.getOffset() : 0;
  // Raises and so doesn't return; the statements after each call can rely on the size being right.
  const auto refuse = [&dsd](std::uint64_t got) {
    Generic::raiseInvalidL1File(
        UNIT, SHORT_DATA_SET,
        dsd.getName() + ": " + std::to_string(got) + " bytes of DS_SIZE " + std::to_string(dsd.getSize()));
  };
  // Checked before the read, so that a wrong DS_SIZE doesn't lead to a request for that much data.
  if (dsd.getSize() > available) refuse(available);
  // The unique_ptr takes over the buffer that read returns. The cast to 32 bits loses nothing,
  // because readCalibrationData has already refused larger sizes.
  std::unique_ptr<ByteBuffer> buffer(file.read(std::streampos(static_cast<std::streamoff>(dsd.getOffset())),
                                               static_cast<std::uint32_t>(dsd.getSize())));
  if (buffer->size() != dsd.getSize()) refuse(buffer->size());
  return buffer;
}
}  // namespace

// A failure with the m-factor file is logged and doesn't stop construction; the product then works
// without the correction because mFactorsValid stays false.
Level1bProduct::Level1bProduct(const std::string& mFactorFile)
    : l1bNadirState(nullptr),
      l1bLimbState(nullptr),
      writeRetrievalFiles(false),
      clusterMask(MAXIMUM_CLUSTERS, true),
      channelMask(Generic::NR_OF_CHANNELS, true),
      currentWavelength(Generic::NR_OF_CHANNELS),
      passMode(PassMode::WHOLE_READOUTS),
      mFactorFileName(mFactorFile),
      mFactorsValid(false),
      mFactorsEnabled(true) {
  if (mFactorFileName.empty()) return;
  // Also false when the file is readable but one of its three vectors is incomplete, so that case
  // is logged as not loaded too.
  if (!loadMFactorFile(mFactorFileName)) {
    record(M_FACTORS_NOT_LOADED, M_FACTORS_NOT_LOADED.description + mFactorFileName);
  } else if (useMFactors(true)) {
    record(USES_M_FACTORS, USES_M_FACTORS.description + mFactorFileName);
  } else {
    record(M_FACTORS_INCORRECT, M_FACTORS_INCORRECT.description + mFactorFileName);
  }
}

Level1bProduct::~Level1bProduct() = default;

// The null check has to come before getCategory. The flag is read straight from the member, so a
// product without INSTRUMENT_PARAMS does not raise here as it does in getInstrumentParam.
bool Level1bProduct::useLimbDark(const GenericLevel1bState& state) const {
  return instrumentParam.do_use_limb_dark && state.stateInfo != nullptr &&
         state.stateInfo->getCategory() == LIMB_DARK_CATEGORY;
}

const InstrumentParam& Level1bProduct::getInstrumentParam() const {
  if (!instrumentParam.hasBeenRead()) ProductUnit::raiseNoInstrumentParams();
  return instrumentParam;
}

// Defined in this file because NO_INSTRUMENT_PARAMS is local to it; other units of the class can
// raise the same error through this function.
void ProductUnit::raiseNoInstrumentParams() { Generic::raiseInvalidL1File(UNIT, NO_INSTRUMENT_PARAMS, ""); }

void Level1bProduct::releaseCalibrationInfos() {
  calibrationInfos.clear();
  stateCopies.clear();
  ownedStateCopies.clear();
  ownedCalibrationFlags.clear();
}

// Walks the descriptors in product order, so the headers must have been read before. The first
// failure ends the walk with an exception, and data sets decoded up to then stay in the members.
void Level1bProduct::readCalibrationData(Generic::InFile& file) {
  // From here on copyMFactors and useMFactors(true) return false for this product. The cached
  // mFactorsValid is left alone, so useMFactors(false) still gives the result found at
  // construction.
  mFactorsEnabled = false;
  bool mFactorWarningGiven = false;
  const std::uint16_t noOfDsds = getNoOfDsds();
  for (std::uint16_t i = 0; i < noOfDsds; ++i) {
    // Empty until the data set is known; the messages then name it.
    std::string dataSetName;
    try {
      const Generic::Level1bDSD dsd = getDsd(i);
      // Unused and spare descriptors are skipped before the checks, which would otherwise refuse
      // their sizes and counts.
      if (dsd.getFileName() == Generic::DataSetDescriptor::NOT_USED_FILENAME) continue;
      if (dsd.getType() == Generic::DataSetDescriptor::TYPE_SPARE) continue;
      const DataSetRow* row = findRow(dsd.getDsnType());
      if (row == nullptr) continue;
      dataSetName = row->enumerator;

      if (row->singleRecord && dsd.getNumDsr() != 1) Generic::raiseInvalidL1File(UNIT, INVALID_NUM_DSR, dsd.getName());
      // Beyond 16 bits the record loops could not count the records.
      if (dsd.getNumDsr() > MAXIMUM_RECORDS) Generic::raiseInvalidL1File(UNIT, INVALID_NUM_DSR, dsd.getName());
      if (row->dsrSize >= 0 && dsd.getDsrSize() != row->dsrSize)
        Generic::raiseInvalidL1File(UNIT, INVALID_RECORD_SIZE, dsd.getName());
      if (dsd.getSize() > std::numeric_limits<std::uint32_t>::max())
        Generic::raiseInvalidL1File(UNIT, INVALID_SIZES, dsd.getName());
      // A descriptor promising more records than the data set holds is refused before anything is sized.
      if (row->dsrSize >= 0 && static_cast<std::uint64_t>(dsd.getNumDsr()) * row->dsrSize > dsd.getSize()) {
        // For 100 GEOLOCATION records at least 100 * 45 = 4500 bytes are needed: a DS_SIZE of 4499
        // is refused, a larger one is accepted. The product is formed in 64 bits so that it can't
        // overflow.
        Generic::raiseInvalidL1File(UNIT, INVALID_SIZES, dsd.getName());
      }
      // Owned by this pass of the loop and freed at its end, so decoders have to copy what they
      // keep.
      const std::unique_ptr<ByteBuffer> buffer = readDataSet(file, dsd);
      const DataSetRead read{dsd, static_cast<std::uint16_t>(dsd.getNumDsr()), row->enumerator, row->name,
                             mFactorWarningGiven};
      row->decode(*this, *buffer, read);
    } catch (const Generic::GenericException& e) {
      // The original is logged because the exception thrown below carries only the general text
      // and number, not the cause. It is also a plain GenericException, so callers can't catch the
      // more special type.
      Generic::globalLogger.logException(e);
      // For example "Exception caught in readCalibrationData while reading L1DSN_GEOLOCATION"; the
      // last part is missing if the descriptor itself could not be obtained.
      const std::string description =
          CALIBRATION_FAILED.description + (dataSetName.empty() ? "" : " while reading " + dataSetName);
      throw Generic::GenericException(UNIT.loggerName, Generic::errorNumber(UNIT, CALIBRATION_FAILED.raiseLine),
                                      CALIBRATION_FAILED.severity, description, CALIBRATION_FAILED.action);
    } catch (...) {
      record(CALIBRATION_FAILED_OTHER,
             CALIBRATION_FAILED_OTHER.description + (dataSetName.empty() ? "" : " while reading " + dataSetName));
      // Keeps the type of the exception, for example std::bad_alloc, for the caller.
      throw;
    }
  }
}

}  // namespace Level1b
