#pragma once

#include <cstdint>

namespace InputData {

// One pixel of a sun reference spectrum; zero when default-constructed.
struct SunDetectorPixel {
  double wavelength = 0.0;
  double value = 0.0;
  double precision = 0.0;      // relative precision of value
  double absoluteError = 0.0;  // value x precision
  std::uint8_t flag = 0;       // carried along only
};

}  // namespace InputData
