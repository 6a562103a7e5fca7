/*
 * Checks a polarisation record that is read from and written to 256 big-endian bytes and queried
 * by PMD or overlap number. Reading negates q, and u on request; writing undoes this, so the same
 * flag must be used both ways to get the original bytes back. One table of words supplies the
 * input for most tests, and the expected values follow from the lists beside it. The remaining
 * tests cover NaN, values too large for a float, and buffers that are too short.
 */
#include "classes/Level1b/Measurement/PolarisationValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "classes/Generic/GenericException.h"

using Level1b::PolarisationValues;

namespace {

// One fractional polarisation record as 64 big-endian float32 words.
const std::uint32_t RECORD_WORDS[64] = {
    // q, indices 0 to 11: 0, 0.125, 0.25, ... 1.375
    0x00000000, 0x3E000000, 0x3E800000, 0x3EC00000, 0x3F000000, 0x3F200000,
    0x3F400000, 0x3F600000, 0x3F800000, 0x3F900000, 0x3FA00000, 0x3FB00000,
    // error of q: 0.0625, 0.125, ... 0.75
    0x3D800000, 0x3E000000, 0x3E400000, 0x3E800000, 0x3EA00000, 0x3EC00000,
    0x3EE00000, 0x3F000000, 0x3F100000, 0x3F200000, 0x3F300000, 0x3F400000,
    // u: -0, -0.125, 0.25, -0.375, 0.5, -0.625, 0.75, -0.875, 1, -1.125, 1.25, -1.375
    0x80000000, 0xBE000000, 0x3E800000, 0xBEC00000, 0x3F000000, 0xBF200000,
    0x3F400000, 0xBF600000, 0x3F800000, 0xBF900000, 0x3FA00000, 0xBFB00000,
    // error of u: 2, 3, ... 13
    0x40000000, 0x40400000, 0x40800000, 0x40A00000, 0x40C00000, 0x40E00000,
    0x41000000, 0x41100000, 0x41200000, 0x41300000, 0x41400000, 0x41500000,
    // wavelengths, indices 0 to 12: 300, 400, ... 1500
    0x43960000, 0x43C80000, 0x43FA0000, 0x44160000, 0x442F0000, 0x44480000,
    0x44610000, 0x447A0000, 0x44898000, 0x44960000, 0x44A28000, 0x44AF0000, 0x44BB8000,
    // curve parameters: 1.5, -2.5, 0.5
    0x3FC00000, 0xC0200000, 0x3F000000,
};
// 24 words come before u, 12 of q and 12 of its errors, so u starts at byte 24 * 4 = 96.
const std::uint32_t FIRST_U_BYTE = 96;

// Emits the highest byte of each word first, so 0x3E800000 becomes 3E 80 00 00 whatever the byte
// order of the host.
ByteBuffer recordBytes() {
  ByteBuffer bytes;
  for (std::uint32_t word : RECORD_WORDS) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<unsigned char>(word >> shift));
  }
  return bytes;
}

// Each call also checks that read consumes the whole record, 64 * 4 = 256 bytes.
PolarisationValues readRecord(bool negateU) {
  const ByteBuffer bytes = recordBytes();
  PolarisationValues record;
  std::uint32_t offset = 0;
  record.read(&bytes, offset, negateU);
  EXPECT_EQ(256u, offset);
  return record;
}

}  // namespace

TEST(PolarisationValues, DefaultIsAllZero) {
  const PolarisationValues record;
  for (double value : record.q) EXPECT_EQ(0.0, value);
  for (double value : record.uError) EXPECT_EQ(0.0, value);
  for (double value : record.wavelength) EXPECT_EQ(0.0, value);
  for (double value : record.curveParameters) EXPECT_EQ(0.0, value);
}

// The table holds 0.125 for q at index 1, which reads as -0.125 with either flag. For u it holds
// -0.125, which stays so without the flag and becomes 0.125 with it. Errors and wavelengths keep
// their sign.
TEST(PolarisationValues, ReadNegatesQAlwaysAndUOnRequest) {
  for (bool negateU : {false, true}) {
    SCOPED_TRACE(negateU);
    const PolarisationValues record = readRecord(negateU);
    const double uSign = negateU ? -1.0 : 1.0;
    EXPECT_EQ(-0.125, record.q[1]);
    EXPECT_EQ(-1.375, record.q[11]);
    EXPECT_EQ(0.0625, record.qError[0]);
    EXPECT_EQ(uSign * -0.125, record.u[1]);
    EXPECT_EQ(uSign * 0.25, record.u[2]);
    EXPECT_EQ(13.0, record.uError[11]);
    EXPECT_EQ(1500.0, record.wavelength[12]);
    // Index 0 and the curve parameters are kept as they are.
    EXPECT_EQ(0.0, record.q[0]);
    // 0.0 and -0.0 compare equal, so only the sign bit shows that q at index 0 was negated as
    // well: the table holds +0 and the record -0.
    EXPECT_TRUE(std::signbit(record.q[0]));
    EXPECT_EQ(300.0, record.wavelength[0]);
    EXPECT_EQ(1.5, record.curveParameters[0]);
    EXPECT_EQ(-2.5, record.curveParameters[1]);
    EXPECT_EQ(0.5, record.curveParameters[2]);
  }
}

// PMD numbers 0 to 5 map to index number + 1: PMD 3 uses index 4, so q is -0.5 and the wavelength
// 700. PMD 6 also takes index 4, except for its wavelength at index 12.
TEST(PolarisationValues, GettersByPmdAndOverlapNumber) {
  const PolarisationValues record = readRecord(false);
  struct Case { int pmdNo; double q; double qError; double u; double uError; double wavelength; };
  const Case pmdCases[] = {
      {0, -0.125, 0.125, -0.125, 3.0, 400.0},
      {3, -0.5, 0.3125, 0.5, 6.0, 700.0},
      {5, -0.75, 0.4375, 0.75, 8.0, 900.0},
      // PMD 6 shares q, u and their errors with PMD 3 but has the wavelength of index 12.
      {6, -0.5, 0.3125, 0.5, 6.0, 1500.0},
  };
  for (const Case& c : pmdCases) {
    SCOPED_TRACE(c.pmdNo);
    EXPECT_EQ(c.q, record.getQ(c.pmdNo));
    EXPECT_EQ(c.qError, record.getQError(c.pmdNo));
    EXPECT_EQ(c.u, record.getU(c.pmdNo));
    EXPECT_EQ(c.uError, record.getUError(c.pmdNo));
    EXPECT_EQ(c.wavelength, record.getWavelength(c.pmdNo));
  }
  // Overlap numbers map to index number + 7, so 0 gives the wavelength 1000 and 4 uses index 11.
  // The pmdNo field holds the overlap number here.
  const Case overlapCases[] = {
      {0, -0.875, 0.5, -0.875, 9.0, 1000.0},
      {4, -1.375, 0.75, -1.375, 13.0, 1400.0},
  };
  for (const Case& c : overlapCases) {
    SCOPED_TRACE(c.pmdNo);
    const std::uint16_t ovlNo = static_cast<std::uint16_t>(c.pmdNo);
    EXPECT_EQ(c.q, record.getQOverlap(ovlNo));
    EXPECT_EQ(c.qError, record.getQErrorOverlap(ovlNo));
    EXPECT_EQ(c.u, record.getUOverlap(ovlNo));
    EXPECT_EQ(c.uError, record.getUErrorOverlap(ovlNo));
    EXPECT_EQ(c.wavelength, record.getWavelengthOverlap(ovlNo));
  }
}

// Valid PMD numbers are 0 to 6 and overlap numbers 0 to 4. PMD numbers are signed, so -1 is tried
// too; 65535 is the largest number a 16-bit overlap argument can hold.
TEST(PolarisationValues, GettersRefuseNumbersOutOfRange) {
  const PolarisationValues record;
  const std::string PATH = "src/classes/Level1b/Measurement/PolarisationValues_";
  const std::string PMD = ": failed assertion `(unsigned)_pmdNo < NR_OF_PMDS'";
  const std::string OVERLAP = ": failed assertion `_ovlNo < NR_OF_PMD_OVL'";
  struct Case { const char* name; std::function<double()> call; std::string expected; };
  const Case cases[] = {
      {"getQ -1", [&] { return record.getQ(-1); }, PATH + "309" + PMD},
      {"getQ 7", [&] { return record.getQ(7); }, PATH + "309" + PMD},
      {"getU 7", [&] { return record.getU(7); }, PATH + "328" + PMD},
      {"getQError -1", [&] { return record.getQError(-1); }, PATH + "347" + PMD},
      {"getUError 7", [&] { return record.getUError(7); }, PATH + "366" + PMD},
      {"getWavelength 7", [&] { return record.getWavelength(7); }, PATH + "385" + PMD},
      {"getQOverlap 5", [&] { return record.getQOverlap(5); }, PATH + "232" + OVERLAP},
      {"getQErrorOverlap 5", [&] { return record.getQErrorOverlap(5); }, PATH + "246" + OVERLAP},
      {"getUOverlap 5", [&] { return record.getUOverlap(5); }, PATH + "260" + OVERLAP},
      {"getUErrorOverlap 5", [&] { return record.getUErrorOverlap(5); }, PATH + "274" + OVERLAP},
      {"getWavelengthOverlap 65535", [&] { return record.getWavelengthOverlap(65535); }, PATH + "288" + OVERLAP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.call();
      ADD_FAILURE() << "expected the assertion";
    } catch (const Generic::AssertException& e) {
      EXPECT_EQ(c.expected, e.getDescription());
    }
  }
}

// Comparing bytes instead of values also covers the sign of zero: u at index 0 is stored as
// 0x80000000 and must come back as that. Writing starts at offset 1, so the leading 0xAA shows
// that nothing is written before the offset.
TEST(PolarisationValues, WriteReproducesTheRecordReadWithTheSameFlag) {
  const ByteBuffer original = recordBytes();
  for (bool negateU : {false, true}) {
    SCOPED_TRACE(negateU);
    const PolarisationValues record = readRecord(negateU);
    ByteBuffer written(257, 0xAA);
    std::uint32_t offset = 1;
    record.write(&written, offset, negateU);
    EXPECT_EQ(257u, offset);
    EXPECT_EQ(0xAA, written[0]);
    EXPECT_EQ(original, ByteBuffer(written.begin() + 1, written.end()));

    // With the other flag only the sign bits of the twelve u values change.
    ByteBuffer flipped(256, 0);
    offset = 0;
    record.write(&flipped, offset, !negateU);
    ByteBuffer expected = original;
    // In big-endian order the sign is the top bit of a value's first byte. For u at index 1 that
    // is byte 96 + 4 = 100, where 0xBE becomes 0x3E.
    for (std::uint32_t i = 0; i < 12; ++i) expected[FIRST_U_BYTE + 4 * i] ^= 0x80;
    EXPECT_EQ(expected, flipped);
  }
}

// The error of q starts at byte 12 * 4 = 48. NaN equals nothing, itself included, so comparing
// with 0.0 proves the replacement.
TEST(PolarisationValues, NaNReadsAndWritesAsZero) {
  ByteBuffer bytes = recordBytes();
  bytes[48] = 0x7F;  // error of q, index 0: quiet NaN
  bytes[49] = 0xC0;
  bytes[50] = 0x00;
  bytes[51] = 0x00;
  PolarisationValues record;
  std::uint32_t offset = 0;
  record.read(&bytes, offset, false);
  EXPECT_EQ(0.0, record.qError[0]);

  // u at index 3 is word 24 + 3 = 27 and is written to bytes 108 to 111.
  record.u[3] = std::nan("");
  ByteBuffer written(256, 0xAA);
  offset = 0;
  record.write(&written, offset, false);
  EXPECT_EQ(ByteBuffer({0x00, 0x00, 0x00, 0x00}), ByteBuffer(written.begin() + 108, written.begin() + 112));
}

// A double beyond the float range has no float: it is written as 0, like NaN, never converted.
TEST(PolarisationValues, WritesValuesBeyondTheFloatRangeAsZero) {
  struct Case {
    const char* name;
    double value;  // stored in u[3] and in q[2], which is written negated
    ByteBuffer u;  // bytes 108 to 111
    ByteBuffer q;  // bytes 8 to 11
  };
  // Replaced values are written as +0 even for the negated q, so its first byte is 0x00 and not
  // 0x80. The largest float is still in range and must be converted exactly, which makes the limit
  // inclusive; in q it only gains the sign bit, turning 0x7F into 0xFF.
  const Case cases[] = {
      {"beyond the float range", 1e39, {0x00, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x00, 0x00}},
      {"below the float range", -1e300, {0x00, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x00, 0x00}},
      {"infinity", std::numeric_limits<double>::infinity(), {0x00, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x00, 0x00}},
      {"largest float", 3.4028234663852886e38, {0x7F, 0x7F, 0xFF, 0xFF}, {0xFF, 0x7F, 0xFF, 0xFF}},
      {"one half", 0.5, {0x3F, 0x00, 0x00, 0x00}, {0xBF, 0x00, 0x00, 0x00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PolarisationValues record;
    record.u[3] = c.value;
    record.q[2] = c.value;
    ByteBuffer written(256, 0xAA);
    std::uint32_t offset = 0;
    record.write(&written, offset, false);
    EXPECT_EQ(256u, offset);
    EXPECT_EQ(c.u, ByteBuffer(written.begin() + 108, written.begin() + 112));
    EXPECT_EQ(c.q, ByteBuffer(written.begin() + 8, written.begin() + 12));
  }
}

// With 255 bytes the last value fails, since 252 + 4 is more than 255. Reading is not all or
// nothing: the offset stays at 63 * 4 = 252, earlier values are kept and the last curve parameter
// stays at its default 0. Writing raises a message with a different number.
TEST(PolarisationValues, ShortBufferRaisesTheCodecAssertion) {
  const ByteBuffer full = recordBytes();
  const ByteBuffer bytes(full.begin(), full.end() - 1);
  PolarisationValues record;
  std::uint32_t offset = 0;
  try {
    record.read(&bytes, offset, false);
    ADD_FAILURE() << "expected the codec assertion";
  } catch (const Generic::AssertException& e) {
    EXPECT_EQ("src/utilities/General/Util_352: failed assertion `_offset + sizeof(DataType) <= _buffer->size()'",
              e.getDescription());
  }
  // The 63 values before the missing one are read.
  EXPECT_EQ(252u, offset);
  EXPECT_EQ(-1.375, record.q[11]);
  EXPECT_EQ(-2.5, record.curveParameters[1]);
  EXPECT_EQ(0.0, record.curveParameters[2]);
  ByteBuffer target(255, 0);
  offset = 0;
  try {
    record.write(&target, offset, false);
    ADD_FAILURE() << "expected the codec assertion";
  } catch (const Generic::AssertException& e) {
    EXPECT_EQ("src/utilities/General/Util_598: failed assertion `_offset + sizeof(DataType) <= _buffer->size()'",
              e.getDescription());
  }
}
