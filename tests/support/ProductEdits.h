#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "SampleProduct/SampleProduct.h"

namespace PelvaneTest {

// The input of a product fuzz target: a list of edits to a product that the sample-product builder made once,
// in memory. The engine keeps every input of its corpus in memory for as long as it runs; an edit list takes a
// few hundred bytes where a product takes megabytes. Each edit is a kind byte (taken modulo EDIT_KINDS) and its
// fields, numbers big-endian:
//   PATCH_REGION  u16 region, u16 offset in it, u8 n, then n bytes written there
//   PATCH         u32 offset, u8 n, then n bytes written there
//   ADD           u16 region, u16 offset in it, u8 width (1, 2 or 4 bytes by its value modulo 3), i8 delta
//                 added to the big-endian unsigned field there, modulo its range
//   INSERT        u32 offset, u8 n, then n bytes inserted there
//   ERASE         u32 offset, u16 n: n bytes removed from there
//   TRUNCATE      u32 size
// The edits apply in input order. Region numbers are taken modulo the number of regions and offsets in a region
// modulo its size; other offsets and sizes modulo what the product holds at that point (plus one, where the end
// itself is a place), so that nearly every edit lands. What would pass the product's end is left out, and an
// edit cut short by the end of the input is not applied.
class ProductEdits {
 public:
  enum Kind : std::uint8_t { PATCH_REGION = 0, PATCH = 1, ADD = 2, INSERT = 3, ERASE = 4, TRUNCATE = 5 };
  static constexpr std::uint8_t EDIT_KINDS = 6;
  // The first bytes of a large data set that a region spans: its records are alike.
  static constexpr std::uint64_t DATA_SET_REGION_BYTES = 4096;
  // The most bytes that appendMutatedWindow takes from a region.
  static constexpr std::size_t WINDOW_BYTES = 64;

  // A stretch of the base product that edits name by number: the fields the reader decodes one by one sit in
  // small regions, where random offsets would nearly always fall into key-data arrays.
  struct Region {
    std::uint64_t offset;
    std::uint64_t size;  // at least 1
  };

  // The product of the description, and as regions the main and specific headers, each data set descriptor,
  // each STATES, GEOLOCATION and measurement record, and the first DATA_SET_REGION_BYTES of every data set in
  // the file but STATES and GEOLOCATION.
  explicit ProductEdits(const PelvaneSample::ProductDescription& description);
  // std::invalid_argument for an empty region list or a region of size 0.
  ProductEdits(PelvaneSample::Bytes baseProduct, std::vector<Region> baseRegions);

  // The base product with the edits of the input applied.
  PelvaneSample::Bytes apply(const std::uint8_t* edits, std::size_t size) const;

  // The engine's mutation of size bytes at data, in a buffer of maxSize bytes; returns the new size.
  typedef std::size_t (*Mutation)(std::uint8_t* data, std::size_t size, std::size_t maxSize);
  // Appends to the edits (size bytes at data, maxSize available) a region patch of the bytes that mutate makes of
  // a window of a random region, at most WINDOW_BYTES long, as the product of the edits holds it. So the
  // engine's mutations act on the product's own fields (an ASCII number of a header, a count of a record) while
  // the input stays an edit list. Returns the new size; size when the patch would not fit into maxSize.
  std::size_t appendMutatedWindow(std::uint8_t* data, std::size_t size, std::size_t maxSize, std::minstd_rand& random,
                                  Mutation mutate) const;

  const PelvaneSample::Bytes& getBase() const { return base; }
  const std::vector<Region>& getRegions() const { return regions; }

  // One edit of each kind, templates for the engine's mutations: none changes the product but the truncation.
  static std::vector<PelvaneSample::Bytes> templateEdits();
  // Each appends one edit of its kind to an input, for seeds and tests: std::invalid_argument for more than 255
  // bytes, or a width other than 1, 2 or 4 bytes.
  static void appendPatchRegion(PelvaneSample::Bytes& input, std::uint16_t region, std::uint16_t offset,
                                const PelvaneSample::Bytes& bytes);
  static void appendPatch(PelvaneSample::Bytes& input, std::uint32_t offset, const PelvaneSample::Bytes& bytes);
  static void appendAdd(PelvaneSample::Bytes& input, std::uint16_t region, std::uint16_t offset, std::size_t width,
                        std::int8_t delta);
  static void appendInsert(PelvaneSample::Bytes& input, std::uint32_t offset, const PelvaneSample::Bytes& bytes);
  static void appendErase(PelvaneSample::Bytes& input, std::uint32_t offset, std::uint16_t count);
  static void appendTruncate(PelvaneSample::Bytes& input, std::uint32_t size);

 private:
  PelvaneSample::Bytes base;
  std::vector<Region> regions;
};

}  // namespace PelvaneTest
