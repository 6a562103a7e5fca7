#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "classes/Level1b/L1Product/L1bStateInfo.h"
#include "classes/Level1b/L1Product/Level1bProductGrids.h"

namespace Level1b {

class ClusterConfiguration;
class GenericLevel1bState;
class GenericMeasurement;
class Level1bProduct;

// The sensitivity table and grids that interpolateKeyData takes for a state's MDS type: LIMB and OCCULTATION
// their own two-dimensional table and grid, every other type the nadir grid and no two-dimensional grid.
template <typename LimbRecord>
struct SensitivityTables {
  typedef std::vector<std::vector<LimbRecord>> LimbTable;
  SensitivityTables(int mdsType, const EsmAngleGrid& nadirGrid, const LimbTable& limb,
                    const EsmAsmAngleGrid& limbAngles, const LimbTable& occultation,
                    const EsmAsmAngleGrid& occultationAngles)
      : limbTable(mdsType == OCCULTATION ? occultation : limb),
        limbGrid(mdsType == LIMB          ? &limbAngles
                 : mdsType == OCCULTATION ? &occultationAngles
                                          : nullptr),
        esmGrid(limbGrid != nullptr ? static_cast<const EsmAngleGrid&>(*limbGrid) : nadirGrid) {}

  const LimbTable& limbTable;
  const EsmAsmAngleGrid* limbGrid;
  const EsmAngleGrid& esmGrid;
};

// The frame of the polarisation and radiometric steps. They run one pass per integration time of the state,
// longest first; in pass k the readouts form groups of n = IT_k / minIT, and the clusters of integration time
// IT_k are calibrated at the readout that closes a group, with the scan-mirror angles averaged over the group.
class IntegrationTimeGroups {
 public:
  // One closed group of a pass.
  struct Group {
    std::uint16_t integrationTime;  // IT_k, 1/16 s
    std::uint16_t itIndex;          // count - 1 - k: the polarisation slot of IT_k
    std::uint32_t size;             // n
    std::uint32_t last;             // i, the measurement that closes the group
    std::uint32_t counter;          // (i + 1) x minIT
    double meanEsm;                 // degrees
    double meanAsm;                 // degrees; LIMB and OCCULTATION only, else 0
  };

  // Checks the state as the frame does (StepFrame::checkState) and refuses with
  // Generic::InvalidL1FileException, before any division, a shortest integration time of 0 and a group size
  // of 0. Takes the mirror terms (offset - 360) + reading / 2 of every readout from the state's own
  // geolocation type: ESM, and ASM for LIMB and OCCULTATION states. A state without measurements is not
  // looked at.
  IntegrationTimeGroups(const GenericLevel1bState& state, double esmOffset, double asmOffset);

  // Refuses with Generic::InvalidL1FileException a cluster that no pass reads out, of readout period 0 or of a
  // period that is none of the state's integration times, among the clusters the step uses: set in clusterMask
  // and of a chosen channel (perChannel: the channel argument; otherwise a channel whose flag word has stepBit,
  // looked up without adding it). Other such clusters are never calibrated. The steps call it before they
  // change anything.
  void checkReadoutPeriods(const Level1bProduct& product, bool perChannel, std::uint16_t channel,
                           std::uint16_t stepBit) const;

  std::uint32_t getNoOfMeasurements() const { return noOfMeasurements; }
  std::uint16_t getShortestIntegrationTime() const { return shortestIntegrationTime; }
  // The state's STATES record; only when there are measurements.
  const L1bStateInfo& getInfo() const { return *info; }
  // LIMB and OCCULTATION states average the ASM angle too.
  bool usesAsm() const { return withAsm; }

  // Calls onGroup(group) for every closed group, pass by pass. The angle sums start from zero in every pass,
  // so the readouts of an incomplete group at the end of a pass count nowhere.
  template <typename OnGroup>
  void forEachGroup(OnGroup onGroup) const;

  // The tests of cluster j at a closed group, in the steps' order: the readout period (not 0) divides the counter,
  // clusterMask, the period equals IT_k; only then the channel choice (perChannel: the cluster's channel c is
  // the channel argument, m = 0; otherwise channelFlagWords[c], inserted with 0 when missing, has stepBit,
  // m = c).
  bool calibrates(Level1bProduct& product, std::uint16_t j, const Group& group, bool perChannel, std::uint16_t channel,
                  std::uint16_t stepBit, std::uint16_t& c, std::uint16_t& m) const;

  // A cluster readout a step calibrates at a closed group.
  struct ClusterRun {
    std::uint16_t keyChannel;     // c
    std::uint16_t signalChannel;  // m
    std::uint16_t start;
    std::uint16_t end;
    const ClusterConfiguration* configuration;
  };
  // The clusters calibrated at the group, in table order, each with its signal run in the measurement
  // checked; runs is cleared first. The step checks its own arrays before it changes a pixel.
  void planRuns(Level1bProduct& product, const Group& group, bool perChannel, std::uint16_t channel,
                std::uint16_t stepBit, GenericMeasurement& measurement, std::vector<ClusterRun>& runs) const;

  // The key-data pixels the runs of a group of integration time `time` can use, for every cluster of that
  // readout period whatever the other tests: its own pixels, or for a channel with intervals (its pixel
  // wavelengths bracketed on a key-data grid) the grid points that bracket them. Nothing is changed or checked.
  typedef std::pair<std::uint32_t, std::uint32_t> Interval;
  void keyDataPixels(std::uint16_t time, const std::vector<Interval>* const intervals[Generic::NR_OF_CHANNELS],
                     KeyDataPixels& pixels) const;

 private:
  const L1bStateInfo* info;
  std::uint32_t noOfMeasurements;
  std::uint16_t shortestIntegrationTime;
  bool withAsm;
  std::vector<std::uint16_t> integrationTimes;  // 1/16 s, longest first
  std::vector<double> esmTerms;
  std::vector<double> asmTerms;
  std::vector<std::uint16_t> periods;  // per cluster; 0: never read out
};

template <typename OnGroup>
void IntegrationTimeGroups::forEachGroup(OnGroup onGroup) const {
  if (noOfMeasurements == 0) return;
  const std::uint16_t count = static_cast<std::uint16_t>(integrationTimes.size());
  for (std::uint16_t k = 0; k < count; ++k) {
    const std::uint16_t time = integrationTimes[k];
    Group group{time,
                static_cast<std::uint16_t>(count - 1 - k),
                static_cast<std::uint32_t>(time / shortestIntegrationTime),
                0,
                0,
                0.0,
                0.0};
    double esmSum = 0.0;
    double asmSum = 0.0;
    std::uint32_t counter = 0;
    for (std::uint32_t i = 0; i < noOfMeasurements; ++i) {
      counter += shortestIntegrationTime;
      esmSum += esmTerms[i];
      if (withAsm) asmSum += asmTerms[i];
      if ((i + 1) % group.size != 0) continue;
      group.meanEsm = esmSum / group.size;
      if (withAsm) {
        group.meanAsm = asmSum / group.size;
        asmSum = 0.0;
      }
      group.last = i;
      group.counter = counter;
      onGroup(static_cast<const Group&>(group));
      esmSum = 0.0;
    }
  }
}

}  // namespace Level1b
