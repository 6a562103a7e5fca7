#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "SampleProduct/SampleProduct.h"
#include "classes/Generic/FileIO/OutFile.h"
#include "classes/Generic/GenericException.h"
#include "classes/Level1b/Measurement/L1Polarisation.h"
#include "classes/Level1b/Measurement/PolarisationValues.h"
#include "support/ExpectThrown.h"
#include "support/InMemoryState.h"
#include "support/OneStateRun.h"
#include "support/RecordBytes.h"
#include "tools/Pelvane/OmyrLevel1cProduct.h"

// The records of the PMD and fractional polarisation passes, written through the writer's dispatchers.
namespace {

using PelvaneTest::OneStateRun;
using PelvaneTest::addReadoutsWithoutPixels;
using PelvaneTest::expectBytes;
using PelvaneTest::fileBytes;
using PelvaneTest::floatAt;
using PelvaneTest::putRecordHead;
using PelvaneTest::putU16;
using PelvaneTest::putU32;
using PelvaneTest::setNadirReadout;
using PelvaneTest::u16At;
using PelvaneTest::u32At;

// ---------------------------------------------------------------------------------------------------------
// PMD and fractional polarisation records

enum class Pass { PMD, FRAC_POL };

ByteBuffer writeStateRecord(OneStateRun& run, Pass pass) {
  {
    Generic::OutFile out(run.outputPath, std::ios::binary);
    if (pass == Pass::PMD) {
      run.product.writePmdMds(&run.memory.state(), out, run.dsd);
    } else {
      run.product.writeFracPolMds(&run.memory.state(), out, run.dsd);
    }
  }
  return fileBytes(run.outputPath);
}

// 40 readouts, NUM_PMD 320: 8 PMD readouts per readout; nPmd = 2240; 31 + 8960 + 40 x 108 bytes.
TEST(L1cPassRecords, NadirPmdRecord) {
  PelvaneSample::State d = PelvaneTest::stateDescription(PelvaneSample::NADIR, 5, 0.25f, {4}, {});
  d.numPmd = 320;
  d.duration = 160;
  OneStateRun run(d, 40);
  run.memory.state().integratedPmds.resize(320);
  for (std::uint16_t p = 0; p < 320; ++p) {
    for (int pmd = 0; pmd < 7; ++pmd) run.memory.state().integratedPmds[p].setValue(pmd, 10.0 * p + pmd);
  }
  for (std::uint16_t j = 0; j < 40; ++j) setNadirReadout(*run.memory.nadir(), j, 10);
  const ByteBuffer written = writeStateRecord(run, Pass::PMD);
  ASSERT_EQ(13311u, written.size());
  ByteBuffer head(31, 0);
  putRecordHead(head, d);
  putU32(head, 12, 13311);
  putU16(head, 25, 160);   // duration
  putU16(head, 27, 2240);  // 7 x 320
  putU16(head, 29, 40);
  expectBytes(head, ByteBuffer(written.begin(), written.begin() + 31));
  // PMD readouts in order, 7 values each: readout m's eight PMD readouts 8m to 8m + 7 follow each other.
  for (std::size_t p = 0; p < 320; ++p) {
    for (std::size_t pmd = 0; pmd < 7; ++pmd) {
      ASSERT_EQ(static_cast<float>(10 * p + pmd), floatAt(written, 31 + 4 * (7 * p + pmd))) << p << " " << pmd;
    }
  }
  // The geolocation of readout 39, unchanged: its ESM 40.
  EXPECT_EQ(40.0f, floatAt(written, 31 + 8960 + 39 * 108));
  EXPECT_EQ(13311u, run.dsd.getSize());
  EXPECT_EQ(1u, run.dsd.getNumDsr());
  EXPECT_EQ(-1, run.dsd.getDsrSize());
}

Level1b::PolarisationValues polarisationRecord(double v) {
  Level1b::PolarisationValues values;
  for (std::size_t i = 0; i < 12; ++i) {
    values.q[i] = v + i;
    values.u[i] = i == 0 ? 0.0 : v + i + 0.5;
  }
  return values;
}

// Integration times 16 and 4, 40 readouts: 10 records of readouts 0, 4, ..., 36 (entry 1), then 40 of readouts
// 0 to 39 (entry 0); 289 + 50 x 256 + 40 x 112 bytes.
TEST(L1cPassRecords, LimbFractionalPolarisationRecord) {
  const PelvaneSample::State d = PelvaneTest::stateDescription(PelvaneSample::LIMB, 2, 0.25f, {16, 4}, {});
  OneStateRun run(d, 40);
  for (std::uint16_t o = 0; o < 40; ++o) {
    run.memory.setPolarisation(o, 0, polarisationRecord(1000 + 10 * o));
    run.memory.setPolarisation(o, 1, polarisationRecord(2000 + 10 * o));
  }
  const ByteBuffer written = writeStateRecord(run, Pass::FRAC_POL);
  ASSERT_EQ(17569u, written.size());
  EXPECT_EQ(17569u, u32At(written, 12));
  EXPECT_EQ(40u, u16At(written, 27));
  EXPECT_EQ(50u, u16At(written, 29));
  EXPECT_EQ(2u, u16At(written, 31));
  EXPECT_EQ(16u, u16At(written, 33));
  EXPECT_EQ(4u, u16At(written, 35));
  EXPECT_EQ(0u, u16At(written, 37));
  EXPECT_EQ(10u, u16At(written, 161));
  EXPECT_EQ(40u, u16At(written, 163));
  EXPECT_EQ(0u, u16At(written, 165));
  struct Expected {
    std::size_t record;
    double v;  // of the record written there
  };
  const Expected records[] = {{0, 2000}, {1, 2040}, {9, 2360}, {10, 1000}, {11, 1010}, {49, 1390}};
  for (const Expected& e : records) {
    SCOPED_TRACE(e.record);
    const std::size_t at = 289 + 256 * e.record;
    // q and, in a LIMB state, u negated; u[0] = 0 becomes -0.0.
    EXPECT_EQ(static_cast<float>(-(e.v + 3)), floatAt(written, at + 4 * 3));
    EXPECT_EQ(static_cast<float>(-(e.v + 3.5)), floatAt(written, at + 4 * (24 + 3)));
    EXPECT_EQ(0x80000000u, u32At(written, at + 4 * 24));
  }
}

// 10 readouts at integration times 16 and 4: q = 4 and 1, r = 10 / 4 = 2 and 10, nPol 12. The record holds
// the r[i] records its header counts (readouts 0 and 4 at entry 1; readout 8 has no complete window):
// 289 + 12 x 256 + 10 x 112 = 4481 bytes.
TEST(L1cPassRecords, FractionalPolarisationRecordsFollowTheCounts) {
  const PelvaneSample::State d = PelvaneTest::stateDescription(PelvaneSample::OCCULTATION, 2, 0.25f, {16, 4}, {});
  OneStateRun run(d, 10);
  for (std::uint16_t o = 0; o < 10; ++o) {
    run.memory.setPolarisation(o, 0, polarisationRecord(1000 + 10 * o));
    run.memory.setPolarisation(o, 1, polarisationRecord(2000 + 10 * o));
  }
  const ByteBuffer written = writeStateRecord(run, Pass::FRAC_POL);
  ASSERT_EQ(4481u, written.size());
  EXPECT_EQ(4481u, u32At(written, 12));
  EXPECT_EQ(12u, u16At(written, 29));
  EXPECT_EQ(2u, u16At(written, 161));
  EXPECT_EQ(10u, u16At(written, 163));
  const struct {
    std::size_t record;
    double v;
  } records[] = {{0, 2000}, {1, 2040}, {2, 1000}, {11, 1090}};
  for (const auto& e : records) {
    SCOPED_TRACE(e.record);
    const std::size_t at = 289 + 256 * e.record;
    EXPECT_EQ(static_cast<float>(-(e.v + 3)), floatAt(written, at + 4 * 3));
    // An OCCULTATION state negates u as a LIMB state does.
    EXPECT_EQ(static_cast<float>(-(e.v + 3.5)), floatAt(written, at + 4 * (24 + 3)));
    EXPECT_EQ(static_cast<float>(-(e.v + 11.5)), floatAt(written, at + 4 * (24 + 11)));
  }
  EXPECT_EQ(4481u, run.dsd.getSize());
}

// A state with one integration time: one record per readout from entry 0; the lists hold one value each.
TEST(L1cPassRecords, SingleIntegrationTimeAndNadirSigns) {
  const PelvaneSample::State d = PelvaneTest::stateDescription(PelvaneSample::NADIR, 2, 0.25f, {4}, {});
  OneStateRun run(d, 3);
  for (std::uint16_t o = 0; o < 3; ++o) run.memory.setPolarisation(o, 0, polarisationRecord(100 * o));
  const ByteBuffer written = writeStateRecord(run, Pass::FRAC_POL);
  ASSERT_EQ(289u + 3 * 256 + 3 * 108, written.size());
  EXPECT_EQ(3u, u16At(written, 29));
  EXPECT_EQ(1u, u16At(written, 31));
  EXPECT_EQ(4u, u16At(written, 33));
  EXPECT_EQ(0u, u16At(written, 35));
  EXPECT_EQ(3u, u16At(written, 161));
  EXPECT_EQ(0u, u16At(written, 163));
  // q negated, u of a NADIR state as it is.
  EXPECT_EQ(-201.0f, floatAt(written, 289 + 2 * 256 + 4));
  EXPECT_EQ(201.5f, floatAt(written, 289 + 2 * 256 + 4 * 25));
}

// nPol is the sum of the r[i] over up to 64 integration times, each up to the readouts: it is summed in 32 bits,
// and a sum the record's 16-bit field cannot hold is refused. 1040 readouts, integration times 69 and 63 times
// 1: r = 1040 / 69 = 15 and 63 x 1040, nPol 65535, 289 + 65535 x 256 + 1040 x 108 = 16889569 bytes; with 65
// first, r[0] = 16 and nPol 65536.
TEST(L1cPassRecords, FractionalPolarisationCountBeyond16BitsIsRefused) {
  for (const std::uint16_t longest : {69, 65}) {
    SCOPED_TRACE(longest);
    std::vector<std::uint16_t> integrationTimes(64, 1);
    integrationTimes[0] = longest;
    PelvaneSample::State d = PelvaneTest::stateDescription(PelvaneSample::NADIR, 2, 0.25f, integrationTimes, {});
    d.stateId = 7;
    OneStateRun run(d, 0);
    addReadoutsWithoutPixels(*run.memory.nadir(), 1040);
    Level1b::L1Polarisation& polarisation = run.memory.state().polarisation;
    polarisation.setNoOfObservations(1040);
    for (std::uint16_t o = 0; o < 1040; ++o) polarisation.setNoOfIts(o, 64);
    if (longest == 65) {
      PelvaneTest::expectThrown<Generic::InvalidL1FileException>(
          [&] { writeStateRecord(run, Pass::FRAC_POL); },
          "More polarisation records than the fractional polarisation record can count in state id 7: 65536, at "
          "most 65535");
      EXPECT_TRUE(fileBytes(run.outputPath).empty());
      EXPECT_EQ(0u, run.dsd.getNumDsr());
      continue;
    }
    const ByteBuffer written = writeStateRecord(run, Pass::FRAC_POL);
    ASSERT_EQ(16889569u, written.size());
    EXPECT_EQ(16889569u, u32At(written, 12));
    EXPECT_EQ(1040u, u16At(written, 27));
    EXPECT_EQ(65535u, u16At(written, 29));
    EXPECT_EQ(64u, u16At(written, 31));
    EXPECT_EQ(69u, u16At(written, 33));
    EXPECT_EQ(1u, u16At(written, 33 + 2 * 63));
    EXPECT_EQ(15u, u16At(written, 161));
    EXPECT_EQ(1040u, u16At(written, 161 + 2 * 63));
    EXPECT_EQ(16889569u, run.dsd.getSize());
  }
}

struct StateRecordRefusal {
  const char* name;
  Pass pass;
  int mdsType;
  std::vector<std::uint16_t> integrationTimes;
  std::uint16_t readouts;
  std::string description;  // empty: nothing written and no failure
};

TEST(L1cPassRecords, RefusedAndSkippedStates) {
  const StateRecordRefusal cases[] = {
      {"PMD record without readouts", Pass::PMD, PelvaneSample::NADIR, {4}, 0,
       "No readouts for the PMD or fractional polarisation record of state id 1"},
      {"polarisation record without readouts", Pass::FRAC_POL, PelvaneSample::LIMB, {4}, 0,
       "No readouts for the PMD or fractional polarisation record of state id 1"},
      {"MONITORING PMD", Pass::PMD, PelvaneSample::MONITORING, {4}, 2, ""},
      {"MONITORING polarisation", Pass::FRAC_POL, PelvaneSample::MONITORING, {4}, 2, ""},
  };
  for (const StateRecordRefusal& c : cases) {
    SCOPED_TRACE(c.name);
    PelvaneSample::State d = PelvaneTest::stateDescription(c.mdsType, 1, 0.25f, c.integrationTimes, {});
    d.stateId = 1;
    OneStateRun run(d, c.readouts);
    if (c.description.empty()) {
      EXPECT_TRUE(writeStateRecord(run, c.pass).empty());
    } else {
      PelvaneTest::expectThrown<Generic::InvalidL1FileException>([&] { writeStateRecord(run, c.pass); },
                                                                 c.description);
      EXPECT_TRUE(fileBytes(run.outputPath).empty());
    }
    EXPECT_EQ(0u, run.dsd.getNumDsr());
  }
}

// NUM_PMD no multiple of the readouts: the record falls short and is not written.
TEST(L1cPassRecords, ShortPmdRecordIsNotWritten) {
  PelvaneSample::State d = PelvaneTest::stateDescription(PelvaneSample::NADIR, 1, 0.25f, {4}, {});
  d.numPmd = 5;
  OneStateRun run(d, 2);
  run.memory.state().integratedPmds.resize(5);
  PelvaneTest::expectAssertion("src/tools/Pelvane/OmyrLevel1cProduct_1964: failed assertion `offset == mdsrSize'",
                               [&] { writeStateRecord(run, Pass::PMD); });
  EXPECT_TRUE(fileBytes(run.outputPath).empty());
  EXPECT_EQ(0u, run.dsd.getNumDsr());
}

}  // namespace
