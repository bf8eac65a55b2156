// Alert, signature-scheme and group names; the list settings and the TLS 1.2
// signature-algorithm bytes; the value helpers of the handshake.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <set>
#include <string>

#include "tls/suites/algorithm_names.h"
#include "tls/messages/handshake_values.h"
#include "tls/suites/list_settings.h"
#include "tls/tls_test_util.h"

namespace velquor {
namespace {

using tls_test::Bs;
using tls_test::Hex;

// Codes without a name, negative ones included, share one fallback text instead of giving null.
// Reserved codes such as 41 and 60 do have names of their own.
TEST(AlgorithmNames, Alerts) {
  const struct {
    int code;
    const char* name;
  } cases[] = {{0, "CLOSE_NOTIFY"},        {10, "UNEXPECTED_MESSAGE"}, {20, "BAD_RECORD_MAC"},
               {41, "NO_CERTIFICATE_RESERVED"}, {60, "EXPORT_RESTRICTION_RESERVED"}, {100, "NO_RENEGOTIATION"},
               {1, "UNKOWN_ALERT"},        {109, "UNKOWN_ALERT"},      {116, "UNKOWN_ALERT"},
               {-1, "UNKOWN_ALERT"},       {255, "UNKOWN_ALERT"}};
  for (const auto& c : cases) EXPECT_STREQ(c.name, TlsAlertName(c.code)) << c.code;
}

TEST(AlgorithmNames, SignatureSchemes) {
  const struct {
    const char* name;
    int code;  // -1: refused
  } names[] = {{"rsa_pss_sha256", 0x0804}, {"RSA_PSS_SHA256", 0x0804}, {"rsa_pkcs1_sha512", 0x0601},
               {"ecdsa_secp521r1_sha512", 0x0603}, {"Ed25519", 0x0807}, {"ed448", 0x0808},
               {"rsa_pss_rsae_sha256", -1}, {"", -1}, {nullptr, -1}};
  for (const auto& n : names) {
    // 7 is a marker that matches no expected code. A refused name must return -1 and leave it
    // untouched.
    int code = 7;
    const int rc = SignatureSchemeFromName(n.name, code);
    EXPECT_EQ(n.code < 0 ? -1 : 0, rc) << (n.name ? n.name : "null");
    EXPECT_EQ(n.code < 0 ? 7 : n.code, code) << (n.name ? n.name : "null");
  }
  const struct {
    int code;
    const char* name;
    // Empty and null differ here: ed25519 is a known scheme without a separate hash and gives "",
    // while 0x0202 gives null. The name and the hash are looked up independently, so 0x0201 has no
    // name but still reports SHA1.
    const char* hash;  // null: unknown
  } codes[] = {{0x0401, "rsa_pkcs1_sha256", "SHA256"}, {0x0503, "ecdsa_secp384r1_sha384", "SHA384"},
               {0x0806, "rsa_pss_sha512", "SHA512"},   {0x0807, "ed25519", ""},
               {0x0201, "", "SHA1"},                   {0x0203, "", "SHA1"},
               {0x0809, "rsa_pss_pss_sha256", "SHA256"}, {0x080A, "rsa_pss_pss_sha384", "SHA384"},
               {0x080B, "rsa_pss_pss_sha512", "SHA512"}, {0x0202, "", nullptr},
               {0, "", nullptr}};
  for (const auto& c : codes) {
    EXPECT_STREQ(c.name, SignatureSchemeName(c.code)) << std::hex << c.code;
    if (c.hash == nullptr) {
      EXPECT_EQ(nullptr, SignatureSchemeHashName(c.code)) << std::hex << c.code;
    } else {
      EXPECT_STREQ(c.hash, SignatureSchemeHashName(c.code)) << std::hex << c.code;
    }
  }
}

TEST(AlgorithmNames, Groups) {
  const struct {
    const char* name;
    int id;  // -1: refused
  } names[] = {{"ecdhe_secp256r1", 23}, {"ECDHE_X25519", 29}, {"ecdhe_x448", 30}, {"ffdhe_8192", 260},
               {"ecdhe_secp224r1", -1}, {"x25519", -1}, {nullptr, -1}};
  for (const auto& n : names) {
    // 5 is the marker for an id left unchanged when the name is refused.
    int id = 5;
    EXPECT_EQ(n.id < 0 ? -1 : 0, GroupIdFromName(n.name, id)) << (n.name ? n.name : "null");
    EXPECT_EQ(n.id < 0 ? 5 : n.id, id);
  }
  // The two directions are not symmetric: id 21 gives the name ecdhe_secp224r1, yet
  // GroupIdFromName refuses that name above.
  const struct {
    int id;
    const char* name;
    int bits;  // -1: none
  } ids[] = {{21, "ecdhe_secp224r1", -1}, {23, "ecdhe_secp256r1", 256}, {25, "ecdhe_secp521r1", 521},
             {29, "ecdhe_x25519", -1},    {30, "ecdhe_x448", -1},       {256, "ffdhe_2048", 2048},
             {259, "ffdhe_6144", 6144},   {22, "Unknown group name for id: 22", -1},
             {-3, "Unknown group name for id: -3", -1}};
  for (const auto& c : ids) {
    ByteString name;
    // An unknown id is no error for GroupName, which then writes a text holding the number, so the
    // return code cannot be used to test whether a group is known.
    ASSERT_EQ(0, GroupName(c.id, name));
    EXPECT_STREQ(c.name, name.CStr());
    // Having a name does not imply having a bit count: ecdhe_x25519 is named but gives -1 here and
    // leaves bits at 1.
    int bits = 1;
    EXPECT_EQ(c.bits < 0 ? -1 : 0, GroupKeyBits(c.id, bits)) << c.id;
    EXPECT_EQ(c.bits < 0 ? 1 : c.bits, bits) << c.id;
  }
}

// An accepted list is stored as it was written, inner and outer spaces included. Null, empty and
// blank texts are accepted too and clear the stored value, while a refused list leaves the old one
// in place.
TEST(ListSettings, GroupAndTls13SignatureLists) {
  const struct {
    int kind;  // 0 TLS 1.2 groups, 1 TLS 1.3 groups, 2 TLS 1.3 signature schemes
    const char* text;
    int rc;
    const char* stored;  // after a start value "old"
  } cases[] = {
      {0, "ecdhe_secp256r1,ecdhe_secp384r1", 0, "ecdhe_secp256r1,ecdhe_secp384r1"},
      {0, " ecdhe_secp521r1 , ecdhe_secp256r1 ", 0, " ecdhe_secp521r1 , ecdhe_secp256r1 "},
      {0, "ecdhe_x25519,ecdhe_x448", 0, "ecdhe_x25519,ecdhe_x448"},
      {0, "ffdhe_2048", -1, "old"},  // a finite-field group in the TLS 1.2 list
      {1, "ecdhe_x25519,ffdhe_2048", 0, "ecdhe_x25519,ffdhe_2048"},
      {1, "x25519,ffdhe_2", 0, "x25519,ffdhe_2"},  // parts of known names pass
      {1, "ECDHE_X25519", -1, "old"},              // case matters
      {1, "ecdhe_x25519,brainpool", -1, "old"},
      {1, "   ", 0, ""},
      {1, "", 0, ""},
      {1, nullptr, 0, ""},
      {2, "rsa_pss_sha256,ed25519", 0, "rsa_pss_sha256,ed25519"},
      {2, "rsa_pss_rsae_sha256", -1, "old"},
      {2, "rsa_pss_pss_sha256,rsa_pss_pss_sha512", 0, "rsa_pss_pss_sha256,rsa_pss_pss_sha512"},
  };
  for (const auto& c : cases) {
    ByteString stored("old");
    // Kinds 0 and 1 are passed on unchanged as the second argument of ValidateSupportedGroups, so
    // the numbers in the table must stay in step with that parameter.
    const int rc = c.kind == 2 ? ValidateTls13SignatureAlgorithms(c.text, stored)
                               : ValidateSupportedGroups(c.text, c.kind, stored);
    EXPECT_EQ(c.rc, rc) << (c.text ? c.text : "null");
    EXPECT_STREQ(c.stored, stored.CStr()) << (c.text ? c.text : "null");
  }
  // The defaults pass their own checks.
  ByteString stored;
  // A group or scheme added to a default list must also be known to the matching check, or these
  // lines fail. The key share list is checked with kind 1, like the TLS 1.3 groups.
  EXPECT_EQ(0, ValidateSupportedGroups(tls_list_defaults::kTls12SupportedGroups, 0, stored));
  EXPECT_EQ(0, ValidateSupportedGroups(tls_list_defaults::kTls13SupportedGroups, 1, stored));
  EXPECT_EQ(0, ValidateSupportedGroups(tls_list_defaults::kTls13KeyShareGroups, 1, stored));
  EXPECT_EQ(0, ValidateTls13SignatureAlgorithms(tls_list_defaults::kTls13SignatureAlgorithms, stored));
}

// An item passes when either its first word is a known hash or its second a known signature, or
// when it is a scheme name. "all-anonymous" passes by its second word. "all-none" is refused,
// since "all" is no hash word here and "none" no signature word.
TEST(ListSettings, Tls12SignatureAlgorithmSetting) {
  const struct {
    const char* text;
    const char* badItem;  // null: accepted
  } cases[] = {
      {"sha256-rsa,sha1-ecdsa", nullptr},
      {"sha256-whatever", nullptr},  // a known hash word takes any signature word
      {"whatever-rsa", nullptr},     // and a known signature word any hash word
      {"all-anonymous", nullptr},
      {"none-all", nullptr},
      {"  ", nullptr},
      {"sha256-rsa,foo-bar", "foo-bar"},
      {"sha256rsa", "sha256rsa"},
      {"sha256-rsa-pss", "sha256-rsa-pss"},
      {"SHA256-RSA", "SHA256-RSA"},  // words are compared in lower case
      {"all-none", "all-none"},
      // Signature schemes by name, case ignored.
      {"sha256-rsa,rsa_pss_sha256,ed25519", nullptr},
      {"RSA_PSS_PSS_SHA384, ed448", nullptr},
      {"rsa_pss_rsae_sha256", "rsa_pss_rsae_sha256"},
      {"ed25519,x25519", "x25519"},
  };
  for (const auto& c : cases) {
    ByteString stored("old"), error;
    const int rc = ParseTls12SignatureAlgorithms(c.text, stored, error);
    if (c.badItem == nullptr) {
      EXPECT_EQ(0, rc) << c.text;
      // A text of spaces alone is stored as empty, and other accepted texts are stored unchanged.
      EXPECT_STREQ(std::string(c.text).find_first_not_of(' ') == std::string::npos ? "" : c.text, stored.CStr());
    } else {
      EXPECT_EQ(202, rc) << c.text;
      // The message quotes just the failing item, not the whole list: "sha256-rsa,foo-bar" reports
      // foo-bar. The setting keeps its old value even though the item before it was good.
      EXPECT_EQ("Invalid TLS12SignatureAlgorithms value '" + std::string(c.badItem) + "'.", error.CStr());
      EXPECT_STREQ("old", stored.CStr());
    }
  }
}

// Unlike the parser above, the encoder skips items it cannot use and still returns 0. It also
// ignores case and spaces around the hyphen, so " SHA256 - RSA ,sha1rsa" gives 0401 and nothing
// for the second item.
TEST(ListSettings, Tls12SignatureAlgorithmBytes) {
  const struct {
    const char* text;
    const char* hex;
  } cases[] = {
      // The EdDSA and PSS schemes first, no SHA-224 pairs, SHA-1 last.
      {tls_list_defaults::kTls12SignatureAlgorithms,
       "08070808 080408050806 0809080a080b 060306010602 050305010502 040304010402 020302010202"},
      {"ed448, rsa_pss_pss_sha256 ,bogus,rsa_pkcs1_sha384", "0808 0809 0501"},
      {" SHA256 - RSA ,sha1rsa", "0401"},
      {"md5-rsa,none-anonymous,all-all,sha1-foo,sha384-ecdsa-x,sha512-dsa", "010100 00ffff0602"},
      {"", ""},
  };
  for (const auto& c : cases) {
    // The encoder appends, so the byte 09 already in the buffer must still come first in the
    // result.
    ByteString out("\x09");
    ASSERT_EQ(0, EncodeTls12SignatureAlgorithms(c.text, out));
    // Spaces in the table are for reading and need not fall between pairs. "010100 00ffff0602" is
    // 0101, 0000, ffff and 0602, for md5-rsa, none-anonymous, all-all and sha512-dsa; sha1-foo and
    // sha384-ecdsa-x add no bytes.
    std::string expected = c.hex;
    expected.erase(std::remove(expected.begin(), expected.end(), ' '), expected.end());
    EXPECT_EQ("09" + expected, Hex(out)) << c.text;
  }
}

// One item has to fit both the hash and the signature, with "all" fitting anything on its side.
// Items that do not have exactly two words match nothing, and neither does an unknown hash word,
// even when the same word is asked for.
TEST(ListSettings, Tls12SignatureAlgorithmAllowedByOneItem) {
  const struct {
    const char* list;
    const char* hash;
    const char* signature;
    bool allowed;
  } cases[] = {
      {"sha256-rsa", "sha256", "rsa", true},
      {"SHA256-RSA", "sha256", "rsa", true},
      // The hash of one item and the signature of another allow nothing.
      {"sha1-rsa,sha256-dsa", "sha256", "rsa", false},
      {"sha1-rsa,sha256-dsa", "sha256", "dsa", true},
      {"sha256-all", "sha256", "ecdsa", true},
      {"all-rsa", "md5", "rsa", true},
      {"all-all", "sha512", "dsa", true},
      {"sha256-rsa", "sha384", "rsa", false},
      {"foo-rsa", "foo", "rsa", false},  // not a hash word
      {"sha256-rsa-x,sha256", "sha256", "rsa", false},
      {"", "sha256", "rsa", false},
      {tls_list_defaults::kTls12SignatureAlgorithms, "md5", "rsa", false},
      {tls_list_defaults::kTls12SignatureAlgorithms, "sha224", "dsa", false},
      {tls_list_defaults::kTls12SignatureAlgorithms, "sha1", "dsa", true},
      // A scheme name is no hash-signature item.
      {"rsa_pss_sha256", "sha256", "rsa", false},
  };
  // The answers for the default list agree with its encoded bytes in the test above: 0202 for
  // sha1-dsa is there, but no pair starting with 01 (MD5) or 03 (SHA-224).
  for (const auto& c : cases) {
    EXPECT_EQ(c.allowed, Tls12SignatureAlgorithmAllowed(c.list, c.hash, c.signature))
        << c.list << " " << c.hash << " " << c.signature;
  }
}

// Short values get zeros in front and long ones lose leading zeros, so the number they stand for
// stays the same. 33 bytes without a leading zero stay 33 although the call returns 0, so success
// alone does not prove the length.
TEST(HandshakeValues, FitToLengthPadsToTheFullLength) {
  const struct {
    std::string value;
    int length;
    std::string fitted;
  } cases[] = {
      {std::string(30, '\x11'), 32, std::string(2, '\0') + std::string(30, '\x11')},
      {std::string(31, '\x11'), 32, std::string(1, '\0') + std::string(31, '\x11')},
      {std::string(32, '\x11'), 32, std::string(32, '\x11')},
      {std::string(1, '\0') + std::string(32, '\x81'), 32, std::string(32, '\x81')},
      {std::string(2, '\0') + std::string(31, '\x81'), 32, std::string(1, '\0') + std::string(31, '\x81')},
      {std::string(33, '\x11'), 32, std::string(33, '\x11')},  // no zero to take off
      {"", 4, std::string(4, '\0')},
  };
  for (const auto& c : cases) {
    ByteString value = Bs(c.value);
    ASSERT_EQ(0, FitToLength(value, c.length));
    EXPECT_EQ(Hex(Bs(c.fitted)), Hex(value)) << c.value.size();
  }
  // Takes off one zero at most: 00 00 01 becomes 00 01, not 01.
  ByteString v = Bs(std::string("\0\0\x01", 3));
  ASSERT_EQ(0, StripLeadingZeroByte(v));
  EXPECT_EQ("0001", Hex(v));
  ByteString empty;
  EXPECT_EQ(0, StripLeadingZeroByte(empty));
}

// Hello randoms and session ids are random throughout: none starts with
// the clock (a match of four random bytes with a 5-second window is a
// one-in-a-billion chance per value).
TEST(HandshakeValues, RandomsHoldNoClock) {
  // Collects the values in hex; 16 different entries at the end mean that no value came twice.
  std::set<std::string> seen;
  for (int i = 0; i < 16; ++i) {
    ByteString r;
    ASSERT_EQ(0, FillTlsRandom(32, r));
    ASSERT_EQ(32, r.Length());
    const uint32_t now = static_cast<uint32_t>(std::time(nullptr));
    // Reads the first four bytes as a big-endian number, the form in which a clock value would
    // stand there.
    const uint32_t stamp = (uint32_t{r.Bytes()[0]} << 24) | (uint32_t{r.Bytes()[1]} << 16) |
                           (uint32_t{r.Bytes()[2]} << 8) | r.Bytes()[3];
    // The unsigned difference is 0 to 4 for a stamp from now - 2 to now + 2, and those fail. An
    // earlier stamp wraps round to a huge number and passes: now - 3 gives 4294967295.
    EXPECT_GT(stamp - (now - 2), 4u) << Hex(r);
    seen.insert(Hex(r));
  }
  EXPECT_EQ(seen.size(), 16u);
  ByteString a;
  ASSERT_EQ(0, FillTlsRandom(0, a));
  EXPECT_TRUE(a.IsEmpty());
}

TEST(HandshakeValues, HostNamesAndAddresses) {
  const struct {
    const char* name;
    bool host;
  } cases[] = {{"example.com", true},  {"localhost", true},       {"127.0.0.1", false},   {"12345", false},
               {"::1", false},         {"fe80::1", false},        {"2001:db8::ff", false}, {"::ffff:10.0.0.1", true},
               {"cafe.be", true},      {"cafe", true},            {"", false},            {nullptr, false},
               {"10.0.0.1:443", true}, {"host_name", true}};
  for (const auto& c : cases) EXPECT_EQ(c.host, LooksLikeHostName(c.name)) << (c.name ? c.name : "null");
}

TEST(HandshakeValues, ConcatBuffers) {
  const ByteString a("ab"), b("cd"), c("ef");
  ByteString out("old");
  // The result replaces what out held, in contrast to the encoder above, which appends.
  ASSERT_EQ(0, ConcatBuffers(&a, &b, out));
  EXPECT_STREQ("abcd", out.CStr());
  // A null part is skipped and is not an error.
  ASSERT_EQ(0, ConcatBuffers(&a, nullptr, &c, out));
  EXPECT_STREQ("abef", out.CStr());
  ByteString self("xy");
  // The output may be the same object as the inputs. This holds only while the parts are read
  // before the output is cleared or overwritten.
  ASSERT_EQ(0, ConcatBuffers(&self, &self, &self, self));
  EXPECT_STREQ("xyxyxy", self.CStr());
}

}  // namespace
}  // namespace velquor
