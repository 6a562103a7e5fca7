// Level1bProduct: the radiometric calibration with its m-factors, and the PMD sun normalisation. Texts of the
// unit Level1bProduct.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "classes/Generic/GenericException.h"
#include "classes/Generic/Interpolation/LinearInterpolation.h"
#include "classes/Generic/Log/Logger.h"
#include "classes/Level1b/L1Product/ClusterConfiguration.h"
#include "classes/Level1b/L1Product/GenericLevel1bState.h"
#include "classes/Level1b/L1Product/IntegrationTimeGroups.h"
#include "classes/Level1b/L1Product/L1bStateInfo.h"
#include "classes/Level1b/L1Product/Level1bProduct.h"
#include "classes/Level1b/L1Product/Level1bProductUnit.h"
#include "classes/Level1b/L1Product/StepFrame.h"
#include "classes/Level1b/Measurement/GenericMeasurement.h"
#include "classes/Level1b/Measurement/PmdValues.h"

namespace Level1b {

namespace {
using Generic::ErrorSite;

// Our own refusals, without a record.
const ErrorSite NO_SUN_SPECTRUM{0, 3420, Generic::SEVERITY_ERROR, ProductUnit::NO_SUN_SPECTRUM,
                                ProductUnit::CHECK_INPUT_FILE};
const ErrorSite NO_SUN_REFERENCE{0, 3520, Generic::SEVERITY_ERROR,
                                 "No sun reference spectrum in the product for the PMD sun normalisation",
                                 ProductUnit::CHECK_INPUT_FILE};
// An m-factor vector shorter than its channels: the bounds test of the m-factor access.
const Generic::AssertSite M_FACTOR_INDEX{3430, "(c + 1) * DETECTOR_PIXELS <= mf.size()"};
const Generic::AssertSite NO_STATE_INFO{3522, "state.stateInfo"};

const char* const RADIOMETRIC_DONE = "Radiometric calibration applied for ";
const char* const PMD_DONE = "Radiometric PMD sun normalise applied for ";
const char* const M_FACTORS_APPLIED = "M-factors applied for ";
const char* const M_FACTOR_STEP = "m_factors";
// The m-factor record is written at this readout of the pass of the shortest integration time only.
constexpr std::uint32_t M_FACTOR_RECORD_READOUT = 3;

// The sun's mean PMD values are per 1/32 s; the PMD readouts integrate 40 of those.
constexpr double PMD_TIME_UNIT = 0.03125;
constexpr double PMD_READOUTS = 40.0;

bool isSelected(const std::vector<bool>& mask, std::uint16_t index) { return index < mask.size() && mask[index]; }

typedef IntegrationTimeGroups::ClusterRun ClusterRun;
}  // namespace

void Level1bProduct::applyRadiometric(GenericLevel1bState& state, bool perChannel, std::uint16_t channel) {
  if (state.getNoOfMeasurements() == 0) {
    StepFrame::logEnd(RADIOMETRIC_DONE, perChannel, channel);
    return;
  }
  const InstrumentParam& param = instrumentParam;
  const IntegrationTimeGroups groups(state, param.esmOffset, param.asmOffset);
  groups.checkReadoutPeriods(*this, perChannel, channel, RADIOMETRIC_BIT);
  // Indexed by channel; the sun reference indices are checked with the spectra.
  if (param.skipWavelengthInterpolation.size() < Generic::NR_OF_CHANNELS) ProductUnit::raiseNoInstrumentParams();
  const int mdsType = groups.getInfo().getMdsType();

  // The channels whose sensitivity goes onto the pixel wavelengths, each with its key-data pixel grid (none:
  // used pixel by pixel), checked before anything changes.
  std::vector<std::uint16_t> pixelChannels;
  const std::vector<double>* keyGrid[Generic::NR_OF_CHANNELS] = {};
  bool listed[Generic::NR_OF_CHANNELS] = {};
  for (const auto& entry : calibrationInfos) {
    const std::uint16_t c = static_cast<std::uint16_t>(entry.second.channelId & 0xFFFF);
    if (!perChannel && !isSelected(channelMask, c)) continue;
    if (c < Generic::NR_OF_CHANNELS && listed[c]) continue;
    const bool skip = c < Generic::NR_OF_CHANNELS && param.skipWavelengthInterpolation[c];
    if (!skip) keyGrid[c] = &ProductUnit::servingSunSpectrum(*this, c, NO_SUN_SPECTRUM).wavelength[c];
    listed[c] = true;
    pixelChannels.push_back(c);
  }

  // M-factors: the request of this state, when the run uses them and the state is not a monitoring one.
  const bool mFactorState = mdsType == NADIR || mdsType == LIMB || mdsType == OCCULTATION;
  const std::vector<double>& mf = mdsType == NADIR ? mFactorsNadir : mFactorsLimb;
  bool divide = false;
  std::uint16_t requestChannel = 0;
  if (useMFactors(false) && mFactorState) {
    const CalibrationRequests requests = getCalibrationRequests(M_FACTOR_STEP);
    const CalibrationRequests::const_iterator request = requests.find(&state);
    divide = request != requests.end() && request->second.requested && !request->second.done;
    if (divide) requestChannel = request->second.channel;
  }

  const SensitivityTables<RadSensParamLimb> tables(mdsType, radSensNadirGrid, radSensLimb, radSensLimbGrid,
                                                   radSensOccultation, radSensOccultationGrid);

  Generic::ChannelVector<double> sensitivity(Generic::NR_OF_CHANNELS);
  Generic::ChannelVector<double> unused(Generic::NR_OF_CHANNELS);
  Generic::ChannelVector<double> pixelSensitivity(Generic::NR_OF_CHANNELS);
  Generic::LinearInterpolation<double> linear;
  // The key-data grid and the pixel wavelengths stay the same for every group of the state.
  std::vector<Generic::LinearInterpolation<double>::Interval> intervals[Generic::NR_OF_CHANNELS];
  for (const std::uint16_t c : pixelChannels) {
    if (keyGrid[c] != nullptr) intervals[c] = linear.getIntervals(*keyGrid[c], currentWavelength[c]);
  }
  std::vector<ClusterRun> runs;
  runs.reserve(groups.getInfo().getNoOfClusters());
  // The key data of the clusters a pass can calibrate, worked out at the first group of each pass; the
  // m-factors divide whole channels.
  const std::vector<Generic::LinearInterpolation<double>::Interval>* bracketed[Generic::NR_OF_CHANNELS] = {};
  for (const std::uint16_t c : pixelChannels) {
    if (c < Generic::NR_OF_CHANNELS && keyGrid[c] != nullptr) bracketed[c] = &intervals[c];
  }
  KeyDataPixels keyPixels;
  std::uint32_t keyPixelsTime = 0x10000;  // no integration time

  groups.forEachGroup([&](const IntegrationTimeGroups::Group& group) {
    if (group.integrationTime != keyPixelsTime) {
      groups.keyDataPixels(group.integrationTime, bracketed, keyPixels);
      keyPixelsTime = group.integrationTime;
    }
    // Recomputed at every group end, so the m-factors divide it once per group.
    interpolateKeyData(sensitivity, unused, group.meanEsm, group.meanAsm, radSensNadir, tables.limbTable,
                       tables.esmGrid, tables.limbGrid, RADIANCE_KEY_DATA, divide ? nullptr : &keyPixels);
    if (divide) {
      const bool withRecord =
          group.last == M_FACTOR_RECORD_READOUT && group.integrationTime == groups.getShortestIntegrationTime();
      for (std::uint16_t c = 0; c < Generic::NR_OF_CHANNELS; ++c) {
        if (perChannel ? c != channel
                       : !testFlagBit(channelFlagWords[c], M_FACTOR_BIT) || !isSelected(channelMask, c)) {
          continue;
        }
        Generic::check((c + 1u) * Generic::DETECTOR_PIXELS <= mf.size(), ProductUnit::UNIT.sourcePath, M_FACTOR_INDEX);
        double* s = StepFrame::pixels(sensitivity, c, Generic::DETECTOR_PIXELS);
        const double* factor = mf.data() + static_cast<std::size_t>(c) * Generic::DETECTOR_PIXELS;
        for (std::uint16_t p = 0; p < Generic::DETECTOR_PIXELS; ++p) s[p] = s[p] / factor[p];
        if (withRecord) {
          const std::string target = perChannel ? "channel " + std::to_string(requestChannel) + "."
                                                : "channel " + std::to_string(c) + " of current state.";
          Generic::globalLogger.logMessage(M_FACTORS_APPLIED + target, Generic::SEVERITY_SUCCESS);
        }
      }
    }
    // The m-factors act on the key-data grid, before the sensitivity goes onto the pixel wavelengths. A group
    // calibrates a few clusters only: the values are worked out for its runs below, here the tables are checked
    // and the arrays sized as the whole channels would be.
    for (const std::uint16_t c : pixelChannels) {
      if (keyGrid[c] == nullptr) continue;
      linear.interpolateAt(*keyGrid[c], sensitivity[c], currentWavelength[c], intervals[c], 0, 0, nullptr);
      pixelSensitivity[c].resize(currentWavelength[c].size());
    }

    // Every run is checked before the first pixel changes, so a failing measurement stays as it was.
    GenericMeasurement& measurement = state.getGenericMeasurement(static_cast<std::uint16_t>(group.last));
    groups.planRuns(*this, group, perChannel, channel, RADIOMETRIC_BIT, measurement, runs);
    for (const ClusterRun& run : runs) StepFrame::pixels(pixelSensitivity, run.keyChannel, run.end);
    // A channel without entries keeps the zeros its array was made with.
    for (const ClusterRun& run : runs) {
      const std::uint16_t c = run.keyChannel;
      if (!listed[c]) continue;
      if (keyGrid[c] == nullptr) {
        std::copy(sensitivity[c].begin() + run.start, sensitivity[c].begin() + run.end,
                  pixelSensitivity[c].begin() + run.start);
      } else {
        linear.interpolateAt(*keyGrid[c], sensitivity[c], currentWavelength[c], intervals[c], run.start, run.end,
                             pixelSensitivity[c].data());
      }
    }
    for (const ClusterRun& run : runs) {
      double* signal = measurement.getSignalRun(run.signalChannel, run.end);
      const double* s = pixelSensitivity[run.keyChannel].data();
      const ClusterConfiguration& cluster = *run.configuration;
      const double exposure = scaleWithExposureTime(cluster.coAdding, cluster.pixelExposureTime, run.keyChannel);
      for (std::uint16_t p = run.start; p < run.end; ++p) signal[p] = (signal[p] / s[p]) / exposure;
    }
  });
  StepFrame::logEnd(RADIOMETRIC_DONE, perChannel, channel);
}

void Level1bProduct::applyRadiometricPmd(GenericLevel1bState& state, bool perChannel, std::uint16_t channel) {
  if (sunReferenceSpectra.empty()) Generic::raiseInvalidL1File(ProductUnit::UNIT, NO_SUN_REFERENCE, "");
  const SunReferenceSpectrum& sun = sunReferenceSpectra[0];
  double mean[NR_OF_PMDS];
  for (std::uint16_t k = 0; k < NR_OF_PMDS; ++k) mean[k] = sun.getMeanPmd(k);
  Generic::check(state.stateInfo != nullptr, ProductUnit::UNIT.sourcePath, NO_STATE_INFO);

  const std::uint16_t readouts = state.stateInfo->getNumPmd();
  PmdValues values;
  for (std::uint16_t j = 0; j < readouts; ++j) {
    values = state.getIntegratedPmd(j);
    for (int k = 0; k < NR_OF_PMDS; ++k)
      values.setValue(k, values.getValue(k) / ((PMD_TIME_UNIT * mean[k]) * PMD_READOUTS));
    state.setIntegratedPmd(j, values);
  }
  StepFrame::logEnd(PMD_DONE, perChannel, channel);
}

}  // namespace Level1b
