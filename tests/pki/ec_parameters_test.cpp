// ECParameters as openssl writes them, named and explicit, to curve indexes.

#include <gtest/gtest.h>

#include "crypto/pubkey/ec_key.h"
#include "pki/x509/x509_codec.h"
#include "pki_test_support.h"

namespace velquor {
namespace {

// Returns the raw DER that openssl writes to standard output for the given options; the callers
// take an empty string as a failed command.
std::string Ecparam(const std::string& options) {
  return pki_test::Run("openssl ecparam -outform DER " + options);
}

TEST(EcParametersTest, DecodesOpensslParameters) {
  if (!pki_test::HaveOpenssl()) GTEST_SKIP() << "openssl not installed";
  struct Case {
    const char* curve;
    int index;  // stored curve index
    int code;
  };
  const Case cases[] = {
      {"prime256v1", 0, 0},  {"secp384r1", 1, 0},  {"secp521r1", 2, 0},  {"secp160k1", 7, 0},
      {"secp192k1", 8, 0},   {"secp224k1", 9, 0},  {"secp256k1", 10, 0},
  };
  for (const Case& c : cases) {
    // Each curve is decoded twice, as an OID and as spelled-out domain parameters, and both forms
    // must give the same index.
    for (const char* encoding : {"named_curve", "explicit"}) {
      SCOPED_TRACE(std::string(c.curve) + " " + encoding);
      const std::string der = Ecparam(std::string("-name ") + c.curve + " -param_enc " + encoding);
      ASSERT_FALSE(der.empty());
      // The first byte is the DER tag, 0x06 for an OBJECT IDENTIFIER and 0x30 for a SEQUENCE, so
      // this proves openssl wrote the form asked for and both decoding paths are exercised.
      EXPECT_EQ(std::string(encoding) == "named_curve" ? 0x06 : 0x30, static_cast<uint8_t>(der[0]));
      EcKey key;
      // No row expects 24, so a decoder that returns 0 without storing an index fails the check
      // below.
      key.curveIndex = 24;
      EXPECT_EQ(c.code, X509Codec::DecodeEcParameters(der.data(), static_cast<int32_t>(der.size()), key));
      EXPECT_EQ(c.index, key.curveIndex);
    }
  }
}

// Two kinds of refusal differ in what they leave behind: an OID without an index returns -1 and
// stores -1, while explicit parameters that are refused return kDerMalformed and keep the old
// index.
TEST(EcParametersTest, RefusesOtherCurvesAndForms) {
  if (!pki_test::HaveOpenssl()) GTEST_SKIP() << "openssl not installed";
  struct Case {
    const char* options;
    int code;
    int index;  // the curve index afterwards (24 = unchanged)
  };
  const Case cases[] = {
      // Named brainpool curves are listed; explicit ones are not recognised.
      {"-name brainpoolP256r1 -param_enc named_curve", 0, 14},
      {"-name brainpoolP256r1 -param_enc explicit", kDerMalformed, 24},
      // A named curve that has no curve index.
      {"-name secp224r1 -param_enc named_curve", -1, -1},
      // A characteristic-two field has no prime INTEGER.
      {"-name sect163k1 -param_enc explicit", kDerMalformed, 24},
      // The base point must be uncompressed.
      {"-name prime256v1 -param_enc explicit -conv_form compressed", kDerMalformed, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    const std::string der = Ecparam(c.options);
    ASSERT_FALSE(der.empty());
    EcKey key;
    key.curveIndex = 24;
    EXPECT_EQ(c.code, X509Codec::DecodeEcParameters(der.data(), static_cast<int32_t>(der.size()), key));
    EXPECT_EQ(c.index, key.curveIndex);
  }
}

TEST(EcParametersTest, MalformedAndAbsentParameters) {
  const std::string explicitP256 = Ecparam("-name prime256v1 -param_enc explicit");
  struct Case {
    const char* name;
    std::string der;
    int code;
  };
  // The NULL row passes its length because a plain literal would end at its zero byte. The short
  // OID announces 8 content bytes but carries 2, and the short SEQUENCE holds a single INTEGER.
  const Case cases[] = {
      {"NULL (implicitCA)", std::string("\x05\x00", 2), 0},
      {"empty", "", 0},
      {"OID cut short", "\x06\x08\x2A\x86", kDerElementMissing},
      {"SEQUENCE of too few elements", "\x30\x03\x02\x01\x01", kDerElementMissing},
      {"explicit parameters cut short", explicitP256.substr(0, explicitP256.size() - 10), kDerElementMissing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EcKey key;
    key.curveIndex = 24;
    EXPECT_EQ(c.code, X509Codec::DecodeEcParameters(c.der.data(), static_cast<int32_t>(c.der.size()), key));
    // Absent parameters succeed and broken ones fail, yet neither may touch the index the key
    // already had.
    EXPECT_EQ(24, key.curveIndex);
  }
  EcKey key;
  // A negative length counts as absent parameters, even though the pointer leads to an OID tag.
  EXPECT_EQ(0, X509Codec::DecodeEcParameters("\x06", -5, key));
}

}  // namespace
}  // namespace velquor
