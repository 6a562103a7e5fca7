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

  // The mean wavelength step of the spectrum between low and high, from the cluster of the highest key whose
  // wavelength range holds the window and whose pixels bracket both bounds. A window that is not found, or
  // whose low bound is not below its high bound, raises the logged InputData::ObservationException.
  double getMeanSampling(double low, double high) const;
  // 0.00045 times the index of the pixel nearest to the centre of [low, high] in the 1-based channel (a tie
  // takes the higher index); channel 2 counts its pixels from the last one; channels above 5 give 0.
  double getPixelTimeOffset(double low, double high, std::uint16_t channel) const;
};

}  // namespace InputData
