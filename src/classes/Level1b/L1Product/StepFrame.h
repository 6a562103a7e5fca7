#pragma once

#include <cstdint>
#include <vector>

#include "classes/Generic/Container/ChannelVector.h"
#include "utilities/General/Util.h"

namespace Level1b {

class ClusterConfiguration;
class GenericLevel1bState;
class L1bStateInfo;
class Level1bProduct;

// The common frame of the calibration steps for one call: which clusters of the state a step calibrates,
// worked out once per call instead of once per readout. Checks that every cluster lies inside the detector
// before a step touches any pixel. A state without measurements gives no clusters and checks nothing.
class StepFrame {
 public:
  // A step that tests no flag word: with perChannel false every cluster is a candidate.
  static constexpr int EVERY_CLUSTER = -1;

  // One cluster the step calibrates, with every test that does not depend on the readout passed.
  struct Cluster {
    std::uint16_t index;          // in the state's cluster configuration
    std::uint16_t keyChannel;     // c: key data, flag words and maps
    std::uint16_t signalChannel;  // m: the measurement's signals
    std::uint16_t start;
    std::uint16_t end;     // start + length, at most 1024
    std::uint16_t period;  // not 0
    const ClusterConfiguration* configuration;
  };

  // Plans the call: the channel choice (flag word with stepBit, or the given channel in per-channel mode;
  // channels missing from channelFlagWords are added with word 0), a readout period other than 0,
  // clusterMask and a length other than 0, in this order. Generic::AssertException for a state without
  // integration times or with a cluster outside the detector.
  StepFrame(Level1bProduct& product, const GenericLevel1bState& state, bool perChannel, std::uint16_t channel,
            int stepBit);

  // The checks of the plan for a state with measurements: at most 65535 of them, a STATES record, every
  // cluster inside the detector. Generic::AssertException; gives the STATES record.
  static const L1bStateInfo& checkState(const GenericLevel1bState& _state);

  std::uint32_t getNoOfMeasurements() const { return noOfMeasurements; }
  // In 1/16 s; the counter of measurement i is (i + 1) times it.
  std::uint16_t getShortestIntegrationTime() const { return shortestIntegrationTime; }
  const std::vector<Cluster>& getClusters() const { return clusters; }
  // The clusters read out in the measurement with this readout counter, in plan order, replacing readOut.
  void readOutAt(std::uint32_t counter, std::vector<const Cluster*>& readOut) const;
  // The same, of the clusters keep(cluster) accepts: a step's own test of a cluster. Allocates nothing once
  // readOut holds as many as the plan.
  template <typename Keep>
  void readOutAt(std::uint32_t counter, std::vector<const Cluster*>& readOut, Keep keep) const {
    readOut.clear();
    for (const Cluster& cluster : clusters) {
      if (counter % cluster.period == 0 && keep(cluster)) readOut.push_back(&cluster);
    }
  }
  // The state's STATES record; only when there are measurements.
  const L1bStateInfo& getInfo() const { return *info; }
  // Channels of the state's error vectors, from measurement 0; 0 without measurements. Asked only by the
  // steps that write errors, so that the others need no error vectors.
  std::uint16_t getErrorChannels() const;
  // e: 0 when the error vectors hold one channel, else the key-data channel.
  std::uint16_t errorChannel(std::uint16_t keyChannel) const { return getErrorChannels() == 1 ? 0 : keyChannel; }

  // The end-of-step record of severity 0: prefix, then "channel <n>." or "current state.".
  static void logEnd(const char* prefix, bool perChannel, std::uint16_t channel);

  // Channel c of a key-data array or buffer for a loop over pixels below end, checked once with the
  // channel vector's own assertions.
  template <typename T>
  static T* pixels(Generic::ChannelVector<T>& values, std::uint16_t c, std::uint16_t end) {
    std::vector<T>& run = values[c];
    if (end > run.size()) {
      Generic::raiseAssertion(Generic::ChannelVectorDetail::SOURCE_PATH, Generic::ChannelVectorDetail::LINE_PIXEL,
                              Generic::ChannelVectorDetail::EXPR_PIXEL);
    }
    return run.data();
  }
  template <typename T>
  static const T* pixels(const Generic::ChannelVector<T>& values, std::uint16_t c, std::uint16_t end) {
    const std::vector<T>& run = values[c];
    if (end > run.size()) {
      Generic::raiseAssertion(Generic::ChannelVectorDetail::SOURCE_PATH, Generic::ChannelVectorDetail::LINE_PIXEL,
                              Generic::ChannelVectorDetail::EXPR_PIXEL);
    }
    return run.data();
  }

 private:
  const GenericLevel1bState& state;
  std::uint32_t noOfMeasurements;
  std::uint16_t shortestIntegrationTime;
  // Looked up on first use.
  mutable int errorChannels;
  const L1bStateInfo* info;
  std::vector<Cluster> clusters;
};

// Where an error step puts the error vector of each measurement. The step's rule is one buffer per call,
// never cleared, stored whole as the measurement's vector after each measurement. When the call's runs do not
// overlap and each is written at the channel it is read from, the state's own vectors are written in place
// instead: in each measurement the runs it computes, and at every other pixel what the buffer would hold
// there, which is the previous measurement's value (0 in the first). That moves a fraction of the bytes and
// allocates nothing.
class ErrorTarget {
 public:
  // The channel a step writes a cluster's run at: the signal channel m or the error channel e.
  enum WriteChannel { AT_SIGNAL_CHANNEL, AT_ERROR_CHANNEL };

  // errors: the state's list the step replaces; channels: the buffer's channel count (from measurement 0);
  // readsOld: the step reads a measurement's vector at the error channel e before it replaces it.
  // carry false: in place, a cluster's pixels in a measurement that does not read it out are left as they
  // are, for a caller that reads a measurement's errors only at the clusters read out in it.
  ErrorTarget(const StepFrame& frame, std::vector<Generic::ChannelVector<double>>& errors, std::uint16_t channels,
              WriteChannel writeChannel, bool readsOld, bool carry);

  bool isInPlace() const { return inPlace; }
  // Back to the buffer, before the first open: for a step whose two lists must change together.
  void useBuffer();
  std::uint16_t writeChannel(const StepFrame::Cluster& cluster) const;
  // The assertions the buffer's channel and pixel accesses raise for a run of the cluster.
  void check(const StepFrame::Cluster& cluster);
  // After measurement i's checks: the buffer, or measurement i's vector with every pixel outside the runs
  // read out in it set as the buffer would hold it. In place, the runs keep the values the step reads.
  Generic::ChannelVector<double>& open(std::uint32_t i, const std::vector<const StepFrame::Cluster*>& readOut);

 private:
  struct Run {
    std::uint16_t channel;
    std::uint16_t start;
    std::uint16_t end;
    bool operator<(const Run& other) const {
      return channel != other.channel ? channel < other.channel : start < other.start;
    }
  };

  const StepFrame& frame;
  std::vector<Generic::ChannelVector<double>>& errors;
  const std::uint16_t channels;
  const WriteChannel at;
  const bool readsOld;
  const bool carry;
  bool inPlace;
  Generic::ChannelVector<double> buffer;  // without channels in place
  std::vector<Run> runs;                  // scratch of open
  std::vector<Run> planned;               // every cluster's run, sorted
};

}  // namespace Level1b
