// pelvane-sample OUTDIR: writes the seven-state sample level-1b product into OUTDIR.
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
    PelvaneSample::ProductDescription description = PelvaneSample::sevenStateProduct();
    std::string path = std::string(argv[1]) + "/" + description.mph.productName;
    PelvaneSample::writeProduct(description, path);
    std::cout << path << "\n";
  } catch (const std::exception& e) {
    std::cerr << "pelvane-sample: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
