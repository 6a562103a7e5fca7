#pragma once

#include <cstdint>
#include <map>

#include "classes/InputData/Cluster/Cluster.h"
#include "classes/InputData/Observation/GenericObservation.h"

namespace InputData {

// An observation made of clusters of one pixel kind, stored in ascending key order.
template <typename Pixel>
class ObservationBase : public GenericObservation {
 public:
  ObservationBase() = default;
  virtual ~ObservationBase() = default;

  std::map<std::uint32_t, Cluster<Pixel>> clusters;
};

}  // namespace InputData
