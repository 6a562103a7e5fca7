#pragma once

#include <cstdint>

#include "SampleProduct/SampleProduct.h"

namespace BenchmarkProduct {

// A product of at least targetBytes of measurement records: an orbit's mix of nadir, limb, occultation and
// monitoring states, their clusters covering all 8 x 1024 pixels with every pixel data type.
PelvaneSample::ProductDescription largeProduct(std::uint64_t targetBytes);

}  // namespace BenchmarkProduct
