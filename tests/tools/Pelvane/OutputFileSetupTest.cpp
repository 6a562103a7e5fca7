#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "classes/Generic/FileIO/OutFile.h"
#include "classes/Generic/GenericException.h"
#include "support/ExpectThrown.h"
#include "support/TestFiles.h"
#include "tools/Pelvane/OutputFileSetup.h"
#include "tools/Pelvane/RunSignals.h"

namespace {

using OutputFileSetup::TemporaryOutput;

const std::string ERRNUM = "$Revision: 8253 $_src/tools/Pelvane/OmyrLevel1cProduct_";
const std::string CHECK_DIRECTORY = "Check the output directory and its permissions.";

// A source that hands out the given numbers in turn.
OutputFileSetup::RandomSource numbers(std::vector<std::uint32_t> values) {
  auto next = std::make_shared<std::size_t>(0);
  return [values, next] { return values.at((*next)++); };
}

bool isLink(const std::string& path) {
  struct stat status;
  return lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

// The base name takes what the suffix leaves of 255 bytes; the directory is never cut.
TEST(OutputFileSetup, TemporaryNamesFitWhereTheFinalNameFits) {
  struct Case {
    const char* name;
    std::string finalName;
    long processId;
    std::uint32_t random;
    std::string expected;
  };
  // ".12345.deadbeef.part" is 20 bytes: a base name of up to 235 bytes stays whole.
  const Case cases[] = {
      {"a short name", "out/input.child", 42, 0x1a, "out/input.child.42.0000001a.part"},
      {"no directory", "input.child", 7, 0xffffffff, "input.child.7.ffffffff.part"},
      {"a base name of 235 bytes stays whole", "d/" + std::string(229, 'y') + ".child", 12345, 0xdeadbeef,
       "d/" + std::string(229, 'y') + ".child.12345.deadbeef.part"},
      {"236 bytes lose the last", "d/" + std::string(230, 'y') + ".child", 12345, 0xdeadbeef,
       "d/" + std::string(230, 'y') + ".chil.12345.deadbeef.part"},
      {"a product name of 255 bytes", std::string(249, 'x') + ".child", 12345, 0xdeadbeef,
       std::string(235, 'x') + ".12345.deadbeef.part"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = OutputFileSetup::temporaryName(c.finalName, c.processId, c.random);
    EXPECT_EQ(c.expected, name);
    EXPECT_GE(255u, std::filesystem::path(name).filename().string().size());
  }
}

// A link planted at the first name the run would take, to a file or to none, is never opened: the run takes
// the next name, and what it writes reaches only its own new file.
TEST(OutputFileSetup, ALinkAtTheFirstNameIsNeverWrittenThrough) {
  const std::string dir = PelvaneTest::tempDir();
  const std::string finalName = dir + "/input.child";
  const std::string taken = OutputFileSetup::temporaryName(finalName, getpid(), 1);
  const std::string expected = OutputFileSetup::temporaryName(finalName, getpid(), 2);
  struct Case {
    const char* name;
    bool targetExists;
  };
  const Case cases[] = {{"a link to a file", true}, {"a link to no file", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string target = dir + "/target";
    unlink(target.c_str());
    if (c.targetExists) PelvaneTest::writeFile(target, "the target\n");
    ASSERT_EQ(0, symlink(target.c_str(), taken.c_str()));

    const TemporaryOutput made = OutputFileSetup::createTemporaryOutput(finalName, numbers({1, 2}));
    RunSignals::forgetTemporaryFile();
    EXPECT_EQ(expected, made.name);
    {
      Generic::OutFile out(made.name, made.descriptor);
      out.write(ByteBuffer{'o', 'w', 'n', '\n'});
    }
    EXPECT_EQ("own\n", PelvaneTest::readFile(expected));
    EXPECT_TRUE(isLink(taken));
    EXPECT_EQ(c.targetExists ? "the target\n" : "", PelvaneTest::readFile(target));
    EXPECT_EQ(c.targetExists, PelvaneTest::fileExists(target));
    unlink(taken.c_str());
    unlink(expected.c_str());
  }
}

// Refused before anything is made: a final name whose base name no directory can hold, and a directory that
// is not there.
TEST(OutputFileSetup, RefusalsNameTheFileAndTheReason) {
  const std::string dir = PelvaneTest::tempDir();
  const std::string tooLong = dir + "/" + std::string(250, 'x') + ".child";
  const std::string missing = dir + "/missing/input.child";
  struct Case {
    const char* name;
    std::string finalName;
    std::string description;
  };
  const Case cases[] = {
      {"a base name of 256 bytes", tooLong,
       "Cannot create the temporary level-1c file " + tooLong + ": File name too long"},
      {"no such directory", missing,
       "Cannot create the temporary level-1c file " + OutputFileSetup::temporaryName(missing, getpid(), 3) +
           ": No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Generic::GenericException e = PelvaneTest::expectThrown<Generic::FileOpenException>(
        [&] { OutputFileSetup::createTemporaryOutput(c.finalName, numbers({3})); }, c.description);
    EXPECT_EQ("Tools.Pelvane.OmyrLevel1cProduct", e.getSubsystem());
    EXPECT_EQ(ERRNUM + "1706", e.getErrNum());
    EXPECT_EQ(CHECK_DIRECTORY, e.getAction());
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir));
}

// An older product goes; nothing there, or a directory, is no failure and changes nothing.
TEST(OutputFileSetup, AnOlderProductGoes) {
  const std::string dir = PelvaneTest::tempDir();
  PelvaneTest::writeFile(dir + "/old.child", "old\n");
  std::filesystem::create_directories(dir + "/dir.child/inside");
  OutputFileSetup::removeOldProduct(dir + "/old.child");
  OutputFileSetup::removeOldProduct(dir + "/none.child");
  OutputFileSetup::removeOldProduct(dir + "/dir.child");
  OutputFileSetup::removeOldProduct(dir + "/nodir/x.child");
  EXPECT_FALSE(PelvaneTest::fileExists(dir + "/old.child"));
  EXPECT_TRUE(std::filesystem::is_directory(dir + "/dir.child/inside"));
}

}  // namespace
