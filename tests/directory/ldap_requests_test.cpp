// LDAP requests as bytes: each request code, its controls and its trail.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "directory/ldap/ldap_client_engine.h"
#include "directory/ldap_test_tlv.h"
#include "test_util.h"

namespace velquor {
namespace {

using namespace ldap_test;

// Each call adds one entry to all three lists, so index i in each of them belongs to call i. The
// texts are copied into strings and stay readable after the callback returns.
struct TrailRecorder : LdapEventInterface {
  int FirePITrail(int direction, const char* description, const char* message) override {
    directions.push_back(direction);
    descriptions.emplace_back(description);
    messages.emplace_back(message);
    return 0;
  }
  std::vector<int> directions;
  std::vector<std::string> descriptions, messages;
};

// Encoding leaves MessageId as it was, which is why test after test expects Int(1) however often
// it encodes. The check is an EXPECT because gtest's ASSERT macros cannot be used in a function
// that returns a value.
std::string Encode(LdapClientEngine& engine, int code, std::string* trail = nullptr) {
  DerBuffer message;
  ByteString text;
  EXPECT_EQ(engine.EncodeRequest(code, engine.MessageId, engine.Password, message, text), 0) << code;
  if (trail != nullptr) *trail = test_util::Str(text);
  return Of(message);
}

// The count grows first so that the new row's index exists when the setters run. A failed ASSERT
// leaves only this helper, and the calling test goes on. The value ends at its first NUL, because
// its length is taken through std::string.
void AddRow(LdapClientEngine& engine, const char* type, const char* value, int op = 0) {
  const int row = engine.AttrCount();
  ASSERT_EQ(engine.SetAttrCount(row + 1), 0);
  ASSERT_EQ(engine.SetAttrType(row, type), 0);
  ASSERT_EQ(engine.SetAttrValue(row, value, static_cast<int>(std::string(value).size())), 0);
  ASSERT_EQ(engine.SetAttrModOp(row, op), 0);
}

// With only DN and filter set, the expected bytes pin the engine's defaults: scope 2, alias
// handling 0, both limits 0, and an empty attribute list because there are no rows.
TEST(LdapRequests, FirstSearch) {
  LdapClientEngine engine;
  engine.DN.Assign("dc=x");
  engine.SearchFilter.Assign("(cn=a)");
  std::string trail;
  EXPECT_EQ(Encode(engine, kLdapSearch, &trail),
            Seq(Int(1) + E(0x63, Octets("dc=x") + Enum(2) + Enum(0) + Int(0) + Int(0) + Bool(false) +
                                     E(0xA3, Octets("cn") + Octets("a")) + Seq(""))));
  EXPECT_EQ(trail, "searchRequest(1) \"dc=x\" filter=\"(cn=a)\"");
  engine.SearchReturnValues = 0;
  engine.SearchFilter.Assign("(cn=a");
  DerBuffer message;
  ByteString text;
  EXPECT_EQ(engine.EncodeRequest(kLdapSearch, 1, engine.Password, message, text), 335);
  // A filter of nothing but blanks gets the same error as a broken one; it is not read as "match
  // everything".
  engine.SearchFilter.Assign("  ");
  EXPECT_EQ(engine.EncodeRequest(kLdapSearch, 1, engine.Password, message, text), 335);
}

// A row with an empty type adds its value to the attribute above it. The rows cn=x, ""=y and
// mail=m therefore encode as two attributes, cn with the set {x, y} and mail with {m}.
TEST(LdapRequests, AttributeLists) {
  LdapClientEngine engine;
  engine.DN.Assign("cn=x");
  AddRow(engine, "cn", "x");
  AddRow(engine, "", "y");
  AddRow(engine, "mail", "m");
  EXPECT_EQ(Encode(engine, kLdapAdd),
            Seq(Int(1) + E(0x68, Octets("cn=x") + Seq(Seq(Octets("cn") + E(0x31, Octets("x") + Octets("y"))) +
                                                     Seq(Octets("mail") + E(0x31, Octets("m")))))));
  engine.ClearAttributes();
  // In a modify, the empty value gives an empty set (31 00), not a set that holds one empty
  // string. The operation number is written as the Enum in front of the attribute.
  AddRow(engine, "description", "", 1);  // delete the whole attribute
  AddRow(engine, "mail", "n", 2);
  EXPECT_EQ(Encode(engine, kLdapModify),
            Seq(Int(1) + E(0x66, Octets("cn=x") + Seq(Seq(Enum(1) + Seq(Octets("description") + E(0x31, ""))) +
                                                     Seq(Enum(2) + Seq(Octets("mail") + E(0x31, Octets("n"))))))));
  engine.ClearAttributes();
  EXPECT_EQ(Encode(engine, kLdapAdd), Seq(Int(1) + E(0x68, Octets("cn=x") + Seq(""))));
  // compare takes the first row, or empty texts without rows
  EXPECT_EQ(Encode(engine, kLdapCompare), Seq(Int(1) + E(0x6E, Octets("cn=x") + Seq(Octets("") + Octets("")))));
  AddRow(engine, "sn", "y");
  EXPECT_EQ(Encode(engine, kLdapCompare), Seq(Int(1) + E(0x6E, Octets("cn=x") + Seq(Octets("sn") + Octets("y")))));
  // Row 0 has operation 0, and the out-of-range index 1 returns 0 as well. The return value cannot
  // tell the two apart; only lastErrorCode does.
  EXPECT_EQ(engine.GetAttrModOp(0), 0);
  EXPECT_EQ(engine.GetAttrModOp(1), 0);
  EXPECT_EQ(engine.lastErrorCode, kLdapAttributeIndexError);
  EXPECT_EQ(test_util::Str(engine.lastErrorText), "Invalid attribute index (out of range).");
}

// One engine runs through all requests, so fields set for an earlier one stay set. Each request
// reads just its own: the delete below ignores NewRDN and NewSuperior.
TEST(LdapRequests, OtherOperations) {
  LdapClientEngine engine;
  engine.DN.Assign("cn=a,dc=x");
  engine.NewRDN.Assign("cn=b");
  EXPECT_EQ(Encode(engine, kLdapModifyDn),
            Seq(Int(1) + E(0x6C, Octets("cn=a,dc=x") + Octets("cn=b") + Bool(true))));
  // While NewSuperior is empty its element is left out, as in the request above; once set, it
  // follows the boolean under tag 0x80.
  engine.NewSuperior.Assign("dc=y");
  engine.DeleteOldRDN = 0;
  std::string trail;
  EXPECT_EQ(Encode(engine, kLdapModifyDn, &trail),
            Seq(Int(1) + E(0x6C, Octets("cn=a,dc=x") + Octets("cn=b") + Bool(false) + E(0x80, "dc=y"))));
  EXPECT_EQ(trail, "modifyRDNRequest(1) \"cn=a,dc=x\" newRDN=\"cn=b\"");
  // The DN is the content of the request tag itself, with no octet string inside. The tag is
  // application class, primitive, number 10: 0x40 + 10 = 0x4A. Constructed requests start from
  // 0x60 instead, so add, number 8, is 0x68.
  EXPECT_EQ(Encode(engine, kLdapDelete), Seq(Int(1) + E(0x4A, "cn=a,dc=x")));
  // Two ids are in play: Int(1) is the abandon message's own, while 7 names the request to give up
  // and is the bare content of tag 0x50.
  engine.AbandonMessageId = 7;
  EXPECT_EQ(Encode(engine, kLdapAbandon, &trail), Seq(Int(1) + E(0x50, B({7}))));
  EXPECT_EQ(trail, "abandonRequest(1) abandonMessageId=\"7\"");
  EXPECT_EQ(Encode(engine, kLdapUnbind, &trail), Seq(Int(1) + E(0x42, "")));
  EXPECT_EQ(trail, "unbindRequest(1)");
  engine.ExtendedRequestName.Assign("1.3.6.1.4.1.4203.1.11.3");
  EXPECT_EQ(Encode(engine, kLdapExtended, &trail), Seq(Int(1) + E(0x77, E(0x80, "1.3.6.1.4.1.4203.1.11.3"))));
  EXPECT_EQ(trail, "extendedReq(1)");
  // The value element 0x81 appears only once a value is set. The kLdapStartTls request takes its
  // name from ExtendedRequestName too, so the name set for the extended request shows up again
  // here, and its trail text is empty.
  engine.ExtendedRequestValue.Assign("v");
  EXPECT_EQ(Encode(engine, kLdapStartTls, &trail),
            Seq(Int(1) + E(0x77, E(0x80, "1.3.6.1.4.1.4203.1.11.3") + E(0x81, "v"))));
  EXPECT_EQ(trail, "");
  DerBuffer message;
  ByteString text;
  EXPECT_EQ(engine.EncodeRequest(12, 1, engine.Password, message, text), kLdapInvalidAction);
}

// A simple bind sends the DN and the password. The SASL binds send an empty name instead, and the
// DN then shows only in the trail text.
TEST(LdapRequests, Binds) {
  LdapClientEngine engine;
  engine.DN.Assign("cn=admin");
  engine.Password.Assign("secret");
  std::string trail;
  EXPECT_EQ(Encode(engine, kLdapBind, &trail), Seq(Int(1) + E(0x60, Int(3) + Octets("cn=admin") + E(0x80, "secret"))));
  EXPECT_EQ(trail, "bindRequest(1) \"cn=admin\" simple");
  engine.SetAuthMechanism(7);
  // EXTERNAL must not send credentials kept from an earlier exchange: the expected element is
  // present but empty.
  engine.SaslCredentials.Assign("left over");
  EXPECT_EQ(Encode(engine, kLdapBind, &trail),
            Seq(Int(1) + E(0x60, Int(3) + Octets("") + E(0xA3, Octets("EXTERNAL") + Octets("")))));
  EXPECT_EQ(trail, "bindRequest(1) \"cn=admin\" sasl EXTERNAL");
  engine.SetAuthMechanism(1);
  // Without credentials DIGEST-MD5 leaves the element out, where EXTERNAL writes an empty one. The
  // "left over" text must be gone by now, or it would appear here.
  EXPECT_EQ(Encode(engine, kLdapBind), Seq(Int(1) + E(0x60, Int(3) + Octets("") + E(0xA3, Octets("DIGEST-MD5")))));
  engine.SaslCredentials.Assign("\x01\xAB", 2);
  EXPECT_EQ(Encode(engine, kLdapBind, &trail),
            Seq(Int(1) + E(0x60, Int(3) + Octets("") + E(0xA3, Octets("DIGEST-MD5") + Octets("\x01\xAB")))));
  EXPECT_EQ(trail, "bindRequest(1) \"cn=admin\" sasl DIGEST-MD5 saslToken=\"01AB\"");
  for (const auto& [mechanism, name] : {std::pair<int, const char*>{2, "GSS-SPNEGO"}, {3, "GSS-SPNEGO"}, {6, "GSSAPI"}}) {
    engine.SetAuthMechanism(mechanism);
    engine.SaslCredentials.Clear();
    EXPECT_EQ(Encode(engine, kLdapBind), Seq(Int(1) + E(0x60, Int(3) + Octets("") + E(0xA3, Octets(name)))));
  }
  // The last valid mechanism was 6, so the first pass shows that an unsupported number resets the
  // setting to 0 and does not keep the old value.
  for (int other : {4, 5, 8, -1}) {
    engine.SetAuthMechanism(other);
    EXPECT_EQ(engine.AuthMechanism, 0) << other;
  }
}

// The trail and the debug copy of a simple bind show a fixed mask, whatever
// the password's length; the bytes sent keep the password.
TEST(LdapRequests, SentMessageTrailMasksThePassword) {
  LdapClientEngine engine;
  TrailRecorder trail;
  engine.SetEventInterface(&trail);
  engine.DN.Assign("cn=admin");
  engine.Password.Assign("pw");
  engine.SendRequest(kLdapBind);  // not connected: the send fails, the trail is written
  // This has to stop the test on failure, since the lines below index the first entry.
  ASSERT_EQ(trail.messages.size(), 1u);
  EXPECT_EQ(trail.directions[0], 0);
  EXPECT_EQ(trail.descriptions[0], "bindRequest(1) \"cn=admin\" simple");
  // The searches work because the text sits within one dump row. The DN fills offsets 12 to 19,
  // the password's tag and length 20 and 21, so the mask or "pw" starts at 22, in the row that
  // covers 16 to 31. A DN of another length could split it across two rows.
  const std::string& dump = trail.messages[0];
  EXPECT_NE(dump.find("******"), std::string::npos) << dump;
  EXPECT_EQ(dump.find("pw"), std::string::npos) << dump;
  // The id is used up even though the send failed.
  EXPECT_EQ(engine.MessageId, 2);
  // The dump: offset, 16 cells, two blanks, the characters; CR LF between lines.
  EXPECT_EQ(dump.substr(0, 10), "00000000  ");
  EXPECT_EQ(dump.substr(10, 3 * 16 + 2 + 16 + 2).substr(3 * 16 + 2 + 16), "\r\n");
  // With masking off the password is found, which shows that the search above would have caught
  // it.
  engine.MaskSensitiveData = false;
  engine.SendRequest(kLdapBind);
  EXPECT_NE(trail.messages[1].find("pw"), std::string::npos);

  engine.SearchFilter.Assign("(cn=a))");
  // The filter is refused while encoding, before any trail is written, so the count stays at 2.
  EXPECT_EQ(engine.SendRequest(kLdapSearch), 335);
  EXPECT_EQ(test_util::Str(engine.lastErrorText), "Error in search filter.");
  EXPECT_EQ(trail.messages.size(), 2u);
}

// The action frame without a peer: codes that never reach the wire.
TEST(LdapRequests, ActionStates) {
  LdapClientEngine engine;
  // Set by hand to stand for a search in progress, so no server is needed.
  engine.CurrentAction = 3;
  EXPECT_EQ(engine.PerformAction(kLdapSearch), kLdapBusy);
  EXPECT_EQ(test_util::Str(engine.lastErrorText), "Busy performing current action.");
  EXPECT_EQ(engine.CurrentAction, 3);  // the running search goes on
  EXPECT_EQ(engine.PerformAction(0), 0);  // abort is taken at any time
  EXPECT_EQ(engine.CurrentAction, 0);
  EXPECT_EQ(engine.PerformAction(16), kLdapInvalidAction);
  EXPECT_EQ(test_util::Str(engine.lastErrorText), "Invalid Action code");
  EXPECT_EQ(engine.PerformAction(kLdapUnbind), 0);  // nothing to close, nothing sent
  EXPECT_EQ(engine.MessageId, 1);
  // A search on a closed link binds first; here the connect fails and ends it.
  engine.SetRemoteHost("127.0.0.1");
  // The test counts on nothing listening on this loopback port. It checks only for a nonzero
  // result, not for a particular connect error.
  engine.SetRemotePort(1);
  engine.SetSslStartMode(kSslStartNone);
  EXPECT_NE(engine.PerformAction(kLdapSearch), 0);
  // A failed action has to reset this, or later calls would get kLdapBusy as at the top of this
  // test.
  EXPECT_EQ(engine.CurrentAction, 0);
  EXPECT_EQ(engine.Closing, 0);
}

TEST(LdapRequests, HexDumpLayout) {
  ByteString dump;
  LdapClientEngine::AppendHexDump("AB\x01", 3, dump);
  // Three bytes leave 13 of 16 cells empty, three blanks each, and the character column is padded
  // by 13 too. The unprintable 0x01 shows as a dot.
  EXPECT_EQ(test_util::Str(dump), "00000000  41 42 01 " + std::string(13 * 3, ' ') + "  AB." + std::string(13, ' '));
  const std::string seventeen(17, 'z');
  LdapClientEngine::AppendHexDump(seventeen.data(), 17, dump);
  // A full row is 10 + 48 + 2 + 16 = 76 characters, so the 17th byte opens a second row at offset
  // 0x10.
  EXPECT_EQ(test_util::Str(dump).substr(3 * 16 + 10 + 2 + 16, 12), "\r\n00000010  ");
}

TEST(LdapRequests, SearchControls) {
  LdapClientEngine engine;
  engine.DN.Assign("dc=x");
  engine.SearchFilter.Assign("(cn=a)");
  const std::string body =
      E(0x63, Octets("dc=x") + Enum(2) + Enum(0) + Int(0) + Int(0) + Bool(false) + E(0xA3, Octets("cn") + Octets("a")) +
                  Seq(Octets("cn")));
  AddRow(engine, "cn", "");
  EXPECT_EQ(Encode(engine, kLdapSearch), Seq(Int(1) + body));

  // Both setters build the control bytes at once, and the checks below read them before anything
  // is encoded.
  ASSERT_EQ(engine.SetPageSize(5), 0);
  ASSERT_EQ(engine.SetSortAttributes("-sn cn"), 0);
  const std::string paged =
      Seq(Octets("1.2.840.113556.1.4.319") + Bool(false) + Octets(Seq(Int(5) + Octets(""))));
  // A leading "-" marks reverse order (FF). Ascending keys write their flag as well, with 00.
  const std::string sort = Seq(Octets("1.2.840.113556.1.4.473") + Bool(false) +
                               Octets(Seq(Seq(Octets("sn") + E(0x81, B({0xFF}))) + Seq(Octets("cn") + E(0x81, B({0}))))));
  EXPECT_EQ(Of(engine.SortControl), sort);
  EXPECT_EQ(Of(engine.PagedResultsControl), paged);
  // Whitespace separates the items, and hex digits after an OID are its value. 1.2.4 has none, so
  // its control ends after the boolean.
  ASSERT_EQ(LdapClientEngine::ParseControlList("1.2.3 0102\t1.2.4", engine.RequestControlOids,
                                               engine.RequestControlValues),
            0);
  const std::string extra = Seq(Octets("1.2.3") + Bool(false) + Octets(B({1, 2}))) + Seq(Octets("1.2.4") + Bool(false));
  EXPECT_EQ(Encode(engine, kLdapSearch), Seq(Int(1) + body + E(0xA0, paged + sort + extra)));
  // Other requests carry only the host's controls.
  EXPECT_EQ(Encode(engine, kLdapDelete), Seq(Int(1) + E(0x4A, "dc=x") + E(0xA0, extra)));

  // The next page: the saved attribute names, the cookie, the trail fields.
  engine.ClearAttributes();
  // The paged control is stored as finished bytes, so a new cookie takes effect only after the
  // rebuild below. PagingContinues must be set as well, because the attribute rows have just been
  // cleared.
  engine.PageCookie.Assign("\xC0\x01", 2);
  ASSERT_EQ(engine.BuildPagedResultsControl(), 0);
  engine.PagingContinues = 1;
  std::string trail;
  const std::string next = Encode(engine, kLdapSearch, &trail);
  EXPECT_NE(next.find(Seq(Octets("cn"))), std::string::npos);
  EXPECT_NE(next.find(Octets(Seq(Int(5) + Octets("\xC0\x01")))), std::string::npos);
  EXPECT_EQ(trail, "searchRequest(1) \"dc=x\" filter=\"(cn=a)\" size=\"5\" pageCookie=\"C001\"");

  engine.SingleResultMode = true;
  // In single result mode the size drops to 0 and the control built for 5 is removed; neither the
  // old 5 nor the new 9 remains.
  engine.SetPageSize(9);
  EXPECT_EQ(engine.PageSize, 0);
  EXPECT_EQ(engine.PagedResultsControl.Length(), 0);
  engine.SetSortAttributes("");
  EXPECT_EQ(engine.SortControl.Length(), 0);
}

// A slash splits a key into attribute and matching rule. Blanks are not merged: the two in a row
// yield an empty key between cn and sn, three keys in all.
TEST(LdapRequests, SortKeys) {
  LdapClientEngine engine;
  ASSERT_EQ(engine.SetSortAttributes("cn/caseIgnoreOrderingMatch  -sn"), 0);
  const std::string keys = Seq(Seq(Octets("cn") + E(0x80, "caseIgnoreOrderingMatch") + E(0x81, B({0}))) +
                               Seq(Octets("") + E(0x81, B({0}))) + Seq(Octets("sn") + E(0x81, B({0xFF}))));
  EXPECT_EQ(Of(engine.SortControl), Seq(Octets("1.2.840.113556.1.4.473") + Bool(false) + Octets(keys)));
  EXPECT_EQ(test_util::Str(engine.SortAttributes), "cn/caseIgnoreOrderingMatch  -sn");
}

}  // namespace
}  // namespace velquor
