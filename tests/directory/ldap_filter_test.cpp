// Search filters in their string form to BER.
#include "directory/ldap/ldap_filter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "test_util.h"

namespace velquor {
namespace {

std::string Hex(const ByteString& b) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < b.Length(); ++i) {
    out += kDigits[b.Bytes()[i] >> 4];
    out += kDigits[b.Bytes()[i] & 15];
  }
  return out;
}

int Encode(const char* text, std::string* hex) {
  DerBuffer out;
  const int rc = EncodeLdapFilter(out, text, static_cast<int>(std::strlen(text)));
  *hex = Hex(out);
  return rc;
}

struct FilterCase {
  const char* text;
  const char* hex;
};

// The example filters of RFC 4515 section 4 (the extensible-match ones are
// below), encoded by python3-ldap3 as the oracle.
const FilterCase kRfcExamples[] = {
    {"(cn=Babs Jensen)", "a3110402636e040b42616273204a656e73656e"},
    {"(!(cn=Tim Howes))", "a211a30f0402636e040954696d20486f776573"},
    {"(&(objectClass=Person)(|(sn=Jensen)(cn=Babs J*)))",
     "a037a315040b6f626a656374436c6173730406506572736f6ea11ea30c0402736e04064a656e73656ea40e0402636e300880064261"
     "6273204a"},
    {"(o=univ*of*mich*)", "a41504016f30108004756e697681026f6681046d696368"},
    {"(seeAlso=)", "a30b0407736565416c736f0400"},
    {"(o=Parens R Us \\28for all your parenthetical needs\\29)",
     "a33304016f042e506172656e7320522055732028666f7220616c6c20796f757220706172656e746865746963616c206e656564732"
     "9"},
    {"(cn=*\\2A*)", "a4090402636e300381012a"},
    {"(filename=C:\\5cMyFile)", "a315040866696c656e616d650409433a5c4d7946696c65"},
    {"(bin=\\00\\00\\00\\04)", "a30b040362696e040400000004"},
    {"(sn=Lu\\c4\\8di\\c4\\87)", "a30d0402736e04074c75c48d69c487"},
    {"(1.3.6.1.4.1.1466.0=\\04\\02\\48\\69)", "a31a0412312e332e362e312e342e312e313436362e30040404024869"},
};

TEST(LdapFilter, RfcExamplesMatchTheOracle) {
  for (const auto& c : kRfcExamples) {
    std::string hex;
    EXPECT_EQ(Encode(c.text, &hex), 0) << c.text;
    EXPECT_EQ(hex, c.hex) << c.text;
  }
}

// Built element by element from the rules of each item kind.
const FilterCase kItems[] = {
    // and { equality, substrings { initial J, final n } }
    {"(&(objectClass=user)(cn=J*n))",
     "a023"
     "a313040b" "6f626a656374436c617373" "0404" "75736572"
     "a40c0402636e" "3006" "80014a" "82016e"},
    {"(cn=*)", "8702636e"},
    {"(cn=\\2a)", "a3070402636e04012a"},
    {"(cn=a\\29b)", "a3090402636e0403612962"},
    {"cn=John", "a30a0402636e04044a6f686e"},
    {"(|)", "a100"},
    {"(&)", "a000"},
    {"(age>=30)", "a50904036167650402" "3330"},
    {"(age<=30)", "a60904036167650402" "3330"},
    {"(cn~=jon)", "a8090402636e04036a6f6e"},
    {"(cn=*b*)", "a4090402636e3003810162"},
    {"(&  (a=1)\t(b=2) )", "a010a3060401610401" "31" "a3060401620401" "32"},
    {"( cn=x)", "a3070402636e040178"},
    {"(cn;lang-en=x)", "a30f040a636e3b6c616e672d656e040178"},
    {"(2.5.4.3=x)", "a30c0407322e352e342e33040178"},
};

TEST(LdapFilter, ItemKindsAndComposites) {
  for (const auto& c : kItems) {
    std::string hex;
    EXPECT_EQ(Encode(c.text, &hex), 0) << c.text;
    EXPECT_EQ(hex, c.hex) << c.text;
  }
}

TEST(LdapFilter, SyntaxErrors) {
  const char* kBad[] = {
      "(cn=a))",  // stray closing parenthesis
      "(&(cn=a)", "(cn=a", "(", "(cn)", "()", ")", "(&(cn=a)x)", "(cn=a\\)", "(!cn=a)", "(cn=a\\",
      // escapes that are no backslash and two hex digits
      "(cn=\\zz)", "(cn=a\\4g)", "(cn=\\z)", "(cn=a\\4)", "(cn=*\\g0*)", "(cn>=\\x1)", "(cn:dn:=\\q0)",
      // more than one filter, "!" with two, no attribute, parentheses or '*'
      // where no value may hold them, whitespace around the filter
      "(cn=a)(cn=b)", "(!(cn=a)(cn=b))", "((cn=a))", "(=a)", "(cn=a(b)c)", "(cn>=*)", "(cn=a**b)", "(!)",
      "(!(cn=a) )", "  (cn=x)", "(cn=x)  ", " cn=a", "cn=a)", "(c n=a)", "(_cn=a)", "(1cn=a)", "(1..2=a)", "(cn;=a)",
      "(:=a)", "(cn::=a)", "(cn:=a*)",
  };
  for (const char* text : kBad) {
    std::string hex;
    EXPECT_EQ(Encode(text, &hex), kLdapFilterError) << text;
  }
}

// Nesting is bounded: 5,000 parentheses and filters nested past the limit
// are refused without walking the text again per level.
TEST(LdapFilter, NestingIsBounded) {
  std::string hex;
  const std::string parentheses = std::string(5000, '(') + "cn=a" + std::string(5000, ')');
  EXPECT_EQ(Encode(parentheses.c_str(), &hex), kLdapFilterError);
  auto nested = [](int depth) {
    std::string text;
    for (int i = 1; i < depth; ++i) text += "(!";
    text += "(cn=a)";
    for (int i = 1; i < depth; ++i) text += ")";
    return text;
  };
  EXPECT_EQ(Encode(nested(kLdapFilterMaxDepth).c_str(), &hex), 0);
  EXPECT_EQ(Encode(nested(kLdapFilterMaxDepth + 1).c_str(), &hex), kLdapFilterError);
}

// Extensible matches: the rule and type are lower-cased, dnAttributes is
// always written (FF for :dn).
TEST(LdapFilter, ExtensibleMatch) {
  const FilterCase kCases[] = {
      {"(cn:dn:caseExactMatch:=Fred)", "a91d810e636173656578616374" "6d61746368" "8202636e" "830446726564" "8401ff"},
      {"(:caseExactMatch:=Fred)", "a919810e636173656578616374" "6d61746368" "830446726564" "840100"},
      {"(cn:=Betty Rubble)", "a9158202636e830c426574747920527562626c65840100"},
      {"(o:dn:=Ace Industry)", "a91482016f830c41636520496e6475737472798401ff"},
      {"(sn:dn:2.4.6.8.10:=Barney Rubble)",
       "a922810a322e342e362e382e31308202736e830d4261726e657920527562626c658401ff"},
      {"(:DN:2.4.6.8.10:=Dino)", "a915810a322e342e362e382e3130830444696e6f8401ff"},
      // A rule that begins with "dn" is a rule, not the dn flag.
      {"(member:dnSubtreeMatch:=x)", "a91e810e646e737562747265656d61746368" "8206" "6d656d626572" "830178" "840100"},
  };
  for (const auto& c : kCases) {
    std::string hex;
    EXPECT_EQ(Encode(c.text, &hex), 0) << c.text;
    EXPECT_EQ(hex, c.hex) << c.text;
  }
  DerBuffer out;
  ByteString left("cn"), value("x");
  EXPECT_EQ(EncodeExtensibleMatch(out, left, value), -1);
  EXPECT_EQ(out.Length(), 0);
}

}  // namespace
}  // namespace velquor
