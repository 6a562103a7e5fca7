/*
 * Writes a product description to a temporary file, then opens it and reads headers, state records
 * and calibration data in that order, so that tests can go straight to the states.
 */
#include "support/CalibratedSample.h"

#include <ios>

#include "classes/Level1b/L1Product/Level1bLimbState.h"
#include "classes/Level1b/L1Product/Level1bNadirState.h"

namespace PelvaneTest {

CalibratedSample::CalibratedSample() : CalibratedSample(PelvaneSample::calibratedProduct()) {}

CalibratedSample::CalibratedSample(const PelvaneSample::ProductDescription& description)
    : path(tempPath("calibrated.prd")) {
  PelvaneSample::writeProduct(description, path);
  file.reset(new Generic::InFile(path, std::ios::in | std::ios::binary));
  product.readHeaders(*file);
  product.readStateInfo(*file);
  product.readCalibrationData(*file);
}

CalibratedSample::~CalibratedSample() {
  // Runs before the members are destroyed, while the product still exists.
  product.deleteState(product.l1bNadirState);
  product.deleteState(product.l1bLimbState);
}

}  // namespace PelvaneTest
