#include "support/ProductReading.h"

#include <cstdio>
#include <ios>
#include <memory>
#include <new>

#include "SampleProduct/SampleProduct.h"
#include "classes/Generic/FileIO/InFile.h"
#include "classes/Generic/FileIO/ProductInfo/Level1bDSD.h"
#include "classes/Generic/GenericException.h"
#include "classes/Level1b/L1Product/Level1bLimbState.h"
#include "classes/Level1b/L1Product/Level1bMonitoringState.h"
#include "classes/Level1b/L1Product/Level1bNadirState.h"
#include "classes/Level1b/L1Product/Level1bProduct.h"
#include "support/AllocationProbe.h"

namespace PelvaneTest {

namespace {

// Fields of a STATES record and of its 17-byte cluster entries, as the format gives them.
constexpr std::uint64_t STATES_CLUSTERS = 28;
constexpr std::uint64_t CLUSTER_READOUTS = 14;  // uint16 readouts per record
constexpr std::uint64_t STATES_NUM_DSR = 1381;  // uint16 records of the state

std::uint64_t readoutsOf(const Level1b::L1bStateInfo& info) {
  std::uint64_t perRecord = 0;
  for (std::uint16_t c = 0; c < info.getNoOfClusters(); ++c) {
    const std::uint64_t n = info.getClusterConfiguration(c).readoutsPerDsr;
    if (n > perRecord) perRecord = n;
  }
  return perRecord * info.getNumDsr();
}

// The state objects are the caller's, read in full or not: the tool deletes each one after its state.
struct StateSlots {
  explicit StateSlots(Level1b::Level1bProduct& owner) : product(owner) {}
  StateSlots(const StateSlots&) = delete;
  StateSlots& operator=(const StateSlots&) = delete;
  ~StateSlots() {
    delete product.l1bNadirState;
    product.l1bNadirState = nullptr;
    delete product.l1bLimbState;
    product.l1bLimbState = nullptr;
  }
  Level1b::Level1bProduct& product;
};

void readState(Level1b::Level1bProduct& product, Generic::InFile& file, std::uint16_t s) {
  const StateSlots slots(product);
  const Level1b::L1bStateInfo& info = product.getStateInfo(s);
  switch (info.getMdsType()) {
    case Level1b::NADIR:
      product.readNadirMds(file, s);
      break;
    case Level1b::LIMB:
      product.readLimbMds(file, s);
      break;
    case Level1b::OCCULTATION:
      product.readOccultationMds(file, s);
      break;
    case Level1b::MONITORING: {
      // The tool's own reader: bind the state and read its records where the position rule puts them.
      const Generic::Level1bDSD dsd = product.getDsd(info.getMdsDsdIndex());
      Level1b::Level1bMonitoringState state;
      state.stateInfo = &info;
      state.corners = &product.getStateCorners(s);
      state.readMds(file, product.getMdsPosition(s, Level1b::MONITORING, dsd).offset);
      break;
    }
    default:
      break;
  }
}

}  // namespace

std::size_t memoryCapFor(std::size_t productBytes) {
  return static_cast<std::size_t>(productBytes / READOUT_BYTES_IN_FILE * READOUT_BYTES_IN_MEMORY +
                                  READOUT_BYTES_IN_MEMORY + MEMORY_BESIDES_READOUTS);
}

ProductReadResult readToLastState(const std::string& path, std::size_t passOverAbove) {
  ProductReadResult result;
  std::unique_ptr<Generic::InFile> file;
  Level1b::Level1bProduct product;
  try {
    file.reset(new Generic::InFile(path, std::ios::binary));
    product.readHeaders(*file);
    product.readStateInfo(*file);
    product.readCalibrationData(*file);
  } catch (const Generic::GenericException&) {
    return result;
  }
  result.opened = true;
  // A 16-bit counter would never end on a product of 65,536 states.
  for (std::size_t index = 0; index < product.state_summary.size(); ++index) {
    const std::uint16_t s = static_cast<std::uint16_t>(index);
    const Level1b::L1bStateInfo& info = product.getStateInfo(s);
    if (!info.isReadable(0)) continue;
    if (passOverAbove != 0 && readoutsOf(info) * READOUT_BYTES_IN_MEMORY > passOverAbove) {
      ++result.statesPassedOver;
      continue;
    }
    try {
      readState(product, *file, s);
      ++result.statesRead;
    } catch (const Generic::GenericException&) {
      ++result.statesRefused;
    } catch (const std::bad_alloc&) {
      if (passOverAbove == 0) throw;
      ++result.statesPassedOver;
    }
  }
  return result;
}

bool readerBoundsUnbackedStates(const std::string& path) {
  const PelvaneSample::ProductDescription description = PelvaneSample::measurementProduct();
  const std::uint64_t limb = PelvaneSample::layoutOf(description).stateRecord(1);
  PelvaneSample::writeBytes(
      path, PelvaneSample::applyPatches(PelvaneSample::buildProduct(description),
                                        {PelvaneSample::Patch::u16(limb + STATES_CLUSTERS + CLUSTER_READOUTS, 65535),
                                         PelvaneSample::Patch::u16(limb + STATES_NUM_DSR, 1)}));
  bool bounded = false;
  {
    // Far below the 13 GiB that 65,535 readouts take, and far above what the sample needs.
    AllocationProbe probe(-1, 256ULL << 20);
    try {
      bounded = readToLastState(path, 0).opened && probe.largestRefused() == 0;
    } catch (const std::bad_alloc&) {
      bounded = false;
    }
  }
  std::remove(path.c_str());
  return bounded;
}

}  // namespace PelvaneTest
