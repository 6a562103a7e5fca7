#include "classes/InputData/Geolocation/NadirStateGeolocation.h"

#include <cmath>
#include <string>

#include "classes/Generic/DateTime/DateTime.h"
#include "classes/Generic/GenericException.h"
#include "classes/Generic/Log/Logger.h"
#include "classes/InputData/Geolocation/GeolocationAngles.h"
#include "classes/InputData/Geolocation/GreatCircle.h"
#include "utilities/General/Util.h"

namespace InputData {

namespace {
const Generic::UnitName UNIT{"InputData.Geolocation", "$Revision: 6603 $_",
                             "src/classes/InputData/Geolocation/NadirStateGeolocation"};
// The PMD accessor's text names the path it has always named.
const char* const PMD_SOURCE_PATH = "src/classes/Level1b/../InputData/Geolocation/NadirStateGeolocation";

using Generic::AssertSite;
const AssertSite READOUT_INDEX{118, "_idx < nadirGeolocations.size()"};
const AssertSite PMD_INDEX{152, "_idx < pmdGeoloc.size()"};
const AssertSite ADDRESSES{389,
                           "(uint16) _startAddress % observationLength == 0 && (uint16) _endAddress % "
                           "observationLength == 0"};
const AssertSite OBSERVATION_LENGTH{392,
                                    "(observationLength >= SCAN_TIME && SCAN_TIME % observationLength == 0) || "
                                    "(FORWARD_SCAN_TIME % observationLength == 0 && BACKWARD_SCAN_TIME % "
                                    "observationLength == 0)"};
// Our own checks: an observation that ends where it starts, or before, has no readouts to average over; a shift
// moves an observation later, by a number.
const AssertSite EMPTY_OBSERVATION{395, "(uint16) _startAddress < (uint16) _endAddress"};
const AssertSite SHIFT{396, "_shift >= 0.0 && std::isfinite(_shift)"};
const AssertSite USED_READOUTS{420, "start < nadirGeolocations.size() && end < nadirGeolocations.size()"};
const AssertSite CENTER{468, "2 * center == start + end - 1"};
// Our own check: a shift can leave the span's end before its start, with nothing to average over.
const AssertSite USED_SPAN{540, "start <= end"};

const Generic::ErrorSite ILLEGAL_INTEGRATION_TIME{572, 572, Generic::SEVERITY_ERROR,
                                                  "Illegal integration time in cluster, invalid footprint.", ""};

// The integer part of a finite value reduced to 16 bits: addresses wrap like the 16-bit counters they come from.
std::uint16_t toUint16(double value) {
  double reduced = std::fmod(std::trunc(value), 65536.0);
  if (reduced < 0.0) reduced += 65536.0;
  return static_cast<std::uint16_t>(reduced);
}

std::uint16_t wrap(int value) { return static_cast<std::uint16_t>(value); }

[[noreturn]] void raiseIllegalIntegrationTime() {
  const Generic::ErrorSite& site = ILLEGAL_INTEGRATION_TIME;
  const std::string errNum = Generic::errorNumber(UNIT, site.logLine);
  Generic::globalLogger.log(UNIT.loggerName, errNum, site.severity, site.description, site.action);
  throw Generic::IntegrationTimeException(UNIT.loggerName, errNum, site.description, site.action);
}
}  // namespace

NadirStateGeolocation::NadirStateGeolocation(std::uint16_t n, std::uint16_t length)
    : nadirGeolocations(n), observationLength(length), pmdGeoloc(2 * static_cast<std::size_t>(n) * length) {}

NadirGeolocation& NadirStateGeolocation::getGeolocation(std::uint16_t idx) {
  Generic::check(idx < nadirGeolocations.size(), UNIT.sourcePath, READOUT_INDEX);
  return nadirGeolocations[idx];
}

Footprint& NadirStateGeolocation::getFootprint(std::uint16_t idx) { return getGeolocation(idx).position; }

void NadirStateGeolocation::setGeolocation(std::uint16_t idx, const NadirGeolocation& geolocation) {
  getGeolocation(idx) = geolocation;
}

void NadirStateGeolocation::setFootprint(std::uint16_t idx, const Footprint& footprint) {
  getFootprint(idx) = footprint;
}

void NadirStateGeolocation::resize(std::uint16_t n) {
  nadirGeolocations.resize(n);
  pmdGeoloc.resize(2 * static_cast<std::size_t>(n) * observationLength);
}

void NadirStateGeolocation::setPmdGeoloc(std::uint16_t idx, const PmdGeolocation& value) {
  Generic::check(idx < pmdGeoloc.size(), PMD_SOURCE_PATH, PMD_INDEX);
  pmdGeoloc[idx] = value;
}

NadirGeolocation NadirStateGeolocation::getGeolocation(double& start, double& end, double shift) {
  const std::uint16_t length = observationLength;
  const char* const path = UNIT.sourcePath;
  // A length of 0 divides nothing: it fails the length test, before the addresses are divided by it.
  if (length == 0) Generic::raiseAssertion(path, OBSERVATION_LENGTH);
  Generic::check(std::isfinite(start) && std::isfinite(end), path, ADDRESSES);
  const std::uint16_t s = toUint16(start);
  const std::uint16_t e = toUint16(end);
  Generic::check(s % length == 0 && e % length == 0, path, ADDRESSES);
  Generic::check((length >= SCAN_TIME && SCAN_TIME % length == 0) ||
                     (FORWARD_SCAN_TIME % length == 0 && BACKWARD_SCAN_TIME % length == 0),
                 path, OBSERVATION_LENGTH);
  Generic::check(s < e, path, EMPTY_OBSERVATION);
  Generic::check(shift >= 0.0 && std::isfinite(shift), path, SHIFT);

  const bool shifted = shift != 0.0;
  const std::uint16_t d = wrap(e - s);
  std::uint16_t first = s / length;
  const std::uint16_t last = wrap(e / length - 1);
  std::uint16_t lastUsed = last;
  double startFrac = 0.0;
  double endFrac = 0.0;

  if (!shifted && d == length) return getGeolocation(first);

  const std::size_t size = nadirGeolocations.size();
  if (shifted) {
    const double f = shift / length;
    const std::uint16_t n = toUint16(f);
    const double frac = f - n;
    first = wrap(first + n);
    const std::uint16_t lastShifted = wrap(last + n);
    // lastShifted < size - 1, without the wrap of an empty state.
    if (lastShifted + 1u < size) {
      lastUsed = frac > 0.0 ? wrap(lastShifted + 1) : lastShifted;
      endFrac = frac;
    } else {
      lastUsed = lastShifted;
      endFrac = 0.0;
    }
    startFrac = frac;
    if (size > 0) {
      if (first > size - 1) first = wrap(static_cast<int>(size - 1));
      if (lastUsed > size - 1) lastUsed = wrap(static_cast<int>(size - 1));
    }
  }
  Generic::check(first < size && lastUsed < size, path, USED_READOUTS);

  // Positions within the scan, 1 to 80.
  int endPos = e % SCAN_TIME;
  if (endPos == 0) endPos = SCAN_TIME;
  int shiftedEndPos = endPos;
  if (shifted) {
    shiftedEndPos = (e + toUint16(shift) + 1) % SCAN_TIME;
    if (shiftedEndPos == 0) shiftedEndPos = SCAN_TIME;
  }

  bool wholeScans = false;
  bool keepShiftedEnd = false;
  bool unshiftedEnd = false;
  bool startAtBackwardSweep = false;
  if (endPos <= FORWARD_SCAN_TIME) {
    // Ends in a forward sweep.
    if (endPos < d) raiseIllegalIntegrationTime();
    if (shiftedEndPos <= FORWARD_SCAN_TIME) {
      keepShiftedEnd = true;
    } else {
      // The shifted end lies in the backward sweep: keep the larger part.
      const std::uint16_t forwardPart = wrap(d + FORWARD_SCAN_TIME - shiftedEndPos);
      const int backwardPart = 4 * (shiftedEndPos - FORWARD_SCAN_TIME);
      if (forwardPart > backwardPart) {
        unshiftedEnd = true;
      } else {
        startAtBackwardSweep = true;
      }
    }
  } else if (endPos - static_cast<int>(d) >= FORWARD_SCAN_TIME) {
    // Lies in a backward sweep; signed, since d can exceed endPos.
    keepShiftedEnd = true;
  } else if (endPos == SCAN_TIME && d % SCAN_TIME == 0) {
    wholeScans = true;
  } else {
    raiseIllegalIntegrationTime();
  }
  // The shifted end falls into the next scan.
  if (keepShiftedEnd && endPos > shiftedEndPos) unshiftedEnd = true;
  if (unshiftedEnd) {
    lastUsed = last;
    endFrac = 0.0;
  }
  if (startAtBackwardSweep) {
    // The first readout of the backward sweep, searched downwards and no further than readout 0.
    int j = lastUsed;
    while (j >= 0 && (j * length) % SCAN_TIME != FORWARD_SCAN_TIME) --j;
    if (j < 0) raiseIllegalIntegrationTime();
    first = wrap(j);
    startFrac = 0.0;
  }

  Footprint footprint;
  GeolocationAngles angles;
  if (!wholeScans) {
    // Left edge: a fraction of the way across the first readout; right edge: a fraction of the way from
    // readout k's right edge to the last one's.
    const Footprint& firstFootprint = getFootprint(first);
    GroundCorners firstRightEdge;
    firstRightEdge.coordinates[GroundCorners::BOTTOM_LEFT] = firstFootprint.coordinates[GroundCorners::BOTTOM_RIGHT];
    firstRightEdge.coordinates[GroundCorners::TOP_LEFT] = firstFootprint.coordinates[GroundCorners::TOP_RIGHT];
    footprint.interpolateEdge(0, firstFootprint, firstRightEdge, startFrac);
    const std::uint16_t k = endFrac != 0.0 ? wrap(lastUsed - 1) : lastUsed;
    footprint.interpolateEdge(1, getFootprint(k), getFootprint(lastUsed), endFrac);

    // An even number of readouts has its middle on the right edge of readout center.
    const int centerSum = first + lastUsed - 1;
    const int center = centerSum / 2;
    Generic::check(2 * center == centerSum, path, CENTER);
    footprint.setCenter(getFootprint(wrap(center)).getRightMiddle());

    angles.copyEntry(2, 1, getGeolocation(wrap(center)).getAngles());
    const GeolocationAngles& firstAngles = getGeolocation(first).getAngles();
    GeolocationAngles firstRightAngles;
    firstRightAngles.copyEntry(2, 0, firstAngles);
    angles.interpolateEntry(0, firstAngles, firstRightAngles, startFrac);
    angles.interpolateEntry(2, getGeolocation(k).getAngles(), getGeolocation(lastUsed).getAngles(), endFrac);
  } else {
    // i1: the last readout of the first forward sweep, the one holding its last 1/16 s (with L = 80 the
    // first readout itself; (s + 64) / L - 1 would name the readout before it); i2: the first readout of the
    // last backward sweep.
    const std::uint16_t i1 = wrap((s + FORWARD_SCAN_TIME - 1) / length);
    const std::uint16_t i2 = wrap((e - BACKWARD_SCAN_TIME) / length);
    const GeolocationAngles& firstAngles = getGeolocation(first).getAngles();
    Coordinate c1 = firstAngles.getSunPoint(0);
    Coordinate l1 = firstAngles.getLosPoint(0);
    if (shifted) {
      const std::uint16_t next = wrap(first + 1);
      footprint.setBottomLeft(interpolateGreatCircle(
          startFrac, getFootprint(first).coordinates[GroundCorners::BOTTOM_LEFT],
          getFootprint(next).coordinates[GroundCorners::BOTTOM_LEFT]));
      const GeolocationAngles& nextAngles = getGeolocation(next).getAngles();
      c1 = interpolateGreatCircle(startFrac, c1, nextAngles.getSunPoint(0));
      l1 = interpolateGreatCircle(startFrac, l1, nextAngles.getLosPoint(0));
      lastUsed = last;
      endFrac = 0.0;
    } else {
      footprint.setBottomLeft(getFootprint(first).coordinates[GroundCorners::BOTTOM_LEFT]);
    }
    footprint.setTopLeft(getFootprint(last).coordinates[GroundCorners::TOP_RIGHT]);
    footprint.setBottomRight(getFootprint(i1).coordinates[GroundCorners::BOTTOM_RIGHT]);
    footprint.setTopRight(getFootprint(i2).coordinates[GroundCorners::TOP_LEFT]);

    const GeolocationAngles& lastAngles = getGeolocation(last).getAngles();
    const Coordinate p0 = greatCircleMidpoint(c1, lastAngles.getSunPoint(2));
    angles.setSunPoint(0, p0);
    const Coordinate q0 = greatCircleMidpoint(l1, lastAngles.getLosPoint(2));
    angles.setLosPoint(0, q0);

    Coordinate p2;
    Coordinate q2;
    const GeolocationAngles& i1Angles = getGeolocation(i1).getAngles();
    if (d == SCAN_TIME) {
      angles.copyEntry(2, 2, i1Angles);
      p2 = angles.getSunPoint(2);
      q2 = angles.getLosPoint(2);
    } else {
      const GeolocationAngles& i2Angles = getGeolocation(i2).getAngles();
      p2 = greatCircleMidpoint(i1Angles.getSunPoint(2), i2Angles.getSunPoint(0));
      q2 = greatCircleMidpoint(i1Angles.getLosPoint(2), i2Angles.getLosPoint(0));
      angles.setSunPoint(2, p2);
      angles.setLosPoint(2, q2);
    }
    const std::vector<Coordinate>& corner = footprint.coordinates;
    footprint.setCenter(sphericalCentre(corner[GroundCorners::BOTTOM_LEFT], corner[GroundCorners::TOP_LEFT],
                                        corner[GroundCorners::TOP_RIGHT], corner[GroundCorners::BOTTOM_RIGHT]));
    angles.setSunPoint(1, greatCircleMidpoint(p0, p2));
    angles.setLosPoint(1, greatCircleMidpoint(q0, q2));
  }

  Generic::check(first <= lastUsed, path, USED_SPAN);
  double radiusSum = 0.0;
  double heightSum = 0.0;
  for (std::uint32_t i = first; i <= lastUsed; ++i) {
    const NadirGeolocation& readout = getGeolocation(static_cast<std::uint16_t>(i));
    radiusSum += readout.getEarthRadius();
    heightSum += readout.getSatelliteHeight();
  }
  const double readouts = lastUsed - first + 1;
  Generic::DateTime time = getGeolocation(first).getTime();
  if (shifted && startFrac != 0.0) {
    const std::uint16_t j = first + 1u < size ? wrap(first + 1) : wrap(first - 1);
    const double firstMjd = time.getMjd();
    time = Generic::DateTime(firstMjd + startFrac * std::fabs(getGeolocation(j).getTime().getMjd() - firstMjd));
  }

  NadirGeolocation result;
  result.setAngles(angles);
  result.setEarthRadius(radiusSum / readouts);
  result.setSatelliteHeight(heightSum / readouts);
  result.setTime(time);
  result.position = footprint;
  start = (first + startFrac) * length;
  end = endFrac == 0.0 ? (lastUsed + 1.0) * length : (lastUsed + endFrac) * length;
  return result;
}

}  // namespace InputData
