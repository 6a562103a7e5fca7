// Loaded into pelvane by a test (LD_PRELOAD) to send a signal at one moment of a run: right after a file
// has taken a new name, when the product has just got its own. The signal's number comes in the variable
// PELVANE_TEST_SIGNAL_AFTER_RENAME; without it the library changes nothing.
#include <dlfcn.h>

#include <csignal>
#include <cstdlib>

extern "C" int rename(const char* from, const char* to) {
  using Rename = int (*)(const char*, const char*);
  static const Rename next = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
  const int result = next(from, to);
  const char* number = std::getenv("PELVANE_TEST_SIGNAL_AFTER_RENAME");
  // To the renaming thread itself, which may hold the signal back.
  if (result == 0 && number != nullptr) std::raise(std::atoi(number));
  return result;
}
