#include "classes/InputData/Observation/SunObservation.h"

#include "utilities/General/Util.h"

namespace InputData {

namespace {
// Raises nothing but its assertion, which carries no logger name.
const char* const SOURCE_PATH = "src/classes/InputData/Observation/SunObservation";
const int LINE_GET_CLUSTER = 54;
const char* const EXPR_GET_CLUSTER = "it != clusters.end()";
}  // namespace

SunObservation::~SunObservation() = default;

Cluster<SunDetectorPixel>& SunObservation::getCluster(std::uint32_t key) {
  auto it = clusters.find(key);
  if (it == clusters.end()) Generic::raiseAssertion(SOURCE_PATH, LINE_GET_CLUSTER, EXPR_GET_CLUSTER);
  return it->second;
}

const Cluster<SunDetectorPixel>& SunObservation::getCluster(std::uint32_t key) const {
  auto it = clusters.find(key);
  if (it == clusters.end()) Generic::raiseAssertion(SOURCE_PATH, LINE_GET_CLUSTER, EXPR_GET_CLUSTER);
  return it->second;
}

}  // namespace InputData
