#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "support/LogRecords.h"
#include "support/PelvaneBinary.h"
#include "support/RemoveTempDir.h"
#include "support/TestFiles.h"
#include "tools/Pelvane/BatchMode.h"

namespace {

typedef std::vector<std::string> Words;

TEST(BatchMode, SplitLineIntoWords) {
  struct Case {
    const char* line;
    Words words;
  };
  const Case cases[] = {
      {"-cal all -type nadir,limb ./archive/l1bfile", {"-cal", "all", "-type", "nadir,limb", "./archive/l1bfile"}},
      {"  blanks\tand  tabs\t ", {"blanks", "and", "tabs"}},
      {"windows line end\r", {"windows", "line", "end"}},
      {"carriage\rreturn", {"carriage", "return"}},
      {"-cal \"1, 2, 3\" f", {"-cal", "1, 2, 3", "f"}},
      {"-cal 1,\\ 2,\\ 3 f", {"-cal", "1, 2, 3", "f"}},
      {"in\"side a\"word", {"inside aword"}},
      {"\"\" empty", {"", "empty"}},
      {"\"no closing quote", {"no closing quote"}},
      {"a # b", {"a", "#", "b"}},
      {"$(touch x);ls *.dat > out", {"$(touch", "x);ls", "*.dat", ">", "out"}},
      {"back\\slash tab\\\tend\\", {"back\\slash", "tab\\", "end\\"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(c.words, splitBatchLine(c.line));
  }
}

TEST(BatchMode, RecogniseBatchOptionsAsTheParserDoes) {
  struct Case {
    const char* word;
    bool batch;
  };
  const Case cases[] = {
      {"-b", true},
      {"-batch", true},
      {"--batch", true},
      {"-batchfile", true},
      {"-ba", true},
      {"--batchf", true},
      {"-b=x", true},
      {"-batch=lines", true},
      {"--batchfile=x", true},
      // The short option with its file attached: no long option begins with these names.
      {"-bfile", true},
      {"-bx=y", true},
      {"-bottomrightx", true},
      {"-bo", false},
      {"-bottomright", false},
      {"-bot=1,2", false},
      {"--bx", false},
      {"-", false},
      {"--", false},
      {"batch", false},
      {"-B", false},
      {"-cal", false},
      {"-help", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(c.batch, isBatchOption(c.word));
  }
}

// Every run of a line prints the banner first; the tests compare what follows it.
std::string withoutBanners(const std::string& output) {
  static const std::regex banner("Pelvane version 3\\.2 based on L0-1 8\\+\\. Compiled on [^\\n]* with NRT\\.\\n\\n");
  return std::regex_replace(output, banner, "");
}

TEST(BatchMode, ProgramRunsOneLineAfterTheOther) {
  const PelvaneTest::RemoveTempDir removeTempDir;
  const std::string dir = PelvaneTest::tempDir();
  PelvaneTest::writeFile(dir + "/lines.txt",
                         "# This is a comment\n"
                         "\n"
                         " \t \r\n"
                         "-help l1b\n"
                         "-state \"2, 0\" in.dat\r\n"
                         " # -help -cat\n"
                         "-state 1,\\ 0 in.dat\n"
                         "$(touch injected) ; touch injected2\n"
                         "-b lines.txt\n"
                         "-compat 7 in.dat");
  const PelvaneTest::ProgramRun run = PelvaneTest::runPelvane({"-b", "lines.txt", "-unknown"}, dir);
  EXPECT_EQ(0, run.status);
  const std::string unparsedHint =
      "ERROR: Please ensure that program arguments with spaces\n"
      "       are enclosed into quotes (e.g. -cal \"1, 2, 3\")\n"
      "       or spaces are escaped (e.g. -cal 1,\\ 2,\\ 3)\n";
  EXPECT_EQ(
      // -help l1b
      "Option:\n[LEVEL_1B_INPUT_FILENAME]\n"
      "  An input level-1b-file. It is required in almost all run-cases\n"
      "  and it should appear at the very end of the command line.\n\n"
      // the quoted list arrives as one word, without the carriage return
      "ERROR: -state arguments must be positive: 2, 0\n"
      // no comment: "#" is a word before the options
      "Option:\n"
      "ERROR: -state arguments must be positive: 1, 0\n"
      // no command interpreter: every part is a word
      "ERROR: Unparsed command-line option: '$(touch'\n" +
          unparsedHint + "ERROR: Unparsed command-line option: 'injected)'\n" + unparsedHint +
          "ERROR: Unparsed command-line option: ';'\n" + unparsedHint +
          "ERROR: Unparsed command-line option: 'touch'\n" + unparsedHint +
          "ERROR: Line 9 of the batch file is not run, because it asks for batch mode again: -b lines.txt\n"
          "ERROR: unknown -compat id: 7\n",
      withoutBanners(run.output));
  EXPECT_FALSE(PelvaneTest::fileExists(dir + "/injected"));
  EXPECT_FALSE(PelvaneTest::fileExists(dir + "/injected2"));
  // Only the lines that got through their command line opened the log; none did.
  EXPECT_FALSE(PelvaneTest::fileExists(dir + "/pelvane-main.log"));
}

// "--" may be the argument of the option before it, so a batch option after it can still start batch mode
// in the run of the line: such lines are refused as well.
TEST(BatchMode, BatchOptionAfterDoubleDashIsRefused) {
  const PelvaneTest::RemoveTempDir removeTempDir;
  const std::string dir = PelvaneTest::tempDir();
  PelvaneTest::writeFile(dir + "/inner.txt", "-help l1b\n");
  PelvaneTest::writeFile(dir + "/lines.txt",
                         "-out -- -b inner.txt\n"
                         "in.dat -- -batch=inner.txt\n");
  const PelvaneTest::ProgramRun run = PelvaneTest::runPelvane({"-b", "lines.txt"}, dir);
  EXPECT_EQ(0, run.status);
  EXPECT_EQ(
      "ERROR: Line 1 of the batch file is not run, because it asks for batch mode again: -out -- -b inner.txt\n"
      "ERROR: Line 2 of the batch file is not run, because it asks for batch mode again: in.dat -- -batch=inner.txt\n",
      run.output);
}

// A run receives each word only up to a zero byte in it, so the guard must look at that part.
TEST(BatchMode, BatchOptionCutAtAZeroByteIsRefused) {
  const PelvaneTest::RemoveTempDir removeTempDir;
  const std::string dir = PelvaneTest::tempDir();
  PelvaneTest::writeFile(dir + "/inner.txt", "-help l1b\n");
  const std::string line = "--batch" + std::string(1, '\0') + "x inner.txt";
  PelvaneTest::writeFile(dir + "/lines.txt", line + "\n");
  const PelvaneTest::ProgramRun run = PelvaneTest::runPelvane({"-b", "lines.txt"}, dir);
  EXPECT_EQ(0, run.status);
  EXPECT_EQ("ERROR: Line 1 of the batch file is not run, because it asks for batch mode again: " + line + "\n",
            run.output);
}

TEST(BatchMode, CompleteLinesRunAndLogInOrder) {
  const PelvaneTest::RemoveTempDir removeTempDir;
  const std::string dir = PelvaneTest::tempDir();
  PelvaneTest::writeFile(dir + "/lines.txt", "first.dat\n-list second.dat\n");
  const PelvaneTest::ProgramRun run = PelvaneTest::runPelvane({"-batch=lines.txt"}, dir);
  EXPECT_EQ(0, run.status);
  // Neither input exists: each run ends at its input file, and batch mode goes on.
  EXPECT_EQ(
      "Opening Level 1b file: first.dat\nERROR: File open operation failed\n"
      "Opening Level 1b file: second.dat\nERROR: File open operation failed\n",
      withoutBanners(run.output));
  std::vector<PelvaneTest::LogRecord> records;
  for (const PelvaneTest::LogRecord& record :
       PelvaneTest::logRecords(PelvaneTest::readFile(dir + "/pelvane-main.log"))) {
    if (record.errnum == "$Revision: 8248 $_src/tools/Pelvane/Pelvane_1093") records.push_back(record);
  }
  ASSERT_EQ(2u, records.size());
  // The runs keep the first word the batch was started with.
  const std::string program = "Program startup information follows...\nArgument 0: " + std::string(PELVANE_BINARY);
  EXPECT_EQ(program + "\nArgument 1: first.dat", records[0].description);
  EXPECT_EQ(program + "\nArgument 1: -list\nArgument 2: second.dat", records[1].description);
}

TEST(BatchMode, UnreadableBatchFileEndsWithStatusTwo) {
  const PelvaneTest::RemoveTempDir removeTempDir;
  struct Case {
    const char* file;
    const char* output;
  };
  const Case cases[] = {
      {"missing.txt", "ERROR: Cannot open batch file missing.txt: No such file or directory\n"},
      {".", "ERROR: Cannot read batch file .: Is a directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const PelvaneTest::ProgramRun run = PelvaneTest::runPelvane({"-b", c.file}, PelvaneTest::tempDir());
    EXPECT_EQ(2, run.status);
    EXPECT_EQ(c.output, run.output);
  }
}

}  // namespace
