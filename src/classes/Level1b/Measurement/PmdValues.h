#pragma once

#include <vector>

namespace Level1b {

// Number of polarisation measurement devices, PMD numbers 0 to 6.
constexpr int NR_OF_PMDS = 7;

// The values of one PMD readout, one per PMD.
class PmdValues {
 public:
  PmdValues();
  PmdValues(const PmdValues& other) = default;
  PmdValues& operator=(const PmdValues& other) = default;

  double getValue(int pmdNr) const;
  void setValue(int pmdNr, double value);

  std::vector<double> values;
};

}  // namespace Level1b
