#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "classes/Generic/FileIO/ProductInfo/Level1bDSD.h"
#include "classes/Generic/FileIO/ProductInfo/Level1bSPH.h"
#include "classes/Level1b/L1Product/Level1bProduct.h"

class ToolConfig;

namespace Generic {
class InFile;
class MainProductHeader;
class OutFile;
}  // namespace Generic

namespace Level1b {
class GenericLevel1bState;
class Level1bMonitoringState;
}  // namespace Level1b

// The tool's product: the level-1b product with what turns it into a level-1c product, the new SPH and
// descriptor list, the run configuration and the MONITORING state being processed.
class MyLevel1bProduct : public Level1b::Level1bProduct {
 public:
  // Stages of writeStage: 0 headers and leading data sets, 1 after the PMD pass, 2 after the fractional
  // polarisation pass, 3 after the main pass, 4 final headers.
  static constexpr unsigned int LAST_STAGE = 4;

  // config is not owned and must outlive the product; mFactorFile may be empty.
  MyLevel1bProduct(ToolConfig* config, const std::string& mFactorFile);
  // Removes the temporary level-1c file of createOutputFile unless stage 4 has renamed it.
  ~MyLevel1bProduct() override;

  // The leakage step's limb-dark choice with the -darkflag override.
  bool useLimbDark(const Level1b::GenericLevel1bState& state) const override;

  // The level-1c file of the run. Any file under the configuration's strOutputFile is removed first; the
  // new one is created empty and exclusively under a temporary name of its own beside it (the name, ".",
  // the process id, ".", eight random hexadecimal digits and ".part"), recorded for RunSignals; stage 4
  // renames it to strOutputFile once it is complete. The caller owns the file object.
  std::unique_ptr<Generic::OutFile> createOutputFile();
  // The name createOutputFile wrote under; empty before.
  const std::string& getTemporaryOutputName() const { return temporaryName; }

  // Fills the copy of the level-1b MPH for the final write: sizes from the output file written so far (64
  // bits: TOT_SIZE passes 4 GiB) and from the new descriptor list, the level-1c product name and software
  // version, numDataSets.
  void updateMph(Generic::MainProductHeader& mph, Generic::OutFile& out, std::uint32_t numDataSets);

  // Resets the per-channel bookkeeping and binds the current state of the state's type to it: entries are
  // made for the first state's channels and for every channel a later state adds; existing entries only
  // have their steps marked not done.
  void prepareStateCalibration(std::uint16_t stateIndex);

  // Each runs one calibration step on the current state of that MDS type (1 nadir, 2 limb and 3 occultation
  // in l1bLimbState, 4 monitoring), every selected cluster; other types do nothing. A type whose current
  // state is not set raises Generic::AssertException.
  void runMemoryEffect(int type);
  void runLeakage(int type);
  void runPpgEtalon(int type, bool isPpg);
  void runStraylight(int type);
  void runErrorCalculation(int type);
  // runPpgEtalon (PPG), runStraylight and runErrorCalculation in a row (applyPpgStraylightErrors).
  void runPpgStraylightErrors(int type);
  // runMemoryEffect, runLeakage and runPpgStraylightErrors in a row (applyDarkAndErrorChain).
  void runDarkAndErrorChain(int type);
  void runPolarisation(int type);
  void runRadiometric(int type);
  void runRadiometricPmd(int type);

  // The level-1c measurement records of the state's main kind (NADIR, LIMB, OCCULTATION, MONITORING) when
  // that data set is selected: one per selected cluster, the whole state or nothing (L1cMds::build).
  void writeStateMds(Generic::InFile& in, Generic::OutFile& out, std::uint16_t stateIndex, Generic::Level1bDSD& dsd);
  // The PMD and fractional polarisation records of a NADIR, LIMB or OCCULTATION state when their data set is
  // selected (L1cPassRecords); other types write nothing. A state without readouts, or whose shortest integration time is 0,
  // is refused before anything is written.
  void writePmdMds(const Level1b::GenericLevel1bState* state, Generic::OutFile& out, Generic::Level1bDSD& dsd);
  void writeFracPolMds(const Level1b::GenericLevel1bState* state, Generic::OutFile& out, Generic::Level1bDSD& dsd);
  // Reads the MONITORING records of the state into a new state held in m_pMonitoringState (owning: main
  // deletes it); the state held before is not deleted. A state that is not readable gets an empty state.
  void readMonitoringState(Generic::InFile& in, std::uint16_t stateIndex);

  // Runs stage and every earlier stage not yet run. Without out, or under -list, only marks them. mdsDsds:
  // main's 11 counters of the records written in the passes, absent for stage 0. A failure is logged and
  // raised as a GenericException naming the stage.
  void writeStage(Generic::InFile& in, Generic::OutFile* out, unsigned int stage,
                  std::vector<Generic::Level1bDSD>* mdsDsds);
  // m_objSphNew from the level-1b SPH and the run: state counts, sensing range, corners.
  void prepareSph();
  // The 697-byte SPH text of m_objSphNew into the first bytes of pFileBuffer, which must hold at least that
  // many; the header codec's level-1c SPH writer does the work.
  void writeSph(ByteBuffer* pFileBuffer) const;
  // Copies the selected data sets of the selection's entries first to last (both included, table order) and
  // sets their new descriptors' sizes.
  void copyDataSets(Generic::InFile& in, Generic::OutFile& out, const std::string& first, const std::string& last);

  // The text file of the calibrated current state of the state's type, named strAsciiPrefix, the state
  // number (index + 1, at least three digits) and ".dat". False, without a file, for a type other than 1 to
  // 4; false with an "ERROR: " line on standard error when the file cannot be opened or written.
  bool writeStateAscii(std::uint16_t stateIndex);
  // The mean sun spectrum of sunReferenceSpectra[index] as 8192 lines "i value". False, without a file, for
  // an index outside the spectra; false with a printed and logged "ERROR: " line when the file cannot be
  // opened or written.
  bool writeSunSpectrumAscii(std::uint32_t index, const std::string& fileName);

  Generic::Level1bSPH m_objSphNew;
  std::vector<Generic::Level1bDSD> m_vectorDsdNew;
  // Not owned.
  Level1b::Level1bMonitoringState* m_pMonitoringState;
  // Not owned.
  ToolConfig* m_pConfig;

 private:
  // The current state of an MDS type; null for other types.
  Level1b::GenericLevel1bState* currentState(int type) const;
  // currentState for a dispatcher: null for other types, an assertion for a type without its state.
  Level1b::GenericLevel1bState* stateToCalibrate(int type) const;
  void runStage(Generic::InFile& in, Generic::OutFile& out, unsigned int stage,
                std::vector<Generic::Level1bDSD>* mdsDsds);
  void writeHeadersAndLeadingDataSets(Generic::InFile& in, Generic::OutFile& out);
  void buildDescriptorList();
  void writeDescriptors(Generic::OutFile& out) const;
  void writeFinalHeaders(Generic::OutFile& out, std::vector<Generic::Level1bDSD>* mdsDsds);
  void assignOffsets(const Generic::OutFile& out, const std::vector<Generic::Level1bDSD>* mdsDsds,
                     std::uint32_t& numDataSets);
  void copyStateRecords(Generic::InFile& in, Generic::OutFile& out, const Generic::Level1bDSD& source,
                        Generic::Level1bDSD& target);
  void copyWholeDataSet(Generic::InFile& in, Generic::OutFile& out, const Generic::Level1bDSD& source,
                        Generic::Level1bDSD& target);
  void finishOutputFile(Generic::OutFile& out);

  // Where each data set of m_vectorDsdNew that the writer copied begins in the level-1c file; -1 for the
  // others, whose records the passes append between the stages.
  std::vector<std::int64_t> writtenAt;
  // Level-1c file sizes at the stage boundaries: the records of the PMD and fractional polarisation passes
  // follow the leading data sets, those of the main pass follow the data sets of stage 2.
  std::uint64_t leadingEnd;
  std::uint64_t stage2Start;
  std::uint64_t stage2End;
  std::uint64_t stage3Start;
  std::uint64_t stage3End;
  // The file of createOutputFile and its temporary name; not owned.
  const Generic::OutFile* temporaryOutput;
  std::string temporaryName;
  bool outputComplete;
};
