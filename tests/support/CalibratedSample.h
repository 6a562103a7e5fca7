#pragma once

#include <memory>
#include <string>

#include "SampleProduct/SampleProduct.h"
#include "classes/Generic/FileIO/InFile.h"
#include "classes/InputData/Retrieval/CalibrationFlags.h"
#include "classes/Level1b/L1Product/Level1bProduct.h"
#include "support/TestFiles.h"

namespace PelvaneTest {

// The calibrated sample product opened as a retrieval application would: headers, STATES records and
// calibration data read, the log captured. State 0 is NADIR, state 1 LIMB, state 2 OCCULTATION.
class CalibratedSample {
 public:
  CalibratedSample();
  // Another product of the builder, opened the same way.
  explicit CalibratedSample(const PelvaneSample::ProductDescription& description);
  // A state the product still holds is the test's to release.
  ~CalibratedSample();
  CalibratedSample(const CalibratedSample&) = delete;
  CalibratedSample& operator=(const CalibratedSample&) = delete;

  void readNadir() { product.readNadirMds(*file, 0); }
  void readLimb() { product.readLimbMds(*file, 1); }
  void readOccultation() { product.readOccultationMds(*file, 2); }

  // The calibration steps write their records.
  LogCapture log;
  std::string path;
  std::unique_ptr<Generic::InFile> file;
  Level1b::Level1bProduct product;
};

// Every step off, PPG as given.
inline CalibrationFlags flagsWith(bool ppg) {
  CalibrationFlags flags;
  for (const CalibrationFlags::FlagMap::value_type& name : flags.getFlagsByName()) *name.second = false;
  flags.ppg = ppg;
  return flags;
}

template <typename Window>
Window window(double start, double end, CalibrationFlags* flags) {
  Window w;
  w.start = start;
  w.end = end;
  w.calibrationFlags = flags;
  return w;
}

// Pixel wavelengths of the sample at orbit phase 0.5: record 1's polynomial start(c) + 1/32 + step(c) p -
// p^2 / 2^22 plus the spectral base c/16 + p/65536; every term is exact in double.
inline double wavelength(int c, int p) {
  const double start[8] = {240, 304, 400, 592, 784, 976, 1936, 2240};
  const double step[8] = {1.0 / 16, 3.0 / 32, 3.0 / 16, 3.0 / 16, 3.0 / 16, 3.0 / 4, 1.0 / 8, 1.0 / 16};
  return start[c] + 1.0 / 32 + step[c] * p - p * static_cast<double>(p) / 4194304 + c / 16.0 + p / 65536.0;
}

}  // namespace PelvaneTest
