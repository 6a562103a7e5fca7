#pragma once

#include <cstdint>
#include <vector>

#include "classes/Generic/Container/ChannelVector.h"
#include "classes/Level1b/Measurement/L1Polarisation.h"
#include "classes/Level1b/Measurement/PmdValues.h"

namespace InputData {
class GroundCorners;
}

namespace Level1b {

class GenericMeasurement;
class L1bStateInfo;

// What the calibration chain and the level-1c writer see of a state, whatever its geolocation type: the
// readouts through the virtual accessors, the PMD readouts, the polarisation values and the per-readout
// error vectors. A state is made empty; its maker binds corners and stateInfo before it is filled.
class GenericLevel1bState {
 public:
  GenericLevel1bState();
  virtual ~GenericLevel1bState();

  // The state-level part of a one-channel copy: PMD lists, polarisation values and both pointers are
  // copied whole, the error vectors reduced to the given channel. The measurements are left alone.
  virtual void extractChannel(GenericLevel1bState& target, std::uint16_t channel) const;
  virtual std::uint32_t getNoOfMeasurements() const = 0;
  virtual const GenericMeasurement& getGenericMeasurement(std::uint16_t _idx) const = 0;
  // Measurement i to be changed where it is: the calibration steps rewrite its signals in place instead of
  // storing a copy back, which gives the same state.
  virtual GenericMeasurement& getGenericMeasurement(std::uint16_t _idx) = 0;
  // Takes the detector data, flags and time of the measurement; the stored geolocation stays.
  virtual void setMeasurement(std::uint16_t _idx, const GenericMeasurement& measurement) = 0;

  const PmdValues& getIntegratedPmd(std::uint16_t _idx) const;
  const PmdValues& getRadiancePmd(std::uint16_t _idx) const;
  void setIntegratedPmd(std::uint16_t _idx, const PmdValues& values);
  void setRadiancePmd(std::uint16_t _idx, const PmdValues& values);
  // The error accessors bound the index by the number of measurements: the lists are sized together. An
  // entry without channels (as the reader leaves every entry, holding no storage) reads as 8 channels of
  // 1024 zeros; a calibration step writes a whole vector with the setter.
  void setNoiseError(std::uint16_t _idx, const Generic::ChannelVector<double>& error);
  const Generic::ChannelVector<double>& getNoiseError(std::uint16_t _idx) const;
  void setDarkSignalSubtractionError(std::uint16_t _idx, const Generic::ChannelVector<double>& error);
  const Generic::ChannelVector<double>& getDarkSignalSubtractionError(std::uint16_t _idx) const;
  // Gives an error vector without channels 8 channels of 1024 values, from the storage of destroyed states
  // when there is some, so that the steps that write errors in place allocate nothing. The values are
  // whatever they were.
  static void provideErrorStorage(Generic::ChannelVector<double>& error);

  L1Polarisation polarisation;
  // An element of the product's groundCorners; not owned.
  const InputData::GroundCorners* corners;
  // An element of the product's state_summary; not owned.
  const L1bStateInfo* stateInfo;
  // One per PMD readout; the PMD sun normalisation rewrites them.
  std::vector<PmdValues> integratedPmds;
  std::vector<PmdValues> radiancePmds;
  // One per readout; an entry without channels stands for 8 channels of zeros (see getNoiseError).
  std::vector<Generic::ChannelVector<double>> noiseError;
  std::vector<Generic::ChannelVector<double>> darkSignalSubtractionError;
  // Sized like integratedPmds and copied with the state; nothing fills it.
  std::vector<PmdValues> reservedPmds;
};

}  // namespace Level1b
