/*
 * These tests pin down the table that decides which data sets are handled: its 47 entries in fixed
 * order, their default selection and the ways to look them up or change them. A freshly built
 * DataSetSelection already holds the full table, so each test starts from its own object and the
 * defaults. Selection can be changed by id, by group letter, by padded name or by iterator, and
 * all routes act on the same entries. The lookups are checked for misses as well, where the answer
 * is false or end().
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tools/Pelvane/DataSetSelection.h"

namespace {

// The ids whose entries are selected.
std::set<std::string> selectedIds(const DataSetSelection& selection) {
  // A std::set drops table order and would merge duplicate ids, so comparisons with this result
  // say only which ids are on. Order and uniqueness per position are left to EveryEntryInOrder.
  std::set<std::string> ids;
  for (const DataSetSelection::Entry& entry : selection.getEntries()) {
    if (entry.selected) ids.insert(entry.id);
  }
  return ids;
}

TEST(DataSetSelection, DefaultTableSelectsTwentySevenEntries) {
  const DataSetSelection selection;
  // Fatal on purpose: the fixed positions below, up to 46, would read past the end of a shorter
  // table.
  ASSERT_EQ(47u, selection.size());
  // 6 numbered ids up to 19, 7 x ids and the 14 ids 27 to 40 make 27 of the 47 entries.
  const std::set<std::string> expected = {"1",  "2",  "6",  "9",  "17", "19", "x0", "x1", "x2",
                                          "x3", "x4", "x5", "x6", "27", "28", "29", "30", "31",
                                          "32", "33", "34", "35", "36", "37", "38", "39", "40"};
  EXPECT_EQ(expected, selectedIds(selection));
  // First, a level-1c-only one, the first after them and the last, with their padded names.
  const DataSetSelection::Entry& first = selection.getEntries()[0];
  EXPECT_EQ("1", first.id);
  EXPECT_EQ("SUMMARY_QUALITY             ", first.dsdName);
  // The flag, not the number, tells whether an index was set: an untouched entry also reads 0,
  // which could pass for a real index.
  EXPECT_FALSE(first.hasL1bIndex);
  EXPECT_FALSE(first.hasL1cIndex);
  EXPECT_EQ(0, first.l1bIndex);
  EXPECT_EQ(0, first.l1cIndex);
  // The seven x ids sit between "19" and "20", so id and position drift apart: ids 1 to 19 are at
  // id - 1, x0 to x6 at 19 to 25, and ids 20 to 40 at id + 6, for example "40" at 46.
  EXPECT_EQ("x0", selection.getEntries()[19].id);
  EXPECT_EQ("CAL_OPTIONS                 ", selection.getEntries()[19].dsdName);
  EXPECT_EQ("20", selection.getEntries()[26].id);
  EXPECT_EQ("PMD_PACKETS                 ", selection.getEntries()[26].dsdName);
  EXPECT_EQ("40", selection.getEntries()[46].id);
  EXPECT_EQ("ATTITUDE_FILE               ", selection.getEntries()[46].dsdName);
  for (const DataSetSelection::Entry& entry : selection.getEntries()) {
    // Names are matched with their trailing blanks, so an entry of another length could not be
    // found by a 28-character descriptor name. SUMMARY_QUALITY, for example, is 15 letters and 13
    // blanks.
    EXPECT_EQ(28u, entry.dsdName.size()) << entry.id;
  }
}

// The whole table in entry order: id, default, name padded to 28 characters as in a descriptor.
TEST(DataSetSelection, EveryEntryInOrder) {
  struct Row {
    const char* id;
    bool selected;
    const char* name;
  };
  const Row rows[] = {
      {"1", true, "SUMMARY_QUALITY             "},    // 1
      {"2", true, "GEOLOCATION                 "},    // 2
      {"3", false, "INSTRUMENT_PARAMS           "},   // 3
      {"4", false, "LEAKAGE_CONSTANT            "},   // 4
      {"5", false, "LEAKAGE_VARIABLE            "},   // 5
      {"6", true, "PPG_ETALON                  "},    // 6
      {"7", false, "SPECTRAL_BASE               "},   // 7
      {"8", false, "SPECTRAL_CALIBRATION        "},   // 8
      {"9", true, "SUN_REFERENCE               "},    // 9
      {"10", false, "POL_SENS_NADIR              "},  // 10
      {"11", false, "POL_SENS_LIMB               "},  // 11
      {"12", false, "POL_SENS_OCC                "},  // 12
      {"13", false, "RAD_SENS_NADIR              "},  // 13
      {"14", false, "RAD_SENS_LIMB               "},  // 14
      {"15", false, "RAD_SENS_OCC                "},  // 15
      {"16", false, "ERRORS_ON_KEY_DATA          "},  // 16
      {"17", true, "SLIT_FUNCTION               "},   // 17
      {"18", false, "SMALL_AP_SLIT_FUNCTION      "},  // 18
      {"19", true, "STATES                      "},   // 19
      {"x0", true, "CAL_OPTIONS                 "},   // 20
      {"x1", true, "NADIR_PMD                   "},   // 21
      {"x2", true, "LIMB_PMD                    "},   // 22
      {"x3", true, "OCCULTATION_PMD             "},   // 23
      {"x4", true, "NADIR_FRAC_POL              "},   // 24
      {"x5", true, "LIMB_FRAC_POL               "},   // 25
      {"x6", true, "OCCULTATION_FRAC_POL        "},   // 26
      {"20", false, "PMD_PACKETS                 "},  // 27
      {"21", false, "AUXILIARY_PACKETS           "},  // 28
      {"22", false, "NEW_LEAKAGE                 "},  // 29
      {"23", false, "DARK_AVERAGE                "},  // 30
      {"24", false, "NEW_PPG_ETALON              "},  // 31
      {"25", false, "NEW_SPECTRAL_CALIBRATION    "},  // 32
      {"26", false, "NEW_SUN_REFERENCE           "},  // 33
      {"27", true, "NADIR                       "},   // 34
      {"28", true, "LIMB                        "},   // 35
      {"29", true, "OCCULTATION                 "},   // 36
      {"30", true, "MONITORING                  "},   // 37
      {"31", true, "LEVEL_0_PRODUCT             "},   // 38
      {"32", true, "LEAKAGE_FILE                "},   // 39
      {"33", true, "PPG_ETALON_FILE             "},   // 40
      {"34", true, "SPECTRAL_FILE               "},   // 41
      {"35", true, "SUN_REF_FILE                "},   // 42
      {"36", true, "KEY_DATA_FILE               "},   // 43
      {"37", true, "M_FACTOR_FILE               "},   // 44
      {"38", true, "INIT_FILE                   "},   // 45
      {"39", true, "ORBIT_FILE                  "},   // 46
      {"40", true, "ATTITUDE_FILE               "},   // 47
  };
  const DataSetSelection selection;
  // The loop runs to selection.size() but also indexes rows, so a longer table must stop the test
  // here before it reads beyond the array.
  ASSERT_EQ(sizeof rows / sizeof rows[0], selection.size());
  for (std::size_t i = 0; i < selection.size(); ++i) {
    const Row& row = rows[i];
    SCOPED_TRACE(row.id);
    const DataSetSelection::Entry& entry = selection.getEntries()[i];
    EXPECT_EQ(row.id, entry.id);
    EXPECT_EQ(row.name, entry.dsdName);
    EXPECT_EQ(row.selected, entry.selected);
    // Each entry is found by its id and by its whole name, and the id leads back to it.
    EXPECT_EQ(row.selected, selection.isSelectedById(row.id));
    EXPECT_EQ(row.selected, selection.isSelected(row.name));
    EXPECT_EQ(row.id, selection.idOfName(row.name));
  }
}

TEST(DataSetSelection, SelectByIdOrGroupLetters) {
  // One selection request: up to three words applied in turn, with nullptr filling the unused
  // places. The field selected is the state after the last word, while result is expected from
  // each word's call.
  struct Case {
    const char* name;
    const char* words[3];
    bool result;
    std::set<std::string> selected;
  };
  // A word may be an id or hold group letters, and other characters in it do not prevent a group
  // match: "xD" still selects 31 to 40. In "1 C", "1" adds one entry and "C" adds 27 to 30, giving
  // five. An unknown word such as "x7" also returns true, so the return value does not show
  // whether anything matched.
  const Case cases[] = {
      {"-ds 1 C", {"1", "C", nullptr}, true, {"1", "27", "28", "29", "30"}},
      {"AB: both letters in one word", {"AB", nullptr, nullptr}, true, {"x1", "x2", "x3", "x4", "x5", "x6"}},
      {"D and an id", {"xD", "x0", nullptr}, true, {"x0", "31", "32", "33", "34", "35", "36", "37", "38", "39", "40"}},
      {"unknown id", {"x7", nullptr, nullptr}, true, {}},
      {"lower-case letter is no group", {"a", nullptr, nullptr}, true, {}},
      {"id", {"x1", nullptr, nullptr}, true, {"x1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DataSetSelection selection;
    // Without this the 27 defaults would stay on and hide what the words themselves select.
    selection.unselectAll();
    for (const char* word : c.words) {
      if (word != nullptr) {
        EXPECT_EQ(c.result, selection.select(word, true));
      }
    }
    EXPECT_EQ(c.selected, selectedIds(selection));
  }
}

TEST(DataSetSelection, SelectFalseDeselectsAGroup) {
  DataSetSelection selection;
  // The second argument is the new state, so the same group word switches its entries off. 27 and
  // 30 are the ends of group C; 31, the next entry, must keep its default.
  EXPECT_TRUE(selection.select("C", false));
  EXPECT_FALSE(selection.isSelectedById("27"));
  EXPECT_FALSE(selection.isSelectedById("30"));
  EXPECT_TRUE(selection.isSelectedById("31"));
}

TEST(DataSetSelection, LookupsCompareWholeNames) {
  DataSetSelection selection;
  EXPECT_TRUE(selection.isSelected("STATES                      "));
  // The blanks are part of the key: the same name without its padding is unknown, and false here
  // means "not found" although the entry is selected. A caller cannot tell the two cases apart
  // from this result alone.
  EXPECT_FALSE(selection.isSelected("STATES"));
  EXPECT_FALSE(selection.isSelectedById("no such id"));
  EXPECT_EQ("19", selection.idOfName("STATES                      "));
  EXPECT_EQ("", selection.idOfName("STATES"));
  // The iterator must be compared with end() or passed to isValid before it is dereferenced, since
  // an unknown name yields end().
  EXPECT_TRUE(selection.findByNameViaId("STATES") == selection.end());
  EXPECT_FALSE(selection.isValid(selection.findByNameViaId("STATES")));
  EXPECT_TRUE(selection.isValid(selection.findByNameViaId("MONITORING                  ")));
  // The setter returns whether the entry was found, not the new state: the padded call below
  // returns true while it switches the entry off.
  EXPECT_FALSE(selection.setSelected("STATES", false));
  EXPECT_TRUE(selection.setSelected("STATES                      ", false));
  EXPECT_FALSE(selection.isSelectedById("19"));
}

TEST(DataSetSelection, IndexesAreStoredWithTheirFlags) {
  DataSetSelection selection;
  // GEOLOCATION is id "2", and CAL_OPTIONS is "x0". Each entry gets one index by name and the
  // other by id, so the checks below also show that both routes reach the same entry and that the
  // two indexes do not overwrite each other.
  EXPECT_TRUE(selection.setL1bIndex("GEOLOCATION                 ", 4));
  EXPECT_TRUE(selection.setL1cIndexById("2", 7));
  // A negative index is stored as given, so -1 cannot serve as a mark for "not set".
  EXPECT_TRUE(selection.setL1bIndexById("x0", -1));
  EXPECT_TRUE(selection.setL1cIndex("CAL_OPTIONS                 ", 3));
  // Refused calls must leave the entry alone: the unpadded name finds nothing, so the l1bIndex of
  // "2" is still 4 below, not 5.
  EXPECT_FALSE(selection.setL1bIndex("GEOLOCATION", 5));
  EXPECT_FALSE(selection.setL1cIndexById("41", 5));
  // The iterator forms accept end() and answer false, so a failed find can be handed straight to
  // them.
  EXPECT_FALSE(selection.setL1bIndex(selection.end(), 1));
  EXPECT_FALSE(selection.setSelected(selection.end(), true));
  EXPECT_FALSE(selection.isSelected(selection.findById("41")));

  // Dereferenced without a check because "2" is in the table; an id such as "41" would give an
  // iterator that must not be dereferenced.
  const DataSetSelection::Entry& geolocation = *selection.findById("2");
  EXPECT_TRUE(geolocation.hasL1bIndex);
  EXPECT_TRUE(geolocation.hasL1cIndex);
  EXPECT_EQ(4, geolocation.l1bIndex);
  EXPECT_EQ(7, geolocation.l1cIndex);
  const DataSetSelection::Entry& options = *selection.findByName("CAL_OPTIONS                 ");
  EXPECT_EQ(-1, options.l1bIndex);
  EXPECT_EQ(3, options.l1cIndex);
  // Nothing else was touched.
  EXPECT_FALSE(selection.findById("1")->hasL1bIndex);
  EXPECT_FALSE(selection.findById("1")->hasL1cIndex);
}

}  // namespace
