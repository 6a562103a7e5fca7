/*
 * Converts the main product header between its 1247 bytes of text lines and the fields of a
 * MainProductHeader. One table of offsets serves both ways: write formats a line at its line
 * offset and has its width checked, while read takes a value from its value offset without looking
 * at the keyword. Bytes 517 to 773 are left to the StateVector member, which gets the same whole
 * buffer. A buffer that is too short ends write with an assertion and read with an exception, in
 * both cases before anything is touched.
 */
#include "classes/Generic/FileIO/ProductInfo/MainProductHeader.h"

#include <string>

#include "classes/Generic/FileIO/ProductInfo/HeaderText.h"
#include "classes/Generic/GenericException.h"

namespace Generic {

namespace {
// The logger name and the revision are used by read alone, for its exception; write reports
// through assertions, which carry the source path.
const char* const LOGGER_NAME = "Generic.ProductInfo.MainProductHeader";
const char* const REVISION = "$Revision: 8012 $_";
const char* const SOURCE_PATH = "src/classes/Generic/FileIO/ProductInfo/MainProductHeader";

// The condition text is just reported; the test itself is the size comparison at the start of
// write, and the two must be kept in step.
const AssertSite WRITE_BUFFER_SHORT{148, "_buffer->size() >= MPH_SIZE__"};
// Produced characters plus the LF must fill the line: PHASE=2 has 7 characters, and 8 with its LF.
const AssertSite LINE_WIDTH{97, "check_len + 1 == field_size"};
// Our own check: a buffer shorter than the header is refused before anything is read.
const int READ_BUFFER_SHORT_LINE = 262;
// The actual and the expected byte counts are appended to this text, hence the blank at its end.
const char* const READ_BUFFER_SHORT = "MPH buffer too short: ";

// The header text: one line per field, each ending in a LF; a line's size counts its LF. The state vector's
// lines (517 to 773) belong to StateVector.
constexpr std::uint32_t OFF_PRODUCT_LINE = 0;  // PRODUCT="<62 characters>"
// Keyword and opening quote, value, closing quote and LF make 9 + 62 + 1 + 1 = 73, which is also
// the next line's offset. A changed width moves all later offsets, the value offsets included.
constexpr std::uint32_t PRODUCT_LINE_SIZE = 73;
// Apart from those of the blank lines, an offset without _LINE points at the value itself, here
// past the 9 characters of PRODUCT=". These serve read; write needs just the line offsets.
constexpr std::uint32_t OFF_PRODUCT = 9;
constexpr std::uint32_t OFF_PROC_STAGE_LINE = 73;  // PROC_STAGE=<character>
constexpr std::uint32_t PROC_STAGE_LINE_SIZE = 13;
constexpr std::uint32_t OFF_PROC_STAGE = 84;
constexpr std::uint32_t OFF_REF_DOC_LINE = 86;  // REF_DOC="<23 characters>"
constexpr std::uint32_t REF_DOC_LINE_SIZE = 34;
constexpr std::uint32_t OFF_REF_DOC = 95;
constexpr std::uint32_t OFF_BLANK_1 = 120;
constexpr std::uint32_t OFF_ACQ_STATION_LINE = 161;  // ACQUISITION_STATION="<20 characters>"
constexpr std::uint32_t ACQ_STATION_LINE_SIZE = 43;
constexpr std::uint32_t OFF_ACQ_STATION = 182;
constexpr std::uint32_t OFF_PROC_CENTER_LINE = 204;  // PROC_CENTER="<6 characters>"
constexpr std::uint32_t PROC_CENTER_LINE_SIZE = 21;
constexpr std::uint32_t OFF_PROC_CENTER = 217;
constexpr std::uint32_t OFF_PROC_TIME_LINE = 225;  // PROC_TIME="<27 characters>"
constexpr std::uint32_t PROC_TIME_LINE_SIZE = 40;
constexpr std::uint32_t OFF_PROC_TIME = 236;
constexpr std::uint32_t OFF_SOFTWARE_VER_LINE = 265;  // SOFTWARE_VER="<14 characters>"
constexpr std::uint32_t SOFTWARE_VER_LINE_SIZE = 30;
constexpr std::uint32_t OFF_SOFTWARE_VER = 279;
constexpr std::uint32_t OFF_BLANK_2 = 295;
constexpr std::uint32_t OFF_SENSING_START_LINE = 336;  // SENSING_START="<27 characters>"
constexpr std::uint32_t SENSING_START_LINE_SIZE = 44;
constexpr std::uint32_t OFF_SENSING_START = 351;
constexpr std::uint32_t OFF_SENSING_STOP_LINE = 380;  // SENSING_STOP="<27 characters>"
constexpr std::uint32_t SENSING_STOP_LINE_SIZE = 43;
constexpr std::uint32_t OFF_SENSING_STOP = 394;
constexpr std::uint32_t OFF_BLANK_3 = 423;
constexpr std::uint32_t OFF_PHASE_LINE = 464;  // PHASE=<character>
constexpr std::uint32_t PHASE_LINE_SIZE = 8;
constexpr std::uint32_t OFF_PHASE = 470;
constexpr std::uint32_t OFF_CYCLE_LINE = 472;  // CYCLE=<sign><3 digits>
constexpr std::uint32_t CYCLE_LINE_SIZE = 11;
// For a number the value offset points at its sign: 472 plus the 6 characters of CYCLE= is 478.
// Sign and digits fill 478 to 481, and the LF is at 482.
constexpr std::uint32_t OFF_CYCLE = 478;
constexpr std::uint32_t OFF_REL_ORBIT_LINE = 483;  // REL_ORBIT=<sign><5 digits>
constexpr std::uint32_t REL_ORBIT_LINE_SIZE = 17;
constexpr std::uint32_t OFF_REL_ORBIT = 493;
constexpr std::uint32_t OFF_ABS_ORBIT_LINE = 500;  // ABS_ORBIT=<sign><5 digits>
constexpr std::uint32_t ABS_ORBIT_LINE_SIZE = 17;
constexpr std::uint32_t OFF_ABS_ORBIT = 510;
// The ABS_ORBIT line ends at 500 + 17 = 517, and the state vector fills the gap up to here. Its
// own table repeats these bounds, so a change in its size has to be made in both places.
constexpr std::uint32_t OFF_BLANK_4 = 774;
constexpr std::uint32_t OFF_UTC_SBT_TIME_LINE = 815;  // UTC_SBT_TIME="<27 characters>"
constexpr std::uint32_t UTC_SBT_TIME_LINE_SIZE = 43;
constexpr std::uint32_t OFF_UTC_SBT_TIME = 829;
constexpr std::uint32_t OFF_SAT_BINARY_TIME_LINE = 858;  // SAT_BINARY_TIME=+<10 digits>
constexpr std::uint32_t SAT_BINARY_TIME_LINE_SIZE = 28;
// Points at the plus sign, 858 + 16. Sign and ten digits reach 884, and the LF is at 885.
constexpr std::uint32_t OFF_SAT_BINARY_TIME = 874;
constexpr std::uint32_t OFF_CLOCK_STEP_LINE = 886;  // CLOCK_STEP=+<10 digits><ps>
constexpr std::uint32_t CLOCK_STEP_LINE_SIZE = 27;
constexpr std::uint32_t OFF_CLOCK_STEP = 897;
constexpr std::uint32_t OFF_BLANK_5 = 913;
// This separator is shorter than the others, 32 blanks and a LF, and 913 + 33 = 946.
// BLANK_LINE_SIZE here would run 8 bytes into the LEAP_UTC line.
constexpr std::uint32_t BLANK_5_SIZE = 33;
constexpr std::uint32_t OFF_LEAP_UTC_LINE = 946;  // LEAP_UTC="<27 characters>"
constexpr std::uint32_t LEAP_UTC_LINE_SIZE = 39;
constexpr std::uint32_t OFF_LEAP_UTC = 956;
constexpr std::uint32_t OFF_LEAP_SIGN_LINE = 985;  // LEAP_SIGN=<sign><3 digits>
constexpr std::uint32_t LEAP_SIGN_LINE_SIZE = 15;
constexpr std::uint32_t OFF_LEAP_SIGN = 995;
constexpr std::uint32_t OFF_LEAP_ERR_LINE = 1000;  // LEAP_ERR=<character>
constexpr std::uint32_t LEAP_ERR_LINE_SIZE = 11;
constexpr std::uint32_t OFF_LEAP_ERR = 1009;
constexpr std::uint32_t OFF_BLANK_6 = 1011;
constexpr std::uint32_t OFF_PRODUCT_ERR_LINE = 1052;  // PRODUCT_ERR=<character>
constexpr std::uint32_t PRODUCT_ERR_LINE_SIZE = 14;
constexpr std::uint32_t OFF_PRODUCT_ERR = 1064;
constexpr std::uint32_t OFF_TOT_SIZE_LINE = 1066;  // TOT_SIZE=+<20 digits><bytes>
// 9 characters of TOT_SIZE=, the sign, 20 digits, 7 characters of unit and the LF make 38.
constexpr std::uint32_t TOT_SIZE_LINE_SIZE = 38;
constexpr std::uint32_t OFF_TOT_SIZE = 1075;
constexpr std::uint32_t OFF_SPH_SIZE_LINE = 1104;  // SPH_SIZE=+<10 digits><bytes>
constexpr std::uint32_t SPH_SIZE_LINE_SIZE = 28;
constexpr std::uint32_t OFF_SPH_SIZE = 1113;
constexpr std::uint32_t OFF_NUM_DSD_LINE = 1132;  // NUM_DSD=+<10 digits>
constexpr std::uint32_t NUM_DSD_LINE_SIZE = 20;
constexpr std::uint32_t OFF_NUM_DSD = 1140;
constexpr std::uint32_t OFF_DSD_SIZE_LINE = 1152;  // DSD_SIZE=+<10 digits><bytes>
constexpr std::uint32_t DSD_SIZE_LINE_SIZE = 28;
constexpr std::uint32_t OFF_DSD_SIZE = 1161;
constexpr std::uint32_t OFF_NUM_DATA_SETS_LINE = 1180;  // NUM_DATA_SETS=+<10 digits>
constexpr std::uint32_t NUM_DATA_SETS_LINE_SIZE = 26;
constexpr std::uint32_t OFF_NUM_DATA_SETS = 1194;
constexpr std::uint32_t OFF_BLANK_7 = 1206;
// The assertion below ties the end of the last line, 1206 + 41, to the header size; it does not
// see a gap or overlap further up.
constexpr std::uint32_t BLANK_LINE_SIZE = 41;  // 40 blanks and a LF
static_assert(OFF_BLANK_7 + BLANK_LINE_SIZE == MainProductHeader::MPH_SIZE__, "lines must fill the header");

// Position of the LF that closes a line, which read passes to the parsers as the end of a number's
// range. For CYCLE this is 472 + 11 - 1 = 482. A unit such as <bytes> lies inside the range,
// before the LF.
constexpr std::uint32_t lineEnd(std::uint32_t lineOffset, std::uint32_t lineSize) { return lineOffset + lineSize - 1; }

// Adds this unit's path and width assertion to the shared line ending. The offset and size must be
// those of the preceding format call, since produced is the count for that line.
void endLine(ByteBuffer* buffer, std::uint32_t lineOffset, std::uint32_t lineSize, int produced) {
  HeaderText::endLine(buffer, lineOffset, lineSize, produced, SOURCE_PATH, LINE_WIDTH.line, LINE_WIDTH.expression);
}
}  // namespace

// The texts start empty, so a new header cannot be written until they are filled: PRODUCT="" has
// 10 characters where the line needs 72. procStateFlag and phase start as NUL and need a value
// too, while leapErr and productErr start as the printable character 0.
MainProductHeader::MainProductHeader()
    : procStateFlag('\0'),
      phase('\0'),
      cycle(0),
      relOrbit(0),
      absOrbit(0),
      satBinaryTime(0),
      clockStep(0),
      leapSign(0),
      leapErr('0'),
      productErr('0'),
      totSize(0),
      sphSize(0),
      numDsd(0),
      dsdSize(0),
      numDataSets(0) {}

// Formats the lines in layout order, in place. There is no rollback: a text of the wrong width
// ends the write after the lines before it have been replaced. Failures come as assertions, so the
// returned 0 carries no status.
int MainProductHeader::write(ByteBuffer* buffer) const {
  // This one test covers the fixed offsets below, which end at byte 1246. A longer buffer is
  // accepted.
  if (buffer->size() < MPH_SIZE__) {
    raiseAssertion(SOURCE_PATH, WRITE_BUFFER_SHORT.line, WRITE_BUFFER_SHORT.expression);
  }
  // Here and in the other quoted lines the format neither pads nor cuts the text, so the caller
  // must supply the full width. A name of 61 characters gives 71 produced characters where 72 are
  // needed.
  int produced =
      HeaderText::format(buffer, OFF_PRODUCT_LINE, PRODUCT_LINE_SIZE, "PRODUCT=\"%s\"", productFileName.c_str());
  endLine(buffer, OFF_PRODUCT_LINE, PRODUCT_LINE_SIZE, produced);
  // %c gives one character whatever the flag holds, so the width check says nothing about its
  // content.
  produced = HeaderText::format(buffer, OFF_PROC_STAGE_LINE, PROC_STAGE_LINE_SIZE, "PROC_STAGE=%c", procStateFlag);
  endLine(buffer, OFF_PROC_STAGE_LINE, PROC_STAGE_LINE_SIZE, produced);
  produced = HeaderText::format(buffer, OFF_REF_DOC_LINE, REF_DOC_LINE_SIZE, "REF_DOC=\"%s\"", refDoc.c_str());
  endLine(buffer, OFF_REF_DOC_LINE, REF_DOC_LINE_SIZE, produced);
  // The separators are written as well, since otherwise the old content of the buffer would remain
  // between the lines.
  HeaderText::blankLine(buffer, OFF_BLANK_1, BLANK_LINE_SIZE);

  produced = HeaderText::format(buffer, OFF_ACQ_STATION_LINE, ACQ_STATION_LINE_SIZE, "ACQUISITION_STATION=\"%s\"",
                                acqStation.c_str());
  endLine(buffer, OFF_ACQ_STATION_LINE, ACQ_STATION_LINE_SIZE, produced);
  produced =
      HeaderText::format(buffer, OFF_PROC_CENTER_LINE, PROC_CENTER_LINE_SIZE, "PROC_CENTER=\"%s\"", procCenter.c_str());
  endLine(buffer, OFF_PROC_CENTER_LINE, PROC_CENTER_LINE_SIZE, produced);
  produced = HeaderText::format(buffer, OFF_PROC_TIME_LINE, PROC_TIME_LINE_SIZE, "PROC_TIME=\"%s\"", procTime.c_str());
  endLine(buffer, OFF_PROC_TIME_LINE, PROC_TIME_LINE_SIZE, produced);
  produced = HeaderText::format(buffer, OFF_SOFTWARE_VER_LINE, SOFTWARE_VER_LINE_SIZE, "SOFTWARE_VER=\"%s\"",
                                softwareVersion.c_str());
  endLine(buffer, OFF_SOFTWARE_VER_LINE, SOFTWARE_VER_LINE_SIZE, produced);
  HeaderText::blankLine(buffer, OFF_BLANK_2, BLANK_LINE_SIZE);

  produced = HeaderText::format(buffer, OFF_SENSING_START_LINE, SENSING_START_LINE_SIZE, "SENSING_START=\"%s\"",
                                sensingStart.c_str());
  endLine(buffer, OFF_SENSING_START_LINE, SENSING_START_LINE_SIZE, produced);
  produced = HeaderText::format(buffer, OFF_SENSING_STOP_LINE, SENSING_STOP_LINE_SIZE, "SENSING_STOP=\"%s\"",
                                sensingStop.c_str());
  endLine(buffer, OFF_SENSING_STOP_LINE, SENSING_STOP_LINE_SIZE, produced);
  HeaderText::blankLine(buffer, OFF_BLANK_3, BLANK_LINE_SIZE);

  produced = HeaderText::format(buffer, OFF_PHASE_LINE, PHASE_LINE_SIZE, "PHASE=%c", phase);
  endLine(buffer, OFF_PHASE_LINE, PHASE_LINE_SIZE, produced);
  // The format gives a sign and at least three digits: 12 becomes +012 and -5 becomes -005. 1000
  // would take five characters and fail the width check.
  produced = HeaderText::format(buffer, OFF_CYCLE_LINE, CYCLE_LINE_SIZE, "CYCLE=%+04i", cycle);
  endLine(buffer, OFF_CYCLE_LINE, CYCLE_LINE_SIZE, produced);
  // Orbits have five digits after the sign, so 4321 becomes +04321 and 100000 is too wide.
  produced = HeaderText::format(buffer, OFF_REL_ORBIT_LINE, REL_ORBIT_LINE_SIZE, "REL_ORBIT=%+06i", relOrbit);
  endLine(buffer, OFF_REL_ORBIT_LINE, REL_ORBIT_LINE_SIZE, produced);
  produced = HeaderText::format(buffer, OFF_ABS_ORBIT_LINE, ABS_ORBIT_LINE_SIZE, "ABS_ORBIT=%+06i", absOrbit);
  endLine(buffer, OFF_ABS_ORBIT_LINE, ABS_ORBIT_LINE_SIZE, produced);

  // The state vector formats its lines at offsets counted from the header's start, so it gets the
  // whole buffer and not a slice beginning at 517.
  stateVector.write(buffer);
  HeaderText::blankLine(buffer, OFF_BLANK_4, BLANK_LINE_SIZE);

  produced = HeaderText::format(buffer, OFF_UTC_SBT_TIME_LINE, UTC_SBT_TIME_LINE_SIZE, "UTC_SBT_TIME=\"%s\"",
                                utcSbtTime.c_str());
  endLine(buffer, OFF_UTC_SBT_TIME_LINE, UTC_SBT_TIME_LINE_SIZE, produced);
  // %u prints no sign, so the plus is literal text in the format. Ten digits hold the largest
  // 32-bit value, 4294967295, so this line and the other %010u lines cannot grow too wide.
  produced = HeaderText::format(buffer, OFF_SAT_BINARY_TIME_LINE, SAT_BINARY_TIME_LINE_SIZE, "SAT_BINARY_TIME=+%010u",
                                satBinaryTime);
  endLine(buffer, OFF_SAT_BINARY_TIME_LINE, SAT_BINARY_TIME_LINE_SIZE, produced);
  produced = HeaderText::format(buffer, OFF_CLOCK_STEP_LINE, CLOCK_STEP_LINE_SIZE, "CLOCK_STEP=+%010u<ps>", clockStep);
  endLine(buffer, OFF_CLOCK_STEP_LINE, CLOCK_STEP_LINE_SIZE, produced);
  HeaderText::blankLine(buffer, OFF_BLANK_5, BLANK_5_SIZE);

  produced = HeaderText::format(buffer, OFF_LEAP_UTC_LINE, LEAP_UTC_LINE_SIZE, "LEAP_UTC=\"%s\"", leapUTC.c_str());
  endLine(buffer, OFF_LEAP_UTC_LINE, LEAP_UTC_LINE_SIZE, produced);
  // The 16-bit value is promoted to int when passed, as %i requires. It could hold five digits,
  // but the line has room for three.
  produced = HeaderText::format(buffer, OFF_LEAP_SIGN_LINE, LEAP_SIGN_LINE_SIZE, "LEAP_SIGN=%+04i", leapSign);
  endLine(buffer, OFF_LEAP_SIGN_LINE, LEAP_SIGN_LINE_SIZE, produced);
  produced = HeaderText::format(buffer, OFF_LEAP_ERR_LINE, LEAP_ERR_LINE_SIZE, "LEAP_ERR=%c", leapErr);
  endLine(buffer, OFF_LEAP_ERR_LINE, LEAP_ERR_LINE_SIZE, produced);
  HeaderText::blankLine(buffer, OFF_BLANK_6, BLANK_LINE_SIZE);

  produced = HeaderText::format(buffer, OFF_PRODUCT_ERR_LINE, PRODUCT_ERR_LINE_SIZE, "PRODUCT_ERR=%c", productErr);
  endLine(buffer, OFF_PRODUCT_ERR_LINE, PRODUCT_ERR_LINE_SIZE, produced);
  // The cast gives %llu its exact type, as std::uint64_t can be a different 64-bit type on some
  // platforms. Twenty digits hold its largest value, 18446744073709551615.
  produced = HeaderText::format(buffer, OFF_TOT_SIZE_LINE, TOT_SIZE_LINE_SIZE, "TOT_SIZE=+%020llu<bytes>",
                                static_cast<unsigned long long>(totSize));
  endLine(buffer, OFF_TOT_SIZE_LINE, TOT_SIZE_LINE_SIZE, produced);
  // Sizes and counts are written as held. Nothing here derives one from another or from the
  // buffer, so the caller must have set them before.
  produced = HeaderText::format(buffer, OFF_SPH_SIZE_LINE, SPH_SIZE_LINE_SIZE, "SPH_SIZE=+%010u<bytes>", sphSize);
  endLine(buffer, OFF_SPH_SIZE_LINE, SPH_SIZE_LINE_SIZE, produced);
  produced = HeaderText::format(buffer, OFF_NUM_DSD_LINE, NUM_DSD_LINE_SIZE, "NUM_DSD=+%010u", numDsd);
  endLine(buffer, OFF_NUM_DSD_LINE, NUM_DSD_LINE_SIZE, produced);
  produced = HeaderText::format(buffer, OFF_DSD_SIZE_LINE, DSD_SIZE_LINE_SIZE, "DSD_SIZE=+%010u<bytes>", dsdSize);
  endLine(buffer, OFF_DSD_SIZE_LINE, DSD_SIZE_LINE_SIZE, produced);
  produced =
      HeaderText::format(buffer, OFF_NUM_DATA_SETS_LINE, NUM_DATA_SETS_LINE_SIZE, "NUM_DATA_SETS=+%010u", numDataSets);
  endLine(buffer, OFF_NUM_DATA_SETS_LINE, NUM_DATA_SETS_LINE_SIZE, produced);
  HeaderText::blankLine(buffer, OFF_BLANK_7, BLANK_LINE_SIZE);
  return 0;
}

// Values are taken by position alone; keywords, quotes and blank lines are not compared with what
// write produces. The buffer must therefore begin exactly at the header's first byte.
int MainProductHeader::read(const ByteBuffer* buffer) {
  // Tested first, so that a refused buffer leaves the old field values in place. For 1000 bytes
  // the message reads: MPH buffer too short: 1000 bytes, expected 1247.
  if (buffer->size() < MPH_SIZE__) {
    throw InvalidL1FileException(
        LOGGER_NAME, errorNumber(REVISION, SOURCE_PATH, READ_BUFFER_SHORT_LINE),
        READ_BUFFER_SHORT + std::to_string(buffer->size()) + " bytes, expected " + std::to_string(MPH_SIZE__), "");
  }
  // The lengths repeat the widths given in the offset table and must change with them. Here 9 + 62
  // = 71 is the closing quote, which lies just past the text.
  productFileName = HeaderText::text(buffer, OFF_PRODUCT, 62);
  refDoc = HeaderText::text(buffer, OFF_REF_DOC, 23);
  acqStation = HeaderText::text(buffer, OFF_ACQ_STATION, 20);
  procCenter = HeaderText::text(buffer, OFF_PROC_CENTER, 6);
  procTime = HeaderText::text(buffer, OFF_PROC_TIME, 27);
  softwareVersion = HeaderText::text(buffer, OFF_SOFTWARE_VER, 14);
  sensingStart = HeaderText::text(buffer, OFF_SENSING_START, 27);
  sensingStop = HeaderText::text(buffer, OFF_SENSING_STOP, 27);
  utcSbtTime = HeaderText::text(buffer, OFF_UTC_SBT_TIME, 27);
  leapUTC = HeaderText::text(buffer, OFF_LEAP_UTC, 27);

  // One-character fields are copied as raw bytes, without a test of the value.
  procStateFlag = static_cast<char>((*buffer)[OFF_PROC_STAGE]);
  phase = static_cast<char>((*buffer)[OFF_PHASE]);
  leapErr = static_cast<char>((*buffer)[OFF_LEAP_ERR]);
  productErr = static_cast<char>((*buffer)[OFF_PRODUCT_ERR]);

  // Sizes and counts are parsed as signed numbers and stored unsigned, so "-1" wraps; the opened product
  // refuses impossible counts.
  cycle = HeaderText::parseSigned32(buffer, OFF_CYCLE, lineEnd(OFF_CYCLE_LINE, CYCLE_LINE_SIZE));
  // The range runs from the sign at 493 to the LF at 499, the six characters that write fills, as
  // in +04321.
  relOrbit = HeaderText::parseSigned32(buffer, OFF_REL_ORBIT, lineEnd(OFF_REL_ORBIT_LINE, REL_ORBIT_LINE_SIZE));
  absOrbit = HeaderText::parseSigned32(buffer, OFF_ABS_ORBIT, lineEnd(OFF_ABS_ORBIT_LINE, ABS_ORBIT_LINE_SIZE));
  // Narrowing to 16 bits loses nothing, because four characters lie before the LF and even 9999
  // fits.
  leapSign = static_cast<std::int16_t>(
      HeaderText::parseSigned32(buffer, OFF_LEAP_SIGN, lineEnd(OFF_LEAP_SIGN_LINE, LEAP_SIGN_LINE_SIZE)));
  sphSize = static_cast<std::uint32_t>(
      HeaderText::parseSigned32(buffer, OFF_SPH_SIZE, lineEnd(OFF_SPH_SIZE_LINE, SPH_SIZE_LINE_SIZE)));
  numDsd = static_cast<std::uint32_t>(
      HeaderText::parseSigned32(buffer, OFF_NUM_DSD, lineEnd(OFF_NUM_DSD_LINE, NUM_DSD_LINE_SIZE)));
  dsdSize = static_cast<std::uint32_t>(
      HeaderText::parseSigned32(buffer, OFF_DSD_SIZE, lineEnd(OFF_DSD_SIZE_LINE, DSD_SIZE_LINE_SIZE)));
  numDataSets = static_cast<std::uint32_t>(
      HeaderText::parseSigned32(buffer, OFF_NUM_DATA_SETS, lineEnd(OFF_NUM_DATA_SETS_LINE, NUM_DATA_SETS_LINE_SIZE)));
  // Parsed as unsigned because a value such as 3000000000 fits the ten digits and the field, but
  // not a signed 32-bit number.
  satBinaryTime = HeaderText::parseUnsigned32(buffer, OFF_SAT_BINARY_TIME,
                                              lineEnd(OFF_SAT_BINARY_TIME_LINE, SAT_BINARY_TIME_LINE_SIZE));
  clockStep = HeaderText::parseUnsigned32(buffer, OFF_CLOCK_STEP, lineEnd(OFF_CLOCK_STEP_LINE, CLOCK_STEP_LINE_SIZE));
  // The one field that needs the 64-bit parser: up to twenty digits follow the sign, and the unit
  // stands between them and the LF.
  totSize = HeaderText::parseUnsigned64(buffer, OFF_TOT_SIZE, lineEnd(OFF_TOT_SIZE_LINE, TOT_SIZE_LINE_SIZE));

  // The state vector repeats the size test against the same constant, so that test cannot fail
  // after the one above.
  stateVector.read(buffer);
  return 0;
}

// Prints a label and value per line for people to read, not in the header's format: numbers come
// without padding or units, and read cannot take this text back. The formatting state of the
// stream is used as it is.
void MainProductHeader::print(std::ostream& out) const {
  out << "productFileName: " << productFileName << '\n';
  out << "procStateFlag:   " << procStateFlag << '\n';
  out << "refDoc:          " << refDoc << '\n';
  out << "acqStation:      " << acqStation << '\n';
  out << "procCenter:      " << procCenter << '\n';
  out << "procTime:        " << procTime << '\n';
  out << "softwareVersion: " << softwareVersion << '\n';
  out << "sensingStart:    " << sensingStart << '\n';
  out << "sensingStop:     " << sensingStop << '\n';
  out << "phase:           " << phase << '\n';
  out << "cycle:           " << cycle << '\n';
  out << "relOrbit:        " << relOrbit << '\n';
  out << "absOrbit:        " << absOrbit << '\n';
  out << "utcSbtTime:      " << utcSbtTime << '\n';
  out << "satBinaryTime:   " << satBinaryTime << '\n';
  out << "clockStep:       " << clockStep << '\n';
  out << "leapUTC:         " << leapUTC << '\n';
  out << "leapSign:        " << leapSign << '\n';
  out << "leapErr:         " << leapErr << '\n';
  out << "productErr:      " << productErr << '\n';
  out << "totSize:         " << totSize << '\n';
  out << "sphSize:         " << sphSize << '\n';
  out << "numDsd:          " << numDsd << '\n';
  out << "dsdSize:         " << dsdSize << '\n';
  out << "numDataSets:     " << numDataSets << '\n';
  // Comes last here, although its lines stand between ABS_ORBIT and UTC_SBT_TIME in the header.
  stateVector.print(out);
}

}  // namespace Generic
