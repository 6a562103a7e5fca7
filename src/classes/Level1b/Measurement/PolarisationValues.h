#pragma once

#include <array>
#include <cstdint>

#include "classes/Level1b/Measurement/PmdValues.h"
#include "utilities/General/Util.h"

namespace Level1b {

// Number of PMD overlaps, overlap numbers 0 to 4.
constexpr int NR_OF_PMD_OVL = 5;

// One fractional polarisation record. Index layout of the 12-entry lists: 0 kept with the record
// but never returned by a getter; 1 to 6 PMD numbers 0 to 5 (PMD 6 shares index 4 with PMD 3);
// 7 to 11 overlap numbers 0 to 4. wavelength has a 13th entry, the wavelength of PMD 6.
class PolarisationValues {
 public:
  static constexpr std::uint32_t RECORD_SIZE = 256;

  PolarisationValues();
  PolarisationValues(const PolarisationValues& other) = default;
  PolarisationValues& operator=(const PolarisationValues& other) = default;
  ~PolarisationValues() = default;

  // Decodes the 256-byte record at the offset; q is negated, u only when negateU is set.
  void read(const ByteBuffer* buffer, std::uint32_t& offset, bool negateU);
  // Encodes the record at the offset into an existing buffer, negating as read does.
  void write(ByteBuffer* buffer, std::uint32_t& offset, bool negateU) const;

  double getQ(int pmdNo) const;
  double getU(int pmdNo) const;
  double getQError(int pmdNo) const;
  double getUError(int pmdNo) const;
  double getWavelength(int pmdNo) const;
  double getQOverlap(std::uint16_t ovlNo) const;
  double getUOverlap(std::uint16_t ovlNo) const;
  double getQErrorOverlap(std::uint16_t ovlNo) const;
  double getUErrorOverlap(std::uint16_t ovlNo) const;
  double getWavelengthOverlap(std::uint16_t ovlNo) const;

  std::array<double, 12> q;
  std::array<double, 12> qError;
  std::array<double, 12> u;
  std::array<double, 12> uError;
  std::array<double, 13> wavelength;
  // Not interpreted; carried from the level-1b record to the level-1c record.
  std::array<double, 3> curveParameters;
};

}  // namespace Level1b
