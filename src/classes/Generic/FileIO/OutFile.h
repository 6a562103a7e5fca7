#pragma once

#include <cstddef>
#include <cstdint>
#include <ios>
#include <string>
#include <vector>

#include "classes/Generic/FileIO/File.h"
#include "utilities/General/Util.h"

namespace Generic {

// A product file written at byte positions. Created or emptied at construction; complete on disk after
// close() or destruction. Small writes wait in a buffer of the object's own until flush(), a seek, a large
// write or the close; a failure, then or later, is the object's for good: every later transfer fails too.
class OutFile : public File {
 public:
  // mode: stream flags; the output flag is always added. As for a file stream: without in, the file is
  // created or emptied; with in and without trunc, it must exist and keeps its bytes; app appends.
  OutFile(const std::string& _nameAndPath, std::ios::openmode mode);
  OutFile(const std::string& _name, const std::string& _path, std::ios::openmode mode);
  // Takes over descriptor, open for writing on the empty file _nameAndPath (made by the caller, for example
  // exclusively): the bytes go through it and nothing opens the name again. It is closed with the object.
  OutFile(const std::string& _nameAndPath, int descriptor);
  OutFile(const OutFile&) = delete;
  OutFile& operator=(const OutFile&) = delete;
  // Flushes and closes the file if still open; a failure is logged, never thrown.
  ~OutFile() override;

  void write(std::streampos position, const ByteBuffer& buffer);
  // write at the current position; never seeks.
  void write(const ByteBuffer& buffer);
  // The same for n bytes of the caller's memory. Bytes the stream still holds go out first, on their own, so
  // that a failed write leaves none of them behind to reach the file at the close.
  void write(const unsigned char* bytes, std::size_t n);
  // Hands the buffered bytes to the system now, so that a failure belongs to the caller that wrote them.
  void flush();
  // Cuts the file back to position, taken at its end, and getSize() to size, taken with it: the bytes
  // written since are gone. After a failed write the file stays failed and only its length changes.
  void cutBack(std::streampos position, std::uint64_t size);
  // Moves within the bytes written so far (getSize()).
  void seek(std::streampos position);
  void writeBytes(const void* source, std::uint32_t n);
  // Flushes and closes the file; a failure, now or earlier (a full disk), raises FileAccessException after
  // its record. Call it before trusting the file.
  void close();
  // The first failure of the file, the site's description and the system's reason ("Write to file failed,
  // file name = x: No space left on device"); empty while none.
  const std::string& getFailure() const { return failure; }

  // Bytes written so far, overwritten bytes counted again; the limit of seek. 64 bits: products pass 4 GiB.
  std::uint64_t getSize() const { return fileSize; }
  std::streampos getPosition() const { return filePos; }

  // Big-endian typed writers; the string writer writes its characters, with no length and no terminator.
  OutFile& operator<<(const std::string& value);
  OutFile& operator<<(std::int64_t value);
  OutFile& operator<<(std::int32_t value);
  OutFile& operator<<(double value);
  OutFile& operator<<(float value);
  OutFile& operator<<(std::int16_t value);
  OutFile& operator<<(std::uint16_t value);
  OutFile& operator<<(std::uint32_t value);
  OutFile& operator<<(char32_t value);
  OutFile& operator<<(std::uint64_t value);
  OutFile& operator<<(std::uint8_t value);
  OutFile& operator<<(std::int8_t value);
  OutFile& operator<<(char value);

 protected:
  // Test seam for outputs past 4 GiB that take little disk: extends the file at the current position, its
  // end, by n zero bytes left as a hole, and counts them as written.
  void appendHole(std::uint64_t n);

 private:
  void open(std::ios::openmode mode);
  void writeAt(std::streampos position, const unsigned char* bytes, std::size_t n);
  void seekStream(std::streampos position);
  void writeRaw(const void* source, std::uint32_t n);
  template <typename T>
  OutFile& writeTyped(T value);
  // The system's part: false, with the failure noted, when the bytes did not all go out.
  bool sendAll(const unsigned char* bytes, std::size_t n);
  bool sendBuffered();
  // The first failure is the one getFailure() tells.
  void noteFailure(const std::string& text);

  int fd;
  // Bytes written but not yet handed to the system; they belong at the end of what was handed.
  std::vector<unsigned char> pending;
  bool failed;
  std::string failure;
  std::streampos filePos;
  std::uint64_t fileSize;
};

}  // namespace Generic
