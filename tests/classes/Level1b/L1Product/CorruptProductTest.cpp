// Corrupt products must fail with the project's own exceptions: never a crash, an out-of-bounds access
// (the sanitizer build aborts on one), a foreign exception, or memory that the product's bytes cannot back.
#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <filesystem>
#include <iomanip>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "SampleProduct/SampleProduct.h"
#include "support/AllocationProbe.h"
#include "support/ProductReading.h"
#include "support/TestFiles.h"

using PelvaneTest::readToLastState;

namespace {

// Reads one variant to its last state under the memory cap that its size allows; any other end is a failure
// that names the variant. Returns whether a step of the reading failed with one of the project's exceptions.
bool someStepFails(const std::string& path, std::size_t size, const std::string& variant) {
  const std::size_t cap = PelvaneTest::memoryCapFor(size);
  PelvaneTest::AllocationProbe probe(-1, cap);
  PelvaneTest::ProductReadResult result;
  try {
    result = readToLastState(path);
  } catch (const std::exception& e) {
    ADD_FAILURE() << variant << ": an exception outside the project's family: " << e.what()
                  << "; largest request refused at the cap of " << cap << " bytes: " << probe.largestRefused();
    return false;
  }
  EXPECT_EQ(0u, probe.largestRefused()) << variant << ": a request refused at the cap of " << cap << " bytes";
  return !result.opened || result.statesRefused > 0;
}

// The bytes as PelvaneTest::hex reads them back ("0a ff"), so that a failing variant can be pasted into a test.
std::string hexPairs(const PelvaneSample::Bytes& bytes) {
  std::ostringstream text;
  text << std::hex << std::setfill('0');
  for (std::size_t i = 0; i < bytes.size(); ++i)
    text << (i == 0 ? "" : " ") << std::setw(2) << static_cast<int>(bytes[i]);
  return text.str();
}

}  // namespace

TEST(CorruptProduct, EveryVariantFailsWithTheProjectsExceptions) {
  PelvaneTest::LogCapture log(3);
  const PelvaneSample::Bytes good = PelvaneSample::buildProduct(PelvaneSample::measurementProduct());
  const std::string path = PelvaneTest::tempPath("product");
  PelvaneSample::writeBytes(path, good);
  EXPECT_FALSE(someStepFails(path, good.size(), "the undamaged product"));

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
    PelvaneSample::writeBytes(path, bytes);
    log.clear();
    failed += someStepFails(path, bytes.size(), "variant " + std::to_string(variant)) ? 1 : 0;
  }
  // Damage in values no reader checks goes unseen; the truncations alone make sure that the variants
  // reach the failure paths at all.
  EXPECT_GT(failed, 25);
  std::filesystem::remove_all(PelvaneTest::tempDir());
}

namespace {

// Fields of a STATES record that the reader takes as values (the rest of its tables is not read): the fixed
// head up to the used entries of the 17-byte cluster table, the MDS type to the used integration times, and the
// record counts.
constexpr std::uint64_t STATES_CLUSTERS = 28;
constexpr std::uint64_t CLUSTER_SIZE = 17;
constexpr std::uint64_t STATES_MDS_TYPE = 1116;
constexpr std::uint64_t STATES_INTEGRATION_TIMES = 1123;
constexpr std::uint64_t STATES_NUM_DSR = 1381;

typedef std::vector<std::pair<std::uint64_t, std::uint64_t>> Ranges;  // [begin, end) in the file

Ranges statesFields(const PelvaneSample::ProductDescription& description, const PelvaneSample::Layout& layout) {
  Ranges ranges;
  for (std::size_t k = 0; k < description.states.size(); ++k) {
    const PelvaneSample::State& state = description.states[k];
    const std::uint64_t record = layout.stateRecord(k);
    ranges.emplace_back(record, record + STATES_CLUSTERS + CLUSTER_SIZE * state.clusters.size());
    ranges.emplace_back(record + STATES_MDS_TYPE,
                        record + STATES_INTEGRATION_TIMES + 2 * state.integrationTimes.size());
    ranges.emplace_back(record + STATES_NUM_DSR, record + PelvaneSample::Layout::STATES_RECORD_SIZE);
  }
  return ranges;
}

// The main and specific product headers and the descriptors.
Ranges headers(const PelvaneSample::Layout& layout) {
  return {{0, layout.descriptorsOffset + layout.dataSets.size() * PelvaneSample::Layout::DSD_SIZE}};
}

// One shard of the sweep: overwrites in one region of one sample product from a seed of its own, so that the
// shards run side by side and each failure names the overwrite that repeats it.
struct SweepShard {
  std::string name;
  bool measurementSample;  // the measurement sample, else the seven-state sample (slower: 55 MB of readouts)
  bool statesRecords;      // the STATES records, else the headers
  unsigned seed;
  int variants;
};

std::vector<SweepShard> sweepShards() {
  std::vector<SweepShard> shards;
  const auto add = [&shards](const std::string& name, bool measurement, bool states, int count, int variants) {
    for (int i = 0; i < count; ++i) {
      shards.push_back(SweepShard{name + std::to_string(i), measurement, states,
                                  static_cast<unsigned>(1000 * shards.size() + 17), variants});
    }
  };
  add("MeasurementStates", true, true, 12, 150);
  add("MeasurementHeaders", true, false, 3, 150);
  add("SevenStateStates", false, true, 2, 100);
  add("SevenStateHeaders", false, false, 1, 100);
  return shards;
}

class CorruptProductSweep : public ::testing::TestWithParam<SweepShard> {};

}  // namespace

// Random 1-, 2- and 4-byte overwrites of the STATES records and the headers of the small samples (2,550
// variants in all), each read to the last state under the sanitizers and the memory cap its size allows.
TEST_P(CorruptProductSweep, EveryOverwriteFailsCleanlyInBoundedMemory) {
  const SweepShard& shard = GetParam();
  PelvaneTest::LogCapture log(3);
  const PelvaneSample::ProductDescription description =
      shard.measurementSample ? PelvaneSample::measurementProduct() : PelvaneSample::sevenStateProduct();
  const PelvaneSample::Layout layout = PelvaneSample::layoutOf(description);
  const PelvaneSample::Bytes good = PelvaneSample::buildProduct(description);
  const Ranges ranges = shard.statesRecords ? statesFields(description, layout) : headers(layout);
  const std::string path = PelvaneTest::tempPath("product");

  std::mt19937 random(shard.seed);
  std::uniform_int_distribution<std::size_t> pickRange(0, ranges.size() - 1);
  std::uniform_int_distribution<int> byte(0, 255);
  const unsigned widths[] = {1, 2, 4};
  int failed = 0;
  for (int variant = 0; variant < shard.variants; ++variant) {
    const unsigned width = widths[variant % 3];
    const std::pair<std::uint64_t, std::uint64_t>& range = ranges[pickRange(random)];
    const std::uint64_t at = std::uniform_int_distribution<std::uint64_t>(range.first, range.second - width)(random);
    PelvaneSample::Bytes replacement(width);
    for (unsigned char& b : replacement) b = static_cast<unsigned char>(byte(random));
    PelvaneSample::writeBytes(path,
                              PelvaneSample::applyPatches(good, {PelvaneSample::Patch::overwrite(at, replacement)}));
    log.clear();
    const std::string name = "variant " + std::to_string(variant) + ", Patch::overwrite(" + std::to_string(at) +
                             ", hex(\"" + hexPairs(replacement) + "\"))";
    failed += someStepFails(path, good.size(), name) ? 1 : 0;
  }
  // Most of these bytes are counts, sizes, times, names and flags that some check reads; a sweep in which hardly
  // any variant fails has missed the fields it was meant for.
  EXPECT_GT(failed, shard.variants / 10);
  std::filesystem::remove_all(PelvaneTest::tempDir());
}

INSTANTIATE_TEST_SUITE_P(Overwrites, CorruptProductSweep, ::testing::ValuesIn(sweepShards()),
                         [](const ::testing::TestParamInfo<SweepShard>& shard) { return shard.param.name; });
