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
  const std::vector<bool>& excluded = param.excludedPolarisationPoints;
  // The lists indexed by point and channel; the sun reference indices are checked with the spectra.
  if (excluded.size() < POLARISATION_POINTS || param.skipWavelengthInterpolation.size() < Generic::NR_OF_CHANNELS) {
    ProductUnit::raiseNoInstrumentParams();
  }

  // The key-data pixel grid of every selected channel that is interpolated, checked before anything changes.
  const std::vector<double>* keyGrid[Generic::NR_OF_CHANNELS] = {};
  bool selected[Generic::NR_OF_CHANNELS] = {};
  for (std::uint16_t c = 0; c < Generic::NR_OF_CHANNELS; ++c) {
    selected[c] = isSelected(channelMask, c);
    if (!selected[c] || param.skipWavelengthInterpolation[c]) continue;
    keyGrid[c] = &ProductUnit::servingSunSpectrum(*this, c, NO_SUN_SPECTRUM).wavelength[c];
  }
  const SensitivityTables<PolSensParamLimb> tables(groups.getInfo().getMdsType(), polSensNadirGrid, polSensLimb,
                                                   polSensLimbGrid, polSensOccultation, polSensOccultationGrid);

  // Working data of the call, sized once.
  Generic::ChannelVector<double> mu2(Generic::NR_OF_CHANNELS);
  Generic::ChannelVector<double> mu3(Generic::NR_OF_CHANNELS);
  Generic::ChannelVector<double> mu2Pixels(Generic::NR_OF_CHANNELS);
  Generic::ChannelVector<double> mu3Pixels(Generic::NR_OF_CHANNELS);
  Generic::ChannelVector<double> q(Generic::NR_OF_CHANNELS);
  Generic::ChannelVector<double> u(Generic::NR_OF_CHANNELS);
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
  // The key-data grid and the pixel wavelengths stay the same for every group of the state.
  std::vector<Generic::LinearInterpolation<double>::Interval> intervals[Generic::NR_OF_CHANNELS];
  for (std::uint16_t c = 0; c < Generic::NR_OF_CHANNELS; ++c) {
    if (keyGrid[c] != nullptr) intervals[c] = linear.getIntervals(*keyGrid[c], currentWavelength[c]);
  }
  std::vector<ClusterRun> runs;
  runs.reserve(groups.getInfo().getNoOfClusters());
  // The key data of the clusters a pass can calibrate, worked out at the first group of each pass.
  const std::vector<Generic::LinearInterpolation<double>::Interval>* bracketed[Generic::NR_OF_CHANNELS] = {};
  for (std::uint16_t c = 0; c < Generic::NR_OF_CHANNELS; ++c) {
    if (keyGrid[c] != nullptr) bracketed[c] = &intervals[c];
  }
  // The pixel wavelengths' running maxima, for the curves' interval scans; taken when a channel first gets a
  // curve, where the wavelengths were always looked at.
  std::vector<double> wavelengthMaxima[Generic::NR_OF_CHANNELS];
  bool withMaxima[Generic::NR_OF_CHANNELS] = {};
  KeyDataPixels keyPixels;
  std::uint32_t keyPixelsTime = 0x10000;  // no integration time

  groups.forEachGroup([&](const IntegrationTimeGroups::Group& group) {
    if (group.integrationTime != keyPixelsTime) {
      groups.keyDataPixels(group.integrationTime, bracketed, keyPixels);
      keyPixelsTime = group.integrationTime;
    }
    interpolateKeyData(mu2, mu3, group.meanEsm, group.meanAsm, polSensNadir, tables.limbTable, tables.esmGrid,
                       tables.limbGrid, POLARISATION_KEY_DATA, &keyPixels);
    // A group calibrates a few clusters only: the values on the pixel wavelengths are worked out for its runs
    // below, here the tables are checked and the arrays sized as the whole channels would be.
    for (std::uint16_t c = 0; c < Generic::NR_OF_CHANNELS; ++c) {
      if (!selected[c] || keyGrid[c] == nullptr) continue;
      linear.interpolateAt(*keyGrid[c], mu2[c], currentWavelength[c], intervals[c], 0, 0, nullptr);
      mu2Pixels[c].resize(currentWavelength[c].size());
      linear.interpolateAt(*keyGrid[c], mu3[c], currentWavelength[c], intervals[c], 0, 0, nullptr);
      mu3Pixels[c].resize(currentWavelength[c].size());
    }

    // The record of the group's first readout.
    const PolarisationValues& pv =
        state.polarisation.get(static_cast<std::uint16_t>(group.last + 1 - group.size), group.itIndex);
    qList.clear();
    uList.clear();
    collectPoints(pv, excluded, param.polarisationModelSpan, qList, uList);
    padPolarisationPoints(uList, qList);
    splitPoints(qList, qx, qy);
    splitPoints(uList, ux, uy);
    // A channel with entries of several flag words gets its curves once; the others have Q and U of 0.
    bool done[Generic::NR_OF_CHANNELS] = {};
    bool withQ[Generic::NR_OF_CHANNELS] = {};
    bool withU[Generic::NR_OF_CHANNELS] = {};
    bool qFitted = false;
    bool uFitted = false;
    for (const auto& entry : calibrationInfos) {
      const std::uint16_t c = static_cast<std::uint16_t>(entry.second.channelId & 0xFFFF);
      if (!isSelected(channelMask, c) || done[c]) continue;
      done[c] = true;
      if (!qx.empty()) {
        if (!qFitted) qCurve.setTable(qx, qy);
        qFitted = true;
        q[c].resize(currentWavelength[c].size());
        withQ[c] = true;
      }
      if (!ux.empty()) {
        if (!uFitted) uCurve.setTable(ux, uy);
        uFitted = true;
        u[c].resize(currentWavelength[c].size());
        withU[c] = true;
      }
      if ((withQ[c] || withU[c]) && !withMaxima[c]) {
        Generic::AkimaInterpolation<double>::runningMaxima(currentWavelength[c], wavelengthMaxima[c]);
        withMaxima[c] = true;
      }
    }

    // Every run is checked before the first pixel changes, so a failing measurement stays as it was.
    GenericMeasurement& measurement = state.getGenericMeasurement(static_cast<std::uint16_t>(group.last));
    groups.planRuns(*this, group, perChannel, channel, POLARISATION_BIT, measurement, runs);
    for (const ClusterRun& run : runs) {
      StepFrame::pixels(mu2Pixels, run.keyChannel, run.end);
      StepFrame::pixels(mu3Pixels, run.keyChannel, run.end);
      StepFrame::pixels(q, run.keyChannel, run.end);
      StepFrame::pixels(u, run.keyChannel, run.end);
    }
    Generic::AkimaInterpolation<double>::Scan qScan[Generic::NR_OF_CHANNELS];
    Generic::AkimaInterpolation<double>::Scan uScan[Generic::NR_OF_CHANNELS];
    for (const ClusterRun& run : runs) {
      const std::uint16_t c = run.keyChannel;
      const std::vector<double>& wavelength = currentWavelength[c];
      // An unselected channel keeps the zeros its arrays were made with.
      if (selected[c] && keyGrid[c] == nullptr) {
        std::copy(mu2[c].begin() + run.start, mu2[c].begin() + run.end, mu2Pixels[c].begin() + run.start);
        std::copy(mu3[c].begin() + run.start, mu3[c].begin() + run.end, mu3Pixels[c].begin() + run.start);
      } else if (selected[c]) {
        linear.interpolateAt(*keyGrid[c], mu2[c], mu3[c], wavelength, intervals[c], run.start, run.end,
                             mu2Pixels[c].data(), mu3Pixels[c].data());
      }
      if (withQ[c]) {
        qCurve.interpolateRange(qx, wavelength, wavelengthMaxima[c], run.start, run.end, qScan[c], q[c].data());
      } else {
        std::fill(q[c].begin() + run.start, q[c].begin() + run.end, 0.0);
      }
      if (withU[c]) {
        uCurve.interpolateRange(ux, wavelength, wavelengthMaxima[c], run.start, run.end, uScan[c], u[c].data());
      } else {
        std::fill(u[c].begin() + run.start, u[c].begin() + run.end, 0.0);
      }
    }
    for (const ClusterRun& run : runs) {
      double* signal = measurement.getSignalRun(run.signalChannel, run.end);
      const double* mu2Run = mu2Pixels[run.keyChannel].data();
      const double* mu3Run = mu3Pixels[run.keyChannel].data();
      const double* qRun = q[run.keyChannel].data();
      const double* uRun = u[run.keyChannel].data();
      for (std::uint16_t p = run.start; p < run.end; ++p) {
        const double f = 1.0 / (1.0 + mu2Run[p] * qRun[p] + mu3Run[p] * uRun[p]);
        signal[p] = signal[p] * f;
      }
    }
  });
  StepFrame::logEnd(POLARISATION_DONE, perChannel, channel);
}

}  // namespace Level1b
