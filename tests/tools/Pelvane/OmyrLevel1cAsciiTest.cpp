/*
 * Checks the two text dumps of MyLevel1bProduct: writeStateAscii, which writes one state to a
 * numbered file, and writeSunSpectrumAscii, which writes a mean sun spectrum. An AsciiProduct ties
 * a configuration, a state in memory and the product together. For the golden files, builder
 * functions fill it with numbers that can be told apart in the output, and a matching function
 * spells out the expected text. The other tests cover refusals and failures, and tell those that
 * come before the file is made from those that leave it half written.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <iostream>
#include <string>
#include <vector>

#include "SampleProduct/SampleProduct.h"
#include "classes/Generic/GenericException.h"
#include "classes/Level1b/Calibration/SpectralCalibration.h"
#include "classes/Level1b/Calibration/SunReferenceSpectrum.h"
#include "support/ExpectThrown.h"
#include "support/InMemoryState.h"
#include "support/LogRecords.h"
#include "support/StreamCapture.h"
#include "support/TestFiles.h"
#include "tools/Pelvane/OmyrLevel1cProduct.h"
#include "tools/Pelvane/ToolConfig.h"

namespace {

using InputData::Coordinate;
using PelvaneTest::StreamCapture;

// Subsystem expected in the log records of the sun-spectrum dump.
const std::string UNIT = "Tools.Pelvane.OmyrLevel1cProduct";
// Start of the error number; a test appends the digits that end it, such as 2466.
const std::string ERRNUM = "$Revision: 8253 $_src/tools/Pelvane/OmyrLevel1cProduct_";

// The lines, each ended by a line feed.
std::string lines(std::initializer_list<const char*> items) {
  std::string text;
  for (const char* item : items) text += std::string(item) + "\n";
  return text;
}

// Puts a chosen id on a cluster so that the output can tell it from the channel. Channels count
// from 1 here, but from 0 in setSignal, setWavelength and the pixel flags. The readout period
// follows from the PET in sixteenths of a second times the co-adding: 0.5 s and 1 give 8, 0.25 s
// and 2 give 8 as well. The integration time passed beside them does not set it.
PelvaneSample::Cluster clusterWithId(std::uint8_t id, std::uint8_t channel, std::uint16_t startPixel,
                                     std::uint16_t length, float pet, std::uint16_t integrationTime,
                                     std::uint16_t coAdding) {
  PelvaneSample::Cluster cluster =
      PelvaneTest::cluster(channel, startPixel, length, pet, integrationTime, coAdding);
  cluster.id = id;
  return cluster;
}

// A product whose state stateIndex is an in-memory state, the current state of its type. Wavelengths are
// the spectral base alone (one spectral-calibration record of zero polynomials).
class AsciiProduct {
 public:
  // The product gets the address of config, so the tests can change the configuration after
  // construction and the product sees it. As the product also points into memory, the builders
  // below hand the object out by unique_ptr and it stays where it was made.
  AsciiProduct(const PelvaneSample::State& description, std::uint16_t readouts, std::uint16_t stateIndex = 0)
      : memory(description, readouts), product(&config, "") {
    // Fills all entries up to stateIndex with the same state, so that the index exists; index 1
    // gives two entries.
    product.state_summary.assign(stateIndex + 1u, memory.info());
    product.spectralCalibrations.assign(1, Level1b::SpectralCalibration());
    // The writer takes the state from the pointer that belongs to its type, and asserts when that
    // one is null.
    product.l1bNadirState = memory.nadir();
    product.l1bLimbState = memory.limb();
    product.m_pMonitoringState = memory.monitoring();
    // The state number and ".dat" are appended to this text, so state index 0 goes to s001.dat.
    config.strAsciiPrefix = PelvaneTest::tempDir() + "/s";
  }

  // Channel and pixel count from 0. With zero polynomials the value set here is printed as it is,
  // for example 300.0 as 300.000000.
  void setWavelength(std::uint16_t channel, std::uint16_t pixel, double value) {
    product.spectralBase.baseWavelength[channel][pixel] = value;
  }
  // Integrated PMD entry k holds (k + 1) x 10 + p for PMD p.
  void fillPmds(std::uint16_t count) {
    std::vector<Level1b::PmdValues>& pmds = memory.state().integratedPmds;
    pmds.assign(count, Level1b::PmdValues());
    for (std::uint16_t k = 0; k < count; ++k) {
      for (int p = 0; p < Level1b::NR_OF_PMDS; ++p) pmds[k].setValue(p, (k + 1) * 10 + p);
    }
  }

  // Declared before the product, so that it exists when the product takes its address and outlives
  // it on destruction.
  ToolConfig config;
  // Also has to outlive the product, which points to its states.
  PelvaneTest::InMemoryState memory;
  MyLevel1bProduct product;
};

// ---------------------------------------------------------------------------------------------------------
// The three states of the golden files.

const char* const STATE_LABELS =
    "[STATE]\n"
    "! STATENO STARTTIME(MjdDay,MjdSec,MjdMuSec) ATTACHED\n"
    "! STATEID DURATION LONGEST SHORTEST NOOFOBS\n"
    "! CORNERS TopLeft(Lat,Long)\n"
    "! CORNERS TopRight(Lat,Long)\n"
    "! CORNERS BottomLeft(Lat,Long)\n"
    "! CORNERS BottomRight(Lat,Long)\n";
// What a state prints whose corners were not set, as in the limb and monitoring builders.
const char* const ZERO_CORNERS =
    "0.000000e+00 0.000000e+00\n"
    "0.000000e+00 0.000000e+00\n"
    "0.000000e+00 0.000000e+00\n"
    "0.000000e+00 0.000000e+00\n";
// All five labels come first, then the five coordinate lines in the same order; the cluster and
// tangent labels below work the same way.
const char* const SC_LABELS =
    "! SC_GRDPOINT_TopLeft(Lat,Long)\n"
    "! SC_GRDPOINT_TopRight(Lat,Long)\n"
    "! SC_GRDPOINT_BottomLeft(Lat,Long)\n"
    "! SC_GRDPOINT_BottomRight(Lat,Long)\n"
    "! SC_GRDPOINT_CENTER(Lat,Long)\n";
// Corners of a cluster's whole readout window, where the SC labels stand for a single readout.
const char* const CL_LABELS =
    "! CL_GRDPOINT_TopLeft(Lat,Long)\n"
    "! CL_GRDPOINT_TopRight(Lat,Long)\n"
    "! CL_GRDPOINT_BottomLeft(Lat,Long)\n"
    "! CL_GRDPOINT_BottomRight(Lat,Long)\n"
    "! CL_GRDPOINT_CENTER(Lat,Long)\n";
// Limb and occultation readouts have three tangent points in place of a footprint.
const char* const TANGENT_LABELS =
    "! TANGGRDPOINT Left(Lat,Long)\n"
    "! TANGGRDPOINT Center(Lat,Long)\n"
    "! TANGGRDPOINT Right(Lat,Long)\n";
// PMD entries 0 to 3 of fillPmds after F4 (scientific, precision 6), each value followed by a blank.
const char* const PMD_0 = "1.000000e+01 1.100000e+01 1.200000e+01 1.300000e+01 1.400000e+01 1.500000e+01 1.600000e+01 \n";
// Entry 1: (1 + 1) x 10 + p for p from 0 to 6.
const char* const PMD_1 = "2.000000e+01 2.100000e+01 2.200000e+01 2.300000e+01 2.400000e+01 2.500000e+01 2.600000e+01 \n";
const char* const PMD_2 = "3.000000e+01 3.100000e+01 3.200000e+01 3.300000e+01 3.400000e+01 3.500000e+01 3.600000e+01 \n";
const char* const PMD_3 = "4.000000e+01 4.100000e+01 4.200000e+01 4.300000e+01 4.400000e+01 4.500000e+01 4.600000e+01 \n";
// The next line holds the number of PMD entries per readout, that is NUM_PMD divided by the
// readouts in whole numbers: 4 / 3 = 1 for the nadir state, 4 / 2 = 2 for the monitoring state.
const char* const PMD_HEADER = "\n[PMD]\n! NUM_PMD\n";

// NADIR, S = 4 (integration times 8 and 4), 3 readouts, NUM_PMD 4 (one PMD entry a readout). Clusters in
// table order: id 1, channel 1, pixels 10 and 11, PET 0.5 s, co-adding 1: period 8, ratio 2, read out in
// readout 2 with the window of readouts 1 and 2; id 2 (period 4, every readout) off in the nadir cluster
// mask.
// Readout k (0-based): sun zenith 30 + k, 30.5 + k, 31 + k; line-of-sight zenith 5, 6, 7; sun azimuth
// 100 + k, 101 + k, 102 + k against line-of-sight azimuth 40; height 800 + 2k, radius 6371, sub-satellite
// point (0.5 + k, 25 + k); footprint corners on the meridian 22, so that every midpoint lies on it halfway:
// latitudes 13 + k top left, 11 + k bottom left, 9 + k top right, 7 + k bottom right, centre 10 + k.
// The window of readouts 0 and 1 (middle 1): angle triplets (0[0], 1[0], 1[2]), means of height and
// sub-satellite point (801; 1, 25.5), left corners of readout 0 (13, 11) and right corners of readout 1
// (10, 8): edge middles 12 and 9, centre 10.5.
std::unique_ptr<AsciiProduct> nadirProduct() {
  // The longest integration time, 8, is printed in the state header, while the shortest, 4, is the
  // length of a readout in sixteenths of a second and the unit in which cluster periods are
  // measured.
  PelvaneSample::State d = PelvaneTest::stateDescription(
      PelvaneSample::NADIR, 1, 0.25f, {8, 4},
      {clusterWithId(1, 1, 10, 2, 0.5f, 8, 1), clusterWithId(2, 2, 5, 1, 0.25f, 4, 1)});
  // Day, second and microsecond, printed as three separate numbers.
  d.startTime = {1525, 25809, 250000};
  d.attachmentFlag = 0;
  d.stateId = 7;
  d.duration = 12;
  d.numPmd = 4;
  // The description has to be complete by now, since the state in memory and its summary are built
  // from it.
  std::unique_ptr<AsciiProduct> run(new AsciiProduct(d, 3));
  // Without this, the cluster with period 4 would add a section to each of the three readouts.
  run->config.vecNadirClusters[1] = ToolConfig::CLUSTER_OFF;
  InputData::GroundCorners& corners = run->memory.groundCorners();
  corners.setTopLeft(Coordinate(10, 20));
  corners.setTopRight(Coordinate(10, 30));
  corners.setBottomLeft(Coordinate(-10, 20));
  corners.setBottomRight(Coordinate(-10, 30));
  for (std::uint16_t k = 0; k < 3; ++k) {
    Level1b::Measurement<Level1b::L1GeolocationNadir>& m = run->memory.nadir()->measurements[k];
    // Steps of a quarter second, the 4 sixteenths of a readout. The cluster section prints the
    // time of the first readout of its window, so 250000 and not 500000.
    m.time.setMjdParts(1525, 25809, 250000u * (k + 1));
    Level1b::L1GeolocationNadir& g = m.geolocation;
    g.angles.sunZenith = {30.0 + k, 30.5 + k, 31.0 + k};
    g.angles.losZenith = {5, 6, 7};
    g.angles.sunAzimuth = {100.0 + k, 101.0 + k, 102.0 + k};
    g.angles.losAzimuth = {40, 40, 40};
    g.height = 800 + 2 * k;
    g.radius = 6371;
    g.subSatellitePoint = Coordinate(0.5 + k, 25 + k);
    g.footprint.setTopLeft(Coordinate(13 + k, 22));
    g.footprint.setTopRight(Coordinate(9 + k, 22));
    g.footprint.setBottomLeft(Coordinate(11 + k, 22));
    // With the other corners this puts the centre at (13 + 7) / 2 + k = 10 + k.
    g.footprint.setBottomRight(Coordinate(7 + k, 22));
    // Readouts 0 and 2 are not in the spectrum.
    run->memory.setSignal(k, 0, 10, 7.0 + k);
  }
  // Replaces the 8.0 the loop left here. The cluster is read out in readout 2, so the 7.0 and 9.0
  // of the other readouts would show up if the wrong one were used.
  run->memory.setSignal(1, 0, 10, 100.0);
  // A relative error: the spectrum prints 100 x 0.02 = 2 as the absolute one.
  run->memory.setDarkError(1, 0, 10, 0.02);
  // The product -50 x 0 is no positive error, so the lower bound 1e-20 is printed.
  run->memory.setSignal(1, 0, 11, -50.0);  // relative error 0
  run->setWavelength(0, 10, 300.0);
  run->setWavelength(0, 11, 300.5);
  // Printed as the last number of the spectrum line of pixel 11; pixel 10 keeps 0.
  run->product.ppgEtalon.pixelFlags[0][11] = 1;
  // One entry more than the three readouts use; the fourth must not appear in the file.
  run->fillPmds(4);
  return run;
}

// Builds the expected file. The output stream keeps the number format that was last set, so the
// same values look different depending on the section before them: the state header starts in
// scientific notation, the footprint switches to fixed, the PMD lines return to scientific and the
// spectrum to scientific with 8 decimals. Hence pmd changes more than the added PMD sections. In
// the first readout the scan number is padded, in the later ones not.
std::string nadirGolden(bool pmd) {
  std::string text = std::string(STATE_LABELS) +
                     lines({"1 1525 25809 250000 0", "7 12 8 4 3", "1.000000e+01 2.000000e+01",
                            "1.000000e+01 3.000000e+01", "-1.000000e+01 2.000000e+01", "-1.000000e+01 3.000000e+01",
                            "", "[GEOLOCATION_NADIR]", "! SCAN_NUMBER ", "          1",
                            "! STARTTIME(MjdDay,MjdSec,MjdMuSec) ATTACHED SM_INTTIME", "1525 25809 250000 0 4",
                            "! SOLARZEN(Left,Center,Right)", "3.000000e+01 3.050000e+01 3.100000e+01",
                            "! LOSZEN(Left,Center,Right)", "5.000000e+00 6.000000e+00 7.000000e+00",
                            "! RELAZI(Left,Center,Right)", "6.000000e+01 6.100000e+01 6.200000e+01",
                            "! HEIGHT RADIUS SUBSAT(Lat,Long)", "8.000000e+02 6.371000e+03 5.000000e-01 2.500000e+01"}) +
                     SC_LABELS +
                     lines({"13.000000 22.000000", "9.000000 22.000000", "11.000000 22.000000", "7.000000 22.000000",
                            "10.000000 22.000000"});
  // The entry belongs to readout 1 and follows its footprint.
  if (pmd) text += std::string(PMD_HEADER) + "1\n" + PMD_0;
  text += lines({"", "[GEOLOCATION_NADIR]", "! SCAN_NUMBER ", "2",
                 "! STARTTIME(MjdDay,MjdSec,MjdMuSec) ATTACHED SM_INTTIME", "1525 25809 500000 0 4"});
  // Readout 2 in the notation readout 1 left: fixed after the footprint, scientific after the PMD lines.
  if (pmd) {
    text += lines({"! SOLARZEN(Left,Center,Right)", "3.100000e+01 3.150000e+01 3.200000e+01",
                   "! LOSZEN(Left,Center,Right)", "5.000000e+00 6.000000e+00 7.000000e+00",
                   "! RELAZI(Left,Center,Right)", "6.100000e+01 6.200000e+01 6.300000e+01",
                   "! HEIGHT RADIUS SUBSAT(Lat,Long)", "8.020000e+02 6.371000e+03 1.500000e+00 2.600000e+01"});
  } else {
    text += lines({"! SOLARZEN(Left,Center,Right)", "31.000000 31.500000 32.000000", "! LOSZEN(Left,Center,Right)",
                   "5.000000 6.000000 7.000000", "! RELAZI(Left,Center,Right)", "61.000000 62.000000 63.000000",
                   "! HEIGHT RADIUS SUBSAT(Lat,Long)", "802.000000 6371.000000 1.500000 26.000000"});
  }
  // The footprint sets its own fixed notation, so these lines are the same with and without PMD
  // sections.
  text += std::string(SC_LABELS) + lines({"14.000000 22.000000", "10.000000 22.000000", "12.000000 22.000000",
                                          "8.000000 22.000000", "11.000000 22.000000"});
  if (pmd) text += std::string(PMD_HEADER) + "1\n" + PMD_1;
  // The cluster comes after the geolocation of readout 2, in which its period ends: t = 2 x 4 = 8
  // is a multiple of 8. The last number of its header is the period, not the integration time of a
  // readout.
  text += lines({"", "[CLUSTER]", "! CHANNEL CLUSTER NPIXELS INTTIME", "1 1 2 8", "! PET COADDING"});
  if (pmd) {
    // The window takes its left and centre angles from the left ones of its two readouts and its
    // right angle from the second: sun zenith 30, 31 and 31 + 1 = 32. The relative azimuth is sun
    // minus line of sight, here 100 - 40, 101 - 40 and 103 - 40.
    text += lines({"5.000000e-01 1", "! STARTTIME(MjdDay,MjdSec,MjdMuSec)", "1525 25809 250000",
                   "! SOLARZEN(Left,Center,Right)", "3.000000e+01 3.100000e+01 3.200000e+01",
                   "! LOSZEN(Left,Center,Right)", "5.000000e+00 5.000000e+00 7.000000e+00",
                   "! RELAZI(Left,Center,Right)", "6.000000e+01 6.100000e+01 6.300000e+01",
                   "! HEIGHT RADIUS SUBSAT(Lat,Long)", "8.010000e+02 6.371000e+03 1.000000e+00 2.550000e+01"});
  } else {
    // The same values in the fixed notation that the footprint of readout 2 left behind.
    text += lines({"0.500000 1", "! STARTTIME(MjdDay,MjdSec,MjdMuSec)", "1525 25809 250000",
                   "! SOLARZEN(Left,Center,Right)", "30.000000 31.000000 32.000000", "! LOSZEN(Left,Center,Right)",
                   "5.000000 5.000000 7.000000", "! RELAZI(Left,Center,Right)", "60.000000 61.000000 63.000000",
                   "! HEIGHT RADIUS SUBSAT(Lat,Long)", "801.000000 6371.000000 1.000000 25.500000"});
  }
  // The window is given by its first and last readout, counted from 1. Spectrum lines hold the
  // pixel index, wavelength, signal, absolute error and flag, with the wavelength in fixed and the
  // signal and error in scientific notation.
  text += lines({"! CL_GRDPOINT_Packets(From,To)", "1 2"}) + CL_LABELS +
          lines({"13.000000 22.000000", "10.000000 22.000000", "11.000000 22.000000", "8.000000 22.000000",
                 "10.500000 22.000000", "! SPECTRUM", "  10  300.000000  1.00000000e+02 2.00000000e+00 0 ",
                 "  11  300.500000 -5.00000000e+01 1.00000000e-20 1 "});
  // Readout 3 in the spectrum's notation; t = 12 is no multiple of 8.
  text += lines({"", "[GEOLOCATION_NADIR]", "! SCAN_NUMBER ", "3",
                 "! STARTTIME(MjdDay,MjdSec,MjdMuSec) ATTACHED SM_INTTIME", "1525 25809 750000 0 4",
                 "! SOLARZEN(Left,Center,Right)", "3.20000000e+01 3.25000000e+01 3.30000000e+01",
                 "! LOSZEN(Left,Center,Right)", "5.00000000e+00 6.00000000e+00 7.00000000e+00",
                 "! RELAZI(Left,Center,Right)", "6.20000000e+01 6.30000000e+01 6.40000000e+01",
                 "! HEIGHT RADIUS SUBSAT(Lat,Long)", "8.04000000e+02 6.37100000e+03 2.50000000e+00 2.70000000e+01"}) +
          SC_LABELS +
          lines({"15.000000 22.000000", "11.000000 22.000000", "13.000000 22.000000", "9.000000 22.000000",
                 "12.000000 22.000000"});
  // Back to 6 decimals although the spectrum used 8, because the PMD section sets its own format.
  if (pmd) text += std::string(PMD_HEADER) + "1\n" + PMD_2;
  return text;
}

// LIMB, S = 4, 2 readouts, NUM_PMD 2, zero state corners, attached. One cluster: id 5, channel 4, pixels
// 1022 and 1023 (the last of the detector), PET 0.5 s: period 8, ratio 2, read out in readout 2.
// Readout k: time (-3, 3600 + k, 0); sun zenith 80 + k, 81 + k, 82 + k; line-of-sight zenith 88, 89, 90; sun
// azimuth 10 + k, 20 + k, 30 + k against 350, 0, 5; height 790, radius 6370; sub-satellite point (45 + k,
// 359.5) and (46, 0.5); tangent points (40 + k + i, 350 + k + i) and heights 20 + k, 30 + k, 40 + k.
// The window: triplets (0[0], 1[0], 1[2]); sub-satellite latitude 45.5, and longitudes 359.5 and 0.5 lie
// more than 180 apart, so 359.5 counts as -0.5 and the mean longitude is 0.
std::unique_ptr<AsciiProduct> limbProduct(int type) {
  // Serves LIMB and OCCULTATION, whose files differ in the section heading alone. The cluster ends
  // exactly at the detector's edge, 1022 + 2 = 1024, which is still accepted.
  PelvaneSample::State d =
      PelvaneTest::stateDescription(type, 2, 0.75f, {8, 4}, {clusterWithId(5, 4, 1022, 2, 0.5f, 8, 1)});
  // A negative day must keep its sign in the file.
  d.startTime = {-3, 3600, 0};
  d.attachmentFlag = 1;
  d.stateId = 28;
  d.duration = 16;
  d.numPmd = 2;
  std::unique_ptr<AsciiProduct> run(new AsciiProduct(d, 2));
  for (std::uint16_t k = 0; k < 2; ++k) {
    // An occultation state uses the limb container too.
    Level1b::Measurement<Level1b::L1GeolocationLimb>& m = run->memory.limb()->measurements[k];
    m.time.setMjdParts(-3, 3600u + k, 0);
    Level1b::L1GeolocationLimb& g = m.geolocation;
    g.angles.sunZenith = {80.0 + k, 81.0 + k, 82.0 + k};
    g.angles.losZenith = {88, 89, 90};
    g.angles.sunAzimuth = {10.0 + k, 20.0 + k, 30.0 + k};
    // With the sun azimuths these give differences such as 10 - 350 = -340, which are printed as
    // they are, not brought into a range of 360 degrees.
    g.angles.losAzimuth = {350, 0, 5};
    g.height = 790;
    g.radius = 6370;
    // The two longitudes lie on either side of the zero meridian; a plain mean would be 180
    // instead of 0.
    g.subSatellitePoint = Coordinate(45 + k, k == 0 ? 359.5 : 0.5);
    for (std::uint16_t i = 0; i < 3; ++i) {
      g.tangentPosition.groundPoints[i] = Coordinate(40 + k + i, 350 + k + i);
      g.tangentPosition.heights[i] = 20 + 10 * i + k;
    }
  }
  // Index 1 is readout 2, where the window of the cluster ends; index 3 is channel 4. Nothing is
  // set for readout 1.
  run->memory.setSignal(1, 3, 1022, 3.0);
  // Relative again: 3.0 x 0.5 = 1.5 in the spectrum. Pixel 1023 gets no error, so its line shows
  // the lower bound 1e-20.
  run->memory.setDarkError(1, 3, 1022, 0.5);
  run->memory.setSignal(1, 3, 1023, 4.0);
  run->setWavelength(3, 1022, 412.25);
  run->setWavelength(3, 1023, 412.5);
  // Set on the first pixel of the cluster, so that a shift by one pixel would show.
  run->product.ppgEtalon.pixelFlags[3][1022] = 2;
  run->fillPmds(2);
  return run;
}

// Builds the expected file for the given section heading. There is no footprint here to switch to
// fixed notation, so the geolocation lines look the same with and without PMD sections. Unlike in
// a nadir section, the labels for height, radius and sub-satellite point come first and their
// values follow on two lines.
std::string limbGolden(bool pmd, const char* section) {
  std::string text = std::string(STATE_LABELS) + lines({"1 -3 3600 0 1", "28 16 8 4 2"}) + ZERO_CORNERS +
                     lines({"", section, "! SCAN_NUMBER ", "          1",
                            "! STARTTIME(MjdDay,MjdSec,MjdMuSec) ATTACHED SM_INTTIME", "-3 3600 0 0 4",
                            "! SOLARZEN(Left,Center,Right)", "8.000000e+01 8.100000e+01 8.200000e+01",
                            "! LOSZEN(Left,Center,Right)", "8.800000e+01 8.900000e+01 9.000000e+01",
                            "! RELAZI(Left,Center,Right)", "-3.400000e+02 2.000000e+01 2.500000e+01", "! HEIGHT RADIUS",
                            "! SUBSAT(Lat,Long)", "7.900000e+02 6.370000e+03", "4.500000e+01 3.595000e+02"}) +
                     TANGENT_LABELS +
                     lines({"4.000000e+01 3.500000e+02", "4.100000e+01 3.510000e+02", "4.200000e+01 3.520000e+02",
                            "! TANGHEIGHT(Left,Center,Right)", "2.000000e+01 3.000000e+01 4.000000e+01"});
  if (pmd) text += std::string(PMD_HEADER) + "1\n" + PMD_0;
  // Relative azimuths of readout 2: 11 - 350 = -339, 21 - 0 = 21 and 31 - 5 = 26.
  text += lines({"", section, "! SCAN_NUMBER ", "2", "! STARTTIME(MjdDay,MjdSec,MjdMuSec) ATTACHED SM_INTTIME",
                 "-3 3601 0 0 4", "! SOLARZEN(Left,Center,Right)", "8.100000e+01 8.200000e+01 8.300000e+01",
                 "! LOSZEN(Left,Center,Right)", "8.800000e+01 8.900000e+01 9.000000e+01",
                 "! RELAZI(Left,Center,Right)", "-3.390000e+02 2.100000e+01 2.600000e+01", "! HEIGHT RADIUS",
                 "! SUBSAT(Lat,Long)", "7.900000e+02 6.370000e+03", "4.600000e+01 5.000000e-01"}) +
          TANGENT_LABELS +
          lines({"4.100000e+01 3.510000e+02", "4.200000e+01 3.520000e+02", "4.300000e+01 3.530000e+02",
                 "! TANGHEIGHT(Left,Center,Right)", "2.100000e+01 3.100000e+01 4.100000e+01"});
  if (pmd) text += std::string(PMD_HEADER) + "1\n" + PMD_1;
  // The cluster section gives the mean sub-satellite point but no height, radius or tangent
  // points. The pixel index runs through all channels of 1024 pixels: 3 x 1024 + 1022 = 4094.
  text += lines({"", "[CLUSTER]", "! CHANNEL CLUSTER NPIXELS INTTIME", "4 5 2 8", "! PET COADDING", "5.000000e-01 1",
                 "! STARTTIME(MjdDay,MjdSec,MjdMuSec)", "-3 3600 0", "! SOLARZEN(Left,Center,Right)",
                 "8.000000e+01 8.100000e+01 8.300000e+01", "! LOSZEN(Left,Center,Right)",
                 "8.800000e+01 8.800000e+01 9.000000e+01", "! RELAZI(Left,Center,Right)",
                 "-3.400000e+02 -3.390000e+02 2.600000e+01", "! SUBSAT_MEAN(Lat,Long)", "4.550000e+01 0.000000e+00",
                 "! SPECTRUM", "4094  412.250000  3.00000000e+00 1.50000000e+00 2 ",
                 "4095  412.500000  4.00000000e+00 1.00000000e-20 0 "});
  return text;
}

// MONITORING as state index 1, S = 4 (one integration time), 2 readouts, NUM_PMD 4 (two PMD entries a
// readout), zero corners. Clusters: id 9, channel 8, pixel 0, PET 0.25 s: period 4, every readout; id 10,
// channel 7, pixel 500, PET 0.25 s, co-adding 2: period 8, readout 2. Readout k: sun zenith 95.25 + k,
// sub-satellite point (-12.5, 180 + k).
std::unique_ptr<AsciiProduct> monitoringProduct() {
  // Two clusters with different periods: in readout 2 both are due, and they appear in table
  // order, id 9 before id 10.
  PelvaneSample::State d = PelvaneTest::stateDescription(
      PelvaneSample::MONITORING, 3, 0.5f, {4},
      {clusterWithId(9, 8, 0, 1, 0.25f, 4, 1), clusterWithId(10, 7, 500, 1, 0.25f, 4, 2)});
  d.startTime = {1600, 43200, 0};
  d.attachmentFlag = 0;
  d.stateId = 40;
  d.duration = 8;
  d.numPmd = 4;
  // The last argument makes it the second state, so the file shows state number 2 and its name
  // ends in 002.dat.
  std::unique_ptr<AsciiProduct> run(new AsciiProduct(d, 2, 1));
  for (std::uint16_t k = 0; k < 2; ++k) {
    Level1b::L1GeolocationCalibration& g = run->memory.monitoring()->measurements[k].geolocation;
    g.sunZenith = 95.25 + k;
    g.subSatellitePoint = Coordinate(-12.5, 180 + k);
    // Signals 1000 and 2000, so that the two spectra of the cluster with period 4 can be told
    // apart.
    run->memory.setSignal(k, 7, 0, 1000.0 * (k + 1));
    run->memory.setDarkError(k, 7, 0, 0.5);
  }
  // Signal times relative error is -0.002 here. A negative product is raised to the lower bound as
  // well, so the file shows 1e-20.
  run->memory.setSignal(1, 6, 500, -0.001);
  run->memory.setDarkError(1, 6, 500, 2.0);
  run->setWavelength(7, 0, 0.125);
  // Six decimals are printed, so this becomes 1234.567800.
  run->setWavelength(6, 500, 1234.5678);
  // The largest value of a byte, which has to appear as the number 255 and not as a character.
  run->product.ppgEtalon.pixelFlags[7][0] = 255;
  run->product.ppgEtalon.pixelFlags[6][500] = 7;
  run->fillPmds(4);
  return run;
}

// Builds the expected file. A monitoring readout prints just the sun zenith and the sub-satellite
// point, and its clusters have no geolocation of their own: the spectrum follows the PET line
// directly.
std::string monitoringGolden(bool pmd) {
  std::string text = std::string(STATE_LABELS) + lines({"2 1600 43200 0 0", "40 8 4 4 2"}) + ZERO_CORNERS +
                     lines({"", "[GEOLOCATION_MONITORING]", "! SCAN_NUMBER ", "          1", "! SOLARZEN(Center)",
                            "! SUBSAT(Lat,Long)", "9.525000e+01", "-1.250000e+01 1.800000e+02"});
  // Two entries per readout, so readout 1 takes entries 0 and 1 and readout 2 takes entries 2 and
  // 3.
  if (pmd) text += std::string(PMD_HEADER) + "2\n" + PMD_0 + PMD_1;
  // Channel 8 begins at index 7 x 1024 = 7168; the error is 1000 x 0.5 = 500.
  text += lines({"", "[CLUSTER]", "! CHANNEL CLUSTER NPIXELS INTTIME", "8 9 1 4", "! PET COADDING", "2.500000e-01 1",
                 "! SPECTRUM", "7168    0.125000  1.00000000e+03 5.00000000e+02 255 "});
  // The spectrum of readout 1 left 8 decimals behind, which this geolocation takes over.
  text += lines({"", "[GEOLOCATION_MONITORING]", "! SCAN_NUMBER ", "2", "! SOLARZEN(Center)", "! SUBSAT(Lat,Long)",
                 "9.62500000e+01", "-1.25000000e+01 1.81000000e+02"});
  if (pmd) text += std::string(PMD_HEADER) + "2\n" + PMD_2 + PMD_3;
  // A PMD section in between sets 6 decimals for the PET of the first cluster; without one the 8
  // of the last spectrum remain. The second cluster follows a spectrum in both cases and so has 8
  // either way. Its pixel index is 6 x 1024 + 500 = 6644.
  text += lines({"", "[CLUSTER]", "! CHANNEL CLUSTER NPIXELS INTTIME", "8 9 1 4", "! PET COADDING",
                 pmd ? "2.500000e-01 1" : "2.50000000e-01 1", "! SPECTRUM",
                 "7168    0.125000  2.00000000e+03 1.00000000e+03 255 ", "", "[CLUSTER]",
                 "! CHANNEL CLUSTER NPIXELS INTTIME", "7 10 1 8", "! PET COADDING", "2.50000000e-01 2", "! SPECTRUM",
                 "6644 1234.567800 -1.00000000e-03 1.00000000e-20 7 "});
  return text;
}

// Compares whole files character by character, for four state types with and without PMD sections.
TEST(StateAscii, GoldenFiles) {
  struct Case {
    const char* name;
    // A function rather than a finished product, so that each pass starts from a fresh one.
    std::unique_ptr<AsciiProduct> (*make)();
    // Must be the index the builder gave to its AsciiProduct, since the state summary ends there.
    std::uint16_t stateIndex;
    std::string withoutPmd;
    std::string withPmd;
  };
  const Case cases[] = {
      {"nadir", nadirProduct, 0, nadirGolden(false), nadirGolden(true)},
      {"limb", [] { return limbProduct(PelvaneSample::LIMB); }, 0, limbGolden(false, "[GEOLOCATION_LIMB]"),
       limbGolden(true, "[GEOLOCATION_LIMB]")},
      {"occultation", [] { return limbProduct(PelvaneSample::OCCULTATION); }, 0,
       limbGolden(false, "[GEOLOCATION_OCCULTATION]"), limbGolden(true, "[GEOLOCATION_OCCULTATION]")},
      {"monitoring", monitoringProduct, 1, monitoringGolden(false), monitoringGolden(true)},
  };
  for (const Case& c : cases) {
    for (bool pmd : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (pmd ? " with PMD sun normalisation" : " without"));
      std::unique_ptr<AsciiProduct> run = c.make();
      // This calibration switch decides whether the PMD sections are written.
      run->config.vecCalibrations[ToolConfig::CAL_PMD_SUN] = pmd;
      // The number in the name is the index plus 1, filled with zeros to three digits.
      const std::string name = run->config.strAsciiPrefix + (c.stateIndex == 0 ? "001.dat" : "002.dat");
      const StreamCapture out(std::cout);
      EXPECT_TRUE(run->product.writeStateAscii(c.stateIndex));
      EXPECT_EQ("writing " + name + "\n", out.str());
      // Both passes of a case write to the same name, so the second has to replace the file of the
      // first.
      EXPECT_EQ(pmd ? c.withPmd : c.withoutPmd, PelvaneTest::readFile(name));
    }
  }
}

// A nadir state of one readout and one cluster (channel 1, pixel 0, period 4).
std::unique_ptr<AsciiProduct> smallNadirProduct(std::uint16_t stateIndex = 0) {
  // Signals and wavelengths are left unset, as the tests that use it look at the file name, the
  // messages or the failure, not at the numbers.
  const PelvaneSample::State d = PelvaneTest::stateDescription(PelvaneSample::NADIR, 1, 0.25f, {4},
                                                               {clusterWithId(1, 1, 0, 1, 0.25f, 4, 1)});
  return std::unique_ptr<AsciiProduct>(new AsciiProduct(d, 1, stateIndex));
}

TEST(StateAscii, FileNameTakesThePrefixAsText) {
  struct Case {
    const char* prefix;  // inside the test's directory
    std::uint16_t stateIndex;
    const char* expected;
  };
  // Three digits are a minimum: index 1233 gives 1234 uncut. The last prefix holds printf
  // conversions, which must reach the name unchanged.
  const Case cases[] = {
      {"out/s", 4, "out/s005.dat"},
      {"out/s", 1233, "out/s1234.dat"},
      // Never a format of its own.
      {"%s%n%d", 0, "%s%n%d001.dat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    std::unique_ptr<AsciiProduct> run = smallNadirProduct(c.stateIndex);
    // The writer does not create directories, so this one has to exist beforehand.
    std::filesystem::create_directories(PelvaneTest::tempPath("out"));
    run->config.strAsciiPrefix = PelvaneTest::tempPath(c.prefix);
    const std::string name = PelvaneTest::tempPath(c.expected);
    const StreamCapture out(std::cout);
    EXPECT_TRUE(run->product.writeStateAscii(c.stateIndex));
    EXPECT_EQ("writing " + name + "\n", out.str());
    EXPECT_EQ(0u, PelvaneTest::readFile(name).find("[STATE]\n"));
  }
}

TEST(StateAscii, OtherTypesWriteNothing) {
  std::unique_ptr<AsciiProduct> run = smallNadirProduct();
  // The type in the summary decides, even though the nadir state itself is still set.
  run->product.state_summary[0] = Level1b::L1bStateInfo();  // MDS type 0
  const StreamCapture out(std::cout);
  const StreamCapture err(std::cerr);
  // An unsupported type is answered with false and in silence, without an exception or a message.
  EXPECT_FALSE(run->product.writeStateAscii(0));
  EXPECT_EQ("", out.str());
  EXPECT_EQ("", err.str());
  EXPECT_FALSE(PelvaneTest::fileExists(run->config.strAsciiPrefix + "001.dat"));
}

TEST(StateAscii, UnwritableFileGivesTheErrorLine) {
  struct Case {
    const char* name;
    bool full;  // the file opens, its writes fail
    const char* message;
  };
  // The name is appended directly to these texts.
  const Case cases[] = {{"missing directory", false, "ERROR: Cannot open file for writing"},
                        {"full file system", true, "ERROR: Failed writing file "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<AsciiProduct> run = smallNadirProduct();
    std::string name = PelvaneTest::tempPath("missing/s001.dat");
    if (c.full) {
      name = PelvaneTest::tempPath("s001.dat");
      // Skipping ends the whole test, which loses nothing because this is the last case.
      if (!PelvaneTest::fileExists("/dev/full")) GTEST_SKIP() << "no /dev/full";
      // The writer builds the name from prefix and number, so the device can only be reached
      // through a link with such a name. Opening it works, but writing to it fails for lack of
      // space.
      ASSERT_EQ(0, symlink("/dev/full", name.c_str()));
    }
    // Takes off the 7 characters of "001.dat", which the writer appends again.
    run->config.strAsciiPrefix = name.substr(0, name.size() - 7);
    PelvaneTest::LogCapture log;
    const StreamCapture out(std::cout);
    const StreamCapture err(std::cerr);
    EXPECT_FALSE(run->product.writeStateAscii(0));
    EXPECT_EQ(std::string(c.message) + name + "\n", err.str());
    // The "writing" line appears once the file is open, so it is there for the full device and
    // missing for the absent directory.
    EXPECT_EQ(c.full ? "writing " + name + "\n" : "", out.str());
    // This writer reports a file failure on the error stream and does not log it.
    EXPECT_EQ(0, log.count());
    // Removes the link, not the device behind it.
    if (c.full) unlink(name.c_str());
  }
}

// Every selected cluster is checked by the window rule of the level-1c records before the file is made.
TEST(StateAscii, ClustersWithoutReadoutWindowAreRefused) {
  struct Case {
    const char* name;
    PelvaneSample::Cluster cluster;  // id 2, in a state of S = 4
    const char* description;
  };
  // The message counts states from 1, so index 0 is named state 1.
  const char* const PERIOD = "Cluster readout period unusable for level-1c records in state 1 (from 1), cluster id 2: ";
  // A period must be a multiple of the shortest integration time 4 and not 0. The cases give 4 x 0
  // = 0, then 1, which is below 4, and 6, which leaves 2. The integration time of the cluster is 4
  // throughout, so it plays no part in the check.
  const Case cases[] = {
      {"co-adding 0", clusterWithId(2, 1, 0, 1, 0.25f, 4, 0), "period 0, shortest integration time 4"},
      {"period below S", clusterWithId(2, 1, 0, 1, 0.0625f, 4, 1), "period 1, shortest integration time 4"},
      // 0.375 s: floor(6 + 0.5) = 6.
      {"period no multiple of S", clusterWithId(2, 1, 0, 1, 0.375f, 4, 1), "period 6, shortest integration time 4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The first cluster is usable, so the refusal comes from the second, and one bad cluster is
    // enough to refuse the whole state.
    const PelvaneSample::State d = PelvaneTest::stateDescription(
        PelvaneSample::NADIR, 1, 0.25f, {8, 4}, {clusterWithId(1, 1, 0, 1, 0.25f, 4, 1), c.cluster});
    AsciiProduct run(d, 2);
    const StreamCapture out(std::cout);
    PelvaneTest::expectThrown<Generic::InvalidL1FileException>([&] { run.product.writeStateAscii(0); },
                                                                std::string(PERIOD) + c.description);
    // No "writing" line and no file: the check runs over the clusters before the output is opened.
    EXPECT_EQ("", out.str());
    EXPECT_FALSE(PelvaneTest::fileExists(run.config.strAsciiPrefix + "001.dat"));
    // Not selected: not looked at.
    run.config.vecNadirClusters[1] = ToolConfig::CLUSTER_OFF;
    EXPECT_TRUE(run.product.writeStateAscii(0));
    // The next case expects that no file exists after its refusal, so this one has to go.
    std::filesystem::remove(run.config.strAsciiPrefix + "001.dat");
  }
}

TEST(StateAscii, ClusterBeyondTheDetectorIsRefused) {
  // The pixels would run from 1000 to 1024, one past the last pixel 1023. The period 4 is valid,
  // so the range alone causes the refusal.
  const PelvaneSample::State d = PelvaneTest::stateDescription(PelvaneSample::LIMB, 1, 0.25f, {4},
                                                               {clusterWithId(7, 2, 1000, 25, 0.25f, 4, 1)});
  AsciiProduct run(d, 1);
  PelvaneTest::expectThrown<Generic::InvalidL1FileException>(
      [&] { run.product.writeStateAscii(0); },
      "Cluster outside the detector in state 1 (from 1), cluster id 7: channel 2, pixels 1000 + 25");
  EXPECT_FALSE(PelvaneTest::fileExists(run.config.strAsciiPrefix + "001.dat"));
}

TEST(StateAscii, NeedsTheCurrentStateAndItsCorners) {
  std::unique_ptr<AsciiProduct> run = smallNadirProduct();
  // The file header prints the state's four corners, so a state without them is refused before any
  // file is made.
  run->memory.state().corners = nullptr;
  PelvaneTest::expectAssertion("src/tools/Pelvane/OmyrLevel1cProduct_2412: failed assertion `pState->corners != 0'",
                               [&] { run->product.writeStateAscii(0); });
  // The corners are still missing at this point, yet the state is what is reported, so its pointer
  // is checked first.
  run->product.l1bNadirState = nullptr;
  PelvaneTest::expectAssertion("src/tools/Pelvane/OmyrLevel1cProduct_2371: failed assertion `pState != 0'",
                               [&] { run->product.writeStateAscii(0); });
  EXPECT_FALSE(PelvaneTest::fileExists(run->config.strAsciiPrefix + "001.dat"));
}

// An index fault inside the state's containers raises their assertion; the file stays as far as written.
TEST(StateAscii, MissingPmdEntryFailsMidFile) {
  PelvaneSample::State d = PelvaneTest::stateDescription(PelvaneSample::NADIR, 1, 0.25f, {4}, {});
  // 2 / 1 = 2 entries are announced for the readout, while the container stays empty because
  // fillPmds is not called.
  d.numPmd = 2;  // two PMD entries for the one readout, none held
  AsciiProduct run(d, 1);
  // Without the switch no PMD section would be written and the missing entries would go unnoticed.
  run.config.vecCalibrations[ToolConfig::CAL_PMD_SUN] = true;
  const StreamCapture out(std::cout);
  PelvaneTest::expectAssertion(
      "src/classes/Level1b/L1Product/GenericLevel1bState_202: failed assertion `_idx < integratedPmds.size()'",
      [&] { run.product.writeStateAscii(0); });
  const std::string text = PelvaneTest::readFile(run.config.strAsciiPrefix + "001.dat");
  // The count is written before the first entry is looked up, so the file ends right after it.
  const std::string end = "\n[PMD]\n! NUM_PMD\n2\n";
  // Stops the test before a shorter text makes the unsigned difference below wrap around.
  ASSERT_GE(text.size(), end.size());
  EXPECT_EQ(end, text.substr(text.size() - end.size()));
}

// A readout whose signal holds fewer channels than the cluster needs (as a one-channel copy) fails the
// measurement's signal accessor at the spectrum.
TEST(StateAscii, SignalOutsideTheReadoutFailsMidFile) {
  const PelvaneSample::State d = PelvaneTest::stateDescription(PelvaneSample::MONITORING, 1, 0.25f, {4},
                                                               {clusterWithId(1, 3, 0, 1, 0.25f, 4, 1)});
  AsciiProduct run(d, 1);
  // Leaves channel index 0 alone, while the cluster in channel 3 needs index 2.
  run.memory.monitoring()->measurements[0].signal.resize(1);
  const StreamCapture out(std::cout);
  PelvaneTest::expectAssertion(
      "src/classes/Level1b/Measurement/GenericMeasurement_208: failed assertion "
      "`_channel < signal.getNoOfChannels() && _pixel < signal.getNoOfPixels()'",
      [&] { run.product.writeStateAscii(0); });
  const std::string text = PelvaneTest::readFile(run.config.strAsciiPrefix + "001.dat");
  // The cluster header does not need the signal, so it is complete; the failure comes with the
  // first pixel, after the spectrum label.
  const std::string end = "\n[CLUSTER]\n! CHANNEL CLUSTER NPIXELS INTTIME\n3 1 1 4\n! PET COADDING\n2.500000e-01 1\n! SPECTRUM\n";
  ASSERT_GE(text.size(), end.size());
  EXPECT_EQ(end, text.substr(text.size() - end.size()));
}

// ---------------------------------------------------------------------------------------------------------
// The sun-spectrum dump

TEST(SunSpectrumAscii, LinesHoldIndexAndValue) {
  ToolConfig config;
  MyLevel1bProduct product(&config, "");
  // The dump takes the index of a spectrum, so one has to exist. Its values not set below are
  // expected as 0.
  product.sunReferenceSpectra.resize(1);
  Generic::ChannelVector<double>& values = product.sunReferenceSpectra[0].meanSunSpectrum;
  values[0][0] = 0.5;
  // Six significant digits give 1.23457e+07, which is wider than the 8 characters and is written
  // in full instead of being cut.
  values[0][1] = 12345678;
  values[1][0] = 1234.567;
  // The last value of all: 7 x 1024 + 1023 = 8191.
  values[7][1023] = -0.0001;
  const std::string name = PelvaneTest::tempPath("smr.txt");
  // A file that already exists has to be replaced, not appended to.
  PelvaneTest::writeFile(name, "old content that is longer than the dump ...");
  const StreamCapture out(std::cout);
  EXPECT_TRUE(product.writeSunSpectrumAscii(0, name));
  // A successful dump prints nothing, unlike the state writer with its "writing" line.
  EXPECT_EQ("", out.str());

  // Default notation, 6 significant digits, right-aligned in 8 characters after one blank.
  const std::string text = PelvaneTest::readFile(name);
  std::string expected;
  // 8 channels of 1024 pixels, numbered through without a break, so channel index 1 starts at
  // 1024.
  for (int i = 0; i < 8192; ++i) {
    switch (i) {
      case 0:
        expected += "0      0.5\n";
        break;
      case 1:
        expected += "1 1.23457e+07\n";
        break;
      case 1024:
        expected += "1024  1234.57\n";
        break;
      case 8191:
        expected += "8191  -0.0001\n";
        break;
      default:
        // One separating blank, then the 0 with 7 blanks of padding before it.
        expected += std::to_string(i) + "        0\n";
    }
  }
  EXPECT_EQ(expected, text);
}

TEST(SunSpectrumAscii, IndexOutsideTheSpectraWritesNothing) {
  ToolConfig config;
  MyLevel1bProduct product(&config, "");
  product.sunReferenceSpectra.resize(1);
  const std::string name = PelvaneTest::tempPath("smr.txt");
  const StreamCapture out(std::cout);
  // With one spectrum, index 1 is the first one outside. It is answered with false, not with an
  // assertion.
  EXPECT_FALSE(product.writeSunSpectrumAscii(1, name));
  EXPECT_EQ("", out.str());
  EXPECT_FALSE(PelvaneTest::fileExists(name));

  // A spectrum of seven channels fails before the file is made.
  product.sunReferenceSpectra[0].meanSunSpectrum.resize(7);
  PelvaneTest::expectAssertion(
      "src/classes/Generic/Container/ChannelVector_143: failed assertion `_idx < this->size()'",
      [&] { product.writeSunSpectrumAscii(0, name); });
  EXPECT_FALSE(PelvaneTest::fileExists(name));
}

TEST(SunSpectrumAscii, UnwritableFileIsReportedAndLogged) {
  struct Case {
    const char* name;
    std::string path;
    std::string description;
    // End of the error number; it differs for the failed opening and the failed writing.
    const char* line;
    const char* action;
  };
  const std::string missing = PelvaneTest::tempPath("missing/smr.txt");
  const Case cases[] = {
      {"missing directory", missing, "Cannot open file for writing " + missing, "2466",
       "Check the file name and the permissions of its directory."},
      {"full file system", "/dev/full", "Failed writing file /dev/full", "2474",
       "Check the free space of the file system."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Goes on instead of skipping, so that the result of the first case still counts on systems
    // without this device.
    if (c.path == "/dev/full" && !PelvaneTest::fileExists(c.path)) continue;
    ToolConfig config;
    MyLevel1bProduct product(&config, "");
    product.sunReferenceSpectra.resize(1);
    PelvaneTest::LogCapture log;
    const StreamCapture out(std::cout);
    // The path is taken as given, so the device can be named directly and needs no link here.
    EXPECT_FALSE(product.writeSunSpectrumAscii(0, c.path));
    // This dump reports its errors on standard output and logs them too, whereas the state writer
    // uses the error stream and leaves the log empty.
    EXPECT_EQ("ERROR: " + c.description + "\n", out.str());
    // The record holds the description without the "ERROR: " prefix, which the severity field
    // replaces.
    const std::vector<PelvaneTest::LogRecord> expected = {{UNIT, ERRNUM + c.line, "ERROR", c.description, c.action}};
    EXPECT_EQ(expected, PelvaneTest::logRecords(log.text()));
  }
}

}  // namespace
