#pragma once

#include <cstdint>
#include <vector>

#include "classes/Generic/DateTime/DateTime.h"

namespace InputData {

// The part every observation shares: its PMD values and its time stamp. Users fill the members directly.
class GenericObservation {
 public:
  // No PMD lists; the time stamp is the construction time (local now), not a product time.
  GenericObservation() = default;

  // Gives pmdReflectance exactly n entries: new ones empty, surplus ones go from the end. Always true.
  bool resizePmdReflectance(std::uint16_t n);

  // Replaces entry idx only; an observation gets no new entries this way.
  void setPmdReflectance(std::uint16_t idx, const std::vector<double>& values);

  // One list of PMD values per entry.
  std::vector<std::vector<double>> pmdReflectance;
  Generic::DateTime time;
};

}  // namespace InputData
