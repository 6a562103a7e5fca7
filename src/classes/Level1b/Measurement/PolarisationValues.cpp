#include "classes/Level1b/Measurement/PolarisationValues.h"

namespace Level1b {

namespace {
const char* const SOURCE_PATH = "src/classes/Level1b/Measurement/PolarisationValues";
const char* const EXPR_PMD = "(unsigned)_pmdNo < NR_OF_PMDS";
const char* const EXPR_OVERLAP = "_ovlNo < NR_OF_PMD_OVL";

const int LINE_Q = 309;
const int LINE_U = 328;
const int LINE_Q_ERROR = 347;
const int LINE_U_ERROR = 366;
const int LINE_WAVELENGTH = 385;
const int LINE_Q_OVERLAP = 232;
const int LINE_Q_ERROR_OVERLAP = 246;
const int LINE_U_OVERLAP = 260;
const int LINE_U_ERROR_OVERLAP = 274;
const int LINE_WAVELENGTH_OVERLAP = 288;

// Fractional polarisation record: 256 bytes, 64 big-endian float32.
constexpr std::uint32_t OFF_Q = 0;               // 12 floats  q, negated in memory
constexpr std::uint32_t OFF_Q_ERROR = 48;        // 12 floats  error of q
constexpr std::uint32_t OFF_U = 96;              // 12 floats  u, negated in memory on request
constexpr std::uint32_t OFF_U_ERROR = 144;       // 12 floats  error of u
constexpr std::uint32_t OFF_WAVELENGTH = 192;    // 13 floats  wavelengths
constexpr std::uint32_t OFF_CURVE = 244;         // 3 floats   curve parameters
static_assert(OFF_Q_ERROR == OFF_Q + 48 && OFF_U == OFF_Q_ERROR + 48 && OFF_U_ERROR == OFF_U + 48 &&
                  OFF_WAVELENGTH == OFF_U_ERROR + 48 && OFF_CURVE == OFF_WAVELENGTH + 52,
              "the lists follow each other");
static_assert(OFF_CURVE + 12 == PolarisationValues::RECORD_SIZE, "fields must fill the record");

// Index in the 12-entry lists of PMD number p; PMD 6 shares the entry of PMD 3.
const unsigned PMD_INDEX[NR_OF_PMDS] = {1, 2, 3, 4, 5, 6, 4};
const unsigned PMD_WAVELENGTH_INDEX[NR_OF_PMDS] = {1, 2, 3, 4, 5, 6, 12};
const unsigned FIRST_OVERLAP_INDEX = 7;

unsigned pmdIndex(int pmdNo, int line, const unsigned (&table)[NR_OF_PMDS]) {
  if (static_cast<unsigned>(pmdNo) >= static_cast<unsigned>(NR_OF_PMDS)) {
    Generic::raiseAssertion(SOURCE_PATH, line, EXPR_PMD);
  }
  return table[pmdNo];
}

unsigned overlapIndex(std::uint16_t ovlNo, int line) {
  if (ovlNo >= NR_OF_PMD_OVL) Generic::raiseAssertion(SOURCE_PATH, line, EXPR_OVERLAP);
  return FIRST_OVERLAP_INDEX + ovlNo;
}

template <std::size_t N>
void readFloats(const ByteBuffer* buffer, std::uint32_t& offset, std::array<double, N>& values, double sign) {
  for (double& value : values) value = sign * Generic::readFloat(buffer, offset);
}

// The same for a list whose bytes are known to lie in the buffer: the codec's per-value bounds check
// costs more than the value.
template <std::size_t N>
void decodeFloats(const unsigned char*& in, std::array<double, N>& values, double sign) {
  for (double& value : values) {
    float f = 0.0f;
    Generic::CodecDetail::load(in, f);
    if (Generic::isNanOrInf(f)) f = 0.0f;
    value = sign * static_cast<double>(f);
    in += sizeof(float);
  }
}

template <std::size_t N>
void writeFloats(ByteBuffer* buffer, std::uint32_t& offset, const std::array<double, N>& values, double sign) {
  for (double value : values) Generic::writeValue(buffer, offset, Generic::floatOrZero(sign * value));
}
}  // namespace

PolarisationValues::PolarisationValues()
    : q{}, qError{}, u{}, uError{}, wavelength{}, curveParameters{} {}

// Multiplying by -1.0 flips the sign bit exactly, zeros included, so a record read and written back
// with the same flag keeps its bytes.
void PolarisationValues::read(const ByteBuffer* buffer, std::uint32_t& offset, bool negateU) {
  if (static_cast<std::uint64_t>(offset) + RECORD_SIZE <= buffer->size()) {
    const unsigned char* in = buffer->data() + offset;
    decodeFloats(in, q, -1.0);
    decodeFloats(in, qError, 1.0);
    decodeFloats(in, u, negateU ? -1.0 : 1.0);
    decodeFloats(in, uError, 1.0);
    decodeFloats(in, wavelength, 1.0);
    decodeFloats(in, curveParameters, 1.0);
    offset += RECORD_SIZE;
    return;
  }
  // A record cut short fills the values before the first missing one, then fails the codec's check.
  readFloats(buffer, offset, q, -1.0);
  readFloats(buffer, offset, qError, 1.0);
  readFloats(buffer, offset, u, negateU ? -1.0 : 1.0);
  readFloats(buffer, offset, uError, 1.0);
  readFloats(buffer, offset, wavelength, 1.0);
  readFloats(buffer, offset, curveParameters, 1.0);
}

void PolarisationValues::write(ByteBuffer* buffer, std::uint32_t& offset, bool negateU) const {
  writeFloats(buffer, offset, q, -1.0);
  writeFloats(buffer, offset, qError, 1.0);
  writeFloats(buffer, offset, u, negateU ? -1.0 : 1.0);
  writeFloats(buffer, offset, uError, 1.0);
  writeFloats(buffer, offset, wavelength, 1.0);
  writeFloats(buffer, offset, curveParameters, 1.0);
}

double PolarisationValues::getQ(int pmdNo) const { return q[pmdIndex(pmdNo, LINE_Q, PMD_INDEX)]; }
double PolarisationValues::getU(int pmdNo) const { return u[pmdIndex(pmdNo, LINE_U, PMD_INDEX)]; }
double PolarisationValues::getQError(int pmdNo) const { return qError[pmdIndex(pmdNo, LINE_Q_ERROR, PMD_INDEX)]; }
double PolarisationValues::getUError(int pmdNo) const { return uError[pmdIndex(pmdNo, LINE_U_ERROR, PMD_INDEX)]; }
double PolarisationValues::getWavelength(int pmdNo) const {
  return wavelength[pmdIndex(pmdNo, LINE_WAVELENGTH, PMD_WAVELENGTH_INDEX)];
}

double PolarisationValues::getQOverlap(std::uint16_t ovlNo) const { return q[overlapIndex(ovlNo, LINE_Q_OVERLAP)]; }
double PolarisationValues::getUOverlap(std::uint16_t ovlNo) const { return u[overlapIndex(ovlNo, LINE_U_OVERLAP)]; }
double PolarisationValues::getQErrorOverlap(std::uint16_t ovlNo) const {
  return qError[overlapIndex(ovlNo, LINE_Q_ERROR_OVERLAP)];
}
double PolarisationValues::getUErrorOverlap(std::uint16_t ovlNo) const {
  return uError[overlapIndex(ovlNo, LINE_U_ERROR_OVERLAP)];
}
double PolarisationValues::getWavelengthOverlap(std::uint16_t ovlNo) const {
  return wavelength[overlapIndex(ovlNo, LINE_WAVELENGTH_OVERLAP)];
}

}  // namespace Level1b
