#pragma once

namespace Generic {
class Level1bDSD;
class OutFile;
}  // namespace Generic

namespace Level1b {
class GenericLevel1bState;
}  // namespace Level1b

// The level-1c records of the PMD and fractional polarisation passes: one record per state, built whole in a
// buffer, checked against its size and appended. Each adds its size to DS_SIZE and 1 to NUM_DSR of dsd and sets
// DSR_SIZE to -1. The state is a NADIR, LIMB or OCCULTATION state with its STATES record; which states and data
// sets get records is the choice of the writer's dispatchers (MyLevel1bProduct::writePmdMds, writeFracPolMds).
namespace L1cPassRecords {

// The state's integrated PMD values, then the geolocation of every readout. A state without readouts is
// refused before anything is written; a PMD count that is no multiple of the readouts leaves the record short
// and fails its size assertion, unwritten.
void writePmdRecord(const Level1b::GenericLevel1bState& state, Generic::OutFile& out, Generic::Level1bDSD& dsd);
// The state's polarisation values of each integration time, longest first, then the geolocation of every
// readout. Refused before anything is written: a state without readouts, a shortest integration time of 0 or
// an integration time shorter than it, more polarisation records than 16 bits count.
void writeFracPolRecord(const Level1b::GenericLevel1bState& state, Generic::OutFile& out, Generic::Level1bDSD& dsd);

}  // namespace L1cPassRecords
