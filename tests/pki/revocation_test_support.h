// Fixtures of the CRL and OCSP tests (tests/data/pki/revocation): the CA,
// leaves and responder certificates as DER, the responder's key, and
// openssl's date text turned into "yyyyMMddHHmmss".
#pragma once

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "pki/x509/asymmetric_key.h"
#include "pki/x509/ocsp_client.h"
#include "pki_test_support.h"

namespace velquor::pki_test {

inline std::string RevocationPath(const std::string& name) { return DataPath("revocation/" + name); }
inline std::string RevocationFixture(const std::string& name) { return ReadFixture("revocation/" + name); }

// "Dec 31 09:18:02 2026 GMT" (openssl's text form) as "20261231091802".
inline std::string OpensslDate(const std::string& text) {
  static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char month[4] = {};
  int day = 0, hour = 0, minute = 0, second = 0, year = 0;
  if (std::sscanf(text.c_str(), "%3s %d %d:%d:%d %d", month, &day, &hour, &minute, &second, &year) != 6) return "";
  int m = 0;
  while (m < 12 && std::strcmp(kMonths[m], month) != 0) ++m;
  char out[16];
  std::snprintf(out, sizeof out, "%04d%02d%02d%02d%02d%02d", year, m + 1, day, hour, minute, second);
  return out;
}

// The P-256 key of the delegated responder, from its `openssl pkey -text` dump.
inline void LoadResponderKey(AsymmetricKey& key) {
  auto dump = KeyDump(RevocationFixture("responder.key.txt"));
  key.type = AsymmetricKey::kEc;
  key.ec.curveIndex = 0;
  const std::string& priv = dump["priv"];
  const std::string& pub = dump["pub"];
  key.ec.privateScalar.Assign(priv.data(), static_cast<int>(priv.size()));
  const std::size_t half = (pub.size() - 1) / 2;
  key.ec.publicX.Assign(pub.data() + 1, static_cast<int>(half));
  key.ec.publicY.Assign(pub.data() + 1 + half, static_cast<int>(half));
}

}  // namespace velquor::pki_test

namespace velquor::pki_test {

// An OCSP request for the certificates (fixture names) made by
// `openssl ocsp -reqout`, without a nonce unless withNonce.
inline std::string OpensslRequest(std::initializer_list<const char*> certificates, bool withNonce = false) {
  std::string command = "openssl ocsp -issuer " + RevocationPath("ca.pem");
  for (const char* name : certificates) command += " -cert " + RevocationPath(name);
  return Run(command + (withNonce ? "" : " -no_nonce") + " -reqout /dev/stdout");
}

// The answer of `openssl ocsp` as responder over the fixture index to a
// DER request, signed by signer (a certificate fixture) with key (a key
// fixture); extra options are appended.
inline std::string OpensslResponse(const std::string& request, const std::string& signer, const std::string& key,
                                   const std::string& extra = "") {
  return OpensslOnBytes("openssl ocsp -index " + RevocationPath("ocsp_index.txt") + " -CA " +
                            RevocationPath("ca.pem") + " -rsigner " + RevocationPath(signer) + " -rkey " +
                            RevocationPath(key) + " -ndays 1 -reqin {} -respout /dev/stdout " + extra,
                        request);
}

// A client for the CA and the certificates (fixture names), with or
// without a request nonce.
inline void FillClient(OcspClient& client, std::initializer_list<const char*> certificates, bool nonce) {
  const std::string issuer = RevocationFixture("ca.der");
  client.issuerCertificate.Assign(issuer.data(), static_cast<int>(issuer.size()));
  for (const char* name : certificates) {
    const std::string der = RevocationFixture(name);
    client.certificates.AppendBytes(der.data(), static_cast<int>(der.size()));
  }
  client.sendNonce = nonce ? 1 : 0;
}

// The client's request; a failure to build is a test failure.
inline std::string Build(OcspClient& client) {
  ByteString out;
  EXPECT_EQ(0, client.BuildRequest(out));
  return Bytes(out);
}

}  // namespace velquor::pki_test
