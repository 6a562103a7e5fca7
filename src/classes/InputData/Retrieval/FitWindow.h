#pragma once

#include <cstdint>

class CalibrationFlags;

namespace InputData {

// A wavelength interval of a spectrum that a retrieval works on, with the calibration steps it asks for.
// The interval operations join it with the retrieval export.
class FitWindow {
 public:
  virtual ~FitWindow() = default;

  double getStart() const { return start; }
  double getEnd() const { return end; }

  double start = 0.0;  // nm
  double end = 0.0;    // nm
  // Not owned.
  CalibrationFlags* calibrationFlags = nullptr;
  // 0-based detector channel of the window.
  std::uint16_t channel = 0;
};

}  // namespace InputData
