// pelvane-fuzz-tool-seeds OUTDIR: writes the seed corpus of the tool's fuzz target with the sample-product
// builder: the calibrated sample, the same with the m-factor data sets of its own, and with one state of
// each kind alone, so that mutations of a smaller product reach every calibration of that kind. The target
// runs an input of odd size with an m-factor file: each seed is written with an even and an odd size,
// zero bytes after the product making up the size.
#include <cstddef>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "SampleProduct/SampleProduct.h"

namespace {

void write(const PelvaneSample::ProductDescription& description, const std::string& path) {
  PelvaneSample::Bytes bytes = PelvaneSample::buildProduct(description);
  if (bytes.size() % 2 != 0) bytes.push_back(0);
  PelvaneSample::writeBytes(path + "-even", bytes);
  bytes.push_back(0);
  PelvaneSample::writeBytes(path + "-odd", bytes);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: pelvane-fuzz-tool-seeds OUTDIR\n";
    return 2;
  }
  try {
    const std::string dir = argv[1];
    const PelvaneSample::ProductDescription calibrated = PelvaneSample::calibratedProduct();
    write(calibrated, dir + "/calibrated");
    PelvaneSample::ProductDescription withMFactors = calibrated;
    const std::vector<PelvaneSample::DataSet> mFactors = PelvaneSample::mFactorDataSets(PelvaneSample::MFactorKind::VALID);
    // Before the measurement data sets, as the calibration data sets are.
    withMFactors.dataSets.insert(withMFactors.dataSets.begin() + 2, mFactors.begin(), mFactors.end());
    write(withMFactors, dir + "/m-factors");
    // States 0 to 3 of the sample: NADIR, LIMB, OCCULTATION, MONITORING.
    const char* const names[] = {"nadir", "limb", "occultation", "monitoring"};
    for (std::size_t s = 0; s < 4; ++s) {
      PelvaneSample::ProductDescription single = calibrated;
      single.states.assign(1, calibrated.states[s]);
      write(single, dir + "/" + names[s]);
    }
  } catch (const std::exception& e) {
    std::cerr << "pelvane-fuzz-tool-seeds: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
