/*
 * Checks how selectSunReferenceSpectra turns a set of requested spectrum ids into a map from id to
 * spectrum index. A case builds a product whose spectra carry just ids, passes a copy of the
 * request, and then looks at what the call returned or raised and at what it left in the set,
 * since the set is both input and output. The first test covers requests that are met in full and
 * log nothing; in the second at least one id is absent, and the same description and action must
 * appear in the exception and in the single log record.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "classes/Generic/GenericException.h"
#include "classes/Level1b/L1Product/Level1bProduct.h"
#include "support/ExpectThrown.h"
#include "support/LogRecords.h"
#include "support/TestFiles.h"

using Level1b::Level1bProduct;
using PelvaneTest::LogRecord;
using Selection = std::map<std::string, std::uint16_t>;
using Request = std::set<std::string>;

namespace {

// A product whose sun reference spectra carry these ids, in this order.
class ProductWithSpectra {
 public:
  // The position of an id in the list becomes the spectrum's index, which is the value that the
  // selection maps the id to.
  explicit ProductWithSpectra(const std::vector<std::string>& ids) {
    product.sunReferenceSpectra.resize(ids.size());
    for (std::size_t h = 0; h < ids.size(); ++h) product.sunReferenceSpectra[h].spectrumId = ids[h];
  }
  Level1bProduct product;
};

// The exception and the log record are both compared with this one value. The number at the end of
// errnum is fixed text, so only the refusal raised at that place matches.
LogRecord refusal(const std::string& description, const std::string& action) {
  return LogRecord{"Level1b.L1Product.Level1bProductAux",
                   "$Revision: 8100 $_src/classes/Level1b/L1Product/Level1bProductAux_2231", "ERROR", description,
                   action};
}

}  // namespace

TEST(Level1bProductSunReferenceSelection, FoundIdsAreMappedAndRemoved) {
  struct Case {
    const char* name;
    std::vector<std::string> ids;
    Request request;
    Selection expected;
  };
  const Case cases[] = {
      // The empty id stands for spectrum 0 whenever spectrum 0 was not asked for.
      {"nothing requested", {"D0", "D2"}, {}, {{"", 0}}},
      {"the second spectrum", {"D0", "D2"}, {"D2"}, {{"", 0}, {"D2", 1}}},
      {"the first spectrum", {"D0", "D2"}, {"D0"}, {{"D0", 0}}},
      {"both", {"D0", "D2"}, {"D2", "D0"}, {{"D0", 0}, {"D2", 1}}},
      // An id carried twice is taken from its first spectrum.
      {"an id carried twice", {"S0", "D1", "D1"}, {"D1"}, {{"", 0}, {"D1", 1}}},
      {"an id the name table lacks", {"E0", "Q7"}, {"Q7"}, {{"", 0}, {"Q7", 1}}},
      {"a product without spectra", {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PelvaneTest::LogCapture log(1);
    ProductWithSpectra withSpectra(c.ids);
    // The call erases found ids from its argument, so it gets a copy and the const case table
    // stays whole.
    Request request = c.request;
    // The map is compared as a whole, so an entry too many fails as well: a request for D0 must
    // not bring the empty id along.
    EXPECT_EQ(c.expected, withSpectra.product.selectSunReferenceSpectra(request));
    EXPECT_TRUE(request.empty());
    EXPECT_EQ(0, log.count());
  }
}

TEST(Level1bProductSunReferenceSelection, MissingIdsAreLoggedAndRaised) {
  struct Case {
    const char* name;
    std::vector<std::string> ids;
    Request request;
    std::string description;
    std::string action;
    Request left;
  };
  // The action lists the names of the product's spectra in the order of the ids: D0 and D2 give
  // SOL_ESM_CAL and SOL_ASM_CAL. An id without a name leaves just its separator, so D0 and Z9 give
  // SOL_ESM_CAL and a trailing blank.
  const Case cases[] = {
      // XX has no name: the description ends in a blank.
      {"an unknown id", {"D0", "D2"}, {"XX"}, "Invalid ID(s) for sun reference spectrum: ",
       "Select one available in this product: SOL_ESM_CAL SOL_ASM_CAL", {"XX"}},
      // The found D2 is removed; what is left is named in set order.
      {"found and missing ids", {"D0", "D2"}, {"XX", "D2", "S0"},
       "Invalid ID(s) for sun reference spectrum: SOL_SUB_CAL ",
       "Select one available in this product: SOL_ESM_CAL SOL_ASM_CAL", {"S0", "XX"}},
      {"every name of the table", {"A0", "E0", "U0", "V0", "O0", "D1"}, {"D0", "D2"},
       "Invalid ID(s) for sun reference spectrum: SOL_ESM_CAL SOL_ASM_CAL",
       "Select one available in this product: SOL_ASM_UNCAL SOL_ESM_UNCAL SOL_OCC_UNCAL SOL_SUB_UNCAL "
       "SOL_OCC_CAL SOL_D1",
       {"D0", "D2"}},
      {"a spectrum id the table lacks", {"D0", "Z9"}, {"S0"}, "Invalid ID(s) for sun reference spectrum: SOL_SUB_CAL",
       "Select one available in this product: SOL_ESM_CAL ", {"S0"}},
      {"a product without spectra", {}, {"D0"}, "Invalid ID(s) for sun reference spectrum: SOL_ESM_CAL",
       "Select one available in this product:", {"D0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PelvaneTest::LogCapture log(1);
    ProductWithSpectra withSpectra(c.ids);
    Request request = c.request;
    const Generic::GenericException e = PelvaneTest::expectThrown<Generic::OutOfRangeException>(
        [&] { withSpectra.product.selectSunReferenceSpectra(request); }, c.description);
    const LogRecord expected = refusal(c.description, c.action);
    EXPECT_EQ(expected.subsystem, e.getSubsystem());
    EXPECT_EQ(expected.errnum, e.getErrNum());
    EXPECT_EQ(Generic::SEVERITY_ERROR, e.getSeverity());
    EXPECT_EQ(c.action, e.getAction());
    EXPECT_EQ(std::vector<LogRecord>{expected}, PelvaneTest::logRecords(log.text()));
    // Found ids are removed even though the call throws, so a caller that catches the exception
    // holds just the unmet ids.
    EXPECT_EQ(c.left, request);
  }
}
