/*
 * Starts a program with fork and execv and gathers its standard output through a pipe, either in
 * one blocking call or under an object that a test steers while the program runs. Both ways read
 * the pipe to its end before they wait for the child, since a child blocked on a full pipe would
 * never exit. In the object, the reading methods add to one stored output, and finish() completes
 * it with the status. The destructor falls back on finish() when the test has not called it.
 */
#include "support/RunProgram.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace PelvaneTest {

ProgramRun runProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& directory,
                      const std::vector<std::pair<std::string, std::string>>& environment) {
  // The pointers refer to the caller's strings, which outlive the execv; the list must end with a
  // null pointer.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  int output[2];
  if (pipe(output) != 0) throw std::runtime_error("pipe failed");
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    close(output[0]);
    dup2(output[1], STDOUT_FILENO);
    close(output[1]);
    for (const std::pair<std::string, std::string>& variable : environment) {
      setenv(variable.first.c_str(), variable.second.c_str(), 1);
    }
    // From here a relative program path counts from directory. A child that fails leaves by _exit,
    // so it does not flush stdio buffers copied from the test process.
    if (chdir(directory.c_str()) != 0) _exit(126);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  // While the parent held this write end, read would never report the end of the output.
  close(output[1]);
  ProgramRun run{-1, std::string()};
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(output[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    run.output.append(buffer, static_cast<std::size_t>(got));
  }
  close(output[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // Exit status 2 gives 2; an end by SIGTERM (15) gives 143.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

RunningProgram::RunningProgram(const std::string& program, const std::vector<std::string>& arguments,
                               const std::string& directory, const Options& options)
    : child(-1), outputFd(-1), ended(false), run{-1, std::string()} {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  int output[2];
  // Both ends close at the execv, but the copy that dup2 puts on standard output stays open. The
  // program thus holds no read end itself, which would keep closeOutput() from causing SIGPIPE.
  if (pipe2(output, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  if (options.outputPipeSize > 0 && fcntl(output[1], F_SETPIPE_SZ, options.outputPipeSize) < 0) {
    close(output[0]);
    close(output[1]);
    throw std::runtime_error("the output pipe cannot be resized");
  }
  child = fork();
  if (child < 0) {
    close(output[0]);
    close(output[1]);
    throw std::runtime_error("fork failed");
  }
  if (child == 0) {
    dup2(output[1], STDOUT_FILENO);
    if (!options.errorFile.empty()) {
      const int error = open(options.errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (error < 0) _exit(125);
      dup2(error, STDERR_FILENO);
    }
    if (options.fileSizeLimit >= 0) {
      const rlimit limit{static_cast<rlim_t>(options.fileSizeLimit), static_cast<rlim_t>(options.fileSizeLimit)};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
      // Ignored, the signal stays ignored in the program: its write fails instead.
      ::signal(SIGXFSZ, SIG_IGN);
    }
    // The program starts as a shell would start it, whatever the test process ignores or holds back.
    for (int number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) ::signal(number, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (chdir(directory.c_str()) != 0) _exit(126);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(output[1]);
  outputFd = output[0];
}

// The kill comes first because finish() would otherwise wait for as long as the program runs.
RunningProgram::~RunningProgram() {
  if (!ended) {
    kill(child, SIGKILL);
    finish();
  }
  if (outputFd >= 0) close(outputFd);
}

// Appends one chunk of at most 4096 bytes, waiting if none is there; false at the end of the
// output or on a read error.
bool RunningProgram::readSome() {
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(outputFd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    run.output.append(buffer, static_cast<std::size_t>(got));
    return true;
  }
}

// Searches all output so far, so a text split over two chunks is found, and one that came earlier
// returns true without reading.
bool RunningProgram::readUntil(const std::string& text) {
  while (run.output.find(text) == std::string::npos) {
    if (outputFd < 0 || !readSome()) return false;
  }
  return true;
}

void RunningProgram::closeOutput() {
  if (outputFd >= 0) close(outputFd);
  // Marks the pipe as closed, so that later calls neither read it nor close it twice.
  outputFd = -1;
}

void RunningProgram::signal(int number) {
  // Once waited for, the process id may belong to another process.
  if (!ended) kill(child, number);
}

ProgramRun RunningProgram::finish() {
  // The child can be waited for only once; later calls return the stored result.
  if (ended) return run;
  if (outputFd >= 0) {
    while (readSome()) {
    }
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  ended = true;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

}  // namespace PelvaneTest
