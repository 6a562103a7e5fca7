/*
 * Converts a sun reference record between its big-endian bytes and the members, in both
 * directions. Reading and writing follow the same field sequence and share the layout constants,
 * so a change of field order must be made in both methods. Each direction first asserts the shapes
 * of the arrays and lists, because the list helpers take their element count from the vectors.
 * Reading then works through the caller's buffer with a running offset, while writing fills a
 * buffer of its own and hands it to the file in one piece.
 */
#include "classes/Level1b/Calibration/SunReferenceSpectrum.h"

#include "classes/Generic/FileIO/OutFile.h"
#include "classes/Generic/GenericException.h"
#include "classes/Level1b/Calibration/KeyDataCodec.h"

namespace Level1b {

namespace {
const Generic::UnitName UNIT{"Level1b.Calibration.SunReferenceSpectrum", "$Revision: 4562 $_",
                             "src/classes/Level1b/Calibration/SunReferenceSpectrum"};
// Our own refusal of a short record; the description is completed with the numbers.
const Generic::ErrorSite SHORT_RECORD{0, 83, Generic::SEVERITY_ERROR,
                                      "Incomplete SUN_REFERENCE record: ", "Check input file."};
// Text only, passed on when an assertion is raised; the condition actually tested is in
// arraysHaveAllChannels, and the two have to be kept in step.
const char* const EXPR_CHANNELS =
    "wavelength.getNoOfChannels() == NR_OF_CHANNELS && meanSunSpectrum.getNoOfChannels() == NR_OF_CHANNELS && "
    "precision.getNoOfChannels() == NR_OF_CHANNELS && accuracy.getNoOfChannels() == NR_OF_CHANNELS && "
    "etalon.getNoOfChannels() == NR_OF_CHANNELS";
const Generic::AssertSite READ_CHANNELS{77, EXPR_CHANNELS};
const Generic::AssertSite READ_PMDS{80,
                                    "outOfBandOut.size() == NR_OF_PMDS && outOfBandIn.size() == NR_OF_PMDS && "
                                    "meanPmd.size() == NR_OF_PMDS"};
const Generic::AssertSite WRITE_CHANNELS{147, EXPR_CHANNELS};
// Unlike the reading counterpart this one includes the id length, since writing indexes both
// characters while reading replaces the id.
const Generic::AssertSite WRITE_PMDS_AND_ID{151,
                                            "outOfBandOut.size() == NR_OF_PMDS && outOfBandIn.size() == NR_OF_PMDS && "
                                            "meanPmd.size() == NR_OF_PMDS && spectrumId.length()==2"};
const Generic::AssertSite MEAN_PMD_INDEX{302, "_pmdNo < meanPmd.size()"};

constexpr std::uint32_t ID_LENGTH = 2;
// SUN_REFERENCE record: 163942 bytes, big-endian, arrays of 8 x 1024 floats channel-major.
constexpr std::uint32_t OFF_SPECTRUM_ID = 0;            // char[2]         e.g. "D0"
constexpr std::uint32_t OFF_WAVELENGTH = 2;             // 8 x 1024 float  nm
constexpr std::uint32_t OFF_MEAN_SUN_SPECTRUM = 32770;  // 8 x 1024 float
constexpr std::uint32_t OFF_PRECISION = 65538;          // 8 x 1024 float
constexpr std::uint32_t OFF_ACCURACY = 98306;           // 8 x 1024 float
constexpr std::uint32_t OFF_ETALON = 131074;            // 8 x 1024 float
constexpr std::uint32_t OFF_VALUE_A = 163842;           // float
constexpr std::uint32_t OFF_VALUE_B = 163846;           // float
constexpr std::uint32_t OFF_VALUE_C = 163850;           // float
constexpr std::uint32_t OFF_MEAN_PMD = 163854;          // 7 x float
constexpr std::uint32_t OFF_OUT_OF_BAND_OUT = 163882;   // 7 x float
constexpr std::uint32_t OFF_OUT_OF_BAND_IN = 163910;    // 7 x float
constexpr std::uint32_t OFF_VALUE_D = 163938;           // float
// 8 x 1024 x 4 = 32768 bytes per array, so the wavelengths at byte 2 end where the mean spectrum
// starts, at 32770.
constexpr std::uint32_t ARRAY_SIZE = SunReferenceSpectrum::NR_OF_CHANNELS * Generic::DETECTOR_PIXELS * 4;
// 7 x 4 = 28 bytes per list, which takes the mean PMD values from 163854 to 163882.
constexpr std::uint32_t PMD_LIST_SIZE = SunReferenceSpectrum::NR_OF_PMDS * 4;
// The methods reach most fields by running on from the previous one, not by these offsets, so the
// chain documents and checks the layout at compile time. It does not notice swapped statements in
// read or write.
static_assert(OFF_WAVELENGTH == OFF_SPECTRUM_ID + ID_LENGTH && OFF_MEAN_SUN_SPECTRUM == OFF_WAVELENGTH + ARRAY_SIZE &&
                  OFF_PRECISION == OFF_MEAN_SUN_SPECTRUM + ARRAY_SIZE && OFF_ACCURACY == OFF_PRECISION + ARRAY_SIZE &&
                  OFF_ETALON == OFF_ACCURACY + ARRAY_SIZE && OFF_VALUE_A == OFF_ETALON + ARRAY_SIZE &&
                  OFF_VALUE_B == OFF_VALUE_A + 4 && OFF_VALUE_C == OFF_VALUE_B + 4 && OFF_MEAN_PMD == OFF_VALUE_C + 4 &&
                  OFF_OUT_OF_BAND_OUT == OFF_MEAN_PMD + PMD_LIST_SIZE &&
                  OFF_OUT_OF_BAND_IN == OFF_OUT_OF_BAND_OUT + PMD_LIST_SIZE &&
                  OFF_VALUE_D == OFF_OUT_OF_BAND_IN + PMD_LIST_SIZE,
              "fields follow each other");
static_assert(OFF_VALUE_D + 4 == SunReferenceSpectrum::RECORD_SIZE, "fields must fill the record");

// The condition is evaluated by the caller before the call, so it must be valid to compute even
// when it turns out false.
void check(bool condition, const Generic::AssertSite& site) {
  if (!condition) Generic::raiseAssertion(UNIT.sourcePath, site.line, site.expression);
}

// Consumes four bytes per element already in target and never resizes it; a list of the wrong
// length would shift each field read after it.
void readPmdList(const ByteBuffer& buffer, std::uint32_t& offset, std::vector<double>& target) {
  for (double& value : target) value = Generic::readFloat(&buffer, offset);
}

// Narrows to the record's 4-byte float; floatOrZero replaces values that are not finite, so they
// do not reach the product.
void writeFloat(ByteBuffer& buffer, std::uint32_t& offset, double value) {
  Generic::writeValue(&buffer, offset, Generic::floatOrZero(value));
}

// The list length alone decides how many bytes go out, hence the check for seven values before
// write calls this.
void writePmdList(ByteBuffer& buffer, std::uint32_t& offset, const std::vector<double>& values) {
  for (const double value : values) writeFloat(buffer, offset, value);
}
}  // namespace

SunReferenceSpectrum::SunReferenceSpectrum()
    : spectrumId(ID_LENGTH, ' '),
      wavelength(NR_OF_CHANNELS),
      meanSunSpectrum(NR_OF_CHANNELS),
      precision(NR_OF_CHANNELS),
      accuracy(NR_OF_CHANNELS),
      etalon(NR_OF_CHANNELS),
      valueA(0.0),
      valueB(0.0),
      valueC(0.0),
      meanPmd(NR_OF_PMDS, 0.0),
      outOfBandOut(NR_OF_PMDS, 0.0),
      outOfBandIn(NR_OF_PMDS, 0.0),
      valueD(0.0) {}

// The arrays are public and can be replaced whole, so their channel counts are tested on each read
// and write rather than taken from the constructor.
bool SunReferenceSpectrum::arraysHaveAllChannels() const {
  return wavelength.getNoOfChannels() == NR_OF_CHANNELS && meanSunSpectrum.getNoOfChannels() == NR_OF_CHANNELS &&
         precision.getNoOfChannels() == NR_OF_CHANNELS && accuracy.getNoOfChannels() == NR_OF_CHANNELS &&
         etalon.getNoOfChannels() == NR_OF_CHANNELS;
}

void SunReferenceSpectrum::read(const ByteBuffer& buffer, std::uint32_t& offset) {
  // The shape checks precede the length check, so a misshapen object raises the assertion even if
  // the buffer is also too short. Nothing has been assigned at that point.
  check(arraysHaveAllChannels(), READ_CHANNELS);
  check(outOfBandOut.size() == NR_OF_PMDS && outOfBandIn.size() == NR_OF_PMDS && meanPmd.size() == NR_OF_PMDS,
        READ_PMDS);
  requireWholeRecord(buffer, offset, RECORD_SIZE, UNIT, SHORT_RECORD);
  spectrumId = readChars(buffer, offset, ID_LENGTH);
  // The five arrays have the same size and type, so only the order of these calls decides which
  // member gets which block.
  readFloatArrays(buffer, offset, NR_OF_CHANNELS, wavelength);
  readFloatArrays(buffer, offset, NR_OF_CHANNELS, meanSunSpectrum);
  readFloatArrays(buffer, offset, NR_OF_CHANNELS, precision);
  readFloatArrays(buffer, offset, NR_OF_CHANNELS, accuracy);
  readFloatArrays(buffer, offset, NR_OF_CHANNELS, etalon);
  valueA = Generic::readFloat(&buffer, offset);
  valueB = Generic::readFloat(&buffer, offset);
  valueC = Generic::readFloat(&buffer, offset);
  // In the record the mean values come first, then the out-of-band lists, out before in.
  readPmdList(buffer, offset, meanPmd);
  readPmdList(buffer, offset, outOfBandOut);
  readPmdList(buffer, offset, outOfBandIn);
  valueD = Generic::readFloat(&buffer, offset);
}

std::uint32_t SunReferenceSpectrum::write(Generic::OutFile& outFile) const {
  check(arraysHaveAllChannels(), WRITE_CHANNELS);
  // The id length is tested before its characters are indexed below; a one-character id would
  // otherwise put the string's terminating null into the record.
  check(outOfBandOut.size() == NR_OF_PMDS && outOfBandIn.size() == NR_OF_PMDS && meanPmd.size() == NR_OF_PMDS &&
            spectrumId.length() == ID_LENGTH,
        WRITE_PMDS_AND_ID);
  ByteBuffer buffer(RECORD_SIZE, 0);
  buffer[OFF_SPECTRUM_ID] = static_cast<unsigned char>(spectrumId[0]);
  buffer[OFF_SPECTRUM_ID + 1] = static_cast<unsigned char>(spectrumId[1]);
  // The id is stored by direct indexing, which moves no offset, so the running offset starts
  // behind it at byte 2. After the five arrays it stands at 163842, where the first single value
  // belongs.
  std::uint32_t offset = OFF_WAVELENGTH;
  wavelength.write(&buffer, offset, NR_OF_CHANNELS);
  meanSunSpectrum.write(&buffer, offset, NR_OF_CHANNELS);
  precision.write(&buffer, offset, NR_OF_CHANNELS);
  accuracy.write(&buffer, offset, NR_OF_CHANNELS);
  etalon.write(&buffer, offset, NR_OF_CHANNELS);
  writeFloat(buffer, offset, valueA);
  writeFloat(buffer, offset, valueB);
  writeFloat(buffer, offset, valueC);
  writePmdList(buffer, offset, meanPmd);
  writePmdList(buffer, offset, outOfBandOut);
  writePmdList(buffer, offset, outOfBandIn);
  writeFloat(buffer, offset, valueD);
  // The file is touched only here, after the checks and the encoding, so a failed assertion leaves
  // no partial record behind.
  outFile.write(buffer);
  // This is the buffer's fixed size, 163942, and not a count reported by the file.
  return static_cast<std::uint32_t>(buffer.size());
}

double SunReferenceSpectrum::getMeanPmd(std::uint16_t pmdNo) const {
  // The index is zero-based: 6 gives the last of seven values, and 7 is refused.
  check(pmdNo < meanPmd.size(), MEAN_PMD_INDEX);
  return meanPmd[pmdNo];
}

}  // namespace Level1b
