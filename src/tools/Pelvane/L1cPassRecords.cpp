// The records of the PMD and fractional polarisation passes. Texts of the unit OmyrLevel1cProduct.
#include "tools/Pelvane/L1cPassRecords.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "classes/Generic/FileIO/OutFile.h"
#include "classes/Generic/FileIO/ProductInfo/Level1bDSD.h"
#include "classes/Generic/GenericException.h"
#include "classes/Level1b/L1Product/GenericLevel1bState.h"
#include "classes/Level1b/L1Product/L1bStateInfo.h"
#include "classes/Level1b/L1Product/Level1bLimbState.h"
#include "classes/Level1b/L1Product/Level1bNadirState.h"
#include "tools/Pelvane/L1cMds.h"
#include "tools/Pelvane/OmyrLevel1cProductUnit.h"
#include "utilities/General/Util.h"

namespace L1cPassRecords {

namespace {
using Generic::AssertSite;
using Generic::ErrorSite;
using OmyrLevel1cProductUnit::CURRENT_STATE_CHECK;
using OmyrLevel1cProductUnit::UNIT;
const char* const SOURCE_PATH = UNIT.sourcePath;

const AssertSite PMD_SIZE_CHECK{1964, "offset == mdsrSize"};
const AssertSite FRAC_POL_SIZE_CHECK{2107, "offset == mdsrSize"};
// Our own: the integration-time arrays of the fractional polarisation record hold 64 entries.
const AssertSite INTEGRATION_TIMES_CHECK{2052, "nIT <= MAX_INTEGRATION_TIMES"};
// Our own refusals of a state whose PMD or fractional polarisation record the format cannot hold, raised as
// Generic::InvalidL1FileException before anything is written; the state and numbers follow.
const ErrorSite NO_READOUTS{0, 1931, Generic::SEVERITY_ERROR,
                            "No readouts for the PMD or fractional polarisation record of state id ", "Check input file."};
const ErrorSite BAD_INTEGRATION_TIME{0, 2041, Generic::SEVERITY_ERROR,
                                     "Integration time shorter than the shortest or 0 in state id ",
                                     "Check input file."};
// The record counts its polarisation records in 16 bits.
const ErrorSite TOO_MANY_POLARISATION_RECORDS{0, 2044, Generic::SEVERITY_ERROR,
                                              "More polarisation records than the fractional polarisation record "
                                              "can count in state id ",
                                              "Check input file."};

// The head both records share, big-endian; each record's own fields follow, then one geolocation record per
// readout.
constexpr std::uint32_t OFF_RECORD_TIME = 0;    // MJD2000   state start time
constexpr std::uint32_t OFF_RECORD_SIZE = 12;   // uint32    mdsrSize
constexpr std::uint32_t OFF_RECORD_ZERO = 16;   // uint8     0
constexpr std::uint32_t OFF_RECORD_PHASE = 17;  // float32   orbit phase
constexpr std::uint32_t OFF_RECORD_CAT = 21;    // uint16    category
constexpr std::uint32_t OFF_RECORD_ID = 23;     // uint16    state id
constexpr std::uint32_t OFF_RECORD_DUR = 25;    // uint16    duration, 1/16 s
constexpr std::uint32_t RECORD_HEAD_SIZE = 27;
static_assert(OFF_RECORD_SIZE == OFF_RECORD_TIME + 12 && OFF_RECORD_ZERO == OFF_RECORD_SIZE + 4 &&
                  OFF_RECORD_PHASE == OFF_RECORD_ZERO + 1 && OFF_RECORD_CAT == OFF_RECORD_PHASE + 4 &&
                  OFF_RECORD_ID == OFF_RECORD_CAT + 2 && OFF_RECORD_DUR == OFF_RECORD_ID + 2 &&
                  RECORD_HEAD_SIZE == OFF_RECORD_DUR + 2,
              "the common head");

// PMD record: 31 + 4 x nPmd + G x nObs bytes.
constexpr std::uint32_t OFF_PMD_COUNT = 27;   // uint16    nPmd = 7 x numPmd
constexpr std::uint32_t OFF_PMD_OBS = 29;     // uint16    nObs
constexpr std::uint32_t OFF_PMD_VALUES = 31;  // float32[nPmd], then the geolocations
static_assert(OFF_PMD_COUNT == RECORD_HEAD_SIZE && OFF_PMD_OBS == OFF_PMD_COUNT + 2 &&
                  OFF_PMD_VALUES == OFF_PMD_OBS + 2,
              "the PMD record's counts");

// Fractional polarisation record: 289 + 256 x nPol + G x nObs bytes.
constexpr std::uint32_t OFF_POL_OBS = 27;       // uint16    nObs
constexpr std::uint32_t OFF_POL_COUNT = 29;     // uint16    nPol
constexpr std::uint32_t OFF_POL_ITS = 31;       // uint16    nIT
constexpr std::uint32_t OFF_POL_IT_LIST = 33;   // uint16[64] integration times, then zeros
constexpr std::uint32_t OFF_POL_RATIOS = 161;   // uint16[64] records per integration time, then zeros
constexpr std::uint32_t OFF_POL_RECORDS = 289;  // 256 x nPol, then the geolocations
constexpr std::uint32_t MAX_INTEGRATION_TIMES = 64;
static_assert(OFF_POL_OBS == RECORD_HEAD_SIZE && OFF_POL_COUNT == OFF_POL_OBS + 2 && OFF_POL_ITS == OFF_POL_COUNT + 2 &&
                  OFF_POL_IT_LIST == OFF_POL_ITS + 2 && OFF_POL_RATIOS == OFF_POL_IT_LIST + 2 * MAX_INTEGRATION_TIMES &&
                  OFF_POL_RECORDS == OFF_POL_RATIOS + 2 * MAX_INTEGRATION_TIMES,
              "the fractional polarisation record's counts and lists");

// The state brings its STATES record along, not its index: messages name its state id.
std::string stateIdOf(const Level1b::L1bStateInfo& info) { return std::to_string(info.getStateId()); }

// The readouts of the state; a state without any has no record.
std::uint32_t readoutsOf(const Level1b::GenericLevel1bState& state) {
  const std::uint32_t nObs = state.getNoOfMeasurements();
  if (nObs == 0) Generic::raiseInvalidL1File(UNIT, NO_READOUTS, stateIdOf(*state.stateInfo));
  return nObs;
}

std::uint32_t geolocationSizeOf(int type) {
  return type == Level1b::NADIR ? L1cMds::L1CNADIR_GEOLOCATION_SIZE__ : L1cMds::L1CLIMB_GEOLOCATION_SIZE__;
}

void writeHead(const Level1b::L1bStateInfo& info, std::uint64_t mdsrSize, ByteBuffer& buffer, std::uint32_t& offset) {
  info.getStartTime().encode(&buffer, offset);
  Generic::writeValue(&buffer, offset, static_cast<std::uint32_t>(mdsrSize));
  Generic::writeValue(&buffer, offset, std::uint8_t{0});
  Generic::writeValue(&buffer, offset, static_cast<float>(info.getOrbitPhase()));
  Generic::writeValue(&buffer, offset, info.getCategory());
  Generic::writeValue(&buffer, offset, info.getStateId());
  Generic::writeValue(&buffer, offset, info.getDuration());
}

template <typename Geo>
const Level1b::Level1bState<Geo>& typedState(const Level1b::GenericLevel1bState& state) {
  const Level1b::Level1bState<Geo>* typed = dynamic_cast<const Level1b::Level1bState<Geo>*>(&state);
  const void* pState = typed;
  Generic::check(pState != nullptr, SOURCE_PATH, CURRENT_STATE_CHECK);
  return *typed;
}

// Each readout's own geolocation, nothing co-added.
void writeGeolocations(const Level1b::GenericLevel1bState& state, int type, std::uint32_t nObs, ByteBuffer& buffer,
                       std::uint32_t& offset) {
  if (type == Level1b::NADIR) {
    const Level1b::Level1bState<Level1b::L1GeolocationNadir>& nadir = typedState<Level1b::L1GeolocationNadir>(state);
    for (std::uint32_t m = 0; m < nObs; ++m) {
      L1cMds::writeNadirGeolocation(nadir.getMeasurement(static_cast<std::uint16_t>(m)).geolocation, buffer, offset);
    }
  } else {
    const Level1b::Level1bState<Level1b::L1GeolocationLimb>& limb = typedState<Level1b::L1GeolocationLimb>(state);
    for (std::uint32_t m = 0; m < nObs; ++m) {
      L1cMds::writeLimbGeolocation(limb.getMeasurement(static_cast<std::uint16_t>(m)).geolocation, buffer, offset);
    }
  }
}

// The geolocations end the record; a record that does not end at mdsrSize fails sizeCheck and is not written.
void finishRecord(const Level1b::GenericLevel1bState& state, int type, std::uint32_t nObs, ByteBuffer& buffer,
                  std::uint32_t offset, std::uint64_t mdsrSize, const AssertSite& sizeCheck, Generic::OutFile& out,
                  Generic::Level1bDSD& dsd) {
  writeGeolocations(state, type, nObs, buffer, offset);
  Generic::check(offset == mdsrSize, SOURCE_PATH, sizeCheck);
  out.write(buffer);
  // A small record waits in the file's buffer: handed over now, a failed write is this state's.
  out.flush();
  dsd.setSize(dsd.getSize() + mdsrSize);
  dsd.setNumDsr(dsd.getNumDsr() + 1);
  dsd.setDsrSize(-1);
}
}  // namespace

void writePmdRecord(const Level1b::GenericLevel1bState& state, Generic::OutFile& out, Generic::Level1bDSD& dsd) {
  const Level1b::L1bStateInfo& info = *state.stateInfo;
  const int type = info.getMdsType();
  const std::uint32_t nObs = readoutsOf(state);
  const std::uint16_t nPmd = static_cast<std::uint16_t>(Level1b::NR_OF_PMDS * info.getNumPmd());
  const std::uint64_t mdsrSize =
      OFF_PMD_VALUES + 4 * static_cast<std::uint64_t>(nPmd) + static_cast<std::uint64_t>(geolocationSizeOf(type)) * nObs;

  ByteBuffer buffer(mdsrSize, 0);
  std::uint32_t offset = OFF_RECORD_TIME;
  writeHead(info, mdsrSize, buffer, offset);
  Generic::writeValue(&buffer, offset, nPmd);
  Generic::writeValue(&buffer, offset, static_cast<std::uint16_t>(nObs));
  // PMD readouts per readout; a count that is no multiple of the readouts leaves the record short.
  const std::uint32_t k = info.getNumPmd() / nObs;
  for (std::uint32_t m = 0; m < nObs; ++m) {
    for (std::uint32_t j = 0; j < k; ++j) {
      const Level1b::PmdValues& values = state.getIntegratedPmd(static_cast<std::uint16_t>(m * k + j));
      for (int pmd = 0; pmd < Level1b::NR_OF_PMDS; ++pmd) {
        Generic::writeValue(&buffer, offset, Generic::floatOrZero(values.getValue(pmd)));
      }
    }
  }
  finishRecord(state, type, nObs, buffer, offset, mdsrSize, PMD_SIZE_CHECK, out, dsd);
}

void writeFracPolRecord(const Level1b::GenericLevel1bState& state, Generic::OutFile& out, Generic::Level1bDSD& dsd) {
  const Level1b::L1bStateInfo& info = *state.stateInfo;
  const int type = info.getMdsType();
  const std::uint32_t nObs = readoutsOf(state);
  const std::vector<std::uint16_t>& its = info.getIntegrationTimes();
  const std::uint16_t minIT = info.getIntegrationTime(static_cast<std::uint16_t>(its.size() - 1));
  Generic::check(its.size() <= MAX_INTEGRATION_TIMES, SOURCE_PATH, INTEGRATION_TIMES_CHECK);
  // The sum of up to 64 counts of up to 65535 readouts each.
  std::uint32_t nPol = 0;
  for (std::uint16_t it : its) {
    if (minIT == 0 || it < minIT) {
      Generic::raiseInvalidL1File(UNIT, BAD_INTEGRATION_TIME,
                                  stateIdOf(info) + ": integration time " + std::to_string(it) + ", shortest " +
                                      std::to_string(minIT));
    }
    nPol += nObs / (it / minIT);
  }
  if (nPol > std::numeric_limits<std::uint16_t>::max()) {
    Generic::raiseInvalidL1File(UNIT, TOO_MANY_POLARISATION_RECORDS,
                                stateIdOf(info) + ": " + std::to_string(nPol) + ", at most 65535");
  }
  const std::uint64_t mdsrSize = OFF_POL_RECORDS +
                                 static_cast<std::uint64_t>(Level1b::PolarisationValues::RECORD_SIZE) * nPol +
                                 static_cast<std::uint64_t>(geolocationSizeOf(type)) * nObs;

  ByteBuffer buffer(mdsrSize, 0);
  std::uint32_t offset = OFF_RECORD_TIME;
  writeHead(info, mdsrSize, buffer, offset);
  Generic::writeValue(&buffer, offset, static_cast<std::uint16_t>(nObs));
  Generic::writeValue(&buffer, offset, static_cast<std::uint16_t>(nPol));
  Generic::writeValue(&buffer, offset, static_cast<std::uint16_t>(its.size()));
  for (std::uint16_t it : its) Generic::writeValue(&buffer, offset, it);
  offset = OFF_POL_RATIOS;
  for (std::uint16_t it : its) Generic::writeValue(&buffer, offset, static_cast<std::uint16_t>(nObs / (it / minIT)));
  offset = OFF_POL_RECORDS;
  // Longest integration time first; the reader keeps integration time i in slot nIT - 1 - i.
  const bool negateU = type != Level1b::NADIR;
  const std::uint16_t nIT = static_cast<std::uint16_t>(its.size());
  for (std::uint16_t i = 0; i < nIT; ++i) {
    const std::uint32_t q = its[i] / minIT;
    // r[i] = nObs / q records, as the header counts them: a readout past the last complete window has none.
    const std::uint32_t r = nObs / q;
    for (std::uint32_t n = 0; n < r; ++n) {
      state.polarisation.get(static_cast<std::uint16_t>(n * q), static_cast<std::uint16_t>(nIT - 1 - i))
          .write(&buffer, offset, negateU);
    }
  }
  finishRecord(state, type, nObs, buffer, offset, mdsrSize, FRAC_POL_SIZE_CHECK, out, dsd);
}

}  // namespace L1cPassRecords
