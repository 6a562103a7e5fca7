/*
 * Decodes one STATES record into a state's fields and answers whether the state can be processed
 * or read. read works from the record's start with fixed offsets, checks each count against 64
 * before it sizes a list, and then runs checkIntegrationTimes, which may overwrite the attachment
 * flag and reason code just decoded. isProcessable judges those two fields, and isReadable adds
 * the record counts and the descriptor index, which read does not set. The setters replace
 * existing entries only; the lists get their size from read or from a copy.
 */
#include "classes/Level1b/L1Product/L1bStateInfo.h"

#include <string>

#include "classes/Generic/GenericException.h"
#include "classes/Generic/Log/Logger.h"
#include "utilities/General/Util.h"

namespace Level1b {

namespace {
const char* const LOGGER_NAME = "Level1b.L1Product.L1bStateInfo";
const char* const REVISION = "$Revision: 8008 $_";
const char* const SOURCE_PATH = "src/classes/Level1b/L1Product/L1bStateInfo";
const Generic::UnitName UNIT{LOGGER_NAME, REVISION, SOURCE_PATH};

// Failures are raised without a record of their own (log line 0): readStateInfo logs and wraps them. The
// warning is logged only (raise line 0): the state is excluded and decoding goes on.
using Generic::ErrorSite;
const ErrorSite TOO_MANY_CLUSTERS{0, 212, Generic::SEVERITY_ERROR, "Invalid number of clusters: ", ""};
const ErrorSite CLUSTER_FAILED{0, 236, Generic::SEVERITY_ERROR, "Generic Exception while reading cluster ", ""};
const ErrorSite TOO_MANY_TIMES{0, 259, Generic::SEVERITY_ERROR, "Invalid number of integrated PMDs: ", ""};
// The description starts with a blank because checkIntegrationTimes puts the state's id and start
// time before it and the two offending times after it.
const ErrorSite TIMES_NOT_DIVISIBLE{318, 0, Generic::SEVERITY_WARNING, " has invalid integration time. ",
                                    "This state will be excluded from processing automatically."};

using Generic::AssertSite;
const AssertSite INTEGRATION_TIME_INDEX{118, "_idx < integrationTimes.size()"};
const AssertSite CLUSTER_INDEX{124, "_idx < clusterConfiguration.size()"};
const AssertSite SET_CLUSTER_INDEX{130, "_idx < clusterConfiguration.size()"};
const AssertSite SET_INTEGRATION_TIME_INDEX{136, "_idx < integrationTimes.size()"};
const AssertSite SET_POL_FRACTIONS_INDEX{142, "_idx < numberOfPolFractions.size()"};

// STATES record: 1387 bytes, big-endian, offsets from the start of the record.
constexpr std::uint32_t OFF_START_TIME = 0;                // MJD2000  start time (12 bytes)
constexpr std::uint32_t OFF_ATTACHMENT_FLAG = 12;          // uint8    attachment flag
constexpr std::uint32_t OFF_REASON_CODE = 13;              // uint8    reason code
constexpr std::uint32_t OFF_ORBIT_PHASE = 14;              // float    orbit phase
constexpr std::uint32_t OFF_CATEGORY = 18;                 // uint16   measurement category
constexpr std::uint32_t OFF_STATE_ID = 20;                 // uint16   state id
constexpr std::uint32_t OFF_DURATION = 22;                 // uint16   duration, 1/16 s
constexpr std::uint32_t OFF_LONGEST_TIME = 24;             // uint16   longest integration time, 1/16 s
constexpr std::uint32_t OFF_NUM_CLUSTERS = 26;             // uint16   clusters n, at most 64
constexpr std::uint32_t OFF_CLUSTERS = 28;                 // 64 x 17  cluster table; the first n are used
constexpr std::uint32_t OFF_MDS_TYPE = 1116;               // uint8    MdsType, whatever n is
constexpr std::uint32_t OFF_RESERVED_WORD = 1117;          // uint16   not interpreted
constexpr std::uint32_t OFF_NUM_PMD = 1119;                // uint16   PMD readouts
constexpr std::uint32_t OFF_NUM_TIMES = 1121;              // uint16   integration times m, at most 64
constexpr std::uint32_t OFF_INTEGRATION_TIMES = 1123;      // 64 x uint16, 1/16 s, longest first
constexpr std::uint32_t OFF_POL_FRACTIONS = 1251;          // 64 x uint16, one per integration time
constexpr std::uint32_t OFF_SPARE = 1379;                  // uint16   skipped
constexpr std::uint32_t OFF_NUM_DSR = 1381;                // uint16   MDS records of the state
constexpr std::uint32_t OFF_DSR_LENGTH = 1383;             // uint32   bytes per MDS record
// read resets offset only at some fields and lets the others follow on from the previous read, so
// a gap or overlap in this table would shift every value up to the next reset. The asserts tie the
// offsets to that reading order.
static_assert(OFF_ATTACHMENT_FLAG == OFF_START_TIME + 12, "the start time is 12 bytes");
static_assert(OFF_REASON_CODE == OFF_ATTACHMENT_FLAG + 1 && OFF_ORBIT_PHASE == OFF_REASON_CODE + 1 &&
                  OFF_CATEGORY == OFF_ORBIT_PHASE + 4 && OFF_STATE_ID == OFF_CATEGORY + 2 &&
                  OFF_DURATION == OFF_STATE_ID + 2 && OFF_LONGEST_TIME == OFF_DURATION + 2 &&
                  OFF_NUM_CLUSTERS == OFF_LONGEST_TIME + 2 && OFF_CLUSTERS == OFF_NUM_CLUSTERS + 2,
              "each field up to the cluster table follows the one before");
static_assert(OFF_RESERVED_WORD == OFF_MDS_TYPE + 1 && OFF_NUM_PMD == OFF_RESERVED_WORD + 2 &&
                  OFF_NUM_TIMES == OFF_NUM_PMD + 2 && OFF_INTEGRATION_TIMES == OFF_NUM_TIMES + 2,
              "each field from the MDS type to the integration times follows the one before");
static_assert(OFF_NUM_DSR == OFF_SPARE + 2 && OFF_DSR_LENGTH == OFF_NUM_DSR + 2, "the record's last fields");
// 28 + 64 x 17 = 1116. The two lists behind it take 128 bytes each: 1123 + 128 = 1251 and 1251 +
// 128 = 1379.
static_assert(OFF_MDS_TYPE == OFF_CLUSTERS + MAXIMUM_CLUSTERS * ClusterConfiguration::ENTRY_SIZE,
              "the cluster table has room for 64 entries");
static_assert(OFF_POL_FRACTIONS == OFF_INTEGRATION_TIMES + 2 * MAXIMUM_CLUSTERS, "64 integration times");
static_assert(OFF_SPARE == OFF_POL_FRACTIONS + 2 * MAXIMUM_CLUSTERS, "64 polarisation-fraction counts");
static_assert(OFF_DSR_LENGTH + 4 == L1bStateInfo::RECORD_SIZE, "fields must fill the record");

}  // namespace

// Flag 1 with reason 0 makes isProcessable false in modes 0 and 1, and the zero record counts make
// isReadable false in every mode until the state is filled.
L1bStateInfo::L1bStateInfo()
    : attachmentFlag(1),
      reasonCode(0),
      version(NO_VERSION),
      orbitPhase(0),
      category(0),
      stateId(0),
      duration(0),
      longestIntegrationTime(0),
      mdsType(0),
      reservedWord(0),
      numPmd(0),
      numDsr(0),
      dsrLength(0),
      mdsDsdIndex(NO_MDS_DSD) {}

// softwareVersion has no initializer here and so starts empty. The class has no move constructor,
// so a growing std::vector of states copies through this one and loses versions set earlier; set
// them once the vector has its final size. A new field must be added here and in operator=.
L1bStateInfo::L1bStateInfo(const L1bStateInfo& other)
    : startTime(other.startTime),
      attachmentFlag(other.attachmentFlag),
      reasonCode(other.reasonCode),
      version(NO_VERSION),
      orbitPhase(other.orbitPhase),
      category(other.category),
      stateId(other.stateId),
      duration(other.duration),
      longestIntegrationTime(other.longestIntegrationTime),
      clusterConfiguration(other.clusterConfiguration),
      mdsType(other.mdsType),
      reservedWord(other.reservedWord),
      numPmd(other.numPmd),
      integrationTimes(other.integrationTimes),
      numberOfPolFractions(other.numberOfPolFractions),
      numDsr(other.numDsr),
      dsrLength(other.dsrLength),
      mdsDsdIndex(other.mdsDsdIndex) {}

L1bStateInfo& L1bStateInfo::operator=(const L1bStateInfo& other) {
  startTime = other.startTime;
  attachmentFlag = other.attachmentFlag;
  reasonCode = other.reasonCode;
  orbitPhase = other.orbitPhase;
  category = other.category;
  stateId = other.stateId;
  duration = other.duration;
  longestIntegrationTime = other.longestIntegrationTime;
  clusterConfiguration = other.clusterConfiguration;
  mdsType = other.mdsType;
  reservedWord = other.reservedWord;
  numPmd = other.numPmd;
  integrationTimes = other.integrationTimes;
  numberOfPolFractions = other.numberOfPolFractions;
  numDsr = other.numDsr;
  dsrLength = other.dsrLength;
  mdsDsdIndex = other.mdsDsdIndex;
  return *this;
}

void L1bStateInfo::read(const ByteBuffer* buffer, std::uint32_t& offset, std::optional<std::uint32_t> recordIndex) {
  // offset is the caller's variable and moves with each read, so the record's start is kept for
  // the jumps below.
  const std::uint32_t start = offset;
  offset = start + OFF_START_TIME;
  startTime.decode(buffer, offset);
  Generic::readValue(buffer, offset, attachmentFlag);
  Generic::readValue(buffer, offset, reasonCode);
  orbitPhase = Generic::readFloat(buffer, offset);
  Generic::readValue(buffer, offset, category);
  Generic::readValue(buffer, offset, stateId);
  Generic::readValue(buffer, offset, duration);
  Generic::readValue(buffer, offset, longestIntegrationTime);

  std::uint16_t clusters = 0;
  offset = start + OFF_NUM_CLUSTERS;
  Generic::readValue(buffer, offset, clusters);
  // Tested before the resize and the loop: 64 is accepted and 65 raises. The fields decoded so far
  // then keep their new values, while the cluster list is still the old one.
  if (clusters > MAXIMUM_CLUSTERS) {
    Generic::raiseInvalidL1File(UNIT, TOO_MANY_CLUSTERS, std::to_string(clusters));
  }
  // Must precede the loop, because setClusterConfiguration refuses an index beyond the current
  // size.
  clusterConfiguration.resize(clusters);
  offset = start + OFF_CLUSTERS;
  for (std::uint16_t c = 0; c < clusters; ++c) {
    // Each entry is decoded into a local and stored only after its read succeeds, so a failing
    // entry never replaces the one in the list.
    ClusterConfiguration cluster;
    try {
      cluster.read(buffer, offset);
    } catch (const Generic::GenericException& e) {
      // The original failure is logged here because the exception thrown next carries only the
      // cluster's index, not the cause.
      Generic::globalLogger.logException(e);
      throw Generic::GenericException(
          LOGGER_NAME, Generic::errorNumber(UNIT, CLUSTER_FAILED.raiseLine), CLUSTER_FAILED.severity,
          CLUSTER_FAILED.description + std::to_string(c) + " (from 0)", CLUSTER_FAILED.action);
    }
    setClusterConfiguration(c, cluster);
  }

  // The table always takes room for 64 entries.
  offset = start + OFF_MDS_TYPE;
  // The record holds one byte while mdsType is an int, so the value passes through a one-byte
  // local.
  std::uint8_t type = 0;
  Generic::readValue(buffer, offset, type);
  mdsType = type;
  Generic::readValue(buffer, offset, reservedWord);
  Generic::readValue(buffer, offset, numPmd);

  std::uint16_t times = 0;
  offset = start + OFF_NUM_TIMES;
  Generic::readValue(buffer, offset, times);
  if (times > MAXIMUM_CLUSTERS) {
    Generic::raiseInvalidL1File(UNIT, TOO_MANY_TIMES, std::to_string(times));
  }
  integrationTimes.resize(times);
  offset = start + OFF_INTEGRATION_TIMES;
  Generic::readValues(buffer, offset, times, integrationTimes);
  // Has to follow the decoding of the flag and reason code, which would otherwise overwrite its
  // verdict, and of the id and start time, which its warning prints.
  checkIntegrationTimes(recordIndex);

  numberOfPolFractions.resize(times);
  // With 3 integration times the values read end at byte 1129, so offset must jump over the 61
  // unused slots to 1251.
  offset = start + OFF_POL_FRACTIONS;
  Generic::readValues(buffer, offset, times, numberOfPolFractions);

  offset = start + OFF_NUM_DSR;
  Generic::readValue(buffer, offset, numDsr);
  // The last read ends at 1383 + 4 = 1387, which leaves offset at the next record.
  Generic::readValue(buffer, offset, dsrLength);
}

// Each integration time but the last must be a whole multiple of the next. A zero divisor counts as a
// violation rather than reaching the division.
void L1bStateInfo::checkIntegrationTimes(std::optional<std::uint32_t> recordIndex) {
  // Written as i + 1 < size() because size() - 1 would wrap around for an empty list; lists of no
  // or one time pass unchecked. Times 80, 16, 8 pass, while 80, 48, 16 fail at the first pair,
  // since 80 % 48 = 32.
  for (std::size_t i = 0; i + 1 < integrationTimes.size(); ++i) {
    const std::uint16_t longer = integrationTimes[i];
    const std::uint16_t shorter = integrationTimes[i + 1];
    if (shorter != 0 && longer % shorter == 0) continue;
    std::string description = "State: ";
    // 1ULL widens the sum, so the largest 32-bit index does not wrap to 0.
    if (recordIndex) description += "idx " + std::to_string(*recordIndex + 1ULL) + " (from 1), ";
    description += "id " + std::to_string(stateId) + ", start time " + startTime.getUtcDateString() + " " +
                   startTime.getTimeString() + TIMES_NOT_DIVISIBLE.description + std::to_string(longer) +
                   " is not divideable by " + std::to_string(shorter) + ".";
    Generic::globalLogger.log(LOGGER_NAME, Generic::errorNumber(UNIT, TIMES_NOT_DIVISIBLE.logLine),
                                TIMES_NOT_DIVISIBLE.severity, description, TIMES_NOT_DIVISIBLE.action);
    attachmentFlag = 1;
    // A non-zero reason keeps isProcessable(1) true while mode 0 turns false.
    // Level1bProduct::getMdsPosition counts earlier states with isReadable(1), so the excluded
    // state's records still take their room; with reason 0, later states of the same type would be
    // read from too low an offset.
    reasonCode = 1;
    // The first violation settles the state, so one warning at most is logged per record.
    return;
  }
}

bool L1bStateInfo::isProcessable(int mode) const {
  switch (mode) {
    case 0:
      return attachmentFlag == 0;
    case 1:
      return !(attachmentFlag != 0 && reasonCode == 0);
    default:
      return true;
  }
}

bool L1bStateInfo::isReadable(int mode) const {
  // read leaves mdsDsdIndex alone, so a newly built state stays unreadable after decoding until
  // Level1bProductBase sets the index.
  return numDsr != 0 && dsrLength != 0 && mdsDsdIndex != NO_MDS_DSD && isProcessable(mode);
}

std::uint16_t L1bStateInfo::getIntegrationTime(std::uint16_t idx) const {
  // operator[] tests no bounds, so the check comes first; on an empty list even index 0 fails it.
  Generic::check(idx < integrationTimes.size(), SOURCE_PATH, INTEGRATION_TIME_INDEX);
  return integrationTimes[idx];
}

// The reference points into the state's own list, so a later read or assignment to this state can
// invalidate or change it.
const ClusterConfiguration& L1bStateInfo::getClusterConfiguration(std::uint16_t idx) const {
  Generic::check(idx < clusterConfiguration.size(), SOURCE_PATH, CLUSTER_INDEX);
  return clusterConfiguration[idx];
}

void L1bStateInfo::setClusterConfiguration(std::uint16_t idx, const ClusterConfiguration& cluster) {
  Generic::check(idx < clusterConfiguration.size(), SOURCE_PATH, SET_CLUSTER_INDEX);
  clusterConfiguration[idx] = cluster;
}

// Changes the one entry only: neither longestIntegrationTime nor the flag and reason code follow,
// and the divisibility check is not repeated.
void L1bStateInfo::setIntegrationTime(std::uint16_t idx, std::uint16_t time) {
  Generic::check(idx < integrationTimes.size(), SOURCE_PATH, SET_INTEGRATION_TIME_INDEX);
  integrationTimes[idx] = time;
}

// read gives this list the same length as integrationTimes, so an index valid there is valid here
// after decoding.
void L1bStateInfo::setNumberOfPolFractions(std::uint16_t idx, std::uint16_t count) {
  Generic::check(idx < numberOfPolFractions.size(), SOURCE_PATH, SET_POL_FRACTIONS_INDEX);
  numberOfPolFractions[idx] = count;
}

}  // namespace Level1b
