#pragma once

#include <cstddef>
#include <cstdint>
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

#include "classes/Generic/DateTime/DateTime.h"

// An m-factor file whose name reads as one valid over the whole sensing interval of the input.
struct MfactorCandidate {
  Generic::DateTime creation;
  Generic::DateTime validityStart;
  Generic::DateTime validityEnd;
  std::size_t position;  // in the candidate list
  // The three times as MJD2000 days, converted once when the candidate is recorded.
  double creationDays;
  double validityStartDays;
  double validityEndDays;
};

// True when a is preferred to b: the validity that begins latest, then the newest file, then the validity
// that ends soonest.
struct MfactorCandidateLess {
  bool operator()(const MfactorCandidate& a, const MfactorCandidate& b) const;
};

// -mfactordir: appends directory + "/" + name for every entry of the directory whose name begins with
// "OMY_MF1_AX" and that is a regular file (or a link to one) this process can open for reading, in listing
// order. Warns on out and leaves files alone when it already holds names; warns when it stays empty (also
// when the directory cannot be read).
void gatherMfactorFiles(const std::string& directory, std::vector<std::string>& files, std::ostream& out);

// The 15-character stamp at position of an m-factor file name ("YYYYMMDD_HHMMSS", the separator not
// read). False when it does not read as six numbers; the date and time setters raise for numbers that
// make no date or time (month 13).
bool parseFileNameTime(std::uint16_t position, const std::string& name, Generic::DateTime& time);

// MJD2000 days of a time, false when it has none (31-FEB); unlike DateTime::getMjd it writes no log record.
bool toMjdDays(const Generic::DateTime& time, double& days);

// The position in candidates of the best m-factor file for the level-1b product at inputPath, whose
// sensing interval is read from its main product header. Raises Generic::GenericException when the
// product cannot be opened, its sensing times cannot be read or no candidate fits. Warnings go to out, by
// default standard output.
std::size_t selectMfactorFile(const std::string& inputPath, const std::vector<std::string>& candidates,
                              std::ostream& out = std::cout);
// The same for a sensing interval already known, in MJD2000 days. A candidate whose stamps make no date or
// time is skipped with a warning on out and in the log.
std::size_t selectMfactorFile(double sensingStartDays, double sensingStopDays,
                              const std::vector<std::string>& candidates, std::ostream& out);
