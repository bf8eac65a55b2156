// The acceptor's checks on tickets made here under a keytab that MIT's
// ktutil wrote: the ticket's start and end times, the client named in the
// ticket against the authenticator's, AD-ETYPE-NEGOTIATION, ap-options and
// the form of the token, and the framing of the AP-REP, with the clock
// checks on and off.
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "file_test_dir.h"
#include "kerberos/kerberos_client.h"
#include "kerberos_peers.h"
#include "test_util.h"

namespace velquor {
namespace {

using test_util::Str;

// The one encryption type behind the keytab key, the ticket and the session key here. It is
// aes128-cts-hmac-sha1-96, so its keys are 16 bytes long.
constexpr int kEtype = 17;

// A KerberosTime `offset` seconds from now.
std::string TimeFromNow(long offset) {
  // A negative offset gives a time in the past. The text is formatted from UTC because it ends in
  // Z.
  const time_t t = time(nullptr) + offset;
  struct tm parts;
  gmtime_r(&t, &parts);
  char text[32];
  strftime(text, sizeof text, "%Y%m%d%H%M%SZ", &parts);
  return text;
}

// Writes the context tag [n] around a single element. Tagged(part, 5, time, 0x18), for instance,
// gives A5 around a GeneralizedTime. The sum 0xA0 + n is a one-byte tag, so n has to stay below
// 31.
void Tagged(DerBuffer& der, int n, const std::string& bytes, uint8_t tag) {
  der.BeginIndefinite(static_cast<uint8_t>(0xA0 + n));
  der.AppendElement(bytes.data(), static_cast<int>(bytes.size()), tag);
  der.EndConstructed(0);
}

struct TicketTimes {
  long start;  // seconds from now
  long end;
  const char* client;  // the cname in the ticket
};

// Fixture that plays KDC and client at once: Token() makes a ticket under the key that acceptor_
// loaded from the keytab, then an AP-REQ for it, and Accept() hands the result to acceptor_.
class AcceptorChecks : public FileTestDir {
 protected:
  void SetUp() override {
    FileTestDir::SetUp();
    if (!testing_oracle::HaveTool("ktutil")) GTEST_SKIP() << "krb5-user (ktutil) is not installed";
    keytab_ = Path("service.keytab");
    // The principal, the version number 3 and the type have to agree with what Token() writes into
    // the ticket, since the acceptor looks up its key in this keytab.
    ASSERT_TRUE(krb5_peers::MitKtutil(keytab_, {{"host/checks@CHECKS.TEST", 3, "aes128-cts-hmac-sha1-96", "pw", ""}}));
    ASSERT_EQ(1, acceptor_.Reset());
    ASSERT_EQ(0, acceptor_.SetKeytabFile(keytab_.c_str()));
    // Token() encrypts with entry 0, so the keytab must hold that one key and no other.
    ASSERT_EQ(1, acceptor_.Keytab.Entries.Count());
  }

  // The initial token of "alice@CHECKS.TEST" for a ticket with these times;
  // with authorizationData (the DER of an AuthorizationData), the
  // authenticator carries it.
  std::string Token(const TicketTimes& t, const std::string& authorizationData = "") {
    // Goes both into the ticket and into the initiator. The tests that read an AP-REP back build
    // their own initiator with the same sixteen 0x42 bytes, so a change here has to be made there
    // too.
    const std::string sessionKey(16, '\x42');
    DerBuffer part;
    // The part of the ticket that gets encrypted, EncTicketPart. Its fields must follow in
    // ascending tag order.
    part.BeginIndefinite(0x63);
    part.BeginIndefinite(0x30);
    const char flags[5] = {0, 0x40, 0, 0, 0};
    Tagged(part, 0, std::string(flags + 1, 4), 0x03);
    part.BeginIndefinite(0xA1);
    // The acceptor learns the session key only from here and decrypts the authenticator with it,
    // so it must equal initiator.SessionKey below.
    KerberosClient::EncodeEncryptionKey(part, kEtype, test_util::ByteStringOf(sessionKey));
    part.EndConstructed(0);
    Tagged(part, 2, "CHECKS.TEST", 0x1B);
    part.BeginIndefinite(0xA3);
    // The name comes from the case, while the authenticator always says alice; a case such as
    // "mallory" therefore gives a ticket that decrypts well but names someone else.
    KerberosClient::EncodePrincipalName(t.client, part, 1);
    part.EndConstructed(0);
    part.BeginIndefinite(0xA4);
    part.BeginIndefinite(0x30);
    part.BeginIndefinite(0xA0);
    part.AppendInteger(1);
    part.EndConstructed(0);
    Tagged(part, 1, "", 0x04);
    part.EndConstructed(0);
    part.EndConstructed(0);
    // Authentication time and start time are the same moment; the end time follows as field 7.
    Tagged(part, 5, TimeFromNow(t.start), 0x18);
    Tagged(part, 6, TimeFromNow(t.start), 0x18);
    Tagged(part, 7, TimeFromNow(t.end), 0x18);
    part.EndConstructed(0);
    part.EndConstructed(0);
    ByteString plain, key;
    plain.CopyFrom(part);
    key.CopyFrom(acceptor_.Keytab.Entries.At(0)->KeyBytes);
    KerberosEncryptedData encrypted;
    encrypted.etype = kEtype;
    encrypted.kvno = 3;
    // Key usage 2 is the one for a ticket under the service's long-term key. With another usage
    // number the acceptor could not decrypt it.
    KerberosClient::Encrypt(kEtype, plain, key, 2, encrypted.cipher, nullptr);
    DerBuffer ticket;
    ticket.BeginIndefinite(0x61);
    ticket.BeginIndefinite(0x30);
    ticket.BeginIndefinite(0xA0);
    ticket.AppendInteger(5);
    ticket.EndConstructed(0);
    Tagged(ticket, 1, "CHECKS.TEST", 0x1B);
    ticket.BeginIndefinite(0xA2);
    KerberosClient::EncodePrincipalName("host/checks", ticket, 2);
    ticket.EndConstructed(0);
    ticket.BeginIndefinite(0xA3);
    KerberosClient::EncodeEncryptedData(ticket, encrypted);
    // Closes, from the inside out, the [3] field, the SEQUENCE and the outer Ticket tag.
    for (int i = 0; i < 3; ++i) ticket.EndConstructed(0);

    // The client's own AP-REQ for that ticket.
    KerberosClient initiator;
    initiator.Reset();
    initiator.SetUser("alice@CHECKS.TEST");
    initiator.CurrentEncryptionType = kEtype;
    // Ticket and session key are set by hand in place of an exchange with a KDC, so BuildApReq has
    // what it needs without a network.
    initiator.Ticket.CopyFrom(ticket);
    initiator.SessionKey.Assign(sessionKey.data(), 16);
    ByteString apReq, token;
    EXPECT_EQ(initiator.BuildApReq(apReq, ByteString(), false), 0);
    // Replaces the whole AP-REQ from BuildApReq, because the added data must sit inside the
    // encrypted authenticator. The ticket and the session key stay the same.
    if (!authorizationData.empty()) {
      // The same AP-REQ with an authenticator of its own that carries the data.
      DerBuffer a;
      a.BeginIndefinite(0x62);
      a.BeginIndefinite(0x30);
      a.BeginIndefinite(0xA0);
      a.AppendInteger(5);
      a.EndConstructed(0);
      Tagged(a, 1, "CHECKS.TEST", 0x1B);
      a.BeginIndefinite(0xA2);
      KerberosClient::EncodePrincipalName("alice", a, 1);
      a.EndConstructed(0);
      DerBuffer checksum;
      KerberosClient::EncodeGssChecksumField(kServiceTokenGssFlags, checksum);
      // Appended without a wrapper between fields 2 and 4, so the helper's bytes have to bring
      // their own [3] tag.
      a.AppendBytes(checksum.Data(), checksum.Length());
      a.BeginIndefinite(0xA4);
      a.AppendInteger(0);
      a.EndConstructed(0);
      Tagged(a, 5, TimeFromNow(0), 0x18);
      // Fields 6 and 7, the initiator's subkey and sequence number, are left out of this
      // authenticator.
      a.BeginIndefinite(0xA8);
      a.AppendBytes(authorizationData.data(), static_cast<int>(authorizationData.size()));
      a.EndConstructed(0);
      a.EndConstructed(0);
      a.EndConstructed(0);
      ByteString plainAuthenticator;
      plainAuthenticator.CopyFrom(a);
      KerberosEncryptedData auth;
      auth.etype = kEtype;
      // Key usage 11 is the one for an AP-REQ authenticator, here under the session key rather
      // than the service's key.
      KerberosClient::Encrypt(kEtype, plainAuthenticator, initiator.SessionKey, 11, auth.cipher, nullptr);
      const char options[4] = {0x20, 0, 0, 0};  // mutual-required
      DerBuffer r;
      r.BeginIndefinite(0x6E);
      r.BeginIndefinite(0x30);
      r.BeginIndefinite(0xA0);
      r.AppendInteger(5);
      r.EndConstructed(0);
      r.BeginIndefinite(0xA1);
      r.AppendInteger(14);
      r.EndConstructed(0);
      // The leading zero byte is the BIT STRING's count of unused bits. It needs the explicit
      // length 1, as a plain "\0" literal would make an empty string.
      Tagged(r, 2, std::string("\0", 1) + std::string(options, 4), 0x03);
      r.BeginIndefinite(0xA3);
      r.AppendBytes(ticket.Data(), ticket.Length());
      r.EndConstructed(0);
      r.BeginIndefinite(0xA4);
      KerberosClient::EncodeEncryptedData(r, auth);
      for (int i = 0; i < 3; ++i) r.EndConstructed(0);
      apReq.CopyFrom(r);
    }
    EXPECT_EQ(KerberosClient::WrapGssInitialToken(apReq, token), 0);
    return Str(token);
  }

  // The 1 asks for a reply in GSS framing; the framing test passes 0 to get the bare AP-REP.
  int Accept(const std::string& token, ByteString& out) {
    return acceptor_.AcceptSecurityContext(token.data(), static_cast<int>(token.size()), 1, out);
  }

  std::string keytab_;
  KerberosClient acceptor_;
};

TEST_F(AcceptorChecks, TicketTimesAndClientNames) {
  struct Case {
    TicketTimes times;
    const char* text;  // "" when accepted
  };
  // The pairs at 200 and 400 seconds lie on either side of the allowed clock skew, once for the
  // end time and once for the start time. The last two rows have good times, so only the name can
  // fail them.
  const Case cases[] = {
      {{-60, 3600, "alice"}, ""},
      {{-7200, -200, "alice"}, ""},  // ended, but within the allowed skew
      {{-7200, -400, "alice"}, "The ticket has expired"},
      {{200, 3600, "alice"}, ""},
      {{400, 3600, "alice"}, "The ticket is not yet valid"},
      {{-60, 3600, "mallory"}, "The ticket and authenticator do not match"},
      {{-60, 3600, "alice/admin"}, "The ticket and authenticator do not match"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.times.start) + " " + std::to_string(c.times.end) + " " + c.times.client);
    const std::string token = Token(c.times);
    ByteString out;
    // Set again for each case, since a refused case leaves the checks off at the end of its round.
    acceptor_.CheckClockSkew = 1;
    const int rc = Accept(token, out);
    if (c.text[0] == 0) {
      EXPECT_EQ(rc, 0) << acceptor_.lastErrorText.CStr();
      EXPECT_EQ(acceptor_.IsInitiator, 0);
      EXPECT_EQ(acceptor_.ApRepSubkeyType, kEtype);
      continue;
    }
    EXPECT_EQ(rc, 202);
    EXPECT_STREQ(acceptor_.lastErrorText.CStr(), c.text);
    // Without the clock checks only the names still count.
    acceptor_.CheckClockSkew = 0;
    // The right side is true for texts without "match". "The ticket has expired" must therefore
    // now be accepted, while "do not match" must still be refused.
    EXPECT_EQ(Accept(token, out) == 0, std::string(c.text).find("match") == std::string::npos);
  }
}

TEST_F(AcceptorChecks, TheFramedApRepCarriesItsLengthAndReadsBackOnTheInitiator) {
  ByteString framed, bare;
  const std::string token = Token({-60, 3600, "alice"});
  ASSERT_EQ(Accept(token, framed), 0);
  const int subkeyType = acceptor_.ApRepSubkeyType;
  const std::string subkey = Str(acceptor_.ApRepSubkey);
  const int sequence = acceptor_.RemoteSequenceNumber;
  // Keeps the reads below in range: at most 3 header bytes and then the 13 bytes compared.
  ASSERT_GT(framed.Length(), 17);
  EXPECT_EQ(static_cast<uint8_t>(framed[0]), 0x60);
  // A length below 0x80 takes one byte, so the header is 2 bytes; otherwise it is 81 nn and the
  // header is 3. A content of 150 bytes starts 60 81 96, 153 bytes in all, and 153 - 3 = 150. This
  // holds up to 255 bytes of content.
  const int content = framed.Length() - (static_cast<uint8_t>(framed[1]) < 0x80 ? 2 : 3);
  EXPECT_EQ(static_cast<uint8_t>(framed[1]) < 0x80 ? static_cast<uint8_t>(framed[1]) : static_cast<uint8_t>(framed[2]),
            content);
  // The OID of the Kerberos mechanism (2 + 9 bytes), then 02 00, the token id of an AP-REP. The
  // explicit 13 keeps the final zero byte in the string.
  EXPECT_EQ(Str(framed).substr(framed.Length() - content, 13),
            std::string("\x06\x09\x2a\x86\x48\x86\xf7\x12\x01\x02\x02\x02\x00", 13));
  // The initiator holding the session key reads the subkey and number back.
  KerberosClient initiator;
  initiator.Reset();
  initiator.CurrentEncryptionType = kEtype;
  initiator.SessionKey.Assign(std::string(16, '\x42').data(), 16);
  ASSERT_EQ(initiator.ReadApRep(framed.Data(), framed.Length()), 0) << initiator.lastErrorText.CStr();
  EXPECT_EQ(initiator.ApRepSubkeyType, subkeyType);
  EXPECT_EQ(Str(initiator.ApRepSubkey), subkey);
  EXPECT_EQ(initiator.RemoteSequenceNumber, sequence);
  // Unframed, the same AP-REP starts with its own tag.
  acceptor_.CheckClockSkew = 0;
  // This token was already accepted above, and a repeat is refused as a replay while the clock
  // checks are on. Turning them off lets the second call succeed.
  ASSERT_EQ(acceptor_.AcceptSecurityContext(token.data(), static_cast<int>(token.size()), 0, bare), 0);
  EXPECT_EQ(static_cast<uint8_t>(bare[0]), 0x6F);
}

// AuthorizationData { { ad-type, ad-data } }.
std::string AuthorizationData(int type, const std::string& data) {
  DerBuffer d;
  // The outer SEQUENCE is the list, the inner one its single entry.
  d.BeginIndefinite(0x30);
  d.BeginIndefinite(0x30);
  d.BeginIndefinite(0xA0);
  d.AppendInteger(type);
  d.EndConstructed(0);
  Tagged(d, 1, data, 0x04);
  d.EndConstructed(0);
  d.EndConstructed(0);
  return Str(d);
}

// AD-IF-RELEVANT around AD-ETYPE-NEGOTIATION with the types.
std::string Negotiation(std::initializer_list<int> etypes) {
  DerBuffer list;
  list.BeginIndefinite(0x30);
  for (int e : etypes) list.AppendInteger(e);
  list.EndConstructed(0);
  // The data of the outer entry is itself a complete AuthorizationData. Negotiation({18, 17}) puts
  // the integers 02 01 12 and 02 01 11 in the innermost list, in order of preference.
  return AuthorizationData(1, AuthorizationData(129, Str(list)));
}

TEST_F(AcceptorChecks, EtypeNegotiationPicksTheFirstTypeTheAcceptorCanUse) {
  struct Case {
    std::string data;
    int subkeyType;
    int subkeyLength;
  };
  // {1, 17} passes over 1 and takes 17. {1, 2} offers nothing usable, so the subkey keeps the
  // session key's type. {20} shows that the chosen type need not be one the keytab has a key for.
  const Case cases[] = {
      {Negotiation({18, 17}), 18, 32},
      {Negotiation({1, 17}), 17, 16},
      {Negotiation({1, 2}), kEtype, 16},
      {Negotiation({20}), 20, 32},
      {AuthorizationData(129, std::string("\x30\x03\x02\x01\x13", 5)), 19, 16},  // not inside AD-IF-RELEVANT
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subkeyType);
    const std::string token = Token({-60, 3600, "alice"}, c.data);
    ByteString out;
    ASSERT_EQ(Accept(token, out), 0) << acceptor_.lastErrorText.CStr();
    EXPECT_EQ(acceptor_.ApRepSubkeyType, c.subkeyType);
    // The context as a whole moves to the subkey's type, away from the session key's type 17.
    EXPECT_EQ(acceptor_.CurrentEncryptionType, c.subkeyType);
    EXPECT_EQ(acceptor_.ApRepSubkey.Length(), c.subkeyLength);
  }
}

TEST_F(AcceptorChecks, OptionsAndTheFormOfTheToken) {
  const std::string good = Token({-60, 3600, "alice"});
  // pvno 5 and msg-type 14, then the options BIT STRING, as the AP-REQ starts.
  const std::string head("\xa0\x03\x02\x01\x05\xa1\x03\x02\x01\x0e\xa2\x07\x03\x05\x00\x20", 16);
  // Offsets in the cases count from here: 4 is the pvno value, 9 the msg-type value and 15 the
  // first byte of the options. These bytes are not encrypted, so changing them leaves the ticket
  // and authenticator readable.
  const size_t at = good.find(head);
  ASSERT_NE(at, std::string::npos);
  struct Case {
    size_t offset;  // from the start of head; ~0 for the OID's last byte
    char value;
    int rc;
    const char* text;
    bool reply;
  };
  // In the options byte 0x20 is mutual-required and 0x40 is use-session-key. 0x00 is accepted but
  // asks for no reply; 0x60 and 0x40 are refused with or without mutual-required.
  const Case cases[] = {
      {15, 0x00, 0, "", false},
      {15, 0x60, 202, "Use-session-key is not supported", false},
      {15, 0x40, 202, "Use-session-key is not supported", false},
      {4, 0x04, 202, "Invalid pvno", false},
      {9, 0x0f, 202, "Invalid msg-type", false},
      {~size_t{0}, 0x03, 202, "Invalid AP-REQ", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Every case reuses the same authenticator, so each gets an acceptor of its own that has not
    // seen it before.
    KerberosClient acceptor;
    ASSERT_EQ(1, acceptor.Reset());
    ASSERT_EQ(0, acceptor.SetKeytabFile(keytab_.c_str()));
    std::string token = good;
    // The OID has 9 bytes, so its last one is 8 past the start. Writing 03 there names another
    // mechanism.
    const size_t oidEnd = good.find("\x2a\x86\x48\x86\xf7\x12\x01\x02\x02") + 8;
    token[c.offset == ~size_t{0} ? oidEnd : at + c.offset] = c.value;
    ByteString out;
    EXPECT_EQ(acceptor.AcceptSecurityContext(token.data(), static_cast<int>(token.size()), 1, out), c.rc);
    if (c.rc != 0) {
      EXPECT_STREQ(acceptor.lastErrorText.CStr(), c.text);
    }
    // The output must be empty both after a refusal and after a success without mutual
    // authentication.
    EXPECT_EQ(out.IsEmpty(), !c.reply);
  }
}

#ifdef VELQUOR_KERBEROS_TEST_SETTINGS
TEST_F(AcceptorChecks, TheTestSettingsAcceptTheTokenAndReadTheApRep) {
  const std::string token = Token({-7200, -400, "alice"});  // expired: the setting does not check the clock
  const char* result = nullptr;
  ASSERT_EQ(acceptor_.Configure(("TestGSSParseAPReq=" + krb5_peers::Hex(token.data(), static_cast<int>(token.size())))
                                    .c_str(),
                                result),
            0)
      << acceptor_.lastErrorText.CStr();
  // Copied because the second Configure call below sets result again.
  const std::string apRep = result;
  ASSERT_EQ(apRep.substr(0, 2), "60");
  // Three lines joined by CRLF: the subkey's type, the subkey in hex and the sequence number. Both
  // sides must arrive at the same values.
  const std::string expected = std::to_string(acceptor_.ApRepSubkeyType) + "\r\n" +
                               krb5_peers::Hex(acceptor_.ApRepSubkey.Data(), acceptor_.ApRepSubkey.Length()) + "\r\n" +
                               std::to_string(acceptor_.RemoteSequenceNumber);
  KerberosClient initiator;
  initiator.Reset();
  // The setting takes the session key's type, the session key in hex and the framed AP-REP in hex,
  // also separated by CRLF.
  const std::string value = "17\r\n" + krb5_peers::Hex(std::string(16, '\x42').data(), 16) + "\r\n" + apRep;
  ASSERT_EQ(initiator.Configure(("TestGSSParseAPRep=" + value).c_str(), result), 0) << initiator.lastErrorText.CStr();
  EXPECT_EQ(std::string(result), expected);
}
#endif

}  // namespace
}  // namespace velquor
