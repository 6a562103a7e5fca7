/*
 * Builds one state in memory by having the sample builder write a one-state product, decoding that
 * product's STATES record, and sizing a state object of the kind the MDS type selects. The
 * constructor does all of this, so the setters and getters find their readouts in place. They work
 * through the generic base of the state; only the mirror readings go through the typed pointers.
 * Error vectors are changed by fetching a copy, altering one value and storing the copy back.
 */
#include "support/InMemoryState.h"

#include <stdexcept>

namespace PelvaneTest {

namespace {
// Takes the concrete state type because the measurements sit in the concrete classes. All four
// containers get the same readout count, so one index i addresses a readout in each of them.
template <typename State>
void sizeState(State& state, std::uint16_t readouts) {
  state.measurements.resize(readouts);
  state.noiseError.assign(readouts, Generic::ChannelVector<double>(Generic::NR_OF_CHANNELS));
  state.darkSignalSubtractionError.assign(readouts, Generic::ChannelVector<double>(Generic::NR_OF_CHANNELS));
  state.polarisation.setNoOfObservations(readouts);
}
}  // namespace

PelvaneSample::Cluster cluster(std::uint8_t channel, std::uint16_t startPixel, std::uint16_t length,
                               float pixelExposureTime, std::uint16_t integrationTime, std::uint16_t coAdding) {
  return PelvaneSample::Cluster{1, channel, startPixel, length, pixelExposureTime, integrationTime, coAdding, 1, 1};
}

PelvaneSample::State stateDescription(int mdsType, std::uint16_t category, float orbitPhase,
                                      const std::vector<std::uint16_t>& integrationTimes,
                                      const std::vector<PelvaneSample::Cluster>& clusters) {
  // A copy of the sample's first state, so fields not set below keep its values.
  PelvaneSample::State state = PelvaneSample::sevenStateProduct().states.at(0);
  state.mdsType = static_cast<std::uint8_t>(mdsType);
  state.category = category;
  state.orbitPhase = orbitPhase;
  state.integrationTimes = integrationTimes;
  // One fraction for each integration time, so the two lists stay equally long.
  state.polFractions.assign(integrationTimes.size(), 0);
  // Relies on the caller's order: {16, 4} gives 16, while {4, 16} would give 4. An empty list
  // gives 0, since front() needs an element.
  state.longestIntegrationTime = integrationTimes.empty() ? 0 : integrationTimes.front();
  state.clusters = clusters;
  // Count, length and bytes of the sample state's own records are cleared together; a leftover
  // count would announce records that the state no longer has.
  state.numDsr = 0;
  state.dsrLength = 0;
  state.mdsRecords.clear();
  state.patternRecords = false;
  return state;
}

// The name must match exactly. An unknown name throws rather than returning an empty buffer, which
// could pass for a data set without records.
ByteBuffer keyDataRecords(const std::string& name) {
  for (const PelvaneSample::DataSet& dataSet : PelvaneSample::calibrationDataSets()) {
    if (dataSet.name == name) return dataSet.records;
  }
  throw std::invalid_argument("no calibration data set " + name);
}

InMemoryState::InMemoryState(const PelvaneSample::State& description, std::uint16_t readouts)
    : stateInfo(new Level1b::L1bStateInfo()) {
  PelvaneSample::ProductDescription product = PelvaneSample::sevenStateProduct();
  // Replaces the seven states, so the description becomes state 0, the record looked up below. The
  // product must not change between buildProduct and layoutOf, or the offset would not fit the
  // bytes.
  product.states.assign(1, description);
  const ByteBuffer bytes = PelvaneSample::buildProduct(product);
  std::uint32_t offset = static_cast<std::uint32_t>(PelvaneSample::layoutOf(product).stateRecord(0));
  stateInfo->read(&bytes, offset);

  // generic owns the new state; the typed pointer is a second, non-owning view of it. Just one of
  // the three typed pointers gets set.
  if (description.mdsType == PelvaneSample::NADIR) {
    nadirState = new Level1b::Level1bNadirState();
    generic.reset(nadirState);
    sizeState(*nadirState, readouts);
  } else if (description.mdsType == PelvaneSample::LIMB || description.mdsType == PelvaneSample::OCCULTATION) {
    limbState = new Level1b::Level1bLimbState();
    generic.reset(limbState);
    sizeState(*limbState, readouts);
  } else if (description.mdsType == PelvaneSample::MONITORING) {
    monitoringState = new Level1b::Level1bMonitoringState();
    generic.reset(monitoringState);
    sizeState(*monitoringState, readouts);
  } else {
    throw std::invalid_argument("in-memory states are nadir, limb, occultation or monitoring states");
  }
  // The state refers to members of this object. Both are declared before generic, so on
  // destruction the state goes first and its pointers stay valid until then.
  generic->stateInfo = stateInfo.get();
  generic->corners = &corners;
}

Level1b::GenericMeasurement& InMemoryState::measurement(std::uint16_t i) { return generic->getGenericMeasurement(i); }

// A const unique_ptr still yields a mutable object, so the cast is what makes this call use const
// access.
const Level1b::GenericMeasurement& InMemoryState::measurement(std::uint16_t i) const {
  return static_cast<const Level1b::GenericLevel1bState&>(*generic).getGenericMeasurement(i);
}

void InMemoryState::setSignal(std::uint16_t i, std::uint16_t c, std::uint16_t p, double value) {
  measurement(i).setSignal(c, p, value);
}

// The counters are 32 bits wide so that first + count may reach 65536, a bound a 16-bit counter
// would wrap around before meeting. First 1000 and count 24 fill pixels 1000 to 1023; count 0
// fills none.
void InMemoryState::fillSignal(std::uint16_t c, std::uint16_t first, std::uint16_t count, double value) {
  for (std::uint32_t i = 0; i < generic->getNoOfMeasurements(); ++i) {
    for (std::uint32_t p = first; p < static_cast<std::uint32_t>(first) + count; ++p) {
      setSignal(static_cast<std::uint16_t>(i), c, static_cast<std::uint16_t>(p), value);
    }
  }
}

double InMemoryState::signal(std::uint16_t i, std::uint16_t c, std::uint16_t p) const {
  return measurement(i).getSignal(c, p);
}

void InMemoryState::setMemoryEffect(std::uint16_t i, std::uint16_t c, std::uint16_t p, signed char value) {
  measurement(i).memoryEffectValues[c][p] = value;
}

void InMemoryState::setStraylight(std::uint16_t i, std::uint16_t c, std::uint16_t p, unsigned char value) {
  measurement(i).straylightValues[c][p] = value;
}

void InMemoryState::setStraylightScale(std::uint16_t i, std::uint16_t c, unsigned char value) {
  measurement(i).setStraylightScale(c, value);
}

Generic::ChannelVector<double> InMemoryState::errorVector(bool noise, std::uint16_t i) const {
  return noise ? generic->getNoiseError(i) : generic->getDarkSignalSubtractionError(i);
}

// The value is changed in a copy, so the vector has to be stored back to take effect; the other
// values of the readout return as they were.
void InMemoryState::setNoiseError(std::uint16_t i, std::uint16_t e, std::uint16_t p, double value) {
  Generic::ChannelVector<double> error = errorVector(true, i);
  error[e][p] = value;
  generic->setNoiseError(i, error);
}

void InMemoryState::setDarkError(std::uint16_t i, std::uint16_t e, std::uint16_t p, double value) {
  Generic::ChannelVector<double> error = errorVector(false, i);
  error[e][p] = value;
  generic->setDarkSignalSubtractionError(i, error);
}

double InMemoryState::noiseError(std::uint16_t i, std::uint16_t e, std::uint16_t p) const {
  return generic->getNoiseError(i)(e, p);
}

double InMemoryState::darkError(std::uint16_t i, std::uint16_t e, std::uint16_t p) const {
  return generic->getDarkSignalSubtractionError(i)(e, p);
}

void InMemoryState::setPolarisation(std::uint16_t i, std::uint16_t slot, const Level1b::PolarisationValues& values) {
  Level1b::L1Polarisation& polarisation = generic->polarisation;
  // Slot 2 of a readout with one slot asks for 3 slots. A slot that exists already leaves the
  // number of slots alone.
  if (polarisation.values.at(i).size() <= slot) polarisation.setNoOfIts(i, static_cast<std::uint16_t>(slot + 1));
  polarisation.set(i, slot, values);
}

// Chooses by the pointer that is set. The last branch needs no test, because the constructor
// throws unless it has set one of the three.
void InMemoryState::setMirrors(std::uint16_t i, double esm, double asmAngle) {
  if (nadirState != nullptr) {
    nadirState->measurements.at(i).geolocation.esmPosition = esm;
  } else if (limbState != nullptr) {
    limbState->measurements.at(i).geolocation.esmPosition = esm;
    limbState->measurements.at(i).geolocation.asmPosition = asmAngle;
  } else {
    monitoringState->measurements.at(i).geolocation.esmPosition = esm;
    monitoringState->measurements.at(i).geolocation.asmPosition = asmAngle;
  }
}

}  // namespace PelvaneTest
