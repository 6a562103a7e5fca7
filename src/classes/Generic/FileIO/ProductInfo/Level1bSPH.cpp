/*
 * Decodes the fixed-width text of a specific product header into plain fields and prints them.
 * Every value is taken from a constant byte position, so labels and quotes in the text are skipped
 * and not checked. read works in stages: it checks the length for the descriptor, stops early for
 * an m-factor file, checks the full length, and only then fills the fields through the HeaderText
 * helpers and quality. print shows whatever the fields hold at that moment.
 */
#include "classes/Generic/FileIO/ProductInfo/Level1bSPH.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "classes/Generic/FileIO/ProductInfo/HeaderText.h"
#include "classes/Generic/GenericException.h"

namespace Generic {

namespace {
// These three identify an error: the logger name goes into the exception, and errorNumber combines
// the revision, the path and a line constant.
const char* const LOGGER_NAME = "Generic.ProductInfo.Level1bSPH";
const char* const REVISION = "$Revision: 8102 $_";
const char* const SOURCE_PATH = "src/classes/Generic/FileIO/ProductInfo/Level1bSPH";

// Our own checks: a buffer too short for what is read is refused before anything changes. Severity ERROR,
// empty action, thrown without a record.
const int BUFFER_SHORT_FOR_DESCRIPTOR_LINE = 141;
// A fixed number that tells the two length checks apart in the error; it does not follow the code
// when it moves.
const int BUFFER_SHORT_FOR_SPH_LINE = 152;
const char* const BUFFER_SHORT = "SPH buffer too short: ";

// Padded to the full 28 characters because read compares it with the whole field, blanks included.
const char* const M_FACTOR_DESCRIPTOR = "M_FACTOR_FILE               ";

// Field positions in the SPH text. Numbers end at their line's LF at the latest.
constexpr std::uint32_t OFF_DESCRIPTOR = 16;  // 28 characters in SPH_DESCRIPTOR="..."
constexpr std::uint32_t DESCRIPTOR_LENGTH = 28;
// Ties the early length check in read to the field it protects: 16 + 28 = 44, so the descriptor
// can be read from a buffer that passes it.
static_assert(OFF_DESCRIPTOR + DESCRIPTOR_LENGTH == Level1bSPH::M_FACTOR_SPH_SIZE, "the descriptor ends at 44");
constexpr std::uint32_t OFF_STRIPLINE = 77;  // STRIPLINE_CONTINUITY_INDICATOR=<sign><3 digits>
constexpr std::uint32_t LF_STRIPLINE = 81;
// Each position follows from the line before: the LF at 81, then 15 characters of
// "SLICE_POSITION=" from 82 on, put the value at 97. A change in one line's width moves every
// later position.
constexpr std::uint32_t OFF_SLICE_POSITION = 97;  // SLICE_POSITION=<sign><3 digits>
constexpr std::uint32_t LF_SLICE_POSITION = 101;
constexpr std::uint32_t OFF_NUM_SLICES = 113;  // NUM_SLICES=<sign><3 digits>
constexpr std::uint32_t LF_NUM_SLICES = 117;
constexpr std::uint32_t OFF_START_TIME = 130;  // 27 characters in START_TIME="..."
constexpr std::uint32_t OFF_STOP_TIME = 170;   // 27 characters in STOP_TIME="..."
constexpr std::uint32_t TIME_LENGTH = 27;
// The unit text needs no handling, as the parse stops at "<": "+0045123456<10-6degN>" gives
// 45123456, which is 45.123456 degrees.
constexpr std::uint32_t OFF_START_LAT = 209;  // START_LAT=<sign><10 digits><10-6degN>
constexpr std::uint32_t LF_START_LAT = 230;
constexpr std::uint32_t OFF_START_LONG = 242;  // START_LONG=<sign><10 digits><10-6degE>
constexpr std::uint32_t LF_START_LONG = 263;
constexpr std::uint32_t OFF_STOP_LAT = 273;  // STOP_LAT=<sign><10 digits><10-6degN>
constexpr std::uint32_t LF_STOP_LAT = 294;
constexpr std::uint32_t OFF_STOP_LONG = 305;  // STOP_LONG=<sign><10 digits><10-6degE>
constexpr std::uint32_t LF_STOP_LONG = 326;
constexpr std::uint32_t OFF_INIT_VERSION = 340;  // INIT_VERSION=<4 characters> DECONT=<8 flags>, 17 blanks
// This LF ends the whole line, DECONT part included; the version number itself ends sooner, at the
// blank before DECONT.
constexpr std::uint32_t LF_INIT_VERSION = 377;
constexpr std::uint32_t OFF_DECONT = 352;
constexpr std::uint32_t DECONT_LENGTH = 8;
constexpr std::uint32_t OFF_KEY_DATA_VERSION = 396;  // 5 characters in KEY_DATA_VERSION="..."
constexpr std::uint32_t OFF_M_FACTOR_VERSION = 421;  // 5 characters in M_FACTOR_VERSION="..."
constexpr std::uint32_t VERSION_LENGTH = 5;
// The position is that of the first character inside the quotes, as for the other quoted values.
constexpr std::uint32_t OFF_SPECTRAL_CAL_CHECK_SUM = 452;  // 4 characters each, quoted
constexpr std::uint32_t OFF_SATURATED_PIXEL = 475;
constexpr std::uint32_t OFF_DEAD_PIXEL = 493;
constexpr std::uint32_t OFF_DARK_CHECK_SUM = 515;
constexpr std::uint32_t OFF_NADIR_STATES = 540;  // NO_OF_..._STATES=<sign><3 digits>
constexpr std::uint32_t LF_NADIR_STATES = 544;
constexpr std::uint32_t OFF_LIMB_STATES = 563;
constexpr std::uint32_t LF_LIMB_STATES = 567;
constexpr std::uint32_t OFF_OCCULTATION_STATES = 593;
constexpr std::uint32_t LF_OCCULTATION_STATES = 597;
constexpr std::uint32_t OFF_MONI_STATES = 616;
constexpr std::uint32_t LF_MONI_STATES = 620;
constexpr std::uint32_t OFF_NOPROC_STATES = 641;
constexpr std::uint32_t LF_NOPROC_STATES = 645;
constexpr std::uint32_t OFF_COMP_DARK_STATES = 663;  // COMP_DARK_STATES=<sign><3 digits>
constexpr std::uint32_t LF_COMP_DARK_STATES = 667;
constexpr std::uint32_t OFF_INCOMP_DARK_STATES = 687;  // INCOMP_DARK_STATES=<sign><3 digits>
constexpr std::uint32_t LF_INCOMP_DARK_STATES = 691;
// The blanks take 692 to 695 and the last LF 696, which makes 697 bytes.
static_assert(LF_INCOMP_DARK_STATES + 6 == Level1bSPH::SPH_SIZE_, "four blanks and a LF end the SPH");

// Compares exactly four bytes, so no terminator is needed, but the caller must have checked the
// length. "BAD" counts only with its trailing blank; any other text, lower case included, becomes
// NOT_SET.
Level1bSPH::Quality quality(const ByteBuffer* buffer, std::uint32_t offset) {
  const char* text = reinterpret_cast<const char*>(buffer->data()) + offset;
  if (std::memcmp(text, "GOOD", 4) == 0) return Level1bSPH::GOOD;
  if (std::memcmp(text, "FAIR", 4) == 0) return Level1bSPH::FAIR;
  if (std::memcmp(text, "BAD ", 4) == 0) return Level1bSPH::BAD;
  return Level1bSPH::NOT_SET;
}

const char* qualityName(Level1bSPH::Quality value) {
  switch (value) {
    case Level1bSPH::GOOD:
      return "GOOD";
    case Level1bSPH::FAIR:
      return "FAIR";
    case Level1bSPH::BAD:
      return "BAD";
    // Covers NOT_SET and also numbers outside the enumeration, which the fields may hold.
    default:
      return "not set";
  }
}

// Returns the exception instead of throwing it, so that the throw stays visible in read. With 40
// bytes found and 44 expected the text is "SPH buffer too short: 40 bytes, expected 44".
InvalidL1FileException bufferTooShort(int line, std::size_t found, std::uint32_t expected) {
  return InvalidL1FileException(LOGGER_NAME, errorNumber(REVISION, SOURCE_PATH, line),
                                BUFFER_SHORT + std::to_string(found) + " bytes, expected " + std::to_string(expected),
                                "");
}
}  // namespace

// The four quality fields start as GOOD, not NOT_SET, so GOOD in an object that has read no full
// header says nothing about a product. The text fields start empty, not blank-padded, and
// initVersion starts as invalid.
Level1bSPH::Level1bSPH()
    : striplineContinuity(0),
      slicePosition(0),
      numSlices(0),
      startLat(0),
      startLong(0),
      stopLat(0),
      stopLong(0),
      initVersion(0),
      initVersionValid(false),
      spectralCalCheckSum(GOOD),
      saturatedPixel(GOOD),
      deadPixel(GOOD),
      darkCheckSum(GOOD),
      noOfNadirStates(0),
      noOfLimbStates(0),
      noOfOccultationStates(0),
      noOfMoniStates(0),
      noOfNoprocStates(0),
      noOfCompDarkStates(0),
      noOfInCompDarkStates(0) {}

void Level1bSPH::read(const ByteBuffer* buffer) {
  // HeaderText::text does not check its range, so this test has to come before the descriptor is
  // taken.
  if (buffer->size() < M_FACTOR_SPH_SIZE) {
    throw bufferTooShort(BUFFER_SHORT_FOR_DESCRIPTOR_LINE, buffer->size(), M_FACTOR_SPH_SIZE);
  }
  // Held in a local until the length for this kind of header is known; storing it at once would
  // change the object even when the buffer is then refused.
  const std::string name = HeaderText::text(buffer, OFF_DESCRIPTOR, DESCRIPTOR_LENGTH);
  if (name == M_FACTOR_DESCRIPTOR) {
    // An m-factor file's SPH: nothing after the descriptor is read.
    descriptor = name;
    // All other fields keep their values, which in an object used again are those of the header
    // read before.
    return;
  }
  if (buffer->size() < SPH_SIZE_) throw bufferTooShort(BUFFER_SHORT_FOR_SPH_LINE, buffer->size(), SPH_SIZE_);
  descriptor = name;

  // From here on the text is no longer refused: a number field without digits reads as 0, and one
  // that does not fit 32 bits is clamped. parseSigned32 drops the error, so neither case can be
  // told from a real value.
  striplineContinuity = HeaderText::parseSigned32(buffer, OFF_STRIPLINE, LF_STRIPLINE);
  slicePosition = HeaderText::parseSigned32(buffer, OFF_SLICE_POSITION, LF_SLICE_POSITION);
  numSlices = HeaderText::parseSigned32(buffer, OFF_NUM_SLICES, LF_NUM_SLICES);
  startLat = HeaderText::parseSigned32(buffer, OFF_START_LAT, LF_START_LAT);
  startLong = HeaderText::parseSigned32(buffer, OFF_START_LONG, LF_START_LONG);
  stopLat = HeaderText::parseSigned32(buffer, OFF_STOP_LAT, LF_STOP_LAT);
  stopLong = HeaderText::parseSigned32(buffer, OFF_STOP_LONG, LF_STOP_LONG);
  noOfNadirStates = HeaderText::parseSigned32(buffer, OFF_NADIR_STATES, LF_NADIR_STATES);
  noOfLimbStates = HeaderText::parseSigned32(buffer, OFF_LIMB_STATES, LF_LIMB_STATES);
  noOfOccultationStates = HeaderText::parseSigned32(buffer, OFF_OCCULTATION_STATES, LF_OCCULTATION_STATES);
  noOfMoniStates = HeaderText::parseSigned32(buffer, OFF_MONI_STATES, LF_MONI_STATES);
  noOfNoprocStates = HeaderText::parseSigned32(buffer, OFF_NOPROC_STATES, LF_NOPROC_STATES);
  noOfCompDarkStates = HeaderText::parseSigned32(buffer, OFF_COMP_DARK_STATES, LF_COMP_DARK_STATES);
  noOfInCompDarkStates = HeaderText::parseSigned32(buffer, OFF_INCOMP_DARK_STATES, LF_INCOMP_DARK_STATES);

  // Texts are copied as they stand, padding included, and their content is not checked.
  startTime = HeaderText::text(buffer, OFF_START_TIME, TIME_LENGTH);
  stopTime = HeaderText::text(buffer, OFF_STOP_TIME, TIME_LENGTH);
  decontaminationFlags = HeaderText::text(buffer, OFF_DECONT, DECONT_LENGTH);
  keyDataVersion = HeaderText::text(buffer, OFF_KEY_DATA_VERSION, VERSION_LENGTH);
  mFactorVersion = HeaderText::text(buffer, OFF_M_FACTOR_VERSION, VERSION_LENGTH);

  // Text without digits reads as 0 and counts as valid; only a failed parse makes the version invalid.
  const HeaderText::SignedValue parsed = HeaderText::parseLong(buffer, OFF_INIT_VERSION, LF_INIT_VERSION);
  initVersion = parsed.value;
  // parseLong reports ERANGE together with a clamped value, so 99999999999 arrives as 2147483647
  // with ERANGE and is a range error. The same value with error 0 is a real number and stays
  // valid.
  const bool rangeError = parsed.error == ERANGE && (parsed.value == INT32_MAX || parsed.value == INT32_MIN);
  // Besides a range error, EINVAL and any other error that comes with the value 0 make the version
  // invalid. The text "7.04" parses without error up to the point and gives a valid 7.
  initVersionValid = !rangeError && parsed.error != EINVAL && !(parsed.error != 0 && parsed.value == 0);

  // Every one of the four is assigned on each full read, so the GOOD from the constructor does not
  // survive an unknown text.
  spectralCalCheckSum = quality(buffer, OFF_SPECTRAL_CAL_CHECK_SUM);
  saturatedPixel = quality(buffer, OFF_SATURATED_PIXEL);
  deadPixel = quality(buffer, OFF_DEAD_PIXEL);
  darkCheckSum = quality(buffer, OFF_DARK_CHECK_SUM);
}

// Values are written raw: angles stay in 10^-6 degree and counts carry no sign or leading zeros
// from the file. Labels are padded to 22 characters to line the values up.
void Level1bSPH::print(std::ostream& out) const {
  out << "descriptor:           " << descriptor << '\n';
  out << "striplineContinuity:  " << striplineContinuity << '\n';
  out << "slicePosition:        " << slicePosition << '\n';
  out << "numSlices:            " << numSlices << '\n';
  out << "startTime:            " << startTime << '\n';
  out << "stopTime:             " << stopTime << '\n';
  out << "startLat:             " << startLat << '\n';
  out << "startLong:            " << startLong << '\n';
  out << "stopLat:              " << stopLat << '\n';
  out << "stopLong:             " << stopLong << '\n';
  // Printed without initVersionValid, so the output does not tell a clamped number from a real
  // one.
  out << "initVersion:          " << initVersion << '\n';
  out << "decontaminationFlags: " << decontaminationFlags << '\n';
  out << "keyDataVersion:       " << keyDataVersion << '\n';
  out << "mFactorVersion:       " << mFactorVersion << '\n';
  out << "spectralCalCheckSum:  " << qualityName(spectralCalCheckSum) << '\n';
  out << "saturatedPixel:       " << qualityName(saturatedPixel) << '\n';
  out << "deadPixel:            " << qualityName(deadPixel) << '\n';
  out << "darkCheckSum:         " << qualityName(darkCheckSum) << '\n';
  out << "noOfNadirStates:      " << noOfNadirStates << '\n';
  out << "noOfLimbStates:       " << noOfLimbStates << '\n';
  // This label fills all 22 characters by itself, which is why no blank precedes the value.
  out << "noOfOccultationStates:" << noOfOccultationStates << '\n';
  out << "noOfMoniStates:       " << noOfMoniStates << '\n';
  out << "noOfNoprocStates:     " << noOfNoprocStates << '\n';
  out << "noOfCompDarkStates:   " << noOfCompDarkStates << '\n';
  out << "noOfInCompDarkStates: " << noOfInCompDarkStates << '\n';
}

}  // namespace Generic
