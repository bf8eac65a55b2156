// The contact of the CardDAV engine as vCard text, without a server: the
// writer's exact output, escaping and folding, the reader's cases, the
// round trip through both, python3-vobject reading what the writer made;
// and the small pieces the requests are made of (address-book entries, the
// XML element writer, the query filter, URL building).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tool_oracle.h"
#include "web/dav/carddav_client_engine.h"

namespace velquor {
namespace {

const std::string kProdId = std::string("PRODID:") + kCardDavProductId + "\r\n";

struct Contacts : CardDavEventInterface {
  void ContactDetails(const char* url, const char* status, const char* etag, const char* data) override {
    lines.push_back(std::string(url) + "|" + status + "|" + etag + "|" + std::to_string(std::string(data).size()));
  }
  std::vector<std::string> lines;
};

std::string Export(CardDavClientEngine& e) {
  const char* text = "";
  EXPECT_EQ(e.ExportVCF(text), 0) << e.lastErrorText.CStr();
  return text;
}

std::string Item(const PackedStringList& list, int i) { return list.GetItem(i); }

TEST(VCardWriter, FormattedNameOnlyIsExact) {
  CardDavClientEngine e;
  e.SetFormattedName("Alice Example");
  EXPECT_EQ(Export(e), "BEGIN:VCARD\r\n" + kProdId + "VERSION:4.0\r\nFN:Alice Example\r\nEND:VCARD\r\n");
  EXPECT_EQ(std::string(e.ContentType.CStr()), "text/vcard");
  // An empty VCardVersion writes no VERSION line.
  e.SetVCardVersion("");
  EXPECT_EQ(Export(e), "BEGIN:VCARD\r\n" + kProdId + "FN:Alice Example\r\nEND:VCARD\r\n");
}

TEST(VCardWriter, ValuesAreEscapedByKindAndFolded) {
  struct Case {
    const char* what;
    int (CardDavClientEngine::*set)(const char*);
    const char* value;
    const char* line;
  };
  const Case cases[] = {
      {"TEXT specials", &CardDavClientEngine::SetFormattedName, "Doe, John; Jr\\", "FN:Doe\\, John\\; Jr\\\\"},
      // A line break cannot start a property of its own.
      {"line break", &CardDavClientEngine::SetNote, "one\r\nBEGIN:VCARD\nEND:VCARD", "NOTE:one\\nBEGIN:VCARD\\nEND:VCARD"},
      // Structured values are given in their escaped form: only line breaks change.
      {"structured", &CardDavClientEngine::SetNames, "Doe;John;Q\\,R;;\nX", "N:Doe;John;Q\\,R;;\\nX"},
      {"list", &CardDavClientEngine::SetNickName, "Al,Bert", "NICKNAME:Al,Bert"},
  };
  for (const Case& c : cases) {
    CardDavClientEngine e;
    (e.*c.set)(c.value);
    const std::string text = Export(e);
    EXPECT_NE(text.find(std::string("\r\n") + c.line + "\r\n"), std::string::npos) << c.what << "\n" << text;
    // Read back: the value as it was set (line breaks as LF).
    CardDavClientEngine r;
    ASSERT_EQ(r.ImportVcf(text.c_str()), 0) << c.what << r.lastErrorText.CStr();
    std::string expected = c.value;
    for (size_t at; (at = expected.find("\r\n")) != std::string::npos;) expected.erase(at, 1);
    const std::string read = c.set == &CardDavClientEngine::SetFormattedName ? r.FormattedName.CStr()
                             : c.set == &CardDavClientEngine::SetNote        ? r.Note.CStr()
                             : c.set == &CardDavClientEngine::SetNames       ? r.Names.CStr()
                                                                             : r.NickName.CStr();
    if (c.set == &CardDavClientEngine::SetNames) expected = "Doe;John;Q\\,R;;\\nX";
    EXPECT_EQ(read, expected) << c.what;
  }

  // 75 octets per physical line at most, never inside a UTF-8 sequence;
  // read back the same bytes.
  std::string note;
  for (int i = 0; i < 60; ++i) note += i % 3 == 0 ? "\xc3\xa9" : "ab";
  note += " \xe2\x82\xac end";
  CardDavClientEngine e;
  e.SetNote(note.c_str());
  e.SetPhoneNumberCount(1);
  e.SetPhoneNumberValue(0, "+1 555 0100");
  e.SetPhoneNumberAttribute(0, "TYPE=cell\r\nX-INJECTED=1");
  const std::string text = Export(e);
  size_t start = 0;
  int physical = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2, ++physical) {
    const std::string line = text.substr(start, end - start);
    EXPECT_LE(line.size(), 75u) << line;
    ASSERT_FALSE(line.empty());
    EXPECT_NE(static_cast<unsigned char>(line[line.front() == ' ' ? 1 : 0]) & 0xC0, 0x80) << "split sequence: " << line;
  }
  EXPECT_GT(physical, 6);
  EXPECT_NE(text.find("TEL;TYPE=cell^nX-INJECTED=1:+1 555 0100\r\n"), std::string::npos) << text;
  CardDavClientEngine r;
  ASSERT_EQ(r.ImportVcf(text.c_str()), 0) << r.lastErrorText.CStr();
  EXPECT_EQ(std::string(r.Note.CStr()), note);
}

TEST(VCardWriter, ListsMultiLineTextsAndOrder) {
  CardDavClientEngine e;
  e.SetUID("urn:uuid:1");
  e.SetFormattedName("Bob");
  e.SetAddressCount(2);
  e.SetAddressValue(0, "");
  e.SetAddressValue(1, ";;1 Main St;Town;;12345;");
  e.SetAddressAttribute(1, "TYPE=home");
  e.SetEMailCount(1);
  e.SetEMailValue(0, "bob@example.org");
  const char* result = "";
  ASSERT_EQ(e.Configure("AddressLabels=;TYPE=work:Office 4", result), 0);
  e.AddressLabels.AppendText("\r\nHome label");
  ASSERT_EQ(e.AddCustomProperty("X-ABLabel", "work", ""), 0);
  EXPECT_EQ(Export(e), "BEGIN:VCARD\r\n" + kProdId +
                           "VERSION:4.0\r\nUID:urn:uuid:1\r\nFN:Bob\r\nADR;TYPE=home:;;1 Main St;Town;;12345;\r\n"
                           "EMAIL:bob@example.org\r\nLABEL;TYPE=work:Office 4\r\nLABEL:Home label\r\n"
                           "X-ABLabel:work\r\nEND:VCARD\r\n");
  // Out of range: 432, nothing stored.
  EXPECT_EQ(e.SetEMailValue(1, "x"), 432);
  EXPECT_EQ(e.EMailCount(), 1);

  // The contact settings are fields like the others: a write drops the
  // text kept from a read; parameter-carrying ones keep their parameters.
  CardDavClientEngine c;
  ASSERT_EQ(c.ImportVcf("BEGIN:VCARD\r\nFN:Kept\r\nEND:VCARD\r\n"), 0);
  EXPECT_FALSE(c.RawVCard.IsEmpty());
  ASSERT_EQ(c.Configure("Logo=;MEDIATYPE=image/png:http://example.org/l.png", result), 0);
  EXPECT_TRUE(c.RawVCard.IsEmpty());
  ASSERT_EQ(c.Configure("Categories=a,b", result), 0);
  ASSERT_EQ(c.Configure("ServerProductId=ignored", result), 0);
  ASSERT_EQ(c.Configure("Logo", result), 0);
  EXPECT_STREQ(result, ";MEDIATYPE=image/png:http://example.org/l.png");
  const std::string text = Export(c);
  EXPECT_NE(text.find("\r\nFN:Kept\r\nCATEGORIES:a,b\r\nLOGO;MEDIATYPE=image/png:http://example.org/l.png\r\n"),
            std::string::npos)
      << text;
  ASSERT_EQ(c.Configure("ServerProductId", result), 0);
  EXPECT_STREQ(result, "");
}

TEST(VCardReader, Cases) {
  const std::string text =
      "BEGIN:VCARD\r\n"
      "VERSION:3.0\r\n"
      "PRODID:-//Peer//EN\r\n"
      "FN:Jo\r\n hn\r\n\tny Folded\r\n"
      "NOTE:a\r\n   b\r\n"
      "\r\n"  // a blank line: skipped, the rest still read
      "TEL;TYPE=cell:+1 555 0100\r\n"
      "TEL;HOME;VOICE:+1 555 0101\r\n"
      "TEL;TYPE=work;TYPE=voice:+1 555 0102\r\n"
      "EMAIL;TYPE=\"a;b\":j@example.org\r\n"
      "X-ABLabel:work\r\n"
      "SOURCE:http://example.org/j.vcf\r\n"
      "item1.TEL:+1 555 0103\r\n"
      "1BAD:not an XML name\r\n"
      "ORG:\xc3\x9c" "ber <Co> & Sons;R&D\r\n"
      "IMPP:\t;x\r\n"  // a value, not parameters, once the line's blank is trimmed
      "END:VCARD\r\n";
  Contacts contacts;
  CardDavClientEngine e;
  e.SetEventInterface(&contacts);
  e.SetAnniversaryValue("2000-01-01");
  e.SetEMailCount(1);
  ASSERT_EQ(e.ImportVcf(text.c_str()), 0) << e.lastErrorText.CStr();
  EXPECT_EQ(std::string(e.FormattedName.CStr()), "Johnny Folded");
  EXPECT_EQ(std::string(e.Note.CStr()), "a  b");
  ASSERT_EQ(e.PhoneNumberCount(), 3);
  EXPECT_EQ(Item(e.PhoneNumberValue, 0), "+1 555 0100");
  EXPECT_EQ(Item(e.PhoneNumberAttribute, 0), "TYPE=cell");
  EXPECT_EQ(Item(e.PhoneNumberAttribute, 1), "TYPE=HOME,VOICE");
  EXPECT_EQ(Item(e.PhoneNumberAttribute, 2), "TYPE=work,voice");
  ASSERT_EQ(e.EMailCount(), 1);
  EXPECT_EQ(Item(e.EMailAttribute, 0), "TYPE=\"a;b\"");
  // What the record holds no field for is kept as custom properties: the
  // X- property, SOURCE, the grouped TEL.
  ASSERT_EQ(e.CustomPropertyCount(), 3);
  EXPECT_EQ(Item(e.CustomPropertyName, 0), "X-ABLabel");
  EXPECT_EQ(Item(e.CustomPropertyValue, 0), "work");
  EXPECT_EQ(Item(e.CustomPropertyName, 1), "SOURCE");
  EXPECT_EQ(Item(e.CustomPropertyName, 2), "item1.TEL");
  EXPECT_EQ(std::string(e.Organization.CStr()), "\xc3\x9c" "ber <Co> & Sons;R&D");
  EXPECT_EQ(std::string(e.ServerVersion.CStr()), "3.0");
  EXPECT_EQ(std::string(e.ServerProductId.CStr()), "-//Peer//EN");
  // The text is read into an empty contact: nothing of the one before stays
  // (no ANNIVERSARY, one EMAIL above); the record's PRODID is the text's.
  EXPECT_EQ(std::string(e.AnniversaryValue.CStr()), "");
  EXPECT_EQ(std::string(e.ProductId.CStr()), "-//Peer//EN");
  EXPECT_EQ(contacts.lines, (std::vector<std::string>{"|||" + std::to_string(text.size())}));
  // Verbatim until a field changes; then written from the record, SOURCE
  // and the group with it.
  EXPECT_EQ(Export(e), text);
  e.SetTitle("Boss");
  const std::string written = Export(e);
  EXPECT_NE(written.find("\r\nSOURCE:http://example.org/j.vcf\r\nitem1.TEL:+1 555 0103\r\n"), std::string::npos)
      << written;
  EXPECT_NE(written.find("TEL;TYPE=HOME,VOICE:+1 555 0101\r\n"), std::string::npos) << written;
  EXPECT_NE(written.find("\r\nIMPP:\t;x\r\n"), std::string::npos) << written;

  // Reader errors: a BEGIN without END, text without any vCard.
  for (const char* bad : {"BEGIN:VCARD\r\nFN:x\r\n", "FN:x\r\n", ""}) {
    CardDavClientEngine b;
    Contacts none;
    b.SetEventInterface(&none);
    EXPECT_NE(b.ImportVcf(bad), 0) << bad;
    EXPECT_TRUE(none.lines.empty()) << bad;
    EXPECT_STRNE(b.lastErrorText.CStr(), "") << bad;
  }
  // A lower-case begin forms no VCARD element.
  CardDavClientEngine lower;
  EXPECT_NE(lower.ImportVcf("begin:VCARD\r\nFN:x\r\nend:VCARD\r\n"), 0);
}

TEST(VCardReader, ExportKeepsTheTextAndNeedsItsBegin) {
  CardDavClientEngine e;
  e.RawVCard.Assign("FN:no begin\r\n");
  const char* text = "";
  EXPECT_EQ(e.ExportVCF(text), kDavExportNoBegin);
  EXPECT_STREQ(e.lastErrorText.CStr(), "Unable to export this contact. Missing BEGIN:VCARD.");
  // VCardVersion survives the contact reset that every read starts with.
  e.SetVCardVersion("3.0");
  e.ResetContact();
  EXPECT_STREQ(e.VCardVersion.CStr(), "3.0");
  e.ResetComponent();
  EXPECT_STREQ(e.VCardVersion.CStr(), "4.0");
  EXPECT_STREQ(e.ProductId.CStr(), kCardDavProductId);
}

TEST(VCardWriter, Python3VobjectReadsIt) {
  if (!testing_oracle::HaveTool("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  CardDavClientEngine e;
  e.SetUID("urn:uuid:4fbe8971-0bc3-424c-9c26-36c3e1eff6b1");
  e.SetFormattedName("M\xc3\xbcller, Anna; \"Ann\"");
  e.SetNames("M\xc3\xbcller;Anna;;;");
  std::string note = "Line one\nLine two, with; specials \\ and a long tail:";
  for (int i = 0; i < 8; ++i) note += " \xe2\x82\xac\xc3\xa9t\xc3\xa9";
  e.SetNote(note.c_str());
  e.SetPhoneNumberCount(2);
  e.SetPhoneNumberValue(0, "+49 30 1234");
  e.SetPhoneNumberAttribute(0, "TYPE=work");
  e.SetPhoneNumberValue(1, "+49 170 9");
  e.SetPhoneNumberAttribute(1, "TYPE=cell");
  e.SetEMailCount(1);
  e.SetEMailValue(0, "anna@example.org");
  e.AddCustomProperty("X-ABLabel", "Assistant", "");
  const std::string script =
      "import sys, vobject\n"
      "c = vobject.readOne(open(sys.argv[1], encoding='utf-8').read())\n"
      "print(repr(c.fn.value))\n"
      "print(repr(c.note.value))\n"
      "print(repr(str(c.n.value.family)), repr(c.n.value.given))\n"
      "for t in c.contents['tel']: print(t.value, t.params.get('TYPE'))\n"
      "print(c.email.value, c.contents['x-ablabel'][0].value, c.uid.value, c.version.value)\n";
  std::string out;
  ASSERT_TRUE(testing_oracle::RunSystemPython(script, Export(e), &out)) << out;
  auto repr = [](const std::string& s) {
    std::string r = "'";
    for (char c : s) r += c == '\n' ? std::string("\\n") : c == '\\' ? std::string("\\\\") : std::string(1, c);
    return r + "'";
  };
  EXPECT_EQ(out, repr("M\xc3\xbcller, Anna; \"Ann\"") + "\n" + repr(note) + "\n'M\xc3\xbcller' 'Anna'\n" +
                     "+49 30 1234 ['work']\n+49 170 9 ['cell']\n"
                     "anna@example.org Assistant urn:uuid:4fbe8971-0bc3-424c-9c26-36c3e1eff6b1 4.0\n");
}

TEST(CardDavPieces, AddressbookEntriesAndElementWriter) {
  CardDavClientEngine e;
  // Reading entry 3 creates the list up to it.
  EXPECT_STREQ(e.GetAddressbookValue(3, "displayname"), "");
  EXPECT_EQ(e.AddressbookCount(), 4);
  ASSERT_EQ(e.SetAddressbookValue(1, "getctag", "c1"), 0);
  EXPECT_STREQ(e.GetAddressbookValue(1, "GETCTAG"), "c1");
  ASSERT_EQ(e.SetAddressbookValue(1, "GetCTag", "c2"), 0);
  EXPECT_EQ(e.Addressbook(1)->Count(), 1);
  EXPECT_STREQ(e.Addressbook(1)->CurrentValue(), "c2");
  // Negative and far indexes create nothing.
  EXPECT_STREQ(e.GetAddressbookValue(-1, "href"), "");
  EXPECT_STREQ(e.GetAddressbookValue(kMaxAddressbooks, "href"), "");
  EXPECT_EQ(e.SetAddressbookValue(kMaxAddressbooks, "href", "x"), kCardDavBadArgument);
  EXPECT_EQ(e.AddressbookCount(), 4);
  // A clone is a separate list with the same pairs and index.
  e.Addressbook(1)->Index = 0;
  VCardPropertyList* copy = e.Addressbook(1)->Clone();
  ASSERT_NE(copy, nullptr);
  e.SetAddressbookValue(1, "getctag", "c3");
  EXPECT_STREQ(copy->GetValue("getctag"), "c2");
  DeleteOwned(copy);

  struct Case {
    const char* value;
    const char* attributes;
    const char* out;
  };
  const Case cases[] = {
      {"", "", "<C:text-match/>\r\n"},
      {"a<b>&\"c\"", "", "<C:text-match>a&lt;b&gt;&amp;&quot;c&quot;</C:text-match>\r\n"},
      {"\xc3\xa9", " collation=\"i;unicode-casemap\"", "<C:text-match collation=\"i;unicode-casemap\">\xc3\xa9</C:text-match>\r\n"},
      {"", "name=\"EMAIL\"", "<C:text-match name=\"EMAIL\"/>\r\n"},
  };
  for (const Case& c : cases) {
    ByteString out;
    ASSERT_EQ(CardDavClientEngine::AppendXmlElement(out, "C:", "text-match", c.value, c.attributes), 0);
    EXPECT_EQ(std::string(out.CStr()), c.out);
  }
}

TEST(CardDavPieces, QueryFilterGrammar) {
  struct Case {
    const char* text;
    std::vector<std::string> pairs;
  };
  const Case cases[] = {
      {"", {}},
      {"EMAIL", {"EMAIL="}},
      {"NICKNAME=Al,FN=Bob", {"NICKNAME=Al", "FN=Bob"}},
      {"FN=John,EMAIL", {"FN=John", "EMAIL="}},
      {"ORG=a=b", {"ORG=a=b"}},
      {"FN=x,", {"FN=x"}},
      {"FN=x, N=y", {"FN=x", " N=y"}},
      {"FN=x,\x01\xc3N=y", {"FN=x", "N=y"}},
  };
  for (const Case& c : cases) {
    CardDavQueryFilter f;
    f.Property.Assign(c.text);
    ASSERT_EQ(f.Parse(), 0);
    std::vector<std::string> pairs;
    for (int i = 0; i < f.Names.Count(); ++i) pairs.push_back(std::string(f.Names.GetItem(i)) + "=" + f.Values.GetItem(i));
    EXPECT_EQ(pairs, c.pairs) << c.text;
  }
}

TEST(CardDavPieces, UrlsFromHrefs) {
  struct Case {
    const char* base;
    const char* href;
    int rc;
    const char* out;
  };
  const Case cases[] = {
      // The href is kept as the server encoded it.
      {"http://h:1/x/y", "/a%20b+c%2B.vcf", 0, "http://h:1/a%20b+c%2B.vcf"},
      {"http://h:1/x/y", "https://other/z", 0, "https://other/z"},
      {"http://h:1/book/", "c.vcf", 0, "http://h:1/book/c.vcf"},
      {"http://h:1/book/index?q=1", "c.vcf", 0, "http://h:1/book/c.vcf"},
      {"http://h:1/x", "", 0, ""},
      {"http://h:1", "/a", kCardDavBadArgument, "Invalid URL: http://h:1"},
  };
  for (const Case& c : cases) {
    CardDavClientEngine e;
    ByteString out;
    EXPECT_EQ(e.ResolveHref(c.base, c.href, out), c.rc) << c.base << " " << c.href;
    EXPECT_EQ(std::string(c.rc == 0 ? out.CStr() : e.lastErrorText.CStr()), c.out);
  }
  // BuildUrl of an empty href: the root of the base.
  CardDavClientEngine e;
  ByteString out;
  ASSERT_EQ(e.BuildUrl("http://h:1/x/y", "", out), 0);
  EXPECT_STREQ(out.CStr(), "http://h:1/");
}

}  // namespace
}  // namespace velquor
