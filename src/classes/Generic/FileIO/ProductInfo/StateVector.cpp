/*
 * Reads and writes the state vector's lines inside a main product header: time, DELTA_UT1, three
 * positions, three velocities and the source. Offsets count from the header's start, so read and
 * write need the whole header buffer, as MainProductHeader passes it. Numbers are formatted to
 * fixed widths and checked; DELTA_UT1 is formatted one character too wide and then shortened in
 * place. That step also touches the first byte of the next line, so the order of the lines in
 * write matters.
 */
#include "classes/Generic/FileIO/ProductInfo/StateVector.h"

#include <cstring>
#include <string>

#include "classes/Generic/FileIO/ProductInfo/HeaderText.h"
#include "classes/Generic/FileIO/ProductInfo/MainProductHeader.h"
#include "classes/Generic/GenericException.h"

namespace Generic {

namespace {
const char* const LOGGER_NAME = "Generic.ProductInfo.StateVector";
const char* const REVISION = "$Revision: 7893 $_";
const char* const SOURCE_PATH = "src/classes/Generic/FileIO/ProductInfo/StateVector";

const AssertSite LINE_WIDTH{64, "check_len + 1 == field_size"};
// This check leaves out the LF: the 22 characters are counted while the integer digit is still in
// the text.
const AssertSite DELTA_UT1_WIDTH{88, "check_len == field_size"};
// Our own checks: the state vector's lines lie inside an MPH buffer.
const AssertSite WRITE_BUFFER_SHORT{79, "_buffer->size() >= MPH_SIZE__"};
const int READ_BUFFER_SHORT_LINE = 121;
const char* const READ_BUFFER_SHORT = "State vector buffer too short: ";

// Taken from the header class, so that both classes test against the same size.
constexpr std::uint32_t MPH_SIZE = MainProductHeader::MPH_SIZE__;

// Lines at their MPH offsets; a line's size counts its LF.
constexpr std::uint32_t OFF_TIME_LINE = 517;  // STATE_VECTOR_TIME="<27 characters>"
constexpr std::uint32_t TIME_LINE_SIZE = 48;
constexpr std::uint32_t OFF_TIME = 536;
constexpr std::uint32_t OFF_DELTA_UT1_LINE = 565;  // DELTA_UT1=<sign>.<6 decimals><s>, no integer digit
constexpr std::uint32_t DELTA_UT1_LINE_SIZE = 22;
constexpr std::uint32_t OFF_DELTA_UT1 = 575;
constexpr std::uint32_t DELTA_UT1_FORMATTED = 22;  // the text as formatted, with its integer digit
constexpr std::uint32_t OFF_DELTA_UT1_DIGIT = 576;
// Bytes 577 to 588 move to 576 to 587. Ten of them are the point, the decimals and the unit; the
// other two land on 586 and 587, the LF's place and the start of X_POSITION, which are both
// written afterwards.
constexpr std::uint32_t DELTA_UT1_MOVED = 12;
constexpr std::uint32_t OFF_X_POS_LINE = 587;  // X_POSITION=<sign><7 digits>.<3 decimals><m>
constexpr std::uint32_t OFF_Y_POS_LINE = 614;
constexpr std::uint32_t OFF_Z_POS_LINE = 641;
// 11 characters of keyword, 12 of number, 3 of unit and the LF make 27.
constexpr std::uint32_t POS_LINE_SIZE = 27;
constexpr std::uint32_t OFF_X_VEL_LINE = 668;  // X_VELOCITY=<sign><4 digits>.<6 decimals><m/s>
constexpr std::uint32_t OFF_Y_VEL_LINE = 697;
constexpr std::uint32_t OFF_Z_VEL_LINE = 726;
// The longer unit makes 11 + 12 + 5 + 1 = 29, and 668 + 3 * 29 = 755 is where the source line
// starts.
constexpr std::uint32_t VEL_LINE_SIZE = 29;
constexpr std::uint32_t OFF_VALUE = 11;         // from a position or velocity line's start to its number
constexpr std::uint32_t OFF_SOURCE_LINE = 755;  // VECTOR_SOURCE="<2 characters>"
constexpr std::uint32_t SOURCE_LINE_SIZE = 19;
constexpr std::uint32_t OFF_SOURCE = 770;
static_assert(OFF_SOURCE_LINE + SOURCE_LINE_SIZE == 774, "the state vector ends before the blank line at 774");

// Position of a line's LF, used as the end of the range to parse: 587 + 27 - 1 = 613 for
// X_POSITION.
constexpr std::uint32_t lineEnd(std::uint32_t lineOffset, std::uint32_t lineSize) { return lineOffset + lineSize - 1; }

void endLine(ByteBuffer* buffer, std::uint32_t lineOffset, std::uint32_t lineSize, int produced) {
  HeaderText::endLine(buffer, lineOffset, lineSize, produced, SOURCE_PATH, LINE_WIDTH.line, LINE_WIDTH.expression);
}
}  // namespace

// Both texts start empty and must be set before write, which needs 27 characters of time and 2 of
// source.
StateVector::StateVector() : deltaUT1(0), xPos(0), yPos(0), zPos(0), xVel(0), yVel(0), zVel(0) {}

int StateVector::write(ByteBuffer* buffer) const {
  if (buffer->size() < MPH_SIZE) raiseAssertion(SOURCE_PATH, WRITE_BUFFER_SHORT.line, WRITE_BUFFER_SHORT.expression);

  int produced =
      HeaderText::format(buffer, OFF_TIME_LINE, TIME_LINE_SIZE, "STATE_VECTOR_TIME=\"%s\"", stateVectorTime.c_str());
  endLine(buffer, OFF_TIME_LINE, TIME_LINE_SIZE, produced);

  // The line has no room for the integer digit: it is formatted with it and then moved over it, so a value
  // of 1 or more loses its integer part. Kept as the header format has it.
  produced = HeaderText::format(buffer, OFF_DELTA_UT1_LINE, DELTA_UT1_FORMATTED + 1, "DELTA_UT1=%+08.6f<s>", deltaUT1);
  // 0.123456 gives DELTA_UT1=+0.123456<s>, and 10 + 9 + 3 = 22. From 10 up, a second integer digit
  // makes 23 and fails here. The cast keeps the comparison signed.
  if (static_cast<long long>(produced) != DELTA_UT1_FORMATTED) {
    raiseAssertion(SOURCE_PATH, DELTA_UT1_WIDTH.line, DELTA_UT1_WIDTH.expression);
  }
  // Source and target overlap, which memmove allows and memcpy does not. +0.123456<s> becomes
  // +.123456<s>, and the LF then ends the shortened line at 586.
  std::memmove(buffer->data() + OFF_DELTA_UT1_DIGIT, buffer->data() + OFF_DELTA_UT1_DIGIT + 1, DELTA_UT1_MOVED);
  (*buffer)[lineEnd(OFF_DELTA_UT1_LINE, DELTA_UT1_LINE_SIZE)] = '\n';

  // Must come after the move above, which has overwritten byte 587, the first of this line. The
  // format leaves seven integer digits: 1234.5 becomes +0001234.500, and eight digits are too
  // wide.
  produced = HeaderText::format(buffer, OFF_X_POS_LINE, POS_LINE_SIZE, "X_POSITION=%+012.3f<m>", xPos);
  endLine(buffer, OFF_X_POS_LINE, POS_LINE_SIZE, produced);
  produced = HeaderText::format(buffer, OFF_Y_POS_LINE, POS_LINE_SIZE, "Y_POSITION=%+012.3f<m>", yPos);
  endLine(buffer, OFF_Y_POS_LINE, POS_LINE_SIZE, produced);
  produced = HeaderText::format(buffer, OFF_Z_POS_LINE, POS_LINE_SIZE, "Z_POSITION=%+012.3f<m>", zPos);
  endLine(buffer, OFF_Z_POS_LINE, POS_LINE_SIZE, produced);
  // The width is again 12, but six decimals leave four integer digits: -12.5 becomes -0012.500000.
  produced = HeaderText::format(buffer, OFF_X_VEL_LINE, VEL_LINE_SIZE, "X_VELOCITY=%+012.6f<m/s>", xVel);
  endLine(buffer, OFF_X_VEL_LINE, VEL_LINE_SIZE, produced);
  produced = HeaderText::format(buffer, OFF_Y_VEL_LINE, VEL_LINE_SIZE, "Y_VELOCITY=%+012.6f<m/s>", yVel);
  endLine(buffer, OFF_Y_VEL_LINE, VEL_LINE_SIZE, produced);
  produced = HeaderText::format(buffer, OFF_Z_VEL_LINE, VEL_LINE_SIZE, "Z_VELOCITY=%+012.6f<m/s>", zVel);
  endLine(buffer, OFF_Z_VEL_LINE, VEL_LINE_SIZE, produced);

  produced =
      HeaderText::format(buffer, OFF_SOURCE_LINE, SOURCE_LINE_SIZE, "VECTOR_SOURCE=\"%s\"", vectorSource.c_str());
  endLine(buffer, OFF_SOURCE_LINE, SOURCE_LINE_SIZE, produced);
  return 0;
}

int StateVector::read(const ByteBuffer* buffer) {
  // Repeats the header's own test, for calls that do not come through MainProductHeader::read.
  if (buffer->size() < MPH_SIZE) {
    throw InvalidL1FileException(
        LOGGER_NAME, errorNumber(REVISION, SOURCE_PATH, READ_BUFFER_SHORT_LINE),
        READ_BUFFER_SHORT + std::to_string(buffer->size()) + " bytes, expected " + std::to_string(MPH_SIZE), "");
  }
  stateVectorTime = HeaderText::text(buffer, OFF_TIME, 27);
  // The text has no digit before the point, as in +.123456<s>, so the parser has to accept that
  // form.
  deltaUT1 = HeaderText::parseDouble(buffer, OFF_DELTA_UT1, lineEnd(OFF_DELTA_UT1_LINE, DELTA_UT1_LINE_SIZE));
  // OFF_VALUE serves all six lines because their keywords have the same length; X_POSITION= and
  // X_VELOCITY= both take 11 characters.
  xPos = HeaderText::parseDouble(buffer, OFF_X_POS_LINE + OFF_VALUE, lineEnd(OFF_X_POS_LINE, POS_LINE_SIZE));
  yPos = HeaderText::parseDouble(buffer, OFF_Y_POS_LINE + OFF_VALUE, lineEnd(OFF_Y_POS_LINE, POS_LINE_SIZE));
  zPos = HeaderText::parseDouble(buffer, OFF_Z_POS_LINE + OFF_VALUE, lineEnd(OFF_Z_POS_LINE, POS_LINE_SIZE));
  xVel = HeaderText::parseDouble(buffer, OFF_X_VEL_LINE + OFF_VALUE, lineEnd(OFF_X_VEL_LINE, VEL_LINE_SIZE));
  yVel = HeaderText::parseDouble(buffer, OFF_Y_VEL_LINE + OFF_VALUE, lineEnd(OFF_Y_VEL_LINE, VEL_LINE_SIZE));
  zVel = HeaderText::parseDouble(buffer, OFF_Z_VEL_LINE + OFF_VALUE, lineEnd(OFF_Z_VEL_LINE, VEL_LINE_SIZE));
  vectorSource = HeaderText::text(buffer, OFF_SOURCE, 2);
  return 0;
}

// Numbers use the stream's current precision. With the default of six significant digits,
// 1234567.891 appears as 1.23457e+06, so this output can show less than the header text holds.
void StateVector::print(std::ostream& out) const {
  out << "stateVectorTime:" << stateVectorTime << '\n';
  out << "deltaUT1:    " << deltaUT1 << '\n';
  out << "xPos:        " << xPos << '\n';
  out << "yPos:        " << yPos << '\n';
  out << "zPos:        " << zPos << '\n';
  out << "xVel:        " << xVel << '\n';
  out << "yVel:        " << yVel << '\n';
  out << "zVel:        " << zVel << '\n';
  out << "vectorSource: " << vectorSource << '\n';
}

}  // namespace Generic
