// Setting up the level-1c file. Texts of the unit OmyrLevel1cProduct.
#include "tools/Pelvane/OutputFileSetup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "classes/Generic/GenericException.h"
#include "tools/Pelvane/OmyrLevel1cProductUnit.h"
#include "tools/Pelvane/RunSignals.h"
#include "utilities/General/Util.h"

namespace OutputFileSetup {

namespace {
using Generic::ErrorSite;
using OmyrLevel1cProductUnit::UNIT;

// Our own, raised as Generic::FileOpenException when the output is opened; the file name and the system's
// reason follow the description.
const ErrorSite TEMPORARY_NOT_CREATED{0, 1706, Generic::SEVERITY_ERROR, "Cannot create the temporary level-1c file ",
                                      "Check the output directory and its permissions."};
const ErrorSite OLD_PRODUCT_KEPT{0, 1708, Generic::SEVERITY_ERROR, "Cannot remove the existing level-1c file ",
                                 "Check the output directory and its permissions."};

const char* const TEMPORARY_SUFFIX = ".part";
// Random temporary names tried while each one is taken already.
const int TEMPORARY_NAME_ATTEMPTS = 100;

[[noreturn]] void raiseOpenFailure(const ErrorSite& site, const std::string& name, int error) {
  throw Generic::FileOpenException(UNIT.loggerName, Generic::errorNumber(UNIT, site.raiseLine), site.severity,
                                   site.description + name + ": " + std::strerror(error), site.action);
}

// Where the base name of path begins.
std::string::size_type baseNameStart(const std::string& path) {
  const std::string::size_type slash = path.find_last_of('/');
  return slash == std::string::npos ? 0 : slash + 1;
}
}  // namespace

void removeOldProduct(const std::string& finalName) {
  if (unlink(finalName.c_str()) == 0 || errno == ENOENT || errno == ENOTDIR) return;
  const int error = errno;
  // Only a file that is there can stay: on a read-only device the removal fails whether or not there is
  // one, and without one, creating the temporary file says what is wrong.
  struct stat status;
  if (lstat(finalName.c_str(), &status) != 0 || S_ISDIR(status.st_mode)) return;
  raiseOpenFailure(OLD_PRODUCT_KEPT, finalName, error);
}

std::string temporaryName(const std::string& finalName, long processId, std::uint32_t random) {
  char randomText[9];
  std::snprintf(randomText, sizeof randomText, "%08x", static_cast<unsigned int>(random));
  const std::string suffix = "." + std::to_string(processId) + "." + randomText + TEMPORARY_SUFFIX;
  const std::string::size_type start = baseNameStart(finalName);
  // Only the temporary name is shortened: any final name that fits gets a temporary one that fits.
  const std::string::size_type room = suffix.size() < NAME_MAX ? NAME_MAX - suffix.size() : 0;
  return finalName.substr(0, start) + finalName.substr(start, room) + suffix;
}

TemporaryOutput createTemporaryOutput(const std::string& finalName, const RandomSource& random) {
  // Refused now rather than by the rename once the whole file is written.
  if (finalName.size() - baseNameStart(finalName) > NAME_MAX) {
    raiseOpenFailure(TEMPORARY_NOT_CREATED, finalName, ENAMETOOLONG);
  }
  std::string name;
  int error = EEXIST;
  for (int attempt = 0; attempt < TEMPORARY_NAME_ATTEMPTS && error == EEXIST; ++attempt) {
    name = temporaryName(finalName, static_cast<long>(getpid()), random());
    // The name is recorded before the file exists, with the signals held back until both are done, so that
    // a signal finds either no file or a recorded one.
    const RunSignals::Deferral deferral;
    if (!RunSignals::recordTemporaryFile(name)) raiseOpenFailure(TEMPORARY_NOT_CREATED, name, ENAMETOOLONG);
    const int descriptor = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (descriptor >= 0) return TemporaryOutput{name, descriptor};
    error = errno;
    RunSignals::forgetTemporaryFile();
  }
  raiseOpenFailure(TEMPORARY_NOT_CREATED, name, error);
}

}  // namespace OutputFileSetup
