#include "classes/Level1b/L1Product/StepFrame.h"

#include <string>

#include "classes/Generic/GenericException.h"
#include "classes/Generic/Log/Logger.h"
#include "classes/Level1b/L1Product/ClusterConfiguration.h"
#include "classes/Level1b/L1Product/GenericLevel1bState.h"
#include "classes/Level1b/L1Product/L1bStateInfo.h"
#include "classes/Level1b/L1Product/Level1bProduct.h"
#include "classes/Level1b/L1Product/Level1bProductUnit.h"

namespace Level1b {

namespace {
// Checks of our own, in the texts of the unit Level1bProduct: the cluster reader bounds start and length
// separately, and a state built in code may lack what a read state always has.
using Generic::AssertSite;
const AssertSite NO_STATE_INFO{2740, "state.stateInfo"};
const AssertSite TOO_MANY_MEASUREMENTS{2742, "noOfMeasurements <= 65535"};
const AssertSite CLUSTER_CHANNEL{2744, "cluster.channel >= 1 && cluster.channel <= NR_OF_CHANNELS"};
const AssertSite CLUSTER_PIXELS{2746, "cluster.startPixel + cluster.length <= DETECTOR_PIXELS"};

// Measurement indices are 16 bits wide in every accessor.
constexpr std::uint32_t MAXIMUM_MEASUREMENTS = 65535;

void check(bool condition, const AssertSite& site) { Generic::check(condition, ProductUnit::UNIT.sourcePath, site); }
}  // namespace

StepFrame::StepFrame(Level1bProduct& product, const GenericLevel1bState& state_, bool perChannel, std::uint16_t channel,
                     int stepBit)
    : state(state_),
      noOfMeasurements(state_.getNoOfMeasurements()),
      shortestIntegrationTime(0),
      errorChannels(-1),
      info(nullptr) {
  if (noOfMeasurements == 0) return;
  info = &checkState(state);
  // An empty list asks for index 65535 and fails the accessor's own assertion.
  shortestIntegrationTime =
      info->getIntegrationTime(static_cast<std::uint16_t>(info->getIntegrationTimes().size() - 1));

  const std::uint16_t noOfClusters = info->getNoOfClusters();
  clusters.reserve(noOfClusters);
  for (std::uint16_t j = 0; j < noOfClusters; ++j) {
    const ClusterConfiguration& cluster = info->getClusterConfiguration(j);
    const std::uint16_t c = static_cast<std::uint16_t>(cluster.channel - 1);
    std::uint16_t m = c;
    if (perChannel) {
      if (c != channel) continue;
      m = 0;
    } else if (stepBit != EVERY_CLUSTER &&
               !Level1bProduct::testFlagBit(product.channelFlagWords[c], static_cast<std::uint16_t>(stepBit))) {
      continue;
    }
    const std::uint16_t period = cluster.getReadoutPeriod();
    if (period == 0) continue;
    if (j >= product.clusterMask.size() || !product.clusterMask[j]) continue;
    if (cluster.length == 0) continue;
    clusters.push_back(Cluster{j, c, m, cluster.startPixel,
                               static_cast<std::uint16_t>(cluster.startPixel + cluster.length), period, &cluster});
  }
}

const L1bStateInfo& StepFrame::checkState(const GenericLevel1bState& _state) {
  check(_state.getNoOfMeasurements() <= MAXIMUM_MEASUREMENTS, TOO_MANY_MEASUREMENTS);
  check(_state.stateInfo != nullptr, NO_STATE_INFO);
  const L1bStateInfo& record = *_state.stateInfo;
  const std::uint16_t noOfClusters = record.getNoOfClusters();
  // Every cluster is checked before any is planned, so that a step fails before it changes anything.
  for (std::uint16_t j = 0; j < noOfClusters; ++j) {
    const ClusterConfiguration& cluster = record.getClusterConfiguration(j);
    check(cluster.channel >= 1 && cluster.channel <= Generic::NR_OF_CHANNELS, CLUSTER_CHANNEL);
    check(cluster.startPixel + cluster.length <= Generic::DETECTOR_PIXELS, CLUSTER_PIXELS);
  }
  return record;
}

std::uint16_t StepFrame::getErrorChannels() const {
  if (errorChannels < 0) {
    errorChannels = noOfMeasurements == 0 ? 0 : state.getDarkSignalSubtractionError(0).getNoOfChannels();
  }
  return static_cast<std::uint16_t>(errorChannels);
}

void StepFrame::logEnd(const char* prefix, bool perChannel, std::uint16_t channel) {
  const std::string target = perChannel ? "channel " + std::to_string(channel) + "." : "current state.";
  Generic::globalLogger.logMessage(prefix + target, Generic::SEVERITY_SUCCESS);
}

}  // namespace Level1b
