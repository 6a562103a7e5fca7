// libFuzzer target of the product reader: every input is a product file, read as the tool reads it. The
// project's exceptions are the expected end of a bad product; anything else is a finding: another exception,
// a sanitizer report, a crash, a hang (the engine's -timeout), or memory beyond what the input's bytes can back.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "classes/Generic/Log/Logger.h"
#include "support/ProductReading.h"

namespace {

std::string productPath;
// Takes every record without writing it, so that the texts of every failure are still built.
std::ostream discard(nullptr);

void removeProduct() { std::filesystem::remove(productPath); }

[[noreturn]] void finding(const std::string& what) {
  std::fprintf(stderr, "pelvane-fuzz-reader: %s\n", what.c_str());
  removeProduct();
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  // One file per process: parallel jobs of the engine never share one.
  productPath = (std::filesystem::temp_directory_path() / ("pelvane-fuzz-reader-" + std::to_string(getpid()))).string();
  std::atexit(removeProduct);
  Generic::Logger& logger = Generic::globalLogger;
  logger.setStream(&discard);
  logger.minSeverity = 0;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    std::ofstream out(productPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) finding("cannot write " + productPath);
  }
  const std::string what = PelvaneTest::findingOfCappedRun(size, [] { PelvaneTest::readToLastState(productPath); });
  if (!what.empty()) finding(what);
  return 0;
}
