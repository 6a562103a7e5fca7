// Corrupt products must fail with the project's own exceptions: never a crash, an out-of-bounds access
// (the sanitizer build aborts on one) or a foreign exception.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>

#include "SampleProduct/SampleProduct.h"
#include "classes/Generic/FileIO/InFile.h"
#include "classes/Generic/GenericException.h"
#include "classes/Level1b/L1Product/Level1bLimbState.h"
#include "classes/Level1b/L1Product/Level1bNadirState.h"
#include "classes/Level1b/L1Product/Level1bProduct.h"
#include "support/TestFiles.h"

namespace {

// Opens the product and reads every readable nadir, limb and occultation state; returns how many
// steps failed with a family exception.
int readEverything(const std::string& path) {
  int failures = 0;
  std::unique_ptr<Generic::InFile> file;
  Level1b::Level1bProduct product;
  try {
    file.reset(new Generic::InFile(path, std::ios::binary));
    product.readHeaders(*file);
    product.readStateInfo(*file);
    product.readCalibrationData(*file);
  } catch (const Generic::GenericException&) {
    return 1;
  }
  for (std::size_t index = 0; index < product.state_summary.size(); ++index) {
    const std::uint16_t s = static_cast<std::uint16_t>(index);
    const Level1b::L1bStateInfo& info = product.getStateInfo(s);
    if (!info.isReadable(0)) continue;
    try {
      switch (info.getMdsType()) {
        case Level1b::NADIR:
          product.readNadirMds(*file, s);
          break;
        case Level1b::LIMB:
          product.readLimbMds(*file, s);
          break;
        case Level1b::OCCULTATION:
          product.readOccultationMds(*file, s);
          break;
        default:
          break;
      }
    } catch (const Generic::GenericException&) {
      ++failures;
    }
    // The caller owns the state object, read in full or not.
    delete product.l1bNadirState;
    product.l1bNadirState = nullptr;
    delete product.l1bLimbState;
    product.l1bLimbState = nullptr;
  }
  return failures;
}

}  // namespace

TEST(CorruptProduct, EveryVariantFailsWithTheProjectsExceptions) {
  PelvaneTest::LogCapture log(3);
  const PelvaneSample::Bytes good = PelvaneSample::buildProduct(PelvaneSample::measurementProduct());
  const std::string path = PelvaneTest::tempPath("product");
  PelvaneSample::writeBytes(path, good);
  EXPECT_EQ(0, readEverything(path));

  // A fixed seed: every run tries the same variants, so a failure can be repeated.
  std::mt19937 random(20261217u);
  std::uniform_int_distribution<std::size_t> position(0, good.size() - 1);
  std::uniform_int_distribution<int> byte(0, 255);
  int failed = 0;
  for (int variant = 0; variant < 200; ++variant) {
    PelvaneSample::Bytes bytes = good;
    if (variant % 4 == 0) {
      bytes.resize(position(random));
    } else {
      // A few bytes in one place, as a damaged sector or a bad field would be.
      const std::size_t at = position(random);
      for (std::size_t k = at; k < bytes.size() && k < at + 1 + static_cast<std::size_t>(variant % 3); ++k) {
        bytes[k] = static_cast<unsigned char>(byte(random));
      }
    }
    SCOPED_TRACE("variant " + std::to_string(variant));
    PelvaneSample::writeBytes(path, bytes);
    log.clear();
    try {
      failed += readEverything(path) > 0 ? 1 : 0;
    } catch (const Generic::GenericException& e) {
      ADD_FAILURE() << "escaped the per-step handlers: " << e.getDescription();
    } catch (...) {
      ADD_FAILURE() << "an exception outside the project's family";
    }
  }
  // Damage in values no reader checks goes unseen; the truncations alone make sure that the variants
  // reach the failure paths at all.
  EXPECT_GT(failed, 25);
}
