// Runs this test program again inside a network namespace that a test made,
// with an environment assignment that tells the inner tests where they are
// and a gtest filter that picks them. Bounded by timeout(1).
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "netns_probe.h"

// Skips the test with the reason when network namespaces cannot be made,
// entered with ip netns exec and deleted here.
#define VELQUOR_REQUIRE_NETNS()                                                   \
  do {                                                                            \
    if (const char* why_ = VelquorNetnsUnavailable()) GTEST_SKIP() << why_;        \
  } while (0)

namespace velquor::netns_test {

// The exit status of the inner run, or -1 when it did not exit normally.
inline int RunSelfInNamespace(const std::string& netns, const std::string& environment, const std::string& filter,
                              int timeoutSeconds) {
  char self[4096] = {};
  if (readlink("/proc/self/exe", self, sizeof(self) - 1) <= 0) return -1;
  const std::string command = "timeout " + std::to_string(timeoutSeconds) + " ip netns exec " + netns + " env " +
                              environment + " " + self + " --gtest_filter='" + filter + "'";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace velquor::netns_test
