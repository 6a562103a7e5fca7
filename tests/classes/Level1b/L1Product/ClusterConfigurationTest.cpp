/*
 * Checks the decoding of one 17-byte cluster entry and the ranges it must keep. read decodes the
 * whole entry, moves the offset and then checks id, channel, start pixel and length in that order,
 * so a refused entry still holds its decoded values. The tests build their buffers from hex text;
 * entry adds a fixed tail where the first four fields alone matter.
 */
#include "classes/Level1b/L1Product/ClusterConfiguration.h"

#include <gtest/gtest.h>

#include <string>

#include "classes/Generic/GenericException.h"
#include "support/HexBytes.h"

using Level1b::ClusterConfiguration;
using PelvaneTest::hex;

namespace {

// id, channel, start pixel, length; exposure 0.25 s, integration time 80, co-adding 2, 3 readouts, type 1.
std::string entry(const std::string& idChannelStartLength) {
  // The tail has 11 bytes and completes the 6 bytes of the argument to an entry of 17.
  return idChannelStartLength + "  3E 80 00 00  00 50  00 02  00 03  01";
}

}  // namespace

// 48 is the code of the character '0'. As a channel it lies outside the 1 to 8 that read accepts,
// so a new entry does not pass for a decoded one.
TEST(ClusterConfiguration, NewEntryHoldsCharacterZeroForIdAndChannel) {
  ClusterConfiguration cluster;
  EXPECT_EQ(48, cluster.clusterId);
  EXPECT_EQ(48, cluster.channel);
  EXPECT_EQ(0, cluster.startPixel);
  EXPECT_EQ(0, cluster.length);
  EXPECT_EQ(0.0, cluster.pixelExposureTime);
  EXPECT_EQ(0, cluster.integrationTime);
  EXPECT_EQ(0, cluster.coAdding);
  EXPECT_EQ(0, cluster.readoutsPerDsr);
  EXPECT_EQ(0, cluster.dataType);
}

TEST(ClusterConfiguration, DecodesTheEntryInFileOrder) {
  // Two filler bytes, then the entry, ending exactly at the end of the buffer.
  const ByteBuffer buffer = hex("AA BB  07 03 01 F4 02 0C  3D 80 00 00  01 40  00 10  00 04  FF");
  ClusterConfiguration cluster;
  std::uint32_t offset = 2;
  cluster.read(&buffer, offset);
  // The offset moves by the entry size from where it started: 2 + 17 = 19.
  EXPECT_EQ(19u, offset);
  EXPECT_EQ(7, cluster.clusterId);
  EXPECT_EQ(3, cluster.channel);
  EXPECT_EQ(500, cluster.startPixel);
  EXPECT_EQ(524, cluster.length);
  EXPECT_EQ(0.0625, cluster.pixelExposureTime);
  EXPECT_EQ(320, cluster.integrationTime);
  EXPECT_EQ(16, cluster.coAdding);
  EXPECT_EQ(4, cluster.readoutsPerDsr);
  EXPECT_EQ(-1, cluster.dataType);  // the type byte is signed
}

// The cases sit on both sides of each limit. Start and length are checked separately: start 1000
// with length 100 reaches 1100, beyond the 1024 pixels of a channel, and is still accepted.
TEST(ClusterConfiguration, RangesOfIdChannelStartAndLength) {
  const char* const prefix = "Invalid entry in cluster configuration data. ";
  struct Case {
    const char* name;
    std::string fields;  // id, channel, start pixel, length
    const char* failure;  // after the common prefix; nullptr: accepted
    // The number that ends the expected error number; it differs for each of the four checks and
    // is unused when the entry is accepted.
    int raiseLine;
  };
  const Case cases[] = {
      {"smallest id and channel", "01 01 00 00 00 01", nullptr, 0},
      {"id 64, channel 8", "40 08 00 00 00 01", nullptr, 0},
      {"last pixel alone", "01 01 03 FF 00 01", nullptr, 0},
      {"whole channel", "01 01 00 00 04 00", nullptr, 0},
      {"past the channel end is not checked here", "01 01 03 E8 00 64", nullptr, 0},
      {"id 0", "00 01 00 00 00 01", "Cluster ID(0) cannot be less than 1 or greater than 64.", 93},
      {"id 65", "41 01 00 00 00 01", "Cluster ID(65) cannot be less than 1 or greater than 64.", 93},
      {"id checked before channel", "00 09 00 00 00 00", "Cluster ID(0) cannot be less than 1 or greater than 64.", 93},
      {"channel 0", "01 00 00 00 00 01", "Channel number (0) cannot be less than 1 or greater than 8.", 101},
      {"channel 9", "01 09 00 00 00 01", "Channel number (9) cannot be less than 1 or greater than 8.", 101},
      {"start pixel 1024", "01 01 04 00 00 01", "Start pixel (1024) cannot be greater than 1023.", 109},
      {"length 0", "01 01 00 00 00 00", "Cluster length (0) must be positive and cannot be greater than 1024.", 117},
      {"length 1025", "01 01 00 00 04 01",
       "Cluster length (1025) must be positive and cannot be greater than 1024.", 117},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ByteBuffer buffer = hex(entry(c.fields));
    ClusterConfiguration cluster;
    std::uint32_t offset = 0;
    if (c.failure == nullptr) {
      EXPECT_NO_THROW(cluster.read(&buffer, offset));
      // Accepted entries end here, since the checks below are about the exception and what it
      // leaves behind.
      continue;
    }
    try {
      cluster.read(&buffer, offset);
      ADD_FAILURE() << "no exception";
    } catch (const Generic::InvalidL1FileException& e) {
      EXPECT_EQ(std::string(prefix) + c.failure, e.getDescription());
      EXPECT_EQ("Level1b.L1Product.ClusterConfiguration", e.getSubsystem());
      EXPECT_EQ("$Revision: 6876 $_src/classes/Level1b/L1Product/ClusterConfiguration_" + std::to_string(c.raiseLine),
                e.getErrNum());
      EXPECT_EQ(3, e.getSeverity());
      EXPECT_EQ("", e.getAction());
    }
    // The failed entry keeps what it decoded.
    EXPECT_EQ(17u, offset);
    EXPECT_EQ(80, cluster.integrationTime);
    // Byte 1 is the channel as stored in the buffer. In the channel 9 case the refused 9 itself
    // stays in the object.
    EXPECT_EQ(buffer[1], cluster.channel);
  }
}

TEST(ClusterConfiguration, ShortBufferFailsOnTheDataTypeByte) {
  const ByteBuffer buffer = hex(entry("01 01 00 00 00 01"));
  // 16 bytes are left, so the type byte at offset 16 is the one that no longer fits.
  const ByteBuffer shorter(buffer.begin(), buffer.end() - 1);
  ClusterConfiguration cluster;
  std::uint32_t offset = 0;
  try {
    cluster.read(&shorter, offset);
    ADD_FAILURE() << "no exception";
  } catch (const Generic::AssertException& e) {
    EXPECT_EQ("src/utilities/General/Util_352: failed assertion `_offset + sizeof(DataType) <= _buffer->size()'",
              e.getDescription());
  }
  // The field just before the type byte was already stored when the assertion fired. The range
  // checks had not run yet, which is why the codec's exception is expected here and not the one
  // for an invalid product.
  EXPECT_EQ(3, cluster.readoutsPerDsr);
}
