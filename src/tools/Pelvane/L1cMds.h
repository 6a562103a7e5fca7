#pragma once

#include <cstdint>
#include <vector>

#include "classes/Generic/DateTime/DateTime.h"
#include "classes/Level1b/L1Geolocation/L1GeolocationCalibration.h"
#include "classes/Level1b/L1Geolocation/L1GeolocationLimb.h"
#include "classes/Level1b/L1Geolocation/L1GeolocationNadir.h"
#include "classes/Level1b/L1Product/Level1bState.h"
#include "utilities/General/Util.h"

class MyLevel1bProduct;
class ToolConfig;

namespace Generic {
class InFile;
class OutFile;
class Level1bDSD;
}  // namespace Generic

namespace Level1b {
class ClusterConfiguration;
class L1bStateInfo;
}  // namespace Level1b

// The level-1c measurement records of one state: one record per selected cluster, with the calibrated
// signals of the cluster's observations and one co-added geolocation per observation.
class L1cMds {
 public:
  static constexpr std::uint32_t L1CNADIR_GEOLOCATION_SIZE__ = 108;
  static constexpr std::uint32_t L1CLIMB_GEOLOCATION_SIZE__ = 112;
  static constexpr std::uint32_t L1CMONI_GEOLOCATION_SIZE__ = 20;
  // The record up to the pixel ids.
  static constexpr std::uint32_t HEADER_SIZE = 32;

  // How a cluster's observations combine the state's readouts. Readout j (from 0) has the counter
  // (j + 1) x minIT; it completes an observation when the counter is a multiple of the period, and that
  // observation combines readouts j - ratio + 1 to j. The ASCII state file uses the same windows.
  struct CoaddingWindow {
    std::uint16_t minIT;   // the state's shortest integration time, 1/16 s
    std::uint16_t period;  // the cluster's readout period, 1/16 s, a multiple of minIT
    std::uint16_t ratio;   // readouts per observation, period / minIT, at least 1

    bool completesObservation(std::uint32_t readout) const {
      return (static_cast<std::uint64_t>(readout) + 1) * minIT % period == 0;
    }
    // First readout of the observation that readout completes.
    std::uint32_t firstReadout(std::uint32_t readout) const { return readout + 1 - ratio; }
  };

  // The shortest integration time of the state (the last of its list); a state whose list is empty fails
  // the list's assertion, one whose shortest time is 0 is refused with Generic::InvalidL1FileException.
  // stateIndex (from 0) only names the state in the message.
  static std::uint16_t shortestIntegrationTime(const Level1b::L1bStateInfo& info, std::uint16_t stateIndex);
  // The window of a cluster. Refused with Generic::InvalidL1FileException: a period of 0, a period shorter
  // than minIT or not a multiple of it, a cluster reaching past pixel 1023 or outside channels 1 to 8.
  static CoaddingWindow coaddingWindow(const Level1b::ClusterConfiguration& cluster, std::uint16_t minIT,
                                       std::uint16_t stateIndex);

  // Combine the geolocations of readouts first to last (first < last) into result: angle, tangent point
  // and tangent height triplets from the window's left edge, the middle readout's left edge and the
  // window's right edge; means of the scalars and the sub-satellite point, the longitude averaged across
  // the 0/360 meridian. Indices past the state's readouts fail the state's assertion.
  static void coaddNadirGeolocation(const Level1b::Level1bState<Level1b::L1GeolocationNadir>& state,
                                    std::uint32_t first, std::uint32_t last, Level1b::L1GeolocationNadir& result);
  static void coaddLimbGeolocation(const Level1b::Level1bState<Level1b::L1GeolocationLimb>& state, std::uint32_t first,
                                   std::uint32_t last, Level1b::L1GeolocationLimb& result);
  static void coaddMonitoringGeolocation(const Level1b::Level1bState<Level1b::L1GeolocationCalibration>& state,
                                         std::uint32_t first, std::uint32_t last,
                                         Level1b::L1GeolocationCalibration& result);
  // The geolocation of the observation of readouts first to last: readout last's own when first == last,
  // else the combination above.
  template <typename Geo>
  static void observationGeolocation(const Level1b::Level1bState<Geo>& state, std::uint32_t first,
                                     std::uint32_t last, Geo& result);

  // Append one geolocation record at offset; each checks that it took exactly its size.
  static void writeNadirGeolocation(const Level1b::L1GeolocationNadir& geolocation, ByteBuffer& buffer,
                                    std::uint32_t& offset);
  static void writeLimbGeolocation(const Level1b::L1GeolocationLimb& geolocation, ByteBuffer& buffer,
                                   std::uint32_t& offset);
  static void writeMonitoringGeolocation(const Level1b::L1GeolocationCalibration& geolocation, ByteBuffer& buffer,
                                         std::uint32_t& offset);
  // The same with the buffer by pointer, as the codec's other writers take it.
  static void writeNadirGeolocation(const Level1b::L1GeolocationNadir& geolocation, ByteBuffer* buffer,
                                    std::uint32_t& offset) {
    writeNadirGeolocation(geolocation, *buffer, offset);
  }
  static void writeLimbGeolocation(const Level1b::L1GeolocationLimb& geolocation, ByteBuffer* buffer,
                                   std::uint32_t& offset) {
    writeLimbGeolocation(geolocation, *buffer, offset);
  }
  static void writeMonitoringGeolocation(const Level1b::L1GeolocationCalibration& geolocation, ByteBuffer* buffer,
                                         std::uint32_t& offset) {
    writeMonitoringGeolocation(geolocation, *buffer, offset);
  }

  // Start time now, every number 0, every list empty.
  L1cMds();

  // Writes the records of every selected cluster of the state, whole or not at all: they go out in pieces of
  // about a megabyte as they are built, and a failure, of a write too, cuts the file back to the state's start
  // before it goes on, so that none of them is left in the file or counted in it or the descriptor. Each
  // record adds its size to DS_SIZE and 1 to NUM_DSR of dsd and sets DSR_SIZE to -1. A state whose records
  // pass 4294967295 bytes is refused before any is built. A type outside 1 to 4 writes nothing. in is not
  // read: the state's measurements are in the product's current state.
  void build(MyLevel1bProduct& product, const ToolConfig& config, Generic::InFile& in, Generic::OutFile& out,
             std::uint16_t stateIndex, Generic::Level1bDSD& dsd);
  // Appends the record of the filled fields (by build or by hand); product and state index give the type.
  // An mdsSize other than the bytes the fields take fails the size assertion before anything is written.
  void write(MyLevel1bProduct& product, std::uint16_t stateIndex, Generic::OutFile& out);

  std::uint32_t mdsSize;
  Generic::DateTime startTime;
  std::uint8_t quality;
  float orbitPhase;
  std::int16_t category;
  std::int16_t stateId;
  std::int16_t clusterId;
  std::int16_t noOfObservations;
  std::int16_t noOfPixels;
  std::int8_t radianceFlag;
  std::vector<std::int16_t> pixelIds;
  std::vector<float> wavelengths;
  std::vector<float> wavelengthErrors;
  // Per observation, nPix values each; build keeps the rows' storage from cluster to cluster.
  std::vector<std::vector<float>> signals;
  std::vector<std::vector<float>> signalErrors;
  // One per observation, of the state's type; the other two are empty.
  std::vector<Level1b::L1GeolocationNadir> nadirGeolocations;
  std::vector<Level1b::L1GeolocationLimb> limbGeolocations;
  std::vector<Level1b::L1GeolocationCalibration> monitoringGeolocations;

 private:
  // Where a record's bytes go: one buffer of the record, or pieces sent to the file as they fill.
  class Sink;
  // The record of the filled object, mdsSize bytes, into sink.
  void encode(Sink& sink) const;
  // The bytes the filled fields take in the record.
  std::uint64_t serialisedSize() const;
  void fillCluster(MyLevel1bProduct& product, const ToolConfig& config, std::uint16_t stateIndex,
                   const Level1b::ClusterConfiguration& cluster, const CoaddingWindow& window,
                   const Generic::ChannelVector<double>& grid, const Level1b::GenericLevel1bState& state);
};
