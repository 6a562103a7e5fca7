#include "classes/InputData/Geolocation/GeolocationAngles.h"

#include <cmath>
#include <iomanip>
#include <string>

#include "utilities/General/Util.h"

namespace InputData {

namespace {
const char* const SOURCE_PATH = "src/classes/InputData/Geolocation/GeolocationAngles";
// Our own check: the entries are held in fixed arrays of three.
const int LINE_INDEX = 74;
const char* const EXPR_INDEX = "_idx < 3";

const std::uint8_t ALL_STALE = 0x7;
const std::size_t LONG_LABEL_WIDTH = 37;

void checkIndex(unsigned idx) {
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
  const double x = std::fabs(sunAzimuth[idx] - losAzimuth[idx]);
  relativeAzimuth[idx] = x > 180.0 ? 360.0 - x : x;
  relativeAzimuthDirty = static_cast<std::uint8_t>(relativeAzimuthDirty & ~(1u << idx));
}

void GeolocationAngles::invalidateRelativeAzimuth() { relativeAzimuthDirty = ALL_STALE; }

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
