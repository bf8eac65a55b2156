// OCSP responses from `openssl ocsp` as responder over the fixture index:
// signed by the CA and by a delegated responder, responders that are not
// entitled, tampered signatures and fields, CertIDs and nonces of other
// requests, freshness, status texts, the cryptography-vectors responses
// compared with `openssl ocsp -resp_text`, and a loopback responder that a
// small HTTP client posts our request to.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

#include "child_process.h"
#include "foundation/der/der_buffer.h"
#include "pki/x509/ocsp_client.h"
#include "pki/revocation_test_support.h"
#include "loopback_ports.h"
#include "netns_probe.h"

namespace velquor {
namespace {

using pki_test::Bytes;
using pki_test::ElementAt;
using pki_test::Build;
using pki_test::FillClient;
using pki_test::OpensslRequest;
using pki_test::OpensslResponse;
using pki_test::RevocationFixture;

// Passes the size explicitly because DER holds zero bytes. A result of 0 means the response was
// accepted against the request and settings held by this same client; the refusals in these tests
// carry their reason in errorText.
int Parse(OcspClient& client, const std::string& der) {
  return client.ParseResponse(der.data(), static_cast<int32_t>(der.size()));
}

// Replaces the first occurrence of from (after at least `after`) with to.
std::string Patch(std::string der, const std::string& from, const std::string& to, std::size_t after = 0) {
  // The enclosing DER lengths are not recalculated, so the replacement should be as long as the
  // bytes it replaces. When nothing matches, the expectation fails but the test goes on with the
  // unchanged input.
  const std::size_t at = der.find(from, after);
  EXPECT_NE(std::string::npos, at);
  if (at != std::string::npos) der.replace(at, from.size(), to);
  return der;
}

// The contents of an element.
std::string Contents(const std::string& element) {
  // Gives the bytes after the tag and length octets of the first element. Comparing this size with
  // that of the whole element also yields the size of the header, which the tampering test uses to
  // find the first field.
  DerBuffer der;
  der.Assign(element.data(), static_cast<int>(element.size()));
  ByteString contents;
  der.GetElement(0, contents);
  return Bytes(contents);
}

// The BasicOCSPResponse inside an OCSPResponse.
std::string Basic(const std::string& response) { return Contents(ElementAt(response, {1, 0, 1})); }

// Crosses each signer with each certificate status, 5 by 4, so that how the signer is named or
// certified is shown not to affect how the status is read.
TEST(OcspResponseTest, SignedByEntitledResponders) {
  if (!pki_test::HaveOpenssl()) GTEST_SKIP() << "openssl not installed";
  struct Case {
    const char* what;
    const char* signer;
    const char* key;
    const char* options;
    const char* responderId;  // "" for a key hash
  };
  const Case cases[] = {
      {"CA by name", "ca.der", "ca.key.pem", "", "O=Velquor Test, CN=Revocation CA"},
      {"CA by key, no certs", "ca.der", "ca.key.pem", "-resp_key_id -resp_no_certs", ""},
      {"delegated responder", "responder.der", "responder.key.pem", "", "O=Velquor Test, CN=OCSP Responder"},
      {"delegated responder by key", "responder.der", "responder.key.pem", "-resp_key_id", ""},
      // Its certificate's RSA-PSS signature is checked with its parameters.
      {"delegated responder certified with RSA-PSS", "responder_pss.der", "responder.key.pem", "",
       "O=Velquor Test, CN=OCSP Responder"},
  };
  struct Status {
    const char* certificate;
    int32_t status;
    int32_t reason;
  };
  const Status statuses[] = {{"good.der", OcspSingleResponse::kGood, 0},
                             {"revoked.der", OcspSingleResponse::kRevoked, 1},  // keyCompromise
                             {"superseded.der", OcspSingleResponse::kRevoked, 4},
                             {"noeku.der", OcspSingleResponse::kUnknown, 0}};  // not in the index
  for (const Case& c : cases) {
    for (const Status& s : statuses) {
      SCOPED_TRACE(std::string(c.what) + " / " + s.certificate);
      OcspClient client;
      FillClient(client, {s.certificate}, true);
      // Build has to run on the client that later parses: the answer is matched against the
      // CertIDs and the nonce this client kept from its own request. A second client could not
      // accept the response in its place.
      const std::string response = OpensslResponse(Build(client), c.signer, c.key, c.options);
      ASSERT_EQ(0, Parse(client, response)) << client.errorText.CStr();
      ASSERT_EQ(1, client.singleResponses.Count());
      const OcspSingleResponse* single = client.singleResponses.At(0);
      EXPECT_EQ(s.status, single->certStatus);
      EXPECT_EQ(s.reason, single->revocationReason);
      // The revocation time is expected exactly when the status is revoked; for good and unknown
      // it must stay empty.
      EXPECT_EQ(s.status == OcspSingleResponse::kRevoked, !single->revocationTime.IsEmpty());
      // Times are kept as 14 digits, YYYYMMDDHHMMSS, without the trailing Z of the encoded form.
      EXPECT_EQ(14, single->thisUpdate.Length());
      EXPECT_EQ(14, single->nextUpdate.Length()) << "-ndays 1";
      EXPECT_EQ(14, client.producedAt.Length());
      if (*c.responderId != '\0') {
        EXPECT_STREQ(c.responderId, client.responderId.CStr());
      } else {
        // A responder identified by key carries a SHA-1 hash of its public key: 20 bytes, shown as
        // 40 hexadecimal characters.
        EXPECT_EQ(40, client.responderId.Length());
      }
    }
  }
}

TEST(OcspResponseTest, RespondersNotEntitled) {
  if (!pki_test::HaveOpenssl()) GTEST_SKIP() << "openssl not installed";
  struct Case {
    const char* what;
    const char* signer;
    const char* key;
  };
  const Case cases[] = {
      {"no OCSPSigning usage", "noeku.der", "responder.key.pem"},
      {"issued by another CA", "otherissuer.der", "responder.key.pem"},
      {"the CA's name, signed by another key", "otherkey.der", "responder.key.pem"},
      {"a copy of the CA's name with another key", "fakeca.der", "other.key.pem"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OcspClient client;
    FillClient(client, {"good.der"}, true);
    // No -resp_no_certs here, so openssl puts the signer's certificate into the response. The
    // client therefore has a candidate to judge and refuses it as a certificate, which is a
    // different text from the failed signature check further down.
    EXPECT_EQ(275, Parse(client, OpensslResponse(Build(client), c.signer, c.key)));
    EXPECT_STREQ("Untrusted certificate is used to sign the response", client.errorText.CStr());
  }
  // A signer that is named nowhere falls back to the issuer's key, which
  // does not verify its signature.
  OcspClient client;
  FillClient(client, {"good.der"}, true);
  EXPECT_EQ(275, Parse(client, OpensslResponse(Build(client), "noeku.der", "responder.key.pem", "-resp_no_certs")));
  EXPECT_STREQ("Invalid signature value", client.errorText.CStr());
  // Without an issuer there is nothing to verify with.
  OcspClient bare;
  FillClient(bare, {"good.der"}, false);
  const std::string response = OpensslResponse(Build(bare), "ca.der", "ca.key.pem", "-resp_no_certs");
  // The issuer is removed only after Build, since a CertID is made from hashes of the issuer's
  // name and key. The response is signed by the real CA, so the refusal comes from the missing key
  // alone.
  bare.issuerCertificate.Clear();
  EXPECT_EQ(275, Parse(bare, response));
  EXPECT_STREQ("No certificate founded to verify the signature of the response", bare.errorText.CStr());
}

TEST(OcspResponseTest, TamperedAndMismatchedResponses) {
  if (!pki_test::HaveOpenssl()) GTEST_SKIP() << "openssl not installed";
  OcspClient client;
  FillClient(client, {"good.der"}, true);
  const std::string request = Build(client);
  const std::string response = OpensslResponse(request, "responder.der", "responder.key.pem");
  // The untouched response has to pass first; otherwise the refusals below could have some other
  // cause than the change each case makes.
  ASSERT_EQ(0, Parse(client, response)) << client.errorText.CStr();
  const std::string basic = Basic(response);
  // Child 2 of BasicOCSPResponse is the signature BIT STRING, after tbsResponseData (0) and
  // signatureAlgorithm (1).
  const std::string signature = ElementAt(basic, {2});
  std::string flipped = signature;
  // Flipping one bit of the last byte changes the signature value but no tag or length, so the
  // response still decodes and fails at verification.
  flipped[flipped.size() - 1] ^= 0x01;
  const std::string tbs = ElementAt(basic, {0});
  // Built from pointer and length because the encoded CertID is binary and may contain zero bytes.
  const std::string certId = std::string(client.requestCertIds.GetItem(0), client.requestCertIds.GetItemLength(0));
  // openssl writes no version: the responderID opens the tbsResponseData.
  const std::size_t responderAt = response.find(tbs) + (tbs.size() - Contents(tbs).size());
  OcspClient other;
  // Same certificate as the first client, so the CertIDs agree and the signature is genuine; the
  // nonce is what differs.
  FillClient(other, {"good.der"}, true);
  const std::string otherNonce = OpensslResponse(Build(other), "responder.der", "responder.key.pem");
  struct Case {
    const char* what;
    std::string response;
    const char* text;
  };
  std::string unknownStatus = response;
  // CertStatus follows the CertID directly. For a good certificate it is 80 00, and 83 00 has the
  // same length but a tag that no CertStatus choice uses. The edit also spoils the signature, yet
  // the expected text names the status, so the fields must be decoded before the signature is
  // verified.
  unknownStatus[response.find(certId) + certId.size()] = static_cast<char>(0x83);
  std::string unknownResponder = response;
  // responderAt is the start of tbsResponseData plus its header size, whole element minus
  // contents: with 300 content bytes the header is 30 82 01 2C, so 304 - 300 = 4. The byte there
  // is the ResponderID tag, A1 for a name or A2 for a key hash; A3 is neither.
  unknownResponder[responderAt] = static_cast<char>(0xA3);
  const Case cases[] = {
      {"bad signature", Patch(response, signature, flipped), "Invalid signature value"},
      {"nonce of another request", otherNonce, "Invalid Nonce response"},
      {"no nonce", OpensslResponse(OpensslRequest({"good.der"}), "ca.der", "ca.key.pem"), "Invalid Nonce response"},
      {"unknown CertStatus", unknownStatus, "Unknown CertStatus"},
      {"unknown ResponderID", unknownResponder, "Unknown ResponderID"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(275, Parse(client, c.response));
    EXPECT_STREQ(c.text, client.errorText.CStr());
  }

  // Without a request nonce: answers for other certificates, for two
  // certificates, and for the same one under another hash do not match.
  struct Mismatch {
    const char* what;
    // An initializer_list does not own its elements. The braces in the mismatches array extend the
    // life of the backing arrays to that of the array itself; a list copied out of it must not
    // outlive it.
    std::initializer_list<const char*> requested;
    const char* hash;
    std::string response;
  };
  const Mismatch mismatches[] = {
      {"another certificate", {"good.der"}, "SHA1", OpensslResponse(OpensslRequest({"superseded.der"}), "ca.der", "ca.key.pem")},
      {"two answers for one request", {"good.der"}, "SHA1",
       OpensslResponse(OpensslRequest({"good.der", "revoked.der"}), "ca.der", "ca.key.pem")},
      {"one answer for two requests", {"good.der", "revoked.der"}, "SHA1",
       OpensslResponse(OpensslRequest({"good.der"}), "ca.der", "ca.key.pem")},
      {"another hash", {"good.der"}, "SHA256", OpensslResponse(OpensslRequest({"good.der"}), "ca.der", "ca.key.pem")},
      {"order swapped", {"revoked.der", "good.der"}, "SHA1",
       OpensslResponse(OpensslRequest({"good.der", "revoked.der"}), "ca.der", "ca.key.pem")},
  };
  for (const Mismatch& m : mismatches) {
    SCOPED_TRACE(m.what);
    OcspClient plain;
    FillClient(plain, m.requested, false);
    // The hash has to be chosen before Build, which computes the CertIDs with it. The same
    // certificate hashed with SHA-256 then no longer equals the SHA-1 CertID in the answer.
    plain.hashAlgorithm.Assign(m.hash);
    // The returned request is dropped on purpose: the call is needed for the CertIDs it leaves in
    // the client, while the answer was made for a separate request from openssl.
    Build(plain);
    EXPECT_EQ(275, Parse(plain, m.response));
    EXPECT_STREQ("Invalid response", plain.errorText.CStr());
  }
  // A request without a nonce takes answers with and without one.
  OcspClient plain;
  FillClient(plain, {"good.der"}, false);
  Build(plain);
  // This response still carries the first client's nonce. A client that sent none does not object
  // to it, and the CertID for good.der is the same.
  EXPECT_EQ(0, Parse(plain, response)) << plain.errorText.CStr();
  EXPECT_EQ(0, Parse(plain, OpensslResponse(OpensslRequest({"good.der"}), "ca.der", "ca.key.pem")));
  // SHA-256 CertIDs as openssl answers them.
  OcspClient sha256;
  FillClient(sha256, {"revoked.der"}, true);
  sha256.hashAlgorithm.Assign("SHA256");
  EXPECT_EQ(0, Parse(sha256, OpensslResponse(Build(sha256), "ca.der", "ca.key.pem"))) << sha256.errorText.CStr();
}

TEST(OcspResponseTest, Freshness) {
  if (!pki_test::HaveOpenssl()) GTEST_SKIP() << "openssl not installed";
  OcspClient client;
  FillClient(client, {"good.der"}, true);
  const std::string response = OpensslResponse(Build(client), "ca.der", "ca.key.pem");
  // Read after the response was made, so thisUpdate is not later than now and the offsets below
  // count from a moment when the response was already valid.
  const int64_t now = static_cast<int64_t>(std::time(nullptr));
  struct Case {
    int64_t at;
    const char* text;  // "" when accepted
  };
  const Case cases[] = {
      {now, ""},
      {now - 200, ""},                               // within the allowed difference
      {now + 86400 + 200, ""},                       // nextUpdate just passed
      {now - 3600, "The response is not yet valid"},  // made in the future
      {now + 2 * 86400, "The response has expired"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at - now);
    // Moves the client's clock instead of waiting, so one response serves all cases. Its
    // nextUpdate is a day, 86400 s, after thisUpdate: 200 s beyond either end is tolerated, while
    // an hour too early or a further day too late is refused.
    client.currentTime = c.at;
    const int rc = Parse(client, response);
    if (*c.text == '\0') {
      EXPECT_EQ(0, rc) << client.errorText.CStr();
    } else {
      EXPECT_EQ(275, rc);
      EXPECT_STREQ(c.text, client.errorText.CStr());
    }
  }
}

TEST(OcspResponseTest, ResponseStatusTexts) {
  struct Case {
    std::string der;
    const char* text;
  };
  // Encodes a bare OCSPResponse: a SEQUENCE of 3 bytes holding a one-byte ENUMERATED. Status 2
  // gives 30 03 0A 01 02. ENUMERATED is signed, which is why 0xFF is reported as -1, and status 0
  // means success but lacks the responseBytes that must come with it.
  auto status = [](int value) { return std::string("\x30\x03\x0a\x01", 4) + static_cast<char>(value); };
  const Case cases[] = {
      {status(1), "Illegal confirmation request"},
      {status(2), "Internal error in issuer"},
      {status(3), "Try again later"},
      {status(4), "Unknown response status: 4"},
      {status(5), "Must sign the request"},
      {status(6), "Request unauthorized"},
      {status(0xFF), "Unknown response status: -1"},
      {status(0), "ResponseTypes field is missed"},
      {RevocationFixture("vectors/resp-unauthorized.der"), "Request unauthorized"},
      {RevocationFixture("vectors/resp-successful-no-response-bytes.der"), "ResponseTypes field is missed"},
      {RevocationFixture("vectors/resp-unknown-response-status.der"), "Unknown response status: 7"},
      {RevocationFixture("vectors/resp-response-type-unknown-oid.der"), "Unknown ResponseType: 1.3.6.1.5.5.7.48.1.50000"},
  };
  for (const Case& c : cases) {
    OcspClient client;
    // The client has neither request nor issuer, so these texts also show that the response status
    // and type are examined before nonce, CertIDs or signature.
    EXPECT_EQ(275, Parse(client, c.der)) << c.text;
    EXPECT_STREQ(c.text, client.errorText.CStr());
  }
  OcspClient client;
  EXPECT_NE(0, Parse(client, ""));
  // Truncated input: the SEQUENCE announces 3 bytes but 2 follow, and the ENUMERATED announces a
  // value that is not there.
  EXPECT_NE(0, Parse(client, std::string("\x30\x03\x0a\x01", 4)));
}

// Single responses built by hand: revoked with and without a reason, a
// fraction of a second, nextUpdate and extensions.
TEST(OcspResponseTest, SingleResponseFields) {
  // Puts the fields in the order SingleResponse requires: certID, certStatus, thisUpdate, then the
  // optional nextUpdate and extensions passed in rest. Each Begin needs its EndConstructed,
  // innermost first.
  auto build = [](const std::string& status, const std::string& rest) {
    DerBuffer der;
    der.BeginIndefinite(0x30);
    der.BeginIndefinite(0x30);
    // A SEQUENCE with one INTEGER takes the place of a real CertID. It is accepted because the
    // parser keeps this element as bytes and does not look inside.
    der.AppendInteger(7);
    der.EndConstructed(0);
    der.AppendBytes(status.data(), static_cast<int>(status.size()));
    // Tag 0x18 is GeneralizedTime. The fraction and the Z must both be dropped, leaving
    // 20240101120000.
    der.AppendElement("20240101120000.123Z", -1, 0x18);
    der.AppendBytes(rest.data(), static_cast<int>(rest.size()));
    der.EndConstructed(0);
    return Bytes(der);
  };
  // The header is a literal of its own because a hexadecimal escape takes every hex digit that
  // follows: "\x0f2023" would not be 0F followed by the year. 0F is 15, the 14 digits and the Z.
  const std::string revokedAt = std::string("\x18\x0f", 2) + "20230505050505Z";
  // nextUpdate is explicitly tagged [0], so a full GeneralizedTime sits inside: 0x11 = 17 = 2
  // header bytes + 15 characters.
  const std::string nextUpdate = std::string("\xa0\x11\x18\x0f", 4) + "20240202020202Z";
  const std::string extension = std::string("\xa1\x0d\x30\x0b\x30\x09\x06\x03\x55\x1d\x15\x04\x02\x0a\x00", 15);
  struct Case {
    const char* what;
    std::string der;
    int32_t status;
    const char* revocationTime;
    int32_t reason;
    const char* next;
    int extensions;
  };
  // Revoked is tag A1 with a length that must cover its contents: 0x16 = 22 = 17 bytes of
  // revocation time + 5 bytes of reason (A0 03 0A 01 01), or 0x11 = 17 with the time alone. A
  // missing reason reads as 0, and a missing nextUpdate as an empty string.
  const Case cases[] = {
      {"good", build(std::string("\x80\x00", 2), ""), 0, "", 0, "", 0},
      {"unknown", build(std::string("\x82\x00", 2), nextUpdate), 2, "", 0, "20240202020202", 0},
      {"revoked, keyCompromise", build("\xa1\x16" + revokedAt + std::string("\xa0\x03\x0a\x01\x01", 5), extension), 1,
       "20230505050505", 1, "", 1},
      {"revoked without reason", build("\xa1\x11" + revokedAt, nextUpdate + extension), 1, "20230505050505", 0,
       "20240202020202", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OcspClient client;
    OcspSingleResponse single;
    ByteString der;
    der.Assign(c.der.data(), static_cast<int>(c.der.size()));
    // Called directly, so no signature, nonce or matching request is needed and only the decoding
    // is tested.
    ASSERT_EQ(0, client.ParseSingleResponse(der, single));
    // The CertID is kept as a whole element, tag and length included, which is the form that can
    // be compared byte for byte with the one in a request.
    EXPECT_EQ(ElementAt(c.der, {0}), Bytes(single.certId));
    EXPECT_EQ(c.status, single.certStatus);
    EXPECT_STREQ(c.revocationTime, single.revocationTime.CStr());
    EXPECT_EQ(c.reason, single.revocationReason);
    EXPECT_STREQ("20240101120000", single.thisUpdate.CStr());
    EXPECT_STREQ(c.next, single.nextUpdate.CStr());
    ASSERT_EQ(c.extensions, single.singleExtensions.Count());
    if (c.extensions == 1) {
      EXPECT_STREQ("2.5.29.21", single.singleExtensions.At(0)->oid.CStr());
    }
    // Clone returns a new object that the caller owns, hence the delete below.
    OcspSingleResponse* copy = single.Clone();
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(Bytes(single.certId), Bytes(copy->certId));
    EXPECT_EQ(single.singleExtensions.Count(), copy->singleExtensions.Count());
    delete copy;
  }
}

// What `openssl ocsp -resp_text` prints about each single response.
struct OpensslSingle {
  std::string status;
  std::string reason;
  std::string thisUpdate;
};

// Scans line by line: "Cert Status" opens a new entry, and the reason and date lines that follow
// belong to the last one opened. Text without any such line gives an empty result and leaves
// producedAt as it was.
std::vector<OpensslSingle> ReadRespText(const std::string& text, std::string* producedAt) {
  std::vector<OpensslSingle> out;
  std::istringstream lines(text);
  std::string line;
  auto after = [](const std::string& l, const std::string& label) {
    const auto at = l.find(label);
    return at == std::string::npos ? std::string() : l.substr(at + label.size());
  };
  while (std::getline(lines, line)) {
    if (line.find("Produced At: ") != std::string::npos) *producedAt = pki_test::OpensslDate(after(line, "Produced At: "));
    if (line.find("Cert Status: ") != std::string::npos) out.push_back({after(line, "Cert Status: "), "", ""});
    if (line.find("Revocation Reason: ") != std::string::npos && !out.empty()) {
      // For "keyCompromise (0x1)" this keeps "1)". The comparison later reads it with strtol in
      // base 16, which stops at the bracket and gives 1.
      out.back().reason = after(line, "(0x");
    }
    if (line.find("This Update: ") != std::string::npos && !out.empty()) {
      out.back().thisUpdate = pki_test::OpensslDate(after(line, "This Update: "));
    }
  }
  return out;
}

TEST(OcspResponseTest, CryptographyVectorsAgreeWithOpenssl) {
  if (!pki_test::HaveOpenssl()) GTEST_SKIP() << "openssl not installed";
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(pki_test::RevocationPath("vectors"))) {
    const std::string file = entry.path().filename().string();
    if (file.find("resp") != std::string::npos) names.push_back(file);
  }
  // Directory iteration has no defined order; sorting makes the runs and their failure output
  // repeatable.
  std::sort(names.begin(), names.end());
  int compared = 0;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string der = RevocationFixture("vectors/" + name);
    std::string producedAt;
    const auto expected = ReadRespText(pki_test::OpensslOnBytes("openssl ocsp -respin {} -resp_text -noverify", der),
                                       &producedAt);
    OcspClient client;
    // No request was made and no issuer is known: no response passes.
    EXPECT_NE(0, Parse(client, der));
    // openssl listed no single response for this vector, so the refusal above is all that can be
    // checked.
    if (expected.empty()) continue;
    ++compared;
    // The fields are compared although Parse has just failed: what was decoded before the refusal
    // stays available in the client.
    EXPECT_EQ(producedAt, client.producedAt.CStr());
    ASSERT_EQ(static_cast<int>(expected.size()), client.singleResponses.Count());
    for (int i = 0; i < client.singleResponses.Count(); ++i) {
      const OcspSingleResponse* single = client.singleResponses.At(i);
      // Indexed by certStatus, so the order must match the constants: 0 good, 1 revoked, 2
      // unknown.
      static const char* kStatus[] = {"good", "revoked", "unknown"};
      EXPECT_EQ(expected[i].status, kStatus[single->certStatus]) << i;
      if (!expected[i].reason.empty()) {
        EXPECT_EQ(std::strtol(expected[i].reason.c_str(), nullptr, 16), single->revocationReason);
      }
      EXPECT_EQ(expected[i].thisUpdate, single->thisUpdate.CStr()) << i;
    }
  }
  // Guards against passing without having compared anything, for instance if the printed format
  // changed and every vector were skipped.
  EXPECT_GT(compared, 0);
}

// --- A loopback responder -------------------------------------------------------

using loopback::FreePort;

// POSTs the request as "application/ocsp-request" and returns the body of
// the answer; empty when the responder cannot be reached within 10 s.
std::string Post(int port, const std::string& request) {
  // The responder is started in the background and may not be listening yet. The deadline covers
  // these failed connects; once a connection is made, its result is returned without another try.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    timeval timeout{5, 0};
    // Limits each recv to 5 s, so a responder that stays silent ends the read loop instead of
    // hanging the test.
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      // Each attempt uses a fresh socket, so the failed one is closed before the pause.
      close(s);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      continue;
    }
    // With HTTP/1.0 the server closes the connection after its answer. The loop below reads until
    // recv returns 0 and does not need to interpret the answer's Content-Length.
    const std::string head = "POST / HTTP/1.0\r\nHost: 127.0.0.1\r\nContent-Type: application/ocsp-request\r\n"
                             "Content-Length: " + std::to_string(request.size()) + "\r\n\r\n";
    const std::string message = head + request;
    send(s, message.data(), message.size(), 0);
    std::string answer;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = recv(s, buffer, sizeof buffer, 0)) > 0) answer.append(buffer, static_cast<std::size_t>(n));
    close(s);
    const std::size_t body = answer.find("\r\n\r\n");
    // The body starts 4 bytes on, after the blank line. An answer without one gives the same empty
    // string as an unreachable responder, which Parse then refuses.
    return body == std::string::npos ? "" : answer.substr(body + 4);
  }
  return "";
}

// Runs body in a child process with a network namespace of its own, where
// the only interface is loopback, and returns what body wrote; "" when no
// namespace can be made here.
std::string InLoopbackOnlyNamespace(std::string (*body)()) {
  // The namespace is entered in a child so that the test process keeps its own network. Since ""
  // stands for no namespace, body must return some text even when it fails.
  return test_util::InChildProcess([body]() -> std::string {
    if (VelquorEnterLoopbackNamespace() != nullptr) return "";
    return body();
  });
}

// openssl 3.0 as responder takes a port number only and listens on every
// interface; it runs in a namespace whose only interface is loopback, answers
// exactly two requests and is stopped after 30 s at the latest. Each check
// reports "certificate rc status errorText".
std::string AskLoopbackResponder() {
  // Runs inside the new namespace, so the port is looked for where the responder will listen.
  const int port = FreePort();
  const std::string command = "timeout 30 openssl ocsp -index " + pki_test::RevocationPath("ocsp_index.txt") +
                              " -CA " + pki_test::RevocationPath("ca.pem") + " -rsigner " +
                              pki_test::RevocationPath("responder.der") + " -rkey " +
                              pki_test::RevocationPath("responder.key.pem") + " -port " +
                              std::to_string(port) + " -nrequest 2 -ndays 1 >/dev/null 2>&1 &";
  // The command ends in "&", so a zero status says that the shell launched it, not that openssl is
  // ready; Post waits for that.
  if (std::system(command.c_str()) != 0) return "responder not started\n";
  std::string out;
  // The number of certificates must equal the -nrequest 2 above, as the responder exits after its
  // second answer.
  for (const char* certificate : {"good.der", "revoked.der"}) {
    OcspClient client;
    FillClient(client, {certificate}, true);
    const std::string body = Post(port, Build(client));
    const int rc = Parse(client, body);
    // -1 marks a refused response or one without exactly one answer, and keeps At(0) from being
    // called on an empty list.
    const int status = rc == 0 && client.singleResponses.Count() == 1 ? client.singleResponses.At(0)->certStatus : -1;
    out += std::string(certificate) + " " + std::to_string(rc) + " " + std::to_string(status) + " " +
           client.errorText.CStr() + "\n";
  }
  return out;
}

TEST(OcspResponseTest, LoopbackResponder) {
  if (!pki_test::HaveOpenssl()) GTEST_SKIP() << "openssl not installed";
  const std::string out = InLoopbackOnlyNamespace(AskLoopbackResponder);
  if (out.empty()) GTEST_SKIP() << "network namespaces cannot be made here";
  // Code 0 for both, then status 0 for good and 1 for revoked. The space before each line end is
  // the separator in front of an empty errorText.
  EXPECT_EQ("good.der 0 0 \nrevoked.der 0 1 \n", out);
}

}  // namespace
}  // namespace velquor
