#include "classes/InputData/Geolocation/LimbStateGeolocation.h"

#include "utilities/General/Util.h"

namespace InputData {

namespace {
// Raises nothing but its assertion; the path is the one its text has always named.
const char* const SOURCE_PATH = "src/classes/Level1b/../InputData/Geolocation/LimbStateGeolocation";
const Generic::AssertSite SET_GEOLOCATION{64, "_idx < limbGeolocations.size()"};
}  // namespace

void LimbStateGeolocation::resize(std::uint16_t n) { limbGeolocations.resize(n); }

void LimbStateGeolocation::setGeolocation(std::uint16_t idx, const LimbGeolocation& geolocation) {
  Generic::check(idx < limbGeolocations.size(), SOURCE_PATH, SET_GEOLOCATION);
  limbGeolocations[idx] = geolocation;
}

}  // namespace InputData
