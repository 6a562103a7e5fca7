#include "classes/Level1b/L1Product/Level1bState.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ios>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "classes/Generic/DateTime/DateTime.h"
#include "classes/Generic/FileIO/InFile.h"
#include "classes/Generic/GenericException.h"
#include "classes/Generic/Log/Logger.h"
#include "classes/InputData/Geolocation/Coordinate.h"
#include "classes/Level1b/L1Product/L1bStateInfo.h"
#include "classes/Level1b/L1Product/ReadoutClock.h"
#include "classes/Level1b/Measurement/PolarisationValues.h"
#include "utilities/General/Util.h"

namespace Level1b {

namespace {
const Generic::UnitName UNIT{"Level1b.L1Product.Level1bState", "$Revision: 8184 $_",
                             "src/classes/Level1b/L1Product/Level1bState"};

using Generic::SEVERITY_ERROR;
using Generic::SEVERITY_INFO;

// The failures of readMds are raised without a record of their own (log line 0); its two handlers write
// the records. Descriptions ending in ": " are completed with the numbers at the raise.
using Generic::ErrorSite;
const ErrorSite NADIR_COUNTS{0, 301, SEVERITY_ERROR,
                             "Number of PMDs, scan duration and longest IT do not match in nadir MDS.", ""};
// Our own limits of the data model: readout and PMD indices are 16-bit, the single read takes a 32-bit count,
// clusters lie inside the channel, and the polarisation records of an MDSR fall on its own readouts.
const ErrorSite READOUTS_OVERFLOW{0, 304, SEVERITY_ERROR,
                                  "Number of readouts does not fit 16 bits: ", "Check input file."};
const ErrorSite PMDS_OVERFLOW{0, 306, SEVERITY_ERROR,
                              "Number of PMD readouts does not fit 16 bits: ", "Check input file."};
const ErrorSite RECORDS_TOO_LARGE{0, 311, SEVERITY_ERROR,
                                  "MDSRs of the state exceed 4294967295 bytes: ", "Check input file."};
// The state's memory follows from counts in the file: refused unless the records that back it are there and
// it stays within a fixed limit.
const ErrorSite RECORD_TOO_SHORT{0, 313, SEVERITY_ERROR, "MDSR length too short for its readouts: ",
                                 "Check input file."};
const ErrorSite STATE_TOO_LARGE{0, 333, SEVERITY_ERROR, "State too large for memory: state ID ",
                                "Check input file."};
const ErrorSite RECORDS_MISSING{0, 341, SEVERITY_ERROR, "MDSRs of the state missing from the file: ",
                                "Check input file."};
const ErrorSite OUT_OF_MEMORY{0, 582, SEVERITY_ERROR, "Out of memory while reading the MDSRs of the state: ",
                              "Check input file."};
const ErrorSite CLUSTER_PAST_CHANNEL{0, 316, SEVERITY_ERROR, "Cluster ends past pixel 1023: cluster ",
                                     "Check input file."};
const ErrorSite ZERO_INTEGRATION_TIME{0, 322, SEVERITY_ERROR, "Integration time of 0: integration time ",
                                      "Check input file."};
const ErrorSite NOT_A_MULTIPLE{0, 325, SEVERITY_ERROR,
                               "Integration time is not a multiple of the shortest: integration time ",
                               "Check input file."};
const ErrorSite TOO_MANY_SLOTS{
    0, 330, SEVERITY_ERROR, "Longest integration time spans more readouts than an MDSR holds: ", "Check input file."};
const ErrorSite START_TIMES{363, 0, SEVERITY_INFO, "start times of ADS and MDS do not match,", ""};
const ErrorSite RECORD_LENGTH{0, 379, SEVERITY_ERROR, "Record lengths of ADS and MDS do not match,", ""};
const ErrorSite BYTES_CONSUMED{0, 544, SEVERITY_ERROR, "Number of bytes read does not match MDS record length.", ""};
const ErrorSite RECORD_FAILED{561, 554, SEVERITY_ERROR, "Failed to read MDSR record ", "Check input file."};
// The records of the handler around the whole operation carry the caught exception's texts.
const ErrorSite PRODUCT_INVALID{572, 0, SEVERITY_ERROR, "", ""};
const ErrorSite PROGRAM_FAULT{578, 0, SEVERITY_ERROR, "", "Correct program code."};

const char* const EXPR_MEASUREMENT = "_idx < measurements.size()";
using Generic::AssertSite;
const AssertSite GET_MEASUREMENT{121, EXPR_MEASUREMENT};
const AssertSite GET_GENERIC_MEASUREMENT{138, EXPR_MEASUREMENT};
const AssertSite SET_MEASUREMENT{159, EXPR_MEASUREMENT};
const AssertSite SET_GENERIC_MEASUREMENT{177, EXPR_MEASUREMENT};
const AssertSite POLARISATION_SLOT{503, "n_its_per_obs[obs] > 0"};

// Measurement data set record (MDSR), big-endian. R readouts, C clusters, G bytes per geolocation; the
// blocks after the fixed head follow each other, those marked (*) are absent in MONITORING records:
//   25             R x uint8      readout flags
//   then           R x C x uint8  red-grass flags, readout-major
//   then (*)       R x uint8      view flags
//   then           R x G          geolocations, one per readout (G: 108 NADIR, 112 LIMB and OCCULTATION,
//                                 20 MONITORING: float ESM, float ASM, float sun zenith, int32 latitude and
//                                 int32 longitude of the sub-satellite point in 1e-6 degree)
//   then           72 x R         not used
//   then (*)       2L x 7 floats  PMD readouts
//   then (*)       P x 256        polarisation records, P = sum over the integration times IT of L / IT
//   then           cluster data to the end of the record
constexpr std::uint32_t OFF_TIME = 0;               // MJD2000  time of the record (12 bytes)
constexpr std::uint32_t OFF_LENGTH = 12;            // uint32   record length
constexpr std::uint32_t OFF_SPARE = 16;             // uint8    not used
constexpr std::uint32_t OFF_STRAYLIGHT_SCALE = 17;  // 8 x uint8 straylight scale of channels 1 to 8
constexpr std::uint32_t OFF_READOUT_FLAGS = 25;
static_assert(OFF_LENGTH == OFF_TIME + 12 && OFF_SPARE == OFF_LENGTH + 4 && OFF_STRAYLIGHT_SCALE == OFF_SPARE + 1 &&
                  OFF_READOUT_FLAGS == OFF_STRAYLIGHT_SCALE + Generic::NR_OF_CHANNELS,
              "the fixed head of the record");
constexpr std::uint32_t UNUSED_BYTES_PER_READOUT = 72;
constexpr std::uint32_t PMD_VALUES_PER_READOUT = NR_OF_PMDS;
constexpr std::uint32_t MONITORING_GEOLOCATION_SIZE = 20;
constexpr double SECONDS_PER_TIME_UNIT = 0.0625;  // integration times count 1/16 s
constexpr double SECONDS_PER_DAY = 86400.0;

void record(const ErrorSite& site, const std::string& description, const std::string& action) {
  Generic::globalLogger.log(UNIT.loggerName, Generic::errorNumber(UNIT, site.logLine), site.severity, description,
                              action);
}

std::string dec(std::uint64_t value) { return std::to_string(value); }

// What a state may take in memory, and what its parts take once filled: a readout's signal, straylight and
// memory-effect values and its two error vectors (8 x 1024 pixels each), a PMD readout in its three lists,
// one polarisation record.
constexpr std::uint64_t MAXIMUM_STATE_BYTES = 1ULL << 30;
constexpr std::uint64_t READOUT_BYTES = static_cast<std::uint64_t>(Generic::NR_OF_CHANNELS) *
                                        Generic::DETECTOR_PIXELS *
                                        (sizeof(double) + 1 + 1 + 2 * sizeof(double));
constexpr std::uint64_t PMD_READOUT_BYTES = 3 * NR_OF_PMDS * sizeof(double);
constexpr std::uint64_t POLARISATION_RECORD_BYTES = sizeof(PolarisationValues);

template <typename Geo>
constexpr std::uint32_t geolocationSize() {
  return Geo::RECORD_SIZE;
}
template <>
constexpr std::uint32_t geolocationSize<L1GeolocationCalibration>() {
  return MONITORING_GEOLOCATION_SIZE;
}

// Skips n bytes. A skip past the end stops at the end, where the next read fails the codec's bounds check;
// the offset never wraps.
void skip(const ByteBuffer* buffer, std::uint32_t& offset, std::uint32_t n) {
  const std::uint64_t target = static_cast<std::uint64_t>(offset) + n;
  offset = static_cast<std::uint32_t>(target < buffer->size() ? target : buffer->size());
}

// The geolocation of one readout. Nadir and limb records go through their reader into one scratch object
// per call and are then assigned; the MONITORING record goes straight into the readout's members.
template <typename Geo>
void readGeolocation(const ByteBuffer* buffer, std::uint32_t& offset, Geo& scratch, Measurement<Geo>& readout) {
  scratch.read(buffer, offset);
  readout.geolocation = scratch;
}

void readGeolocation(const ByteBuffer* buffer, std::uint32_t& offset, L1GeolocationCalibration& /*scratch*/,
                     Measurement<L1GeolocationCalibration>& readout) {
  float esm = 0.0f;
  float asmPosition = 0.0f;
  float sunZenith = 0.0f;
  std::int32_t latitude = 0;
  std::int32_t longitude = 0;
  Generic::readValue(buffer, offset, esm);
  Generic::readValue(buffer, offset, asmPosition);
  Generic::readValue(buffer, offset, sunZenith);
  Generic::readValue(buffer, offset, latitude);
  Generic::readValue(buffer, offset, longitude);
  double degreesEast = longitude * 1e-6;
  if (degreesEast < 0.0) degreesEast += 360.0;
  // The setters check latitude first, then longitude; nothing is stored before both pass.
  InputData::Coordinate subSatellitePoint;
  subSatellitePoint.setLatitude(latitude * 1e-6);
  subSatellitePoint.setLongitude(degreesEast);
  L1GeolocationCalibration& geolocation = readout.geolocation;
  geolocation.esmPosition = esm;
  geolocation.asmPosition = asmPosition;
  geolocation.sunZenith = sunZenith;
  geolocation.subSatellitePoint = subSatellitePoint;
}

// The pixel arrays of one readout, the bulk of its memory.
struct PixelArrays {
  // The channel-vector bases: made empty without allocating.
  std::vector<std::vector<double>> signal;
  std::vector<std::vector<unsigned char>> straylightValues;
  std::vector<std::vector<signed char>> memoryEffectValues;

  void swap(GenericMeasurement& readout) {
    signal.swap(readout.signal);
    straylightValues.swap(readout.straylightValues);
    memoryEffectValues.swap(readout.memoryEffectValues);
  }
};

// What the reader keeps of destroyed states for the next ones, so that a new state does not allocate the
// 8 x 3 pixel arrays of every readout again: the pixel arrays, whatever the state's kind (the next state
// reuses the memory the last one used, likely still in the cache), up to the readouts of the largest state
// read; and per geolocation type the rest of the readouts. The system reads one state at a time on one
// thread. Never freed, so that a state destroyed during the program's exit still finds them.
struct KeptPixels {
  std::vector<PixelArrays> arrays;
  std::size_t limit = 0;
};

KeptPixels& keptPixels() {
  static KeptPixels* const kept = new KeptPixels();
  return *kept;
}

template <typename Geo>
std::vector<Measurement<Geo>>& keptReadouts() {
  static std::vector<Measurement<Geo>>* const kept = new std::vector<Measurement<Geo>>();
  return *kept;
}

// Gives the state nObs readouts, those kept from earlier states first; their values are reset later.
template <typename Geo>
void takeKeptReadouts(std::vector<Measurement<Geo>>& measurements, std::uint16_t nObs) {
  std::vector<Measurement<Geo>>& kept = keptReadouts<Geo>();
  if (kept.size() > measurements.size()) measurements.swap(kept);
  if (measurements.size() < nObs) {
    // New readouts start without pixel arrays: kept ones go in below, the rest are made when reset.
    Measurement<Geo> withoutArrays;
    withoutArrays.signal.clear();
    withoutArrays.straylightValues.clear();
    withoutArrays.memoryEffectValues.clear();
    measurements.resize(nObs, withoutArrays);
  }
  measurements.resize(nObs);
  KeptPixels& pixels = keptPixels();
  if (nObs > pixels.limit) pixels.limit = nObs;
  for (Measurement<Geo>& readout : measurements) {
    if (pixels.arrays.empty()) break;
    if (!readout.signal.empty()) continue;
    pixels.arrays.back().swap(readout);
    pixels.arrays.pop_back();
  }
}

// The records of the last state read, kept for the next: a new buffer would be zero-filled before the read
// and fault its pages in anew.
ByteBuffer& keptInput() {
  static ByteBuffer* const kept = new ByteBuffer();
  return *kept;
}

// The state-wide lists of destroyed states, kept as the readouts are: PMD readouts and polarisation
// slots, each of which would otherwise be an allocation of its own.
struct KeptLists {
  std::vector<PmdValues> integratedPmds;
  std::vector<PmdValues> radiancePmds;
  std::vector<PmdValues> reservedPmds;
  std::vector<std::vector<PolarisationValues>> polarisation;
};

KeptLists& keptLists() {
  static KeptLists* const kept = new KeptLists();
  return *kept;
}

// The list of n PMD readouts of 7 zeros, from the kept one when it is longer.
void takePmdList(std::vector<PmdValues>& list, std::vector<PmdValues>& kept, std::uint16_t n) {
  if (kept.size() > list.size()) list.swap(kept);
  list.resize(n);
  for (PmdValues& pmd : list) {
    if (pmd.values.size() == static_cast<std::size_t>(NR_OF_PMDS)) {
      std::fill(pmd.values.begin(), pmd.values.end(), 0.0);
    } else {
      pmd.values.assign(NR_OF_PMDS, 0.0);
    }
  }
}

// nObs observations without slots, from the kept list when the state has none yet.
void takePolarisation(L1Polarisation& polarisation, std::uint16_t nObs) {
  std::vector<std::vector<PolarisationValues>>& kept = keptLists().polarisation;
  if (polarisation.values.empty() && !kept.empty()) {
    polarisation.values.swap(kept);
    if (polarisation.values.size() > nObs) polarisation.values.resize(nObs);
    for (std::vector<PolarisationValues>& slots : polarisation.values) slots.clear();
  }
  polarisation.setNoOfObservations(nObs);
}

void keepLists(GenericLevel1bState& state) noexcept {
  KeptLists& kept = keptLists();
  if (state.integratedPmds.size() > kept.integratedPmds.size()) kept.integratedPmds.swap(state.integratedPmds);
  if (state.radiancePmds.size() > kept.radiancePmds.size()) kept.radiancePmds.swap(state.radiancePmds);
  if (state.reservedPmds.size() > kept.reservedPmds.size()) kept.reservedPmds.swap(state.reservedPmds);
  if (state.polarisation.values.size() > kept.polarisation.size()) kept.polarisation.swap(state.polarisation.values);
}

// Keeps the pixel arrays of a destroyed state's readouts, as many as the largest state needs (the others
// are freed), and the rest of the readouts; never throws.
template <typename Geo>
void keepReadouts(std::vector<Measurement<Geo>>& measurements) noexcept {
  KeptPixels& pixels = keptPixels();
  for (Measurement<Geo>& readout : measurements) {
    if (pixels.arrays.size() < pixels.limit && pixels.arrays.size() < pixels.arrays.capacity()) {
      pixels.arrays.emplace_back();
      pixels.arrays.back().swap(readout);
    } else {
      readout.signal.clear();
      readout.straylightValues.clear();
      readout.memoryEffectValues.clear();
    }
  }
  std::vector<Measurement<Geo>>& kept = keptReadouts<Geo>();
  if (measurements.size() > kept.size()) kept.swap(measurements);
}

// Gives channels x 1024 zeros to a pixel array, allocating only when an earlier user changed its shape.
template <typename T>
void zeroChannels(Generic::ChannelVector<T>& values) {
  if (values.size() != Generic::NR_OF_CHANNELS) values.resize(Generic::NR_OF_CHANNELS);
  for (std::vector<T>& channel : values) {
    if (channel.size() == Generic::DETECTOR_PIXELS) {
      std::memset(channel.data(), 0, Generic::DETECTOR_PIXELS * sizeof(T));
    } else {
      channel.assign(Generic::DETECTOR_PIXELS, T());
    }
  }
}

// Gives channels x 1024 values to a pixel array without touching the values it has.
template <typename T>
void shapeChannels(Generic::ChannelVector<T>& values) {
  if (values.size() != Generic::NR_OF_CHANNELS) values.resize(Generic::NR_OF_CHANNELS);
  for (std::vector<T>& channel : values) {
    if (channel.size() != Generic::DETECTOR_PIXELS) channel.assign(Generic::DETECTOR_PIXELS, T());
  }
}

// Makes a readout (possibly one of an earlier state) what a new default readout of this read is: zero
// pixels, scales and flags, no red-grass flags, the default geolocation and the time at which the read
// sized the state. Pixels that will not be decoded keep their values, only their shape.
template <typename Geo>
void resetReadout(Measurement<Geo>& readout, const Geo& defaultGeolocation, const Generic::DateTime& madeAt,
                  bool zeroPixels) {
  if (zeroPixels) {
    zeroChannels(readout.signal);
    zeroChannels(readout.straylightValues);
    zeroChannels(readout.memoryEffectValues);
  } else {
    shapeChannels(readout.signal);
    shapeChannels(readout.straylightValues);
    shapeChannels(readout.memoryEffectValues);
  }
  readout.straylightScale.assign(Generic::NR_OF_CHANNELS, 0);
  readout.redGrassFlag.clear();
  readout.viewFlag = 0;
  readout.readoutFlag = 0;
  readout.time = madeAt;
  readout.geolocation = defaultGeolocation;
}

// Where the readouts of one cluster go: readout r of an MDSR lands on readout (r + 1) x step - 1.
struct ClusterPlan {
  std::uint16_t channel;  // from 0
  std::uint16_t firstPixel;
  std::uint16_t lastPixel;
  int dataType;
  std::uint16_t readouts;
  std::uint16_t step;
};

// The pixels of one cluster that the calibration steps and the writers read in the readouts whose counter
// is a multiple of period, and the readouts of an MDSR whose decoding writes them: k with k + 1 a multiple of
// step, up to readouts x step (step 0: none). Decoding writes the signals and straylight values, and the
// memory-effect values when withMemoryEffect.
struct ReadOutRun {
  std::uint16_t channel;  // from 0
  std::uint16_t start;
  std::uint16_t end;
  std::uint16_t period;  // not 0
  std::uint16_t step;
  std::uint16_t readouts;
  bool withMemoryEffect;

  bool decodedAt(std::uint16_t k) const { return step != 0 && (k + 1) % step == 0 && (k + 1) / step <= readouts; }
};

template <typename T>
void zeroRun(Generic::ChannelVector<T>& values, const ReadOutRun& run) {
  std::memset(values[run.channel].data() + run.start, 0, (run.end - run.start) * sizeof(T));
}

// Decodes the MDSRs of one state into it. Everything sized from the STATES record is sized once, before the
// first record; the scratch blocks serve every record.
template <typename Geo>
class MdsDecoder {
 public:
  MdsDecoder(Level1bState<Geo>& target, PixelReading pixels)
      : state(target),
        info(*target.stateInfo),
        decodePixels(pixels != PixelReading::NONE),
        zeroAllPixels(pixels == PixelReading::WHOLE) {}

  void read(Generic::InFile& file, std::uint64_t position);

 private:
  void checkLimits() const;
  void checkMemory() const;
  void prepare();
  void decodeRecord(std::uint16_t d);
  [[noreturn]] void handleRecordFailure(std::uint16_t d);
  void decodePolarisation(std::uint16_t firstReadout);
  // Readout g as new. With decoded, its record is about to be decoded: in the read-out clusters' reading the
  // pixels that decoding writes are left for it.
  void resetReadout(std::size_t g, bool decoded);

  Level1bState<Geo>& state;
  const L1bStateInfo& info;
  const bool decodePixels;
  // Else only the runs of readOutRuns read out in a readout are zeroed.
  const bool zeroAllPixels;
  const ByteBuffer* buffer = nullptr;
  std::uint32_t offset = 0;

  std::uint16_t numDsr = 0;         // N
  std::uint32_t recordLength = 0;   // S
  std::uint16_t clusters = 0;       // C
  std::uint16_t readouts = 0;       // R
  std::uint16_t pmdsPerRecord = 0;  // P2
  bool monitoring = false;
  bool negateU = false;
  double readoutSpacing = 0.0;  // days

  std::vector<ClusterPlan> plans;
  std::vector<ReadOutRun> readOutRuns;
  std::uint16_t shortestIntegrationTime = 0;
  std::vector<std::uint16_t> stepOfTime;     // IT[j] / I_last
  std::vector<std::uint16_t> recordsOfTime;  // L / IT[j]
  std::vector<std::uint16_t> itsPerReadout;  // polarisation slots of readout k of every MDSR
  std::vector<std::uint16_t> n_its_per_obs;  // slots of readout k still to fill in the current MDSR
  std::vector<unsigned char> straylightScale;
  std::vector<unsigned char> readoutFlags;
  std::vector<unsigned char> redGrassFlags;
  std::vector<unsigned char> viewFlags;
  std::vector<float> pmdBlock;
  Geo geolocation;
  PmdValues pmd;
  PolarisationValues polarisationRecord;
  Generic::DateTime recordTime;
  ReadoutClock clock;
  // What a readout holds before its record is decoded.
  const Geo defaultGeolocation{};
  Generic::DateTime madeAt;
};

template <typename Geo>
void MdsDecoder<Geo>::read(Generic::InFile& file, std::uint64_t position) {
  numDsr = info.getNumDsr();
  recordLength = info.getDsrLength();
  clusters = info.getNoOfClusters();
  for (std::uint16_t c = 0; c < clusters; ++c) {
    const std::uint16_t n = info.getClusterConfiguration(c).readoutsPerDsr;
    if (n > readouts) readouts = n;
  }
  monitoring = info.getMdsType() == MONITORING;
  // The format's own count check comes before our limits, so that a nadir state it refuses gets its message
  // whatever else is wrong with it; the counts are 16-bit, as the format has them.
  pmdsPerRecord = static_cast<std::uint16_t>(2 * info.getLongestIntegrationTime());
  const std::uint16_t nPmd = static_cast<std::uint16_t>(pmdsPerRecord * numDsr);
  if (info.getMdsType() == NADIR && (nPmd != 2 * info.getDuration() || nPmd != info.getNumPmd())) {
    Generic::raiseInvalidL1File(UNIT, NADIR_COUNTS, "");
  }
  checkLimits();
  checkMemory();

  const std::uint16_t nObs = static_cast<std::uint16_t>(readouts * numDsr);

  const std::uint32_t recordBytes = static_cast<std::uint32_t>(static_cast<std::uint64_t>(numDsr) * recordLength);
  ByteBuffer& input = keptInput();
  // A buffer left much larger by an earlier state is given back.
  if (input.capacity() / 2 > recordBytes) ByteBuffer().swap(input);
  file.read(std::streampos(static_cast<std::streamoff>(position)), recordBytes, input);
  buffer = &input;
  if (buffer->size() < recordBytes) {
    Generic::raiseInvalidL1File(UNIT, RECORDS_MISSING,
                                dec(numDsr) + " MDSRs x " + dec(recordLength) + " bytes need " + dec(recordBytes) +
                                    " bytes, the file holds " + dec(buffer->size()));
  }

  const std::uint16_t shortest =
      info.getIntegrationTime(static_cast<std::uint16_t>(info.getIntegrationTimes().size() - 1));
  shortestIntegrationTime = shortest;
  // In this order: another grouping can round differently.
  readoutSpacing = shortest * SECONDS_PER_TIME_UNIT / SECONDS_PER_DAY;

  madeAt.setToNow();
  // The readouts of an earlier state serve again; each is reset when its record is decoded.
  takeKeptReadouts(state.measurements, nObs);
  KeptPixels& pixels = keptPixels();
  if (pixels.arrays.capacity() < pixels.limit) pixels.arrays.reserve(pixels.limit);
  // The error vectors hold nothing until a calibration step writes them.
  state.noiseError.assign(nObs, Generic::ChannelVector<double>(0));
  state.darkSignalSubtractionError.assign(nObs, Generic::ChannelVector<double>(0));
  takePolarisation(state.polarisation, nObs);
  KeptLists& lists = keptLists();
  takePmdList(state.integratedPmds, lists.integratedPmds, nPmd);
  takePmdList(state.reservedPmds, lists.reservedPmds, nPmd);
  takePmdList(state.radiancePmds, lists.radiancePmds, nPmd);
  if (numDsr == 0) return;

  prepare();
  for (std::uint16_t d = 0; d < numDsr; ++d) {
    try {
      decodeRecord(d);
    } catch (...) {
      // The readouts of the records after the failing one stay as new ones.
      for (std::size_t g = static_cast<std::size_t>(d + 1) * readouts; g < nObs; ++g) {
        resetReadout(g, false);
      }
      handleRecordFailure(d);
    }
  }
}

// The handler around one record: a project exception is logged and raised as a plain one naming the
// record, anything else logged and passed on.
template <typename Geo>
void MdsDecoder<Geo>::handleRecordFailure(std::uint16_t d) {
  try {
    throw;
  } catch (const Generic::GenericException& e) {
    Generic::globalLogger.logException(e);
    throw Generic::GenericException(UNIT.loggerName, Generic::errorNumber(UNIT, RECORD_FAILED.raiseLine),
                                    RECORD_FAILED.severity, RECORD_FAILED.description + dec(d) + " (from 0)",
                                    RECORD_FAILED.action);
  } catch (...) {
    record(RECORD_FAILED, RECORD_FAILED.description + dec(d) + " (from 0)", RECORD_FAILED.action);
    throw;
  }
}

// Limits the format leaves unchecked, refused before anything is read or sized. The integration times
// matter only where polarisation records are placed, which MONITORING records do not hold.
template <typename Geo>
void MdsDecoder<Geo>::checkLimits() const {
  const std::uint64_t nObs = static_cast<std::uint64_t>(readouts) * numDsr;
  if (nObs > std::numeric_limits<std::uint16_t>::max()) {
    Generic::raiseInvalidL1File(UNIT, READOUTS_OVERFLOW,
                                dec(readouts) + " readouts per MDSR x " + dec(numDsr) + " MDSRs");
  }
  const std::uint16_t longest = info.getLongestIntegrationTime();
  if (2ULL * longest * numDsr > std::numeric_limits<std::uint16_t>::max()) {
    Generic::raiseInvalidL1File(UNIT, PMDS_OVERFLOW, "2 x " + dec(longest) + " x " + dec(numDsr) + " MDSRs");
  }
  if (static_cast<std::uint64_t>(numDsr) * recordLength > std::numeric_limits<std::uint32_t>::max()) {
    Generic::raiseInvalidL1File(UNIT, RECORDS_TOO_LARGE, dec(numDsr) + " MDSRs x " + dec(recordLength) + " bytes");
  }
  for (std::uint16_t c = 0; c < clusters; ++c) {
    const ClusterConfiguration& cluster = info.getClusterConfiguration(c);
    if (static_cast<std::uint32_t>(cluster.startPixel) + cluster.length > Generic::DETECTOR_PIXELS) {
      Generic::raiseInvalidL1File(
          UNIT, CLUSTER_PAST_CHANNEL,
          dec(c) + " (from 0), start pixel " + dec(cluster.startPixel) + ", length " + dec(cluster.length));
    }
  }
  const std::vector<std::uint16_t>& times = info.getIntegrationTimes();
  if (monitoring || times.empty()) return;
  for (std::size_t j = 0; j < times.size(); ++j) {
    if (times[j] == 0) Generic::raiseInvalidL1File(UNIT, ZERO_INTEGRATION_TIME, dec(j) + " (from 0)");
  }
  const std::uint16_t shortest = times.back();
  for (std::size_t j = 0; j < times.size(); ++j) {
    if (times[j] % shortest != 0) {
      Generic::raiseInvalidL1File(UNIT, NOT_A_MULTIPLE,
                                  dec(j) + " (from 0), " + dec(times[j]) + ", shortest " + dec(shortest));
    }
  }
  if (longest / shortest > readouts) {
    Generic::raiseInvalidL1File(UNIT, TOO_MANY_SLOTS,
                                dec(longest) + " spans " + dec(longest / shortest) + " integration times of " +
                                    dec(shortest) + ", an MDSR holds " + dec(readouts) + " readouts");
  }
}

// Refused before anything is sized: a record too short for the fixed bytes of its readouts, and a state
// whose filled form would pass the memory limit. A state without records is sized to nothing.
template <typename Geo>
void MdsDecoder<Geo>::checkMemory() const {
  if (numDsr == 0) return;
  const std::uint64_t perReadout =
      1ULL + clusters + (monitoring ? 0 : 1) + geolocationSize<Geo>() + UNUSED_BYTES_PER_READOUT;
  const std::uint64_t fixedBytes = OFF_READOUT_FLAGS + perReadout * readouts;
  if (recordLength < fixedBytes) {
    Generic::raiseInvalidL1File(UNIT, RECORD_TOO_SHORT,
                                dec(readouts) + " readouts of " + dec(clusters) + " clusters need " + dec(fixedBytes) +
                                    " bytes, the MDSR length is " + dec(recordLength));
  }
  // Polarisation slots of one record: readout k has one for every integration time whose step divides k.
  std::uint64_t slotsPerRecord = 0;
  const std::vector<std::uint16_t>& times = info.getIntegrationTimes();
  if (!monitoring && readouts > 0 && !times.empty()) {
    for (std::uint16_t time : times) slotsPerRecord += (readouts - 1U) / (time / times.back()) + 1;
  }
  const std::uint64_t nObs = static_cast<std::uint64_t>(readouts) * numDsr;
  const std::uint64_t nPmd = 2ULL * info.getLongestIntegrationTime() * numDsr;
  const std::uint64_t slots = slotsPerRecord * numDsr;
  const std::uint64_t bytes = nObs * READOUT_BYTES + nPmd * PMD_READOUT_BYTES + slots * POLARISATION_RECORD_BYTES;
  if (bytes > MAXIMUM_STATE_BYTES) {
    Generic::raiseInvalidL1File(UNIT, STATE_TOO_LARGE,
                                dec(info.getStateId()) + " would take " + dec(bytes) + " bytes, more than " +
                                    dec(MAXIMUM_STATE_BYTES) + ": " + dec(nObs) + " readouts, " + dec(nPmd) +
                                    " PMD readouts, " + dec(slots) + " polarisation records");
  }
}

template <typename Geo>
void MdsDecoder<Geo>::prepare() {
  plans.reserve(clusters);
  for (std::uint16_t c = 0; c < clusters; ++c) {
    const ClusterConfiguration& cluster = info.getClusterConfiguration(c);
    if (cluster.readoutsPerDsr == 0) continue;
    // The cluster table counts channels from 1.
    plans.push_back(ClusterPlan{static_cast<std::uint16_t>(cluster.channel - 1), cluster.startPixel,
                                static_cast<std::uint16_t>(cluster.startPixel + cluster.length - 1), cluster.dataType,
                                cluster.readoutsPerDsr, static_cast<std::uint16_t>(readouts / cluster.readoutsPerDsr)});
  }
  if (decodePixels && !zeroAllPixels) {
    readOutRuns.reserve(clusters);
    for (std::uint16_t c = 0; c < clusters; ++c) {
      const ClusterConfiguration& cluster = info.getClusterConfiguration(c);
      const std::uint16_t period = cluster.getReadoutPeriod();
      // A cluster outside the detector is refused by every reader of its pixels before it reads one.
      if (period == 0 || cluster.channel < 1 || cluster.channel > Generic::NR_OF_CHANNELS ||
          cluster.startPixel >= Generic::DETECTOR_PIXELS) {
        continue;
      }
      const std::uint32_t end = std::min<std::uint32_t>(cluster.startPixel + cluster.length, Generic::DETECTOR_PIXELS);
      // As the plans above; a cluster whose decoding would fail, or decode nothing, is zeroed whole.
      const bool decodes = cluster.readoutsPerDsr != 0 && cluster.dataType >= 1 && cluster.dataType <= 4 &&
                           cluster.length != 0 && cluster.startPixel + cluster.length <= Generic::DETECTOR_PIXELS;
      const std::uint16_t step = decodes ? static_cast<std::uint16_t>(readouts / cluster.readoutsPerDsr) : 0;
      readOutRuns.push_back(ReadOutRun{static_cast<std::uint16_t>(cluster.channel - 1), cluster.startPixel,
                                       static_cast<std::uint16_t>(end), period, step, cluster.readoutsPerDsr,
                                       cluster.dataType <= 2});
    }
  }
  straylightScale.resize(Generic::NR_OF_CHANNELS);
  readoutFlags.resize(readouts);
  redGrassFlags.resize(static_cast<std::size_t>(readouts) * clusters);
  viewFlags.assign(readouts, 0);  // MONITORING records have none
  if (monitoring) return;

  pmdBlock.resize(static_cast<std::size_t>(pmdsPerRecord) * PMD_VALUES_PER_READOUT);
  negateU = !(info.getVersion() < 8.0f) || info.getMdsType() == LIMB || info.getMdsType() == OCCULTATION;
  const std::vector<std::uint16_t>& times = info.getIntegrationTimes();
  const std::uint16_t shortest = times.back();
  const std::uint16_t longest = info.getLongestIntegrationTime();
  for (std::uint16_t time : times) {
    stepOfTime.push_back(static_cast<std::uint16_t>(time / shortest));
    recordsOfTime.push_back(static_cast<std::uint16_t>(longest / time));
  }
  itsPerReadout.assign(readouts, 0);
  for (std::uint16_t k = 0; k < readouts; ++k) {
    for (std::uint16_t step : stepOfTime) {
      if (k % step == 0) ++itsPerReadout[k];
    }
  }
  n_its_per_obs.resize(readouts);
}

template <typename Geo>
void MdsDecoder<Geo>::resetReadout(std::size_t g, bool decoded) {
  Measurement<Geo>& readout = state.measurements[g];
  Level1b::resetReadout(readout, defaultGeolocation, madeAt, decodePixels && zeroAllPixels);
  if (!decodePixels || zeroAllPixels) return;
  // The counter of the calibration steps: readout g ends at (g + 1) shortest integration times.
  const std::uint32_t counter = static_cast<std::uint32_t>(g + 1) * shortestIntegrationTime;
  const std::uint16_t k = static_cast<std::uint16_t>(g % readouts);
  for (const ReadOutRun& run : readOutRuns) {
    if (counter % run.period != 0) continue;
    // What the record's decoding writes is not zeroed first: the readouts are cold, and a second pass over
    // them costs as much as the decoding.
    const bool written = decoded && run.decodedAt(k);
    if (!written) {
      zeroRun(readout.signal, run);
      zeroRun(readout.straylightValues, run);
    }
    if (!written || !run.withMemoryEffect) zeroRun(readout.memoryEffectValues, run);
  }
}

template <typename Geo>
void MdsDecoder<Geo>::decodeRecord(std::uint16_t d) {
  const ByteBuffer* data = buffer;
  const std::uint32_t recordStart = offset;
  const std::uint16_t firstReadout = static_cast<std::uint16_t>(d * readouts);
  const std::uint16_t firstPmd = static_cast<std::uint16_t>(d * pmdsPerRecord);

  for (std::uint16_t k = 0; k < readouts; ++k) {
    resetReadout(static_cast<std::size_t>(firstReadout) + k, true);
  }

  // The fields once more for the readout clock; decode checks them first.
  std::uint32_t fieldOffset = offset;
  std::int32_t days = 0;
  std::uint32_t seconds = 0;
  std::uint32_t microseconds = 0;
  recordTime.decode(data, offset);
  Generic::readValue(data, fieldOffset, days);
  Generic::readValue(data, fieldOffset, seconds);
  Generic::readValue(data, fieldOffset, microseconds);
  if (d == 0 && !(recordTime == info.getStartTime())) {
    const Generic::DateTime& start = info.getStartTime();
    record(START_TIMES,
           std::string(START_TIMES.description) + "\nADS: " + start.getDateString() + "  " + start.getTimeString() +
               "\nMDS: " + recordTime.getDateString() + "  " + recordTime.getTimeString(),
           START_TIMES.action);
  }
  std::uint32_t length = 0;
  Generic::readValue(data, offset, length);
  if (length != recordLength) Generic::raiseInvalidL1File(UNIT, RECORD_LENGTH, "");
  skip(data, offset, 1);

  Generic::readValues(data, offset, Generic::NR_OF_CHANNELS, straylightScale);
  Generic::readValues(data, offset, readouts, readoutFlags);
  Generic::readValues(data, offset, static_cast<std::uint32_t>(redGrassFlags.size()), redGrassFlags);
  if (!monitoring) Generic::readValues(data, offset, readouts, viewFlags);

  clock.start(recordTime, days, seconds, microseconds);
  for (std::uint16_t k = 0; k < readouts; ++k) {
    Measurement<Geo>& readout = state.measurements[firstReadout + k];
    readout.straylightScale.assign(straylightScale.begin(), straylightScale.end());
    readout.readoutFlag = readoutFlags[k];
    readout.time = recordTime;
    const auto flags = redGrassFlags.begin() + static_cast<std::ptrdiff_t>(k) * clusters;
    readout.redGrassFlag.assign(flags, flags + clusters);
    readout.viewFlag = viewFlags[k];
    // Repeated steps, as the readout times have always been made: k x spacing in one step can come out a
    // microsecond apart.
    clock.step(readoutSpacing);
  }
  for (std::uint16_t k = 0; k < readouts; ++k) {
    readGeolocation(data, offset, geolocation, state.measurements[firstReadout + k]);
  }
  skip(data, offset, UNUSED_BYTES_PER_READOUT * readouts);

  if (!monitoring) {
    Generic::readValues(data, offset, static_cast<std::uint32_t>(pmdBlock.size()), pmdBlock);
    for (std::uint16_t p = 0; p < pmdsPerRecord; ++p) {
      for (int i = 0; i < NR_OF_PMDS; ++i) pmd.setValue(i, pmdBlock[p * PMD_VALUES_PER_READOUT + i]);
      state.setIntegratedPmd(static_cast<std::uint16_t>(firstPmd + p), pmd);
      state.setRadiancePmd(static_cast<std::uint16_t>(firstPmd + p), pmd);
    }
    decodePolarisation(firstReadout);
  }

  for (const ClusterPlan& plan : plans) {
    for (std::uint16_t r = 0; r < plan.readouts; ++r) {
      state.measurements[firstReadout + (r + 1) * plan.step - 1].readCluster(
          data, offset, plan.channel, plan.firstPixel, plan.lastPixel, plan.dataType, decodePixels);
    }
  }
  if (offset - recordStart != recordLength) Generic::raiseInvalidL1File(UNIT, BYTES_CONSUMED, "");
}

// The slots of a readout fill from the highest down: the first integration time that reaches the readout
// takes its highest slot, the shortest takes slot 0.
template <typename Geo>
void MdsDecoder<Geo>::decodePolarisation(std::uint16_t firstReadout) {
  for (std::uint16_t k = 0; k < readouts; ++k) {
    state.polarisation.setNoOfIts(static_cast<std::uint16_t>(firstReadout + k), itsPerReadout[k]);
  }
  n_its_per_obs = itsPerReadout;
  for (std::size_t j = 0; j < stepOfTime.size(); ++j) {
    for (std::uint16_t r = 0; r < recordsOfTime[j]; ++r) {
      polarisationRecord.read(buffer, offset, negateU);
      const std::uint32_t obs = static_cast<std::uint32_t>(r) * stepOfTime[j];
      Generic::check(obs < n_its_per_obs.size() && n_its_per_obs[obs] > 0, UNIT.sourcePath, POLARISATION_SLOT);
      --n_its_per_obs[obs];
      state.polarisation.set(static_cast<std::uint16_t>(firstReadout + obs), n_its_per_obs[obs], polarisationRecord);
    }
  }
}
}  // namespace

template <typename Geo>
Level1bState<Geo>::Level1bState() = default;

// The readouts and the state-wide lists go back to the reader for the next states.
template <typename Geo>
Level1bState<Geo>::~Level1bState() {
  keepReadouts(measurements);
  keepLists(*this);
}

template <typename Geo>
std::uint32_t Level1bState<Geo>::getNoOfMeasurements() const {
  return static_cast<std::uint32_t>(measurements.size());
}

template <typename Geo>
const Measurement<Geo>& Level1bState<Geo>::getMeasurement(std::uint16_t _idx) const {
  Generic::check(_idx < measurements.size(), UNIT.sourcePath, GET_MEASUREMENT);
  return measurements[_idx];
}

template <typename Geo>
const GenericMeasurement& Level1bState<Geo>::getGenericMeasurement(std::uint16_t _idx) const {
  Generic::check(_idx < measurements.size(), UNIT.sourcePath, GET_GENERIC_MEASUREMENT);
  return measurements[_idx];
}

template <typename Geo>
GenericMeasurement& Level1bState<Geo>::getGenericMeasurement(std::uint16_t _idx) {
  Generic::check(_idx < measurements.size(), UNIT.sourcePath, GET_GENERIC_MEASUREMENT);
  return measurements[_idx];
}

template <typename Geo>
void Level1bState<Geo>::setMeasurement(std::uint16_t _idx, const Measurement<Geo>& measurement) {
  Generic::check(_idx < measurements.size(), UNIT.sourcePath, SET_MEASUREMENT);
  measurements[_idx] = measurement;
}

template <typename Geo>
void Level1bState<Geo>::setMeasurement(std::uint16_t _idx, const GenericMeasurement& measurement) {
  Generic::check(_idx < measurements.size(), UNIT.sourcePath, SET_GENERIC_MEASUREMENT);
  measurements[_idx] = measurement;  // the generic assignment of Measurement keeps the geolocation
}

template <typename Geo>
void Level1bState<Geo>::copyChannelTo(Level1bState& target, std::uint16_t channel) const {
  GenericLevel1bState::extractChannel(target, channel);
  const std::uint16_t n = static_cast<std::uint16_t>(measurements.size());
  target.measurements.resize(n, Measurement<Geo>());
  // extractChannel replaces every part of the scratch readout but its geolocation, which is assigned
  // next, so one scratch serves all readouts.
  Measurement<Geo> m;
  for (std::uint16_t i = 0; i < n; ++i) {
    measurements[i].extractChannel(m, channel);
    m.geolocation = measurements[i].geolocation;
    target.setMeasurement(i, m);
  }
}

template <typename Geo>
void Level1bState<Geo>::readMds(Generic::InFile& file, std::uint64_t position) {
  readMds(file, position, PixelReading::WHOLE);
}

template <typename Geo>
void Level1bState<Geo>::readMds(Generic::InFile& file, std::uint64_t position, PixelReading pixels) {
  try {
    MdsDecoder<Geo>(*this, pixels).read(file, position);
  } catch (const Generic::InvalidL1FileException& e) {
    record(PRODUCT_INVALID, e.getDescription(), e.getAction());
    throw;
  } catch (const Generic::AssertException& e) {
    record(PROGRAM_FAULT, e.getDescription(), PROGRAM_FAULT.action);
    throw;
  } catch (const std::bad_alloc&) {
    // The limits above keep a state small; should memory still run out, the caller goes on with the next
    // state.
    const std::uint16_t numDsr = stateInfo->getNumDsr();
    throw Generic::GenericException(UNIT.loggerName, Generic::errorNumber(UNIT, OUT_OF_MEMORY.raiseLine),
                                    OUT_OF_MEMORY.severity,
                                    std::string(OUT_OF_MEMORY.description) + "state ID " +
                                        dec(stateInfo->getStateId()) + ", " + dec(numDsr) + " MDSRs",
                                    OUT_OF_MEMORY.action);
  }
}

template class Level1bState<L1GeolocationNadir>;
template class Level1bState<L1GeolocationLimb>;
template class Level1bState<L1GeolocationCalibration>;

}  // namespace Level1b
