// OCSP requests against openssl: the bytes `openssl ocsp -reqout` writes
// for the same certificates, the nonce openssl reads back, requestor names,
// a signed request whose signature openssl verifies, and a malformed issuer
// key.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "foundation/der/der_buffer.h"
#include "foundation/der/der_element.h"
#include "pki/formats/certificate_formats.h"
#include "pki/x509/certificate.h"
#include "pki/x509/ocsp_client.h"
#include "pki/x509/x509_codec.h"
#include "pki/revocation_test_support.h"

namespace velquor {
namespace {

using pki_test::Bytes;
using pki_test::ElementAt;
using pki_test::Build;
using pki_test::FillClient;
using pki_test::Hex;
using pki_test::RevocationFixture;

// The requests carry no nonce (the false below), since its random bytes would differ from
// openssl's on each run. Lists of one, two and three certificates show that order and count are
// kept.
TEST(OcspRequestTest, UnsignedRequestsEqualOpenssl) {
  if (!pki_test::HaveOpenssl()) GTEST_SKIP() << "openssl not installed";
  struct Case {
    std::initializer_list<const char*> certificates;
  };
  const Case cases[] = {{{"good.der"}}, {{"good.der", "revoked.der"}}, {{"revoked.der", "superseded.der", "good.der"}}};
  for (const Case& c : cases) {
    OcspClient client;
    FillClient(client, c.certificates, false);
    const std::string request = Build(client);
    EXPECT_EQ(Hex(pki_test::OpensslRequest(c.certificates)), Hex(request));
    // One CertID per certificate, in order, each the one inside its Request.
    ASSERT_EQ(static_cast<int>(c.certificates.size()), client.requestCertIds.Count());
    for (int i = 0; i < client.requestCertIds.Count(); ++i) {
      // The path goes through the TBSRequest, the requestList and the Request number i to its
      // CertID. The list is at index 0 because there is neither a requestor name nor an explicit
      // version before it.
      EXPECT_EQ(ElementAt(request, {0, 0, i, 0}),
                std::string(client.requestCertIds.GetItem(i), client.requestCertIds.GetItemLength(i)));
    }
  }
  // The serial 0x81 keeps its sign octet in the CertID.
  OcspClient client;
  FillClient(client, {"revoked.der"}, false);
  Build(client);
  // Element 3 of a CertID is the serial number, after the hash algorithm and the hashes of the
  // issuer's name and key. Without the zero octet, 02 01 81 would read as -127.
  EXPECT_EQ(Hex(std::string("\x02\x02\x00\x81", 4)), Hex(ElementAt(std::string(client.requestCertIds.GetItem(0), client.requestCertIds.GetItemLength(0)), {3})));
}

TEST(OcspRequestTest, NonceIsSentAndFresh) {
  if (!pki_test::HaveOpenssl()) GTEST_SKIP() << "openssl not installed";
  OcspClient client;
  FillClient(client, {"good.der"}, true);
  const std::string first = Build(client);
  const std::string text = pki_test::OpensslOnBytes("openssl ocsp -reqin {} -req_text", first);
  EXPECT_NE(std::string::npos, text.find("OCSP Nonce")) << text;
  // The nonce made for the first request is kept and sent again; a new
  // client draws another.
  EXPECT_EQ(first, Build(client));
  OcspClient other;
  FillClient(other, {"good.der"}, true);
  EXPECT_NE(first, Build(other));
  // The nonce is in the extensions, which follow the requestList, so the lists at {0, 0} agree
  // although the whole requests differ.
  EXPECT_EQ(ElementAt(first, {0, 0}), ElementAt(Build(other), {0, 0})) << "same requestList";
}

TEST(OcspRequestTest, RequestorNames) {
  struct Case {
    const char* text;
    int rc;
    const char* hex;  // the GeneralName written
  };
  // The prefixes have to be lower case here, whereas EncodeSubjectAltNames takes any case. Empty
  // text is accepted and writes nothing. The spaces inside some of the hex strings are removed
  // before the comparison.
  const Case cases[] = {
      {"  dns:host.example.com  ", 0, "8210686f73742e6578616d706c652e636f6d"},
      {"ip:10.0.0.1", 0, "87040a000001"},
      {"ip: 10 . 0 . 0 . 1", 0, "87040a000001"},
      {"email:a@b.c", 0, "8105614062 2e63"},
      {"uri:http://x/", 0, "860968747470 3a2f2f782f"},
      {"rid:1.2.3.4", 0, "88032a0304"},
      {"dirname:CN=x", 0, "a40f300d310b3009060355040313027878"},
      {"", 0, ""},
      {"ip:10.0.1", -1, ""},
      {"ip:10.0.0.300", -1, ""},
      {"host.example.com", -1, ""},
      {"DNS:host", -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    OcspClient client;
    DerBuffer der;
    EXPECT_EQ(c.rc, client.EncodeGeneralName(der, c.text));
    std::string expected = c.hex;
    expected.erase(std::remove(expected.begin(), expected.end(), ' '), expected.end());
    // A directory name is compared with what EncodeName gives and not with the hex in its row.
    // substr(4) skips the tag A4 and one length octet, two hex digits each, which holds while the
    // Name is shorter than 128 bytes.
    if (c.rc == 0 && std::string(c.text).rfind("dirname:", 0) == 0) {
      // The Name inside is the codec's own encoding of the text.
      DerBuffer name;
      ASSERT_EQ(0, X509Codec::EncodeName("CN=x", name));
      EXPECT_EQ(Hex(Bytes(name)), Hex(Bytes(der)).substr(4));
      continue;
    }
    EXPECT_EQ(expected, Hex(Bytes(der)));
  }
  // In a request the name sits in [1] before the requestList.
  OcspClient client;
  FillClient(client, {"good.der"}, false);
  client.requestorName.Assign("dns:host.example.com");
  const std::string request = Build(client);
  // With a requestor name, index 0 of the TBSRequest is the [1] element, and the requestList moves
  // to index 1. The length 0x12 is 18, the 16 characters plus the inner tag and length.
  EXPECT_EQ("a1128210686f73742e6578616d706c652e636f6d", Hex(ElementAt(request, {0, 0})));
  // An unknown prefix stops the whole request: nothing is written, rather than a request without
  // the name.
  client.requestorName.Assign("mail:x");
  ByteString out;
  EXPECT_EQ(-1, client.BuildRequest(out));
  EXPECT_TRUE(out.IsEmpty());
}

// The signature algorithm follows the signer's key: an RSA and a P-256
// signer each name their own SHA-1 algorithm, and openssl verifies each
// signature over the TBSRequest with the signer certificate's key.
TEST(OcspRequestTest, SignedRequestVerifiesWithOpenssl) {
  if (!pki_test::HaveOpenssl()) GTEST_SKIP() << "openssl not installed";
  AsymmetricKey rsa;
  const std::string rsaDer =
      pki_test::Run("openssl rsa -in " + pki_test::RevocationPath("ca.key.pem") + " -traditional -outform DER");
  ASSERT_EQ(0, CertificateFormats::DecodeRsaPrivateKey(rsaDer.data(), static_cast<int>(rsaDer.size()), rsa.rsa));
  // The decoder is given only the RSA part of the key, so the type has to be set here.
  rsa.type = AsymmetricKey::kRsa;
  AsymmetricKey ec;
  pki_test::LoadResponderKey(ec);
  struct Case {
    const char* signer;      // certificate fixture, DER and PEM
    AsymmetricKey* key;
    std::string algorithm;   // the Signature's AlgorithmIdentifier
    const char* name;        // as openssl prints it
  };
  // The RSA identifier ends in a NULL (05 00) and the ECDSA one has no parameters at all, hence
  // the lengths 0D and 09. The string sizes are given because the RSA bytes end in a zero that a
  // plain literal would lose.
  const Case cases[] = {
      {"ca", &rsa, std::string("\x30\x0d\x06\x09\x2a\x86\x48\x86\xf7\x0d\x01\x01\x05\x05\x00", 15),
       "sha1WithRSAEncryption"},
      {"responder", &ec, std::string("\x30\x09\x06\x07\x2a\x86\x48\xce\x3d\x04\x01", 11), "ecdsa-with-SHA1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.signer);
    Certificate signer;
    const std::string signerDer = RevocationFixture(std::string(c.signer) + ".der");
    ASSERT_EQ(0, X509Codec::DecodeCertificate(signerDer.data(), static_cast<int32_t>(signerDer.size()), signer));
    OcspClient client;
    FillClient(client, {"good.der"}, false);
    // The client is given pointers, so certificate and key have to live until Build returns. The
    // signer is declared before the client and so outlives it.
    client.signerCertificate = &signer;
    client.signerKey = c.key;
    const std::string request = Build(client);
    // [0] { Signature { algorithm, BIT STRING, [0] { certs } } }
    EXPECT_EQ(Hex(c.algorithm), Hex(ElementAt(request, {1, 0, 0})));
    // The path leads through the [0] wrapper, the Signature, its [0] and the SEQUENCE OF to the
    // first certificate, which must be the signer's, byte for byte.
    EXPECT_EQ(signerDer, ElementAt(request, {1, 0, 2, 0, 0}));
    const std::string text = pki_test::OpensslOnBytes("openssl ocsp -reqin {} -req_text", request);
    EXPECT_NE(std::string::npos, text.find(c.name)) << text;
    // The signature covers the TBSRequest with its tag and length, so the whole element is handed
    // to openssl, not just its content.
    const std::string tbs = ElementAt(request, {0});
    const std::string bitString = ElementAt(request, {1, 0, 1});
    DerBuffer bits;
    bits.Assign(bitString.data(), static_cast<int>(bitString.size()));
    ByteString signature;
    int count = 0;
    // openssl expects the bare signature, so the BIT STRING is opened first; its unused-bits octet
    // must not end up in the file.
    ASSERT_EQ(0, bits.GetBitString(0, signature, count));
    const std::string sigPath = testing::TempDir() + "ocsp_sig.bin";
    FILE* f = std::fopen(sigPath.c_str(), "wb");
    std::fwrite(signature.Data(), 1, static_cast<std::size_t>(signature.Length()), f);
    std::fclose(f);
    // Takes the public key from the signer's certificate and verifies with that, which also shows
    // that the private key used belongs to the certificate sent. The {} stands for the file with
    // the TBSRequest, the data that was signed.
    const std::string verdict = pki_test::OpensslOnBytes(
        "openssl x509 -in " + pki_test::RevocationPath(std::string(c.signer) + ".pem") + " -pubkey -noout > " +
            sigPath + ".pub && openssl dgst -sha1 -verify " + sigPath + ".pub -signature " + sigPath + " {}",
        tbs);
    std::remove(sigPath.c_str());
    std::remove((sigPath + ".pub").c_str());
    EXPECT_NE(std::string::npos, verdict.find("Verified OK")) << verdict;
  }
}

// The CA certificate with a SubjectPublicKeyInfo of three elements.
std::string IssuerWithOddKey() {
  const std::string ca = RevocationFixture("ca.der");
  DerElement tbs;
  const std::string tbsDer = ElementAt(ca, {0});
  tbs.Assign(tbsDer.data(), static_cast<int>(tbsDer.size()));
  tbs.SplitChildren(0, nullptr);
  DerBuffer out;
  // Opens the Certificate and then the TBSCertificate inside it. The calls to EndConstructed close
  // them in reverse, so their order and number have to match.
  out.BeginIndefinite(0x30);
  out.BeginIndefinite(0x30);
  int i = 0;
  for (const DerElement* child = tbs.FirstChild(); child != nullptr; child = child->NextSibling(), ++i) {
    // Child 6 is the SubjectPublicKeyInfo, after version, serial, signature algorithm, issuer,
    // validity and subject. The count relies on the version being present, as it is in a v3
    // certificate.
    if (i == 6) {
      out.BeginIndefinite(0x30);
      const std::string spki = Bytes(*child);
      for (int k = 0; k < 2; ++k) {
        const std::string part = ElementAt(spki, {k});
        out.AppendBytes(part.data(), static_cast<int>(part.size()));
      }
      // The algorithm and the key bits are copied unchanged, and this NULL is the third element
      // that makes the structure invalid.
      out.AppendEmptyElement(0x05);
      out.EndConstructed(0);
    } else {
      out.AppendString(*child);
    }
  }
  out.EndConstructed(0);
  // The signature algorithm and value are copied as they were. They no longer fit the changed
  // body, which does not matter to this test, as BuildRequest gets as far as the key.
  for (int k = 1; k < 3; ++k) {
    const std::string part = ElementAt(ca, {k});
    out.AppendBytes(part.data(), static_cast<int>(part.size()));
  }
  out.EndConstructed(0);
  return Bytes(out);
}

TEST(OcspRequestTest, IssuerKeyOfThreeElements) {
  OcspClient client;
  FillClient(client, {"good.der"}, false);
  const std::string odd = IssuerWithOddKey();
  // Replaces the issuer that FillClient set, so the order of the two matters. The CertID contains
  // a hash of the issuer's key, which is why building a request has to open this structure.
  client.issuerCertificate.Assign(odd.data(), static_cast<int>(odd.size()));
  ByteString out;
  EXPECT_EQ(446, client.BuildRequest(out));
  EXPECT_STREQ("Invalid SubjectPublicKeyInfo ASN.1 structure", client.errorText.CStr());
  EXPECT_TRUE(out.IsEmpty());
}

}  // namespace
}  // namespace velquor
