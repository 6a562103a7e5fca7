#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <system_error>
#include <vector>

#include "SampleProduct/SampleProduct.h"
#include "support/HeldRun.h"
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

// The names in dir, sorted; none when dir is not there.
Words entriesOf(const std::string& dir) {
  Words names;
  std::error_code error;
  for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(dir, error)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

const struct EndingSignal {
  const char* name;
  int number;
} ENDING_SIGNALS[] = {{"SIGINT", SIGINT}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}};

// A scheduler's kill of the batch process, while the run of a line is held within its states or while batch
// mode itself waits between two lines: the run ends by the same signal, its handler removing its temporary
// file; no further line starts; then the batch process ends by the signal as well (status 128 + N).
TEST(BatchMode, SignalEndsTheRunningLineAndTheBatch) {
  const PelvaneTest::RemoveTempDir removeTempDir;
  const std::string dir = PelvaneTest::tempDir();
  PelvaneSample::writeProduct(PelvaneTest::manyStatesProduct(), dir + "/first");
  PelvaneSample::writeProduct(PelvaneSample::calibratedProduct(), dir + "/second");
  // 300 lines that batch mode refuses itself print more than the output pipe and the output buffer hold: it
  // waits in its own write, with no run started, until the test reads on.
  std::string refusedLines;
  for (int i = 0; i < 300; ++i) refusedLines += "-b lines.txt\n";
  struct Case {
    const char* name;
    std::string lines;     // of the batch file
    std::string heldAt;    // the output that has come when the batch is held
    bool temporaryFile;    // of the first line's run, while held
    const char* goneOn;    // a text that comes only when the held run or batch mode goes on
    Words entries;         // of the working directory at the end
  };
  const Case cases[] = {
      {"held in the run of the first line", dir + "/first\n" + dir + "/second\n", PelvaneTest::FIRST_STATE_LINE,
       true, "Updating Level 1c header information.", {"lines.txt", "pelvane-main.log"}},
      {"held between two lines", refusedLines + dir + "/second\n",
       "ERROR: Line 1 of the batch file is not run, because it asks for batch mode again: -b lines.txt\n", false,
       "ERROR: Line 300 ", {"lines.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const EndingSignal& s : ENDING_SIGNALS) {
      SCOPED_TRACE(s.name);
      const std::string work = dir + "/" + c.name + " " + s.name;
      std::filesystem::create_directories(work);
      PelvaneTest::writeFile(work + "/lines.txt", c.lines);
      PelvaneTest::RunningProgram::Options options;
      options.outputPipeSize = PelvaneTest::HOLDING_PIPE_SIZE;
      std::unique_ptr<PelvaneTest::RunningProgram> batch =
          PelvaneTest::startPelvane({"-b", "lines.txt"}, work, options);
      ASSERT_TRUE(batch->readUntil(c.heldAt)) << batch->output();
      if (c.temporaryFile) {
        const Words held = entriesOf(work);
        ASSERT_EQ(3u, held.size());
        EXPECT_EQ(0u, held[0].find("first.child.")) << held[0];
      }
      batch->signal(s.number);
      const PelvaneTest::ProgramRun run = batch->finish();
      EXPECT_EQ(128 + s.number, run.status);
      EXPECT_EQ(std::string::npos, run.output.find(c.goneOn)) << run.output;
      EXPECT_EQ(std::string::npos, run.output.find("Opening Level 1b file: " + dir + "/second")) << run.output;
      // Neither a product nor a temporary file of the first line; nothing of the second.
      EXPECT_EQ(c.entries, entriesOf(work));
    }
  }
}

// Under nohup: a hangup that the caller ignores stays ignored by batch mode and by the runs of its lines, and
// batch mode runs to its end.
TEST(BatchMode, IgnoredHangupLeavesTheBatchRunning) {
  const PelvaneTest::RemoveTempDir removeTempDir;
  const std::string dir = PelvaneTest::tempDir();
  PelvaneSample::writeProduct(PelvaneTest::manyStatesProduct(), dir + "/first");
  PelvaneSample::writeProduct(PelvaneSample::calibratedProduct(), dir + "/second");
  PelvaneTest::writeFile(dir + "/lines.txt", "first\nsecond\n");
  PelvaneTest::RunningProgram::Options options;
  options.outputPipeSize = PelvaneTest::HOLDING_PIPE_SIZE;
  // The shell ignores the hangup and then becomes the batch process, with the same process id.
  PelvaneTest::RunningProgram batch("/bin/sh", {"-c", "trap '' HUP; exec \"$0\" -b lines.txt", PELVANE_BINARY}, dir,
                                    options);
  ASSERT_TRUE(batch.readUntil(PelvaneTest::FIRST_STATE_LINE)) << batch.output();
  batch.signal(SIGHUP);
  const PelvaneTest::ProgramRun run = batch.finish();
  EXPECT_EQ(0, run.status);
  // Both runs went through to their last line.
  EXPECT_EQ(2u, occurrences(run.output, "\nUpdating Level 1c header information.\n")) << run.output;
  EXPECT_EQ((Words{"first", "first.child", "lines.txt", "pelvane-main.log", "second", "second.child"}), entriesOf(dir));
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
