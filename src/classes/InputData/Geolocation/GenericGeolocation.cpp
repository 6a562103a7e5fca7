/*
 * Holds the values of one readout behind virtual accessors; copy construction runs through the
 * assignment operator, so that operator alone decides what a copy carries.
 */
#include "classes/InputData/Geolocation/GenericGeolocation.h"

namespace InputData {

GenericGeolocation::GenericGeolocation() : earthRadius(0.0), satelliteHeight(0.0) {}

// During this constructor the virtual assignment resolves to this class's version, so a derived
// class has to copy its own members itself.
GenericGeolocation::GenericGeolocation(const GenericGeolocation& other) : GenericGeolocation() { *this = other; }

GenericGeolocation::~GenericGeolocation() = default;

double GenericGeolocation::getEarthRadius() const { return earthRadius; }
double GenericGeolocation::getSatelliteHeight() const { return satelliteHeight; }
const Generic::DateTime& GenericGeolocation::getTime() const { return time; }
const GeolocationAngles& GenericGeolocation::getAngles() const { return angles; }

GenericGeolocation& GenericGeolocation::operator=(const GenericGeolocation& other) {
  if (this == &other) return *this;
  angles = other.angles;
  earthRadius = other.earthRadius;
  satelliteHeight = other.satelliteHeight;
  time = other.time;
  return *this;
}

// The setters store what they are given without a range check.
void GenericGeolocation::setEarthRadius(double value) { earthRadius = value; }
void GenericGeolocation::setSatelliteHeight(double value) { satelliteHeight = value; }
void GenericGeolocation::setTime(Generic::DateTime value) { time = value; }
void GenericGeolocation::setAngles(GeolocationAngles value) { angles = value; }

}  // namespace InputData
