#include "tools/Pelvane/L1cMds.h"

#include <array>
#include <limits>
#include <string>
#include <vector>

#include "classes/Generic/FileIO/OutFile.h"
#include "classes/Generic/FileIO/ProductInfo/Level1bDSD.h"
#include "classes/Generic/GenericException.h"
#include "classes/Level1b/L1Product/ClusterConfiguration.h"
#include "classes/Level1b/L1Product/L1bStateInfo.h"
#include "classes/Level1b/L1Product/Level1bLimbState.h"
#include "classes/Level1b/L1Product/Level1bMonitoringState.h"
#include "classes/Level1b/L1Product/Level1bNadirState.h"
#include "classes/Level1b/L1Product/StepFrame.h"
#include "tools/Pelvane/OmyrLevel1cProduct.h"
#include "tools/Pelvane/ToolConfig.h"

using Generic::AssertSite;
using Generic::ErrorSite;
using InputData::Coordinate;
using InputData::Footprint;
using Level1b::L1GeolocationCalibration;
using Level1b::L1GeolocationLimb;
using Level1b::L1GeolocationNadir;

namespace {
const char* const LOGGER_NAME = "Tools.Pelvane.L1cMds";
const char* const REVISION = "$Revision: 7951 $_";
const char* const SOURCE_PATH = "src/tools/Pelvane/L1cMds";
const Generic::UnitName UNIT{LOGGER_NAME, REVISION, SOURCE_PATH};

// Our own refusals of a state whose records the format cannot hold, raised as
// Generic::InvalidL1FileException before any record of the state is built; the state and numbers follow.
const ErrorSite NO_SHORTEST_IT{0, 212, Generic::SEVERITY_ERROR, "Shortest integration time 0 in state ",
                               "Check input file."};
const ErrorSite BAD_PERIOD{0, 226, Generic::SEVERITY_ERROR,
                           "Cluster readout period unusable for level-1c records in state ", "Check input file."};
const ErrorSite OUTSIDE_DETECTOR{0, 231, Generic::SEVERITY_ERROR,
                                 "Cluster outside the detector in state ", "Check input file."};
// The records of one state stay within what one buffer of the codec's 32-bit offsets addresses, as when they
// went out in one write.
const ErrorSite STATE_RECORDS_TOO_LARGE{0, 236, Generic::SEVERITY_ERROR,
                                        "Level-1c records beyond 4294967295 bytes in state ", "Check input file."};

const AssertSite NADIR_SIZE_CHECK{512, "_offset - old_offset == L1CNADIR_GEOLOCATION_SIZE__"};
const AssertSite LIMB_SIZE_CHECK{548, "_offset - old_offset == L1CLIMB_GEOLOCATION_SIZE__"};
const AssertSite MONI_SIZE_CHECK{571, "_offset - old_offset == L1CMONI_GEOLOCATION_SIZE__"};
const AssertSite RECORD_SIZE_CHECK{455, "offset == mdsSize"};
// Our own: the slot of the state's type holds no state.
const AssertSite STATE_CHECK{160, "pState != 0"};

// Measurement record, big-endian; the variable parts follow the header (nPix pixels, nObs observations).
constexpr std::uint32_t OFF_START_TIME = 0;      // MJD2000   state start time
constexpr std::uint32_t OFF_MDS_SIZE = 12;       // uint32    record size
constexpr std::uint32_t OFF_QUALITY = 16;        // uint8     0
constexpr std::uint32_t OFF_ORBIT_PHASE = 17;    // float32
constexpr std::uint32_t OFF_CATEGORY = 21;       // int16
constexpr std::uint32_t OFF_STATE_ID = 23;       // int16
constexpr std::uint32_t OFF_CLUSTER_ID = 25;     // int16     1 to 64
constexpr std::uint32_t OFF_OBSERVATIONS = 27;   // int16     nObs
constexpr std::uint32_t OFF_PIXELS = 29;         // int16     nPix
constexpr std::uint32_t OFF_RADIANCE_FLAG = 31;  // int8      -1 with radiance calibration
constexpr std::uint32_t OFF_PIXEL_IDS = 32;      // int16[nPix], then float32[nPix] wavelengths and their errors,
                                                 // float32[nObs][nPix] signals and errors, geolocations[nObs]
static_assert(OFF_MDS_SIZE == OFF_START_TIME + 12 && OFF_QUALITY == OFF_MDS_SIZE + 4 &&
                  OFF_ORBIT_PHASE == OFF_QUALITY + 1 && OFF_CATEGORY == OFF_ORBIT_PHASE + 4 &&
                  OFF_STATE_ID == OFF_CATEGORY + 2 && OFF_CLUSTER_ID == OFF_STATE_ID + 2 &&
                  OFF_OBSERVATIONS == OFF_CLUSTER_ID + 2 && OFF_PIXELS == OFF_OBSERVATIONS + 2 &&
                  OFF_RADIANCE_FLAG == OFF_PIXELS + 2 && OFF_PIXEL_IDS == OFF_RADIANCE_FLAG + 1,
              "each field follows the one before");
static_assert(OFF_PIXEL_IDS == L1cMds::HEADER_SIZE, "the pixel ids end the header");
constexpr std::uint32_t BYTES_PER_PIXEL = 2 + 4 + 4;  // id, wavelength, wavelength error
constexpr std::uint32_t BYTES_PER_SAMPLE = 4 + 4;     // signal and its error

// Geolocation records: NADIR and LIMB share the angle block and the scan scalars.
constexpr std::uint32_t ANGLES_SIZE = 4 * 3 * 4;  // sun zenith, sun azimuth, los zenith, los azimuth
constexpr std::uint32_t COORDINATE_SIZE = 8;      // int32 latitude, longitude in 1e-6 degree
// NADIR, 108 bytes.
constexpr std::uint32_t NADIR_OFF_ANGLES = 4;
constexpr std::uint32_t NADIR_OFF_HEIGHT = 52;
constexpr std::uint32_t NADIR_OFF_SUB_SATELLITE = 60;
constexpr std::uint32_t NADIR_OFF_CORNERS = 68;  // bottom left, top left, bottom right, top right
constexpr std::uint32_t NADIR_OFF_CENTRE = 100;
static_assert(NADIR_OFF_HEIGHT == NADIR_OFF_ANGLES + ANGLES_SIZE && NADIR_OFF_SUB_SATELLITE == NADIR_OFF_HEIGHT + 8 &&
                  NADIR_OFF_CORNERS == NADIR_OFF_SUB_SATELLITE + COORDINATE_SIZE &&
                  NADIR_OFF_CENTRE == NADIR_OFF_CORNERS + 4 * COORDINATE_SIZE &&
                  NADIR_OFF_CENTRE + COORDINATE_SIZE == L1cMds::L1CNADIR_GEOLOCATION_SIZE__,
              "fields must fill the nadir record");
// LIMB and OCCULTATION, 112 bytes.
constexpr std::uint32_t LIMB_OFF_ANGLES = 8;
constexpr std::uint32_t LIMB_OFF_HEIGHT = 56;
constexpr std::uint32_t LIMB_OFF_SUB_SATELLITE = 64;
constexpr std::uint32_t LIMB_OFF_TANGENT_POINTS = 72;
constexpr std::uint32_t LIMB_OFF_TANGENT_HEIGHTS = 96;
constexpr std::uint32_t LIMB_OFF_TRAILING = 108;
static_assert(LIMB_OFF_HEIGHT == LIMB_OFF_ANGLES + ANGLES_SIZE && LIMB_OFF_SUB_SATELLITE == LIMB_OFF_HEIGHT + 8 &&
                  LIMB_OFF_TANGENT_POINTS == LIMB_OFF_SUB_SATELLITE + COORDINATE_SIZE &&
                  LIMB_OFF_TANGENT_HEIGHTS == LIMB_OFF_TANGENT_POINTS + 3 * COORDINATE_SIZE &&
                  LIMB_OFF_TRAILING == LIMB_OFF_TANGENT_HEIGHTS + 12 &&
                  LIMB_OFF_TRAILING + 4 == L1cMds::L1CLIMB_GEOLOCATION_SIZE__,
              "fields must fill the limb record");
// MONITORING, 20 bytes: ESM, ASM, sun zenith, sub-satellite point.
constexpr std::uint32_t MONI_OFF_SUB_SATELLITE = 12;
static_assert(MONI_OFF_SUB_SATELLITE + COORDINATE_SIZE == L1cMds::L1CMONI_GEOLOCATION_SIZE__,
              "fields must fill the monitoring record");

std::string stateNumber(std::uint16_t stateIndex) { return std::to_string(stateIndex + 1) + " (from 1)"; }

void writeFloat(ByteBuffer& buffer, std::uint32_t& offset, double value) {
  Generic::writeValue(&buffer, offset, Generic::floatOrZero(value));
}

void writeTriplet(ByteBuffer& buffer, std::uint32_t& offset, const std::array<double, 3>& values) {
  for (double value : values) writeFloat(buffer, offset, value);
}

// Record order of the angles: sun zenith, sun azimuth, line-of-sight zenith, line-of-sight azimuth.
void writeAngles(ByteBuffer& buffer, std::uint32_t& offset, const InputData::GeolocationAngles& angles) {
  writeTriplet(buffer, offset, angles.sunZenith);
  writeTriplet(buffer, offset, angles.sunAzimuth);
  writeTriplet(buffer, offset, angles.losZenith);
  writeTriplet(buffer, offset, angles.losAzimuth);
}

// The middle readout of a window: the nearest integer to (first + last + 0.1) / 2, which for indices below
// 2^17 is the ceiling of (first + last) / 2.
std::uint32_t middleOf(std::uint32_t first, std::uint32_t last) { return (first + last + 1) / 2; }

// (left edge of first, left edge of middle, right edge of last).
void coaddTriplet(std::array<double, 3>& result, const std::array<double, 3>& first,
                  const std::array<double, 3>& middle, const std::array<double, 3>& last) {
  result = {first[0], middle[0], last[2]};
}

// Sums over a window; the longitude across the 0/360 meridian: when the window's longitudes span more than
// 180 degrees, those above 180 count 360 less.
class WindowMean {
 public:
  void add(const Coordinate& point) {
    const double longitude = point.getLongitude();
    latitudeSum += point.getLatitude();
    longitudeSum += longitude;
    if (longitude > 180.0) ++above180;
    if (n == 0 || longitude > largest) largest = longitude;
    if (n == 0 || longitude < smallest) smallest = longitude;
    ++n;
  }
  double mean(double sum) const { return sum / n; }
  // The mean sub-satellite point, its longitude in [0, 360).
  Coordinate point() const {
    double sum = longitudeSum;
    if (largest - smallest > 180.0) sum -= 360.0 * above180;
    double longitude = sum / n;
    if (longitude < 0.0) longitude += 360.0;
    // Also after the step above: a mean a hair below 0 becomes 360.0 when 360 is added.
    if (longitude >= 360.0) longitude -= 360.0;
    Coordinate result;
    result.setLatitude(latitudeSum / n);
    result.setLongitude(longitude);
    return result;
  }

 private:
  double latitudeSum = 0.0;
  double longitudeSum = 0.0;
  double largest = 0.0;
  double smallest = 0.0;
  std::uint32_t above180 = 0;
  std::uint32_t n = 0;
};

template <typename Geo>
const Geo& geolocationOf(const Level1b::Level1bState<Geo>& state, std::uint32_t readout) {
  return state.getMeasurement(static_cast<std::uint16_t>(readout)).geolocation;
}

// The readouts of a window are checked before any is read: the last one is the largest index.
template <typename Geo>
void checkWindow(const Level1b::Level1bState<Geo>& state, std::uint32_t last) {
  static_cast<void>(geolocationOf(state, last));
}

// The scan part that nadir and limb windows share: result starts as a copy of the window's first readout, then
// gets the means of mirror, height, radius and sub-satellite point and the angle triplets of the window's
// edges and middle. Returns the window's mean for the caller's own fields.
template <typename Geo>
WindowMean coaddScanPart(const Level1b::Level1bState<Geo>& state, std::uint32_t first, std::uint32_t last,
                         Geo& result) {
  checkWindow(state, last);
  const Geo& left = geolocationOf(state, first);
  const Geo& centre = geolocationOf(state, middleOf(first, last));
  const Geo& right = geolocationOf(state, last);
  double esm = 0.0;
  double height = 0.0;
  double radius = 0.0;
  WindowMean mean;
  for (std::uint32_t j = first; j <= last; ++j) {
    const Geo& g = geolocationOf(state, j);
    esm += g.esmPosition;
    height += g.height;
    radius += g.radius;
    mean.add(g.subSatellitePoint);
  }
  // Copy-assigned into the caller's object, whose storage is reused.
  result = left;
  result.esmPosition = mean.mean(esm);
  result.height = mean.mean(height);
  result.radius = mean.mean(radius);
  result.subSatellitePoint = mean.point();
  coaddTriplet(result.angles.sunZenith, left.angles.sunZenith, centre.angles.sunZenith, right.angles.sunZenith);
  coaddTriplet(result.angles.sunAzimuth, left.angles.sunAzimuth, centre.angles.sunAzimuth, right.angles.sunAzimuth);
  coaddTriplet(result.angles.losZenith, left.angles.losZenith, centre.angles.losZenith, right.angles.losZenith);
  coaddTriplet(result.angles.losAzimuth, left.angles.losAzimuth, centre.angles.losAzimuth, right.angles.losAzimuth);
  result.angles.invalidateRelativeAzimuth();
  return mean;
}

bool calibrationRequested(const ToolConfig& config, ToolConfig::Calibration id) {
  return static_cast<std::size_t>(id) < config.vecCalibrations.size() && config.vecCalibrations[id];
}

bool anyCalibrationRequested(const ToolConfig& config) {
  for (bool requested : config.vecCalibrations) {
    if (requested) return true;
  }
  return false;
}

const std::vector<std::uint8_t>& clusterMaskOf(const ToolConfig& config, int mdsType) {
  switch (mdsType) {
    case Level1b::NADIR:
      return config.vecNadirClusters;
    case Level1b::LIMB:
      return config.vecLimbClusters;
    case Level1b::OCCULTATION:
      return config.vecOccultationClusters;
    default:
      return config.vecMonitoringClusters;
  }
}

std::uint32_t geolocationSize(int mdsType) {
  switch (mdsType) {
    case Level1b::NADIR:
      return L1cMds::L1CNADIR_GEOLOCATION_SIZE__;
    case Level1b::MONITORING:
      return L1cMds::L1CMONI_GEOLOCATION_SIZE__;
    default:
      return L1cMds::L1CLIMB_GEOLOCATION_SIZE__;
  }
}

// The product's current state of a type 1 to 4; a slot without a state fails the assertion.
const Level1b::GenericLevel1bState& stateOf(const MyLevel1bProduct& product, int mdsType) {
  const Level1b::GenericLevel1bState* pState = nullptr;
  if (mdsType == Level1b::NADIR) {
    pState = product.l1bNadirState;
  } else if (mdsType == Level1b::MONITORING) {
    pState = product.m_pMonitoringState;
  } else {
    pState = product.l1bLimbState;
  }
  Generic::check(pState != nullptr, SOURCE_PATH, STATE_CHECK);
  return *pState;
}

// A state's records go to the file in pieces of this size; the largest item encode adds at once, a row of
// 1024 floats, is far smaller.
constexpr std::uint32_t PIECE_SIZE = 1 << 20;

// The piece buffer, kept from state to state.
ByteBuffer& keptPiece() {
  static ByteBuffer piece;
  if (piece.size() != PIECE_SIZE) piece.resize(PIECE_SIZE);
  return piece;
}

// mdsSize of a cluster's record: 32 + 10 x nPix + 8 x nPix x nObs + G x nObs.
std::uint64_t recordSize(std::uint16_t nPix, std::uint32_t nObs, int mdsType) {
  return L1cMds::HEADER_SIZE + static_cast<std::uint64_t>(BYTES_PER_PIXEL) * nPix +
         static_cast<std::uint64_t>(BYTES_PER_SAMPLE) * nPix * nObs +
         static_cast<std::uint64_t>(geolocationSize(mdsType)) * nObs;
}

// The count doubles as the floats of the record (NaN and values beyond the float range as 0); plain
// pointers, so that the loop vectorises.
PELVANE_PIXEL_LOOP
void toFloats(const double* __restrict values, std::uint16_t count, float* __restrict result) {
  for (std::uint16_t i = 0; i < count; ++i) result[i] = Generic::floatOrZero(values[i]);
}
}  // namespace

class L1cMds::Sink {
 public:
  // The whole record into records, sized to it; or, with file, pieces of records's size into file.
  explicit Sink(ByteBuffer& records, Generic::OutFile* file = nullptr) : buffer(records), out(file) {}

  // Room for n more bytes at offset, n at most the buffer's size: a full piece goes out first. Without a file
  // the codec's own bounds check refuses a record larger than its buffer.
  void reserve(std::uint32_t n) {
    if (out != nullptr && static_cast<std::uint64_t>(offset) + n > buffer.size()) flush();
  }
  void flush() {
    if (out == nullptr || offset == 0) return;
    handedOver = true;
    out->write(buffer.data(), offset);
    sent += offset;
    offset = 0;
  }
  // One of the record's rows: pixel ids, wavelengths, a signal row; at most 1024 values in a built record.
  template <typename T>
  void row(const std::vector<T>& values) {
    reserve(static_cast<std::uint32_t>(sizeof(T) * values.size()));
    Generic::writeValues(&buffer, offset, values);
  }
  // Bytes put in so far.
  std::uint64_t count() const { return sent + offset; }
  // Whether any bytes went to the file, or were on their way when a write failed: only then is there
  // anything to cut back.
  bool reachedFile() const { return handedOver; }

  ByteBuffer& buffer;
  std::uint32_t offset = 0;

 private:
  Generic::OutFile* out;
  std::uint64_t sent = 0;
  bool handedOver = false;
};

std::uint16_t L1cMds::shortestIntegrationTime(const Level1b::L1bStateInfo& info, std::uint16_t stateIndex) {
  // An empty list asks for index 65535 and fails the list's own assertion.
  const std::uint16_t minIT = info.getIntegrationTime(static_cast<std::uint16_t>(info.getIntegrationTimes().size() - 1));
  if (minIT == 0) Generic::raiseInvalidL1File(UNIT, NO_SHORTEST_IT, stateNumber(stateIndex));
  return minIT;
}

L1cMds::CoaddingWindow L1cMds::coaddingWindow(const Level1b::ClusterConfiguration& cluster, std::uint16_t minIT,
                                              std::uint16_t stateIndex) {
  const std::string where = stateNumber(stateIndex) + ", cluster id " + std::to_string(cluster.clusterId);
  if (cluster.channel < 1 || cluster.channel > Generic::NR_OF_CHANNELS ||
      cluster.startPixel + cluster.length > Generic::DETECTOR_PIXELS) {
    Generic::raiseInvalidL1File(UNIT, OUTSIDE_DETECTOR,
                                where + ": channel " + std::to_string(cluster.channel) + ", pixels " +
                                    std::to_string(cluster.startPixel) + " + " + std::to_string(cluster.length));
  }
  // The period rule of the calibration steps; 0 stands for a cluster that is never read out.
  const std::uint16_t period = cluster.getReadoutPeriod();
  if (minIT == 0 || period == 0 || period < minIT || period % minIT != 0) {
    Generic::raiseInvalidL1File(UNIT, BAD_PERIOD,
                                where + ": period " + std::to_string(period) + ", shortest integration time " +
                                    std::to_string(minIT));
  }
  return CoaddingWindow{minIT, period, static_cast<std::uint16_t>(period / minIT)};
}

void L1cMds::coaddNadirGeolocation(const Level1b::Level1bState<L1GeolocationNadir>& state, std::uint32_t first,
                                   std::uint32_t last, L1GeolocationNadir& result) {
  coaddScanPart(state, first, last, result);
  const std::uint32_t middle = middleOf(first, last);
  const L1GeolocationNadir& centre = geolocationOf(state, middle);
  const L1GeolocationNadir& right = geolocationOf(state, last);
  // The left corners came with the copy of readout first; the setters mark the edge middles stale.
  result.footprint.setBottomRight(right.footprint.coordinates[Footprint::BOTTOM_RIGHT]);
  result.footprint.setTopRight(right.footprint.coordinates[Footprint::TOP_RIGHT]);
  const std::uint32_t n = last - first + 1;
  // An even window has no middle readout: its centre is the left edge of the readout right of the middle.
  result.footprint.setCenter(2 * (middle - first) == n ? centre.footprint.getLeftMiddle()
                                                      : centre.footprint.getCenter());
}

void L1cMds::coaddLimbGeolocation(const Level1b::Level1bState<L1GeolocationLimb>& state, std::uint32_t first,
                                  std::uint32_t last, L1GeolocationLimb& result) {
  const WindowMean mean = coaddScanPart(state, first, last, result);
  const L1GeolocationLimb& left = geolocationOf(state, first);
  const L1GeolocationLimb& centre = geolocationOf(state, middleOf(first, last));
  const L1GeolocationLimb& right = geolocationOf(state, last);
  double asmPosition = 0.0;
  double trailing = 0.0;
  for (std::uint32_t j = first; j <= last; ++j) {
    const L1GeolocationLimb& g = geolocationOf(state, j);
    asmPosition += g.asmPosition;
    trailing += g.trailingValue;
  }
  result.asmPosition = mean.mean(asmPosition);
  result.trailingValue = mean.mean(trailing);
  InputData::TangentPosition& tangent = result.tangentPosition;
  tangent.groundPoints = {left.tangentPosition.groundPoints[0], centre.tangentPosition.groundPoints[0],
                          right.tangentPosition.groundPoints[2]};
  coaddTriplet(tangent.heights, left.tangentPosition.heights, centre.tangentPosition.heights,
               right.tangentPosition.heights);
}

void L1cMds::coaddMonitoringGeolocation(const Level1b::Level1bState<L1GeolocationCalibration>& state,
                                        std::uint32_t first, std::uint32_t last, L1GeolocationCalibration& result) {
  checkWindow(state, last);
  double esm = 0.0;
  double asmPosition = 0.0;
  double sunZenith = 0.0;
  WindowMean mean;
  for (std::uint32_t j = first; j <= last; ++j) {
    const L1GeolocationCalibration& g = geolocationOf(state, j);
    esm += g.esmPosition;
    asmPosition += g.asmPosition;
    sunZenith += g.sunZenith;
    mean.add(g.subSatellitePoint);
  }
  result.esmPosition = mean.mean(esm);
  result.asmPosition = mean.mean(asmPosition);
  result.sunZenith = mean.mean(sunZenith);
  result.subSatellitePoint = mean.point();
}

namespace {
void coadd(const Level1b::Level1bState<L1GeolocationNadir>& state, std::uint32_t first, std::uint32_t last,
           L1GeolocationNadir& result) {
  L1cMds::coaddNadirGeolocation(state, first, last, result);
}
void coadd(const Level1b::Level1bState<L1GeolocationLimb>& state, std::uint32_t first, std::uint32_t last,
           L1GeolocationLimb& result) {
  L1cMds::coaddLimbGeolocation(state, first, last, result);
}
void coadd(const Level1b::Level1bState<L1GeolocationCalibration>& state, std::uint32_t first, std::uint32_t last,
           L1GeolocationCalibration& result) {
  L1cMds::coaddMonitoringGeolocation(state, first, last, result);
}
}  // namespace

template <typename Geo>
void L1cMds::observationGeolocation(const Level1b::Level1bState<Geo>& state, std::uint32_t first, std::uint32_t last,
                                    Geo& result) {
  if (first < last) {
    coadd(state, first, last, result);
  } else {
    result = geolocationOf(state, last);
  }
}

template void L1cMds::observationGeolocation(const Level1b::Level1bState<L1GeolocationNadir>&, std::uint32_t,
                                             std::uint32_t, L1GeolocationNadir&);
template void L1cMds::observationGeolocation(const Level1b::Level1bState<L1GeolocationLimb>&, std::uint32_t,
                                             std::uint32_t, L1GeolocationLimb&);
template void L1cMds::observationGeolocation(const Level1b::Level1bState<L1GeolocationCalibration>&, std::uint32_t,
                                             std::uint32_t, L1GeolocationCalibration&);

void L1cMds::writeNadirGeolocation(const L1GeolocationNadir& geolocation, ByteBuffer& buffer, std::uint32_t& offset) {
  const std::uint32_t old_offset = offset;
  writeFloat(buffer, offset, geolocation.esmPosition);
  writeAngles(buffer, offset, geolocation.angles);
  writeFloat(buffer, offset, geolocation.height);
  writeFloat(buffer, offset, geolocation.radius);
  geolocation.subSatellitePoint.write(&buffer, offset);
  // Storage order of the corners is the record's order.
  for (unsigned corner = Footprint::BOTTOM_LEFT; corner <= Footprint::TOP_RIGHT; ++corner) {
    geolocation.footprint.coordinates[corner].write(&buffer, offset);
  }
  geolocation.footprint.getCenter().write(&buffer, offset);
  Generic::check(offset - old_offset == L1CNADIR_GEOLOCATION_SIZE__, SOURCE_PATH, NADIR_SIZE_CHECK);
}

void L1cMds::writeLimbGeolocation(const L1GeolocationLimb& geolocation, ByteBuffer& buffer, std::uint32_t& offset) {
  const std::uint32_t old_offset = offset;
  writeFloat(buffer, offset, geolocation.esmPosition);
  writeFloat(buffer, offset, geolocation.asmPosition);
  writeAngles(buffer, offset, geolocation.angles);
  writeFloat(buffer, offset, geolocation.height);
  writeFloat(buffer, offset, geolocation.radius);
  geolocation.subSatellitePoint.write(&buffer, offset);
  for (const Coordinate& point : geolocation.tangentPosition.groundPoints) point.write(&buffer, offset);
  writeTriplet(buffer, offset, geolocation.tangentPosition.heights);
  writeFloat(buffer, offset, geolocation.trailingValue);
  Generic::check(offset - old_offset == L1CLIMB_GEOLOCATION_SIZE__, SOURCE_PATH, LIMB_SIZE_CHECK);
}

void L1cMds::writeMonitoringGeolocation(const L1GeolocationCalibration& geolocation, ByteBuffer& buffer,
                                        std::uint32_t& offset) {
  const std::uint32_t old_offset = offset;
  writeFloat(buffer, offset, geolocation.esmPosition);
  writeFloat(buffer, offset, geolocation.asmPosition);
  writeFloat(buffer, offset, geolocation.sunZenith);
  geolocation.subSatellitePoint.write(&buffer, offset);
  Generic::check(offset - old_offset == L1CMONI_GEOLOCATION_SIZE__, SOURCE_PATH, MONI_SIZE_CHECK);
}

L1cMds::L1cMds()
    : mdsSize(0),
      quality(0),
      orbitPhase(0.0f),
      category(0),
      stateId(0),
      clusterId(0),
      noOfObservations(0),
      noOfPixels(0),
      radianceFlag(0) {}

void L1cMds::build(MyLevel1bProduct& product, const ToolConfig& config, Generic::InFile& /*in*/,
                   Generic::OutFile& out, std::uint16_t stateIndex, Generic::Level1bDSD& dsd) {
  const Level1b::L1bStateInfo& info = product.getStateInfo(stateIndex);
  const int mdsType = info.getMdsType();
  if (mdsType < Level1b::NADIR || mdsType > Level1b::MONITORING) return;
  const Level1b::GenericLevel1bState& state = stateOf(product, mdsType);
  const std::vector<std::uint8_t>& mask = clusterMaskOf(config, mdsType);

  // Everything that can refuse the state is checked before the first record is built.
  const std::uint16_t minIT = shortestIntegrationTime(info, stateIndex);
  const std::uint16_t noOfClusters = info.getNoOfClusters();
  const std::uint32_t nMeas = state.getNoOfMeasurements();
  std::vector<CoaddingWindow> windows(noOfClusters);
  std::uint64_t total = 0;
  for (std::uint16_t j = 0; j < noOfClusters; ++j) {
    const Level1b::ClusterConfiguration& cluster = info.getClusterConfiguration(j);
    if (!ToolConfig::isClusterSelected(mask, cluster.clusterId)) continue;
    windows[j] = coaddingWindow(cluster, minIT, stateIndex);
    total += recordSize(cluster.length, nMeas / windows[j].ratio, mdsType);
  }
  if (total > std::numeric_limits<std::uint32_t>::max()) {
    Generic::raiseInvalidL1File(UNIT, STATE_RECORDS_TOO_LARGE,
                                stateNumber(stateIndex) + ": " + std::to_string(total) + " bytes");
  }

  startTime = info.getStartTime();
  quality = 0;
  orbitPhase = static_cast<float>(info.getOrbitPhase());
  category = static_cast<std::int16_t>(info.getCategory());
  stateId = static_cast<std::int16_t>(info.getStateId());
  Generic::ChannelVector<double> grid(Generic::NR_OF_CHANNELS);
  if (anyCalibrationRequested(config)) grid = product.getWavelength(static_cast<double>(orbitPhase));

  // A state is written whole or not at all: later records are found from the STATES records alone. Its
  // records go out in pieces as they are built, so that no buffer holds them all; a failure once a piece is
  // out, while they are built or of a write, cuts the file back to where the state began. The last piece is
  // handed to the system before the state is done, so that a failed write is this state's.
  const std::streampos start = out.getPosition();
  const std::uint64_t sizeBefore = out.getSize();
  Sink sink(keptPiece(), &out);
  std::uint32_t count = 0;
  try {
    for (std::uint16_t j = 0; j < noOfClusters; ++j) {
      const Level1b::ClusterConfiguration& cluster = info.getClusterConfiguration(j);
      if (!ToolConfig::isClusterSelected(mask, cluster.clusterId)) continue;
      fillCluster(product, config, stateIndex, cluster, windows[j], grid, state);
      encode(sink);
      ++count;
    }
    sink.flush();
    out.flush();
  } catch (const Generic::FileWriteException&) {
    // The run ends with the write failure whatever the cut-back does; a failed cut-back has its own record,
    // after the write failure's.
    try {
      if (sink.reachedFile()) out.cutBack(start, sizeBefore);
    } catch (const Generic::GenericException&) {
    }
    throw;
  } catch (...) {
    // A cut-back that fails leaves part of the state in the file: its failure ends the run in place of
    // this one.
    if (sink.reachedFile()) out.cutBack(start, sizeBefore);
    throw;
  }
  if (count == 0) return;
  dsd.setSize(dsd.getSize() + total);
  dsd.setNumDsr(dsd.getNumDsr() + count);
  dsd.setDsrSize(-1);
}

void L1cMds::fillCluster(MyLevel1bProduct& product, const ToolConfig& config, std::uint16_t stateIndex,
                         const Level1b::ClusterConfiguration& cluster, const CoaddingWindow& window,
                         const Generic::ChannelVector<double>& grid, const Level1b::GenericLevel1bState& state) {
  const Level1b::L1bStateInfo& info = product.getStateInfo(stateIndex);
  const int mdsType = info.getMdsType();
  const std::uint32_t nMeas = state.getNoOfMeasurements();
  clusterId = cluster.clusterId;
  const std::uint16_t channelIndex = static_cast<std::uint16_t>(cluster.channel - 1);
  const std::uint16_t startPixel = cluster.startPixel;
  const std::uint16_t nPix = cluster.length;
  const std::uint16_t end = static_cast<std::uint16_t>(startPixel + nPix);
  const std::uint32_t nObs = nMeas / window.ratio;
  noOfPixels = static_cast<std::int16_t>(nPix);
  noOfObservations = static_cast<std::int16_t>(nObs);
  radianceFlag = calibrationRequested(config, ToolConfig::CAL_RADIANCE) ? -1 : 0;
  // At most 32 + 10240 + 8 x 1024 x 65535 + 112 x 65535 bytes.
  mdsSize = static_cast<std::uint32_t>(recordSize(nPix, nObs, mdsType));

  pixelIds.resize(nPix);
  wavelengths.resize(nPix);
  wavelengthErrors.resize(nPix);
  const bool wavelengthCalibration = calibrationRequested(config, ToolConfig::CAL_WAVELENGTH);
  double wavelengthError = 0.0;
  const double* gridPixels = nullptr;
  if (wavelengthCalibration) {
    const Level1b::SpectralCalibration& record =
        product.spectralCalibrations[product.getWavelengthGrid(static_cast<double>(orbitPhase))];
    wavelengthError = record.getCalibrationError(channelIndex);
    gridPixels = Level1b::StepFrame::pixels(grid, channelIndex, end);
  }
  for (std::uint16_t i = 0; i < nPix; ++i) {
    pixelIds[i] = static_cast<std::int16_t>(startPixel + i);
    wavelengths[i] = wavelengthCalibration ? Generic::floatOrZero(gridPixels[startPixel + i]) : 0.0f;
    wavelengthErrors[i] = Generic::floatOrZero(wavelengthError);
  }

  // The vectors keep their elements, so that the footprints of the observations are not allocated again.
  nadirGeolocations.resize(mdsType == Level1b::NADIR ? nObs : 0);
  limbGeolocations.resize(mdsType == Level1b::LIMB || mdsType == Level1b::OCCULTATION ? nObs : 0);
  monitoringGeolocations.resize(mdsType == Level1b::MONITORING ? nObs : 0);
  signals.resize(nObs);
  signalErrors.resize(nObs);
  std::uint32_t k = 0;
  for (std::uint32_t j = 0; j < nMeas && k < nObs; ++j) {
    if (!window.completesObservation(j)) continue;
    // Each readout's channel is fetched once; NaN and values beyond the float range become 0 as in the file.
    const std::uint16_t readout = static_cast<std::uint16_t>(j);
    // The signal accessor's own check, once per readout.
    const double* values = state.getGenericMeasurement(readout).getSignalRun(channelIndex, end);
    // The next observation's pixels and errors lie in another readout's storage, beyond the reach of the
    // hardware's prefetch: ask for them now, so that they arrive while this one is converted and co-added.
    if (j + window.ratio < nMeas) {
      const std::uint16_t nextReadout = static_cast<std::uint16_t>(j + window.ratio);
      for (const Generic::ChannelVector<double>* next : {&state.getGenericMeasurement(nextReadout).signal,
                                                         &state.getDarkSignalSubtractionError(nextReadout)}) {
        if (channelIndex >= next->size() || (*next)[channelIndex].size() < end) continue;
        const double* pixels = (*next)[channelIndex].data() + startPixel;
        for (std::uint16_t i = 0; i < nPix; i += 8) __builtin_prefetch(pixels + i);
      }
    }
    const double* errors = Level1b::StepFrame::pixels(state.getDarkSignalSubtractionError(readout), channelIndex, end);
    signals[k].resize(nPix);
    signalErrors[k].resize(nPix);
    toFloats(values + startPixel, nPix, signals[k].data());
    toFloats(errors + startPixel, nPix, signalErrors[k].data());
    const std::uint32_t first = window.firstReadout(j);
    if (mdsType == Level1b::NADIR) {
      observationGeolocation(*product.l1bNadirState, first, j, nadirGeolocations[k]);
    } else if (mdsType == Level1b::MONITORING) {
      observationGeolocation(*product.m_pMonitoringState, first, j, monitoringGeolocations[k]);
    } else {
      observationGeolocation(*product.l1bLimbState, first, j, limbGeolocations[k]);
    }
    ++k;
  }
}

void L1cMds::encode(Sink& sink) const {
  const std::uint64_t start = sink.count();
  ByteBuffer& buffer = sink.buffer;
  std::uint32_t& offset = sink.offset;
  sink.reserve(HEADER_SIZE);
  // The STATES record's own fields: no round trip through MJD2000 days.
  startTime.encode(&buffer, offset);
  Generic::writeValue(&buffer, offset, mdsSize);
  Generic::writeValue(&buffer, offset, quality);
  Generic::writeValue(&buffer, offset, orbitPhase);
  Generic::writeValue(&buffer, offset, category);
  Generic::writeValue(&buffer, offset, stateId);
  Generic::writeValue(&buffer, offset, clusterId);
  Generic::writeValue(&buffer, offset, noOfObservations);
  Generic::writeValue(&buffer, offset, noOfPixels);
  Generic::writeValue(&buffer, offset, radianceFlag);
  sink.row(pixelIds);
  sink.row(wavelengths);
  sink.row(wavelengthErrors);

  // Signals of all observations, then their errors.
  for (const std::vector<float>& row : signals) sink.row(row);
  for (const std::vector<float>& row : signalErrors) sink.row(row);

  for (const L1GeolocationNadir& g : nadirGeolocations) {
    sink.reserve(L1CNADIR_GEOLOCATION_SIZE__);
    writeNadirGeolocation(g, buffer, offset);
  }
  for (const L1GeolocationLimb& g : limbGeolocations) {
    sink.reserve(L1CLIMB_GEOLOCATION_SIZE__);
    writeLimbGeolocation(g, buffer, offset);
  }
  for (const L1GeolocationCalibration& g : monitoringGeolocations) {
    sink.reserve(L1CMONI_GEOLOCATION_SIZE__);
    writeMonitoringGeolocation(g, buffer, offset);
  }
  Generic::check(sink.count() - start == mdsSize, SOURCE_PATH, RECORD_SIZE_CHECK);
}

std::uint64_t L1cMds::serialisedSize() const {
  std::uint64_t size = HEADER_SIZE + sizeof(std::int16_t) * pixelIds.size() +
                       sizeof(float) * (wavelengths.size() + wavelengthErrors.size());
  for (const std::vector<float>& row : signals) size += sizeof(float) * row.size();
  for (const std::vector<float>& row : signalErrors) size += sizeof(float) * row.size();
  return size + std::uint64_t{L1CNADIR_GEOLOCATION_SIZE__} * nadirGeolocations.size() +
         std::uint64_t{L1CLIMB_GEOLOCATION_SIZE__} * limbGeolocations.size() +
         std::uint64_t{L1CMONI_GEOLOCATION_SIZE__} * monitoringGeolocations.size();
}

void L1cMds::write(MyLevel1bProduct& product, std::uint16_t stateIndex, Generic::OutFile& out) {
  const int mdsType = product.getStateInfo(stateIndex).getMdsType();
  if (mdsType < Level1b::NADIR || mdsType > Level1b::MONITORING) return;
  // Fields filled by hand may not match mdsSize; a longer record must fail the size check too, not the
  // buffer's bounds.
  Generic::check(serialisedSize() == mdsSize, SOURCE_PATH, RECORD_SIZE_CHECK);
  ByteBuffer buffer(mdsSize, 0);
  Sink sink(buffer);
  encode(sink);
  out.write(buffer);
}
