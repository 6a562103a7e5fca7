#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <sstream>
#include <string>

namespace PelvaneTest {

// Value of line n ("index value") of the sun-spectrum dump; the line must carry index n.
inline double sunDumpValue(const std::string& text, std::size_t n) {
  std::size_t at = 0;
  for (std::size_t i = 0; i < n && at != std::string::npos; ++i) at = text.find('\n', at) + 1;
  std::istringstream line(text.substr(at, text.find('\n', at) - at));
  std::size_t index = 0;
  double value = 0.0;
  line >> index >> value;
  EXPECT_EQ(n, index);
  return value;
}

}  // namespace PelvaneTest
