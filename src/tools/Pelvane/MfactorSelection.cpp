#include "tools/Pelvane/MfactorSelection.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include "classes/Generic/GenericException.h"
#include "classes/Generic/Log/Logger.h"
#include "utilities/General/TimeConversion.h"
#include "utilities/General/Util.h"

using Generic::DateTime;
using Generic::ErrorSite;
using Generic::GenericException;

namespace {
const char* const LOGGER_NAME = "Tools.Pelvane";
const char* const REVISION = "$Revision: 8248 $_";
const char* const SOURCE_PATH = "src/tools/Pelvane/Pelvane";

// The descriptions of the conversion failures go on with the two texts, each in quotation marks.
const ErrorSite INPUT_NOT_OPENED{0, 1312, Generic::SEVERITY_ERROR, "Program failed to open Level 1b file", ""};
const ErrorSite DATE_NOT_CONVERTED{0, 1334, Generic::SEVERITY_ERROR, "Failed to convert date: \"", ""};
const ErrorSite DATE_UNKNOWN_FAILURE{0, 1341, Generic::SEVERITY_ERROR, "Unknown exception caught while converting: \"",
                                     ""};
const ErrorSite NO_CANDIDATE{0, 1383, Generic::SEVERITY_ERROR, "No appropriate m-factor file found.", ""};
// Our own: such a name is skipped like any other malformed one instead of failing the whole choice. The
// file name follows the description.
const ErrorSite IMPOSSIBLE_STAMP{
    1360, 0, Generic::SEVERITY_WARNING,
    "Skipping m-factor file, its name holds an impossible date or time: ", "Check the name of the m-factor file."};

const char* const NOT_EMPTY_WARNING = "WARNING: The m-factor filenames array is not empty. Not using -mfactordir.";
const char* const NOT_EMPTY_HINT = "HINT: you should use either -mfactorfile or -mfactordir option, but not both.";
const char* const NONE_FOUND_WARNING = "WARNING: No m-factor files found.";
const char* const NONE_FOUND_HINT = "HINT: Files must begin with OMY_MF1_AX.";
const char* const WARNING_PREFIX = "WARNING: ";

const char* const FILE_TYPE = "OMY_MF1_AX";
constexpr std::size_t FILE_TYPE_LENGTH = 10;

// M-factor file name: 61 characters, three 15-character stamps.
constexpr std::size_t NAME_LENGTH = 61;
constexpr std::uint16_t CREATION_STAMP = 14;
constexpr std::uint16_t VALIDITY_START_STAMP = 30;
constexpr std::uint16_t VALIDITY_END_STAMP = 46;
constexpr std::size_t STAMP_LENGTH = 15;
// Field offsets within a stamp ("YYYYMMDD_HHMMSS").
constexpr std::size_t STAMP_YEAR = 0;
constexpr std::size_t STAMP_MONTH = 4;
constexpr std::size_t STAMP_DAY = 6;
constexpr std::size_t STAMP_HOUR = 9;
constexpr std::size_t STAMP_MINUTE = 11;
constexpr std::size_t STAMP_SECOND = 13;

// Level-1b main product header: SENSING_START and SENSING_STOP values, UTC texts with microseconds.
constexpr std::streamoff SENSING_START_OFFSET = 351;
constexpr std::streamoff SENSING_STOP_OFFSET = 394;
constexpr std::size_t SENSING_TEXT_LENGTH = 27;

std::string errNum(int line) { return Generic::errorNumber(REVISION, SOURCE_PATH, line); }

[[noreturn]] void raiseSite(const ErrorSite& site, const std::string& description) {
  throw GenericException(LOGGER_NAME, errNum(site.raiseLine), site.severity, description, site.action);
}

// The text at offset, or "" when the file cannot be positioned there or ends before its last character.
std::string readText(std::ifstream& in, std::streamoff offset) {
  in.clear();
  if (!in.seekg(offset)) return std::string();
  std::string text(SENSING_TEXT_LENGTH, ' ');
  if (!in.read(&text[0], static_cast<std::streamsize>(text.size()))) return std::string();
  return text;
}

std::string baseName(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A directory or a file that cannot be read is no candidate: ranked by its name alone, it could outrank a
// good file and fail the run. A link counts as what it points to.
bool isReadableFile(const std::string& path) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  close(fd);
  return true;
}

bool streamUsable(const std::istream& in) { return !in.eof() && !in.fail(); }

enum class CandidateCheck { MALFORMED, IMPOSSIBLE, NOT_COVERING, FITS };

// Reads the candidate's stamps and tells whether its validity covers the sensing interval.
CandidateCheck checkCandidate(const std::string& path, double startDays, double stopDays, MfactorCandidate& candidate) {
  const std::string name = baseName(path);
  if (name.size() != NAME_LENGTH) return CandidateCheck::MALFORMED;
  try {
    if (!parseFileNameTime(CREATION_STAMP, name, candidate.creation) ||
        !parseFileNameTime(VALIDITY_START_STAMP, name, candidate.validityStart) ||
        !parseFileNameTime(VALIDITY_END_STAMP, name, candidate.validityEnd)) {
      return CandidateCheck::MALFORMED;
    }
  } catch (const GenericException&) {
    return CandidateCheck::IMPOSSIBLE;
  }
  // The setters have checked every field; second 60 converts as the first second of the next minute. Kept
  // as a guard should the setters and the MJD2000 conversion ever disagree.
  if (!toMjdDays(candidate.creation, candidate.creationDays) ||
      !toMjdDays(candidate.validityStart, candidate.validityStartDays) ||
      !toMjdDays(candidate.validityEnd, candidate.validityEndDays)) {
    return CandidateCheck::IMPOSSIBLE;
  }
  const bool covers = candidate.validityStartDays <= startDays && candidate.validityEndDays >= stopDays;
  return covers ? CandidateCheck::FITS : CandidateCheck::NOT_COVERING;
}
}  // namespace

bool MfactorCandidateLess::operator()(const MfactorCandidate& a, const MfactorCandidate& b) const {
  if (a.validityStartDays != b.validityStartDays) return a.validityStartDays > b.validityStartDays;
  if (a.creationDays != b.creationDays) return a.creationDays > b.creationDays;
  return a.validityEndDays < b.validityEndDays;
}

void gatherMfactorFiles(const std::string& directory, std::vector<std::string>& files, std::ostream& out) {
  if (!files.empty()) {
    out << NOT_EMPTY_WARNING << '\n' << NOT_EMPTY_HINT << '\n';
    return;
  }
  if (DIR* dir = opendir(directory.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      if (std::strncmp(entry->d_name, FILE_TYPE, FILE_TYPE_LENGTH) != 0) continue;
      const std::string path = directory + "/" + entry->d_name;
      if (isReadableFile(path)) files.push_back(path);
    }
    closedir(dir);
  }
  if (files.empty()) out << NONE_FOUND_WARNING << '\n' << NONE_FOUND_HINT << '\n';
}

bool parseFileNameTime(std::uint16_t position, const std::string& name, DateTime& time) {
  if (name.size() < static_cast<std::size_t>(position) + STAMP_LENGTH) return false;
  const std::string stamp = name.substr(position, STAMP_LENGTH);
  struct Field {
    std::size_t offset;
    std::size_t length;
  };
  const Field fields[] = {{STAMP_YEAR, 4}, {STAMP_MONTH, 2},  {STAMP_DAY, 2},
                          {STAMP_HOUR, 2}, {STAMP_MINUTE, 2}, {STAMP_SECOND, 2}};
  std::string text;
  for (const Field& field : fields) {
    text += stamp.substr(field.offset, field.length);
    text += ' ';
  }
  std::istringstream in(text);
  std::uint16_t year = 0;
  std::uint16_t month = 0;
  std::uint16_t day = 0;
  std::uint16_t hour = 0;
  std::uint16_t minute = 0;
  double second = 0.0;
  if (!streamUsable(in)) return false;
  for (std::uint16_t* field : {&year, &month, &day, &hour, &minute}) {
    in >> *field;
    if (!streamUsable(in)) return false;
  }
  in >> second;
  if (!streamUsable(in)) return false;
  time.setDate(day, month, year);
  time.setTime(hour, minute, second);
  return true;
}

bool toMjdDays(const DateTime& time, double& days) {
  const std::string utc = time.getUtcDateString() + " " + time.getTimeString();
  MjdTime parts{};
  return TimeConversion::utcToMjd(utc.c_str(), parts, days) == TimeConversion::STATUS_OK;
}

std::size_t selectMfactorFile(const std::string& inputPath, const std::vector<std::string>& candidates,
                              std::ostream& out) {
  std::ifstream in(inputPath);
  if (!in.is_open()) raiseSite(INPUT_NOT_OPENED, INPUT_NOT_OPENED.description);
  const std::string startText = readText(in, SENSING_START_OFFSET);
  const std::string stopText = readText(in, SENSING_STOP_OFFSET);
  in.close();

  DateTime start;
  DateTime stop;
  double startDays = 0.0;
  double stopDays = 0.0;
  const std::string texts = startText + "\" or \"" + stopText + "\"";
  try {
    start.setFromString(startText);
    stop.setFromString(stopText);
  } catch (const GenericException& e) {
    Generic::globalLogger.logException(e);
    raiseSite(DATE_NOT_CONVERTED, DATE_NOT_CONVERTED.description + texts);
  } catch (...) {
    raiseSite(DATE_UNKNOWN_FAILURE, DATE_UNKNOWN_FAILURE.description + texts);
  }
  // A text of the right form can still name no day (31-FEB); refused here rather than while ranking.
  if (!toMjdDays(start, startDays) || !toMjdDays(stop, stopDays)) {
    raiseSite(DATE_NOT_CONVERTED, DATE_NOT_CONVERTED.description + texts);
  }
  return selectMfactorFile(startDays, stopDays, candidates, out);
}

std::size_t selectMfactorFile(double sensingStartDays, double sensingStopDays,
                              const std::vector<std::string>& candidates, std::ostream& out) {
  std::vector<MfactorCandidate> records;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    MfactorCandidate candidate{};
    candidate.position = i;
    const CandidateCheck check = checkCandidate(candidates[i], sensingStartDays, sensingStopDays, candidate);
    if (check == CandidateCheck::FITS) {
      records.push_back(candidate);
    } else if (check == CandidateCheck::IMPOSSIBLE) {
      const std::string description = IMPOSSIBLE_STAMP.description + candidates[i];
      out << WARNING_PREFIX << description << '\n';
      Generic::globalLogger.log(LOGGER_NAME, errNum(IMPOSSIBLE_STAMP.logLine), IMPOSSIBLE_STAMP.severity, description,
                                  IMPOSSIBLE_STAMP.action);
    }
  }
  if (records.empty()) raiseSite(NO_CANDIDATE, NO_CANDIDATE.description);
  // Stable: candidates equal in all three times keep their listing order.
  std::stable_sort(records.begin(), records.end(), MfactorCandidateLess());
  return records.front().position;
}
