/*
 * Checks that Level1bProductInformation counts its descriptors by the length of dsdList and that
 * getDsd refuses an index at or beyond that count. The const and the writable getDsd assert
 * separately, so both are called, the const one through a const reference.
 */
#include "classes/Generic/FileIO/ProductInfo/Level1bProductInformation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "classes/Generic/GenericException.h"
#include "support/ExpectThrown.h"

using Generic::Level1bProductInformation;
using PelvaneTest::expectAssertion;

namespace {

// The two texts differ only in their number, 71 or 77, which tells which overload asserted.
const char* const CONST_INDEX_ASSERT =
    "src/classes/Generic/FileIO/ProductInfo/Level1bProductInformation_71: failed assertion `_idx < getNoOfDsds()'";
const char* const WRITABLE_INDEX_ASSERT =
    "src/classes/Generic/FileIO/ProductInfo/Level1bProductInformation_77: failed assertion `_idx < getNoOfDsds()'";

}  // namespace

TEST(Level1bProductInformation, NewRecordHoldsNewHeadersAndNoDescriptor) {
  Level1bProductInformation info;
  const Level1bProductInformation& readOnly = info;
  EXPECT_EQ(0, info.getNoOfDsds());
  EXPECT_EQ(Generic::Level1bSPH::GOOD, info.sph.darkCheckSum);
  EXPECT_EQ(0u, info.mph.numDsd);
  expectAssertion(CONST_INDEX_ASSERT, [&] { readOnly.getDsd(0); });
  expectAssertion(WRITABLE_INDEX_ASSERT, [&] { info.getDsd(0); });
}

TEST(Level1bProductInformation, IndexBelowTheCountReachesItsDescriptor) {
  Level1bProductInformation info;
  // Resizing the list is enough to raise the count to 3; mph.numDsd is not touched.
  info.dsdList.resize(3);
  for (std::uint16_t i = 0; i < 3; ++i) info.getDsd(i).setNumDsr(10u + i);
  const Level1bProductInformation& readOnly = info;
  EXPECT_EQ(3, info.getNoOfDsds());
  EXPECT_EQ(12u, readOnly.getDsd(2).getNumDsr());
  // Equal addresses show that the const overload returns the stored element and not a copy.
  EXPECT_EQ(&info.dsdList[2], &readOnly.getDsd(2));
  EXPECT_EQ(10u, info.dsdList[0].getNumDsr());
  expectAssertion(CONST_INDEX_ASSERT, [&] { readOnly.getDsd(3); });
  expectAssertion(WRITABLE_INDEX_ASSERT, [&] { info.getDsd(3); });
  expectAssertion(WRITABLE_INDEX_ASSERT, [&] { info.getDsd(65535); });
}
