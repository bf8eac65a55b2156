// A Go program of the TLS tests (a folder under tests/tls/engine holding
// main.go, standard library only), built once per test run with the Go
// toolchain into a scratch folder, its build cache there too.
#pragma once

#include <map>
#include <string>

#include "tls/tls_oracle.h"

namespace velquor::tls_test {

// The path of the built program; "" when Go is missing or the build fails,
// the reason then in why.
inline std::string GoProgram(const std::string& folder, std::string& why) {
  struct Built {
    std::string program, reason;
  };
  static TempDir dir;
  static std::map<std::string, Built> built;
  auto found = built.find(folder);
  if (found == built.end()) {
    Built b;
    if (Shell("command -v go").empty()) {
      b.reason = "the Go toolchain (golang-go) is not installed";
    } else {
      const std::string source = std::string(VELQUOR_TEST_DATA) + "/../tls/engine/" + folder + "/main.go";
      const std::string out = dir.File(folder);
      // Standard library only: no modules, no toolchain or proxy download.
      const std::string log = Shell("GOCACHE=" + dir.File("gocache") +
                                    " GOTOOLCHAIN=local GO111MODULE=off GOFLAGS= GOPROXY=off timeout 100 go build -o " +
                                    out + " " + source + " 2>&1");
      if (Shell("test -x " + out + " && echo yes") == "yes\n") {
        b.program = out;
      } else {
        b.reason = "go build of " + folder + " failed: " + log;
      }
    }
    found = built.emplace(folder, b).first;
  }
  why = found->second.reason;
  return found->second.program;
}

}  // namespace velquor::tls_test
