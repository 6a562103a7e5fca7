/*
 * Holds the part of a state that does not depend on its geolocation type: checked access to PMD
 * readouts and error vectors, the one-channel copy, and the reuse of error storage. The destructor
 * moves full-size error vectors into one pool shared by the whole process, and provideErrorStorage
 * hands them out again with their old values. An entry without channels is valid in both error
 * lists, so code here reads entries through stored(), which replaces it by zeros. The pool has no
 * lock, so states must be destroyed and given storage on one thread.
 */
#include "classes/Level1b/L1Product/GenericLevel1bState.h"

#include <cstddef>
#include <vector>

#include "utilities/General/Util.h"

namespace Level1b {

namespace {
const char* const SOURCE_PATH = "src/classes/Level1b/L1Product/GenericLevel1bState";

const char* const EXPR_MEASUREMENTS = "_idx < getNoOfMeasurements()";
using Generic::AssertSite;
const AssertSite GET_INTEGRATED_PMD{202, "_idx < integratedPmds.size()"};
const AssertSite GET_RADIANCE_PMD{215, "_idx < radiancePmds.size()"};
const AssertSite ERROR_LISTS_DIFFER{277, "n_obs == darkSignalSubtractionError.size()"};
const AssertSite SET_INTEGRATED_PMD{302, "_idx < integratedPmds.size()"};
const AssertSite SET_RADIANCE_PMD{317, "_idx < radiancePmds.size()"};
const AssertSite SET_NOISE_ERROR{358, EXPR_MEASUREMENTS};
const AssertSite GET_NOISE_ERROR{372, EXPR_MEASUREMENTS};
const AssertSite SET_DARK_ERROR{388, EXPR_MEASUREMENTS};
const AssertSite GET_DARK_ERROR{402, EXPR_MEASUREMENTS};

// The error lists are sized with the measurements; one filled by hand out of step still fails the
// same assertion instead of being read past its end.
bool inErrorList(std::uint16_t _idx, std::uint32_t noOfMeasurements,
                 const std::vector<Generic::ChannelVector<double>>& errors) {
  return _idx < noOfMeasurements && _idx < errors.size();
}

// An error vector without channels holds no storage: the reader leaves them so until a calibration step
// writes them, and they read as 8 channels of zeros.
const Generic::ChannelVector<double>& stored(const Generic::ChannelVector<double>& error) {
  // One zero vector is built on first use and shared by every empty entry. A reference to a filled
  // entry, by contrast, is good only while that entry exists and keeps its storage.
  static const Generic::ChannelVector<double> ZEROS(Generic::NR_OF_CHANNELS);
  return error.empty() ? ZEROS : error;
}
}  // namespace

GenericLevel1bState::GenericLevel1bState() : corners(nullptr), stateInfo(nullptr) {}

namespace {
// The error vectors of destroyed states, for the next states: as many as the largest state held. The system
// calibrates one state at a time on one thread. Never freed, so that a state destroyed during the program's
// exit still finds it.
struct KeptErrors {
  std::vector<Generic::ChannelVector<double>> vectors;
  // Starts at 0 and only grows, in the destructor.
  std::size_t limit = 0;
};

KeptErrors& keptErrors() {
  static KeptErrors* const kept = new KeptErrors();
  return *kept;
}

// Vectors leave the pool without being resized, so a short channel let in here would be overrun by
// a step that writes in place. The one-channel vectors made by extractChannel fail the first test
// and are freed with their state.
bool fullShape(const Generic::ChannelVector<double>& error) {
  if (error.size() != Generic::NR_OF_CHANNELS) return false;
  for (const std::vector<double>& channel : error) {
    if (channel.size() != Generic::DETECTOR_PIXELS) return false;
  }
  return true;
}

void keepErrors(std::vector<Generic::ChannelVector<double>>& errors) noexcept {
  KeptErrors& kept = keptErrors();
  for (Generic::ChannelVector<double>& error : errors) {
    // Skipped vectors stay in the list and are freed with it.
    if (kept.vectors.size() >= kept.limit || !fullShape(error)) continue;
    if (kept.vectors.size() == kept.vectors.capacity()) {
      try {
        // Reserving up to the limit at once means the insertion below never has to grow the list,
        // which matters because an exception leaving this noexcept function would end the program.
        // If memory is short, the remaining vectors are simply not kept.
        kept.vectors.reserve(kept.limit);
      } catch (...) {
        return;
      }
    }
    kept.vectors.emplace_back(0);
    // The swap moves the channels without copying values and leaves the dying state an empty
    // vector.
    kept.vectors.back().swap(error);
  }
}
}  // namespace

GenericLevel1bState::~GenericLevel1bState() {
  KeptErrors& kept = keptErrors();
  // The limit must rise before anything is kept, or the first state's vectors would all be
  // refused. A state with 30 entries in each list sets it to 60; a later one with 20 in each
  // leaves it there.
  const std::size_t held = noiseError.size() + darkSignalSubtractionError.size();
  if (held > kept.limit) kept.limit = held;
  keepErrors(noiseError);
  keepErrors(darkSignalSubtractionError);
}

// The vector passed in should have no channels: the swap gives its old contents away, and they are
// destroyed. A step must write each value it wants defined, as recycled ones still hold another
// state's errors.
void GenericLevel1bState::provideErrorStorage(Generic::ChannelVector<double>& error) {
  KeptErrors& kept = keptErrors();
  if (kept.vectors.empty()) {
    Generic::ChannelVector<double>(Generic::NR_OF_CHANNELS).swap(error);
    return;
  }
  kept.vectors.back().swap(error);
  kept.vectors.pop_back();
}

void GenericLevel1bState::extractChannel(GenericLevel1bState& target, std::uint16_t channel) const {
  // PMD and polarisation values are not per channel: the copy carries all of them.
  target.polarisation = polarisation;
  target.integratedPmds = integratedPmds;
  target.radiancePmds = radiancePmds;
  target.reservedPmds = reservedPmds;
  target.corners = corners;
  target.stateInfo = stateInfo;

  // Both new lists are finished before the target's are replaced, so a failed check or allocation
  // leaves the target's error lists as they were.
  const std::size_t n_obs = noiseError.size();
  Generic::check(n_obs == darkSignalSubtractionError.size(), SOURCE_PATH, ERROR_LISTS_DIFFER);
  std::vector<Generic::ChannelVector<double>> noise(n_obs, Generic::ChannelVector<double>(1));
  std::vector<Generic::ChannelVector<double>> dark(n_obs, Generic::ChannelVector<double>(1));
  for (std::size_t i = 0; i < n_obs; ++i) {
    // The channel counts from 0 and ends up at index 0 of the copy. An empty entry becomes a real
    // channel of zeros here.
    noise[i][0] = stored(noiseError[i])[channel];
    dark[i][0] = stored(darkSignalSubtractionError[i])[channel];
  }
  target.noiseError.swap(noise);
  target.darkSignalSubtractionError.swap(dark);
}

// PMD readouts are counted apart from the measurements, so the list's own size is the bound.
const PmdValues& GenericLevel1bState::getIntegratedPmd(std::uint16_t _idx) const {
  Generic::check(_idx < integratedPmds.size(), SOURCE_PATH, GET_INTEGRATED_PMD);
  return integratedPmds[_idx];
}

const PmdValues& GenericLevel1bState::getRadiancePmd(std::uint16_t _idx) const {
  Generic::check(_idx < radiancePmds.size(), SOURCE_PATH, GET_RADIANCE_PMD);
  return radiancePmds[_idx];
}

void GenericLevel1bState::setIntegratedPmd(std::uint16_t _idx, const PmdValues& values) {
  Generic::check(_idx < integratedPmds.size(), SOURCE_PATH, SET_INTEGRATED_PMD);
  integratedPmds[_idx] = values;
}

void GenericLevel1bState::setRadiancePmd(std::uint16_t _idx, const PmdValues& values) {
  Generic::check(_idx < radiancePmds.size(), SOURCE_PATH, SET_RADIANCE_PMD);
  radiancePmds[_idx] = values;
}

void GenericLevel1bState::setNoiseError(std::uint16_t _idx, const Generic::ChannelVector<double>& error) {
  Generic::check(inErrorList(_idx, getNoOfMeasurements(), noiseError), SOURCE_PATH, SET_NOISE_ERROR);
  // Replaces the whole entry; storing a vector without channels makes it read as zeros again.
  noiseError[_idx] = error;
}

const Generic::ChannelVector<double>& GenericLevel1bState::getNoiseError(std::uint16_t _idx) const {
  Generic::check(inErrorList(_idx, getNoOfMeasurements(), noiseError), SOURCE_PATH, GET_NOISE_ERROR);
  return stored(noiseError[_idx]);
}

void GenericLevel1bState::setDarkSignalSubtractionError(std::uint16_t _idx,
                                                        const Generic::ChannelVector<double>& error) {
  Generic::check(inErrorList(_idx, getNoOfMeasurements(), darkSignalSubtractionError), SOURCE_PATH, SET_DARK_ERROR);
  darkSignalSubtractionError[_idx] = error;
}

const Generic::ChannelVector<double>& GenericLevel1bState::getDarkSignalSubtractionError(std::uint16_t _idx) const {
  Generic::check(inErrorList(_idx, getNoOfMeasurements(), darkSignalSubtractionError), SOURCE_PATH, GET_DARK_ERROR);
  return stored(darkSignalSubtractionError[_idx]);
}

}  // namespace Level1b
