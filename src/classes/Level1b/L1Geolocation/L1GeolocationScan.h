#pragma once

#include <cstdint>

#include "classes/InputData/Geolocation/Coordinate.h"
#include "classes/InputData/Geolocation/GeolocationAngles.h"
#include "classes/Level1b/L1Geolocation/L1GeolocationBase.h"
#include "utilities/General/Util.h"

namespace Level1b {

// The part of a readout's geolocation shared by nadir and limb readouts.
class L1GeolocationScan : public L1GeolocationBase {
 public:
  // The 56-byte scan part inside the nadir and limb records.
  static constexpr std::uint32_t SCAN_PART_SIZE = 56;

  L1GeolocationScan();
  L1GeolocationScan(const L1GeolocationScan& other) = default;
  L1GeolocationScan& operator=(const L1GeolocationScan& other) = default;
  virtual ~L1GeolocationScan();

  // Decodes the scan part at the running offset; the relative azimuths become stale.
  virtual void read(const ByteBuffer* buffer, std::uint32_t& offset);

  // Earth radius and satellite height in the product's units.
  double radius;
  double height;
  InputData::GeolocationAngles angles;

 protected:
  // Reads count int32 values (latitude, longitude pairs) with one bounds check that fails as the
  // codec's run read does.
  static void readRawCoordinates(const ByteBuffer* buffer, std::uint32_t& offset, std::int32_t* raw,
                                 std::uint32_t count);
  // The coordinates of count raw (latitude, longitude) pairs in units of 1e-6 degree, negative longitudes
  // shifted by 360. A coordinate out of range raises InvalidL1FileException of the reading unit's row.
  static void toCoordinates(const std::int32_t* raw, InputData::Coordinate* coordinates, std::uint32_t count,
                            const Generic::UnitName& unit, const Generic::ErrorSite& invalid);
};

}  // namespace Level1b
