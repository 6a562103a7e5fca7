#pragma once

#include <vector>

#include "classes/Generic/Container/ChannelVector.h"

namespace Level1b {

// The element type of the product's dark measurements: kept for the product's layout, never filled or read.
class DarkMeasurement {
 public:
  DarkMeasurement() : signalA(0), signalB(0), signalC(0), signalD(0) {}

  Generic::ChannelVector<double> signalA;
  Generic::ChannelVector<double> signalB;
  std::vector<double> valuesA;
  std::vector<double> valuesB;
  Generic::ChannelVector<double> signalC;
  Generic::ChannelVector<double> signalD;
  std::vector<double> valuesC;
  std::vector<double> valuesD;
};

}  // namespace Level1b
