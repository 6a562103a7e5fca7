/*
 * Decodes one quality record out of a run of them, mixing floats, 16-bit integers and single
 * characters. The start of the record is remembered so that the unread bytes at both ends can be
 * skipped by position, while the fields between them are taken in sequence. The caller's offset
 * ends at the next record.
 */
#include "classes/Level1b/Calibration/QualitySummary.h"

#include "classes/Generic/GenericException.h"
#include "classes/Level1b/Calibration/KeyDataCodec.h"

namespace Level1b {

namespace {
const Generic::UnitName UNIT{"Level1b.Calibration.QualitySummary", "$Revision: 4490 $_",
                             "src/classes/Level1b/Calibration/QualitySummary"};
// Our own refusal of a short record; the description is completed with the numbers.
const Generic::ErrorSite SHORT_RECORD{0, 47, Generic::SEVERITY_ERROR,
                                      "Incomplete SUMMARY_QUALITY record: ", "Check input file."};

constexpr std::uint32_t CHANNEL_VALUES = 8;
constexpr std::uint32_t VALUES = 15;
// SUMMARY_QUALITY record: 182 bytes, big-endian, fields in file order.
constexpr std::uint32_t OFF_CHANNEL_VALUES_A = 13;  // 8 x float; bytes 0 to 12 not read
constexpr std::uint32_t OFF_CHANNEL_VALUES_B = 45;  // 8 x float
// The 13 skipped bytes put the multi-byte fields at odd offsets such as 13 and 77, so they cannot
// be assumed to be aligned in the buffer.
constexpr std::uint32_t OFF_SHORT_VALUE = 77;       // uint16
constexpr std::uint32_t OFF_VALUES = 79;            // 15 x float
constexpr std::uint32_t OFF_FLAG_A = 139;           // char
constexpr std::uint32_t OFF_FLAG_B = 140;           // char
constexpr std::uint32_t OFF_FLAG_C = 141;           // char
constexpr std::uint32_t OFF_SHORT_VALUES = 142;     // 15 x uint16
constexpr std::uint32_t OFF_TAIL = 172;             // 10 bytes not read
static_assert(OFF_CHANNEL_VALUES_B == OFF_CHANNEL_VALUES_A + CHANNEL_VALUES * 4 &&
                  OFF_SHORT_VALUE == OFF_CHANNEL_VALUES_B + CHANNEL_VALUES * 4 && OFF_VALUES == OFF_SHORT_VALUE + 2 &&
                  OFF_FLAG_A == OFF_VALUES + VALUES * 4 && OFF_FLAG_B == OFF_FLAG_A + 1 &&
                  OFF_FLAG_C == OFF_FLAG_B + 1 && OFF_SHORT_VALUES == OFF_FLAG_C + 1 &&
                  OFF_TAIL == OFF_SHORT_VALUES + VALUES * 2,
              "fields follow each other");
// The literal 10 is the unread tail: 172 + 10 = 182.
static_assert(OFF_TAIL + 10 == QualitySummary::RECORD_SIZE, "fields must fill the record");
}  // namespace

// The flags start as the character '0', not as the value 0, so they hold a printable character
// before any read.
QualitySummary::QualitySummary()
    : channelValuesA(CHANNEL_VALUES, 0.0),
      channelValuesB(CHANNEL_VALUES, 0.0),
      shortValue(0),
      values(VALUES, 0.0),
      flagA('0'),
      flagB('0'),
      flagC('0'),
      shortValues(VALUES, 0) {}

void QualitySummary::read(const ByteBuffer& buffer, std::uint32_t& offset) {
  requireWholeRecord(buffer, offset, RECORD_SIZE, UNIT, SHORT_RECORD);
  // Kept because offset itself moves with each field, while the final jump needs the beginning of
  // the record.
  const std::uint32_t start = offset;
  offset = start + OFF_CHANNEL_VALUES_A;
  readFloatList(buffer, offset, CHANNEL_VALUES, channelValuesA);
  readFloatList(buffer, offset, CHANNEL_VALUES, channelValuesB);
  Generic::readValue(&buffer, offset, shortValue);
  readFloatList(buffer, offset, VALUES, values);
  // The raw character is kept, unlike readFlag, which would reduce it to a comparison with 't'.
  // The indexing has no bounds check of its own and relies on the one at the top.
  flagA = static_cast<char>(buffer[offset++]);
  flagB = static_cast<char>(buffer[offset++]);
  flagC = static_cast<char>(buffer[offset++]);
  // The vector is public and may have another size by now; it is brought to 15 elements before the
  // values are read into it.
  shortValues.resize(VALUES);
  Generic::readValues(&buffer, offset, VALUES, shortValues);
  // After the last field offset stands at start + 172. Setting it from start steps over the tail:
  // a record at 182 ends with offset 364.
  offset = start + RECORD_SIZE;
}

}  // namespace Level1b
