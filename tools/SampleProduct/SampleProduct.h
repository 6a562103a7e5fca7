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

struct Layout {
  static constexpr std::uint64_t MPH_SIZE = 1247;
  static constexpr std::uint64_t SPH_SIZE = 697;
  static constexpr std::uint64_t DSD_SIZE = 280;
  static constexpr std::uint64_t STATES_RECORD_SIZE = 1387;
  static constexpr std::uint64_t GEOLOCATION_RECORD_SIZE = 45;

  std::uint64_t descriptorsOffset;
  std::vector<DataSetPlace> dataSets;
  std::uint64_t totalSize;

  // The first data set of that name (without padding); std::out_of_range when there is none.
  const DataSetPlace& dataSet(const std::string& name) const;
  // File offset of STATES record k and of GEOLOCATION record k.
  std::uint64_t stateRecord(std::size_t k) const;
  std::uint64_t geolocationRecord(std::size_t k) const;
};

// A product with seven states of all four kinds, processor version "OMYR/8.01": nadir, limb, nadir,
// occultation, monitoring, a nadir state whose records are absent (attachment flag 1, reason 0) and a
// limb state excluded with its records present (flag 1, reason 1).
ProductDescription sevenStateProduct();
// The descriptors of sevenStateProduct: STATES, GEOLOCATION, NADIR, LIMB, OCCULTATION, MONITORING, one
// reference to the level-0 product and one spare descriptor.
std::vector<DataSet> standardDataSets();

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
