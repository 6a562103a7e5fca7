// Level1bProduct: the retrieval calibration drivers (texts of the unit Level1bProduct) and the fit-window
// selections they start with (texts of the unit Level1bProductAux).
#include <cstdint>
#include <iostream>
#include <vector>

#include "classes/InputData/Retrieval/CalibrationFlags.h"
#include "classes/InputData/Retrieval/FitWindow.h"
#include "classes/Level1b/L1Product/L1bStateInfo.h"
#include "classes/Level1b/L1Product/Level1bLimbState.h"
#include "classes/Level1b/L1Product/Level1bNadirState.h"
#include "classes/Level1b/L1Product/Level1bProduct.h"
#include "classes/Level1b/L1Product/Level1bProductUnit.h"
#include "utilities/General/Util.h"

namespace Level1b {

namespace {
using Generic::AssertSite;
// Unit Level1bProduct. Our own: a driver needs a current state of its kind, bound to its STATES record.
const AssertSite NO_NADIR_STATE{1520, "l1bNadirState && l1bNadirState->stateInfo"};
const AssertSite NO_LIMB_STATE{1540, "l1bLimbState && l1bLimbState->stateInfo"};
// Unit Level1bProductAux.
const AssertSite CLUSTER_PAST_DETECTOR{2330, "end_pixel < DETECTOR_PIXELS"};
// Our own: a window without switches has no flag word.
const AssertSite WINDOW_FLAGS{2380, "w->calibrationFlags"};

// The calibration steps in chain order, each with the further argument the drivers give it.
struct RetrievalStep {
  // The key handed to getCalibrationRequests, so it must match the step name used there.
  const char* name;
  void (*apply)(Level1bProduct& product, GenericLevel1bState& state, bool perChannel, std::uint16_t channel);
};
// Table order is execution order, because calibrate walks the array from the top. The ppg and
// etalon rows call the same method and differ only in its last argument, 1 against 0.
const RetrievalStep STEPS[] = {
    {"memory_effect", [](Level1bProduct& p, GenericLevel1bState& s, bool pc, std::uint16_t c) {
       p.applyMemoryEffect(s, pc, c, 0);  // all channels
     }},
    {"leakage", [](Level1bProduct& p, GenericLevel1bState& s, bool pc, std::uint16_t c) { p.applyLeakage(s, pc, c); }},
    {"ppg", [](Level1bProduct& p, GenericLevel1bState& s, bool pc, std::uint16_t c) { p.applyPpgEtalon(s, pc, c, 1); }},
    {"etalon",
     [](Level1bProduct& p, GenericLevel1bState& s, bool pc, std::uint16_t c) { p.applyPpgEtalon(s, pc, c, 0); }},
    {"straylight",
     [](Level1bProduct& p, GenericLevel1bState& s, bool pc, std::uint16_t c) { p.applyStraylight(s, pc, c); }},
    {"calculate_errors",
     [](Level1bProduct& p, GenericLevel1bState& s, bool pc, std::uint16_t c) { p.calculateErrors(s, pc, c); }},
    {"polarisation",
     [](Level1bProduct& p, GenericLevel1bState& s, bool pc, std::uint16_t c) { p.applyPolarisation(s, pc, c); }},
    {"radiometric",
     [](Level1bProduct& p, GenericLevel1bState& s, bool pc, std::uint16_t c) { p.applyRadiometric(s, pc, c); }},
    {"radiometric_pmd",
     [](Level1bProduct& p, GenericLevel1bState& s, bool pc, std::uint16_t c) { p.applyRadiometricPmd(s, pc, c); }},
};

// The list points into the caller's vector, so it holds only while that vector is not resized. The
// pointers are not const because assignFitWindowsToChannels writes the channel into each window it
// places.
template <typename Window>
std::vector<InputData::FitWindow*> windowList(std::vector<Window>& windows) {
  std::vector<InputData::FitWindow*> list;
  list.reserve(windows.size());
  for (Window& w : windows) list.push_back(&w);
  return list;
}

// The shared item of a request list always names the current state, whichever entry asked for the step, so
// that the state released at the end never depends on a switch.
void keyOnCurrent(Level1bProduct::CalibrationRequests& requests, GenericLevel1bState* current) {
  for (Level1bProduct::CalibrationRequests::iterator it = requests.begin(); it != requests.end(); ++it) {
    if (it->second.channel != Level1bProduct::ALL_CHANNELS || it->first == current) continue;
    // Copied before the erase, which destroys the element the iterator refers to. The loop must
    // also end after the insertion, as the iterator can no longer be advanced.
    const Level1bProduct::CalibrationRequest shared = it->second;
    requests.erase(it);
    requests[current] = shared;
    return;
  }
}

// Selections, entries and the steps in table order on the current state and its copies.
Level1bProduct::CalibrationRequests calibrate(Level1bProduct& product, GenericLevel1bState& current,
                                              const std::vector<InputData::FitWindow*>& windows) {
  // Reads currentWavelength, as does the channel assignment after it, so the wavelengths must be
  // set before calibrate is entered.
  product.selectClustersForFitWindows(current, windows);
  product.assignFitWindowsToChannels(windows);
  product.assignStatesToCalibrations(&current);
  Level1bProduct::CalibrationRequests requests;
  for (const RetrievalStep& step : STEPS) {
    // Fetched afresh for each step, which replaces the list of the step before. What calibrate
    // returns is therefore the list of the last table row alone.
    requests = product.getCalibrationRequests(step.name);
    keyOnCurrent(requests, &current);
    for (Level1bProduct::CalibrationRequests::iterator it = requests.begin(); it != requests.end(); ++it) {
      if (!it->second.requested || it->second.done) continue;
      // The current state is processed with perChannel false; any other state in the list is a
      // copy handled for the single channel of its request.
      step.apply(product, *it->first, it->first != &current, it->second.channel);
      it->second.done = true;
    }
  }
  return requests;
}

void printLine(const char* line) { std::cout << line << std::endl; }
}  // namespace

void Level1bProduct::prepareLimbInput(InputData::State* state, int value) {
  Generic::check(l1bLimbState != nullptr && l1bLimbState->stateInfo != nullptr, ProductUnit::UNIT.sourcePath,
                 NO_LIMB_STATE);
  // Must come before calibrateLimbState: cluster selection and window assignment compare the fit
  // windows with these wavelengths, which depend on the orbit phase of the state.
  currentWavelength = getWavelength(l1bLimbState->stateInfo->getOrbitPhase());
  const CalibrationRequests requests = calibrateLimbState();
  fillInputState(requests, state, value);
}

void Level1bProduct::prepareNadirInput(InputData::State* state, int value) {
  Generic::check(l1bNadirState != nullptr && l1bNadirState->stateInfo != nullptr, ProductUnit::UNIT.sourcePath,
                 NO_NADIR_STATE);
  currentWavelength = getWavelength(l1bNadirState->stateInfo->getOrbitPhase());
  const CalibrationRequests requests = calibrateNadirState();
  fillInputState(requests, state, value);
}

// Repeats the state check so that it also holds for a direct call. Such a caller has to set
// currentWavelength first, since only prepareLimbInput does so here.
Level1bProduct::CalibrationRequests Level1bProduct::calibrateLimbState() {
  Generic::check(l1bLimbState != nullptr && l1bLimbState->stateInfo != nullptr, ProductUnit::UNIT.sourcePath,
                 NO_LIMB_STATE);
  return calibrate(*this, *l1bLimbState, windowList(limbWindows));
}

Level1bProduct::CalibrationRequests Level1bProduct::calibrateNadirState() {
  Generic::check(l1bNadirState != nullptr && l1bNadirState->stateInfo != nullptr, ProductUnit::UNIT.sourcePath,
                 NO_NADIR_STATE);
  const CalibrationRequests requests = calibrate(*this, *l1bNadirState, windowList(nadirWindows));
  // The files follow the calibration, so the earth file receives the calibrated signals.
  if (writeRetrievalFiles) {
    printLine("writeLevel1cSlit");
    writeLevel1cSlit();
    printLine("writeLevel1cSun");
    writeLevel1cSun();
    printLine("writeLevel1cEarth");
    // File number 0 gives level_1c.nadir_00. The last readout 9999 caps the file at 10000 records;
    // a state with fewer measurements writes just those it has.
    writeLevel1cEarth(*l1bNadirState, 0, 9999);
  }
  return requests;
}

void Level1bProduct::selectClustersForFitWindows(const GenericLevel1bState& state,
                                                 const std::vector<InputData::FitWindow*>& windows) {
  // Cleared ahead of the null return, so a state without a record ends with no selection rather
  // than that of the previous state.
  clearSelections();
  if (state.stateInfo == nullptr) return;
  const L1bStateInfo& info = *state.stateInfo;
  for (std::uint16_t k = 0; k < info.getNoOfClusters(); ++k) {
    const ClusterConfiguration& cluster = info.getClusterConfiguration(k);
    const std::uint16_t first = cluster.startPixel;
    // Summed in 32 bits so that a large start and length cannot wrap at 65536 and pass the check
    // below. Start 1000 with length 24 gives 1024, which becomes 1023; length 25 gives 1025 and
    // fails.
    std::uint32_t end = static_cast<std::uint32_t>(first) + cluster.length;
    // The pixel after the cluster, or the last pixel for a cluster that ends the channel.
    if (end == Generic::DETECTOR_PIXELS) end = Generic::DETECTOR_PIXELS - 1;
    Generic::check(end < Generic::DETECTOR_PIXELS, ProductUnit::AUX_UNIT.sourcePath, CLUSTER_PAST_DETECTOR);
    // The configuration counts channels from 1, the wavelength table from 0.
    const std::uint16_t ch = static_cast<std::uint16_t>(cluster.channel - 1);
    if (windows.empty()) continue;
    const double w1 = currentWavelength(ch, first);
    const double w2 = currentWavelength(ch, static_cast<std::uint16_t>(end));
    for (const InputData::FitWindow* w : windows) {
      // The comparisons are strict. For a cluster from 300 to 310, a window from 305 to 320
      // selects it through its start, while one from 310 to 320 does not, as 310 < 310 is false.
      if ((w1 < w->start && w->start < w2) || (w1 < w->end && w->end < w2) || (w1 < w->start && w->end < w2)) {
        selectStateCluster(state, k, true);
      }
    }
  }
}

void Level1bProduct::assignFitWindowsToChannels(const std::vector<InputData::FitWindow*>& windows) {
  // Once entries exist, a later call keeps them and their window assignment and only resets the
  // done marks, so that the steps can run again for the next state. Changed windows take effect
  // only after calibrationInfos has been emptied.
  if (!calibrationInfos.empty()) {
    const CalibrationFlags names;
    for (std::pair<const std::uint32_t, ChannelCalibrationInfo>& entry : calibrationInfos) {
      for (const CalibrationFlags::FlagMap::value_type& name : names.getFlagsByName()) {
        entry.second.stepsDone[name.first] = false;
      }
    }
    return;
  }
  for (InputData::FitWindow* w : windows) {
    // Runs from the highest channel down and stops at the first that fits, so a window lying in
    // the overlap of two channels goes to the higher one. The index is signed because the loop
    // ends at -1.
    for (int j = Generic::NR_OF_CHANNELS - 1; j >= 0; --j) {
      const std::uint16_t c = static_cast<std::uint16_t>(j);
      // The window must lie strictly inside the channel's first and last wavelength. One that fits
      // no channel gets no entry and keeps the channel value it had.
      if (!(w->start > currentWavelength(c, 0) && currentWavelength(c, Generic::DETECTOR_PIXELS - 1) > w->end)) {
        continue;
      }
      Generic::check(w->calibrationFlags != nullptr, ProductUnit::AUX_UNIT.sourcePath, WINDOW_FLAGS);
      w->channel = c;
      // The channel fills the low 16 bits and the switch mask the bits above: channel 2 with mask
      // 5 gives 5 * 65536 + 2 = 327682. Windows with the same channel and the same switches thus
      // share one id.
      const std::uint32_t channelId = c | static_cast<std::uint32_t>(w->calibrationFlags->getMask()) << 16;
      calibrationInfos.emplace(channelId, ChannelCalibrationInfo(c, channelId, w->calibrationFlags, nullptr));
      break;
    }
  }
}

}  // namespace Level1b
