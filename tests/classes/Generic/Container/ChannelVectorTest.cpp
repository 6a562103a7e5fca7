/*
 * Exercises ChannelVector over construction, checked access, binary reading and writing, and
 * assignment between element types. Expected failures go through assertionOf, which turns a raised
 * assertion into its text so that a test can compare the exact check that fired. The binary tests
 * prepare or inspect raw bytes and follow an offset that read and write take by reference and
 * advance, also when they fail part way. Floats lie in the buffers with the most significant byte
 * first, four bytes per value, so a full channel of 1024 takes 4096 bytes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "classes/Generic/Container/ChannelVector.h"
#include "classes/Generic/GenericException.h"

using Generic::ChannelVector;

namespace {

// Runs the action and returns the description of the AssertException it raises.
std::string assertionOf(const std::function<void()>& action) {
  // Only AssertException is caught; another exception type leaves the helper and fails the test
  // that called it.
  try {
    action();
  } catch (const Generic::AssertException& e) {
    return e.getDescription();
  }
  return "no AssertException";
}

// Overwrites in place and does not grow the buffer, so at plus the number of bytes must stay
// within its size.
void putBytes(ByteBuffer& buffer, std::size_t at, const std::vector<unsigned char>& bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) buffer[at + i] = bytes[i];
}

}  // namespace

TEST(ChannelVector, ConstructsChannelsOfZeros) {
  ChannelVector<double> eight(8);
  EXPECT_EQ(8, eight.getNoOfChannels());
  EXPECT_EQ(1024, eight.getNoOfPixels(0));
  EXPECT_EQ(1024, eight.getNoOfPixels());
  for (const std::vector<double>& channel : eight) {
    ASSERT_EQ(1024u, channel.size());
    for (double value : channel) ASSERT_EQ(0.0, value);
  }
  ChannelVector<unsigned char> one(1);
  EXPECT_EQ(1, one.getNoOfChannels());
  EXPECT_EQ(1024, one.getNoOfPixels());

  // The call without an argument looks at channel 0, so with no channels it fails the index check
  // instead of returning 0.
  const ChannelVector<double> none(0);
  EXPECT_EQ(0, none.getNoOfChannels());
  EXPECT_EQ("src/classes/Generic/Container/ChannelVector_143: failed assertion `_idx < this->size()'",
            assertionOf([&] { none.getNoOfPixels(); }));
}

TEST(ChannelVector, ChannelAccessChecksTheIndexModulo65536) {
  ChannelVector<double> values(8);
  values[3][0] = 3.5;
  const ChannelVector<double>& constValues = values;
  // The cast to 16 bits keeps 65539 - 65536 = 3, so the index check sees channel 3 and passes.
  const unsigned wrapped = 65539;  // 3 modulo 65536

  EXPECT_EQ(3.5, values[static_cast<std::uint16_t>(wrapped)][0]);
  EXPECT_EQ(3.5, constValues[static_cast<std::uint16_t>(wrapped)][0]);
  // Equal addresses show that both overloads refer to the same stored channel and neither returns
  // a copy.
  EXPECT_EQ(&values[7], &constValues[7]);

  // The number in the text tells the overloads apart: 128 for the non-const access, 143 for the
  // const one. getNoOfPixels also reports 143.
  EXPECT_EQ("src/classes/Generic/Container/ChannelVector_128: failed assertion `_idx < this->size()'",
            assertionOf([&] { values[8]; }));
  EXPECT_EQ("src/classes/Generic/Container/ChannelVector_143: failed assertion `_idx < this->size()'",
            assertionOf([&] { constValues[8]; }));
  EXPECT_EQ("src/classes/Generic/Container/ChannelVector_143: failed assertion `_idx < this->size()'",
            assertionOf([&] { constValues.getNoOfPixels(8); }));
}

TEST(ChannelVector, ElementAccessChecksThePixelAgainstTheChannelLength) {
  ChannelVector<unsigned char> flags(8);
  flags[0][1023] = 0xAB;
  // The pixel limit follows the channel's current length: after this resize pixel 9 is the last
  // valid one in channel 2, while channel 0 still reaches to 1023.
  flags[2].resize(10);
  ChannelVector<signed char> memory(8);
  memory[7][5] = -7;

  EXPECT_EQ(0xAB, flags(0, 1023));
  EXPECT_EQ(-7, memory(7, 5));
  EXPECT_EQ(10, flags.getNoOfPixels(2));
  const char* const pixelFailure =
      "src/classes/Generic/Container/ChannelVector_179: failed assertion `_pixIdx < getNoOfPixels(_chIdx)'";
  EXPECT_EQ(pixelFailure, assertionOf([&] { flags(0, 1024); }));
  EXPECT_EQ(pixelFailure, assertionOf([&] { flags(2, 10); }));
  EXPECT_EQ(pixelFailure, assertionOf([&] { memory(0, 1024); }));
  // A bad channel fails in the channel access first.
  EXPECT_EQ("src/classes/Generic/Container/ChannelVector_143: failed assertion `_idx < this->size()'",
            assertionOf([&] { flags(8, 0); }));
}

TEST(ChannelVector, ReadsEightFloatChannelsFrom32768Bytes) {
  // Eight channels take 8 * 4096 = 32768 bytes. The four extra bytes hold a valid 1.0, so reading
  // too far would show in the offset.
  ByteBuffer buffer(32768 + 4, 0);
  putBytes(buffer, 0, {0x7F, 0xC0, 0x00, 0x00});                  // channel 0, pixel 0: NaN
  putBytes(buffer, 4, {0x3F, 0x80, 0x00, 0x00});                  // channel 0, pixel 1: 1.0
  putBytes(buffer, 4096, {0xC0, 0x20, 0x00, 0x00});               // channel 1, pixel 0: -2.5
  // Channel 4 starts at 16384 and pixel 17 lies 68 bytes further, at 16452.
  putBytes(buffer, 4096 * 4 + 4 * 17, {0x7F, 0x80, 0x00, 0x00});  // channel 4, pixel 17: +infinity
  putBytes(buffer, 32764, {0x42, 0xF6, 0x00, 0x00});              // channel 7, pixel 1023: 123.0
  putBytes(buffer, 32768, {0x3F, 0x80, 0x00, 0x00});              // beyond the channels

  ChannelVector<float> values(8);
  std::uint32_t offset = 0;
  ChannelVector<float>& result = values.read(&buffer, offset, 8);
  EXPECT_EQ(&values, &result);
  EXPECT_EQ(32768u, offset);
  // NaN here, and infinity in channel 4 below, arrive as 0.0.
  EXPECT_EQ(0.0f, values[0][0]);
  EXPECT_EQ(1.0f, values[0][1]);
  EXPECT_EQ(-2.5f, values[1][0]);
  EXPECT_EQ(0.0f, values[4][17]);
  EXPECT_EQ(123.0f, values[7][1023]);
  EXPECT_EQ(0.0f, values[7][1022]);
}

TEST(ChannelVector, ReadsEightByteChannelsFrom8192BytesAtAnOffset) {
  // Byte channels take one byte per pixel, 8 * 1024 = 8192 in all. The two leading 0xEE bytes
  // would turn up in channel 0 if the starting offset were ignored.
  ByteBuffer buffer(2 + 8192, 0);
  putBytes(buffer, 0, {0xEE, 0xEE});
  putBytes(buffer, 2, {0x01, 0xFF});           // channel 0, pixels 0 and 1
  putBytes(buffer, 2 + 1024 * 3 + 9, {0x80});  // channel 3, pixel 9
  putBytes(buffer, 2 + 8191, {0x7E});          // channel 7, pixel 1023

  ChannelVector<unsigned char> flags(8);
  std::uint32_t offset = 2;
  flags.read(&buffer, offset, 8);
  EXPECT_EQ(8194u, offset);
  EXPECT_EQ(0x01, flags(0, 0));
  EXPECT_EQ(0xFF, flags(0, 1));
  EXPECT_EQ(0x80, flags(3, 9));
  EXPECT_EQ(0x7E, flags(7, 1023));
  EXPECT_EQ(0x00, flags(7, 1022));

  // A request for zero channels reads nothing and leaves the offset where it was.
  offset = 0;
  flags.read(&buffer, offset, 0);
  EXPECT_EQ(0u, offset);
}

TEST(ChannelVector, ReadFailuresKeepTheChannelsReadBefore) {
  struct Case {
    const char* name;
    std::size_t bufferSize;
    std::uint16_t channels;      // channels of the vector
    std::uint16_t shortChannel;  // this channel holds only 1023 values; 0xFFFF for none
    std::uint16_t request;
    std::uint32_t offsetAfter;
    const char* failure;
  };
  // The offset stops at the start of the channel that fails. Nine channels: the buffer suffices,
  // but index 8 is missing after 8 * 4096 = 32768. One byte short: channel 7 would end at 32768,
  // so the offset stays at 7 * 4096 = 28672. Short channel: channels 0 and 1 are done, giving
  // 8192.
  const Case cases[] = {
      {"nine channels into eight", 9 * 4096, 8, 0xFFFF, 9, 32768,
       "src/classes/Generic/Container/ChannelVector_128: failed assertion `_idx < this->size()'"},
      {"buffer one byte short of the last channel", 32767, 8, 0xFFFF, 8, 28672,
       "src/utilities/General/Util_410: failed assertion `_offset + _count * sizeof(DataType) <= _buffer->size()'"},
      {"channel shorter than 1024 values", 32768, 8, 2, 8, 8192,
       "src/utilities/General/Util_411: failed assertion `_count <= _result.size()'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ByteBuffer buffer(c.bufferSize, 0);
    putBytes(buffer, 0, {0x3F, 0x80, 0x00, 0x00});  // channel 0, pixel 0: 1.0
    ChannelVector<float> values(c.channels);
    // Must happen before the read, which does not lengthen a short channel but fails on it.
    if (c.shortChannel != 0xFFFF) values[c.shortChannel].resize(1023);
    std::uint32_t offset = 0;
    EXPECT_EQ(c.failure, assertionOf([&] { values.read(&buffer, offset, c.request); }));
    EXPECT_EQ(c.offsetAfter, offset);
    EXPECT_EQ(1.0f, values[0][0]);
  }
}

TEST(ChannelVector, WritesEachChannelAtItsLengthAsFloats) {
  ChannelVector<double> values(1);
  values[0][0] = 1.0;
  // The 0xEE filling differs from every expected byte, so a position that write skips is noticed.
  ByteBuffer buffer(4096, 0xEE);
  std::uint32_t offset = 0;
  values.write(&buffer, offset, 1);
  EXPECT_EQ(4096u, offset);
  EXPECT_EQ((std::vector<unsigned char>{0x3F, 0x80, 0x00, 0x00}),
            std::vector<unsigned char>(buffer.begin(), buffer.begin() + 4));
  EXPECT_EQ(ByteBuffer(4092, 0x00), ByteBuffer(buffer.begin() + 4, buffer.end()));

  // Unlike read, write accepts a channel of another length: 1000 values give 4000 bytes.
  values[0].resize(1000);
  ByteBuffer shorter(4000, 0xEE);
  offset = 0;
  values.write(&shorter, offset, 1);
  EXPECT_EQ(4000u, offset);
}

TEST(ChannelVector, WritesUnrepresentableValuesAsZero) {
  struct Case {
    const char* name;
    double value;
    std::vector<unsigned char> bytes;
  };
  // Finite doubles outside the float range become zero, not the nearest limit, while the largest
  // finite float itself is still written.
  const Case cases[] = {
      {"NaN", std::numeric_limits<double>::quiet_NaN(), {0x00, 0x00, 0x00, 0x00}},
      {"minus infinity", -std::numeric_limits<double>::infinity(), {0x00, 0x00, 0x00, 0x00}},
      {"beyond the float range", 1e39, {0x00, 0x00, 0x00, 0x00}},
      {"below the float range", -1e39, {0x00, 0x00, 0x00, 0x00}},
      {"largest float", 3.4028234663852886e38, {0x7F, 0x7F, 0xFF, 0xFF}},
      {"rounds to nearest", 0.1, {0x3D, 0xCC, 0xCC, 0xCD}},
      {"negative", -2.5, {0xC0, 0x20, 0x00, 0x00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChannelVector<double> values(1);
    // Shrinks the channel to a single value, so that the four-byte buffer is exactly filled.
    values[0].assign(1, c.value);
    ByteBuffer buffer(4, 0xEE);
    std::uint32_t offset = 0;
    values.write(&buffer, offset, 1);
    EXPECT_EQ(c.bytes, buffer);
  }
}

TEST(ChannelVector, WriteFailuresKeepTheChannelsWrittenBefore) {
  ChannelVector<double> values(2);
  values[0][0] = 1.0;
  values[1][0] = 1.0;

  // There is room for three channels, so the failure comes from the missing third channel. Here
  // that is std::out_of_range, not the AssertException that read raises.
  ByteBuffer buffer(3 * 4096, 0xEE);
  std::uint32_t offset = 0;
  EXPECT_THROW(values.write(&buffer, offset, 3), std::out_of_range);
  EXPECT_EQ(8192u, offset);
  EXPECT_EQ(0x3F, buffer[4096]);
  EXPECT_EQ(0xEE, buffer[8192]);

  // Write checks value by value, so the offset also counts the values of the unfinished channel.
  // The last float would start at 4096 + 1023 * 4 = 8188 and end at 8192, one byte past the 8191
  // available.
  ByteBuffer tooShort(4096 + 4095, 0xEE);
  offset = 0;
  EXPECT_EQ("src/utilities/General/Util_598: failed assertion `_offset + sizeof(DataType) <= _buffer->size()'",
            assertionOf([&] { values.write(&tooShort, offset, 2); }));
  EXPECT_EQ(4096u + 4092u, offset);
  EXPECT_EQ(0x3F, tooShort[4096]);
}

TEST(ChannelVector, AssignmentFromFloatTakesShapeAndValues) {
  ChannelVector<float> source(3);
  // Three different lengths, 5, 0 and 1024, show that each channel's own length is taken over; the
  // target must also drop from eight channels to three.
  source[0].assign({1.5f, -2.0f, 0.1f, 4.0f, 5.0f});
  source[1].clear();
  source[2][1023] = 7.25f;
  ChannelVector<double> target(8);
  target[0][0] = 99.0;

  ChannelVector<double>& result = (target = source);
  EXPECT_EQ(&target, &result);
  ASSERT_EQ(3, target.getNoOfChannels());
  // The third value is the float nearest to 0.1 widened to double, which is not the double 0.1.
  EXPECT_EQ((std::vector<double>{1.5, -2.0, 0.100000001490116119384765625, 4.0, 5.0}), target[0]);
  EXPECT_EQ(0u, target[1].size());
  ASSERT_EQ(1024u, target[2].size());
  EXPECT_EQ(7.25, target[2][1023]);
  EXPECT_EQ(0.0, target[2][0]);
}

TEST(ChannelVector, WrittenChannelsReadBackUnchanged) {
  ChannelVector<double> values(8);
  for (std::uint16_t c = 0; c < 8; ++c) {
    // The values run from -4000.5 to 7 * 1024 + 1023 - 4000.5 = 4190.5 and are all different, so a
    // swapped channel or pixel cannot go unnoticed.
    for (std::uint16_t p = 0; p < 1024; ++p) values[c][p] = c * 1024.0 + p - 4000.5;  // exact as float
  }
  ByteBuffer buffer(32768, 0);
  std::uint32_t offset = 0;
  values.write(&buffer, offset, 8);
  EXPECT_EQ(32768u, offset);

  ChannelVector<float> read(8);
  offset = 0;
  // Starts with one channel, so the comparison holds only if the assignment brings the other
  // seven. Read returns its own vector, which lets the result go straight into that assignment.
  ChannelVector<double> back(1);
  back = read.read(&buffer, offset, 8);
  EXPECT_EQ(values, back);
}
