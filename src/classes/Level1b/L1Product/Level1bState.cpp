#include "classes/Level1b/L1Product/Level1bState.h"

#include "utilities/General/Util.h"

namespace Level1b {

namespace {
const char* const SOURCE_PATH = "src/classes/Level1b/L1Product/Level1bState";

const char* const EXPR_MEASUREMENT = "_idx < measurements.size()";
struct AssertSite { int line; const char* expression; };
const AssertSite GET_MEASUREMENT{121, EXPR_MEASUREMENT};
const AssertSite GET_GENERIC_MEASUREMENT{138, EXPR_MEASUREMENT};
const AssertSite SET_MEASUREMENT{159, EXPR_MEASUREMENT};
const AssertSite SET_GENERIC_MEASUREMENT{177, EXPR_MEASUREMENT};

void check(bool condition, const AssertSite& site) {
  if (!condition) Generic::raiseAssertion(SOURCE_PATH, site.line, site.expression);
}
}  // namespace

template <typename Geo>
Level1bState<Geo>::Level1bState() = default;

template <typename Geo>
Level1bState<Geo>::~Level1bState() = default;

template <typename Geo>
std::uint32_t Level1bState<Geo>::getNoOfMeasurements() const {
  return static_cast<std::uint32_t>(measurements.size());
}

template <typename Geo>
const Measurement<Geo>& Level1bState<Geo>::getMeasurement(std::uint16_t _idx) const {
  check(_idx < measurements.size(), GET_MEASUREMENT);
  return measurements[_idx];
}

template <typename Geo>
const GenericMeasurement& Level1bState<Geo>::getGenericMeasurement(std::uint16_t _idx) const {
  check(_idx < measurements.size(), GET_GENERIC_MEASUREMENT);
  return measurements[_idx];
}

template <typename Geo>
void Level1bState<Geo>::setMeasurement(std::uint16_t _idx, const Measurement<Geo>& measurement) {
  check(_idx < measurements.size(), SET_MEASUREMENT);
  measurements[_idx] = measurement;
}

template <typename Geo>
void Level1bState<Geo>::setMeasurement(std::uint16_t _idx, const GenericMeasurement& measurement) {
  check(_idx < measurements.size(), SET_GENERIC_MEASUREMENT);
  measurements[_idx] = measurement;  // the generic assignment of Measurement keeps the geolocation
}

template <typename Geo>
void Level1bState<Geo>::copyChannelTo(Level1bState& target, std::uint16_t channel) const {
  GenericLevel1bState::extractChannel(target, channel);
  const std::uint16_t n = static_cast<std::uint16_t>(measurements.size());
  target.measurements.resize(n, Measurement<Geo>());
  // extractChannel replaces every part of the scratch readout but its geolocation, which is assigned
  // next, so one scratch serves all readouts.
  Measurement<Geo> m;
  for (std::uint16_t i = 0; i < n; ++i) {
    measurements[i].extractChannel(m, channel);
    m.geolocation = measurements[i].geolocation;
    target.setMeasurement(i, m);
  }
}

template class Level1bState<L1GeolocationNadir>;
template class Level1bState<L1GeolocationLimb>;
template class Level1bState<L1GeolocationCalibration>;

}  // namespace Level1b
