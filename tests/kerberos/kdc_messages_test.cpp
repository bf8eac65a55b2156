// The Kerberos messages with MIT libkrb5's codec as the oracle: what the
// client builds (AS-REQ, TGS-REQ, AP-REQ and authenticator, the GSS-API
// token) decoded by MIT, and what a KDC sends (KRB-ERROR, AS-REP, TGS-REP)
// encoded by MIT and fed to the client, in memory or over a loopback TCP
// connection.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "crypto/random_source.h"
#include "kerberos/kerberos_client.h"
#include "mit_messages.h"
#include "test_util.h"
#include "tool_oracle.h"

namespace velquor {
namespace {

using test_util::ByteStringOf;
using test_util::Str;

// krb5_data is a pointer and a length that owns nothing, so the tests keep the encoded bytes in a
// named string for as long as a decoder reads them.
krb5_data D(const std::string& s) { return mit::Data(s); }

// Puts the record length of Kerberos over TCP before a message: four bytes, highest first. A reply
// of 1000 bytes gets 00 00 03 E8.
std::string U32Prefix(const std::string& s) {
  const uint32_t n = static_cast<uint32_t>(s.size());
  return std::string{static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                     static_cast<char>(n)} + s;
}

// 32 bytes, the key length of aes256; tests of shorter encryption types take a prefix of it.
const std::string kSessionKey(32, '\x42');

// A client with a ticket-granting ticket and its aes256 session key.
void HoldTgt(KerberosClient& c) {
  // The ticket and key are put straight into the client's fields, so a test can start at the TGS
  // step without an AS exchange. Reset comes first so that nothing from earlier use of the client
  // remains.
  c.Reset();
  c.SetUser("svc/web1@EXAMPLE.COM");
  c.SetSpn("HTTP/www.example.com");
  const std::string ticket = mit::EncodeTicket("krbtgt/EXAMPLE.COM@EXAMPLE.COM");
  c.Ticket.Assign(ticket.data(), static_cast<int>(ticket.size()));
  c.SessionKey.Assign(kSessionKey.data(), 32);
  // 18 is aes256-cts-hmac-sha1-96 and must agree with the 32 bytes of SessionKey.
  c.CurrentEncryptionType = 18;
}

// A client whose TGS-REQ for HTTP/www.example.com is sent, and the TGS-REP
// that answers it.
mit::Reply TgsSent(KerberosClient& t) {
  // The request bytes are dropped: building them is what sets RequestNonce, which the reply has to
  // repeat. No transport runs here, so the state that sending would lead to is set by hand.
  HoldTgt(t);
  ByteString request;
  EXPECT_EQ(0, t.BuildKdcRequest(12, request, false));
  t.ExchangeState = kExchangeTgsSent;
  mit::Reply tgs;
  tgs.as = false;
  tgs.client = "svc/web1@EXAMPLE.COM";
  tgs.nonce = static_cast<int32_t>(t.RequestNonce);
  // The authenticator of the TGS-REQ has no subkey, so the reply is encrypted under the session
  // key of the ticket-granting ticket.
  tgs.replyKey = kSessionKey;
  tgs.server = "HTTP/www.example.com@EXAMPLE.COM";
  return tgs;
}

// The name parts of a principal without its realm. The lengths are passed on because krb5_data
// need not end in a NUL.
std::vector<std::string> Components(krb5_const_principal p) {
  std::vector<std::string> out;
  for (int i = 0; i < p->length; ++i) out.emplace_back(p->data[i].data, p->data[i].length);
  return out;
}

TEST(KdcRequests, AsReqFieldsAsMitReadsThem) {
  KerberosClient c;
  c.Reset();
  c.SetUser("svc/web1@EXAMPLE.COM");
  // With all bits set, the result shows which ones an AS-REQ drops: 0xFFFFFFFF less 0xD7FFFFF4 is
  // 0x2800000B, that is forwarded, proxy, enc-tkt-in-skey, renew and validate, which have a
  // meaning only in a TGS-REQ.
  c.KdcOptions = 0xFFFFFFFF;
  // One byte for each encryption type, in order of preference: 0x12 is 18, 0x11 is 17, 0x17 is 23.
  c.EncryptionTypeList.Assign("\x12\x11\x17", 3);
  ByteString out;
  ASSERT_EQ(0, c.BuildKdcRequest(10, out, true));
  const std::string bytes = Str(out);
  krb5_data d = D(bytes);
  krb5_kdc_req* req = nullptr;
  ASSERT_EQ(0, decode_krb5_as_req(&d, &req));
  EXPECT_EQ(nullptr, req->padata) << "a first request without IncludePAC has no padata";
  EXPECT_EQ(static_cast<krb5_flags>(0xD7FFFFF4), req->kdc_options);
  EXPECT_EQ((std::vector<std::string>{"svc", "web1"}), Components(req->client));
  // Name type 1 is NT-PRINCIPAL for the user; the krbtgt service below has type 2, NT-SRV-INST.
  EXPECT_EQ(1, req->client->type);
  EXPECT_EQ("krbtgt/EXAMPLE.COM@EXAMPLE.COM", mit::Unparse(req->server));
  EXPECT_EQ(2, req->server->type);
  EXPECT_EQ(0, req->till) << "19700101000000Z: the longest the KDC allows";
  EXPECT_EQ(c.RequestNonce, static_cast<uint32_t>(req->nonce));
  // Below 2^30 the nonce is the same number signed or unsigned, so the casts to int32_t in these
  // tests do not change it.
  EXPECT_LT(c.RequestNonce, 0x40000000u);
  ASSERT_EQ(3, req->nktypes);
  EXPECT_EQ(18, req->ktype[0]);
  EXPECT_EQ(23, req->ktype[2]);
  krb5_free_kdc_req(mit::Shared().get(), req);

  // The nonce's content is always four bytes.
  const size_t nonce = bytes.find("\xA7\x06\x02\x04");
  // A7 06 is the field [7] with six bytes, 02 04 an INTEGER of four. DER drops leading zero bytes,
  // so four content bytes mean a value from 0x00800000 to 0x7FFFFFFF.
  EXPECT_NE(std::string::npos, nonce);

  // The same client now has an encryption type and a password, enough for an encrypted timestamp,
  // and also asks for a PAC.
  c.IncludePac = 1;
  c.CurrentEncryptionType = 18;
  c.SetPassword("pw");
  ASSERT_EQ(0, c.BuildKdcRequest(10, out, true));
  // The padata value [2], an OCTET STRING of seven bytes holding SEQUENCE { [0] BOOLEAN TRUE }:
  // the body of the PAC request, type 128.
  EXPECT_NE(std::string::npos, Str(out).find("\xA2\x09\x04\x07\x30\x05\xA0\x03\x01\x01\xFF", 0, 11));
  const std::string bytes1 = Str(out);
  d = D(bytes1);
  ASSERT_EQ(0, decode_krb5_as_req(&d, &req));
  ASSERT_NE(nullptr, req->padata);
  EXPECT_EQ(2, req->padata[0]->pa_type) << "the encrypted timestamp comes first";
  EXPECT_EQ(128, req->padata[1]->pa_type);
  krb5_free_kdc_req(mit::Shared().get(), req);
}

TEST(KdcRequests, TgsReqCarriesAnApReqForTheTicket) {
  KerberosClient c;
  HoldTgt(c);
  c.KdcOptions = 0x20000000;  // forwarded: kept in the TGS-REQ
  c.EncryptionTypeList.Clear();
  ByteString out;
  ASSERT_EQ(0, c.BuildKdcRequest(12, out, false));
  const std::string bytes2 = Str(out);
  krb5_data d = D(bytes2);
  krb5_kdc_req* req = nullptr;
  ASSERT_EQ(0, decode_krb5_tgs_req(&d, &req));
  EXPECT_EQ(0x20000000, req->kdc_options);
  EXPECT_EQ((std::vector<std::string>{"HTTP", "www.example.com"}), Components(req->server));
  EXPECT_EQ(0, req->server->type);
  EXPECT_EQ(0, req->nktypes);
  ASSERT_NE(nullptr, req->padata);
  // Type 1 is PA-TGS-REQ, whose content is a whole AP-REQ. The null pointer after it ends the
  // array, so it is the sole entry.
  ASSERT_EQ(1, req->padata[0]->pa_type);
  EXPECT_EQ(nullptr, req->padata[1]);
  // Copied out because freeing the request also frees the contents of its padata.
  const std::string apReq(reinterpret_cast<char*>(req->padata[0]->contents), req->padata[0]->length);
  krb5_free_kdc_req(mit::Shared().get(), req);
  // Field [8] with a SEQUENCE of length 0. The pattern ends in a NUL byte, so its length is given
  // to find; without it the search would stop one byte short.
  EXPECT_NE(std::string::npos, Str(out).find("\xA8\x02\x30\x00", 0, 4)) << "an empty etype list";

  d = D(apReq);
  krb5_ap_req* ap = nullptr;
  ASSERT_EQ(0, decode_krb5_ap_req(&d, &ap));
  EXPECT_EQ(0, ap->ap_options);
  EXPECT_EQ(0u, ap->authenticator.kvno) << "no kvno";
  // 7 is the key usage for the authenticator inside a TGS-REQ. The usage goes into the derived
  // key, so decryption fails if the client used the 11 of an ordinary AP-REQ.
  const std::string plain = mit::DecryptEncData(ap->authenticator, 18, kSessionKey, 7);
  krb5_free_ap_req(mit::Shared().get(), ap);
  ASSERT_FALSE(plain.empty());
  d = D(plain);
  krb5_authenticator* a = nullptr;
  ASSERT_EQ(0, decode_krb5_authenticator(&d, &a));
  ASSERT_NE(nullptr, a->checksum);
  // 16 is hmac-sha1-96-aes256, the checksum type that belongs to encryption type 18.
  EXPECT_EQ(16, a->checksum->checksum_type);
  EXPECT_EQ(nullptr, a->subkey);
  EXPECT_EQ(0u, a->seq_number);
  EXPECT_EQ(0, a->cusec);
  krb5_free_authenticator(mit::Shared().get(), a);
}

// Stands in for the system's random source: fills the whole buffer with FF and reports it as fully
// read, so that the caller does not ask again for the rest.
ssize_t AllOnes(void* buffer, std::size_t length, unsigned) {
  std::memset(buffer, 0xFF, length);
  return static_cast<ssize_t>(length);
}

TEST(ApReq, ServiceFormAsMitReadsIt) {
  // Encryption types with keys of 32 and 16 bytes; the subkey made for the service must have the
  // type and length of the session key.
  struct Case {
    int etype;
    int subkeyLength;
  } cases[] = {{18, 32}, {17, 16}, {20, 32}, {23, 16}};
  // The replacement holds for whatever draws random bytes from here on, so it is taken back at the
  // end of the test.
  random_source_test_seam::SetReadFunction(AllOnes);
  for (const Case& k : cases) {
    KerberosClient c;
    HoldTgt(c);
    c.CurrentEncryptionType = k.etype;
    c.SessionKey.Assign(kSessionKey.data(), KerberosKeyLength(k.etype));
    ByteString apReq;
    ASSERT_EQ(0, c.BuildApReq(apReq, apReq, false));
    // ap-options [2] as a BIT STRING: 00 unused bits, then 0x20000000, mutual-required. The nine
    // bytes are counted out because the pattern contains NULs.
    EXPECT_NE(std::string::npos, Str(apReq).find("\xA2\x07\x03\x05\x00\x20\x00\x00\x00", 0, 9));
    const std::string bytes3 = Str(apReq);
    krb5_data d = D(bytes3);
    krb5_ap_req* ap = nullptr;
    ASSERT_EQ(0, decode_krb5_ap_req(&d, &ap));
    EXPECT_EQ(AP_OPTS_MUTUAL_REQUIRED, ap->ap_options);
    // Key usage 11 is that of an AP-REQ to a service, unlike the 7 inside a TGS-REQ.
    const std::string plain = mit::DecryptEncData(ap->authenticator, k.etype, Str(c.SessionKey), 11);
    krb5_free_ap_req(mit::Shared().get(), ap);
    ASSERT_FALSE(plain.empty()) << k.etype;
    d = D(plain);
    krb5_authenticator* a = nullptr;
    ASSERT_EQ(0, decode_krb5_authenticator(&d, &a));
    ASSERT_NE(nullptr, a->subkey);
    EXPECT_EQ(k.etype, a->subkey->enctype);
    EXPECT_EQ(static_cast<unsigned>(k.subkeyLength), a->subkey->length);
    EXPECT_EQ(0x7FFFFFFFu, a->seq_number) << "never negative, even from random bytes FF FF FF FF";
    // The client must remember the very number it sent: FFFFFFFF with the top bit cleared.
    EXPECT_EQ(0x7FFFFFFF, c.LocalSequenceNumber);
    ASSERT_NE(nullptr, a->checksum);
    EXPECT_EQ(0x8003, a->checksum->checksum_type);
    const std::string gss(reinterpret_cast<char*>(a->checksum->contents), a->checksum->length);
    // The GSS-API checksum 0x8003 has little-endian numbers: the length 16, sixteen zero bytes for
    // no channel bindings, then the flags. 0x3E is 2+4+8+16+32: mutual, replay, sequence,
    // confidentiality and integrity, without delegation (1).
    EXPECT_EQ(std::string("\x10\x00\x00\x00", 4) + std::string(16, '\0') + std::string("\x3E\x00\x00\x00", 4), gss);
    EXPECT_EQ("svc/web1@EXAMPLE.COM", mit::Unparse(a->client));
    krb5_free_authenticator(mit::Shared().get(), a);
  }
  random_source_test_seam::SetReadFunction(nullptr);
}

TEST(ApReq, GssTokenFraming) {
  ByteString token;
  token.Assign("kept");
  // An empty AP-REQ is no error, and the output keeps what it held.
  EXPECT_EQ(0, KerberosClient::WrapGssInitialToken(ByteString(), token));
  EXPECT_EQ("kept", Str(token));
  // The Kerberos mechanism's OID in 11 bytes, then the token id 01 00 that marks an AP-REQ.
  const std::string prefix("\x06\x09\x2A\x86\x48\x86\xF7\x12\x01\x02\x02\x01\x00", 13);
  // Both sides of the DER length limit: 13+114 is 127, which fits the one-byte form 7F, while
  // 13+115 is 128 and needs 81 80.
  ASSERT_EQ(0, KerberosClient::WrapGssInitialToken(ByteStringOf(std::string(114, 'a')), token));
  EXPECT_EQ("\x60\x7F" + prefix + std::string(114, 'a'), Str(token));
  ASSERT_EQ(0, KerberosClient::WrapGssInitialToken(ByteStringOf(std::string(115, 'a')), token));
  EXPECT_EQ("\x60\x81\x80" + prefix + std::string(115, 'a'), Str(token));
}

// A client that sent its first AS-REQ as alice@EXAMPLE.COM.
void AsSent(KerberosClient& c, const char* password = "secret") {
  c.Reset();
  c.SetUser("alice@EXAMPLE.COM");
  c.SetPassword(password);
  c.EncryptionTypeList.Assign("\x12", 1);
  ByteString request;
  c.BuildKdcRequest(10, request, true);
  // ProcessKdcReply judges a reply by this state, so it must be set before a reply is fed in.
  c.ExchangeState = kExchangeAsSent;
}

// A null params means the default iteration count of the encryption type.
std::string Key(int etype, const char* password, const std::string& salt, const std::string* params) {
  return mit::StringToKey(etype, password, salt, params);
}

TEST(KdcReplies, KrbErrorTextsAndThePreauthenticationDemand) {
  struct Case {
    int code;
    bool clientTime;
    const char* text;
  } cases[] = {
      {24, true, "Received KRB-ERROR response. Error Code: 0x18 (KDC_ERR_PREAUTH_FAILED). "
                 "Pre-authentication information was invalid."},
      {37, false, "Received KRB-ERROR response. Error Code: 0x25 (KRB_AP_ERR_SKEW). The clock skew is too great."},
      {6, false, "Received KRB-ERROR response. Error Code: 0x6 (KDC_ERR_C_PRINCIPAL_UNKNOWN). "
                 "Client not found in Kerberos database."},
      {80, true, "Received KRB-ERROR response. Error Code: 0x50 (UNKNOWN). UNKNOWN."},
  };
  // A fresh client for each case, so that no state or text of an earlier error can satisfy the
  // check. Code 80 lies beyond the table, which ends at 76.
  for (const Case& k : cases) {
    KerberosClient c;
    AsSent(c);
    EXPECT_EQ(952, c.ProcessKdcReply(ByteStringOf(mit::KrbError(k.code, "EXAMPLE.COM", "", k.clientTime)))) << k.code;
    EXPECT_STREQ(k.text, c.lastErrorText.CStr());
  }

  // Without e-data the client falls back on rc4-hmac.
  KerberosClient c;
  // Code 25 demands pre-authentication. It is not a failure: the call returns 0 and the state asks
  // for the request to be sent again.
  AsSent(c);
  ASSERT_EQ(0, c.ProcessKdcReply(ByteStringOf(mit::KrbError(25, "EXAMPLE.COM", "", true))));
  EXPECT_EQ(kExchangeAsResend, c.ExchangeState);
  EXPECT_EQ(23, c.CurrentEncryptionType);

  // A second demand after a pre-authenticated request ends the exchange.
  ByteString request;
  ASSERT_EQ(0, c.BuildKdcRequest(10, request, false));
  c.ExchangeState = kExchangeAsSent;
  EXPECT_EQ(952, c.ProcessKdcReply(ByteStringOf(mit::KrbError(25, "EXAMPLE.COM", "", true))));
}

// ETYPE-INFO2 in a pre-authentication demand: its type, salt and string-to-key
// parameters decide the key of the encrypted timestamp and of the AS-REP.
TEST(KdcReplies, EtypeInfo2SaltAndParametersMakeTheKey) {
  const std::string params("\x00\x00\x20\x00", 4);  // 8192 iterations
  // The client offered 18 alone, so the salt and parameters of the first entry are expected, not
  // the empty ones listed for 17.
  std::string empty, info = mit::EncodeEtypeInfo2({{18, "ODD.SALT", params}, {17, "", ""}});
  const std::string methods = mit::PaDataSequence({mit::PaData(2, empty), mit::PaData(19, info)});
  KerberosClient c;
  AsSent(c);
  ASSERT_EQ(0, c.ProcessKdcReply(ByteStringOf(mit::KrbError(25, "EXAMPLE.COM", methods, false))));
  EXPECT_EQ(18, c.CurrentEncryptionType);
  EXPECT_EQ("ODD.SALT", Str(c.Salt));
  EXPECT_EQ(params, Str(c.S2kParams));

  ByteString request;
  ASSERT_EQ(0, c.BuildKdcRequest(10, request, false));
  const std::string bytes4 = Str(request);
  krb5_data d = D(bytes4);
  krb5_kdc_req* req = nullptr;
  ASSERT_EQ(0, decode_krb5_as_req(&d, &req));
  ASSERT_NE(nullptr, req->padata);
  ASSERT_EQ(2, req->padata[0]->pa_type);
  const std::string encrypted(reinterpret_cast<char*>(req->padata[0]->contents), req->padata[0]->length);
  krb5_free_kdc_req(mit::Shared().get(), req);
  // EncryptedData { [0] etype 18, [2] cipher }: no kvno between them.
  ASSERT_GT(encrypted.size(), 11u);
  // The first two bytes are the SEQUENCE header. A2 directly after the etype shows that [1], the
  // kvno, is absent.
  EXPECT_EQ(std::string("\xA0\x03\x02\x01\x12\xA2", 6), encrypted.substr(2, 6));
  // 11 is 2 bytes of SEQUENCE header, 5 of etype, 2 of the [2] header and 2 of the OCTET STRING
  // header; this holds while the lengths stay below 128.
  const std::string cipher = encrypted.substr(11);
  const std::string key = Key(18, "secret", "ODD.SALT", &params);
  const std::string defaultKey = Key(18, "secret", "ODD.SALT", nullptr);
  std::string plain;
  // Key usage 1 is that of the encrypted timestamp. That the key with the default count fails
  // shows that the 8192 iterations were really used.
  EXPECT_TRUE(mit::Decrypt(18, key, 1, cipher, &plain));
  EXPECT_FALSE(mit::Decrypt(18, defaultKey, 1, cipher, &plain));

  // The AS-REP encrypted under that key, answering the last nonce.
  c.ExchangeState = kExchangeAsSent;
  mit::Reply reply;
  reply.client = "alice@EXAMPLE.COM";
  reply.server = "krbtgt/EXAMPLE.COM@EXAMPLE.COM";
  reply.nonce = static_cast<int32_t>(c.RequestNonce);
  reply.replyKey = key;
  ASSERT_EQ(0, c.ProcessKdcReply(ByteStringOf(mit::EncodeReply(reply))));
  EXPECT_EQ(reply.sessionKey, Str(c.SessionKey));
  EXPECT_EQ(18, c.CurrentEncryptionType);
  // 0x61 is the tag of a Ticket, APPLICATION 1: the ticket is kept in its encoded form, ready to
  // go into an AP-REQ.
  EXPECT_EQ(0x61, static_cast<unsigned char>(c.Ticket[0]));
}

// Parameters asking for no or more than 2^24 iterations are refused: they
// would hold the client in string-to-key for hours.
TEST(KdcReplies, OutlandishIterationCountsAreRefused) {
  // Zero, one above the limit (0x01000001 is 2^24+1) and the largest value.
  for (const std::string& params : {std::string("\x00\x00\x00\x00", 4), std::string("\x01\x00\x00\x01", 4),
                                     std::string("\xFF\xFF\xFF\xFF", 4)}) {
    std::string info = mit::EncodeEtypeInfo2({{18, "", params}});
    KerberosClient c;
    AsSent(c);
    const std::string reply = mit::KrbError(25, "EXAMPLE.COM", mit::PaDataSequence({mit::PaData(19, info)}), false);
    // In a demand the bad parameters are dropped and the exchange goes on; in an AS-REP, below,
    // the same entry ends it with 202.
    ASSERT_EQ(0, c.ProcessKdcReply(ByteStringOf(reply))) << "errors of the e-data are not the exchange's";
    EXPECT_TRUE(c.S2kParams.IsEmpty());
    mit::Reply answer;
    answer.client = "alice@EXAMPLE.COM";
    answer.server = "krbtgt/EXAMPLE.COM@EXAMPLE.COM";
    // An arbitrary key will do, since the parameters have to be refused before a key could be
    // derived from the password.
    answer.replyKey = std::string(32, 'k');
    answer.padata.push_back(mit::PaData(19, info));
    c.ExchangeState = kExchangeAsSent;
    EXPECT_EQ(202, c.ProcessKdcReply(ByteStringOf(mit::EncodeReply(answer))));
    EXPECT_STREQ("Invalid string-to-key parameters", c.lastErrorText.CStr());
  }
}

TEST(KdcReplies, RepliesThatDoNotAnswerTheRequestAreRefused) {
  KerberosClient c;
  AsSent(c);
  c.CurrentEncryptionType = 18;
  mit::Reply reply;
  reply.client = "alice@EXAMPLE.COM";
  reply.server = "krbtgt/EXAMPLE.COM@EXAMPLE.COM";
  // Without ETYPE-INFO2 the salt is the realm followed by the parts of the name, here
  // EXAMPLE.COMalice.
  reply.replyKey = Key(18, "secret", "EXAMPLE.COMalice", nullptr);
  // The key is right and the nonce off by one, so the nonce alone can be the reason for the
  // refusal.
  reply.nonce = static_cast<int32_t>(c.RequestNonce + 1);
  EXPECT_EQ(953, c.ProcessKdcReply(ByteStringOf(mit::EncodeReply(reply))));
  EXPECT_STREQ("The KDC reply does not answer the request (nonce).", c.lastErrorText.CStr());
  EXPECT_TRUE(c.SessionKey.IsEmpty());

  // The reply still has the wrong nonce, yet the result is 1 and not 953: the message type is
  // looked at before the content.
  c.ExchangeState = kExchangeTgsSent;
  EXPECT_EQ(1, c.ProcessKdcReply(ByteStringOf(mit::EncodeReply(reply)))) << "an AS-REP while a TGS-REP is awaited";
  EXPECT_STREQ("Error response", c.lastErrorText.CStr());

  // A service ticket for another service than the one asked for.
  KerberosClient t;
  mit::Reply tgs = TgsSent(t);
  tgs.server = "HTTP/evil.example.com@EXAMPLE.COM";
  EXPECT_EQ(953, t.ProcessKdcReply(ByteStringOf(mit::EncodeReply(tgs))));
  EXPECT_STREQ("The KDC reply is for another service than the one requested.", t.lastErrorText.CStr());
  tgs.server = "HTTP/www.example.com@EXAMPLE.COM";
  // The session key is set again so that this reply is decrypted with the ticket-granting ticket's
  // key, whatever the refused one left behind. Its success shows that the service name was the
  // sole obstacle before.
  t.SessionKey.Assign(kSessionKey.data(), 32);
  EXPECT_EQ(0, t.ProcessKdcReply(ByteStringOf(mit::EncodeReply(tgs))));
}

// The reply's cleartext crealm and cname must name the client that asked:
// the encrypted part does not carry them, so a relay could otherwise pass
// off another principal's reply. A client that lets the KDC canonicalize
// the name takes the one given.
TEST(KdcReplies, RepliesForAnotherClientAreRefused) {
  // Each refused name differs in one thing: the name, the realm, an added component or the case of
  // the letters. 0x00010000 is the canonicalize option.
  const struct {
    const char* client;
    uint32_t kdcOptions;
    int code;
  } cases[] = {
      {"alice@EXAMPLE.COM", 0, 0},
      {"carol@EXAMPLE.COM", 0, 953},
      {"alice@EVIL.COM", 0, 953},
      {"alice/admin@EXAMPLE.COM", 0, 953},
      {"ALICE@EXAMPLE.COM", 0, 953},
      {"carol@EXAMPLE.COM", 0x00010000, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.client);
    KerberosClient k;
    AsSent(k);
    // Set after the request was built: the check reads the option when the reply comes in.
    k.KdcOptions = c.kdcOptions;
    k.CurrentEncryptionType = 18;
    mit::Reply reply;
    reply.client = c.client;
    reply.server = "krbtgt/EXAMPLE.COM@EXAMPLE.COM";
    // The key belongs to alice in all the cases, so every reply decrypts and the clear name alone
    // decides.
    reply.replyKey = Key(18, "secret", "EXAMPLE.COMalice", nullptr);
    reply.nonce = static_cast<int32_t>(k.RequestNonce);
    EXPECT_EQ(c.code, k.ProcessKdcReply(ByteStringOf(mit::EncodeReply(reply))));
    if (c.code != 0) {
      EXPECT_STREQ("The KDC reply is for another client than the one requested.", k.lastErrorText.CStr());
      // A refused reply must leave neither key nor ticket that a later step could use.
      EXPECT_TRUE(k.SessionKey.IsEmpty());
      EXPECT_TRUE(k.Ticket.IsEmpty());
    }
  }
  // A service ticket names the client of the ticket-granting ticket.
  KerberosClient t;
  mit::Reply tgs = TgsSent(t);
  tgs.client = "mallory@EXAMPLE.COM";
  EXPECT_EQ(953, t.ProcessKdcReply(ByteStringOf(mit::EncodeReply(tgs))));
  EXPECT_STREQ("The KDC reply is for another client than the one requested.", t.lastErrorText.CStr());

  // With canonicalize the KDC may name the client otherwise (a directory's
  // own spelling of it): the ticket-granting ticket then carries that name
  // into the service ticket's reply too.
  KerberosClient k;
  AsSent(k);
  k.KdcOptions = 0x00010000;
  k.CurrentEncryptionType = 18;
  mit::Reply as;
  as.client = "ALICE@EXAMPLE.COM";
  as.server = "krbtgt/EXAMPLE.COM@EXAMPLE.COM";
  as.replyKey = Key(18, "secret", "EXAMPLE.COMalice", nullptr);
  as.nonce = static_cast<int32_t>(k.RequestNonce);
  ASSERT_EQ(0, k.ProcessKdcReply(ByteStringOf(mit::EncodeReply(as)))) << k.lastErrorText.CStr();
  k.SetSpn("HTTP/www.example.com");
  ByteString request;
  ASSERT_EQ(0, k.BuildKdcRequest(12, request, false));
  k.ExchangeState = kExchangeTgsSent;
  mit::Reply service;
  service.as = false;
  service.client = as.client;
  service.server = "HTTP/www.example.com@EXAMPLE.COM";
  // Read after BuildKdcRequest, since the TGS-REQ has a nonce of its own, not the one of the
  // AS-REQ.
  service.nonce = static_cast<int32_t>(k.RequestNonce);
  service.replyKey = as.sessionKey;
  EXPECT_EQ(0, k.ProcessKdcReply(ByteStringOf(mit::EncodeReply(service)))) << k.lastErrorText.CStr();
}

// The TCP records of replies: a record is handed on once, when its last byte
// is there, whatever the pieces it came in; bytes after it wait for the next.
TEST(KdcTcpFraming, RecordsAreDeliveredWhole) {
  KerberosClient c;
  AsSent(c);
  std::string reply;
  // Looks for a reply of exactly 1000 bytes: one more byte of e-data makes the message one byte
  // longer, as its DER lengths stay in the two-byte form.
  for (size_t pad = 700; reply.size() != 1000 && pad < 1000; ++pad) {
    reply = mit::KrbError(24, "EXAMPLE.COM", std::string(pad, 'e'), true);
  }
  ASSERT_EQ(1000u, reply.size());
  const std::string record = U32Prefix(reply);
  KerberosTcpTransport& t = c.TcpTransport;
  ASSERT_EQ(0, t.SetActive(true));
  EXPECT_EQ(104, t.SetActive(true));
  // The record has 4+1000 bytes. The first piece ends inside the length prefix, the second four
  // bytes before the end of the body, and the third completes it.
  const size_t pieces[] = {2, 998, 4};
  size_t at = 0;
  for (size_t n : pieces) {
    EXPECT_EQ(0, c.ExchangeError) << "delivered before byte " << at;
    const int rc = t.OnTcpData(record.data() + at, static_cast<int>(n), "127.0.0.1", 88);
    at += n;
    // The return value of the last piece is left out here, as it may carry the error of the
    // delivered reply.
    if (at < record.size()) {
      EXPECT_EQ(0, rc);
    }
  }
  EXPECT_EQ(952, c.ExchangeError) << "the whole reply reached the client";

  // Two records in one block: the first goes on, the second waits for more data.
  AsSent(c);
  // Client and transport are both closed before the next activation, since activating an active
  // transport gives 104.
  c.SetActive(false);
  ASSERT_EQ(0, t.SetActive(false));
  ASSERT_EQ(0, t.SetActive(true));
  std::string demand = mit::KrbError(25, "EXAMPLE.COM", "", true);
  const std::string both = U32Prefix(demand) + record;
  EXPECT_EQ(0, t.OnTcpData(both.data(), static_cast<int>(both.size()), "127.0.0.1", 88));
  EXPECT_EQ(kExchangeAsResend, c.ExchangeState);
  // The rest of the block stays buffered with its prefix, 1004 bytes.
  EXPECT_EQ(static_cast<int>(record.size()), t.ReplyBuffer.Length());
  c.ExchangeState = kExchangeAsSent;
  // A call without new bytes is enough to hand on a record that is already complete in the buffer.
  EXPECT_EQ(952, t.OnTcpData(nullptr, 0, "127.0.0.1", 88));
}

// A KDC on a loopback TCP connection that writes its reply in pieces with
// pauses between them (the length prefix split, the body split) and then
// closes, as Heimdal's may: every piece is read and the reply reaches the
// client whole.
TEST(KdcTcpFraming, RepliesWrittenInPiecesAreReadWhole) {
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  ASSERT_EQ(0, bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a));
  ASSERT_EQ(0, listen(listener, 1));
  ASSERT_EQ(0, getsockname(listener, reinterpret_cast<sockaddr*>(&a), &n));
  const std::string record = U32Prefix(mit::KrbError(6, "EXAMPLE.COM", "", true));
  std::thread kdc([&] {
    // This wait and the receive timeout below are limited to 10 seconds, so that join cannot hang
    // if the client never connects or sends too little.
    pollfd p{listener, POLLIN, 0};
    if (poll(&p, 1, 10000) != 1) return;
    const int fd = accept(listener, nullptr, nullptr);
    timeval limit{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    unsigned char prefix[4];
    if (recv(fd, prefix, 4, MSG_WAITALL) == 4) {
      // Only the two low bytes of the length are used; the check that the high ones are zero
      // limits the request to 65535 bytes.
      std::string request((static_cast<size_t>(prefix[2]) << 8) | prefix[3], '\0');
      // The request is read to its end because closing a socket with unread data resets the
      // connection, and the client could then lose the reply.
      if (prefix[0] == 0 && prefix[1] == 0 && recv(fd, request.data(), request.size(), MSG_WAITALL) > 0) {
        // Ends of the pieces: half the prefix, the whole prefix, all but the last ten bytes,
        // everything.
        const size_t cuts[] = {2, 4, record.size() - 10, record.size()};
        size_t at = 0;
        for (size_t cut : cuts) {
          // MSG_NOSIGNAL keeps a client that has already gone from ending the test process with
          // SIGPIPE.
          send(fd, record.data() + at, cut - at, MSG_NOSIGNAL);
          at = cut;
          // The pause lets the client read one piece before the next is sent. Four of them take
          // 0.4 seconds, well within the client's Timeout of 5.
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
      }
    }
    close(fd);
  });
  KerberosClient c;
  // Reset reports success with 1, unlike the calls here that return 0.
  ASSERT_EQ(1, c.Reset());
  c.UseTcp = 1;
  c.SetTimeout(5, false);
  c.SetRemoteHost("127.0.0.1");
  c.SetRemotePort(ntohs(a.sin_port));
  c.SetUser("alice@EXAMPLE.COM");
  c.SetPassword("secret");
  c.SetSpn("HTTP/www.example.com");
  // Runs the whole exchange over the connection; 952 with the text below shows that the KDC's own
  // error arrived, not a connection or framing error.
  EXPECT_EQ(952, c.Authenticate());
  EXPECT_STREQ("Received KRB-ERROR response. Error Code: 0x6 (KDC_ERR_C_PRINCIPAL_UNKNOWN). "
               "Client not found in Kerberos database.",
               c.lastErrorText.CStr());
  // The thread uses listener and record by reference, so it must end before the listener is closed
  // and the locals go out of scope.
  kdc.join();
  c.TcpTransport.Connect(false);
  close(listener);
}

// Names of the error codes against impacket's table of RFC 4120's names,
// where they differ only as the client's table says.
TEST(KrbErrorTables, NamesAreRfc4120s) {
  std::string out;
  ASSERT_TRUE(testing_oracle::RunSystemPython(
      "from impacket.krb5 import constants as c\n"
      "for e in c.ErrorCodes: print(e.value, e.name)\n",
      "", &out))
      << "python3-impacket";
  std::map<int, std::string> names;
  std::istringstream lines(out);
  int code;
  std::string name;
  while (lines >> code >> name) names[code] = name;
  // The one code where the expected name is set here instead of being taken from impacket.
  names[52] = "KRB_ERR_REP_TOO_BIG";
  // Goes through the whole range, gaps included: a code that impacket does not list must give
  // UNKNOWN.
  for (int i = 1; i <= 76; ++i) {
    const std::string expected = names.count(i) != 0 ? names[i] : "UNKNOWN";
    EXPECT_EQ(expected, KerberosClient::KrbErrorName(i)) << i;
  }
  // Just outside both ends of the table, and a negative code: these must not index into it.
  for (int outside : {0, -1, 77}) {
    EXPECT_STREQ("UNKNOWN", KerberosClient::KrbErrorName(outside));
    EXPECT_STREQ("UNKNOWN", KerberosClient::KrbErrorText(outside));
  }
  // For code 27 the text is the name itself, while 43 gives UNKNOWN although it lies within the
  // range.
  EXPECT_STREQ("KDC_ERR_MUST_USE_USER2USER", KerberosClient::KrbErrorText(27));
  EXPECT_STREQ("UNKNOWN", KerberosClient::KrbErrorText(43));
}

}  // namespace
}  // namespace velquor
