/*
 * Checks the edit-list format and its helpers on a sixteen-byte product in which every byte equals
 * its own offset, so an expected result shows at a glance which bytes moved or changed. One-edit
 * inputs come from small wrappers around the append functions, and concat joins them into longer
 * lists that apply then runs. Other tests take the regions of a product made by the builder, the
 * template edits, the refusals and the appended window. The window test learns what the mutation
 * was given through a global that has to be emptied between calls.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <vector>

#include "SampleProduct/SampleProduct.h"
#include "support/ProductEdits.h"

using PelvaneSample::Bytes;
using PelvaneTest::ProductEdits;

namespace {

// Bytes 00 to 0F; region 0 spans bytes 4 to 7, region 1 bytes 12 to 15.
ProductEdits sixteenBytes() {
  Bytes base;
  for (std::uint8_t b = 0; b < 16; ++b) base.push_back(b);
  return ProductEdits(base, {{4, 4}, {12, 4}});
}

// Edits carry no separator: the kind byte and, where there is one, the count n tell where the next
// edit begins. Plain concatenation in argument order is therefore a valid list.
Bytes concat(std::vector<Bytes> edits) {
  Bytes input;
  for (const Bytes& edit : edits) input.insert(input.end(), edit.begin(), edit.end());
  return input;
}

Bytes patchRegion(std::uint16_t region, std::uint16_t offset, const Bytes& bytes) {
  Bytes input;
  ProductEdits::appendPatchRegion(input, region, offset, bytes);
  return input;
}
Bytes patch(std::uint32_t offset, const Bytes& bytes) {
  Bytes input;
  ProductEdits::appendPatch(input, offset, bytes);
  return input;
}
Bytes add(std::uint16_t region, std::uint16_t offset, std::size_t width, std::int8_t delta) {
  Bytes input;
  ProductEdits::appendAdd(input, region, offset, width, delta);
  return input;
}
Bytes insert(std::uint32_t offset, const Bytes& bytes) {
  Bytes input;
  ProductEdits::appendInsert(input, offset, bytes);
  return input;
}
Bytes erase(std::uint32_t offset, std::uint16_t count) {
  Bytes input;
  ProductEdits::appendErase(input, offset, count);
  return input;
}
Bytes truncate(std::uint32_t size) {
  Bytes input;
  ProductEdits::appendTruncate(input, size);
  return input;
}
// The input must not be empty, since pop_back on an empty vector is undefined. Cutting a patch of
// two bytes leaves its n at 2 with one byte behind it, which is how an edit runs out of input.
Bytes withoutLastByte(Bytes input) {
  input.pop_back();
  return input;
}

}  // namespace

TEST(ProductEdits, AppliesEachKindAsTheFormatSays) {
  struct Case {
    const char* name;
    Bytes input;
    Bytes expected;
  };
  // Some results take two steps. In the input-order case the product holds 2 bytes after the
  // truncation, so patch offset 4 becomes 4 modulo 2 = 0 and overwrites the 0xAA written first. In
  // the empty-product case insert offset 5 is taken modulo 0 + 1 places, which gives 0. The kind
  // byte 6 + 5 = 11 is 5 modulo 6, a truncation. Adding 1 to the field at bytes 14 and 15 turns
  // 0x0E0F into 0x0E10, hence the final 16.
  const Case cases[] = {
      {"no edit", {}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
      // Region 1 starts at 12; offset 5 modulo its 4 bytes is 1.
      {"region patch", patchRegion(1, 5, {0xAA, 0xBB}), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0xAA, 0xBB, 15}},
      {"region number modulo the regions",
       patchRegion(3, 1, {0xAA}),
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0xAA, 14, 15}},
      {"a region patch runs past its region",
       patchRegion(0, 3, {0xAA, 0xBB}),
       {0, 1, 2, 3, 4, 5, 6, 0xAA, 0xBB, 9, 10, 11, 12, 13, 14, 15}},
      {"patch ending at the product's end",
       patch(14, {0xAA, 0xBB}),
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 0xAA, 0xBB}},
      {"patch passing the end loses its last bytes",
       patch(15, {0xAA, 0xBB, 0xCC}),
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0xAA}},
      {"patch offset modulo the size", patch(19, {0xAA}), {0, 1, 2, 0xAA, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
      // 0x0506 - 6 = 0x0500 at bytes 5 and 6.
      {"add to a 16-bit field", add(0, 1, 2, -6), {0, 1, 2, 3, 4, 5, 0, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
      // 0x04050607 - 16 = 0x040505F7.
      {"add to a 32-bit field", add(0, 0, 4, -16), {0, 1, 2, 3, 4, 5, 5, 0xF7, 8, 9, 10, 11, 12, 13, 14, 15}},
      {"add wraps within its field",
       concat({patch(4, {0xFF, 0xFF}), add(0, 0, 2, 1)}),
       {0, 1, 2, 3, 0, 0, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
      {"add to a field ending at the end", add(1, 2, 2, 1), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16}},
      {"add to a field past the end changes nothing",
       add(1, 3, 2, 1),
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
      {"insert", insert(2, {0xAA, 0xBB}), {0, 1, 0xAA, 0xBB, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
      // 16 modulo 17 places: the end.
      {"insert at the end", insert(16, {0xAA}), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0xAA}},
      {"erase", erase(1, 2), {0, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
      {"erase up to the end", erase(14, 5), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
      // 20 modulo 17 sizes.
      {"truncate", truncate(20), {0, 1, 2}},
      {"truncate to the whole size", truncate(16), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
      {"kind byte modulo the kinds", {ProductEdits::EDIT_KINDS + ProductEdits::TRUNCATE, 0, 0, 0, 3}, {0, 1, 2}},
      {"edits in input order", concat({patch(0, {0xAA}), truncate(2), patch(4, {0xBB})}), {0xBB, 1}},
      {"a region past a truncation is left out",
       concat({truncate(8), patchRegion(1, 0, {0xAA})}),
       {0, 1, 2, 3, 4, 5, 6, 7}},
      {"an empty product takes inserts only",
       concat({truncate(0), patch(0, {1}), erase(0, 1), insert(5, {0xAA})}),
       {0xAA}},
      {"an edit cut short is not applied",
       concat({patch(0, {0xAA}), withoutLastByte(patch(1, {0xBB, 0xCC}))}),
       {0xAA, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
      {"a kind byte alone is not applied",
       {ProductEdits::TRUNCATE},
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
  };
  // One object serves all cases because apply is const and returns a new product, so the edits of
  // one case cannot show up in the next.
  const ProductEdits edits = sixteenBytes();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // For the case without edits data() may be a null pointer, so apply has to accept null
    // together with size 0.
    EXPECT_EQ(c.expected, edits.apply(c.input.data(), c.input.size()));
  }
}

TEST(ProductEdits, TemplatesChangeNothingButTheTruncation) {
  const ProductEdits edits = sixteenBytes();
  const std::vector<Bytes> templates = ProductEdits::templateEdits();
  // The loop below uses the index as the kind, so the count has to match and the templates have to
  // stand in the order of Kind.
  ASSERT_EQ(ProductEdits::EDIT_KINDS, templates.size());
  for (std::size_t kind = 0; kind < templates.size(); ++kind) {
    SCOPED_TRACE(kind);
    ASSERT_FALSE(templates[kind].empty());
    // The byte is compared as it stands, not modulo EDIT_KINDS: a template must use the plain
    // value of its kind.
    EXPECT_EQ(kind, templates[kind][0]);
    const Bytes product = edits.apply(templates[kind].data(), templates[kind].size());
    // 0xFFFFFFFF = 17 x 252645135: a cut to 0 bytes.
    EXPECT_EQ(kind == ProductEdits::TRUNCATE ? Bytes() : edits.getBase(), product);
  }
}

TEST(ProductEdits, RegionsOfABuilderProduct) {
  const PelvaneSample::ProductDescription description = PelvaneSample::sevenStateProduct();
  const ProductEdits edits(description);
  // The builder runs a second time here, so this also needs it to give the same bytes for the same
  // description.
  EXPECT_EQ(PelvaneSample::buildProduct(description), edits.getBase());
  const std::vector<ProductEdits::Region>& regions = edits.getRegions();
  // The main header, the specific header and the eight descriptors (1,247 + 697 = 1,944; 280 bytes each), then
  // the seven STATES records after the descriptors (1,944 + 8 x 280 = 4,184; 1,387 bytes each).
  struct Expected {
    std::size_t index;
    std::uint64_t offset;
    std::uint64_t size;
  };
  // Indexes 2 to 9 are the descriptors and 10 to 16 the STATES records. The last of each run is
  // checked as well as the first, so a wrong stride shows: 1,944 + 7 x 280 = 3,904 and 4,184 + 6 x
  // 1,387 = 12,506.
  const Expected expected[] = {{0, 0, 1247},     {1, 1247, 697},   {2, 1944, 280},   {9, 3904, 280},
                               {10, 4184, 1387}, {11, 5571, 1387}, {16, 12506, 1387}};
  // Must stop the test on failure, because the loop indexes the vector directly up to 16.
  ASSERT_GT(regions.size(), 16u);
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.index);
    EXPECT_EQ(e.offset, regions[e.index].offset);
    EXPECT_EQ(e.size, regions[e.index].size);
  }
  // Regions after the STATES records have no expected offsets here; they are only held to the
  // bounds that apply to every region.
  for (const ProductEdits::Region& region : regions) {
    EXPECT_GT(region.size, 0u);
    EXPECT_LE(region.offset + region.size, edits.getBase().size());
  }
}

// What the mutation below was given; it writes 0xEE over it and one byte more.
Bytes mutationInput;
// Mutation is a plain function pointer and can carry no state, so the window leaves through the
// global.
std::size_t markWindow(std::uint8_t* data, std::size_t size, std::size_t maxSize) {
  // The copy has to come before the fill, which overwrites the same bytes.
  mutationInput.assign(data, data + size);
  // Growing by one byte shows that a longer result is taken over; the minimum keeps the fill
  // inside the buffer.
  const std::size_t grown = std::min(size + 1, maxSize);
  std::fill(data, data + grown, 0xEE);
  return grown;
}

TEST(ProductEdits, AppendsAMutatedWindowOfTheEditedProduct) {
  const ProductEdits edits = sixteenBytes();
  // Room for the edit that is there and a patch of up to 4 + 1 bytes: 6 header bytes, 5 bytes.
  const Bytes first = patch(4, {0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF});
  // Several seeds vary the region and the start of the window, and fixed ones let a failure be
  // repeated. In the patched product the low four bits of bytes 4 to 15 are their offset, and the
  // high bits 0xA tell them from the base.
  for (unsigned int seed = 1; seed <= 8; ++seed) {
    SCOPED_TRACE(seed);
    std::uint8_t input[64] = {};
    std::copy(first.begin(), first.end(), input);
    std::minstd_rand random(seed);
    const std::size_t size = edits.appendMutatedWindow(input, first.size(), first.size() + 11, random, markWindow);
    // Fails when the mutation was not called, as the global is cleared after each round; the next
    // lines read its first byte.
    ASSERT_FALSE(mutationInput.empty());
    // The window lies in a region, 4 to 7 or 12 to 15, and runs to its end: the patched product's bytes there.
    const std::size_t length = mutationInput.size();
    const std::uint8_t start = mutationInput[0];
    ASSERT_TRUE((start >= 0xA4 && start <= 0xA7) || (start >= 0xAC && start <= 0xAF)) << int(start);
    // Both regions start at a multiple of 4, so start & 3 is the offset in the region: a window
    // from 0xA6 has offset 2 and must be 2 bytes long.
    EXPECT_EQ((start & 3) + length, 4u);
    for (std::size_t k = 0; k < length; ++k) EXPECT_EQ(start + k, mutationInput[k]);
    EXPECT_EQ(first.size() + 6 + length + 1, size);
    Bytes expected = edits.apply(first.data(), first.size());
    const std::size_t position = start - 0xA0;
    // The extra byte may land behind the region, or behind the product, where it is dropped. A
    // window at 14 and 15 gives three bytes of 0xEE, of which the one for offset 16 is lost, hence
    // the limit of 16.
    for (std::size_t k = position; k < std::min<std::size_t>(position + length + 1, 16); ++k) expected[k] = 0xEE;
    EXPECT_EQ(expected, edits.apply(input, size));
    mutationInput.clear();
  }
}

TEST(ProductEdits, AppendsNoWindowWithoutRoom) {
  const ProductEdits edits = sixteenBytes();
  std::uint8_t input[16] = {};
  std::minstd_rand random(1);
  // A patch needs 6 header bytes and one byte.
  EXPECT_EQ(4u, edits.appendMutatedWindow(input, 4, 10, random, markWindow));
}

TEST(ProductEdits, RefusesWhatTheFormatCannotHold) {
  Bytes input;
  EXPECT_THROW(ProductEdits::appendPatch(input, 0, Bytes(256, 0)), std::invalid_argument);
  EXPECT_THROW(ProductEdits::appendAdd(input, 0, 0, 3, 1), std::invalid_argument);
  // A refused edit must leave nothing behind, since a half-written one would swallow the bytes of
  // the next.
  EXPECT_TRUE(input.empty());
  // Region numbers are taken modulo the number of regions and offsets modulo the region's size, so
  // a zero in either would be a division by zero.
  EXPECT_THROW(ProductEdits(Bytes(4, 0), {}), std::invalid_argument);
  EXPECT_THROW(ProductEdits(Bytes(4, 0), {{0, 0}}), std::invalid_argument);
}
