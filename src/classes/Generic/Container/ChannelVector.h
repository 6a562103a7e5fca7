#pragma once

#include <cstdint>
#include <type_traits>
#include <vector>

#include "utilities/General/Util.h"

namespace Generic {

// Detector geometry: eight channels of 1024 pixels.
constexpr std::uint16_t NR_OF_CHANNELS = 8;
constexpr std::uint16_t DETECTOR_PIXELS = 1024;

namespace ChannelVectorDetail {
constexpr const char* SOURCE_PATH = "src/classes/Generic/Container/ChannelVector";
constexpr int LINE_CHANNEL = 128;        // non-const channel access
constexpr int LINE_CHANNEL_CONST = 143;  // const channel access
constexpr int LINE_PIXEL = 179;          // element access by channel and pixel
constexpr const char* EXPR_CHANNEL = "_idx < this->size()";
constexpr const char* EXPR_PIXEL = "_pixIdx < getNoOfPixels(_chIdx)";
}  // namespace ChannelVectorDetail

// One list of pixel values per channel. Derived from the vector of vectors on purpose: its users size,
// index and iterate the channels through the base. Indices are 16-bit, so an index is taken modulo
// 65536 before it is checked.
template <typename T>
class ChannelVector : public std::vector<std::vector<T>> {
 public:
  typedef std::vector<std::vector<T>> Base;

  // noOfChannels channels of DETECTOR_PIXELS zeros.
  explicit ChannelVector(std::uint16_t noOfChannels) : Base(noOfChannels, std::vector<T>(DETECTOR_PIXELS, T())) {}

  std::vector<T>& operator[](std::uint16_t _idx) {
    if (_idx >= this->size()) {
      raiseAssertion(ChannelVectorDetail::SOURCE_PATH, ChannelVectorDetail::LINE_CHANNEL,
                     ChannelVectorDetail::EXPR_CHANNEL);
    }
    return Base::operator[](_idx);
  }

  const std::vector<T>& operator[](std::uint16_t _idx) const {
    if (_idx >= this->size()) {
      raiseAssertion(ChannelVectorDetail::SOURCE_PATH, ChannelVectorDetail::LINE_CHANNEL_CONST,
                     ChannelVectorDetail::EXPR_CHANNEL);
    }
    return Base::operator[](_idx);
  }

  std::uint16_t getNoOfChannels() const { return static_cast<std::uint16_t>(this->size()); }

  std::uint16_t getNoOfPixels(std::uint16_t _chIdx) const { return static_cast<std::uint16_t>((*this)[_chIdx].size()); }

  // Length of channel 0.
  std::uint16_t getNoOfPixels() const { return getNoOfPixels(0); }

  T operator()(std::uint16_t _chIdx, std::uint16_t _pixIdx) const {
    const std::vector<T>& channel = (*this)[_chIdx];
    if (_pixIdx >= channel.size()) {
      raiseAssertion(ChannelVectorDetail::SOURCE_PATH, ChannelVectorDetail::LINE_PIXEL,
                     ChannelVectorDetail::EXPR_PIXEL);
    }
    return channel[_pixIdx];
  }

  // Reads noOfChannels channel arrays of DETECTOR_PIXELS big-endian values, channel-major, into channels
  // 0 to noOfChannels - 1. Channels read before a failure stay read.
  ChannelVector& read(const ByteBuffer* buffer, std::uint32_t& offset, std::uint16_t noOfChannels) {
    static_assert(std::is_same<T, float>::value || std::is_same<T, unsigned char>::value,
                  "channel arrays are read as float or as bytes");
    for (std::uint16_t c = 0; c < noOfChannels; ++c) readValues(buffer, offset, DETECTOR_PIXELS, (*this)[c]);
    return *this;
  }

  // Writes channels 0 to noOfChannels - 1, each at its actual length, every value as a big-endian float;
  // NaN, infinities and values beyond the float range are written as 0.0. A missing channel raises
  // std::out_of_range from the checked access, after the channels before it.
  void write(ByteBuffer* buffer, std::uint32_t& offset, std::uint16_t noOfChannels) const {
    static_assert(std::is_same<T, double>::value, "channel arrays are written from double values");
    for (std::uint16_t c = 0; c < noOfChannels; ++c) {
      for (const T value : this->at(c)) {
        writeValue(buffer, offset, floatOrZero(value));
      }
    }
  }

  // Takes the shape and the values of a float channel vector.
  template <typename U, typename = std::enable_if_t<std::is_same<T, double>::value && std::is_same<U, float>::value>>
  ChannelVector& operator=(const ChannelVector<U>& other) {
    const std::uint16_t noOfChannels = other.getNoOfChannels();
    this->resize(noOfChannels);
    for (std::uint16_t c = 0; c < noOfChannels; ++c) {
      const std::vector<U>& source = other[c];
      std::vector<T>& target = (*this)[c];
      target.resize(static_cast<std::uint16_t>(source.size()));
      for (std::size_t p = 0; p < target.size(); ++p) target[p] = static_cast<T>(source[p]);
    }
    return *this;
  }
};

}  // namespace Generic
