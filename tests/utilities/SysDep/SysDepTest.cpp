#include "utilities/SysDep/SysDep.h"

#include <gtest/gtest.h>
#include <unistd.h>

TEST(SysDep, HostNameIsFixedAndProcessIdIsOurs) {
  EXPECT_EQ("localhost", SysDep::getHostName());
  EXPECT_EQ(static_cast<int>(getpid()), SysDep::getProcessId());
}
