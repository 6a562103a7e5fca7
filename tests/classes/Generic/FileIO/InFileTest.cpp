/*
 * Checks the input file class: opening, reading at a position, typed big-endian reads, and what
 * happens on failure. A file object keeps its size from the time of opening, its position and an
 * end-of-file flag, and these decide whether a later call seeks, reads or does nothing. Failures
 * are in most cases logged and then raised as exceptions, so the tests compare the exception
 * fields with the captured log. The fixture gives its tests a small open file and a log capture.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <string>

#include "classes/Generic/FileIO/InFile.h"
#include "classes/Generic/GenericException.h"
#include "classes/Generic/Log/DebugUnit.h"
#include "support/TestFiles.h"

using Generic::InFile;
using PelvaneTest::LogCapture;

namespace {

const std::ios::openmode RAW = std::ios::in | std::ios::binary;

// The log with the varying process id and date replaced, so that whole records compare literally.
std::string normalisedLog(const LogCapture& log) {
  std::string text = std::regex_replace(log.text(), std::regex(" pid=\"\\d+\""), " pid=\"P\"");
  return std::regex_replace(text, std::regex("  <date>[^<]*</date>\n"), "  <date>D</date>\n");
}

// The error number is passed in whole, because here the log record and the exception carry
// different source lines, for example 289 and 294 for a failed seek.
std::string record(const std::string& errnum, const std::string& severity, const std::string& description,
                   const std::string& action) {
  return "<log host=\"localhost\" pid=\"P\" system=\"LEVEL_1B_TO_2\" subsystem=\"Generic.FileIO.InFile\" errnum=\"" +
         errnum + "\">\n  <severity>" + severity + "</severity>\n  <date>D</date>\n  <description>" + description +
         "</description>\n  <action>" + action + "</action>\n</log>\n";
}

std::string bytesOf(const ByteBuffer& buffer) { return std::string(buffer.begin(), buffer.end()); }

void expectException(const Generic::GenericException& e, const std::string& errnum, int severity,
                     const std::string& description, const std::string& action) {
  EXPECT_EQ("Generic.FileIO.InFile", e.getSubsystem());
  EXPECT_EQ(errnum, e.getErrNum());
  EXPECT_EQ(severity, e.getSeverity());
  EXPECT_EQ(description, e.getDescription());
  EXPECT_EQ(action, e.getAction());
}

// A freshly opened ten-byte file holding "0123456789".
class InFileTenBytes : public ::testing::Test {
 protected:
  void SetUp() override {
    path = PelvaneTest::tempPath("ten.dat");
    PelvaneTest::writeFile(path, "0123456789");
    file.reset(new InFile(path, RAW));
  }

  // Declared before the file, so the capture exists when SetUp opens the file and is destroyed
  // after it. A message from the file's destructor thus still reaches this log.
  LogCapture log{1};
  std::string path;
  std::unique_ptr<InFile> file;
};

}  // namespace

// The flag follows from the request and not from trying to read past the end: it is set when
// position plus count reaches the size. Thus 6 + 4 = 10 sets it although all four bytes were
// there, 3 + 4 = 7 does not, and 10 + 0 sets it without reading anything.
TEST_F(InFileTenBytes, ReadsAtAPositionAndSetsEofFromTheRequest) {
  struct Case {
    std::int64_t position;
    std::uint32_t count;
    const char* bytes;
    bool eof;
    std::int64_t positionAfter;
  };
  const Case cases[] = {
      {0, 10, "0123456789", true, 10},  // exactly up to the last byte
      {8, 5, "89", true, 10},           // the rest of the file, no error
      {10, 0, "", true, 10},           {10, 4, "", true, 10},    {0, 0, "", false, 0},
      {3, 4, "3456", false, 7},        {6, 4, "6789", true, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("read(" + std::to_string(c.position) + ", " + std::to_string(c.count) + ")");
    // Position and end flag carry over between reads, so each case starts with a newly opened
    // file.
    InFile fresh(path, RAW);
    // The returned buffer belongs to the caller, who has to delete it.
    std::unique_ptr<ByteBuffer> buffer(fresh.read(c.position, c.count));
    EXPECT_EQ(c.bytes, bytesOf(*buffer));
    EXPECT_EQ(c.eof, fresh.isEof());
    EXPECT_EQ(c.positionAfter, static_cast<std::int64_t>(fresh.getPosition()));
    EXPECT_EQ(10u, fresh.getSize());
    // Into a buffer of the caller's, whatever it held before: longer, shorter, or longer in storage only.
    struct Held {
      std::size_t size;
      std::size_t storage;
    };
    // The buffer must end up with exactly the bytes read. For the request for 5 bytes at position
    // 8 that is a size of 2, whether the buffer held 12 bytes, 2, or 1 with room for more.
    for (const Held held : {Held{12, 12}, Held{2, 2}, Held{1, 16}}) {
      SCOPED_TRACE("into a buffer of " + std::to_string(held.size) + " bytes");
      ByteBuffer kept(held.storage, 'x');
      kept.resize(held.size);
      InFile again(path, RAW);
      again.read(c.position, c.count, kept);
      EXPECT_EQ(c.bytes, bytesOf(kept));
      EXPECT_EQ(c.eof, again.isEof());
      EXPECT_EQ(c.positionAfter, static_cast<std::int64_t>(again.getPosition()));
    }
  }
  EXPECT_EQ("", log.text());
}

TEST_F(InFileTenBytes, SequentialReadsAndReadsAtTheCurrentPosition) {
  std::unique_ptr<ByteBuffer> first(file->read(0, 4));
  std::unique_ptr<ByteBuffer> second(file->read(4, 4));
  // Without a position the read goes on where the last one ended: 8 bytes are used up, so a
  // request for 5 returns the remaining 2.
  std::unique_ptr<ByteBuffer> rest(file->read(5));
  EXPECT_EQ("0123", bytesOf(*first));
  EXPECT_EQ("4567", bytesOf(*second));
  EXPECT_EQ("89", bytesOf(*rest));
  EXPECT_TRUE(file->isEof());
  // readAll starts from the beginning even though the end has just been reached.
  std::unique_ptr<ByteBuffer> all(file->readAll());
  EXPECT_EQ("0123456789", bytesOf(*all));
}

TEST_F(InFileTenBytes, OnlyASeekThatMovesClearsEof) {
  // The result is not needed, but it must still be freed.
  delete file->read(6, 4);
  EXPECT_TRUE(file->isEof());
  std::unique_ptr<ByteBuffer> start(file->read(0, 2));
  EXPECT_EQ("01", bytesOf(*start));
  EXPECT_FALSE(file->isEof());

  delete file->read(0, 10);
  EXPECT_TRUE(file->isEof());
  // Position 10 is already the current one, so there is no seek and the flag stays. Code that
  // waits for a seek to clear it must move to another position.
  file->seek(10);
  EXPECT_TRUE(file->isEof());
  file->seek(9);
  EXPECT_FALSE(file->isEof());
  EXPECT_EQ(9, static_cast<std::int64_t>(file->getPosition()));
}

TEST_F(InFileTenBytes, PositionsBeyondTheEndAreAssertions) {
  try {
    delete file->read(11, 1);
    ADD_FAILURE() << "expected AssertException";
  } catch (const Generic::AssertException& e) {
    EXPECT_EQ("src/classes/Generic/FileIO/InFile_472: failed assertion `_filePos <= (streampos) fileSize'",
              e.getDescription());
  }
  EXPECT_EQ("", log.text());  // read writes no record for its own assertion

  // The same mistake is handled differently by seek: it logs the assertion as FATAL before passing
  // it on. The position is left where it was.
  try {
    file->seek(11);
    ADD_FAILURE() << "expected AssertException";
  } catch (const Generic::AssertException& e) {
    EXPECT_EQ("src/classes/Generic/FileIO/InFile_270: failed assertion `_filePos <= (streampos) fileSize'",
              e.getDescription());
  }
  EXPECT_EQ(record("$Revision: 7932 $_src/classes/Generic/FileIO/InFile_321", "FATAL",
                   "src/classes/Generic/FileIO/InFile_270: failed assertion `_filePos <= (streampos) fileSize'",
                   "Correct program code."),
            normalisedLog(log));
  EXPECT_EQ(0, static_cast<std::int64_t>(file->getPosition()));
}

TEST_F(InFileTenBytes, AStreamFailureStaysUntilTheClose) {
  // Once the stream has failed, nothing here resets it: the later read and the close fail as well,
  // and each adds its own record.
  try {
    delete file->read(-1, 1);  // passes the end test, fails in the stream
    ADD_FAILURE() << "expected FileAccessException";
  } catch (const Generic::FileAccessException& e) {
    expectException(e, "$Revision: 7932 $_src/classes/Generic/FileIO/InFile_294", 3,
                    "Seek operation in file ten.dat failed \n", "");
  }
  // Position 0 is the current one: no seek, and the failed stream refuses the read.
  try {
    delete file->read(0, 2);
    ADD_FAILURE() << "expected FileReadException";
  } catch (const Generic::FileReadException& e) {
    expectException(e, "$Revision: 7932 $_src/classes/Generic/FileIO/InFile_511", 3,
                    "Read from file failed, File name = ten.dat", "Check file system");
  }
  // The close error names the full path, while the seek and read errors give just the file name.
  try {
    file->close();
    ADD_FAILURE() << "expected FileAccessException";
  } catch (const Generic::FileAccessException& e) {
    expectException(e, "$Revision: 7932 $_src/classes/Generic/FileIO/InFile_148", 3,
                    "Close operation failed, File name = " + path, "Check file system");
  }
  EXPECT_EQ(record("$Revision: 7932 $_src/classes/Generic/FileIO/InFile_289", "ERROR",
                   "Seek operation in file ten.dat failed \n", "") +
                record("$Revision: 7932 $_src/classes/Generic/FileIO/InFile_507", "ERROR",
                       "Read from file failed, File name = ten.dat", "Check file system") +
                record("$Revision: 7932 $_src/classes/Generic/FileIO/InFile_143", "ERROR",
                       "Close operation failed, File name = " + path, "Check file system"),
            normalisedLog(log));
  file->close();  // already closed: nothing more to report
  file.reset();
  // Neither the second close nor the destructor has added a record.
  EXPECT_EQ(3, log.count());
}

TEST_F(InFileTenBytes, ReadBytesOnAFailedStreamIsRecordedThenRaised) {
  // Puts the stream into its failed state; the record of that failure is cleared so that only the
  // one from readBytes is compared.
  EXPECT_THROW(file->seek(-1), Generic::FileAccessException);
  log.clear();
  char bytes[2] = {'x', 'y'};
  try {
    file->readBytes(bytes, 2);  // within the file: the failed stream refuses it
    ADD_FAILURE() << "expected FileReadException";
  } catch (const Generic::FileReadException& e) {
    expectException(e, "$Revision: 7932 $_src/classes/Generic/FileIO/InFile_1291", 3,
                    "Reading file failed, file name = ten.dat", "Check file system and disk space");
  }
  // A failed read is not taken for the end of the file: the flag and the position stay as they
  // were.
  EXPECT_FALSE(file->isEof());
  EXPECT_EQ(0, static_cast<std::int64_t>(file->getPosition()));
  EXPECT_EQ(record("$Revision: 7932 $_src/classes/Generic/FileIO/InFile_1286", "ERROR",
                   "Reading file failed, file name = ten.dat", "Check file system and disk space"),
            normalisedLog(log));
}

// An exception leaving a destructor would end the program, so the failed close may show only in
// the log.
TEST_F(InFileTenBytes, DestructorLogsAFailedCloseAndCarriesOn) {
  EXPECT_THROW(file->seek(-1), Generic::FileAccessException);
  log.clear();
  file.reset();
  EXPECT_EQ(record("$Revision: 7932 $_src/classes/Generic/FileIO/InFile_143", "ERROR",
                   "Close operation failed, File name = " + path, "Check file system"),
            normalisedLog(log));
}

TEST_F(InFileTenBytes, ReadBytesAndTypedReaders) {
  char bytes[4] = {'x', 'x', 'x', 'x'};
  file->readBytes(bytes, 3);
  // Exactly three bytes are written; the fourth keeps its old content.
  EXPECT_EQ("012x", std::string(bytes, 4));
  EXPECT_EQ(3, static_cast<std::int64_t>(file->getPosition()));

  // Reading into a string takes as many bytes as the string already holds, so its size has to be
  // set beforehand.
  std::string text(2, ' ');
  std::uint16_t twoBytes = 0;
  std::uint8_t oneByte = 0;
  *file >> text >> twoBytes >> oneByte;
  EXPECT_EQ("34", text);
  EXPECT_EQ(0x3536, twoBytes);  // "56", big-endian
  EXPECT_EQ('7', oneByte);

  // Eight bytes are used up and four are asked for. Typed reads need the full width, so a shortage
  // is an error here, whereas read returns the bytes that are left.
  try {
    std::uint32_t four = 7;
    *file >> four;
    ADD_FAILURE() << "expected FileReadException";
  } catch (const Generic::FileReadException& e) {
    expectException(e, "$Revision: 7932 $_src/classes/Generic/FileIO/InFile_1264", 3,
                    "Tried to read 4 bytes from file, but only 2bytes left. File name = ten.dat", "Check file system");
  }
  EXPECT_EQ(record("$Revision: 7932 $_src/classes/Generic/FileIO/InFile_1259", "ERROR",
                   "Tried to read 4 bytes from file, but only 2bytes left. File name = ten.dat", "Check file system"),
            normalisedLog(log));
}

// While the end flag is set, readBytes and the typed readers return without an error and leave
// their targets unchanged. A caller who does not ask isEof would go on working with old values.
TEST_F(InFileTenBytes, NothingIsReadWhileEofIsSet) {
  delete file->read(4, 10);
  ASSERT_TRUE(file->isEof());
  char bytes[2] = {'x', 'y'};
  file->readBytes(bytes, 2);
  EXPECT_EQ("xy", std::string(bytes, 2));
  std::int32_t value = -5;
  *file >> value;
  EXPECT_EQ(-5, value);
  EXPECT_EQ("", log.text());
}

TEST_F(InFileTenBytes, AFileThatShrankEndsReadBytesQuietly) {
  // The object still believes in its size of 10 from opening, so the request for 8 bytes passes
  // the length check and the stream runs out after 5.
  std::filesystem::resize_file(path, 5);
  char bytes[8] = {};
  file->readBytes(bytes, 8);
  EXPECT_TRUE(file->isEof());
  // The position is not advanced, although five bytes have arrived in the buffer.
  EXPECT_EQ(0, static_cast<std::int64_t>(file->getPosition()));
  EXPECT_EQ("01234", std::string(bytes, 5));
  EXPECT_EQ("", log.text());
}

TEST(InFile, TypedReadersAreBigEndian) {
  LogCapture log(1);
  const std::string path = PelvaneTest::tempPath("typed.dat");
  // The length has to be given because the data contains zero bytes, at which a plain literal
  // would end. The pieces are separate literals because a hex escape swallows the hex digits that
  // follow it: \x01 directly before A would be read as a single escape.
  PelvaneTest::writeFile(path, std::string("\x3F\xF0\x00\x00\x00\x00\x00\x00"  // double 1.0
                                           "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFE"  // int64 -2
                                           "\x00\x00\x00\x01"                  // int32 1
                                           "A"                                 // char
                                           "\x00\x00\x00\x01\x00\x00\x00\x00"  // uint64 2^32
                                           "\xDE\xAD\xBE\xEF"                  // uint32
                                           "\xC0\x20\x00\x00"                  // float -2.5
                                           "\x00\x01\xF6\x00"                  // char32_t
                                           "\xFF\xFE"                          // int16 -2
                                           "\xAB\xCD"                          // uint16
                                           "\x80"                              // int8 -128
                                           "\xFF",                             // uint8 255
                                           47));
  InFile file(path, RAW);
  double d = 0;
  std::int64_t i64 = 0;
  std::int32_t i32 = 0;
  char c = 0;
  std::uint64_t u64 = 0;
  std::uint32_t u32 = 0;
  float f = 0;
  char32_t c32 = 0;
  std::int16_t i16 = 0;
  std::uint16_t u16 = 0;
  std::int8_t i8 = 0;
  std::uint8_t u8 = 0;
  // The types have to follow the order and widths of the bytes above, since the data carries no
  // type marks: 8 + 8 + 4 + 1 + 8 + 4 + 4 + 4 + 2 + 2 + 1 + 1 = 47.
  file >> d >> i64 >> i32 >> c >> u64 >> u32 >> f >> c32 >> i16 >> u16 >> i8 >> u8;
  EXPECT_EQ(1.0, d);
  EXPECT_EQ(-2, i64);
  EXPECT_EQ(1, i32);
  EXPECT_EQ('A', c);
  EXPECT_EQ(4294967296u, u64);
  EXPECT_EQ(0xDEADBEEFu, u32);
  EXPECT_EQ(-2.5f, f);
  EXPECT_EQ(0x1F600u, static_cast<std::uint32_t>(c32));
  EXPECT_EQ(-2, i16);
  EXPECT_EQ(0xABCD, u16);
  EXPECT_EQ(-128, i8);
  EXPECT_EQ(255, u8);
  EXPECT_EQ(47, static_cast<std::int64_t>(file.getPosition()));
  // The typed readers do not set the end flag when they consume the last byte, unlike read.
  EXPECT_FALSE(file.isEof());
}

TEST(InFile, OpenFailuresAreRecordedThenRaised) {
  struct Case {
    const char* label;
    std::string content;  // written first unless empty and the path is missing
    bool create;
    std::string name;
    std::string directory;  // "" for the one-argument constructor with name only
    std::string fullName;
    int raiseLine;
    int logLine;
    std::string description;
    std::string action;
  };
  const std::string dir = PelvaneTest::tempDir();
  // A missing file and a missing directory give the same error. An empty file does open but is
  // refused for its size, with an error of its own.
  const Case cases[] = {
      {"missing file", "", false, dir + "/missing.dat", "", dir + "/missing.dat", 1135, 1130,
       "File open failed \nFile name = " + dir + "/missing.dat", "Check file, directory and permissions"},
      {"missing directory", "", false, dir + "/no-dir/x.dat", "", dir + "/no-dir/x.dat", 1135, 1130,
       "File open failed \nFile name = " + dir + "/no-dir/x.dat", "Check file, directory and permissions"},
      {"missing file by name and directory", "", false, "missing.dat", dir, dir + "/missing.dat", 1135, 1130,
       "File open failed \nFile name = " + dir + "/missing.dat", "Check file, directory and permissions"},
      {"empty file", "", true, dir + "/empty.dat", "", dir + "/empty.dat", 1155, 1150,
       "File has size is zero \nFile name = " + dir + "/empty.dat", "Check file system"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    LogCapture log(1);
    // The parser of the cases needs no content here: the one file created is the empty one.
    if (c.create) PelvaneTest::writeFile(c.fullName, c.content);
    try {
      std::unique_ptr<InFile> file(c.directory.empty() ? new InFile(c.name, RAW)
                                                       : new InFile(c.name, c.directory, RAW));
      ADD_FAILURE() << "expected FileOpenException";
    } catch (const Generic::FileOpenException& e) {
      expectException(e, "$Revision: 7932 $_src/classes/Generic/FileIO/InFile_" + std::to_string(c.raiseLine), 3,
                      c.description, c.action);
    }
    EXPECT_EQ(record("$Revision: 7932 $_src/classes/Generic/FileIO/InFile_" + std::to_string(c.logLine), "ERROR",
                     c.description, c.action),
              normalisedLog(log));
  }
}

// The size is held in 32 bits, so 4294967295 is the largest that fits; one byte more would wrap
// round to 0.
TEST(InFile, RefusesFilesOf4GiBOrMore) {
  LogCapture log(1);
  // Sparse files: the size is what matters, not the content.
  const std::string largest = PelvaneTest::tempPath("largest.dat");
  PelvaneTest::writeFile(largest, "");
  std::filesystem::resize_file(largest, 4294967295u);
  {
    InFile file(largest, RAW);
    EXPECT_EQ(4294967295u, file.getSize());
    // Position plus count is 4294967304, which no longer fits in 32 bits and would wrap to 8, well
    // inside the file. The sum must be formed in a wider type for the end to be noticed and the
    // single remaining byte returned.
    std::unique_ptr<ByteBuffer> last(file.read(4294967294u, 10));
    EXPECT_EQ(1u, last->size());
    EXPECT_TRUE(file.isEof());
  }

  const std::string tooLarge = PelvaneTest::tempPath("too-large.dat");
  PelvaneTest::writeFile(tooLarge, "");
  std::filesystem::resize_file(tooLarge, 4294967296u);
  const std::string description =
      "File has 4294967296 bytes, more than the 4294967295 bytes supported \nFile name = " + tooLarge;
  try {
    InFile file(tooLarge, RAW);
    ADD_FAILURE() << "expected FileOpenException";
  } catch (const Generic::FileOpenException& e) {
    expectException(e, "$Revision: 7932 $_src/classes/Generic/FileIO/InFile_1165", 3, description, "Check file");
  }
  EXPECT_EQ(record("$Revision: 7932 $_src/classes/Generic/FileIO/InFile_1160", "ERROR", description, "Check file"),
            normalisedLog(log));
}

TEST(InFile, ADirectoryIsRefusedAtOpen) {
  LogCapture log(1);
  // Depending on the file system a directory measures as unknown or as huge; either way it is refused.
  EXPECT_THROW(InFile(PelvaneTest::tempDir(), RAW), Generic::FileOpenException);
  // Just the number of records is checked, because the message depends on how the directory was
  // measured.
  EXPECT_EQ(1, log.count());
}

TEST(InFile, AFailedOpenWithoutALogTargetIsStillAFileOpenException) {
  // The record cannot be written; the open still fails as a file failure, not a logging one.
  testing::internal::CaptureStderr();
  // No log capture is set up in this test. Since the record is written before the exception is
  // raised, the logging failure comes first, and the open replaces it with a general file error
  // that no longer names the file.
  try {
    InFile file(PelvaneTest::tempPath("missing.dat"), RAW);
    ADD_FAILURE() << "expected FileOpenException";
  } catch (const Generic::FileOpenException& e) {
    expectException(e, "$Revision: 7932 $_src/classes/Generic/FileIO/InFile_1196", 3, "Unknow exception caught", "");
  }
  EXPECT_EQ("Logging error: no log stream defined!\n", testing::internal::GetCapturedStderr());
}

TEST_F(InFileTenBytes, EveryConstructionRegistersItsDebugLevel) {
  // The constructor sets the level to 3 again, so a level chosen beforehand lasts only until the
  // next file is opened.
  Generic::DebugUnit::setDebugLevel("Generic.FileIO.InFile", 9);
  InFile again(path, RAW);
  EXPECT_EQ(3, Generic::DebugUnit::getDebugLevel("Generic.FileIO.InFile"));
}
