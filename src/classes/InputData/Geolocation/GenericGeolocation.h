#pragma once

#include "classes/Generic/DateTime/DateTime.h"
#include "classes/InputData/Geolocation/GeolocationAngles.h"

namespace InputData {

// The geolocation of one readout of a retrieval state: its angles, the level-1b radius and height values
// and its time.
class GenericGeolocation {
 public:
  // Zero angles, radius and height; the time is now (local).
  GenericGeolocation();
  GenericGeolocation(const GenericGeolocation& other);
  virtual ~GenericGeolocation();

  virtual double getEarthRadius() const;
  virtual double getSatelliteHeight() const;
  virtual const Generic::DateTime& getTime() const;
  virtual const GeolocationAngles& getAngles() const;
  // Angles with their stale marks, radius, height and time.
  virtual GenericGeolocation& operator=(const GenericGeolocation& other);
  virtual void setEarthRadius(double value);
  virtual void setSatelliteHeight(double value);
  virtual void setTime(Generic::DateTime value);
  virtual void setAngles(GeolocationAngles value);

 protected:
  GeolocationAngles angles;
  double earthRadius;
  double satelliteHeight;
  Generic::DateTime time;
};

}  // namespace InputData
