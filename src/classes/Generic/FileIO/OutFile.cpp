#include "classes/Generic/FileIO/OutFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>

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
// Writes shorter than this wait in the buffer while it has room; longer ones go out at once, together with
// what waits before them.
constexpr std::size_t SMALL_WRITE = 1024;
constexpr std::size_t BUFFER_SIZE = 8192;

// logLine 0: the exception is raised without a record. "%s" marks the pieces filled in at the raise.
const ErrorSite OPEN_FAILED{424, 429, SEVERITY_ERROR, "File open failed \nFile name = %s",
                            "Check file, directory and permissions"};
const ErrorSite OPEN_UNKNOWN{451, 452, SEVERITY_ERROR, "Unknown exception caught", ""};

const ErrorSite SEEK_FAILED{609, 614, SEVERITY_ERROR, "Seek operation in file %s failed \n", ""};
const ErrorSite SEEK_UNKNOWN{644, 645, SEVERITY_ERROR, "Unknown exception caught", ""};

const ErrorSite WRITE_FAILED{312, 316, SEVERITY_ERROR, "Write to file failed, file name = %s", "Check file system"};
const ErrorSite WRITE_FILE_ERROR{0, 365, SEVERITY_ERROR, "File I/O error",
                                 "Evaluate error log for detailed information"};
const ErrorSite WRITE_UNKNOWN{376, 377, SEVERITY_ERROR, "Unknown exception caught", ""};
const ErrorSite WRITE_CURRENT_UNKNOWN{241, 242, SEVERITY_ERROR, "Unknown exception caught", ""};
// Our own: a state's records that cannot be taken back out of the file; the system's reason follows.
const ErrorSite CUT_BACK_FAILED{391, 392, SEVERITY_ERROR, "Cutting back file failed, file name = %s: %s",
                                "Check file system"};

const ErrorSite WRITE_BYTES_FAILED{501, 506, SEVERITY_ERROR, "Writing file failed, file name = %s",
                                   "Check file system and disk space"};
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

// A failure's description with the system's reason after it.
std::string withReason(const std::string& description, int error) { return description + ": " + std::strerror(error); }

std::streamoff offsetOf(std::streampos position) { return static_cast<std::streamoff>(position); }

// The descriptor flags of a file stream's open mode, output added.
int openFlags(std::ios::openmode mode) {
  int flags = O_WRONLY | O_CLOEXEC;
  if ((mode & std::ios::app) != 0) return flags | O_CREAT | O_APPEND;
  // A stream opened for input too keeps an existing file and creates none, unless it truncates.
  if ((mode & std::ios::in) != 0 && (mode & std::ios::trunc) == 0) return flags;
  return flags | O_CREAT | O_TRUNC;
}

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
    : File(_nameAndPath), fd(-1), failed(false), filePos(0), fileSize(0) {
  DebugUnit::setDebugLevel(LOGGER_NAME, DEBUG_LEVEL);
  open(mode);
}

OutFile::OutFile(const std::string& _name, const std::string& _path, std::ios::openmode mode)
    : File(_name, _path), fd(-1), failed(false), filePos(0), fileSize(0) {
  DebugUnit::setDebugLevel(LOGGER_NAME, DEBUG_LEVEL);
  open(mode);
}

OutFile::OutFile(const std::string& _nameAndPath, int descriptor)
    : File(_nameAndPath), fd(descriptor), failed(false), filePos(0), fileSize(0) {
  DebugUnit::setDebugLevel(LOGGER_NAME, DEBUG_LEVEL);
  pending.reserve(BUFFER_SIZE);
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
    fd = ::open(nameAndPath.c_str(), openFlags(mode), 0666);
    if (fd < 0) raiseSite<FileOpenException>(OPEN_FAILED, {nameAndPath});
    pending.reserve(BUFFER_SIZE);
  } catch (const FileOpenException&) {
    throw;
  } catch (...) {
    raiseSite<GenericException>(OPEN_UNKNOWN);
  }
}

void OutFile::noteFailure(const std::string& text) {
  if (!failed) failure = text;
  failed = true;
}

bool OutFile::sendAll(const unsigned char* bytes, std::size_t n) {
  // In pieces: the system copies a large buffer into the file slower than the same bytes a piece at a time.
  std::size_t done = 0;
  while (done < n) {
    const ssize_t sent = ::write(fd, bytes + done, std::min(WRITE_PIECE, n - done));
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) {
      // A regular file that takes nothing more without an error is as full as one that says so.
      const int error = sent < 0 ? errno : ENOSPC;
      noteFailure(withReason(fillText(WRITE_FAILED.description, {name}), error));
      return false;
    }
    done += static_cast<std::size_t>(sent);
  }
  return true;
}

bool OutFile::sendBuffered() {
  if (pending.empty()) return true;
  const bool sent = sendAll(pending.data(), pending.size());
  pending.clear();
  return sent;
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
  if (failed) raiseSite<FileWriteException>(WRITE_FAILED, {name});
  if (size < std::min(SMALL_WRITE, BUFFER_SIZE - pending.size())) {
    pending.insert(pending.end(), source, source + size);
  } else if (!sendBuffered() || !sendAll(source, size)) {
    raiseSite<FileWriteException>(WRITE_FAILED, {name});
  }
  fileSize += size;
  filePos = offsetOf(filePos) + static_cast<std::streamoff>(size);
}

void OutFile::write(const ByteBuffer& buffer) {
  atCurrentEnd([&] { write(filePos, buffer); });
}

void OutFile::write(const unsigned char* bytes, std::size_t n) {
  atCurrentEnd([&] { writeAt(filePos, bytes, n); });
}

void OutFile::flush() {
  atCurrentEnd([&] {
    if (!sendBuffered()) raiseSite<FileWriteException>(WRITE_FAILED, {name});
  });
}

void OutFile::cutBack(std::streampos position, std::uint64_t size) {
  // The bytes still waiting first: they would otherwise land past the cut. A failure here is the file's
  // own; the cut goes on all the same.
  if (!failed) sendBuffered();
  pending.clear();
  if (::ftruncate(fd, offsetOf(position)) != 0) {
    const std::string reason = std::strerror(errno);
    noteFailure(fillText(CUT_BACK_FAILED.description, {name, reason}));
    raiseSite<FileWriteException>(CUT_BACK_FAILED, {name, reason});
  }
  fileSize = size;
  if (failed) return;
  if (::lseek(fd, offsetOf(position), SEEK_SET) < 0) {
    const int error = errno;
    noteFailure(withReason(fillText(SEEK_FAILED.description, {name}), error));
    raiseSite<FileAccessException>(SEEK_FAILED, {name});
  }
  filePos = position;
}

void OutFile::appendHole(std::uint64_t n) {
  if (n == 0) return;
  if (failed || !sendBuffered()) raiseSite<FileWriteException>(WRITE_FAILED, {name});
  // The last byte of the hole is written, so that the file's length takes it in.
  const unsigned char zero = 0;
  if (::lseek(fd, static_cast<off_t>(offsetOf(filePos) + n - 1), SEEK_SET) < 0 || !sendAll(&zero, 1)) {
    const int error = errno;
    noteFailure(withReason(fillText(WRITE_FAILED.description, {name}), error));
    raiseSite<FileWriteException>(WRITE_FAILED, {name});
  }
  fileSize += n;
  filePos = offsetOf(filePos) + static_cast<std::streamoff>(n);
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
  if (failed || !sendBuffered()) raiseSite<FileAccessException>(SEEK_FAILED, {name});
  if (::lseek(fd, offsetOf(position), SEEK_SET) < 0) {
    const int error = errno;
    noteFailure(withReason(fillText(SEEK_FAILED.description, {name}), error));
    raiseSite<FileAccessException>(SEEK_FAILED, {name});
  }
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
  if (failed) raiseSite<FileWriteException>(WRITE_BYTES_FAILED, {name});
  const unsigned char* bytes = static_cast<const unsigned char*>(source);
  if (n < std::min(SMALL_WRITE, BUFFER_SIZE - pending.size())) {
    pending.insert(pending.end(), bytes, bytes + n);
  } else if (!sendBuffered() || !sendAll(bytes, n)) {
    raiseSite<FileWriteException>(WRITE_BYTES_FAILED, {name});
  }
  fileSize += n;
  filePos = offsetOf(filePos) + static_cast<std::streamoff>(n);
}

void OutFile::close() {
  if (fd < 0) return;
  try {
    // Hands over the waiting bytes first: a full disk often shows only here.
    if (!failed) sendBuffered();
    pending.clear();
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0) {
      const int error = errno;
      noteFailure(withReason(fillText(CLOSE_FAILED.description, {nameAndPath}), error));
    }
    if (failed) raiseSite<FileAccessException>(CLOSE_FAILED, {nameAndPath});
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
