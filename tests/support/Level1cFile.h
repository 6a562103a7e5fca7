/*
 * Reads header fields and descriptors by searching for their keywords within fixed byte ranges.
 * parseLevel1c collects them into a ParsedFile, which findDsd searches for one data set and
 * expectTiling checks for gaps and overlaps; slice then cuts out a data set's bytes by offset and
 * size. A missing keyword or a slice that is too long is reported as a test failure, and the
 * function still returns.
 */
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "utilities/General/Util.h"  // ByteBuffer

// A level-1c file read back without the library's header codec.
namespace PelvaneTest {

// A spare descriptor is kept with an empty name and zeros, so an index in dsds is also the
// descriptor's place in the file.
struct ParsedDsd {
  std::string name;  // as written, 28 characters
  char type;
  std::string fileName;
  std::uint64_t offset;
  std::uint64_t size;
  std::uint64_t numDsr;
  std::int64_t dsrSize;
};

struct ParsedFile {
  std::string product;
  std::string softwareVersion;
  std::uint64_t totSize;
  std::uint64_t sphSize;
  std::uint64_t numDsd;
  std::uint64_t dsdSize;
  std::uint64_t numDataSets;
  std::string sphDescriptor;
  std::vector<ParsedDsd> dsds;
};

// The text after key up to the next quote or '<' or line end, inside [begin, end) of text.
inline std::string field(const std::string& text, std::size_t begin, std::size_t end, const std::string& key) {
  // The search runs on to the end of the text, so a hit at or past end counts as missing;
  // otherwise a descriptor could take its value from the next one.
  const std::size_t at = text.find(key, begin);
  if (at == std::string::npos || at >= end) {
    ADD_FAILURE() << "no " << key;
    return "";
  }
  std::size_t from = at + key.size();
  // The first character picks the terminator: KEY="A B " yields the text with its spaces,
  // KEY=+0012<bytes> yields +0012.
  const bool quotedValue = text[from] == '"';
  if (quotedValue) ++from;
  const std::size_t to = text.find_first_of(quotedValue ? "\"" : "<\n", from);
  return text.substr(from, to - from);
}

// Accepts a sign and leading zeros, so +0012 gives 12. Text without digits, such as the empty
// result for a missing key, throws.
inline std::int64_t number(const std::string& text) { return std::stoll(text); }

inline ParsedFile parseLevel1c(const ByteBuffer& bytes) {
  const std::string text(bytes.begin(), bytes.end());
  ParsedFile f{};
  f.product = field(text, 0, 1247, "PRODUCT=");
  f.softwareVersion = field(text, 0, 1247, "SOFTWARE_VER=");
  f.totSize = number(field(text, 0, 1247, "TOT_SIZE="));
  f.sphSize = number(field(text, 0, 1247, "SPH_SIZE="));
  f.numDsd = number(field(text, 0, 1247, "NUM_DSD="));
  f.dsdSize = number(field(text, 0, 1247, "DSD_SIZE="));
  f.numDataSets = number(field(text, 0, 1247, "NUM_DATA_SETS="));
  f.sphDescriptor = field(text, 1247, 1944, "SPH_DESCRIPTOR=");
  for (std::uint64_t i = 0; i < f.numDsd; ++i) {
    // Descriptor 2 starts at 1944 + 560 = 2504.
    const std::size_t at = 1944 + 280 * i;
    if (text.compare(at, 8, "DS_NAME=") != 0) {
      f.dsds.push_back(ParsedDsd{"", ' ', "", 0, 0, 0, 0});  // a spare descriptor
      continue;
    }
    ParsedDsd d;
    d.name = field(text, at, at + 280, "DS_NAME=");
    d.type = field(text, at, at + 280, "DS_TYPE=")[0];
    d.fileName = field(text, at, at + 280, "FILENAME=");
    d.offset = number(field(text, at, at + 280, "DS_OFFSET="));
    d.size = number(field(text, at, at + 280, "DS_SIZE="));
    d.numDsr = number(field(text, at, at + 280, "NUM_DSR="));
    d.dsrSize = number(field(text, at, at + 280, "DSR_SIZE="));
    f.dsds.push_back(d);
  }
  return f;
}

// Names are compared with their padding: STATES gets 22 spaces. The min keeps the subtraction from
// wrapping for names over 28 characters. The pointer leads into f, so f must outlive it; null
// means not found.
inline const ParsedDsd* findDsd(const ParsedFile& f, const std::string& name) {
  for (const ParsedDsd& d : f.dsds) {
    if (d.name == name + std::string(28 - std::min<std::size_t>(28, name.size()), ' ')) return &d;
  }
  return nullptr;
}

// Every byte after the descriptors belongs to exactly one data set, and every data set lies in the file.
inline void expectTiling(const ParsedFile& f, std::uint64_t fileSize) {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> pieces;
  for (const ParsedDsd& d : f.dsds) {
    if (d.size != 0)
      pieces.emplace_back(d.offset, d.size);
    else
      EXPECT_EQ(0u, d.offset) << d.name;
  }
  EXPECT_EQ(f.numDataSets, pieces.size());
  std::sort(pieces.begin(), pieces.end());
  std::uint64_t next = 1944 + 280 * f.numDsd;
  for (const auto& piece : pieces) {
    // With two descriptors the first piece must start at 2504. Going on from the piece's actual
    // start reports a single gap once, not again for each later piece.
    EXPECT_EQ(next, piece.first);
    next = piece.first + piece.second;
  }
  EXPECT_EQ(fileSize, next);
}

inline ByteBuffer slice(const ByteBuffer& bytes, std::uint64_t offset, std::uint64_t size) {
  if (offset + size > bytes.size()) {
    ADD_FAILURE() << "slice beyond the file: " << offset << " + " << size;
    return ByteBuffer();
  }
  return ByteBuffer(bytes.begin() + offset, bytes.begin() + offset + size);
}

}  // namespace PelvaneTest
