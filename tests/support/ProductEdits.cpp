/*
 * Interprets a byte string as a list of edits and carries them out one after the other on a copy
 * of a base product. Some edits name a region, such as a header, a descriptor or a record, and an
 * offset in it; others use an offset in the whole product. Numbers too large are reduced by modulo
 * instead of being refused, and an edit cut short ends the list with the earlier edits kept. The
 * append functions write the encoding that apply reads, so the two sides must change together.
 * appendMutatedWindow uses both: it replays the edits, mutates a piece of the result and appends
 * that as a further edit.
 */
#include "support/ProductEdits.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>

using PelvaneSample::Bytes;

namespace PelvaneTest {

namespace {

// Field widths of ADD, chosen by the width byte modulo 3.
const std::size_t ADD_WIDTHS[] = {1, 2, 4};
// The count is stored in a single byte.
const std::size_t MAX_PATCH_BYTES = 255;

// Reads the fields of one edit after the other; false once the input has run out.
class EditReader {
 public:
  // Keeps a pointer to the input, which must outlive the reader.
  EditReader(const std::uint8_t* input, std::size_t inputSize) : data(input), size(inputSize), position(0) {}

  bool atEnd() const { return position >= size; }
  bool u8(std::uint8_t& value) { return unsignedField(1, value); }
  bool u16(std::uint16_t& value) { return unsignedField(2, value); }
  bool u32(std::uint32_t& value) { return unsignedField(4, value); }
  // The next count bytes, in place.
  bool bytes(std::size_t count, const std::uint8_t*& start) {
    // position never passes size, so the subtraction cannot wrap, whereas position + count might.
    // A failed read consumes nothing and leaves start alone.
    if (size - position < count) return false;
    start = data + position;
    position += count;
    return true;
  }

 private:
  // Most significant byte first: 01 02 gives 258. The value is left untouched when too few bytes
  // remain.
  template <typename T>
  bool unsignedField(std::size_t width, T& value) {
    const std::uint8_t* start = nullptr;
    if (!bytes(width, start)) return false;
    std::uint64_t v = 0;
    for (std::size_t k = 0; k < width; ++k) v = v << 8 | start[k];
    value = static_cast<T>(v);
    return true;
  }

  const std::uint8_t* data;
  std::size_t size;
  std::size_t position;
};

// High byte first, the order in which unsignedField puts the bytes together.
void putU16(Bytes& input, std::uint16_t value) {
  input.push_back(static_cast<std::uint8_t>(value >> 8));
  input.push_back(static_cast<std::uint8_t>(value));
}

void putU32(Bytes& input, std::uint32_t value) {
  putU16(input, static_cast<std::uint16_t>(value >> 16));
  putU16(input, static_cast<std::uint16_t>(value));
}

// Called before an edit is begun, so that a refused edit leaves the input as it was.
void checkPatchBytes(const Bytes& bytes) {
  if (bytes.size() > MAX_PATCH_BYTES) {
    throw std::invalid_argument("an edit holds at most 255 bytes, not " + std::to_string(bytes.size()));
  }
}

void putPatchBytes(Bytes& input, const Bytes& bytes) {
  // The cast keeps the count only because the callers have run checkPatchBytes first.
  input.push_back(static_cast<std::uint8_t>(bytes.size()));
  input.insert(input.end(), bytes.begin(), bytes.end());
}

// Writes what fits of count bytes at position.
void overwrite(Bytes& product, std::uint64_t position, const std::uint8_t* bytes, std::size_t count) {
  // Earlier edits may have shortened the product, so a region can lie beyond its end. Past this
  // test the subtraction cannot wrap: 10 bytes at position 95 of 100 write 5.
  if (position >= product.size()) return;
  const std::size_t fitting = static_cast<std::size_t>(std::min<std::uint64_t>(count, product.size() - position));
  std::copy(bytes, bytes + fitting, product.begin() + static_cast<std::ptrdiff_t>(position));
}

// Unlike overwrite, this changes the whole field or nothing. In a field of 2 bytes, 00 FF plus 1
// becomes 01 00; in one of 1 byte, 00 minus 1 becomes FF.
void addToField(Bytes& product, std::uint64_t position, std::size_t width, std::int8_t delta) {
  if (position >= product.size() || product.size() - position < width) return;
  std::uint64_t value = 0;
  for (std::size_t k = 0; k < width; ++k) value = value << 8 | product[position + k];
  // Unsigned arithmetic wraps; the bytes below keep the field's width.
  value += static_cast<std::uint64_t>(static_cast<std::int64_t>(delta));
  for (std::size_t k = width; k-- > 0;) {
    product[position + k] = static_cast<std::uint8_t>(value);
    value >>= 8;
  }
}

}  // namespace

// The edits name regions by their number in this list, so changing the order of the steps below
// would change what existing edits hit. The layout comes from the same description as the bytes,
// which makes its offsets fit them.
ProductEdits::ProductEdits(const PelvaneSample::ProductDescription& description)
    : base(PelvaneSample::buildProduct(description)) {
  using PelvaneSample::Layout;
  const Layout layout = PelvaneSample::layoutOf(description);
  regions.push_back(Region{0, Layout::MPH_SIZE});
  regions.push_back(Region{Layout::MPH_SIZE, Layout::SPH_SIZE});
  for (const PelvaneSample::DataSetPlace& place : layout.dataSets) {
    regions.push_back(Region{place.descriptorOffset, Layout::DSD_SIZE});
  }
  for (const PelvaneSample::DataSetPlace& place : layout.dataSets) {
    // A region of 0 bytes would make apply compute an offset modulo 0.
    if (place.size == 0 || place.offset >= layout.totalSize) continue;
    if (place.name == "STATES" || place.name == "GEOLOCATION") {
      // One region per record, so that every state gets its share.
      const std::uint64_t record =
          place.name == "STATES" ? Layout::STATES_RECORD_SIZE : Layout::GEOLOCATION_RECORD_SIZE;
      // Takes whole records only; a remainder shorter than a record gets no region.
      for (std::uint64_t at = place.offset; at + record <= place.offset + place.size; at += record) {
        regions.push_back(Region{at, record});
      }
      continue;
    }
    // Past this cap the data is reached by the edits that take an offset in the whole product.
    regions.push_back(Region{place.offset, std::min(place.size, DATA_SET_REGION_BYTES)});
  }
  // k indexes the layout's places and the description's states alike. Each measurement record
  // becomes a region of its own.
  for (std::size_t k = 0; k < layout.stateRecords.size(); ++k) {
    const PelvaneSample::StateRecordsPlace& place = layout.stateRecords[k];
    if (!place.inFile || place.dsrLength == 0) continue;
    for (std::uint32_t d = 0; d < description.states[k].numDsr; ++d) {
      regions.push_back(Region{layout.measurementRecord(k, d), place.dsrLength});
    }
  }
}

ProductEdits::ProductEdits(Bytes baseProduct, std::vector<Region> baseRegions)
    : base(std::move(baseProduct)), regions(std::move(baseRegions)) {
  // apply reduces region numbers modulo the number of regions and offsets modulo a region's size,
  // so neither may be 0. Region offsets are not checked here, because overwrite and addToField
  // ignore positions beyond the product.
  if (regions.empty()) throw std::invalid_argument("edits need at least one region");
  for (const Region& region : regions) {
    if (region.size == 0) throw std::invalid_argument("a region of 0 bytes at " + std::to_string(region.offset));
  }
}

// Each edit acts on the product as the earlier ones left it, while regions keep their offsets in
// the base: after an insertion of 4 bytes at the front, a region edit hits bytes that stood 4
// places earlier.
Bytes ProductEdits::apply(const std::uint8_t* edits, std::size_t size) const {
  Bytes product = base;
  EditReader reader(edits, size);
  while (!reader.atEnd()) {
    std::uint8_t kind = 0;
    std::uint8_t count = 0;
    std::uint16_t regionNumber = 0;
    std::uint16_t inRegion = 0;
    std::uint32_t offset = 0;
    const std::uint8_t* bytes = nullptr;
    // The loop condition guarantees this byte, so the result needs no test.
    reader.u8(kind);
    switch (kind % EDIT_KINDS) {
      case PATCH_REGION: {
        // The order of the tests is the order of the fields; count has to be read before the bytes
        // it measures.
        if (!reader.u16(regionNumber) || !reader.u16(inRegion) || !reader.u8(count) || !reader.bytes(count, bytes)) {
          return product;
        }
        // With 5 regions, number 7 picks region 2.
        const Region& region = regions[regionNumber % regions.size()];
        overwrite(product, region.offset + inRegion % region.size, bytes, count);
        break;
      }
      case PATCH:
        if (!reader.u32(offset) || !reader.u8(count) || !reader.bytes(count, bytes)) return product;
        // An earlier truncation can leave no bytes, and the modulo needs a size above 0.
        if (!product.empty()) overwrite(product, offset % product.size(), bytes, count);
        break;
      case ADD: {
        std::uint8_t width = 0;
        std::uint8_t delta = 0;
        if (!reader.u16(regionNumber) || !reader.u16(inRegion) || !reader.u8(width) || !reader.u8(delta)) {
          return product;
        }
        const Region& region = regions[regionNumber % regions.size()];
        addToField(product, region.offset + inRegion % region.size, ADD_WIDTHS[width % 3],
                   static_cast<std::int8_t>(delta));
        break;
      }
      case INSERT: {
        if (!reader.u32(offset) || !reader.u8(count) || !reader.bytes(count, bytes)) return product;
        // The extra 1 makes the end a valid place, so an insertion can append and also works on an
        // empty product.
        const std::uint64_t at = offset % (product.size() + 1);
        product.insert(product.begin() + static_cast<std::ptrdiff_t>(at), bytes, bytes + count);
        break;
      }
      case ERASE: {
        std::uint16_t erased = 0;
        if (!reader.u32(offset) || !reader.u16(erased)) return product;
        if (product.empty()) break;
        const std::uint64_t at = offset % product.size();
        // Clipped at the end: erasing 50 bytes at 90 of 100 removes 10.
        const std::uint64_t end = at + std::min<std::uint64_t>(erased, product.size() - at);
        product.erase(product.begin() + static_cast<std::ptrdiff_t>(at),
                      product.begin() + static_cast<std::ptrdiff_t>(end));
        break;
      }
      default:  // TRUNCATE
        if (!reader.u32(offset)) return product;
        // The remainder is at most the current size, so this never lengthens the product: offset
        // 250 on 100 bytes keeps 250 % 101 = 48.
        product.resize(static_cast<std::size_t>(offset % (product.size() + 1)));
        break;
    }
  }
  return product;
}

// Returns the new length of data, or size unchanged when nothing was appended. data must have room
// for maxSize bytes.
std::size_t ProductEdits::appendMutatedWindow(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                              std::minstd_rand& random, Mutation mutate) const {
  // The patch's kind, region, offset and count bytes.
  const std::size_t header = 6;
  // The first test keeps the subtraction from wrapping; the second asks for space for the header
  // and at least one byte.
  if (maxSize < size || maxSize - size < header + 1) return size;
  // The window has to show the bytes as the earlier edits leave them, since the new patch is
  // applied after those.
  const Bytes product = apply(data, size);
  const std::uint16_t regionNumber = static_cast<std::uint16_t>(random() % regions.size());
  const Region& region = regions[regionNumber];
  // Offsets in a region are 16-bit.
  const std::uint16_t inRegion = static_cast<std::uint16_t>(random() % std::min<std::uint64_t>(region.size, 0x10000));
  const std::uint64_t position = region.offset + inRegion;
  if (position >= product.size()) return size;
  // Limits both the bytes taken and the bytes mutate may hand back, so that the window array and
  // data can hold them.
  const std::size_t room = std::min(WINDOW_BYTES, maxSize - size - header);
  // The window ends at the region's or the product's end, whichever comes first, even if room is
  // left.
  const std::size_t length =
      static_cast<std::size_t>(std::min<std::uint64_t>({room, region.size - inRegion, product.size() - position}));
  std::uint8_t window[WINDOW_BYTES];
  std::copy(product.begin() + static_cast<std::ptrdiff_t>(position),
            product.begin() + static_cast<std::ptrdiff_t>(position + length), window);
  // The result may be longer or shorter than the piece taken; the outer min cuts a larger answer
  // down to room.
  const std::size_t mutated = std::min(mutate(window, length, room), room);
  Bytes edit;
  appendPatchRegion(edit, regionNumber, inRegion, Bytes(window, window + mutated));
  std::copy(edit.begin(), edit.end(), data + size);
  return size + edit.size();
}

// One well-formed edit of each kind, stored at the index of its kind. The first five change
// nothing when applied: empty patches, an addition of 0, an empty insertion and an erasure of 0
// bytes.
std::vector<Bytes> ProductEdits::templateEdits() {
  std::vector<Bytes> edits(EDIT_KINDS);
  appendPatchRegion(edits[PATCH_REGION], 0, 0, {});
  appendPatch(edits[PATCH], 0, {});
  appendAdd(edits[ADD], 0, 0, 1, 0);
  appendInsert(edits[INSERT], 0, {});
  appendErase(edits[ERASE], 0, 0);
  // A cut somewhere: a truncation to the whole size would need the size.
  appendTruncate(edits[TRUNCATE], 0xFFFFFFFF);
  return edits;
}

// Region 2, offset 5 and the byte AA are written as the kind followed by 00 02 00 05 01 AA.
void ProductEdits::appendPatchRegion(Bytes& input, std::uint16_t region, std::uint16_t offset, const Bytes& bytes) {
  checkPatchBytes(bytes);
  input.push_back(PATCH_REGION);
  putU16(input, region);
  putU16(input, offset);
  putPatchBytes(input, bytes);
}

void ProductEdits::appendPatch(Bytes& input, std::uint32_t offset, const Bytes& bytes) {
  checkPatchBytes(bytes);
  input.push_back(PATCH);
  putU32(input, offset);
  putPatchBytes(input, bytes);
}

void ProductEdits::appendAdd(Bytes& input, std::uint16_t region, std::uint16_t offset, std::size_t width,
                             std::int8_t delta) {
  // The width is stored as its index in ADD_WIDTHS, so 4 is written as 2. Looking it up first
  // means that an unknown width throws before anything is appended.
  const std::size_t* found = std::find(std::begin(ADD_WIDTHS), std::end(ADD_WIDTHS), width);
  if (found == std::end(ADD_WIDTHS)) throw std::invalid_argument("a field of " + std::to_string(width) + " bytes");
  input.push_back(ADD);
  putU16(input, region);
  putU16(input, offset);
  input.push_back(static_cast<std::uint8_t>(found - std::begin(ADD_WIDTHS)));
  // A negative delta is stored as its two's complement, -1 as FF, and apply casts it back to a
  // signed byte.
  input.push_back(static_cast<std::uint8_t>(delta));
}

void ProductEdits::appendInsert(Bytes& input, std::uint32_t offset, const Bytes& bytes) {
  checkPatchBytes(bytes);
  input.push_back(INSERT);
  putU32(input, offset);
  putPatchBytes(input, bytes);
}

void ProductEdits::appendErase(Bytes& input, std::uint32_t offset, std::uint16_t count) {
  input.push_back(ERASE);
  putU32(input, offset);
  putU16(input, count);
}

// apply takes this modulo the product's size plus 1, so the cut falls at exactly size only if the
// product is at least that long by then.
void ProductEdits::appendTruncate(Bytes& input, std::uint32_t size) {
  input.push_back(TRUNCATE);
  putU32(input, size);
}

}  // namespace PelvaneTest
