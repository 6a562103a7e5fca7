// Level1bProduct: the polarisation correction and its point lists. Texts of the unit Level1bProduct.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <list>
#include <vector>

#include "classes/Generic/GenericException.h"  // severities
#include "classes/Generic/Interpolation/AkimaInterpolation.h"
#include "classes/Generic/Interpolation/LinearInterpolation.h"
#include "classes/Level1b/L1Product/ClusterConfiguration.h"
#include "classes/Level1b/L1Product/GenericLevel1bState.h"
#include "classes/Level1b/L1Product/IntegrationTimeGroups.h"
#include "classes/Level1b/L1Product/L1bStateInfo.h"
#include "classes/Level1b/L1Product/Level1bProduct.h"
#include "classes/Level1b/L1Product/Level1bProductUnit.h"
#include "classes/Level1b/L1Product/StepFrame.h"
#include "classes/Level1b/Measurement/GenericMeasurement.h"

namespace Level1b {

namespace {
using Generic::ErrorSite;
using ProductUnit::record;

const ErrorSite SKIP_MONITORING{3204, 0, Generic::SEVERITY_INFO, "Skipping polarisation correction for MONITORING", ""};
// Our own refusal, without a record.
const ErrorSite NO_SUN_SPECTRUM{0, 3210, Generic::SEVERITY_ERROR, ProductUnit::NO_SUN_SPECTRUM,
                                ProductUnit::CHECK_INPUT_FILE};

const char* const POLARISATION_DONE = "Polarisation applied for ";

// An error of exactly -1 marks a measured point invalid for that quantity.
constexpr double INVALID_POLARISATION_ERROR = -1.0;
// A curve parameter whose value less 0.01 truncates to -99 is missing.
constexpr double INVALID_CURVE_PARAMETER = -99.0;
constexpr double CURVE_PARAMETER_MARGIN = 0.01;
constexpr int POLARISATION_MODEL_POINTS = 30;
constexpr std::uint16_t POLARISATION_POINTS = 12;
// The padding points lie this far beyond each end of a list, in the wavelength unit of the key data.
constexpr double PAD_NEAR = 50.0;
constexpr double PAD_FAR = 100.0;

bool isMissing(double parameter) {
  // Truncated as a double: a huge value has no integer to truncate to.
  return std::trunc(parameter - CURVE_PARAMETER_MARGIN) == INVALID_CURVE_PARAMETER;
}

bool isSelected(const std::vector<bool>& mask, std::uint16_t index) { return index < mask.size() && mask[index]; }

void sortPoints(PolarisationPoints& points) { std::stable_sort(points.begin(), points.end()); }
void sortPoints(std::list<PolarisationPoint>& points) { points.sort(); }

template <typename List>
void padPoints(List& points) {
  if (points.empty()) return;
  const PolarisationPoint first = points.front();
  const PolarisationPoint last = points.back();
  points.insert(points.begin(), PolarisationPoint{first.wavelength - PAD_NEAR, first.value});
  points.insert(points.begin(), PolarisationPoint{first.wavelength - PAD_FAR, first.value});
  points.push_back(PolarisationPoint{last.wavelength + PAD_NEAR, last.value});
  points.push_back(PolarisationPoint{last.wavelength + PAD_FAR, last.value});
}

template <typename List>
void sortAndPad(List& uList, List& qList) {
  sortPoints(qList);
  sortPoints(uList);
  padPoints(qList);
  padPoints(uList);
}

// A list of at most two points gets, for each cluster whose wavelength range holds one of its points (the
// first in list order), that point's value at the cluster's two edge wavelengths.
template <typename List>
void addEdgePoints(const std::vector<double>& lo, const std::vector<double>& hi, List& points) {
  if (points.size() > 2) return;
  const List before = points;
  for (std::size_t j = 0; j < lo.size(); ++j) {
    for (const PolarisationPoint& point : before) {
      if (lo[j] <= point.wavelength && point.wavelength <= hi[j]) {
        points.push_back(PolarisationPoint{lo[j], point.value});
        points.push_back(PolarisationPoint{hi[j], point.value});
        break;
      }
    }
  }
}

template <typename List>
void addClusterEdges(const Generic::ChannelVector<double>& wavelengths, List& first, List& second,
                     const GenericLevel1bState& state) {
  if (first.size() > 2 && second.size() > 2) return;
  const L1bStateInfo& info = StepFrame::checkState(state);
  const std::uint16_t noOfClusters = info.getNoOfClusters();
  std::vector<double> lo(noOfClusters);
  std::vector<double> hi(noOfClusters);
  for (std::uint16_t j = 0; j < noOfClusters; ++j) {
    const ClusterConfiguration& cluster = info.getClusterConfiguration(j);
    const std::uint16_t c = static_cast<std::uint16_t>(cluster.channel - 1);
    // The pixel just after the cluster, or the channel's last one for a cluster that ends with it.
    std::uint16_t after = static_cast<std::uint16_t>(cluster.startPixel + cluster.length);
    if (after == Generic::DETECTOR_PIXELS) after = Generic::DETECTOR_PIXELS - 1;
    lo[j] = wavelengths(c, cluster.startPixel);
    hi[j] = wavelengths(c, after);
  }
  addEdgePoints(lo, hi, second);
  addEdgePoints(lo, hi, first);
}

// The measured points of a record that are neither excluded nor invalid, then the model curve where its
// three parameters are present and q[0] is not 0.
void collectPoints(const PolarisationValues& pv, const std::vector<bool>& excluded, double span,
                   PolarisationPoints& qList, PolarisationPoints& uList) {
  for (std::uint16_t r = 0; r < POLARISATION_POINTS; ++r) {
    if (excluded[r]) continue;
    if (pv.qError[r] != INVALID_POLARISATION_ERROR) qList.push_back(PolarisationPoint{pv.wavelength[r], pv.q[r]});
    if (pv.uError[r] != INVALID_POLARISATION_ERROR) uList.push_back(PolarisationPoint{pv.wavelength[r], pv.u[r]});
  }
  const double p0 = pv.curveParameters[0];
  const double p1 = pv.curveParameters[1];
  const double p2 = pv.curveParameters[2];
  // The model starts at point 0 even when point 0 is excluded or invalid; a NaN q[0] counts as not 0.
  if (isMissing(p0) || isMissing(p1) || isMissing(p2) || !(pv.q[0] != 0.0)) return;
  const double origin = pv.wavelength[0];
  const double step = span / POLARISATION_MODEL_POINTS;
  const double ratio = pv.u[0] / pv.q[0];
  double x = step + origin;
  for (int k = 0; k < POLARISATION_MODEL_POINTS; ++k) {
    const double e = std::exp(-(x - origin) * p1);
    const double y = e * p2 / ((e + 1) * (e + 1)) + p0;
    qList.push_back(PolarisationPoint{x, y});
    uList.push_back(PolarisationPoint{x, ratio * y});
    x += step;
  }
}

void splitPoints(const PolarisationPoints& points, std::vector<double>& x, std::vector<double>& y) {
  x.clear();
  y.clear();
  for (const PolarisationPoint& point : points) {
    x.push_back(point.wavelength);
    y.push_back(point.value);
  }
}

typedef IntegrationTimeGroups::ClusterRun ClusterRun;
typedef Generic::LinearInterpolation<double>::Interval Interval;

// One polarisation call as its group body sees it: what the call fixed, and the working data sized once for
// all its groups.
struct PolarisationCall {
  PolarisationCall(Level1bProduct& _product, GenericLevel1bState& _state, const IntegrationTimeGroups& _groups,
                   const SensitivityTables<PolSensParamLimb>& _tables, bool _perChannel, std::uint16_t _channel)
      : product(_product),
        state(_state),
        groups(_groups),
        tables(_tables),
        perChannel(_perChannel),
        channel(_channel),
        mu2(Generic::NR_OF_CHANNELS),
        mu3(Generic::NR_OF_CHANNELS),
        mu2Pixels(Generic::NR_OF_CHANNELS),
        mu3Pixels(Generic::NR_OF_CHANNELS),
        q(Generic::NR_OF_CHANNELS),
        u(Generic::NR_OF_CHANNELS) {}

  Level1bProduct& product;
  GenericLevel1bState& state;
  const IntegrationTimeGroups& groups;
  const SensitivityTables<PolSensParamLimb>& tables;
  const bool perChannel;
  const std::uint16_t channel;
  // The key-data pixel grid of every selected channel that is interpolated.
  const std::vector<double>* keyGrid[Generic::NR_OF_CHANNELS] = {};
  bool selected[Generic::NR_OF_CHANNELS] = {};
  // The key-data grid and the pixel wavelengths stay the same for every group of the state.
  std::vector<Interval> intervals[Generic::NR_OF_CHANNELS];
  // The key data of the clusters a pass can calibrate, worked out at the first group of each pass.
  const std::vector<Interval>* bracketed[Generic::NR_OF_CHANNELS] = {};
  KeyDataPixels keyPixels;
  std::uint32_t keyPixelsTime = 0x10000;  // no integration time

  Generic::ChannelVector<double> mu2;
  Generic::ChannelVector<double> mu3;
  Generic::ChannelVector<double> mu2Pixels;
  Generic::ChannelVector<double> mu3Pixels;
  Generic::ChannelVector<double> q;
  Generic::ChannelVector<double> u;
  PolarisationPoints qList;
  PolarisationPoints uList;
  std::vector<double> qx;
  std::vector<double> qy;
  std::vector<double> ux;
  std::vector<double> uy;
  Generic::LinearInterpolation<double> linear;
  // One fit of each curve per group serves every channel.
  Generic::AkimaInterpolation<double> qCurve;
  Generic::AkimaInterpolation<double> uCurve;
  std::vector<ClusterRun> runs;
  // The pixel wavelengths' running maxima, for the curves' interval scans; taken when a channel first gets a
  // curve, where the wavelengths were always looked at.
  std::vector<double> wavelengthMaxima[Generic::NR_OF_CHANNELS];
  bool withMaxima[Generic::NR_OF_CHANNELS] = {};
};

// The channels that have a Q or a U curve in a group.
struct GroupCurves {
  bool withQ[Generic::NR_OF_CHANNELS] = {};
  bool withU[Generic::NR_OF_CHANNELS] = {};
};

// mu2 and mu3 at the group's mean mirror angles.
void interpolateGroupKeyData(PolarisationCall& call, const IntegrationTimeGroups::Group& group) {
  const Generic::ChannelVector<double>& wavelengths = call.product.currentWavelength;
  if (group.integrationTime != call.keyPixelsTime) {
    call.groups.keyDataPixels(group.integrationTime, call.bracketed, call.keyPixels);
    call.keyPixelsTime = group.integrationTime;
  }
  call.product.interpolateKeyData(call.mu2, call.mu3, group.meanEsm, group.meanAsm, call.product.polSensNadir,
                                  call.tables.limbTable, call.tables.esmGrid, call.tables.limbGrid,
                                  POLARISATION_KEY_DATA, &call.keyPixels);
  // A group calibrates a few clusters only: the values on the pixel wavelengths are worked out for its runs
  // later, here the tables are checked and the arrays sized as the whole channels would be.
  for (std::uint16_t c = 0; c < Generic::NR_OF_CHANNELS; ++c) {
    if (!call.selected[c] || call.keyGrid[c] == nullptr) continue;
    call.linear.interpolateAt(*call.keyGrid[c], call.mu2[c], wavelengths[c], call.intervals[c], 0, 0, nullptr);
    call.mu2Pixels[c].resize(wavelengths[c].size());
    call.linear.interpolateAt(*call.keyGrid[c], call.mu3[c], wavelengths[c], call.intervals[c], 0, 0, nullptr);
    call.mu3Pixels[c].resize(wavelengths[c].size());
  }
}

// The Q and U curves of the record of the group's first readout, fitted for the selected channels.
GroupCurves fitGroupCurves(PolarisationCall& call, const IntegrationTimeGroups::Group& group) {
  const Generic::ChannelVector<double>& wavelengths = call.product.currentWavelength;
  const InstrumentParam& param = call.product.instrumentParam;
  const PolarisationValues& pv =
      call.state.polarisation.get(static_cast<std::uint16_t>(group.last + 1 - group.size), group.itIndex);
  call.qList.clear();
  call.uList.clear();
  collectPoints(pv, param.excludedPolarisationPoints, param.polarisationModelSpan, call.qList, call.uList);
  padPolarisationPoints(call.uList, call.qList);
  splitPoints(call.qList, call.qx, call.qy);
  splitPoints(call.uList, call.ux, call.uy);
  // A channel with entries of several flag words gets its curves once; the others have Q and U of 0.
  GroupCurves curves;
  bool done[Generic::NR_OF_CHANNELS] = {};
  bool qFitted = false;
  bool uFitted = false;
  for (const auto& entry : call.product.calibrationInfos) {
    const std::uint16_t c = static_cast<std::uint16_t>(entry.second.channelId & 0xFFFF);
    if (!isSelected(call.product.channelMask, c) || done[c]) continue;
    done[c] = true;
    if (!call.qx.empty()) {
      if (!qFitted) call.qCurve.setTable(call.qx, call.qy);
      qFitted = true;
      call.q[c].resize(wavelengths[c].size());
      curves.withQ[c] = true;
    }
    if (!call.ux.empty()) {
      if (!uFitted) call.uCurve.setTable(call.ux, call.uy);
      uFitted = true;
      call.u[c].resize(wavelengths[c].size());
      curves.withU[c] = true;
    }
    if ((curves.withQ[c] || curves.withU[c]) && !call.withMaxima[c]) {
      Generic::AkimaInterpolation<double>::runningMaxima(wavelengths[c], call.wavelengthMaxima[c]);
      call.withMaxima[c] = true;
    }
  }
  return curves;
}

// mu2, mu3, Q and U on the pixels of the group's runs, each array checked for every run first.
void interpolateRuns(PolarisationCall& call, const GroupCurves& curves) {
  for (const ClusterRun& run : call.runs) {
    StepFrame::pixels(call.mu2Pixels, run.keyChannel, run.end);
    StepFrame::pixels(call.mu3Pixels, run.keyChannel, run.end);
    StepFrame::pixels(call.q, run.keyChannel, run.end);
    StepFrame::pixels(call.u, run.keyChannel, run.end);
  }
  Generic::AkimaInterpolation<double>::Scan qScan[Generic::NR_OF_CHANNELS];
  Generic::AkimaInterpolation<double>::Scan uScan[Generic::NR_OF_CHANNELS];
  for (const ClusterRun& run : call.runs) {
    const std::uint16_t c = run.keyChannel;
    const std::vector<double>& wavelength = call.product.currentWavelength[c];
    // An unselected channel keeps the zeros its arrays were made with.
    if (call.selected[c] && call.keyGrid[c] == nullptr) {
      std::copy(call.mu2[c].begin() + run.start, call.mu2[c].begin() + run.end, call.mu2Pixels[c].begin() + run.start);
      std::copy(call.mu3[c].begin() + run.start, call.mu3[c].begin() + run.end, call.mu3Pixels[c].begin() + run.start);
    } else if (call.selected[c]) {
      call.linear.interpolateAt(*call.keyGrid[c], call.mu2[c], call.mu3[c], wavelength, call.intervals[c], run.start,
                                run.end, call.mu2Pixels[c].data(), call.mu3Pixels[c].data());
    }
    if (curves.withQ[c]) {
      call.qCurve.interpolateRange(call.qx, wavelength, call.wavelengthMaxima[c], run.start, run.end, qScan[c],
                                   call.q[c].data());
    } else {
      std::fill(call.q[c].begin() + run.start, call.q[c].begin() + run.end, 0.0);
    }
    if (curves.withU[c]) {
      call.uCurve.interpolateRange(call.ux, wavelength, call.wavelengthMaxima[c], run.start, run.end, uScan[c],
                                   call.u[c].data());
    } else {
      std::fill(call.u[c].begin() + run.start, call.u[c].begin() + run.end, 0.0);
    }
  }
}

// The group body: the measurement that closes the group divided by 1 + mu2 Q + mu3 U on every run it
// calibrates.
void polariseGroup(PolarisationCall& call, const IntegrationTimeGroups::Group& group) {
  interpolateGroupKeyData(call, group);
  const GroupCurves curves = fitGroupCurves(call, group);
  // Every run is checked before the first pixel changes, so a failing measurement stays as it was.
  GenericMeasurement& measurement = call.state.getGenericMeasurement(static_cast<std::uint16_t>(group.last));
  call.groups.planRuns(call.product, group, call.perChannel, call.channel, Level1bProduct::POLARISATION_BIT,
                       measurement, call.runs);
  interpolateRuns(call, curves);
  for (const ClusterRun& run : call.runs) {
    double* signal = measurement.getSignalRun(run.signalChannel, run.end);
    const double* mu2Run = call.mu2Pixels[run.keyChannel].data();
    const double* mu3Run = call.mu3Pixels[run.keyChannel].data();
    const double* qRun = call.q[run.keyChannel].data();
    const double* uRun = call.u[run.keyChannel].data();
    for (std::uint16_t p = run.start; p < run.end; ++p) {
      const double f = 1.0 / (1.0 + mu2Run[p] * qRun[p] + mu3Run[p] * uRun[p]);
      signal[p] = signal[p] * f;
    }
  }
}
}  // namespace

void padPolarisationPoints(PolarisationPoints& uList, PolarisationPoints& qList) { sortAndPad(uList, qList); }

void padPolarisationPoints(std::list<PolarisationPoint>& uList, std::list<PolarisationPoint>& qList) {
  sortAndPad(uList, qList);
}

void Level1bProduct::addClusterEdgePoints(PolarisationPoints& first, PolarisationPoints& second,
                                          const GenericLevel1bState& state, int /*unused*/) const {
  addClusterEdges(currentWavelength, first, second, state);
}

void Level1bProduct::addClusterEdgePoints(std::list<PolarisationPoint>& first, std::list<PolarisationPoint>& second,
                                          const GenericLevel1bState& state, int /*unused*/) const {
  addClusterEdges(currentWavelength, first, second, state);
}

void Level1bProduct::applyPolarisation(GenericLevel1bState& state, bool perChannel, std::uint16_t channel) {
  if (state.stateInfo != nullptr && state.stateInfo->getMdsType() == MONITORING) {
    record(SKIP_MONITORING, SKIP_MONITORING.description);
    return;
  }
  if (state.getNoOfMeasurements() == 0) {
    StepFrame::logEnd(POLARISATION_DONE, perChannel, channel);
    return;
  }
  const InstrumentParam& param = instrumentParam;
  const IntegrationTimeGroups groups(state, param.esmOffset, param.asmOffset);
  groups.checkReadoutPeriods(*this, perChannel, channel, POLARISATION_BIT);
  // The lists indexed by point and channel; the sun reference indices are checked with the spectra.
  if (param.excludedPolarisationPoints.size() < POLARISATION_POINTS ||
      param.skipWavelengthInterpolation.size() < Generic::NR_OF_CHANNELS) {
    ProductUnit::raiseNoInstrumentParams();
  }
  const SensitivityTables<PolSensParamLimb> tables(groups.getInfo().getMdsType(), polSensNadirGrid, polSensLimb,
                                                   polSensLimbGrid, polSensOccultation, polSensOccultationGrid);
  PolarisationCall call(*this, state, groups, tables, perChannel, channel);
  // The key-data pixel grid of every selected channel that is interpolated, checked before anything changes.
  for (std::uint16_t c = 0; c < Generic::NR_OF_CHANNELS; ++c) {
    call.selected[c] = isSelected(channelMask, c);
    if (!call.selected[c] || param.skipWavelengthInterpolation[c]) continue;
    call.keyGrid[c] = &ProductUnit::servingSunSpectrum(*this, c, NO_SUN_SPECTRUM).wavelength[c];
  }
  for (std::uint16_t c = 0; c < Generic::NR_OF_CHANNELS; ++c) {
    if (call.keyGrid[c] == nullptr) continue;
    call.intervals[c] = call.linear.getIntervals(*call.keyGrid[c], currentWavelength[c]);
  }
  call.runs.reserve(groups.getInfo().getNoOfClusters());
  for (std::uint16_t c = 0; c < Generic::NR_OF_CHANNELS; ++c) {
    if (call.keyGrid[c] != nullptr) call.bracketed[c] = &call.intervals[c];
  }

  groups.forEachGroup([&call](const IntegrationTimeGroups::Group& group) { polariseGroup(call, group); });
  StepFrame::logEnd(POLARISATION_DONE, perChannel, channel);
}

}  // namespace Level1b
