// LDAP responses fed as bytes: framing, results, entries, pages, errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "directory/ldap/ldap_client_engine.h"
#include "directory/ldap_test_tlv.h"
#include "test_util.h"

namespace velquor {
namespace {

using namespace ldap_test;

// Turns engine events into text lines, so a test compares both content and order with one vector.
// The engine's trail texts go to a separate list. The overrides return 0, and engine must be set
// before a Result event arrives, since FireResult reads through it.
struct Recorder : LdapEventInterface {
  int FireError(int code, const char* text) override {
    log.push_back("Error " + std::to_string(code) + " " + text);
    return 0;
  }
  int FireResult(int id, const char* dn, int code, const char* text) override {
    // The reference count is read while the event runs, so refs= shows what the engine had already
    // stored by then. An empty dn or text leaves two spaces in a row, as in "Result 1  49".
    log.push_back("Result " + std::to_string(id) + " " + dn + " " + std::to_string(code) + " " + text + " refs=" +
                  std::to_string(engine->ReferenceURLs.Count()));
    return 0;
  }
  int FireSearchResult(int id, const char* dn) override {
    log.push_back("SearchResult " + std::to_string(id) + " " + dn);
    return 0;
  }
  int FireSearchResultReference(int id, const char* url) override {
    log.push_back("Reference " + std::to_string(id) + " " + url);
    return 0;
  }
  int FireSearchComplete(int id, const char*, int code, const char* text) override {
    log.push_back("SearchComplete " + std::to_string(id) + " " + std::to_string(code) + " " + text);
    return 0;
  }
  int FireSearchPage(int id, const char*, int, const char*, int& cancel) override {
    log.push_back("SearchPage " + std::to_string(id));
    // Answers the engine through the reference parameter: 0 lets paging go on, 1 stops it after
    // this page.
    cancel = cancelPages;
    return 0;
  }
  int FireExtendedResponse(int id, const char*, int code, const char*, const char* name, const char* value,
                           int length) override {
    // The value is taken by its length rather than up to a NUL, so binary values are logged whole
    // and an empty one leaves a trailing space.
    log.push_back("Extended " + std::to_string(id) + " " + std::to_string(code) + " " + name + " " +
                  std::string(value, static_cast<std::size_t>(length)));
    return 0;
  }
  int FirePITrail(int direction, const char* description, const char*) override {
    trails.push_back(std::to_string(direction) + " " + description);
    return 0;
  }
  LdapClientEngine* engine = nullptr;
  int cancelPages = 0;
  std::vector<std::string> log, trails;
};

// Wires engine and recorder to each other by address, so a Fixture has to stay where it was built;
// a copy would hold pointers into the old one.
struct Fixture {
  Fixture() {
    events.engine = &engine;
    engine.SetEventInterface(&events);
  }
  // Passes the bytes with their size, so NULs inside the BER data survive, and hands back
  // OnDataIn's code, where 0 means no error.
  int Feed(const std::string& bytes) { return engine.OnDataIn(bytes.data(), static_cast<int>(bytes.size())); }
  LdapClientEngine engine;
  Recorder events;
};

// Builds the common LDAPResult body: ENUMERATED code, matched DN and diagnostic text, in that
// fixed order. The caller's extra goes behind them inside the same operation, which is where a
// referral (0xA3) or an extended response's name (0x8A) and value (0x8B) belong.
std::string Result(uint8_t tag, int code, const std::string& dn = "", const std::string& text = "",
                   const std::string& extra = "") {
  return E(tag, E(0x0A, B({code})) + Octets(dn) + Octets(text) + extra);
}
std::string Message(int id, const std::string& op, const std::string& controls = "") {
  // The controls element is optional and is left out altogether when there are none, rather than
  // sent empty.
  return Seq(Int(id) + op + (controls.empty() ? "" : E(0xA0, controls)));
}
// A search entry with two attributes and three values: cn has a and b, sn has c.
std::string Entry(const std::string& dn) {
  return E(0x64, Octets(dn) + Seq(Seq(Octets("cn") + E(0x31, Octets("a") + Octets("b"))) +
                                  Seq(Octets("sn") + E(0x31, Octets("c")))));
}

TEST(LdapResponses, SplitAndBatchedMessages) {
  Fixture f;
  // No request is sent here, so the test sets by hand what sending one would leave behind: the
  // running action and the message id whose responses are awaited.
  f.engine.CurrentAction = 3;
  f.engine.PendingMessageId = 2;
  const std::string batch = Message(2, Entry("cn=a,dc=x")) + Message(2, E(0x73, Octets("ldap://h/dc=y"))) +
                            Message(2, Result(0x65, 0));
  // One byte at a time: each message is handled once its last byte is in.
  for (std::size_t i = 0; i < batch.size(); ++i) EXPECT_EQ(f.Feed(batch.substr(i, 1)), 0);
  const std::vector<std::string> expected = {"SearchResult 2 cn=a,dc=x", "Reference 2 ldap://h/dc=y",
                                             "SearchComplete 2 0 [ok]"};
  EXPECT_EQ(f.events.log, expected);
  EXPECT_EQ(f.engine.CurrentAction, 0);
  // The attribute list has a row for each value, cn=a, cn=b and sn=c. Row 1 holds "b" with an
  // empty type because it continues the cn of row 0. The reference and the final result that came
  // after the entry have not cleared the list.
  EXPECT_EQ(f.engine.AttrCount(), 3);
  EXPECT_EQ(std::string(f.engine.AttrType.GetItem(1)), "");
  EXPECT_EQ(std::string(f.engine.AttrValue.GetItem(1)), "b");
  EXPECT_EQ(std::string(f.engine.GetAttrValueByType("sn")), "c");
  EXPECT_EQ(f.events.trails[0], "1 searchResEntry(2) \"cn=a,dc=x\"");
  EXPECT_EQ(f.events.trails[2], "1 searchResDone(2) success(0)");
  // The same three in one chunk.
  f.events.log.clear();
  // With this set, the reference raises a SearchResult as well, with its URL in place of the DN,
  // so the same batch logs four lines instead of three. Action and id are set again because the
  // first run's final result ended the search.
  f.engine.IncludeSearchReferences = true;
  f.engine.CurrentAction = 3;
  f.engine.PendingMessageId = 2;
  EXPECT_EQ(f.Feed(batch), 0);
  EXPECT_EQ(f.events.log.size(), 4u);
  EXPECT_EQ(f.events.log[2], "SearchResult 2 ldap://h/dc=y");
}

// A message of 64 KiB and more is read where it lies in the receive buffer
// (it takes the buffer over) rather than from a copy: the same entries,
// values and trail dumps come whatever the message's size around that
// boundary, the messages before and after it in the buffer, and the pieces
// the bytes arrive in, also when the bytes behind an entry are delivered
// from inside its event (as a host's processData does) while the entry is
// still read.
TEST(LdapResponses, LargeMessagesReadInPlaceAsCopied) {
  // Logs the first attribute value of each entry and keeps the trail dumps instead of the trail
  // descriptions.
  struct Values : Recorder {
    int FireSearchResult(int id, const char* dn) override {
      // The value is copied into the log before any late bytes are delivered, because the nested
      // OnDataIn may change what the pointer refers to.
      const char* value = nullptr;
      int length = 0;
      engine->GetAttrValue(0, value, length);
      log.push_back(std::string(dn) + " " + std::to_string(id) + " " + std::string(value, static_cast<size_t>(length)));
      if (std::string(dn) == "cn=first" && !late.empty()) {
        // The bytes move to a local and late is emptied before the nested call, so they are
        // delivered once and stay alive until OnDataIn returns.
        const std::string bytes = std::move(late);
        late.clear();
        engine->OnDataIn(bytes.data(), static_cast<int>(bytes.size()));
      }
      return 0;
    }
    int FirePITrail(int, const char*, const char* dump) override {
      dumps.emplace_back(dump);
      return 0;
    }
    std::vector<std::string> dumps;
    std::string late;  // delivered from the event of cn=first
  };
  // An entry of cn=<dn> whose one value makes its message total bytes long.
  auto entry = [](const std::string& dn, size_t total) {
    // Starts with a value that is too long and drops a byte at a time until the message fits,
    // since the size of the nested BER length fields itself depends on the value's length. The
    // repeating alphabet makes shifted or misplaced bytes show up in the comparison.
    std::string value(total, 'v');
    for (size_t i = 0; i < value.size(); ++i) value[i] = static_cast<char>('a' + i % 26);
    for (;;) {
      const std::string message = Message(2, E(0x64, Octets(dn) + Seq(Seq(Octets("o") + E(0x31, Octets(value))))));
      if (message.size() <= total) return std::make_pair(message, value);
      value.pop_back();
    }
  };
  // 65535 and 65536 lie on either side of the 64 KiB boundary; 200000 is well past it.
  for (const size_t total : {size_t{65535}, size_t{65536}, size_t{200000}}) {
    const auto [first, firstValue] = entry("cn=first", total);
    const auto [second, secondValue] = entry("cn=second", total);
    const auto [small, smallValue] = entry("cn=small", 100);
    const std::string done = Message(2, Result(0x65, 0));
    const std::vector<std::string> expected = {"cn=small 2 " + smallValue, "cn=first 2 " + firstValue,
                                               "cn=second 2 " + secondValue, "SearchComplete 2 0 [ok]"};
    // Pieces of 0: cn=small and cn=first at once, the rest from the event
    // of cn=first.
    for (const size_t piece : {size_t{0}, size_t{1000}, size_t{65537}, std::string::npos}) {
      SCOPED_TRACE(std::to_string(total) + " bytes in pieces of " + std::to_string(piece));
      Values v;
      LdapClientEngine engine;
      v.engine = &engine;
      engine.SetEventInterface(&v);
      engine.CurrentAction = 3;
      engine.PendingMessageId = 2;
      if (piece == 0) {
        const std::string bytes = small + first;
        // Must be in place before OnDataIn, as the event of cn=first fires inside that call.
        v.late = second + done;
        ASSERT_EQ(engine.OnDataIn(bytes.data(), static_cast<int>(bytes.size())), 0);
      }
      const std::string bytes = small + first + second + done;
      // A piece of 0 skips this loop, which would otherwise never advance. With npos, min picks
      // the whole input and at then jumps past the end, so there is one pass.
      for (size_t at = 0; piece != 0 && at < bytes.size(); at += piece) {
        ASSERT_EQ(engine.OnDataIn(bytes.data() + at, static_cast<int>(std::min(piece, bytes.size() - at))), 0);
      }
      // Comparing inside EXPECT_TRUE keeps a failure from printing values of up to 200000 bytes.
      EXPECT_TRUE(v.log == expected) << v.log.size() << " events";
      // Each entry's dump shows the contents of its attribute list.
      ASSERT_EQ(v.dumps.size(), 4u);
      // Dump 0 belongs to cn=small and dump 3 to the final result, so the two large entries are at
      // 1 and 2.
      for (const auto& [index, value] : {std::make_pair(1, firstValue), std::make_pair(2, secondValue)}) {
        ByteString dump;
        // Rebuilds the single attribute without the outer list header, since the dump covers the
        // contents of the list.
        const std::string list = Seq(Octets("o") + E(0x31, Octets(value)));
        LdapClientEngine::AppendHexDump(list.data(), static_cast<int>(list.size()), dump);
        EXPECT_TRUE(v.dumps[index] == test_util::Str(dump)) << "the dump of entry " << index;
      }
    }
  }
}

TEST(LdapResponses, ResultTexts) {
  Fixture f;
  f.engine.CurrentAction = 1;
  f.engine.PendingMessageId = 1;
  // A refusal by the server is a normal response: Feed returns 0 and the code travels in the
  // event. With no text from the server, the engine supplies its own in brackets.
  EXPECT_EQ(f.Feed(Message(1, Result(0x61, 49))), 0);
  EXPECT_EQ(f.events.log.back(), "Result 1  49 [invalid credentials] refs=0");
  EXPECT_EQ(f.events.trails.back(), "1 bindResponse(1) invalidCredentials(49)");
  f.engine.PendingMessageId = 2;
  // Text sent by the server is passed on as it is, without brackets. Only the awaited id was
  // renewed for this response.
  EXPECT_EQ(f.Feed(Message(2, Result(0x67, 32, "dc=x", "no entry"))), 0);
  EXPECT_EQ(f.events.log.back(), "Result 2 dc=x 32 no entry refs=0");
  EXPECT_EQ(f.events.trails.back(), "1 modifyResponse(2) noSuchObject(32) \"dc=x\" desc=\"no entry\"");
  // A referral fills the reference list before the Result event.
  f.engine.PendingMessageId = 3;
  // Code 10 comes without text and gets none filled in, hence the two spaces before refs=2.
  EXPECT_EQ(f.Feed(Message(3, Result(0x67, 10, "", "", E(0xA3, Octets("ldap://a/") + Octets("ldap://b/"))))), 0);
  EXPECT_EQ(f.events.log.back(), "Result 3  10  refs=2");
  // Covers known codes as well as a gap (35), a value just past a known one (81) and a negative
  // one; codes without a name still show their number.
  const struct {
    int code;
    const char* name;
  } kNames[] = {{0, "success(0)"}, {14, "saslBindInProgress(14)"}, {35, "unknown(35)"}, {80, "other(80)"},
                {81, "unknown(81)"}, {-1, "unknown(-1)"}};
  for (const auto& c : kNames) {
    ByteString name;
    LdapClientEngine::GetResultCodeName(c.code, name);
    EXPECT_EQ(test_util::Str(name), c.name);
  }
  ByteString text("kept");
  // A description that is already there is never overwritten here, and code 14 has no standard
  // text, so an empty one stays empty.
  LdapClientEngine::FillResultDescription(49, text);
  EXPECT_EQ(test_util::Str(text), "kept");
  text.Clear();
  LdapClientEngine::FillResultDescription(14, text);
  EXPECT_EQ(text.Length(), 0);
}

TEST(LdapResponses, ExtendedAndUnknownResponses) {
  Fixture f;
  // The middle message has tag 0x79, decimal 121, which the engine reports as unknown. Feed still
  // returns 0 for it, and the next response is read as usual.
  const std::string responses[] = {Message(4, Result(0x78, 0, "", "", E(0x8A, "1.2.3") + E(0x8B, "val"))),
                                   Message(5, E(0x79, E(0x80, "1.2"))), Message(6, Result(0x6B, 0))};
  for (int i = 0; i < 3; ++i) {
    f.engine.CurrentAction = 10;
    f.engine.PendingMessageId = 4 + i;
    EXPECT_EQ(f.Feed(responses[i]), 0);
  }
  const std::vector<std::string> expected = {"Extended 4 0 1.2.3 val", "Error 336 unknown response type: 121.",
                                             "Result 6  0 [ok] refs=0"};
  EXPECT_EQ(f.events.log, expected);
  EXPECT_EQ(f.events.trails[1], "1  unknown response type: 121.");
  // The error code outlasts the successful response 6 that followed it.
  EXPECT_EQ(f.engine.lastErrorCode, 336);
}

// A message that cannot be read ends processing with an error, and the
// bytes after it are dropped rather than left waiting.
TEST(LdapResponses, UndecodableMessagesEndProcessing) {
  // The first three cases break the length field: no length octets after 0x80, five of them
  // although the value is just 5, and 0x80000000, which does not fit a signed 32-bit int. The last
  // two are well framed but lack the id (446) or the operation (447).
  const struct {
    const char* what;
    std::string bytes;
    int code;
  } kCases[] = {
      {"long form without octets", B({0x30, 0x80, 0x02, 0x01, 0x01, 0x00, 0x00}), 446},
      {"five length octets", B({0x30, 0x85, 0, 0, 0, 0, 5, 2, 1, 1, 0x42, 0}), 446},
      {"length past 2^31", B({0x30, 0x84, 0x80, 0, 0, 0}), 446},
      {"no message id", Seq(E(0x42, "")), 446},
      {"no operation", Seq(Int(1)), 447},
  };
  for (const auto& c : kCases) {
    Fixture f;
    f.engine.CurrentAction = 3;
    f.engine.PendingMessageId = 2;
    // A valid final result for the awaited id follows the broken bytes in the same chunk. The
    // single log line below shows that it was not read.
    EXPECT_EQ(f.Feed(c.bytes + Message(2, Result(0x65, 0))), c.code) << c.what;
    ASSERT_EQ(f.events.log.size(), 1u) << c.what;
    EXPECT_EQ(f.events.log[0], "Error " + std::to_string(c.code) + " Error decoding incoming data.") << c.what;
    EXPECT_EQ(f.engine.ActionError, c.code);
    EXPECT_EQ(f.engine.CurrentAction, 0);
    // Nothing stays buffered: new data starts at a message boundary.
    f.engine.PendingMessageId = 3;
    EXPECT_EQ(f.Feed(Message(3, Result(0x6B, 0))), 0);
    EXPECT_EQ(f.events.log.back(), "Result 3  0 [ok] refs=0") << c.what;
  }
  // An incomplete long-form header waits for its bytes.
  Fixture f;
  // 0x84 announces four length octets and one has come, so this is unfinished rather than wrong:
  // no error and no event.
  EXPECT_EQ(f.Feed(B({0x30, 0x84, 0})), 0);
  EXPECT_TRUE(f.events.log.empty());
}

TEST(LdapResponses, PagedSearch) {
  Fixture f;
  f.engine.CurrentAction = 3;
  f.engine.DN.Assign("dc=x");
  f.engine.SearchFilter.Assign("(cn=*)");
  ASSERT_EQ(f.engine.SetPageSize(2), 0);
  // The paging control's value is itself a BER sequence of a size estimate (0) and the cookie,
  // here the two bytes AB CD.
  const std::string paged = Seq(Octets("1.2.840.113556.1.4.319") + Octets(Seq(Int(0) + Octets("\xAB\xCD"))));
  f.events.cancelPages = 1;
  f.engine.PendingMessageId = 7;
  EXPECT_EQ(f.Feed(Message(7, Result(0x65, 0), paged)), 0);
  // SearchPage is the last event: a cancelled search ends without SearchComplete, and the cookie
  // stays in PageCookie.
  EXPECT_EQ(f.events.log.back(), "SearchPage 7");
  EXPECT_EQ(f.engine.CurrentAction, 0);
  EXPECT_EQ(test_util::Str(f.engine.PageCookie), "\xAB\xCD");
  EXPECT_EQ(f.events.trails.back(), "1 searchResDone(7) success(0) pageCookie=\"ABCD\"");
  EXPECT_EQ(f.engine.ResponseControlOids.Count(), 0);  // consumed by the engine's own paging

  // Not cancelled: the next page goes out with the returned cookie.
  f.events.cancelPages = 0;
  f.engine.CurrentAction = 3;
  f.engine.PendingMessageId = 8;
  // The next request goes out from inside this call. It carries id 1 because 7 and 8 were set by
  // the test and not counted by the engine.
  f.Feed(Message(8, Result(0x65, 0), paged));
  ASSERT_GE(f.events.trails.size(), 2u);
  bool sent = false;
  // Looks through the whole trail, as other lines may follow the request.
  for (const auto& t : f.events.trails) sent |= t == "0 searchRequest(1) \"dc=x\" filter=\"(cn=*)\" size=\"2\" pageCookie=\"ABCD\"";
  EXPECT_TRUE(sent);
  EXPECT_EQ(f.engine.PagingContinues, 0);

  // Without paging of its own the engine lists the server's control.
  Fixture g;
  g.engine.CurrentAction = 3;
  g.engine.PendingMessageId = 2;
  // The second control also carries a criticality flag, which the parser has to step over to reach
  // the value "v", listed below as hex 76.
  EXPECT_EQ(g.Feed(Message(2, Result(0x65, 0), paged + Seq(Octets("1.2.9") + Bool(true) + Octets("v")))), 0);
  EXPECT_EQ(g.events.log.back(), "SearchComplete 2 0 [ok]");
  ByteString text;
  LdapClientEngine::FormatControlList(g.engine.ResponseControlOids, g.engine.ResponseControlValues, text);
  EXPECT_EQ(test_util::Str(text), "1.2.840.113556.1.4.319 30070201000402abcd 1.2.9 76");
}

// Each response belongs to the request of its message id; one for another
// id (a request given up on, a forged one) changes nothing.
TEST(LdapResponses, ResponsesMatchTheirRequestById) {
  // Each row feeds a response under an id that is not awaited, then one that must be read. The
  // last row has no stray message; its id 0 marks an unsolicited notification, which is accepted
  // although 5 is pending.
  const struct {
    const char* what;
    int action;
    int pending;
    std::string stray;     // dropped
    std::string awaited;   // then read
    std::vector<std::string> log;
  } cases[] = {
      {"a bind answered by another id", 1, 1, Message(7, Result(0x61, 0)), Message(1, Result(0x61, 49)),
       {"Result 1  49 [invalid credentials] refs=0"}},
      {"a timed-out search's late end before a compare", 8, 3, Message(2, Result(0x65, 32)),
       Message(3, Result(0x6F, 6)), {"Result 3  6 [TRUE] refs=0"}},
      {"an entry of an abandoned search", 3, 5, Message(4, Entry("cn=old")), Message(5, Entry("cn=new")),
       {"SearchResult 5 cn=new"}},
      {"an unsolicited notification is read and ends nothing", 3, 5,
       "", Message(0, Result(0x78, 52, "", "", E(0x8A, "1.3.6.1.4.1.1466.20036"))),
       {"Extended 0 52 1.3.6.1.4.1.1466.20036 "}},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.engine.CurrentAction = c.action;
    f.engine.PendingMessageId = c.pending;
    EXPECT_EQ(f.Feed(c.stray), 0) << c.what;
    EXPECT_TRUE(f.events.log.empty()) << c.what;
    // The stray response must not end the running action, even where it is a final result.
    EXPECT_EQ(f.engine.CurrentAction, c.action) << c.what;
    EXPECT_EQ(f.Feed(c.awaited), 0) << c.what;
    EXPECT_EQ(f.events.log, c.log) << c.what;
  }
  // Once its result is in, a request's id is no longer awaited.
  Fixture f;
  f.engine.CurrentAction = 7;
  f.engine.PendingMessageId = 9;
  // Both results come in one chunk. The first sets the awaited id to -1, so the second, with code
  // 32, matches nothing and raises no event.
  EXPECT_EQ(f.Feed(Message(9, Result(0x6B, 0)) + Message(9, Result(0x6B, 32))), 0);
  EXPECT_EQ(f.events.log, std::vector<std::string>{"Result 9  0 [ok] refs=0"});
  EXPECT_EQ(f.engine.PendingMessageId, -1);
}

TEST(LdapResponses, ResponseControlListsAreBounded) {
  Fixture f;
  f.engine.PendingMessageId = 1;
  std::string controls;
  // Sends 20 controls more than the lists hold. The last item kept is the last one sent, number
  // maximum + 19, so the ones given up came earlier. OIDs and values stay equal in number.
  for (int i = 0; i < kLdapMaxResponseControls + 20; ++i) controls += Seq(Octets("1.2." + std::to_string(i)));
  EXPECT_EQ(f.Feed(Message(1, Result(0x6B, 0), controls)), 0);
  EXPECT_EQ(f.engine.ResponseControlOids.Count(), kLdapMaxResponseControls);
  EXPECT_EQ(f.engine.ResponseControlValues.Count(), kLdapMaxResponseControls);
  EXPECT_EQ(std::string(f.engine.ResponseControlOids.GetItem(kLdapMaxResponseControls - 1)),
            "1.2." + std::to_string(kLdapMaxResponseControls + 19));
  PackedStringList oids, values;
  // Any run of blanks or line breaks separates the tokens, which are read as pairs of OID and hex
  // value. "-" stands for an empty value, and "zz9", which is not hex, becomes the single byte FF.
  ASSERT_EQ(LdapClientEngine::ParseControlList("  1.2.3\r\n0aFF 1.2.4 - 1.2.5 zz9", oids, values), 0);
  ASSERT_EQ(oids.Count(), 3);
  EXPECT_EQ(values.GetItemLength(0), 2);
  EXPECT_EQ(values.GetItemLength(1), 0);
  EXPECT_EQ(static_cast<uint8_t>(values.GetItem(2)[0]), 0xFF);  // not hex
  ByteString text;
  // Writing the lists back gives lower-case hex and single spaces, so the text is normalised
  // rather than identical to the input.
  LdapClientEngine::FormatControlList(oids, values, text);
  EXPECT_EQ(test_util::Str(text), "1.2.3 0aff 1.2.4 - 1.2.5 ff");
}

TEST(LdapResponses, DataWhileClosingAndPaused) {
  Fixture f;
  f.engine.Closing = 1;
  // While the engine is closing, incoming data is accepted without an error and raises no event.
  EXPECT_EQ(f.Feed(Message(1, Result(0x6B, 0))), 0);
  EXPECT_TRUE(f.events.log.empty());
  f.engine.Closing = 0;
  // Single-result mode: delivery pauses after each entry.
  f.engine.SingleResultMode = true;
  f.engine.CurrentAction = 3;
  f.engine.PendingMessageId = 2;
  // All three messages arrive at once, but one event comes out; the engine turns its accept flag
  // off and holds the rest.
  EXPECT_EQ(f.Feed(Message(2, Entry("cn=1")) + Message(2, Entry("cn=2")) + Message(2, Result(0x65, 0))), 0);
  EXPECT_EQ(f.events.log.size(), 1u);
  EXPECT_FALSE(f.engine.GetAcceptData());
  // Turning the flag on delivers the next held message from inside this call, with no new bytes
  // fed, and the entry pauses delivery again. That is why a second call is needed for the final
  // result.
  f.engine.SetAcceptData(true);
  EXPECT_EQ(f.events.log.size(), 2u);
  EXPECT_EQ(f.events.log.back(), "SearchResult 2 cn=2");
  f.engine.SetAcceptData(true);
  EXPECT_EQ(f.events.log.back(), "SearchComplete 2 0 [ok]");
}

}  // namespace
}  // namespace velquor
