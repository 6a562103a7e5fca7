/*
 * Plans the work of one calibration step on a state: which clusters it treats, and where its error
 * values are written. StepFrame checks the state and then keeps the clusters that pass its
 * filters; ErrorTarget takes that plan and settles once, for the whole state, whether errors go
 * straight into the given vectors or through one shared buffer. For a readout, readOutAt picks the
 * clusters, check tests where they would be written, and open returns the vector to write. With
 * carry in place, readouts must be opened in ascending order, because each one copies from the
 * vector before it.
 */
#include "classes/Level1b/L1Product/StepFrame.h"

#include <algorithm>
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
  // Without measurements nothing is checked: info stays null and the cluster list empty.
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
    // The key channel c counts from 0, so cluster.channel 3 matches channel 2. Per channel, the
    // measurements hold just that one channel, as their channel 0; hence the signal channel
    // differs from the key channel.
    if (perChannel) {
      if (c != channel) continue;
      m = 0;
    } else if (stepBit != EVERY_CLUSTER &&
               !Level1bProduct::testFlagBit(product.channelFlagWords[c], static_cast<std::uint16_t>(stepBit))) {
      continue;
    }
    const std::uint16_t period = cluster.getReadoutPeriod();
    if (period == 0) continue;
    // A mask shorter than the cluster list excludes the clusters beyond its end.
    if (j >= product.clusterMask.size() || !product.clusterMask[j]) continue;
    if (cluster.length == 0) continue;
    // The pixel range is half open: start 100 and length 50 give 100 to 150, with 149 the last
    // pixel. The entry also keeps the configuration's address, so the state info must outlive the
    // frame.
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
    // The sum is formed at least int wide, so two 16-bit values cannot wrap past the limit.
    // Passing here also lets the constructor narrow the end pixel to 16 bits without loss.
    check(cluster.startPixel + cluster.length <= Generic::DETECTOR_PIXELS, CLUSTER_PIXELS);
  }
  return record;
}

void StepFrame::readOutAt(std::uint32_t counter, std::vector<const Cluster*>& readOut) const {
  readOutAt(counter, readOut, [](const Cluster&) { return true; });
}

// Asked of the state's first readout on the first call and then kept; -1 marks not yet asked. A
// later change in the number of error channels is not noticed.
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

// One unsuitable vector or run sends the whole state to the buffer, so readouts are never split
// between the two ways.
ErrorTarget::ErrorTarget(const StepFrame& frame_, std::vector<Generic::ChannelVector<double>>& errors_,
                         std::uint16_t channels_, WriteChannel writeChannel_, bool readsOld_, bool carry_)
    : frame(frame_),
      errors(errors_),
      channels(channels_),
      at(writeChannel_),
      readsOld(readsOld_),
      carry(carry_),
      inPlace(frame_.getNoOfMeasurements() > 0 && errors_.size() >= frame_.getNoOfMeasurements()),
      buffer(0) {
  // Every vector must have the buffer's shape, or be one without storage, which reads as 8 channels of
  // zeros; every run must be read and written at one channel, apart from every other run.
  for (std::size_t i = 0; inPlace && i < frame.getNoOfMeasurements(); ++i) {
    const Generic::ChannelVector<double>& error = errors[i];
    if (error.empty()) {
      inPlace = channels == Generic::NR_OF_CHANNELS;
      continue;
    }
    inPlace = error.size() == channels;
    for (std::size_t c = 0; inPlace && c < error.size(); ++c) {
      inPlace = error[static_cast<std::uint16_t>(c)].size() == Generic::DETECTOR_PIXELS;
    }
  }
  runs.clear();
  for (const StepFrame::Cluster& cluster : frame.getClusters()) {
    if (!inPlace) break;
    const std::uint16_t w = writeChannel(cluster);
    // A step that reads the old errors finds them at the error channel; in place, writing to
    // another channel would leave its input and output in different places of the same vector.
    inPlace = w < channels && (!readsOld || w == frame.errorChannel(cluster.keyChannel));
    runs.push_back(Run{w, cluster.start, cluster.end});
  }
  std::sort(runs.begin(), runs.end());
  // Neighbours in sorted order are enough to find an overlap. In one channel, runs 0 to 200 and
  // 200 to 1024 may touch; 0 to 201 and 200 to 1024 send the step to the buffer.
  for (std::size_t r = 1; inPlace && r < runs.size(); ++r) {
    inPlace = runs[r].channel != runs[r - 1].channel || runs[r].start >= runs[r - 1].end;
  }
  planned = runs;
  if (!inPlace) useBuffer();
}

namespace {
// Sets every pixel of channels 0 to channels - 1 outside the sorted runs: from source, or to 0 without one.
template <typename Run>
void fillOutside(Generic::ChannelVector<double>& error, const Generic::ChannelVector<double>* source,
                 const std::vector<Run>& runs, std::uint16_t channels) {
  // r is not reset between channels: the break skips its increment, leaving it on the next
  // channel's first run. This needs runs sorted by channel and start. With runs 0 to 100 and 300
  // to 1024, just pixels 100 to 299 are filled.
  std::size_t r = 0;
  for (std::uint16_t c = 0; c < channels; ++c) {
    double* target = error[c].data();
    const double* from = source != nullptr ? (*source)[c].data() : nullptr;
    std::uint16_t begin = 0;
    for (;; ++r) {
      const bool inChannel = r < runs.size() && runs[r].channel == c;
      const std::uint16_t end = inChannel ? runs[r].start : Generic::DETECTOR_PIXELS;
      if (end > begin) {
        if (from != nullptr) {
          std::copy(from + begin, from + end, target + begin);
        } else {
          std::fill(target + begin, target + end, 0.0);
        }
      }
      if (!inChannel) break;
      begin = runs[r].end;
    }
  }
}
}  // namespace

// From here on open returns this one buffer for any index, with whatever the previous readout left
// in it.
void ErrorTarget::useBuffer() {
  inPlace = false;
  if (buffer.size() != channels) Generic::ChannelVector<double>(channels).swap(buffer);
}

std::uint16_t ErrorTarget::writeChannel(const StepFrame::Cluster& cluster) const {
  return at == AT_SIGNAL_CHANNEL ? cluster.signalChannel : frame.errorChannel(cluster.keyChannel);
}

// Makes a bad channel or end pixel fail before open touches a vector, in place as with the buffer.
void ErrorTarget::check(const StepFrame::Cluster& cluster) {
  if (!inPlace) {
    StepFrame::pixels(buffer, writeChannel(cluster), cluster.end);
    return;
  }
  // The buffer's shape: channels x 1024.
  if (writeChannel(cluster) >= channels) {
    Generic::raiseAssertion(Generic::ChannelVectorDetail::SOURCE_PATH, Generic::ChannelVectorDetail::LINE_CHANNEL,
                            Generic::ChannelVectorDetail::EXPR_CHANNEL);
  }
  if (cluster.end > Generic::DETECTOR_PIXELS) {
    Generic::raiseAssertion(Generic::ChannelVectorDetail::SOURCE_PATH, Generic::ChannelVectorDetail::LINE_PIXEL,
                            Generic::ChannelVectorDetail::EXPR_PIXEL);
  }
}

Generic::ChannelVector<double>& ErrorTarget::open(std::uint32_t i,
                                                  const std::vector<const StepFrame::Cluster*>& readOut) {
  if (!inPlace) return buffer;
  Generic::ChannelVector<double>& error = errors[i];
  if (error.empty()) {
    GenericLevel1bState::provideErrorStorage(error);
    // Without storage it read as zeros, and the step may read its runs.
    if (readsOld) {
      for (const StepFrame::Cluster* cluster : readOut) {
        double* run = error[writeChannel(*cluster)].data();
        std::fill(run + cluster->start, run + cluster->end, 0.0);
      }
    }
  }
  if (!carry) {
    // Only pixels of no cluster: 0 all through the call.
    fillOutside(error, nullptr, planned, channels);
    return error;
  }
  // Pixels not read out now take the previous readout's values, as they would stay in a shared
  // buffer; the first readout gets zeros. The member runs is reused as scratch, which is why the
  // full plan is held apart in planned.
  runs.clear();
  for (const StepFrame::Cluster* cluster : readOut) {
    runs.push_back(Run{writeChannel(*cluster), cluster->start, cluster->end});
  }
  std::sort(runs.begin(), runs.end());
  fillOutside(error, i > 0 ? &errors[i - 1] : nullptr, runs, channels);
  return error;
}

}  // namespace Level1b
