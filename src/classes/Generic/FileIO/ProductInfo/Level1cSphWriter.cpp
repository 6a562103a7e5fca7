/*
 * Fills the fixed-layout SPH text of a level-1c product directly in the caller's buffer. A table
 * of offsets and sizes places the lines; for each value the writer formats keyword and text at the
 * line's offset, then hands the character count to the local endLine, which passes it on with the
 * width assertion. Qualities go through writeQuality, which refuses an unset one first. Nothing is
 * undone on failure: lines formatted before a failed assertion stay in the buffer.
 */
#include "classes/Generic/FileIO/ProductInfo/Level1cSphWriter.h"

#include <cstdint>
#include <string>

#include "classes/Generic/FileIO/ProductInfo/HeaderText.h"

namespace Generic {

namespace {
// The writer belongs to the level-1c tool's product class: its assertions name that unit.
const char* const SOURCE_PATH = "src/tools/Pelvane/OmyrLevel1cProduct";

// The condition text is reported as it stands and not evaluated, so its names need not exist here.
// A change to the check in the code needs its text changed by hand.
const AssertSite BUFFER_SHORT{1553, "pFileBuffer->size() >= SPH_SIZE_"};
// Characters produced plus the LF must equal the line's size: NUM_SLICES=+005 has 15 characters
// and with its LF fills 16 bytes.
const AssertSite LINE_WIDTH{1536, "wFieldSizeReal + 1 == wFieldSizeExpected"};
// These four sites go to writeQuality, one per quality line, so that the assertion tells which
// value was still unset.
const AssertSite SPECTRAL_CAL_NOT_SET{1603, "m_objSphNew.spectralCalCheckSum != Generic::Level1bSPH::NOT_SET"};
const AssertSite SATURATED_NOT_SET{1606, "m_objSphNew.saturatedPixel != Generic::Level1bSPH::NOT_SET"};
const AssertSite DEAD_NOT_SET{1609, "m_objSphNew.deadPixel != Generic::Level1bSPH::NOT_SET"};
const AssertSite DARK_NOT_SET{1612, "m_objSphNew.darkCheckSum != Generic::Level1bSPH::NOT_SET"};

// Lines of the SPH text; a line's size counts its LF.
constexpr std::uint32_t OFF_DESCRIPTOR_LINE = 0;  // SPH_DESCRIPTOR="<28 characters>"
// A size counts keyword, equals sign, quotes, value, unit and LF: here 16 characters up to the
// opening quote, 28 of text, the closing quote and the LF make 46. An offset is the previous
// offset plus the previous size, as 46 + 36 = 82 for SLICE_POSITION, so a changed width moves all
// later offsets.
constexpr std::uint32_t DESCRIPTOR_LINE_SIZE = 46;
constexpr std::uint32_t OFF_STRIPLINE_LINE = 46;  // STRIPLINE_CONTINUITY_INDICATOR=<sign><3 digits>
constexpr std::uint32_t STRIPLINE_LINE_SIZE = 36;
constexpr std::uint32_t OFF_SLICE_POSITION_LINE = 82;  // SLICE_POSITION=<sign><3 digits>
constexpr std::uint32_t SLICE_POSITION_LINE_SIZE = 20;
constexpr std::uint32_t OFF_NUM_SLICES_LINE = 102;  // NUM_SLICES=<sign><3 digits>
constexpr std::uint32_t NUM_SLICES_LINE_SIZE = 16;
constexpr std::uint32_t OFF_START_TIME_LINE = 118;  // START_TIME="<27 characters>"
constexpr std::uint32_t START_TIME_LINE_SIZE = 41;
constexpr std::uint32_t OFF_STOP_TIME_LINE = 159;  // STOP_TIME="<27 characters>"
constexpr std::uint32_t STOP_TIME_LINE_SIZE = 40;
constexpr std::uint32_t OFF_START_LAT_LINE = 199;  // START_LAT=<sign><10 digits><10-6degN>
constexpr std::uint32_t START_LAT_LINE_SIZE = 32;
constexpr std::uint32_t OFF_START_LONG_LINE = 231;  // START_LONG=<sign><10 digits><10-6degE>
constexpr std::uint32_t START_LONG_LINE_SIZE = 33;
constexpr std::uint32_t OFF_STOP_LAT_LINE = 264;  // STOP_LAT=<sign><10 digits><10-6degN>
constexpr std::uint32_t STOP_LAT_LINE_SIZE = 31;
constexpr std::uint32_t OFF_STOP_LONG_LINE = 295;  // STOP_LONG=<sign><10 digits><10-6degE>
constexpr std::uint32_t STOP_LONG_LINE_SIZE = 32;
constexpr std::uint32_t OFF_INIT_VERSION_LINE = 327;  // INIT_VERSION=<4> DECONT=<8 flags>, 17 blanks; or blanks
// 13 characters of INIT_VERSION=, 4 of version, 8 of DECONT= with its leading blank, 8 flags and
// 17 blanks make 50, and the LF 51. The blank form has the same size, since the next line starts
// at 378 either way.
constexpr std::uint32_t INIT_VERSION_LINE_SIZE = 51;
constexpr std::uint32_t OFF_KEY_DATA_VERSION_LINE = 378;  // KEY_DATA_VERSION="<5 characters>"
constexpr std::uint32_t KEY_DATA_VERSION_LINE_SIZE = 25;
constexpr std::uint32_t OFF_M_FACTOR_VERSION_LINE = 403;  // M_FACTOR_VERSION="<5 characters>"
constexpr std::uint32_t M_FACTOR_VERSION_LINE_SIZE = 25;
constexpr std::uint32_t OFF_SPECTRAL_CAL_LINE = 428;  // SPECTRAL_CAL_CHECK_SUM="<quality>"
constexpr std::uint32_t SPECTRAL_CAL_LINE_SIZE = 30;
constexpr std::uint32_t OFF_SATURATED_LINE = 458;  // SATURATED_PIXEL="<quality>"
constexpr std::uint32_t SATURATED_LINE_SIZE = 23;
constexpr std::uint32_t OFF_DEAD_LINE = 481;  // DEAD_PIXEL="<quality>"
constexpr std::uint32_t DEAD_LINE_SIZE = 18;
constexpr std::uint32_t OFF_DARK_LINE = 499;  // DARK_CHECK_SUM="<quality>"
constexpr std::uint32_t DARK_LINE_SIZE = 22;
constexpr std::uint32_t OFF_NADIR_LINE = 521;  // NO_OF_NADIR_STATES=<sign><3 digits>
constexpr std::uint32_t NADIR_LINE_SIZE = 24;
constexpr std::uint32_t OFF_LIMB_LINE = 545;  // NO_OF_LIMB_STATES=<sign><3 digits>
constexpr std::uint32_t LIMB_LINE_SIZE = 23;
constexpr std::uint32_t OFF_OCCULTATION_LINE = 568;  // NO_OF_OCCULTATION_STATES=<sign><3 digits>
constexpr std::uint32_t OCCULTATION_LINE_SIZE = 30;
constexpr std::uint32_t OFF_MONI_LINE = 598;  // NO_OF_MONI_STATES=<sign><3 digits>
constexpr std::uint32_t MONI_LINE_SIZE = 23;
constexpr std::uint32_t OFF_NOPROC_LINE = 621;  // NO_OF_NOPROC_STATES=<sign><3 digits>
constexpr std::uint32_t NOPROC_LINE_SIZE = 25;
constexpr std::uint32_t OFF_COMP_DARK_LINE = 646;  // COMP_DARK_STATES=<sign><3 digits>
constexpr std::uint32_t COMP_DARK_LINE_SIZE = 22;
constexpr std::uint32_t OFF_INCOMP_DARK_LINE = 668;  // INCOMP_DARK_STATES=<sign><3 digits>
constexpr std::uint32_t INCOMP_DARK_LINE_SIZE = 24;
constexpr std::uint32_t OFF_TAIL = 692;  // 4 blanks and a LF
// The assertion below checks just the end of the layout, 692 + 5 = 697; a gap or overlap between
// earlier lines has to be found by hand.
constexpr std::uint32_t TAIL_SIZE = 5;
static_assert(OFF_TAIL + TAIL_SIZE == Level1bSPH::SPH_SIZE_, "lines must fill the SPH");

// Binds this unit's path and width assertion to the shared line ending. Offset and size must be
// the pair given to format, or the count is compared with another line's width.
void endLine(ByteBuffer* buffer, std::uint32_t lineOffset, std::uint32_t lineSize, int produced) {
  HeaderText::endLine(buffer, lineOffset, lineSize, produced, SOURCE_PATH, LINE_WIDTH.line, LINE_WIDTH.expression);
}

// The INIT_VERSION line is written only with a valid version and eight decontamination flags, each y or n.
bool initVersionWritable(const Level1bSPH& sph) {
  // The size test comes first, so the loop judges exactly eight characters. Flags are
  // case-sensitive: yynnyynn passes, Yynnyynn does not. A refusal is no error; the caller then
  // writes a blank line.
  if (!sph.initVersionValid || sph.decontaminationFlags.size() != 8) return false;
  for (char flag : sph.decontaminationFlags) {
    if (flag != 'y' && flag != 'n') return false;
  }
  return true;
}

// Gives four characters for each value, which the fixed quality lines need: DEAD_PIXEL=" has 12,
// and the four, the closing quote and the LF make 18.
const char* qualityText(Level1bSPH::Quality value) {
  switch (value) {
    case Level1bSPH::GOOD:
      return "GOOD";
    case Level1bSPH::FAIR:
      return "FAIR";
    case Level1bSPH::BAD:
      // The trailing blank pads the word; without it the line would be one character short and
      // fail the width check.
      return "BAD ";
    default:
      // Other values become four blanks, which keeps the width. NOT_SET does not get here from
      // writeQuality, which refuses it beforehand.
      return "    ";
  }
}

// Nothing here pads the keyword, so it must have the length that lineSize was counted for:
// SATURATED_PIXEL gives 15 + 2 + 4 + 1 = 22 characters, and 23 with the LF.
void writeQuality(ByteBuffer* buffer, Level1bSPH::Quality value, const AssertSite& notSet, std::uint32_t lineOffset,
                  std::uint32_t lineSize, const char* keyword) {
  // Tested before format, so an unset value leaves its own line untouched. With deadPixel unset,
  // bytes 0 to 480 are already filled by then.
  if (value == Level1bSPH::NOT_SET) raiseAssertion(SOURCE_PATH, notSet.line, notSet.expression);
  const int produced = HeaderText::format(buffer, lineOffset, lineSize, "%s=\"%s\"", keyword, qualityText(value));
  endLine(buffer, lineOffset, lineSize, produced);
}
}  // namespace

void writeLevel1cSph(const Level1bSPH& sph, ByteBuffer* buffer) {
  // One check is enough because the offsets below are fixed and end at byte 696. A larger buffer
  // is accepted.
  if (buffer->size() < Level1bSPH::SPH_SIZE_) raiseAssertion(SOURCE_PATH, BUFFER_SHORT.line, BUFFER_SHORT.expression);

  // The format neither pads nor cuts the text, so the descriptor must have exactly 28 characters:
  // 27 would give 44 produced characters, and 44 + 1 is not 46.
  int produced = HeaderText::format(buffer, OFF_DESCRIPTOR_LINE, DESCRIPTOR_LINE_SIZE, "SPH_DESCRIPTOR=\"%s\"",
                                    sph.descriptor.c_str());
  endLine(buffer, OFF_DESCRIPTOR_LINE, DESCRIPTOR_LINE_SIZE, produced);
  // %+04i gives a sign and at least three digits: 7 becomes +007 and -12 becomes -012. 1000
  // becomes +1000 and is too wide, so the values must lie between -999 and 999.
  produced = HeaderText::format(buffer, OFF_STRIPLINE_LINE, STRIPLINE_LINE_SIZE, "STRIPLINE_CONTINUITY_INDICATOR=%+04i",
                                sph.striplineContinuity);
  endLine(buffer, OFF_STRIPLINE_LINE, STRIPLINE_LINE_SIZE, produced);
  produced = HeaderText::format(buffer, OFF_SLICE_POSITION_LINE, SLICE_POSITION_LINE_SIZE, "SLICE_POSITION=%+04i",
                                sph.slicePosition);
  endLine(buffer, OFF_SLICE_POSITION_LINE, SLICE_POSITION_LINE_SIZE, produced);
  produced = HeaderText::format(buffer, OFF_NUM_SLICES_LINE, NUM_SLICES_LINE_SIZE, "NUM_SLICES=%+04i", sph.numSlices);
  endLine(buffer, OFF_NUM_SLICES_LINE, NUM_SLICES_LINE_SIZE, produced);
  produced =
      HeaderText::format(buffer, OFF_START_TIME_LINE, START_TIME_LINE_SIZE, "START_TIME=\"%s\"", sph.startTime.c_str());
  endLine(buffer, OFF_START_TIME_LINE, START_TIME_LINE_SIZE, produced);
  produced =
      HeaderText::format(buffer, OFF_STOP_TIME_LINE, STOP_TIME_LINE_SIZE, "STOP_TIME=\"%s\"", sph.stopTime.c_str());
  endLine(buffer, OFF_STOP_TIME_LINE, STOP_TIME_LINE_SIZE, produced);
  // Corners are written as held, in 10^-6 degree.
  produced =
      HeaderText::format(buffer, OFF_START_LAT_LINE, START_LAT_LINE_SIZE, "START_LAT=%+011i<10-6degN>", sph.startLat);
  endLine(buffer, OFF_START_LAT_LINE, START_LAT_LINE_SIZE, produced);
  // %+011i gives a sign and ten digits, so 12345678 becomes +0012345678. Ten digits hold any
  // 32-bit value, so the corner lines cannot grow too wide; whether the angle is plausible is not
  // checked.
  produced = HeaderText::format(buffer, OFF_START_LONG_LINE, START_LONG_LINE_SIZE, "START_LONG=%+011i<10-6degE>",
                                sph.startLong);
  endLine(buffer, OFF_START_LONG_LINE, START_LONG_LINE_SIZE, produced);
  produced =
      HeaderText::format(buffer, OFF_STOP_LAT_LINE, STOP_LAT_LINE_SIZE, "STOP_LAT=%+011i<10-6degN>", sph.stopLat);
  endLine(buffer, OFF_STOP_LAT_LINE, STOP_LAT_LINE_SIZE, produced);
  produced =
      HeaderText::format(buffer, OFF_STOP_LONG_LINE, STOP_LONG_LINE_SIZE, "STOP_LONG=%+011i<10-6degE>", sph.stopLong);
  endLine(buffer, OFF_STOP_LONG_LINE, STOP_LONG_LINE_SIZE, produced);

  if (initVersionWritable(sph)) {
    // %4ld pads on the left with blanks. A version of 10000 would give 51 characters, leave no
    // room for the LF and fail the width check. The cast gives %ld the type it requires.
    produced = HeaderText::format(buffer, OFF_INIT_VERSION_LINE, INIT_VERSION_LINE_SIZE,
                                  "INIT_VERSION=%4ld DECONT=%8s                 ", static_cast<long>(sph.initVersion),
                                  sph.decontaminationFlags.c_str());
    endLine(buffer, OFF_INIT_VERSION_LINE, INIT_VERSION_LINE_SIZE, produced);
  } else {
    // The bytes 327 to 377 are filled even without a version; otherwise they would keep whatever
    // the buffer held before.
    HeaderText::blankLine(buffer, OFF_INIT_VERSION_LINE, INIT_VERSION_LINE_SIZE);
  }

  produced = HeaderText::format(buffer, OFF_KEY_DATA_VERSION_LINE, KEY_DATA_VERSION_LINE_SIZE,
                                "KEY_DATA_VERSION=\"%s\"", sph.keyDataVersion.c_str());
  endLine(buffer, OFF_KEY_DATA_VERSION_LINE, KEY_DATA_VERSION_LINE_SIZE, produced);
  produced = HeaderText::format(buffer, OFF_M_FACTOR_VERSION_LINE, M_FACTOR_VERSION_LINE_SIZE,
                                "M_FACTOR_VERSION=\"%s\"", sph.mFactorVersion.c_str());
  endLine(buffer, OFF_M_FACTOR_VERSION_LINE, M_FACTOR_VERSION_LINE_SIZE, produced);

  // The qualities are tested in layout order, so when several are unset the first one in this
  // order is reported.
  writeQuality(buffer, sph.spectralCalCheckSum, SPECTRAL_CAL_NOT_SET, OFF_SPECTRAL_CAL_LINE, SPECTRAL_CAL_LINE_SIZE,
               "SPECTRAL_CAL_CHECK_SUM");
  writeQuality(buffer, sph.saturatedPixel, SATURATED_NOT_SET, OFF_SATURATED_LINE, SATURATED_LINE_SIZE,
               "SATURATED_PIXEL");
  writeQuality(buffer, sph.deadPixel, DEAD_NOT_SET, OFF_DEAD_LINE, DEAD_LINE_SIZE, "DEAD_PIXEL");
  writeQuality(buffer, sph.darkCheckSum, DARK_NOT_SET, OFF_DARK_LINE, DARK_LINE_SIZE, "DARK_CHECK_SUM");

  // More than 999 states of one kind do not fit the three digits and fail the width check.
  produced =
      HeaderText::format(buffer, OFF_NADIR_LINE, NADIR_LINE_SIZE, "NO_OF_NADIR_STATES=%+04i", sph.noOfNadirStates);
  endLine(buffer, OFF_NADIR_LINE, NADIR_LINE_SIZE, produced);
  produced = HeaderText::format(buffer, OFF_LIMB_LINE, LIMB_LINE_SIZE, "NO_OF_LIMB_STATES=%+04i", sph.noOfLimbStates);
  endLine(buffer, OFF_LIMB_LINE, LIMB_LINE_SIZE, produced);
  produced = HeaderText::format(buffer, OFF_OCCULTATION_LINE, OCCULTATION_LINE_SIZE, "NO_OF_OCCULTATION_STATES=%+04i",
                                sph.noOfOccultationStates);
  endLine(buffer, OFF_OCCULTATION_LINE, OCCULTATION_LINE_SIZE, produced);
  produced = HeaderText::format(buffer, OFF_MONI_LINE, MONI_LINE_SIZE, "NO_OF_MONI_STATES=%+04i", sph.noOfMoniStates);
  endLine(buffer, OFF_MONI_LINE, MONI_LINE_SIZE, produced);
  produced =
      HeaderText::format(buffer, OFF_NOPROC_LINE, NOPROC_LINE_SIZE, "NO_OF_NOPROC_STATES=%+04i", sph.noOfNoprocStates);
  endLine(buffer, OFF_NOPROC_LINE, NOPROC_LINE_SIZE, produced);
  // Both dark-state counts are written as 0 whatever the SPH holds, as the level-1c header has them.
  produced = HeaderText::format(buffer, OFF_COMP_DARK_LINE, COMP_DARK_LINE_SIZE, "COMP_DARK_STATES=%+04i", 0);
  endLine(buffer, OFF_COMP_DARK_LINE, COMP_DARK_LINE_SIZE, produced);
  produced = HeaderText::format(buffer, OFF_INCOMP_DARK_LINE, INCOMP_DARK_LINE_SIZE, "INCOMP_DARK_STATES=%+04i", 0);
  endLine(buffer, OFF_INCOMP_DARK_LINE, INCOMP_DARK_LINE_SIZE, produced);

  HeaderText::blankLine(buffer, OFF_TAIL, TAIL_SIZE);
}

}  // namespace Generic
