// Level1bProduct: the pixel-to-pixel gain and etalon corrections, one step with a choice of factor. Texts of
// the unit Level1bProduct.
#include <cmath>
#include <cstdint>
#include <vector>

#include "classes/Level1b/L1Product/GenericLevel1bState.h"
#include "classes/Level1b/L1Product/Level1bProduct.h"
#include "classes/Level1b/L1Product/StepFrame.h"
#include "classes/Level1b/Measurement/GenericMeasurement.h"
#include "utilities/General/Util.h"

namespace Level1b {

namespace {
const char* const PPG_DONE = "PPG applied for ";
const char* const ETALON_DONE = "Etalon applied for ";

// One cluster's readout; written in place, the output is the error it reads.
PELVANE_PIXEL_LOOP
void ppgEtalonRun(const double* __restrict factor, bool isPpg, double relativeError, const double* error,
                  std::uint16_t start, std::uint16_t end, double* __restrict signal, double* buffer) {
  for (std::uint16_t p = start; p < end; ++p) {
    const double s = signal[p] / factor[p];
    signal[p] = s;
    const double err = error[p];
    buffer[p] = isPpg ? std::sqrt(err * err + (s * relativeError) * (s * relativeError)) : err;
  }
}
}  // namespace

void Level1bProduct::applyPpgEtalon(GenericLevel1bState& state, bool perChannel, std::uint16_t channel,
                                    unsigned char ppg) {
  const bool isPpg = ppg != 0;
  const StepFrame frame(*this, state, perChannel, channel, isPpg ? PPG_BIT : ETALON_BIT);
  const std::uint32_t n = frame.getNoOfMeasurements();
  // A product without INSTRUMENT_PARAMS keeps the default relative error 0; nothing is indexed by it.
  const double relativeError = isPpg ? instrumentParam.ppgRelativeError : 0.0;
  const Generic::ChannelVector<double>& factors = isPpg ? ppgEtalon.ppgFactor : ppgEtalon.etalonFactor;

  ErrorTarget target(frame, state.darkSignalSubtractionError, frame.getErrorChannels(), ErrorTarget::AT_ERROR_CHANNEL,
                     true, !readoutErrorsOnly());
  const std::vector<StepFrame::Cluster>& clusters = frame.getClusters();
  std::vector<const StepFrame::Cluster*> readOut;
  readOut.reserve(clusters.size());
  std::uint32_t counter = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    counter += frame.getShortestIntegrationTime();
    const std::uint16_t index = static_cast<std::uint16_t>(i);
    GenericMeasurement& measurement = state.getGenericMeasurement(index);
    readOut.clear();
    for (const StepFrame::Cluster& cluster : clusters) {
      if (counter % cluster.period != 0) continue;
      const std::uint16_t e = frame.errorChannel(cluster.keyChannel);
      measurement.getSignalRun(cluster.signalChannel, cluster.end);
      StepFrame::pixels(factors, cluster.keyChannel, cluster.end);
      StepFrame::pixels(state.getDarkSignalSubtractionError(index), e, cluster.end);
      target.check(cluster);
      readOut.push_back(&cluster);
    }
    Generic::ChannelVector<double>& errorBuffer = target.open(i, readOut);
    // In place the buffer is the measurement's own vector, which holds the errors read at each run.
    const Generic::ChannelVector<double>& errors = state.getDarkSignalSubtractionError(index);
    for (const StepFrame::Cluster* cluster : readOut) {
      const std::uint16_t e = frame.errorChannel(cluster->keyChannel);
      double* signal = measurement.getSignalRun(cluster->signalChannel, cluster->end);
      const double* factor = factors[cluster->keyChannel].data();
      const double* error = errors[e].data();
      double* buffer = errorBuffer[e].data();
      ppgEtalonRun(factor, isPpg, relativeError, error, cluster->start, cluster->end, signal, buffer);
    }
    if (!target.isInPlace()) state.setDarkSignalSubtractionError(index, errorBuffer);
  }
  StepFrame::logEnd(isPpg ? PPG_DONE : ETALON_DONE, perChannel, channel);
}

}  // namespace Level1b
