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
