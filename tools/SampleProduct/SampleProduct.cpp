/*
 * Builds synthetic level-1b products byte by byte, in memory or on disk, from a ProductDescription
 * that lists states and data sets. layoutOf turns the description into offsets and sizes; writeAll
 * puts these into the text headers and then writes the data in the same order, so both must select
 * the same states and count the same bytes. Pattern and calibration values come from formulas over
 * record, channel and pixel indices, so an expected value can be worked out without reading the
 * file. The ready-made products extend one another from sevenStateProduct to stageTwoProduct, and
 * Patch edits a finished byte vector at a given offset.
 */
#include "SampleProduct/SampleProduct.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace PelvaneSample {

namespace {

// Appends big-endian numbers; the product library's codec is deliberately not used.
class BigEndianWriter {
 public:
  // Only a reference is kept, so the target must outlive the writer. Several writers may append to
  // the same target in turn, because the write position is simply its end.
  explicit BigEndianWriter(Bytes& target) : out(target) {}
  void u8(std::uint8_t value) { out.push_back(value); }
  void i8(std::int8_t value) { out.push_back(static_cast<unsigned char>(value)); }
  // The wider integers are built from this one, high half first: 0x1234 gives the bytes 12 34.
  void u16(std::uint16_t value) {
    u8(static_cast<std::uint8_t>(value >> 8));
    u8(static_cast<std::uint8_t>(value & 0xFF));
  }
  void u32(std::uint32_t value) {
    u16(static_cast<std::uint16_t>(value >> 16));
    u16(static_cast<std::uint16_t>(value & 0xFFFF));
  }
  // Bits 24 to 31 are dropped without an error, so callers mask or bound the value first. 0x031234
  // gives 03 12 34.
  void u24(std::uint32_t value) {
    u8(static_cast<std::uint8_t>((value >> 16) & 0xFF));
    u16(static_cast<std::uint16_t>(value & 0xFFFF));
  }
  void i32(std::int32_t value) { u32(static_cast<std::uint32_t>(value)); }
  // Copying the bit pattern through memcpy avoids the undefined behaviour of reading a float
  // through an integer pointer; u32 then fixes the byte order whatever the host uses.
  void f32(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    u32(bits);
  }
  void f64(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    u32(static_cast<std::uint32_t>(bits >> 32));
    u32(static_cast<std::uint32_t>(bits & 0xFFFFFFFFu));
  }
  // A documented key-data value: refused unless a single holds it exactly.
  void exact(double value) {
    // The round trip through float finds any rounding: 1.0 / 1048576 passes, 0.1 throws.
    // Coefficients of the key data therefore have to be sums of a few powers of two. NaN is
    // refused as well, since it differs from itself.
    const float single = static_cast<float>(value);
    if (static_cast<double>(single) != value) {
      throw std::logic_error("sample value " + std::to_string(value) + " is not exact in single precision");
    }
    f32(single);
  }
  void chars(const std::string& text) { out.insert(out.end(), text.begin(), text.end()); }
  void flag(bool value) { u8(value ? 't' : 'f'); }
  // Takes 12 bytes. The days are signed, the seconds and microseconds unsigned.
  void mjd(const MjdTime& time) {
    i32(time.days);
    u32(time.seconds);
    u32(time.microseconds);
  }
  void zeros(std::size_t count) { out.insert(out.end(), count, 0); }

 private:
  Bytes& out;
};

// Appends header text lines of fixed width, each followed by a line feed.
class TextLines {
 public:
  explicit TextLines(Bytes& target) : out(target) {}
  // The width leaves out the line feed, so a line of width 40 takes 41 bytes. A wrong width throws
  // here, before it can shift every later header field.
  void line(const std::string& content, std::size_t width) {
    if (content.size() != width) {
      throw std::logic_error("header line of " + std::to_string(content.size()) + " characters, expected " +
                             std::to_string(width) + ": " + content);
    }
    out.insert(out.end(), content.begin(), content.end());
    out.push_back('\n');
  }
  void blank(std::size_t width) { line(std::string(width, ' '), width); }

 private:
  Bytes& out;
};

// Text that is too long is refused rather than cut, and shorter text is filled with blanks on the
// right. This is what keeps quoted header fields at a constant width.
std::string padded(const std::string& text, std::size_t width) {
  if (text.size() > width) {
    throw std::invalid_argument("text longer than " + std::to_string(width) + " characters: " + text);
  }
  return text + std::string(width - text.size(), ' ');
}

// The result is width + 2 characters because of the quotes. For the product name that is 8 for the
// key plus 64, the 72 given to its line.
std::string quoted(const std::string& text, std::size_t width) { return "\"" + padded(text, width) + "\""; }

// The arguments go to snprintf unchecked, so each must match its conversion exactly; this is why
// 64-bit sizes are cast to unsigned long long for %llu.
template <typename... Args>
std::string format(const char* pattern, Args... args) {
  char text[128];
  int length = std::snprintf(text, sizeof text, pattern, args...);
  // snprintf returns the length it needed without the terminating null, so a length equal to the
  // buffer size already means that text was cut off.
  if (length < 0 || static_cast<std::size_t>(length) >= sizeof text) throw std::logic_error("format overflow");
  return text;
}

// DELTA_UT1 carries no integer digit: "+.281903".
std::string deltaUt1Text(double value) {
  // Written as a negated range test so that NaN, for which both comparisons are false, is refused
  // too.
  if (!(value > -1.0 && value < 1.0)) throw std::invalid_argument("DELTA_UT1 must lie strictly between -1 and 1");
  std::string text = format("%+.6f", value);  // "+0.281903"
  // Keeps the sign and skips the integer digit after it. The eight characters left, with the 10 of
  // the key and the 3 of the unit, make the line width of 21.
  return text.substr(0, 1) + text.substr(2);
}

// A flagged state keeps its records only if a reason code is given: flag 1 with reason 0 means
// absent, flag 1 with reason 1 means present. layoutOf and writeData both filter with this
// function; if they differed, the offsets in the headers would no longer match the data.
bool recordsInFile(const State& state) {
  return state.numDsr != 0 && state.dsrLength != 0 && (state.attachmentFlag == 0 || state.reasonCode != 0);
}

std::uint64_t recordBytes(const State& state) {
  // One factor is widened before the multiplication, so the product is formed in 64 bits and
  // cannot wrap at 4 GiB.
  return static_cast<std::uint64_t>(state.numDsr) * state.dsrLength;
}

// Writes 41 lines whose widths add up to 1206, so 1247 bytes with the line feeds. Any change of a
// width or line must go with the header size that layoutOf uses, or writeAll throws.
void writeMph(Bytes& out, const MainHeader& h, const Layout& layout, std::uint32_t sphSize, std::uint32_t numDsd,
              std::uint32_t numDataSets) {
  TextLines lines(out);
  lines.line("PRODUCT=" + quoted(h.productName, 62), 72);
  lines.line(format("PROC_STAGE=%c", h.procStage), 12);
  lines.line("REF_DOC=" + quoted(h.refDoc, 23), 33);
  lines.blank(40);
  lines.line("ACQUISITION_STATION=" + quoted(h.acqStation, 20), 42);
  lines.line("PROC_CENTER=" + quoted(h.procCenter, 6), 20);
  lines.line("PROC_TIME=" + quoted(h.procTime, 27), 39);
  lines.line("SOFTWARE_VER=" + quoted(h.softwareVersion, 14), 29);
  lines.blank(40);
  lines.line("SENSING_START=" + quoted(h.sensingStart, 27), 43);
  lines.line("SENSING_STOP=" + quoted(h.sensingStop, 27), 42);
  lines.blank(40);
  lines.line(format("PHASE=%c", h.phase), 7);
  // The width in the pattern includes the sign: cycle 24 becomes "+024", and relative orbit 318
  // becomes "+00318" in the next line. A value with more digits widens the text and is caught by
  // the line check.
  lines.line(format("CYCLE=%+04d", h.cycle), 10);
  lines.line(format("REL_ORBIT=%+06d", h.relOrbit), 16);
  lines.line(format("ABS_ORBIT=%+06d", h.absOrbit), 16);
  lines.line("STATE_VECTOR_TIME=" + quoted(h.stateVectorTime, 27), 47);
  lines.line("DELTA_UT1=" + deltaUt1Text(h.deltaUT1) + "<s>", 21);
  // Twelve characters hold the sign, seven integer digits, the point and three decimals:
  // -1234567.125 just fits and 10.25 becomes "+0000010.250".
  lines.line(format("X_POSITION=%+012.3f<m>", h.xPos), 26);
  lines.line(format("Y_POSITION=%+012.3f<m>", h.yPos), 26);
  lines.line(format("Z_POSITION=%+012.3f<m>", h.zPos), 26);
  lines.line(format("X_VELOCITY=%+012.6f<m/s>", h.xVel), 28);
  lines.line(format("Y_VELOCITY=%+012.6f<m/s>", h.yVel), 28);
  lines.line(format("Z_VELOCITY=%+012.6f<m/s>", h.zVel), 28);
  lines.line("VECTOR_SOURCE=" + quoted(h.vectorSource, 2), 18);
  lines.blank(40);
  lines.line("UTC_SBT_TIME=" + quoted(h.utcSbtTime, 27), 42);
  // The plus sign is literal text because the + flag of printf has no effect on unsigned
  // conversions.
  lines.line(format("SAT_BINARY_TIME=+%010u", h.satBinaryTime), 27);
  lines.line(format("CLOCK_STEP=+%010u<ps>", h.clockStep), 26);
  lines.blank(32);
  lines.line("LEAP_UTC=" + quoted(h.leapUtc, 27), 38);
  lines.line(format("LEAP_SIGN=%+04d", h.leapSign), 14);
  lines.line(format("LEAP_ERR=%c", h.leapErr), 10);
  lines.blank(40);
  lines.line(format("PRODUCT_ERR=%c", h.productErr), 13);
  lines.line(format("TOT_SIZE=+%020llu<bytes>", static_cast<unsigned long long>(layout.totalSize)), 37);
  lines.line(format("SPH_SIZE=+%010u<bytes>", sphSize), 27);
  lines.line(format("NUM_DSD=+%010u", numDsd), 19);
  lines.line(format("DSD_SIZE=+%010u<bytes>", static_cast<unsigned>(Layout::DSD_SIZE)), 27);
  lines.line(format("NUM_DATA_SETS=+%010u", numDataSets), 25);
  lines.blank(40);
}

// Writes 25 lines, 697 bytes with the line feeds. The state counts are derived from the states
// themselves, so a description cannot contradict its own header.
void writeSph(Bytes& out, const SpecificHeader& h, const std::vector<State>& states) {
  // Indexed directly by MDS type 1 to 4; element 0 stays unused. A flagged state counts both under
  // its type and as not processed: sevenStateProduct gives 3 nadir, 2 limb, 1 occultation, 1
  // monitoring and 2 not processed.
  int byType[5] = {0, 0, 0, 0, 0};
  int notProcessed = 0;
  for (const State& state : states) {
    if (state.mdsType >= 1 && state.mdsType <= 4) ++byType[state.mdsType];
    if (state.attachmentFlag != 0) ++notProcessed;
  }
  TextLines lines(out);
  lines.line("SPH_DESCRIPTOR=" + quoted(h.descriptor, 28), 45);
  lines.line(format("STRIPLINE_CONTINUITY_INDICATOR=%+04d", h.striplineContinuity), 35);
  lines.line(format("SLICE_POSITION=%+04d", h.slicePosition), 19);
  lines.line(format("NUM_SLICES=%+04d", h.numSlices), 15);
  lines.line("START_TIME=" + quoted(h.startTime, 27), 40);
  lines.line("STOP_TIME=" + quoted(h.stopTime, 27), 39);
  // Angles are integers in millionths of a degree: 45500000 stands for 45.5 degrees and is printed
  // as "+0045500000".
  lines.line(format("START_LAT=%+011d<10-6degN>", h.startLat), 31);
  lines.line(format("START_LONG=%+011d<10-6degE>", h.startLong), 32);
  lines.line(format("STOP_LAT=%+011d<10-6degN>", h.stopLat), 30);
  lines.line(format("STOP_LONG=%+011d<10-6degE>", h.stopLong), 31);
  // The fixed text, the version in four places, eight flags and 17 blanks add up to 13 + 4 + 8 + 8
  // + 17 = 50.
  lines.line(format("INIT_VERSION=%4ld DECONT=", h.initVersion) + padded(h.decontaminationFlags, 8) +
                 std::string(17, ' '),
             50);
  lines.line("KEY_DATA_VERSION=" + quoted(h.keyDataVersion, 5), 24);
  lines.line("M_FACTOR_VERSION=" + quoted(h.mFactorVersion, 5), 24);
  lines.line("SPECTRAL_CAL_CHECK_SUM=" + quoted(h.spectralCalCheckSum, 4), 29);
  lines.line("SATURATED_PIXEL=" + quoted(h.saturatedPixel, 4), 22);
  lines.line("DEAD_PIXEL=" + quoted(h.deadPixel, 4), 17);
  lines.line("DARK_CHECK_SUM=" + quoted(h.darkCheckSum, 4), 21);
  lines.line(format("NO_OF_NADIR_STATES=%+04d", byType[NADIR]), 23);
  lines.line(format("NO_OF_LIMB_STATES=%+04d", byType[LIMB]), 22);
  lines.line(format("NO_OF_OCCULTATION_STATES=%+04d", byType[OCCULTATION]), 29);
  lines.line(format("NO_OF_MONI_STATES=%+04d", byType[MONITORING]), 22);
  lines.line(format("NO_OF_NOPROC_STATES=%+04d", notProcessed), 24);
  lines.line(format("COMP_DARK_STATES=%+04d", 0), 21);
  lines.line(format("INCOMP_DARK_STATES=%+04d", 0), 23);
  lines.blank(4);
}

void writeDescriptor(Bytes& out, const DataSet& dataSet, const DataSetPlace& place) {
  TextLines lines(out);
  if (dataSet.content == Content::SPARE) {
    // One blank line of 279 characters plus its line feed takes 280 bytes, the same as the eight
    // lines of a used descriptor (272 + 8). Equal sizes let layoutOf find descriptor i by
    // multiplication.
    lines.blank(279);
    return;
  }
  lines.line("DS_NAME=" + quoted(dataSet.name, 28), 38);
  lines.line(format("DS_TYPE=%c", dataSet.kind), 9);
  lines.line("FILENAME=" + quoted(dataSet.fileName, 62), 73);
  lines.line(format("DS_OFFSET=+%020llu<bytes>", static_cast<unsigned long long>(place.offset)), 38);
  lines.line(format("DS_SIZE=+%020llu<bytes>", static_cast<unsigned long long>(place.size)), 36);
  lines.line(format("NUM_DSR=+%010u", place.numDsr), 19);
  // Signed, unlike the record count, because measurement data sets carry -1 here, printed as
  // "-0000000001".
  lines.line(format("DSR_SIZE=%+011d<bytes>", place.dsrSize), 27);
  lines.blank(32);
}

// The record always takes 1387 bytes: 28 up to the cluster count, 64 x 17 for clusters, 7 for type
// and counts, twice 128 for the time tables and 8 at the end. Layout::stateRecord relies on this
// constant size.
void writeStatesRecord(Bytes& out, const State& state) {
  // These limits also protect the fill counts below: 64 minus a larger size would wrap around to a
  // huge unsigned number.
  if (state.clusters.size() > 64 || state.integrationTimes.size() > 64 ||
      state.polFractions.size() != state.integrationTimes.size()) {
    throw std::invalid_argument("a STATES record holds at most 64 clusters and 64 integration times, "
                                "with one polarisation-fraction count per integration time");
  }
  BigEndianWriter w(out);
  w.mjd(state.startTime);
  w.u8(state.attachmentFlag);
  w.u8(state.reasonCode);
  w.f32(state.orbitPhase);
  w.u16(state.category);
  w.u16(state.stateId);
  w.u16(state.duration);
  w.u16(state.longestIntegrationTime);
  w.u16(static_cast<std::uint16_t>(state.clusters.size()));
  for (const Cluster& c : state.clusters) {
    w.u8(c.id);
    w.u8(c.channel);
    w.u16(c.startPixel);
    w.u16(c.length);
    w.f32(c.pixelExposureTime);
    w.u16(c.integrationTime);
    w.u16(c.coAdding);
    w.u16(c.readoutsPerDsr);
    w.i8(c.dataType);
  }
  // Unused cluster slots are zeroed, each as long as the 17 bytes the loop writes per cluster.
  // With four clusters this fills 60 x 17 = 1020 bytes.
  w.zeros(17 * (64 - state.clusters.size()));
  w.u8(state.mdsType);
  w.u16(state.reservedWord);
  w.u16(state.numPmd);
  w.u16(static_cast<std::uint16_t>(state.integrationTimes.size()));
  for (std::uint16_t t : state.integrationTimes) w.u16(t);
  w.zeros(2 * (64 - state.integrationTimes.size()));
  for (std::uint16_t n : state.polFractions) w.u16(n);
  w.zeros(2 * (64 - state.polFractions.size()));
  w.u16(0);
  w.u16(state.numDsr);
  w.u32(state.dsrLength);
}

void writeGeolocationRecord(Bytes& out, const State& state) {
  BigEndianWriter w(out);
  w.zeros(13);  // bytes no reader of the library looks at
  for (const Corner& corner : state.corners) {
    w.i32(corner.latitude);
    w.i32(corner.longitude);
  }
}

// The measurement pattern (see the header).
constexpr std::uint32_t RECORD_HEAD_SIZE = 25;
// patternRecord fills these bytes with 0xA5, not zeros, for each readout of the record.
constexpr std::uint32_t UNUSED_BYTES_PER_READOUT = 72;
// Equals the 64 singles of polarisationRecord: four groups of 12, one of 13 and one of 3.
constexpr std::uint32_t POLARISATION_RECORD_SIZE = 256;
// Factor from whole degrees to the integer coordinates of the geolocation.
constexpr std::int32_t MICRODEGREES = 1000000;

// The counts that fix the size of a pattern record. patternRecordLength and patternRecord both
// take them from shapeOf, so the computed length and the written bytes follow the same rules.
struct PatternShape {
  std::uint32_t readouts;  // R
  std::uint32_t clusters;  // C
  std::uint32_t pmdReadouts;  // 2L; 0 in MONITORING records
  std::uint32_t polarisationRecords;  // 0 in MONITORING records
  std::uint32_t geolocationSize;
  bool monitoring;
};

// Must match what clusterReadout writes: one byte of straylight, two or three bytes of signal, and
// one byte of memory effect for types 1 and 2 only.
std::uint32_t bytesPerPixel(std::int8_t dataType) {
  switch (dataType) {
    case 1: return 4;
    case 2: return 5;
    case 3: return 3;
    case 4: return 4;
    default: throw std::invalid_argument("pattern records hold pixel data types 1 to 4 only");
  }
}

PatternShape shapeOf(const State& state) {
  PatternShape shape{0, static_cast<std::uint32_t>(state.clusters.size()), 0, 0, 0, state.mdsType == MONITORING};
  // The record has as many geolocations as its most frequent cluster has readouts: clusters with
  // 16, 4, 1 and 4 readouts give 16.
  for (const Cluster& c : state.clusters) shape.readouts = std::max<std::uint32_t>(shape.readouts, c.readoutsPerDsr);
  switch (state.mdsType) {
    // These sizes are the bytes patternGeolocation writes. Nadir takes 4 + 56 + 6 x 8 = 108, limb
    // and occultation 8 + 56 + 4 x 8 + 16 = 112, monitoring 12 + 8 = 20.
    case NADIR: shape.geolocationSize = 108; break;
    case LIMB:
    case OCCULTATION: shape.geolocationSize = 112; break;
    case MONITORING: shape.geolocationSize = 20; break;
    default: throw std::invalid_argument("pattern records need an MDS type of 1 to 4");
  }
  if (!shape.monitoring) {
    shape.pmdReadouts = 2u * state.longestIntegrationTime;
    for (std::uint16_t time : state.integrationTimes) {
      if (time == 0) throw std::invalid_argument("pattern records need integration times above 0");
      // Integer division decides how many records each time adds: times 16, 4 and 1 with a longest
      // of 16 give 1 + 4 + 16 = 21. A time above the longest adds none, so 8, 4 and 2 with a
      // longest of 4 give 0 + 1 + 2 = 3.
      shape.polarisationRecords += state.longestIntegrationTime / time;
    }
  }
  return shape;
}

// Carries from microseconds to seconds to days. 25689 s and 250000 us plus 1000000 us gives a
// total of 1250000, hence 25690 s and again 250000 us. The sums are 64 bits wide so that long
// offsets do not wrap.
MjdTime later(const MjdTime& time, std::uint64_t microseconds) {
  const std::uint64_t total = time.microseconds + microseconds;
  const std::uint64_t seconds = time.seconds + total / 1000000;
  return MjdTime{static_cast<std::int32_t>(time.days + static_cast<std::int64_t>(seconds / 86400)),
                 static_cast<std::uint32_t>(seconds % 86400), static_cast<std::uint32_t>(total % 1000000)};
}

void coordinate(BigEndianWriter& w, std::int32_t latitude, std::int32_t longitude) {
  w.i32(latitude);
  w.i32(longitude);
}

// Writes 14 singles, 56 bytes. Each group starts at its base plus g and rises by 0.25, so g = 2
// gives 12, 12.25, 12.5, then 22 and so on.
void scanPart(BigEndianWriter& w, std::uint32_t g) {
  for (float base : {10.0f, 20.0f, 30.0f, 40.0f}) {
    for (int i = 0; i < 3; ++i) w.f32(base + static_cast<float>(g) + 0.25f * static_cast<float>(i));
  }
  w.f32(800.0f + static_cast<float>(g));
  w.f32(6371.0f + static_cast<float>(g));
}

// g counts readouts through all records of a state, so values go on rising from one record to the
// next instead of starting again.
void patternGeolocation(BigEndianWriter& w, const State& state, std::uint32_t g) {
  // The remainder is made signed before 40 is taken off; in unsigned arithmetic the first 40
  // readouts would wrap. The latitude runs from -40 to 39 degrees and then repeats, while the
  // longitude falls by 0.001 degree per readout from -5.
  const std::int32_t latitude = (static_cast<std::int32_t>(g % 80) - 40) * MICRODEGREES;
  const std::int32_t longitude = -5 * MICRODEGREES - 1000 * static_cast<std::int32_t>(g);
  const float gf = static_cast<float>(g);
  if (state.mdsType == MONITORING) {
    w.f32(0.5f * gf);
    w.f32(-0.25f * gf);
    w.f32(10.0f + gf);
    coordinate(w, latitude, longitude);
    return;
  }
  w.f32(0.5f * gf);
  if (state.mdsType == NADIR) {
    scanPart(w, g);
    coordinate(w, latitude, longitude);
    // After the first point come four points one degree away in both directions, then one half a
    // degree up in both. No two of the six are equal, so a reader that mixes them up gets a wrong
    // number.
    coordinate(w, latitude - MICRODEGREES, longitude - MICRODEGREES);
    coordinate(w, latitude + MICRODEGREES, longitude - MICRODEGREES);
    coordinate(w, latitude - MICRODEGREES, longitude + MICRODEGREES);
    coordinate(w, latitude + MICRODEGREES, longitude + MICRODEGREES);
    coordinate(w, latitude + MICRODEGREES / 2, longitude + MICRODEGREES / 2);
    return;
  }
  w.f32(-0.25f * gf);
  scanPart(w, g);
  coordinate(w, latitude, longitude);
  coordinate(w, latitude - 2 * MICRODEGREES, longitude);
  coordinate(w, latitude, longitude);
  coordinate(w, latitude + 2 * MICRODEGREES, longitude);
  w.f32(100.0f + gf);
  w.f32(200.0f + gf);
  w.f32(300.0f + gf);
  w.f32(7.5f + gf);
}

// The second and fourth groups do not depend on v and repeat in every record; the others move with
// it. The fractions 0.125, 0.25, 0.5 and 0.75 are exact in binary and tell the groups of 12 apart.
void polarisationRecord(BigEndianWriter& w, std::uint32_t v) {
  const float base = static_cast<float>(v);
  for (int i = 0; i < 12; ++i) w.f32(base + static_cast<float>(i) + 0.125f);
  for (int i = 0; i < 12; ++i) w.f32(static_cast<float>(i) + 0.5f);
  for (int i = 0; i < 12; ++i) w.f32(base + static_cast<float>(i) + 0.25f);
  for (int i = 0; i < 12; ++i) w.f32(static_cast<float>(i) + 0.75f);
  for (int i = 0; i < 13; ++i) w.f32(300.0f + base + static_cast<float>(i));
  for (int i = 1; i <= 3; ++i) w.f32(base + static_cast<float>(i));
}

// Each pixel value encodes its indices: record d, cluster c, readout r and pixel i.
void clusterReadout(BigEndianWriter& w, const Cluster& cluster, std::uint32_t c, std::uint32_t r, std::uint32_t d) {
  for (std::uint32_t i = 0; i < cluster.length; ++i) {
    // Example with d = 1, c = 2, r = 3, i = 4: 4096 + 512 + 48 + 4 = 4660, or 0x1234. The 24-bit
    // signal adds 3 x 65536 and becomes 0x031234. The masks keep both within the width that is
    // written.
    const std::uint32_t signal16 = (4096 * d + 256 * c + 16 * r + i) & 0xFFFF;
    const std::uint32_t signal24 = (signal16 + 65536 * (c + 1)) & 0xFFFFFF;
    // Runs from -1 to -100 and repeats, so it stays in the range of a signed byte and shows
    // whether a reader handles the sign.
    const std::int8_t memoryEffect = static_cast<std::int8_t>(-1 - static_cast<int>(i % 100));
    const std::uint8_t straylight = static_cast<std::uint8_t>((3 * c + r + i) & 0xFF);
    switch (cluster.dataType) {
      case 1:
        w.i8(memoryEffect);
        w.u16(static_cast<std::uint16_t>(signal16));
        w.u8(straylight);
        break;
      case 2:
        w.i8(memoryEffect);
        w.u24(signal24);
        w.u8(straylight);
        break;
      // Types 3 and 4 have no memory effect and begin with the straylight byte, whereas types 1
      // and 2 end with it.
      case 3:
        w.u8(straylight);
        w.u16(static_cast<std::uint16_t>(signal16));
        break;
      default:  // 4; bytesPerPixel refused the others
        w.u8(straylight);
        w.u24(signal24);
        break;
    }
  }
}

void put(std::ostream& out, const Bytes& bytes) {
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Writes in blocks of 64 KiB from one static buffer, so large empty records need no memory of
// their own size. A count of 0 writes nothing.
void putZeros(std::ostream& out, std::uint64_t count) {
  static const char block[65536] = {};
  while (count > 0) {
    std::uint64_t n = count < sizeof block ? count : sizeof block;
    out.write(block, static_cast<std::streamsize>(n));
    count -= n;
  }
}

// Must write exactly the bytes layoutOf counted for the data set, because the position in the
// stream is never compared with the offset in the descriptor.
void writeData(std::ostream& out, const ProductDescription& description, const DataSet& dataSet) {
  Bytes record;
  switch (dataSet.content) {
    case Content::STATES:
      for (const State& state : description.states) {
        record.clear();
        writeStatesRecord(record, state);
        put(out, record);
      }
      break;
    case Content::GEOLOCATION:
      for (const State& state : description.states) {
        record.clear();
        writeGeolocationRecord(record, state);
        put(out, record);
      }
      break;
    case Content::MEASUREMENTS:
      for (const State& state : description.states) {
        // The same condition as in layoutOf. State order within the data set is the order of the
        // description.
        if (state.mdsType != dataSet.mdsType || !recordsInFile(state)) continue;
        if (state.patternRecords) {
          // Records are made one at a time, so memory holds a single record and not all of the
          // state's.
          for (std::uint32_t d = 0; d < state.numDsr; ++d) put(out, patternRecord(state, d));
        } else if (state.mdsRecords.empty()) {
          // A state without bytes of its own still takes its full numDsr x dsrLength, filled with
          // zeros, so later offsets remain right.
          putZeros(out, recordBytes(state));
        } else {
          put(out, state.mdsRecords);
        }
      }
      break;
    case Content::RECORDS:
      put(out, dataSet.records);
      break;
    case Content::REFERENCE:
    // Both have size 0 in the layout, so nothing may be written for them.
    case Content::SPARE:
      break;
  }
}

void writeAll(std::ostream& out, const ProductDescription& description) {
  // The layout comes first because the main header needs the total size and the descriptors need
  // their offsets. It also refuses inconsistent states before a byte goes out.
  Layout layout = layoutOf(description);
  std::uint32_t numDsd = static_cast<std::uint32_t>(description.dataSets.size());
  std::uint32_t numDataSets = 0;
  for (const DataSet& dataSet : description.dataSets) {
    // References count as data sets but spares do not: the standard list has 8 descriptors and 7
    // data sets. The size given for the second header covers all descriptors, spares included.
    if (dataSet.content != Content::SPARE) ++numDataSets;
  }
  Bytes header;
  writeMph(header, description.mph, layout, static_cast<std::uint32_t>(Layout::SPH_SIZE + numDsd * Layout::DSD_SIZE),
           numDsd, numDataSets);
  writeSph(header, description.sph, description.states);
  for (std::size_t i = 0; i < description.dataSets.size(); ++i) {
    writeDescriptor(header, description.dataSets[i], layout.dataSets[i]);
  }
  // Compares the text really written with the constants behind all offsets. Without it, one
  // changed header line would silently move every data set.
  if (header.size() != layout.descriptorsOffset + numDsd * Layout::DSD_SIZE) {
    throw std::logic_error("header region of unexpected size");
  }
  put(out, header);
  for (const DataSet& dataSet : description.dataSets) writeData(out, description, dataSet);
  // Stream writes only set a state flag by default, so one test after all of them is enough to
  // notice an earlier failure.
  if (!out) throw std::runtime_error("writing the sample product failed");
}

// The calibration data sets (see the header for their values).
constexpr std::uint32_t CHANNELS = 8;
// One array over 8 channels takes 8 x 1024 x 4 = 32768 bytes, and most sizes below build on that.
// LEAKAGE_CONSTANT is 5 arrays and 28 singles, 163840 + 112; PPG_ETALON is 4 arrays and 8192
// single bytes.
constexpr std::uint32_t PIXELS = 1024;
constexpr std::uint32_t SUMMARY_QUALITY_SIZE = 182;
constexpr std::uint32_t INSTRUMENT_PARAMS_SIZE = 382;
constexpr std::uint32_t LEAKAGE_CONSTANT_SIZE = 163952;
constexpr std::uint32_t LEAKAGE_VARIABLE_SIZE = 90228;
constexpr std::uint32_t PPG_ETALON_SIZE = 139264;
constexpr std::uint32_t SPECTRAL_BASE_SIZE = 32768;
constexpr std::uint32_t SPECTRAL_CALIBRATION_SIZE = 372;
constexpr std::uint32_t SUN_REFERENCE_SIZE = 163942;
constexpr std::uint32_t POL_SENS_NADIR_SIZE = 65540;
constexpr std::uint32_t POL_SENS_LIMB_SIZE = 65544;
constexpr std::uint32_t RAD_SENS_NADIR_SIZE = 32772;
constexpr std::uint32_t RAD_SENS_LIMB_SIZE = 32776;
constexpr std::uint32_t ERRORS_ON_KEY_DATA_SIZE = 294912;
constexpr std::uint32_t SLIT_FUNCTION_SIZE = 11;

// First wavelength and wavelength step of each channel, in nm.
constexpr double CHANNEL_START[CHANNELS] = {240, 304, 400, 592, 784, 976, 1936, 2240};
// Steps are multiples of small powers of two, so that every wavelength passes the exactness test.
// The first five channels end where the next begins: 240 + 1024 / 16 = 304.
constexpr double CHANNEL_STEP[CHANNELS] = {1.0 / 16, 3.0 / 32, 3.0 / 16, 3.0 / 16,
                                           3.0 / 16, 3.0 / 4,  1.0 / 8,  1.0 / 16};

// [base; perChannel; perPixel] over channels x 1024 pixels, channel-major.
void linearArray(BigEndianWriter& w, double base, double perChannel, double perPixel,
                 std::uint32_t channels = CHANNELS) {
  // Channel is the outer loop, so value [c][p] is number 1024 x c + p of the array. With base 100,
  // 10 per channel and 1/1024 per pixel, channel 7 pixel 1023 is 170.9990234375. Fewer channels
  // may be asked for, starting from the first.
  for (std::uint32_t c = 0; c < channels; ++c) {
    for (std::uint32_t p = 0; p < PIXELS; ++p) w.exact(base + perChannel * c + perPixel * p);
  }
}

void singles(BigEndianWriter& w, std::uint32_t count, double base, double step) {
  for (std::uint32_t k = 0; k < count; ++k) w.exact(base + step * k);
}

// Every record of a data set has its size: a slip in a writer shows here, not in a reader's test.
void checkSize(const Bytes& records, std::uint64_t expected, const char* name) {
  if (records.size() != expected) {
    throw std::logic_error(std::string(name) + " of " + std::to_string(records.size()) + " bytes, expected " +
                           std::to_string(expected));
  }
}

DataSet recordsDataSet(const std::string& name, char kind, Bytes records, std::uint32_t numDsr,
                       std::uint32_t dsrSize) {
  // The size is checked before the bytes are moved away, and against the same count and record
  // size that go into the descriptor.
  checkSize(records, static_cast<std::uint64_t>(numDsr) * dsrSize, name.c_str());
  return DataSet{name, kind, Content::RECORDS, 0, "", std::move(records), numDsr, static_cast<std::int32_t>(dsrSize)};
}

DataSet summaryQuality() {
  Bytes out;
  BigEndianWriter w(out);
  // Must grow with the states of measurementProduct, since calibratedProduct puts both into one
  // product and the start times are formed by the same expression.
  const std::uint32_t records = 8;  // one per state of measurementProduct
  for (std::uint32_t k = 0; k < records; ++k) {
    w.mjd(MjdTime{1525, 25689 + 60 * k, 250000});  // start of state k of measurementProduct
    w.u8(0);
    // Record 2 holds 200.5 to 207.5 here and -200.25 to -207.25 in the next group, so the sign
    // tells the groups apart and the hundreds give the record.
    singles(w, CHANNELS, 100.0 * k + 0.5, 1);
    singles(w, CHANNELS, -100.0 * k - 0.25, -1);
    w.u16(static_cast<std::uint16_t>(1000 + k));
    singles(w, 15, k, 0.25);
    w.chars("GFB");
    for (std::uint32_t i = 0; i < 15; ++i) w.u16(static_cast<std::uint16_t>(10 * k + i));
    w.zeros(10);
  }
  return recordsDataSet("SUMMARY_QUALITY", 'A', std::move(out), records, SUMMARY_QUALITY_SIZE);
}

// The order of the calls is the layout of the record. Only the total of 382 bytes is checked, so
// two fields of equal size that change places pass unnoticed here.
DataSet instrumentParams() {
  Bytes out;
  BigEndianWriter w(out);
  w.u8(1);
  w.u8(2);
  singles(w, 13, 0.5, 1);
  singles(w, 2, 0.25, 0.5);
  w.u8(3);
  w.u8(4);
  w.chars("ALL LIMBNONE");
  w.chars("NONENONENONENONENONELIMBLIMBALL ");
  w.chars("MODAMODB");
  for (int k = 0; k < 7; ++k) w.chars("MB0" + std::to_string(k));
  singles(w, CHANNELS, 2, 1);
  w.exact(1.0 / 256);
  w.exact(1.0 / 128);
  w.u8(5);
  singles(w, 13, -0.25, -1);
  // All four bytes of this pair differ, so swapped bytes or swapped words show. The second value
  // also exceeds the signed 16-bit range.
  w.u16(0x1234);
  w.u16(0xFEDC);
  w.exact(12.5);
  w.exact(40);
  // Only positions 3 and 11 are set, which makes a shift by one place visible; the channel flags
  // below set just the last one.
  for (int k = 0; k < 12; ++k) w.flag(k == 3 || k == 11);
  for (std::uint16_t k = 0; k < 8; ++k) w.u16(static_cast<std::uint16_t>(1000 + k));
  w.u16(65535);
  w.flag(true);
  for (std::uint32_t c = 0; c < CHANNELS; ++c) w.flag(c == 7);
  w.exact(359.5);
  w.exact(360.25);
  for (int c = 0; c < 8; ++c) w.chars("CODE" + std::to_string(c));
  for (int c = 0; c < 8; ++c) w.chars("C" + std::to_string(c) + " ");
  for (int k = 0; k < 7; ++k) w.flag(k % 2 == 0);
  for (int k = 0; k < 7; ++k) w.flag(k % 2 == 1);
  for (std::uint8_t index : {0, 0, 0, 0, 0, 1, 1, 2}) w.u8(index);
  return recordsDataSet("INSTRUMENT_PARAMS", 'G', std::move(out), 1, INSTRUMENT_PARAMS_SIZE);
}

// Gives each array its own base and slope so that no two agree as a whole. The two runs of 14
// singles differ only in sign.
DataSet leakageConstant() {
  Bytes out;
  BigEndianWriter w(out);
  linearArray(w, 100, 10, 1.0 / 1024);
  linearArray(w, 1, 1.0 / 8, 1.0 / 8192);
  linearArray(w, 10, 1, 1.0 / 2048);
  linearArray(w, 0.5, 1.0 / 16, 1.0 / 16384);
  singles(w, 14, 0, 0.25);
  singles(w, 14, 0, -0.25);
  linearArray(w, 2, 0.25, 1.0 / 4096);
  return recordsDataSet("LEAKAGE_CONSTANT", 'G', std::move(out), 1, LEAKAGE_CONSTANT_SIZE);
}

DataSet leakageVariable() {
  Bytes out;
  BigEndianWriter w(out);
  const double phases[] = {0.125, 0.375, 0.75};
  for (std::uint32_t r = 0; r < 3; ++r) {
    w.exact(phases[r]);
    singles(w, 10, r, 1.0 / 16);
    // The last argument limits this array and the next to the first three channels, 12288 bytes
    // each instead of 32768.
    linearArray(w, 1.0 + r, 0.25, 1.0 / 4096, 3);
    linearArray(w, (1.0 + r) / 8, 1.0 / 16, 1.0 / 65536, 3);
    linearArray(w, 0.5 + r, 1.0 / 8, 1.0 / 8192);
    linearArray(w, (1.0 + r) / 16, 1.0 / 32, 1.0 / 131072);
    singles(w, 7, r, 1.0 / 8);
    // The factor -1.0 makes the negation happen in double; negating the unsigned r would wrap. For
    // r = 0 the first value is negative zero, which equals 0 but has the sign bit set in its
    // bytes.
    singles(w, 7, -1.0 * r, -1.0 / 8);
    singles(w, 2, r, 0.5);
    singles(w, 2, -1.0 * r, -0.5);
  }
  return recordsDataSet("LEAKAGE_VARIABLE", 'G', std::move(out), 3, LEAKAGE_VARIABLE_SIZE);
}

DataSet ppgEtalon() {
  Bytes out;
  BigEndianWriter w(out);
  linearArray(w, 0.96875, 1.0 / 256, 1.0 / 16384);
  linearArray(w, 1, -1.0 / 512, 1.0 / 65536);
  linearArray(w, 0, 1, 1.0 / 1024);
  linearArray(w, 0, -1, -1.0 / 1024);
  // The last part of the record is one byte per pixel, not a single. Pixels 99, 199 up to 999 are
  // set, ten in each channel.
  for (std::uint32_t c = 0; c < CHANNELS; ++c) {
    for (std::uint32_t p = 0; p < PIXELS; ++p) w.u8(p % 100 == 99 ? 1 : 0);
  }
  return recordsDataSet("PPG_ETALON", 'G', std::move(out), 1, PPG_ETALON_SIZE);
}

DataSet spectralBase() {
  Bytes out;
  BigEndianWriter w(out);
  linearArray(w, 0, 1.0 / 16, 1.0 / 65536);
  return recordsDataSet("SPECTRAL_BASE", 'G', std::move(out), 1, SPECTRAL_BASE_SIZE);
}

DataSet spectralCalibration() {
  Bytes out;
  BigEndianWriter w(out);
  const double phases[] = {0.125, 0.5, 0.875};
  for (std::uint32_t r = 0; r < 3; ++r) {
    w.exact(phases[r]);
    for (std::uint32_t c = 0; c < CHANNELS; ++c) {
      // Written as doubles and therefore not subject to the exactness test. Each record moves the
      // first coefficient by 1/32: channel 0 has 240, 240.03125 and 240.0625.
      for (double coefficient : {CHANNEL_START[c] + r / 32.0, CHANNEL_STEP[c], -1.0 / 4194304, 0.0, 0.0}) {
        w.f64(coefficient);
      }
    }
    for (std::uint32_t c = 0; c < CHANNELS; ++c) w.u16(static_cast<std::uint16_t>(100 * r + c));
    singles(w, CHANNELS, 1.0 / 64, 1.0 / 64);
  }
  return recordsDataSet("SPECTRAL_CALIBRATION", 'G', std::move(out), 3, SPECTRAL_CALIBRATION_SIZE);
}

DataSet sunReference() {
  Bytes out;
  BigEndianWriter w(out);
  const char* const ids[] = {"D0", "D2", "S0"};
  for (std::uint32_t s = 0; s < 3; ++s) {
    // Each identifier is two characters without a terminator, so the singles that follow are not
    // aligned to four bytes. The record is 2 + 5 x 32768 + 100 = 163942 bytes.
    w.chars(ids[s]);
    for (std::uint32_t c = 0; c < CHANNELS; ++c) {
      // Spelled out instead of using linearArray because start and step come from tables and do
      // not grow evenly with the channel. Each record is shifted by 1/8.
      for (std::uint32_t p = 0; p < PIXELS; ++p) w.exact(CHANNEL_START[c] + CHANNEL_STEP[c] * p + s / 8.0);
    }
    linearArray(w, 1000.0 + 500 * s, 1000, 0.25);
    linearArray(w, 1.0 / 128, 1.0 / 1024, 0);
    linearArray(w, 1.0 / 64, 1.0 / 512, 0);
    linearArray(w, 1, -1.0 / 256, 1.0 / 131072);
    singles(w, 3, 1.5 + s, 1);
    singles(w, 7, 1000.0 + 10 * s, 100);
    singles(w, 7, 0, 1.0 / 8);
    singles(w, 7, 0.5, 1.0 / 16);
    w.exact(4.5 + s);
  }
  return recordsDataSet("SUN_REFERENCE", 'G', std::move(out), 3, SUN_REFERENCE_SIZE);
}

struct MirrorAngles {
  double esm;
  double asmAngle;  // not written in nadir records
};

// Polarisation records: mu2 [m + e/256 + a/512; 1/32; 1/65536] and mu3 = -mu2 / 2.
DataSet polarisationSensitivity(const std::string& name, bool limb, double m, const std::vector<MirrorAngles>& angles) {
  Bytes out;
  BigEndianWriter w(out);
  for (const MirrorAngles& a : angles) {
    w.exact(a.esm);
    if (limb) w.exact(a.asmAngle);
    // For the first limb record, m = 0.375 with angles 10 and 5, the base is 0.375 + 10/256 +
    // 5/512 = 0.423828125. Nadir leaves the second angle out of both the value and the bytes,
    // which makes its records 4 bytes shorter.
    const double base = m + a.esm / 256 + (limb ? a.asmAngle / 512 : 0.0);
    linearArray(w, base, 1.0 / 32, 1.0 / 65536);
    linearArray(w, -base / 2, -1.0 / 64, -1.0 / 131072);
  }
  const std::uint32_t size = limb ? POL_SENS_LIMB_SIZE : POL_SENS_NADIR_SIZE;
  return recordsDataSet(name, 'G', std::move(out), static_cast<std::uint32_t>(angles.size()), size);
}

// Radiance records: sensitivity [n + e/64 + a/128; 1/4; 1/4096].
DataSet radianceSensitivity(const std::string& name, bool limb, double n, const std::vector<MirrorAngles>& angles) {
  Bytes out;
  BigEndianWriter w(out);
  for (const MirrorAngles& a : angles) {
    w.exact(a.esm);
    if (limb) w.exact(a.asmAngle);
    // Example for limb with n = 3 and angles 5 and 3: 3 + 5/64 + 3/128 = 3.1015625 at channel 0,
    // pixel 0.
    linearArray(w, n + a.esm / 64 + (limb ? a.asmAngle / 128 : 0.0), 0.25, 1.0 / 4096);
  }
  const std::uint32_t size = limb ? RAD_SENS_LIMB_SIZE : RAD_SENS_NADIR_SIZE;
  return recordsDataSet(name, 'G', std::move(out), static_cast<std::uint32_t>(angles.size()), size);
}

DataSet errorsOnKeyData() {
  Bytes out;
  BigEndianWriter w(out);
  // Nine arrays follow one another, with bases of 1/64 to 9/64. The pixel step of 1/1048576 is
  // still exact because all values stay below 1/4.
  for (int k = 0; k < 9; ++k) linearArray(w, (k + 1) / 64.0, 1.0 / 512, 1.0 / 1048576);
  return recordsDataSet("ERRORS_ON_KEY_DATA", 'G', std::move(out), 1, ERRORS_ON_KEY_DATA_SIZE);
}

struct SlitFunction {
  std::uint16_t position;
  std::uint8_t type;
  double first;
  double second;
};

DataSet slitFunctions(const std::string& name, const std::vector<SlitFunction>& records) {
  Bytes out;
  BigEndianWriter w(out);
  // Each record is packed into 2 + 1 + 4 + 4 = 11 bytes, so the singles start at odd offsets
  // within the first record.
  for (const SlitFunction& r : records) {
    w.u16(r.position);
    w.u8(r.type);
    w.exact(r.first);
    w.exact(r.second);
  }
  return recordsDataSet(name, 'G', std::move(out), static_cast<std::uint32_t>(records.size()), SLIT_FUNCTION_SIZE);
}

}  // namespace

// Returns the first place with that name, as a reference that lives no longer than the Layout. An
// unknown name throws, so a misspelt one cannot pass for offset 0.
const DataSetPlace& Layout::dataSet(const std::string& name) const {
  for (const DataSetPlace& place : dataSets) {
    if (place.name == name) return place;
  }
  throw std::out_of_range("no data set " + name);
}

// k is the position in description.states and must be below their number; it is not checked here.
// The same holds for geolocationRecord.
std::uint64_t Layout::stateRecord(std::size_t k) const { return dataSet("STATES").offset + k * STATES_RECORD_SIZE; }

std::uint64_t Layout::geolocationRecord(std::size_t k) const {
  return dataSet("GEOLOCATION").offset + k * GEOLOCATION_RECORD_SIZE;
}

// k is checked, and a state whose records are absent throws. d is not checked and must be below
// the state's numDsr; all records of one state have the same length, so multiplication finds it.
std::uint64_t Layout::measurementRecord(std::size_t k, std::uint32_t d) const {
  const StateRecordsPlace& place = stateRecords.at(k);
  if (!place.inFile) throw std::out_of_range("the records of state " + std::to_string(k) + " are not in the file");
  return place.offset + static_cast<std::uint64_t>(d) * place.dsrLength;
}

// For state 4 of measurementProduct: head 25, two readouts x (1 + 2 clusters) = 6, geolocation and
// unused bytes 2 x 180 = 360, view flags 2, PMD 224, three polarisation records 768, pixels 24 +
// 16, together 1425. A monitoring record leaves out view flags, PMD and polarisation.
std::uint32_t patternRecordLength(const State& state) {
  const PatternShape shape = shapeOf(state);
  const std::uint64_t readouts = shape.readouts;
  std::uint64_t length =
      RECORD_HEAD_SIZE + readouts * (1 + shape.clusters) + readouts * (shape.geolocationSize + UNUSED_BYTES_PER_READOUT);
  if (!shape.monitoring) {
    length += shape.readouts;  // view flags
    length += 7 * 4 * static_cast<std::uint64_t>(shape.pmdReadouts);
    length += POLARISATION_RECORD_SIZE * static_cast<std::uint64_t>(shape.polarisationRecords);
  }
  for (const Cluster& c : state.clusters) {
    length += static_cast<std::uint64_t>(c.readoutsPerDsr) * c.length * bytesPerPixel(c.dataType);
  }
  // Summed in 64 bits and tested before narrowing, because the length is stored in a 32-bit field
  // of the record and of the state.
  if (length > 0xFFFFFFFFu) throw std::invalid_argument("pattern record longer than 4294967295 bytes");
  return static_cast<std::uint32_t>(length);
}

// Writes the parts in the order patternRecordLength adds them. dsrLength must already be set,
// since it is written into the head of the record and checked at the end.
Bytes patternRecord(const State& state, std::uint32_t d) {
  const PatternShape shape = shapeOf(state);
  Bytes out;
  out.reserve(state.dsrLength);
  BigEndianWriter w(out);
  // Integration times count sixteenths of a second, 62500 us each. With a longest time of 16,
  // record 1 starts exactly one second after record 0.
  w.mjd(later(state.startTime, static_cast<std::uint64_t>(d) * state.longestIntegrationTime * 62500));
  w.u32(state.dsrLength);
  w.u8(0);
  for (std::uint32_t c = 0; c < 8; ++c) w.u8(static_cast<std::uint8_t>((8 * d + c + 1) & 0xFF));
  // Makes the readout numbers continue across records: with two readouts per record, record 1
  // starts at 2 and the bytes written next are 3 and 4. All these bytes wrap at 256.
  const std::uint32_t first = d * shape.readouts;
  for (std::uint32_t k = 0; k < shape.readouts; ++k) w.u8(static_cast<std::uint8_t>((first + k + 1) & 0xFF));
  for (std::uint32_t k = 0; k < shape.readouts; ++k) {
    for (std::uint32_t c = 0; c < shape.clusters; ++c) {
      w.u8(static_cast<std::uint8_t>((first + k + 10 * c + 100) & 0xFF));
    }
  }
  if (!shape.monitoring) {
    for (std::uint32_t k = 0; k < shape.readouts; ++k) w.u8(static_cast<std::uint8_t>((first + k + 50) & 0xFF));
  }
  for (std::uint32_t k = 0; k < shape.readouts; ++k) patternGeolocation(w, state, first + k);
  out.insert(out.end(), UNUSED_BYTES_PER_READOUT * shape.readouts, 0xA5);
  if (!shape.monitoring) {
    for (std::uint32_t i = 0; i < shape.pmdReadouts; ++i) {
      for (std::uint32_t j = 0; j < 7; ++j) {
        // Example with 8 PMD readouts per record: the first of record 1 has index 8 and holds 80.5
        // to 86.5.
        w.f32(static_cast<float>(10 * (shape.pmdReadouts * d + i) + j) + 0.5f);
      }
    }
    // n runs on over all integration times. Times 4 and 2 with a longest of 4 give records with v
    // = 0, 10 and 20, and 1000 more in the next measurement record.
    std::uint32_t n = 0;
    for (std::uint16_t time : state.integrationTimes) {
      for (std::uint32_t r = 0; r < state.longestIntegrationTime / time; ++r, ++n) {
        polarisationRecord(w, 1000 * d + 10 * n);
      }
    }
  }
  for (std::uint32_t c = 0; c < shape.clusters; ++c) {
    const Cluster& cluster = state.clusters[c];
    // Each cluster writes its own number of readouts, which may be less than the record's maximum.
    // All readouts of one cluster come before the next cluster.
    for (std::uint32_t r = 0; r < cluster.readoutsPerDsr; ++r) clusterReadout(w, cluster, c, r, d);
  }
  // The first test finds a writer and a length formula that have drifted apart, the second a state
  // whose dsrLength was never set or is out of date.
  if (out.size() != patternRecordLength(state) || out.size() != state.dsrLength) {
    throw std::invalid_argument("a state with pattern records needs dsrLength = patternRecordLength");
  }
  return out;
}

// Call this last: the length depends on clusters, integration times and MDS type, and layoutOf
// refuses the state if any later change alters the length.
void withPatternRecords(State& state) {
  state.patternRecords = true;
  state.dsrLength = patternRecordLength(state);
}

// Walks through the data sets in file order with a running position, and is the only place where
// offsets are decided. Its checks are the ones a description has to pass before it is written.
Layout layoutOf(const ProductDescription& description) {
  Layout layout;
  layout.descriptorsOffset = Layout::MPH_SIZE + Layout::SPH_SIZE;
  std::uint64_t position = layout.descriptorsOffset + description.dataSets.size() * Layout::DSD_SIZE;
  const std::vector<State>& states = description.states;
  layout.stateRecords.assign(states.size(), StateRecordsPlace{false, 0, 0});
  for (std::size_t i = 0; i < description.dataSets.size(); ++i) {
    const DataSet& dataSet = description.dataSets[i];
    DataSetPlace place{dataSet.name, layout.descriptorsOffset + i * Layout::DSD_SIZE, position, 0, 0, 0};
    switch (dataSet.content) {
      case Content::STATES:
        place.numDsr = static_cast<std::uint32_t>(states.size());
        place.dsrSize = static_cast<std::int32_t>(Layout::STATES_RECORD_SIZE);
        place.size = states.size() * Layout::STATES_RECORD_SIZE;
        break;
      case Content::GEOLOCATION:
        place.numDsr = static_cast<std::uint32_t>(states.size());
        place.dsrSize = static_cast<std::int32_t>(Layout::GEOLOCATION_RECORD_SIZE);
        place.size = states.size() * Layout::GEOLOCATION_RECORD_SIZE;
        break;
      case Content::MEASUREMENTS:
        // States differ in record length, so there is no common size to give; -1 says so.
        place.dsrSize = -1;
        for (std::size_t k = 0; k < states.size(); ++k) {
          const State& state = states[k];
          if (state.mdsType != dataSet.mdsType || !recordsInFile(state)) continue;
          // An empty mdsRecords is allowed and means zeros. Bytes that are given must fill the
          // state exactly, or the states after it would start at the wrong place.
          if (!state.mdsRecords.empty() && state.mdsRecords.size() != recordBytes(state)) {
            throw std::invalid_argument("measurement records of a state must hold numDsr x dsrLength bytes");
          }
          if (state.patternRecords && (!state.mdsRecords.empty() || state.dsrLength != patternRecordLength(state))) {
            throw std::invalid_argument("a state with pattern records needs dsrLength = patternRecordLength");
          }
          // The first measurement data set of the state's type holds its records.
          if (!layout.stateRecords[k].inFile) {
            // Taken before place.size grows, so it is the start of this state. In
            // sevenStateProduct the nadir records of state 0 take 3 x 1000 bytes, so state 2
            // starts 3000 into the data set.
            layout.stateRecords[k] = StateRecordsPlace{true, position + place.size, state.dsrLength};
          }
          place.numDsr += state.numDsr;
          place.size += recordBytes(state);
        }
        break;
      case Content::RECORDS:
        place.numDsr = dataSet.numDsr;
        place.dsrSize = dataSet.dsrSize;
        place.size = dataSet.records.size();
        break;
      case Content::REFERENCE:
      case Content::SPARE:
        // Nothing in the file belongs to these descriptors, so the offset is 0 and the running
        // position does not move.
        place.offset = 0;
        break;
    }
    position += place.size;
    layout.dataSets.push_back(place);
  }
  layout.totalSize = position;
  return layout;
}

// Gives the same bytes as writeProduct, since both go through writeAll. The whole product is held
// twice while it is copied out of the stream.
Bytes buildProduct(const ProductDescription& description) {
  std::ostringstream out(std::ios::binary);
  writeAll(out, description);
  const std::string text = out.str();
  return Bytes(text.begin(), text.end());
}

void writeProduct(const ProductDescription& description, const std::string& path) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot create " + path);
  writeAll(out, description);
  // Closing flushes the last buffered bytes, so a full disk may show only here; the test has to
  // follow the close. The file is opened before the description is checked, so a refused
  // description leaves an empty file.
  out.close();
  if (!out) throw std::runtime_error("writing " + path + " failed");
}

// An open that fails needs no test of its own: the stream stays in a failed state, the write does
// nothing and the test after the close throws.
void writeBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  put(out, bytes);
  out.close();
  if (!out) throw std::runtime_error("writing " + path + " failed");
}

// The order here is the order in the file. calibratedProduct counts on STATES and GEOLOCATION
// being the first two, and stageTwoProduct looks for NADIR.
std::vector<DataSet> standardDataSets() {
  const std::string blanks;
  return {
      {"STATES", 'A', Content::STATES, 0, blanks, {}, 0, 0},
      {"GEOLOCATION", 'A', Content::GEOLOCATION, 0, blanks, {}, 0, 0},
      {"NADIR", 'M', Content::MEASUREMENTS, NADIR, blanks, {}, 0, 0},
      {"LIMB", 'M', Content::MEASUREMENTS, LIMB, blanks, {}, 0, 0},
      {"OCCULTATION", 'M', Content::MEASUREMENTS, OCCULTATION, blanks, {}, 0, 0},
      {"MONITORING", 'M', Content::MEASUREMENTS, MONITORING, blanks, {}, 0, 0},
      {"LEVEL_0_PRODUCT", 'R', Content::REFERENCE, 0, "OMY_0_SAMPLE_LEVEL0_PRODUCT", {}, 0, 0},
      {"", ' ', Content::SPARE, 0, blanks, {}, 0, 0},
  };
}

// The base of the other products. Its measurement records have freely chosen lengths and hold
// zeros; measurementProduct replaces the states with ones whose records carry values.
ProductDescription sevenStateProduct() {
  ProductDescription d;
  MainHeader& m = d.mph;
  m.productName = "OMY_1B_SAMPLE_PRODUCT";
  m.procStage = 'N';
  m.refDoc = "PEL-SAMPLE-0001 ISSUE 1";
  m.acqStation = "SAMPLE STATION";
  m.procCenter = "PELV";
  m.procTime = "06-MAR-2004 10:00:00.000000";
  m.softwareVersion = "OMYR/8.01";
  m.sensingStart = "05-MAR-2004 07:08:09.250000";
  m.sensingStop = "05-MAR-2004 07:16:09.250000";
  m.phase = '2';
  m.cycle = 24;
  m.relOrbit = 318;
  m.absOrbit = 10563;
  m.stateVectorTime = "05-MAR-2004 07:00:00.000000";
  m.deltaUT1 = 0.281903;
  m.xPos = -1234567.125;
  m.yPos = 6543210.5;
  m.zPos = 10.25;
  m.xVel = 1234.5;
  m.yVel = -7000.125;
  m.zVel = 0.5;
  m.vectorSource = "FP";
  m.utcSbtTime = "05-MAR-2004 06:00:00.000000";
  m.satBinaryTime = 123456789;
  m.clockStep = 3906250;
  m.leapUtc = "01-JAN-2006 00:00:00.000000";
  m.leapSign = 1;
  m.leapErr = '0';
  m.productErr = '0';

  SpecificHeader& s = d.sph;
  s.descriptor = "LEVEL 1B SAMPLE PRODUCT";
  s.striplineContinuity = 0;
  s.slicePosition = 1;
  s.numSlices = 1;
  s.startTime = m.sensingStart;
  s.stopTime = m.sensingStop;
  s.startLat = 45500000;
  s.startLong = 10250000;
  s.stopLat = -12500000;
  s.stopLong = 350000000;
  s.initVersion = 1;
  s.decontaminationFlags = "nnnnnnnn";
  s.keyDataVersion = "07.01";
  s.mFactorVersion = "07.02";
  s.spectralCalCheckSum = "GOOD";
  s.saturatedPixel = "GOOD";
  s.deadPixel = "FAIR";
  s.darkCheckSum = "BAD ";

  // Start times one minute apart from 05-MAR-2004 07:08:09.250000 (1525 days, 25689 s, 250000 us).
  auto at = [](std::uint32_t minute) { return MjdTime{1525, 25689 + 60 * minute, 250000}; };
  // Coordinates are millionths of a degree, latitude first, and the second and fourth corners lie
  // one degree above the first and third.
  auto corners = [](std::int32_t lat) {
    return std::vector<Corner>{{lat, 10000000}, {lat + 1000000, 10000000}, {lat, 12000000}, {lat + 1000000, 12000000}};
  };
  auto state = [&](std::uint32_t minute, std::uint8_t mdsType, std::uint16_t stateId, std::uint16_t category,
                   std::vector<Cluster> clusters, std::vector<std::uint16_t> times,
                   std::vector<std::uint16_t> fractions, std::uint16_t numDsr, std::uint32_t dsrLength) {
    // The empty braces give unset fields such as the flag and the reason code a defined start
    // value, so only the exceptions need setting afterwards.
    State st{};
    st.startTime = at(minute);
    st.orbitPhase = 0.25f + 0.0625f * static_cast<float>(minute);
    st.category = category;
    st.stateId = stateId;
    st.duration = 960;
    // Takes the first entry, so the list of times must begin with the longest, as in 80, 40, 10.
    st.longestIntegrationTime = times.empty() ? 0 : times.front();
    st.clusters = std::move(clusters);
    st.mdsType = mdsType;
    st.reservedWord = 0x0102;
    st.numPmd = 480;
    st.integrationTimes = std::move(times);
    st.polFractions = std::move(fractions);
    st.numDsr = numDsr;
    st.dsrLength = dsrLength;
    // Latitudes rise by two degrees per state, from -6 for state 0 through 0 for state 3 to 6 for
    // state 6.
    std::vector<Corner> c = corners(static_cast<std::int32_t>(minute) * 2000000 - 6000000);
    for (int i = 0; i < 4; ++i) st.corners[i] = c[i];
    return st;
  };
  // id, channel, start pixel, length, exposure time, integration time, co-adding, readouts per record, type
  const std::vector<Cluster> nadirClusters = {
      {1, 1, 0, 5, 0.25f, 80, 1, 1, 2},
      {2, 1, 5, 192, 1.25f, 40, 2, 2, 1},
      {3, 2, 10, 1014, 0.5f, 10, 8, 8, 1},
      {4, 8, 1000, 24, 0.0625f, 10, 8, 8, 3},
  };
  const std::vector<Cluster> limbClusters = {
      {1, 1, 0, 552, 0.75f, 20, 1, 4, 1},
      {2, 4, 512, 512, 0.75f, 20, 1, 4, 1},
  };
  const std::vector<Cluster> occultationClusters = {
      {7, 3, 0, 1024, 0.03125f, 1, 1, 16, 4},
  };
  const std::vector<Cluster> monitoringClusters = {
      {64, 8, 1023, 1, 1.0f, 160, 1, 1, 2},
  };
  // The fraction counts are the longest time divided by each time: 80, 40 and 10 give 1, 2 and 8.
  d.states = {
      state(0, NADIR, 8, 1, nadirClusters, {80, 40, 10}, {1, 2, 8}, 3, 1000),
      state(1, LIMB, 28, 26, limbClusters, {20}, {4}, 2, 2000),
      state(2, NADIR, 8, 1, nadirClusters, {80, 40, 10}, {1, 2, 8}, 4, 1000),
      state(3, OCCULTATION, 49, 4, occultationClusters, {1}, {16}, 16, 300),
      state(4, MONITORING, 52, 5, monitoringClusters, {160}, {1}, 1, 5000),
      state(5, NADIR, 9, 1, nadirClusters, {80, 40, 10}, {1, 2, 8}, 3, 1000),
      state(6, LIMB, 29, 26, limbClusters, {20}, {4}, 2, 2000),
  };
  // With the reason code left at 0, recordsInFile is false. The STATES record still announces 3
  // records of 1000 bytes, although none are in the file.
  d.states[5].attachmentFlag = 1;  // records absent from the file
  d.states[6].attachmentFlag = 1;  // excluded, records present
  d.states[6].reasonCode = 1;
  d.dataSets = standardDataSets();
  return d;
}

ProductDescription measurementProduct() {
  ProductDescription d = sevenStateProduct();
  d.mph.productName = "OMY_1B_MEASUREMENT_SAMPLE";

  auto state = [](std::uint32_t minute, std::uint8_t mdsType, std::uint16_t longest,
                  std::vector<std::uint16_t> times, std::vector<std::uint16_t> fractions, std::vector<Cluster> clusters,
                  std::uint16_t numDsr) {
    State st{};
    st.startTime = MjdTime{1525, 25689 + 60 * minute, 250000};
    st.orbitPhase = 0.5f;
    st.category = static_cast<std::uint16_t>(mdsType);
    st.stateId = static_cast<std::uint16_t>(10 + minute);
    // The duration covers all records, 2 x 16 = 32 for state 0. The PMD count is twice that, 64,
    // which equals the 32 PMD readouts of each record times two records.
    st.duration = static_cast<std::uint16_t>(numDsr * longest);
    st.longestIntegrationTime = longest;
    st.clusters = std::move(clusters);
    st.mdsType = mdsType;
    st.numPmd = static_cast<std::uint16_t>(2 * st.duration);
    st.integrationTimes = std::move(times);
    st.polFractions = std::move(fractions);
    st.numDsr = numDsr;
    const std::int32_t latitude = (2 * static_cast<std::int32_t>(minute) - 6) * MICRODEGREES;
    st.corners[0] = Corner{latitude, 10 * MICRODEGREES};
    st.corners[1] = Corner{latitude + MICRODEGREES, 10 * MICRODEGREES};
    st.corners[2] = Corner{latitude, 12 * MICRODEGREES};
    st.corners[3] = Corner{latitude + MICRODEGREES, 12 * MICRODEGREES};
    // Has to stay the last step, as the length is computed from the fields set above.
    withPatternRecords(st);
    return st;
  };
  // id, channel, start pixel, length, exposure time, integration time, co-adding, readouts per record, type
  const std::vector<Cluster> placementClusters = {
      {1, 1, 0, 10, 0.0625f, 1, 1, 16, 3},
      {2, 2, 100, 5, 0.25f, 4, 1, 4, 1},
      {3, 8, 1020, 4, 1.0f, 16, 1, 1, 2},
      {4, 5, 0, 3, 0.25f, 4, 1, 4, 4},
  };
  const std::vector<Cluster> limbClusters = {
      {1, 3, 0, 6, 0.125f, 2, 1, 4, 2},
      {2, 4, 1018, 6, 0.5f, 8, 1, 1, 4},
  };
  const std::vector<Cluster> occultationClusters = {
      {1, 6, 500, 8, 0.125f, 2, 1, 2, 1},
  };
  const std::vector<Cluster> monitoringClusters = {
      {1, 7, 1000, 24, 0.5f, 8, 1, 2, 3},
      {2, 1, 0, 2, 1.0f, 16, 1, 1, 2},
  };
  const std::vector<Cluster> nadirClusters = {
      {1, 1, 0, 4, 0.125f, 2, 1, 2, 3},
      {2, 2, 0, 4, 0.25f, 4, 1, 1, 1},
  };
  // In each state, a cluster's integration time times its readouts equals the longest time, such
  // as 1 x 16, 4 x 4 and 16 x 1. State 2 lists a time of 8 above its longest of 4, which gives a
  // fraction count of 0 and no polarisation record.
  d.states = {
      state(0, NADIR, 16, {16, 4, 1}, {1, 4, 16}, placementClusters, 2),
      state(1, LIMB, 8, {8, 2}, {1, 4}, limbClusters, 3),
      state(2, OCCULTATION, 4, {8, 4, 2}, {0, 1, 2}, occultationClusters, 2),
      state(3, MONITORING, 16, {16, 8}, {1, 2}, monitoringClusters, 2),
      state(4, NADIR, 4, {4, 2}, {1, 2}, nadirClusters, 3),
      state(5, NADIR, 4, {4, 2}, {1, 2}, nadirClusters, 3),
      state(6, NADIR, 4, {4, 2}, {1, 2}, nadirClusters, 3),
      state(7, LIMB, 8, {8, 2}, {1, 4}, limbClusters, 1),
  };
  d.states[4].attachmentFlag = 1;  // records absent from the file
  d.states[5].attachmentFlag = 1;  // excluded, records present
  d.states[5].reasonCode = 1;
  return d;
}

// The order is the file order. The angle lists are not sorted, POL_SENS_NADIR running 30, -30, 0,
// 15, -15, so a reader cannot take neighbours in the file for neighbours in angle. The second
// angle of nadir entries is only a filler.
std::vector<DataSet> calibrationDataSets() {
  return {
      summaryQuality(),
      instrumentParams(),
      leakageConstant(),
      leakageVariable(),
      ppgEtalon(),
      spectralBase(),
      spectralCalibration(),
      sunReference(),
      polarisationSensitivity("POL_SENS_NADIR", false, 0.25, {{30, 0}, {-30, 0}, {0, 0}, {15, 0}, {-15, 0}}),
      polarisationSensitivity("POL_SENS_LIMB", true, 0.375, {{10, 5}, {-10, 5}, {0, 5}, {10, -5}, {-10, -5}, {0, -5}}),
      polarisationSensitivity("POL_SENS_OCC", true, 0.5, {{20, 4}, {20, -4}, {20, 0}, {-20, 4}, {-20, -4}, {-20, 0}}),
      radianceSensitivity("RAD_SENS_NADIR", false, 2, {{-15, 0}, {30, 0}, {0, 0}, {-30, 0}, {15, 0}}),
      radianceSensitivity("RAD_SENS_LIMB", true, 3, {{5, 3}, {5, -3}, {-5, 3}, {-5, -3}, {0, 3}, {0, -3}}),
      radianceSensitivity("RAD_SENS_OCC", true, 4, {{12, 6}, {-12, 6}, {12, -6}, {-12, -6}}),
      errorsOnKeyData(),
      slitFunctions("SLIT_FUNCTION", {{6, 1, 0.25, 1.5},
                                      {1036, 2, 0.375, 1.75},
                                      {2066, 3, 0.5, 2.0},
                                      {3096, 1, 0.625, 2.25},
                                      {4126, 2, 0.75, 2.5},
                                      {5156, 3, 0.875, 2.75},
                                      {6186, 1, 1.0, 3.0},
                                      {7216, 2, 1.125, 3.25}}),
      slitFunctions("SMALL_AP_SLIT_FUNCTION", {{1023, 3, 0.5, 0}, {3071, 2, 0.75, -0.5}, {5119, 1, 1.0, -1.0},
                                               {7167, 3, 1.25, -1.5}}),
  };
}

ProductDescription calibratedProduct() {
  ProductDescription d = measurementProduct();
  d.mph.productName = "OMY_1B_CALIBRATED_SAMPLE";
  // Kept in a variable so that the data sets, some of several hundred kilobytes, can be moved
  // rather than copied. The 17 sets bring the product to 25 descriptors.
  std::vector<DataSet> calibration = calibrationDataSets();
  // After STATES and GEOLOCATION, before the measurement data sets.
  d.dataSets.insert(d.dataSets.begin() + 2, std::make_move_iterator(calibration.begin()),
                    std::make_move_iterator(calibration.end()));
  return d;
}

// Record count, record size and bytes all differ from set to set. The first has one record of 8
// bytes, 0x10 to 0x17; the last has seven records of 14 bytes starting at 0x70.
std::vector<DataSet> stageTwoDataSets() {
  const char* const names[] = {"PMD_PACKETS",    "AUXILIARY_PACKETS",        "NEW_LEAKAGE",      "DARK_AVERAGE",
                               "NEW_PPG_ETALON", "NEW_SPECTRAL_CALIBRATION", "NEW_SUN_REFERENCE"};
  std::vector<DataSet> dataSets;
  for (std::uint32_t k = 0; k < 7; ++k) {
    const std::uint32_t numDsr = k + 1;
    const std::uint32_t dsrSize = 8 + k;
    Bytes records(static_cast<std::size_t>(numDsr) * dsrSize);
    for (std::size_t j = 0; j < records.size(); ++j) records[j] = static_cast<unsigned char>((16 * (k + 1) + j) % 256);
    dataSets.push_back(recordsDataSet(names[k], 'A', std::move(records), numDsr, dsrSize));
  }
  return dataSets;
}

ProductDescription stageTwoProduct() {
  ProductDescription d = calibratedProduct();
  std::vector<DataSet> packets = stageTwoDataSets();
  // Found by name because the calibration sets have moved it. The product name is inherited from
  // calibratedProduct, so both products carry the same one.
  auto nadir = std::find_if(d.dataSets.begin(), d.dataSets.end(), [](const DataSet& s) { return s.name == "NADIR"; });
  d.dataSets.insert(nadir, std::make_move_iterator(packets.begin()), std::make_move_iterator(packets.end()));
  return d;
}

namespace {

const std::size_t M_FACTOR_VALUES = 8192;
const std::size_t M_FACTOR_VALUES_PER_LINE = 16;

// Each factor list uses other separators and line ends, so a reader has to accept tabs, commas,
// blanks and both kinds of line break.
struct MFactorStyle {
  const char* name;
  const char* separator;
  const char* lineEnd;
};

// Values repeat with a different period and notation per list. For i = 5 they are 1.05 for
// _M_FACTOR_CAL, 0.99 for _M_FACTOR_DL and 1.000e+00 for the third.
std::string mFactorValue(const std::string& name, std::size_t i) {
  if (name == "_M_FACTOR_CAL") return format("1.0%u", static_cast<unsigned>(i % 8));
  if (name == "_M_FACTOR_DL") return format("%.2f", 1.0 - static_cast<double>(i % 4) / 100);
  return format("1.00%ue+00", static_cast<unsigned>(i % 5));
}

std::string mFactorText(const MFactorStyle& style, MFactorKind kind) {
  const std::string name = style.name;
  // Faults go into this one list only, so the other lists stay valid whatever the kind.
  const bool changed = name == "_M_FACTOR_CAL";
  std::string text = name + " SAMPLE FACTORS, 8 CHANNELS OF 1024 PIXELS\n";
  // Without the key the title line still contains the name, but no equals sign follows it; a
  // search for the name alone would still succeed.
  if (!(changed && kind == MFactorKind::KEY_MISSING)) text += name + "=";
  std::size_t count = M_FACTOR_VALUES;
  if (changed && kind == MFactorKind::VALUES_8191) count = M_FACTOR_VALUES - 1;
  if (changed && kind == MFactorKind::VALUES_8193) count = M_FACTOR_VALUES + 1;
  for (std::size_t i = 0; i < count; ++i) {
    if (changed && kind == MFactorKind::NOT_POSITIVE && i == 5) {
      text += "0";
    } else if (changed && kind == MFactorKind::NOT_POSITIVE && i == 9) {
      text += "-1";
    } else {
      text += mFactorValue(name, i);
    }
    // A full list makes 512 lines of 16. With 8191 values the last line is one short and ends in a
    // separator instead of a line end; with 8193 one value stands alone on an extra line, also
    // followed by a separator.
    text += (i + 1) % M_FACTOR_VALUES_PER_LINE == 0 ? style.lineEnd : style.separator;
  }
  return text;
}

void checkStamp(const std::string& stamp) {
  // Checks the length only, 8 digits, an underscore and 6 digits. It keeps the parts of the file
  // name at fixed positions.
  if (stamp.size() != 15) throw std::invalid_argument("m-factor file stamp of 15 characters expected: " + stamp);
}

}  // namespace

std::vector<DataSet> mFactorDataSets(MFactorKind kind) {
  std::vector<DataSet> dataSets;
  const MFactorStyle styles[] = {
      {"_M_FACTOR_CAL", ", ", "\n"},
      {"_M_FACTOR_DL", "\t", "\r\n"},
      {"_M_FACTOR_DN", " ", ",\n"},
  };
  for (const MFactorStyle& style : styles) {
    // The name is wrapped in a string because comparing two char pointers would compare addresses.
    if (kind == MFactorKind::ONE_KEY && std::string(style.name) != "_M_FACTOR_CAL") continue;
    const std::string text = mFactorText(style, kind);
    // One record of free size: readers take DSR_SIZE = DS_SIZE.
    dataSets.push_back(recordsDataSet(style.name, 'G', Bytes(text.begin(), text.end()), 1,
                                      static_cast<std::uint32_t>(text.size())));
  }
  return dataSets;
}

// Header values not set here come from sevenStateProduct. The validity period is always the year
// 2004, whatever period the file name states.
ProductDescription mFactorProduct(MFactorKind kind, const std::string& fileName) {
  ProductDescription d = sevenStateProduct();
  d.mph.productName = fileName;
  d.mph.sensingStart = "01-JAN-2004 00:00:00.000000";
  d.mph.sensingStop = "31-DEC-2004 23:59:59.000000";
  d.sph.descriptor = "M_FACTOR_FILE";
  d.sph.startTime = d.mph.sensingStart;
  d.sph.stopTime = d.mph.sensingStop;
  // The state counts in the header are taken from this list and so become 0. No STATES data set
  // remains either, as the data sets are replaced.
  d.states.clear();
  d.dataSets = mFactorDataSets(kind);
  return d;
}

// The result has 14 + 15 + 1 + 15 + 1 + 15 = 61 characters, which fits the 62 of the product name
// field.
std::string mFactorFileName(const std::string& creation, const std::string& validityStart,
                            const std::string& validityEnd) {
  checkStamp(creation);
  checkStamp(validityStart);
  checkStamp(validityEnd);
  return "OMY_MF1_AXPELV" + creation + "_" + validityStart + "_" + validityEnd;
}

std::string coveringMFactorFileName() {
  return mFactorFileName("20040301_120000", "20040101_000000", "20041231_235959");
}

// Validity begins at 07:08:10 on the day of the sample, 0.75 s after its sensing start of
// 07:08:09.25, so the start of the product is not covered.
std::string lateMFactorFileName() {
  return mFactorFileName("20040301_120000", "20040305_070810", "20041231_235959");
}

// offset has two meanings: the place to overwrite, or the new size when truncate is set. In that
// case bytes is empty and unused.
Patch::Patch(bool truncates, std::uint64_t at, Bytes replacement)
    : truncate(truncates), offset(at), bytes(std::move(replacement)) {}

Patch Patch::truncateAt(std::uint64_t size) { return Patch(true, size, {}); }
Patch Patch::overwrite(std::uint64_t offset, const Bytes& bytes) { return Patch(false, offset, bytes); }
Patch Patch::text(std::uint64_t offset, const std::string& text) {
  return Patch(false, offset, Bytes(text.begin(), text.end()));
}
Patch Patch::u8(std::uint64_t offset, std::uint8_t value) { return Patch(false, offset, {value}); }
// Numbers go through BigEndianWriter so that patched fields have the byte order of the product.
Patch Patch::u16(std::uint64_t offset, std::uint16_t value) {
  Bytes b;
  BigEndianWriter(b).u16(value);
  return Patch(false, offset, b);
}
Patch Patch::u32(std::uint64_t offset, std::uint32_t value) {
  Bytes b;
  BigEndianWriter(b).u32(value);
  return Patch(false, offset, b);
}

void Patch::applyTo(Bytes& product) const {
  if (truncate) {
    // A truncation may keep the full size but never extend it, since resize would append zeros.
    if (offset > product.size()) throw std::out_of_range("truncation beyond the end of the product");
    product.resize(offset);
    return;
  }
  // Comparing with the space left avoids the sum offset + size, which could wrap; the first test
  // makes sure the subtraction cannot. A patch never changes the length of the product.
  if (offset > product.size() || bytes.size() > product.size() - offset) {
    throw std::out_of_range("patch beyond the end of the product");
  }
  std::copy(bytes.begin(), bytes.end(), product.begin() + static_cast<std::ptrdiff_t>(offset));
}

// Works on its own copy, so one built product can serve for many variants. Patches apply in order:
// a later one wins on the same bytes, and one beyond an earlier truncation throws.
Bytes applyPatches(Bytes product, const std::vector<Patch>& patches) {
  for (const Patch& patch : patches) patch.applyTo(product);
  return product;
}

}  // namespace PelvaneSample
