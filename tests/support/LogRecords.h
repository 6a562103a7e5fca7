/*
 * Extracts the records of a log text with one regular expression, keeping their fields as strings
 * so that whole lists can be compared and printed by the test macros. Host, pid and date are
 * matched but not kept, so records of different runs can compare equal.
 */
#pragma once

#include <ostream>
#include <regex>
#include <string>
#include <vector>

namespace PelvaneTest {

// One record of a log file, its fields as written.
struct LogRecord {
  std::string subsystem;
  std::string errnum;
  std::string severity;
  std::string description;
  std::string action;
};

inline bool operator==(const LogRecord& a, const LogRecord& b) {
  return a.subsystem == b.subsystem && a.errnum == b.errnum && a.severity == b.severity &&
         a.description == b.description && a.action == b.action;
}

// For failure messages of EXPECT_EQ.
inline std::ostream& operator<<(std::ostream& out, const LogRecord& r) {
  return out << "{" << r.subsystem << " | " << r.errnum << " | " << r.severity << " | " << r.description << " | "
             << r.action << "}";
}

// The records of a log text, in order.
inline std::vector<LogRecord> logRecords(const std::string& log) {
  // Text that does not fit the whole pattern is skipped, so a malformed record shortens the list
  // instead of raising an error. Description and action may span several lines.
  static const std::regex record(
      "<log host=\"[^\"]*\" pid=\"[^\"]*\" system=\"LEVEL_1B_TO_2\" subsystem=\"([^\"]*)\" errnum=\"([^\"]*)\">\\n"
      "  <severity>(\\w+)</severity>\\n  <date>[^<]*</date>\\n  <description>([\\s\\S]*?)</description>\\n"
      "  <action>([\\s\\S]*?)</action>\\n</log>");
  std::vector<LogRecord> result;
  for (std::sregex_iterator it(log.begin(), log.end(), record), end; it != end; ++it) {
    result.push_back(LogRecord{(*it)[1].str(), (*it)[2].str(), (*it)[3].str(), (*it)[4].str(), (*it)[5].str()});
  }
  return result;
}

}  // namespace PelvaneTest
