// PEM copies of the store fixtures (root, intermediate and leaf with their
// keys; cas.pem = intermediate + root; chain.pem = leaf + cas) in a fresh
// directory, for the command-line peers that make PKCS#7 and PKCS#12 files.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "store_test_support.h"

namespace velquor::pkcs_test {

inline std::string Shell(const std::string& command) { return store_test::Run(command); }

class ToolFixtures : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/vqpkcs_XXXXXX";
    if (mkdtemp(pattern) == nullptr) return;
    dir_ = pattern;
    for (const std::string n : {"root", "intermediate", "leaf"}) {
      Shell("openssl x509 -inform DER -in " + store_test::StorePath(n + ".der") + " -out " + File(n + ".pem"));
      Shell("openssl pkey -inform DER -in " + store_test::StorePath(n + ".key.der") + " -out " + File(n + ".key.pem"));
    }
    Shell("cat " + File("intermediate.pem") + " " + File("root.pem") + " > " + File("cas.pem"));
    Shell("cat " + File("leaf.pem") + " " + File("cas.pem") + " > " + File("chain.pem"));
  }
  static void TearDownTestSuite() {
    if (!dir_.empty()) Shell("rm -rf " + dir_);
    dir_.clear();
  }
  void SetUp() override {
    if (Shell("openssl version").empty()) GTEST_SKIP() << "openssl not installed";
  }

  static std::string File(const std::string& name) { return dir_ + "/" + name; }
  // Runs the command and returns the bytes it wrote to File(out).
  static std::string Made(const std::string& command, const std::string& out) {
    std::remove(File(out).c_str());
    Shell(command);
    return pki_test::ReadFile(File(out));
  }

  static inline std::string dir_;
};

}  // namespace velquor::pkcs_test
