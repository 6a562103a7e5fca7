// Level1bProduct: the retrieval-input files "level_1c.slit", "level_1c.sun" and "level_1c.nadir_NN". Texts
// of the unit Level1bProductAux.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <ios>
#include <iostream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "classes/Generic/FileIO/OutFile.h"
#include "classes/Generic/GenericException.h"
#include "classes/InputData/Geolocation/Coordinate.h"
#include "classes/Level1b/L1Product/L1bStateInfo.h"
#include "classes/Level1b/L1Product/Level1bProduct.h"
#include "classes/Level1b/L1Product/Level1bProductUnit.h"
#include "classes/Level1b/L1Product/Level1bState.h"
#include "classes/Level1b/L1Product/StepFrame.h"
#include "utilities/General/Util.h"

namespace Level1b {

namespace {
using Generic::SEVERITY_ERROR;

// An output that cannot be opened is logged through Logger::logMessage, which writes no error number, and
// raised; the description goes on with the file name.
using Generic::ErrorSite;
const ErrorSite SLIT_OPEN_FAILED{0, 1010, SEVERITY_ERROR, "File open failed ", ""};
const ErrorSite SUN_OPEN_FAILED{0, 1076, SEVERITY_ERROR, "File open failed ", ""};
const ErrorSite EARTH_OPEN_FAILED{0, 1194, SEVERITY_ERROR, "File open failed ", ""};
// Our own refusals, raised without a record before a file is made; the description goes on with the
// numbers.
// "Slit-function record <k> (from 0) has type <t>: only types 1 to 3 have a letter"
const ErrorSite SLIT_TYPE{0, 1004, SEVERITY_ERROR, "Slit-function record ", "Check input file."};
// "Sun reference spectrum index <s> of channel <c> (from 0), <n> spectra held"
const ErrorSite SUN_INDEX{0, 1040, SEVERITY_ERROR, "Sun reference spectrum index ", "Check input file."};
// "State without integration times: state ID <id>"
const ErrorSite NO_INTEGRATION_TIMES{0, 1120, SEVERITY_ERROR, "State without integration times: state ID ",
                                     "Check input file."};
// "Cluster integration time of 0: cluster <j> (from 0), co-adding <a>, pixel exposure time <pet> s"
const ErrorSite CLUSTER_PERIOD_ZERO{0, 1124, SEVERITY_ERROR, "Cluster integration time of 0: cluster ",
                                    "Check input file."};
// "Cluster ends past pixel 1023: cluster <j> (from 0), start pixel <s>, length <L>"
const ErrorSite CLUSTER_PAST_DETECTOR{0, 1128, SEVERITY_ERROR, "Cluster ends past pixel 1023: cluster ",
                                      "Check input file."};

// The state a caller passes: its kind decides which geolocation record is read, so it is checked by type.
using Generic::AssertSite;
const AssertSite SUN_INDEX_COUNT{1036, "sunReferenceIndex.size() == NR_OF_CHANNELS"};
const AssertSite STATE_INFO{1106, "state.stateInfo"};
const AssertSite NADIR_STATE{1110, "nadirState"};
const AssertSite LIMB_STATE{1112, "limbState"};
const AssertSite STATE_CORNERS{1116, "state.corners && state.corners->coordinates.size() >= 4"};

void check(bool condition, const AssertSite& site) {
  Generic::check(condition, ProductUnit::AUX_UNIT.sourcePath, site);
}

template <typename E>
[[noreturn]] void refuse(const ErrorSite& site, const std::string& detail) {
  const Generic::UnitName& unit = ProductUnit::AUX_UNIT;
  throw E(unit.loggerName, Generic::errorNumber(unit, site.raiseLine), site.description + detail, site.action);
}

const char* const SLIT_FILE = "level_1c.slit";
const char* const SUN_FILE = "level_1c.sun";

// level_1c.slit: the number of records, then one record per slit-function record.
constexpr std::uint32_t SLIT_OFF_COUNT = 0;  // uint32  N
constexpr std::uint32_t SLIT_HEADER_SIZE = 4;
// Slit record, 13 bytes.
constexpr std::uint32_t SLIT_OFF_PIXEL = 0;       // uint32   pixel position, channel x 1024 + pixel
constexpr std::uint32_t SLIT_OFF_TYPE = 4;        // char     'g', 's' or 'v' for types 1, 2, 3
constexpr std::uint32_t SLIT_OFF_PARAMETER1 = 5;  // float32  first parameter
constexpr std::uint32_t SLIT_OFF_PARAMETER2 = 9;  // float32  second parameter
constexpr std::uint32_t SLIT_RECORD_SIZE = 13;
static_assert(SLIT_OFF_COUNT + 4 == SLIT_HEADER_SIZE, "fields must fill the header");
static_assert(SLIT_OFF_TYPE == SLIT_OFF_PIXEL + 4 && SLIT_OFF_PARAMETER1 == SLIT_OFF_TYPE + 1 &&
                  SLIT_OFF_PARAMETER2 == SLIT_OFF_PARAMETER1 + 4 && SLIT_OFF_PARAMETER2 + 4 == SLIT_RECORD_SIZE,
              "fields must fill the record");
const char SLIT_TYPE_LETTERS[] = {'g', 's', 'v'};

// level_1c.sun: a header, then one block per channel.
constexpr std::uint32_t SUN_OFF_ZERO = 0;          // float64  0.0
constexpr std::uint32_t SUN_OFF_MEAN_PMD = 8;      // 7 x float32 mean PMD values
constexpr std::uint32_t SUN_OFF_BLOCK_COUNT = 36;  // uint8    8
constexpr std::uint32_t SUN_HEADER_SIZE = 37;
// Channel block, 17429 bytes.
constexpr std::uint32_t BLOCK_OFF_CHANNEL = 0;       // uint8    1-based channel
constexpr std::uint32_t BLOCK_OFF_FIRST_WL = 1;      // float32  wavelength of pixel 0
constexpr std::uint32_t BLOCK_OFF_LAST_WL = 5;       // float32  wavelength of pixel 1023
constexpr std::uint32_t BLOCK_OFF_ZERO = 9;          // float32  0.0
constexpr std::uint32_t BLOCK_OFF_FIRST_PIXEL = 13;  // uint32   8 x channel (0-based)
constexpr std::uint32_t BLOCK_OFF_PIXEL_COUNT = 17;  // uint32   1024
constexpr std::uint32_t BLOCK_OFF_PIXELS = 21;       // the pixel records
// Sun pixel record, 17 bytes.
constexpr std::uint32_t SUN_PIXEL_OFF_WL = 0;         // float32  wavelength
constexpr std::uint32_t SUN_PIXEL_OFF_MEAN = 4;       // float32  mean sun value
constexpr std::uint32_t SUN_PIXEL_OFF_PRECISION = 8;  // float32  precision
constexpr std::uint32_t SUN_PIXEL_OFF_PRODUCT = 12;   // float32  mean x precision, at least 1e-20
constexpr std::uint32_t SUN_PIXEL_OFF_FLAG = 16;      // uint8    0
constexpr std::uint32_t SUN_PIXEL_SIZE = 17;
constexpr std::uint32_t SUN_BLOCK_SIZE = BLOCK_OFF_PIXELS + Generic::DETECTOR_PIXELS * SUN_PIXEL_SIZE;
constexpr std::uint32_t SUN_FILE_SIZE = SUN_HEADER_SIZE + Generic::NR_OF_CHANNELS * SUN_BLOCK_SIZE;
static_assert(SUN_OFF_MEAN_PMD == SUN_OFF_ZERO + 8 && SUN_OFF_BLOCK_COUNT == SUN_OFF_MEAN_PMD + 7 * 4 &&
                  SUN_OFF_BLOCK_COUNT + 1 == SUN_HEADER_SIZE,
              "fields must fill the header");
static_assert(BLOCK_OFF_FIRST_WL == BLOCK_OFF_CHANNEL + 1 && BLOCK_OFF_LAST_WL == BLOCK_OFF_FIRST_WL + 4 &&
                  BLOCK_OFF_ZERO == BLOCK_OFF_LAST_WL + 4 && BLOCK_OFF_FIRST_PIXEL == BLOCK_OFF_ZERO + 4 &&
                  BLOCK_OFF_PIXEL_COUNT == BLOCK_OFF_FIRST_PIXEL + 4 && BLOCK_OFF_PIXELS == BLOCK_OFF_PIXEL_COUNT + 4,
              "fields must fill the block header");
static_assert(SUN_PIXEL_OFF_MEAN == SUN_PIXEL_OFF_WL + 4 && SUN_PIXEL_OFF_PRECISION == SUN_PIXEL_OFF_MEAN + 4 &&
                  SUN_PIXEL_OFF_PRODUCT == SUN_PIXEL_OFF_PRECISION + 4 &&
                  SUN_PIXEL_OFF_FLAG == SUN_PIXEL_OFF_PRODUCT + 4 && SUN_PIXEL_OFF_FLAG + 1 == SUN_PIXEL_SIZE,
              "fields must fill the pixel record");
static_assert(SUN_BLOCK_SIZE == 17429 && SUN_FILE_SIZE == 139469, "the sizes of the file format");
// The spectrum channel whose mean PMD value k is written: PMD 6 shares channel 4 with PMD 3, as the
// retrieval expects; channels 0 and 6 serve no PMD.
const std::uint16_t MEAN_PMD_CHANNELS[NR_OF_PMDS] = {1, 2, 3, 4, 5, 7, 4};
// The floor of the product of mean sun value and precision.
constexpr double SUN_PRODUCT_FLOOR = 1e-20;

// level_1c.nadir_NN: a header, then one record per readout.
constexpr std::uint32_t EARTH_OFF_START = 0;         // float64  MJD2000 days of the state's start
constexpr std::uint32_t EARTH_OFF_END = 8;           // float64  start + duration
constexpr std::uint32_t EARTH_OFF_STATE_ID = 16;     // uint8    state id, low 8 bits
constexpr std::uint32_t EARTH_OFF_CORNERS = 17;      // 8 x int32 ground corners 0 to 3, latitude then longitude
constexpr std::uint32_t EARTH_OFF_LONGEST_IT = 49;   // uint32   longest integration time, 1/16 s
constexpr std::uint32_t EARTH_OFF_SHORTEST_IT = 53;  // uint32   IT, the shortest, 1/16 s
constexpr std::uint32_t EARTH_OFF_READOUTS = 57;     // uint32   R, readout records that follow
constexpr std::uint32_t EARTH_HEADER_SIZE = 61;
static_assert(EARTH_OFF_END == EARTH_OFF_START + 8 && EARTH_OFF_STATE_ID == EARTH_OFF_END + 8 &&
                  EARTH_OFF_CORNERS == EARTH_OFF_STATE_ID + 1 && EARTH_OFF_LONGEST_IT == EARTH_OFF_CORNERS + 8 * 4 &&
                  EARTH_OFF_SHORTEST_IT == EARTH_OFF_LONGEST_IT + 4 &&
                  EARTH_OFF_READOUTS == EARTH_OFF_SHORTEST_IT + 4 && EARTH_OFF_READOUTS + 4 == EARTH_HEADER_SIZE,
              "fields must fill the header");
// Readout record: a fixed part, the geolocation block, the PMD values, then the cluster blocks.
constexpr std::uint32_t READOUT_OFF_NUMBER = 0;        // uint32   r + 1
constexpr std::uint32_t READOUT_OFF_SCAN = 4;          // uint8    scan position
constexpr std::uint32_t READOUT_OFF_TIME = 5;          // float64  MJD2000 days at the readout's end
constexpr std::uint32_t READOUT_OFF_GEOLOCATION = 13;  // nadir or limb geolocation block
constexpr std::uint32_t NADIR_BLOCK_SIZE = 108;
constexpr std::uint32_t LIMB_BLOCK_SIZE = 120;
static_assert(READOUT_OFF_SCAN == READOUT_OFF_NUMBER + 4 && READOUT_OFF_TIME == READOUT_OFF_SCAN + 1 &&
                  READOUT_OFF_GEOLOCATION == READOUT_OFF_TIME + 8,
              "fields must fill the record");
// After the geolocation block: uint32 P, then P x 7 float32 PMD values, then uint8 C.
constexpr std::uint32_t PMD_COUNT_SIZE = 4;
constexpr std::uint32_t PMD_READOUT_SIZE = NR_OF_PMDS * 4;
constexpr std::uint32_t CLUSTER_COUNT_SIZE = 1;
// Nadir geolocation block, 108 bytes.
constexpr std::uint32_t NADIR_OFF_ESM = 0;             // float32  ESM mirror reading
constexpr std::uint32_t NADIR_OFF_ANGLES = 4;          // 12 x float32 sun zenith, sun azimuth, LOS zenith, LOS azimuth
constexpr std::uint32_t NADIR_OFF_HEIGHT = 52;         // float32
constexpr std::uint32_t NADIR_OFF_RADIUS = 56;         // float32
constexpr std::uint32_t NADIR_OFF_SUB_SATELLITE = 60;  // 2 x int32
constexpr std::uint32_t NADIR_OFF_CORNERS = 68;        // 8 x int32 footprint corners 0 to 3
constexpr std::uint32_t NADIR_OFF_CENTER = 100;        // 2 x int32 footprint centre
static_assert(NADIR_OFF_ANGLES == NADIR_OFF_ESM + 4 && NADIR_OFF_HEIGHT == NADIR_OFF_ANGLES + 12 * 4 &&
                  NADIR_OFF_RADIUS == NADIR_OFF_HEIGHT + 4 && NADIR_OFF_SUB_SATELLITE == NADIR_OFF_RADIUS + 4 &&
                  NADIR_OFF_CORNERS == NADIR_OFF_SUB_SATELLITE + 8 && NADIR_OFF_CENTER == NADIR_OFF_CORNERS + 8 * 4 &&
                  NADIR_OFF_CENTER + 8 == NADIR_BLOCK_SIZE,
              "fields must fill the nadir block");
// Limb geolocation block, 120 bytes.
constexpr std::uint32_t LIMB_OFF_ASM = 0;                // float64  ASM mirror reading
constexpr std::uint32_t LIMB_OFF_ESM = 8;                // float64  ESM mirror reading
constexpr std::uint32_t LIMB_OFF_ANGLES = 16;            // 12 x float32, as in the nadir block
constexpr std::uint32_t LIMB_OFF_HEIGHT = 64;            // float32
constexpr std::uint32_t LIMB_OFF_RADIUS = 68;            // float32
constexpr std::uint32_t LIMB_OFF_SUB_SATELLITE = 72;     // 2 x int32
constexpr std::uint32_t LIMB_OFF_TANGENT_POINTS = 80;    // 6 x int32 three tangent ground points
constexpr std::uint32_t LIMB_OFF_TANGENT_HEIGHTS = 104;  // 3 x float32
constexpr std::uint32_t LIMB_OFF_TRAILING = 116;         // float32  last value of the level-1b record
static_assert(LIMB_OFF_ESM == LIMB_OFF_ASM + 8 && LIMB_OFF_ANGLES == LIMB_OFF_ESM + 8 &&
                  LIMB_OFF_HEIGHT == LIMB_OFF_ANGLES + 12 * 4 && LIMB_OFF_RADIUS == LIMB_OFF_HEIGHT + 4 &&
                  LIMB_OFF_SUB_SATELLITE == LIMB_OFF_RADIUS + 4 &&
                  LIMB_OFF_TANGENT_POINTS == LIMB_OFF_SUB_SATELLITE + 8 &&
                  LIMB_OFF_TANGENT_HEIGHTS == LIMB_OFF_TANGENT_POINTS + 6 * 4 &&
                  LIMB_OFF_TRAILING == LIMB_OFF_TANGENT_HEIGHTS + 3 * 4 && LIMB_OFF_TRAILING + 4 == LIMB_BLOCK_SIZE,
              "fields must fill the limb block");
// Cluster block.
constexpr std::uint32_t CLUSTER_OFF_ID = 0;            // uint8    cluster id
constexpr std::uint32_t CLUSTER_OFF_FIRST_WL = 1;      // float32  wavelength of the first pixel
constexpr std::uint32_t CLUSTER_OFF_NEXT_WL = 5;       // float32  wavelength of the pixel after the cluster
constexpr std::uint32_t CLUSTER_OFF_IT = 9;            // uint32   the configuration's integration-time field
constexpr std::uint32_t CLUSTER_OFF_CAL_ERROR = 13;    // float32  wavelength calibration error of the channel
constexpr std::uint32_t CLUSTER_OFF_FIRST_PIXEL = 17;  // uint32   channel x 1024 + start pixel
constexpr std::uint32_t CLUSTER_OFF_LENGTH = 21;       // uint32   L
constexpr std::uint32_t CLUSTER_OFF_PIXELS = 25;       // L pixel records
// Earth pixel record, 33 bytes.
constexpr std::uint32_t EARTH_PIXEL_OFF_WL = 0;        // float32  wavelength
constexpr std::uint32_t EARTH_PIXEL_OFF_SIGNAL = 4;    // float32  v
constexpr std::uint32_t EARTH_PIXEL_OFF_ERROR = 8;     // float32  e, the relative error
constexpr std::uint32_t EARTH_PIXEL_OFF_PRODUCT = 12;  // float32  v x e
constexpr std::uint32_t EARTH_PIXEL_OFF_ZEROS = 16;    // 4 x float32 0.0
constexpr std::uint32_t EARTH_PIXEL_OFF_FLAG = 32;     // uint8    PPG/etalon pixel flag
constexpr std::uint32_t EARTH_PIXEL_SIZE = 33;
static_assert(CLUSTER_OFF_FIRST_WL == CLUSTER_OFF_ID + 1 && CLUSTER_OFF_NEXT_WL == CLUSTER_OFF_FIRST_WL + 4 &&
                  CLUSTER_OFF_IT == CLUSTER_OFF_NEXT_WL + 4 && CLUSTER_OFF_CAL_ERROR == CLUSTER_OFF_IT + 4 &&
                  CLUSTER_OFF_FIRST_PIXEL == CLUSTER_OFF_CAL_ERROR + 4 &&
                  CLUSTER_OFF_LENGTH == CLUSTER_OFF_FIRST_PIXEL + 4 && CLUSTER_OFF_PIXELS == CLUSTER_OFF_LENGTH + 4,
              "fields must fill the cluster block");
static_assert(EARTH_PIXEL_OFF_SIGNAL == EARTH_PIXEL_OFF_WL + 4 && EARTH_PIXEL_OFF_ERROR == EARTH_PIXEL_OFF_SIGNAL + 4 &&
                  EARTH_PIXEL_OFF_PRODUCT == EARTH_PIXEL_OFF_ERROR + 4 &&
                  EARTH_PIXEL_OFF_ZEROS == EARTH_PIXEL_OFF_PRODUCT + 4 &&
                  EARTH_PIXEL_OFF_FLAG == EARTH_PIXEL_OFF_ZEROS + 4 * 4 && EARTH_PIXEL_OFF_FLAG + 1 == EARTH_PIXEL_SIZE,
              "fields must fill the pixel record");

// Readout times and the state's end advance in 1/16 s, as MJD2000 days.
constexpr double SECONDS_PER_TICK = 0.0625;
constexpr double SECONDS_PER_DAY = 86400.0;
// Scan positions repeat every 80 ticks.
constexpr std::uint32_t SCAN_CYCLE = 80;
constexpr std::uint32_t MICRODEGREES = 1000000;

// The nearest single: beyond the single range an infinity, and a NaN stays one, as the file's readers expect
// (the codec's float writer would store 0). Written through the codec as the single's bits.
void writeSingle(ByteBuffer& buffer, std::uint32_t& offset, double value) {
  float single;
  if (value >= Generic::FLOAT_OVERFLOW) {
    single = std::numeric_limits<float>::infinity();
  } else if (value <= -Generic::FLOAT_OVERFLOW) {
    single = -std::numeric_limits<float>::infinity();
  } else {
    single = static_cast<float>(value);
  }
  std::uint32_t bits;
  std::memcpy(&bits, &single, sizeof bits);
  Generic::writeValue(&buffer, offset, bits);
}

// Latitude then longitude in 1e-6 degree, truncated toward zero; longitudes keep 0 to below 360. Not
// Coordinate::write, which rounds and moves longitudes to -180 to 180. A coordinate stays within +-360
// degrees, so the products fit 32 bits.
void writeMicrodegrees(ByteBuffer& buffer, std::uint32_t& offset, const InputData::Coordinate& coordinate) {
  Generic::writeValue(&buffer, offset, static_cast<std::int32_t>(coordinate.getLatitude() * MICRODEGREES));
  Generic::writeValue(&buffer, offset, static_cast<std::int32_t>(coordinate.getLongitude() * MICRODEGREES));
}

// Sun zenith, sun azimuth, line-of-sight zenith, line-of-sight azimuth, three entries each.
void writeAngles(ByteBuffer& buffer, std::uint32_t& offset, const InputData::GeolocationAngles& angles) {
  for (const std::array<double, 3>* values :
       {&angles.sunZenith, &angles.sunAzimuth, &angles.losZenith, &angles.losAzimuth}) {
    for (double value : *values) writeSingle(buffer, offset, value);
  }
}

void writeNadirBlock(ByteBuffer& buffer, std::uint32_t start, const L1GeolocationNadir& geolocation) {
  std::uint32_t offset = start + NADIR_OFF_ESM;
  writeSingle(buffer, offset, geolocation.esmPosition);
  writeAngles(buffer, offset, geolocation.angles);
  writeSingle(buffer, offset, geolocation.height);
  writeSingle(buffer, offset, geolocation.radius);
  writeMicrodegrees(buffer, offset, geolocation.subSatellitePoint);
  offset = start + NADIR_OFF_CORNERS;
  for (unsigned k = 0; k < 4; ++k) writeMicrodegrees(buffer, offset, geolocation.footprint.coordinates[k]);
  writeMicrodegrees(buffer, offset, geolocation.footprint.getCenter());
}

void writeLimbBlock(ByteBuffer& buffer, std::uint32_t start, const L1GeolocationLimb& geolocation) {
  std::uint32_t offset = start + LIMB_OFF_ASM;
  Generic::writeValue(&buffer, offset, geolocation.asmPosition);
  Generic::writeValue(&buffer, offset, geolocation.esmPosition);
  writeAngles(buffer, offset, geolocation.angles);
  writeSingle(buffer, offset, geolocation.height);
  writeSingle(buffer, offset, geolocation.radius);
  writeMicrodegrees(buffer, offset, geolocation.subSatellitePoint);
  offset = start + LIMB_OFF_TANGENT_POINTS;
  for (const InputData::Coordinate& point : geolocation.tangentPosition.groundPoints) {
    writeMicrodegrees(buffer, offset, point);
  }
  for (double height : geolocation.tangentPosition.heights) writeSingle(buffer, offset, height);
  writeSingle(buffer, offset, geolocation.trailingValue);
}

// The output file, or the logged Generic::FileOpenException of the site naming it.
std::unique_ptr<Generic::OutFile> createOutput(const std::string& name, const ErrorSite& site) {
  try {
    return std::make_unique<Generic::OutFile>(name, std::ios::out | std::ios::binary);
  } catch (const Generic::FileOpenException&) {
    ProductUnit::raiseOpenFailed(ProductUnit::AUX_UNIT, site, name);
  }
}

// Writes the whole content at once and closes the file, so that a failed close is raised, not only logged.
void writeFile(const std::string& name, const ErrorSite& openFailed, const ByteBuffer& content) {
  const std::unique_ptr<Generic::OutFile> file = createOutput(name, openFailed);
  file->write(content);
  file->close();
}

std::string earthFileName(std::uint16_t fileNumber) {
  return std::string(fileNumber <= 9 ? "level_1c.nadir_0" : "level_1c.nadir_") + std::to_string(fileNumber);
}
}  // namespace

void Level1bProduct::writeLevel1cSlit() const {
  const std::uint32_t count = static_cast<std::uint32_t>(slitFunctionParams.size());
  for (std::uint32_t k = 0; k < count; ++k) {
    const int type = slitFunctionParams[k].type;
    if (type < 1 || type > 3) {
      refuse<Generic::OutOfRangeException>(SLIT_TYPE, std::to_string(k) + " (from 0) has type " + std::to_string(type) +
                                                          ": only types 1 to 3 have a letter");
    }
  }

  ByteBuffer content(SLIT_HEADER_SIZE + static_cast<std::size_t>(count) * SLIT_RECORD_SIZE);
  std::uint32_t offset = SLIT_OFF_COUNT;
  Generic::writeValue(&content, offset, count);
  for (std::uint32_t k = 0; k < count; ++k) {
    const InputData::L1bSlitFuncParam& record = slitFunctionParams[k];
    const std::uint32_t start = SLIT_HEADER_SIZE + k * SLIT_RECORD_SIZE;
    offset = start + SLIT_OFF_PIXEL;
    Generic::writeValue(&content, offset, static_cast<std::uint32_t>(record.pixelId));
    Generic::writeValue(&content, offset, static_cast<std::uint8_t>(SLIT_TYPE_LETTERS[record.type - 1]));
    offset = start + SLIT_OFF_PARAMETER1;
    writeSingle(content, offset, record.parameter1);
    writeSingle(content, offset, record.parameter2);
  }
  writeFile(SLIT_FILE, SLIT_OPEN_FAILED, content);
}

void Level1bProduct::writeLevel1cSun() const {
  // The eight indices are all the file needs from the record: one filled in code serves as well as one read.
  const InstrumentParam& param = instrumentParam;
  if (param.sunReferenceIndex.size() < Generic::NR_OF_CHANNELS) ProductUnit::raiseNoInstrumentParams();
  check(param.sunReferenceIndex.size() == Generic::NR_OF_CHANNELS, SUN_INDEX_COUNT);
  const std::size_t held = sunReferenceSpectra.size();
  for (std::uint16_t c = 0; c < Generic::NR_OF_CHANNELS; ++c) {
    const std::uint16_t index = param.sunReferenceIndex[c];
    if (index >= held) {
      refuse<Generic::OutOfRangeException>(SUN_INDEX, std::to_string(index) + " of channel " + std::to_string(c) +
                                                          " (from 0), " + std::to_string(held) + " spectra held");
    }
  }
  const auto spectrumOf = [&](std::uint16_t c) -> const SunReferenceSpectrum& {
    return sunReferenceSpectra[param.sunReferenceIndex[c]];
  };

  ByteBuffer content(SUN_FILE_SIZE);
  std::uint32_t offset = SUN_OFF_ZERO;
  Generic::writeValue(&content, offset, 0.0);
  offset = SUN_OFF_MEAN_PMD;
  for (std::uint16_t k = 0; k < NR_OF_PMDS; ++k) {
    writeSingle(content, offset, spectrumOf(MEAN_PMD_CHANNELS[k]).getMeanPmd(k));
  }
  offset = SUN_OFF_BLOCK_COUNT;
  Generic::writeValue(&content, offset, static_cast<std::uint8_t>(Generic::NR_OF_CHANNELS));

  for (std::uint16_t c = 0; c < Generic::NR_OF_CHANNELS; ++c) {
    const SunReferenceSpectrum& spectrum = spectrumOf(c);
    const std::uint16_t pixels = Generic::DETECTOR_PIXELS;
    const double* wavelength = StepFrame::pixels(spectrum.wavelength, c, pixels);
    const double* mean = StepFrame::pixels(spectrum.meanSunSpectrum, c, pixels);
    const double* precision = StepFrame::pixels(spectrum.precision, c, pixels);

    const std::uint32_t start = SUN_HEADER_SIZE + c * SUN_BLOCK_SIZE;
    offset = start + BLOCK_OFF_CHANNEL;
    Generic::writeValue(&content, offset, static_cast<std::uint8_t>(c + 1));
    writeSingle(content, offset, wavelength[0]);
    writeSingle(content, offset, wavelength[pixels - 1]);
    offset = start + BLOCK_OFF_ZERO;
    writeSingle(content, offset, 0.0);
    Generic::writeValue(&content, offset, static_cast<std::uint32_t>(Generic::NR_OF_CHANNELS * c));
    Generic::writeValue(&content, offset, static_cast<std::uint32_t>(pixels));
    offset = start + BLOCK_OFF_PIXELS;
    for (std::uint16_t p = 0; p < pixels; ++p) {
      writeSingle(content, offset, wavelength[p]);
      writeSingle(content, offset, mean[p]);
      writeSingle(content, offset, precision[p]);
      const double product = mean[p] * precision[p];
      writeSingle(content, offset, product > SUN_PRODUCT_FLOOR ? product : SUN_PRODUCT_FLOOR);
      Generic::writeValue(&content, offset, static_cast<std::uint8_t>(0));
    }
  }
  writeFile(SUN_FILE, SUN_OPEN_FAILED, content);
}

void Level1bProduct::writeLevel1cEarth(const GenericLevel1bState& state, std::uint16_t fileNumber,
                                       std::uint16_t lastReadout) const {
  // Everything the records rely on is checked before the file is made.
  check(state.stateInfo != nullptr, STATE_INFO);
  const L1bStateInfo& info = *state.stateInfo;
  const bool limb = info.getMdsType() == LIMB || info.getMdsType() == OCCULTATION;
  // By the geolocation type of the readouts, so that no record is read as the other kind.
  const auto* nadirState = limb ? nullptr : dynamic_cast<const Level1bState<L1GeolocationNadir>*>(&state);
  const auto* limbState = limb ? dynamic_cast<const Level1bState<L1GeolocationLimb>*>(&state) : nullptr;
  check(limb || nadirState != nullptr, NADIR_STATE);
  check(!limb || limbState != nullptr, LIMB_STATE);
  check(state.corners != nullptr && state.corners->coordinates.size() >= 4, STATE_CORNERS);
  if (info.getIntegrationTimes().empty()) {
    refuse<Generic::InvalidL1FileException>(NO_INTEGRATION_TIMES, std::to_string(info.getStateId()));
  }
  const std::uint16_t noOfClusters = info.getNoOfClusters();
  // Readout period of each cluster, and the record bytes of all selected clusters at once.
  std::vector<std::uint16_t> periods(noOfClusters);
  std::uint32_t selectedClusterBytes = 0;
  for (std::uint16_t j = 0; j < noOfClusters; ++j) {
    const ClusterConfiguration& cluster = info.getClusterConfiguration(j);
    periods[j] = cluster.getReadoutPeriod();
    if (periods[j] == 0) {
      refuse<Generic::InvalidL1FileException>(
          CLUSTER_PERIOD_ZERO, std::to_string(j) + " (from 0), co-adding " + std::to_string(cluster.coAdding) +
                                   ", pixel exposure time " + std::to_string(cluster.pixelExposureTime) + " s");
    }
    if (cluster.startPixel + cluster.length > Generic::DETECTOR_PIXELS) {
      refuse<Generic::InvalidL1FileException>(CLUSTER_PAST_DETECTOR, std::to_string(j) + " (from 0), start pixel " +
                                                                         std::to_string(cluster.startPixel) +
                                                                         ", length " + std::to_string(cluster.length));
    }
    if (j < clusterMask.size() && clusterMask[j])
      selectedClusterBytes += CLUSTER_OFF_PIXELS + cluster.length * EARTH_PIXEL_SIZE;
  }

  const std::uint32_t n = state.getNoOfMeasurements();
  const std::uint16_t shortest = info.getIntegrationTimes().back();
  // 32 bits: a last readout of 65535 asks for 65536 records.
  const std::uint32_t readouts = std::min(static_cast<std::uint32_t>(lastReadout) + 1, n);
  const std::uint32_t pmdsPerReadout = n == 0 ? 0 : info.getNumPmd() / n;
  const std::uint32_t geolocationSize = limb ? LIMB_BLOCK_SIZE : NADIR_BLOCK_SIZE;
  const std::uint32_t fixedSize = READOUT_OFF_GEOLOCATION + geolocationSize + PMD_COUNT_SIZE +
                                  pmdsPerReadout * PMD_READOUT_SIZE + CLUSTER_COUNT_SIZE;
  // The PMD readouts the records take must be there: the first one missing fails the list's own assertion
  // now, before the file is made. The reader holds at most 65535 of them.
  const std::uint64_t pmdsNeeded = static_cast<std::uint64_t>(pmdsPerReadout) * readouts;
  const std::size_t pmdsHeld = state.integratedPmds.size();
  if (pmdsNeeded > pmdsHeld && pmdsHeld <= std::numeric_limits<std::uint16_t>::max()) {
    state.getIntegratedPmd(static_cast<std::uint16_t>(pmdsHeld));
  }

  const std::unique_ptr<Generic::OutFile> file = createOutput(earthFileName(fileNumber), EARTH_OPEN_FAILED);

  const double start = info.getStartTime().getMjd();
  ByteBuffer header(EARTH_HEADER_SIZE);
  std::uint32_t offset = EARTH_OFF_START;
  Generic::writeValue(&header, offset, start);
  Generic::writeValue(&header, offset, start + info.getDuration() * SECONDS_PER_TICK / SECONDS_PER_DAY);
  Generic::writeValue(&header, offset, static_cast<std::uint8_t>(info.getStateId()));
  for (unsigned k = 0; k < 4; ++k) writeMicrodegrees(header, offset, state.corners->coordinates[k]);
  offset = EARTH_OFF_LONGEST_IT;
  Generic::writeValue(&header, offset, static_cast<std::uint32_t>(info.getLongestIntegrationTime()));
  Generic::writeValue(&header, offset, static_cast<std::uint32_t>(shortest));
  Generic::writeValue(&header, offset, readouts);
  file->write(header);

  // One record at a time in a buffer sized once for the largest record.
  ByteBuffer record;
  record.reserve(fixedSize + selectedClusterBytes);
  std::vector<std::uint16_t> readOut;
  readOut.reserve(noOfClusters);
  // Looked up at the first cluster block: a state that writes none needs no spectral calibration.
  const SpectralCalibration* calibration = nullptr;
  // Both kept as the retrieval expects: the counter wraps at 16 bits, and the time grows by repeated addition.
  std::uint16_t counter = 0;
  double time = start;
  for (std::uint32_t r = 0; r < readouts; ++r) {
    counter = static_cast<std::uint16_t>(counter + shortest);
    time = time + shortest * SECONDS_PER_TICK / SECONDS_PER_DAY;
    const std::uint16_t index = static_cast<std::uint16_t>(r);
    const GenericMeasurement& measurement = state.getGenericMeasurement(index);
    const Generic::ChannelVector<double>& error = state.getDarkSignalSubtractionError(index);

    std::uint32_t size = fixedSize;
    readOut.clear();
    for (std::uint16_t j = 0; j < noOfClusters; ++j) {
      if (counter % periods[j] != 0 || j >= clusterMask.size() || !clusterMask[j]) continue;
      readOut.push_back(j);
      size += CLUSTER_OFF_PIXELS + info.getClusterConfiguration(j).length * EARTH_PIXEL_SIZE;
    }
    record.resize(size);

    offset = READOUT_OFF_NUMBER;
    Generic::writeValue(&record, offset, r + 1);
    Generic::writeValue(&record, offset, static_cast<std::uint8_t>((shortest * r) % SCAN_CYCLE + shortest));
    Generic::writeValue(&record, offset, time);
    if (limb) {
      writeLimbBlock(record, READOUT_OFF_GEOLOCATION, limbState->getMeasurement(index).geolocation);
    } else {
      writeNadirBlock(record, READOUT_OFF_GEOLOCATION, nadirState->getMeasurement(index).geolocation);
    }
    offset = READOUT_OFF_GEOLOCATION + geolocationSize;
    Generic::writeValue(&record, offset, pmdsPerReadout);
    for (std::uint32_t k = pmdsPerReadout * r; k < pmdsPerReadout * (r + 1); ++k) {
      const PmdValues& pmd = state.getIntegratedPmd(static_cast<std::uint16_t>(k));
      for (int q = 0; q < NR_OF_PMDS; ++q) writeSingle(record, offset, pmd.getValue(q));
    }
    Generic::writeValue(&record, offset, static_cast<std::uint8_t>(readOut.size()));

    for (std::uint16_t j : readOut) {
      const ClusterConfiguration& cluster = info.getClusterConfiguration(j);
      const std::uint16_t ch = static_cast<std::uint16_t>(cluster.channel - 1);
      const std::uint16_t first = cluster.startPixel;
      const std::uint16_t end = static_cast<std::uint16_t>(first + cluster.length);
      // The pixel after the cluster, or the last pixel for a cluster that ends the channel.
      const std::uint16_t next = end == Generic::DETECTOR_PIXELS ? Generic::DETECTOR_PIXELS - 1 : end;
      const double* wavelength = StepFrame::pixels(currentWavelength, ch, static_cast<std::uint16_t>(next + 1));
      const double* signal = measurement.getSignalRun(ch, end);
      const double* relativeError = StepFrame::pixels(error, ch, end);
      const unsigned char* flags = StepFrame::pixels(ppgEtalon.pixelFlags, ch, end);
      if (calibration == nullptr) calibration = &spectralCalibrations[getWavelengthGrid(info.getOrbitPhase())];

      const std::uint32_t blockStart = offset;
      Generic::writeValue(&record, offset, cluster.clusterId);
      writeSingle(record, offset, wavelength[first]);
      writeSingle(record, offset, wavelength[next]);
      Generic::writeValue(&record, offset, static_cast<std::uint32_t>(cluster.integrationTime));
      writeSingle(record, offset, calibration->getCalibrationError(ch));
      Generic::writeValue(&record, offset, static_cast<std::uint32_t>(ch * Generic::DETECTOR_PIXELS + first));
      Generic::writeValue(&record, offset, static_cast<std::uint32_t>(cluster.length));
      offset = blockStart + CLUSTER_OFF_PIXELS;
      for (std::uint16_t p = first; p < end; ++p) {
        writeSingle(record, offset, wavelength[p]);
        writeSingle(record, offset, signal[p]);
        writeSingle(record, offset, relativeError[p]);
        writeSingle(record, offset, signal[p] * relativeError[p]);
        for (int z = 0; z < 4; ++z) writeSingle(record, offset, 0.0);
        Generic::writeValue(&record, offset, flags[p]);
      }
    }
    file->write(record);
  }
  std::cerr << std::endl;
  file->close();
}

}  // namespace Level1b
