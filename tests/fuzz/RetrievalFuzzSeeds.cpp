// pelvane-fuzz-retrieval-seeds OUTDIR: writes the seed corpus of the retrieval export's fuzz target with the
// sample-product builder: the calibrated sample, whose nadir and limb states meet the target's fit windows.
#include <exception>
#include <iostream>
#include <string>

#include "SampleProduct/SampleProduct.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: pelvane-fuzz-retrieval-seeds OUTDIR\n";
    return 2;
  }
  try {
    PelvaneSample::writeProduct(PelvaneSample::calibratedProduct(), std::string(argv[1]) + "/calibrated");
  } catch (const std::exception& e) {
    std::cerr << "pelvane-fuzz-retrieval-seeds: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
