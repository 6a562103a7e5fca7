#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "classes/Generic/GenericException.h"
#include "classes/Level1b/Calibration/SunReferenceSpectrum.h"
#include "support/ExpectThrown.h"
#include "support/LogRecords.h"
#include "support/StreamCapture.h"
#include "support/TestFiles.h"
#include "tools/Pelvane/OmyrLevel1cProduct.h"
#include "tools/Pelvane/ToolConfig.h"

namespace {

using PelvaneTest::StreamCapture;

const std::string UNIT = "Tools.Pelvane.OmyrLevel1cProduct";
const std::string ERRNUM = "$Revision: 8253 $_src/tools/Pelvane/OmyrLevel1cProduct_";

// ---------------------------------------------------------------------------------------------------------
// The sun-spectrum dump

TEST(SunSpectrumAscii, LinesHoldIndexAndValue) {
  ToolConfig config;
  MyLevel1bProduct product(&config, "");
  product.sunReferenceSpectra.resize(1);
  Generic::ChannelVector<double>& values = product.sunReferenceSpectra[0].meanSunSpectrum;
  values[0][0] = 0.5;
  values[0][1] = 12345678;
  values[1][0] = 1234.567;
  values[7][1023] = -0.0001;
  const std::string name = PelvaneTest::tempPath("smr.txt");
  PelvaneTest::writeFile(name, "old content that is longer than the dump ...");
  const StreamCapture out(std::cout);
  EXPECT_TRUE(product.writeSunSpectrumAscii(0, name));
  EXPECT_EQ("", out.str());

  // Default notation, 6 significant digits, right-aligned in 8 characters after one blank.
  const std::string text = PelvaneTest::readFile(name);
  std::string expected;
  for (int i = 0; i < 8192; ++i) {
    switch (i) {
      case 0:
        expected += "0      0.5\n";
        break;
      case 1:
        expected += "1 1.23457e+07\n";
        break;
      case 1024:
        expected += "1024  1234.57\n";
        break;
      case 8191:
        expected += "8191  -0.0001\n";
        break;
      default:
        expected += std::to_string(i) + "        0\n";
    }
  }
  EXPECT_EQ(expected, text);
}

TEST(SunSpectrumAscii, IndexOutsideTheSpectraWritesNothing) {
  ToolConfig config;
  MyLevel1bProduct product(&config, "");
  product.sunReferenceSpectra.resize(1);
  const std::string name = PelvaneTest::tempPath("smr.txt");
  const StreamCapture out(std::cout);
  EXPECT_FALSE(product.writeSunSpectrumAscii(1, name));
  EXPECT_EQ("", out.str());
  EXPECT_FALSE(PelvaneTest::fileExists(name));

  // A spectrum of seven channels fails before the file is made.
  product.sunReferenceSpectra[0].meanSunSpectrum.resize(7);
  PelvaneTest::expectAssertion(
      "src/classes/Generic/Container/ChannelVector_143: failed assertion `_idx < this->size()'",
      [&] { product.writeSunSpectrumAscii(0, name); });
  EXPECT_FALSE(PelvaneTest::fileExists(name));
}

TEST(SunSpectrumAscii, UnwritableFileIsReportedAndLogged) {
  struct Case {
    const char* name;
    std::string path;
    std::string description;
    const char* line;
    const char* action;
  };
  const std::string missing = PelvaneTest::tempPath("missing/smr.txt");
  const Case cases[] = {
      {"missing directory", missing, "Cannot open file for writing " + missing, "2466",
       "Check the file name and the permissions of its directory."},
      {"full file system", "/dev/full", "Failed writing file /dev/full", "2474",
       "Check the free space of the file system."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.path == "/dev/full" && !PelvaneTest::fileExists(c.path)) continue;
    ToolConfig config;
    MyLevel1bProduct product(&config, "");
    product.sunReferenceSpectra.resize(1);
    PelvaneTest::LogCapture log;
    const StreamCapture out(std::cout);
    EXPECT_FALSE(product.writeSunSpectrumAscii(0, c.path));
    EXPECT_EQ("ERROR: " + c.description + "\n", out.str());
    const std::vector<PelvaneTest::LogRecord> expected = {{UNIT, ERRNUM + c.line, "ERROR", c.description, c.action}};
    EXPECT_EQ(expected, PelvaneTest::logRecords(log.text()));
  }
}

}  // namespace
