/*
 * Keeps sun and line-of-sight angles for three points of a readout and derives from the azimuths,
 * on demand, their difference folded to at most 180 degrees. Setters, copies and interpolation
 * mark an entry stale; getRelativeAzimuth and print recompute stale entries and clear their marks.
 * The four angle arrays are public, so code that writes azimuths directly has to call
 * invalidateRelativeAzimuth afterwards. Interpolation treats a direction as a point on a sphere
 * and reuses the great-circle arithmetic.
 */
#include "classes/InputData/Geolocation/GeolocationAngles.h"

#include <cmath>
#include <iomanip>
#include <string>

#include "classes/InputData/Geolocation/GreatCircle.h"
#include "utilities/General/Util.h"

namespace InputData {

namespace {
const char* const SOURCE_PATH = "src/classes/InputData/Geolocation/GeolocationAngles";
// Our own check: the entries are held in fixed arrays of three.
const int LINE_INDEX = 74;
const char* const EXPR_INDEX = "_idx < 3";

// Bits 0 to 2, one per entry.
const std::uint8_t ALL_STALE = 0x7;
const std::size_t LONG_LABEL_WIDTH = 37;

void checkIndex(unsigned idx) {
  // A negative index converted to unsigned becomes huge, so this one comparison catches it too.
  if (idx >= 3) Generic::raiseAssertion(SOURCE_PATH, LINE_INDEX, EXPR_INDEX);
}

void printEntries(std::ostream& out, const std::array<double, 3>& values, int width) {
  for (double value : values) out << std::setw(width) << value;
  out << std::endl;
}

void printLongLine(std::ostream& out, const char* label, const std::array<double, 3>& values) {
  std::string padded(label);
  if (padded.size() < LONG_LABEL_WIDTH) padded.append(LONG_LABEL_WIDTH - padded.size(), ' ');
  out << padded;
  printEntries(out, values, 14);
}

// A direction as a point on the sphere: latitude 90 - zenith, longitude the azimuth, checked latitude first.
Coordinate directionPoint(const std::array<double, 3>& zenith, const std::array<double, 3>& azimuth, unsigned idx) {
  checkIndex(idx);
  Coordinate point;
  // Zenith 30 and azimuth 350 become latitude 60, longitude 350. The coordinate's checks demand a
  // zenith of 0 to 180 and an azimuth from 0 to below 360; an azimuth of -10 is stored by the
  // setters but fails here.
  point.setLatitude(90.0 - zenith[idx]);
  point.setLongitude(azimuth[idx]);
  return point;
}

void storeDirection(std::array<double, 3>& zenith, std::array<double, 3>& azimuth, unsigned idx,
                    const Coordinate& point) {
  checkIndex(idx);
  // A coordinate's ranges keep the zenith within 0 to 180 and the azimuth below 360, so
  // directionPoint can read the entry back.
  zenith[idx] = 90.0 - point.getLatitude();
  azimuth[idx] = point.getLongitude();
}
}  // namespace

GeolocationAngles::GeolocationAngles()
    : sunZenith{}, losZenith{}, sunAzimuth{}, losAzimuth{}, relativeAzimuth{}, relativeAzimuthDirty(0) {}

double GeolocationAngles::getRelativeAzimuth(unsigned idx) const {
  checkIndex(idx);
  if (relativeAzimuthDirty & (1u << idx)) updateRelativeAzimuth(idx);
  return relativeAzimuth[idx];
}

void GeolocationAngles::updateRelativeAzimuth(unsigned idx) const {
  checkIndex(idx);
  // Azimuths 350 and 20 differ by 330, which folds to 30; 100 and 40 give 60 as is. The result
  // lies in 0 to 180 as long as the azimuths are at most 360 apart.
  const double x = std::fabs(sunAzimuth[idx] - losAzimuth[idx]);
  relativeAzimuth[idx] = x > 180.0 ? 360.0 - x : x;
  relativeAzimuthDirty = static_cast<std::uint8_t>(relativeAzimuthDirty & ~(1u << idx));
}

void GeolocationAngles::invalidateRelativeAzimuth() { relativeAzimuthDirty = ALL_STALE; }

// The callers pass 0 to 2; the index is checked all the same, since the entries are fixed arrays of three.
void GeolocationAngles::setSunAzimuth(unsigned idx, double value) {
  checkIndex(idx);
  sunAzimuth[idx] = value;
  markStale(idx);
}

void GeolocationAngles::setLosAzimuth(unsigned idx, double value) {
  checkIndex(idx);
  losAzimuth[idx] = value;
  markStale(idx);
}

void GeolocationAngles::copyEntry(unsigned source, unsigned target, const GeolocationAngles& other) {
  if (&other == this) return;
  checkIndex(source);
  checkIndex(target);
  sunZenith[target] = other.sunZenith[source];
  losZenith[target] = other.losZenith[source];
  sunAzimuth[target] = other.sunAzimuth[source];
  losAzimuth[target] = other.losAzimuth[source];
  // The relative azimuth is not copied, because the source's cached value may itself be stale.
  markStale(target);
}

void GeolocationAngles::interpolateEntry(unsigned idx, const GeolocationAngles& a, const GeolocationAngles& b,
                                         double t) {
  checkIndex(idx);
  if (t == 0.0) {
    copyEntry(idx, idx, a);
    // When a is this set, copyEntry returns without marking, so the mark is set here.
    markStale(idx);
    return;
  }
  // Both points are taken before the entry is written, so a or b may be this set.
  const Coordinate sunA = a.getSunPoint(idx);
  const Coordinate sunB = b.getSunPoint(idx);
  // Working on the sphere handles the step from 360 to 0: azimuths 350 and 10 at zenith 90 with t
  // = 0.5 meet at about 0, not at 180.
  setSunPoint(idx, interpolateGreatCircle(t, sunA, sunB));
  const Coordinate losA = a.getLosPoint(idx);
  const Coordinate losB = b.getLosPoint(idx);
  setLosPoint(idx, interpolateGreatCircle(t, losA, losB));
}

Coordinate GeolocationAngles::getSunPoint(unsigned idx) const { return directionPoint(sunZenith, sunAzimuth, idx); }

Coordinate GeolocationAngles::getLosPoint(unsigned idx) const { return directionPoint(losZenith, losAzimuth, idx); }

void GeolocationAngles::setSunPoint(unsigned idx, const Coordinate& point) {
  storeDirection(sunZenith, sunAzimuth, idx, point);
  markStale(idx);
}

void GeolocationAngles::setLosPoint(unsigned idx, const Coordinate& point) {
  storeDirection(losZenith, losAzimuth, idx, point);
  markStale(idx);
}

std::ostream& GeolocationAngles::print(std::ostream& out) const {
  out << "sun angles" << std::endl;
  out << "  zenith:  ";
  printEntries(out, sunZenith, 10);
  out << "  azimuth: ";
  printEntries(out, sunAzimuth, 10);
  out << "los angles" << std::endl;
  out << "  zenith:  ";
  printEntries(out, losZenith, 10);
  out << "  azimuth: ";
  printEntries(out, losAzimuth, 10);
  out << "relative azimuth" << std::endl;
  // The test comes before the decrement, so the body sees 2, 1, 0 and the unsigned index never
  // wraps inside it. The refresh is needed because printEntries reads the cached array directly.
  for (unsigned idx = 3; idx-- > 0;) {
    if (relativeAzimuthDirty & (1u << idx)) updateRelativeAzimuth(idx);
  }
  out << std::string(11, ' ');
  printEntries(out, relativeAzimuth, 10);
  return out;
}

std::ostream& GeolocationAngles::printLong(std::ostream& out) const {
  printLongLine(out, " sun zenith angles:", sunZenith);
  printLongLine(out, " sun azimuth angles:", sunAzimuth);
  printLongLine(out, " line of sight zenith angles:", losZenith);
  printLongLine(out, " line of sight azimuth angles:", losAzimuth);
  return out;
}

}  // namespace InputData
