/*
 * Walks the states of an opened product in index order, lets the reader for each type decode it,
 * and feeds the result into one running 64-bit hash. A single hash object serves the whole
 * product, so the order of states and of the fields within them is part of the result. The readers
 * hand over nadir and limb states through raw pointers in the product; the loop takes ownership of
 * them and deletes each state before the next one. Changing what is hashed, or in which order,
 * makes new digests incomparable with earlier ones.
 */
#include "StateReadBenchmark/StateDigest.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "classes/Generic/FileIO/InFile.h"
#include "classes/Generic/FileIO/ProductInfo/Level1bDSD.h"
#include "classes/Generic/GenericException.h"
#include "classes/Level1b/L1Product/Level1bLimbState.h"
#include "classes/Level1b/L1Product/Level1bMonitoringState.h"
#include "classes/Level1b/L1Product/Level1bNadirState.h"
#include "classes/Level1b/L1Product/Level1bProduct.h"

namespace StateDigest {

namespace {

// Every overload ends in bytes(), which mixes into value. Lists of variable length put their count
// first, so a value that moves from one list to its neighbour changes the digest.
class Fnv {
 public:
  static constexpr std::uint64_t PRIME = 0x100000001b3ULL;

  // Eight bytes a step, then the rest one by one.
  void bytes(const void* data, std::size_t n) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
      std::uint64_t word = 0;
      // The copy works at any alignment. The word has the machine's byte order, so digests compare
      // only between machines of the same order.
      std::memcpy(&word, p + i, 8);
      value ^= word;
      value *= PRIME;
      // A multiplication carries bits only upwards: fold the high half back, or two flips of a sign bit
      // would cancel.
      value ^= value >> 32;
    }
    // At most seven bytes are left: 12 bytes take one word step and four of these.
    for (; i < n; ++i) {
      value ^= p[i];
      value *= PRIME;
    }
  }
  void number(double x) { bytes(&x, sizeof x); }
  // Callers cast integers to this type because a plain int would be ambiguous between the two
  // overloads.
  void number(std::uint64_t x) { bytes(&x, sizeof x); }
  // With the length first, "ab" then "c" differs from "a" then "bc".
  void text(const std::string& s) {
    number(static_cast<std::uint64_t>(s.size()));
    bytes(s.data(), s.size());
  }
  // Hashes the elements' raw memory, so T must be a plain type without padding or pointers.
  template <typename T>
  void run(const std::vector<T>& values) {
    number(static_cast<std::uint64_t>(values.size()));
    if (!values.empty()) bytes(values.data(), values.size() * sizeof(T));
  }
  // The length is fixed by the type, so it is not added.
  template <typename T, std::size_t N>
  void run(const std::array<T, N>& values) {
    bytes(values.data(), N * sizeof(T));
  }
  template <typename T>
  void channels(const Generic::ChannelVector<T>& vector) {
    number(static_cast<std::uint64_t>(vector.size()));
    for (const std::vector<T>& channel : vector) run(channel);
  }
  void coordinate(const InputData::Coordinate& c) {
    number(c.getLatitude());
    number(c.getLongitude());
  }
  void angles(const InputData::GeolocationAngles& a) {
    run(a.sunZenith);
    run(a.losZenith);
    run(a.sunAzimuth);
    run(a.losAzimuth);
    for (unsigned i = 0; i < 3; ++i) number(a.getRelativeAzimuth(i));
  }
  void geolocation(const Level1b::L1GeolocationNadir& g) {
    number(g.esmPosition);
    coordinate(g.subSatellitePoint);
    number(g.radius);
    number(g.height);
    angles(g.angles);
    coordinate(g.footprint.subSatellitePoint);
    // CENTER itself is included. The three named points are taken from their accessors, the others
    // straight from the array.
    for (unsigned i = 0; i <= InputData::Footprint::CENTER; ++i) {
      const InputData::Coordinate c = i == InputData::Footprint::LEFT_MIDDLE    ? g.footprint.getLeftMiddle()
                                      : i == InputData::Footprint::RIGHT_MIDDLE ? g.footprint.getRightMiddle()
                                      : i == InputData::Footprint::CENTER       ? g.footprint.getCenter()
                                                                                : g.footprint.coordinates[i];
      coordinate(c);
    }
  }
  void geolocation(const Level1b::L1GeolocationLimb& g) {
    number(g.esmPosition);
    coordinate(g.subSatellitePoint);
    number(g.radius);
    number(g.height);
    angles(g.angles);
    coordinate(g.tangentPosition.position);
    for (const InputData::Coordinate& c : g.tangentPosition.groundPoints) coordinate(c);
    run(g.tangentPosition.heights);
    number(g.asmPosition);
    number(g.trailingValue);
  }
  // The overloads of geolocation() let the one state() template serve all three kinds of state.
  void geolocation(const Level1b::L1GeolocationCalibration& g) {
    number(g.esmPosition);
    coordinate(g.subSatellitePoint);
    number(g.asmPosition);
    number(g.sunZenith);
  }
  void time(const Generic::DateTime& t) {
    // The fields take separate bit ranges: minute from bit 0, hour from 8, day from 16, month from
    // 32, year from 48. Thus 01:02 gives 258 in the low 16 bits.
    number(static_cast<std::uint64_t>(t.getYear()) << 48 | static_cast<std::uint64_t>(t.getMonth()) << 32 |
           static_cast<std::uint64_t>(t.getDay()) << 16 | static_cast<std::uint64_t>(t.getHour()) << 8 |
           t.getMinute());
    number(t.getSecond());
  }
  void pmds(const std::vector<Level1b::PmdValues>& list) {
    number(static_cast<std::uint64_t>(list.size()));
    for (const Level1b::PmdValues& p : list) {
      for (int i = 0; i < Level1b::NR_OF_PMDS; ++i) number(p.getValue(i));
    }
  }

  // A failed state's untouched readouts carry the clock's time from their construction: its times are
  // left out.
  template <typename Geo>
  void state(const Level1b::Level1bState<Geo>& s, bool withTimes = true) {
    const std::uint32_t n = s.getNoOfMeasurements();
    number(static_cast<std::uint64_t>(n));
    for (std::uint32_t i = 0; i < n; ++i) {
      const Level1b::Measurement<Geo>& m = s.getMeasurement(static_cast<std::uint16_t>(i));
      channels(m.signal);
      channels(m.straylightValues);
      channels(m.memoryEffectValues);
      run(m.straylightScale);
      run(m.redGrassFlag);
      number(static_cast<std::uint64_t>(m.viewFlag) << 8 | m.readoutFlag);
      if (withTimes) time(m.time);
      geolocation(m.geolocation);
      channels(s.getNoiseError(static_cast<std::uint16_t>(i)));
      channels(s.getDarkSignalSubtractionError(static_cast<std::uint16_t>(i)));
    }
    // The errors above came through the accessors, so the stored counts are added to show a
    // difference in storage that the accessors would hide.
    number(static_cast<std::uint64_t>(s.noiseError.size()));
    number(static_cast<std::uint64_t>(s.darkSignalSubtractionError.size()));
    pmds(s.integratedPmds);
    pmds(s.radiancePmds);
    pmds(s.reservedPmds);
    const std::vector<std::vector<Level1b::PolarisationValues>>& values = s.polarisation.values;
    number(static_cast<std::uint64_t>(values.size()));
    for (std::size_t obs = 0; obs < values.size(); ++obs) {
      number(static_cast<std::uint64_t>(values[obs].size()));
      for (std::size_t slot = 0; slot < values[obs].size(); ++slot) {
        // The stored table only sets the loop bounds; the values come from get(), so its lookup is
        // covered too.
        const Level1b::PolarisationValues& p =
            s.polarisation.get(static_cast<std::uint16_t>(obs), static_cast<std::uint16_t>(slot));
        run(p.q);
        run(p.qError);
        run(p.u);
        run(p.uError);
        run(p.wavelength);
        run(p.curveParameters);
      }
    }
  }

  // The usual FNV starting value. From zero, leading zero words would leave the hash at zero and
  // go unnoticed.
  std::uint64_t value = 0xcbf29ce484222325ULL;
};

}  // namespace

std::uint64_t digestProduct(Level1b::Level1bProduct& product, Generic::InFile& file, std::size_t& statesRead,
                            std::size_t& statesFailed) {
  Fnv fnv;
  statesRead = 0;
  statesFailed = 0;
  for (std::size_t index = 0; index < product.state_summary.size(); ++index) {
    const std::uint16_t s = static_cast<std::uint16_t>(index);
    const Level1b::L1bStateInfo& info = product.getStateInfo(s);
    fnv.number(static_cast<std::uint64_t>(index));
    // Declared outside the try block so that the handler can still digest a partly read state.
    std::unique_ptr<Level1b::Level1bNadirState> nadir;
    std::unique_ptr<Level1b::Level1bLimbState> limb;
    std::unique_ptr<Level1b::Level1bMonitoringState> monitoring;
    try {
      switch (info.getMdsType()) {
        case Level1b::NADIR:
          // Cleared first, so that a reader throwing before it sets the pointer leaves null here
          // and not the previous state, already deleted.
          product.l1bNadirState = nullptr;
          try {
            product.readNadirMds(file, s);
          } catch (...) {
            // Takes ownership on failure as well, then passes the exception on to the outer
            // handler.
            nadir.reset(product.l1bNadirState);
            throw;
          }
          nadir.reset(product.l1bNadirState);
          fnv.state(*nadir);
          break;
        case Level1b::LIMB:
        case Level1b::OCCULTATION:
          // Limb and occultation states share this pointer and type; only the reader differs.
          product.l1bLimbState = nullptr;
          try {
            if (info.getMdsType() == Level1b::LIMB) {
              product.readLimbMds(file, s);
            } else {
              product.readOccultationMds(file, s);
            }
          } catch (...) {
            limb.reset(product.l1bLimbState);
            throw;
          }
          limb.reset(product.l1bLimbState);
          fnv.state(*limb);
          break;
        case Level1b::MONITORING: {
          if (!info.isReadable(0)) break;
          const Generic::Level1bDSD dsd = product.getDsd(info.getMdsDsdIndex());
          // Owned before readMds runs, so a failure there neither leaks the state nor hides it
          // from the handler. It keeps pointers to info and the corners, which must outlive it.
          monitoring.reset(new Level1b::Level1bMonitoringState());
          monitoring->stateInfo = &info;
          monitoring->corners = &product.getStateCorners(s);
          monitoring->readMds(file, product.getMdsPosition(s, Level1b::MONITORING, dsd).offset);
          fnv.state(*monitoring);
          break;
        }
        default:
          // Goes to the next index, so a state of another type counts neither as read nor as
          // failed; only its index is in the digest.
          continue;
      }
      ++statesRead;
    } catch (const Generic::GenericException& e) {
      ++statesFailed;
      fnv.text(e.getDescription());
      // What a failed state keeps is part of the behaviour too.
      if (nadir) fnv.state(*nadir, false);
      // At most one of the three pointers is set, as each state runs a single case.
      if (limb) fnv.state(*limb, false);
      if (monitoring) fnv.state(*monitoring, false);
    }
  }
  // The states these pointed to are deleted by now, so the product must not keep the addresses.
  product.l1bNadirState = nullptr;
  product.l1bLimbState = nullptr;
  return fnv.value;
}

std::string hex(std::uint64_t digest) {
  // Sixteen digits and the terminator; 255 gives 00000000000000ff.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(digest));
  return text;
}

}  // namespace StateDigest
