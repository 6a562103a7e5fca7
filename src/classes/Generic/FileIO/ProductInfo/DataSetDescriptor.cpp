/*
 * Converts one data set descriptor between its fields and a text record of fixed width, 280 bytes
 * long. One table of line offsets and sizes serves both directions: write formats each line at its
 * place and has its length checked, while read picks the values out by position and does not
 * compare the keywords. The type steers both, since a spare descriptor is a blank record and
 * carries no other field. Both check the buffer's size before touching it, and a type that has no
 * letter, or a letter that has no type, raises an error.
 */
#include "classes/Generic/FileIO/ProductInfo/DataSetDescriptor.h"

#include <string>

#include "classes/Generic/FileIO/ProductInfo/HeaderText.h"
#include "classes/Generic/GenericException.h"

namespace Generic {

namespace {
const char* const LOGGER_NAME = "Generic.ProductInfo.DataSetDescriptor";
const char* const REVISION = "$Revision: 8034 $_";
const char* const SOURCE_PATH = "src/classes/Generic/FileIO/ProductInfo/DataSetDescriptor";
const UnitName UNIT{LOGGER_NAME, REVISION, SOURCE_PATH};

const AssertSite WRITE_BUFFER_SHORT{112, "_buffer->size() >= DSD_SIZE__"};
const AssertSite LINE_WIDTH{76, "check_len + 1 == field_size"};

// Data errors: severity ERROR, empty action, thrown without a record; the text is followed by the name.
const ErrorSite WRITE_TYPE_INVALID{0, 133, SEVERITY_ERROR, "Invalid value in DSD type for ", ""};
const ErrorSite READ_TYPE_INVALID{0, 196, SEVERITY_ERROR, "Invalid value in DSD type in ", ""};
// Our own check: a buffer too short for the record is refused before anything is read.
const ErrorSite READ_BUFFER_SHORT{0, 171, SEVERITY_ERROR, "DSD buffer too short: ", ""};

// The record: one line per field, each ending in a line feed. A line's size counts its LF.
constexpr std::uint32_t OFF_NAME_LINE = 0;  // DS_NAME="<28 characters>"
constexpr std::uint32_t NAME_LINE_SIZE = 39;
// Counted from the start of the record, not of the line: DS_NAME=" takes 9 bytes, so the name
// fills bytes 9 to 36 and its closing quote is byte 37.
constexpr std::uint32_t OFF_NAME = 9;
constexpr std::uint32_t OFF_TYPE_LINE = 39;  // DS_TYPE=<letter>
constexpr std::uint32_t TYPE_LINE_SIZE = 10;
constexpr std::uint32_t OFF_TYPE = 47;
constexpr std::uint32_t OFF_FILENAME_LINE = 49;  // FILENAME="<62 characters>"
constexpr std::uint32_t FILENAME_LINE_SIZE = 74;
constexpr std::uint32_t OFF_FILENAME = 59;
constexpr std::uint32_t OFF_OFFSET_LINE = 123;  // DS_OFFSET=+<20 digits><bytes>
constexpr std::uint32_t OFFSET_LINE_SIZE = 39;
// Points at the sign, not at the first digit: 123 + 10 for DS_OFFSET= gives 133. The size, NUM_DSR
// and DSR_SIZE positions below follow the same rule.
constexpr std::uint32_t OFF_OFFSET = 133;
constexpr std::uint32_t OFF_SIZE_LINE = 162;  // DS_SIZE=+<20 digits><bytes>
constexpr std::uint32_t SIZE_LINE_SIZE = 37;
constexpr std::uint32_t OFF_SIZE = 170;
constexpr std::uint32_t OFF_NUM_DSR_LINE = 199;  // NUM_DSR=+<10 digits>
constexpr std::uint32_t NUM_DSR_LINE_SIZE = 20;
constexpr std::uint32_t OFF_NUM_DSR = 207;
constexpr std::uint32_t OFF_DSR_SIZE_LINE = 219;  // DSR_SIZE=<sign><10 digits><bytes>
constexpr std::uint32_t DSR_SIZE_LINE_SIZE = 28;
constexpr std::uint32_t OFF_DSR_SIZE = 228;
constexpr std::uint32_t OFF_TAIL = 247;  // 32 blanks and a LF
constexpr std::uint32_t TAIL_SIZE = 33;
// 247 + 33 = 280. Only the tail is checked here, so a changed line width has to be carried into
// every later offset by hand.
static_assert(OFF_TAIL + TAIL_SIZE == DataSetDescriptor::DSD_SIZE__, "lines must fill the record");

// The last byte of a line, where its number ends at the latest.
constexpr std::uint32_t lineEnd(std::uint32_t lineOffset, std::uint32_t lineSize) { return lineOffset + lineSize - 1; }

// produced is the number of characters formatted, without the LF, so it has to be one less than
// lineSize: 38 for the name line of 39.
void endLine(ByteBuffer* buffer, std::uint32_t lineOffset, std::uint32_t lineSize, int produced) {
  HeaderText::endLine(buffer, lineOffset, lineSize, produced, SOURCE_PATH, LINE_WIDTH.line, LINE_WIDTH.expression);
}
}  // namespace

// TYPE_NEW has no letter in write, so a new descriptor must be given a type before it can be
// written.
DataSetDescriptor::DataSetDescriptor()
    : type(TYPE_NEW), fileName(NOT_USED_FILENAME), offset(0), size(0), numDsr(0), dsrSize(0) {}

// Pads with blanks or cuts to exactly 62 characters, the only length that fills the line: 10 for
// FILENAME=" + 62 + quote + LF = 74.
void DataSetDescriptor::setFileName(const std::string& text) {
  fileName = text;
  fileName.resize(FILENAME_LENGTH, ' ');
}

int DataSetDescriptor::write(ByteBuffer* buffer) const {
  if (buffer->size() < DSD_SIZE__) {
    raiseAssertion(SOURCE_PATH, WRITE_BUFFER_SHORT.line, WRITE_BUFFER_SHORT.expression);
  }
  if (type == TYPE_SPARE) {
    HeaderText::blankLine(buffer, 0, DSD_SIZE__);
    return 0;
  }

  // The name is not padded here: it must already have its 28 characters, or the line comes out at
  // another length than 38.
  int produced = HeaderText::format(buffer, OFF_NAME_LINE, NAME_LINE_SIZE, "DS_NAME=\"%s\"", name.c_str());
  endLine(buffer, OFF_NAME_LINE, NAME_LINE_SIZE, produced);

  char letter = ' ';
  switch (type) {
    case TYPE_MDS:
      letter = 'M';
      break;
    case TYPE_ADS:
      letter = 'A';
      break;
    case TYPE_GADS:
      letter = 'G';
      break;
    case TYPE_REFERENCE:
      letter = 'R';
      break;
    // TYPE_NEW ends here too. The name line is already in the buffer by then, so its contents are
    // of no use after the exception.
    default:
      raiseInvalidL1File(UNIT, WRITE_TYPE_INVALID, name);
  }
  produced = HeaderText::format(buffer, OFF_TYPE_LINE, TYPE_LINE_SIZE, "DS_TYPE=%c", letter);
  endLine(buffer, OFF_TYPE_LINE, TYPE_LINE_SIZE, produced);

  produced = HeaderText::format(buffer, OFF_FILENAME_LINE, FILENAME_LINE_SIZE, "FILENAME=\"%s\"", fileName.c_str());
  endLine(buffer, OFF_FILENAME_LINE, FILENAME_LINE_SIZE, produced);

  // Twenty digits hold the largest 64-bit value, 18446744073709551615, so the line's width never
  // varies with the number.
  produced = HeaderText::format(buffer, OFF_OFFSET_LINE, OFFSET_LINE_SIZE, "DS_OFFSET=+%020llu<bytes>",
                                static_cast<unsigned long long>(offset));
  endLine(buffer, OFF_OFFSET_LINE, OFFSET_LINE_SIZE, produced);

  produced = HeaderText::format(buffer, OFF_SIZE_LINE, SIZE_LINE_SIZE, "DS_SIZE=+%020llu<bytes>",
                                static_cast<unsigned long long>(size));
  endLine(buffer, OFF_SIZE_LINE, SIZE_LINE_SIZE, produced);

  produced = HeaderText::format(buffer, OFF_NUM_DSR_LINE, NUM_DSR_LINE_SIZE, "NUM_DSR=+%010u", numDsr);
  endLine(buffer, OFF_NUM_DSR_LINE, NUM_DSR_LINE_SIZE, produced);

  // The width of 11 includes the sign, which is always printed: 5 becomes +0000000005 and -1
  // becomes -0000000001.
  produced = HeaderText::format(buffer, OFF_DSR_SIZE_LINE, DSR_SIZE_LINE_SIZE, "DSR_SIZE=%+011i<bytes>", dsrSize);
  endLine(buffer, OFF_DSR_SIZE_LINE, DSR_SIZE_LINE_SIZE, produced);

  HeaderText::blankLine(buffer, OFF_TAIL, TAIL_SIZE);
  return 0;
}

void DataSetDescriptor::read(const ByteBuffer* buffer) {
  if (buffer->size() < DSD_SIZE__) {
    raiseInvalidL1File(UNIT, READ_BUFFER_SHORT,
                       std::to_string(buffer->size()) + " bytes, expected " + std::to_string(DSD_SIZE__));
  }
  name = HeaderText::text(buffer, OFF_NAME, NAME_LENGTH);

  const char letter = static_cast<char>((*buffer)[OFF_TYPE]);
  switch (letter) {
    case 'A':
      type = TYPE_ADS;
      break;
    case 'G':
      type = TYPE_GADS;
      break;
    case 'M':
      type = TYPE_MDS;
      break;
    case 'R':
      type = TYPE_REFERENCE;
      break;
    case ' ':
      // A blank type is accepted only with a name of 28 blanks, as write leaves them for a spare.
      // The early return skips the number fields, which are blank as well; fileName, offset, size,
      // numDsr and dsrSize keep their earlier values.
      if (name == std::string(NAME_LENGTH, ' ')) {
        type = TYPE_SPARE;
        return;
      }
      raiseInvalidL1File(UNIT, READ_TYPE_INVALID, name);
    default:
      raiseInvalidL1File(UNIT, READ_TYPE_INVALID, name);
  }

  fileName = HeaderText::text(buffer, OFF_FILENAME, FILENAME_LENGTH);
  // The range runs from the sign at 133 to the line's LF at 161, so parsing has a bound inside
  // this line.
  offset = HeaderText::parseUnsigned64(buffer, OFF_OFFSET, lineEnd(OFF_OFFSET_LINE, OFFSET_LINE_SIZE));
  size = HeaderText::parseUnsigned64(buffer, OFF_SIZE, lineEnd(OFF_SIZE_LINE, SIZE_LINE_SIZE));
  numDsr = HeaderText::parseUnsigned32(buffer, OFF_NUM_DSR, lineEnd(OFF_NUM_DSR_LINE, NUM_DSR_LINE_SIZE));
  dsrSize = HeaderText::parseSigned32(buffer, OFF_DSR_SIZE, lineEnd(OFF_DSR_SIZE_LINE, DSR_SIZE_LINE_SIZE));
}

}  // namespace Generic
