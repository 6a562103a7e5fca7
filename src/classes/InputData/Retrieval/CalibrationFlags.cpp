/*
 * Keeps ten switches as plain members and reaches them by name through a map of pointers to those
 * same members. A change made by either route is therefore seen by the other, and by getMask() and
 * print(). Both constructors build the map after the switches are set; assignment leaves it alone.
 * find() does the lookup for both getFlag() forms and turns an unknown name into an exception.
 */
#include "classes/InputData/Retrieval/CalibrationFlags.h"

#include <string>

#include "classes/Generic/GenericException.h"
#include "utilities/General/Util.h"

namespace {
const char* const LOGGER_NAME = "InputData.Retrieval.CalibrationFlags";
const char* const REVISION = "$Revision: 6702 $_";
const char* const SOURCE_PATH = "src/classes/InputData/Retrieval/CalibrationFlags";

// Thrown without a log record: only a caller's own mistake can name an unknown step.
const Generic::ErrorSite UNKNOWN_STEP{0, 88, Generic::SEVERITY_ERROR,
                                      "Unknown calibration step name: ", "Use one of the ten calibration step names."};

// Mask bits of the steps.
constexpr std::uint16_t BIT_RADIOMETRIC = 1u << 15;
constexpr std::uint16_t BIT_RADIOMETRIC_PMD = 1u << 14;
constexpr std::uint16_t BIT_MEMORY_EFFECT = 1u << 7;
constexpr std::uint16_t BIT_LEAKAGE = 1u << 6;
constexpr std::uint16_t BIT_PPG = 1u << 5;
constexpr std::uint16_t BIT_ETALON = 1u << 4;
constexpr std::uint16_t BIT_STRAYLIGHT = 1u << 3;
constexpr std::uint16_t BIT_CALCULATE_ERRORS = 1u << 2;
constexpr std::uint16_t BIT_POLARISATION = 1u << 1;
constexpr std::uint16_t BIT_M_FACTORS = 1u << 0;
}  // namespace

CalibrationFlags::CalibrationFlags()
    : memoryEffect(true),
      leakage(true),
      ppg(true),
      etalon(false),
      straylight(true),
      polarisation(true),
      radiometric(true),
      radiometricPmd(true),
      mFactors(false),
      calculateErrors(true) {
  buildMap();
}

CalibrationFlags::CalibrationFlags(const CalibrationFlags& other)
    : memoryEffect(other.memoryEffect),
      leakage(other.leakage),
      ppg(other.ppg),
      etalon(other.etalon),
      straylight(other.straylight),
      polarisation(other.polarisation),
      radiometric(other.radiometric),
      radiometricPmd(other.radiometricPmd),
      mFactors(other.mFactors),
      calculateErrors(other.calculateErrors) {
  buildMap();
}

// The map keeps pointing at this object's own switches, so only the switches are copied.
CalibrationFlags& CalibrationFlags::operator=(const CalibrationFlags& other) {
  // Self-assignment needs no test: each switch just takes its own value.
  memoryEffect = other.memoryEffect;
  leakage = other.leakage;
  ppg = other.ppg;
  etalon = other.etalon;
  straylight = other.straylight;
  polarisation = other.polarisation;
  radiometric = other.radiometric;
  radiometricPmd = other.radiometricPmd;
  mFactors = other.mFactors;
  calculateErrors = other.calculateErrors;
  return *this;
}

// The keys are string literals, whose storage outlasts every object, so the map can keep bare
// pointers to them. A new switch needs an entry here, a line in both copy operations and a bit in
// getMask(), since nothing ties these lists together.
void CalibrationFlags::buildMap() {
  flagsByName["memory_effect"] = &memoryEffect;
  flagsByName["leakage"] = &leakage;
  flagsByName["ppg"] = &ppg;
  flagsByName["etalon"] = &etalon;
  flagsByName["straylight"] = &straylight;
  flagsByName["polarisation"] = &polarisation;
  flagsByName["radiometric"] = &radiometric;
  flagsByName["radiometric_pmd"] = &radiometricPmd;
  flagsByName["m_factors"] = &mFactors;
  flagsByName["calculate_errors"] = &calculateErrors;
}

// With the default switches bits 15, 14, 7, 6, 5, 3, 2 and 1 are set: 0xC000 + 0xE0 + 0x0E =
// 0xC0EE.
std::uint16_t CalibrationFlags::getMask() const {
  std::uint16_t mask = 0;
  if (radiometric) mask |= BIT_RADIOMETRIC;
  if (radiometricPmd) mask |= BIT_RADIOMETRIC_PMD;
  if (memoryEffect) mask |= BIT_MEMORY_EFFECT;
  if (leakage) mask |= BIT_LEAKAGE;
  if (ppg) mask |= BIT_PPG;
  if (etalon) mask |= BIT_ETALON;
  if (straylight) mask |= BIT_STRAYLIGHT;
  if (calculateErrors) mask |= BIT_CALCULATE_ERRORS;
  if (polarisation) mask |= BIT_POLARISATION;
  if (mFactors) mask |= BIT_M_FACTORS;
  return mask;
}

void CalibrationFlags::print(std::ostream& out) const {
  out << "CalibrationFlags" << std::endl;
  // The strcmp order puts m_factors before memory_effect, because '_' sorts below 'e'.
  for (const auto& entry : flagsByName) {
    out << entry.first << " = " << (*entry.second ? "true" : "false") << std::endl;
  }
}

// The name must be a terminated string, as the comparison runs strcmp on it.
CalibrationFlags::FlagMap::const_iterator CalibrationFlags::find(const char* name) const {
  // Looked up with find() because operator[] would insert a null switch pointer for an unknown
  // name.
  FlagMap::const_iterator it = flagsByName.find(name);
  if (it == flagsByName.end()) {
    throw Generic::OutOfRangeException(LOGGER_NAME, Generic::errorNumber(REVISION, SOURCE_PATH, UNKNOWN_STEP.raiseLine),
                                       std::string(UNKNOWN_STEP.description) + name, UNKNOWN_STEP.action);
  }
  return it;
}

// The map is const inside find(), but its entries hold bool*, so the switch itself stays writable.
bool& CalibrationFlags::getFlag(const char* name) { return *find(name)->second; }

bool CalibrationFlags::getFlag(const char* name) const { return *find(name)->second; }
