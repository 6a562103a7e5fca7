#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "classes/Generic/DateTime/DateTime.h"
#include "classes/Level1b/L1Product/ClusterConfiguration.h"
#include "utilities/General/Util.h"  // ByteBuffer

namespace Level1b {

class Level1bProductBase;

// Kind of a state's measurement data set, as the STATES record gives it.
enum MdsType { NADIR = 1, LIMB = 2, OCCULTATION = 3, MONITORING = 4 };

// Clusters of one state, and integration times of one state, at most.
constexpr std::uint16_t MAXIMUM_CLUSTERS = 64;

// One 1387-byte record of the STATES data set: a state's time, kind, clusters, integration times and the
// place of its measurement records.
class L1bStateInfo {
 public:
  static constexpr std::uint32_t RECORD_SIZE = 1387;
  static constexpr std::uint16_t NO_MDS_DSD = 0xFFFF;
  static constexpr float NO_VERSION = 999999.0f;

  // Start time now, attachment flag 1 (not processable), version 999999.0, no MDS descriptor.
  L1bStateInfo();
  // The copy gets the default version and an empty software version: these belong to the product
  // record in state_summary, set there once; kept on purpose.
  L1bStateInfo(const L1bStateInfo& other);
  // Copies every field but version and softwareVersion, which keep the target's values.
  L1bStateInfo& operator=(const L1bStateInfo& other);

  // Decodes the record at offset and advances offset by exactly 1387. recordIndex (0-based) only names
  // the state in the warning of the integration-time check.
  void read(const ByteBuffer* buffer, std::uint32_t& offset,
            std::optional<std::uint32_t> recordIndex = std::nullopt);

  // Mode 0: attachment flag clear. Mode 1: false only with the flag set and reason code 0 (records
  // absent from the file). Any other mode: true.
  bool isProcessable(int mode) const;
  // Records present (numDsr, dsrLength non-zero), a measurement descriptor, and isProcessable(mode).
  bool isReadable(int mode) const;

  std::uint16_t getIntegrationTime(std::uint16_t idx) const;
  const ClusterConfiguration& getClusterConfiguration(std::uint16_t idx) const;
  void setClusterConfiguration(std::uint16_t idx, const ClusterConfiguration& cluster);
  void setIntegrationTime(std::uint16_t idx, std::uint16_t time);
  void setNumberOfPolFractions(std::uint16_t idx, std::uint16_t count);

  const Generic::DateTime& getStartTime() const { return startTime; }
  std::uint8_t getAttachmentFlag() const { return attachmentFlag; }
  std::uint8_t getReasonCode() const { return reasonCode; }
  float getVersion() const { return version; }
  const std::string& getSoftwareVersion() const { return softwareVersion; }
  double getOrbitPhase() const { return orbitPhase; }
  std::uint16_t getCategory() const { return category; }
  std::uint16_t getStateId() const { return stateId; }
  std::uint16_t getDuration() const { return duration; }
  std::uint16_t getLongestIntegrationTime() const { return longestIntegrationTime; }
  std::uint16_t getNoOfClusters() const { return static_cast<std::uint16_t>(clusterConfiguration.size()); }
  int getMdsType() const { return mdsType; }
  std::uint16_t getReservedWord() const { return reservedWord; }
  std::uint16_t getNumPmd() const { return numPmd; }
  const std::vector<std::uint16_t>& getIntegrationTimes() const { return integrationTimes; }
  const std::vector<std::uint16_t>& getNumberOfPolFractions() const { return numberOfPolFractions; }
  std::uint16_t getNumDsr() const { return numDsr; }
  std::uint32_t getDsrLength() const { return dsrLength; }
  std::uint16_t getMdsDsdIndex() const { return mdsDsdIndex; }

 private:
  // Sets version, softwareVersion and mdsDsdIndex when it reads the STATES data set.
  friend class Level1bProductBase;

  void checkIntegrationTimes(std::optional<std::uint32_t> recordIndex);

  Generic::DateTime startTime;
  std::uint8_t attachmentFlag;
  std::uint8_t reasonCode;
  float version;
  std::string softwareVersion;
  double orbitPhase;
  std::uint16_t category;
  std::uint16_t stateId;
  std::uint16_t duration;                // 1/16 s
  std::uint16_t longestIntegrationTime;  // 1/16 s
  std::vector<ClusterConfiguration> clusterConfiguration;
  int mdsType;
  std::uint16_t reservedWord;
  std::uint16_t numPmd;
  std::vector<std::uint16_t> integrationTimes;  // 1/16 s, longest first
  std::vector<std::uint16_t> numberOfPolFractions;
  std::uint16_t numDsr;
  std::uint32_t dsrLength;
  std::uint16_t mdsDsdIndex;
};

}  // namespace Level1b
