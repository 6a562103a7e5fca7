#pragma once

#include <cstdint>
#include <vector>

#include "utilities/General/Util.h"

namespace InputData {

namespace ClusterDetail {
constexpr const char* SOURCE_PATH = "src/classes/InputData/Cluster/Cluster";
constexpr int LINE_GET_PIXEL = 104;
constexpr const char* EXPR_GET_PIXEL = "_idx < pixels.size()";
}  // namespace ClusterDetail

struct EarthDetectorPixel;
struct SunDetectorPixel;

// The header fields of a cluster, in the names each pixel kind's users know them by.
template <typename Pixel>
struct ClusterHeader;

template <>
struct ClusterHeader<SunDetectorPixel> {
  // The key under which the observation stores the cluster: the channel index.
  std::uint32_t id = 0;
  // Detector index of the first pixel: channel index x 1024 + first pixel in the channel.
  std::uint16_t startPixel = 0;
  double startWavelength = 0.0;
  double endWavelength = 0.0;
  double auxiliaryValue = 0.0;
  std::uint16_t noOfPixels = 0;
  std::uint16_t auxiliaryCount = 0;
  std::uint8_t auxiliaryFlag = 0;
};

template <>
struct ClusterHeader<EarthDetectorPixel> {
  // The key in its observation: low 16 bits the running number of the cluster, high 16 bits the calibration
  // flag word of its channel.
  std::uint32_t id = 0;
  // Channel index x 1024 + first detector pixel.
  std::uint16_t pixelId = 0;
  double wavelengthStart = 0.0;  // nm, of the first pixel
  double wavelengthEnd = 0.0;    // nm, of the last pixel
  double auxiliaryValue = 0.0;
  std::uint16_t auxiliaryCount = 0;
  std::uint16_t integrationTime = 0;  // 1/16 s
  std::uint8_t auxiliaryFlag = 0;
};

// One cluster of an observation: a run of adjacent detector pixels of one channel. Users fill the
// members directly; the auxiliary fields are carried along and mean nothing to the cluster itself.
template <typename Pixel>
class Cluster : public ClusterHeader<Pixel> {
 public:
  // Number of pixels of a default cluster: one whole channel.
  static constexpr std::uint16_t DEFAULT_PIXELS = 1024;

  // Header all zero, one channel's worth of zero pixels.
  Cluster() : pixels(DEFAULT_PIXELS) {}

  const Pixel& getPixel(std::uint16_t idx) const {
    if (idx >= pixels.size()) {
      Generic::raiseAssertion(ClusterDetail::SOURCE_PATH, ClusterDetail::LINE_GET_PIXEL, ClusterDetail::EXPR_GET_PIXEL);
    }
    return pixels[idx];
  }

  std::vector<Pixel> pixels;
};

}  // namespace InputData
