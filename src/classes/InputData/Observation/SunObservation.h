#pragma once

#include <cstdint>

#include "classes/InputData/Cluster/SunDetectorPixel.h"
#include "classes/InputData/Observation/ObservationBase.h"

namespace InputData {

// A sun reference spectrum as one cluster of sun pixels per channel, keyed by the 0-based channel index.
class SunObservation : public ObservationBase<SunDetectorPixel> {
 public:
  SunObservation() = default;
  ~SunObservation() override;

  // The cluster stored under exactly this key; never a neighbour.
  Cluster<SunDetectorPixel>& getCluster(std::uint32_t key);
  const Cluster<SunDetectorPixel>& getCluster(std::uint32_t key) const;
};

}  // namespace InputData
