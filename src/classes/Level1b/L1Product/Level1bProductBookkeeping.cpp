// Level1bProduct: the per-channel calibration bookkeeping, the cluster and channel selections and the small
// queries of the steps. Texts of the unit Level1bProductAux.
#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "classes/Generic/GenericException.h"
#include "classes/Level1b/L1Product/L1bStateInfo.h"
#include "classes/Level1b/L1Product/Level1bLimbState.h"
#include "classes/Level1b/L1Product/Level1bNadirState.h"
#include "classes/Level1b/L1Product/Level1bProduct.h"
#include "classes/Level1b/L1Product/Level1bProductUnit.h"
#include "utilities/General/Util.h"

namespace Level1b {

namespace {
using Generic::AssertSite;
const AssertSite CLUSTER_INDEX{2289, "_icl >= 0 && _icl < MAXIMUM_CLUSTERS"};
const AssertSite ENTRY_KEY{2507, "info.channelId == it->first"};
const AssertSite ENTRY_STATE{2533, "info.state"};
// Our own: only nadir and limb states can be copied to one channel.
const AssertSite NO_CHANNEL_COPY{2525, "channelState"};

// Exposure-time reduction of the channels read out last (6 to 8), in seconds.
constexpr std::uint16_t LAST_UNREDUCED_CHANNEL = 4;
constexpr double REDUCTION_THRESHOLD = 0.031;
constexpr double EXPOSURE_REDUCTION = 0.00118125;
const char* const SMR_D0 = "D0";

// Binds each check here to the source path of the Aux unit, so a failure carries that unit's path
// together with the site's number and text.
void check(bool condition, const AssertSite& site) {
  Generic::check(condition, ProductUnit::AUX_UNIT.sourcePath, site);
}

// The switch of a step name in the entry's switches; no switches or an unknown name: not requested.
bool requestedIn(const ChannelCalibrationInfo& info, const char* stepName) {
  // An entry without switches counts as not requested, which lets callers ask about any entry
  // without testing flags first.
  if (info.flags == nullptr) return false;
  const CalibrationFlags::FlagMap& flags = info.flags->getFlagsByName();
  const CalibrationFlags::FlagMap::const_iterator it = flags.find(stepName);
  // The map holds pointers to the switches, so the value read is the one at the time of the call;
  // the end test must come first, as an unknown name has nothing to dereference.
  return it != flags.end() && *it->second;
}
}  // namespace

// Bits are numbered from the most significant bit of a byte. 0 to 7 address the low byte, 8 to 23
// the whole word from its top, so 16 to 23 reach the low byte again: n = 3 and n = 19 both test
// word >> 4, n = 10 tests word >> 13. From 24 on the answer is false.
bool Level1bProduct::testFlagBit(std::uint16_t word, std::uint16_t n) {
  if (n < 8) return (word >> (7 - n)) & 1u;
  if (n <= 23) return (word >> (23 - n)) & 1u;
  return false;
}

// Binds the calibration entries to a state. The map runs in ascending channelId, whose high half
// is the flag word, so a channel's lowest word gets the state itself and each further word a copy
// of that channel. With words 0x0010 and 0x0030 on one channel, the first shares the state and the
// second owns a copy, so each can be calibrated differently.
void Level1bProduct::assignStatesToCalibrations(GenericLevel1bState* state) {
  std::map<std::uint16_t, std::set<std::uint16_t>> wordsSeen;
  for (std::map<std::uint32_t, ChannelCalibrationInfo>::iterator it = calibrationInfos.begin();
       it != calibrationInfos.end(); ++it) {
    ChannelCalibrationInfo& info = it->second;
    check(info.channelId == it->first, ENTRY_KEY);
    const std::uint16_t word = static_cast<std::uint16_t>(info.channelId >> 16);
    std::set<std::uint16_t>& words = wordsSeen[info.channel];
    if (!words.insert(word).second) {
      // A repeated word is not bound here; the entry must already hold a state.
      check(info.state != nullptr, ENTRY_STATE);
      continue;
    }
    if (words.size() == 1) {
      info.state = state;
      // insert keeps a word already stored for the channel, so a later call does not replace it.
      channelFlagWords.insert(std::make_pair(info.channel, word));
      continue;
    }
    std::unique_ptr<GenericLevel1bState> copy;
    if (Level1bNadirState* nadir = dynamic_cast<Level1bNadirState*>(state)) {
      std::unique_ptr<Level1bNadirState> channelState(new Level1bNadirState());
      nadir->copyChannelTo(*channelState, info.channel);
      copy = std::move(channelState);
    } else if (Level1bLimbState* limb = dynamic_cast<Level1bLimbState*>(state)) {
      copy.reset(limb->newChannelState(info.channel));
    }
    // A state of neither kind leaves copy null; this is tested before the entry gives up its old
    // copy.
    check(copy != nullptr, NO_CHANNEL_COPY);
    // The entry's copy of the previous state has served its state: bound anew, it is released.
    if (info.ownsState) {
      // info.state must keep the old pointer until both containers are cleared, since it is the
      // key here and the value the lambda compares.
      stateCopies.erase(info.state);
      ownedStateCopies.erase(std::remove_if(ownedStateCopies.begin(), ownedStateCopies.end(),
                                            [&info](const std::unique_ptr<GenericLevel1bState>& owned) {
                                              return owned.get() == info.state;
                                            }),
                             ownedStateCopies.end());
    }
    info.ownsState = true;
    // The raw pointers are taken before the move below empties copy; ownedStateCopies then keeps
    // the object alive for both of them.
    info.state = copy.get();
    stateCopies[copy.get()] = word;
    ownedStateCopies.push_back(std::move(copy));
  }
}

// Gives one request per owned copy and a single one for the entries sharing the state, which is
// requested as soon as one of them asks for the step. If none does, that request sits under a null
// key with requested false, so callers must expect a null state.
Level1bProduct::CalibrationRequests Level1bProduct::getCalibrationRequests(const char* stepName) {
  CalibrationRequests requests;
  bool anyRequested = false;
  GenericLevel1bState* shared = nullptr;
  for (std::map<std::uint32_t, ChannelCalibrationInfo>::iterator it = calibrationInfos.begin();
       it != calibrationInfos.end(); ++it) {
    ChannelCalibrationInfo& info = it->second;
    const bool requested = requestedIn(info, stepName);
    if (info.ownsState) {
      // insert returns the existing mark if the step is already listed, otherwise it lists the
      // step as not done, even when it is not requested.
      const bool done = info.stepsDone.insert(std::make_pair(std::string(stepName), false)).first->second;
      requests.insert(std::make_pair(info.state, CalibrationRequest{requested, done, info.channel}));
    } else if (shared == nullptr) {
      anyRequested = anyRequested || requested;
      if (anyRequested) shared = info.state;
    }
  }
  requests.insert(std::make_pair(shared, CalibrationRequest{anyRequested, false, ALL_CHANNELS}));
  return requests;
}

void Level1bProduct::clearSelections() {
  clusterMask.assign(MAXIMUM_CLUSTERS, false);
  channelMask.assign(Generic::NR_OF_CHANNELS, false);
}

void Level1bProduct::selectStateCluster(const GenericLevel1bState& state, std::uint32_t icl, bool on) {
  selectStateCluster(&state, icl, on);
}

// Switching a cluster on also selects its channel; switching it off leaves the channel selected,
// as other clusters may lie in it.
void Level1bProduct::selectStateCluster(const GenericLevel1bState* state, std::uint32_t icl, bool on) {
  check(icl < MAXIMUM_CLUSTERS, CLUSTER_INDEX);
  // Allows a selection before clearSelections has sized the mask. channelMask is not grown here,
  // so until it has its size no channel gets selected.
  if (clusterMask.size() < MAXIMUM_CLUSTERS) clusterMask.resize(MAXIMUM_CLUSTERS, false);
  clusterMask[icl] = on;
  if (!on || state == nullptr || state->stateInfo == nullptr) return;
  const std::int16_t noOfClusters = static_cast<std::int16_t>(state->stateInfo->getNoOfClusters());
  // The cluster stays marked even if the state has no such cluster; only the channel is left
  // alone.
  if (static_cast<std::int32_t>(icl) >= noOfClusters) return;
  const ClusterConfiguration& cluster = state->stateInfo->getClusterConfiguration(static_cast<std::uint16_t>(icl));
  // Channels count from 1 and the mask from 0. A channel of 0 wraps to the largest unsigned value
  // and fails the bound below.
  const std::uint32_t c = static_cast<std::uint32_t>(cluster.channel) - 1;
  if (c < channelMask.size()) channelMask[c] = true;
}

// A nadir state takes precedence over a limb state; with neither, the masks stay unchanged.
void Level1bProduct::selectCluster(std::uint32_t icl, bool on) {
  if (l1bNadirState != nullptr) {
    selectStateCluster(*l1bNadirState, icl, on);
  } else if (l1bLimbState != nullptr) {
    selectStateCluster(*l1bLimbState, icl, on);
  }
}

// channel counts from 0, so indices 5 to 7 are the reduced ones. For value 2, pet 0.0625 and
// channel 5 the time becomes 0.06131875 and the result 0.1226375; channel 4 gives 0.125. A time of
// exactly 0.031 is not reduced.
double Level1bProduct::scaleWithExposureTime(double value, double pet, std::uint16_t channel) {
  if (channel > LAST_UNREDUCED_CHANNEL && pet > REDUCTION_THRESHOLD) pet -= EXPOSURE_REDUCTION;
  return value * pet;
}

bool Level1bProduct::testMfSmrId(std::uint16_t index, const std::string& id) const {
  return index < sunReferenceSpectra.size() && sunReferenceSpectra[index].spectrumId == id;
}

// Looks for the first D0 spectrum and fills whichever outputs are given. Without one, the outputs
// stay untouched; with both outputs null the answer is false even if a D0 spectrum exists.
bool Level1bProduct::findSmrD0(Generic::ChannelVector<double>* wavelength, std::uint32_t* index) const {
  if (sunReferenceSpectra.empty() || (wavelength == nullptr && index == nullptr)) return false;
  for (std::size_t s = 0; s < sunReferenceSpectra.size(); ++s) {
    if (sunReferenceSpectra[s].spectrumId != SMR_D0) continue;
    if (wavelength != nullptr) *wavelength = sunReferenceSpectra[s].wavelength;
    if (index != nullptr) *index = static_cast<std::uint32_t>(s);
    return true;
  }
  return false;
}

// Orders pointers by the values they point to, so neither may be null; a NaN compares false both
// ways and would upset a sort.
bool Level1bProduct::doubleLess(const double* a, const double* b) { return *a < *b; }

}  // namespace Level1b
