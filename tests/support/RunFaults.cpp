// Loaded into pelvane by a test (LD_PRELOAD) to make a run meet a fault at one moment. Each fault is asked for
// by a variable; without them the library changes nothing.
//   PELVANE_TEST_SIGNAL_AFTER_RENAME=N  right after a file took a new name (the product got its own), the
//                                       run sends itself signal N
//   PELVANE_TEST_FAIL_CLOSE=PATH        closing the stream of the file PATH fails with EIO, the file closed
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace {
// Whether file is open on path, both taken to their real names.
bool isOpenOn(std::FILE* file, const char* path) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fileno(file));
  char opened[PATH_MAX];
  const ssize_t length = readlink(link, opened, sizeof opened - 1);
  if (length < 0) return false;
  opened[length] = '\0';
  char wanted[PATH_MAX];
  return realpath(path, wanted) != nullptr && std::strcmp(opened, wanted) == 0;
}
}  // namespace

extern "C" int rename(const char* from, const char* to) {
  using Rename = int (*)(const char*, const char*);
  static const Rename next = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
  const int result = next(from, to);
  const char* number = std::getenv("PELVANE_TEST_SIGNAL_AFTER_RENAME");
  // To the renaming thread itself, which may hold the signal back.
  if (result == 0 && number != nullptr) std::raise(std::atoi(number));
  return result;
}

extern "C" int fclose(std::FILE* file) {
  using Close = int (*)(std::FILE*);
  static const Close next = reinterpret_cast<Close>(dlsym(RTLD_NEXT, "fclose"));
  const char* path = std::getenv("PELVANE_TEST_FAIL_CLOSE");
  const bool fail = path != nullptr && isOpenOn(file, path);
  const int result = next(file);
  if (!fail) return result;
  errno = EIO;
  return EOF;
}
