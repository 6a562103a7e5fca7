/*
 * Sizes, fills and copies the PMD radiances and the time that an Earth observation adds to its
 * base. A radiance entry must exist before it can be set.
 */
#include "classes/InputData/Observation/EarthObservation.h"

#include "utilities/General/Util.h"

namespace InputData {

namespace {
// Raises nothing but its assertion; the path is the one its text has always named.
const char* const SOURCE_PATH = "src/classes/Level1b/../InputData/Observation/EarthObservation";
const Generic::AssertSite SET_PMD_RADIANCE{86, "_idx < pmdRadiance.size()"};

// Values per PMD readout of the reflectance vectors.
const std::size_t NR_OF_PMDS = 7;
}  // namespace

EarthObservation::EarthObservation() = default;

EarthObservation::EarthObservation(std::uint16_t n, std::uint16_t m) : pmdRadiance(n, std::vector<double>(m, 0.0)) {
  // A base member cannot stand in the initializer list, so it is filled here, seven wide whatever
  // m is.
  pmdReflectance.assign(n, std::vector<double>(NR_OF_PMDS, 0.0));
}

EarthObservation::EarthObservation(const EarthObservation& other)
    : ObservationBase<EarthDetectorPixel>(other), time(other.time), pmdRadiance(other.pmdRadiance) {}

EarthObservation::~EarthObservation() = default;

EarthObservation& EarthObservation::operator=(const EarthObservation& other) {
  if (this == &other) return *this;
  // Copies the clusters, the reflectances and the base's time; the hiding time needs its own
  // assignment or it would go stale.
  ObservationBase<EarthDetectorPixel>::operator=(other);
  time = other.time;
  pmdRadiance = other.pmdRadiance;
  return *this;
}

// Added entries are empty vectors, not m zeros as from the constructor.
bool EarthObservation::resizePmdRadiance(std::uint16_t n) {
  pmdRadiance.resize(n);
  return true;
}

void EarthObservation::setPmdRadiance(std::uint16_t idx, const std::vector<double>& values) {
  Generic::check(idx < pmdRadiance.size(), SOURCE_PATH, SET_PMD_RADIANCE);
  pmdRadiance[idx] = values;
}

}  // namespace InputData
