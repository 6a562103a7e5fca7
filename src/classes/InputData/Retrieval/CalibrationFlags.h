#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <ostream>

// The switches of the calibration steps: read and set by member, by step name, or packed into a mask.
class CalibrationFlags {
 public:
  // Orders step names by their text, not by the address of the string, so any copy of a name finds its entry.
  struct CStringLess {
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
  };
  // Step name to the switch of this same object.
  typedef std::map<const char*, bool*, CStringLess> FlagMap;

  // Every step on except etalon and m-factors.
  CalibrationFlags();
  // The map points into its own object, so a copy builds its own instead of sharing the source's.
  CalibrationFlags(const CalibrationFlags& other);
  CalibrationFlags& operator=(const CalibrationFlags& other);
  ~CalibrationFlags() = default;

  // One bit per step: 15 radiometric, 14 radiometric_pmd, 7 memory_effect, 6 leakage, 5 ppg, 4 etalon,
  // 3 straylight, 2 calculate_errors, 1 polarisation, 0 m_factors; 13 to 8 always 0. Callers that put the
  // mask above a channel number widen it first (std::uint32_t(mask) << 16): an int cannot hold 0xC0EE << 16.
  std::uint16_t getMask() const;

  // "CalibrationFlags", then "<name> = true|false" per step in name order; every line flushed.
  void print(std::ostream& out) const;

  // The switch of a step name; an unknown name raises Generic::OutOfRangeException and adds nothing.
  bool& getFlag(const char* name);
  bool getFlag(const char* name) const;

  // The ten step names in byte order of their texts, each with its switch.
  const FlagMap& getFlagsByName() const { return flagsByName; }

  bool memoryEffect;
  bool leakage;
  bool ppg;
  bool etalon;
  bool straylight;
  bool polarisation;
  bool radiometric;
  bool radiometricPmd;
  bool mFactors;
  bool calculateErrors;

 private:
  void buildMap();
  FlagMap::const_iterator find(const char* name) const;

  FlagMap flagsByName;
};
