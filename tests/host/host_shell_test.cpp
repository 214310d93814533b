#include "host/host_shell.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace electa::host {
namespace {

TEST(HostShell, RunsTheCommandBetweenGivingAndTakingTheTerminalAndReportsItsStatus) {
  setenv("SHELL", "/bin/sh", 1);
  std::string order;
  HostShell shell([&] { order += "give "; }, [&] { order += "take"; });
  EXPECT_EQ(shell.RunShell("exit 3"), 3);
  EXPECT_EQ(order, "give take");
  EXPECT_EQ(shell.RunShell("kill -TERM $$"), 128 + 15);
  setenv("SHELL", "/no/such/shell", 1);
  EXPECT_EQ(shell.RunShell("exit 0"), 127);
}

}  // namespace
}  // namespace electa::host
