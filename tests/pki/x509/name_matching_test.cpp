// Canonical distinguished-name text and the search of a name in a list.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/strings/packed_string_list.h"
#include "pki/formats/certificate_formats.h"
#include "pki/x509/x509_codec.h"
#include "pki/pki_test_support.h"

namespace velquor {
namespace {

using pki_test::Bytes;

// The code for text that cannot be split into keyword=value pairs. CanonicalDistinguishedName
// empties its output along with it.
constexpr int kMalformed = certificate_format_codes::kMalformedName;

// The canonical form upper-cases keywords, replaces aliases, drops the spaces around separators
// and sorts the pairs, so that equal names become equal strings. Values are left alone, inner
// spaces and letter case included, and repeated pairs are kept.
TEST(NameMatchingTest, CanonicalText) {
  struct Case {
    const char* text;
    const char* canonical;
    int code;
  };
  // Known OIDs turn into their keyword, bare or after an upper-case "OID."; with a lower-case
  // "oid." the keyword is just upper-cased and the number stays. "OU=Sales CN=Bob" fails because
  // the value runs on to the comma, "Sales CN", and a second equals sign follows it. A quote has
  // to come directly after the equals sign, and a trailing comma promises a pair that is missing.
  const Case cases[] = {
      {"cn=Bob, o=Org", "CN=Bob,O=Org", 0},
      {"O=Org,CN=Bob", "CN=Bob,O=Org", 0},
      {"OID.2.5.4.10=Org, 2.5.4.3=Bob", "CN=Bob,O=Org", 0},
      {"S=CA", "ST=CA", 0},
      {"ST=CA", "ST=CA", 0},
      {"EMAIL=x", "E=x", 0},
      {"EmailAddress=x", "E=x", 0},
      {"title=Boss", "T=Boss", 0},
      {"2.5.4.45=x, oid.2.5.4.3=y", "2.5.4.45=x,OID.2.5.4.3=y", 0},
      {"CN=b, CN=a, CN=a", "CN=a,CN=a,CN=b", 0},
      {"CN=  spaced  value , O = x", "CN=spaced  value,O=x", 0},
      {"CN=\"Smith, John\", O=x", "CN=\"Smith, John\",O=x", 0},
      {"CN=a\\,b", "CN=a\\,b", 0},
      {"CN=", "CN=", 0},
      {"CN=,O=x", "CN=,O=x", 0},
      {"", "", 0},
      {"CN=a=b", "", kMalformed},
      {"CN", "", kMalformed},
      {"=x", "", kMalformed},
      {"CN= \"a,b\"", "", kMalformed},
      {"CN=\"unclosed", "", kMalformed},
      {"OU=Sales CN=Bob", "", kMalformed},
      {"CN=a, ", "", kMalformed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ByteString out("stale");
    EXPECT_EQ(c.code, CertificateFormats::CanonicalDistinguishedName(c.text, out));
    EXPECT_EQ(c.canonical, Bytes(out));
  }
  // Null counts as the empty name: the return code is 0 and the old text is cleared.
  ByteString out("stale");
  EXPECT_EQ(0, CertificateFormats::CanonicalDistinguishedName(nullptr, out));
  EXPECT_EQ("", Bytes(out));
}

// Names are the same when their canonical texts are: order, keyword case and
// aliases do not count, value case does, and a malformed name equals nothing.
TEST(NameMatchingTest, SameDistinguishedName) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  // The texts alone do not decide. "CN" and "" both leave an empty canonical text, but the first
  // one also returns an error, so they are different names; "CN=a=b" differs even from itself for
  // the same reason.
  const Case cases[] = {
      {"CN=Bob, O=Org", "O=Org,CN=Bob", true},
      {"cn=Bob, o=Org", "CN=Bob, O=Org", true},
      {"S=CA, EMAIL=x", "E=x, ST=CA", true},
      {"", "", true},
      {"CN=Bob, O=Org", "CN=bob, O=Org", false},
      {"CN=Bob", "CN=Bob, O=Org", false},
      {"CN=Bob", "CN=Bo", false},
      {"CN=Bob", "", false},
      {"CN=a=b", "CN=a=b", false},
      {"CN", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " | " + c.b);
    EXPECT_EQ(CertificateFormats::SameDistinguishedName(c.a, c.b), c.same);
    EXPECT_EQ(CertificateFormats::SameDistinguishedName(c.b, c.a), c.same);
  }
}

TEST(NameMatchingTest, TokenReader) {
  struct Case {
    const char* text;
    std::vector<std::string> tokens;  // until an empty token
    int rest;                         // bytes left at the cursor afterwards
  };
  // The equals sign and the comma are tokens of their own, unless they are escaped or quoted, and
  // quotes and backslashes stay in the token. An empty token ends the reading in two ways that the
  // cursor tells apart: at the end of the text 0 bytes are left, while at an unclosed quote the
  // cursor stays on it, 5 bytes for "open with its quote. The return code is 0 in both.
  const Case cases[] = {
      {" CN = a b ,x", {"CN", "=", "a b", ",", "x"}, 0},
      {"\"q\\\"x\",y", {"\"q\\\"x\"", ",", "y"}, 0},
      {"a\\=b=c", {"a\\=b", "=", "c"}, 0},
      {"\"open", {}, 5},
      {"\"", {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const char* cursor = c.text;
    std::vector<std::string> tokens;
    ByteString token;
    // The bound ends the test should the reader stop moving its cursor without giving an empty
    // token.
    for (int guard = 0; guard < 20; ++guard) {
      ASSERT_EQ(0, CertificateFormats::NextNameToken(cursor, token));
      if (token.IsEmpty()) break;
      tokens.push_back(Bytes(token));
    }
    EXPECT_EQ(c.tokens, tokens);
    EXPECT_EQ(c.rest, static_cast<int>(std::strlen(cursor)));
  }
}

TEST(NameMatchingTest, DottedOids) {
  // This is a check of form: groups of digits joined by single dots, at least two groups. The size
  // of a number is not limited, so one too large for 64 bits passes.
  for (const char* good : {"1.2", "2.5.4.3", "1.99999999999999999999"}) EXPECT_TRUE(CertificateFormats::IsDottedOid(good)) << good;
  for (const char* bad : {"12", ".1", "1.", "1..2", "OID.1", "", "1.a"})
    EXPECT_FALSE(CertificateFormats::IsDottedOid(bad)) << bad;
  EXPECT_FALSE(CertificateFormats::IsDottedOid(nullptr));
}

TEST(NameMatchingTest, FindsNames) {
  struct Case {
    std::vector<const char*> list;
    const char* wanted;
    int index;
  };
  // "*", empty and null pick the first entry that is not empty. Letter case is ignored, values
  // included, unlike in SameDistinguishedName. Text that is no proper name, such as "bob", can
  // still be found as part of an entry. "o=org,c=us" is not found because sorting puts CN=Alice
  // between C=US and O=Org, so the wanted pairs are not adjacent.
  const Case cases[] = {
      {{"", "CN=A"}, "*", 1},
      {{"", "CN=A"}, "", 1},
      {{"", "CN=A"}, nullptr, 1},
      {{"CN=Alice", "CN=Bob, O=Org"}, "bob", 1},
      {{"CN=Alice", "CN=Bob, O=Org"}, "O=Org, CN=Bob", 1},
      {{"CN=Alice", "CN=Bob, O=Org"}, "cn=alice", 0},
      {{"CN=Bobby, O=Org", "CN=Bob, O=Org"}, "CN=Bob", 0},       // first substring candidate
      {{"CN=Bobby, O=Org", "O=org,cn=bob"}, "CN=Bob, O=Org", 1},  // a later canonical match wins
      {{"CN=Alice, O=Org, C=US"}, "o=org,c=us", -1},
      {{"C=US,CN=Alice,O=Org"}, "CN=Alice,O=Org", 0},  // canonical contains canonical
      {{"CN=Alice"}, "CN=Carol", -1},
      {{}, "*", -1},
      // A malformed name matches neither another malformed name nor an empty one.
      {{"CN=x=y"}, "CN=a=b", -1},
      {{"="}, "CN", -1},
      {{"OU=Sales CN=Bob"}, "OU=Sales CN=Bob", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wanted == nullptr ? "(null)" : c.wanted);
    PackedStringList list;
    for (const char* name : c.list) list.AppendText(name);
    EXPECT_EQ(c.index, X509Codec::FindDistinguishedName(list, c.wanted));
  }
}

}  // namespace
}  // namespace velquor
