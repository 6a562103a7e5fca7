#pragma once

#include <cstdint>
#include <functional>
#include <string>

// How a run sets up its level-1c file: an older product under the name goes, and the new one is written
// under a temporary name of the run's own beside it, which the run renames once the file is complete.
namespace OutputFileSetup {

// A file made for the run, and the descriptor it was made with (owned by the caller).
struct TemporaryOutput {
  std::string name;
  int descriptor;
};

// The random part of a temporary name; tests give their own.
using RandomSource = std::function<std::uint32_t()>;

// Removes the file under finalName, so that a run that fails from here on leaves none there. Nothing there,
// or a directory (the final rename refuses it), is no failure; a file that stays raises
// Generic::FileOpenException with the name and the system's reason.
void removeOldProduct(const std::string& finalName);

// finalName with ".", the process id, ".", random as eight hexadecimal digits and ".part" after its base
// name, which is shortened so that the new base name stays within NAME_MAX bytes.
std::string temporaryName(const std::string& finalName, long processId, std::uint32_t random);

// Makes the temporary file with O_CREAT | O_EXCL | O_NOFOLLOW, under another random name while one is taken
// (up to 100 names), so that it is new, the run's own, and never a link's target. Each name is recorded for
// RunSignals before the file can exist. A final name whose base name is longer than NAME_MAX, or a file that
// cannot be made, raises Generic::FileOpenException with the name and the system's reason.
TemporaryOutput createTemporaryOutput(const std::string& finalName, const RandomSource& random);

}  // namespace OutputFileSetup
