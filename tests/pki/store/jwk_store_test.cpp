// JWK input: the published Wycheproof JWK forms against their key bytes,
// fresh keys of every kty and crv from python3-jwcrypto against the PKCS#8
// form jwcrypto writes of the same key, the member attributes, the x5c chain
// and its dates, and the refusals.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <map>
#include <sstream>
#include <string>

#include "pki/formats/certificate_formats.h"
#include "pki/store/store_entry_records.h"
#include "pki/x509/x509_codec.h"
#include "pki/jwk_test_support.h"
#include "pki/pki_test_support.h"
#include "tool_oracle.h"

namespace velquor {
namespace {

using pki_test::Bytes;

using jwk_test::Hex;
using jwk_test::PublishedForms;

// The key of a DER PrivateKeyInfo.
void ReadPkcs8(const std::string& der, AsymmetricKey& key) {
  // The decoder fills version and algorithm, but only the key matters to the callers. A failed
  // ASSERT in a void helper leaves only the helper: the calling test is marked failed yet runs on
  // with whatever key holds.
  int32_t version = 0;
  ByteString algorithm;
  ASSERT_EQ(X509Codec::DecodePrivateKeyInfo(der.data(), static_cast<int32_t>(der.size()), version, algorithm, key), 0);
}

// Callers put this text between JSON quotes as one item of an x5c array. The encoder counts in
// int, so the length is narrowed first.
std::string Base64(const std::string& der) {
  ByteString out;
  out.AppendBase64(der.data(), static_cast<int>(der.size()), 0, 0, 0);
  return Bytes(out);
}

TEST(JwkStoreParse, PublishedFormsGiveTheirKeys) {
  auto forms = PublishedForms();
  ASSERT_EQ(forms.size(), 4u);

  JwkStore ec;
  ASSERT_EQ(ec.Parse(forms["ec-p256"]["jwk"].c_str()), 0);
  EXPECT_EQ(ec.type, AsymmetricKey::kEc);
  EXPECT_EQ(ec.ec.curveIndex, 0);
  EXPECT_EQ(Bytes(ec.ec.publicX), Hex(forms["ec-p256"]["wx"]));
  // The published y carries a leading zero byte that the JWK form drops.
  EXPECT_EQ(Bytes(ec.ec.publicY), Hex(forms["ec-p256"]["wy"]).substr(1));
  // One attribute per member, in document order, named with the JSON type.
  ASSERT_EQ(ec.attributeNames.Count(), 5);
  // An attribute name is JWK, a digit for the JSON type and the member name. The digit is 2 for a
  // string here; further down an array gives JWK_1_x5c and a number JWK_3_nbf. A null value means
  // that only the name is compared, as x and y were already checked as key bytes.
  const char* expected[][2] = {{"JWK_2_kty", "EC"}, {"JWK_2_crv", "P-256"}, {"JWK_2_x", nullptr},
                               {"JWK_2_y", nullptr}, {"JWK_2_kid", "none"}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_STREQ(ec.attributeNames.GetItem(i), expected[i][0]);
    if (expected[i][1] != nullptr) {
      EXPECT_STREQ(ec.attributeValues.GetItem(i), expected[i][1]);
    }
  }

  // Both signature curves land in the edwards member, told apart by curveIndex. These published
  // forms are public keys, so HasPrivateKey must stay false.
  for (const char* name : {"ed25519", "ed448"}) {
    SCOPED_TRACE(name);
    JwkStore okp;
    ASSERT_EQ(okp.Parse(forms[name]["jwk"].c_str()), 0);
    EXPECT_EQ(okp.type, AsymmetricKey::kEdwards);
    EXPECT_EQ(okp.edwards.curveIndex, std::string(name) == "ed25519" ? EcKey::kEd25519 : EcKey::kEd448);
    EXPECT_EQ(Bytes(okp.edwards.rawPublicKey), Hex(forms[name]["pk"]));
    EXPECT_FALSE(okp.HasPrivateKey());
  }

  JwkStore rsa;
  ASSERT_EQ(rsa.Parse(forms["rsa"]["jwk"].c_str()), 0);
  // The same published key is read a second time from its PKCS#8 form, so Equals sets two
  // independent decoders against each other.
  AsymmetricKey fromPkcs8;
  ReadPkcs8(Hex(forms["rsa"]["pkcs8"]), fromPkcs8);
  EXPECT_TRUE(rsa.HasPrivateKey());
  EXPECT_TRUE(rsa.Equals(fromPkcs8));
  EXPECT_STREQ(rsa.GetAttribute("JWK_2_alg"), "RSA1_5");
}

// jwcrypto makes a key of every kind and writes it as a private JWK, a
// public JWK and PKCS#8 PEM; the JWK reads as the same key as the PEM.
TEST(JwkStoreParse, FreshKeysOfJwcrypto) {
  // Only a missing interpreter skips the test. If the script itself fails, the test fails and
  // shows what was captured in out.
  if (!testing_oracle::HaveTool("/usr/bin/python3")) GTEST_SKIP() << "python3 missing";
  std::string out;
  // Each key becomes one line of five fields parted by blanks. PEM text has blanks and line breaks
  // of its own, so the script writes them as ~ and |, two characters that PEM does not use.
  ASSERT_TRUE(testing_oracle::RunSystemPython(
      "import sys\n"
      "from jwcrypto import jwk\n"
      "for kty, crv in [('RSA', None), ('EC', 'P-256'), ('EC', 'P-384'), ('EC', 'P-521'), ('EC', 'secp256k1'),\n"
      "                 ('OKP', 'Ed25519'), ('OKP', 'Ed448'), ('OKP', 'X25519'), ('OKP', 'X448')]:\n"
      "    k = jwk.JWK.generate(kty=kty, size=2048) if crv is None else jwk.JWK.generate(kty=kty, crv=crv)\n"
      "    pem = k.export_to_pem(private_key=True, password=None).decode().replace(' ', '~').replace('\\n', '|')\n"
      "    print(kty, crv, k.export_private(), k.export_public(), pem)\n",
      "", &out))
      << out;
  // Expected curveIndex by the crv name the script prints. Python prints None for RSA, which has
  // no curve, and that entry is not looked up. The lookup uses at(), so a name absent from the map
  // throws instead of passing as index 0.
  const std::map<std::string, int> curves = {{"None", -1},          {"P-256", 0},
                                             {"P-384", 1},          {"P-521", 2},
                                             {"secp256k1", 10},     {"Ed25519", EcKey::kEd25519},
                                             {"Ed448", EcKey::kEd448}, {"X25519", EcKey::kX25519},
                                             {"X448", EcKey::kX448}};
  std::istringstream lines(out);
  std::string kty, crv, privateJwk, publicJwk, pem;
  int seen = 0;
  // A line with fewer than five fields ends the loop without an error; the count after the loop is
  // what notices it.
  while (lines >> kty >> crv >> privateJwk >> publicJwk >> pem) {
    SCOPED_TRACE(kty + " " + crv);
    ++seen;
    // Undoes the script's swap: "BEGIN~PRIVATE~KEY" gets its blanks back and each | becomes a line
    // break, so that DecodePem finds its label.
    for (char& c : pem) {
      if (c == '|') c = '\n';
      if (c == '~') c = ' ';
    }
    ByteString der;
    ASSERT_EQ(CertificateFormats::DecodePem(pem.c_str(), "PRIVATE KEY", der, nullptr), 0);
    AsymmetricKey reference;
    ReadPkcs8(Bytes(der), reference);

    JwkStore full;
    ASSERT_EQ(full.Parse(privateJwk.c_str()), 0);
    EXPECT_TRUE(full.HasPrivateKey());
    // RSA has no curve to compare. EC keys are kept in ec, while all four OKP curves, X25519 and
    // X448 included, are kept in edwards.
    if (kty != "RSA") {
      EXPECT_EQ((kty == "EC" ? full.ec : full.edwards).curveIndex, curves.at(crv));
    }
    EXPECT_TRUE(full.Equals(reference));

    JwkStore half;
    ASSERT_EQ(half.Parse(publicJwk.c_str()), 0);
    EXPECT_FALSE(half.HasPrivateKey());
    // The reference holds the private key and the public JWK does not, so the public part is
    // copied out first and like is compared with like.
    AsymmetricKey publicPart;
    ASSERT_EQ(reference.CopyPublicTo(publicPart), 0);
    EXPECT_TRUE(half.Equals(publicPart));
  }
  // One RSA key, four EC and four OKP keys. Without this count, empty output would pass with
  // nothing compared.
  EXPECT_EQ(seen, 9);
}

TEST(JwkStoreParse, CurveMemberMayFollowTheCoordinates) {
  auto forms = PublishedForms();
  JwkStore first, last;
  ASSERT_EQ(first.Parse(forms["ec-p256"]["jwk"].c_str()), 0);
  // GetAttribute returns the member's text as the JSON had it, so it can go into a new JWK without
  // encoding it again. With crv last, the coordinates arrive before the curve is known. The new
  // text also leaves out kid, so Equals must not depend on it.
  const std::string x = first.GetAttribute("JWK_2_x"), y = first.GetAttribute("JWK_2_y");
  const std::string reordered = "{\"x\":\"" + x + "\",\"y\":\"" + y + "\",\"kty\":\"EC\",\"crv\":\"P-256\"}";
  ASSERT_EQ(last.Parse(reordered.c_str()), 0);
  EXPECT_TRUE(last.Equals(first));
}

// The chain of the x5c member, first certificate first, with the validity
// dates taken from nbf/exp when given and from the first certificate when not.
TEST(JwkStoreParse, CertificateChainAndDates) {
  const std::string leaf = pki_test::ReadFixture("certs/leaf.der"), ca = pki_test::ReadFixture("certs/ca.der");
  auto forms = PublishedForms();
  std::string jwk = forms["ec-p256"]["jwk"];
  // Drops the closing brace so that members can be appended; each use below adds its own. This
  // needs the published text to end exactly in the brace.
  jwk.pop_back();
  const std::string chain = ",\"x5c\":[\"" + Base64(leaf) + "\", \"" + Base64(ca) + "\"]";

  JwkStore store;
  ASSERT_EQ(store.Parse((jwk + chain + "}").c_str()), 0);
  ASSERT_EQ(store.chain.Count(), 2);
  EXPECT_EQ(Bytes(store.X509()->encoded), leaf);
  EXPECT_EQ(Bytes(store.chain.At(1)->encoded), ca);
  EXPECT_EQ(std::string(store.GetAttribute("JWK_1_x5c")).front(), '[');
  const char* pattern = "dd-MMM-yyyy HH:mm:ss";
  // Neither nbf nor exp is present here, so both dates must come from the first certificate of the
  // chain, not from the CA after it.
  EXPECT_EQ(std::string(store.GetNotBefore(pattern)), store.chain.At(0)->GetEffectiveDate(pattern));
  EXPECT_EQ(std::string(store.GetExpiration(pattern)), store.chain.At(0)->GetExpirationDate(pattern));

  // nbf/exp are seconds since 1970 shown in local time; compared in UTC here.
  const char* savedTz = std::getenv("TZ");
  // The value is copied because setenv may invalidate the pointer getenv gave. From here on
  // savedTz is only tested for null.
  const std::string saved = savedTz != nullptr ? savedTz : "";
  setenv("TZ", "UTC", 1);
  tzset();
  JwkStore dated;
  // An nbf of 0 counts as given: it must show as 1970 and not fall back to the certificate's date.
  // For exp, 1700000000 is 19675 days and 80000 seconds, which is 22:13:20 on the last day.
  ASSERT_EQ(dated.Parse((jwk + chain + ",\"nbf\":0,\"exp\":1700000000}").c_str()), 0);
  EXPECT_STREQ(dated.GetAttribute("JWK_3_nbf"), "0");
  EXPECT_STREQ(dated.GetNotBefore(pattern), "01-Jan-1970 00:00:00");
  EXPECT_STREQ(dated.GetExpiration(pattern), "14-Nov-2023 22:13:20");
  // An unset TZ and an empty one mean different zones to the C library, so a variable that was not
  // there is removed and not set to empty text.
  if (savedTz != nullptr) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();

  // With no x5c, nbf or exp there is no source for a date: the certificate is null and the date is
  // an empty string, not a null pointer.
  JwkStore bare;
  ASSERT_EQ(bare.Parse(forms["ed25519"]["jwk"].c_str()), 0);
  EXPECT_EQ(bare.X509(), nullptr);
  EXPECT_STREQ(bare.GetNotBefore(pattern), "");

  // Copies keep the chain.
  JwkStore* copy = store.Clone();
  // Clone returns a new object that the caller owns, hence the delete below.
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->chain.Count(), 2);
  EXPECT_TRUE(copy->Equals(store));
  delete copy;

  // AAAA is valid Base64 for three zero bytes, which are no certificate. A bad chain item fails
  // the whole parse although the key members are good.
  JwkStore broken;
  EXPECT_NE(broken.Parse((jwk + ",\"x5c\":[\"AAAA\"]}").c_str()), 0);
}

TEST(JwkStoreParse, Refusals) {
  auto forms = PublishedForms();
  const std::string ec = forms["ec-p256"]["jwk"];
  struct Case {
    const char* what;
    std::string text;
    int code;  // -1: any nonzero code
  };
  // Cases with code 271 are well-formed JSON whose members do not describe a usable key. The last
  // two are not complete JSON, and their code is left open: cutting three characters takes the
  // closing brace and leaves the object unfinished.
  const Case cases[] = {
      {"a key set has no top-level kty", "{\"keys\":[" + ec + "]}", 271},
      {"kty in lower case", "{\"kty\":\"ec\",\"crv\":\"P-256\",\"x\":\"AA\",\"y\":\"AA\"}", 271},
      {"unknown kty", "{\"kty\":\"oct\",\"k\":\"AAAA\"}", 271},
      {"unknown EC curve", "{\"kty\":\"EC\",\"crv\":\"P-192\",\"x\":\"AA\",\"y\":\"AA\"}", 271},
      {"unknown OKP curve", "{\"kty\":\"OKP\",\"crv\":\"Ed1\",\"x\":\"AA\"}", 271},
      {"EC without y", "{\"kty\":\"EC\",\"crv\":\"P-256\",\"x\":\"AA\"}", 271},
      {"RSA without e", "{\"kty\":\"RSA\",\"n\":\"AQAB\"}", 271},
      {"a member given twice", "{\"kty\":\"RSA\",\"n\":\"AQAB\",\"e\":\"AQAB\",\"e\":\"Aw\"}", 271},
      {"no JSON", "kty=RSA", -1},
      {"cut JSON", ec.substr(0, ec.size() - 3), -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new store for each case, so that members read from one text cannot complete the next.
    JwkStore store;
    const int rc = store.Parse(c.text.c_str());
    if (c.code < 0) {
      EXPECT_NE(rc, 0);
    } else {
      EXPECT_EQ(rc, c.code);
    }
  }
  // An OKP key needs nothing beyond its kty and curve.
  JwkStore okp;
  // A return of 0 therefore does not prove that a public key is present: this text has no x, yet
  // the curve is set.
  EXPECT_EQ(okp.Parse("{\"kty\":\"OKP\",\"crv\":\"X25519\"}"), 0);
  EXPECT_EQ(okp.edwards.curveIndex, EcKey::kX25519);
}

}  // namespace
}  // namespace velquor
