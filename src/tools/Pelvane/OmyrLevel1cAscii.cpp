// MyLevel1bProduct: the ASCII state file and the sun-spectrum dump. Texts of the unit OmyrLevel1cProduct.
#include "tools/Pelvane/OmyrLevel1cProduct.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <string>
#include <vector>

#include "classes/Generic/Container/ChannelVector.h"
#include "classes/Generic/GenericException.h"
#include "classes/Generic/Log/Logger.h"
#include "classes/InputData/Geolocation/GreatCircle.h"
#include "classes/Level1b/L1Product/ClusterConfiguration.h"
#include "classes/Level1b/L1Product/L1bStateInfo.h"
#include "classes/Level1b/L1Product/Level1bLimbState.h"
#include "classes/Level1b/L1Product/Level1bMonitoringState.h"
#include "classes/Level1b/L1Product/Level1bNadirState.h"
#include "classes/Level1b/L1Product/StepFrame.h"
#include "tools/Pelvane/L1cMds.h"
#include "tools/Pelvane/OmyrLevel1cProductUnit.h"
#include "tools/Pelvane/ToolConfig.h"

using Generic::AssertSite;
using Generic::ErrorSite;
using InputData::Coordinate;
using Level1b::ClusterConfiguration;
using Level1b::L1GeolocationCalibration;
using Level1b::L1GeolocationLimb;
using Level1b::L1GeolocationNadir;

namespace {
const Generic::UnitName UNIT = OmyrLevel1cProductUnit::UNIT;

// Our own: the dump that cannot be written says so, on standard output and in the log; the file name
// follows the description.
const ErrorSite SMR_NOT_OPENED{2466, 0, Generic::SEVERITY_ERROR, "Cannot open file for writing ",
                               "Check the file name and the permissions of its directory."};
const ErrorSite SMR_NOT_WRITTEN{2474, 0, Generic::SEVERITY_ERROR, "Failed writing file ",
                                "Check the free space of the file system."};
// Our own check, before the state file is made.
const AssertSite STATE_CORNERS{2412, "pState->corners != 0"};

// The state file's failures go to standard error, not to the log, as the tool always did; the file name
// follows without a blank.
const char* const STATE_FILE_NOT_OPENED = "ERROR: Cannot open file for writing";
// Our own: a file that was opened but not completely written.
const char* const STATE_FILE_NOT_WRITTEN = "ERROR: Failed writing file ";
const char* const WRITING = "writing ";
const char* const ERROR_PREFIX = "ERROR: ";

const std::uint32_t SUN_SPECTRUM_WIDTH = 8;
// Days, seconds and microseconds, 4 bytes each.
const std::size_t MJD_RECORD_SIZE = 12;
const double SMALLEST_ERROR = 1e-20;

// The one text stream of a state file. Notation and precision stay as last set, across sections and
// readouts; a width is taken by the next number written, whatever lies between.
class AsciiStream {
 public:
  explicit AsciiStream(std::ostream& stream) : out(stream) {}

  void scientific(int precision) { out << std::scientific << std::setprecision(precision); }
  void fixed(int precision) { out << std::fixed << std::setprecision(precision); }
  void precision(int digits) { out << std::setprecision(digits); }
  void width(int characters) { pendingWidth = characters; }

  void line(const char* text) { out << text << '\n'; }
  void blankLine() { out << '\n'; }
  template <typename T>
  AsciiStream& number(T value) {
    if (pendingWidth != 0) {
      out << std::setw(pendingWidth);
      pendingWidth = 0;
    }
    out << value;
    return *this;
  }
  AsciiStream& blank() {
    out << ' ';
    return *this;
  }
  void end() { out << '\n'; }
  // The stream itself, for lines that set every width they use.
  std::ostream& stream() {
    pendingWidth = 0;
    return out;
  }

  // One line of numbers separated by blanks.
  void numbers(double a, double b) { number(a).blank().number(b).end(); }
  void numbers(double a, double b, double c) { number(a).blank().number(b).blank().number(c).end(); }
  void coordinate(const Coordinate& point) { numbers(point.getLatitude(), point.getLongitude()); }
  // The MJD2000 fields as the level-1c records carry them: getMjdParts floors through fractional days and
  // can give a whole second as 999999 microseconds of the second before.
  void time(const Generic::DateTime& when) {
    std::uint32_t offset = 0;
    when.encode(&record, offset);
    offset = 0;
    std::int32_t days = 0;
    std::uint32_t seconds = 0;
    std::uint32_t microseconds = 0;
    Generic::readValue(&record, offset, days);
    Generic::readValue(&record, offset, seconds);
    Generic::readValue(&record, offset, microseconds);
    number(days).blank().number(seconds).blank().number(microseconds);
  }

 private:
  std::ostream& out;
  int pendingWidth = 0;
  ByteBuffer record = ByteBuffer(MJD_RECORD_SIZE);
};

// One selected cluster with its readout windows, checked before the file is made.
struct AsciiCluster {
  const ClusterConfiguration* configuration;
  L1cMds::CoaddingWindow window;
};

// The per-state facts every section needs.
struct AsciiState {
  const Level1b::L1bStateInfo& info;
  const Level1b::GenericLevel1bState& state;
  std::uint16_t shortest;  // S, 1/16 s
  bool pmd;
  const std::vector<AsciiCluster>& clusters;
  const Generic::ChannelVector<double>& wavelengths;
  const Generic::ChannelVector<unsigned char>& pixelFlags;
};

// The clusters whose ids the type's mask selects, in table order. A cluster whose windows the level-1c
// records refuse (period 0, below or no multiple of S, beyond the detector) refuses the state.
std::vector<AsciiCluster> planClusters(const Level1b::L1bStateInfo& info, const std::vector<std::uint8_t>& mask,
                                       std::uint16_t shortest, std::uint16_t stateIndex) {
  std::vector<AsciiCluster> clusters;
  for (std::uint16_t c = 0; c < info.getNoOfClusters(); ++c) {
    const ClusterConfiguration& cluster = info.getClusterConfiguration(c);
    if (!ToolConfig::isClusterSelected(mask, cluster.clusterId)) continue;
    clusters.push_back(AsciiCluster{&cluster, L1cMds::coaddingWindow(cluster, shortest, stateIndex)});
  }
  return clusters;
}

std::string stateFileName(const std::string& prefix, unsigned int number) {
  // The number of a 16-bit index takes at most five digits.
  std::string name(prefix.size() + 16, '\0');
  const int length = std::snprintf(&name[0], name.size(), "%s%03u.dat", prefix.c_str(), number);
  name.resize(static_cast<std::size_t>(std::max(length, 0)));
  return name;
}

void writeAngles(AsciiStream& out, const InputData::GeolocationAngles& angles) {
  out.line("! SOLARZEN(Left,Center,Right)");
  out.numbers(angles.sunZenith[0], angles.sunZenith[1], angles.sunZenith[2]);
  out.line("! LOSZEN(Left,Center,Right)");
  out.numbers(angles.losZenith[0], angles.losZenith[1], angles.losZenith[2]);
  out.line("! RELAZI(Left,Center,Right)");
  out.numbers(angles.sunAzimuth[0] - angles.losAzimuth[0], angles.sunAzimuth[1] - angles.losAzimuth[1],
              angles.sunAzimuth[2] - angles.losAzimuth[2]);
}

void writeHeightRadiusSubsat(AsciiStream& out, const Level1b::L1GeolocationScan& geolocation) {
  out.line("! HEIGHT RADIUS SUBSAT(Lat,Long)");
  out.number(geolocation.height).blank().number(geolocation.radius).blank();
  out.coordinate(geolocation.subSatellitePoint);
}

// The label lines of the footprint of a readout and of a cluster readout.
const char* const READOUT_CORNER_LABELS[] = {"! SC_GRDPOINT_TopLeft(Lat,Long)", "! SC_GRDPOINT_TopRight(Lat,Long)",
                                             "! SC_GRDPOINT_BottomLeft(Lat,Long)",
                                             "! SC_GRDPOINT_BottomRight(Lat,Long)", "! SC_GRDPOINT_CENTER(Lat,Long)"};
const char* const CLUSTER_CORNER_LABELS[] = {"! CL_GRDPOINT_TopLeft(Lat,Long)", "! CL_GRDPOINT_TopRight(Lat,Long)",
                                             "! CL_GRDPOINT_BottomLeft(Lat,Long)",
                                             "! CL_GRDPOINT_BottomRight(Lat,Long)", "! CL_GRDPOINT_CENTER(Lat,Long)"};

// The five labels, then in fixed notation (F3, F5) the corners top-left, top-right, bottom-left,
// bottom-right and the midpoint of the two edge middles.
void writeFootprint(AsciiStream& out, const char* const (&labels)[5], const InputData::Footprint& footprint) {
  for (const char* label : labels) out.line(label);
  out.fixed(6);
  const std::vector<Coordinate>& corners = footprint.coordinates;
  const Coordinate& topLeft = corners[InputData::GroundCorners::TOP_LEFT];
  const Coordinate& topRight = corners[InputData::GroundCorners::TOP_RIGHT];
  const Coordinate& bottomLeft = corners[InputData::GroundCorners::BOTTOM_LEFT];
  const Coordinate& bottomRight = corners[InputData::GroundCorners::BOTTOM_RIGHT];
  out.coordinate(topLeft);
  out.coordinate(topRight);
  out.coordinate(bottomLeft);
  out.coordinate(bottomRight);
  out.coordinate(InputData::greatCircleMidpoint(InputData::greatCircleMidpoint(topLeft, bottomLeft),
                                                InputData::greatCircleMidpoint(topRight, bottomRight)));
}

void writeScanStart(AsciiStream& out, const char* section, std::uint32_t j, bool withTime,
                    const Level1b::GenericMeasurement& measurement, std::uint16_t shortest) {
  out.blankLine();
  out.line(section);
  out.line("! SCAN_NUMBER ");
  out.number(j).end();
  if (!withTime) return;
  out.line("! STARTTIME(MjdDay,MjdSec,MjdMuSec) ATTACHED SM_INTTIME");
  out.time(measurement.time);
  out.blank().number(0).blank().number(shortest).end();
}

// The geolocation section of readout j (from 1).
void writeReadoutGeolocation(AsciiStream& out, const Level1b::Measurement<L1GeolocationNadir>& measurement,
                             std::uint32_t j, const AsciiState& state) {
  const L1GeolocationNadir& geolocation = measurement.geolocation;
  writeScanStart(out, "[GEOLOCATION_NADIR]", j, true, measurement, state.shortest);
  writeAngles(out, geolocation.angles);
  writeHeightRadiusSubsat(out, geolocation);
  writeFootprint(out, READOUT_CORNER_LABELS, geolocation.footprint);
}

void writeReadoutGeolocation(AsciiStream& out, const Level1b::Measurement<L1GeolocationLimb>& measurement,
                             std::uint32_t j, const AsciiState& state) {
  const L1GeolocationLimb& geolocation = measurement.geolocation;
  const bool occultation = state.info.getMdsType() == Level1b::OCCULTATION;
  writeScanStart(out, occultation ? "[GEOLOCATION_OCCULTATION]" : "[GEOLOCATION_LIMB]", j, true, measurement,
                 state.shortest);
  writeAngles(out, geolocation.angles);
  out.line("! HEIGHT RADIUS");
  out.line("! SUBSAT(Lat,Long)");
  out.numbers(geolocation.height, geolocation.radius);
  out.coordinate(geolocation.subSatellitePoint);
  out.line("! TANGGRDPOINT Left(Lat,Long)");
  out.line("! TANGGRDPOINT Center(Lat,Long)");
  out.line("! TANGGRDPOINT Right(Lat,Long)");
  const InputData::TangentPosition& tangent = geolocation.tangentPosition;
  for (const Coordinate& point : tangent.groundPoints) out.coordinate(point);
  out.line("! TANGHEIGHT(Left,Center,Right)");
  out.numbers(tangent.heights[0], tangent.heights[1], tangent.heights[2]);
}

void writeReadoutGeolocation(AsciiStream& out, const Level1b::Measurement<L1GeolocationCalibration>& measurement,
                             std::uint32_t j, const AsciiState& state) {
  const L1GeolocationCalibration& geolocation = measurement.geolocation;
  writeScanStart(out, "[GEOLOCATION_MONITORING]", j, false, measurement, state.shortest);
  out.line("! SOLARZEN(Center)");
  out.line("! SUBSAT(Lat,Long)");
  out.number(geolocation.sunZenith).end();
  out.coordinate(geolocation.subSatellitePoint);
}

void writeClusterStartTime(AsciiStream& out, const Level1b::GenericMeasurement& first) {
  out.line("! STARTTIME(MjdDay,MjdSec,MjdMuSec)");
  out.time(first.time);
  out.end();
}

// The geolocation lines of a cluster readout j (from 1) whose window starts at readout first (0-based).
void writeClusterGeolocation(AsciiStream& out, const Level1b::Level1bState<L1GeolocationNadir>& state,
                             std::uint16_t first, std::uint32_t j, L1GeolocationNadir& combined) {
  L1cMds::observationGeolocation(state, first, j - 1, combined);
  writeClusterStartTime(out, state.getMeasurement(first));
  writeAngles(out, combined.angles);
  writeHeightRadiusSubsat(out, combined);
  out.line("! CL_GRDPOINT_Packets(From,To)");
  out.number(first + 1).blank().number(j).end();
  writeFootprint(out, CLUSTER_CORNER_LABELS, combined.footprint);
}

void writeClusterGeolocation(AsciiStream& out, const Level1b::Level1bState<L1GeolocationLimb>& state,
                             std::uint16_t first, std::uint32_t j, L1GeolocationLimb& combined) {
  L1cMds::observationGeolocation(state, first, j - 1, combined);
  writeClusterStartTime(out, state.getMeasurement(first));
  writeAngles(out, combined.angles);
  out.line("! SUBSAT_MEAN(Lat,Long)");
  out.coordinate(combined.subSatellitePoint);
}

void writeClusterGeolocation(AsciiStream&, const Level1b::Level1bState<L1GeolocationCalibration>&, std::uint16_t,
                             std::uint32_t, L1GeolocationCalibration&) {}

void writePmd(AsciiStream& out, const AsciiState& state, std::uint32_t j, std::uint32_t readouts) {
  out.blankLine();
  out.line("[PMD]");
  out.line("! NUM_PMD");
  const std::uint32_t n = state.info.getNumPmd() / readouts;
  out.number(n).end();
  out.scientific(6);  // F4
  out.width(12);
  for (std::uint32_t k = n * (j - 1); k < n * j; ++k) {
    const Level1b::PmdValues& values = state.state.getIntegratedPmd(static_cast<std::uint16_t>(k));
    for (int p = 0; p < Level1b::NR_OF_PMDS; ++p) out.number(values.getValue(p)).blank();
    out.end();
  }
}

// The spectrum of readout j (from 1): every item followed by one blank. The runs are checked once, with
// the assertions of the signal accessor and of the channel vectors.
void writeSpectrum(AsciiStream& ascii, const AsciiState& state, const ClusterConfiguration& cluster, std::uint32_t j) {
  const std::uint16_t ch = static_cast<std::uint16_t>(cluster.channel - 1);
  const std::uint16_t start = cluster.startPixel;
  const std::uint16_t end = static_cast<std::uint16_t>(start + cluster.length);
  const std::uint16_t index = static_cast<std::uint16_t>(j - 1);
  std::ostream& out = ascii.stream();
  const double* wavelength = Level1b::StepFrame::pixels(state.wavelengths, ch, end);
  const unsigned char* flags = Level1b::StepFrame::pixels(state.pixelFlags, ch, end);
  const double* signal = state.state.getGenericMeasurement(index).getSignalRun(ch, end);
  const double* error = Level1b::StepFrame::pixels(state.state.getDarkSignalSubtractionError(index), ch, end);
  for (std::uint16_t p = start; p < end; ++p) {
    const double s = signal[p];
    // Kept as the tool always wrote it: a negative or zero product shows as the floor.
    const double e = std::max(error[p] * s, SMALLEST_ERROR);
    out << std::fixed << std::setw(4) << ch * Generic::DETECTOR_PIXELS + p << ' ' << std::setw(11)
        << std::setprecision(6) << wavelength[p] << ' ' << std::scientific << std::setprecision(8) << std::setw(15)
        << s << ' ' << e << ' ' << std::setw(1) << static_cast<unsigned int>(flags[p]) << ' ' << '\n';
  }
}

template <typename Geo>
void writeReadouts(AsciiStream& out, const Level1b::Level1bState<Geo>& typed,
                   const AsciiState& state) {
  const std::uint32_t readouts = typed.getNoOfMeasurements();
  // The combined geolocation of a cluster readout, made once per state.
  Geo combined;
  for (std::uint32_t j = 1; j <= readouts; ++j) {
    writeReadoutGeolocation(out, typed.getMeasurement(static_cast<std::uint16_t>(j - 1)), j, state);
    if (state.pmd) writePmd(out, state, j, readouts);
    for (const AsciiCluster& entry : state.clusters) {
      const L1cMds::CoaddingWindow& window = entry.window;
      if (!window.completesObservation(j - 1)) continue;
      const ClusterConfiguration& cluster = *entry.configuration;
      out.blankLine();
      out.line("[CLUSTER]");
      out.line("! CHANNEL CLUSTER NPIXELS INTTIME");
      out.number(static_cast<unsigned int>(cluster.channel)).blank();
      out.number(static_cast<unsigned int>(cluster.clusterId)).blank();
      out.number(cluster.length).blank().number(window.period).end();
      out.line("! PET COADDING");
      out.number(cluster.pixelExposureTime).blank().number(cluster.coAdding).end();
      writeClusterGeolocation(out, typed, static_cast<std::uint16_t>(window.firstReadout(j - 1)), j, combined);
      out.line("! SPECTRUM");
      writeSpectrum(out, state, cluster, j);
    }
  }
}
}  // namespace

bool MyLevel1bProduct::writeStateAscii(std::uint16_t stateIndex) {
  const Level1b::L1bStateInfo& info = getStateInfo(stateIndex);
  const int type = info.getMdsType();
  if (type < Level1b::NADIR || type > Level1b::MONITORING) return false;
  // The current state of the type must be set; the same assertion as the dispatchers'.
  const Level1b::GenericLevel1bState& state = *stateToCalibrate(type);
  Generic::check(state.corners != nullptr, UNIT.sourcePath, STATE_CORNERS);
  const ToolConfig& config = *m_pConfig;

  const std::uint16_t shortest = L1cMds::shortestIntegrationTime(info, stateIndex);
  const std::uint32_t readouts = state.getNoOfMeasurements();
  const std::vector<AsciiCluster> clusters = planClusters(info, config.getClusterMask(type), shortest, stateIndex);
  const Generic::ChannelVector<double> wavelengths = getWavelength(info.getOrbitPhase());
  const AsciiState facts{info,   state,       shortest, config.vecCalibrations[ToolConfig::CAL_PMD_SUN],
                         clusters, wavelengths, ppgEtalon.pixelFlags};

  const std::string name = stateFileName(config.strAsciiPrefix, stateIndex + 1u);
  std::ofstream file(name, std::ios::out | std::ios::trunc);
  if (!file) {
    std::cerr << STATE_FILE_NOT_OPENED << name << '\n';
    return false;
  }
  std::cout << WRITING << name << '\n';

  AsciiStream out(file);
  out.line("[STATE]");
  out.line("! STATENO STARTTIME(MjdDay,MjdSec,MjdMuSec) ATTACHED");
  out.line("! STATEID DURATION LONGEST SHORTEST NOOFOBS");
  out.line("! CORNERS TopLeft(Lat,Long)");
  out.line("! CORNERS TopRight(Lat,Long)");
  out.line("! CORNERS BottomLeft(Lat,Long)");
  out.line("! CORNERS BottomRight(Lat,Long)");
  out.number(stateIndex + 1u).blank();
  out.time(info.getStartTime());
  out.blank().number(static_cast<unsigned int>(info.getAttachmentFlag())).end();
  out.number(info.getStateId()).blank().number(info.getDuration()).blank();
  out.number(info.getLongestIntegrationTime()).blank().number(shortest).blank().number(readouts).end();
  out.scientific(6);  // F1
  out.width(12);
  const std::vector<Coordinate>& corners = state.corners->coordinates;
  for (unsigned int corner : {InputData::GroundCorners::TOP_LEFT, InputData::GroundCorners::TOP_RIGHT,
                              InputData::GroundCorners::BOTTOM_LEFT, InputData::GroundCorners::BOTTOM_RIGHT}) {
    out.coordinate(corners.at(corner));
  }
  out.precision(6);  // F2: the width goes to the scan number of the first readout
  out.width(11);

  switch (type) {
    case Level1b::NADIR:
      writeReadouts(out, *l1bNadirState, facts);
      break;
    case Level1b::MONITORING:
      writeReadouts(out, *m_pMonitoringState, facts);
      break;
    default:
      writeReadouts(out, *l1bLimbState, facts);
      break;
  }

  file.close();
  if (file.fail()) {
    std::cerr << STATE_FILE_NOT_WRITTEN << name << '\n';
    return false;
  }
  return true;
}

bool MyLevel1bProduct::writeSunSpectrumAscii(std::uint32_t index, const std::string& fileName) {
  if (index >= sunReferenceSpectra.size()) return false;
  const Generic::ChannelVector<double>& spectrum = sunReferenceSpectra[index].meanSunSpectrum;
  // A spectrum of fewer channels or pixels fails the channel vector's assertion before a file is made.
  std::vector<const double*> channels;
  for (std::uint16_t c = 0; c < Generic::NR_OF_CHANNELS; ++c) {
    channels.push_back(Level1b::StepFrame::pixels(spectrum, c, Generic::DETECTOR_PIXELS));
  }

  const ErrorSite* failure = &SMR_NOT_OPENED;
  std::ofstream file(fileName, std::ios::out | std::ios::trunc);
  if (file) {
    // A fresh stream: default notation, precision 6.
    std::uint32_t i = 0;
    for (const double* values : channels) {
      for (std::uint16_t p = 0; p < Generic::DETECTOR_PIXELS; ++p, ++i) {
        file << i << ' ' << std::setw(SUN_SPECTRUM_WIDTH) << values[p] << '\n';
      }
    }
    file.close();
    if (!file.fail()) return true;
    failure = &SMR_NOT_WRITTEN;
  }
  const std::string description = failure->description + fileName;
  std::cout << ERROR_PREFIX << description << '\n';
  Generic::globalLogger.log(UNIT.loggerName, Generic::errorNumber(UNIT, failure->logLine), failure->severity,
                              description, failure->action);
  return false;
}
