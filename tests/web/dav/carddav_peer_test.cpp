// The CardDAV engine against real servers on 127.0.0.1: radicale and
// xandikos, each started here on a scratch collection root; and scripted
// peers (python3) for the answers no server gives on purpose: an empty
// REPORT body, a REPORT answer that is no multistatus, a multistatus with a
// status-only response.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "net/client/scripted_peer.h"
#include "tool_oracle.h"
#include "web/dav/carddav_client_engine.h"
#include "web/dav/dav_collection_servers.h"
#include "web/dav/dav_scripted_answer.h"

namespace velquor {
namespace {

using peer_test::ScriptedPeer;

struct Recorder : CardDavEventInterface {
  void ContactDetails(const char* url, const char* status, const char* etag, const char* data) override {
    contacts.push_back({url, status, etag, data});
  }
  void Error(int32_t code, const char* text) override { errors.push_back(std::to_string(code) + " " + text); }
  void Transfer(int32_t direction, int64_t, int32_t, const char* text, int32_t) override {
    if (direction == 0 && *text != '\0') sent.push_back(text);
  }
  struct Contact {
    std::string url, status, etag, data;
  };
  std::vector<Contact> contacts;
  std::vector<std::string> errors;
  std::vector<std::string> sent;
};

using Server = peer_test::CollectionServer;

// A name set by PROPPATCH, UTF-8 and markup: it reads back as written.
constexpr const char* kRenamed = "Gr\xc3\xbc\xc3\x9f" "e & <Co>";

class CardDavServers : public ::testing::TestWithParam<Server> {
 protected:
  void SetUp() override {
    if (!server_.Start(GetParam())) GTEST_SKIP() << server_.Failure();
    engine.SetEventInterface(&recorder);
    engine.SetTimeout(10, true);
    engine.KeepSentRequest = 1;
    // radicale takes any password (auth type none) and names the principal
    // after the user; xandikos asks for none.
    engine.SetUser("alice");
    engine.SetPassword("secret");
  }
  bool Radicale() const { return server_.Radicale(); }
  std::string Url(const std::string& path) const { return server_.Url(path); }
  std::string Error() const { return engine.lastErrorText.CStr(); }
  std::string SentHeaders() const { return engine.SentHeaders.CStr(); }
  std::string SentBody() const { return engine.SentBody.CStr(); }
  // The index of the address book whose href is url; -1 when none.
  int FindBook(const std::string& url) {
    for (int i = 0; i < engine.AddressbookCount(); ++i) {
      if (url == engine.GetAddressbookValue(i, "href")) return i;
    }
    return -1;
  }
  void FillAlice() {
    engine.ResetContact();
    engine.SetUID("urn:uuid:alice-1");
    engine.SetFormattedName("Alice Liddell, Jr.");
    engine.SetNames("Liddell;Alice;;;Jr.");
    engine.SetNote("Down the rabbit hole;\nthen \xc3\xa9trange things \xe2\x80\x94 and a long line that needs folding");
    engine.SetPhoneNumberCount(1);
    engine.SetPhoneNumberValue(0, "+44 20 7946 0000");
    engine.SetPhoneNumberAttribute(0, "TYPE=cell");
    engine.SetEMailCount(1);
    engine.SetEMailValue(0, "alice@example.org");
  }

  // The server's address book (radicale has none: one is made).
  std::string Book() {
    const std::string book = Radicale() ? Url("/alice/book/") : Url("/user/contacts/addressbook/");
    if (Radicale()) {
      EXPECT_EQ(engine.CreateAddressbook(book.c_str(), "Book", ""), 0) << Error();
    }
    return book;
  }
  // A second client of the same user.
  void Prepare(CardDavClientEngine& other) {
    other.SetTimeout(10, true);
    other.KeepSentRequest = 1;
    other.SetUser("alice");
    other.SetPassword("secret");
  }

  peer_test::CollectionServerProcess server_;
  CardDavClientEngine engine;
  Recorder recorder;
};

// Updates and deletes carry the ETag of the contact read: a change made on
// the server in between makes them fail with the server's 412, and a create
// does not replace a contact made meanwhile.
TEST_P(CardDavServers, UpdatesCarryTheETagRead) {
  const std::string contact = Book() + "c.vcf";
  engine.ResetContact();
  engine.SetUID("urn:uuid:c-1");
  engine.SetFormattedName("Carol");
  ASSERT_EQ(engine.PutContact(contact.c_str()), 0) << Error();
  EXPECT_NE(SentHeaders().find("\r\nIf-None-Match: *\r\n"), std::string::npos) << SentHeaders();
  engine.ResetContact();
  engine.SetUID("urn:uuid:c-2");
  engine.SetFormattedName("Not Carol");
  EXPECT_EQ(engine.PutContact(contact.c_str()), 151) << SentHeaders();
  EXPECT_EQ(engine.StatusCode, 412);

  ASSERT_EQ(engine.GetContact(contact.c_str()), 0) << Error();
  const std::string read = engine.ETag.CStr();
  ASSERT_FALSE(read.empty());
  CardDavClientEngine other;
  Prepare(other);
  ASSERT_EQ(other.GetContact(contact.c_str()), 0) << other.lastErrorText.CStr();
  ASSERT_EQ(other.SetNote("theirs"), 0);
  ASSERT_EQ(other.PutContact(contact.c_str()), 0) << other.lastErrorText.CStr();
  EXPECT_NE(std::string(other.SentHeaders.CStr()).find("\r\nIf-Match: " + read + "\r\n"), std::string::npos)
      << other.SentHeaders.CStr();

  ASSERT_EQ(engine.SetNote("mine"), 0);
  EXPECT_EQ(engine.PutContact(contact.c_str()), 151);
  EXPECT_EQ(engine.StatusCode, 412);
  EXPECT_NE(SentHeaders().find("\r\nIf-Match: " + read + "\r\n"), std::string::npos) << SentHeaders();
  EXPECT_EQ(engine.DeleteContact(contact.c_str()), 151);
  EXPECT_EQ(engine.StatusCode, 412);
  ASSERT_EQ(other.GetContact(contact.c_str()), 0);
  EXPECT_STREQ(other.Note.CStr(), "theirs");

  // Read again, the change goes through; the ETag of the write is the next
  // condition.
  ASSERT_EQ(engine.GetContact(contact.c_str()), 0) << Error();
  ASSERT_EQ(engine.SetNote("mine"), 0);
  ASSERT_EQ(engine.PutContact(contact.c_str()), 0) << Error();
  ASSERT_EQ(engine.SetTitle("again"), 0);
  ASSERT_EQ(engine.PutContact(contact.c_str()), 0) << Error();
  ASSERT_EQ(engine.DeleteContact(contact.c_str()), 0) << Error();
  EXPECT_NE(engine.GetContact(contact.c_str()), 0);
}

// What the contact read holds beside its members is written back after a
// change of another field: grouped properties and X- properties of the
// common address-book layout, and the parameters of the properties the
// contact holds (FN;LANGUAGE kept when its value changes, URL;TYPE as the
// host sets it); blanks around a value stay. python3-vobject reads what the
// server then holds.
TEST_P(CardDavServers, WhatTheContactReadHoldsSurvivesAnUpdate) {
  if (!testing_oracle::HaveTool("/usr/bin/python3")) GTEST_SKIP() << "python3 is not installed";
  const std::string contact = Book() + "g.vcf";
  const std::string card =
      "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:urn:uuid:g-1\r\nFN;LANGUAGE=de:Grace\r\nN:Hopper;Grace;;;\r\n"
      "URL;TYPE=work:http://example.org/grace\r\nORG;SORT-AS=\"Navy\":US Navy\r\n"
      "item1.EMAIL;TYPE=INTERNET:grace@example.org\r\nitem1.X-ABLabel:_$!<Work>!$_\r\nX-ABUID:g-abc\r\n"
      "NOTE: lead and trail \r\nEND:VCARD\r\n";
  ASSERT_EQ(engine.ImportVcf(card.c_str()), 0) << Error();
  ASSERT_EQ(engine.PutContact(contact.c_str()), 0) << Error();
  ASSERT_EQ(engine.GetContact(contact.c_str()), 0) << Error();
  EXPECT_STREQ(engine.Note.CStr(), " lead and trail ");
  EXPECT_STREQ(engine.FormattedName.CStr(), "Grace");
  ASSERT_EQ(engine.SetTitle("Rear Admiral"), 0);
  ASSERT_EQ(engine.SetFormattedName("Grace B. Hopper"), 0);
  const char* result = "";
  ASSERT_EQ(engine.Configure("PropertyAttribute[URL]", result), 0) << Error();
  EXPECT_STREQ(result, "TYPE=work");
  ASSERT_EQ(engine.Configure("PropertyAttribute[URL]=TYPE=home", result), 0) << Error();
  ASSERT_EQ(engine.PutContact(contact.c_str()), 0) << Error();
  ASSERT_EQ(engine.GetContact(contact.c_str()), 0) << Error();
  std::string lines;
  ASSERT_TRUE(testing_oracle::RunSystemPython("import sys, vobject\n"
                                              "c = vobject.readOne(open(sys.argv[1], encoding='utf-8').read())\n"
                                              "for p in c.getChildren():\n"
                                              "    print(p.group, p.name, repr(p.value), sorted(p.params.items()))\n",
                                              engine.TransferredData.CStr(), &lines))
      << lines;
  for (const char* line : {"item1 EMAIL 'grace@example.org' [('TYPE', ['INTERNET'])]", "item1 X-ABLABEL '_$!<Work>!$_' []",
                           "None X-ABUID 'g-abc' []", "None NOTE ' lead and trail ' []",
                           "None TITLE 'Rear Admiral' []", "None FN 'Grace B. Hopper' [('LANGUAGE', ['de'])]",
                           "None URL 'http://example.org/grace' [('TYPE', ['home'])]",
                           "None ORG ['US Navy'] [('SORT-AS', ['Navy'])]"}) {
    EXPECT_NE(lines.find(line), std::string::npos) << line << "\n" << lines;
  }
}

// A vCard 3.0 is written back as 3.0 after a change, since it keeps the
// syntax of 3.0 (PHOTO;ENCODING=b, which 4.0 would take for a URI), until
// the host sets VCardVersion; lines without a value (X-EMPTY:) stay.
// python3-vobject reads what the server then holds.
TEST_P(CardDavServers, AVersionThreeCardStaysVersionThree) {
  if (!testing_oracle::HaveTool("/usr/bin/python3")) GTEST_SKIP() << "python3 is not installed";
  const std::string contact = Book() + "v3.vcf";
  const std::string card =
      "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:urn:uuid:v3-1\r\nFN:Vera\r\nN:Three;Vera;;;\r\n"
      "EMAIL;type=INTERNET,pref:vera@example.org\r\nPHOTO;ENCODING=b;TYPE=PNG:iVBORw0KGgo=\r\n"
      "X-EMPTY:\r\nitem1.X-EMPTY-P;X-Q=1:\r\nEND:VCARD\r\n";
  ASSERT_EQ(engine.ImportVcf(card.c_str()), 0) << Error();
  ASSERT_EQ(engine.PutContact(contact.c_str()), 0) << Error();
  ASSERT_EQ(engine.GetContact(contact.c_str()), 0) << Error();
  EXPECT_STREQ(engine.ServerVersion.CStr(), "3.0");
  // Changes one after the other, with no read in between; a second client
  // reads what the server holds.
  CardDavClientEngine reader;
  Prepare(reader);
  const struct {
    const char* version;  // set by the host; null: none
    const char* note;
    const char* written;
  } cases[] = {{nullptr, "changed", "3.0"}, {nullptr, "again", "3.0"}, {"4.0", "set", "4.0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.note);
    ASSERT_EQ(engine.SetNote(c.note), 0);
    if (c.version != nullptr) {
      ASSERT_EQ(engine.SetVCardVersion(c.version), 0);
    }
    ASSERT_EQ(engine.PutContact(contact.c_str()), 0) << Error();
    EXPECT_NE(SentBody().find(std::string("\r\nVERSION:") + c.written + "\r\n"), std::string::npos) << SentBody();
    ASSERT_EQ(reader.GetContact(contact.c_str()), 0) << reader.lastErrorText.CStr();
    std::string lines;
    ASSERT_TRUE(testing_oracle::RunSystemPython(
        "import sys, vobject\n"
        "c = vobject.readOne(open(sys.argv[1], encoding='utf-8').read())\n"
        "for name in ('version', 'note', 'photo', 'x-empty', 'x-empty-p'):\n"
        "    p = c.contents[name][0]\n"
        "    print(p.group, p.name, repr(p.value), sorted(p.params.items()))\n",
        reader.TransferredData.CStr(), &lines))
        << lines;
    EXPECT_EQ(lines, std::string("None VERSION '") + c.written + "' []\nNone NOTE '" + c.note +
                         "' []\nNone PHOTO b'\\x89PNG\\r\\n\\x1a\\n' [('ENCODING', ['b']), ('TYPE', ['PNG'])]\n"
                         "None X-EMPTY '' []\nitem1 X-EMPTY-P '' [('X-Q', ['1'])]\n")
        << reader.TransferredData.CStr();
  }
}

TEST_P(CardDavServers, DiscoveryAndAddressbooks) {
  // Discovery from the root: principal, home set, the home set's members.
  ASSERT_EQ(engine.ListAddressbooks(Url("/").c_str()), 0) << Error();
  const std::string home = engine.AddressbookHomeSet.CStr();
  EXPECT_EQ(home, Radicale() ? Url("/alice/") : Url("/user/contacts/"));
  // xandikos made one address book with its defaults; radicale has none.
  EXPECT_EQ(engine.AddressbookCount(), Radicale() ? 0 : 1);

  // MKCOL of a new address book: its properties are text in the body.
  const std::string book = home + "book%20one/";
  ASSERT_EQ(engine.CreateAddressbook(book.c_str(), "Book <One> & Co", "Caf\xc3\xa9 contacts"), 0) << Error();
  // (The prefixes are those of the last answer.)
  EXPECT_NE(SentBody().find("displayname>Book &lt;One&gt; &amp; Co</"), std::string::npos) << SentBody();
  EXPECT_NE(SentBody().find("addressbook-description xml:lang=\"en\">Caf\xc3\xa9 contacts</"), std::string::npos);

  // The property list is the host's: discovery leaves it as it was.
  engine.SetPropertyCount(1);
  engine.SetPropertyName(0, "getetag");
  engine.Depth = 3;
  recorder.sent.clear();
  ASSERT_EQ(engine.ListAddressbooks(Url("/").c_str()), 0) << Error();
  EXPECT_EQ(engine.PropertyCount(), 1);
  EXPECT_STREQ(engine.PropertyNames.GetItem(0), "getetag");
  EXPECT_EQ(engine.Depth, 3);
  ASSERT_EQ(recorder.sent.size(), 3u);
  EXPECT_NE(recorder.sent[2].find("<D:displayname/>"), std::string::npos) << recorder.sent[2];
  EXPECT_NE(SentHeaders().find("\r\nDepth: 1\r\n"), std::string::npos);
  const int at = FindBook(book);
  ASSERT_GE(at, 0) << book << " " << engine.AddressbookCount();
  EXPECT_STREQ(engine.GetAddressbookValue(at, "displayname"), "Book <One> & Co");
  // xandikos keeps no description from MKCOL.
  EXPECT_STREQ(engine.GetAddressbookValue(at, "addressbook-description"), Radicale() ? "Caf\xc3\xa9 contacts" : "");
  EXPECT_STRNE(engine.GetAddressbookValue(at, "getctag"), "");

  // PROPPATCH of the entry's display name and description.
  engine.SetAddressbookValue(at, "displayname", kRenamed);
  ASSERT_EQ(engine.UpdateAddressbook(book.c_str(), at), 0) << Error();
  EXPECT_EQ(engine.PropertyCount(), 0);
  ASSERT_EQ(engine.ListAddressbooks(Url("/").c_str()), 0) << Error();
  const int renamed = FindBook(book);
  ASSERT_GE(renamed, 0);
  EXPECT_STREQ(engine.GetAddressbookValue(renamed, "displayname"), kRenamed);
  // Index checks and an entry with nothing to set: nothing is sent.
  engine.SentHeaders.Clear();
  EXPECT_EQ(engine.UpdateAddressbook(book.c_str(), engine.AddressbookCount()), kCardDavBadArgument);
  EXPECT_STREQ(engine.lastErrorText.CStr(), "Invalid Addressbook index");
  const int empty = engine.AddressbookCount();
  engine.SetAddressbookValue(empty, "href", book.c_str());
  EXPECT_EQ(engine.UpdateAddressbook(book.c_str(), empty), kDavNoOperations);
  EXPECT_EQ(SentHeaders(), "");

  ASSERT_EQ(engine.DeleteAddressbook(book.c_str()), 0) << Error();
  ASSERT_EQ(engine.ListAddressbooks(Url("/").c_str()), 0) << Error();
  EXPECT_EQ(FindBook(book), -1);
}

TEST_P(CardDavServers, ContactsAndReports) {
  const std::string book = Radicale() ? Url("/alice/book/") : Url("/user/contacts/addressbook/");
  if (Radicale()) {
    ASSERT_EQ(engine.CreateAddressbook(book.c_str(), "Book", ""), 0) << Error();
  }

  // The empty address book. xandikos answers for the collection itself as
  // well, without address-data: its ContactDetails has no vCard.
  auto vcards = [&] {
    std::vector<Recorder::Contact> found;
    for (const Recorder::Contact& c : recorder.contacts) {
      if (c.url != book) {
        found.push_back(c);
      } else {
        EXPECT_EQ(c.data, "");
      }
    }
    return found;
  };
  ASSERT_EQ(engine.GetAddressbookReport(book.c_str()), 0) << Error();
  EXPECT_TRUE(vcards().empty());

  // PUT of a written contact, under a name with encoded bytes.
  FillAlice();
  const std::string alice = book + "al%2Bice%20one.vcf";
  ASSERT_EQ(engine.PutContact(alice.c_str()), 0) << Error();
  EXPECT_NE(SentHeaders().find("Content-Type: text/vcard\r\n"), std::string::npos) << SentHeaders();
  const std::string written = SentBody();
  EXPECT_NE(written.find("\r\nVERSION:4.0\r\n"), std::string::npos);
  EXPECT_NE(written.find("\r\nFN:Alice Liddell\\, Jr.\r\n"), std::string::npos) << written;
  const std::string aliceEtag = engine.ETag.CStr();
  EXPECT_FALSE(aliceEtag.empty());
  engine.ResetContact();
  engine.SetUID("urn:uuid:bob-2");
  engine.SetFormattedName("Bob");
  ASSERT_EQ(engine.PutContact((book + "bob.vcf").c_str()), 0) << Error();

  // GET: the fields read back, RawVCard the body, one ContactDetails.
  recorder.contacts.clear();
  ASSERT_EQ(engine.GetContact(alice.c_str()), 0) << Error();
  EXPECT_STREQ(engine.FormattedName.CStr(), "Alice Liddell, Jr.");
  EXPECT_STREQ(engine.Names.CStr(), "Liddell;Alice;;;Jr.");
  EXPECT_STREQ(engine.Note.CStr(),
               "Down the rabbit hole;\nthen \xc3\xa9trange things \xe2\x80\x94 and a long line that needs folding");
  ASSERT_EQ(engine.PhoneNumberCount(), 1);
  EXPECT_STREQ(engine.PhoneNumberValue.GetItem(0), "+44 20 7946 0000");
  EXPECT_STRNE(engine.PhoneNumberAttribute.GetItem(0), "");
  ASSERT_EQ(recorder.contacts.size(), 1u);
  EXPECT_EQ(recorder.contacts[0].url, alice);
  const std::string fetched = engine.TransferredData.CStr();
  EXPECT_EQ(std::string(engine.RawVCard.CStr()), fetched);
  // The VERSION stays for the next PUT; the fetched text goes back byte
  // for byte until a field changes.
  EXPECT_STREQ(engine.VCardVersion.CStr(), "4.0");
  ASSERT_EQ(engine.PutContact(alice.c_str()), 0) << Error();
  EXPECT_EQ(SentBody(), fetched);
  engine.SetTitle("Queen");
  ASSERT_EQ(engine.PutContact(alice.c_str()), 0) << Error();
  EXPECT_NE(SentBody().find("\r\nTITLE:Queen\r\n"), std::string::npos);
  EXPECT_NE(SentBody().find("\r\nVERSION:4.0\r\n"), std::string::npos);

  // REPORT: one ContactDetails per contact, with URLs that work as they are.
  recorder.contacts.clear();
  ASSERT_EQ(engine.GetAddressbookReport(book.c_str()), 0) << Error();
  EXPECT_NE(SentHeaders().find("REPORT "), std::string::npos);
  EXPECT_NE(SentHeaders().find("\r\nDepth: 1\r\n"), std::string::npos);
  ASSERT_EQ(vcards().size(), 2u);
  std::vector<std::string> urls;
  for (const Recorder::Contact& c : vcards()) {
    urls.push_back(c.url);
    EXPECT_NE(c.status.find("200"), std::string::npos) << c.status;
    EXPECT_FALSE(c.etag.empty());
    EXPECT_NE(c.data.find("BEGIN:VCARD"), std::string::npos);
  }
  std::sort(urls.begin(), urls.end());
  EXPECT_EQ(urls, (std::vector<std::string>{alice, book + "bob.vcf"}));
  for (const std::string& url : urls) EXPECT_EQ(engine.GetContact(url.c_str()), 0) << url << " " << Error();
  // The answer's properties stay in the list; discovery still asks for its own.
  recorder.sent.clear();
  ASSERT_EQ(engine.GetAddressbookReport(book.c_str()), 0) << Error();
  ASSERT_EQ(engine.ListAddressbooks(Url("/").c_str()), 0) << Error();
  EXPECT_GE(FindBook(book), 0);
  ASSERT_EQ(recorder.sent.size(), 4u);
  EXPECT_NE(recorder.sent[3].find("displayname/>"), std::string::npos) << recorder.sent[3];

  // Filters: a property match, the UID, and no address-data. xandikos
  // (0.2.8) answers every prop-filter with 500: its filter code fails on
  // each vCard resource (AttributeError in apply_filter).
  struct Filter {
    const char* property;
    const char* uid;
    int returnData;
    std::vector<std::string> fns;
  };
  const Filter filters[] = {
      {"FN=Alice", "", 1, {"Alice Liddell, Jr."}},
      {"", "urn:uuid:bob-2", 1, {"Bob"}},
      {"EMAIL=alice@example.org", "", 0, {""}},
      {"", "", 0, {"", ""}},
  };
  for (const Filter& f : filters) {
    engine.ReportFilter.Clear();
    engine.ReportFilter.Property.Assign(f.property);
    engine.ReportFilter.UID.Assign(f.uid);
    engine.ReportFilter.ReturnContactData = f.returnData;
    recorder.contacts.clear();
    const bool filtered = *f.property != '\0' || *f.uid != '\0';
    if (!Radicale() && filtered) {
      EXPECT_EQ(engine.GetAddressbookReport(book.c_str()), 151);
      EXPECT_EQ(Error(), "HTTP protocol error. 500 Internal Server Error.");
      continue;
    }
    ASSERT_EQ(engine.GetAddressbookReport(book.c_str()), 0) << Error();
    std::vector<std::string> fns;
    for (const Recorder::Contact& c : vcards()) {
      const size_t at = c.data.find("\r\nFN:");
      fns.push_back(at == std::string::npos ? "" : c.data.substr(at + 5, c.data.find("\r\n", at + 5) - at - 5));
      if (!f.returnData) {
        EXPECT_FALSE(c.etag.empty());
      }
    }
    for (std::string& fn : fns) {
      for (size_t at; (at = fn.find('\\')) != std::string::npos;) fn.erase(at, 1);
    }
    EXPECT_EQ(fns, f.fns) << f.property << f.uid << "\n" << SentBody();
  }
  engine.ReportFilter.Clear();

  // COPY and MOVE: radicale has MOVE only, xandikos neither (405).
  EXPECT_EQ(engine.CopyContact((book + "bob.vcf").c_str(), (book + "bob2.vcf").c_str()), 151);
  EXPECT_EQ(Error(), "HTTP protocol error. 405 Method Not Allowed.");
  EXPECT_NE(SentHeaders().find("COPY "), std::string::npos);
  EXPECT_NE(SentHeaders().find("\r\nDestination: " + book + "bob2.vcf\r\n"), std::string::npos) << SentHeaders();
  if (Radicale()) {
    ASSERT_EQ(engine.MoveContact((book + "bob.vcf").c_str(), (book + "bob3.vcf").c_str()), 0) << Error();
    EXPECT_EQ(engine.GetContact((book + "bob3.vcf").c_str()), 0) << Error();
    EXPECT_NE(engine.GetContact((book + "bob.vcf").c_str()), 0);
  } else {
    EXPECT_EQ(engine.MoveContact((book + "bob.vcf").c_str(), (book + "bob3.vcf").c_str()), 151);
    ASSERT_EQ(engine.PutContact((book + "bob3.vcf").c_str()), 0) << Error();
  }
  ASSERT_EQ(engine.DeleteContact((book + "bob3.vcf").c_str()), 0) << Error();
  EXPECT_NE(engine.GetContact((book + "bob3.vcf").c_str()), 0);

  // OPTIONS: the answer's headers are the HTTP engine's.
  ASSERT_EQ(engine.GetAddressbookOptions(book.c_str()), 0) << Error();
  const char* dav = engine.GetHeader("DAV");
  ASSERT_NE(dav, nullptr);
  EXPECT_NE(std::string(dav).find("addressbook"), std::string::npos) << dav;
}

INSTANTIATE_TEST_SUITE_P(Servers, CardDavServers, ::testing::Values(Server::kRadicale, Server::kXandikos),
                         peer_test::CollectionServerName);

// ---- Scripted answers ---------------------------------------------------------------

using CardDavScripted = DavScripted<CardDavClientEngine, Recorder>;

TEST_F(CardDavScripted, ReportAnswers) {
  {
    // An empty body: Error 701 raised, the REPORT succeeds.
    ScriptedPeer peer(folder_, OneAnswer("207 Multi-Status", ""));
    REQUIRE_PEER(peer);
    EXPECT_EQ(engine.GetAddressbookReport(Url(peer, "/b/").c_str()), 0) << engine.lastErrorText.CStr();
    EXPECT_EQ(recorder.errors, (std::vector<std::string>{"701 Addressbook is empty."}));
  }
  {
    ScriptedPeer peer(folder_, OneAnswer("207 Multi-Status", "<D:error xmlns:D=\"DAV:\"/>"));
    REQUIRE_PEER(peer);
    EXPECT_EQ(engine.GetAddressbookReport(Url(peer, "/b/").c_str()), kDavUnrecognizedReport);
    EXPECT_STREQ(engine.lastErrorText.CStr(), "Unrecognized response.");
  }
  {
    // A status-only response and one without address-data; the body's
    // filter names and values are escaped.
    engine.ReportFilter.Property.Assign("NOTE=<a>&b");
    ScriptedPeer peer(
        folder_, OneAnswer("207 Multi-Status",
                           "<m:multistatus xmlns:m=\"DAV:\"><m:response><m:href>/b/gone.vcf</m:href>"
                           "<m:status>HTTP/1.1 404 Not Found</m:status></m:response>"
                           "<m:response><m:href>x.vcf</m:href><m:propstat><m:prop><m:getetag>\"e1\"</m:getetag>"
                           "</m:prop><m:status>HTTP/1.1 200 OK</m:status></m:propstat></m:response></m:multistatus>"));
    REQUIRE_PEER(peer);
    recorder.contacts.clear();
    ASSERT_EQ(engine.GetAddressbookReport(Url(peer, "/b/").c_str()), 0) << engine.lastErrorText.CStr();
    ASSERT_EQ(recorder.contacts.size(), 2u);
    EXPECT_EQ(recorder.contacts[0].url, Url(peer, "/b/gone.vcf"));
    EXPECT_EQ(recorder.contacts[0].status, "HTTP/1.1 404 Not Found");
    EXPECT_EQ(recorder.contacts[1].url, Url(peer, "/b/x.vcf"));
    EXPECT_EQ(recorder.contacts[1].etag, "\"e1\"");
    EXPECT_EQ(recorder.contacts[1].data, "");
    const std::string log = peer.Log();
    EXPECT_NE(log.find("<C:prop-filter name=\"NOTE\">\r\n<C:text-match>&lt;a&gt;&amp;b</C:text-match>"),
              std::string::npos)
        << log;
  }
}

TEST_F(CardDavScripted, DiscoveryWithoutPrincipalAsksTheRoot) {
  // One peer answers the three PROPFINDs, on one connection or on new
  // ones.
  const std::string answer =
      "def answer(body):\n"
      "    global c\n"
      "    head = []\n"
      "    while True:\n"
      "        l = line()\n"
      "        if not l and not head:\n"
      "            c.close()\n"
      "            c, _ = s.accept()\n"
      "            c.settimeout(10)\n"
      "            continue\n"
      "        if not l: break\n"
      "        head.append(l)\n"
      "    log(head[0])\n"
      "    n = 0\n"
      "    for h in head:\n"
      "        if h.lower().startswith(b'content-length:'): n = int(h.split(b':')[1])\n"
      "    data = pending[0]\n"
      "    while len(data) < n:\n"
      "        data += c.recv(4096)\n"
      "    pending[0] = data[n:]\n"
      "    c.sendall(b'HTTP/1.1 207 Multi-Status\\r\\nContent-Type: text/xml\\r\\nContent-Length: ' + "
      "str(len(body)).encode() + b'\\r\\n\\r\\n' + body)\n"
      "answer(b'<multistatus xmlns=\"DAV:\"><response><href>/</href></response></multistatus>')\n"
      "answer(b'<multistatus xmlns=\"DAV:\"><response><href>/</href></response></multistatus>')\n"
      "answer(b'<multistatus xmlns=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:carddav\"><response><href>/</href>"
      "<propstat><prop><displayname>x</displayname></prop><status>HTTP/1.1 404 Not Found</status></propstat>"
      "</response><response><href>/ab/</href><propstat><prop><resourcetype/></prop>"
      "<status>HTTP/1.1 404 Not Found</status></propstat><propstat><prop><resourcetype><collection/>"
      "<C:addressbook/></resourcetype><displayname>Book</displayname></prop><status>HTTP/1.1 200 OK</status>"
      "</propstat></response></multistatus>')\n";
  ScriptedPeer peer(folder_, answer);
  REQUIRE_PEER(peer);
  ASSERT_EQ(engine.ListAddressbooks(Url(peer, "/some/where").c_str()), 0) << engine.lastErrorText.CStr();
  EXPECT_EQ(std::string(engine.AddressbookHomeSet.CStr()), Url(peer, "/"));
  ASSERT_EQ(engine.AddressbookCount(), 1);
  EXPECT_EQ(std::string(engine.GetAddressbookValue(0, "href")), Url(peer, "/ab/"));
  EXPECT_STREQ(engine.GetAddressbookValue(0, "displayname"), "Book");
  const std::string log = peer.Log();
  EXPECT_NE(log.find("PROPFIND /some/where HTTP/1.1"), std::string::npos) << log;
  EXPECT_NE(log.find("PROPFIND / HTTP/1.1"), std::string::npos) << log;
}

}  // namespace
}  // namespace velquor
