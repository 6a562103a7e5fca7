/*
 * Exercises the tables a Level1bProduct keeps around its calibration steps: which state each entry
 * of channel and flag word works on, which steps are requested or done, and which clusters and
 * channels are selected. The binding tests fill calibrationInfos first and then call
 * assignStatesToCalibrations, which points an entry either at the caller's state or at a
 * one-channel copy; getCalibrationRequests then groups the entries by that state. Static helpers
 * and the sun spectrum lookups are checked on their own. Refused input is recognised by its full
 * assertion text, and some of those tests also check that the tables kept their contents.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "classes/InputData/Retrieval/CalibrationFlags.h"
#include "classes/Level1b/L1Product/Level1bProduct.h"
#include "support/ExpectThrown.h"
#include "support/InMemoryState.h"

using Level1b::ChannelCalibrationInfo;
using Level1b::Level1bProduct;
using PelvaneTest::cluster;
using PelvaneTest::expectAssertion;
using PelvaneTest::InMemoryState;
using PelvaneTest::stateDescription;

namespace {

// Start of the expected assertion messages. Each test appends the number and the failed condition,
// so a changed number or condition text in the product breaks these comparisons.
const std::string AUX = "src/classes/Level1b/L1Product/Level1bProductAux_";

// One entry per (channel, word) pair, switches as given, owned by the product.
void addEntry(Level1bProduct& product, std::uint16_t channel, std::uint16_t word, CalibrationFlags flags) {
  // The flags go into the owning list first because the entry below takes only a raw pointer to
  // the element just added.
  product.ownedCalibrationFlags.emplace_back(new CalibrationFlags(flags));
  // The channel fills the low 16 bits and the word the high 16: channel 2 with word 0x00F7 gives
  // 0x00F70002. The cast widens the word to unsigned 32 bits before the shift, so a word with its
  // top bit set, such as 0x80F7, does not overflow a signed int.
  const std::uint32_t id = channel | static_cast<std::uint32_t>(word) << 16;
  // The same id serves as map key and as channelId, which the binding insists on. The state stays
  // null until assignStatesToCalibrations runs.
  product.calibrationInfos.emplace(
      id, ChannelCalibrationInfo(channel, id, product.ownedCalibrationFlags.back().get(), nullptr));
}

// A nadir state with two readouts and one cluster in each of the eight channels.
InMemoryState eightChannelState(int mdsType = PelvaneSample::NADIR) {
  std::vector<PelvaneSample::Cluster> clusters;
  // Clusters number their channels from 1, while the product and the signal accessors count from
  // 0. Each cluster covers pixels 10 to 13, so a test that sets a signal should stay in that
  // range.
  for (std::uint8_t c = 1; c <= 8; ++c) clusters.push_back(cluster(c, 10, 4, 0.25f, 4, 1));
  return InMemoryState(stateDescription(mdsType, 1, 0.5f, {4}, clusters), 2);
}

}  // namespace

// For n from 8 to 15 the word bit is 23 - n, so n = 15 tests bit 8, mask 0x0100. From 24 on the
// answer is false even for a word with all bits set, so a large n is no error.
TEST(Level1bProductBookkeeping, TestFlagBitFindsTheStepBitInTheWord) {
  struct Case {
    std::uint16_t word;
    std::uint16_t n;
    bool expected;
  };
  // Step bits 0 to 7 are word bits 7 to 0; 8 and 9 are bits 15 and 14.
  const Case cases[] = {
      {0x00C0, 0, true},    {0x00C0, 1, true},  {0x00C0, 2, false}, {0x8000, 8, true},  {0x8000, 7, false},
      {0x0001, 7, true},    {0x0080, 0, true},  {0x4000, 9, true},  {0x4000, 8, false}, {0x0020, 2, true},
      {0x0010, 3, true},    {0x0008, 4, true},  {0x0004, 5, true},  {0x0002, 6, true},  {0xFFFF, 24, false},
      {0xFFFF, 200, false}, {0x0100, 15, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.word) + " bit " + std::to_string(c.n));
    EXPECT_EQ(c.expected, Level1bProduct::testFlagBit(c.word, c.n));
  }
}

TEST(Level1bProductBookkeeping, EntryStartsWithEveryStepNotDone) {
  CalibrationFlags flags;
  // The shift binds tighter than the bitwise or, so the id is 0x00F70003.
  const ChannelCalibrationInfo info(3, 3 | 0x00F7u << 16, &flags, nullptr);
  EXPECT_EQ(3, info.channel);
  EXPECT_EQ(3u | 0x00F7u << 16, info.channelId);
  EXPECT_EQ(&flags, info.flags);
  EXPECT_EQ(nullptr, info.state);
  EXPECT_FALSE(info.ownsState);
  const std::vector<std::string> names = {"calculate_errors", "etalon",       "leakage", "m_factors",
                                          "memory_effect",    "polarisation", "ppg",     "radiometric",
                                          "radiometric_pmd",  "straylight"};
  std::vector<std::string> keys;
  for (const auto& step : info.stepsDone) {
    keys.push_back(step.first);
    EXPECT_FALSE(step.second);
  }
  // Compares the order as well as the names: a new step has to be entered in the list above at its
  // alphabetical place.
  EXPECT_EQ(names, keys);
  ChannelCalibrationInfo copy(info);
  copy.stepsDone["ppg"] = true;
  EXPECT_FALSE(info.stepsDone.at("ppg"));  // the map is copied deeply
  // The flags are shared by pointer, unlike the map, so the flags object must outlive every copy
  // of the entry.
  EXPECT_EQ(&flags, copy.flags);
}

// With a single word per channel no entry needs a state of its own: all eight point at the
// caller's object, and the word is recorded for each channel.
TEST(Level1bProductBookkeeping, OneWordPerChannelBindsTheStateItself) {
  Level1bProduct product;
  for (std::uint16_t c = 0; c < 8; ++c) addEntry(product, c, 0x00F7, CalibrationFlags());
  InMemoryState state = eightChannelState();
  product.assignStatesToCalibrations(&state.state());
  for (const auto& entry : product.calibrationInfos) {
    EXPECT_EQ(&state.state(), entry.second.state);
    EXPECT_FALSE(entry.second.ownsState);
  }
  ASSERT_EQ(8u, product.channelFlagWords.size());
  for (const auto& word : product.channelFlagWords) EXPECT_EQ(0x00F7, word.second);
  EXPECT_TRUE(product.stateCopies.empty());
}

TEST(Level1bProductBookkeeping, SecondWordOfAChannelGetsAOneChannelCopy) {
  struct Case {
    const char* name;
    int mdsType;
  };
  const Case cases[] = {{"nadir", PelvaneSample::NADIR}, {"limb", PelvaneSample::LIMB}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Level1bProduct product;
    // The larger word is added first on purpose. The entry with 0x00F7 still gets the shared
    // state, so the order of insertion does not decide which entry is copied.
    addEntry(product, 2, 0x80F7, CalibrationFlags());
    addEntry(product, 2, 0x00F7, CalibrationFlags());
    InMemoryState state = eightChannelState(k.mdsType);
    // Marks measurement 1, channel 2, pixel 11. In the copy the same value has to turn up under
    // channel index 0, with measurement and pixel unchanged.
    state.setSignal(1, 2, 11, 42.0);
    product.assignStatesToCalibrations(&state.state());

    const ChannelCalibrationInfo& shared = product.calibrationInfos.at(2 | 0x00F7u << 16);
    const ChannelCalibrationInfo& own = product.calibrationInfos.at(2 | 0x80F7u << 16);
    EXPECT_EQ(&state.state(), shared.state);
    EXPECT_FALSE(shared.ownsState);
    EXPECT_EQ(0x00F7, product.channelFlagWords.at(2));
    ASSERT_NE(nullptr, own.state);
    EXPECT_NE(&state.state(), own.state);
    EXPECT_TRUE(own.ownsState);
    ASSERT_EQ(1u, product.stateCopies.size());
    // stateCopies is keyed by the address of the copy and gives the flag word the copy was made
    // for.
    EXPECT_EQ(0x80F7, product.stateCopies.at(own.state));
    // The copy holds channel 2 as its only channel.
    const Level1b::GenericLevel1bState& copy = *own.state;
    EXPECT_EQ(2u, copy.getNoOfMeasurements());
    EXPECT_EQ(1, copy.getGenericMeasurement(1).signal.getNoOfChannels());
    EXPECT_EQ(42.0, copy.getGenericMeasurement(1).getSignal(0, 11));

    // Bound to the next state, the entry lets its old copy go and keeps one copy.
    InMemoryState next = eightChannelState(k.mdsType);
    // This call replaces the first copy, so the reference taken to it above must not be read from
    // here on.
    product.assignStatesToCalibrations(&next.state());
    EXPECT_EQ(1u, product.stateCopies.size());
    EXPECT_EQ(1u, product.ownedStateCopies.size());
    EXPECT_EQ(&next.state(), product.calibrationInfos.at(2 | 0x00F7u << 16).state);
  }
}

TEST(Level1bProductBookkeeping, FirstWordBoundStaysTheChannelsWord) {
  Level1bProduct product;
  addEntry(product, 1, 0x00F7, CalibrationFlags());
  // Stands for a word recorded by an earlier binding. The entry carries 0x00F7, yet the recorded
  // 0x0080 must survive the call.
  product.channelFlagWords[1] = 0x0080;
  InMemoryState state = eightChannelState();
  product.assignStatesToCalibrations(&state.state());
  EXPECT_EQ(0x0080, product.channelFlagWords.at(1));
}

TEST(Level1bProductBookkeeping, BindingRefusesWhatItCannotBind) {
  struct Case {
    const char* name;
    std::string expected;
  };
  const Case cases[] = {
      {"key and channelId differ", AUX + "2507: failed assertion `info.channelId == it->first'"},
      {"no state to copy", AUX + "2525: failed assertion `channelState'"},
  };
  {
    SCOPED_TRACE(cases[0].name);
    Level1bProduct product;
    CalibrationFlags flags;
    // Key 5 against channelId 6: the two must agree, because the binding checks them before it
    // uses the entry.
    product.calibrationInfos.emplace(5u, ChannelCalibrationInfo(5, 6, &flags, nullptr));
    InMemoryState state = eightChannelState();
    expectAssertion(cases[0].expected, [&] { product.assignStatesToCalibrations(&state.state()); });
  }
  {
    SCOPED_TRACE(cases[1].name);
    Level1bProduct product;
    addEntry(product, 2, 0x00F7, CalibrationFlags());
    addEntry(product, 2, 0x80F7, CalibrationFlags());
    // Two words for channel 2 force a copy for the second one, and a null state offers nothing to
    // copy. The failure must leave no entry in stateCopies.
    expectAssertion(cases[1].expected, [&] { product.assignStatesToCalibrations(nullptr); });
    EXPECT_TRUE(product.stateCopies.empty());
  }
}

TEST(Level1bProductBookkeeping, SecondEntryOfOneChannelAndWordNeedsAState) {
  Level1bProduct product;
  CalibrationFlags flags;
  // Keys 0x10002 and 0x10003 both name channel 2 with word 1.
  product.calibrationInfos.emplace(0x10002u, ChannelCalibrationInfo(2, 0x10002u, &flags, nullptr));
  product.calibrationInfos.emplace(0x10003u, ChannelCalibrationInfo(2, 0x10003u, &flags, nullptr));
  InMemoryState state = eightChannelState();
  // The first entry records word 1 for channel 2. The second finds that word already recorded
  // while holding no state itself, which the binding refuses.
  expectAssertion(AUX + "2533: failed assertion `info.state'",
                  [&] { product.assignStatesToCalibrations(&state.state()); });
  // Once the second entry holds a state, the same call goes through.
  product.calibrationInfos.at(0x10003u).state = &state.state();
  product.assignStatesToCalibrations(&state.state());
}

TEST(Level1bProductBookkeeping, RequestsServeCopiesAndTheSharedState) {
  {
    SCOPED_TRACE("no entries");
    Level1bProduct product;
    const Level1bProduct::CalibrationRequests requests = product.getCalibrationRequests("ppg");
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ(nullptr, requests.begin()->first);
    EXPECT_FALSE(requests.begin()->second.requested);
    EXPECT_FALSE(requests.begin()->second.done);
    // Channel 8 lies just past the indices 0 to 7, so it cannot be taken for a single channel.
    EXPECT_EQ(8, requests.begin()->second.channel);
  }
  Level1bProduct product;
  CalibrationFlags noPpg;
  noPpg.ppg = false;
  CalibrationFlags withEtalon;
  withEtalon.etalon = true;
  addEntry(product, 0, 0x00D7, noPpg);               // shared, no PPG
  addEntry(product, 1, 0x00F7, CalibrationFlags());  // shared, PPG
  addEntry(product, 1, 0x80F7, withEtalon);          // copy of channel 1
  InMemoryState state = eightChannelState();
  product.assignStatesToCalibrations(&state.state());
  ChannelCalibrationInfo& own = product.calibrationInfos.at(1 | 0x80F7u << 16);
  // Marks the step done in the copy's entry alone; the shared item must still report it as not
  // done.
  own.stepsDone["etalon"] = true;

  struct Case {
    const char* step;
    bool sharedRequested;
    bool copyRequested;
    bool copyDone;
  };
  // For "ppg" the shared item is requested because channel 1 asks for it, although channel 0 has
  // it switched off: one entry is enough. An unknown step name counts as not requested and raises
  // no error.
  const Case cases[] = {
      {"ppg", true, true, false},
      {"etalon", false, true, true},
      {"m_factors", false, false, false},
      {"no_such_step", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    const Level1bProduct::CalibrationRequests requests = product.getCalibrationRequests(c.step);
    // One item covers all entries bound to the shared state and one more covers the copy, whether
    // or not the step is requested.
    ASSERT_EQ(2u, requests.size());
    // Without a request the shared item has no state.
    Level1b::GenericLevel1bState* shared = c.sharedRequested ? &state.state() : nullptr;
    ASSERT_EQ(1u, requests.count(shared));
    EXPECT_EQ(c.sharedRequested, requests.at(shared).requested);
    EXPECT_FALSE(requests.at(shared).done);
    EXPECT_EQ(Level1bProduct::ALL_CHANNELS, requests.at(shared).channel);
    ASSERT_EQ(1u, requests.count(own.state));
    EXPECT_EQ(c.copyRequested, requests.at(own.state).requested);
    EXPECT_EQ(c.copyDone, requests.at(own.state).done);
    EXPECT_EQ(1, requests.at(own.state).channel);
  }
}

TEST(Level1bProductBookkeeping, SelectionsFollowClustersAndTheirChannels) {
  Level1bProduct product;
  // Eight clusters, cluster k in channel k + 1.
  InMemoryState state = eightChannelState();
  product.clearSelections();
  EXPECT_EQ(std::vector<bool>(64, false), product.clusterMask);
  EXPECT_EQ(std::vector<bool>(8, false), product.channelMask);

  product.selectStateCluster(state.state(), 3, true);
  EXPECT_TRUE(product.clusterMask[3]);
  EXPECT_TRUE(product.channelMask[3]);
  product.selectStateCluster(state.state(), 3, false);
  EXPECT_FALSE(product.clusterMask[3]);
  EXPECT_TRUE(product.channelMask[3]);  // deselection never clears a channel
  // Index 10 is within the 64 flags but beyond the state's eight clusters. The cluster flag
  // changes, and with no channel to look up the channel mask stays as it was.
  product.selectStateCluster(state.state(), 10, true);
  EXPECT_TRUE(product.clusterMask[10]);
  EXPECT_EQ(std::vector<bool>({false, false, false, true, false, false, false, false}), product.channelMask);
  product.selectStateCluster(state.state(), 10, false);
  EXPECT_FALSE(product.clusterMask[10]);

  // Snapshot to show that the range check comes before any change to the mask.
  const std::vector<bool> before = product.clusterMask;
  expectAssertion(AUX + "2289: failed assertion `_icl >= 0 && _icl < MAXIMUM_CLUSTERS'",
                  [&] { product.selectStateCluster(state.state(), 70, true); });
  EXPECT_EQ(before, product.clusterMask);

  // selectCluster: the nadir state first, nothing without a state.
  product.clearSelections();
  // Without a state selectCluster leaves even the cluster flag alone, whereas selectStateCluster
  // given a null state still sets it.
  product.selectCluster(5, true);
  EXPECT_FALSE(product.clusterMask[5]);
  product.l1bNadirState = state.nadir();
  product.selectCluster(6, true);
  EXPECT_TRUE(product.channelMask[6]);
  // The product was declared before the state and so is destroyed after it; clearing the pointer
  // keeps it from referring to a destroyed state.
  product.l1bNadirState = nullptr;
}

TEST(Level1bProductBookkeeping, SelectStateClusterTakesAStatePointer) {
  Level1bProduct product;
  InMemoryState state = eightChannelState();
  product.clearSelections();
  // The tool passes its monitoring state by pointer.
  product.selectStateCluster(state.nadir(), 5, true);
  EXPECT_TRUE(product.clusterMask[5]);
  EXPECT_EQ(std::vector<bool>({false, false, false, false, false, true, false, false}), product.channelMask);
  // A null state has no clusters: the cluster flag alone changes.
  product.selectStateCluster(nullptr, 2, true);
  EXPECT_TRUE(product.clusterMask[2]);
  EXPECT_FALSE(product.channelMask[2]);
  product.selectStateCluster(nullptr, 5, false);
  EXPECT_FALSE(product.clusterMask[5]);
  EXPECT_TRUE(product.channelMask[5]);
  const std::vector<bool> before = product.clusterMask;
  // 64 is the first index past the mask, and a null state does not bypass the range check.
  expectAssertion(AUX + "2289: failed assertion `_icl >= 0 && _icl < MAXIMUM_CLUSTERS'",
                  [&] { product.selectStateCluster(nullptr, 64, true); });
  EXPECT_EQ(before, product.clusterMask);
}

// Channel indices 5 and 7 lose 0.00118125 from an exposure time above 0.031 before the
// multiplication: 2.0 at 0.5 in channel 5 gives 2 x 0.49881875 = 0.9976375. Otherwise the result
// is plainly value times exposure time.
TEST(Level1bProductBookkeeping, ScaleWithExposureTimeReducesTheLastChannels) {
  struct Case {
    double value;
    double pet;
    std::uint16_t channel;
    double expected;
  };
  const Case cases[] = {
      {2.0, 0.5, 5, 2 * (0.5 - 0.00118125)},
      {2.0, 0.031, 7, 2.0 * 0.031},  // no reduction at exactly 0.031
      {2.0, 0.5, 4, 1.0},            // channel 4 is never reduced
      {3.0, 1.0, 7, 3 * (1.0 - 0.00118125)},
      {2.0, 0.5, 0, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.pet) + " channel " + std::to_string(c.channel));
    EXPECT_DOUBLE_EQ(c.expected, Level1bProduct::scaleWithExposureTime(c.value, c.pet, c.channel));
  }
}

TEST(Level1bProductBookkeeping, SunSpectrumQueriesFindTheIds) {
  Level1bProduct product;
  // Both output pointers may be null, in which case only the return value matters.
  EXPECT_FALSE(product.findSmrD0(nullptr, nullptr));
  std::uint32_t index = 99;
  EXPECT_FALSE(product.findSmrD0(nullptr, &index));
  EXPECT_FALSE(product.testMfSmrId(0, "D0"));

  const char* const ids[] = {"S0", "D0", "D0"};
  for (std::size_t s = 0; s < 3; ++s) {
    Level1b::SunReferenceSpectrum spectrum;
    spectrum.spectrumId = ids[s];
    // Gives each spectrum its own first wavelength, 100, 101 and 102, so the value read back tells
    // which one was found.
    spectrum.wavelength[0][0] = 100.0 + s;
    product.sunReferenceSpectra.push_back(spectrum);
  }
  EXPECT_FALSE(product.findSmrD0(nullptr, nullptr));
  // Starts with one channel on purpose: a successful search must give the caller's vector all
  // eight.
  Generic::ChannelVector<double> wavelength(1);
  ASSERT_TRUE(product.findSmrD0(&wavelength, &index));
  EXPECT_EQ(1u, index);  // the first "D0"
  EXPECT_EQ(8, wavelength.getNoOfChannels());
  EXPECT_EQ(101.0, wavelength[0][0]);
  // Reset so that the 1 expected below has to come from the second search.
  index = 99;
  EXPECT_TRUE(product.findSmrD0(nullptr, &index));
  EXPECT_EQ(1u, index);

  product.sunReferenceSpectra[1].spectrumId = "D2";
  product.sunReferenceSpectra[2].spectrumId = "X0";
  // None of the ids "S0", "D2" and "X0" is "D0", so sharing one character with it is not a match.
  EXPECT_FALSE(product.findSmrD0(nullptr, &index));

  struct Case {
    std::uint16_t index;
    const char* id;
    bool expected;
  };
  // Index 3 equals the number of spectra and yields false instead of an access past the end. The
  // id with a trailing blank shows that the whole string must match.
  const Case cases[] = {{0, "S0", true}, {1, "D2", true}, {1, "D0", false}, {3, "S0", false}, {0, "S0 ", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.index) + c.id);
    EXPECT_EQ(c.expected, product.testMfSmrId(c.index, c.id));
  }
  const double a = 1.0;
  const double b = 2.0;
  // The arguments are addresses, but the values behind them are compared. Equal values give false,
  // as a strict ordering requires.
  EXPECT_TRUE(Level1bProduct::doubleLess(&a, &b));
  EXPECT_FALSE(Level1bProduct::doubleLess(&b, &a));
  EXPECT_FALSE(Level1bProduct::doubleLess(&a, &a));
}
