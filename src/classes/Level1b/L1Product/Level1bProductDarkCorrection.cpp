// Level1bProduct: the detector corrections at the head of the calibration chain, memory effect and leakage
// current with the limb dark. Texts of the unit Level1bProduct.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <locale>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "classes/Generic/GenericException.h"
#include "classes/Generic/Log/Logger.h"
#include "classes/Level1b/L1Product/GenericLevel1bState.h"
#include "classes/Level1b/L1Product/L1bStateInfo.h"
#include "classes/Level1b/L1Product/Level1bProduct.h"
#include "classes/Level1b/L1Product/Level1bProductUnit.h"
#include "classes/Level1b/L1Product/ReadoutSweep.h"
#include "classes/Level1b/L1Product/StepFrame.h"
#include "classes/Level1b/Measurement/GenericMeasurement.h"
#include "utilities/General/Util.h"

namespace Level1b {

namespace {
using Generic::ErrorSite;
using Generic::SEVERITY_INFO;
using Generic::SEVERITY_WARNING;
using ProductUnit::record;

const ErrorSite NEW_MEMORY_EFFECT{2790, 0, SEVERITY_INFO,
                                  "Software version 6+ or Init version 4+ detected, applying new memory-effect", ""};
const ErrorSite OLD_MEMORY_EFFECT{2800, 0, SEVERITY_INFO, "Init version < 4 detected, applying old memory-effect", ""};
// "Equal orbit phases <lo> found for regions <R1> and <R2>"
const ErrorSite EQUAL_ORBIT_PHASES{1925, 0, SEVERITY_WARNING, "Equal orbit phases ", ""};
// Our own: a product without variable leakage records is calibrated without variable and stray leakage.
const ErrorSite NO_VARIABLE_LEAKAGE{1905, 0, SEVERITY_WARNING,
                                    "No LEAKAGE_VARIABLE records: no variable or stray leakage applied",
                                    "Check input file."};

const char* const MEMORY_EFFECT_DONE = "Memory effect applied for ";
const char* const LEAKAGE_DONE = "Leakage applied for ";

// Memory-effect tables by key-data channel: the signal loses (memory-effect byte - offset) x gain x co-adding.
struct MemoryEffectTable {
  double gain[Generic::NR_OF_CHANNELS];
  double offset[Generic::NR_OF_CHANNELS];
};
const MemoryEffectTable NEW_TABLE{{1.25, 1.25, 1.25, 1.25, 1.25, 1.25, 1.5, 1.25},
                                  {-37, -37, -37, -37, -37, -102, 126, 126}};
// Gain 0 leaves channels 6 to 8 as they are; they are rewritten all the same, as they always were.
const MemoryEffectTable OLD_TABLE{{2, 2, 2, 2, 2, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}};
constexpr std::int32_t NEW_TABLE_INIT_VERSION = 399;  // INIT_VERSION above it
constexpr float NEW_TABLE_SOFTWARE_VERSION = 6.0f;
constexpr std::uint16_t LIMITED_CHANNELS = 5;  // channels 1 to 5 with the limit byte set

// Leakage modes of INSTRUMENT_PARAMS, four bytes each, trailing blank included.
const char* const MODE_ALL = "ALL ";
const char* const MODE_LIMB = "LIMB";
constexpr std::uint16_t LIMB_CATEGORY = 2;
constexpr std::uint16_t FIRST_VARIABLE_CHANNEL = 5;  // key-data channel of channel 6
constexpr std::size_t VARIABLE_CHANNELS = 3;         // channels 6 to 8
// Limb dark: a window of 24/16 s = 1.5 s of readouts; thresholds 500 counts above the second darkest value.
constexpr std::uint16_t LIMB_DARK_WINDOW = 24;
constexpr double LIMB_DARK_MARGIN = 500.0;
constexpr double MINIMUM_VARIANCE = 1e-20;

// The software version of the main product header: from its first digit to the first white space after it.
bool softwareVersion(const std::string& text, float& version) {
  std::size_t start = 0;
  while (start < text.size() && !std::isdigit(static_cast<unsigned char>(text[start]))) ++start;
  if (start == text.size()) return false;
  std::size_t end = start;
  while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
  if (end == text.size()) return false;
  const double value = std::atof(text.substr(start, end - start).c_str());
  // Beyond the float range the conversion is undefined; such a version is simply very large.
  version = value >= Generic::FLOAT_OVERFLOW ? std::numeric_limits<float>::infinity() : static_cast<float>(value);
  return true;
}

// The variable leakage records around a state's orbit phase: X = X[record1] + (X[record2] - X[record1]) x w.
struct PhaseBracket {
  std::uint16_t record1;
  std::uint16_t record2;
  double weight;
};

// Each record holds at the centre of its region, from its phase to the next record's (the last one's up to
// 1), on an axis that wraps at 1. Rows 0 and N + 1 repeat the last and first regions one orbit away.
PhaseBracket bracketOrbitPhase(const std::vector<LeakageVariable>& records, double phase) {
  const std::size_t n = records.size();
  std::vector<double> bound(n + 2);
  std::vector<std::uint16_t> region(n + 2);
  for (std::size_t k = 1; k < n; ++k) {
    bound[k] = (records[k - 1].orbitPhase + records[k].orbitPhase) / 2;
    region[k] = static_cast<std::uint16_t>(k - 1);
  }
  bound[n] = (records[n - 1].orbitPhase + 1) / 2;
  region[n] = static_cast<std::uint16_t>(n - 1);
  bound[0] = bound[n] - 1;
  region[0] = static_cast<std::uint16_t>(n - 1);
  bound[n + 1] = bound[1] + 1;
  region[n + 1] = 0;

  std::size_t idx = 0;
  for (std::size_t i = 0; i < n + 2; ++i) {
    if (phase >= bound[i]) idx = i;
  }
  // At or beyond the last bound the phase is taken as the last bound: row N + 1 has no upper neighbour.
  const bool clamped = idx == n + 1;
  if (clamped) idx = n;
  const double lo = bound[idx];
  double hi = bound[idx + 1];
  PhaseBracket bracket{region[idx], region[idx + 1], 1.0};
  if (lo == hi) {
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << EQUAL_ORBIT_PHASES.description << lo << " found for regions " << bracket.record1 << " and "
         << bracket.record2;
    record(EQUAL_ORBIT_PHASES, text.str());
    hi = lo + 0.001;
  }
  if (!clamped) bracket.weight = (phase - lo) / (hi - lo);
  return bracket;
}

// One key-data array of the two bracketing records, at one channel.
struct BracketedArray {
  const double* first;
  const double* second;
  double interpolated(std::uint16_t p, double w) const { return first[p] + (second[p] - first[p]) * w; }
};

BracketedArray bracketed(const Generic::ChannelVector<double>& first, const Generic::ChannelVector<double>& second,
                         std::uint16_t c) {
  return BracketedArray{StepFrame::pixels(first, c, Generic::DETECTOR_PIXELS),
                        StepFrame::pixels(second, c, Generic::DETECTOR_PIXELS)};
}
}  // namespace

namespace {
PELVANE_PIXEL_LOOP
void memoryEffectRun(const signed char* __restrict memory, double gain, double offset, double coAdding,
                     std::uint16_t start, std::uint16_t end, double* __restrict signal) {
  for (std::uint16_t p = start; p < end; ++p) signal[p] = signal[p] - (memory[p] - offset) * gain * coAdding;
}

// The table for the product's versions, after the record that names it.
const MemoryEffectTable& memoryEffectTable(const Level1bProduct& product) {
  const Generic::Level1bSPH& sph = product.productInformation.sph;
  float version = 0.0f;
  const bool hasVersion = softwareVersion(product.productInformation.mph.softwareVersion, version);
  // INIT_VERSION is taken as the number it holds, also when its text did not parse cleanly.
  const bool newTable =
      sph.initVersion > NEW_TABLE_INIT_VERSION || (hasVersion && version >= NEW_TABLE_SOFTWARE_VERSION);
  const ErrorSite& choice = newTable ? NEW_MEMORY_EFFECT : OLD_MEMORY_EFFECT;
  record(choice, choice.description);
  return newTable ? NEW_TABLE : OLD_TABLE;
}

// The runs the step calibrates in a measurement with this readout counter, after their checks.
void memoryEffectRuns(GenericMeasurement& measurement, std::uint32_t counter, const StepFrame& frame,
                      std::uint16_t channelLimit, std::vector<const StepFrame::Cluster*>& readOut) {
  frame.readOutAt(counter, readOut,
                  [channelLimit](const StepFrame::Cluster& cluster) { return cluster.keyChannel < channelLimit; });
  for (const StepFrame::Cluster* cluster : readOut) {
    measurement.getSignalRun(cluster->signalChannel, cluster->end);
    measurement.getMemoryEffectRun(cluster->signalChannel, cluster->end);
  }
}

void memoryEffectReadout(GenericMeasurement& measurement, const MemoryEffectTable& table,
                         const std::vector<const StepFrame::Cluster*>& readOut) {
  for (const StepFrame::Cluster* cluster : readOut) {
    double* signal = measurement.getSignalRun(cluster->signalChannel, cluster->end);
    const signed char* memory = measurement.getMemoryEffectRun(cluster->signalChannel, cluster->end);
    memoryEffectRun(memory, table.gain[cluster->keyChannel], table.offset[cluster->keyChannel],
                    cluster->configuration->coAdding, cluster->start, cluster->end, signal);
  }
}

// The step after its record and frame: measurement by measurement, every run checked before the first pixel
// changes, so a failing measurement stays as it was; then the end record.
void memoryEffectSweep(const Level1bProduct& product, GenericLevel1bState& state, const StepFrame& frame,
                       const MemoryEffectTable& table, std::uint16_t channelLimit, bool perChannel,
                       std::uint16_t channel) {
  std::vector<const StepFrame::Cluster*> readOut;
  readOut.reserve(frame.getClusters().size());
  std::uint32_t counter = 0;
  for (std::uint32_t i = 0; i < frame.getNoOfMeasurements(); ++i) {
    counter += frame.getShortestIntegrationTime();
    GenericMeasurement& measurement = state.getGenericMeasurement(static_cast<std::uint16_t>(i));
    memoryEffectRuns(measurement, counter, frame, channelLimit, readOut);
    if (!product.pixelsUnused()) memoryEffectReadout(measurement, table, readOut);
  }
  StepFrame::logEnd(MEMORY_EFFECT_DONE, perChannel, channel);
}
}  // namespace

void Level1bProduct::applyMemoryEffect(GenericLevel1bState& state, bool perChannel, std::uint16_t channel,
                                       unsigned char limit) {
  const MemoryEffectTable& table = memoryEffectTable(*this);
  const StepFrame frame(*this, state, perChannel, channel, MEMORY_EFFECT_BIT);
  const std::uint16_t channelLimit = limit != 0 ? LIMITED_CHANNELS : Generic::NR_OF_CHANNELS;
  memoryEffectSweep(*this, state, frame, table, channelLimit, perChannel, channel);
}

namespace {
// The dark signal of one call: the model from the leakage key data and, for limb states, the limb dark.
struct LeakageModel {
  bool variableChannel[Generic::NR_OF_CHANNELS] = {};
  bool strayChannel[Generic::NR_OF_CHANNELS] = {};
  PhaseBracket bracket{0, 0, 0.0};
  // Per key-data channel and pixel, from the clusters of the state; 0 where no cluster lies.
  Generic::ChannelVector<double> coAdding{Generic::NR_OF_CHANNELS};
  Generic::ChannelVector<double> exposure{Generic::NR_OF_CHANNELS};
  Generic::ChannelVector<double> effectiveExposure{Generic::NR_OF_CHANNELS};
  Generic::ChannelVector<double> dark{Generic::NR_OF_CHANNELS};
};

bool isSelected(const std::vector<bool>& mask, std::uint16_t index) { return index < mask.size() && mask[index]; }

// The channel choice of the frame outside the frame's plan: the channel argument in per-channel mode (signal
// channel 0), else the leakage bit of the channel's flag word (signal channel c).
bool leakageChooses(std::map<std::uint16_t, std::uint16_t>& flagWords, bool perChannel, std::uint16_t channel,
                    std::uint16_t c) {
  if (perChannel) return c == channel;
  return Level1bProduct::testFlagBit(flagWords[c], Level1bProduct::LEAKAGE_BIT);
}

// The limb dark: per pixel, the mean of the window's readouts no more than 500 counts above the second
// darkest of them. The window is the last 1.5 s of readouts; pixels flagged in PPG_ETALON, pixels never
// averaged and an empty window take the model dark.
void estimateLimbDark(Level1bProduct& product, GenericLevel1bState& state, const StepFrame& frame, bool perChannel,
                      std::uint16_t channel, const Generic::ChannelVector<double>& modelDark,
                      Generic::ChannelVector<double>& limbDark) {
  const std::uint16_t pixelsAll = Generic::DETECTOR_PIXELS;
  const L1bStateInfo& info = frame.getInfo();
  const std::uint16_t noOfClusters = info.getNoOfClusters();
  const std::uint32_t n = frame.getNoOfMeasurements();
  const std::uint32_t minIT = frame.getShortestIntegrationTime();
  // A shortest integration time of 0 gives an empty window rather than a division by zero.
  const std::uint32_t window = minIT == 0 ? 0 : LIMB_DARK_WINDOW / minIT;
  Generic::ChannelVector<double> sum(Generic::NR_OF_CHANNELS);
  Generic::ChannelVector<unsigned char> count(Generic::NR_OF_CHANNELS);

  if (window > 0 && n >= window) {
    const std::uint32_t first = n - window;
    // Every window readout adds at most one value to a pixel: values and readouts of pixel p are the slots
    // p x window onwards, sizes[c][p] of them in use.
    bool hasRecords[Generic::NR_OF_CHANNELS] = {};
    std::vector<std::vector<double>> values(Generic::NR_OF_CHANNELS);
    std::vector<std::vector<std::uint32_t>> readouts(Generic::NR_OF_CHANNELS);
    std::vector<std::vector<std::uint16_t>> sizes(Generic::NR_OF_CHANNELS);
    Generic::ChannelVector<double> threshold(Generic::NR_OF_CHANNELS);
    for (std::uint16_t c = 0; c < Generic::NR_OF_CHANNELS; ++c) {
      hasRecords[c] = perChannel || isSelected(product.channelMask, c);
      if (!hasRecords[c]) continue;
      values[c].resize(static_cast<std::size_t>(pixelsAll) * window);
      readouts[c].resize(static_cast<std::size_t>(pixelsAll) * window);
      sizes[c].assign(pixelsAll, 0);
    }

    std::vector<unsigned char> marks(static_cast<std::size_t>(Generic::NR_OF_CHANNELS) * pixelsAll);
    for (std::uint32_t i = first; i < n; ++i) {
      const std::uint32_t counter = (i + 1) * minIT;
      std::fill(marks.begin(), marks.end(), 0);
      GenericMeasurement& measurement = state.getGenericMeasurement(static_cast<std::uint16_t>(i));
      for (std::uint16_t j = 0; j < noOfClusters; ++j) {
        const ClusterConfiguration& cluster = info.getClusterConfiguration(j);
        if (!cluster.isReadOutAt(counter) || !isSelected(product.clusterMask, j)) continue;
        const std::uint16_t c = static_cast<std::uint16_t>(cluster.channel - 1);
        const std::uint16_t end = static_cast<std::uint16_t>(cluster.startPixel + cluster.length);
        const unsigned char* flags = StepFrame::pixels(product.ppgEtalon.pixelFlags, c, end);
        unsigned char* mark = marks.data() + static_cast<std::size_t>(c) * pixelsAll;
        for (std::uint16_t p = cluster.startPixel; p < end; ++p) {
          if (flags[p] == 0) mark[p] = 1;
        }
      }
      for (std::uint16_t a = 0; a < Generic::NR_OF_CHANNELS; ++a) {
        std::uint16_t readIndex = a;
        if (perChannel) {
          if (a != channel) continue;
          readIndex = 0;
        } else if (!Level1bProduct::testFlagBit(product.channelFlagWords[a], Level1bProduct::LEAKAGE_BIT) ||
                   !isSelected(product.channelMask, a)) {
          continue;
        }
        if (!hasRecords[a]) continue;
        const unsigned char* mark = marks.data() + static_cast<std::size_t>(a) * pixelsAll;
        const double* signal = nullptr;
        for (std::uint16_t p = 0; p < pixelsAll; ++p) {
          if (mark[p] == 0) continue;
          if (signal == nullptr) signal = measurement.getSignalRun(readIndex, pixelsAll);
          const std::size_t slot = static_cast<std::size_t>(p) * window + sizes[a][p]++;
          values[a][slot] = signal[p];
          readouts[a][slot] = i;
        }
      }
    }

    // 500 above the second smallest value, or above the only one; no value, no threshold.
    for (std::uint16_t c = 0; c < Generic::NR_OF_CHANNELS; ++c) {
      if (!hasRecords[c]) continue;
      for (std::uint16_t p = 0; p < pixelsAll; ++p) {
        const std::uint16_t size = sizes[c][p];
        const double* v = values[c].data() + static_cast<std::size_t>(p) * window;
        if (size == 1) {
          threshold[c][p] = LIMB_DARK_MARGIN + v[0];
        } else if (size > 1) {
          double smallest = std::min(v[0], v[1]);
          double second = std::max(v[0], v[1]);
          for (std::uint16_t k = 2; k < size; ++k) {
            if (v[k] < smallest) {
              second = smallest;
              smallest = v[k];
            } else if (v[k] < second) {
              second = v[k];
            }
          }
          threshold[c][p] = LIMB_DARK_MARGIN + second;
        }
      }
    }

    // Averaging, tested against the cluster's integration time capped at the window, without clusterMask.
    for (std::uint32_t i = first; i < n; ++i) {
      const std::uint32_t counter = (i + 1) * minIT;
      GenericMeasurement& measurement = state.getGenericMeasurement(static_cast<std::uint16_t>(i));
      for (std::uint16_t j = 0; j < noOfClusters; ++j) {
        const ClusterConfiguration& cluster = info.getClusterConfiguration(j);
        const std::uint16_t c = static_cast<std::uint16_t>(cluster.channel - 1);
        if (!leakageChooses(product.channelFlagWords, perChannel, channel, c)) continue;
        const std::uint16_t m = perChannel ? 0 : c;
        const std::uint32_t period = std::min<std::uint32_t>(cluster.integrationTime, LIMB_DARK_WINDOW);
        // An integration time of 0 is never averaged.
        if (period == 0 || counter % period != 0 || !hasRecords[c]) continue;
        const std::uint16_t end = static_cast<std::uint16_t>(cluster.startPixel + cluster.length);
        const double* signal = nullptr;
        for (std::uint16_t p = cluster.startPixel; p < end; ++p) {
          const std::uint32_t* listed = readouts[c].data() + static_cast<std::size_t>(p) * window;
          const std::uint32_t* listedEnd = listed + sizes[c][p];
          if (std::find(listed, listedEnd, i) == listedEnd) continue;
          if (signal == nullptr) signal = measurement.getSignalRun(m, end);
          const double v = signal[p];
          if (v <= threshold[c][p]) {
            sum[c][p] += v;
            count[c][p] = static_cast<unsigned char>(count[c][p] + 1);
          }
        }
      }
    }
  }

  for (std::uint16_t j = 0; j < noOfClusters; ++j) {
    const ClusterConfiguration& cluster = info.getClusterConfiguration(j);
    const std::uint16_t c = static_cast<std::uint16_t>(cluster.channel - 1);
    const std::uint16_t end = static_cast<std::uint16_t>(cluster.startPixel + cluster.length);
    const unsigned char* flags = StepFrame::pixels(product.ppgEtalon.pixelFlags, c, end);
    for (std::uint16_t p = cluster.startPixel; p < end; ++p) {
      limbDark[c][p] = count[c][p] == 0 || flags[p] != 0 ? modelDark[c][p] : sum[c][p] / count[c][p];
    }
  }
}
}  // namespace

namespace {
// The checks of the key data a cluster's readout uses, in the order the pixel loop takes them.
void checkLeakageKeyData(const LeakageCurrent& leakage, const LeakageModel& model, const LeakageVariable* first,
                         const LeakageVariable* second, const StepFrame::Cluster& cluster) {
  const std::uint16_t c = cluster.keyChannel;
  StepFrame::pixels(leakage.noise, c, cluster.end);
  StepFrame::pixels(leakage.darkOffset, c, cluster.end);
  StepFrame::pixels(leakage.darkOffsetError, c, cluster.end);
  StepFrame::pixels(leakage.darkRateError, c, cluster.end);
  if (model.variableChannel[c]) {
    bracketed(first->variableLeakageError, second->variableLeakageError,
              static_cast<std::uint16_t>(c - FIRST_VARIABLE_CHANNEL));
  }
  if (model.strayChannel[c]) bracketed(first->strayLeakageError, second->strayLeakageError, c);
}

bool fits(const Generic::ChannelVector<double>& values, std::uint16_t c, std::uint16_t end) {
  return c < values.size() && end <= values[c].size();
}

// The terms of the noise and the dark error that depend on the pixel alone, per key-data channel. The
// readouts of a state share them: worked out once per call, in the operations and order of the per-readout
// formula, so the values are the same to the bit.
struct PixelTerms {
  Generic::ChannelVector<double> noiseVariance{Generic::NR_OF_CHANNELS};  // noise^2 x co-adding
  Generic::ChannelVector<double> offsetCounts{Generic::NR_OF_CHANNELS};   // co-adding x dark offset
  // The dark error; for the limb dark the stray error that is added to twice the noise.
  Generic::ChannelVector<double> darkError{Generic::NR_OF_CHANNELS};
};

// Only clusters whose key data pass the checks are worked out: the readout loop raises at the others before it
// reads a term of theirs.
PixelTerms pixelTerms(const Level1bProduct& product, const std::vector<StepFrame::Cluster>& clusters,
                      const LeakageModel& model, const LeakageVariable* first, const LeakageVariable* second,
                      bool limb) {
  const LeakageCurrent& leakage = product.leakageCurrent;
  const double w = model.bracket.weight;
  PixelTerms terms;
  for (const StepFrame::Cluster& cluster : clusters) {
    const std::uint16_t c = cluster.keyChannel;
    const bool variable = model.variableChannel[c];
    const bool stray = model.strayChannel[c];
    const std::uint16_t v = static_cast<std::uint16_t>(c - FIRST_VARIABLE_CHANNEL);
    if (!fits(leakage.noise, c, cluster.end) || !fits(leakage.darkOffset, c, cluster.end) ||
        !fits(leakage.darkOffsetError, c, cluster.end) || !fits(leakage.darkRateError, c, cluster.end) ||
        (variable && (!fits(first->variableLeakageError, v, Generic::DETECTOR_PIXELS) ||
                      !fits(second->variableLeakageError, v, Generic::DETECTOR_PIXELS))) ||
        (stray && (!fits(first->strayLeakageError, c, Generic::DETECTOR_PIXELS) ||
                   !fits(second->strayLeakageError, c, Generic::DETECTOR_PIXELS)))) {
      continue;
    }
    const double* coAddingMap = model.coAdding[c].data();
    const double* exposureMap = model.exposure[c].data();
    const double* noiseKey = leakage.noise[c].data();
    const double* offset = leakage.darkOffset[c].data();
    const double* offsetError = leakage.darkOffsetError[c].data();
    const double* rateError = leakage.darkRateError[c].data();
    const BracketedArray variableError =
        variable ? bracketed(first->variableLeakageError, second->variableLeakageError, v) : BracketedArray{nullptr, nullptr};
    const BracketedArray strayError =
        stray ? bracketed(first->strayLeakageError, second->strayLeakageError, c) : BracketedArray{nullptr, nullptr};
    double* noiseVariance = terms.noiseVariance[c].data();
    double* offsetCounts = terms.offsetCounts[c].data();
    double* darkError = terms.darkError[c].data();
    for (std::uint16_t p = cluster.start; p < cluster.end; ++p) {
      const double coAdding = coAddingMap[p];
      noiseVariance[p] = noiseKey[p] * noiseKey[p] * coAdding;
      offsetCounts[p] = coAdding * offset[p];
      const double vErr = variable ? variableError.interpolated(p, w) : 0.0;
      const double sErr = stray ? strayError.interpolated(p, w) : 0.0;
      darkError[p] = limb ? sErr
                          : coAdding * exposureMap[p] * (vErr + rateError[p] + sErr) + std::sqrt(coAdding) * offsetError[p];
    }
  }
  return terms;
}
// What one cluster's readout reads; every array is distinct from the three the run writes.
struct ReadoutRun {
  const double* signal;
  const double* dark;
  const double* noiseVariance;
  const double* offsetCounts;
  const double* darkError;
};

// The corrected signal, noise and dark error of one cluster's readout. The outputs are declared unaliased so
// that the loop vectorises; the values are those of the scalar loop (no reassociation).
PELVANE_PIXEL_LOOP
void leakageRun(const ReadoutRun& in, double divisor, bool limb, std::uint16_t start, std::uint16_t end,
                double* __restrict corrected, double* __restrict noiseOut, double* __restrict darkErrorOut) {
  const double* __restrict signal = in.signal;
  const double* __restrict dark = in.dark;
  const double* __restrict variance0 = in.noiseVariance;
  const double* __restrict offsetCounts = in.offsetCounts;
  const double* __restrict darkError = in.darkError;
  for (std::uint16_t p = start; p < end; ++p) {
    const double s = signal[p];
    corrected[p] = s - dark[p];
    const double variance = variance0[p] + std::fabs(s - offsetCounts[p]) / divisor;
    const double noise = variance >= MINIMUM_VARIANCE ? std::sqrt(variance) : 0.0;
    noiseOut[p] = noise;
    darkErrorOut[p] = limb ? 2 * noise + darkError[p] : darkError[p];
  }
}
}  // namespace

namespace {
// What the leakage step works out before its readouts.
struct LeakagePlan {
  LeakageModel model;
  bool limb = false;
  const LeakageVariable* first = nullptr;
  const LeakageVariable* second = nullptr;
  Generic::ChannelVector<double> limbDark{Generic::NR_OF_CHANNELS};
};

// The step's work before its readouts, for a frame with measurements, with its records and failures.
void planLeakage(Level1bProduct& product, GenericLevel1bState& state, const StepFrame& frame, bool perChannel,
                 std::uint16_t channel, LeakagePlan& plan) {
  // The lists indexed by channel below; a record filled in code serves as well as one read.
  const InstrumentParam& param = product.instrumentParam;
  if (param.variableLeakageMode.size() < VARIABLE_CHANNELS || param.strayLeakageMode.size() < Generic::NR_OF_CHANNELS ||
      param.noiseDivisor.size() < Generic::NR_OF_CHANNELS) {
    ProductUnit::raiseNoInstrumentParams();
  }
  const L1bStateInfo& info = frame.getInfo();
  LeakageModel& model = plan.model;

  // Leakage modes.
  const bool limbCategory = info.getCategory() == LIMB_CATEGORY;
  for (std::uint16_t c = FIRST_VARIABLE_CHANNEL; c < Generic::NR_OF_CHANNELS; ++c) {
    const std::string& mode = param.variableLeakageMode[c - FIRST_VARIABLE_CHANNEL];
    model.variableChannel[c] = mode == MODE_ALL || (limbCategory && mode == MODE_LIMB);
  }
  if (limbCategory) {
    for (std::uint16_t c = 0; c < Generic::NR_OF_CHANNELS; ++c)
      model.strayChannel[c] = param.strayLeakageMode[c] == MODE_LIMB;
  }
  plan.limb = product.useLimbDark(state);

  const std::vector<LeakageVariable>& records = product.leakageCurrent.variable;
  if (records.empty()) {
    record(NO_VARIABLE_LEAKAGE, NO_VARIABLE_LEAKAGE.description);
    for (std::uint16_t c = 0; c < Generic::NR_OF_CHANNELS; ++c) {
      model.variableChannel[c] = false;
      model.strayChannel[c] = false;
    }
  } else {
    model.bracket = bracketOrbitPhase(records, info.getOrbitPhase());
  }
  plan.first = records.empty() ? nullptr : &records[model.bracket.record1];
  plan.second = records.empty() ? nullptr : &records[model.bracket.record2];
  const LeakageVariable* first = plan.first;
  const LeakageVariable* second = plan.second;
  const double w = model.bracket.weight;

  // Cluster maps, from every cluster of the state; a later cluster wins on shared pixels.
  const std::uint16_t noOfClusters = info.getNoOfClusters();
  for (std::uint16_t j = 0; j < noOfClusters; ++j) {
    const ClusterConfiguration& cluster = info.getClusterConfiguration(j);
    const std::uint16_t c = static_cast<std::uint16_t>(cluster.channel - 1);
    const double coAdding = cluster.coAdding;
    const double effective = Level1bProduct::scaleWithExposureTime(coAdding, cluster.pixelExposureTime, c);
    const std::uint32_t end = static_cast<std::uint32_t>(cluster.startPixel) + cluster.length;
    for (std::uint32_t p = cluster.startPixel; p < end; ++p) {
      model.coAdding[c][p] = coAdding;
      model.exposure[c][p] = cluster.pixelExposureTime;
      model.effectiveExposure[c][p] = effective;
    }
  }

  // Model dark; a NaN exposure counts as one to apply.
  const std::uint16_t pixelsAll = Generic::DETECTOR_PIXELS;
  for (std::uint16_t c = 0; c < Generic::NR_OF_CHANNELS; ++c) {
    const double* t = StepFrame::pixels(model.effectiveExposure, c, pixelsAll);
    const double* coAdding = StepFrame::pixels(model.coAdding, c, pixelsAll);
    double* dark = StepFrame::pixels(model.dark, c, pixelsAll);
    if (perChannel || isSelected(product.channelMask, c)) {
      const double* rate = StepFrame::pixels(product.leakageCurrent.darkRate, c, pixelsAll);
      const double* offset = StepFrame::pixels(product.leakageCurrent.darkOffset, c, pixelsAll);
      for (std::uint16_t p = 0; p < pixelsAll; ++p) {
        if (t[p] != 0) dark[p] = t[p] * rate[p] + coAdding[p] * offset[p];
      }
      if (model.variableChannel[c]) {
        const std::uint16_t v = static_cast<std::uint16_t>(c - FIRST_VARIABLE_CHANNEL);
        const BracketedArray variable = bracketed(first->variableLeakage, second->variableLeakage, v);
        for (std::uint16_t p = 0; p < pixelsAll; ++p) {
          if (t[p] != 0) dark[p] += t[p] * variable.interpolated(p, w);
        }
      }
    }
    if (model.strayChannel[c]) {
      const BracketedArray stray = bracketed(first->strayLeakage, second->strayLeakage, c);
      for (std::uint16_t p = 0; p < pixelsAll; ++p) {
        if (t[p] != 0) dark[p] += t[p] * stray.interpolated(p, w);
      }
    }
  }

  if (plan.limb) estimateLimbDark(product, state, frame, perChannel, channel, model.dark, plan.limbDark);
}

// The runs read out in a measurement with this readout counter, after their checks: the signal and both
// error targets, then, before any error vector of the measurement changes, the key data.
void leakageRuns(const Level1bProduct& product, const LeakagePlan& plan, GenericMeasurement& measurement,
                 std::uint32_t counter, const StepFrame& frame, ErrorTarget& noiseTarget, ErrorTarget& darkErrorTarget,
                 std::vector<const StepFrame::Cluster*>& readOut) {
  frame.readOutAt(counter, readOut);
  for (const StepFrame::Cluster* cluster : readOut) {
    measurement.getSignalRun(cluster->signalChannel, cluster->end);
    noiseTarget.check(*cluster);
    darkErrorTarget.check(*cluster);
  }
  for (const StepFrame::Cluster* cluster : readOut) {
    checkLeakageKeyData(product.leakageCurrent, plan.model, plan.first, plan.second, *cluster);
  }
}

// One measurement's runs: corrected signal, noise and dark error from the signal before correction, then the
// signal. corrected is scratch of 8 channels.
void leakageReadout(const Level1bProduct& product, const LeakagePlan& plan, const PixelTerms& terms,
                    GenericMeasurement& measurement, const std::vector<const StepFrame::Cluster*>& readOut,
                    Generic::ChannelVector<double>& corrected, Generic::ChannelVector<double>& noise,
                    Generic::ChannelVector<double>& darkError) {
  for (const StepFrame::Cluster* cluster : readOut) {
    const std::uint16_t c = cluster->keyChannel;
    const std::uint16_t m = cluster->signalChannel;
    const double* signal = measurement.getSignalRun(m, cluster->end);
    const ReadoutRun in{signal, plan.model.dark[c].data(), terms.noiseVariance[c].data(), terms.offsetCounts[c].data(),
                        terms.darkError[c].data()};
    leakageRun(in, product.instrumentParam.noiseDivisor[c], plan.limb, cluster->start, cluster->end,
               corrected[c].data(), noise[m].data(), darkError[m].data());
  }
  for (const StepFrame::Cluster* cluster : readOut) {
    double* signal = measurement.getSignalRun(cluster->signalChannel, cluster->end);
    const std::uint16_t c = cluster->keyChannel;
    if (plan.limb) {
      const double* limbRun = plan.limbDark[c].data();
      for (std::uint16_t p = cluster->start; p < cluster->end; ++p) signal[p] = signal[p] - limbRun[p];
    } else {
      const double* correctedRun = corrected[c].data();
      for (std::uint16_t p = cluster->start; p < cluster->end; ++p) signal[p] = correctedRun[p];
    }
  }
}
}  // namespace

void Level1bProduct::applyLeakage(GenericLevel1bState& state, bool perChannel, std::uint16_t channel) {
  const StepFrame frame(*this, state, perChannel, channel, LEAKAGE_BIT);
  const std::uint32_t n = frame.getNoOfMeasurements();
  if (n == 0) {
    StepFrame::logEnd(LEAKAGE_DONE, perChannel, channel);
    return;
  }
  LeakagePlan plan;
  planLeakage(*this, state, frame, perChannel, channel, plan);

  // Measurements: corrected signal, noise and dark error from the signal before correction, then the signal.
  const std::uint16_t errorChannels = frame.getErrorChannels();
  ErrorTarget noiseTarget(frame, state.noiseError, errorChannels, ErrorTarget::AT_SIGNAL_CHANNEL, false,
                          !readoutErrorsOnly());
  ErrorTarget darkErrorTarget(frame, state.darkSignalSubtractionError, errorChannels, ErrorTarget::AT_SIGNAL_CHANNEL,
                              false, !readoutErrorsOnly());
  // A measurement's two vectors are stored together, as the buffers were.
  if (noiseTarget.isInPlace() != darkErrorTarget.isInPlace()) {
    noiseTarget.useBuffer();
    darkErrorTarget.useBuffer();
  }
  // Nothing reads what the readouts would get: only their checks run. Error lists shorter than the
  // measurements fail as they would when stored.
  const bool checksOnly =
      pixelsUnused() && state.noiseError.size() >= n && state.darkSignalSubtractionError.size() >= n;
  const std::vector<StepFrame::Cluster>& clusters = frame.getClusters();
  Generic::ChannelVector<double> corrected(checksOnly ? 0 : Generic::NR_OF_CHANNELS);
  const PixelTerms terms =
      checksOnly ? PixelTerms() : pixelTerms(*this, clusters, plan.model, plan.first, plan.second, plan.limb);
  std::vector<const StepFrame::Cluster*> readOut;
  readOut.reserve(clusters.size());
  std::uint32_t counter = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    counter += frame.getShortestIntegrationTime();
    const std::uint16_t index = static_cast<std::uint16_t>(i);
    GenericMeasurement& measurement = state.getGenericMeasurement(index);
    leakageRuns(*this, plan, measurement, counter, frame, noiseTarget, darkErrorTarget, readOut);
    if (checksOnly) continue;
    Generic::ChannelVector<double>& noiseBuffer = noiseTarget.open(i, readOut);
    Generic::ChannelVector<double>& darkErrorBuffer = darkErrorTarget.open(i, readOut);
    leakageReadout(*this, plan, terms, measurement, readOut, corrected, noiseBuffer, darkErrorBuffer);
    if (!noiseTarget.isInPlace()) state.setNoiseError(index, noiseBuffer);
    if (!darkErrorTarget.isInPlace()) state.setDarkSignalSubtractionError(index, darkErrorBuffer);
  }
  StepFrame::logEnd(LEAKAGE_DONE, perChannel, channel);
}

namespace {
// The five steps planned on a state (perChannel false) now as each would plan itself later: their plans read
// nothing the earlier steps change. The error targets are those of the sweep, in place without carrying.
struct DarkAndErrorChainPlan {
  DarkAndErrorChainPlan(Level1bProduct& product, GenericLevel1bState& state)
      : memoryFrame(product, state, false, 0, Level1bProduct::MEMORY_EFFECT_BIT),
        leakageFrame(product, state, false, 0, Level1bProduct::LEAKAGE_BIT),
        later(product, state),
        channels(memoryFrame.getErrorChannels()),
        noiseTarget(leakageFrame, state.noiseError, channels, ErrorTarget::AT_SIGNAL_CHANNEL, false, false),
        darkErrorTarget(leakageFrame, state.darkSignalSubtractionError, channels, ErrorTarget::AT_SIGNAL_CHANNEL,
                        false, false) {}
  DarkAndErrorChainPlan(const DarkAndErrorChainPlan&) = delete;
  DarkAndErrorChainPlan& operator=(const DarkAndErrorChainPlan&) = delete;

  // The five calibrate the same clusters of a state with measurements and write error vectors of every
  // channel in place: each readout can go through the five in one pass.
  bool fitsOneSweep() const {
    return memoryFrame.getNoOfMeasurements() > 0 && channels == Generic::NR_OF_CHANNELS &&
           sameClusters(memoryFrame, leakageFrame) && sameClusters(memoryFrame, later.ppgFrame) &&
           later.fitsOneSweep() && noiseTarget.isInPlace() && darkErrorTarget.isInPlace();
  }

  const StepFrame memoryFrame;
  const StepFrame leakageFrame;
  PpgStraylightErrorsPlan later;  // PPG, straylight and error estimate
  const std::uint16_t channels;
  ErrorTarget noiseTarget;
  ErrorTarget darkErrorTarget;
};

// Every check and record of the five steps in their order, each step's end record after its checks: the first
// failure and the log are those of the steps one after the other. The readouts the limb dark reads, the last
// 1.5 s, get their memory effect here, before the leakage is planned; no other pixel changes. Gives the number
// of readouts whose memory effect is still to come.
std::uint32_t checkDarkAndErrorChain(Level1bProduct& product, GenericLevel1bState& state,
                                     const MemoryEffectTable& table, DarkAndErrorChainPlan& chain, LeakagePlan& plan,
                                     std::vector<const StepFrame::Cluster*>& readOut) {
  const StepFrame& frame = chain.memoryFrame;
  checkEveryReadout(state, frame, MEMORY_EFFECT_DONE,
                    [&](std::uint16_t, GenericMeasurement& measurement, std::uint32_t counter) {
                      memoryEffectRuns(measurement, counter, frame, Generic::NR_OF_CHANNELS, readOut);
                    });
  const std::uint32_t n = frame.getNoOfMeasurements();
  const std::uint16_t shortest = frame.getShortestIntegrationTime();
  const std::uint32_t window = shortest == 0 ? 0 : LIMB_DARK_WINDOW / shortest;
  const std::uint32_t memoryDone = product.useLimbDark(state) && window > 0 && n >= window ? n - window : n;
  std::uint32_t windowCounter = memoryDone * shortest;
  for (std::uint32_t i = memoryDone; i < n; ++i) {
    windowCounter += shortest;
    GenericMeasurement& measurement = state.getGenericMeasurement(static_cast<std::uint16_t>(i));
    memoryEffectRuns(measurement, windowCounter, frame, Generic::NR_OF_CHANNELS, readOut);
    memoryEffectReadout(measurement, table, readOut);
  }
  planLeakage(product, state, chain.leakageFrame, false, 0, plan);
  checkEveryReadout(state, chain.leakageFrame, LEAKAGE_DONE,
                    [&](std::uint16_t, GenericMeasurement& measurement, std::uint32_t counter) {
                      leakageRuns(product, plan, measurement, counter, chain.leakageFrame, chain.noiseTarget,
                                  chain.darkErrorTarget, readOut);
                    });
  checkPpgStraylightErrors(state, chain.later);
  return memoryDone;
}

// The five as one sweep, after their checks: each readout goes through the five while it is in the cache. The
// noise errors live only from the leakage to the error estimate of a readout.
void sweepDarkAndErrorChain(Level1bProduct& product, GenericLevel1bState& state, const MemoryEffectTable& table,
                            DarkAndErrorChainPlan& chain) {
  const StepFrame& frame = chain.memoryFrame;
  std::vector<const StepFrame::Cluster*> readOut;
  readOut.reserve(frame.getClusters().size());
  LeakagePlan plan;
  const std::uint32_t memoryDone = checkDarkAndErrorChain(product, state, table, chain, plan, readOut);
  const PixelTerms terms =
      pixelTerms(product, chain.leakageFrame.getClusters(), plan.model, plan.first, plan.second, plan.limb);
  Generic::ChannelVector<double> corrected(Generic::NR_OF_CHANNELS);
  Generic::ChannelVector<double> noise(Generic::NR_OF_CHANNELS);
  PpgStraylightErrorsPlan& later = chain.later;
  std::uint32_t counter = 0;
  for (std::uint32_t i = 0; i < frame.getNoOfMeasurements(); ++i) {
    counter += frame.getShortestIntegrationTime();
    GenericMeasurement& measurement = state.getGenericMeasurement(static_cast<std::uint16_t>(i));
    frame.readOutAt(counter, readOut);
    if (i < memoryDone) memoryEffectReadout(measurement, table, readOut);
    leakageReadout(product, plan, terms, measurement, readOut, corrected, noise,
                   chain.darkErrorTarget.open(i, readOut));
    Generic::ChannelVector<double>& errors = later.ppgTarget.open(i, readOut);
    ppgEtalonReadout(later.ppg, measurement, readOut, errors, errors);
    straylightReadout(later.straylight, measurement, readOut, errors, errors);
    errorEstimateReadout(later.errorsFrame, measurement, readOut, noise, errors, errors);
  }
}
}  // namespace

void Level1bProduct::applyDarkAndErrorChain(GenericLevel1bState& state) {
  const MemoryEffectTable& table = memoryEffectTable(*this);
  DarkAndErrorChainPlan chain(*this, state);
  const bool fused = readoutErrorsOnly() && !pixelsUnused() && chain.fitsOneSweep();
  if (!fused) {
    memoryEffectSweep(*this, state, chain.memoryFrame, table, Generic::NR_OF_CHANNELS, false, 0);
    applyLeakage(state, false, 0);
    applyPpgStraylightErrors(state);
    return;
  }
  sweepDarkAndErrorChain(*this, state, table, chain);
}

}  // namespace Level1b
