/*
 * Builds the texts that identify errors and failed assertions, copies and reverses bytes for the
 * big-endian codec, and reads short text fields. Both error number forms and the assertion text
 * end in one string builder each, and a failed check leaves through a thrown AssertException. The
 * two trimming comparisons share one routine that finds the bounds of the text without changing
 * it. No function keeps state between calls.
 */
#include "utilities/General/Util.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "classes/Generic/GenericException.h"

std::string toString(int value) {
  // The longest result, "-2147483648", takes 12 bytes with its terminating zero.
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  return text;
}

namespace Generic {

std::string errorNumber(const char* revisionText, const char* sourcePath, int line) {
  std::string text(revisionText);
  text += sourcePath;
  text += '_';
  text += toString(line);
  return text;
}

std::string errorNumber(const UnitName& unit, int line) { return errorNumber(unit.revision, unit.sourcePath, line); }

std::string assertionText(const char* sourcePath, int line, const char* expression) {
  std::string text(sourcePath);
  text += '_';
  text += toString(line);
  text += ": failed assertion `";
  text += expression;
  text += '\'';
  return text;
}

void raiseAssertion(const char* sourcePath, int line, const char* expression) {
  throw AssertException(assertionText(sourcePath, line, expression));
}

void raiseAssertion(const char* sourcePath, const AssertSite& site) {
  raiseAssertion(sourcePath, site.line, site.expression);
}

void* swapCopy(void* dest, const void* src, std::uint16_t length) {
  unsigned char* d = static_cast<unsigned char*>(dest);
  const unsigned char* s = static_cast<const unsigned char*>(src);
  if (!swapBytes) {
    std::memmove(d, s, length);
  } else if (d == s) {
    // Swaps from both ends inwards: length 4 swaps bytes 0 and 3, then 1 and 2, and stops at i = j
    // = 2. An odd length leaves the middle byte in place, and lengths 0 and 1 swap nothing.
    for (std::uint16_t i = 0, j = length; i + 1 < j; ++i, --j) {
      unsigned char t = d[i];
      d[i] = d[j - 1];
      d[j - 1] = t;
    }
  } else {
    // dest and src must not partly overlap here, since a byte could be overwritten before it is
    // read; the memmove branch has no such limit.
    for (std::uint16_t i = 0; i < length; ++i) d[i] = s[length - 1 - i];
  }
  return dest;
}

namespace {
// The text lies in [first, last). Blank or empty text gives first == last, so callers see zero
// characters.
void trimBounds(const char* text, std::size_t& first, std::size_t& last) {
  std::size_t length = std::strlen(text);
  first = 0;
  while (first < length && std::isspace(static_cast<unsigned char>(text[first]))) ++first;
  last = length;
  while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1]))) --last;
}
}  // namespace

bool trimAndCompare(char* text, const char* expected, bool toUpper) {
  std::size_t first = 0;
  std::size_t last = 0;
  trimBounds(text, first, last);
  std::string work(text + first, text + last);
  if (toUpper) {
    for (char& c : work) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  // A mismatch returns before anything is written, so the caller's text keeps its white space and
  // case for a further comparison.
  if (work != expected) return false;
  // The trimmed text is never longer than the caller's, so it fits the caller's buffer.
  std::memcpy(text, work.c_str(), work.size() + 1);
  return true;
}

// With toUpper, " ab " matches "ABC", while "ABCD" fails at position 3. Blank text matches every
// reference, as the loop never runs.
bool trimAndComparePrefix(const char* text, const char* reference, bool toUpper) {
  std::size_t first = 0;
  std::size_t last = 0;
  trimBounds(text, first, last);
  std::size_t referenceLength = std::strlen(reference);
  for (std::size_t i = first; i < last; ++i) {
    std::size_t position = i - first;
    if (position >= referenceLength) return false;
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (toUpper) c = static_cast<unsigned char>(std::toupper(c));
    if (static_cast<char>(c) != reference[position]) return false;
  }
  return true;
}

double readDecimal(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  const std::size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
  if (i < text.size() && text[i] == '.') ++i;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
  // Only the checked prefix reaches strtod, which would also take exponents, "inf" and hexadecimal.
  const std::string number = text.substr(start, i - start);
  // "1.5e3" arrives here as "1.5"; an empty prefix or a lone sign converts to 0.
  return std::strtod(number.c_str(), nullptr);
}

namespace CodecDetail {
PELVANE_PIXEL_LOOP
void storeFloats(unsigned char* __restrict dest, const float* __restrict values, std::size_t count) {
  // The true argument selects the loop itself; the default would call storeFloats again without
  // end.
  storeRun(dest, values, count, true);
}
}  // namespace CodecDetail
}  // namespace Generic
