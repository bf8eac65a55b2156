// Distinguished names between display text and DER. openssl is the oracle:
// it prints the names of requests it made (tests/data/pki) and parses the
// DER that the encoder writes.

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "foundation/der/der_element.h"
#include "foundation/strings/packed_string_list.h"
#include "pki/x509/x509_codec.h"
#include "pki/pki_test_support.h"
#include "test_util.h"

namespace velquor {
namespace {

using pki_test::Buffer;
using pki_test::Bytes;

// The display text of each attribute of a DER Name, RDN by RDN.
std::vector<std::vector<std::string>> PrintAttributes(const std::string& nameDer) {
  std::vector<std::vector<std::string>> rdns;
  DerElement name;
  name.Assign(nameDer.data(), static_cast<int>(nameDer.size()));
  EXPECT_EQ(0, name.Parse(0));
  // A Name is a SEQUENCE of SETs, one per RDN, and each SET holds SEQUENCEs of an OID and a value.
  for (const DerElement* set = name.FirstChild(); set != nullptr; set = set->NextSibling()) {
    rdns.emplace_back();
    for (const DerElement* atv = set->FirstChild(); atv != nullptr; atv = atv->NextSibling()) {
      // FormatAttributePairs reads a list that alternates OID text and DER value. A new list for
      // each attribute yields one text each instead of one joined line.
      PackedStringList pair;
      ByteString oid;
      EXPECT_EQ(0, atv->FirstChild()->GetOid(0, oid));
      pair.AppendBytes(oid.Data(), oid.Length());
      const DerElement* value = atv->FirstChild()->NextSibling();
      // The value goes in with its tag and length, since the printer needs the string type to
      // convert it.
      pair.AppendBytes(value->Data(), value->Length());
      ByteString text;
      EXPECT_EQ(0, X509Codec::FormatAttributePairs(pair, text));
      rdns.back().push_back(Bytes(text));
    }
  }
  return rdns;
}

std::string SubjectOf(const std::string& csrFixture) {
  // Child 0 of a request is its signed info; in there the version comes first and the subject
  // second.
  return pki_test::ElementAt(pki_test::ReadFixture(csrFixture), {0, 1});
}

// openssl's own view of a subject: one RDN a line, " + " inside an RDN, its
// short attribute names turned into this library's keywords.
std::vector<std::vector<std::string>> OpensslAttributes(const std::string& csrFixture) {
  const std::string text = pki_test::Run("openssl req -inform DER -noout -subject -nameopt utf8,sep_multiline,sname -in " +
                                         pki_test::DataPath(csrFixture));
  // openssl's name stands first, this library's second.
  const std::pair<const char*, const char*> keywords[] = {{"ST", "S"}, {"emailAddress", "E"}, {"title", "T"}};
  std::vector<std::vector<std::string>> rdns;
  std::istringstream lines(text);
  std::string line;
  std::getline(lines, line);  // "subject="
  while (std::getline(lines, line)) {
    // sep_multiline indents each RDN with spaces.
    line = line.substr(line.find_first_not_of(' '));
    rdns.emplace_back();
    // Splits at " + ": in "CN=Bob + OU=Sales" the separator is at 6 and the next attribute starts
    // at 9. A line without one gives a single attribute.
    for (std::size_t start = 0;;) {
      const std::size_t plus = line.find(" + ", start);
      std::string attribute = line.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
      const std::string keyword = attribute.substr(0, attribute.find('='));
      for (const auto& [theirs, ours] : keywords) {
        // Only the part before the equals sign is swapped: "ST=Texas" becomes "S=" plus "Texas".
        // keyword keeps the name as read, so a replaced name is not matched again.
        if (keyword == theirs) attribute = ours + attribute.substr(keyword.size());
      }
      rdns.back().push_back(attribute);
      if (plus == std::string::npos) break;
      start = plus + 3;
    }
  }
  return rdns;
}

// A printed value without the quotes that the printer added.
std::string Unquoted(const std::string& attribute) {
  const std::size_t eq = attribute.find('=');
  std::string value = attribute.substr(eq + 1);
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    value = value.substr(1, value.size() - 2);
    // Removes the backslash of each escaped quote and keeps the quote. Every erase shortens the
    // text, so the loop ends. This is done only for quoted values, since the printer leaves a bare
    // backslash alone.
    for (std::size_t at; (at = value.find("\\\"")) != std::string::npos;) value.erase(at, 1);
  }
  return attribute.substr(0, eq + 1) + value;
}

TEST(DistinguishedNameTest, PrintsTheAttributesOpensslPrints) {
  if (!pki_test::HaveOpenssl()) GTEST_SKIP() << "openssl not installed";
  const auto ours = PrintAttributes(SubjectOf("subject_mixed.csr.der"));
  const auto theirs = OpensslAttributes("subject_mixed.csr.der");
  // The sizes are asserted, not just expected, because the loops index both lists with the same
  // positions.
  ASSERT_EQ(theirs.size(), ours.size());
  for (std::size_t i = 0; i < ours.size(); ++i) {
    ASSERT_EQ(theirs[i].size(), ours[i].size()) << "RDN " << i;
    // openssl prints these values without added quotes, so ours lose theirs before the comparison.
    for (std::size_t k = 0; k < ours[i].size(); ++k) EXPECT_EQ(theirs[i][k], Unquoted(ours[i][k]));
  }
  // In DER order; the multi-valued RDN holds both attributes; the comma quoted.
  EXPECT_EQ("C=US", ours[0][0]);
  EXPECT_EQ("O=\"Smith, Jones & Co\"", ours[2][0]);
  EXPECT_EQ((std::vector<std::string>{"CN=Bob", "OU=Sales"}), ours[3]);
}

TEST(DistinguishedNameTest, PrintsBmpStrings) {
  if (!pki_test::HaveOpenssl()) GTEST_SKIP() << "openssl not installed";
  const auto ours = PrintAttributes(SubjectOf("subject_bmp.csr.der"));
  const auto theirs = OpensslAttributes("subject_bmp.csr.der");
  // Only the second RDN can be compared with openssl: for the first, openssl prints the u-umlaut
  // as two UTF-8 bytes, while the printer gives the single byte FC.
  ASSERT_EQ(2u, ours.size());
  // Below U+0100 one byte per character (ISO 8859-1), which the encoder
  // writes back as BMPString; other text as UTF-8, as openssl prints it.
  EXPECT_EQ("CN=M\xFCller", ours[0][0]);
  EXPECT_EQ(theirs[1][0], ours[1][0]);
  // The one-byte text goes back to the same BMPString element.
  DerBuffer again;
  ASSERT_EQ(0, X509Codec::EncodeName(ours[0][0].c_str(), again));
  // again was made from the first attribute alone, so its only RDN is compared with the first RDN
  // of the fixture, string type included.
  EXPECT_EQ(pki_test::ElementAt(SubjectOf("subject_bmp.csr.der"), {0}), pki_test::ElementAt(Bytes(again), {0}));
}

TEST(DistinguishedNameTest, PrinterQuotesAndConverts) {
  struct Case {
    const char* name;
    const char* oid;
    std::string value;  // complete DER element, as hex
    const char* text;
    int code;
  };
  // Each value starts with its tag and length: 0C is UTF8String, 13 PrintableString and 1E
  // BMPString. The surrogate pair D83D DE00 combines to U+1F600, which is F0 9F 98 80 in UTF-8.
  // The last row announces five bytes but carries one.
  const Case cases[] = {
      {"comma", "2.5.4.3", "0C 0B 53 6D 69 74 68 2C 20 4A 6F 68 6E", "CN=\"Smith, John\"", 0},
      {"double quotes", "2.5.4.3", "0C 05 61 22 62 22 63", "CN=\"a\\\"b\\\"c\"", 0},
      {"leading space", "2.5.4.10", "13 02 20 61", "O=\" a\"", 0},
      {"trailing space", "2.5.4.10", "13 02 61 20", "O=\"a \"", 0},
      {"hash", "2.5.4.10", "0C 02 23 31", "O=\"#1\"", 0},
      {"angle bracket", "2.5.4.10", "0C 01 3C", "O=\"<\"", 0},
      {"plus and equals", "2.5.4.10", "0C 03 61 2B 3D", "O=\"a+=\"", 0},
      {"backslash and semicolon stay bare", "2.5.4.10", "0C 03 5C 3B 61", "O=\\;a", 0},
      {"OID outside the table", "2.5.4.45", "13 01 78", "2.5.4.45=x", 0},
      {"keyword of the table", "2.5.4.17", "13 01 31", "PostalCode=1", 0},
      {"BMPString below U+0100", "2.5.4.3", "1E 04 00 41 00 E9", "CN=A\xE9", 0},
      {"BMPString with a surrogate pair", "2.5.4.3", "1E 04 D8 3D DE 00", "CN=\xF0\x9F\x98\x80", 0},
      {"BMPString of odd length", "2.5.4.3", "1E 03 04 41 00", "", x509_codes::kBadBmpString},
      {"BMPString lone surrogate", "2.5.4.3", "1E 02 D8 3D", "", x509_codes::kBadBmpString},
      {"value cut short", "2.5.4.3", "0C 05 41", "", kDerElementMissing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PackedStringList pair;
    pair.AppendText(c.oid);
    const auto bytes = test_util::HexBytes(c.value);
    pair.AppendBytes(bytes.data(), static_cast<int>(bytes.size()));
    ByteString text;
    EXPECT_EQ(c.code, X509Codec::FormatAttributePairs(pair, text));
    // After a failure the content of text is left open; only the code is checked.
    if (c.code == 0) {
      EXPECT_EQ(c.text, Bytes(text));
    }
  }

  PackedStringList list;
  // An empty list is valid and must clear the old text.
  ByteString text("stale");
  EXPECT_EQ(0, X509Codec::FormatAttributePairs(list, text));
  EXPECT_EQ("", Bytes(text));
  list.AppendText("2.5.4.3");
  // An OID without its value is an incomplete pair, so the whole list is refused.
  EXPECT_EQ(x509_codes::kUnusable, X509Codec::FormatAttributePairs(list, text));
  list.AppendText("\x13\x01x");
  list.AppendText("2.5.4.6");
  list.AppendText("\x13\x02US");
  // The value added after the refusal completes the first pair. Pairs are printed in list order,
  // joined by a comma and a space.
  EXPECT_EQ(0, X509Codec::FormatAttributePairs(list, text));
  EXPECT_EQ("CN=x, C=US", Bytes(text));
}

// The attribute types and string types of the DER that EncodeName writes,
// as openssl asn1parse names them ("OBJECT :commonName", "UTF8STRING").
std::vector<std::string> Asn1Items(const std::string& der) {
  std::vector<std::string> items;
  // Reads the dump line by line. Each attribute gives two items, its type and its string type, as
  // in "commonName", "PRINTABLESTRING".
  std::istringstream lines(pki_test::OpensslOnBytes("openssl asn1parse -inform DER -in {}", der));
  std::string line;
  while (std::getline(lines, line)) {
    const std::size_t prim = line.find("prim: ");
    // SEQUENCE and SET lines say "cons:" and are passed over, so only the OIDs and the strings
    // remain.
    if (prim == std::string::npos) continue;
    std::string item = line.substr(prim + 6);
    const std::size_t colon = item.find(':');
    std::string type = item.substr(0, item.find(' '));
    // For an OID the name after the colon matters, for a string the type word; its text is
    // dropped.
    items.push_back(type == "OBJECT" ? item.substr(colon + 1) : type);
  }
  return items;
}

TEST(DistinguishedNameTest, EncoderChoosesTypesOpensslReads) {
  if (!pki_test::HaveOpenssl()) GTEST_SKIP() << "openssl not installed";
  struct Case {
    std::string text;
    std::vector<std::string> items;
  };
  // The string type follows from keyword and content. Plain text becomes PrintableString, but an
  // underscore is outside that set and leads to UTF8String. DC and E take IA5String unless the
  // text goes beyond ASCII. Bytes that are valid UTF-8 become UTF8String; a lone FC is not, so it
  // is read as one character per byte and written as BMPString.
  const Case cases[] = {
      {"CN=Test", {"commonName", "PRINTABLESTRING"}},
      {"DC=example", {"domainComponent", "IA5STRING"}},
      {"E=bob@example.com", {"emailAddress", "IA5STRING"}},
      {"EMAIL=bob@example.com, EmailAddress=a@b", {"emailAddress", "IA5STRING", "emailAddress", "IA5STRING"}},
      {"ST=Texas, S=Ohio, TITLE=Boss, T=Chief",
       {"stateOrProvinceName", "PRINTABLESTRING", "stateOrProvinceName", "PRINTABLESTRING", "title",
        "PRINTABLESTRING", "title", "PRINTABLESTRING"}},
      {"postalcode=123, PHONE=456", {"postalCode", "PRINTABLESTRING", "telephoneNumber", "PRINTABLESTRING"}},
      {"SN=a, SERIALNUMBER=1, L=b, STREET=c, OU=d, G=e, I=f, UID=g",
       {"surname", "PRINTABLESTRING", "serialNumber", "PRINTABLESTRING", "localityName", "PRINTABLESTRING",
        "streetAddress", "PRINTABLESTRING", "organizationalUnitName", "PRINTABLESTRING", "givenName",
        "PRINTABLESTRING", "initials", "PRINTABLESTRING", "userId", "PRINTABLESTRING"}},
      {"CN=\xC3\x9Cn\xC3\xAF", {"commonName", "UTF8STRING"}},
      {"CN=M\xFCller", {"commonName", "BMPSTRING"}},
      {"E=j\xC3\xB6rg@example.com", {"emailAddress", "UTF8STRING"}},
      {"CN=a_b", {"commonName", "UTF8STRING"}},
      {"2.5.4.45=x", {"x500UniqueIdentifier", "PRINTABLESTRING"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    DerBuffer der;
    ASSERT_EQ(0, X509Codec::EncodeName(c.text.c_str(), der));
    EXPECT_EQ(c.items, Asn1Items(Bytes(der)));
  }
}

TEST(DistinguishedNameTest, EncoderWritesBytesAndRefusesUnknownKeywords) {
  struct Case {
    const char* text;
    const char* der;
    int code;
  };
  // The lengths of "CN=Test" add up from the inside: OID 5 and string 6 bytes make 0B, the
  // SEQUENCE header makes that 0D for the SET, and the SET header 0F for the Name. Keywords ignore
  // case and a dotted OID works as well, though not with an "OID." prefix. An empty value is still
  // written, as 13 00, and an empty text gives an empty Name.
  const Case cases[] = {
      {"CN=Test", "30 0F 31 0D 30 0B 06 03 55 04 03 13 04 54 65 73 74", 0},
      {"cn=Test", "30 0F 31 0D 30 0B 06 03 55 04 03 13 04 54 65 73 74", 0},
      {"2.5.4.3=Test", "30 0F 31 0D 30 0B 06 03 55 04 03 13 04 54 65 73 74", 0},
      {"CN=M\xFCller", "30 17 31 15 30 13 06 03 55 04 03 1E 0C 00 4D 00 FC 00 6C 00 6C 00 65 00 72", 0},
      {"CN=,O=x", "30 17 31 09 30 07 06 03 55 04 03 13 00 31 0A 30 08 06 03 55 04 0A 13 01 78", 0},
      {"", "30 00", 0},
      {"FOO=x", "", kDerEncodingFailed},
      {"CN=a, OID.2.5.4.3=b", "", kDerEncodingFailed},
      {"=x", "", kDerEncodingFailed},
      {"CN=a, 1..2=b", "", kDerEncodingFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The buffer starts with one byte, 3C, to show that EncodeName appends. On an error that byte
    // must be all that is left, even when an earlier attribute was fine.
    DerBuffer der("<");
    EXPECT_EQ(c.code, X509Codec::EncodeName(c.text, der));
    EXPECT_EQ(std::string("3C") + (*c.der != 0 ? " " : "") + c.der, test_util::SpacedHex(der));
  }
}

TEST(DistinguishedNameTest, PrintedTextEncodesToTheSameName) {
  // Covers a comma that needs quotes, escaped quotes inside a value and repeated keywords, whose
  // order must survive.
  const std::string original = "C=US, O=Org, CN=Name, O=\"Smith, Jones\", CN=\"say \\\"hi\\\"\", DC=example";
  DerBuffer der;
  ASSERT_EQ(0, X509Codec::EncodeName(original.c_str(), der));
  std::string printed;
  // Taking rdn[0] is enough, since EncodeName writes every attribute into an RDN of its own.
  for (const auto& rdn : PrintAttributes(Bytes(der))) printed += (printed.empty() ? "" : ", ") + rdn[0];
  EXPECT_EQ(original, printed);
  DerBuffer again;
  ASSERT_EQ(0, X509Codec::EncodeName(printed.c_str(), again));
  // Equal text alone would not show a changed string type, so the bytes are compared too.
  EXPECT_EQ(Bytes(der), Bytes(again));
}

TEST(DistinguishedNameTest, ParsesDisplayText) {
  struct Case {
    const char* text;
    std::vector<std::string> pairs;
  };
  // Keywords lose their spaces and become upper case, while spaces in a value stay, as in " Test".
  // Quotes are removed where the content needs them ("a,b") and kept as part of the value where it
  // does not ("abc"). An empty value counts in the middle of the text, but a trailing "O=" or "O"
  // is dropped. The unknown keyword foo passes as FOO here; it is EncodeName that refuses it.
  const Case cases[] = {
      {"CN = Test", {"2.5.4.3", " Test"}},
      {"C N=x ,o=y", {"2.5.4.3", "x ", "2.5.4.10", "y"}},
      {"CN=\"abc\"", {"2.5.4.3", "\"abc\""}},
      {"CN=\"a,b\", O=c", {"2.5.4.3", "a,b", "2.5.4.10", "c"}},
      {"CN=\"a \\\"q\\\"\"", {"2.5.4.3", "a \"q\""}},
      {"CN=a+b=c", {"2.5.4.3", "a+b=c"}},
      {"CN=,O=x", {"2.5.4.3", "", "2.5.4.10", "x"}},
      {"CN=x, O=", {"2.5.4.3", "x"}},
      {"CN=x, O", {"2.5.4.3", "x"}},
      {"foo=1, 2.5.4.45=2", {"FOO", "1", "2.5.4.45", "2"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    PackedStringList pairs;
    // The leftover entry must be gone afterwards: the parser replaces the list and does not add to
    // it.
    pairs.AppendText("stale");
    ASSERT_EQ(0, X509Codec::ParseNameText(c.text, pairs));
    std::vector<std::string> got;
    for (int i = 0; i < pairs.Count(); ++i) got.emplace_back(pairs.GetItem(i), pairs.GetItemLength(i));
    EXPECT_EQ(c.pairs, got);
  }
  PackedStringList pairs;
  // A null text is treated like an empty one and gives no pairs.
  EXPECT_EQ(0, X509Codec::ParseNameText(nullptr, pairs));
  EXPECT_EQ(0, pairs.Count());
}

TEST(DistinguishedNameTest, KeywordTableBothWays) {
  ByteString out;
  EXPECT_EQ(0, X509Codec::OidForKeyword("  phone ", out));
  EXPECT_EQ("2.5.4.20", Bytes(out));
  // An unknown keyword is no error: it comes back in upper case with code 0, so a caller that
  // needs an OID has to look at the result itself.
  EXPECT_EQ(0, X509Codec::OidForKeyword("Weird", out));
  EXPECT_EQ("WEIRD", Bytes(out));
  EXPECT_EQ(0, X509Codec::KeywordForOid(ByteString("0.9.2342.19200300.100.1.25"), out));
  EXPECT_EQ("DC", Bytes(out));
  // S and ST both lead to this OID, but only S is used for printing.
  EXPECT_EQ(0, X509Codec::KeywordForOid(ByteString("2.5.4.8"), out));
  EXPECT_EQ("S", Bytes(out));
  EXPECT_EQ(0, X509Codec::KeywordForOid(ByteString("1.2.3"), out));
  EXPECT_EQ("1.2.3", Bytes(out));
  // With true, enclosing quotes are no reason for quoting by themselves; the comma inside is. This
  // matches ParseNameText, which unquotes "a,b" but keeps "abc" as it is. A single quote character
  // does not count as an enclosed text.
  EXPECT_TRUE(X509Codec::NeedsQuoting(ByteString("\"a,b\""), true));
  EXPECT_FALSE(X509Codec::NeedsQuoting(ByteString("\"ab\""), true));
  EXPECT_FALSE(X509Codec::NeedsQuoting(ByteString("\""), true));
}

}  // namespace
}  // namespace velquor
