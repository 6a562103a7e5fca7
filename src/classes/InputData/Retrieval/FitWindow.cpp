/*
 * Grows a window to cover intervals and tests whether one interval lies within another. The six
 * public tests only unpack their bounds into two helpers, the inner interval first and the outer
 * second.
 */
#include "classes/InputData/Retrieval/FitWindow.h"

namespace InputData {

namespace {
// Each test on plain bounds, so that the six operations cannot drift apart.
bool strictlyInside(double lower, double upper, double outerLower, double outerUpper) {
  return lower > outerLower && upper < outerUpper;
}
// Equal intervals pass here and fail the strict test.
bool insideOrOn(double lower, double upper, double outerLower, double outerUpper) {
  return lower >= outerLower && upper <= outerUpper;
}
}  // namespace

void FitWindow::extend(const std::pair<double, double>& interval) {
  const double a = interval.first;
  const double b = interval.second;
  if (a >= b) return;
  // Exact zeros on both bounds mark the empty window; without this case 320 to 330 would become 0
  // to 330.
  if (start == 0.0 && end == 0.0) {
    start = a;
    end = b;
    return;
  }
  // The bounds move separately, so a gap is covered too: 320 to 330 extended by 340 to 350 gives
  // 320 to 350.
  if (a < start) start = a;
  if (b > end) end = b;
}

bool isInside(const FitWindow& a, const FitWindow& b) { return strictlyInside(a.start, a.end, b.start, b.end); }
bool isInsideOrOn(const FitWindow& a, const FitWindow& b) { return insideOrOn(a.start, a.end, b.start, b.end); }

bool isInside(const FitWindow& window, const std::pair<double, double>& interval) {
  return strictlyInside(window.start, window.end, interval.first, interval.second);
}
bool isInsideOrOn(const FitWindow& window, const std::pair<double, double>& interval) {
  return insideOrOn(window.start, window.end, interval.first, interval.second);
}

bool isInside(const std::pair<double, double>& interval, const FitWindow& window) {
  return strictlyInside(interval.first, interval.second, window.start, window.end);
}
bool isInsideOrOn(const std::pair<double, double>& interval, const FitWindow& window) {
  return insideOrOn(interval.first, interval.second, window.start, window.end);
}

}  // namespace InputData
