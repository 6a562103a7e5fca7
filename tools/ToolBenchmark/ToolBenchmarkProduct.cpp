// pelvane-tool-benchmark-product FILE [MB]: writes a level-1b product for timing the tool: the states of the state
// reader's benchmark product (at least MB megabytes of measurement records, default 500) with the calibrated
// sample's key data, so that every calibration step has its data.
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "SampleProduct/SampleProduct.h"
#include "StateReadBenchmark/BenchmarkProduct.h"

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::cerr << "usage: pelvane-tool-benchmark-product FILE [MB]\n";
    return 2;
  }
  try {
    const std::uint64_t megabytes = argc == 3 ? std::strtoull(argv[2], nullptr, 10) : 500;
    PelvaneSample::ProductDescription product = PelvaneSample::calibratedProduct();
    product.mph.productName = "OMY_1B_TOOL_BENCHMARK";
    product.states = BenchmarkProduct::largeProduct(megabytes * 1000000).states;
    // The sample's SUMMARY_QUALITY holds a record for each of its own eight states only.
    std::vector<PelvaneSample::DataSet> dataSets;
    for (const PelvaneSample::DataSet& dataSet : product.dataSets) {
      if (dataSet.name != "SUMMARY_QUALITY") dataSets.push_back(dataSet);
    }
    product.dataSets = dataSets;
    PelvaneSample::writeProduct(product, argv[1]);
  } catch (const std::exception& e) {
    std::cerr << "pelvane-tool-benchmark-product: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
