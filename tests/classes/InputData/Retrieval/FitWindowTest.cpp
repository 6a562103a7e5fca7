/*
 * Checks how an interval widens a fit window, how windows and intervals are tested for lying
 * within one another, and how windows are held through their base type. A window whose start and
 * end are both 0 counts as empty and takes over the interval as it is; otherwise a bound can only
 * move outwards. isInside is strict at both bounds, while isInsideOrOn also accepts equal ones.
 */
#include "classes/InputData/Retrieval/FitWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "classes/InputData/Retrieval/LimbWindow.h"
#include "classes/InputData/Retrieval/NadirWindow.h"

using InputData::FitWindow;
using InputData::isInside;
using InputData::isInsideOrOn;
using InputData::LimbWindow;
using InputData::NadirWindow;
using Interval = std::pair<double, double>;

namespace {
// Writes the bounds straight into the members with no check of their order, so the cases can also
// build windows with a NaN bound.
NadirWindow window(double start, double end) {
  NadirWindow w;
  w.start = start;
  w.end = end;
  return w;
}
const double NaN = std::numeric_limits<double>::quiet_NaN();
}  // namespace

TEST(FitWindow, ExtendWidensTheWindow) {
  struct Case { const char* name; double start; double end; Interval interval; double newStart; double newEnd; };
  // The lower start and the higher end win: 4 to 6 extended by 5 to 7.5 gives 4 to 7.5. An
  // interval whose start is not below its end has to be dropped first, or the empty window would
  // take over 6 to 3.
  const Case cases[] = {
      {"the empty window becomes the interval", 0.0, 0.0, {3.0, 5.0}, 3.0, 5.0},
      {"lower start", 4.0, 6.0, {3.0, 5.0}, 3.0, 6.0},
      {"higher end", 4.0, 6.0, {5.0, 7.5}, 4.0, 7.5},
      {"both", 4.0, 6.0, {1.0, 9.0}, 1.0, 9.0},
      {"an interval inside changes nothing", 4.0, 6.0, {4.5, 5.5}, 4.0, 6.0},
      {"an empty interval changes nothing", 4.0, 6.0, {5.0, 5.0}, 4.0, 6.0},
      {"an inverted interval changes nothing", 4.0, 6.0, {6.0, 3.0}, 4.0, 6.0},
      {"nor on the empty window", 0.0, 0.0, {6.0, 3.0}, 0.0, 0.0},
      // Only start and end both 0 make a window empty.
      {"a window from 0 is not empty", 0.0, 2.0, {1.0, 3.0}, 0.0, 3.0},
      {"negative wavelengths", -4.0, -2.0, {-5.0, -3.0}, -5.0, -2.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NadirWindow w = window(c.start, c.end);
    w.extend(c.interval);
    EXPECT_EQ(c.newStart, w.getStart());
    EXPECT_EQ(c.newEnd, w.getEnd());
  }
  // A NaN bound passes the order test: the empty window takes it over.
  NadirWindow w = window(0.0, 0.0);
  // Comparisons with NaN are false, so a check that refuses start >= end lets this interval
  // through, whereas one that demands start < end would drop it.
  w.extend({NaN, 5.0});
  EXPECT_TRUE(std::isnan(w.getStart()));
  EXPECT_EQ(5.0, w.getEnd());
}

TEST(FitWindow, IntervalTests) {
  struct Case { const char* name; NadirWindow a; NadirWindow b; bool inside; bool insideOrOn; };
  // The first window is the inner candidate, the second the outer one. One shared bound is enough
  // to fail the strict test: 3 to 5 lies on 3 to 6, not inside it. A NaN bound makes both tests
  // answer false.
  const Case cases[] = {
      {"strictly inside", window(4.0, 5.0), window(3.0, 6.0), true, true},
      {"touching the lower bound", window(3.0, 5.0), window(3.0, 6.0), false, true},
      {"touching the upper bound", window(4.0, 6.0), window(3.0, 6.0), false, true},
      {"equal", window(3.0, 6.0), window(3.0, 6.0), false, true},
      {"sticking out below", window(2.0, 5.0), window(3.0, 6.0), false, false},
      {"sticking out above", window(4.0, 7.0), window(3.0, 6.0), false, false},
      {"around", window(2.0, 7.0), window(3.0, 6.0), false, false},
      {"a NaN start", window(NaN, 5.0), window(3.0, 6.0), false, false},
      {"a NaN outer end", window(4.0, 5.0), window(3.0, NaN), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same bounds as plain pairs: replacing either window by its pair must give the same
    // answer as comparing the two windows.
    const Interval outer{c.b.start, c.b.end};
    const Interval inner{c.a.start, c.a.end};
    EXPECT_EQ(c.inside, isInside(c.a, c.b));
    EXPECT_EQ(c.insideOrOn, isInsideOrOn(c.a, c.b));
    EXPECT_EQ(c.inside, isInside(c.a, outer));
    EXPECT_EQ(c.insideOrOn, isInsideOrOn(c.a, outer));
    EXPECT_EQ(c.inside, isInside(inner, c.b));
    EXPECT_EQ(c.insideOrOn, isInsideOrOn(inner, c.b));
  }
}

TEST(FitWindow, KindsAndOwnership) {
  CalibrationFlags* const flags = nullptr;
  // The vector owns the windows through base pointers, so deleting them correctly depends on
  // FitWindow having a virtual destructor.
  std::vector<std::unique_ptr<FitWindow>> windows;
  windows.push_back(std::make_unique<NadirWindow>());
  windows.push_back(std::make_unique<LimbWindow>());
  EXPECT_EQ(std::string("nadir"), windows[0]->getKind());
  EXPECT_EQ(std::string("limb"), windows[1]->getKind());
  // Default: empty, no flags, channel 0.
  EXPECT_EQ(0.0, windows[1]->getStart());
  EXPECT_EQ(0.0, windows[1]->getEnd());
  EXPECT_EQ(flags, windows[1]->calibrationFlags);
  EXPECT_EQ(0, windows[1]->channel);
  // The limb window is still 0 to 0, hence empty, so it takes over both bounds.
  windows[1]->extend({320.0, 330.0});
  EXPECT_EQ(330.0, windows[1]->getEnd());
}
