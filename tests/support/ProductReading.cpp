/*
 * Reads a product file state by state and turns what goes wrong into counts or into the text of a
 * finding. readToLastState opens the file through openProduct and passes each readable state to
 * readState, which frees that state's objects before the next one starts. A GenericException is
 * caught in these readers and becomes a false or a count. findingOfCappedRun runs any callable
 * under a memory cap and reports every exception that reaches it, so the callable has to deal with
 * the project's own.
 */
#include "support/ProductReading.h"

#include <exception>
#include <ios>
#include <memory>
#include <string>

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

// The state objects are the caller's, read in full or not: the tool deletes each one after its state.
struct StateSlots {
  explicit StateSlots(Level1b::Level1bProduct& owner) : product(owner) {}
  // A copy would delete the same state objects a second time.
  StateSlots(const StateSlots&) = delete;
  StateSlots& operator=(const StateSlots&) = delete;
  // Runs on an exception too, so a state refused halfway is freed like a complete one. The
  // pointers are set to null so that nothing later meets a deleted object.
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
      // The state holds pointers to the info and the corners, so both are set before readMds and
      // it stays local to this case.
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
  // The division rounds down to whole readouts, and the one added covers the remainder. For 1,000
  // bytes: 1,000 / 94 = 10 readouts, 10 x 245,760 + 245,760 + 67,108,864 = 69,812,224 bytes.
  return static_cast<std::size_t>(productBytes / READOUT_BYTES_IN_FILE * READOUT_BYTES_IN_MEMORY +
                                  READOUT_BYTES_IN_MEMORY + MEMORY_BESIDES_READOUTS);
}

std::string findingOfCappedRun(std::size_t productBytes, const std::function<void()>& run) {
  const std::size_t cap = memoryCapFor(productBytes);
  // Declared outside the try block so that the handlers and the check after it can still ask for
  // the refused size.
  const AllocationProbe probe(-1, cap);
  const std::string refused = " bytes refused at the cap of " + std::to_string(cap) + " bytes";
  try {
    run();
  } catch (const std::exception& e) {
    // std::bad_alloc arrives here as well; the refused size, if there is one, tells a request over
    // the cap from other exceptions.
    return std::string("an exception outside the project's family: ") + e.what() +
           (probe.largestRefused() != 0 ? " (a request of " + std::to_string(probe.largestRefused()) + refused + ")"
                                        : std::string());
  } catch (...) {
    return "an exception outside the project's family and std::exception";
  }
  // Reached when run returned normally: a refusal that it caught and hid is still a finding.
  if (probe.largestRefused() != 0) {
    return "a request of " + std::to_string(probe.largestRefused()) + refused + " for a product of " +
           std::to_string(productBytes) + " bytes";
  }
  return "";
}

// The file is handed back through the caller's pointer because the states are read from it after
// the opening. After a false, file and product may be partly filled.
bool openProduct(const std::string& path, std::unique_ptr<Generic::InFile>& file, Level1b::Level1bProduct& product) {
  try {
    file.reset(new Generic::InFile(path, std::ios::binary));
    product.readHeaders(*file);
    product.readStateInfo(*file);
    product.readCalibrationData(*file);
  } catch (const Generic::GenericException&) {
    return false;
  }
  return true;
}

ProductReadResult readToLastState(const std::string& path) {
  ProductReadResult result;
  std::unique_ptr<Generic::InFile> file;
  Level1b::Level1bProduct product;
  if (!openProduct(path, file, product)) return result;
  result.opened = true;
  // A 16-bit counter would never end on a product of 65,536 states.
  for (std::size_t index = 0; index < product.state_summary.size(); ++index) {
    // The readers take a 16-bit number; for 65,536 states the last index, 65,535, still fits.
    const std::uint16_t s = static_cast<std::uint16_t>(index);
    const Level1b::L1bStateInfo& info = product.getStateInfo(s);
    // States skipped here enter neither count, so the two counts may add up to less than the
    // summary's size.
    if (!info.isReadable(0)) continue;
    // The try block stands inside the loop so that one refused state does not keep the later ones
    // from being read.
    try {
      readState(product, *file, s);
      ++result.statesRead;
    } catch (const Generic::GenericException&) {
      ++result.statesRefused;
    }
  }
  return result;
}

}  // namespace PelvaneTest
