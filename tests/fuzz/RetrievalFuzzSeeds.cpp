// pelvane-fuzz-retrieval-seeds OUTDIR: writes the seed corpus of the retrieval export's fuzz target: no edit (the
// calibrated sample itself, whose nadir and limb states meet the target's fit windows) and an edit of each kind,
// as templates for the engine's mutations. The target makes the product itself.
#include <cstddef>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "SampleProduct/SampleProduct.h"
#include "support/ProductEdits.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: pelvane-fuzz-retrieval-seeds OUTDIR\n";
    return 2;
  }
  try {
    const std::string dir = argv[1];
    PelvaneSample::writeBytes(dir + "/calibrated", {});
    const std::vector<PelvaneSample::Bytes> edits = PelvaneTest::ProductEdits::templateEdits();
    for (std::size_t k = 0; k < edits.size(); ++k)
      PelvaneSample::writeBytes(dir + "/edit-" + std::to_string(k), edits[k]);
  } catch (const std::exception& e) {
    std::cerr << "pelvane-fuzz-retrieval-seeds: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
