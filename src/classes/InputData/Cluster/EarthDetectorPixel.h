#pragma once

#include <array>
#include <cstdint>

namespace InputData {

// One pixel of an Earth cluster; zero when default-constructed. The first five fields are those of a sun
// pixel.
struct EarthDetectorPixel {
  double wavelength = 0.0;  // nm, from the state's wavelength grid
  double value = 0.0;       // calibrated signal
  double precision = 0.0;   // relative error of value
  double error = 0.0;       // value x precision
  std::uint8_t flag = 0;    // the product's flag byte of the detector pixel
  // Carried along, always 0.
  std::array<double, 4> auxiliaryValues{};
};

}  // namespace InputData
