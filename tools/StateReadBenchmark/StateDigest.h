#pragma once

#include <cstdint>
#include <string>

namespace Level1b {
class Level1bProduct;
}  // namespace Level1b
namespace Generic {
class InFile;
}  // namespace Generic

// One 64-bit digest (FNV-1a over the bit patterns, folded) of every value that the state readers decode, as the
// accessors give it: readouts with signals, straylight and memory-effect values, scales, flags, times and
// geolocations, both error vectors, the three PMD lists and every polarisation slot. Two readers that
// decode a product alike give the same digest; it says nothing about which value differs.
namespace StateDigest {

// Reads every state of the opened product (headers, STATES and GEOLOCATION read) as the tool does, the
// monitoring states by their own readMds, and digests each; a state that fails adds the text of its
// exception instead of its values. Also reports how many states were read and how many failed.
std::uint64_t digestProduct(Level1b::Level1bProduct& product, Generic::InFile& file, std::size_t& statesRead,
                            std::size_t& statesFailed);

// The digest as 16 hexadecimal digits.
std::string hex(std::uint64_t digest);

}  // namespace StateDigest
