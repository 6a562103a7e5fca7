#pragma once

#include <cstdint>
#include <vector>

#include "classes/Level1b/L1Geolocation/L1GeolocationCalibration.h"
#include "classes/Level1b/L1Geolocation/L1GeolocationLimb.h"
#include "classes/Level1b/L1Geolocation/L1GeolocationNadir.h"
#include "classes/Level1b/L1Product/GenericLevel1bState.h"
#include "classes/Level1b/Measurement/Measurement.h"

namespace Generic {
class InFile;
}  // namespace Generic

namespace Level1b {

// What the state reader leaves in a readout's signals, straylight and memory-effect values.
enum class PixelReading {
  // Every pixel: decoded or 0.
  WHOLE,
  // Every pixel of the clusters read out in the readout (the readout-period rule): decoded or 0; the other
  // pixels are left as they are (whatever an earlier state left), for a caller that reads no others. In the
  // readouts of a record that fails, the read-out clusters it did not decode may also hold what was there.
  READ_OUT_CLUSTERS,
  // No pixel: every record is read and checked as ever, the pixels left as they are, for a caller that
  // reads none of them.
  NONE
};

// A state whose readouts carry geolocations of type Geo: L1GeolocationNadir, L1GeolocationLimb or
// L1GeolocationCalibration, the only instantiations (made in Level1bState.cpp).
template <typename Geo>
class Level1bState : public GenericLevel1bState {
 public:
  Level1bState();
  // Hands the readouts and the state-wide lists to the reader for the next states.
  ~Level1bState() override;

  std::uint32_t getNoOfMeasurements() const override;
  const Measurement<Geo>& getMeasurement(std::uint16_t _idx) const;
  const GenericMeasurement& getGenericMeasurement(std::uint16_t _idx) const override;
  GenericMeasurement& getGenericMeasurement(std::uint16_t _idx) override;
  // Replaces the whole measurement, geolocation and time included.
  void setMeasurement(std::uint16_t _idx, const Measurement<Geo>& measurement);
  void setMeasurement(std::uint16_t _idx, const GenericMeasurement& measurement) override;

  // Makes target, a new empty state, a one-channel copy of this state: every measurement holds only the
  // given channel (as its channel 0) and its full geolocation; see GenericLevel1bState::extractChannel.
  virtual void copyChannelTo(Level1bState& target, std::uint16_t channel) const;

  // Reads the state's numDsr measurement records of dsrLength bytes at position (bytes from the start of
  // the file) with one file read and decodes them into this new state: readouts with their geolocations,
  // PMD readouts, polarisation values, and error vectors that hold nothing until written (they read as
  // zeros). Needs stateInfo; corners are not used. The records decoded before a failure stay in the state.
  // The readouts and lists come from states destroyed before, kept by the reader: one state is read at a
  // time, on one thread.
  virtual void readMds(Generic::InFile& file, std::uint64_t position);
  // The same with the given pixel reading (readMds above: WHOLE).
  void readMds(Generic::InFile& file, std::uint64_t position, PixelReading pixels);

  // One per readout, in readout order.
  std::vector<Measurement<Geo>> measurements;
};

extern template class Level1bState<L1GeolocationNadir>;
extern template class Level1bState<L1GeolocationLimb>;
extern template class Level1bState<L1GeolocationCalibration>;

}  // namespace Level1b
