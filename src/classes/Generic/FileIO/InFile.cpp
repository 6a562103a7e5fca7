/*
 * Opens a file for reading, measures it and delivers its bytes either as blocks from a given
 * position or as typed values in sequence. Block reads run through readChecked, which seeks and
 * limits the count before readBlock fills the buffer; the stream operators run through readTyped,
 * readBytes and readRaw. Both paths share filePos, which follows the stream's position, fileSize,
 * which is fixed at opening, and eof. Inner methods raise the specific failure, while the outer
 * ones let known types pass and turn other exceptions into one of the file exceptions.
 */
#include "classes/Generic/FileIO/InFile.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <new>

#include "classes/Generic/GenericException.h"
#include "classes/Generic/Log/DebugUnit.h"
#include "classes/Generic/Log/Logger.h"
#include "utilities/General/Util.h"

namespace Generic {

namespace {
const char* const LOGGER_NAME = "Generic.FileIO.InFile";
const char* const REVISION = "$Revision: 7932 $_";
const char* const SOURCE_PATH = "src/classes/Generic/FileIO/InFile";

// logLine 0: the exception is raised without a record. "%s" marks the pieces filled in at the raise.
const ErrorSite OPEN_FAILED{1130, 1135, SEVERITY_ERROR, "File open failed \nFile name = %s",
                            "Check file, directory and permissions"};
const ErrorSite SIZE_UNKNOWN{1140, 1145, SEVERITY_ERROR, "File size cannot be determined \nFile name = %s",
                             "Check file system"};
const ErrorSite SIZE_ZERO{1150, 1155, SEVERITY_ERROR, "File has size is zero \nFile name = %s", "Check file system"};
// fileSize is 32 bits: a larger file would be measured modulo 2^32 and read at wrong bounds.
const ErrorSite TOO_LARGE{1160, 1165, SEVERITY_ERROR,
                          "File has %s bytes, more than the 4294967295 bytes supported \nFile name = %s", "Check file"};
const ErrorSite OPEN_FILE_ERROR{0, 1187, SEVERITY_ERROR, "File I/O error",
                                "Evaluate error log for detailed information"};
const ErrorSite OPEN_UNKNOWN{0, 1196, SEVERITY_ERROR, "Unknow exception caught", ""};

const ErrorSite SEEK_FAILED{289, 294, SEVERITY_ERROR, "Seek operation in file %s failed \n", ""};
// The assertion text is the description; only the record's line and action come from here.
const ErrorSite SEEK_ASSERTION{321, 270, SEVERITY_FATAL, "", "Correct program code."};
const ErrorSite SEEK_UNKNOWN{0, 332, SEVERITY_ERROR, "Unknow exception caught", ""};

const ErrorSite READ_ASSERTION{0, 472, SEVERITY_FATAL, "", ""};
const ErrorSite READ_FAILED{507, 511, SEVERITY_ERROR, "Read from file failed, File name = %s", "Check file system"};
const ErrorSite READ_POSITION_FAILED{526, 531, SEVERITY_ERROR, "File access failed, file name = %s",
                                     "Check file system"};
// Used for its record only: the raise line is 0 because the caught assertion is thrown on as it
// came.
const ErrorSite READ_SEEK_ASSERTION{558, 0, SEVERITY_FATAL, "", "Correct program code."};
const ErrorSite READ_NO_MEMORY{569, 573, SEVERITY_ERROR, "Memory allocation problem", ""};
const ErrorSite READ_FILE_ERROR{0, 582, SEVERITY_ERROR, "File I/O error",
                                "Evaluate error log for detailed information"};
const ErrorSite READ_UNKNOWN{0, 591, SEVERITY_ERROR, "Unknow exception caught", ""};

const ErrorSite READ_BYTES_TOO_FEW{1259, 1264, SEVERITY_ERROR,
                                   "Tried to read %s bytes from file, but only %sbytes left. File name = %s",
                                   "Check file system"};
const ErrorSite READ_BYTES_FAILED{1286, 1291, SEVERITY_ERROR, "Reading file failed, file name = %s",
                                  "Check file system and disk space"};
const ErrorSite READ_BYTES_POSITION_FAILED{1306, 1311, SEVERITY_ERROR, "File access failed, file name = %s",
                                           "Check file system"};
const ErrorSite READ_BYTES_FILE_ERROR{0, 1340, SEVERITY_ERROR, "File I/O error",
                                      "Evaluate error log for detailed information"};
const ErrorSite READ_BYTES_UNKNOWN{0, 1348, SEVERITY_ERROR, "Unknown exception caught", ""};

const ErrorSite CLOSE_FAILED{143, 148, SEVERITY_ERROR, "Close operation failed, File name = %s", "Check file system"};
const ErrorSite CLOSE_UNKNOWN{0, 168, SEVERITY_ERROR, "Unknow exception caught", ""};

const char* const POSITION_CHECK = "_filePos <= (streampos) fileSize";

// Registered for this unit at every construction.
const int DEBUG_LEVEL = 3;

std::string errNum(int line) { return errorNumber(REVISION, SOURCE_PATH, line); }

void record(const ErrorSite& site, const std::string& description) {
  globalLogger.log(LOGGER_NAME, errNum(site.logLine), site.severity, description, site.action);
}

// Writes the site's record (if it has one), then throws E with the same values.
template <typename E>
[[noreturn]] void raiseSite(const ErrorSite& site, std::initializer_list<std::string> values = {}) {
  // One filled text serves both the record and the exception; they differ in their number, as with
  // 1130 in the record and 1135 in the exception when opening fails.
  const std::string description = fillText(site.description, values);
  if (site.logLine != 0) record(site, description);
  throw E(LOGGER_NAME, errNum(site.raiseLine), site.severity, description, site.action);
}

// A signed plain number makes positions comparable and shows a failed tellg, which reports -1, as
// a negative value.
std::streamoff offsetOf(std::streampos position) { return static_cast<std::streamoff>(position); }
}  // namespace

// The members get their start values before open runs, since it relies on filePos being 0. If
// opening fails the constructor throws, and no InFile exists whose destructor would run.
InFile::InFile(const std::string& _nameAndPath, std::ios::openmode mode)
    : File(_nameAndPath), eof(false), filePos(0), fileSize(0) {
  DebugUnit::setDebugLevel(LOGGER_NAME, DEBUG_LEVEL);
  open(mode);
}

InFile::InFile(const std::string& _name, const std::string& _path, std::ios::openmode mode)
    : File(_name, _path), eof(false), filePos(0), fileSize(0) {
  DebugUnit::setDebugLevel(LOGGER_NAME, DEBUG_LEVEL);
  open(mode);
}

InFile::~InFile() {
  try {
    close();
  } catch (...) {
    // close() has written the record; a destructor must not end the program.
  }
}

// The first matching handler wins, so the specific types must stand before FileException and the
// catch-all. Failures that openStream raised itself pass unchanged, already recorded; other
// exceptions leave as FileOpenException.
void InFile::open(std::ios::openmode mode) {
  try {
    openStream(mode);
  } catch (const FileOpenException&) {
    throw;
  } catch (const FileAccessException&) {
    throw;
  } catch (const FileException&) {
    raiseSite<FileOpenException>(OPEN_FILE_ERROR);
  } catch (...) {
    raiseSite<FileOpenException>(OPEN_UNKNOWN);
  }
}

void InFile::openStream(std::ios::openmode mode) {
  stream.open(nameAndPath, mode | std::ios::in);
  if (!stream.is_open()) raiseSite<FileOpenException>(OPEN_FAILED, {nameAndPath});
  // A directory or a pipe opens but cannot be measured.
  stream.seekg(0, std::ios::end);
  const std::streamoff size = offsetOf(stream.tellg());
  if (size < 0 || stream.fail()) raiseSite<FileOpenException>(SIZE_UNKNOWN, {nameAndPath});
  // Has to come before the cast to 32 bits below, after which the excess could no longer be seen.
  if (size > static_cast<std::streamoff>(std::numeric_limits<std::uint32_t>::max())) {
    raiseSite<FileOpenException>(TOO_LARGE, {std::to_string(size), nameAndPath});
  }
  // The stream must really return to the start: filePos is still 0, and seekStream does not move
  // the stream when the wanted position equals filePos.
  stream.seekg(0, std::ios::beg);
  if (stream.fail()) raiseSite<FileOpenException>(SIZE_UNKNOWN, {nameAndPath});
  fileSize = static_cast<std::uint32_t>(size);
  // An empty file is refused, so a successfully constructed InFile has at least one byte.
  if (fileSize == 0) raiseSite<FileOpenException>(SIZE_ZERO, {nameAndPath});
}

void InFile::seek(std::streampos position) {
  try {
    // The end itself is a valid position: with 100 bytes, 100 is accepted and 101 raises.
    if (offsetOf(position) > static_cast<std::streamoff>(fileSize)) {
      raiseAssertion(SOURCE_PATH, SEEK_ASSERTION.raiseLine, POSITION_CHECK);
    }
    seekStream(position);
  } catch (const FileAccessException&) {
    throw;
  } catch (const AssertException& e) {
    // The assertion is recorded here with its own text and then thrown on unchanged, so callers
    // can still tell a wrong position from a failed file operation.
    record(SEEK_ASSERTION, e.getDescription());
    throw;
  } catch (...) {
    raiseSite<FileAccessException>(SEEK_UNKNOWN);
  }
}

void InFile::seekStream(std::streampos position) {
  // Sequential reads arrive at the current position and must not move the stream.
  if (offsetOf(position) == offsetOf(filePos)) return;
  stream.seekg(position);
  if (stream.fail()) raiseSite<FileAccessException>(SEEK_FAILED, {name});
  // Only a real move clears eof. A seek to the current position has returned above and leaves the
  // flag as it was.
  eof = false;
  filePos = position;
}

// Common frame of both block reads: it checks the position, seeks, limits the count to what is
// left and passes that number to fill, which does the reading.
template <typename Fill>
void InFile::readChecked(std::streampos position, std::uint32_t count, Fill fill) {
  // Tests the same bound as seek, but earlier and outside the try block, so a position beyond the
  // end is raised with this method's own number.
  if (offsetOf(position) > static_cast<std::streamoff>(fileSize)) {
    raiseAssertion(SOURCE_PATH, READ_ASSERTION.raiseLine, POSITION_CHECK);
  }
  try {
    try {
      seek(position);
    } catch (const AssertException& e) {
      record(READ_SEEK_ASSERTION, e.getDescription());
      throw;
    }
    const std::uint32_t left = fileSize - static_cast<std::uint32_t>(offsetOf(filePos));
    // With 100 bytes, position 90 and count 20, 10 are left and n is 10. Asking for too much
    // shortens the block and is not an error, unlike in readRaw.
    const std::uint32_t n = std::min(count, left);
    // Follows the requested count, not the bytes delivered: reading up to the last byte sets it too.
    if (offsetOf(position) + static_cast<std::streamoff>(count) >= static_cast<std::streamoff>(fileSize)) eof = true;
    fill(n);
  } catch (const FileReadException&) {
    throw;
  } catch (const FileAccessException&) {
    throw;
  } catch (const AssertException&) {
    throw;
  } catch (const std::bad_alloc&) {
    // Covers the buffer allocations made inside fill, so callers see lack of memory as a read
    // failure.
    raiseSite<FileReadException>(READ_NO_MEMORY);
  } catch (const FileException&) {
    raiseSite<FileReadException>(READ_FILE_ERROR);
  } catch (...) {
    raiseSite<FileReadException>(READ_UNKNOWN);
  }
}

// The caller owns the returned buffer and must delete it. Until the read has succeeded the
// unique_ptr holds it, so an exception leaks nothing. Its size can be below count, and is 0 when
// reading starts at the end of the file.
ByteBuffer* InFile::read(std::streampos position, std::uint32_t count) {
  std::unique_ptr<ByteBuffer> buffer;
  readChecked(position, count, [&](std::uint32_t n) {
    buffer.reset(new ByteBuffer());
    readBlock(n, *buffer);
  });
  return buffer.release();
}

// Storage of the caller's buffer is reused when it is large enough, and its size becomes the
// number of bytes delivered. A position that is refused leaves the buffer untouched.
void InFile::read(std::streampos position, std::uint32_t count, ByteBuffer& buffer) {
  readChecked(position, count, [&](std::uint32_t n) {
    // Growing in place would copy the old bytes first.
    if (n > buffer.capacity()) ByteBuffer().swap(buffer);
    readBlock(n, buffer);
  });
}

void InFile::readBlock(std::uint32_t n, ByteBuffer& buffer) {
  buffer.resize(n);
  // Nothing to read is a normal result at the end of the file: the buffer is empty and filePos
  // stays.
  if (n == 0) return;
  stream.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(n));
  // n never exceeds what the file held at opening, so a short read counts as a failure here, not
  // as the end of the file.
  if (stream.fail()) raiseSite<FileReadException>(READ_FAILED, {name});
  // The new position is taken from the stream, not computed, which keeps filePos and the stream in
  // step for the next seek.
  const std::streampos where = stream.tellg();
  if (offsetOf(where) < 0) raiseSite<FileReadException>(READ_POSITION_FAILED, {name});
  filePos = where;
}

// Starts where the last read ended, so the seek inside finds nothing to move.
ByteBuffer* InFile::read(std::uint32_t count) { return read(filePos, count); }

// Goes back to the start whatever was read before. The count reaches the last byte, so eof is set
// afterwards.
ByteBuffer* InFile::readAll() { return read(0, fileSize); }

void InFile::readBytes(void* destination, std::uint32_t n) {
  try {
    readRaw(destination, n);
  } catch (const FileReadException&) {
    throw;
  } catch (const FileAccessException&) {
    throw;
  } catch (const FileException&) {
    raiseSite<FileReadException>(READ_BYTES_FILE_ERROR);
  } catch (...) {
    raiseSite<FileReadException>(READ_BYTES_UNKNOWN);
  }
}

void InFile::readRaw(void* destination, std::uint32_t n) {
  // After a block read that reached the last byte, sequential reads deliver nothing and raise
  // nothing until a seek to another position clears the flag.
  if (eof) return;
  const std::streamoff left = static_cast<std::streamoff>(fileSize) - offsetOf(filePos);
  // A sequential read is all or nothing: 4 bytes wanted with 3 left raises before the stream is
  // touched.
  if (static_cast<std::streamoff>(n) > left) {
    raiseSite<FileReadException>(READ_BYTES_TOO_FEW, {std::to_string(n), std::to_string(left), name});
  }
  stream.read(static_cast<char*>(destination), static_cast<std::streamsize>(n));
  // The stream reports its end only when a read asks beyond the last byte, so a read that stops
  // exactly there leaves eof false, and the next one raises the failure above.
  eof = stream.eof();
  // Must come before the failure test, because a read cut short by the end sets the stream's fail
  // state as well.
  if (eof) return;
  if (stream.fail()) raiseSite<FileReadException>(READ_BYTES_FAILED, {name});
  const std::streampos where = stream.tellg();
  if (offsetOf(where) < 0) raiseSite<FileReadException>(READ_BYTES_POSITION_FAILED, {name});
  filePos = where;
}

void InFile::close() {
  // Makes a second call harmless, such as the destructor's after an explicit close.
  if (!stream.is_open()) return;
  try {
    stream.close();
    // Also reports a failure that an earlier operation left in the stream.
    if (stream.fail()) raiseSite<FileAccessException>(CLOSE_FAILED, {nameAndPath});
  } catch (const FileAccessException&) {
    throw;
  } catch (...) {
    raiseSite<FileException>(CLOSE_UNKNOWN);
  }
}

template <typename T>
InFile& InFile::readTyped(T& value) {
  // Bytes are collected in a local array and copied to the value only after the read, so a read
  // that throws leaves the value unchanged.
  unsigned char bytes[sizeof(T)];
  // Seeded with the value, so that a read that delivers nothing gives it back unchanged.
  swapCopy(bytes, &value, sizeof(T));
  readBytes(bytes, sizeof(T));
  swapCopy(&value, bytes, sizeof(T));
  return *this;
}

InFile& InFile::operator>>(std::string& value) {
  // The string's current size is the number of bytes read, so the caller has to size it
  // beforehand; an empty string reads nothing.
  if (!value.empty()) readBytes(&value[0], static_cast<std::uint32_t>(value.size()));
  return *this;
}

// The width of the target type decides how many bytes are consumed, 8 for a 64-bit integer and 1
// for a char. Each read advances filePos, so chained reads must follow the order and the widths of
// the fields in the file.
InFile& InFile::operator>>(double& value) { return readTyped(value); }
InFile& InFile::operator>>(std::int64_t& value) { return readTyped(value); }
InFile& InFile::operator>>(std::int32_t& value) { return readTyped(value); }
InFile& InFile::operator>>(char& value) { return readTyped(value); }
InFile& InFile::operator>>(std::uint64_t& value) { return readTyped(value); }
InFile& InFile::operator>>(std::uint32_t& value) { return readTyped(value); }
InFile& InFile::operator>>(float& value) { return readTyped(value); }
InFile& InFile::operator>>(char32_t& value) { return readTyped(value); }
InFile& InFile::operator>>(std::int16_t& value) { return readTyped(value); }
InFile& InFile::operator>>(std::uint16_t& value) { return readTyped(value); }
InFile& InFile::operator>>(std::int8_t& value) { return readTyped(value); }
InFile& InFile::operator>>(std::uint8_t& value) { return readTyped(value); }

}  // namespace Generic
