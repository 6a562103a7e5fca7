#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "SampleProduct/SampleProduct.h"
#include "classes/InputData/Geolocation/GroundCorners.h"
#include "classes/Level1b/L1Product/L1bStateInfo.h"
#include "classes/Level1b/L1Product/Level1bLimbState.h"
#include "classes/Level1b/L1Product/Level1bMonitoringState.h"
#include "classes/Level1b/L1Product/Level1bNadirState.h"
#include "classes/Level1b/Measurement/PolarisationValues.h"
#include "utilities/General/Util.h"

namespace PelvaneTest {

// A cluster of a STATES record; channels count from 1. Id 1, readouts per record 1, data type 1.
PelvaneSample::Cluster cluster(std::uint8_t channel, std::uint16_t startPixel, std::uint16_t length,
                               float pixelExposureTime, std::uint16_t integrationTime, std::uint16_t coAdding);

// A state of the given MDS type, category and orbit phase with these integration times (longest first) and
// clusters; no measurement records. Everything else as state 0 of the seven-state sample product.
PelvaneSample::State stateDescription(int mdsType, std::uint16_t category, float orbitPhase,
                                      const std::vector<std::uint16_t>& integrationTimes,
                                      const std::vector<PelvaneSample::Cluster>& clusters);

// The records of a calibration data set of the sample-product builder (calibrationDataSets), by name.
ByteBuffer keyDataRecords(const std::string& name);

// One state in memory for the calibration tests. Its STATES record is written by the sample-product builder
// and decoded by the product library, as a read product would have it; its readouts, error vectors,
// polarisation records and geolocations are filled here. NADIR gives a nadir state, LIMB and OCCULTATION a
// limb state, MONITORING a monitoring state. The state points to the record and corners held here, so the object is
// not copied.
class InMemoryState {
 public:
  // readouts readouts of zero signals, straylight and memory-effect values, 8-channel zero error vectors and
  // one empty polarisation slot list each.
  InMemoryState(const PelvaneSample::State& description, std::uint16_t readouts);
  InMemoryState(const InMemoryState&) = delete;
  InMemoryState& operator=(const InMemoryState&) = delete;

  Level1b::GenericLevel1bState& state() { return *generic; }
  const Level1b::L1bStateInfo& info() const { return *stateInfo; }
  // For clusters the STATES reader refuses (length 0, channel 0) through setClusterConfiguration.
  Level1b::L1bStateInfo& info() { return *stateInfo; }
  // Null unless the state is of that kind.
  Level1b::Level1bNadirState* nadir() { return nadirState; }
  Level1b::Level1bLimbState* limb() { return limbState; }
  Level1b::Level1bMonitoringState* monitoring() { return monitoringState; }
  // The state's ground corners, all zero until set.
  InputData::GroundCorners& groundCorners() { return corners; }

  // Readout i, channel c (0-based), pixel p.
  void setSignal(std::uint16_t i, std::uint16_t c, std::uint16_t p, double value);
  // The same value at pixels first to first + count - 1 of every readout.
  void fillSignal(std::uint16_t c, std::uint16_t first, std::uint16_t count, double value);
  double signal(std::uint16_t i, std::uint16_t c, std::uint16_t p) const;
  void setMemoryEffect(std::uint16_t i, std::uint16_t c, std::uint16_t p, signed char value);
  void setStraylight(std::uint16_t i, std::uint16_t c, std::uint16_t p, unsigned char value);
  void setStraylightScale(std::uint16_t i, std::uint16_t c, unsigned char value);
  // Error vectors of readout i.
  void setNoiseError(std::uint16_t i, std::uint16_t e, std::uint16_t p, double value);
  void setDarkError(std::uint16_t i, std::uint16_t e, std::uint16_t p, double value);
  double noiseError(std::uint16_t i, std::uint16_t e, std::uint16_t p) const;
  double darkError(std::uint16_t i, std::uint16_t e, std::uint16_t p) const;
  // Polarisation record of integration-time slot slot of readout i; the slots grow as needed.
  void setPolarisation(std::uint16_t i, std::uint16_t slot, const Level1b::PolarisationValues& values);
  // Mirror readings of readout i: ESM for every state, ASM for limb and monitoring states (ignored for nadir
  // ones).
  void setMirrors(std::uint16_t i, double esm, double asmAngle);

 private:
  Level1b::GenericMeasurement& measurement(std::uint16_t i);
  const Level1b::GenericMeasurement& measurement(std::uint16_t i) const;
  Generic::ChannelVector<double> errorVector(bool noise, std::uint16_t i) const;

  std::unique_ptr<Level1b::L1bStateInfo> stateInfo;
  InputData::GroundCorners corners;
  std::unique_ptr<Level1b::GenericLevel1bState> generic;
  Level1b::Level1bNadirState* nadirState = nullptr;
  Level1b::Level1bLimbState* limbState = nullptr;
  Level1b::Level1bMonitoringState* monitoringState = nullptr;
};

}  // namespace PelvaneTest
