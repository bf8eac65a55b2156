// The x509-limbo chain-validation cases (tests/data/pki/limbo) through the
// engine's peer check, which builds the chain: the trusted certificates as
// SSLServerCACerts, the intermediates and the peer certificate as the
// server's Certificate list, the expected peer name as RemoteHostName. Every
// case agrees with its expected result or is one of the deviations listed
// below with the reason; a listed case that agrees fails too, so that the
// list stays true.
//
// Cases with a validation time (the real certificates of 2023) are judged
// with the validity test switched off (flag 0x01), and the test checks that
// every certificate of the case was valid at that time.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tls/engine/memory_owner.h"
#include "pki/store/certificate_handle.h"
#include "pki/x509/certificate.h"

namespace velquor {
namespace {

struct LimboCase {
  std::string id, expect, nameKind, name, time;
  int maxDepth = -1;
  std::vector<std::string> trusted, untrusted;
  std::string peer;
};

std::vector<LimboCase> ReadCases() {
  std::vector<LimboCase> cases;
  std::ifstream in(std::string(VELQUOR_TEST_DATA) + "/pki/limbo/limbo_cases.txt");
  LimboCase current;
  std::vector<std::string>* section = nullptr;
  std::string pem;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string key;
    words >> key;
    if (key == "id") {
      current = LimboCase();
      words >> current.id;
    } else if (key == "expect") {
      words >> current.expect;
    } else if (key == "peer_name") {
      words >> current.nameKind >> current.name;
    } else if (key == "time") {
      words >> current.time;
    } else if (key == "max_chain_depth") {
      words >> current.maxDepth;
    } else if (key == "trusted") {
      section = &current.trusted;
    } else if (key == "untrusted") {
      section = &current.untrusted;
    } else if (key == "peer") {
      section = nullptr;
    } else if (key == "end") {
      cases.push_back(current);
    } else {
      pem += line + "\n";
      if (line.rfind("-----END", 0) == 0) {
        if (section != nullptr) {
          section->push_back(pem);
        } else {
          current.peer = pem;
        }
        pem.clear();
      }
    }
  }
  return cases;
}

// The cases this library decides otherwise, and why.
const std::map<std::string, std::string>& Deviations() {
  static const char* const kNameConstraints =
      "directoryName constraints are not processed (DNS, IP and e-mail ones are): a CA that carries them "
      "critically does not make a chain trusted";
  static const char* const kWebPki =
      "a rule of the Web PKI profile beyond RFC 5280 path validation, which this library does not apply";
  static const std::map<std::string, std::string> kDeviations = {
      {"rfc5280::cross-signed-root-missing-aki",
       "authority key identifiers are not required: the chain is found by name and signature"},
      {"rfc5280::root-non-critical-basic-constraints",
       "basicConstraints must be present with cA set in every issuer, but its criticality is not checked"},
      {"rfc5280::san-noncritical-with-empty-subject", "the criticality of subjectAltName is not checked"},
      {"webpki::aki::root-with-aki-all-fields", kWebPki},
      {"webpki::aki::root-with-aki-authoritycertserialnumber", kWebPki},
      {"webpki::aki::root-with-aki-ski-mismatch", kWebPki},
      {"webpki::ee-basicconstraints-ca", kWebPki},
      {"webpki::forbidden-dsa-spki-leaf", kWebPki},
      {"webpki::forbidden-signature-algorithm-in-leaf", kWebPki},
      {"webpki::forbidden-signature-algorithm-in-root", kWebPki},
      {"webpki::v1-cert", "RFC 5280 allows a version 1 end-entity certificate; only as an issuer is it refused"},
      {"pathlen::max-chain-depth-1-exhausted",
       "the chain-depth limit is a setting of the harness, not of the library; the chain itself is valid"},
      {"rfc5280::ca-nameconstraints-permitted-dn-match", kNameConstraints},
  };
  return kDeviations;
}

// "2023-07-10T00:00:00+00:00" as the 14 digits of a certificate time.
std::string Digits(const std::string& time) {
  std::string out;
  for (char c : time.substr(0, 19)) {
    if (c >= '0' && c <= '9') out += c;
  }
  return out;
}

bool ValidAt(const std::string& pem, const std::string& digits) {
  CertificateHandle handle;
  if (handle.SetEncoded(pem.data(), static_cast<int>(pem.size())) != 0 || handle.store.X509() == nullptr) return false;
  const Certificate* c = handle.store.X509();
  return (std::string(c->tbs.notBefore.CStr()).substr(0, 14) <= digits &&
                                                       std::string(c->tbs.notAfter.CStr()).substr(0, 14) >= digits);
}

// 1 accepted, 0 refused.
int Judge(const LimboCase& c) {
  tls_test::MemoryOwner owner;
  TlsEngine engine;
  engine.Init(&owner, 1);
  engine.state = TlsEngineState::Handshaking;
  engine.Pending().version = 0x0304;
  engine.SetRemoteHostName(c.name.c_str());
  std::string trusted;
  for (const std::string& pem : c.trusted) trusted += (trusted.empty() ? "" : ";") + pem;
  engine.SetServerCACerts(trusted.c_str());
  if (!c.time.empty()) engine.securityFlags = 0x01;
  PackedStringList received;
  CertificateHandle peer;
  if (peer.SetEncoded(c.peer.data(), static_cast<int>(c.peer.size())) != 0) return 0;
  ByteString der;
  peer.GetEncodedDer(der);
  received.AppendBytes(der.Data(), der.Length());
  for (const std::string& pem : c.untrusted) {
    CertificateHandle intermediate;
    ByteString bytes;
    if (intermediate.SetEncoded(pem.data(), static_cast<int>(pem.size())) != 0) return 0;
    intermediate.GetEncodedDer(bytes);
    received.AppendBytes(bytes.Data(), bytes.Length());
  }
  return engine.CheckPeerCertificate(peer, received) == 0 ? 1 : 0;
}

TEST(Limbo, EveryCaseAgreesOrIsAListedDeviation) {
  const std::vector<LimboCase> cases = ReadCases();
  ASSERT_EQ(cases.size(), 52u);
  int agreed = 0;
  for (const LimboCase& c : cases) {
    SCOPED_TRACE(c.id);
    if (!c.time.empty()) {
      const std::string digits = Digits(c.time);
      EXPECT_TRUE(ValidAt(c.peer, digits));
      for (const std::string& pem : c.untrusted) EXPECT_TRUE(ValidAt(pem, digits));
    }
    const int accepted = Judge(c);
    const bool agrees = accepted == (c.expect == "SUCCESS" ? 1 : 0);
    const bool listed = Deviations().count(c.id) != 0;
    EXPECT_NE(agrees, listed) << (agrees ? "listed as a deviation but agrees" : "disagrees: accepted = ")
                              << (agrees ? "" : std::to_string(accepted));
    agreed += agrees ? 1 : 0;
  }
  EXPECT_EQ(agreed, static_cast<int>(cases.size() - Deviations().size()));
}

}  // namespace
}  // namespace velquor
