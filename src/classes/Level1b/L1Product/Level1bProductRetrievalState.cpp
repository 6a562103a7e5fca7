// Level1bProduct: filling a retrieval state from the current calibrated nadir or limb state, and the release
// of the level-1b states behind it. Texts of the unit Level1bProductAux.
#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <numeric>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "classes/Generic/DateTime/DateTime.h"
#include "classes/Generic/GenericException.h"
#include "classes/Generic/Log/Logger.h"
#include "classes/InputData/Geolocation/GreatCircle.h"
#include "classes/InputData/Orbit/LimbState.h"
#include "classes/InputData/Orbit/NadirState.h"
#include "classes/Level1b/L1Product/L1bStateInfo.h"
#include "classes/Level1b/L1Product/Level1bLimbState.h"
#include "classes/Level1b/L1Product/Level1bNadirState.h"
#include "classes/Level1b/L1Product/Level1bProduct.h"
#include "classes/Level1b/L1Product/Level1bProductUnit.h"
#include "classes/Level1b/L1Product/StepFrame.h"
#include "utilities/General/Util.h"

namespace Level1b {

namespace {
using Generic::AssertSite;
const AssertSite RETRIEVAL_KIND{2610, "nadir || limb"};
const AssertSite NADIR_SOURCE{2618, "l1bNadirState"};
const AssertSite LIMB_SOURCE{2622, "l1bLimbState"};
const AssertSite MDS_TYPE{2640, "0"};
const AssertSite WINDOW_KIND{2648, "0"};
const AssertSite CLUSTER_ORDER{2702, "wl_start_per_it[ p_cl[i-1] ] <= wl_start_per_it[cl]"};
// Our own: cluster ids are unique within an observation, across its request items.
const AssertSite CLUSTER_KEY_NEW{2760, "obs.clusters.find(id) == obs.clusters.end()"};

using Generic::ErrorSite;
using Generic::SEVERITY_ERROR;
using Generic::SEVERITY_WARNING;
// Our own refusals of a STATES record the readout rule cannot serve, raised without a record before the
// retrieval state is touched; the description goes on with the numbers.
// "State without integration times: state ID <id>"
const ErrorSite NO_INTEGRATION_TIMES{0, 2630, SEVERITY_ERROR, "State without integration times: state ID ",
                                     "Check input file."};
// "Cluster integration time of 0: cluster <j> (from 0), co-adding <a>, pixel exposure time <pet> s"
const ErrorSite CLUSTER_PERIOD_ZERO{0, 2634, SEVERITY_ERROR, "Cluster integration time of 0: cluster ",
                                    "Check input file."};
// "Cluster ends past pixel 1023: cluster <j> (from 0), start pixel <s>, length <L>"
const ErrorSite CLUSTER_PAST_DETECTOR{0, 2636, SEVERITY_ERROR, "Cluster ends past pixel 1023: cluster ",
                                      "Check input file."};
// "Shortest integration time too long for the PMD geolocations: state ID <id>, integration time <IT>"
const ErrorSite PMD_DIVISIONS_PAST_16_BITS{0, 2638, SEVERITY_ERROR,
                                           "Shortest integration time too long for the PMD geolocations: state ID ",
                                           "Check input file."};
// "Too many PMD geolocations for 16 bits: state ID <id>, <n> readouts x 2 x integration time <IT>"
const ErrorSite PMD_GEOLOCATIONS_PAST_16_BITS{0, 2639, SEVERITY_ERROR,
                                              "Too many PMD geolocations for 16 bits: state ID ", "Check input file."};
// "Number of PMDs beyond the PMD readouts read: state ID <id>, <numPmd> PMDs, <k> read"
const ErrorSite PMDS_BEYOND_READ{0, 2642, SEVERITY_ERROR, "Number of PMDs beyond the PMD readouts read: state ID ",
                                 "Check input file."};
// Our own record: a window that starts in a cluster and runs past the clusters that follow it leaves the
// cluster out of the observation.
// "<n> cluster(s) waiting for a fit window dropped, the first in readout <r> (from 0), channel <c> (from 0),
// window end <we>"
const ErrorSite PENDING_DROPPED{2790, 0, SEVERITY_WARNING, " cluster(s) waiting for a fit window dropped, the first ",
                                "Check the fit windows against the clusters of the state."};

constexpr double SECONDS_PER_TICK = 0.0625;
constexpr double SECONDS_PER_DAY = 86400.0;
// Scan positions repeat every 80 ticks; the 8-bit field wraps on purpose, as the retrieval reads it.
constexpr std::uint32_t SCAN_CYCLE = 80;
// A waiting cluster is joined to the next one when that starts at most this far (nm) after its end.
constexpr double JOIN_GAP = 0.5;
// A nadir readout's arc is divided into 4 x IT parts, a 16-bit count.
constexpr std::uint16_t LONGEST_NADIR_IT = 16383;
// The PMD geolocations of a nadir state are numbered in 16 bits.
constexpr std::uint64_t PMD_GEOLOCATION_NUMBERS = 65536;

const Generic::UnitName& unit() { return ProductUnit::AUX_UNIT; }

void check(bool condition, const AssertSite& site) { Generic::check(condition, unit().sourcePath, site); }

[[noreturn]] void refuse(const ErrorSite& site, const std::string& detail) {
  throw Generic::InvalidL1FileException(unit().loggerName, Generic::errorNumber(unit(), site.raiseLine),
                                        site.description + detail, site.action);
}

// Refuses what the readout rule cannot serve, before anything is filled: no shortest integration time, a
// cluster whose period is 0 (no readout test), a cluster past the detector (its end wavelength does not exist).
std::vector<std::uint16_t> readoutPeriods(const L1bStateInfo& info) {
  if (info.getIntegrationTimes().empty()) refuse(NO_INTEGRATION_TIMES, std::to_string(info.getStateId()));
  std::vector<std::uint16_t> periods(info.getNoOfClusters());
  for (std::uint16_t j = 0; j < periods.size(); ++j) {
    const ClusterConfiguration& cluster = info.getClusterConfiguration(j);
    periods[j] = cluster.getReadoutPeriod();
    if (periods[j] == 0) {
      refuse(CLUSTER_PERIOD_ZERO, std::to_string(j) + " (from 0), co-adding " + std::to_string(cluster.coAdding) +
                                      ", pixel exposure time " + std::to_string(cluster.pixelExposureTime) + " s");
    }
    if (static_cast<std::uint32_t>(cluster.startPixel) + cluster.length > Generic::DETECTOR_PIXELS) {
      refuse(CLUSTER_PAST_DETECTOR, std::to_string(j) + " (from 0), start pixel " + std::to_string(cluster.startPixel) +
                                        ", length " + std::to_string(cluster.length));
    }
  }
  return periods;
}

// One request item as the filling serves it.
struct Source {
  const GenericLevel1bState* state;  // where the signals and errors come from
  bool isCopy;                       // a one-channel copy: only clusters of channel, from its channel 0
  std::uint16_t channel;
  std::uint16_t word;  // flag word of a copy
};

// What the pending-window records gather over a call.
struct DroppedClusters {
  std::uint32_t count = 0;
  std::uint32_t readout = 0;
  std::uint16_t channel = 0;
  double windowEnd = 0.0;

  void add(std::uint32_t r, std::uint16_t ch, double we) {
    if (count++ != 0) return;
    readout = r;
    channel = ch;
    windowEnd = we;
  }
};

typedef InputData::Cluster<InputData::EarthDetectorPixel> EarthCluster;

// Pixels first to first + length - 1 of the cluster at position at of the working cluster's pixels.
struct PixelSource {
  const double* wavelength;
  const double* signal;
  const double* precision;
  const unsigned char* flag;
};

void putPixels(EarthCluster& cluster, std::size_t at, std::uint16_t first, std::uint16_t length,
               const PixelSource& source) {
  for (std::uint16_t u = 0; u < length; ++u) {
    const std::uint16_t p = static_cast<std::uint16_t>(first + u);
    InputData::EarthDetectorPixel& pixel = cluster.pixels[at + u];
    pixel.wavelength = source.wavelength[p];
    pixel.value = source.signal[p];
    pixel.precision = source.precision[p];
    pixel.error = pixel.value * pixel.precision;
    pixel.flag = source.flag[p];
    pixel.auxiliaryValues = {};
  }
}

// The part shared by limb and nadir readouts: height, radius, the time basetime (MJD2000 days) and the angles,
// the azimuths stored through their setters so that the relative azimuths are derived anew.
void fillScanPart(InputData::GenericGeolocation& g, const L1GeolocationScan& record, double basetime) {
  g.setSatelliteHeight(record.height);
  g.setEarthRadius(record.radius);
  g.setTime(Generic::DateTime(basetime));
  InputData::GeolocationAngles angles;
  for (unsigned e = 0; e < 3; ++e) {
    angles.sunZenith[e] = record.angles.sunZenith[e];
    angles.losZenith[e] = record.angles.losZenith[e];
    angles.setSunAzimuth(e, record.angles.sunAzimuth[e]);
    angles.setLosAzimuth(e, record.angles.losAzimuth[e]);
  }
  g.setAngles(angles);
}

void fillLimbGeolocation(InputData::LimbStateGeolocation& stateGeolocation, std::uint16_t r,
                         const L1GeolocationLimb& record, double basetime) {
  InputData::LimbGeolocation g;
  fillScanPart(g, record, basetime);
  g.position.position = record.subSatellitePoint;
  g.position.groundPoints = record.tangentPosition.groundPoints;
  g.position.heights = record.tangentPosition.heights;
  stateGeolocation.setGeolocation(r, g);
}

// The readout geolocation, then the geolocations of the readout's 2 x IT PMD readouts from pmdBase on: the
// centres of 2 x IT equal sub-arcs between the footprint's edge middles and between the edge sun and
// line-of-sight directions.
void fillNadirGeolocation(InputData::NadirStateGeolocation& stateGeolocation, std::uint16_t r,
                          const L1GeolocationNadir& record, double basetime, std::uint16_t it,
                          std::uint16_t pmdBase) {
  InputData::NadirGeolocation g;
  fillScanPart(g, record, basetime);
  InputData::Footprint& fp = g.position;
  // The centre first: the corner setters then mark the edge middles stale.
  fp.setCenter(record.footprint.getCenter());
  fp.setBottomLeft(record.footprint.coordinates[0]);
  fp.setTopLeft(record.footprint.coordinates[1]);
  fp.setBottomRight(record.footprint.coordinates[2]);
  fp.setTopRight(record.footprint.coordinates[3]);
  fp.subSatellitePoint = record.subSatellitePoint;
  stateGeolocation.setGeolocation(r, g);

  const std::uint16_t m = static_cast<std::uint16_t>(4 * it);
  const std::vector<InputData::Coordinate> pos =
      InputData::divideGreatCircle(fp.getLeftMiddle(), fp.getRightMiddle(), m);
  const std::vector<InputData::Coordinate> sun =
      InputData::divideGreatCircle(record.angles.getSunPoint(0), record.angles.getSunPoint(2), m);
  const std::vector<InputData::Coordinate> los =
      InputData::divideGreatCircle(record.angles.getLosPoint(0), record.angles.getLosPoint(2), m);
  const std::uint16_t count = static_cast<std::uint16_t>(2 * it);
  for (std::uint16_t q = 0; q < count; ++q) {
    const std::size_t k = 2 * static_cast<std::size_t>(q) + 1;
    InputData::PmdGeolocation value;
    value.coordinate = pos[k];
    value.sunZenith = 90.0 - sun[k].getLatitude();
    value.losZenith = 90.0 - los[k].getLatitude();
    stateGeolocation.setPmdGeoloc(static_cast<std::uint16_t>(pmdBase + q), value);
  }
}

// The PMD readouts each readout takes, it being the shortest integration time. Refuses, for a nadir state,
// PMD geolocations that 16 bits cannot number, and for any state a PMD count beyond the PMD readouts read.
std::uint32_t checkedPmdsPerReadout(const GenericLevel1bState& current, const L1bStateInfo& info, std::uint16_t it,
                                    bool nadirKind) {
  if (nadirKind && it > LONGEST_NADIR_IT) {
    refuse(PMD_DIVISIONS_PAST_16_BITS, std::to_string(info.getStateId()) + ", integration time " + std::to_string(it));
  }
  const std::uint32_t readouts = current.getNoOfMeasurements();
  // 2 x IT PMD geolocations a readout: more numbers than 16 bits hold would wrap onto the first ones.
  if (nadirKind && 2 * static_cast<std::uint64_t>(readouts) * it > PMD_GEOLOCATION_NUMBERS) {
    refuse(PMD_GEOLOCATIONS_PAST_16_BITS, std::to_string(info.getStateId()) + ", " + std::to_string(readouts) +
                                              " readouts x 2 x integration time " + std::to_string(it));
  }
  // The STATES record's PMD count decides how many PMD readouts each readout takes from the lists read.
  const std::uint32_t pmdsPerReadout = readouts == 0 ? 0 : info.getNumPmd() / readouts;
  if (static_cast<std::uint64_t>(pmdsPerReadout) * readouts > current.integratedPmds.size() ||
      static_cast<std::uint64_t>(pmdsPerReadout) * readouts > current.radiancePmds.size()) {
    refuse(PMDS_BEYOND_READ, std::to_string(info.getStateId()) + ", " + std::to_string(info.getNumPmd()) + " PMDs, " +
                                 std::to_string(std::min(current.integratedPmds.size(), current.radiancePmds.size())) +
                                 " read");
  }
  return pmdsPerReadout;
}

// The times of the retrieval state from its STATES record; it is the shortest integration time.
void fillStateTimes(InputData::State& state, const L1bStateInfo& info, std::uint16_t it) {
  state.startTime = info.getStartTime();
  state.endTime =
      Generic::DateTime(info.getStartTime().getMjd() + info.getDuration() * SECONDS_PER_TICK / SECONDS_PER_DAY);
  state.stateId = static_cast<std::uint8_t>(info.getStateId());
  state.longestIntegrationTime = info.getLongestIntegrationTime();
  state.shortestIntegrationTime = it;
  state.duration = info.getDuration();
}

// n empty observations in the retrieval state, which must be of the kind of the STATES record's MDS type.
void resetObservations(InputData::NadirState* nadir, InputData::LimbState* limb, int mdsType, std::uint16_t n) {
  if (mdsType == NADIR && nadir != nullptr) {
    nadir->observations.clear();
    nadir->setNoOfObservations(n);
  } else if ((mdsType == LIMB || mdsType == OCCULTATION) && limb != nullptr) {
    limb->observations.clear();
    limb->setNoOfObservations(n);
  } else {
    check(false, MDS_TYPE);
  }
}

// Cluster positions by integration time, then start wavelength; equal keys keep their configuration order.
std::vector<std::uint16_t> clustersByPeriodAndWavelength(const L1bStateInfo& info,
                                                         const std::vector<std::uint16_t>& periods,
                                                         const Generic::ChannelVector<double>& wavelengths) {
  const std::uint16_t noOfClusters = info.getNoOfClusters();
  std::vector<std::pair<std::uint16_t, double>> wlStartPerIt(noOfClusters);
  for (std::uint16_t i = 0; i < noOfClusters; ++i) {
    const ClusterConfiguration& cluster = info.getClusterConfiguration(i);
    wlStartPerIt[i] =
        std::make_pair(periods[i], wavelengths(static_cast<std::uint16_t>(cluster.channel - 1), cluster.startPixel));
  }
  std::vector<std::uint16_t> order(noOfClusters);
  std::iota(order.begin(), order.end(), static_cast<std::uint16_t>(0));
  std::stable_sort(order.begin(), order.end(),
                   [&wlStartPerIt](std::uint16_t a, std::uint16_t b) { return wlStartPerIt[a] < wlStartPerIt[b]; });
  for (std::size_t j = 1; j < order.size(); ++j) {
    check(!(wlStartPerIt[order[j]] < wlStartPerIt[order[j - 1]]), CLUSTER_ORDER);
  }
  return order;
}

// The items in a fixed order, the shared one first, then the copies by channel and flag word, so that the
// running cluster numbers do not depend on where the states lie in memory.
std::vector<Source> orderedSources(const Level1bProduct::CalibrationRequests& requests,
                                   const GenericLevel1bState* current, bool nadirKind,
                                   const std::map<GenericLevel1bState*, std::uint16_t>& stateCopies) {
  std::vector<Source> sources;
  for (const std::pair<GenericLevel1bState* const, Level1bProduct::CalibrationRequest>& item : requests) {
    Source source{current, false, item.second.channel, 0};
    if (nadirKind && item.second.channel != Level1bProduct::ALL_CHANNELS) {
      check(dynamic_cast<const Level1bNadirState*>(item.first) != nullptr, NADIR_SOURCE);
      source.state = item.first;
      source.isCopy = item.first != current;
    }
    if (source.isCopy) {
      const std::map<GenericLevel1bState*, std::uint16_t>::const_iterator word = stateCopies.find(item.first);
      source.word = word != stateCopies.end() ? word->second : 0;
    }
    sources.push_back(source);
  }
  std::stable_sort(sources.begin(), sources.end(), [](const Source& a, const Source& b) {
    return std::make_tuple(a.channel != Level1bProduct::ALL_CHANNELS, a.channel, a.word) <
           std::make_tuple(b.channel != Level1bProduct::ALL_CHANNELS, b.channel, b.word);
  });
  return sources;
}

// Flag word of each cluster's channel, looked up by subscript as the steps do: a channel without entry gets
// word 0.
std::vector<std::uint16_t> clusterFlagWords(const L1bStateInfo& info,
                                            std::map<std::uint16_t, std::uint16_t>& channelFlagWords) {
  std::vector<std::uint16_t> clusterWords(info.getNoOfClusters());
  for (std::uint16_t i = 0; i < clusterWords.size(); ++i) {
    clusterWords[i] = channelFlagWords[static_cast<std::uint16_t>(info.getClusterConfiguration(i).channel - 1)];
  }
  return clusterWords;
}

void resetStateGeolocation(InputData::NadirState* nadir, InputData::LimbState* limb, std::uint16_t n,
                           std::uint16_t it) {
  if (nadir != nullptr) {
    nadir->stateGeolocation = InputData::NadirStateGeolocation(n, it);
  } else {
    limb->stateGeolocation = InputData::LimbStateGeolocation();
    limb->stateGeolocation.resize(n);
  }
}

// The pmdsPerReadout PMD readouts of readout r from the state's lists.
void copyPmdReadouts(InputData::EarthObservation& obs, const GenericLevel1bState& current,
                     std::uint32_t pmdsPerReadout, std::uint16_t r) {
  obs.resizePmdReflectance(static_cast<std::uint16_t>(pmdsPerReadout));
  obs.resizePmdRadiance(static_cast<std::uint16_t>(pmdsPerReadout));
  for (std::uint32_t k = pmdsPerReadout * r; k < pmdsPerReadout * (r + 1U); ++k) {
    const std::uint16_t index = static_cast<std::uint16_t>(k - pmdsPerReadout * r);
    const PmdValues& integrated = current.getIntegratedPmd(static_cast<std::uint16_t>(k));
    const PmdValues& radiance = current.getRadiancePmd(static_cast<std::uint16_t>(k));
    std::vector<double>& reflectanceValues = obs.pmdReflectance[index];
    std::vector<double>& radianceValues = obs.pmdRadiance[index];
    reflectanceValues.resize(NR_OF_PMDS);
    radianceValues.resize(NR_OF_PMDS);
    for (int q = 0; q < NR_OF_PMDS; ++q) {
      reflectanceValues[q] = integrated.getValue(q);
      radianceValues[q] = radiance.getValue(q);
    }
  }
}

// What the cluster copy reads, the same at every readout of the state.
struct ClusterCopyFrame {
  const L1bStateInfo& info;
  const std::vector<std::uint16_t>& periods;       // readout period of each cluster
  const std::vector<std::uint16_t>& order;         // cluster positions in copy order
  const std::vector<std::uint16_t>& clusterWords;  // flag word of each cluster's channel
  const std::vector<bool>& clusterMask;
  const Generic::ChannelVector<double>& wavelengths;
  const Generic::ChannelVector<unsigned char>& pixelFlags;
  const std::vector<const InputData::FitWindow*>& windows;
};

// A cluster read out at the readout, as an item serves it.
struct ReadOutCluster {
  std::uint16_t position;  // in the cluster configuration
  std::uint16_t period;
  std::uint16_t channel;  // from 0
  std::uint16_t start;
  std::uint16_t length;
  double wlStart;
  double wlEnd;
  PixelSource pixels;
};

// Copies the clusters read out at each readout into its observation, item by item. A cluster in which a fit
// window starts but that the window runs past waits: the next clusters of its integration time that start at
// most JOIN_GAP after its end are joined to it, until one reaches past the window.
class ClusterCopy {
 public:
  explicit ClusterCopy(const ClusterCopyFrame& _frame) : frame(_frame) {}

  void copyReadout(const std::vector<Source>& sources, std::uint16_t r, std::uint16_t counter,
                   InputData::EarthObservation& obs) {
    // Running over all items of the observation: ids stay unique although items share flag words.
    clusterNumber = 0;
    for (const Source& source : sources) copyItem(source, r, counter, obs);
  }
  const DroppedClusters& getDropped() const { return dropped; }

 private:
  void copyItem(const Source& source, std::uint16_t r, std::uint16_t counter, InputData::EarthObservation& obs);
  bool joinWaiting(const ReadOutCluster& c, std::uint16_t r);
  bool scanFitWindows(const ReadOutCluster& c);
  void startCluster(const Source& source, const ReadOutCluster& c, bool inWindow);
  void dropWaiting(std::uint16_t r) {
    dropped.add(r, static_cast<std::uint16_t>(working.pixelId / Generic::DETECTOR_PIXELS), maxWindowEnd);
    pending = false;
    maxWindowEnd = 0.0;
  }

  const ClusterCopyFrame frame;
  // Reused for every cluster, so that its pixels keep their capacity.
  EarthCluster working;
  DroppedClusters dropped;
  std::uint16_t clusterNumber = 0;
  // Of the item being copied: the working cluster waits for the end of a fit window.
  bool pending = false;
  double maxWindowEnd = 0.0;
};

void ClusterCopy::copyItem(const Source& source, std::uint16_t r, std::uint16_t counter,
                           InputData::EarthObservation& obs) {
  const GenericMeasurement& meas = source.state->getGenericMeasurement(r);
  const Generic::ChannelVector<double>& errors = source.state->getDarkSignalSubtractionError(r);
  pending = false;
  maxWindowEnd = 0.0;
  for (const std::uint16_t cl : frame.order) {
    const ClusterConfiguration& cluster = frame.info.getClusterConfiguration(cl);
    const std::uint16_t itcl = frame.periods[cl];
    if (counter % itcl != 0 || cl >= frame.clusterMask.size() || !frame.clusterMask[cl]) continue;
    const std::uint16_t end = static_cast<std::uint16_t>(cluster.startPixel + cluster.length);
    const std::uint16_t ch = static_cast<std::uint16_t>(cluster.channel - 1);
    if (source.isCopy && ch != source.channel) continue;
    const std::uint16_t dc = source.isCopy ? 0 : ch;
    ReadOutCluster c{cl, itcl, ch, cluster.startPixel, cluster.length, 0.0, 0.0,
                     PixelSource{StepFrame::pixels(frame.wavelengths, ch, end), meas.getSignalRun(dc, end),
                                 StepFrame::pixels(errors, dc, end), StepFrame::pixels(frame.pixelFlags, ch, end)}};
    c.wlStart = c.pixels.wavelength[c.start];
    c.wlEnd = c.length == 0 ? c.wlStart : c.pixels.wavelength[end - 1];

    const bool merged = pending && joinWaiting(c, r);
    const bool inWindow = scanFitWindows(c);
    if (!merged) startCluster(source, c, inWindow);
    if (!pending) {
      check(obs.clusters.find(working.id) == obs.clusters.end(), CLUSTER_KEY_NEW);
      obs.clusters.emplace(working.id, working);
      ++clusterNumber;
    }
  }
  if (pending) dropWaiting(r);
}

// Joins the cluster to the waiting one, in wavelength order, unless its integration time differs or it starts
// too far after the waiting one's end (then the waiting one is dropped); the joined cluster stops waiting once
// it reaches past the windows.
bool ClusterCopy::joinWaiting(const ReadOutCluster& c, std::uint16_t r) {
  if (c.period != working.integrationTime || c.wlStart > working.wavelengthEnd + JOIN_GAP) {
    dropWaiting(r);
    return false;
  }
  std::size_t at = working.pixels.size();
  if (!(working.wavelengthEnd < c.wlStart)) {
    at = 0;
    for (std::size_t u = 0; u < working.pixels.size(); ++u) {
      if (working.pixels[u].wavelength < c.wlStart) at = u + 1;
    }
  }
  working.pixels.resize(at + c.length);
  putPixels(working, at, c.start, c.length, c.pixels);
  working.wavelengthEnd = c.wlEnd;
  if (c.wlEnd > maxWindowEnd) {
    pending = false;
    maxWindowEnd = 0.0;
  }
  return true;
}

// Whether a fit window starts in the cluster; one that ends past it leaves the working cluster waiting.
bool ClusterCopy::scanFitWindows(const ReadOutCluster& c) {
  // Windows of every channel are scanned, as the retrieval expects.
  bool inWindow = false;
  for (const InputData::FitWindow* w : frame.windows) {
    if (!(c.wlStart <= w->start && w->start < c.wlEnd)) continue;
    inWindow = true;
    if (w->end > c.wlEnd) {
      maxWindowEnd = std::max(maxWindowEnd, w->end);
      pending = true;
    }
  }
  return inWindow;
}

// The cluster as the new working cluster: its pixels when a fit window starts in it, else none.
void ClusterCopy::startCluster(const Source& source, const ReadOutCluster& c, bool inWindow) {
  const std::uint16_t word = source.isCopy ? source.word : frame.clusterWords[c.position];
  working.id = clusterNumber + static_cast<std::uint32_t>(word) * 65536U;
  working.wavelengthStart = c.wlStart;
  working.integrationTime = c.period;
  working.pixelId = static_cast<std::uint16_t>(c.channel * Generic::DETECTOR_PIXELS + c.start);
  if (inWindow) {
    working.pixels.resize(c.length);
    putPixels(working, 0, c.start, c.length, c.pixels);
    working.wavelengthEnd = c.wlEnd;
  } else {
    working.pixels.clear();
    working.wavelengthEnd = c.wlStart;
  }
}

void logDroppedClusters(const DroppedClusters& dropped) {
  if (dropped.count == 0) return;
  Generic::globalLogger.log(unit().loggerName, Generic::errorNumber(unit(), PENDING_DROPPED.logLine),
                            PENDING_DROPPED.severity,
                            std::to_string(dropped.count) + PENDING_DROPPED.description + "in readout " +
                                std::to_string(dropped.readout) + " (from 0), channel " +
                                std::to_string(dropped.channel) + " (from 0), window end " +
                                std::to_string(dropped.windowEnd),
                            PENDING_DROPPED.action);
}
}  // namespace

void Level1bProduct::deleteState(GenericLevel1bState* state) {
  const bool limb = dynamic_cast<Level1bLimbState*>(state) != nullptr;
  if (!limb && dynamic_cast<Level1bNadirState*>(state) == nullptr) return;
  // The ownership rule: nothing of the product points to the state once it is gone.
  for (std::pair<const std::uint32_t, ChannelCalibrationInfo>& entry : calibrationInfos) {
    if (entry.second.state != state) continue;
    entry.second.state = nullptr;
    entry.second.ownsState = false;
  }
  stateCopies.erase(state);
  if (l1bNadirState == state) l1bNadirState = nullptr;
  if (l1bLimbState == state) l1bLimbState = nullptr;
  const std::vector<std::unique_ptr<GenericLevel1bState>>::iterator owned =
      std::find_if(ownedStateCopies.begin(), ownedStateCopies.end(),
                   [state](const std::unique_ptr<GenericLevel1bState>& copy) { return copy.get() == state; });
  if (owned != ownedStateCopies.end()) {
    ownedStateCopies.erase(owned);
    return;
  }
  delete state;
}

GenericLevel1bState* Level1bProduct::retrievalSourceState(bool nadirKind) const {
  GenericLevel1bState* current = nullptr;
  if (nadirKind) {
    check(l1bNadirState != nullptr, NADIR_SOURCE);
    current = l1bNadirState;
  } else {
    check(l1bLimbState != nullptr, LIMB_SOURCE);
    current = l1bLimbState;
  }
  check(current->stateInfo != nullptr, nadirKind ? NADIR_SOURCE : LIMB_SOURCE);
  return current;
}

std::vector<const InputData::FitWindow*> Level1bProduct::fitWindowsOfKind(int mdsType) const {
  std::vector<const InputData::FitWindow*> windows;
  if (mdsType == NADIR) {
    for (const InputData::NadirWindow& w : nadirWindows) windows.push_back(&w);
  } else if (mdsType == LIMB) {
    for (const InputData::LimbWindow& w : limbWindows) windows.push_back(&w);
  } else {
    check(false, WINDOW_KIND);
  }
  return windows;
}

void Level1bProduct::releaseRetrievalStates(const CalibrationRequests& requests, GenericLevel1bState* current) {
  for (const std::pair<GenericLevel1bState* const, CalibrationRequest>& item : requests) {
    if (item.first != current) deleteState(item.first);
  }
  deleteState(current);
}

void Level1bProduct::fillInputState(const CalibrationRequests& requests, InputData::State* state, int /*unused*/) {
  InputData::NadirState* nadir = dynamic_cast<InputData::NadirState*>(state);
  InputData::LimbState* limb = dynamic_cast<InputData::LimbState*>(state);
  check(nadir != nullptr || limb != nullptr, RETRIEVAL_KIND);
  GenericLevel1bState* current = retrievalSourceState(nadir != nullptr);
  const L1bStateInfo info = *current->stateInfo;
  const std::vector<std::uint16_t> periods = readoutPeriods(info);
  const std::uint16_t it = info.getIntegrationTimes().back();
  const std::uint32_t pmdsPerReadout = checkedPmdsPerReadout(*current, info, it, nadir != nullptr);
  fillStateTimes(*state, info, it);

  const std::uint16_t n = static_cast<std::uint16_t>(current->getNoOfMeasurements());
  const int mdsType = info.getMdsType();
  resetObservations(nadir, limb, mdsType, n);
  const std::vector<const InputData::FitWindow*> windows = fitWindowsOfKind(mdsType);
  const std::vector<std::uint16_t> order = clustersByPeriodAndWavelength(info, periods, currentWavelength);
  const std::vector<Source> sources = orderedSources(requests, current, nadir != nullptr, stateCopies);
  const std::vector<std::uint16_t> clusterWords = clusterFlagWords(info, channelFlagWords);
  resetStateGeolocation(nadir, limb, n, it);
  const Level1bNadirState* nadirSource = nadir != nullptr ? l1bNadirState : nullptr;
  const Level1bLimbState* limbSource = limb != nullptr ? l1bLimbState : nullptr;

  ClusterCopy clusters(ClusterCopyFrame{info, periods, order, clusterWords, clusterMask, currentWavelength,
                                        ppgEtalon.pixelFlags, windows});
  double basetime = info.getStartTime().getMjd();
  std::uint16_t counter = 0;
  std::uint16_t pmdBase = 0;
  for (std::uint16_t r = 0; r < n; ++r) {
    InputData::EarthObservation& obs = state->getObservation(r);
    if (nadir != nullptr) nadir->observations[r].scanPosition = static_cast<std::uint8_t>((it * r) % SCAN_CYCLE + it);
    const double obstime = basetime + it * SECONDS_PER_TICK / SECONDS_PER_DAY;
    obs.time = Generic::DateTime(obstime);
    if (nadir != nullptr) {
      fillNadirGeolocation(nadir->stateGeolocation, r, nadirSource->getMeasurement(r).geolocation, basetime, it,
                           pmdBase);
    } else {
      fillLimbGeolocation(limb->stateGeolocation, r, limbSource->getMeasurement(r).geolocation, basetime);
    }
    copyPmdReadouts(obs, *current, pmdsPerReadout, r);
    counter = static_cast<std::uint16_t>(counter + it);
    clusters.copyReadout(sources, r, counter, obs);
    state->setObservation(r, obs);
    pmdBase = static_cast<std::uint16_t>(pmdBase + 2 * it);
    basetime = obstime;
  }

  if (current->corners != nullptr) {
    if (nadir != nullptr) {
      nadir->stateGeolocation.corners = *current->corners;
    } else {
      limb->stateGeolocation.corners = *current->corners;
    }
  }
  logDroppedClusters(clusters.getDropped());
  releaseRetrievalStates(requests, current);
}

}  // namespace Level1b
