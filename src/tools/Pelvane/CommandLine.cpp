/*
 * Turns the argument words into settings in a ToolConfig and tells the caller whether to run, to
 * enter batch mode or to exit with a status. parseCommandLine takes one option at a time from
 * getopt and passes its argument to a reader, which writes straight into the config and prints its
 * own refusal. A refusal ends the scan at once and leaves the settings made so far in place. Plain
 * words are collected on the way, and complete judges them last, with the checks and defaults that
 * depend on the whole command line. The scan lives in getopt's global variables, so two scans must
 * not overlap.
 */
#include "tools/Pelvane/CommandLine.h"

#include <getopt.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <vector>

#include "tools/Pelvane/MfactorSelection.h"
#include "tools/Pelvane/ToolConfig.h"
#include "tools/Pelvane/Usage.h"

namespace {
// What getopt hands back for a recognised option. The ids without a short form start at 256, above
// any character code, so they cannot collide with 'b', with NON_OPTION or with the '?' that
// reports a failure. The short and the long batch options share 'b' and so need one case.
enum OptionId {
  OPT_BATCH = 'b',
  OPT_CAL = 256,
  OPT_ALLCAL,
  OPT_TYPE,
  OPT_CAT,
  OPT_DS,
  OPT_CLUS,
  OPT_NADIRCLUS,
  OPT_LIMBCLUS,
  OPT_OCCCLUS,
  OPT_MONCLUS,
  OPT_NOCLUS,
  OPT_STATE,
  OPT_LIST,
  OPT_STARTTIME,
  OPT_STOPTIME,
  OPT_TOPLEFT,
  OPT_BOTTOMRIGHT,
  OPT_FRACPOL,
  OPT_PMD,
  OPT_DARKFLAG,
  OPT_ASCII,
  OPT_ASCII_SMR,
  OPT_MFACTORDIR,
  OPT_MFACTORFILE,
  OPT_OUT,
  OPT_CLEARLOG,
  OPT_COMPAT,
  OPT_HELP
};

// Two spellings of an option share an id, so the switch sees no difference between them. An exact
// name wins over a longer one that begins with it, which keeps -cal usable beside -calibration,
// while -ca fits several names and is refused. getopt finds the end of the table by the all-zero
// entry.
const option OPTIONS[] = {
    {"cal", required_argument, nullptr, OPT_CAL},
    {"calibration", required_argument, nullptr, OPT_CAL},
    {"allcal", no_argument, nullptr, OPT_ALLCAL},
    {"allcalibrations", no_argument, nullptr, OPT_ALLCAL},
    {"type", required_argument, nullptr, OPT_TYPE},
    {"cat", required_argument, nullptr, OPT_CAT},
    {"category", required_argument, nullptr, OPT_CAT},
    {"ds", required_argument, nullptr, OPT_DS},
    {"dataset", required_argument, nullptr, OPT_DS},
    {"clus", required_argument, nullptr, OPT_CLUS},
    {"cluster", required_argument, nullptr, OPT_CLUS},
    {"nadirclus", required_argument, nullptr, OPT_NADIRCLUS},
    {"nadircluster", required_argument, nullptr, OPT_NADIRCLUS},
    {"limbclus", required_argument, nullptr, OPT_LIMBCLUS},
    {"limbcluster", required_argument, nullptr, OPT_LIMBCLUS},
    {"occclus", required_argument, nullptr, OPT_OCCCLUS},
    {"occcluster", required_argument, nullptr, OPT_OCCCLUS},
    {"monclus", required_argument, nullptr, OPT_MONCLUS},
    {"moncluster", required_argument, nullptr, OPT_MONCLUS},
    {"noclus", no_argument, nullptr, OPT_NOCLUS},
    {"nocluster", no_argument, nullptr, OPT_NOCLUS},
    {"state", required_argument, nullptr, OPT_STATE},
    {"list", no_argument, nullptr, OPT_LIST},
    {"starttime", required_argument, nullptr, OPT_STARTTIME},
    {"stoptime", required_argument, nullptr, OPT_STOPTIME},
    {"topleft", required_argument, nullptr, OPT_TOPLEFT},
    {"bottomright", required_argument, nullptr, OPT_BOTTOMRIGHT},
    {"fracpol", no_argument, nullptr, OPT_FRACPOL},
    {"pmd", no_argument, nullptr, OPT_PMD},
    {"darkflag", required_argument, nullptr, OPT_DARKFLAG},
    {"ascii", required_argument, nullptr, OPT_ASCII},
    {"asciifile", required_argument, nullptr, OPT_ASCII},
    {"ascii-smr", required_argument, nullptr, OPT_ASCII_SMR},
    {"mfactordir", required_argument, nullptr, OPT_MFACTORDIR},
    {"mfactorfile", required_argument, nullptr, OPT_MFACTORFILE},
    {"batch", required_argument, nullptr, OPT_BATCH},
    {"batchfile", required_argument, nullptr, OPT_BATCH},
    {"out", required_argument, nullptr, OPT_OUT},
    {"clearlog", no_argument, nullptr, OPT_CLEARLOG},
    {"compat", required_argument, nullptr, OPT_COMPAT},
    {"help", optional_argument, nullptr, OPT_HELP},
    {nullptr, 0, nullptr, 0},
};
static_assert(sizeof OPTIONS / sizeof OPTIONS[0] == 42, "41 option names and the end mark");

// "b:" is the short batch option. The leading '-' hands back every word that is no option, in place (as
// NON_OPTION), so that they can stand anywhere even when POSIXLY_CORRECT would stop the scan at the first.
const char* const SHORT_OPTIONS = "-b:";
// The id getopt returns for a plain word when the short option string begins with '-'; the word
// itself then arrives in optarg.
constexpr int NON_OPTION = 1;

// Calibration ids count from 0 and are used as indices directly. Categories, clusters, states and
// compat ids count from 1, so their number n lands at index n - 1.
constexpr int MAX_CALIBRATION_ID = ToolConfig::CAL_COUNT - 1;
constexpr int MAX_CATEGORY = 49;  // category 50 exists, but the option has never accepted it
constexpr int MAX_CLUSTER = 64;
constexpr int MAX_COMPAT_ID = 6;

// Each refusal line is followed by the argument as the user wrote it.
const char* const CAL_UNPARSED = "ERROR: Some -cal options cannot be parsed: ";
const char* const CAT_UNPARSED = "ERROR: Some -cat options cannot be parsed: ";
const char* const CLUS_UNPARSED = "ERROR: Some -clus options cannot be parsed: ";
const char* const DS_UNPARSED = "ERROR: Some -ds options cannot be parsed: ";
const char* const STATE_UNPARSED = "ERROR: Some -state arguments cannot be parsed: ";
const char* const COMPAT_UNPARSED = "ERROR: Some -compat arguments cannot be parsed: ";
const char* const STATE_NOT_POSITIVE = "ERROR: -state arguments must be positive: ";
const char* const COMPAT_NOT_POSITIVE = "ERROR: -compat arguments must be positive: ";
const char* const COMPAT_UNKNOWN = "ERROR: unknown -compat id: ";
const char* const STARTTIME_INVALID =
    "ERROR: -starttime needs an existing UTC time of the form \"DD-MMM-YYYY HH:MM:SS[.SSSSSS]\": ";
const char* const STOPTIME_INVALID =
    "ERROR: -stoptime needs an existing UTC time of the form \"DD-MMM-YYYY HH:MM:SS[.SSSSSS]\": ";
const char* const TOPLEFT_INVALID =
    "ERROR: -topleft needs a latitude from -90 to 90 and a longitude from -180 to 360: ";
const char* const BOTTOMRIGHT_INVALID =
    "ERROR: -bottomright needs a latitude from -90 to 90 and a longitude from -180 to 360: ";

const char* const NO_TYPES = "ERROR: No valid measurement types specified!";
const char* const NO_DATA_SETS = "ERROR: No valid level 1b data set specified!";
const char* const STRAYLIGHT_NEEDED = "ERROR: For polarisation and radiance, straylight must also be set.";

const char* const OPTION_FAILED_START = "ERROR: Program could not process option '";
const char* const OPTION_FAILED_END = "',";
const char* const OPTION_FAILED_HINT = "ERROR: please check it's syntax and/or review help (-help).";
const char* const OPTIONS_FAILED = "ERROR: Program could not process one or more options,";
const char* const OPTIONS_FAILED_HINT = "ERROR: please verify the commandline and/or review help (-help).";

const char* const TERMINAL_WORD = "-";
const char* const TERMINAL_DISABLED[] = {"writing to terminal is currently disabled",
                                         "continuing writing to the file ..."};
const char* const UNPARSED_WORD_START = "ERROR: Unparsed command-line option: '";
const char* const UNPARSED_WORD_END = "'";
const char* const UNPARSED_WORD_HINT[] = {
    "ERROR: Please ensure that program arguments with spaces",
    "       are enclosed into quotes (e.g. -cal \"1, 2, 3\")",
    "       or spaces are escaped (e.g. -cal 1,\\ 2,\\ 3)",
};

// -type words, each searched in lower case and then in upper case, with the type it adds.
struct TypeWord {
  const char* lower;
  const char* upper;
  std::int32_t type;
};
// The row order is not the numeric order: "none" stands last but adds type 0, which is why
// readTypes sorts what it has collected.
const TypeWord TYPE_WORDS[] = {
    {"nadir", "NADIR", 1},           {"limb", "LIMB", 2}, {"occultation", "OCCULTATION", 3},
    {"monitoring", "MONITORING", 4}, {"none", "NONE", 0},
};
const std::int32_t ALL_TYPES[] = {0, 1, 2, 3, 4};

const char* const DARKFLAG_LIMB[] = {"true", "limb", "TRUE", "LIMB"};
const char* const DARKFLAG_GADS[] = {"false", "gads", "FALSE", "GADS"};

// The options that select the clusters of one measurement type.
struct TypeClusterOption {
  int id;
  // Names the mask without naming an object; readTypeClusters applies it to the config it is
  // given, so one function serves all four options.
  std::vector<std::uint8_t> ToolConfig::*mask;
  std::size_t countIndex;  // in wClusterCount
  const char* unparsed;
};
const TypeClusterOption TYPE_CLUSTER_OPTIONS[] = {
    {OPT_NADIRCLUS, &ToolConfig::vecNadirClusters, 0, "ERROR: Some -nadirclus options cannot be parsed: "},
    {OPT_LIMBCLUS, &ToolConfig::vecLimbClusters, 1, "ERROR: Some -limbclus options cannot be parsed: "},
    {OPT_OCCCLUS, &ToolConfig::vecOccultationClusters, 2, "ERROR: Some -occclus options cannot be parsed: "},
    {OPT_MONCLUS, &ToolConfig::vecMonitoringClusters, 3, "ERROR: Some -monclus options cannot be parsed: "},
};

// The last field is the batch file name, which stays empty except in a batch result.
CommandLineResult exitWith(int status) { return CommandLineResult{CommandLineResult::EXIT, status, std::string()}; }

// A refusal line is followed by the argument as the user wrote it.
void printRefusal(std::ostream& out, const char* line, const char* argument) { out << line << argument << '\n'; }

// Refuses the argument and ends the command line as a usage error.
CommandLineResult refuse(std::ostream& out, const char* line, const char* argument) {
  printRefusal(out, line, argument);
  return exitWith(EXIT_USAGE);
}

// List arguments accept commas, tabs and carriage returns between their items.
std::string replaceSeparators(const char* argument) {
  // Doubled separators do no harm, because the extraction that follows skips any run of blanks:
  // "1,,2" becomes "1  2" and still gives 1 and 2.
  std::string text(argument);
  std::replace_if(
      text.begin(), text.end(), [](char c) { return c == ',' || c == '\t' || c == '\r'; }, ' ');
  return text;
}

// False once the stream is exhausted or has failed; otherwise extracts one item and reports whether
// that worked. A failed extraction leaves the stream failed, which tells a bad list from a finished one.
template <typename T>
bool readNext(std::istream& in, T& value) {
  // Reading the last item of "1,2" runs into the end of the text and sets the end mark but not the
  // failure mark. Stopping here, before another extraction is tried, keeps the failure mark clear
  // for readList to look at.
  if (!in.good()) return false;
  in >> value;
  return !in.fail();
}

// The items of a list argument up to the first that cannot be read; parsed is false when there was one.
// Handling the items afterwards keeps the order of the messages: the items before a bad one come first.
template <typename T>
struct ListItems {
  // On a bad list this still holds the items before the bad one, and the readers apply or check
  // them before they report the bad one.
  std::vector<T> items;
  bool parsed;
};

// Reads until an item fails or the text ends, and lets the caller decide what a bad list means.
// For numbers, "1,x" gives the item 1 with parsed false, and a number too large for the type
// counts as unreadable too.
template <typename T>
ListItems<T> readList(const char* argument) {
  std::istringstream in(replaceSeparators(argument));
  ListItems<T> list{std::vector<T>(), true};
  T value{};
  while (readNext(in, value)) list.items.push_back(value);
  // Reaching the end is no failure, so "1,2" is parsed. An empty argument and one that ends in a
  // separator are not: after the 2 of "1,2," a blank is left, the stream is still good, and the
  // next extraction finds nothing and fails.
  list.parsed = !in.fail() && !in.bad();
  return list;
}

// Compares whole words and their case, so "True" matches neither darkflag list although "true" and
// "TRUE" do.
bool isOneOf(const char* word, const char* const (&candidates)[4]) {
  return std::find_if(std::begin(candidates), std::end(candidates),
                      [word](const char* c) { return std::string(c) == word; }) != std::end(candidates);
}

void setFlag(ToolConfig& config, ToolConfig::Flag flag) { config.vecFlags[flag] = true; }

void clearMask(std::vector<std::uint8_t>& mask) { std::fill(mask.begin(), mask.end(), ToolConfig::CLUSTER_OFF); }

// Overwrites what earlier options chose, etalon included. A later -cal that lists the etalon id
// switches it on again, because lists only add.
void selectAllCalibrations(ToolConfig& config) {
  std::fill(config.vecCalibrations.begin(), config.vecCalibrations.end(), true);
  // Etalon is part of the version 8 level-1b products already.
  config.vecCalibrations[ToolConfig::CAL_ETALON] = false;
}

// Adds to the calibrations already set and clears none, so several -cal options combine. The words
// "all" and "allcal" count only as the whole argument; inside a list such as "1,all" they are an
// unreadable item and the option is refused.
bool readCalibrations(ToolConfig& config, const char* argument, std::ostream& out) {
  const std::string word(argument);
  if (word == "all" || word == "allcal") {
    selectAllCalibrations(config);
    return true;
  }
  const ListItems<int> list = readList<int>(argument);
  for (int id : list.items) {
    // Ids outside the range are passed over without a message, and the option still succeeds.
    if (id >= 0 && id <= MAX_CALIBRATION_ID) config.vecCalibrations[static_cast<std::size_t>(id)] = true;
  }
  if (!list.parsed) printRefusal(out, CAL_UNPARSED, argument);
  return list.parsed;
}

// Searches the argument for the words instead of splitting it, so any separator will do:
// "nadir,limb" and "nadir limb" both give types 1 and 2. Mixed case such as "Nadir" is not found.
// A second -type replaces the first.
void readTypes(ToolConfig& config, const char* argument, std::ostream& out) {
  const std::string text(argument);
  // Set even when no word is found. It keeps complete from filling the empty list with default
  // types.
  setFlag(config, ToolConfig::FLAG_TYPE);
  config.vecTypes.clear();
  for (const TypeWord& word : TYPE_WORDS) {
    if (text.find(word.lower) != std::string::npos || text.find(word.upper) != std::string::npos) {
      config.vecTypes.push_back(word.type);
    }
  }
  // Wins over the single words wherever it stands in the argument, so "nadir,all" selects all five
  // types.
  if (text.find("all") != std::string::npos || text.find("ALL") != std::string::npos) {
    config.vecTypes.assign(std::begin(ALL_TYPES), std::end(ALL_TYPES));
    return;
  }
  // Kept as it has always been: the run goes on and then processes no state.
  if (config.vecTypes.empty()) {
    out << NO_TYPES << '\n';
  } else {
    // Puts the types in numeric order whatever the table order: "none,nadir" is collected as 1, 0
    // and stored as 0, 1.
    std::sort(config.vecTypes.begin(), config.vecTypes.end());
  }
}

// Starts from an empty selection, so a second -cat replaces the first. In vecCategory 0 means not
// selected and -1 selected.
bool readCategories(ToolConfig& config, const char* argument, std::ostream& out) {
  std::fill(config.vecCategory.begin(), config.vecCategory.end(), 0);
  setFlag(config, ToolConfig::FLAG_CATEGORY);
  // Widens the default from nadir to every type, so that the chosen categories are not limited to
  // nadir states. An explicit -type still takes precedence in complete.
  setFlag(config, ToolConfig::FLAG_ALL_TYPES);
  const ListItems<int> list = readList<int>(argument);
  for (int n : list.items) {
    // Category 5 sets index 4. Numbers outside 1 to 49 are skipped without a message, so "50"
    // alone is accepted and leaves nothing selected.
    if (n >= 1 && n <= MAX_CATEGORY) config.vecCategory[static_cast<std::size_t>(n - 1)] = -1;
  }
  if (!list.parsed) printRefusal(out, CAT_UNPARSED, argument);
  return list.parsed;
}

// Drops the earlier selection first, so only the data sets named here remain. A list that selects
// nothing gets a message but does not end the command line; an unreadable one does.
bool readDataSets(ToolConfig& config, const char* argument, std::ostream& out) {
  config.dataSetSelection.unselectAll();
  setFlag(config, ToolConfig::FLAG_DATA_SET);
  const ListItems<std::string> list = readList<std::string>(argument);
  for (const std::string& word : list.items) config.dataSetSelection.select(word, true);
  if (!list.parsed) {
    printRefusal(out, DS_UNPARSED, argument);
    return false;
  }
  const std::vector<DataSetSelection::Entry>& entries = config.dataSetSelection.getEntries();
  // Whether the words named real data sets is read back from the entries afterwards, since the
  // result of select is not looked at.
  if (std::none_of(entries.begin(), entries.end(), [](const DataSetSelection::Entry& e) { return e.selected; })) {
    out << NO_DATA_SETS << '\n';
  }
  return true;
}

// Masks and counts are cleared together, because the counts describe what the masks hold; a count
// left over would speak of clusters no longer selected.
void clearAllClusters(ToolConfig& config) {
  clearMask(config.vecClusters);
  clearMask(config.vecNadirClusters);
  clearMask(config.vecLimbClusters);
  clearMask(config.vecOccultationClusters);
  clearMask(config.vecMonitoringClusters);
  config.wClusterCount.fill(0);
}

// Sets the general mask and those of the four types alike, and first wipes what the type options
// have set. Order therefore matters: "-nadirclus 5 -clus 1,2" leaves nadir with 1 and 2, while
// "-clus 1,2 -nadirclus 5" leaves nadir with 5 and the other types with 1 and 2.
bool readClusters(ToolConfig& config, const char* argument, std::ostream& out) {
  clearAllClusters(config);
  const ListItems<int> list = readList<int>(argument);
  for (int n : list.items) {
    if (n < 1 || n > MAX_CLUSTER) continue;
    // Cluster 1 is at index 0 and cluster 64 at index 63; the range check before this keeps the
    // index inside the masks.
    const std::size_t index = static_cast<std::size_t>(n - 1);
    for (std::vector<std::uint8_t>* mask : {&config.vecClusters, &config.vecNadirClusters, &config.vecLimbClusters,
                                            &config.vecOccultationClusters, &config.vecMonitoringClusters}) {
      (*mask)[index] = ToolConfig::CLUSTER_ON;
    }
    for (std::uint16_t& count : config.wClusterCount) ++count;
  }
  if (!list.parsed) printRefusal(out, CLUS_UNPARSED, argument);
  return list.parsed;
}

// Replaces the mask and count of one type only. The general mask and the other types keep what an
// earlier -clus gave them.
bool readTypeClusters(ToolConfig& config, const TypeClusterOption& option, const char* argument, std::ostream& out) {
  std::vector<std::uint8_t>& mask = config.*option.mask;
  std::uint16_t& count = config.wClusterCount[option.countIndex];
  clearMask(mask);
  count = 0;
  const ListItems<int> list = readList<int>(argument);
  for (int n : list.items) {
    if (n < 1 || n > MAX_CLUSTER) continue;
    mask[static_cast<std::size_t>(n - 1)] = ToolConfig::CLUSTER_ON;
    ++count;
  }
  if (!list.parsed) printRefusal(out, option.unparsed, argument);
  return list.parsed;
}

// Unlike the category and cluster readers, this one adds to earlier -state options. The states
// keep the order in which they were given, and repeats are dropped: "5,2,5" is stored as the
// indices 4, 1.
bool readStates(ToolConfig& config, const char* argument, std::ostream& out) {
  const ListItems<int> list = readList<int>(argument);
  for (int n : list.items) {
    // Checked before the subtraction, since 0 is no state number and would otherwise wrap to
    // 4294967295. -1 is let through and becomes 4294967294.
    if (n == 0) {
      printRefusal(out, STATE_NOT_POSITIVE, argument);
      return false;
    }
    // A negative number wraps to an index beyond every product, which the run refuses.
    const std::uint32_t index = static_cast<std::uint32_t>(n) - 1u;
    if (std::find(config.vecStates.begin(), config.vecStates.end(), index) == config.vecStates.end()) {
      config.vecStates.push_back(index);
    }
  }
  if (!list.parsed) {
    printRefusal(out, STATE_UNPARSED, argument);
    return false;
  }
  // As with categories, naming states lifts the nadir-only default, so a state of another type is
  // not left out.
  setFlag(config, ToolConfig::FLAG_STATE);
  setFlag(config, ToolConfig::FLAG_ALL_TYPES);
  return true;
}

// Adds to the compat ids already set. The numbers are checked before the parse result, so "1,9,x"
// is refused for the unknown id 9 and not for the unreadable x.
bool readCompat(ToolConfig& config, const char* argument, std::ostream& out) {
  const ListItems<int> list = readList<int>(argument);
  for (int n : list.items) {
    if (n == 0) {
      printRefusal(out, COMPAT_NOT_POSITIVE, argument);
      return false;
    }
    if (n < 0 || n > MAX_COMPAT_ID) {
      printRefusal(out, COMPAT_UNKNOWN, argument);
      return false;
    }
    // Ids 1 to 6 land at indices 0 to 5; both ends were checked just before.
    config.vecCompat[static_cast<std::size_t>(n - 1)] = true;
  }
  if (!list.parsed) printRefusal(out, COMPAT_UNPARSED, argument);
  return list.parsed;
}

// The time must also convert to MJD2000, which the text form alone does not ensure (31-FEB-2003).
bool readTime(Generic::DateTime& time, const char* argument) {
  try {
    time.setFromString(argument);
  } catch (...) {
    // Whatever the time parser raises, the text is no usable time.
    return false;
  }
  double days = 0.0;
  // The day number is thrown away; what counts here is whether the conversion works.
  return toMjdDays(time, days);
}

// The corners become 32-bit micro-degrees later; values outside these ranges would overflow them.
bool readCorner(float& latitude, float& longitude, const char* argument) {
  // Reads into local variables and hands them over only after all checks, so a refused argument
  // leaves the caller's corner unchanged.
  std::istringstream in(replaceSeparators(argument));
  float lat = 0.0f;
  float lon = 0.0f;
  if (!(in >> lat >> lon)) return false;
  // Needed besides the range check: each comparison with a NaN is false, so a NaN would pass the
  // next line.
  if (!std::isfinite(lat) || !std::isfinite(lon)) return false;
  // Longitudes may be counted from -180 to 180 or from 0 to 360. The largest value, 360 degrees,
  // gives 360000000 micro-degrees, well below the 32-bit limit of 2147483647.
  if (lat < -90.0f || lat > 90.0f || lon < -180.0f || lon > 360.0f) return false;
  latitude = lat;
  longitude = lon;
  return true;
}

void readDarkflag(ToolConfig& config, const char* argument) {
  // Both flags are reset first, so the last -darkflag decides alone. A word from neither list
  // leaves the override off, and no message is printed.
  config.bDarkflagOverride = false;
  config.bDarkflagLimb = false;
  if (isOneOf(argument, DARKFLAG_LIMB)) {
    config.bDarkflagOverride = true;
    config.bDarkflagLimb = true;
  } else if (isOneOf(argument, DARKFLAG_GADS)) {
    // The limb flag stays false here; an override without it is how the GADS choice is told from
    // the limb choice.
    config.bDarkflagOverride = true;
  }
}

// getopt has already moved optind past the word it refused, so that word is argv[optind - 1]. When
// it was the last word, as with an option whose argument is missing at the end, optind equals argc
// and the general message is printed instead.
CommandLineResult refuseOption(int argc, char* argv[], std::ostream& out) {
  if (optind > 1 && optind < argc) {
    out << OPTION_FAILED_START << argv[optind - 1] << OPTION_FAILED_END << '\n' << OPTION_FAILED_HINT << '\n';
  } else {
    out << OPTIONS_FAILED << '\n' << OPTIONS_FAILED_HINT << '\n';
  }
  out << '\n';
  printUsage(USAGE_SYNTAX, nullptr, out);
  return exitWith(EXIT_USAGE);
}

// The words after the options: "-" is ignored with a note, the last word is the input file, any other
// word is an error that ends the command line once all words have been looked at.
bool readInputFile(ToolConfig& config, const std::vector<const char*>& words, std::ostream& out) {
  bool failed = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string word(words[i]);
    // Tested before the position, so "-" never becomes the input file, not even as the last word.
    if (word == TERMINAL_WORD) {
      for (const char* line : TERMINAL_DISABLED) out << line << '\n';
    } else if (i + 1 < words.size()) {
      out << UNPARSED_WORD_START << word << UNPARSED_WORD_END << '\n';
      for (const char* line : UNPARSED_WORD_HINT) out << line << '\n';
      // The loop goes on after an error, so one call reports every stray word: for "a b c" both a
      // and b are reported.
      failed = true;
    } else {
      config.strInputFile = word;
    }
  }
  return !failed;
}

// Does what has to wait until all options are known. The order decides which message the user
// sees: stray words first, then a missing input file, then the straylight rule. The config gets
// its final passes and types only when these checks have passed.
CommandLineResult complete(ToolConfig& config, const std::vector<const char*>& words, std::ostream& out) {
  if (!readInputFile(config, words, out)) return exitWith(EXIT_USAGE);
  if (config.strInputFile.empty()) {
    printUsage(USAGE_SYNTAX, nullptr, out);
    return exitWith(EXIT_USAGE);
  }
  const std::vector<bool>& cal = config.vecCalibrations;
  // Checked here and not in readCalibrations, because a later -cal may still add the straylight
  // calibration.
  if ((cal[ToolConfig::CAL_POLARISATION] || cal[ToolConfig::CAL_RADIANCE]) && !cal[ToolConfig::CAL_STRAYLIGHT]) {
    out << STRAYLIGHT_NEEDED << '\n';
    return exitWith(EXIT_USAGE);
  }
  // Passes run PMD, then fractional polarisation, then the main data.
  if (config.vecFlags[ToolConfig::FLAG_FRAC_POL]) config.listMdsKinds.push_front(MDS_KIND_FRAC_POL);
  // Each push goes to the front, so the kind pushed last runs first. Swapping this with the push
  // before it would put fractional polarisation ahead of PMD.
  if (config.vecFlags[ToolConfig::FLAG_PMD]) config.listMdsKinds.push_front(MDS_KIND_PMD);
  // An explicit -type stands as it is. Otherwise options that pick states by category, number,
  // time or place ask for all types, and without any of them only nadir is processed.
  if (!config.vecFlags[ToolConfig::FLAG_TYPE]) {
    if (config.vecFlags[ToolConfig::FLAG_ALL_TYPES]) {
      config.vecTypes.assign(std::begin(ALL_TYPES), std::end(ALL_TYPES));
    } else {
      // A list of one element with the value 1, the nadir type.
      config.vecTypes.assign(1, 1);
    }
  }
  return CommandLineResult{CommandLineResult::RUN, 0, std::string()};
}
}  // namespace

// Applies the options from left to right, so a later one replaces or extends an earlier one as its
// reader decides. Each case either stores a setting, reports through accepted, or returns a result
// that ends the scan.
CommandLineResult parseCommandLine(int argc, char* argv[], ToolConfig& config, std::ostream& out) {
  // 0, not 1: makes the parser forget a previous scan completely, half-read option words included.
  optind = 0;
  // Holds pointers into argv, not copies, so argv must stay unchanged until complete has read
  // them.
  std::vector<const char*> words;
  for (;;) {
    // Silences getopt's own messages, so that refuseOption is the one place that reports a bad
    // option.
    opterr = 0;
    // The long-only form takes names after one dash as well as two, so -cal and --cal are the same
    // option.
    const int id = getopt_long_only(argc, argv, SHORT_OPTIONS, OPTIONS, nullptr);
    if (id == -1) break;
    // Null for an option without an argument; the cases of such options do not touch it.
    const char* argument = optarg;
    bool accepted = true;
    switch (id) {
      case NON_OPTION:
        words.push_back(argument);
        break;
      case OPT_CAL:
        accepted = readCalibrations(config, argument, out);
        break;
      case OPT_ALLCAL:
        selectAllCalibrations(config);
        break;
      case OPT_TYPE:
        readTypes(config, argument, out);
        break;
      case OPT_CAT:
        accepted = readCategories(config, argument, out);
        break;
      case OPT_DS:
        accepted = readDataSets(config, argument, out);
        break;
      case OPT_CLUS:
        accepted = readClusters(config, argument, out);
        break;
      case OPT_NADIRCLUS:
      case OPT_LIMBCLUS:
      case OPT_OCCCLUS:
      case OPT_MONCLUS:
        // Four ids share this case, and the table row with the matching id supplies the mask, the
        // count and the refusal text.
        for (const TypeClusterOption& option : TYPE_CLUSTER_OPTIONS) {
          if (option.id == id) accepted = readTypeClusters(config, option, argument, out);
        }
        break;
      case OPT_NOCLUS:
        // Stays set for the rest of the scan: a later cluster option fills its masks again but
        // does not take the flag back.
        setFlag(config, ToolConfig::FLAG_NO_CLUSTER);
        clearAllClusters(config);
        break;
      case OPT_STATE:
        accepted = readStates(config, argument, out);
        break;
      case OPT_LIST:
        // An argc of 3 means program name, -list and file. With more words, the types follow from
        // the other options or from the nadir default in complete.
        setFlag(config, ToolConfig::FLAG_LIST);
        // A bare "pelvane -list file" lists the states of every type.
        if (argc == 3) setFlag(config, ToolConfig::FLAG_ALL_TYPES);
        break;
      case OPT_STARTTIME:
      case OPT_STOPTIME: {
        // Both time options take the same steps and differ in their flag, target and message,
        // which this one value picks.
        const bool start = id == OPT_STARTTIME;
        setFlag(config, start ? ToolConfig::FLAG_START_TIME : ToolConfig::FLAG_STOP_TIME);
        setFlag(config, ToolConfig::FLAG_ALL_TYPES);
        if (!readTime(start ? config.dtStart : config.dtStop, argument)) {
          return refuse(out, start ? STARTTIME_INVALID : STOPTIME_INVALID, argument);
        }
        break;
      }
      case OPT_TOPLEFT:
        setFlag(config, ToolConfig::FLAG_TOP_LEFT);
        setFlag(config, ToolConfig::FLAG_ALL_TYPES);
        if (!readCorner(config.fTopLeftLat, config.fTopLeftLon, argument)) {
          return refuse(out, TOPLEFT_INVALID, argument);
        }
        break;
      case OPT_BOTTOMRIGHT:
        setFlag(config, ToolConfig::FLAG_BOTTOM_RIGHT);
        setFlag(config, ToolConfig::FLAG_ALL_TYPES);
        if (!readCorner(config.fBottomRightLat, config.fBottomRightLon, argument)) {
          return refuse(out, BOTTOMRIGHT_INVALID, argument);
        }
        break;
      case OPT_FRACPOL:
        setFlag(config, ToolConfig::FLAG_FRAC_POL);
        break;
      case OPT_PMD:
        setFlag(config, ToolConfig::FLAG_PMD);
        break;
      case OPT_DARKFLAG:
        readDarkflag(config, argument);
        break;
      case OPT_ASCII:
        config.strAsciiPrefix = argument;
        break;
      case OPT_ASCII_SMR:
        config.strSmrAsciiFile = argument;
        break;
      case OPT_MFACTORDIR:
        gatherMfactorFiles(argument, config.vecMfactorFiles, out);
        break;
      case OPT_MFACTORFILE:
        // Replaces the whole list, so of several -mfactorfile options the last one counts.
        config.vecMfactorFiles.assign(1, argument);
        break;
      // Returns without reaching complete, so batch mode needs no input file on its own command
      // line.
      case OPT_BATCH:
        // Options before it do not reach the runs of the file; options after it are never read.
        return CommandLineResult{CommandLineResult::BATCH, EXIT_BATCH, argument};
      case OPT_OUT:
        setFlag(config, ToolConfig::FLAG_OUT_DIR);
        config.strOutputDir = argument;
        break;
      case OPT_CLEARLOG:
        setFlag(config, ToolConfig::FLAG_CLEAR_LOG);
        break;
      case OPT_COMPAT:
        accepted = readCompat(config, argument, out);
        break;
      // getopt takes an optional argument only from the option's own word, as in "-help=x". In
      // "-help cal" the word cal is therefore still unread at argv[optind].
      case OPT_HELP:
        // An attached value is not used; the word after the option names the topic.
        if (optind > 1 && optind < argc) {
          printUsage(USAGE_TOPIC, argv[optind], out);
        } else {
          printUsage(USAGE_FULL, nullptr, out);
        }
        return exitWith(EXIT_HELP);
      // Reached with '?', which getopt returns for an unknown or ambiguous name and for a missing
      // argument.
      default:
        return refuseOption(argc, argv, out);
    }
    // The reader has already printed the reason, so only the status is left to return.
    if (!accepted) return exitWith(EXIT_USAGE);
  }
  // Plain words were handed back during the scan, so what is left here stands after "--", where
  // even a word with a leading dash is taken as a plain word.
  for (int i = optind; i < argc; ++i) words.push_back(argv[i]);
  return complete(config, words, out);
}
