#pragma once

#include <cstddef>

#include "SampleProduct/SampleProduct.h"

namespace PelvaneTest {

// The first state line of a run of the calibrated sample, from its STATES record 1: id 10, category 1,
// duration 32, orbit phase 0.5, start 05-MAR-2004 07:08:09.25.
const char* const FIRST_STATE_LINE = "index 1 id 10 cat 1 dur 32 oph 0.5 date 05-MAR-2004 07:08:09.250000\n";

// An output pipe of one page: with manyStatesProduct, a run writing into it waits after its first state line
// until the test reads on.
const int HOLDING_PIPE_SIZE = 4096;

// The calibrated sample with 300 nadir states more, copies of state 5, which has no records: each prints its
// line and logs a record. After its first state line a run still has far more to print than a pipe of one
// page holds, so a test that stops reading there holds the run, its temporary file made, until it reads on.
inline PelvaneSample::ProductDescription manyStatesProduct() {
  const std::size_t more = 300;
  PelvaneSample::ProductDescription description = PelvaneSample::calibratedProduct();
  const PelvaneSample::State withoutRecords = description.states[4];
  description.states.insert(description.states.end(), more, withoutRecords);
  // One SUMMARY_QUALITY record per state, as the level-1c file copies them.
  for (PelvaneSample::DataSet& dataSet : description.dataSets) {
    if (dataSet.name != "SUMMARY_QUALITY") continue;
    const PelvaneSample::Bytes record(dataSet.records.begin(), dataSet.records.begin() + dataSet.dsrSize);
    for (std::size_t i = 0; i < more; ++i) dataSet.records.insert(dataSet.records.end(), record.begin(), record.end());
    dataSet.numDsr += more;
  }
  return description;
}

}  // namespace PelvaneTest
