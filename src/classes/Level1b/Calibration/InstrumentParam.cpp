/*
 * Decodes one fixed-size binary record of instrument settings into typed members. read() first
 * checks the length, then walks the record from front to back with a single offset that each
 * reader moves on past its own field. The small helpers repeat one element reader for the list
 * fields and widen bytes to 16 bits. The order of the calls in read() is therefore the record
 * layout, and the offset table with its compile-time checks documents that layout. A flag set at
 * the end tells users of the lists that they are filled.
 */
#include "classes/Level1b/Calibration/InstrumentParam.h"

#include "classes/Generic/GenericException.h"
#include "classes/Level1b/Calibration/KeyDataCodec.h"

namespace Level1b {

namespace {
const Generic::UnitName UNIT{"Level1b.Calibration.InstrumentParam", "$Revision: 4611 $_",
                             "src/classes/Level1b/Calibration/InstrumentParam"};
// Our own refusal of a short record; the description is completed with the numbers.
const Generic::ErrorSite SHORT_RECORD{0, 58, Generic::SEVERITY_ERROR,
                                      "Incomplete INSTRUMENT_PARAMS record: ", "Check input file."};

// INSTRUMENT_PARAMS record: 382 bytes, big-endian, fields in file order.
constexpr std::uint32_t OFF_BYTE_A = 0;                       // uint8        not read by a step
constexpr std::uint32_t OFF_BYTE_B = 1;                       // uint8
constexpr std::uint32_t OFF_VALUES_A = 2;                     // 13 x float
constexpr std::uint32_t OFF_VALUES_B = 54;                    // 2 x float
constexpr std::uint32_t OFF_BYTE_C = 62;                      // uint8
constexpr std::uint32_t OFF_BYTE_D = 63;                      // uint8
constexpr std::uint32_t OFF_VARIABLE_LEAKAGE_MODE = 64;       // 3 x char[4]  channels 6 to 8
constexpr std::uint32_t OFF_STRAY_LEAKAGE_MODE = 76;          // 8 x char[4]
constexpr std::uint32_t OFF_MODES_A = 108;                    // 2 x char[4]
constexpr std::uint32_t OFF_MODES_B = 116;                    // 7 x char[4]
constexpr std::uint32_t OFF_NOISE_DIVISOR = 144;              // 8 x float
constexpr std::uint32_t OFF_PPG_RELATIVE_ERROR = 176;         // float
constexpr std::uint32_t OFF_STRAYLIGHT_RELATIVE_ERROR = 180;  // float
constexpr std::uint32_t OFF_BYTE_E = 184;                     // uint8
constexpr std::uint32_t OFF_VALUES_C = 185;                   // 13 x float
constexpr std::uint32_t OFF_WORD_A = 237;                     // uint16
constexpr std::uint32_t OFF_WORD_B = 239;                     // uint16
constexpr std::uint32_t OFF_VALUE_D = 241;                    // float
constexpr std::uint32_t OFF_POLARISATION_MODEL_SPAN = 245;    // float
constexpr std::uint32_t OFF_EXCLUDED_POINTS = 249;            // 12 x flag
constexpr std::uint32_t OFF_WORDS_C = 261;                    // 8 x uint16
constexpr std::uint32_t OFF_WORD_D = 277;                     // uint16
constexpr std::uint32_t OFF_USE_LIMB_DARK = 279;              // flag
constexpr std::uint32_t OFF_SKIP_INTERPOLATION = 280;         // 8 x flag
constexpr std::uint32_t OFF_ASM_OFFSET = 288;                 // float        degrees
constexpr std::uint32_t OFF_ESM_OFFSET = 292;                 // float        degrees
constexpr std::uint32_t OFF_CODES_A = 296;                    // 8 x char[5]
constexpr std::uint32_t OFF_CODES_B = 336;                    // 8 x char[3]
constexpr std::uint32_t OFF_FLAGS_A = 360;                    // 7 x flag
constexpr std::uint32_t OFF_FLAGS_B = 367;                    // 7 x flag
constexpr std::uint32_t OFF_SUN_REFERENCE_INDEX = 374;        // 8 x uint8    index per channel
// These checks compare the constants with each other, not with read(), which uses only the first
// of them. A changed field needs its constant, its check and its call in read() changed together.
// Example: 13 floats from 2 end at 2 + 52 = 54, where the next list starts.
static_assert(OFF_VALUES_B == OFF_VALUES_A + 13 * 4 && OFF_BYTE_C == OFF_VALUES_B + 2 * 4 &&
                  OFF_STRAY_LEAKAGE_MODE == OFF_VARIABLE_LEAKAGE_MODE + 3 * 4 &&
                  OFF_MODES_A == OFF_STRAY_LEAKAGE_MODE + 8 * 4 && OFF_MODES_B == OFF_MODES_A + 2 * 4 &&
                  OFF_NOISE_DIVISOR == OFF_MODES_B + 7 * 4 && OFF_PPG_RELATIVE_ERROR == OFF_NOISE_DIVISOR + 8 * 4 &&
                  OFF_VALUES_C == OFF_BYTE_E + 1 && OFF_WORD_A == OFF_VALUES_C + 13 * 4 &&
                  OFF_EXCLUDED_POINTS == OFF_POLARISATION_MODEL_SPAN + 4 && OFF_WORDS_C == OFF_EXCLUDED_POINTS + 12 &&
                  OFF_WORD_D == OFF_WORDS_C + 8 * 2 && OFF_SKIP_INTERPOLATION == OFF_USE_LIMB_DARK + 1 &&
                  OFF_ASM_OFFSET == OFF_SKIP_INTERPOLATION + 8 && OFF_CODES_A == OFF_ESM_OFFSET + 4 &&
                  OFF_CODES_B == OFF_CODES_A + 8 * 5 && OFF_FLAGS_A == OFF_CODES_B + 8 * 3 &&
                  OFF_FLAGS_B == OFF_FLAGS_A + 7 && OFF_SUN_REFERENCE_INDEX == OFF_FLAGS_B + 7,
              "fields follow each other");
static_assert(OFF_BYTE_B == OFF_BYTE_A + 1 && OFF_VALUES_A == OFF_BYTE_B + 1 && OFF_BYTE_D == OFF_BYTE_C + 1 &&
                  OFF_VARIABLE_LEAKAGE_MODE == OFF_BYTE_D + 1 &&
                  OFF_STRAYLIGHT_RELATIVE_ERROR == OFF_PPG_RELATIVE_ERROR + 4 &&
                  OFF_BYTE_E == OFF_STRAYLIGHT_RELATIVE_ERROR + 4 && OFF_WORD_B == OFF_WORD_A + 2 &&
                  OFF_VALUE_D == OFF_WORD_B + 2 && OFF_POLARISATION_MODEL_SPAN == OFF_VALUE_D + 4 &&
                  OFF_USE_LIMB_DARK == OFF_WORD_D + 2 && OFF_ESM_OFFSET == OFF_ASM_OFFSET + 4,
              "and so do the fields between");
// The last field starts at 374 and takes 8 bytes, which gives the 382 of RECORD_SIZE.
static_assert(OFF_SUN_REFERENCE_INDEX + 8 == InstrumentParam::RECORD_SIZE, "fields must fill the record");

// Takes one byte from the buffer and widens it. The type of the local variable sets how many bytes
// are read, so it must stay uint8 although the result is 16 bits wide.
std::uint16_t readByte(const ByteBuffer& buffer, std::uint32_t& offset) {
  std::uint8_t value = 0;
  return Generic::readValue(&buffer, offset, value);
}

// The two-byte counterpart of readByte(), with the same signature so that readWords() can take
// either.
std::uint16_t readWord(const ByteBuffer& buffer, std::uint32_t& offset) {
  std::uint16_t value = 0;
  return Generic::readValue(&buffer, offset, value);
}

// Reads count texts of width bytes each, laid end to end; the resize drops surplus entries of an
// earlier read.
void readCharsList(const ByteBuffer& buffer, std::uint32_t& offset, std::uint32_t count, std::uint32_t width,
                   std::vector<std::string>& target) {
  target.resize(count);
  for (std::string& text : target) text = readChars(buffer, offset, width);
}

void readFlags(const ByteBuffer& buffer, std::uint32_t& offset, std::uint32_t count, std::vector<bool>& target) {
  target.resize(count);
  // Indexed because vector<bool> packs its elements and cannot hand out a bool& for a range loop.
  for (std::uint32_t i = 0; i < count; ++i) target[i] = readFlag(buffer, offset);
}

// The reader decides the width in the record, while the target is 16 bits either way: eight
// elements take 16 bytes with readWord and 8 bytes with readByte.
void readWords(const ByteBuffer& buffer, std::uint32_t& offset, std::uint32_t count, std::vector<std::uint16_t>& target,
               std::uint16_t (*reader)(const ByteBuffer&, std::uint32_t&)) {
  target.resize(count);
  for (std::uint16_t& value : target) value = reader(buffer, offset);
}
}  // namespace

// The lists start empty, so hasBeenRead() has to be asked before one of them is indexed.
InstrumentParam::InstrumentParam()
    : byteA(0),
      byteB(0),
      byteC(0),
      byteD(0),
      ppgRelativeError(0.0),
      straylightRelativeError(0.0),
      byteE(0),
      wordA(0),
      wordB(0),
      valueD(0.0),
      polarisationModelSpan(0.0),
      wordD(0),
      do_use_limb_dark(false),
      asmOffset(0.0),
      esmOffset(0.0),
      recordRead(false) {}

void InstrumentParam::read(const ByteBuffer& buffer) {
  // Must stay ahead of the first assignment: this is what keeps the old values whole when the
  // buffer is too short.
  requireWholeRecord(buffer, 0, RECORD_SIZE, UNIT, SHORT_RECORD);
  // Passed by reference to each call below. Leaving out or swapping a call of a different width
  // shifts every later field without an error, since the length was checked only once.
  std::uint32_t offset = OFF_BYTE_A;
  byteA = readByte(buffer, offset);
  byteB = readByte(buffer, offset);
  readFloatList(buffer, offset, 13, valuesA);
  readFloatList(buffer, offset, 2, valuesB);
  byteC = readByte(buffer, offset);
  byteD = readByte(buffer, offset);
  // Only channels 6 to 8 have an entry, so channel 6 is element 0 and channel 8 is element 2,
  // unlike the eight-element list that follows.
  readCharsList(buffer, offset, 3, 4, variableLeakageMode);
  readCharsList(buffer, offset, 8, 4, strayLeakageMode);
  readCharsList(buffer, offset, 2, 4, modesA);
  readCharsList(buffer, offset, 7, 4, modesB);
  readFloatList(buffer, offset, 8, noiseDivisor);
  // Four-byte floats in the record, kept as double; the value gains no precision by it.
  ppgRelativeError = Generic::readFloat(&buffer, offset);
  straylightRelativeError = Generic::readFloat(&buffer, offset);
  byteE = readByte(buffer, offset);
  readFloatList(buffer, offset, 13, valuesC);
  wordA = readWord(buffer, offset);
  wordB = readWord(buffer, offset);
  valueD = Generic::readFloat(&buffer, offset);
  polarisationModelSpan = Generic::readFloat(&buffer, offset);
  // A flag takes one byte here: 12 of them lead from 249 to 261.
  readFlags(buffer, offset, 12, excludedPolarisationPoints);
  readWords(buffer, offset, 8, wordsC, readWord);
  wordD = readWord(buffer, offset);
  do_use_limb_dark = readFlag(buffer, offset);
  readFlags(buffer, offset, 8, skipWavelengthInterpolation);
  asmOffset = Generic::readFloat(&buffer, offset);
  esmOffset = Generic::readFloat(&buffer, offset);
  // The two code lists differ in width: 8 x 5 bytes lead from 296 to 336, then 8 x 3 bytes to 360.
  readCharsList(buffer, offset, 8, 5, codesA);
  readCharsList(buffer, offset, 8, 3, codesB);
  readFlags(buffer, offset, 7, flagsA);
  readFlags(buffer, offset, 7, flagsB);
  // One byte per index in the record, unlike wordsC, hence readByte as the reader.
  readWords(buffer, offset, 8, sunReferenceIndex, readByte);
  // Set last, so an exception during a first read leaves hasBeenRead() false. It is never cleared:
  // a refused later read keeps it true, together with the values of the earlier record.
  recordRead = true;
}

}  // namespace Level1b
