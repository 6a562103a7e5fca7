#pragma once

#include <cstdint>
#include <fstream>
#include <ios>
#include <string>

#include "classes/Generic/FileIO/File.h"
#include "utilities/General/Util.h"

namespace Generic {

// An existing product file read at byte positions. Open from construction until close() or destruction.
class InFile : public File {
 public:
  // mode: stream flags; the input flag is always added. A missing, empty or unmeasurable file, and one of
  // 4 GiB or more, raise FileOpenException.
  InFile(const std::string& _nameAndPath, std::ios::openmode mode);
  InFile(const std::string& _name, const std::string& _path, std::ios::openmode mode);
  InFile(const InFile&) = delete;
  InFile& operator=(const InFile&) = delete;
  // Closes the file if still open; a failure is logged, never thrown.
  ~InFile() override;

  // min(count, size - position) bytes at position; a request past the end yields the rest and sets the
  // end-of-file flag. Owning: caller deletes.
  ByteBuffer* read(std::streampos position, std::uint32_t count);
  // The same into the caller's buffer, resized to the bytes read. A buffer kept from read to read takes new
  // storage only to grow, so that its bytes are not zero-filled before each read; after a failure its
  // contents are unspecified.
  void read(std::streampos position, std::uint32_t count, ByteBuffer& buffer);
  // read at the current position. Owning: caller deletes.
  ByteBuffer* read(std::uint32_t count);
  // The whole file. Owning: caller deletes.
  ByteBuffer* readAll();
  void seek(std::streampos position);
  // n bytes at the current position into the caller's memory; nothing at all while the end-of-file flag is set.
  void readBytes(void* destination, std::uint32_t n);
  // Closes the stream; a stream failure, now or earlier, raises FileAccessException after its record.
  void close();

  std::streampos getPosition() const { return filePos; }
  std::uint32_t getSize() const { return fileSize; }
  bool isEof() const { return eof; }

  // Big-endian typed readers; a read that delivers nothing leaves the value unchanged. The string reader
  // fills as many bytes as the string already holds.
  InFile& operator>>(std::string& value);
  InFile& operator>>(double& value);
  InFile& operator>>(std::int64_t& value);
  InFile& operator>>(std::int32_t& value);
  InFile& operator>>(char& value);
  InFile& operator>>(std::uint64_t& value);
  InFile& operator>>(std::uint32_t& value);
  InFile& operator>>(float& value);
  InFile& operator>>(char32_t& value);
  InFile& operator>>(std::int16_t& value);
  InFile& operator>>(std::uint16_t& value);
  InFile& operator>>(std::int8_t& value);
  InFile& operator>>(std::uint8_t& value);

 private:
  void open(std::ios::openmode mode);
  void openStream(std::ios::openmode mode);
  void seekStream(std::streampos position);
  // The checks, eof flag and error handling of read, around fill(n) for the n bytes to read.
  template <typename Fill>
  void readChecked(std::streampos position, std::uint32_t count, Fill fill);
  void readBlock(std::uint32_t n, ByteBuffer& buffer);
  void readRaw(void* destination, std::uint32_t n);
  template <typename T>
  InFile& readTyped(T& value);

  std::ifstream stream;
  bool eof;
  std::streampos filePos;
  std::uint32_t fileSize;
};

}  // namespace Generic
