// pelvane-sample OUTDIR: writes the seven-state sample level-1b product, the calibrated sample product (pattern
// measurements and every calibration data set) and an m-factor file valid for it into OUTDIR, one path a line.
#include <exception>
#include <iostream>
#include <string>

#include "SampleProduct/SampleProduct.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: pelvane-sample OUTDIR\n";
    return 2;
  }
  try {
    const std::string directory = argv[1];
    const std::string mFactorName = PelvaneSample::coveringMFactorFileName();
    const PelvaneSample::ProductDescription descriptions[] = {
        PelvaneSample::sevenStateProduct(),
        PelvaneSample::calibratedProduct(),
        PelvaneSample::mFactorProduct(PelvaneSample::MFactorKind::VALID, mFactorName),
    };
    for (const PelvaneSample::ProductDescription& description : descriptions) {
      const std::string path = directory + "/" + description.mph.productName;
      PelvaneSample::writeProduct(description, path);
      std::cout << path << "\n";
    }
  } catch (const std::exception& e) {
    std::cerr << "pelvane-sample: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
