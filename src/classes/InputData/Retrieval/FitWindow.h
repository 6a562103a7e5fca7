#pragma once

#include <cstdint>
#include <utility>

class CalibrationFlags;

namespace InputData {

// A wavelength interval of a spectrum that a retrieval works on, with the calibration steps it asks for.
// Empty while start and end are both exactly 0. The concrete kinds are NadirWindow and LimbWindow.
class FitWindow {
 public:
  virtual ~FitWindow() = default;
  // The kind of window, "nadir" or "limb".
  virtual const char* getKind() const = 0;
  // Widens the window to cover the interval (first = lower bound, second = upper bound); an empty window
  // becomes the interval. An interval whose first bound is not below the second changes nothing, but a NaN
  // bound passes that test.
  virtual void extend(const std::pair<double, double>& interval);

  double getStart() const { return start; }
  double getEnd() const { return end; }

  double start = 0.0;
  double end = 0.0;
  // Not owned.
  CalibrationFlags* calibrationFlags = nullptr;
  // 0-based detector channel of the window.
  std::uint16_t channel = 0;
};

// Interval tests; a NaN operand makes each of them false. A pair is read as the interval (first, second).
// isInside: strictly inside; isInsideOrOn: inside or on a bound.
bool isInside(const FitWindow& a, const FitWindow& b);
bool isInsideOrOn(const FitWindow& a, const FitWindow& b);
bool isInside(const FitWindow& window, const std::pair<double, double>& interval);
bool isInsideOrOn(const FitWindow& window, const std::pair<double, double>& interval);
bool isInside(const std::pair<double, double>& interval, const FitWindow& window);
bool isInsideOrOn(const std::pair<double, double>& interval, const FitWindow& window);

}  // namespace InputData
