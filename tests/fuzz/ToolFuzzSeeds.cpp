// pelvane-fuzz-tool-seeds OUTDIR: writes the seed corpus of the tool's fuzz target with the sample-product
// builder: the calibrated sample, and the same with one state of each kind alone, so that mutations of a
// smaller product reach every calibration of that kind.
#include <cstddef>
#include <exception>
#include <iostream>
#include <string>

#include "SampleProduct/SampleProduct.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: pelvane-fuzz-tool-seeds OUTDIR\n";
    return 2;
  }
  try {
    const std::string dir = argv[1];
    const PelvaneSample::ProductDescription calibrated = PelvaneSample::calibratedProduct();
    PelvaneSample::writeProduct(calibrated, dir + "/calibrated");
    // States 0 to 3 of the sample: NADIR, LIMB, OCCULTATION, MONITORING.
    const char* const names[] = {"nadir", "limb", "occultation", "monitoring"};
    for (std::size_t s = 0; s < 4; ++s) {
      PelvaneSample::ProductDescription single = calibrated;
      single.states.assign(1, calibrated.states[s]);
      PelvaneSample::writeProduct(single, dir + "/" + names[s]);
    }
  } catch (const std::exception& e) {
    std::cerr << "pelvane-fuzz-tool-seeds: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
