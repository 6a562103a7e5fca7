// pelvane-state-read-benchmark write FILE [MB]: writes a level-1b product of about MB megabytes (default 500)
//   of nadir, limb, occultation and monitoring states with realistic cluster tables and readout counts.
// pelvane-state-read-benchmark read FILE: reads every state of it one after the other, deleting each, and
//   prints the rate and the peak memory. Not a test: run it on a Release build.
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <ios>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "SampleProduct/SampleProduct.h"
#include "classes/Generic/FileIO/InFile.h"
#include "classes/Generic/GenericException.h"
#include "classes/Generic/Log/Logger.h"
#include "classes/Level1b/L1Product/Level1bLimbState.h"
#include "classes/Level1b/L1Product/Level1bMonitoringState.h"
#include "classes/Level1b/L1Product/Level1bNadirState.h"
#include "classes/Level1b/L1Product/Level1bProduct.h"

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

long peakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

int writeProduct(const std::string& path, std::uint64_t megabytes) {
  const PelvaneSample::ProductDescription description = largeProduct(megabytes * 1000000);
  PelvaneSample::writeProduct(description, path);
  std::cout << path << ": " << description.states.size() << " states, "
            << PelvaneSample::layoutOf(description).totalSize << " bytes\n";
  return 0;
}

int readProduct(const std::string& path) {
  Generic::globalLogger().setLogFile(path + ".log");
  Generic::InFile file(path, std::ios::binary);
  Level1b::Level1bProduct product;
  product.readHeaders(file);
  product.readStateInfo(file);
  product.readCalibrationData(file);

  std::uint64_t recordBytes = 0;
  std::size_t statesRead = 0;
  std::size_t readouts = 0;
  long peakAfterFirstRound = 0;
  const auto begin = std::chrono::steady_clock::now();
  // A 16-bit counter would never end on a product of 65,536 states.
  for (std::size_t index = 0; index < product.state_summary.size(); ++index) {
    const std::uint16_t s = static_cast<std::uint16_t>(index);
    const Level1b::L1bStateInfo& info = product.getStateInfo(s);
    if (!info.isReadable(0)) continue;
    std::unique_ptr<Level1b::GenericLevel1bState> state;
    switch (info.getMdsType()) {
      case Level1b::NADIR:
        product.readNadirMds(file, s);
        state.reset(product.l1bNadirState);
        product.l1bNadirState = nullptr;
        break;
      case Level1b::LIMB:
      case Level1b::OCCULTATION:
        if (info.getMdsType() == Level1b::LIMB) {
          product.readLimbMds(file, s);
        } else {
          product.readOccultationMds(file, s);
        }
        state.reset(product.l1bLimbState);
        product.l1bLimbState = nullptr;
        break;
      default: {
        // As the tool's monitoring reader does it.
        const Generic::Level1bDSD dsd = product.getDsd(info.getMdsDsdIndex());
        std::unique_ptr<Level1b::Level1bMonitoringState> monitoring(new Level1b::Level1bMonitoringState());
        monitoring->stateInfo = &info;
        monitoring->corners = &product.getStateCorners(s);
        monitoring->readMds(file, product.getMdsPosition(s, Level1b::MONITORING, dsd).offset);
        state = std::move(monitoring);
        break;
      }
    }
    recordBytes += static_cast<std::uint64_t>(info.getNumDsr()) * info.getDsrLength();
    readouts += state->getNoOfMeasurements();
    ++statesRead;
    if (statesRead == 8) peakAfterFirstRound = peakKilobytes();
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  const double megabytes = static_cast<double>(recordBytes) / 1e6;
  std::printf("states read:                  %zu (%zu readouts)\n", statesRead, readouts);
  std::printf("measurement records read:     %.1f MB in %.2f s\n", megabytes, seconds);
  std::printf("rate:                         %.1f MB/s\n", megabytes / seconds);
  std::printf("peak memory after 8 states:   %.1f MB\n", static_cast<double>(peakAfterFirstRound) / 1024.0);
  std::printf("peak memory after all states: %.1f MB\n", static_cast<double>(peakKilobytes()) / 1024.0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  try {
    if (command == "write" && (argc == 3 || argc == 4)) {
      return writeProduct(argv[2], argc == 4 ? std::strtoull(argv[3], nullptr, 10) : 500);
    }
    if (command == "read" && argc == 3) return readProduct(argv[2]);
  } catch (const Generic::GenericException& e) {
    std::cerr << "pelvane-state-read-benchmark: " << e.getDescription() << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "pelvane-state-read-benchmark: " << e.what() << "\n";
    return 1;
  }
  std::cerr << "usage: pelvane-state-read-benchmark write FILE [MB] | read FILE\n";
  return 2;
}
