#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes level-1b sample products from a description in code, for the tests and the demo. It writes every
// byte with its own big-endian writer and literal header lines, never with the product library, so that a
// fault shared by a writer and a reader of the library cannot hide.
namespace PelvaneSample {

typedef std::vector<unsigned char> Bytes;

// MJD2000: days since 01-JAN-2000 00:00:00, seconds of the day, microseconds.
struct MjdTime {
  std::int32_t days;
  std::uint32_t seconds;
  std::uint32_t microseconds;
};

// One 17-byte entry of a STATES record's cluster table; channels count from 1 here, as in the file.
struct Cluster {
  std::uint8_t id;
  std::uint8_t channel;
  std::uint16_t startPixel;
  std::uint16_t length;
  float pixelExposureTime;
  std::uint16_t integrationTime;  // 1/16 s
  std::uint16_t coAdding;
  std::uint16_t readoutsPerDsr;
  std::int8_t dataType;
};

// One corner of a GEOLOCATION record, in 10^-6 degree (north and east positive).
struct Corner {
  std::int32_t latitude;
  std::int32_t longitude;
};

enum MdsType { NADIR = 1, LIMB = 2, OCCULTATION = 3, MONITORING = 4 };

// One state: its STATES record, its GEOLOCATION record and the place of its measurement records.
struct State {
  MjdTime startTime;
  std::uint8_t attachmentFlag;
  std::uint8_t reasonCode;
  float orbitPhase;
  std::uint16_t category;
  std::uint16_t stateId;
  std::uint16_t duration;                // 1/16 s
  std::uint16_t longestIntegrationTime;  // 1/16 s
  std::vector<Cluster> clusters;         // at most 64
  std::uint8_t mdsType;
  std::uint16_t reservedWord;
  std::uint16_t numPmd;
  std::vector<std::uint16_t> integrationTimes;  // at most 64, longest first
  std::vector<std::uint16_t> polFractions;      // one per integration time
  std::uint16_t numDsr;
  std::uint32_t dsrLength;
  // GEOLOCATION corners in file order: bottom left, top left, bottom right, top right.
  Corner corners[4];
  // The state's measurement records as they stand in its measurement data set. Empty: numDsr x dsrLength
  // zero bytes, which hold the place of records that no reader decodes yet.
  Bytes mdsRecords;
  // Instead of mdsRecords: numDsr records of the measurement pattern below, made while the product is
  // written (so that a product of gigabytes needs no memory for them). dsrLength must equal
  // patternRecordLength; withPatternRecords sets both.
  bool patternRecords;
};

// Main product header values; the size fields (TOT_SIZE, SPH_SIZE, NUM_DSD, DSD_SIZE, NUM_DATA_SETS)
// follow from the product. Texts are padded with blanks to their widths; a longer text is refused.
struct MainHeader {
  std::string productName;  // 62
  char procStage;
  std::string refDoc;       // 23
  std::string acqStation;   // 20
  std::string procCenter;   // 6
  std::string procTime;     // 27
  std::string softwareVersion;  // 14
  std::string sensingStart;  // 27
  std::string sensingStop;   // 27
  char phase;
  int cycle;     // -999 .. 999
  int relOrbit;  // -99999 .. 99999
  int absOrbit;
  std::string stateVectorTime;  // 27
  double deltaUT1;  // seconds, strictly between -1 and 1: the line holds no integer digit
  double xPos, yPos, zPos;  // m
  double xVel, yVel, zVel;  // m/s
  std::string vectorSource;  // 2
  std::string utcSbtTime;    // 27
  std::uint32_t satBinaryTime;
  std::uint32_t clockStep;  // ps
  std::string leapUtc;      // 27
  int leapSign;
  char leapErr;
  char productErr;
};

// Specific product header values; the numbers of states by kind follow from the states.
struct SpecificHeader {
  std::string descriptor;  // 28
  int striplineContinuity;
  int slicePosition;
  int numSlices;
  std::string startTime;  // 27
  std::string stopTime;   // 27
  std::int32_t startLat, startLong, stopLat, stopLong;  // 10^-6 degree
  long initVersion;
  std::string decontaminationFlags;  // 8
  std::string keyDataVersion;        // 5
  std::string mFactorVersion;        // 5
  std::string spectralCalCheckSum;   // 4: "GOOD", "FAIR" or "BAD "
  std::string saturatedPixel;
  std::string deadPixel;
  std::string darkCheckSum;
};

// What one descriptor stands for and where its bytes come from.
enum class Content {
  STATES,        // one STATES record per state
  GEOLOCATION,   // one 45-byte record per state
  MEASUREMENTS,  // the records of the states of mdsType whose records are in the file, in state order
  RECORDS,       // the given records (calibration and other data sets)
  REFERENCE,     // names an outside file; no data in the product
  SPARE          // 279 blanks and a line feed
};

struct DataSet {
  std::string name;  // without its padding to 28 characters
  char kind;         // 'A', 'G', 'M', 'R'; ' ' for a spare descriptor
  Content content;
  int mdsType;           // MEASUREMENTS only
  std::string fileName;  // padded to 62; blanks for data sets in the product
  Bytes records;         // RECORDS only
  std::uint32_t numDsr;  // RECORDS only
  std::int32_t dsrSize;  // RECORDS only; -1: variable
};

struct ProductDescription {
  MainHeader mph;
  SpecificHeader sph;
  std::vector<State> states;
  // In descriptor order; the data follow the descriptors in the same order.
  std::vector<DataSet> dataSets;
};

// Where a product's parts lie, as the builder wrote them.
struct DataSetPlace {
  std::string name;
  std::uint64_t descriptorOffset;
  std::uint64_t offset;
  std::uint64_t size;
  std::uint32_t numDsr;
  std::int32_t dsrSize;
};

// Where a state's measurement records lie.
struct StateRecordsPlace {
  bool inFile;  // false: the records are absent (not a measurement state, none, or attached without reason)
  std::uint64_t offset;  // of the first record
  std::uint32_t dsrLength;
};

struct Layout {
  static constexpr std::uint64_t MPH_SIZE = 1247;
  static constexpr std::uint64_t SPH_SIZE = 697;
  static constexpr std::uint64_t DSD_SIZE = 280;
  static constexpr std::uint64_t STATES_RECORD_SIZE = 1387;
  static constexpr std::uint64_t GEOLOCATION_RECORD_SIZE = 45;

  std::uint64_t descriptorsOffset;
  std::vector<DataSetPlace> dataSets;
  // One per state, in state order.
  std::vector<StateRecordsPlace> stateRecords;
  std::uint64_t totalSize;

  // The first data set of that name (without padding); std::out_of_range when there is none.
  const DataSetPlace& dataSet(const std::string& name) const;
  // File offset of STATES record k and of GEOLOCATION record k.
  std::uint64_t stateRecord(std::size_t k) const;
  std::uint64_t geolocationRecord(std::size_t k) const;
  // File offset of measurement record d of state k; std::out_of_range when the state's records are absent.
  std::uint64_t measurementRecord(std::size_t k, std::uint32_t d) const;
};

// A product with seven states of all four kinds, processor version "OMYR/8.01": nadir, limb, nadir,
// occultation, monitoring, a nadir state whose records are absent (attachment flag 1, reason 0) and a
// limb state excluded with its records present (flag 1, reason 1).
ProductDescription sevenStateProduct();
// The descriptors of sevenStateProduct: STATES, GEOLOCATION, NADIR, LIMB, OCCULTATION, MONITORING, one
// reference to the level-0 product and one spare descriptor.
std::vector<DataSet> standardDataSets();

// The measurement pattern. A record of the state's MDS type holds, in the format's order, with R the largest
// readoutsPerDsr of the clusters, C the number of clusters, L the longest integration time, d the record's
// index in the state and g = d x R + k the state-wide index of readout k:
//   time             startTime + d x L / 16 s
//   record length    dsrLength; then one zero byte
//   straylight scale channel c (0 to 7): (8d + c + 1) mod 256
//   readout flag     (g + 1) mod 256
//   red-grass flag   of readout k and cluster c (table order): (g + 10c + 100) mod 256
//   view flag        (g + 50) mod 256; absent in MONITORING records
//   geolocation      per readout; sub-satellite point at latitude (g mod 80) - 40 degrees and longitude
//                    -5 - g / 1000 degrees (stored negative, so it reads as 355 - g / 1000). Angles, in
//                    degrees, for i = 0, 1, 2 (left, centre, right): sun zenith 10 + g + i/4, sun azimuth
//                    20 + g + i/4, line-of-sight zenith 30 + g + i/4, line-of-sight azimuth 40 + g + i/4;
//                    height 800 + g, earth radius 6371 + g.
//                    NADIR (108 bytes): ESM g/2, angles, height, radius, sub-satellite point, then the
//                    corners one degree around it (bottom left -1/-1, top left +1/-1, bottom right -1/+1,
//                    top right +1/+1 in latitude/longitude) and the centre at +0.5/+0.5.
//                    LIMB, OCCULTATION (112 bytes): ESM g/2, ASM -g/4, angles, height, radius,
//                    sub-satellite point, tangent points at latitude -2, 0, +2 degrees from it (same
//                    longitude), tangent heights 100 + g, 200 + g, 300 + g, last float 7.5 + g.
//                    MONITORING (20 bytes): ESM g/2, ASM -g/4, sun zenith 10 + g, sub-satellite point.
//   72 x R bytes     0xA5
//   PMD readouts     2L groups of 7 floats (not MONITORING): PMD j (0 to 6) of PMD readout i of the record is
//                    10 x (2L x d + i) + j + 0.5
//   polarisation     (not MONITORING) for each integration time IT in list order L / IT records; record n of
//                    the MDSR (0, 1, ... in file order) with v = 1000d + 10n holds q[i] = v + i + 0.125,
//                    qError[i] = i + 0.5, u[i] = v + i + 0.25, uError[i] = i + 0.75 (i = 0 to 11),
//                    wavelength[i] = 300 + v + i (i = 0 to 12), curve parameters v + 1, v + 2, v + 3
//   cluster data     for each cluster c in table order, its readouts r = 0 .. readoutsPerDsr - 1, pixels
//                    i = 0 .. length - 1: signal s = (4096d + 256c + 16r + i) mod 65536 in the 16-bit types
//                    (1 and 3) and s + 65536 (c + 1) in the 24-bit types (2 and 4), memory-effect byte
//                    -1 - (i mod 100) in types 1 and 2, straylight byte (3c + r + i) mod 256.
// Bytes of one pattern record of the state; std::invalid_argument for an integration time of 0 or a data
// type outside 1 to 4.
std::uint32_t patternRecordLength(const State& state);
// Record d of the state under the pattern.
Bytes patternRecord(const State& state, std::uint32_t d);
// Sets patternRecords and dsrLength.
void withPatternRecords(State& state);

// Eight states with pattern measurement records, processor version "OMYR/8.01":
//   0 NADIR, the placement example: longest integration time 16, integration times 16, 4, 1; clusters read
//     16 times (type 3), 4 times (type 1), once (type 2, pixels 1020 to 1023 of channel 8) and 4 times
//     (type 4); 2 records
//   1 LIMB: integration times 8 and 2, clusters read 4 times (type 2) and once (type 4); 3 records
//   2 OCCULTATION: longest integration time 4, integration times 8, 4, 2 (the first longer than the
//     state's longest); one cluster read twice (type 1); 2 records
//   3 MONITORING: integration times 16 and 8, clusters read twice (type 3) and once (type 2); 2 records
//   4, 5, 6 NADIR, integration times 4 and 2, clusters read twice (type 3) and once (type 1), 3 records
//     each: 4 with its records absent (attachment flag 1, reason 0), 5 excluded with its records present
//     (flag 1, reason 1), 6 a plain one
//   7 LIMB as state 1, 1 record
// Start times one minute apart from 05-MAR-2004 07:08:09.250000; GEOLOCATION corners of state s at
// latitudes 2s - 6 and 2s - 5, longitudes 10 and 12 degrees.
ProductDescription measurementProduct();

// The calibration data sets. Their per-pixel arrays are 8 x 1024 big-endian singles, channel-major; an array
// written [b; s; q] holds b + s x c + q x p at 0-based channel c and pixel p. Every value written is exact in
// single precision (the builder refuses one that is not), so a test computes it by hand in double. In
// descriptor order, each with its number of records (NUM_DSR) and record size (DSR_SIZE):
//   SUMMARY_QUALITY (A), 8 x 182, one per state; record k: the start time of state k of measurementProduct
//     (1525 days, 25689 + 60k s, 250000 us; 12 bytes), a zero byte, 8 singles 100k + c + 0.5, 8 singles
//     -(100k + c) - 0.25, uint16 1000 + k, 15 singles k + i/4, the characters 'G', 'F', 'B', 15 uint16
//     10k + i, 10 zero bytes.
//   INSTRUMENT_PARAMS (G), 1 x 382, fields in record order: bytes 1, 2; 13 singles k + 0.5; singles 0.25,
//     0.75; bytes 3, 4; variable leakage modes "ALL ", "LIMB", "NONE" (channels 6 to 8); stray leakage modes
//     "NONE" for channels 1 to 5, "LIMB" for 6 and 7, "ALL " for 8; "MODA", "MODB"; "MB00" to "MB06";
//     noise divisors 2 + c; PPG relative error 1/256; straylight relative error 1/128; byte 5; 13 singles
//     -(k + 0.25); uint16 0x1234, 0xFEDC; single 12.5; polarisation model span 40; excluded polarisation
//     points 't' for 3 and 11, 'f' for the others; 8 uint16 1000 + k; uint16 65535; limb dark 't'; skip
//     wavelength interpolation 't' for channel 8 only; ASM offset 359.5; ESM offset 360.25; "CODE0" to
//     "CODE7"; "C0 " to "C7 "; flags t f t f t f t; flags f t f t f t f; sun reference index bytes
//     0 0 0 0 0 1 1 2.
//   LEAKAGE_CONSTANT (G), 1 x 163952: dark offset [100; 10; 1/1024], its error [1; 1/8; 1/8192], dark rate
//     [10; 1; 1/2048], its error [1/2; 1/16; 1/16384], 14 singles k/4, 14 singles -k/4, noise [2; 1/4; 1/4096].
//   LEAKAGE_VARIABLE (G), 3 x 90228, record r at orbit phase 0.125, 0.375, 0.75 (ascending): the phase;
//     10 singles r + k/16; variable leakage of channels 6 to 8 as c = 0 to 2 [1 + r; 1/4; 1/4096] and its
//     error [(1 + r)/8; 1/16; 1/65536]; stray leakage [1/2 + r; 1/8; 1/8192] and its error
//     [(1 + r)/16; 1/32; 1/131072]; 7 singles r + k/8; 7 singles -r - k/8; r, r + 0.5; -r, -r - 0.5.
//   PPG_ETALON (G), 1 x 139264: PPG factor [0.96875; 1/256; 1/16384], etalon factor [1; -1/512; 1/65536],
//     [0; 1; 1/1024], [0; -1; -1/1024], then one flag byte per pixel: 1 where p mod 100 = 99, else 0.
//   SPECTRAL_BASE (G), 1 x 32768: [0; 1/16; 1/65536].
//   SPECTRAL_CALIBRATION (G), 3 x 372, record r at orbit phase 0.125, 0.5, 0.875: per channel five doubles,
//     start(c) + r/32, step(c), -1/2^22, 0, 0, with (start, step) = (240, 1/16), (304, 3/32), (400, 3/16),
//     (592, 3/16), (784, 3/16), (976, 3/4), (1936, 1/8), (2240, 1/16) for channels 1 to 8; 8 uint16
//     100r + c; 8 singles (c + 1)/64.
//   SUN_REFERENCE (G), 3 x 163942, spectrum s with id "D0", "D2", "S0": wavelength
//     start(c) + step(c) x p + s/8; mean sun spectrum [1000 + 500s; 1000; 1/4]; precision [1/128; 1/1024; 0];
//     accuracy [1/64; 1/512; 0]; etalon [1; -1/256; 1/131072]; singles 1.5 + s, 2.5 + s, 3.5 + s; mean PMD
//     j (0 to 6) 1000 + 100j + 10s; 7 singles j/8; 7 singles 1/2 + j/16; single 4.5 + s.
//   POL_SENS_NADIR (G), 5 x 65540; POL_SENS_LIMB (G), 6 x 65544; POL_SENS_OCC (G), 6 x 65544: a record
//     at ESM angle e and ASM angle a (none in nadir records; a = 0 in the formula) holds mu2
//     [m + e/256 + a/512; 1/32; 1/65536] and mu3 = -mu2 / 2, m = 1/4 nadir, 3/8 limb, 1/2 occultation.
//   RAD_SENS_NADIR (G), 5 x 32772; RAD_SENS_LIMB (G), 6 x 32776; RAD_SENS_OCC (G), 4 x 32776: sensitivity
//     [n + e/64 + a/128; 1/4; 1/4096], n = 2 nadir, 3 limb, 4 occultation.
//   Mirror angles in file order, none already sorted:
//     POL_SENS_NADIR ESM 30, -30, 0, 15, -15;  RAD_SENS_NADIR ESM -15, 30, 0, -30, 15;
//     POL_SENS_LIMB (ESM, ASM), ESM fastest: (10,5) (-10,5) (0,5) (10,-5) (-10,-5) (0,-5);
//     POL_SENS_OCC, ASM fastest: (20,4) (20,-4) (20,0) (-20,4) (-20,-4) (-20,0);
//     RAD_SENS_LIMB, ASM fastest: (5,3) (5,-3) (-5,3) (-5,-3) (0,3) (0,-3);
//     RAD_SENS_OCC, ESM fastest: (12,6) (-12,6) (12,-6) (-12,-6).
//   ERRORS_ON_KEY_DATA (G), 1 x 294912: nine arrays, array k [(k + 1)/64; 1/512; 1/1048576].
//   SLIT_FUNCTION (G), 8 x 11, record k: uint16 pixel position 1030k + 6 (channel k, pixel 6k + 6), type
//     byte (k mod 3) + 1, singles 1/4 + k/8 and 3/2 + k/4.
//   SMALL_AP_SLIT_FUNCTION (G), 4 x 11, record k: position 2048k + 1023, type 3 - (k mod 3), singles
//     1/2 + k/4 and -k/2.
std::vector<DataSet> calibrationDataSets();
// measurementProduct with the calibration data sets after GEOLOCATION, named "OMY_1B_CALIBRATED_SAMPLE":
// STATES, GEOLOCATION, the data sets of calibrationDataSets in their order, NADIR, LIMB, OCCULTATION,
// MONITORING, LEVEL_0_PRODUCT and a spare descriptor.
ProductDescription calibratedProduct();

// The seven data sets that a level-1c writer copies between its passes, PMD_PACKETS, AUXILIARY_PACKETS,
// NEW_LEAKAGE, DARK_AVERAGE, NEW_PPG_ETALON, NEW_SPECTRAL_CALIBRATION and NEW_SUN_REFERENCE (all A), whose
// records the tool never decodes. Data set k (0 to 6, in this order) holds k + 1 records of 8 + k bytes; its
// byte j (counted over the whole data set) is (16 (k + 1) + j) mod 256, so no two of them start alike.
std::vector<DataSet> stageTwoDataSets();
// calibratedProduct with the data sets of stageTwoDataSets right before NADIR, in the order above.
ProductDescription stageTwoProduct();

// M-factor files: products whose specific header descriptor is "M_FACTOR_FILE", without states, holding the
// text data sets _M_FACTOR_CAL, _M_FACTOR_DL and _M_FACTOR_DN (G, one record each, DSR_SIZE = DS_SIZE).
// Each text starts with a title line naming the data set without "=" (not a key), then the key, the data set
// name and "=", then the values i = 0 to 8191 (channel x 1024 + pixel), each followed by a separator:
//   _M_FACTOR_CAL 1 + (i mod 8)/100 written "1.00" to "1.07"; ", ", and a line feed after every 16th value
//   _M_FACTOR_DL  1 - (i mod 4)/100 written "1.00", "0.99", "0.98", "0.97"; a tab, and "\r\n" after every 16th
//   _M_FACTOR_DN  1 + (i mod 5)/1000 written "1.000e+00" to "1.004e+00"; a blank, and ",\n" after every 16th
// The bad kinds change only the _M_FACTOR_CAL data set, or leave out the other two.
enum class MFactorKind {
  VALID,
  VALUES_8191,   // the last value left out
  VALUES_8193,   // one more value, 1.00 (i = 8192 under the formula)
  NOT_POSITIVE,  // value 5 written "0" and value 9 written "-1"; still 8192 values
  KEY_MISSING,   // the values follow the title line without the key "_M_FACTOR_CAL="
  ONE_KEY        // only the _M_FACTOR_CAL data set and its descriptor
};
// The m-factor data sets of that kind, also for a level-1b product that carries its own.
std::vector<DataSet> mFactorDataSets(MFactorKind kind);
// The m-factor file: PRODUCT is fileName, sensing from 01-JAN-2004 to 31-DEC-2004 23:59:59, no states.
ProductDescription mFactorProduct(MFactorKind kind, const std::string& fileName);
// "OMY_MF1_AX" + "PELV" + creation + "_" + validityStart + "_" + validityEnd: 61 characters; each stamp is
// "YYYYMMDD_HHMMSS". std::invalid_argument for a stamp of another length.
std::string mFactorFileName(const std::string& creation, const std::string& validityStart,
                            const std::string& validityEnd);
// Valid from 01-JAN-2004 to 31-DEC-2004 23:59:59, created 01-MAR-2004 12:00:00: covers the sensing interval
// of the sample products (05-MAR-2004 07:08:09.25 to 07:16:09.25).
std::string coveringMFactorFileName();
// Valid from 05-MAR-2004 07:08:10, created 01-MAR-2004 12:00:00: starts 0.75 s after the sensing start.
std::string lateMFactorFileName();

Layout layoutOf(const ProductDescription& description);
// The whole product in memory.
Bytes buildProduct(const ProductDescription& description);
// Streams the product to a file, so that a product of gigabytes needs no more memory than a small one.
void writeProduct(const ProductDescription& description, const std::string& path);
void writeBytes(const std::string& path, const Bytes& bytes);

// A change of a valid product into a bad one.
class Patch {
 public:
  static Patch truncateAt(std::uint64_t size);
  static Patch overwrite(std::uint64_t offset, const Bytes& bytes);
  static Patch text(std::uint64_t offset, const std::string& text);
  static Patch u8(std::uint64_t offset, std::uint8_t value);
  static Patch u16(std::uint64_t offset, std::uint16_t value);  // big-endian
  static Patch u32(std::uint64_t offset, std::uint32_t value);  // big-endian

  // std::out_of_range when the patch does not lie inside the bytes.
  void applyTo(Bytes& product) const;

 private:
  Patch(bool truncates, std::uint64_t at, Bytes replacement);
  bool truncate;
  std::uint64_t offset;
  Bytes bytes;
};

Bytes applyPatches(Bytes product, const std::vector<Patch>& patches);

}  // namespace PelvaneSample
