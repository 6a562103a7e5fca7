/*
 * Checks how a measurement combines the generic pixel data with a geolocation whose type is a
 * template parameter. Assigning a plain GenericMeasurement replaces only the generic part, while
 * copying or assigning a full measurement takes both. The tests give the two parts different
 * values so that each can be followed separately.
 */
#include "classes/Level1b/Measurement/Measurement.h"

#include <gtest/gtest.h>

#include "classes/InputData/Geolocation/Coordinate.h"
#include "classes/Level1b/L1Geolocation/L1GeolocationCalibration.h"
#include "classes/Level1b/L1Geolocation/L1GeolocationLimb.h"
#include "classes/Level1b/L1Geolocation/L1GeolocationNadir.h"

using Level1b::GenericMeasurement;
using Level1b::L1GeolocationCalibration;
using Level1b::L1GeolocationLimb;
using Level1b::L1GeolocationNadir;
using Level1b::Measurement;

namespace {

// Sets one signal and the readout flag in the generic part, and the ESM position and footprint
// centre in the geolocation.
Measurement<L1GeolocationNadir> nadirReadout(double signal, double esmPosition, double centreLatitude) {
  Measurement<L1GeolocationNadir> readout;
  readout.signal[1][2] = signal;
  readout.readoutFlag = 4;
  readout.geolocation.esmPosition = esmPosition;
  readout.geolocation.footprint.setCenter(InputData::Coordinate(centreLatitude, 10.0));
  return readout;
}

}  // namespace

// The copy into a GenericMeasurement drops the geolocation, so assigning it back has none to
// offer. The readout must keep its own 2.0 and 3.0 while signal and flag change.
TEST(Measurement, AssigningTheGenericPartKeepsTheGeolocation) {
  Measurement<L1GeolocationNadir> readout = nadirReadout(1.0, 2.0, 3.0);
  GenericMeasurement calibrated(readout);
  calibrated.signal[1][2] = 42.0;
  calibrated.readoutFlag = 9;
  readout = calibrated;
  EXPECT_EQ(42.0, readout.signal[1][2]);
  EXPECT_EQ(9, readout.readoutFlag);
  EXPECT_EQ(2.0, readout.geolocation.esmPosition);
  EXPECT_EQ(3.0, readout.geolocation.footprint.getCenter().getLatitude());
}

TEST(Measurement, CopyAndAssignmentTakeTheGeolocation) {
  const Measurement<L1GeolocationNadir> source = nadirReadout(1.0, 2.0, 3.0);
  const Measurement<L1GeolocationNadir> copy(source);
  EXPECT_EQ(1.0, copy.signal[1][2]);
  EXPECT_EQ(2.0, copy.geolocation.esmPosition);
  EXPECT_EQ(3.0, copy.geolocation.footprint.getCenter().getLatitude());

  Measurement<L1GeolocationNadir> target = nadirReadout(5.0, 6.0, 7.0);
  target = source;
  EXPECT_EQ(1.0, target.signal[1][2]);
  EXPECT_EQ(2.0, target.geolocation.esmPosition);
  EXPECT_EQ(3.0, target.geolocation.footprint.getCenter().getLatitude());

  // Through the reference, target is assigned to itself and must keep both parts.
  Measurement<L1GeolocationNadir>& alias = target;
  target = alias;
  EXPECT_EQ(1.0, target.signal[1][2]);
  EXPECT_EQ(2.0, target.geolocation.esmPosition);
}

// The nadir type is covered above; the calibration and limb types must also start at zero, and a
// limb copy must carry over its geolocation.
TEST(Measurement, OtherGeolocationsStartAtZero) {
  const Measurement<L1GeolocationCalibration> monitoring;
  EXPECT_EQ(0.0, monitoring.geolocation.esmPosition);
  EXPECT_EQ(0.0, monitoring.geolocation.asmPosition);
  EXPECT_EQ(0.0, monitoring.geolocation.sunZenith);
  EXPECT_EQ(0.0, monitoring.geolocation.subSatellitePoint.getLatitude());
  EXPECT_EQ(8u, monitoring.signal.size());

  Measurement<L1GeolocationLimb> limb;
  limb.geolocation.trailingValue = -1.5;
  const Measurement<L1GeolocationLimb> copy(limb);
  EXPECT_EQ(-1.5, copy.geolocation.trailingValue);
  EXPECT_EQ(0.0, copy.geolocation.asmPosition);
}
