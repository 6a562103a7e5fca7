#include "StateReadBenchmark/BenchmarkProduct.h"

#include <cstdint>
#include <vector>

namespace BenchmarkProduct {

namespace {

using PelvaneSample::Cluster;
using PelvaneSample::State;

// Clusters covering all 8 x 1024 pixels, `perChannel` to a channel, their integration times taken in turn
// from the state's list; 16-bit types on channels 1 to 5 (with memory effect on 1 to 3), 24-bit on 6 to 8.
std::vector<Cluster> clusterTable(int perChannel, const std::vector<std::uint16_t>& times, std::uint16_t longest) {
  std::vector<Cluster> clusters;
  std::uint8_t id = 1;
  for (std::uint8_t channel = 1; channel <= 8; ++channel) {
    const std::int8_t type = channel <= 3 ? 1 : channel <= 5 ? 3 : channel <= 7 ? 4 : 2;
    std::uint16_t start = 0;
    for (int c = 0; c < perChannel; ++c, ++id) {
      const std::uint16_t length = static_cast<std::uint16_t>(c + 1 == perChannel ? 1024 - start : 1024 / perChannel);
      const std::uint16_t time = times[static_cast<std::size_t>(id) % times.size()];
      clusters.push_back(Cluster{id, channel, start, length, 0.0625f * time, time, 1,
                                 static_cast<std::uint16_t>(longest / time), type});
      start = static_cast<std::uint16_t>(start + length);
    }
  }
  return clusters;
}

State makeState(std::uint8_t mdsType, std::uint32_t index, std::uint16_t longest, std::vector<std::uint16_t> times,
                std::uint16_t numDsr, int perChannel) {
  State st{};
  // One state a minute from 05-MAR-2004 00:00:00 on; the days carry over.
  const std::uint64_t seconds = 60ULL * index;
  st.startTime = PelvaneSample::MjdTime{static_cast<std::int32_t>(1525 + seconds / 86400),
                                        static_cast<std::uint32_t>(seconds % 86400), 0};
  st.category = mdsType;
  st.stateId = static_cast<std::uint16_t>(mdsType * 10);
  st.duration = static_cast<std::uint16_t>(numDsr * longest);
  st.longestIntegrationTime = longest;
  st.clusters = clusterTable(perChannel, times, longest);
  st.mdsType = mdsType;
  st.numPmd = static_cast<std::uint16_t>(2 * st.duration);
  st.integrationTimes = times;
  st.polFractions.assign(times.size(), 1);
  st.numDsr = numDsr;
  for (int i = 0; i < 4; ++i) st.corners[i] = PelvaneSample::Corner{(i % 2) * 1000000, 10000000 + (i / 2) * 2000000};
  PelvaneSample::withPatternRecords(st);
  return st;
}

}  // namespace

PelvaneSample::ProductDescription largeProduct(std::uint64_t targetBytes) {
  PelvaneSample::ProductDescription d = PelvaneSample::sevenStateProduct();
  d.mph.productName = "OMY_1B_BENCHMARK_PRODUCT";
  d.states.clear();
  std::uint64_t bytes = 0;
  // An orbit's mix: mostly nadir and limb, now and then an occultation and a monitoring state.
  for (std::uint32_t i = 0; bytes < targetBytes; ++i) {
    State st;
    switch (i % 8) {
      case 0:
      case 2:
      case 4:
        st = makeState(PelvaneSample::NADIR, i, 80, {80, 40, 20, 10, 5}, 13, 7);
        break;
      case 1:
      case 3:
      case 5:
        st = makeState(PelvaneSample::LIMB, i, 24, {24, 12, 6, 3}, 34, 6);
        break;
      case 6:
        st = makeState(PelvaneSample::OCCULTATION, i, 16, {16, 4, 1}, 20, 5);
        break;
      default:
        st = makeState(PelvaneSample::MONITORING, i, 16, {16, 8, 4}, 10, 4);
        break;
    }
    bytes += static_cast<std::uint64_t>(st.numDsr) * st.dsrLength;
    d.states.push_back(st);
  }
  return d;
}

}  // namespace BenchmarkProduct
