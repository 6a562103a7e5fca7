// Level1bProduct: the pixel-to-pixel gain and etalon corrections, one step with a choice of factor. Texts of
// the unit Level1bProduct.
#include <cmath>
#include <cstdint>
#include <vector>

#include "classes/Level1b/L1Product/GenericLevel1bState.h"
#include "classes/Level1b/L1Product/Level1bProduct.h"
#include "classes/Level1b/L1Product/ReadoutSweep.h"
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
    // The factor divides the signal, and the corrected value s, not the raw one, scales the gain
    // error below. With signal 200, factor 2, relative error 0.03 and a stored error of 4, s is
    // 100, its gain part is 3 and the new error is sqrt(16 + 9) = 5. For etalon the error stays 4,
    // not divided by the factor.
    const double s = signal[p] / factor[p];
    signal[p] = s;
    // Read before buffer[p] is written, since both pointers can name the same array.
    const double err = error[p];
    buffer[p] = isPpg ? std::sqrt(err * err + (s * relativeError) * (s * relativeError)) : err;
  }
}
}  // namespace

// Fills readOut for this counter and walks it once without changing a pixel. The pointers returned
// here are dropped: the calls are made for their range checks, so a failure leaves this readout's
// signal untouched, though earlier readouts are already corrected.
void ppgEtalonRuns(const PpgEtalonPlan& plan, const GenericLevel1bState& state, std::uint16_t index,
                   GenericMeasurement& measurement, std::uint32_t counter, ErrorTarget& target,
                   std::vector<const StepFrame::Cluster*>& readOut) {
  plan.frame.readOutAt(counter, readOut);
  for (const StepFrame::Cluster* cluster : readOut) {
    const std::uint16_t e = plan.frame.errorChannel(cluster->keyChannel);
    measurement.getSignalRun(cluster->signalChannel, cluster->end);
    StepFrame::pixels(plan.factors, cluster->keyChannel, cluster->end);
    StepFrame::pixels(state.getDarkSignalSubtractionError(index), e, cluster->end);
    target.check(*cluster);
  }
}

// Run ppgEtalonRuns on the same readOut first, because the factor, error and buffer pointers are
// taken here without a range check. Signal goes by signalChannel, factors by keyChannel, and both
// error arrays by the channel that errorChannel derives from keyChannel.
void ppgEtalonReadout(const PpgEtalonPlan& plan, GenericMeasurement& measurement,
                      const std::vector<const StepFrame::Cluster*>& readOut,
                      const Generic::ChannelVector<double>& errors, Generic::ChannelVector<double>& errorBuffer) {
  for (const StepFrame::Cluster* cluster : readOut) {
    const std::uint16_t e = plan.frame.errorChannel(cluster->keyChannel);
    double* signal = measurement.getSignalRun(cluster->signalChannel, cluster->end);
    const double* factor = plan.factors[cluster->keyChannel].data();
    const double* error = errors[e].data();
    double* buffer = errorBuffer[e].data();
    ppgEtalonRun(factor, plan.isPpg, plan.relativeError, error, cluster->start, cluster->end, signal, buffer);
  }
}

void Level1bProduct::applyPpgEtalon(GenericLevel1bState& state, bool perChannel, std::uint16_t channel,
                                    unsigned char ppg) {
  // Any nonzero ppg selects the gain; this one flag also picks the calibration bit, factor table,
  // relative error and log text.
  const bool isPpg = ppg != 0;
  const StepFrame frame(*this, state, perChannel, channel, isPpg ? PPG_BIT : ETALON_BIT);
  const std::uint32_t n = frame.getNoOfMeasurements();
  // A product without INSTRUMENT_PARAMS keeps the default relative error 0; nothing is indexed by it.
  const PpgEtalonPlan plan{frame, isPpg ? ppgEtalon.ppgFactor : ppgEtalon.etalonFactor, isPpg,
                           isPpg ? instrumentParam.ppgRelativeError : 0.0};

  ErrorTarget target(frame, state.darkSignalSubtractionError, frame.getErrorChannels(), ErrorTarget::AT_ERROR_CHANNEL,
                     true, !readoutErrorsOnly());
  std::vector<const StepFrame::Cluster*> readOut;
  readOut.reserve(frame.getClusters().size());
  std::uint32_t counter = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    // Advanced before use, so the first readout is looked up at one shortest integration time, not
    // at 0: a shortest time of 4 gives 4, 8, 12.
    counter += frame.getShortestIntegrationTime();
    const std::uint16_t index = static_cast<std::uint16_t>(i);
    GenericMeasurement& measurement = state.getGenericMeasurement(index);
    ppgEtalonRuns(plan, state, index, measurement, counter, target, readOut);
    Generic::ChannelVector<double>& errorBuffer = target.open(i, readOut);
    // In place the buffer is the measurement's own vector, which holds the errors read at each run.
    ppgEtalonReadout(plan, measurement, readOut, state.getDarkSignalSubtractionError(index), errorBuffer);
    // A separate buffer is stored only once all clusters of the readout are done, so each of them
    // reads the earlier errors.
    if (!target.isInPlace()) state.setDarkSignalSubtractionError(index, errorBuffer);
  }
  StepFrame::logEnd(isPpg ? PPG_DONE : ETALON_DONE, perChannel, channel);
}

}  // namespace Level1b
