#pragma once

#include <cstdint>
#include <map>
#include <memory>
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
class SunObservation;
}  // namespace InputData

namespace Level1b {

class GenericLevel1bState;
class Level1bLimbState;
class Level1bNadirState;

// The opened level-1b product with everything derived from it: the calibration key data, the m-factors of
// an m-factor file, the calibration bookkeeping, the selections and the current state object of each kind.
// The calibration chain joins it later.
class Level1bProduct : public Level1bProductBase {
 public:
  // The mirror-angle grids of the sensitivity tables.
  typedef Level1b::EsmAngleGrid EsmAngleGrid;
  typedef Level1b::EsmAsmAngleGrid EsmAsmAngleGrid;
  // Number of values of a complete m-factor vector: element channel x 1024 + pixel.
  static constexpr std::uint32_t M_FACTOR_VALUES = 8192;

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

  // The sensitivity arrays at the mirror angles, for the channels of channelMask: polarisation records give
  // mu2 and mu3, radiance records the sensitivity in result1. Without limbGrid the nadir table on esmGrid,
  // with it the limb or occultation table.
  template <typename NadirRecord, typename LimbRecord>
  void interpolateKeyData(Generic::ChannelVector<double>& result1, Generic::ChannelVector<double>& result2,
                          double esmAngle, double asmAngle, const std::vector<NadirRecord>& nadirTable,
                          const std::vector<std::vector<LimbRecord>>& limbTable, const EsmAngleGrid& esmGrid,
                          const EsmAsmAngleGrid* limbGrid) const {
    interpolateSensitivity(result1, result2, esmAngle, asmAngle, nadirTable, limbTable, esmGrid, limbGrid,
                           channelMask);
  }

  // Empties calibrationInfos and stateCopies and releases the switches and state copies the entries point
  // to; channelFlagWords stays.
  void releaseCalibrationInfos();

  // Each reads the measurement records of state stateIndex into a new state object of its kind, bound to
  // its STATES record and ground corners, and stores it in l1bNadirState or l1bLimbState without deleting
  // the object held before. A state that is not readable gets an empty object, without corners when it
  // lies beyond the GEOLOCATION records; a readable one there is refused before an object is made. The new
  // object is the caller's to delete; until a reader replaces it the product does not look at the slot
  // again.
  void readNadirMds(Generic::InFile& file, std::uint16_t stateIndex);
  void readLimbMds(Generic::InFile& file, std::uint16_t stateIndex);
  void readOccultationMds(Generic::InFile& file, std::uint16_t stateIndex);

  // The position rule of the state readers, for every reader of measurement records: a state's records
  // follow those of the earlier states of the same MDS type whose records are in the file.
  MdsPosition getMdsPosition(std::uint16_t stateIndex, int mdsType, const Generic::Level1bDSD& dsd) const;
  // The ground corners of a state; a state beyond the GEOLOCATION records is refused with
  // Generic::InvalidL1FileException.
  const InputData::GroundCorners& getStateCorners(std::uint16_t stateIndex) const;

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
  Level1bNadirState* l1bNadirState;
  // The current limb or occultation state; not owned, as l1bNadirState.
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
  std::string mFactorFileName;
  bool mFactorsValid;
  // Cleared when the product's own calibration data are read: no m-factors can be loaded after that.
  bool mFactorsEnabled;
  std::vector<double> mFactorsCal;
  std::vector<double> mFactorsNadir;
  std::vector<double> mFactorsLimb;
};

}  // namespace Level1b
