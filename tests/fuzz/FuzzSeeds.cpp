// pelvane-fuzz-seeds OUTDIR: writes the seed corpus of the reader's fuzz target with the sample-product
// builder: the seven-state sample, the measurement sample and a product without states.
#include <exception>
#include <iostream>
#include <string>

#include "SampleProduct/SampleProduct.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: pelvane-fuzz-seeds OUTDIR\n";
    return 2;
  }
  try {
    const std::string dir = argv[1];
    PelvaneSample::writeProduct(PelvaneSample::sevenStateProduct(), dir + "/seven-states");
    PelvaneSample::writeProduct(PelvaneSample::measurementProduct(), dir + "/measurements");
    PelvaneSample::ProductDescription empty = PelvaneSample::sevenStateProduct();
    empty.states.clear();
    PelvaneSample::writeProduct(empty, dir + "/no-states");
  } catch (const std::exception& e) {
    std::cerr << "pelvane-fuzz-seeds: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
