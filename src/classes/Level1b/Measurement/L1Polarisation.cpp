/*
 * Keeps a ragged table of polarisation records, one row per observation, which must be sized with
 * setNoOfObservations, then setNoOfIts for each row, before set and get can reach a record.
 */
#include "classes/Level1b/Measurement/L1Polarisation.h"

#include "utilities/General/Util.h"

namespace Level1b {

namespace {
const char* const SOURCE_PATH = "src/classes/Level1b/Measurement/L1Polarisation";
const char* const EXPR_OBS = "_obs < values.size()";
const char* const EXPR_IT_INDEX = "_itIndex < values[_obs].size()";

using Generic::AssertSite;
const AssertSite SET_NO_OF_ITS_OBS{110, EXPR_OBS};
const AssertSite SET_OBS{127, EXPR_OBS};
const AssertSite SET_IT_INDEX{128, EXPR_IT_INDEX};
const AssertSite GET_OBS{152, EXPR_OBS};
const AssertSite GET_IT_INDEX{153, EXPR_IT_INDEX};
}  // namespace

// Rows below n keep their records; added rows start empty, so every itIndex fails there until
// setNoOfIts sizes them.
void L1Polarisation::setNoOfObservations(std::uint16_t n) { values.resize(n); }

void L1Polarisation::setNoOfIts(std::uint16_t obs, std::uint16_t n) {
  Generic::check(obs < values.size(), SOURCE_PATH, SET_NO_OF_ITS_OBS);
  values[obs].resize(n, PolarisationValues());
}

void L1Polarisation::set(std::uint16_t obs, std::uint16_t itIndex, const PolarisationValues& record) {
  Generic::check(obs < values.size(), SOURCE_PATH, SET_OBS);
  // Must follow the obs check, since it already indexes values with obs.
  Generic::check(itIndex < values[obs].size(), SOURCE_PATH, SET_IT_INDEX);
  values[obs][itIndex] = record;
}

// The reference points into the table, so resizing the row or the table can leave it dangling.
const PolarisationValues& L1Polarisation::get(std::uint16_t obs, std::uint16_t itIndex) const {
  Generic::check(obs < values.size(), SOURCE_PATH, GET_OBS);
  Generic::check(itIndex < values[obs].size(), SOURCE_PATH, GET_IT_INDEX);
  return values[obs][itIndex];
}

}  // namespace Level1b
