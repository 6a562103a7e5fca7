#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "classes/Generic/Container/ChannelVector.h"
#include "utilities/General/Util.h"

namespace Level1b {

// Refuses a record that does not lie wholly inside the buffer, before any of its bytes is read:
// Generic::InvalidL1FileException from the unit's site, its description completed with the offset, the
// bytes left and the record size. Short records must never reach the unchecked character and flag fields.
void requireWholeRecord(const ByteBuffer& buffer, std::uint32_t offset, std::uint64_t recordSize,
                        const Generic::UnitName& unit, const Generic::ErrorSite& site);

// noOfChannels channel arrays of 1024 big-endian floats, decoded with the codec's bulk read into a float
// vector and then taken over by the double target (values widened, channel count of the record).
void readFloatArrays(const ByteBuffer& buffer, std::uint32_t& offset, std::uint16_t noOfChannels,
                     Generic::ChannelVector<double>& target);
// count big-endian floats widened to doubles; target is resized to count first.
void readFloatList(const ByteBuffer& buffer, std::uint32_t& offset, std::uint32_t count, std::vector<double>& target);
// width bytes as they stand, blanks and NULs included; the caller has checked the bounds.
std::string readChars(const ByteBuffer& buffer, std::uint32_t& offset, std::uint32_t width);
// True for the byte 't' only; the caller has checked the bounds.
bool readFlag(const ByteBuffer& buffer, std::uint32_t& offset);

}  // namespace Level1b
