#pragma once

#include <cstdint>
#include <vector>

#include "classes/Level1b/Measurement/PolarisationValues.h"

namespace Level1b {

// All polarisation records of a state: values[obs][itIndex] is the record of integration-time slot
// itIndex of readout obs.
class L1Polarisation {
 public:
  // New observations have no slots; existing ones are kept.
  void setNoOfObservations(std::uint16_t n);
  // New slots hold all-zero records.
  void setNoOfIts(std::uint16_t obs, std::uint16_t n);
  void set(std::uint16_t obs, std::uint16_t itIndex, const PolarisationValues& record);
  const PolarisationValues& get(std::uint16_t obs, std::uint16_t itIndex) const;

  std::vector<std::vector<PolarisationValues>> values;
};

}  // namespace Level1b
