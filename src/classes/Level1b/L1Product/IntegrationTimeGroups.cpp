// The frame of the grouped calibration steps. Texts of the unit Level1bProduct.
#include "classes/Level1b/L1Product/IntegrationTimeGroups.h"

#include <algorithm>
#include <map>
#include <string>

#include "classes/Generic/GenericException.h"
#include "classes/Level1b/L1Geolocation/L1GeolocationCalibration.h"
#include "classes/Level1b/L1Geolocation/L1GeolocationLimb.h"
#include "classes/Level1b/L1Geolocation/L1GeolocationNadir.h"
#include "classes/Level1b/L1Product/ClusterConfiguration.h"
#include "classes/Level1b/L1Product/L1bStateInfo.h"
#include "classes/Level1b/L1Product/Level1bProduct.h"
#include "classes/Level1b/L1Product/Level1bProductUnit.h"
#include "classes/Level1b/L1Product/Level1bState.h"
#include "classes/Level1b/L1Product/StepFrame.h"
#include "classes/Level1b/Measurement/GenericMeasurement.h"

namespace Level1b {

namespace {
using Generic::ErrorSite;
using Generic::SEVERITY_ERROR;
using ProductUnit::CHECK_INPUT_FILE;
using ProductUnit::UNIT;

// Our own refusals, without a record, of integration times that leave the groups undefined.
const ErrorSite ZERO_SHORTEST_TIME{0, 3150, SEVERITY_ERROR, "Shortest integration time of the state is 0",
                                   CHECK_INPUT_FILE};
// "Integration time <IT> of entry <k> (from 0) is shorter than the shortest, <minIT>"
const ErrorSite EMPTY_GROUP{0, 3152, SEVERITY_ERROR, "Integration time ", CHECK_INPUT_FILE};
// "Readout period 0 of cluster <j> (from 0): co-adding <n>, exposure time <t> s"
const ErrorSite ZERO_PERIOD{0, 3154, SEVERITY_ERROR, "Readout period 0 of cluster ", CHECK_INPUT_FILE};
// "Readout period <P> of cluster <j> (from 0) is none of the integration times of state id <id>: <IT>, ... (1/16 s)"
const ErrorSite NO_INTEGRATION_TIME{0, 3160, SEVERITY_ERROR, "Readout period ", CHECK_INPUT_FILE};
// A state object whose geolocation type holds no reading the state's MDS type needs.
const Generic::AssertSite NO_ASM_READING{3156, "limbState != nullptr"};
const Generic::AssertSite UNKNOWN_STATE_KIND{
    3158, "nadirState != nullptr || limbState != nullptr || monitoringState != nullptr"};

// Mirror term of one readout: an offset of 390 and a reading of 40 give 30 + 20 = 50.
double term(double offset, double reading) { return (offset - 360.0) + 0.5 * reading; }
}  // namespace

// Checks the integration times first, then caches the readout periods and the mirror terms, so
// that the passes need no further look at the state's geolocation.
IntegrationTimeGroups::IntegrationTimeGroups(const GenericLevel1bState& state, double esmOffset, double asmOffset)
    : info(nullptr), noOfMeasurements(state.getNoOfMeasurements()), shortestIntegrationTime(0), withAsm(false) {
  // Here info stays null and the lists stay empty. forEachGroup then calls nothing and
  // checkReadoutPeriods has no cluster to test, but getInfo must not be called.
  if (noOfMeasurements == 0) return;
  info = &StepFrame::checkState(state);
  integrationTimes = info->getIntegrationTimes();
  // An empty list asks for index 65535 and fails the accessor's own assertion.
  shortestIntegrationTime = info->getIntegrationTime(static_cast<std::uint16_t>(integrationTimes.size() - 1));
  // Has to precede the loop below, which divides by this value, as forEachGroup does later.
  if (shortestIntegrationTime == 0) Generic::raiseInvalidL1File(UNIT, ZERO_SHORTEST_TIME, "");
  for (std::size_t k = 0; k < integrationTimes.size(); ++k) {
    // The division is a whole-number one: with a shortest time of 16, an entry of 8 gives a group
    // size of 0, which forEachGroup would use as a divisor. An entry of 24 gives 1 and passes. The
    // last entry is taken as the shortest, so the list must come longest first.
    if (integrationTimes[k] / shortestIntegrationTime == 0) {
      Generic::raiseInvalidL1File(UNIT, EMPTY_GROUP,
                                  std::to_string(integrationTimes[k]) + " of entry " + std::to_string(k) +
                                      " (from 0) is shorter than the shortest, " +
                                      std::to_string(shortestIntegrationTime));
    }
  }
  const std::uint16_t noOfClusters = info->getNoOfClusters();
  periods.resize(noOfClusters);
  // Indexed by position in the cluster table, the same j that indexes clusterMask.
  for (std::uint16_t j = 0; j < noOfClusters; ++j) periods[j] = info->getClusterConfiguration(j).getReadoutPeriod();

  // Each geolocation type has its own readings; a monitoring readout is never read as a nadir one.
  const int mdsType = info->getMdsType();
  withAsm = mdsType == LIMB || mdsType == OCCULTATION;
  // The object's own type decides which reading is used, not the MDS type. A state with limb
  // geolocation but another MDS type therefore still gets its ESM terms from the limb record, just
  // without ASM terms.
  const auto* nadirState = dynamic_cast<const Level1bState<L1GeolocationNadir>*>(&state);
  const auto* limbState = dynamic_cast<const Level1bState<L1GeolocationLimb>*>(&state);
  const auto* monitoringState = dynamic_cast<const Level1bState<L1GeolocationCalibration>*>(&state);
  Generic::check(nadirState != nullptr || limbState != nullptr || monitoringState != nullptr, UNIT.sourcePath,
                 UNKNOWN_STATE_KIND);
  if (withAsm) Generic::check(limbState != nullptr, UNIT.sourcePath, NO_ASM_READING);
  esmTerms.resize(noOfMeasurements);
  // Left empty without ASM; forEachGroup tests withAsm before it indexes the list.
  asmTerms.resize(withAsm ? noOfMeasurements : 0);
  for (std::uint32_t i = 0; i < noOfMeasurements; ++i) {
    const std::uint16_t index = static_cast<std::uint16_t>(i);
    if (limbState != nullptr) {
      const L1GeolocationLimb& geolocation = limbState->getMeasurement(index).geolocation;
      esmTerms[i] = term(esmOffset, geolocation.esmPosition);
      if (withAsm) asmTerms[i] = term(asmOffset, geolocation.asmPosition);
    } else if (nadirState != nullptr) {
      esmTerms[i] = term(esmOffset, nadirState->getMeasurement(index).geolocation.esmPosition);
    } else {
      esmTerms[i] = term(esmOffset, monitoringState->getMeasurement(index).geolocation.esmPosition);
    }
  }
}

// Walks the clusters in table order and raises for the first bad one. With integration times 16
// and 8, a cluster with co-adding 1 and an exposure time of 0.25 s has period floor(0.25 x 16 +
// 0.5) = 4, which no pass serves. It is refused if the step uses it and passed over otherwise.
void IntegrationTimeGroups::checkReadoutPeriods(const Level1bProduct& product, bool perChannel, std::uint16_t channel,
                                                std::uint16_t stepBit) const {
  for (std::uint16_t j = 0; j < periods.size(); ++j) {
    const std::uint16_t period = periods[j];
    // A period among the integration times is read out in the pass of that time.
    if (period != 0 && std::find(integrationTimes.begin(), integrationTimes.end(), period) != integrationTimes.end())
      continue;
    // A cluster past the end of the mask counts as not selected, the same rule as in calibrates.
    if (j >= product.clusterMask.size() || !product.clusterMask[j]) continue;
    const ClusterConfiguration& cluster = info->getClusterConfiguration(j);
    const std::uint16_t c = static_cast<std::uint16_t>(cluster.channel - 1);
    if (perChannel) {
      if (c != channel) continue;
    } else {
      const std::map<std::uint16_t, std::uint16_t>::const_iterator word = product.channelFlagWords.find(c);
      // A channel without a flag word counts as not chosen. calibrates comes to the same answer by
      // inserting a 0.
      if (word == product.channelFlagWords.end() || !Level1bProduct::testFlagBit(word->second, stepBit)) continue;
    }
    // Reported apart from the other case because the two factors of the period, not the list of
    // times, explain a 0.
    if (period == 0) {
      Generic::raiseInvalidL1File(UNIT, ZERO_PERIOD,
                                  std::to_string(j) + " (from 0): co-adding " + std::to_string(cluster.coAdding) +
                                      ", exposure time " + std::to_string(cluster.pixelExposureTime) + " s");
    }
    // No pass would calibrate it, and its records would still claim the steps.
    std::string times;
    for (const std::uint16_t time : integrationTimes) times += (times.empty() ? "" : ", ") + std::to_string(time);
    Generic::raiseInvalidL1File(UNIT, NO_INTEGRATION_TIME,
                                std::to_string(period) + " of cluster " + std::to_string(j) +
                                    " (from 0) is none of the integration times of state id " +
                                    std::to_string(info->getStateId()) + ": " + times + " (1/16 s)");
  }
}

// Decides whether cluster j belongs to this group, and sets c and m for the caller, who may use
// them only when the result is true. A cluster of period 16 is read out at counter 48, yet in the
// pass of time 8 it is turned down there and left to the pass of time 16, so it is not calibrated
// twice.
bool IntegrationTimeGroups::calibrates(Level1bProduct& product, std::uint16_t j, const Group& group, bool perChannel,
                                       std::uint16_t channel, std::uint16_t stepBit, std::uint16_t& c,
                                       std::uint16_t& m) const {
  const std::uint16_t period = periods[j];
  // The test for 0 must come first, since the remainder by 0 is undefined.
  if (period == 0 || group.counter % period != 0) return false;
  if (j >= product.clusterMask.size() || !product.clusterMask[j]) return false;
  if (period != group.integrationTime) return false;
  c = static_cast<std::uint16_t>(info->getClusterConfiguration(j).channel - 1);
  if (perChannel) {
    if (c != channel) return false;
    // In this mode the signals hold the chosen channel alone, at index 0, while key data is still
    // looked up by c.
    m = 0;
    return true;
  }
  // The lookup may add an entry to the product, so it stays behind the tests above: a cluster they
  // reject leaves the flag words unchanged.
  if (!Level1bProduct::testFlagBit(product.channelFlagWords[c], stepBit)) return false;
  m = c;
  return true;
}

void IntegrationTimeGroups::planRuns(Level1bProduct& product, const Group& group, bool perChannel,
                                     std::uint16_t channel, std::uint16_t stepBit, GenericMeasurement& measurement,
                                     std::vector<ClusterRun>& runs) const {
  runs.clear();
  const std::uint16_t noOfClusters = info->getNoOfClusters();
  for (std::uint16_t j = 0; j < noOfClusters; ++j) {
    std::uint16_t c = 0;
    std::uint16_t m = 0;
    if (!calibrates(product, j, group, perChannel, channel, stepBit, c, m)) continue;
    const ClusterConfiguration& cluster = info->getClusterConfiguration(j);
    // One past the last pixel: start 100 and length 50 give 150, for pixels 100 to 149.
    const std::uint16_t end = static_cast<std::uint16_t>(cluster.startPixel + cluster.length);
    // Called only for its check of the channel and the end pixel; the result is not used. As all
    // clusters are planned before the step changes a pixel, a failure at a later one leaves the
    // signals of the group untouched.
    measurement.getSignalRun(m, end);
    // The run points to the configuration instead of copying it, so it must not outlive the
    // state's record.
    runs.push_back(ClusterRun{c, m, cluster.startPixel, end, &cluster});
  }
}

void IntegrationTimeGroups::keyDataPixels(std::uint16_t time,
                                          const std::vector<Interval>* const intervals[Generic::NR_OF_CHANNELS],
                                          KeyDataPixels& pixels) const {
  // Clearing comes before the early return, so a state without measurements yields empty ranges,
  // not those of an earlier call.
  for (auto& ranges : pixels.ranges) ranges.clear();
  if (info == nullptr) return;
  const std::uint16_t noOfClusters = info->getNoOfClusters();
  for (std::uint16_t j = 0; j < noOfClusters; ++j) {
    if (periods[j] != time) continue;
    const ClusterConfiguration& cluster = info->getClusterConfiguration(j);
    const std::uint16_t c = static_cast<std::uint16_t>(cluster.channel - 1);
    // Keeps both the intervals array and the ranges within their bounds.
    if (c >= Generic::NR_OF_CHANNELS) continue;
    // Widened to 32 bits so that the sum cannot wrap: 65000 + 1000 stays 66000 and is then cut to
    // the detector size, where 16 bits would give 464.
    const std::uint32_t start = cluster.startPixel;
    const std::uint32_t end = start + cluster.length;
    if (intervals[c] == nullptr) {
      pixels.ranges[c].emplace_back(static_cast<std::uint16_t>(start),
                                    static_cast<std::uint16_t>(std::min<std::uint32_t>(end, Generic::DETECTOR_PIXELS)));
      continue;
    }
    // The step refuses pixels beyond the intervals before it reads key data for them.
    const std::vector<Interval>& bracket = *intervals[c];
    const std::uint32_t last = std::min<std::uint32_t>(end, static_cast<std::uint32_t>(bracket.size()));
    // Skips an empty cluster or one that starts past the last interval; bracket[start] is read
    // next and must exist.
    if (start >= last) continue;
    std::uint32_t lo = bracket[start].first;
    std::uint32_t hi = bracket[start].second;
    // Takes the smallest lower and largest upper grid point over all pixels, so the brackets need
    // not rise with the pixel. Brackets (10,11), (12,13) and (11,12) give lo 10 and hi 13.
    for (std::uint32_t p = start + 1; p < last; ++p) {
      lo = std::min(lo, bracket[p].first);
      hi = std::max(hi, bracket[p].second);
    }
    // The whole range lies past the detector, so cutting hi alone would leave a start beyond the
    // end.
    if (lo >= Generic::DETECTOR_PIXELS) continue;
    // hi is itself a needed grid point while the stored end is exclusive, hence the + 1: lo 10 and
    // hi 13 are stored as 10 to 14.
    pixels.ranges[c].emplace_back(static_cast<std::uint16_t>(lo), static_cast<std::uint16_t>(
                                                                      std::min<std::uint32_t>(hi + 1, Generic::DETECTOR_PIXELS)));
  }
}

}  // namespace Level1b
