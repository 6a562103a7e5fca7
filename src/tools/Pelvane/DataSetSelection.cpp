/*
 * Holds the table of level-1c data sets and the flags and descriptor indices kept for each. The
 * constructor copies a constant table into entries, and no method adds or removes an entry
 * afterwards, so table order stays the entry order. Lookups scan entries from the front and return
 * end() when nothing matches. The setters and queries that take a name or an id resolve it to an
 * iterator and pass it to the iterator overloads, which test for end() before touching the entry.
 */
#include "tools/Pelvane/DataSetSelection.h"

namespace {
// Names without their padding; fill pads them to the descriptor width.
struct TableRow {
  const char* id;
  bool selected;
  const char* name;
};
// Ids are text, not positions: x0 to x6 stand between 19 and 20, so id "20" is at index 26. Each
// id occurs once, which matters because the lookups stop at the first match.
const TableRow TABLE[] = {
    {"1", true, "SUMMARY_QUALITY"},
    {"2", true, "GEOLOCATION"},
    {"3", false, "INSTRUMENT_PARAMS"},
    {"4", false, "LEAKAGE_CONSTANT"},
    {"5", false, "LEAKAGE_VARIABLE"},
    {"6", true, "PPG_ETALON"},
    {"7", false, "SPECTRAL_BASE"},
    {"8", false, "SPECTRAL_CALIBRATION"},
    {"9", true, "SUN_REFERENCE"},
    {"10", false, "POL_SENS_NADIR"},
    {"11", false, "POL_SENS_LIMB"},
    {"12", false, "POL_SENS_OCC"},
    {"13", false, "RAD_SENS_NADIR"},
    {"14", false, "RAD_SENS_LIMB"},
    {"15", false, "RAD_SENS_OCC"},
    {"16", false, "ERRORS_ON_KEY_DATA"},
    {"17", true, "SLIT_FUNCTION"},
    {"18", false, "SMALL_AP_SLIT_FUNCTION"},
    {"19", true, "STATES"},
    {"x0", true, "CAL_OPTIONS"},
    {"x1", true, "NADIR_PMD"},
    {"x2", true, "LIMB_PMD"},
    {"x3", true, "OCCULTATION_PMD"},
    {"x4", true, "NADIR_FRAC_POL"},
    {"x5", true, "LIMB_FRAC_POL"},
    {"x6", true, "OCCULTATION_FRAC_POL"},
    {"20", false, "PMD_PACKETS"},
    {"21", false, "AUXILIARY_PACKETS"},
    {"22", false, "NEW_LEAKAGE"},
    {"23", false, "DARK_AVERAGE"},
    {"24", false, "NEW_PPG_ETALON"},
    {"25", false, "NEW_SPECTRAL_CALIBRATION"},
    {"26", false, "NEW_SUN_REFERENCE"},
    {"27", true, "NADIR"},
    {"28", true, "LIMB"},
    {"29", true, "OCCULTATION"},
    {"30", true, "MONITORING"},
    {"31", true, "LEVEL_0_PRODUCT"},
    {"32", true, "LEAKAGE_FILE"},
    {"33", true, "PPG_ETALON_FILE"},
    {"34", true, "SPECTRAL_FILE"},
    {"35", true, "SUN_REF_FILE"},
    {"36", true, "KEY_DATA_FILE"},
    {"37", true, "M_FACTOR_FILE"},
    {"38", true, "INIT_FILE"},
    {"39", true, "ORBIT_FILE"},
    {"40", true, "ATTITUDE_FILE"},
};
constexpr std::size_t TABLE_SIZE = sizeof TABLE / sizeof TABLE[0];
static_assert(TABLE_SIZE == 47, "one entry per data set a level-1c file may hold");

// Names must not exceed this width, since the resize in fill would cut them; the longest here,
// NEW_SPECTRAL_CALIBRATION, has 24 characters.
constexpr std::size_t DSD_NAME_WIDTH = 28;

// The group letters of -ds words and the ids each one selects.
struct Group {
  char letter;
  const char* ids[10];
  // Slots of ids from count on are null pointers and must not be turned into strings, so loops
  // stop at count.
  std::size_t count;
};
const Group GROUPS[] = {
    {'A', {"x1", "x2", "x3"}, 3},
    {'B', {"x4", "x5", "x6"}, 3},
    {'C', {"27", "28", "29", "30"}, 4},
    {'D', {"31", "32", "33", "34", "35", "36", "37", "38", "39", "40"}, 10},
};
}  // namespace

DataSetSelection::DataSetSelection() {
  entries.reserve(TABLE_SIZE);
  fill();
}

// Appends without clearing, so it has to run just once per object; a second run would double every
// entry.
void DataSetSelection::fill() {
  for (const TableRow& row : TABLE) {
    std::string name(row.name);
    // "STATES", 6 characters long, gets 22 blanks.
    name.resize(DSD_NAME_WIDTH, ' ');
    // Both indices start at 0 with their has flags false, which keeps "not set yet" distinct from
    // a real index 0.
    entries.push_back(Entry{0, 0, false, false, row.selected, row.id, name});
  }
}

// Leaves the descriptor indices alone. Without this call, later selections add to the table's
// defaults instead of replacing them.
void DataSetSelection::unselectAll() {
  for (Entry& entry : entries) entry.selected = false;
}

DataSetSelection::Iterator DataSetSelection::findById(const std::string& id) {
  Iterator it = entries.begin();
  while (it != entries.end() && it->id != id) ++it;
  return it;
}

DataSetSelection::ConstIterator DataSetSelection::findById(const std::string& id) const {
  ConstIterator it = entries.begin();
  while (it != entries.end() && it->id != id) ++it;
  return it;
}

DataSetSelection::Iterator DataSetSelection::findByName(const std::string& name) {
  Iterator it = entries.begin();
  while (it != entries.end() && it->dsdName != name) ++it;
  return it;
}

DataSetSelection::ConstIterator DataSetSelection::findByName(const std::string& name) const {
  ConstIterator it = entries.begin();
  while (it != entries.end() && it->dsdName != name) ++it;
  return it;
}

// Returns a reference into this object, which is why the fallback is a member and not a temporary.
const std::string& DataSetSelection::idOfName(const std::string& name) const {
  ConstIterator it = findByName(name);
  return it == entries.end() ? emptyString : it->id;
}

DataSetSelection::Iterator DataSetSelection::findByNameViaId(const std::string& name) {
  return findById(idOfName(name));
}

bool DataSetSelection::isSelected(const std::string& name) const { return isSelected(findByName(name)); }

bool DataSetSelection::isSelectedById(const std::string& id) const { return isSelected(findById(id)); }

bool DataSetSelection::setSelected(const std::string& name, bool flag) { return setSelected(findByName(name), flag); }

// An exact id wins. Otherwise each group whose letter occurs anywhere in the word is set: "AC"
// sets x1 to x3 and 27 to 30, whatever the order or repetition of the letters.
bool DataSetSelection::select(const std::string& word, bool flag) {
  Iterator byId = findById(word);
  if (byId != entries.end()) {
    byId->selected = flag;
    return true;
  }
  bool result = true;
  for (const Group& group : GROUPS) {
    if (word.find(group.letter) == std::string::npos) continue;
    for (std::size_t i = 0; i < group.count; ++i) {
      // Called on its own line so that one missing id does not short-circuit the rest of the
      // group.
      const bool found = setSelected(findById(group.ids[i]), flag);
      result = result && found;
    }
  }
  return result;
}

bool DataSetSelection::setL1bIndex(const std::string& name, std::int32_t index) {
  return setL1bIndex(findByName(name), index);
}

bool DataSetSelection::setL1cIndex(const std::string& name, std::int32_t index) {
  return setL1cIndex(findByName(name), index);
}

bool DataSetSelection::setL1bIndexById(const std::string& id, std::int32_t index) {
  return setL1bIndex(findById(id), index);
}

bool DataSetSelection::setL1cIndexById(const std::string& id, std::int32_t index) {
  return setL1cIndex(findById(id), index);
}

// The iterator must come from this object, as it is compared with this object's end().
bool DataSetSelection::setL1bIndex(Iterator entry, std::int32_t index) {
  if (entry == entries.end()) return false;
  entry->l1bIndex = index;
  entry->hasL1bIndex = true;
  return true;
}

bool DataSetSelection::setL1cIndex(Iterator entry, std::int32_t index) {
  if (entry == entries.end()) return false;
  entry->l1cIndex = index;
  entry->hasL1cIndex = true;
  return true;
}

bool DataSetSelection::setSelected(Iterator entry, bool flag) {
  if (entry == entries.end()) return false;
  entry->selected = flag;
  return true;
}

// False covers both an unselected entry and a missing one; isValid tells them apart.
bool DataSetSelection::isSelected(ConstIterator entry) const { return entry != entries.end() && entry->selected; }

bool DataSetSelection::isValid(ConstIterator entry) const { return entry != entries.end(); }
