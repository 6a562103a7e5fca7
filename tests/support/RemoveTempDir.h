#pragma once

#include <filesystem>
#include <system_error>

#include "support/TestFiles.h"

namespace PelvaneTest {

// Removes the running test's temporary directory when it goes out of scope; declared first in a test, so
// that everything using the directory is gone before.
class RemoveTempDir {
 public:
  RemoveTempDir() = default;
  ~RemoveTempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(tempDir(), ignored);
  }
  RemoveTempDir(const RemoveTempDir&) = delete;
  RemoveTempDir& operator=(const RemoveTempDir&) = delete;
};

}  // namespace PelvaneTest
