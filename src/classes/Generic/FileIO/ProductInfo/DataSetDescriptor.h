#pragma once

#include <cstdint>
#include <string>

#include "utilities/General/Util.h"

namespace Generic {

// One data set descriptor of a product file: a 280-byte text record naming a data set, its kind, the file it
// refers to, its position and size in the product and its record count and record size.
class DataSetDescriptor {
 public:
  static constexpr std::uint32_t DSD_SIZE__ = 280;

  // Kind codes; TYPE_NEW is the kind of a new descriptor and is not valid in a record.
  static constexpr std::int32_t TYPE_NEW = 0;
  static constexpr std::int32_t TYPE_SPARE = 1;      // blank letter and blank name: stands for no data set
  static constexpr std::int32_t TYPE_MDS = 2;        // "M"
  static constexpr std::int32_t TYPE_ADS = 3;        // "A"
  static constexpr std::int32_t TYPE_GADS = 4;       // "G"
  static constexpr std::int32_t TYPE_REFERENCE = 5;  // "R": names an outside file, no data in the product

  // The file name of a new descriptor; marks a descriptor that stands for no data set.
  static constexpr char NOT_USED_FILENAME[] = "NOT USED                                                      ";
  static constexpr char BLANK_FILENAME[] = "                                                              ";
  static constexpr std::uint32_t FILENAME_LENGTH = 62;
  static constexpr std::uint32_t NAME_LENGTH = 28;

  DataSetDescriptor();

  // Fills the descriptor from the record at the start of the buffer. A spare record sets the kind only and
  // leaves every other field as it was. A buffer shorter than the record is refused before anything changes.
  void read(const ByteBuffer* buffer);
  // Writes the record into the first 280 bytes of the buffer; returns 0.
  int write(ByteBuffer* buffer) const;

  const std::string& getName() const { return name; }
  // Stored unchanged: a record is written only from a name of exactly 28 characters.
  void setName(const std::string& text) { name = text; }
  std::int32_t getType() const { return type; }
  void setType(std::int32_t value) { type = value; }
  const std::string& getFileName() const { return fileName; }
  // Cut or blank-padded to 62 characters.
  void setFileName(const std::string& text);
  std::uint64_t getOffset() const { return offset; }
  void setOffset(std::uint64_t value) { offset = value; }
  std::uint64_t getSize() const { return size; }
  void setSize(std::uint64_t value) { size = value; }
  std::uint32_t getNumDsr() const { return numDsr; }
  void setNumDsr(std::uint32_t value) { numDsr = value; }
  // -1 stands for records of variable length.
  std::int32_t getDsrSize() const { return dsrSize; }
  void setDsrSize(std::int32_t value) { dsrSize = value; }

 private:
  std::string name;
  std::int32_t type;
  std::string fileName;
  std::uint64_t offset;  // bytes from the start of the product file
  std::uint64_t size;    // bytes
  std::uint32_t numDsr;
  std::int32_t dsrSize;  // bytes
};

static_assert(sizeof(DataSetDescriptor::NOT_USED_FILENAME) == DataSetDescriptor::FILENAME_LENGTH + 1,
              "file-name constants are 62 characters");
static_assert(sizeof(DataSetDescriptor::BLANK_FILENAME) == DataSetDescriptor::FILENAME_LENGTH + 1,
              "file-name constants are 62 characters");

}  // namespace Generic
