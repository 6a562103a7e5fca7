/*
 * Checks how readCluster unpacks pixel clusters from a byte buffer and how the accessors bound
 * their indices. The cluster tests put the data behind a short prefix, start from a measurement
 * with marked memory effects, and then compare pixels, offset and untouched data. The accessor
 * tests write the public arrays and read them through the getters, or the reverse. Refusals are
 * matched on their full message text, so a changed path, number or condition in a message fails
 * here.
 */
#include "classes/Level1b/Measurement/GenericMeasurement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "classes/Generic/GenericException.h"
#include "support/ExpectThrown.h"

using Level1b::GenericMeasurement;
using PelvaneTest::expectAssertion;

namespace {

// Tests append a number and then CHANNEL_PIXEL or CHANNEL_ONLY, for example GenericMeasurement_208
// and the failed condition. The number shows which check refused the call.
const std::string ACCESSOR_PATH = "src/classes/Level1b/Measurement/GenericMeasurement_";
const std::string CHANNEL_PIXEL = ": failed assertion `_channel < signal.getNoOfChannels() && _pixel < signal.getNoOfPixels()'";
const std::string CHANNEL_ONLY = ": failed assertion `_channel < signal.getNoOfChannels()'";
const std::string CHANNEL_ACCESS = "src/classes/Generic/Container/ChannelVector_128: failed assertion `_idx < this->size()'";
const std::string CONST_CHANNEL_ACCESS =
    "src/classes/Generic/Container/ChannelVector_143: failed assertion `_idx < this->size()'";

// Two bytes in front of the cluster data, so that offsets are not 0.
const std::uint32_t START = 2;

// Returns exactly START + cluster.size() bytes, so a complete cluster ends where the buffer ends.
// A reader that ignored its offset would pick up 0xEE first.
ByteBuffer withPrefix(const ByteBuffer& cluster) {
  ByteBuffer bytes(START + cluster.size(), 0xEE);
  std::copy(cluster.begin(), cluster.end(), bytes.begin() + START);
  return bytes;
}

// A measurement whose memory-effect values are all -3, to show which types leave them alone.
GenericMeasurement markedMeasurement() {
  GenericMeasurement measurement;
  for (std::vector<signed char>& channel : measurement.memoryEffectValues) channel.assign(1024, -3);
  return measurement;
}

// Compares the three per-pixel arrays in all channels. Scales, red grass flags, viewFlag,
// readoutFlag and time are not compared.
void expectUnchanged(const GenericMeasurement& expected, const GenericMeasurement& actual) {
  EXPECT_TRUE(expected.signal == actual.signal);
  EXPECT_TRUE(expected.straylightValues == actual.straylightValues);
  EXPECT_TRUE(expected.memoryEffectValues == actual.memoryEffectValues);
}

}  // namespace

// The size checks use ASSERT_ because the loop below indexes channels 0 to 7 of each array. The
// red grass list has no default length and starts empty.
TEST(GenericMeasurement, DefaultHoldsEightZeroChannels) {
  const GenericMeasurement measurement;
  ASSERT_EQ(8u, measurement.signal.size());
  ASSERT_EQ(8u, measurement.straylightValues.size());
  ASSERT_EQ(8u, measurement.memoryEffectValues.size());
  for (unsigned c = 0; c < 8; ++c) {
    EXPECT_EQ(std::vector<double>(1024, 0.0), measurement.signal[c]);
    EXPECT_EQ(std::vector<unsigned char>(1024, 0), measurement.straylightValues[c]);
    EXPECT_EQ(std::vector<signed char>(1024, 0), measurement.memoryEffectValues[c]);
  }
  EXPECT_EQ(std::vector<unsigned char>(8, 0), measurement.straylightScale);
  EXPECT_TRUE(measurement.redGrassFlag.empty());
  EXPECT_EQ(0, measurement.viewFlag);
  EXPECT_EQ(0, measurement.readoutFlag);
}

// Runs each cluster layout twice, once decoding and once only skipping. Signals are big-endian: in
// type 1, 0x12 0x34 is 18 * 256 + 52 = 4660, and in type 2, 0x01 0x00 0x02 is 65536 + 2 = 65538.
// The memory effect is a signed byte, so 0xFF is -1, while straylight is unsigned, so 0xFF is 255.
TEST(GenericMeasurement, ReadClusterDecodesEachDataType) {
  struct Case {
    const char* name;
    int dataType;
    std::uint16_t channel;
    std::uint16_t firstPixel;
    ByteBuffer cluster;
    std::vector<signed char> memoryEffect;  // -3: left as it was
    std::vector<double> signal;
    std::vector<unsigned char> straylight;
  };
  const Case cases[] = {
      {"type 1: memory effect, 16-bit signal, straylight", 1, 2, 10,
       {0x80, 0x12, 0x34, 0x07,   // pixel 10
        0x7F, 0xFF, 0xFF, 0x00},  // pixel 11
       {-128, 127}, {4660.0, 65535.0}, {7, 0}},
      {"type 2: memory effect, 24-bit signal, straylight", 2, 7, 1022,
       {0x05, 0xFF, 0xFF, 0xFF, 0x09,   // pixel 1022
        0xFF, 0x01, 0x00, 0x02, 0xFE},  // pixel 1023, the last of the channel
       {5, -1}, {16777215.0, 65538.0}, {9, 0xFE}},
      {"type 3: straylight, 16-bit signal", 3, 0, 0,
       {0x0A, 0x00, 0x01,   // pixel 0
        0xFF, 0x80, 0x00},  // pixel 1
       {-3, -3}, {1.0, 32768.0}, {10, 0xFF}},
      {"type 4: straylight, 24-bit signal", 4, 5, 512,
       {0xAB, 0x01, 0x00, 0x00},  // b0 does not enter the signal
       {-3}, {65536.0}, {0xAB}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ByteBuffer bytes = withPrefix(c.cluster);
    GenericMeasurement measurement = markedMeasurement();
    std::uint32_t offset = START;
    // The last pixel is inclusive: two values from pixel 10 end at 10 + 2 - 1 = 11. Each case
    // therefore needs at least one signal value.
    const std::uint16_t lastPixel = static_cast<std::uint16_t>(c.firstPixel + c.signal.size() - 1);
    measurement.readCluster(&bytes, offset, c.channel, c.firstPixel, lastPixel, c.dataType);
    // readCluster moves the caller's offset past the cluster, for type 1 to 2 + 2 * 4 = 10, which
    // is the end of the buffer.
    EXPECT_EQ(bytes.size(), offset);
    for (std::size_t i = 0; i < c.signal.size(); ++i) {
      const std::size_t p = c.firstPixel + i;
      EXPECT_EQ(c.memoryEffect[i], measurement.memoryEffectValues[c.channel][p]);
      EXPECT_EQ(c.signal[i], measurement.signal[c.channel][p]);
      EXPECT_EQ(c.straylight[i], measurement.straylightValues[c.channel][p]);
    }
    // The neighbours of the cluster keep their values.
    if (c.firstPixel > 0) {
      EXPECT_EQ(0.0, measurement.signal[c.channel][c.firstPixel - 1u]);
    }
    if (lastPixel < 1023) {
      EXPECT_EQ(0.0, measurement.signal[c.channel][lastPixel + 1u]);
    }
    // The modulo keeps the neighbour in range, so channel 7 is followed by channel 0. A cluster
    // stored one channel too far shows up here.
    EXPECT_EQ(0.0, measurement.signal[(c.channel + 1u) % 8][c.firstPixel]);

    // Without decoding, the same bytes are consumed and no pixel changes.
    const GenericMeasurement before = markedMeasurement();
    GenericMeasurement skipped = before;
    offset = START;
    skipped.readCluster(&bytes, offset, c.channel, c.firstPixel, lastPixel, c.dataType, false);
    EXPECT_EQ(bytes.size(), offset);
    expectUnchanged(before, skipped);
  }
}

// An unknown type is skipped without an exception and without moving the offset. A first pixel
// after the last counts as an empty cluster: 4 to 3 gives 3 - 4 + 1 = 0 pixels.
TEST(GenericMeasurement, ReadClusterOfUnknownTypeOrEmptyRangeReadsNothing) {
  struct Case { const char* name; int dataType; std::uint16_t firstPixel; std::uint16_t lastPixel; };
  const Case cases[] = {
      {"type 0", 0, 0, 3},
      {"type 5", 5, 0, 3},
      {"type -1", -1, 0, 3},
      {"first pixel after last pixel", 1, 4, 3},
  };
  const ByteBuffer bytes = withPrefix({0x80, 0x12, 0x34, 0x07, 0x80, 0x12, 0x34, 0x07});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const GenericMeasurement before = markedMeasurement();
    GenericMeasurement measurement = before;
    std::uint32_t offset = START;
    measurement.readCluster(&bytes, offset, 1, c.firstPixel, c.lastPixel, c.dataType);
    EXPECT_EQ(START, offset);
    expectUnchanged(before, measurement);
  }
}

// A refused cluster must leave offset and pixels alone, so both checks have to come before the
// first pixel is stored. The pixel range is checked before the buffer length: the case ending at
// pixel 65535 has no cluster bytes at all, yet is reported as outside the channel.
TEST(GenericMeasurement, ReadClusterRefusesClustersBeyondTheChannelOrTheBuffer) {
  struct Case {
    const char* name;
    int dataType;
    std::uint16_t channel;
    std::uint16_t firstPixel;
    std::uint16_t lastPixel;
    std::size_t clusterBytes;
    std::string expected;
    const char* errNum;
  };
  const char* const OUTSIDE = "$Revision: 7245 $_src/classes/Level1b/Measurement/GenericMeasurement_431";
  const char* const SHORT = "$Revision: 7245 $_src/classes/Level1b/Measurement/GenericMeasurement_437";
  // A length of 0 at pixel 0 gives 0 - 1, which wraps to 65535 in 16 bits. The bytes needed are
  // pixels times bytes per pixel: 10 * 4 = 40 for type 1, 10 * 5 = 50 for type 2, 1 * 3 = 3 for
  // type 3, 1024 * 4 = 4096 for type 4. In the first case 400 bytes suffice for 100 pixels, so
  // only the range is wrong.
  const Case cases[] = {
      {"start 1000, length 100", 1, 3, 1000, 1099, 400,
       "Cluster pixels 1000 to 1099 lie outside the 1024 pixels of channel 3 (from 0)", OUTSIDE},
      {"length 0 at pixel 0 ends at pixel 65535", 3, 0, 0, 65535, 0,
       "Cluster pixels 0 to 65535 lie outside the 1024 pixels of channel 0 (from 0)", OUTSIDE},
      {"type 1, one byte short", 1, 1, 0, 9, 39,
       "Cluster of channel 1 (from 0), pixels 0 to 9, needs 40 bytes at offset 2 of a 41-byte buffer", SHORT},
      {"type 2, one byte short", 2, 6, 1014, 1023, 49,
       "Cluster of channel 6 (from 0), pixels 1014 to 1023, needs 50 bytes at offset 2 of a 51-byte buffer", SHORT},
      {"type 3, one byte short", 3, 0, 100, 100, 2,
       "Cluster of channel 0 (from 0), pixels 100 to 100, needs 3 bytes at offset 2 of a 4-byte buffer", SHORT},
      {"type 4, one byte short", 4, 7, 0, 1023, 4095,
       "Cluster of channel 7 (from 0), pixels 0 to 1023, needs 4096 bytes at offset 2 of a 4097-byte buffer", SHORT},
  };
  for (const Case& c : cases) {
    // Refused alike whether the pixels would be decoded or not.
    for (bool decode : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (decode ? "" : ", without decoding"));
      // Exactly sized, so that the sanitizers see any read past its end.
      const ByteBuffer bytes = withPrefix(ByteBuffer(c.clusterBytes, 0x7F));
      const GenericMeasurement before = markedMeasurement();
      GenericMeasurement measurement = before;
      std::uint32_t offset = START;
      try {
        measurement.readCluster(&bytes, offset, c.channel, c.firstPixel, c.lastPixel, c.dataType, decode);
        ADD_FAILURE() << "expected InvalidL1FileException";
      } catch (const Generic::InvalidL1FileException& e) {
        EXPECT_EQ(c.expected, e.getDescription());
        EXPECT_EQ("Level1b.Measurement.GenericMeasurement", e.getSubsystem());
        EXPECT_EQ(3, e.getSeverity());
        EXPECT_EQ("Check input file.", e.getAction());
        EXPECT_EQ(c.errNum, e.getErrNum());
      }
      EXPECT_EQ(START, offset);
      expectUnchanged(before, measurement);
    }
  }
}

// Channel 8 is one past the last. Type 2 shows the order of the checks: its single pixel needs 5
// bytes and only 4 follow the prefix, yet the channel is reported and not the buffer length.
TEST(GenericMeasurement, ReadClusterChecksTheChannelFirst) {
  const ByteBuffer bytes = withPrefix({0x80, 0x12, 0x34, 0x07});
  for (int dataType : {1, 2, 3, 4}) {
    SCOPED_TRACE(dataType);
    GenericMeasurement measurement;
    std::uint32_t offset = START;
    expectAssertion(CHANNEL_ACCESS,
                                          [&] { measurement.readCluster(&bytes, offset, 8, 0, 0, dataType); });
    EXPECT_EQ(START, offset);
  }
}

// Getters are checked against direct writes to the last element of each array, and setters by
// looking into the arrays, so a getter and setter sharing one wrong index cannot hide it.
TEST(GenericMeasurement, AccessorsBoundChannelAndPixel) {
  GenericMeasurement measurement;
  measurement.signal[7][1023] = 2.5;
  measurement.straylightValues[7][1023] = 200;
  measurement.memoryEffectValues[7][1023] = -100;
  measurement.straylightScale[7] = 9;
  EXPECT_EQ(2.5, measurement.getSignal(7, 1023));
  EXPECT_EQ(200, measurement.getStraylightValue(7, 1023));
  EXPECT_EQ(-100, measurement.getMemoryEffectValue(7, 1023));
  EXPECT_EQ(9, measurement.getStraylightScale(7));
  measurement.setSignal(0, 0, -1.25);
  measurement.setStraylightScale(0, 0xFF);
  EXPECT_EQ(-1.25, measurement.signal[0][0]);
  EXPECT_EQ(0xFF, measurement.straylightScale[0]);

  struct Case { const char* name; std::function<void()> call; std::string expected; };
  // Bounds are tried one past the end, 8 or 1024, and in some cases with -1, which must fail the
  // same upper-bound condition. The calls share one measurement by reference, so changes made by a
  // refused setter would remain visible.
  const Case cases[] = {
      {"getSignal channel 8", [&] { measurement.getSignal(8, 0); }, ACCESSOR_PATH + "208" + CHANNEL_PIXEL},
      {"getSignal pixel 1024", [&] { measurement.getSignal(0, 1024); }, ACCESSOR_PATH + "208" + CHANNEL_PIXEL},
      {"getSignal channel -1", [&] { measurement.getSignal(-1, 0); }, ACCESSOR_PATH + "208" + CHANNEL_PIXEL},
      {"getStraylightValue pixel -1", [&] { measurement.getStraylightValue(0, -1); },
       ACCESSOR_PATH + "223" + CHANNEL_PIXEL},
      {"getStraylightScale channel 8", [&] { measurement.getStraylightScale(8); }, ACCESSOR_PATH + "235" + CHANNEL_ONLY},
      {"getMemoryEffectValue pixel 1024", [&] { measurement.getMemoryEffectValue(3, 1024); },
       ACCESSOR_PATH + "250" + CHANNEL_PIXEL},
      {"setSignal channel 8", [&] { measurement.setSignal(8, 0, 1.0); }, ACCESSOR_PATH + "309" + CHANNEL_PIXEL},
      {"setStraylightScale channel -1", [&] { measurement.setStraylightScale(-1, 1); },
       ACCESSOR_PATH + "338" + CHANNEL_ONLY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectAssertion(c.expected, c.call);
  }
  // Entry 0 was set through the setter and entry 7 directly; the refused call with channel -1 and
  // value 1 has left no trace.
  EXPECT_EQ(std::vector<unsigned char>({0xFF, 0, 0, 0, 0, 0, 0, 9}), measurement.straylightScale);
}

// Growing from 5 to 6 keeps the stored flags and appends a 0; shrinking to 2 drops the rest,
// including the 200 at index 4. Setting a flag never grows the list, so index 6 is refused while
// it holds six flags.
TEST(GenericMeasurement, RedGrassFlags) {
  GenericMeasurement measurement;
  measurement.setNoOfRedGrassFlags(5);
  measurement.setRedGrassFlag(4, 200);  // any value is stored
  measurement.setRedGrassFlag(0, 1);
  measurement.setNoOfRedGrassFlags(6);
  EXPECT_EQ(std::vector<unsigned char>({1, 0, 0, 0, 200, 0}), measurement.redGrassFlag);
  expectAssertion(
      "src/classes/Level1b/Measurement/GenericMeasurement_367: failed assertion `_redGrassFlag < redGrassFlag.size()'",
      [&] { measurement.setRedGrassFlag(6, 1); });
  measurement.setNoOfRedGrassFlags(2);
  EXPECT_EQ(std::vector<unsigned char>({1, 0}), measurement.redGrassFlag);
}

// Channel 7 of the source becomes channel 0 of the target, whose eight default channels are
// replaced by one. The flags belong to no channel and are copied whole. The 99.0 in channel 6
// would reveal that a neighbour was taken.
TEST(GenericMeasurement, ExtractChannelMakesAOneChannelCopy) {
  GenericMeasurement source;
  source.signal[7][0] = 11.0;
  source.signal[7][1023] = 12.0;
  source.straylightValues[7][5] = 13;
  source.memoryEffectValues[7][6] = -14;
  source.straylightScale[7] = 15;
  source.signal[6][0] = 99.0;
  source.setNoOfRedGrassFlags(3);
  source.setRedGrassFlag(2, 1);
  source.viewFlag = 0x21;
  source.readoutFlag = 0x42;

  GenericMeasurement target;
  source.extractChannel(target, 7);
  ASSERT_EQ(1u, target.signal.size());
  ASSERT_EQ(1u, target.straylightValues.size());
  ASSERT_EQ(1u, target.memoryEffectValues.size());
  EXPECT_EQ(std::vector<unsigned char>({15}), target.straylightScale);
  EXPECT_EQ(1024u, target.signal[0].size());
  EXPECT_EQ(11.0, target.getSignal(0, 0));
  EXPECT_EQ(12.0, target.getSignal(0, 1023));
  EXPECT_EQ(13, target.getStraylightValue(0, 5));
  EXPECT_EQ(-14, target.getMemoryEffectValue(0, 6));
  EXPECT_EQ(15, target.getStraylightScale(0));
  EXPECT_EQ(std::vector<unsigned char>({0, 0, 1}), target.redGrassFlag);
  EXPECT_EQ(0x21, target.viewFlag);
  EXPECT_EQ(0x42, target.readoutFlag);
  EXPECT_TRUE(source.time == target.time);
  // The accessors of a one-channel measurement stop at channel 1.
  expectAssertion(ACCESSOR_PATH + "208" + CHANNEL_PIXEL, [&] { target.getSignal(1, 0); });
}

// The flags are copied before the channel is looked up, so a bad channel leaves the target mixed:
// it has the source's red grass flags and viewFlag but still its own eight channels, with the 5.0.
TEST(GenericMeasurement, ExtractChannelBeyondTheChannelsRaisesAfterTheFlags) {
  GenericMeasurement source;
  source.setNoOfRedGrassFlags(2);
  source.setRedGrassFlag(1, 7);
  source.viewFlag = 3;
  GenericMeasurement target;
  target.signal[0][0] = 5.0;
  expectAssertion(CONST_CHANNEL_ACCESS, [&] { source.extractChannel(target, 8); });
  EXPECT_EQ(std::vector<unsigned char>({0, 7}), target.redGrassFlag);
  EXPECT_EQ(3, target.viewFlag);
  EXPECT_EQ(8u, target.signal.size());
  EXPECT_EQ(5.0, target.signal[0][0]);
}

// A run is a pointer to pixel 0 of a channel, bounded once by an exclusive end; the caller may
// then index 0 to end - 1. An end of 1024 is therefore valid although pixel 1024 is not, and an
// end of 0 is an empty run.
TEST(GenericMeasurement, PixelRunsAreBoundedOnceLikeEachPixel) {
  GenericMeasurement measurement;
  measurement.signal[3][1023] = 5.0;
  measurement.memoryEffectValues[3][1023] = -7;
  // A run ending at the channel's end is the channel itself.
  EXPECT_EQ(measurement.signal[3].data(), measurement.getSignalRun(3, 1024));
  EXPECT_EQ(5.0, measurement.getSignalRun(3, 1024)[1023]);
  EXPECT_EQ(-7, measurement.getMemoryEffectRun(3, 1024)[1023]);
  EXPECT_EQ(measurement.signal[0].data(), measurement.getSignalRun(0, 0));

  GenericMeasurement shortChannel;
  // Channel 2 now has 10 pixels and channel 0 still 1024. An end of 11 would pass a bound taken
  // from channel 0, but must fail the channel's own.
  shortChannel.signal[2].resize(10);
  shortChannel.memoryEffectValues[2].resize(10);
  GenericMeasurement oneChannel;
  oneChannel.signal.resize(1);
  struct Case {
    const char* name;
    std::function<void()> call;
    std::string expected;
  };
  // Runs raise the same messages as single-pixel accessors: 309 as in setSignal, 250 as in
  // getMemoryEffectValue. An end of -1 is refused, not taken for an empty run.
  const Case cases[] = {
      {"signal one pixel beyond", [&] { measurement.getSignalRun(3, 1025); }, ACCESSOR_PATH + "309" + CHANNEL_PIXEL},
      {"signal channel 8", [&] { measurement.getSignalRun(8, 1); }, ACCESSOR_PATH + "309" + CHANNEL_PIXEL},
      {"signal channel -1", [&] { measurement.getSignalRun(-1, 1); }, ACCESSOR_PATH + "309" + CHANNEL_PIXEL},
      {"signal end -1", [&] { measurement.getSignalRun(0, -1); }, ACCESSOR_PATH + "309" + CHANNEL_PIXEL},
      {"signal channel shorter than channel 0", [&] { shortChannel.getSignalRun(2, 11); },
       ACCESSOR_PATH + "309" + CHANNEL_PIXEL},
      {"signal channel 1 of a one-channel copy", [&] { oneChannel.getSignalRun(1, 1); },
       ACCESSOR_PATH + "309" + CHANNEL_PIXEL},
      {"memory effect one pixel beyond", [&] { measurement.getMemoryEffectRun(3, 1025); },
       ACCESSOR_PATH + "250" + CHANNEL_PIXEL},
      {"memory effect channel shorter than channel 0", [&] { shortChannel.getMemoryEffectRun(2, 11); },
       ACCESSOR_PATH + "250" + CHANNEL_PIXEL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectAssertion(c.expected, c.call);
  }
  EXPECT_EQ(shortChannel.signal[2].data(), shortChannel.getSignalRun(2, 10));
}
