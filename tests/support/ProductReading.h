#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Generic {
class InFile;
}
namespace Level1b {
class Level1bProduct;
}

namespace PelvaneTest {

// A readout takes at most this many bytes in memory whatever its clusters: signal, noise error and dark-signal
// error (3 x 8 x 1024 doubles), straylight and memory-effect values (2 x 8 x 1024 bytes), and a polarisation
// slot of 64 doubles for each of up to 64 integration times.
constexpr std::uint64_t READOUT_BYTES_IN_MEMORY = 3 * 8 * 1024 * 8 + 2 * 8 * 1024 + 64 * 64 * 8;
static_assert(READOUT_BYTES_IN_MEMORY == 245760, "240 KiB a readout");
// The fewest bytes a readout takes in a product: in a MONITORING record its readout flag, one red-grass flag,
// its 20-byte geolocation and 72 unused bytes.
constexpr std::uint64_t READOUT_BYTES_IN_FILE = 1 + 1 + 20 + 72;
// What reading a product may hold at once besides its readouts: the PMD lists (3 x 65,535 entries at most),
// the polarisation slots, the STATES summary, the headers and the records of one state.
constexpr std::uint64_t MEMORY_BESIDES_READOUTS = 64ULL << 20;

// The most memory that reading a product of productBytes may hold at once: every readout its bytes can back,
// and MEMORY_BESIDES_READOUTS. A reader that asks for more sizes something from a count that no byte backs.
std::size_t memoryCapFor(std::size_t productBytes);

struct ProductReadResult {
  bool opened = false;    // headers, STATES records and calibration data read
  int statesRead = 0;     // read to their last record
  int statesRefused = 0;  // ended by one of the project's exceptions
};

// Runs run under the memory cap of a product of productBytes: "" when it ends, else what a fuzz target reports
// as a finding: an exception outside the project's family (those of the family are run's to take), or a
// request refused at the cap.
std::string findingOfCappedRun(std::size_t productBytes, const std::function<void()>& run);

// Opens the product at path as the tool does: headers, STATES records and calibration data read; false when
// one of the project's exceptions ended the opening.
bool openProduct(const std::string& path, std::unique_ptr<Generic::InFile>& file, Level1b::Level1bProduct& product);

// Reads the product at path as the tool does: headers, STATES records and calibration data, then every
// readable state with the reader of its kind (a monitoring state as the tool's own reader does it), deleting
// each state object before the next. The project's exceptions end the step they arise in, and a failed
// opening ends the read; any other exception escapes, std::bad_alloc included.
ProductReadResult readToLastState(const std::string& path);

}  // namespace PelvaneTest
