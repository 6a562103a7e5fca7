// The state readers decode the sample products exactly as the reader did before its storage was reworked
// for speed: the digests below were recorded with that reader (the commit "Refuse states whose records
// cannot back their size") and must not change while the storage and the decoding loops change.
#include <gtest/gtest.h>

#include <functional>
#include <ios>
#include <string>
#include <vector>

#include "SampleProduct/SampleProduct.h"
#include "StateReadBenchmark/BenchmarkProduct.h"
#include "StateReadBenchmark/StateDigest.h"
#include "classes/Generic/FileIO/InFile.h"
#include "classes/Level1b/L1Product/Level1bProduct.h"
#include "support/TestFiles.h"

using PelvaneSample::Patch;

TEST(StateDigest, SampleProductsDecodeAsBefore) {
  PelvaneTest::LogCapture log;
  const PelvaneSample::ProductDescription measurement = PelvaneSample::measurementProduct();
  const PelvaneSample::Layout layout = PelvaneSample::layoutOf(measurement);
  const std::uint64_t states = layout.stateRecord(0);
  struct Case {
    const char* name;
    std::function<PelvaneSample::ProductDescription()> product;
    std::vector<Patch> patches;
    const char* digest;
    std::size_t read;
    std::size_t failed;
  };
  const Case cases[] = {
      {"measurement product", PelvaneSample::measurementProduct, {}, "b1029772d56ad607", 8, 0},
      {"seven-state product", PelvaneSample::sevenStateProduct, {}, "c25b349e8a1f7d82", 2, 5},
      {"benchmark product of 8 states",
       [] { return BenchmarkProduct::largeProduct(26000000); },
       {},
       "2a39090a16227ffe",
       8,
       0},
      {"record length field of the third record of nadir state 6",
       PelvaneSample::measurementProduct,
       {Patch::u32(layout.measurementRecord(6, 2) + 12, 1426)},
       "4d74ff79b10a4540", 7, 1},
      {"monitoring latitude of 91 degrees in readout 1",
       PelvaneSample::measurementProduct,
       {Patch::u32(layout.measurementRecord(3, 0) + 25 + 2 + 4 + 20 + 12, 91000000)},
       "4adb5e912137c5fe", 7, 1},
      {"nadir latitude of 91 degrees in readout 1 of record 1",
       PelvaneSample::measurementProduct,
       // Readout 1's geolocation follows the head, 16 readout, 64 red-grass and 16 view flags and readout 0's;
       // its sub-satellite latitude after ESM, 12 angles, height and radius.
       {Patch::u32(layout.measurementRecord(0, 1) + 25 + 16 + 64 + 16 + 108 + 60, 91000000)},
       "1e1f859fed1ceb8f", 7, 1},
      {"pixel data type 7 in nadir state 6",
       PelvaneSample::measurementProduct,
       {Patch::u8(states + 1387 * 6 + 28 + 17 + 16, 7)},
       "dc0e9a23bcf2168d", 7, 1},
      {"first record a microsecond late, second two seconds late",
       PelvaneSample::measurementProduct,
       {Patch::u32(layout.measurementRecord(6, 0) + 8, 250001),
        Patch::u32(layout.measurementRecord(6, 1) + 4, 25689 + 6 * 60 + 2)},
       "dc62ede6fef9584e", 8, 0},
      {"NADIR software version below 8",
       [] {
         PelvaneSample::ProductDescription d = PelvaneSample::measurementProduct();
         d.mph.softwareVersion = "OMYR/7.04";
         return d;
       },
       {}, "ebf7b5857ea526ac", 8, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = PelvaneTest::tempPath("product");
    PelvaneSample::writeBytes(path, PelvaneSample::applyPatches(PelvaneSample::buildProduct(c.product()), c.patches));
    Generic::InFile file(path, std::ios::binary);
    Level1b::Level1bProduct product;
    product.readHeaders(file);
    product.readStateInfo(file);
    product.readCalibrationData(file);
    std::size_t read = 0;
    std::size_t failed = 0;
    const std::uint64_t digest = StateDigest::digestProduct(product, file, read, failed);
    EXPECT_EQ(c.digest, StateDigest::hex(digest));
    EXPECT_EQ(c.read, read);
    EXPECT_EQ(c.failed, failed);
  }
}
