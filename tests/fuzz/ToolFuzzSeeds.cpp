// pelvane-fuzz-tool-seeds OUTDIR: writes the seed corpus of the tool's fuzz target: each selector byte alone,
// one for every product and command line of the target, and for the calibrated sample under both command lines
// one input with an edit of each kind, as templates for the engine's mutations. The target makes the products
// itself.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "SampleProduct/SampleProduct.h"
#include "support/ProductEdits.h"

namespace {

// The target's six products under its two command lines (selector = product + 6 x command line).
const std::uint8_t SELECTORS = 12;
// The calibrated sample under each command line.
const std::uint8_t CALIBRATED_SELECTORS[] = {0, 6};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: pelvane-fuzz-tool-seeds OUTDIR\n";
    return 2;
  }
  try {
    const std::string dir = argv[1];
    for (std::uint8_t s = 0; s < SELECTORS; ++s) {
      PelvaneSample::writeBytes(dir + "/selector-" + std::to_string(s), {s});
    }
    const std::vector<PelvaneSample::Bytes> edits = PelvaneTest::ProductEdits::templateEdits();
    for (std::uint8_t s : CALIBRATED_SELECTORS) {
      for (std::size_t k = 0; k < edits.size(); ++k) {
        PelvaneSample::Bytes input{s};
        input.insert(input.end(), edits[k].begin(), edits[k].end());
        PelvaneSample::writeBytes(dir + "/selector-" + std::to_string(s) + "-edit-" + std::to_string(k), input);
      }
    }
  } catch (const std::exception& e) {
    std::cerr << "pelvane-fuzz-tool-seeds: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
