/*
 * Records the host name and process id at construction; processId starts at -1 so that a failed
 * query leaves a recognisable value.
 */
#include "classes/Generic/Log/LogBasis.h"

#include <iostream>

#include "classes/Generic/GenericException.h"
#include "utilities/SysDep/SysDep.h"

namespace Generic {

LogBasis::LogBasis() : hostName("UNKNOWN HOST MACHINE NAME"), processId(-1) { init(); }

LogBasis::LogBasis(const std::string& subsystem_)
    : hostName("UNKNOWN HOST MACHINE NAME"), processId(-1), subsystem(subsystem_) {
  init();
}

void LogBasis::init() {
  hostName = SysDep::getHostName();
  // getHostName stands outside the try, so an exception from it ends the construction.
  try {
    processId = SysDep::getProcessId();
  } catch (const SystemAccessException& e) {
    e.print(std::cerr);
  }
}

}  // namespace Generic
