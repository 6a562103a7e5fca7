/*
 * Turns one big-endian calibration record into eight polynomials and evaluates them into a
 * wavelength for each detector pixel. The read method checks the record length once, then decodes
 * the fields strictly in sequence, each step moving the shared running offset on to the next
 * field. The grid and error getters only use the members, so before a read they work on the
 * constructor's zeros.
 */
#include "classes/Level1b/Calibration/SpectralCalibration.h"

#include "classes/Generic/GenericException.h"
#include "classes/Level1b/Calibration/KeyDataCodec.h"

namespace Level1b {

namespace {
const Generic::UnitName UNIT{"Level1b.Calibration.SpectralCalibration", "$Revision: 4533 $_",
                             "src/classes/Level1b/Calibration/SpectralCalibration"};
// Our own refusal of a short record; the description is completed with the numbers.
const Generic::ErrorSite SHORT_RECORD{0, 62, Generic::SEVERITY_ERROR,
                                      "Incomplete SPECTRAL_CALIBRATION record: ", "Check input file."};
const Generic::AssertSite CALIBRATION_ERROR_INDEX{143, "_channel < calibrationError.size()"};

// SPECTRAL_CALIBRATION record: 372 bytes, big-endian, fields in file order.
constexpr std::uint32_t OFF_ORBIT_PHASE = 0;          // float
// Coefficient k of channel index c starts at 4 + (5c + k) * 8; for c = 2 and k = 3 that is byte
// 108.
constexpr std::uint32_t OFF_POLYNOMIALS = 4;          // 8 x 5 double, channel-major, constant term first
constexpr std::uint32_t OFF_WORDS_A = 324;            // 8 x uint16
constexpr std::uint32_t OFF_CALIBRATION_ERROR = 340;  // 8 x float, one per channel
static_assert(OFF_POLYNOMIALS == OFF_ORBIT_PHASE + 4 &&
                  OFF_WORDS_A == OFF_POLYNOMIALS + Generic::NR_OF_CHANNELS * SpectralCalibration::COEFFICIENTS * 8 &&
                  OFF_CALIBRATION_ERROR == OFF_WORDS_A + Generic::NR_OF_CHANNELS * 2,
              "fields follow each other");
static_assert(OFF_CALIBRATION_ERROR + Generic::NR_OF_CHANNELS * 4 == SpectralCalibration::RECORD_SIZE,
              "fields must fill the record");
}  // namespace

SpectralCalibration::SpectralCalibration()
    : orbitPhase(0.0),
      polynomials(Generic::NR_OF_CHANNELS, Generic::Polynomial(COEFFICIENTS)),
      wordsA(Generic::NR_OF_CHANNELS, 0.0),
      calibrationError(Generic::NR_OF_CHANNELS, 0.0) {}

void SpectralCalibration::read(const ByteBuffer& buffer, std::uint32_t& offset) {
  // Has to come first: the assignments below overwrite members one by one, so a later refusal
  // would leave a half-replaced object.
  requireWholeRecord(buffer, offset, RECORD_SIZE, UNIT, SHORT_RECORD);
  orbitPhase = Generic::readFloat(&buffer, offset);
  // Assigning fresh polynomials drops the old coefficients and restores eight entries. The loop
  // fills indices 0 to 4 of six, so index 5 keeps its initial zero.
  polynomials.assign(Generic::NR_OF_CHANNELS, Generic::Polynomial(COEFFICIENTS + 1));
  for (Generic::Polynomial& polynomial : polynomials) {
    for (std::uint32_t k = 0; k < COEFFICIENTS; ++k) {
      double coefficient = 0.0;
      polynomial.setCoefficient(k, Generic::readValue(&buffer, offset, coefficient));
    }
  }
  wordsA.resize(Generic::NR_OF_CHANNELS);
  for (double& word : wordsA) {
    std::uint16_t value = 0;
    // The 16-bit word is widened to double, which holds each of its values exactly.
    word = Generic::readValue(&buffer, offset, value);
  }
  readFloatList(buffer, offset, Generic::NR_OF_CHANNELS, calibrationError);
}

Generic::ChannelVector<double> SpectralCalibration::computeWavelengthGrid() const {
  Generic::ChannelVector<double> grid(Generic::NR_OF_CHANNELS);
  for (std::uint16_t c = 0; c < Generic::NR_OF_CHANNELS; ++c) {
    // The pixel count comes from the grid itself, and at() throws std::out_of_range if the public
    // vector holds fewer than eight polynomials.
    grid[c] = polynomials.at(c).getValues(grid.getNoOfPixels(c));
  }
  return grid;
}

double SpectralCalibration::getCalibrationError(std::uint16_t channel) const {
  // Channels count from 0 here, and being unsigned they need only the upper test.
  if (channel >= calibrationError.size()) {
    Generic::raiseAssertion(UNIT.sourcePath, CALIBRATION_ERROR_INDEX.line, CALIBRATION_ERROR_INDEX.expression);
  }
  return calibrationError[channel];
}

}  // namespace Level1b
