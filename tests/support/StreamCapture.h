#pragma once

#include <ostream>
#include <sstream>
#include <string>

namespace PelvaneTest {

// What the code under it writes to a standard stream (std::cout, std::cerr); the stream is given back when
// the capture ends.
class StreamCapture {
 public:
  explicit StreamCapture(std::ostream& stream) : captured(stream), saved(stream.rdbuf(text.rdbuf())) {}
  ~StreamCapture() { captured.rdbuf(saved); }
  StreamCapture(const StreamCapture&) = delete;
  StreamCapture& operator=(const StreamCapture&) = delete;

  std::string str() const { return text.str(); }

 private:
  std::ostream& captured;
  std::ostringstream text;
  std::streambuf* saved;
};

}  // namespace PelvaneTest
