/*
 * Exercises the SysDep calls on the real system, with temporary files and directories, child
 * processes and the clock. A failed system call is checked twice, through the fields of the thrown
 * Generic::SystemAccessException and through the record in the log, while a broken precondition is
 * checked by its assertion text. Helpers at the top build the expected record, write small scripts
 * and end background children. The process tests share the child list of this one process, so a
 * test that starts a background child has to reap it before it ends.
 */
#include "utilities/SysDep/SysDep.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "classes/Generic/GenericException.h"
#include "support/TestFiles.h"

using PelvaneTest::LogCapture;
using PelvaneTest::tempPath;

namespace {
// The one record a failure of the unit writes, the date line left out.
std::string expectedRecord(int line, const std::string& description, const std::string& action) {
  // The pid is that of the test itself, because the calling process writes the record even when a
  // child failed. The letter D stands in the date line to match what withoutDate produces.
  return "<log host=\"localhost\" pid=\"" + std::to_string(getpid()) +
         "\" system=\"LEVEL_1B_TO_2\" subsystem=\"utilities.SysDep\" errnum=\"$Revision: 8148 "
         "$_src/utilities/SysDep/SysDep_" +
         std::to_string(line) +
         "\">\n"
         "  <severity>FATAL</severity>\n"
         "  <date>D</date>\n"
         "  <description>" +
         description + "</description>\n  <action>" + action + "</action>\n</log>\n";
}

// Only the content of the date line is replaced. If that line had another indentation or were
// absent, nothing would be replaced and the comparison of the record would fail.
std::string withoutDate(const std::string& text) {
  return std::regex_replace(text, std::regex("  <date>[^<]*</date>\n"), "  <date>D</date>\n");
}

// Checks the exception of a failed call and the record written before it.
template <typename Call>
void expectSystemAccessFailure(Call call, int line, const std::string& description, const std::string& action) {
  // The capture is set up before the call so that the record written during it ends up in the text
  // read afterwards.
  LogCapture log(1);
  try {
    call();
    ADD_FAILURE() << "no exception";
  } catch (const Generic::SystemAccessException& e) {
    EXPECT_EQ("utilities.SysDep", e.getSubsystem());
    EXPECT_EQ("$Revision: 8148 $_src/utilities/SysDep/SysDep_" + std::to_string(line), e.getErrNum());
    EXPECT_EQ(4, e.getSeverity());
    EXPECT_EQ(description, e.getDescription());
    EXPECT_EQ(action, e.getAction());
  }
  // The whole captured text is compared, so a second record or a stray line is a failure too.
  EXPECT_EQ(expectedRecord(line, description, action), withoutDate(log.text()));
}

// Returns the assertion text, or a fixed phrase when nothing is thrown, so a test can compare one
// string. Exceptions of other types pass through and fail the test.
template <typename Call>
std::string assertionOf(Call call) {
  try {
    call();
  } catch (const Generic::AssertException& e) {
    return e.getDescription();
  }
  return "no exception";
}

std::string makeScript(const std::string& name, const std::string& content, mode_t mode = 0755) {
  const std::string path = tempPath(name);
  PelvaneTest::writeFile(path, content);
  // chmod sets the mode exactly, without the umask that applies when a file is created.
  chmod(path.c_str(), mode);
  return path;
}

// The steady clock is not moved by adjustments of the system time, which could otherwise shorten
// or stretch a measured wait.
double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A background child must be gone before the test ends.
void stopChild(int pid) {
  // SIGKILL cannot be caught or ignored, so the blocking waitpid is sure to return. It also reaps
  // the child, which would otherwise stay as a zombie and be found by later waits for any child.
  kill(pid, SIGKILL);
  int status = 0;
  EXPECT_EQ(pid, waitpid(pid, &status, 0));
}
}  // namespace

TEST(SysDep, HostNameIsFixedAndProcessIdIsOurs) {
  EXPECT_EQ("localhost", SysDep::getHostName());
  EXPECT_EQ(static_cast<int>(getpid()), SysDep::getProcessId());
}

TEST(SysDep, SleepWaitsTheGivenMillisecondsAndNothingForNone) {
  struct Case {
    int milliseconds;
    double atLeast;  // seconds
    double below;    // seconds; generous, for loaded machines
  };
  const Case cases[] = {
      {30, 0.030, 5.0},
      {0, 0.0, 1.0},
      {-5, 0.0, 1.0},  // nothing to wait for, and no wrap into a huge unsigned time
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.milliseconds);
    const auto start = std::chrono::steady_clock::now();
    SysDep::sleep(c.milliseconds);
    const double elapsed = secondsSince(start);
    EXPECT_GE(elapsed, c.atLeast);
    EXPECT_LT(elapsed, c.below);
  }
}

TEST(SysDep, ModificationTimeInSecondsSince1970) {
  const std::string path = tempPath("stamped");
  PelvaneTest::writeFile(path, "x");
  // The first entry is the access time and the second the modification time. They differ, so
  // returning the wrong one would show, and the 456 ms are expected to be dropped, not rounded.
  const struct timespec times[2] = {{1700000000, 0}, {1700000123, 456000000}};
  ASSERT_EQ(0, utimensat(AT_FDCWD, path.c_str(), times, 0));
  EXPECT_EQ(1700000123, SysDep::getModificationTime(path.c_str()));

  expectSystemAccessFailure([] { SysDep::getModificationTime(tempPath("missing").c_str()); }, 131,
                            "Modification time could not be determined!", "Check file name.");
}

TEST(SysDep, ListingIsFilteredAndInCharacterCodeOrder) {
  const std::string dir = tempPath("listed");
  ASSERT_EQ(0, mkdir(dir.c_str(), 0755));
  for (const char* name : {"b", "B", "a10", "ab", "a1", "_x", ".hidden"}) PelvaneTest::writeFile(dir + "/" + name, "");
  ASSERT_EQ(0, mkdir((dir + "/a-dir").c_str(), 0755));

  struct Case {
    const char* pattern;
    std::vector<std::string> expected;
  };
  // Order follows character codes: the dot (2E) comes before B (42), the underscore (5F) and a
  // (61), and a-dir precedes a1 because the hyphen (2D) is below 1 (31). A locale-aware sort would
  // differ. Directories and the entries . and .. are listed like files, and a leading dot needs no
  // explicit match.
  const Case cases[] = {
      {"*", {".", "..", ".hidden", "B", "_x", "a-dir", "a1", "a10", "ab", "b"}},
      {"a*", {"a-dir", "a1", "a10", "ab"}},
      {"?", {".", "B", "b"}},
      {"[!a]*", {".", "..", ".hidden", "B", "_x", "b"}},
      {"none*", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(c.expected, SysDep::listDirectory(dir, c.pattern));
  }
}

TEST(SysDep, ListingOfAMissingDirectoryFails) {
  const std::string missing = tempPath("missing");
  expectSystemAccessFailure([&] { SysDep::listDirectory(missing, "*"); }, 236,
                            "Directory " + missing + " does not exist or is invalid", "");
  // An existing plain file cannot be opened as a directory and must give the same error as a
  // missing path.
  const std::string file = tempPath("plain");
  PelvaneTest::writeFile(file, "");
  expectSystemAccessFailure([&] { SysDep::listDirectory(file, "*"); }, 236,
                            "Directory " + file + " does not exist or is invalid", "");
}

TEST(SysDep, ScanKeepsEverythingWithoutFilterAndRefusesLongNames) {
  // A directory whose path is 259 characters long: the longest name the scan accepts.
  const std::string base = PelvaneTest::tempDir() + "/";
  // The padding fills the path up to the limit: a base of 40 characters gets 219 times d. The base
  // must be shorter than 259, or the unsigned subtraction would wrap, and the name itself must
  // stay within the file system's limit for one component.
  const std::string dir = base + std::string(259 - base.size(), 'd');
  ASSERT_EQ(259u, dir.size());
  ASSERT_EQ(0, mkdir(dir.c_str(), 0755));
  for (const char* name : {"z", "y", "x"}) PelvaneTest::writeFile(dir + "/" + name, "");

  char** names = nullptr;
  // Without a comparison function no order is promised, so the names are collected in a set before
  // they are compared. The three files plus . and .. make five.
  const int count = SysDep::scanDirectory(dir.c_str(), nullptr, nullptr, &names);
  ASSERT_EQ(5, count);
  std::set<std::string> found;
  for (int i = 0; i < count; ++i) {
    found.insert(names[i]);
    // The caller owns the result: first the names are released one by one with free, then the
    // array that holds them.
    std::free(names[i]);
  }
  std::free(names);
  EXPECT_EQ((std::set<std::string>{".", "..", "x", "y", "z"}), found);

  struct Case {
    const char* name;
    const char* directory;
  };
  // The added slash still names the same existing directory, so only the length can cause the
  // refusal. The string must outlive the table, which keeps a pointer into it.
  const std::string sameWithSlash = dir + "/";  // 260 characters
  const Case cases[] = {
      {"260 characters", sameWithSlash.c_str()},
      {"no name", nullptr},
      {"missing directory", "/nonexistent-directory-of-the-test"},
  };
  // A non-null starting value makes the clearing visible. With a null start, a scan that never
  // touched the pointer would pass as well.
  char* sentinel[1] = {nullptr};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    names = sentinel;  // the scan must clear it
    EXPECT_EQ(-1, SysDep::scanDirectory(c.directory, nullptr, nullptr, &names));
    EXPECT_EQ(nullptr, names);
  }
}

TEST(SysDep, PatternsFollowShellWildcards) {
  struct Case {
    const char* pattern;
    const char* name;
    int flags;
    int expected;
  };
  // The result is 0 for a match and 1 for none. The rows show the flag bits: with 1 a wildcard
  // does not match a slash, with 2 the backslash is an ordinary character, with 4 a leading dot
  // must be written out. In 5 both 1 and 4 are set, so the dot after a slash counts as leading
  // too. A bracket that is never closed stands for itself.
  const Case cases[] = {
      {"*", "anything", 0, 0},
      {"*", "", 0, 0},
      {"a?c", "abc", 0, 0},
      {"a?c", "ac", 0, 1},
      {"A*", "abc", 0, 1},
      {"[!a]", "b", 0, 0},
      {"[!a]", "a", 0, 1},
      {"[^a]", "b", 0, 0},
      {"[]a]", "]", 0, 0},
      {"[!]a]", "]", 0, 1},
      {"[a-c]x", "bx", 0, 0},
      {"[a-c]x", "dx", 0, 1},
      {"[ab", "[ab", 0, 0},
      {"a\\*", "a*", 0, 0},
      {"a\\*", "ab", 0, 1},
      {"a\\*", "a\\b", 2, 0},
      {"a\\*", "a*", 2, 1},
      {"*", "a/b", 0, 0},
      {"*", "a/b", 1, 1},
      {"*/b", "a/b", 1, 0},
      {"*", ".hidden", 0, 0},
      {"*", ".hidden", 4, 1},
      {".*", ".hidden", 4, 0},
      {"a/*", "a/.b", 4, 0},
      {"a/*", "a/.b", 5, 1},
      {"*", "x", 7, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " / " + c.name + " / " + std::to_string(c.flags));
    EXPECT_EQ(c.expected, SysDep::matchPattern(c.pattern, c.name, c.flags));
  }
  // Flags the C library would take (16 folds case) are refused.
  for (int flags : {8, 16, -1}) {
    SCOPED_TRACE(flags);
    // Clearing errno first makes sure that EINVAL comes from this call. The value -1 has the
    // permitted bits set as well, so it is refused for the others.
    errno = 0;
    EXPECT_EQ(-1, SysDep::matchPattern("A*", "abc", flags));
    EXPECT_EQ(EINVAL, errno);
  }
}

TEST(SysDep, ExecuteWaitsInTheForegroundAndPassesTheWords) {
  const std::string out = tempPath("args.txt");
  // Writes its arguments only after a pause: a caller that did not wait would not find them.
  const std::string script = makeScript("write-args.sh",
                                        "#!/bin/sh\n"
                                        "out=$1\n"
                                        "shift\n"
                                        "sleep 0.2\n"
                                        "printf '[%s]\\n' \"$@\" > \"$out\"\n"
                                        "exit 3\n");
  // The script exits with 3, yet 0 is returned: the exit status of a program that did start is not
  // passed on. Either kind of quote groups words and protects the other kind, and an empty pair
  // still yields an empty argument.
  EXPECT_EQ(0, SysDep::execute(script + " " + out + " plain 'two  words' \"it's\" 'x' \"\" last", 0));
  EXPECT_EQ("[plain]\n[two  words]\n[it's]\n[x]\n[]\n[last]\n", PelvaneTest::readFile(out));
}

TEST(SysDep, ExecuteSleepsTheGivenSecondsAfterwards) {
  const std::string script = makeScript("quick.sh", "#!/bin/sh\nexit 0\n");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(0, SysDep::execute(script, 1));
  EXPECT_GE(secondsSince(start), 1.0);
}

TEST(SysDep, ExecuteInTheBackgroundReturnsTheProcessAtOnce) {
  // exec replaces the shell by sleep, so the returned pid is that of the sleeping process itself
  // and killing it leaves no grandchild behind.
  const std::string script = makeScript("long.sh", "#!/bin/sh\nexec sleep 30\n");
  const int pid = SysDep::execute(script + " &", 0);
  ASSERT_GT(pid, 0);
  EXPECT_NE(getpid(), pid);
  int status = 0;
  // With WNOHANG, 0 means that the child exists and has not ended, which also proves that the pid
  // belongs to a child of this process.
  EXPECT_EQ(0, waitpid(pid, &status, WNOHANG)) << "the child should still run";
  stopChild(pid);
}

TEST(SysDep, ExecuteRefusesBadCommandLines) {
  struct Case {
    const char* commandLine;
    const char* expected;
  };
  // The ampersand is not counted as a word, so a line with nothing else is as empty as a blank
  // one. In the last row the quote opened with a double mark is not closed by the single one and
  // runs to the end of the line.
  const Case cases[] = {
      {"", "src/utilities/SysDep/SysDep_300: failed assertion `n_args > 0'"},
      {" \t ", "src/utilities/SysDep/SysDep_300: failed assertion `n_args > 0'"},
      {"&", "src/utilities/SysDep/SysDep_300: failed assertion `n_args > 0'"},
      {"/bin/true 'open", "src/utilities/SysDep/SysDep_291: failed assertion `!s.get(buf, 255, q).fail() && s.get(q)'"},
      {"/bin/true \"a' b", "src/utilities/SysDep/SysDep_291: failed assertion `!s.get(buf, 255, q).fail() && s.get(q)'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commandLine);
    EXPECT_EQ(c.expected, assertionOf([&] { SysDep::execute(c.commandLine, 0); }));
  }
}

TEST(SysDep, ExecuteRefusesWhatIsNoExecutableFile) {
  const std::string dir = PelvaneTest::tempDir();
  const std::string readOnly = makeScript("not-executable.sh", "#!/bin/sh\n", 0644);
  const std::string missing = tempPath("missing");
  // The directory normally has its execute bits set, so the permission alone must not be enough.
  // The commands end in an ampersand, and the failure must still reach the caller.
  for (const std::string& program : {dir, readOnly, missing}) {
    SCOPED_TRACE(program);
    expectSystemAccessFailure([&] { SysDep::execute(program + " arg &", 0); }, 318,
                              program + " is no executable file!", "Check command name.");
  }
}

TEST(SysDep, ProgramThatCannotStartIsAFailure) {
  struct Case {
    const char* name;
    const char* content;
    const char* reason;
    const char* suffix;
  };
  // These files are executable and pass the earlier check, so the failure comes from exec itself,
  // in the child. Its error text has to travel back to the caller, also for a background command,
  // instead of being lost with the child.
  const Case cases[] = {
      {"no-format", "just text\n", "Exec format error", ""},
      {"no-format-background", "just text\n", "Exec format error", " &"},
      {"no-interpreter", "#!/nonexistent/interpreter\n", "No such file or directory", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string program = makeScript(c.name, c.content);
    expectSystemAccessFailure([&] { SysDep::execute(program + c.suffix, 0); }, 347,
                              program + " could not be started: " + c.reason, "Check command name.");
    int status = 0;
    // A pid of -1 asks for any child, so -1 with ECHILD means none is left at all. A child left
    // over from another test in the same process would break this check.
    EXPECT_EQ(-1, waitpid(-1, &status, WNOHANG)) << "the failed child is reaped";
    EXPECT_EQ(ECHILD, errno);
  }
}

TEST(SysDep, IsRunningComparesTheProgramName) {
  struct Case {
    int pid;
    const char* name;
    bool expected;
  };
  const int self = getpid();
  // The test binary must be called SysDepTest for the first row. The name has to be equal as a
  // whole: a mere beginning of it or a name with a directory in front does not count.
  const Case cases[] = {
      {self, "SysDepTest", true},
      {self, "SysDep", false},
      {self, "SysDep/SysDepTest", false},
      {-1, "SysDepTest", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, SysDep::isRunning(c.pid, c.name));
  }

  // A program started by a path: only its last component counts.
  const std::string tool = tempPath("tool");
  // The link gives the program a name of its own, so a match on tool shows that the name it was
  // started by counts, not that of the link's target.
  ASSERT_EQ(0, symlink("/bin/sleep", tool.c_str()));
  const int pid = SysDep::execute(tool + " 30 &", 0);
  ASSERT_GT(pid, 0);
  // The exec may still be settling in the child when execute returns.
  bool running = false;
  // Until the exec is done the child is still a copy of this test program, so the name is polled
  // every 5 ms for up to 5 seconds.
  const auto start = std::chrono::steady_clock::now();
  while (!(running = SysDep::isRunning(pid, "tool")) && secondsSince(start) < 5) SysDep::sleep(5);
  EXPECT_TRUE(running);
  EXPECT_FALSE(SysDep::isRunning(pid, "SysDep.IsRunningComparesTheProgramName/tool"));
  stopChild(pid);
  // Asked only after stopChild has waited, since a killed process keeps its entry until it is
  // reaped.
  EXPECT_FALSE(SysDep::isRunning(pid, "tool")) << "a reaped process runs nothing";
}
