#include "classes/Generic/FileIO/OutFile.h"

#include <algorithm>
#include <cstddef>

#include <unistd.h>

#include "classes/Generic/GenericException.h"
#include "classes/Generic/Log/DebugUnit.h"
#include "classes/Generic/Log/Logger.h"
#include "utilities/General/Util.h"

namespace Generic {

namespace {
const char* const LOGGER_NAME = "Generic.FileIO.OutFile";
const char* const REVISION = "$Revision: 7913 $_";
const char* const SOURCE_PATH = "src/classes/Generic/FileIO/OutFile";

// The largest piece a buffer is handed to the system in.
constexpr std::size_t WRITE_PIECE = 1 << 20;

// logLine 0: the exception is raised without a record. "%s" marks the pieces filled in at the raise.
const ErrorSite OPEN_FAILED{424, 429, SEVERITY_ERROR, "File open failed \nFile name = %s",
                            "Check file, directory and permissions"};
const ErrorSite OPEN_UNKNOWN{451, 452, SEVERITY_ERROR, "Unknown exception caught", ""};

const ErrorSite SEEK_FAILED{609, 614, SEVERITY_ERROR, "Seek operation in file %s failed \n", ""};
const ErrorSite SEEK_UNKNOWN{644, 645, SEVERITY_ERROR, "Unknown exception caught", ""};

const ErrorSite WRITE_FAILED{312, 316, SEVERITY_ERROR, "Write to file failed, file name = %s", "Check file system"};
const ErrorSite WRITE_POSITION_FAILED{333, 338, SEVERITY_ERROR, "File access failed, file name = %s",
                                      "Check file system"};
const ErrorSite WRITE_FILE_ERROR{0, 365, SEVERITY_ERROR, "File I/O error",
                                 "Evaluate error log for detailed information"};
const ErrorSite WRITE_UNKNOWN{376, 377, SEVERITY_ERROR, "Unknown exception caught", ""};
const ErrorSite WRITE_CURRENT_UNKNOWN{241, 242, SEVERITY_ERROR, "Unknown exception caught", ""};
// Our own: a state's records that cannot be taken back out of the file.
const ErrorSite CUT_BACK_FAILED{391, 392, SEVERITY_ERROR, "Cutting back file failed, file name = %s",
                                "Check file system"};

const ErrorSite WRITE_BYTES_FAILED{501, 506, SEVERITY_ERROR, "Writing file failed, file name = %s",
                                   "Check file system and disk space"};
const ErrorSite WRITE_BYTES_POSITION_FAILED{521, 525, SEVERITY_ERROR, "File access failed, file name = %s",
                                            "Check file system"};
const ErrorSite WRITE_BYTES_UNKNOWN{552, 553, SEVERITY_ERROR, "Unknown exception caught", ""};

const ErrorSite CLOSE_FAILED{90, 94, SEVERITY_ERROR, "Close operation failed, File name = %s", "Check file system"};
const ErrorSite CLOSE_UNKNOWN{114, 115, SEVERITY_ERROR, "Unknown exception caught", ""};

const int SEEK_ASSERTION_LINE = 590;
const char* const POSITION_CHECK = "_filePos <= (streampos)fileSize";

// Registered for this unit at every construction.
const int DEBUG_LEVEL = 3;

std::string errNum(int line) { return errorNumber(REVISION, SOURCE_PATH, line); }

// Writes the site's record (if it has one), then throws E with the same values.
template <typename E>
[[noreturn]] void raiseSite(const ErrorSite& site, std::initializer_list<std::string> values = {}) {
  const std::string description = fillText(site.description, values);
  if (site.logLine != 0) {
    globalLogger.log(LOGGER_NAME, errNum(site.logLine), site.severity, description, site.action);
  }
  throw E(LOGGER_NAME, errNum(site.raiseLine), site.severity, description, site.action);
}

std::streamoff offsetOf(std::streampos position) { return static_cast<std::streamoff>(position); }

// A write at the current end: the file's own failures pass as they are, anything else is the unit's own.
template <class Write>
void atCurrentEnd(Write write) {
  try {
    write();
  } catch (const FileWriteException&) {
    throw;
  } catch (const FileAccessException&) {
    throw;
  } catch (...) {
    raiseSite<GenericException>(WRITE_CURRENT_UNKNOWN);
  }
}
}  // namespace

OutFile::OutFile(const std::string& _nameAndPath, std::ios::openmode mode)
    : File(_nameAndPath), filePos(0), fileSize(0) {
  DebugUnit::setDebugLevel(LOGGER_NAME, DEBUG_LEVEL);
  open(mode);
}

OutFile::OutFile(const std::string& _name, const std::string& _path, std::ios::openmode mode)
    : File(_name, _path), filePos(0), fileSize(0) {
  DebugUnit::setDebugLevel(LOGGER_NAME, DEBUG_LEVEL);
  open(mode);
}

OutFile::~OutFile() {
  try {
    close();
  } catch (...) {
    // close() has written the record; a destructor must not end the program.
  }
}

void OutFile::open(std::ios::openmode mode) {
  try {
    stream.open(nameAndPath, mode | std::ios::out);
    if (!stream.is_open()) raiseSite<FileOpenException>(OPEN_FAILED, {nameAndPath});
  } catch (const FileOpenException&) {
    throw;
  } catch (...) {
    raiseSite<GenericException>(OPEN_UNKNOWN);
  }
}

void OutFile::write(std::streampos position, const ByteBuffer& buffer) {
  try {
    writeAt(position, buffer.data(), buffer.size());
  } catch (const FileWriteException&) {
    throw;
  } catch (const FileAccessException&) {
    throw;
  } catch (const FileException& e) {
    globalLogger.logException(e);
    raiseSite<FileWriteException>(WRITE_FILE_ERROR);
  } catch (const GenericException&) {
    throw;
  } catch (...) {
    raiseSite<GenericException>(WRITE_UNKNOWN);
  }
}

void OutFile::writeAt(std::streampos position, const unsigned char* source, std::size_t size) {
  if (size == 0) return;
  if (offsetOf(position) != offsetOf(filePos)) seek(position);
  // In pieces: the system copies a large buffer into the file slower than the same bytes a piece at a time.
  const char* bytes = reinterpret_cast<const char*>(source);
  for (std::size_t done = 0; done < size && !stream.fail(); done += WRITE_PIECE) {
    const std::size_t n = std::min(WRITE_PIECE, size - done);
    stream.write(bytes + done, static_cast<std::streamsize>(n));
  }
  if (stream.fail()) raiseSite<FileWriteException>(WRITE_FAILED, {name});
  fileSize += size;
  const std::streampos where = stream.tellp();
  if (offsetOf(where) < 0) raiseSite<FileWriteException>(WRITE_POSITION_FAILED, {name});
  filePos = where;
}

void OutFile::write(const ByteBuffer& buffer) {
  atCurrentEnd([&] { write(filePos, buffer); });
}

void OutFile::write(const unsigned char* bytes, std::size_t n) {
  atCurrentEnd([&] {
    stream.flush();
    writeAt(filePos, bytes, n);
  });
}

void OutFile::cutBack(std::streampos position, std::uint64_t size) {
  // The stream's own bytes first: they would otherwise land past the cut.
  if (!stream.fail()) stream.flush();
  if (::truncate(nameAndPath.c_str(), offsetOf(position)) != 0) {
    raiseSite<FileWriteException>(CUT_BACK_FAILED, {name});
  }
  fileSize = size;
  if (stream.fail()) return;
  stream.seekp(position);
  if (stream.fail()) raiseSite<FileAccessException>(SEEK_FAILED, {name});
  filePos = position;
}

void OutFile::appendHole(std::uint64_t n) {
  if (n == 0) return;
  // The last byte of the hole is written, so that the file's length takes it in.
  stream.seekp(static_cast<std::streamoff>(offsetOf(filePos) + n - 1));
  stream.put('\0');
  if (stream.fail()) raiseSite<FileWriteException>(WRITE_FAILED, {name});
  fileSize += n;
  filePos = stream.tellp();
}

void OutFile::seek(std::streampos position) {
  try {
    if (offsetOf(position) > static_cast<std::streamoff>(fileSize)) {
      raiseAssertion(SOURCE_PATH, SEEK_ASSERTION_LINE, POSITION_CHECK);
    }
    seekStream(position);
  } catch (const GenericException&) {
    throw;
  } catch (...) {
    raiseSite<GenericException>(SEEK_UNKNOWN);
  }
}

void OutFile::seekStream(std::streampos position) {
  if (offsetOf(position) == offsetOf(filePos)) return;
  stream.seekp(position);
  if (stream.fail()) raiseSite<FileAccessException>(SEEK_FAILED, {name});
  filePos = position;
}

void OutFile::writeBytes(const void* source, std::uint32_t n) {
  try {
    writeRaw(source, n);
  } catch (const FileWriteException&) {
    throw;
  } catch (const FileAccessException&) {
    throw;
  } catch (...) {
    raiseSite<GenericException>(WRITE_BYTES_UNKNOWN);
  }
}

void OutFile::writeRaw(const void* source, std::uint32_t n) {
  stream.write(static_cast<const char*>(source), static_cast<std::streamsize>(n));
  if (stream.fail()) raiseSite<FileWriteException>(WRITE_BYTES_FAILED, {name});
  fileSize += n;
  const std::streampos where = stream.tellp();
  if (offsetOf(where) < 0) raiseSite<FileWriteException>(WRITE_BYTES_POSITION_FAILED, {name});
  filePos = where;
}

void OutFile::close() {
  if (!stream.is_open()) return;
  try {
    // Writes out the buffered bytes first: a full disk often shows only here.
    stream.close();
    if (stream.fail()) raiseSite<FileAccessException>(CLOSE_FAILED, {nameAndPath});
  } catch (const FileAccessException&) {
    throw;
  } catch (...) {
    raiseSite<GenericException>(CLOSE_UNKNOWN);
  }
}

template <typename T>
OutFile& OutFile::writeTyped(T value) {
  unsigned char bytes[sizeof(T)];
  swapCopy(bytes, &value, sizeof(T));
  writeBytes(bytes, sizeof(T));
  return *this;
}

OutFile& OutFile::operator<<(const std::string& value) {
  writeBytes(value.data(), static_cast<std::uint32_t>(value.size()));
  return *this;
}

OutFile& OutFile::operator<<(std::int64_t value) { return writeTyped(value); }
OutFile& OutFile::operator<<(std::int32_t value) { return writeTyped(value); }
OutFile& OutFile::operator<<(double value) { return writeTyped(value); }
OutFile& OutFile::operator<<(float value) { return writeTyped(value); }
OutFile& OutFile::operator<<(std::int16_t value) { return writeTyped(value); }
OutFile& OutFile::operator<<(std::uint16_t value) { return writeTyped(value); }
OutFile& OutFile::operator<<(std::uint32_t value) { return writeTyped(value); }
OutFile& OutFile::operator<<(char32_t value) { return writeTyped(value); }
OutFile& OutFile::operator<<(std::uint64_t value) { return writeTyped(value); }
OutFile& OutFile::operator<<(std::uint8_t value) { return writeTyped(value); }
OutFile& OutFile::operator<<(std::int8_t value) { return writeTyped(value); }
OutFile& OutFile::operator<<(char value) { return writeTyped(value); }

}  // namespace Generic
