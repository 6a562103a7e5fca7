#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "classes/Generic/Container/ChannelVector.h"
#include "classes/InputData/Geolocation/GroundCorners.h"
#include "classes/InputData/Orbit/L1bSlitFuncParam.h"
#include "classes/InputData/Retrieval/CalibrationFlags.h"
#include "classes/InputData/Retrieval/LimbWindow.h"
#include "classes/InputData/Retrieval/NadirWindow.h"
#include "classes/Level1b/Calibration/ChannelCalibrationInfo.h"
#include "classes/Level1b/Calibration/DarkMeasurement.h"
#include "classes/Level1b/Calibration/InstrumentParam.h"
#include "classes/Level1b/Calibration/KeyDataErrors.h"
#include "classes/Level1b/Calibration/LeakageCurrent.h"
#include "classes/Level1b/Calibration/PolSensParamLimb.h"
#include "classes/Level1b/Calibration/PpgEtalon.h"
#include "classes/Level1b/Calibration/QualitySummary.h"
#include "classes/Level1b/Calibration/RadSensParamLimb.h"
#include "classes/Level1b/Calibration/SpectralBase.h"
#include "classes/Level1b/Calibration/SpectralCalibration.h"
#include "classes/Level1b/Calibration/SunReferenceSpectrum.h"
#include "classes/Level1b/L1Product/Level1bProductBase.h"
#include "classes/Level1b/L1Product/Level1bProductGrids.h"

namespace Generic {
class InFile;
class Level1bDSD;
}  // namespace Generic

namespace InputData {
class FitWindow;
class State;
class SunObservation;
}  // namespace InputData

namespace Level1b {

class GenericLevel1bState;
enum class PixelReading;
class Level1bLimbState;
class Level1bNadirState;

// One point of a fractional polarisation curve; points compare by wavelength only.
struct PolarisationPoint {
  PolarisationPoint() : wavelength(0.0), value(0.0) {}
  PolarisationPoint(double _wavelength, double _value) : wavelength(_wavelength), value(_value) {}
  double wavelength;
  double value;
  bool operator<(const PolarisationPoint& other) const { return wavelength < other.wavelength; }
  bool operator==(const PolarisationPoint& other) const { return wavelength == other.wavelength; }
};
typedef std::vector<PolarisationPoint> PolarisationPoints;

// Sorts the Q list, then the U list, by wavelength, stably (measured points stay before model points of the
// same wavelength), then extends each list that is not empty, Q first, by copies of its first point at 100 and
// 50 below and of its last point at 50 and 100 above.
void padPolarisationPoints(PolarisationPoints& uList, PolarisationPoints& qList);
void padPolarisationPoints(std::list<PolarisationPoint>& uList, std::list<PolarisationPoint>& qList);

// What a caller reads of a state's detector pixels (signals, straylight and memory-effect values) and error
// vectors; the readers and the steps leave the rest as it is. Only these combinations exist.
enum class PassMode {
  // Every readout whole, the library's default: the state readers zero every readout before decoding, and
  // the error steps give a cluster's pixels in the measurements that do not read it out the cluster's latest
  // values of the call.
  WHOLE_READOUTS,
  // Pixels and error vectors only at the clusters read out in a measurement, as the level-1c records, the
  // ASCII files and the calibration steps read them: the state readers zero only those clusters' pixels
  // before decoding, and the error steps leave a cluster's pixels in the measurements that do not read it
  // out as they are.
  READ_OUT_CLUSTERS,
  // None of a state's detector pixels after the memory-effect and leakage steps, as a pass that writes only
  // PMD or polarisation records: the state readers check the cluster data without decoding it, and those two
  // steps check, log and fail as ever but leave the pixels and error vectors as they are; the error steps
  // work as with READ_OUT_CLUSTERS.
  NO_DETECTOR_PIXELS
};

// The opened level-1b product with everything derived from it: the calibration key data, the m-factors of
// an m-factor file, the calibration bookkeeping, the selections, the current state object of each kind and
// the calibration steps on a state's measurements.
class Level1bProduct : public Level1bProductBase {
 public:
  // The mirror-angle grids of the sensitivity tables.
  typedef Level1b::EsmAngleGrid EsmAngleGrid;
  typedef Level1b::EsmAsmAngleGrid EsmAsmAngleGrid;
  // Number of values of a complete m-factor vector: element channel x 1024 + pixel.
  static constexpr std::uint32_t M_FACTOR_VALUES = 8192;

  // Step bits of the calibration steps, in chain order; testFlagBit finds each in a flag word.
  static constexpr std::uint16_t MEMORY_EFFECT_BIT = 0;
  static constexpr std::uint16_t LEAKAGE_BIT = 1;
  static constexpr std::uint16_t PPG_BIT = 2;
  static constexpr std::uint16_t ETALON_BIT = 3;
  static constexpr std::uint16_t STRAYLIGHT_BIT = 4;
  static constexpr std::uint16_t ERRORS_BIT = 5;
  static constexpr std::uint16_t POLARISATION_BIT = 6;
  static constexpr std::uint16_t M_FACTOR_BIT = 7;
  static constexpr std::uint16_t RADIOMETRIC_BIT = 8;
  // The channel of the calibration request that serves every channel without a state copy of its own.
  static constexpr std::uint16_t ALL_CHANNELS = 8;

  // Pending work of one step on one state; the state is the key of the map getCalibrationRequests gives.
  struct CalibrationRequest {
    bool requested;
    bool done;
    std::uint16_t channel;  // 0-based, or ALL_CHANNELS
  };
  typedef std::map<GenericLevel1bState*, CalibrationRequest> CalibrationRequests;

  // Where a state's measurement records begin in its measurement data set.
  struct MdsPosition {
    std::uint64_t offset;         // bytes from the start of the file
    std::uint32_t recordsBefore;  // records of earlier states in the data set
  };

  // Default key data, every selection on; with a file name, loads that m-factor file and logs the outcome.
  // Never fails because of the m-factor file.
  explicit Level1bProduct(const std::string& mFactorFile = "");
  // The state objects point into this product's lists.
  Level1bProduct(const Level1bProduct&) = delete;
  Level1bProduct& operator=(const Level1bProduct&) = delete;
  // Leaves the current state objects to their owner, the caller of the readers; releases the state copies
  // and switches of the calibration entries.
  virtual ~Level1bProduct();

  // True when the record asks for limb dark and the state's STATES record has category 2.
  virtual bool useLimbDark(const GenericLevel1bState& state) const;

  // Reads every annotation, calibration and m-factor data set of the open product, each with one file read,
  // and clears mFactorsEnabled first. A failing data set is logged and raised as a GenericException naming
  // it; the data sets read before it keep their new contents. Call after readHeaders and readStateInfo.
  void readCalibrationData(Generic::InFile& file);

  // The INSTRUMENT_PARAMS record; a product without one is refused with Generic::InvalidL1FileException
  // naming the data set, since the steps index its lists by channel.
  const InstrumentParam& getInstrumentParam() const;

  // Reads the m-factor file as a product of its own and takes over its three vectors when allowed and
  // complete. Failures are logged, never thrown.
  bool loadMFactorFile(const std::string& fileName);
  // Takes over the source's vectors unless this product's calibration data have been read or the source's
  // vectors are incomplete.
  bool copyMFactors(const Level1bProduct& source);
  bool hasCompleteMFactors() const;
  // Without recheck the answer cached at construction; with recheck the completeness now, cached, unless
  // the product's calibration data have been read (false, cache unchanged).
  bool useMFactors(bool recheck);
  // Multiplies the mean sun spectrum of spectrum index by the CAL m-factors in the channels flagged true;
  // false with a record when nothing is applied.
  bool applyMFactorsToSmr(std::uint32_t index, const std::map<std::uint16_t, bool>& channels);

  // Fills the observation with one cluster per channel of spectrum index and its mean PMD values;
  // Generic::OutOfRangeException for an index outside the spectra.
  void applySunSpectrum(InputData::SunObservation& observation, std::uint32_t index) const;
  // Gives every slit-function record the wavelength of its pixel in the observation;
  // Generic::OutOfRangeException for a pixel position above 8191.
  void setSlitFunctionWavelengths(const InputData::SunObservation& observation);

  // The stable ascending sort of the grids: order[k] is the position before sorting of values[k] after it.
  static void sortWithPermutation(std::vector<double>& values, std::vector<std::uint32_t>& order) {
    Level1b::sortWithPermutation(values, order);
  }

  // Bit n of the step table in a flag word: bit 7 - n for n below 8, bit 23 - n from 8 on (n up to 15 is
  // meaningful; beyond 23, false).
  static bool testFlagBit(std::uint16_t word, std::uint16_t n);
  // Binds the state to the calibration entries: the first flag word of a channel calibrates on the state
  // itself and gives the channel its word in channelFlagWords; every further word of the channel gets a
  // one-channel copy, owned here until the entry is bound again or released. A state that is neither nadir
  // nor limb (or null) cannot be copied: Generic::AssertException.
  void assignStatesToCalibrations(GenericLevel1bState* state);
  // The pending work of one step: one request per state copy, then one for the shared state covering all
  // other channels. An unknown step name counts as not requested.
  CalibrationRequests getCalibrationRequests(const char* stepName);
  // Every cluster and channel off.
  void clearSelections();
  // Cluster icl on or off; switching a cluster of the state on also switches its channel on.
  // Generic::AssertException for icl above 63, before anything changes.
  void selectStateCluster(const GenericLevel1bState& state, std::uint32_t icl, bool on);
  // The same for a state given by pointer, as the tool passes its monitoring state; a null state has no
  // clusters, so only clusterMask changes.
  void selectStateCluster(const GenericLevel1bState* state, std::uint32_t icl, bool on);
  // selectStateCluster on the current nadir state, else on the current limb state; nothing without either.
  void selectCluster(std::uint32_t icl, bool on);
  // value x pet, pet (s) first reduced by 0.00118125 in channels (0-based) above 4 when above 0.031.
  static double scaleWithExposureTime(double value, double pet, std::uint16_t channel);
  // Spectrum index exists and has exactly this id.
  bool testMfSmrId(std::uint16_t index, const std::string& id) const;
  // The first spectrum with id "D0": its wavelengths and index through the outputs that are not null.
  // False when there is none, no spectra at all, or both outputs are null.
  bool findSmrD0(Generic::ChannelVector<double>* wavelength, std::uint32_t* index) const;
  static bool doubleLess(const double* a, const double* b);

  // The calibration steps on one state's measurements. perChannel false: the state is the current one and
  // each step calibrates the clusters whose channel's flag word has its bit; true: the state is a
  // one-channel copy and only clusters of channel (0-based) are calibrated. Each ends with its record of
  // severity 0 (not the reflectance). Index faults raise Generic::AssertException; the measurements done
  // before stay changed.
  // Memory effect; limit non-zero: channels 1 to 5 only.
  void applyMemoryEffect(GenericLevel1bState& state, bool perChannel, std::uint16_t channel, unsigned char limit);
  // Leakage current, or limb dark where useLimbDark says so; writes the noise and dark-signal subtraction
  // errors. Needs the leakage modes and noise divisors of INSTRUMENT_PARAMS.
  void applyLeakage(GenericLevel1bState& state, bool perChannel, std::uint16_t channel);
  // Divides by the PPG factor (ppg non-zero, error propagated) or the etalon factor.
  void applyPpgEtalon(GenericLevel1bState& state, bool perChannel, std::uint16_t channel, unsigned char ppg);
  // Radiances to reflectances: pi x signal / sun spectrum at currentWavelength. Generic::OutOfRangeException
  // naming the channel when its sun reference spectrum is not held.
  void computeReflectance(GenericLevel1bState& state, bool perChannel, std::uint16_t channel);
  // Subtracts the readout's straylight, (scale x byte) / 10, and adds its relative error to the dark-signal
  // subtraction error as a root sum of squares; without INSTRUMENT_PARAMS the relative error is 0.
  void applyStraylight(GenericLevel1bState& state, bool perChannel, std::uint16_t channel);
  // Replaces the dark-signal subtraction error by the relative total error sqrt(noise^2 + dark^2 + 0.25) /
  // signal, 0 for a zero signal; the signals stay.
  void calculateErrors(GenericLevel1bState& state, bool perChannel, std::uint16_t channel);
  // The PPG step (kind 1), the straylight step and the error estimate one after the other on a state
  // (perChannel false), with their records and failures. Outside WHOLE_READOUTS, the three steps planning the
  // same clusters and the state's error vectors written in place, they run as one sweep over each readout's
  // runs, after every check of the three steps has passed in their order.
  void applyPpgStraylightErrors(GenericLevel1bState& state);
  // The memory effect (all channels), the leakage and then applyPpgStraylightErrors on a state (perChannel
  // false), with their records and failures. In READ_OUT_CLUSTERS, the five steps planning the same clusters
  // and the error vectors written in place, they run as one sweep over each readout's runs, after every check
  // of the five has passed in their order (the readouts the limb dark reads get their memory effect first); the
  // noise errors then live only within a readout's sweep and the state's stay as they were, for a caller that
  // reads none after the error estimate.
  void applyDarkAndErrorChain(GenericLevel1bState& state);
  // Multiplies every readout by 1 / (1 + mu2 Q + mu3 U): sensitivities at the group's mean mirror angles, Q
  // and U from the group's polarisation record and model curve, all on currentWavelength. MONITORING states
  // are skipped with an INFO record. Needs the flags of INSTRUMENT_PARAMS and the sun spectra of the selected
  // channels; integration times that leave the groups undefined, or a used cluster that no pass reads out
  // (readout period 0 or none of the integration times), raise Generic::InvalidL1FileException before anything
  // changes.
  void applyPolarisation(GenericLevel1bState& state, bool perChannel, std::uint16_t channel);
  // Divides every readout by the radiance sensitivity at the group's mean mirror angles (divided first by the
  // state's m-factors where the run uses them) on currentWavelength, and by co-adding x effective exposure
  // time. Needs what applyPolarisation needs; MONITORING states use the ESM reading of their own geolocation.
  void applyRadiometric(GenericLevel1bState& state, bool perChannel, std::uint16_t channel);
  // Divides the integrated PMD values by 0.03125 x 40 x the mean PMD values of sun reference spectrum 0; a
  // product without sun reference spectra is refused with Generic::InvalidL1FileException.
  void applyRadiometricPmd(GenericLevel1bState& state, bool perChannel, std::uint16_t channel);
  // Lists of at most two points get, for every cluster of the state whose wavelength range holds one of
  // their points, that point's value at the cluster's edge wavelengths; the second list first. Not a step.
  void addClusterEdgePoints(PolarisationPoints& first, PolarisationPoints& second, const GenericLevel1bState& state,
                            int unused = 0) const;
  void addClusterEdgePoints(std::list<PolarisationPoint>& first, std::list<PolarisationPoint>& second,
                            const GenericLevel1bState& state, int unused = 0) const;

  // Index of the spectral-calibration record valid at the orbit phase; Generic::OutOfRangeException when
  // there is none.
  std::uint16_t getWavelengthGrid(double orbitPhase) const;
  // The 8 x 1024 pixel wavelengths at the orbit phase: that record's polynomials plus the spectral base.
  Generic::ChannelVector<double> getWavelength(double orbitPhase) const;

  // The sensitivity arrays at the mirror angles, for the channels of channelMask; other channels of the
  // results stay as they are. Without limbGrid linear in ESM over nadirTable on esmGrid, with it bilinear over
  // limbTable. keyDataKind names what the tables hold, 1 polarisation (result 1 mu2, result 2 mu3) or 0
  // radiance (result 1 the sensitivity, result 2 untouched); another kind raises Generic::AssertException.
  void interpolateKeyData(Generic::ChannelVector<double>& result1, Generic::ChannelVector<double>& result2,
                          double esmAngle, double asmAngle, const std::vector<PolSensParamNadir>& nadirTable,
                          const std::vector<std::vector<PolSensParamLimb>>& limbTable, const EsmAngleGrid& esmGrid,
                          const EsmAsmAngleGrid* limbGrid, int keyDataKind) const;
  void interpolateKeyData(Generic::ChannelVector<double>& result1, Generic::ChannelVector<double>& result2,
                          double esmAngle, double asmAngle, const std::vector<RadSensParamNadir>& nadirTable,
                          const std::vector<std::vector<RadSensParamLimb>>& limbTable, const EsmAngleGrid& esmGrid,
                          const EsmAsmAngleGrid* limbGrid, int keyDataKind) const;
  // The same on the given pixels of each channel only (nullptr: every pixel), with the checks of the whole call:
  // a step that calibrates a few clusters at a time interpolates only the key data they use.
  void interpolateKeyData(Generic::ChannelVector<double>& result1, Generic::ChannelVector<double>& result2,
                          double esmAngle, double asmAngle, const std::vector<PolSensParamNadir>& nadirTable,
                          const std::vector<std::vector<PolSensParamLimb>>& limbTable, const EsmAngleGrid& esmGrid,
                          const EsmAsmAngleGrid* limbGrid, int keyDataKind, const KeyDataPixels* pixels) const;
  void interpolateKeyData(Generic::ChannelVector<double>& result1, Generic::ChannelVector<double>& result2,
                          double esmAngle, double asmAngle, const std::vector<RadSensParamNadir>& nadirTable,
                          const std::vector<std::vector<RadSensParamLimb>>& limbTable, const EsmAngleGrid& esmGrid,
                          const EsmAsmAngleGrid* limbGrid, int keyDataKind, const KeyDataPixels* pixels) const;

  // Maps each requested two-character spectrum id to the index of the first sun reference spectrum carrying
  // it and removes each id it finds from requested. The empty id maps to spectrum 0 whenever spectrum 0 was
  // not requested. Ids that no spectrum carries raise the logged Generic::OutOfRangeException naming them.
  std::map<std::string, std::uint16_t> selectSunReferenceSpectra(std::set<std::string>& requested) const;

  // The retrieval-input files, big-endian, in the working directory. An output that cannot be opened is
  // logged and raised as Generic::FileOpenException naming the file.
  // "level_1c.slit": the slit-function records; a type outside 1 to 3 is refused before the file is made.
  void writeLevel1cSlit() const;
  // "level_1c.sun": the spectra sunReferenceIndex names per channel; every index is checked against the
  // spectra held before the file is made.
  void writeLevel1cSun() const;
  // "level_1c.nadir_NN": the calibrated nadir, limb or occultation state, its readouts up to lastReadout,
  // on currentWavelength. A state of another kind, without corners or integration times, or with a cluster
  // outside the detector or of readout period 0 is refused before the file is made.
  void writeLevel1cEarth(const GenericLevel1bState& state, std::uint16_t fileNumber, std::uint16_t lastReadout) const;

  // Text dumps of a state for inspection, in name + ".dbg"; Generic::FileOpenException when it cannot be
  // opened. The PMD values of every PMD readout:
  void writePmdDebugFile(const std::string& name, const GenericLevel1bState& state) const;
  // The signals of every readout, one pixel per line; nothing for a null state.
  void writeChannelDebugFile(const std::string& name, const GenericLevel1bState* state, std::uint16_t channel) const;
  // The signals of every readout, the eight channels side by side; nothing for a null state.
  void writeSpectraDebugFile(const std::string& name, const GenericLevel1bState* state) const;

  // Empties calibrationInfos and stateCopies and releases the switches and state copies the entries point
  // to; channelFlagWords stays.
  void releaseCalibrationInfos();

  // The retrieval export. Ownership rule: a level-1b state released here leaves the product at once, so
  // that no later call touches freed memory: l1bNadirState or l1bLimbState is nulled when it is the state,
  // its stateCopies entry is erased and every calibration entry bound to it loses its state.
  // Converts the current calibrated nadir or limb state (the kind of state, which must be an
  // InputData::NadirState or InputData::LimbState) into the retrieval state, then releases the current state
  // of that kind and every state named by the requests. unused is not read.
  void fillInputState(const CalibrationRequests& requests, InputData::State* state, int unused = 0);
  // Nothing for null; destroys a limb or nadir state (a copy owned here through ownedStateCopies); leaves a
  // state of another kind alone.
  void deleteState(GenericLevel1bState* state);
  // Wavelength grid of the current state, selections and calibration for the fit windows of its kind, then
  // fillInputState. Without a current state of the kind: Generic::AssertException.
  void prepareLimbInput(InputData::State* state, int value);
  void prepareNadirInput(InputData::State* state, int value);
  // The selections and the calibration steps on the current state of the kind and its copies; the result is
  // the request list of "radiometric_pmd", its shared item keyed by the current state.
  CalibrationRequests calibrateLimbState();
  CalibrationRequests calibrateNadirState();
  // Selects exactly the clusters of the state that a window touches strictly inside their span.
  void selectClustersForFitWindows(const GenericLevel1bState& state, const std::vector<InputData::FitWindow*>& windows);
  // With no calibration entries: gives each window the highest channel that holds it strictly and an entry
  // for its channel and flag word. With entries: only resets their done flags.
  void assignFitWindowsToChannels(const std::vector<InputData::FitWindow*>& windows);

  // Each reads the measurement records of state stateIndex into a new state object of its kind, bound to
  // its STATES record and ground corners, and stores it in l1bNadirState or l1bLimbState without deleting
  // the object held before. A state that is not readable gets an empty object, without corners when it
  // lies beyond the GEOLOCATION records; a readable one there is refused before an object is made. The new
  // object is the caller's to delete; until a reader replaces it the product does not look at the slot
  // again.
  void readNadirMds(Generic::InFile& file, std::uint16_t stateIndex);
  void readLimbMds(Generic::InFile& file, std::uint16_t stateIndex);
  void readOccultationMds(Generic::InFile& file, std::uint16_t stateIndex);

  // What the state readers leave in the readouts' pixels, from passMode.
  PixelReading pixelReading() const;
  // The memory-effect and leakage steps leave the pixels and error vectors as they are.
  bool pixelsUnused() const { return passMode == PassMode::NO_DETECTOR_PIXELS; }
  // The error steps leave a cluster's pixels in the measurements that do not read it out as they are.
  bool readoutErrorsOnly() const { return passMode != PassMode::WHOLE_READOUTS; }

  // The position rule of the state readers, for every reader of measurement records: a state's records
  // follow those of the earlier states of the same MDS type whose records are in the file.
  MdsPosition getMdsPosition(std::uint16_t stateIndex, int mdsType, const Generic::Level1bDSD& dsd) const;
  // The ground corners of a state; a state beyond the GEOLOCATION records is refused with
  // Generic::InvalidL1FileException.
  const InputData::GroundCorners& getStateCorners(std::uint16_t stateIndex) const;

 private:
  // Parts of fillInputState.
  // The current state of the retrieval state's kind, checked to exist with its STATES record.
  GenericLevel1bState* retrievalSourceState(bool nadirKind) const;
  // The fit windows of a NADIR or LIMB state; another MDS type raises Generic::AssertException.
  std::vector<const InputData::FitWindow*> fitWindowsOfKind(int mdsType) const;
  // Releases every state the requests name, then the current one.
  void releaseRetrievalStates(const CalibrationRequests& requests, GenericLevel1bState* current);

 public:
  // What the calibration entries point to, owned here: released with the entries and the product.
  std::vector<std::unique_ptr<CalibrationFlags>> ownedCalibrationFlags;
  std::vector<std::unique_ptr<GenericLevel1bState>> ownedStateCopies;

  // Key channel | flag word << 16.
  std::map<std::uint32_t, ChannelCalibrationInfo> calibrationInfos;
  // 0-based channel to the flag word of its first entry.
  std::map<std::uint16_t, std::uint16_t> channelFlagWords;
  // The one-channel state copies of the entries, each with its flag word; owned through ownedStateCopies.
  std::map<GenericLevel1bState*, std::uint16_t> stateCopies;
  std::vector<QualitySummary> qualitySummaries;
  // One per GEOLOCATION record, in record order: entry i belongs to state i. State objects point into it, so
  // it is not resized while they exist.
  std::vector<InputData::GroundCorners> groundCorners;
  InstrumentParam instrumentParam;
  KeyDataErrors keyDataErrors;
  // The sensitivity tables in ascending angle order, [ESM slot] or [ESM slot][ASM slot], with their grids.
  std::vector<PolSensParamNadir> polSensNadir;
  EsmAngleGrid polSensNadirGrid;
  std::vector<std::vector<PolSensParamLimb>> polSensLimb;
  EsmAsmAngleGrid polSensLimbGrid;
  std::vector<std::vector<PolSensParamLimb>> polSensOccultation;
  EsmAsmAngleGrid polSensOccultationGrid;
  std::vector<RadSensParamNadir> radSensNadir;
  EsmAngleGrid radSensNadirGrid;
  std::vector<std::vector<RadSensParamLimb>> radSensLimb;
  EsmAsmAngleGrid radSensLimbGrid;
  std::vector<std::vector<RadSensParamLimb>> radSensOccultation;
  EsmAsmAngleGrid radSensOccultationGrid;
  LeakageCurrent leakageCurrent;
  // Never filled.
  std::vector<DarkMeasurement> darkMeasurements;
  // In data set order; the tool uses spectrum 0.
  std::vector<SunReferenceSpectrum> sunReferenceSpectra;
  PpgEtalon ppgEtalon;
  SpectralBase spectralBase;
  std::vector<SpectralCalibration> spectralCalibrations;
  std::vector<InputData::L1bSlitFuncParam> slitFunctionParams;
  std::vector<InputData::L1bSlitFuncParam> smallApertureSlitFunctionParams;
  // The current nadir state; not owned (owning: the caller of readNadirMds deletes it).
  // fillInputState releases it and nulls this pointer.
  Level1bNadirState* l1bNadirState;
  // The current limb or occultation state; not owned, as l1bNadirState.
  // fillInputState releases it and nulls this pointer.
  Level1bLimbState* l1bLimbState;
  bool writeRetrievalFiles;
  std::vector<InputData::NadirWindow> nadirWindows;
  std::vector<InputData::LimbWindow> limbWindows;
  // Index = position of the cluster in the state's cluster configuration.
  std::vector<bool> clusterMask;
  // Index = channel - 1.
  std::vector<bool> channelMask;
  // Pixel wavelengths of the state being calibrated.
  Generic::ChannelVector<double> currentWavelength;
  // Set by the caller before it reads and calibrates states; WHOLE_READOUTS until then.
  PassMode passMode;
  std::string mFactorFileName;
  bool mFactorsValid;
  // Cleared when the product's own calibration data are read: no m-factors can be loaded after that.
  bool mFactorsEnabled;
  std::vector<double> mFactorsCal;
  std::vector<double> mFactorsNadir;
  std::vector<double> mFactorsLimb;
};

}  // namespace Level1b
