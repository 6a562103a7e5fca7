#pragma once

#include <string>

namespace SysDep {

// Always "localhost": the host is not queried.
std::string getHostName();

// The id of the running process; Generic::SystemAccessException when the system reports -1.
int getProcessId();

}  // namespace SysDep
