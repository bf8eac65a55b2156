// Validity times to UTCTime and GeneralizedTime, read back by openssl.

#include <gtest/gtest.h>

#include "pki/x509/x509_codec.h"
#include "pki/pki_test_support.h"

namespace velquor {
namespace {

// The range 1950 to 2049 takes UTCTime with a two digit year, and what lies outside it takes
// GeneralizedTime with four. So 20491231235959 becomes 491231235959Z, and one second later
// 20500101000000 keeps its full year.
TEST(TimeValuesTest, YearChoosesTheElement) {
  struct Case {
    const char* time;
    const char* element;  // as openssl asn1parse prints it
  };
  const Case cases[] = {
      {"20240131235959", "UTCTIME           :240131235959Z"},
      {"20491231235959", "UTCTIME           :491231235959Z"},
      {"20500101000000", "GENERALIZEDTIME   :20500101000000Z"},
      {"19991231000000", "UTCTIME           :991231000000Z"},
      {"19500101000000", "UTCTIME           :500101000000Z"},
      // Before 1950 two year digits would read back as 20yy.
      {"19491231235959", "GENERALIZEDTIME   :19491231235959Z"},
      {"18700101000000", "GENERALIZEDTIME   :18700101000000Z"},
  };
  // Without openssl the cases still run, but then the tag byte alone is checked, not the text.
  const bool oracle = pki_test::HaveOpenssl();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    DerBuffer out;
    ASSERT_EQ(0, X509Codec::EncodeTime(ByteString(c.time), out));
    const bool utc = std::string(c.element).rfind("UTCTIME", 0) == 0;
    // 23 (0x17) is the DER tag of UTCTime, 24 (0x18) that of GeneralizedTime.
    EXPECT_EQ(utc ? 23 : 24, out.Bytes()[0]);
    if (oracle) {
      const std::string parsed = pki_test::OpensslOnBytes("openssl asn1parse -inform DER -in {}", pki_test::Bytes(out));
      EXPECT_NE(std::string::npos, parsed.find(c.element)) << parsed;
    }
  }
}

TEST(TimeValuesTest, EmptyTextWritesNothing) {
  // The buffer starts with a byte in it, so a partly written element would show.
  DerBuffer out("x");
  EXPECT_EQ(x509_codes::kEmptyTime, X509Codec::EncodeTime(ByteString(), out));
  EXPECT_EQ("x", pki_test::Bytes(out));
}

}  // namespace
}  // namespace velquor
