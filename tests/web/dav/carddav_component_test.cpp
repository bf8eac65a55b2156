// The CardDAV component through its exported functions: the creation
// defaults, the address-book entries, the contact's lists and constant
// names, the kept vCard text on a fresh handle; scripted answers for what
// the servers do not show (the headers of a PUT, the ETag of a refused
// DELETE); then discovery, address books, contacts and reports against
// radicale and xandikos, started by the test on loopback, with the
// ContactDetails events and a failing event handler.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "velquor/web/carddav.h"
#include "web/component_host.h"
#include "web/dav/dav_collection_servers.h"
#include "web/dav/dav_scripted_answer.h"

namespace velquor {
namespace {

// Holds one component handle and records what its events deliver. The object passes its own
// address as the event context, so it must stay at that address while the handle can raise events;
// the tests keep it as a local or as a fixture member and never copy it.
struct Host : peer_test::ComponentHost {
  struct Contact {
    std::string url, status, etag, data;
  };
  std::vector<Contact> contacts;
  std::vector<std::string> errors;
  // Zero lets ContactDetails succeed. Any other value goes back to the component as the handler's
  // result, which it then raises as an Error event with that number.
  int failContactDetails = 0;  // returned by the sink for ContactDetails

  // Static because the component takes a plain function pointer; the object comes back through
  // context. The texts are copied into strings here, so the records do not depend on the argument
  // memory after the callback returns. The text helper needs a non-null, zero-terminated argument.
  static int Sink(void* context, int id, int, void** argv, int*) {
    Host& h = *static_cast<Host*>(context);
    auto text = [&](int i) { return std::string(static_cast<const char*>(argv[i])); };
    switch (id) {
      case VELQUOR_CARDDAV_EVENT_CONTACTDETAILS:
        h.contacts.push_back({text(0), text(1), text(2), text(3)});
        return h.failContactDetails;
      case VELQUOR_CARDDAV_EVENT_ERROR:
        // The code travels in the pointer slot itself and is not pointed to, so it is cast and not
        // dereferenced. Code 5 is recorded as "5 " followed by the text.
        h.errors.push_back(std::to_string(reinterpret_cast<intptr_t>(argv[0])) + " " + text(1));
        return 0;
      default: return 0;
    }
  }
  Host() : ComponentHost(VELQUOR_COMPONENT_FUNCTIONS(CardDAV, VELQUOR_CARDDAV_METHOD_CONFIG), &Host::Sink, this) {}

  // UpdateAddressbook: a URL and an index.
  int UpdateAddressbook(const std::string& url, int index) {
    // The index is carried by value in its pointer slot, going through intptr_t so that it has the
    // width of a pointer. The argument count passed below is 2; the third slot stays null.
    void* args[3] = {const_cast<char*>(url.c_str()), reinterpret_cast<void*>(static_cast<intptr_t>(index)), nullptr};
    int lens[3] = {0, 0, 0};
    return Velquor_CardDAV_Do(handle, VELQUOR_CARDDAV_METHOD_UPDATEADDRESSBOOK, 2, args, lens, nullptr);
  }
  // A failed export comes back as text such as "error 704", so a search of the result for a vCard
  // line fails and the printed message shows the code.
  std::string Export() { return Result(VELQUOR_CARDDAV_METHOD_EXPORTVCF, {}); }
};

// ---- A fresh handle -------------------------------------------------------------------

TEST(CardDavComponent, CreationDefaults) {
  Host h;
  const struct {
    int property;
    int64_t value;
  } kNumbers[] = {
      {VELQUOR_CARDDAV_PROP_ADDRESSBOOKCOUNT, 0}, {VELQUOR_CARDDAV_PROP_AUTHSCHEME, 0},
      {VELQUOR_CARDDAV_PROP_FIREWALLAUTODETECT, 0}, {VELQUOR_CARDDAV_PROP_FIREWALLPORT, 0},
      {VELQUOR_CARDDAV_PROP_IDLE, 1},            {VELQUOR_CARDDAV_PROP_PHONENUMBERCOUNT, 0},
      {VELQUOR_CARDDAV_PROP_PROXYPORT, 80},      {VELQUOR_CARDDAV_PROP_REPORTFILTERRETURNCONTACTDATA, 1},
      {VELQUOR_CARDDAV_PROP_SSLCERTSTORETYPE, 0}, {VELQUOR_CARDDAV_PROP_TIMEOUT, 60},
  };
  // All rows share this one expectation, so the printed property number is what tells which row
  // failed.
  for (const auto& c : kNumbers) EXPECT_EQ(h.Int(c.property), c.value) << "property " << c.property;
  const struct {
    int property;
    const char* value;
  } kTexts[] = {
      {VELQUOR_CARDDAV_PROP_VCARDVERSION, "4.0"},         {VELQUOR_CARDDAV_PROP_ANNIVERSARYNAME, "ANNIVERSARY"},
      {VELQUOR_CARDDAV_PROP_BIRTHDAYNAME, "BDAY"},        {VELQUOR_CARDDAV_PROP_PHOTONAME, "PHOTO"},
      {VELQUOR_CARDDAV_PROP_ETAG, ""},                    {VELQUOR_CARDDAV_PROP_FORMATTEDNAME, ""},
      {VELQUOR_CARDDAV_PROP_REPORTFILTERPROPERTY, ""},    {VELQUOR_CARDDAV_PROP_OTHERHEADERS, ""},
      {VELQUOR_CARDDAV_PROP_SSLCERTSTORE, "MY"},          {VELQUOR_CARDDAV_PROP_SSLACCEPTSERVERCERTSTORE, "MY"},
      {VELQUOR_CARDDAV_PROP_URL, ""},
  };
  for (const auto& c : kTexts) EXPECT_EQ(h.Text(c.property), c.value) << "property " << c.property;
  // A written contact carries the VERSION from the start.
  EXPECT_NE(h.Export().find("\r\nVERSION:4.0\r\n"), std::string::npos) << h.Export();
}

TEST(CardDavComponent, PropertyWrites) {
  Host h;
  // The timeout is cut down, not refused: 2147483 is the largest number of whole seconds whose
  // milliseconds still fit in a signed 32-bit integer (2147483647 / 1000, rounded down).
  EXPECT_EQ(h.SetInt(VELQUOR_CARDDAV_PROP_TIMEOUT, 3000000), 0);
  EXPECT_EQ(h.Int(VELQUOR_CARDDAV_PROP_TIMEOUT), 2147483);
  // The missing line end is added on write, so the six characters given read back as eight. A
  // caller comparing what it wrote with what it reads must allow for that.
  EXPECT_EQ(h.SetText(VELQUOR_CARDDAV_PROP_OTHERHEADERS, "X-A: 1"), 0);
  EXPECT_EQ(h.Text(VELQUOR_CARDDAV_PROP_OTHERHEADERS), "X-A: 1\r\n");
  // The same number 23 is refused for the client certificate's store but accepted for the store of
  // accepted server certificates below. The refused write leaves the earlier value 0 in place.
  EXPECT_EQ(h.SetInt(VELQUOR_CARDDAV_PROP_SSLCERTSTORETYPE, 23), 278);
  EXPECT_EQ(h.LastError(), "The SecurityKey store type is not supported for this operation.");
  EXPECT_EQ(h.Int(VELQUOR_CARDDAV_PROP_SSLCERTSTORETYPE), 0);
  EXPECT_EQ(h.SetInt(VELQUOR_CARDDAV_PROP_SSLACCEPTSERVERCERTSTORETYPE, 23), 0);
  EXPECT_EQ(h.Int(VELQUOR_CARDDAV_PROP_SSLACCEPTSERVERCERTSTORETYPE), 23);
  // Writing the proxy's SSL mode shows up in the firewall properties too: the port, 0 on a fresh
  // handle, now reads 80.
  EXPECT_EQ(h.SetInt(VELQUOR_CARDDAV_PROP_PROXYSSL, 3), 0);
  EXPECT_EQ(h.Int(VELQUOR_CARDDAV_PROP_FIREWALLTYPE), 1);
  EXPECT_EQ(h.Int(VELQUOR_CARDDAV_PROP_FIREWALLPORT), 80);
  // The constant member and the read-only ones.
  EXPECT_EQ(h.SetInt(VELQUOR_CARDDAV_PROP_FIREWALLAUTODETECT, 1), 0);
  // The write returned 0 and yet changed nothing. The read-only properties below differ: they
  // refuse the write with -1.
  EXPECT_EQ(h.Int(VELQUOR_CARDDAV_PROP_FIREWALLAUTODETECT), 0);
  EXPECT_EQ(h.SetText(VELQUOR_CARDDAV_PROP_URL, "http://x/"), -1);
  EXPECT_EQ(h.SetInt(VELQUOR_CARDDAV_PROP_CONNECTED, 1), -1);
  EXPECT_EQ(h.SetInt(VELQUOR_CARDDAV_PROP_ADDRESSBOOKPROPERTYCOUNT, 1), -1);
  EXPECT_EQ(h.SetInt(VELQUOR_CARDDAV_PROP_REPORTFILTERRETURNCONTACTDATA, 0), 0);
  EXPECT_EQ(h.Int(VELQUOR_CARDDAV_PROP_REPORTFILTERRETURNCONTACTDATA), 0);
  // Config reaches the CardDAV, WebDAV and HTTP levels.
  EXPECT_EQ(h.Config("Depth=3"), "");
  // Config with a name and value stores and answers with an empty text; with the name alone it
  // reads the setting back.
  EXPECT_EQ(h.Config("Depth"), "3");
  EXPECT_EQ(h.Config("AddressbookHomeSet=http://127.0.0.1/h/"), "");
  EXPECT_EQ(h.Config("AddressbookHomeSet"), "http://127.0.0.1/h/");
  EXPECT_EQ(h.Config("TransferredDataLimit"), "0");
}

TEST(CardDavComponent, AddressbookEntries) {
  Host h;
  // Raising the count creates empty entries, so 3 makes the indexes 0 to 2 valid and 3 the first
  // one outside.
  ASSERT_EQ(h.SetInt(VELQUOR_CARDDAV_PROP_ADDRESSBOOKCOUNT, 3), 0);
  ASSERT_EQ(h.Int(VELQUOR_CARDDAV_PROP_ADDRESSBOOKCOUNT), 3);
  for (int p : {VELQUOR_CARDDAV_PROP_ADDRESSBOOKCTAG, VELQUOR_CARDDAV_PROP_ADDRESSBOOKDISPLAYNAME,
                VELQUOR_CARDDAV_PROP_ADDRESSBOOKDESCRIPTION, VELQUOR_CARDDAV_PROP_ADDRESSBOOKURL}) {
    EXPECT_EQ(h.Text(p, 2), "") << p;
    // An index outside the list also reads as an empty text, so only the code 0 shows that entry 2
    // exists and is merely empty.
    EXPECT_EQ(h.Code(), 0) << p;
  }
  EXPECT_EQ(h.Int(VELQUOR_CARDDAV_PROP_ADDRESSBOOKPROPERTYCOUNT, 2), 0);
  // Written values become pairs, read by name or by position.
  ASSERT_EQ(h.SetText(VELQUOR_CARDDAV_PROP_ADDRESSBOOKURL, "http://127.0.0.1/b/", 1), 0);
  ASSERT_EQ(h.SetText(VELQUOR_CARDDAV_PROP_ADDRESSBOOKDISPLAYNAME, "Book", 1), 0);
  ASSERT_EQ(h.SetText(VELQUOR_CARDDAV_PROP_ADDRESSBOOKDISPLAYNAME, "Renamed", 1), 0);
  // Three writes give two pairs: the second display name replaces the first one's value and does
  // not add a pair.
  EXPECT_EQ(h.Int(VELQUOR_CARDDAV_PROP_ADDRESSBOOKPROPERTYCOUNT, 1), 2);
  // The property number plus 20000 reads the same property.
  EXPECT_EQ(h.Text(VELQUOR_CARDDAV_PROP_ADDRESSBOOKDISPLAYNAME + 20000, 1), "Renamed");
  // The position has not been set for this entry yet, so the name comes from the first pair, the
  // URL written first and stored as "href".
  EXPECT_EQ(h.Text(VELQUOR_CARDDAV_PROP_ADDRESSBOOKPROPERTYNAME, 1), "href");
  // The position belongs to the entry and selects the pair that the name and value properties
  // read; here it moves from "href" to "displayname".
  ASSERT_EQ(h.SetInt(VELQUOR_CARDDAV_PROP_ADDRESSBOOKPROPERTYINDEX, 1, 1), 0);
  EXPECT_EQ(h.Text(VELQUOR_CARDDAV_PROP_ADDRESSBOOKPROPERTYNAME, 1), "displayname");
  EXPECT_EQ(h.Text(VELQUOR_CARDDAV_PROP_ADDRESSBOOKPROPERTYVALUE, 1), "Renamed");
  // The index is stored unchecked; past the pairs both read empty.
  ASSERT_EQ(h.SetInt(VELQUOR_CARDDAV_PROP_ADDRESSBOOKPROPERTYINDEX, 9, 1), 0);
  EXPECT_EQ(h.Int(VELQUOR_CARDDAV_PROP_ADDRESSBOOKPROPERTYINDEX, 1), 9);
  EXPECT_EQ(h.Text(VELQUOR_CARDDAV_PROP_ADDRESSBOOKPROPERTYNAME, 1), "");
  EXPECT_EQ(h.Text(VELQUOR_CARDDAV_PROP_ADDRESSBOOKPROPERTYVALUE, 1), "");
  // Outside the list.
  EXPECT_EQ(h.Text(VELQUOR_CARDDAV_PROP_ADDRESSBOOKURL, 3), "");
  EXPECT_EQ(h.Code(), 432);
  EXPECT_EQ(h.LastError(), "Invalid AddressbookIndex (out of bounds).");
  EXPECT_EQ(h.SetText(VELQUOR_CARDDAV_PROP_ADDRESSBOOKCTAG, "x", 3), 432);
  // The index check reports the same bad index with 280, where the read and the write give 432;
  // the error text is the same.
  EXPECT_EQ(h.CheckIndex(VELQUOR_CARDDAV_PROP_ADDRESSBOOKPROPERTYINDEX, 3), 280);
  EXPECT_EQ(h.LastError(), "Invalid AddressbookIndex (out of bounds).");
  // A smaller count deletes the entries past it; a negative one empties the list.
  ASSERT_EQ(h.SetInt(VELQUOR_CARDDAV_PROP_ADDRESSBOOKCOUNT, 1), 0);
  // Entry 1 held a URL and a name before the count fell to 1. Growing the list again must give a
  // new, empty entry and not bring the old values back.
  ASSERT_EQ(h.SetInt(VELQUOR_CARDDAV_PROP_ADDRESSBOOKCOUNT, 2), 0);
  EXPECT_EQ(h.Text(VELQUOR_CARDDAV_PROP_ADDRESSBOOKURL, 1), "");
  ASSERT_EQ(h.SetInt(VELQUOR_CARDDAV_PROP_ADDRESSBOOKCOUNT, -4), 0);
  EXPECT_EQ(h.Int(VELQUOR_CARDDAV_PROP_ADDRESSBOOKCOUNT), 0);
  // Reset keeps the address books.
  ASSERT_EQ(h.SetInt(VELQUOR_CARDDAV_PROP_ADDRESSBOOKCOUNT, 1), 0);
  ASSERT_EQ(h.Do(VELQUOR_CARDDAV_METHOD_RESET), 0);
  EXPECT_EQ(h.Int(VELQUOR_CARDDAV_PROP_ADDRESSBOOKCOUNT), 1);
}

// The four lists of the contact: their index texts, and the constant names
// that take a write at a valid index without changing anything.
TEST(CardDavComponent, ContactListsAndConstantNames) {
  // Each row ties the four properties of one list to the vCard name it is written under and to the
  // error text of a bad index, so the loop can put the lists through the same steps.
  const struct {
    int count, attribute, name, value;
    const char* vcardName;
    const char* text;
  } kLists[] = {
      {VELQUOR_CARDDAV_PROP_ADDRESSCOUNT, VELQUOR_CARDDAV_PROP_ADDRESSATTRIBUTE, VELQUOR_CARDDAV_PROP_ADDRESSNAME,
       VELQUOR_CARDDAV_PROP_ADDRESSVALUE, "ADR", "Invalid Address index."},
      {VELQUOR_CARDDAV_PROP_EMAILCOUNT, VELQUOR_CARDDAV_PROP_EMAILATTRIBUTE, VELQUOR_CARDDAV_PROP_EMAILNAME,
       VELQUOR_CARDDAV_PROP_EMAILVALUE, "EMAIL", "Invalid EMail index."},
      {VELQUOR_CARDDAV_PROP_LANGUAGECOUNT, VELQUOR_CARDDAV_PROP_LANGUAGEATTRIBUTE, VELQUOR_CARDDAV_PROP_LANGUAGENAME,
       VELQUOR_CARDDAV_PROP_LANGUAGEVALUE, "LANG", "Invalid Language index."},
      {VELQUOR_CARDDAV_PROP_PHONENUMBERCOUNT, VELQUOR_CARDDAV_PROP_PHONENUMBERATTRIBUTE,
       VELQUOR_CARDDAV_PROP_PHONENUMBERNAME, VELQUOR_CARDDAV_PROP_PHONENUMBERVALUE, "TEL",
       "Invalid PhoneNumber index."},
  };
  for (const auto& l : kLists) {
    // A new handle per list keeps the entries and the last error of one list out of the checks for
    // the next.
    Host h;
    // Two entries make index 1 the last valid one and index 2 the first invalid one; both are used
    // below.
    ASSERT_EQ(h.SetInt(l.count, 2), 0) << l.vcardName;
    ASSERT_EQ(h.SetText(l.value, "v1", 1), 0) << l.vcardName;
    ASSERT_EQ(h.SetText(l.attribute, "TYPE=work", 1), 0) << l.vcardName;
    EXPECT_EQ(h.SetText(l.name, "OTHER", 1), 0) << l.vcardName;
    EXPECT_EQ(h.Text(l.name, 1), l.vcardName);
    // The leading line break makes the match start at the beginning of a line. For addresses the
    // line sought is ADR;TYPE=work:v1, which also proves that the name "OTHER" never reached the
    // output.
    EXPECT_NE(h.Export().find(std::string("\r\n") + l.vcardName + ";TYPE=work:v1\r\n"), std::string::npos)
        << h.Export();
    // Both ends of the range are tried: 2 is one past the last entry, -1 lies before the first. A
    // read gives an empty text, so its code has to be asked for separately.
    for (int p : {l.attribute, l.name, l.value}) {
      EXPECT_EQ(h.SetText(p, "x", 2), 432) << l.vcardName << " " << p;
      EXPECT_EQ(h.LastError(), l.text) << p;
      EXPECT_EQ(h.Text(p, -1), "") << p;
      EXPECT_EQ(h.Code(), 432) << p;
      EXPECT_EQ(h.CheckIndex(p, 2), 280) << p;
      EXPECT_EQ(h.LastError(), l.text) << p;
    }
    // A negative count empties the list.
    ASSERT_EQ(h.SetInt(l.count, -1), 0);
    EXPECT_EQ(h.Int(l.count), 0);
  }
  Host h;
  ASSERT_EQ(h.Do(VELQUOR_CARDDAV_METHOD_ADDCUSTOMPROPERTY, {"X-SPOUSE", "Bob"}), 0);
  EXPECT_EQ(h.Int(VELQUOR_CARDDAV_PROP_CUSTOMPROPERTYCOUNT), 1);
  EXPECT_EQ(h.Text(VELQUOR_CARDDAV_PROP_CUSTOMPROPERTYATTRIBUTE, 0), "");
  EXPECT_NE(h.Export().find("\r\nX-SPOUSE:Bob\r\n"), std::string::npos);
  // One property was added, so index 0 is its entry and index 1 is already outside.
  EXPECT_EQ(h.Text(VELQUOR_CARDDAV_PROP_CUSTOMPROPERTYNAME, 1), "");
  EXPECT_EQ(h.LastError(), "Invalid CustomProperty index.");
}

// An imported vCard is kept and exported as it came until a field (or a
// constant name) is written; a kept text without BEGIN:VCARD is refused.
TEST(CardDavComponent, KeptVCardText) {
  // The blanks around the X-ODD value and the 3.0 version are details that a text rebuilt from the
  // fields could lose, so an equal export shows that the original text was kept.
  const std::string card =
      "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\nN:Lee;Ann;;;\r\nBDAY;VALUE=date:1990-02-03\r\nX-ODD:  kept  \r\n"
      "END:VCARD\r\n";
  const int kNames[] = {VELQUOR_CARDDAV_PROP_ANNIVERSARYNAME, VELQUOR_CARDDAV_PROP_BIRTHDAYNAME,
                        VELQUOR_CARDDAV_PROP_PHOTONAME, VELQUOR_CARDDAV_PROP_NOTE, VELQUOR_CARDDAV_PROP_VCARDVERSION};
  // The loop starts from a fresh import each time, because a single write is enough to drop the
  // kept text and would hide whether the next property does the same.
  for (int written : kNames) {
    Host h;
    ASSERT_EQ(h.Do(VELQUOR_CARDDAV_METHOD_IMPORTVCF, {card}), 0) << h.LastError();
    ASSERT_EQ(h.contacts.size(), 1u);
    EXPECT_EQ(h.contacts[0].data, card);
    EXPECT_EQ(h.Text(VELQUOR_CARDDAV_PROP_FORMATTEDNAME), "Ann");
    EXPECT_EQ(h.Text(VELQUOR_CARDDAV_PROP_BIRTHDAYVALUE), "1990-02-03");
    EXPECT_EQ(h.Export(), card);
    // The same text goes into every property. For the three constant names the value is ignored,
    // as the BDAY check below shows for the birthday, but the write still counts as a change.
    EXPECT_EQ(h.SetText(written, "4.0"), 0);
    const std::string exported = h.Export();
    // The export is now built from the fields: it differs from the imported text but still holds
    // the formatted name read from it.
    EXPECT_NE(exported, card) << written;
    EXPECT_NE(exported.find("\r\nFN:Ann\r\n"), std::string::npos) << exported;
    EXPECT_EQ(h.Text(VELQUOR_CARDDAV_PROP_BIRTHDAYNAME), "BDAY");
  }
  // A second text replaces the first contact: no list entry or property of
  // it stays behind.
  Host h;
  // The order Bob, Ann, Bob checks the replacement both ways. Bob's email must be gone after Ann,
  // then Ann's birthday and X-ODD must be gone after Bob, and the email count must be 1 and not 2.
  ASSERT_EQ(h.Do(VELQUOR_CARDDAV_METHOD_IMPORTVCF,
                 {"BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Bob\r\nEMAIL:bob@example.org\r\nEND:VCARD\r\n"}),
            0);
  ASSERT_EQ(h.Do(VELQUOR_CARDDAV_METHOD_IMPORTVCF, {card}), 0);
  EXPECT_EQ(h.Int(VELQUOR_CARDDAV_PROP_EMAILCOUNT), 0);
  ASSERT_EQ(h.Do(VELQUOR_CARDDAV_METHOD_IMPORTVCF,
                 {"BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Bob\r\nEMAIL:bob@example.org\r\nEND:VCARD\r\n"}),
            0);
  EXPECT_EQ(h.Text(VELQUOR_CARDDAV_PROP_BIRTHDAYVALUE), "");
  EXPECT_EQ(h.Int(VELQUOR_CARDDAV_PROP_CUSTOMPROPERTYCOUNT), 0);
  EXPECT_EQ(h.Int(VELQUOR_CARDDAV_PROP_EMAILCOUNT), 1);
  // Read (a blank may follow the colon), kept, but no BEGIN:VCARD to send.
  ASSERT_EQ(h.Do(VELQUOR_CARDDAV_METHOD_IMPORTVCF, {"BEGIN: VCARD\r\nFN:x\r\nEND: VCARD\r\n"}), 0) << h.LastError();
  EXPECT_EQ(h.Text(VELQUOR_CARDDAV_PROP_FORMATTEDNAME), "x");
  EXPECT_EQ(h.Export(), "error 704");
  EXPECT_EQ(h.LastError(), "Unable to export this contact. Missing BEGIN:VCARD.");
  // The failed export leaves its result slot empty, not an empty text.
  void* slot = nullptr;
  // Export turns a failure into a text, so the method is called directly here to see the raw
  // result slot.
  EXPECT_EQ(h.Do(VELQUOR_CARDDAV_METHOD_EXPORTVCF, {}, &slot), 704);
  EXPECT_EQ(slot, nullptr);
}

// What a server does not show: the header lines of the PUT, and the ETag
// of any answer to a DELETE.
TEST(CardDavComponent, PutHeadersAndDeleteETag) {
  peer_test::PeerFolder folder;
  REQUIRE_PEER_FOLDER(folder);
  // The port is known only from a running peer, so the URL is built from the peer of each
  // exchange.
  auto url = [](const peer_test::ScriptedPeer& peer) {
    return "http://127.0.0.1:" + std::to_string(peer.port()) + "/book/a.vcf";
  };
  {
    peer_test::ScriptedPeer peer(folder, OneAnswer("201 Created", "", "ETag: \"e1\"\r\n"));
    REQUIRE_PEER(peer);
    Host h;
    h.SetInt(VELQUOR_CARDDAV_PROP_TIMEOUT, 10);
    ASSERT_EQ(h.SetText(VELQUOR_CARDDAV_PROP_OTHERHEADERS, "X-Trace: 7"), 0);
    ASSERT_EQ(h.SetText(VELQUOR_CARDDAV_PROP_FORMATTEDNAME, "Ann"), 0);
    // The number + 10000 is the same method.
    ASSERT_EQ(h.Do(VELQUOR_CARDDAV_METHOD_UPDATECONTACT + 10000, {url(peer)}), 0) << h.LastError();
    // The ETag from the answer to the PUT lands in the property, quotes included.
    EXPECT_EQ(h.Text(VELQUOR_CARDDAV_PROP_ETAG), "\"e1\"");
    const std::string log = peer.Log();
    EXPECT_NE(log.find("PUT /book/a.vcf HTTP/1.1"), std::string::npos) << log;
    EXPECT_NE(log.find("| X-Trace: 7"), std::string::npos) << log;
    EXPECT_NE(log.find("Content-Type: text/vcard"), std::string::npos) << log;
    // The log holds the body as well as the headers, so this also shows that the contact was sent
    // as vCard text built from the one field set.
    EXPECT_NE(log.find("\r\nFN:Ann\r\n"), std::string::npos) << log;
  }
  const struct {
    const char* status;
    const char* headers;
    int code;
    const char* etag;
  } kDeletes[] = {
      {"204 No Content", "", 0, ""},
      {"404 Not Found", "ETag: \"gone\"\r\n", 151, "\"gone\""},
  };
  for (const auto& d : kDeletes) {
    peer_test::ScriptedPeer peer(folder, OneAnswer(d.status, "", d.headers));
    REQUIRE_PEER(peer);
    Host h;
    h.SetInt(VELQUOR_CARDDAV_PROP_TIMEOUT, 10);
    // An old ETag is stored first so that a property left untouched would show. After either
    // answer it must hold that answer's ETag: empty for the 204 that has none, "gone" for the 404,
    // although that DELETE fails with 151.
    ASSERT_EQ(h.SetText(VELQUOR_CARDDAV_PROP_ETAG, "\"old\""), 0);
    EXPECT_EQ(h.Do(VELQUOR_CARDDAV_METHOD_DELETECONTACT, {url(peer)}), d.code) << h.LastError();
    EXPECT_EQ(h.Text(VELQUOR_CARDDAV_PROP_ETAG), d.etag) << d.status;
    EXPECT_NE(peer.Log().find("DELETE /book/a.vcf HTTP/1.1"), std::string::npos);
  }
}

// ---- Against the servers ----------------------------------------------------------------

class CardDavComponentServers : public ::testing::TestWithParam<peer_test::CollectionServer> {
 protected:
  // Skipping here keeps the test body from running, so a machine without one of the servers skips
  // that server's tests and does not fail them.
  void SetUp() override {
    if (!server_.Start(GetParam())) GTEST_SKIP() << server_.Failure();
    // Ten seconds in place of the default 60 keeps a server that stops answering from holding up
    // the run.
    h.SetInt(VELQUOR_CARDDAV_PROP_TIMEOUT, 10);
    // radicale names the principal after the user and takes any password.
    h.SetText(VELQUOR_CARDDAV_PROP_USER, "alice");
    h.SetText(VELQUOR_CARDDAV_PROP_PASSWORD, "secret");
  }
  bool Radicale() const { return server_.Radicale(); }
  std::string Url(const std::string& path) const { return server_.Url(path); }
  // The index of the address book whose URL is url; -1 when none.
  int FindBook(const std::string& url) {
    // The match is exact, trailing slash included. Listing the address books can change the
    // positions, so an index found before a new listing should be looked up again.
    for (int i = 0; i < h.Int(VELQUOR_CARDDAV_PROP_ADDRESSBOOKCOUNT); ++i) {
      if (h.Text(VELQUOR_CARDDAV_PROP_ADDRESSBOOKURL, i) == url) return i;
    }
    return -1;
  }
  // The vCards of the last REPORT (xandikos also answers for the
  // collection, without address-data).
  std::vector<Host::Contact> Cards(const std::string& book) {
    std::vector<Host::Contact> found;
    for (const Host::Contact& c : h.contacts) {
      // Entries are told apart by URL alone, so book must be spelled as the server's answer gives
      // it, with its final slash.
      if (c.url != book) found.push_back(c);
    }
    return found;
  }

  // Declared before the handle, so the handle is destroyed first, while the server object still
  // exists.
  peer_test::CollectionServerProcess server_;
  Host h;
};

TEST_P(CardDavComponentServers, AddressbooksFoundCreatedRenamedAndDeleted) {
  ASSERT_EQ(h.Do(VELQUOR_CARDDAV_METHOD_LISTADDRESSBOOKS, {Url("/")}), 0) << h.LastError();
  // Discovery from the root leaves the home set it found in this setting, and the new address
  // book's URL is built on it, so the listing has to come first.
  const std::string home = h.Config("AddressbookHomeSet");
  EXPECT_EQ(home, Radicale() ? Url("/alice/") : Url("/user/contacts/"));
  const std::string book = home + "friends/";
  ASSERT_EQ(h.Do(VELQUOR_CARDDAV_METHOD_CREATEADDRESSBOOK, {book, "Friends", "People I know"}), 0) << h.LastError();
  ASSERT_EQ(h.Do(VELQUOR_CARDDAV_METHOD_LISTADDRESSBOOKS, {Url("/")}), 0) << h.LastError();
  const int at = FindBook(book);
  ASSERT_GE(at, 0) << h.Int(VELQUOR_CARDDAV_PROP_ADDRESSBOOKCOUNT);
  EXPECT_EQ(h.Text(VELQUOR_CARDDAV_PROP_ADDRESSBOOKDISPLAYNAME, at), "Friends");
  EXPECT_NE(h.Text(VELQUOR_CARDDAV_PROP_ADDRESSBOOKCTAG, at), "");
  // xandikos keeps no description from MKCOL.
  EXPECT_EQ(h.Text(VELQUOR_CARDDAV_PROP_ADDRESSBOOKDESCRIPTION, at), Radicale() ? "People I know" : "");
  // Every pair of the entry by position, "href" first.
  const int pairs = static_cast<int>(h.Int(VELQUOR_CARDDAV_PROP_ADDRESSBOOKPROPERTYCOUNT, at));
  // The three pairs expected at least are href, displayname and getctag; a server may give more.
  ASSERT_GE(pairs, 3);
  EXPECT_EQ(h.Text(VELQUOR_CARDDAV_PROP_ADDRESSBOOKPROPERTYNAME, at), "href");
  std::vector<std::string> names;
  for (int i = 0; i < pairs; ++i) {
    // The name property reads the pair at the entry's current position, so the position has to be
    // set before each read.
    ASSERT_EQ(h.SetInt(VELQUOR_CARDDAV_PROP_ADDRESSBOOKPROPERTYINDEX, i, at), 0);
    names.push_back(h.Text(VELQUOR_CARDDAV_PROP_ADDRESSBOOKPROPERTYNAME, at));
  }
  // Only "href" has a fixed place. The other names are searched for, since their order may differ
  // between servers.
  EXPECT_NE(std::find(names.begin(), names.end(), "displayname"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "getctag"), names.end());

  // Renamed through the entry, then found again under the new name.
  ASSERT_EQ(h.SetText(VELQUOR_CARDDAV_PROP_ADDRESSBOOKDISPLAYNAME, "Old friends", at), 0);
  // The new name was so far only written to the local entry; this call sends it to the server. The
  // index picks the entry to send and the URL the address book to change.
  ASSERT_EQ(h.UpdateAddressbook(book, at), 0) << h.LastError();
  // This method gives its own code and text for a bad index, 202 and not the 432 of the indexed
  // properties.
  EXPECT_EQ(h.UpdateAddressbook(book, 99), 202);
  EXPECT_EQ(h.LastError(), "Invalid Addressbook index");
  ASSERT_EQ(h.Do(VELQUOR_CARDDAV_METHOD_LISTADDRESSBOOKS, {Url("/")}), 0) << h.LastError();
  ASSERT_GE(FindBook(book), 0);
  EXPECT_EQ(h.Text(VELQUOR_CARDDAV_PROP_ADDRESSBOOKDISPLAYNAME, FindBook(book)), "Old friends");

  ASSERT_EQ(h.Do(VELQUOR_CARDDAV_METHOD_DELETEADDRESSBOOK, {book}), 0) << h.LastError();
  ASSERT_EQ(h.Do(VELQUOR_CARDDAV_METHOD_LISTADDRESSBOOKS, {Url("/")}), 0) << h.LastError();
  EXPECT_EQ(FindBook(book), -1);
}

TEST_P(CardDavComponentServers, ContactsWrittenReadReportedAndDeleted) {
  const std::string book = Radicale() ? Url("/alice/book/") : Url("/user/contacts/addressbook/");
  if (Radicale()) {
    ASSERT_EQ(h.Do(VELQUOR_CARDDAV_METHOD_CREATEADDRESSBOOK, {book, "Book", ""}), 0) << h.LastError();
  }
  // A contact written from the properties.
  ASSERT_EQ(h.SetText(VELQUOR_CARDDAV_PROP_UID, "urn:uuid:ann-1"), 0);
  // The comma here and the line break, semicolon and accented letters of the note below need
  // escaping or UTF-8 in a vCard. Reading them back unchanged through the second handle covers
  // both directions.
  ASSERT_EQ(h.SetText(VELQUOR_CARDDAV_PROP_FORMATTEDNAME, "Ann Lee, PhD"), 0);
  ASSERT_EQ(h.SetText(VELQUOR_CARDDAV_PROP_NAMES, "Lee;Ann;;;PhD"), 0);
  ASSERT_EQ(h.SetText(VELQUOR_CARDDAV_PROP_NOTE, "Two\nlines; \xc3\xa9t\xc3\xa9"), 0);
  ASSERT_EQ(h.SetText(VELQUOR_CARDDAV_PROP_BIRTHDAYVALUE, "19900203"), 0);
  // The count must come first, because a value can only be written at an index inside the list.
  ASSERT_EQ(h.SetInt(VELQUOR_CARDDAV_PROP_EMAILCOUNT, 2), 0);
  ASSERT_EQ(h.SetText(VELQUOR_CARDDAV_PROP_EMAILVALUE, "ann@example.org", 0), 0);
  ASSERT_EQ(h.SetText(VELQUOR_CARDDAV_PROP_EMAILVALUE, "lee@example.org", 1), 0);
  ASSERT_EQ(h.SetText(VELQUOR_CARDDAV_PROP_EMAILATTRIBUTE, "TYPE=work", 1), 0);
  ASSERT_EQ(h.Do(VELQUOR_CARDDAV_METHOD_ADDCUSTOMPROPERTY, {"X-MOOD", "fine"}), 0);
  const std::string ann = book + "ann.vcf";
  ASSERT_EQ(h.Do(VELQUOR_CARDDAV_METHOD_CREATECONTACT, {ann}), 0) << h.LastError();
  // Kept to show later that the update from the other handle gives the contact a new ETag.
  const std::string etag = h.Text(VELQUOR_CARDDAV_PROP_ETAG);
  EXPECT_NE(etag, "");

  // Read back into a fresh handle's properties.
  Host other;
  other.SetInt(VELQUOR_CARDDAV_PROP_TIMEOUT, 10);
  other.SetText(VELQUOR_CARDDAV_PROP_USER, "alice");
  ASSERT_EQ(other.Do(VELQUOR_CARDDAV_METHOD_GETCONTACT, {ann}), 0) << other.LastError();
  EXPECT_EQ(other.Text(VELQUOR_CARDDAV_PROP_FORMATTEDNAME), "Ann Lee, PhD");
  EXPECT_EQ(other.Text(VELQUOR_CARDDAV_PROP_NOTE), "Two\nlines; \xc3\xa9t\xc3\xa9");
  EXPECT_EQ(other.Text(VELQUOR_CARDDAV_PROP_UID), "urn:uuid:ann-1");
  EXPECT_EQ(other.Text(VELQUOR_CARDDAV_PROP_URL), ann);
  ASSERT_EQ(other.Int(VELQUOR_CARDDAV_PROP_EMAILCOUNT), 2);
  EXPECT_EQ(other.Text(VELQUOR_CARDDAV_PROP_EMAILVALUE, 1), "lee@example.org");
  // Searched for and not compared whole, so a server that writes the parameters differently still
  // passes.
  EXPECT_NE(other.Text(VELQUOR_CARDDAV_PROP_EMAILATTRIBUTE, 1).find("work"), std::string::npos);
  EXPECT_EQ(other.Text(VELQUOR_CARDDAV_PROP_BIRTHDAYVALUE), "19900203");
  ASSERT_EQ(other.Int(VELQUOR_CARDDAV_PROP_CUSTOMPROPERTYCOUNT), 1);
  EXPECT_EQ(other.Text(VELQUOR_CARDDAV_PROP_CUSTOMPROPERTYVALUE, 0), "fine");
  ASSERT_EQ(other.contacts.size(), 1u);
  EXPECT_EQ(other.contacts[0].url, ann);
  EXPECT_NE(other.contacts[0].data.find("BEGIN:VCARD"), std::string::npos);

  // Changed there, written back with UpdateContact, reported here.
  ASSERT_EQ(other.SetText(VELQUOR_CARDDAV_PROP_TITLE, "Chemist"), 0);
  ASSERT_EQ(other.Do(VELQUOR_CARDDAV_METHOD_UPDATECONTACT, {ann}), 0) << other.LastError();
  EXPECT_NE(other.Text(VELQUOR_CARDDAV_PROP_ETAG), etag);
  // The UID is replaced along with the name because CardDAV wants it unique within an address
  // book; Ann's contact already uses the other one.
  h.SetText(VELQUOR_CARDDAV_PROP_UID, "urn:uuid:bob-2");
  h.SetText(VELQUOR_CARDDAV_PROP_FORMATTEDNAME, "Bob");
  ASSERT_EQ(h.Do(VELQUOR_CARDDAV_METHOD_CREATECONTACT, {book + "bob.vcf"}), 0) << h.LastError();
  // Events of earlier calls are dropped, so the list holds only what the REPORT raises.
  h.contacts.clear();
  ASSERT_EQ(h.Do(VELQUOR_CARDDAV_METHOD_GETADDRESSBOOKREPORT, {book}), 0) << h.LastError();
  std::vector<std::string> urls;
  for (const Host::Contact& c : Cards(book)) {
    urls.push_back(c.url);
    EXPECT_NE(c.status.find("200"), std::string::npos) << c.status;
    EXPECT_NE(c.etag, "");
    if (c.url == ann) {
      EXPECT_NE(c.data.find("TITLE:Chemist"), std::string::npos) << c.data;
    }
  }
  // A REPORT promises no order, so the URLs are sorted before the comparison; ann.vcf then comes
  // before bob.vcf.
  std::sort(urls.begin(), urls.end());
  EXPECT_EQ(urls, (std::vector<std::string>{ann, book + "bob.vcf"}));
  // The properties hold the contact the REPORT raised last.
  EXPECT_EQ(h.Text(VELQUOR_CARDDAV_PROP_URL), h.contacts.back().url);

  // Filters through the properties; xandikos (0.2.8) fails every
  // prop-filter with 500 (see the engine's test).
  if (Radicale()) {
    ASSERT_EQ(h.SetText(VELQUOR_CARDDAV_PROP_REPORTFILTERUID, "urn:uuid:bob-2"), 0);
    // With the contact data turned off the event still comes with its URL, but its data text is
    // empty.
    ASSERT_EQ(h.SetInt(VELQUOR_CARDDAV_PROP_REPORTFILTERRETURNCONTACTDATA, 0), 0);
    h.contacts.clear();
    ASSERT_EQ(h.Do(VELQUOR_CARDDAV_METHOD_GETADDRESSBOOKREPORT, {book}), 0) << h.LastError();
    ASSERT_EQ(h.contacts.size(), 1u);
    EXPECT_EQ(h.contacts[0].url, book + "bob.vcf");
    EXPECT_EQ(h.contacts[0].data, "");
    ASSERT_EQ(h.Do(VELQUOR_CARDDAV_METHOD_RESET), 0);
    EXPECT_EQ(h.Text(VELQUOR_CARDDAV_PROP_REPORTFILTERUID), "");
    EXPECT_EQ(h.Int(VELQUOR_CARDDAV_PROP_REPORTFILTERRETURNCONTACTDATA), 1);
    // Written again after Reset, so the requests that follow keep the short timeout whatever Reset
    // does to it.
    h.SetInt(VELQUOR_CARDDAV_PROP_TIMEOUT, 10);
  }

  // A handler that fails ContactDetails is reported through Error.
  h.failContactDetails = 5;
  h.errors.clear();
  // The read itself still returns 0: a failing handler does not fail the method, and its number 5
  // appears only in the Error event.
  ASSERT_EQ(h.Do(VELQUOR_CARDDAV_METHOD_GETCONTACT, {ann}), 0) << h.LastError();
  ASSERT_FALSE(h.errors.empty());
  EXPECT_EQ(h.errors[0], "5 An unhandled error occurred in the ContactDetails event handler");
  // Back to zero, so later events are accepted again.
  h.failContactDetails = 0;

  // OPTIONS: the answer's headers are the parsed headers.
  ASSERT_EQ(h.Do(VELQUOR_CARDDAV_METHOD_GETADDRESSBOOKOPTIONS, {book}), 0) << h.LastError();
  std::string dav;
  for (int i = 0; i < h.Int(VELQUOR_CARDDAV_PROP_PARSEDHEADERCOUNT); ++i) {
    std::string field = h.Text(VELQUOR_CARDDAV_PROP_PARSEDHEADERFIELD, i);
    // HTTP header names are case-insensitive and servers spell them differently, so the name is
    // upper-cased before the comparison.
    std::transform(field.begin(), field.end(), field.begin(), ::toupper);
    if (field == "DAV") dav = h.Text(VELQUOR_CARDDAV_PROP_PARSEDHEADERVALUE, i);
  }
  EXPECT_NE(dav.find("addressbook"), std::string::npos) << dav;

  // MOVE (radicale) and DELETE.
  std::string last = book + "bob.vcf";
  if (Radicale()) {
    ASSERT_EQ(h.Do(VELQUOR_CARDDAV_METHOD_MOVECONTACT, {last, book + "robert.vcf"}), 0) << h.LastError();
    // Follows the contact to its new URL, so that the DELETE and the GET below aim at the contact
    // that exists on either server.
    last = book + "robert.vcf";
  }
  ASSERT_EQ(h.Do(VELQUOR_CARDDAV_METHOD_DELETECONTACT, {last}), 0) << h.LastError();
  // A second read proves the deletion: the server's refusal gives 151, and the 404 is found in the
  // error text.
  EXPECT_EQ(h.Do(VELQUOR_CARDDAV_METHOD_GETCONTACT, {last}), 151);
  EXPECT_NE(h.LastError().find("404"), std::string::npos) << h.LastError();
}

// Runs each test of the fixture once per server, with the server's name in the test name.
INSTANTIATE_TEST_SUITE_P(Servers, CardDavComponentServers,
                         ::testing::Values(peer_test::CollectionServer::kRadicale,
                                           peer_test::CollectionServer::kXandikos),
                         peer_test::CollectionServerName);

}  // namespace
}  // namespace velquor
