#pragma once

#include "classes/Generic/FileIO/OutFile.h"

namespace PelvaneTest {

// An output file whose end can jump ahead over a hole: files past 4 GiB that take little disk.
class SparseOutFile : public Generic::OutFile {
 public:
  using Generic::OutFile::OutFile;
  using Generic::OutFile::appendHole;
};

}  // namespace PelvaneTest
