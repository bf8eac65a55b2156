// The router chain of tests/data/net/router_chain.sh. Tests named InChain*
// run inside its host namespace only: RouterChain.InNetworkNamespaces (in
// traceroute_chain_test.cpp) builds the chain, runs this test program again
// there with those tests, and removes the chain; PingChain.InNetworkNamespaces
// does the same for the *InPingChain* tests.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "net/netns_run.h"

namespace velquor::icmp_test {

// Set in the program that runs inside the chain: the chain's prefix.
inline const char* ChainPrefix() { return std::getenv("VELQUOR_ROUTER_CHAIN"); }

inline std::string ChainScript() { return std::string(VELQUOR_TEST_DATA) + "/net/router_chain.sh"; }

// r2 stops (on) or resumes sending its own ICMP messages towards the host.
inline bool SilenceSecondRouter(bool on) {
  const std::string command =
      "sh " + ChainScript() + " silent " + ChainPrefix() + (on ? " on" : " off") + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

#define VELQUOR_IN_CHAIN_ONLY() \
  if (::velquor::icmp_test::ChainPrefix() == nullptr) GTEST_SKIP() << "runs inside the router chain"

// Builds a chain named stem and this process's id, runs this program's tests
// that match filter in its host namespace, and removes the chain. skipped
// says why nothing ran; status is the inner run's exit status.
struct ChainRun {
  std::string skipped;
  int status = -1;
};
inline ChainRun RunTestsInNewChain(const std::string& stem, const std::string& filter) {
  ChainRun run;
  if (ChainPrefix() != nullptr) {
    run.skipped = "already inside";
  } else if (const char* why = VelquorNetnsUnavailable()) {
    run.skipped = why;
  } else if (access("/usr/sbin/traceroute", X_OK) != 0 && access("/usr/bin/traceroute", X_OK) != 0) {
    run.skipped = "traceroute is not installed";
  }
  if (!run.skipped.empty()) return run;
  const std::string prefix = stem + std::to_string(getpid());
  const std::string script = "sh " + ChainScript();
  if (std::system((script + " up " + prefix + " >/dev/null 2>&1").c_str()) != 0) {
    std::system((script + " down " + prefix).c_str());
    run.skipped = "cannot build the router chain here";
    return run;
  }
  run.status = netns_test::RunSelfInNamespace(prefix + "-h", "VELQUOR_ROUTER_CHAIN=" + prefix, filter, 120);
  std::system((script + " down " + prefix).c_str());
  return run;
}

// Addresses of the chain.
inline constexpr const char* kRouter1 = "198.18.1.2";
inline constexpr const char* kRouter2 = "198.18.2.2";
inline constexpr const char* kRouter3 = "198.18.3.2";
inline constexpr const char* kDestination = "198.18.4.2";
inline constexpr const char* kBeyondRouter3 = "203.0.113.9";  // r3: unreachable
inline constexpr const char* kDestination6 = "2001:db8:4::2";

}  // namespace velquor::icmp_test
