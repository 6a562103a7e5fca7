/*
 * Drives OutFile against temporary files and /dev/full, and compares the bytes on disk, the
 * running byte count, the exceptions and the log. The usual course is to capture the log, write,
 * let the file close explicitly or at the end of a block, and only then read the bytes back, since
 * buffered data need not be on disk earlier. An input/output failure shows up twice, as a log
 * record and as an exception with a different number; normalisedLog and record serve the first,
 * expectException the second. A failed assertion is only thrown and leaves the log empty.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>

#include "classes/Generic/FileIO/OutFile.h"
#include "classes/Generic/GenericException.h"
#include "classes/Generic/Log/DebugUnit.h"
#include "support/FileSizeLimit.h"
#include "support/SparseOutFile.h"
#include "support/TestFiles.h"

using Generic::OutFile;
using PelvaneTest::LogCapture;

namespace {

// Output without append or input mode empties a file that exists already; the test that opens
// "existing.dat" over old content depends on this.
const std::ios::openmode RAW = std::ios::out | std::ios::binary;

// The log with the varying process id and date replaced, so that whole records compare literally.
std::string normalisedLog(const LogCapture& log) {
  // A process id of 4711 becomes P, the value record() carries. Only digits match, so a malformed
  // id stays in the text and fails the comparison.
  std::string text = std::regex_replace(log.text(), std::regex(" pid=\"\\d+\""), " pid=\"P\"");
  // Replaces the whole date line with its indentation and line feed; a date laid out otherwise is
  // left alone and shows up as a difference.
  return std::regex_replace(text, std::regex("  <date>[^<]*</date>\n"), "  <date>D</date>\n");
}

// Builds one expected log record in the form normalisedLog leaves. Subsystem and severity are
// fixed, so it fits only OutFile's errors. The description goes in as it is, line feed included,
// and the record ends with a line feed, so that records of successive failures can simply be
// joined with +.
std::string record(const std::string& errnum, const std::string& description, const std::string& action) {
  return "<log host=\"localhost\" pid=\"P\" system=\"LEVEL_1B_TO_2\" subsystem=\"Generic.FileIO.OutFile\" "
         "errnum=\"" +
         errnum + "\">\n  <severity>ERROR</severity>\n  <date>D</date>\n  <description>" + description +
         "</description>\n  <action>" + action + "</action>\n</log>\n";
}

// Severity 3 here goes with the word ERROR in the log record. The number passed in is that of the
// throw, which differs from the one logged for the same failure: 429 against 424 when opening
// fails.
void expectException(const Generic::GenericException& e, const std::string& errnum, const std::string& description,
                     const std::string& action) {
  EXPECT_EQ("Generic.FileIO.OutFile", e.getSubsystem());
  EXPECT_EQ(errnum, e.getErrNum());
  EXPECT_EQ(3, e.getSeverity());
  EXPECT_EQ(description, e.getDescription());
  EXPECT_EQ(action, e.getAction());
}

ByteBuffer filled(std::size_t size, unsigned char value) { return ByteBuffer(size, value); }

}  // namespace

// getSize counts bytes handed to write, not the length of the file: 100 bytes and then 10 over the
// start give 110, while the file stays 100 long. The seek limit follows the count, so 110 is
// accepted and 111 is not.
TEST(OutFile, OverwritesCountTowardsTheBytesWritten) {
  LogCapture log(1);
  const std::string path = PelvaneTest::tempPath("out.dat");
  std::unique_ptr<Generic::File> base;  // deleted through the base, as the tool does
  OutFile* file = new OutFile(path, RAW);
  base.reset(file);

  file->write(filled(100, 'a'));
  file->seek(0);
  file->write(filled(10, 'b'));
  EXPECT_EQ(110u, file->getSize());
  file->seek(110);
  try {
    file->seek(111);
    // ADD_FAILURE records the failure without throwing, so the handler below cannot swallow it.
    ADD_FAILURE() << "expected AssertException";
  } catch (const Generic::AssertException& e) {
    EXPECT_EQ("src/classes/Generic/FileIO/OutFile_590: failed assertion `_filePos <= (streampos)fileSize'",
              e.getDescription());
  }
  // Closing first brings the buffered bytes to disk; reading the file before that could miss them.
  file->close();
  EXPECT_EQ(std::string(10, 'b') + std::string(90, 'a'), PelvaneTest::readFile(path));
  // Runs the destructor on a file already closed, before the log is compared, so that a record
  // written by a second close would be noticed.
  base.reset();
  EXPECT_EQ("", log.text());
}

// A product past 4 GiB: the count, the positions and the seek limit go on in 64 bits. The file is sparse: a
// hole up to the last byte before 2^32.
TEST(OutFile, CountsAndPositionsPast4GiB) {
  LogCapture log(1);
  const std::string path = PelvaneTest::tempPath("past-4gib.dat");
  {
    // The inner block ends the file's life before its size and bytes are examined.
    PelvaneTest::SparseOutFile file(path, RAW);
    file.write(filled(10, 'a'));
    file.appendHole(4294967296u - 11);  // 10 + 4294967285: 2^32 - 1 bytes counted
    EXPECT_EQ(4294967295u, file.getSize());
    file.write({'b', 'c'});  // bytes 2^32 - 1 and 2^32
    EXPECT_EQ(4294967297u, file.getSize());
    file.write(4294967296u, {'C'});  // a rewrite beyond 2^32, counted again
    EXPECT_EQ(4294967298u, file.getSize());
    file.seek(0);
    file.write({'x'});
    EXPECT_EQ(4294967299u, file.getSize());
    // The count is two ahead of the file's length, because the rewritten 'C' and 'x' were counted
    // again; the limit is the count, 4294967299, and one more is refused.
    file.seek(4294967299u);
    EXPECT_THROW(file.seek(4294967300u), Generic::AssertException);
    file.close();
  }
  // Ten bytes, a hole of 4294967285 and two more bytes make 2^32 + 1; the two rewrites add
  // nothing.
  EXPECT_EQ(4294967297u, std::filesystem::file_size(path));
  std::ifstream in(path, std::ios::binary);
  char head[10];
  in.read(head, sizeof head);
  EXPECT_EQ("xaaaaaaaaa", std::string(head, sizeof head));
  char tail[3];
  // Three bytes from 2^32 - 2: the last byte of the hole, which reads as zero, then 'b', then the
  // 'C' that replaced 'c'. The expected string needs its explicit length because it starts with a
  // zero byte.
  in.seekg(4294967294);
  in.read(tail, sizeof tail);
  EXPECT_EQ(std::string("\0bC", 3), std::string(tail, sizeof tail));
  in.close();
  std::filesystem::remove(path);
  EXPECT_EQ("", log.text());
}

// A write with a position moves there first, and a write without one goes on where the last ended.
// The count runs 6, 8, 8, 9, so position 10 is refused although 9 would pass. The six dashes
// become "--xy--" and then "--xy!-".
TEST(OutFile, WritesAtPositionsWithinTheBytesWritten) {
  LogCapture log(1);
  const std::string path = PelvaneTest::tempPath("positions.dat");
  {
    OutFile file(path, RAW);
    file.write(0, filled(6, '-'));
    file.write(2, {'x', 'y'});
    file.write(filled(0, 'z'));  // an empty buffer changes nothing
    EXPECT_EQ(8u, file.getSize());
    file.write({'!'});  // at the current position, behind "xy"
    EXPECT_EQ(9u, file.getSize());
    EXPECT_THROW(file.write(10, {'q'}), Generic::AssertException);
  }
  EXPECT_EQ("--xy!-", PelvaneTest::readFile(path));
  EXPECT_EQ("", log.text());
}

TEST(OutFile, JoinsNameAndDirectoryAndEmptiesAnExistingFile) {
  LogCapture log(1);
  const std::string path = PelvaneTest::tempPath("existing.dat");
  PelvaneTest::writeFile(path, "old content");
  {
    // Name and directory are given separately; reading back through the joined path proves that
    // both forms reach the same file.
    OutFile file("existing.dat", PelvaneTest::tempDir(), RAW);
    file.write({'n', 'e', 'w'});
  }
  EXPECT_EQ("new", PelvaneTest::readFile(path));
}

// Each value goes out with its most significant byte first and in its own width; the string goes
// out bare, without length or terminator. The widths add up to 2+8+4+8+4+2+2+4+4+8+1+1+1 = 49.
TEST(OutFile, TypedWritersAreBigEndian) {
  LogCapture log(1);
  const std::string path = PelvaneTest::tempPath("typed.dat");
  {
    OutFile file(path, RAW);
    file << std::string("ab") << std::int64_t(-2) << std::int32_t(1) << 1.0 << -2.5f << std::int16_t(-2)
         << std::uint16_t(0xABCD) << std::uint32_t(1) << char32_t(0x1F600) << std::uint64_t(4294967296u)
         << std::uint8_t(0x80) << std::int8_t(-1) << 'A';
    EXPECT_EQ(49u, file.getSize());
  }
  // The length 49 must be given, since the text holds zero bytes and would otherwise end at the
  // first of them, after the 0xFE of the int64.
  const std::string expected(
      "ab"
      "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFE"  // int64 -2
      "\x00\x00\x00\x01"                  // int32 1
      "\x3F\xF0\x00\x00\x00\x00\x00\x00"  // double 1.0
      "\xC0\x20\x00\x00"                  // float -2.5
      "\xFF\xFE"                          // int16 -2
      "\xAB\xCD"                          // uint16
      "\x00\x00\x00\x01"                  // uint32 1
      "\x00\x01\xF6\x00"                  // char32_t
      "\x00\x00\x00\x01\x00\x00\x00\x00"  // uint64 2^32
      "\x80"                              // uint8
      "\xFF"                              // int8 -1
      "A",
      49);
  EXPECT_EQ(expected, PelvaneTest::readFile(path));
}

// Opening fails in the constructor, so no object exists to ask afterwards; the path appears in
// full in both the exception and the log record.
TEST(OutFile, OpenFailureIsRecordedThenRaised) {
  LogCapture log(1);
  const std::string path = PelvaneTest::tempPath("no-dir/out.dat");
  try {
    OutFile file(path, RAW);
    ADD_FAILURE() << "expected FileOpenException";
  } catch (const Generic::FileOpenException& e) {
    expectException(e, "$Revision: 7913 $_src/classes/Generic/FileIO/OutFile_429",
                    "File open failed \nFile name = " + path, "Check file, directory and permissions");
  }
  EXPECT_EQ(record("$Revision: 7913 $_src/classes/Generic/FileIO/OutFile_424", "File open failed \nFile name = " + path,
                   "Check file, directory and permissions"),
            normalisedLog(log));
}

// /dev/full refuses written data for lack of space. The failed write is not counted, and the
// destructor, whose close fails as well, logs that but throws nothing. The log therefore holds two
// records: the write names the file "full", the close gives the whole path.
TEST(OutFile, AFullDeviceFailsTheWriteAndTheDeleteCarriesOn) {
  LogCapture log(1);
  OutFile* file = new OutFile("/dev/full", RAW);
  // Larger than the stream's buffer, so that it reaches the device at once.
  try {
    file->write(filled(65536, 1));
    ADD_FAILURE() << "expected FileWriteException";
  } catch (const Generic::FileWriteException& e) {
    expectException(e, "$Revision: 7913 $_src/classes/Generic/FileIO/OutFile_316",
                    "Write to file failed, file name = full", "Check file system");
  }
  EXPECT_EQ(0u, file->getSize());
  delete file;
  EXPECT_EQ(record("$Revision: 7913 $_src/classes/Generic/FileIO/OutFile_312", "Write to file failed, file name = full",
                   "Check file system") +
                record("$Revision: 7913 $_src/classes/Generic/FileIO/OutFile_90",
                       "Close operation failed, File name = /dev/full", "Check file system"),
            normalisedLog(log));
}

// A buffer of several megabytes goes to the system in pieces: written whole, in order, counted once; a
// limit inside a later piece fails the write and counts none of it.
TEST(OutFile, ALargeBufferIsWrittenWholeOrNotCounted) {
  LogCapture log(1);
  ByteBuffer large(3 * (1 << 20) + 5);
  // i * 7 alone repeats every 256 bytes, which would make all blocks of 4096 alike; adding i /
  // 4096 makes neighbouring blocks differ, so two of them written in the wrong order are noticed.
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<unsigned char>(i * 7 + i / 4096);
  const std::string path = PelvaneTest::tempPath("large.dat");
  {
    OutFile file(path, RAW);
    file.write(filled(3, 'h'));
    file.write(large);
    EXPECT_EQ(large.size() + 3, file.getSize());
  }
  EXPECT_EQ(std::string(3, 'h') + std::string(large.begin(), large.end()), PelvaneTest::readFile(path));

  // Opened before the limit object exists and still alive after it is gone, so only the write
  // itself meets the limit.
  OutFile limited(PelvaneTest::tempPath("limited.dat"), RAW);
  {
    // The limit of 2097252 bytes lies inside the buffer's 3145733, so a good part fits before the
    // write fails; the count must still be 0.
    const PelvaneTest::FileSizeLimit limit(2 * (1 << 20) + 100);
    EXPECT_THROW(limited.write(large), Generic::FileWriteException);
  }
  EXPECT_EQ(0u, limited.getSize());
}

// Fourteen bytes stay in the buffer and are counted although the device has taken none, so the
// failure appears only at close. An explicit close throws after logging, unlike the destructor in
// the test of the full device above.
TEST(OutFile, ABufferedWriteToAFullDeviceFailsAtTheExplicitClose) {
  LogCapture log(1);
  OutFile file("/dev/full", RAW);
  file.write(filled(10, 1));  // still in the stream's buffer
  file << std::uint32_t(1);
  EXPECT_EQ(14u, file.getSize());
  try {
    file.close();
    ADD_FAILURE() << "expected FileAccessException";
  } catch (const Generic::FileAccessException& e) {
    expectException(e, "$Revision: 7913 $_src/classes/Generic/FileIO/OutFile_94",
                    "Close operation failed, File name = /dev/full", "Check file system");
  }
  EXPECT_EQ(record("$Revision: 7913 $_src/classes/Generic/FileIO/OutFile_90",
                   "Close operation failed, File name = /dev/full", "Check file system"),
            normalisedLog(log));
  file.close();  // closed already: nothing more
  EXPECT_EQ(1, log.count());
}

// The failed write leaves the position at 0, so the seek neither throws nor logs. The stream
// remains failed, and writeBytes reports it with a number and wording of its own. The log count of
// 2 is one record for each failed write.
TEST(OutFile, ASeekToTheCurrentPositionSurvivesAFailedStream) {
  LogCapture log(1);
  OutFile file("/dev/full", RAW);
  EXPECT_THROW(file.write(filled(65536, 1)), Generic::FileWriteException);
  file.seek(0);  // the current position: the stream is not touched
  try {
    file.writeBytes("abc", 3);
    ADD_FAILURE() << "expected FileWriteException";
  } catch (const Generic::FileWriteException& e) {
    expectException(e, "$Revision: 7913 $_src/classes/Generic/FileIO/OutFile_506",
                    "Writing file failed, file name = full", "Check file system and disk space");
  }
  EXPECT_EQ(2, log.count());
}

// Constructing a file puts the level back to 3 even when another was set just before; a level
// meant to last has to be set after construction.
TEST(OutFile, EveryConstructionRegistersItsDebugLevel) {
  Generic::DebugUnit::setDebugLevel("Generic.FileIO.OutFile", 9);
  OutFile file(PelvaneTest::tempPath("registered.dat"), RAW);
  EXPECT_EQ(3, Generic::DebugUnit::getDebugLevel("Generic.FileIO.OutFile"));
}

// The first failure of a file is kept with the system's reason, whichever operation met it; a small write
// meets a full device only when it is handed over.
TEST(OutFile, TheFirstFailureKeepsTheSystemsReason) {
  LogCapture log(1);
  const std::string full = "Write to file failed, file name = full: No space left on device";
  struct Case {
    const char* name;
    void (*act)(OutFile& file);
  };
  const Case cases[] = {
      {"a large write", [](OutFile& file) { EXPECT_THROW(file.write(filled(65536, 1)), Generic::FileWriteException); }},
      {"a small write handed over by flush",
       [](OutFile& file) {
         file.write(filled(10, 1));
         // Ten bytes fit in the buffer, so nothing has failed yet and the reason is still empty;
         // flush brings out the error.
         EXPECT_EQ("", file.getFailure());
         EXPECT_THROW(file.flush(), Generic::FileWriteException);
       }},
      {"typed values handed over at the close",
       [](OutFile& file) {
         file << std::uint32_t(1);
         EXPECT_THROW(file.close(), Generic::FileAccessException);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OutFile file("/dev/full", RAW);
    c.act(file);
    EXPECT_EQ(full, file.getFailure());
    // Failed for good: a later write fails at once, and the reason stays the first one's.
    EXPECT_THROW(file.write(filled(1, 2)), Generic::FileWriteException);
    EXPECT_EQ(full, file.getFailure());
  }
}

// A file taken over by its descriptor is cut back through it: a link put in place of its name meanwhile is
// never followed, and the link's target keeps its bytes.
TEST(OutFile, ACutBackNeverFollowsTheName) {
  const std::string path = PelvaneTest::tempPath("taken-over.dat");
  const std::string target = PelvaneTest::tempPath("target.dat");
  PelvaneTest::writeFile(target, "the target\n");
  // O_EXCL makes open fail if the name exists, so the descriptor belongs to a file created here.
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  ASSERT_LE(0, descriptor);
  OutFile file(path, descriptor);
  file.write(filled(100, 'a'));
  // The open file now lives under ".moved", while its old name leads to the target. Anything that
  // went by the name from here on would change the target.
  ASSERT_EQ(0, ::rename(path.c_str(), (path + ".moved").c_str()));
  ASSERT_EQ(0, ::symlink(target.c_str(), path.c_str()));
  // Brings both the length and the count back to 40: the next two bytes land right behind the 40
  // kept, and getSize gives 42, not 102.
  file.cutBack(40, 40);
  file.write(filled(2, 'b'));
  file.close();
  EXPECT_EQ("the target\n", PelvaneTest::readFile(target));
  EXPECT_EQ(std::string(40, 'a') + "bb", PelvaneTest::readFile(path + ".moved"));
  EXPECT_EQ(42u, file.getSize());
  ::unlink(path.c_str());
  ::unlink((path + ".moved").c_str());
}
