/*
 * Checks a two-level table of polarisation records, addressed by observation and then by slot.
 * Observations have to be sized first, then the slots of each observation, and only then can
 * records be set and read. The tests cover resizing in both directions and the refusal of indices
 * at either level.
 */
#include "classes/Level1b/Measurement/L1Polarisation.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "classes/Generic/GenericException.h"

using Level1b::L1Polarisation;
using Level1b::PolarisationValues;

namespace {

// getQ(0) returns the value at index 1 of q, so a record built here is recognised by getQ(0); its
// other values stay 0.
PolarisationValues recordWithQ1(double value) {
  PolarisationValues record;
  record.q[1] = value;
  return record;
}

}  // namespace

TEST(L1Polarisation, SizesObservationsAndSlots) {
  L1Polarisation polarisation;
  polarisation.setNoOfObservations(3);
  ASSERT_EQ(3u, polarisation.values.size());
  EXPECT_TRUE(polarisation.values[2].empty());

  polarisation.setNoOfIts(1, 2);
  polarisation.set(1, 1, recordWithQ1(0.5));
  EXPECT_EQ(0.0, polarisation.get(1, 0).getQ(0));
  EXPECT_EQ(0.5, polarisation.get(1, 1).getQ(0));

  // Growing keeps the existing slots; shrinking drops the last observations.
  polarisation.setNoOfIts(1, 3);
  EXPECT_EQ(0.5, polarisation.get(1, 1).getQ(0));
  EXPECT_EQ(0.0, polarisation.get(1, 2).getQ(0));
  // Adding observations must not disturb the slots already given to observation 1.
  polarisation.setNoOfObservations(5);
  EXPECT_EQ(3u, polarisation.values[1].size());
  polarisation.setNoOfObservations(1);
  EXPECT_EQ(1u, polarisation.values.size());
}

// The observation is checked before the slot, since the slot bound is the size of that
// observation's own list. Observation 1 was never given slots, so even slot 0 is refused there.
TEST(L1Polarisation, IndicesOutOfRangeRaiseAndChangeNothing) {
  L1Polarisation polarisation;
  polarisation.setNoOfObservations(2);
  polarisation.setNoOfIts(0, 1);
  polarisation.set(0, 0, recordWithQ1(0.25));
  const std::string PATH = "src/classes/Level1b/Measurement/L1Polarisation_";
  const std::string OBS = ": failed assertion `_obs < values.size()'";
  const std::string SLOT = ": failed assertion `_itIndex < values[_obs].size()'";
  struct Case { const char* name; std::function<void()> call; std::string expected; };
  const Case cases[] = {
      {"setNoOfIts at the observation count", [&] { polarisation.setNoOfIts(2, 1); }, PATH + "110" + OBS},
      {"set beyond the observations", [&] { polarisation.set(2, 0, recordWithQ1(9.0)); }, PATH + "127" + OBS},
      {"set beyond the slots", [&] { polarisation.set(0, 1, recordWithQ1(9.0)); }, PATH + "128" + SLOT},
      {"set into an observation without slots", [&] { polarisation.set(1, 0, recordWithQ1(9.0)); },
       PATH + "128" + SLOT},
      {"get beyond the observations", [&] { polarisation.get(2, 0); }, PATH + "152" + OBS},
      {"get beyond the slots", [&] { polarisation.get(0, 1); }, PATH + "153" + SLOT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.call();
      ADD_FAILURE() << "expected the assertion";
    } catch (const Generic::AssertException& e) {
      EXPECT_EQ(c.expected, e.getDescription());
    }
  }
  // The refused calls carried 9.0 or a new slot count; the sizes and the stored 0.25 show that
  // none of it arrived.
  ASSERT_EQ(2u, polarisation.values.size());
  ASSERT_EQ(1u, polarisation.values[0].size());
  EXPECT_TRUE(polarisation.values[1].empty());
  EXPECT_EQ(0.25, polarisation.get(0, 0).getQ(0));
}
