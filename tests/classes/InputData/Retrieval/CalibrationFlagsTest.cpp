/*
 * Checks the ten calibration switches, the lookup that reaches them by name, and the 16-bit mask
 * computed from them. The lookup hands out references to the members, so a change made by name or
 * by member shows in both views and in the mask. That is also why a copy needs a name map pointing
 * at its own members. Unknown names raise an exception and must not add an entry.
 */
#include "classes/InputData/Retrieval/CalibrationFlags.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "classes/Generic/GenericException.h"

namespace {

const char* const STEP_NAMES[] = {"memory_effect", "leakage",     "ppg",             "etalon",    "straylight",
                                  "polarisation",  "radiometric", "radiometric_pmd", "m_factors", "calculate_errors"};

// getFlag returns a reference, so assigning to its result sets the member itself. A name in the
// list that the class does not know would raise here.
void setAll(CalibrationFlags& flags, bool on) {
  for (const char* name : STEP_NAMES) flags.getFlag(name) = on;
}

}  // namespace

TEST(CalibrationFlags, MaskOfTheDefaultsAndOfEveryStepAlone) {
  // All steps together give 0xC0FF. The defaults leave out etalon (0x0010) and m_factors (0x0001),
  // which makes 0xC0EE.
  EXPECT_EQ(0xC0EE, CalibrationFlags().getMask());

  struct Case {
    const char* name;
    std::uint16_t alone;  // mask with only this step on
  };
  // Each step has a bit of its own. Together they give 0xC0FF, so the bits in 0x3F00 stay clear
  // even with every step on.
  const Case cases[] = {
      {"radiometric", 0x8000},   {"radiometric_pmd", 0x4000}, {"memory_effect", 0x0080},
      {"leakage", 0x0040},       {"ppg", 0x0020},             {"etalon", 0x0010},
      {"straylight", 0x0008},    {"calculate_errors", 0x0004}, {"polarisation", 0x0002},
      {"m_factors", 0x0001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CalibrationFlags flags;
    setAll(flags, false);
    EXPECT_EQ(0, flags.getMask());
    flags.getFlag(c.name) = true;
    EXPECT_EQ(c.alone, flags.getMask());
    setAll(flags, true);
    EXPECT_EQ(0xC0FF, flags.getMask());
    flags.getFlag(c.name) = false;
    // Switching one step off may remove its bit alone: without leakage, 0xC0FF becomes 0xC0BF.
    EXPECT_EQ(0xC0FF & ~c.alone, flags.getMask());
  }
}

TEST(CalibrationFlags, NameAndMemberReachTheSameSwitch) {
  CalibrationFlags flags;
  // A name built at run time: entries are found by text, not by the address of a literal.
  const std::string name = std::string("m_") + "factors";
  flags.getFlag(name.c_str()) = true;
  EXPECT_TRUE(flags.mFactors);
  EXPECT_EQ(0xC0EF, flags.getMask());

  flags.radiometricPmd = false;
  const CalibrationFlags& readOnly = flags;
  EXPECT_FALSE(readOnly.getFlag("radiometric_pmd"));
  // 0xC0EF without radiometric_pmd (0x4000).
  EXPECT_EQ(0x80EF, flags.getMask());

  *flags.getFlagsByName().at("etalon") = true;
  EXPECT_TRUE(flags.etalon);
  EXPECT_EQ(0x80FF, flags.getMask());
}

TEST(CalibrationFlags, UnknownNameRaisesAndAddsNothing) {
  CalibrationFlags flags;
  const CalibrationFlags& readOnly = flags;
  // Only the exact text matches: an empty name, other case, a missing last letter, a trailing
  // blank and a mere beginning are all refused.
  const char* const names[] = {"", "Leakage", "m_factor", "radiometric_pmd ", "stray"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    try {
      // getFlag has to raise before the assignment has a target; a lookup that inserted missing
      // names would leave an eleventh entry behind.
      flags.getFlag(name) = true;
      ADD_FAILURE() << "expected an exception";
    } catch (const Generic::OutOfRangeException& e) {
      EXPECT_EQ("InputData.Retrieval.CalibrationFlags", e.getSubsystem());
      EXPECT_EQ("$Revision: 6702 $_src/classes/InputData/Retrieval/CalibrationFlags_88", e.getErrNum());
      EXPECT_EQ(3, e.getSeverity());
      EXPECT_EQ(std::string("Unknown calibration step name: ") + name, e.getDescription());
      EXPECT_EQ("Use one of the ten calibration step names.", e.getAction());
    }
    EXPECT_THROW(readOnly.getFlag(name), Generic::OutOfRangeException);
    EXPECT_EQ(10u, flags.getFlagsByName().size());
    EXPECT_EQ(0xC0EE, flags.getMask());
  }
}

TEST(CalibrationFlags, PrintListsTheStepsInByteOrderOfTheirNames) {
  CalibrationFlags flags;
  std::ostringstream out;
  flags.print(out);
  // An underscore sorts before the small letters, so m_factors precedes memory_effect, and
  // radiometric precedes the longer name that begins with it.
  EXPECT_EQ(
      "CalibrationFlags\n"
      "calculate_errors = true\n"
      "etalon = false\n"
      "leakage = true\n"
      "m_factors = false\n"
      "memory_effect = true\n"
      "polarisation = true\n"
      "ppg = true\n"
      "radiometric = true\n"
      "radiometric_pmd = true\n"
      "straylight = true\n",
      out.str());
}

TEST(CalibrationFlags, CopiesSwitchOnTheirOwnMembers) {
  // The source lives on the heap and dies before the copies are used: a map still pointing into it
  // would show up in the sanitizer build as a use after free.
  std::unique_ptr<CalibrationFlags> original(new CalibrationFlags);
  // Etalon is off by default, so 0xC0FE in both copies shows that they took the source's switches
  // and not the defaults.
  original->getFlag("etalon") = true;
  CalibrationFlags copied(*original);
  CalibrationFlags assigned;
  assigned = *original;
  EXPECT_EQ(0xC0FE, copied.getMask());
  EXPECT_EQ(0xC0FE, assigned.getMask());

  copied.getFlag("ppg") = false;
  assigned.getFlag("leakage") = false;
  // The two writes above went through the copies' name lookups. With a map shared with the source,
  // they would have switched off its ppg and leakage.
  EXPECT_EQ(0xC0FE, original->getMask());
  EXPECT_TRUE(original->ppg);
  EXPECT_TRUE(original->leakage);
  original.reset();

  copied.getFlag("radiometric") = false;
  assigned.getFlag("m_factors") = true;
  // 0xC0FE less ppg (0x0020) is 0xC0DE, and less radiometric (0x8000) it is 0x40DE. The other copy
  // loses leakage (0x0040) and gains m_factors (0x0001), giving 0xC0BF.
  EXPECT_EQ(0x40DE, copied.getMask());
  EXPECT_FALSE(copied.ppg);
  EXPECT_FALSE(copied.radiometric);
  EXPECT_EQ(0xC0BF, assigned.getMask());
  EXPECT_FALSE(assigned.leakage);
  EXPECT_TRUE(assigned.mFactors);

  const CalibrationFlags& same = assigned;  // through a reference: the compiler does not flag it
  assigned = same;  // self-assignment keeps every switch
  EXPECT_EQ(0xC0BF, assigned.getMask());
}
