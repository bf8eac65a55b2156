// Hello and ticket records: parsed from the handshake bytes of a real
// openssl s_client / s_server exchange on loopback and written back byte for
// byte, plus the edge cases of the wire forms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tls/messages/hello_records.h"
#include "tls/openssl_capture.h"

namespace velquor {
namespace {

using tls_test::Bs;
using tls_test::FromHex;
using tls_test::Hex;
using tls_test::Str;

using Message = tls_test::CapturedMessage;

// The messages come back by value, and Find hands out pointers into that vector, so a test must
// keep the result in a local for as long as it uses them.
std::vector<Message> Capture(const std::string& serverOptions, const std::string& clientOptions) {
  return tls_test::CaptureHandshake(serverOptions, clientOptions).messages;
}

// Returns the message called name that has nth others of that name before it, or null when there
// are too few. The count drops only on a name match, because && skips nth-- for the rest. With nth
// = 1 the first match sees 1 and leaves 0, and the second match is returned.
const Message* Find(const std::vector<Message>& messages, const std::string& name, int nth = 0) {
  for (const Message& m : messages) {
    if (m.name == name && nth-- == 0) return &m;
  }
  return nullptr;
}

TEST(HelloRecordsTest, Tls13HandshakeOfOpenssl) {
  // X25519 is listed first, which is why the first key share below is expected to be group 29 with
  // a 32-byte key.
  const std::vector<Message> messages = Capture("", "-groups X25519:P-256");
  const Message* clientHello = Find(messages, "ClientHello");
  const Message* serverHello = Find(messages, "ServerHello");
  const Message* ticket = Find(messages, "NewSessionTicket");
  // All three pointers are dereferenced below, so a failed exchange has to end the test here.
  ASSERT_TRUE(clientHello != nullptr && serverHello != nullptr && ticket != nullptr) << "openssl exchange failed";

  const std::string body = clientHello->Body();
  TlsClientHello hello;
  int offset = 0;
  // Parse takes offset by reference and moves it past what it read. Comparing it with the body
  // size afterwards shows that no byte was left over.
  ASSERT_EQ(hello.Parse(body.data(), offset, static_cast<int>(body.size())), 0);
  EXPECT_EQ(offset, static_cast<int>(body.size()));
  // TLS 1.3 freezes this field at the TLS 1.2 value. The real offer is in supported_versions,
  // which is searched for 0304 further down.
  EXPECT_EQ(hello.LegacyVersion, 0x0303);
  EXPECT_EQ(hello.Random.Length(), 32);
  EXPECT_EQ(hello.SessionId.Length(), 32);
  // The random follows the two version bytes, hence the slice that starts at 2.
  EXPECT_EQ(Hex(hello.Random), Hex(Bs(body.substr(2, 32))));
  EXPECT_EQ(hello.CipherSuites.GetItemAsInt64(0), 0x1302);
  ASSERT_EQ(hello.CompressionMethods.Count(), 1);
  const TlsExtension* keyShare = hello.Extensions.Find(tls_extension_types::kKeyShare);
  ASSERT_NE(keyShare, nullptr);
  LazyPointerArray<KeyShareEntry> shares;
  ASSERT_EQ(keyShare->GetKeyShares(shares), 0);
  ASSERT_GE(shares.Count(), 1);
  EXPECT_EQ(shares.At(0)->Group, 29);
  EXPECT_EQ(shares.At(0)->KeyExchange.Length(), 32);
  const TlsExtension* versions = hello.Extensions.Find(tls_extension_types::kSupportedVersions);
  ASSERT_NE(versions, nullptr);
  // The client's form is a length byte and a list that may name several versions, so the data is
  // searched, not compared whole.
  EXPECT_NE(Hex(versions->Data).find("0304"), std::string::npos);
  ByteString written;
  // Writing the parsed hello must give back the same bytes, so extensions have to keep their order
  // and their data, including types that nothing here looks at.
  ASSERT_EQ(hello.Serialize(written), 0);
  EXPECT_EQ(Hex(written), Hex(Bs(body)));

  const std::string serverBody = serverHello->Body();
  TlsServerHello server;
  // The client hello left offset at its own end, and Parse starts reading at offset, so it must go
  // back to zero.
  offset = 0;
  ASSERT_EQ(server.Parse(serverBody.data(), offset, static_cast<int>(serverBody.size())), 0);
  EXPECT_EQ(offset, static_cast<int>(serverBody.size()));
  EXPECT_EQ(server.Version, 0x0303);
  EXPECT_EQ(server.CipherSuiteCode, 0x1302);
  // A TLS 1.3 server echoes the session id of the client hello, which ties the two parsed records
  // together.
  EXPECT_EQ(Hex(server.SessionId), Hex(hello.SessionId));
  KeyShareEntry entry;
  // The server's key_share is one bare entry without the list length of the client's form, so it
  // is read by a different getter from GetKeyShares.
  ASSERT_EQ(server.GetKeyShareEntry(entry), 0);
  EXPECT_EQ(entry.Group, 29);
  EXPECT_EQ(entry.KeyExchange.Length(), 32);
  ASSERT_NE(server.Extensions.Find(tls_extension_types::kSupportedVersions), nullptr);
  // A server names just the chosen version, with no list length, so the whole data can be
  // compared.
  EXPECT_EQ(Hex(server.Extensions.Find(tls_extension_types::kSupportedVersions)->Data), "0304");
  WireBuffer serverWritten;
  ASSERT_EQ(server.Serialize(serverWritten), 0);
  EXPECT_EQ(Hex(Bs(std::string(reinterpret_cast<const char*>(serverWritten.Bytes()), serverWritten.Length()))),
            Hex(Bs(serverBody)));

  const std::string ticketBody = ticket->Body();
  // The argument 1 selects the TLS 1.3 form. A record made with 0 reads and writes nothing, as
  // ExtensionListsAndTickets shows.
  TlsNewSessionTicket nst(1);
  offset = 0;
  ASSERT_EQ(nst.Parse(ticketBody.data(), offset, static_cast<int>(ticketBody.size())), 0);
  EXPECT_EQ(offset, static_cast<int>(ticketBody.size()));
  EXPECT_EQ(nst.Lifetime, 7200u);  // openssl's default ticket lifetime
  EXPECT_FALSE(nst.Ticket.IsEmpty());
  EXPECT_FALSE(nst.Nonce.IsEmpty());
  WireBuffer ticketWritten;
  ASSERT_EQ(nst.Serialize(ticketWritten), 0);
  EXPECT_EQ(ticketWritten.Length(), static_cast<int>(ticketBody.size()));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(ticketWritten.Bytes()), ticketWritten.Length()), ticketBody);
}

TEST(HelloRecordsTest, HelloRetryRequestAndSecondClientHello) {
  // The server takes only P-384 while the client lists X25519 first, so a retry is expected. A
  // HelloRetryRequest uses the ServerHello message type, which is why it is looked up under that
  // name below.
  const std::vector<Message> messages = Capture("-groups P-384", "-groups X25519:P-384");
  const Message* retry = Find(messages, "ServerHello");
  // Index 1 is the hello sent after the retry; index 0 would be the first attempt.
  const Message* second = Find(messages, "ClientHello", 1);
  ASSERT_TRUE(retry != nullptr && second != nullptr) << "openssl exchange failed";
  TlsServerHello hrr;
  int offset = 0;
  const std::string body = retry->Body();
  ASSERT_EQ(hrr.Parse(body.data(), offset, static_cast<int>(body.size())), 0);
  int group = 0;
  // In a retry, key_share holds just the two-byte group and no key, so it needs GetSelectedGroup
  // in place of GetKeyShareEntry.
  ASSERT_EQ(hrr.GetSelectedGroup(group), 0);
  EXPECT_EQ(group, 24);

  TlsClientHello hello;
  offset = 0;
  const std::string secondBody = second->Body();
  ASSERT_EQ(hello.Parse(secondBody.data(), offset, static_cast<int>(secondBody.size())), 0);
  LazyPointerArray<KeyShareEntry> shares;
  ASSERT_EQ(hello.Extensions.Find(tls_extension_types::kKeyShare)->GetKeyShares(shares), 0);
  ASSERT_EQ(shares.Count(), 1);
  EXPECT_EQ(shares.At(0)->Group, 24);
  // An uncompressed P-384 point is one format byte and two 48-byte coordinates: 1 + 2 * 48 = 97.
  EXPECT_EQ(shares.At(0)->KeyExchange.Length(), 97);
}

TEST(HelloRecordsTest, Tls12ServerHelloHasNoKeyShare) {
  const std::vector<Message> messages = Capture("", "-tls1_2");
  const Message* serverHello = Find(messages, "ServerHello");
  ASSERT_NE(serverHello, nullptr) << "openssl exchange failed";
  TlsServerHello server;
  int offset = 0;
  const std::string body = serverHello->Body();
  ASSERT_EQ(server.Parse(body.data(), offset, static_cast<int>(body.size())), 0);
  EXPECT_EQ(server.Version, 0x0303);
  // Finding this extension shows that the block was parsed, so the missing key share below is a
  // real absence.
  EXPECT_NE(server.Extensions.Find(tls_extension_types::kExtendedMasterSecret), nullptr);
  KeyShareEntry entry;
  // The old key is there to show that GetKeyShareEntry resets its output when the extension is
  // absent. Both getters return 0 in that case, so a caller has to look for group -1, not for an
  // error code.
  entry.KeyExchange.Assign("stale");
  int group = 0;
  ASSERT_EQ(server.GetKeyShareEntry(entry), 0);
  ASSERT_EQ(server.GetSelectedGroup(group), 0);
  EXPECT_EQ(entry.Group, -1);
  EXPECT_TRUE(entry.KeyExchange.IsEmpty());
  EXPECT_EQ(group, -1);
}

// A ClientHello body: version, random, empty session id, one suite, one
// compression method, then whatever tail the case adds.
std::string HelloBody(const std::string& tail) {
  // The literals are split by field: session id length 00, two bytes of suites, suite 1301, one
  // method, method 00. Without a tail the body is 2 + 32 + 1 + 2 + 2 + 1 + 1 = 41 bytes.
  return FromHex("0303") + std::string(32, 'r') + FromHex("00" "0002" "1301" "01" "00") + tail;
}

TEST(HelloRecordsTest, ClientHelloEdges) {
  struct Case {
    const char* name;
    std::string body;
    // consumedFromEnd is the number of bytes a successful parse leaves unread; it has no effect on
    // failing cases. extensions is checked for failing cases too.
    int rc, consumedFromEnd, extensions;
  } cases[] = {
      {"ends after the compression methods", HelloBody(""), 0, 0, 0},
      {"one byte after: no block, byte left", HelloBody("\x07"), 0, 1, 0},
      {"empty block", HelloBody(FromHex("0000")), 0, 0, 0},
      {"block then trailing bytes", HelloBody(FromHex("0004" "0017" "0000" "ffff")), 0, 2, 1},
      {"extension cut in its type", HelloBody(FromHex("0005" "00")), 1080, 0, 1},
      {"extension data cut short", HelloBody(FromHex("0006" "0033" "0010" "abcd")), 1080, 0, 1},
      {"block length past the data", HelloBody(FromHex("0008" "0033" "0010" "abcd")), 1080, 0, 1},
      {"no version", "", 1080, 0, 0},
      {"no random", FromHex("0303"), 1080, 0, 0},
      {"short random", FromHex("0303") + "rrr", 1080, 0, 0},
      {"session id cut short", FromHex("0303") + std::string(32, 'r') + FromHex("20") + "sss", 1080, 0, 0},
      {"suite list cut", FromHex("0303") + std::string(32, 'r') + FromHex("00" "0004" "13"), 1080, 0, 0},
      {"compression count missing", FromHex("0303") + std::string(32, 'r') + FromHex("00" "0002" "1301"), -1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TlsClientHello hello;
    int offset = 0;
    EXPECT_EQ(hello.Parse(c.body.data(), offset, static_cast<int>(c.body.size())), c.rc);
    // On failure the caller's offset must still be 0. On success it stops after the extension
    // block: for the trailing bytes case the body is 41 + 8 = 49 bytes and offset must be 47.
    EXPECT_EQ(offset, c.rc == 0 ? static_cast<int>(c.body.size()) - c.consumedFromEnd : 0);
    // An extension that is cut short still counts as an entry, so after an error the list can hold
    // a partial record.
    EXPECT_EQ(hello.Extensions.Count(), c.extensions);
  }
  // Written back without extensions, a hello ends with an empty block.
  TlsClientHello hello;
  int offset = 0;
  const std::string body = HelloBody("");
  ASSERT_EQ(hello.Parse(body.data(), offset, static_cast<int>(body.size())), 0);
  ByteString written;
  ASSERT_EQ(hello.Serialize(written), 0);
  // The 41 bytes read become 43 written, so a hello without an extension block is the one form
  // here that does not come back unchanged.
  EXPECT_EQ(Hex(written), Hex(Bs(body + FromHex("0000"))));
}

TEST(HelloRecordsTest, KeyShareBodies) {
  struct Case {
    const char* name;
    std::string data;
    // entries is the count expected even after an error, since entries read before the cut stay in
    // the list. lastLength is compared only on success. In the first case the list length is 000a
    // = (4 + 2) + (4 + 0), and the second entry has an empty key, hence 0.
    int rc, entries;
    int lastLength;
  } cases[] = {
      {"two entries", FromHex("000a" "001d" "0002" "aabb" "0017" "0000"), 0, 2, 0},
      {"last key cut short", FromHex("0008" "001d" "0020" "aabbcc"), 1080, 1, 0},
      {"last entry without its length", FromHex("0006" "001d" "0001" "cc" "0017"), 1080, 2, 0},
      {"list length missing", "", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TlsExtension extension;
    extension.Type = tls_extension_types::kKeyShare;
    extension.Data = Bs(c.data);
    LazyPointerArray<KeyShareEntry> entries;
    EXPECT_EQ(extension.GetKeyShares(entries), c.rc);
    // This has to stop the test on a mismatch, because Last below needs a list that is not empty.
    ASSERT_EQ(entries.Count(), c.entries);
    if (c.entries > 0 && c.rc == 0) {
      EXPECT_EQ(entries.Last()->KeyExchange.Length(), c.lastLength);
    }
  }
  // Writers: the client list and the server entry.
  PackedStringList groups, keys;
  // The two lists run in parallel: group 29 goes with the key 0102 and group 23 with the key 04.
  groups.AppendInt(29);
  groups.AppendInt(23);
  keys.AppendBytes("\x01\x02", 2);
  keys.AppendBytes("\x04", 1);
  TlsExtension client, server;
  ASSERT_EQ(client.SetKeyShare(groups, keys), 0);
  EXPECT_EQ(client.Type, 51);
  // The leading 000b is the byte length of the list: (4 + 2) + (4 + 1) = 11.
  EXPECT_EQ(Hex(client.Data), "000b001d00020102001700010" "4");
  ASSERT_EQ(server.SetKeyShare(24, Bs("\x04\x05")), 0);
  // The server form has no list length in front: group 0018, key length 0002, then the key.
  // GetKeyShareEntry reads this same form back.
  EXPECT_EQ(Hex(server.Data), "001800020405");
  KeyShareEntry entry;
  ASSERT_EQ(server.GetKeyShareEntry(entry), 0);
  EXPECT_EQ(entry.Group, 24);
}

TEST(HelloRecordsTest, ExtensionListsAndTickets) {
  // Two key_share extensions: both kept, the first found.
  WireBuffer in;
  // The block length 000a covers two extensions of 2 + 2 + 1 bytes each.
  const std::string block = FromHex("000a" "0033" "0001" "aa" "0033" "0001" "bb");
  in.AssignBytes(block.data(), 0, static_cast<int>(block.size()));
  TlsExtensionList list;
  ASSERT_EQ(list.Parse(in), 0);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(Hex(list.Find(51)->Data), "aa");
  EXPECT_EQ(list.Find(52), nullptr);
  WireBuffer out;
  ASSERT_EQ(list.Serialize(out), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.Bytes()), out.Length()), block);

  // Copying an empty list empties the target.
  TlsExtensionList empty;
  ASSERT_EQ(list.CopyFrom(empty), 0);
  EXPECT_EQ(list.Count(), 0);

  // A TLS 1.2 ticket record has no TLS 1.3 wire form.
  TlsNewSessionTicket tls12(0);
  WireBuffer nothing;
  ASSERT_EQ(tls12.Serialize(nothing), 0);
  EXPECT_EQ(nothing.Length(), 0);
  int offset = 0;
  // Parse also reports success without reading anything, so the return code alone does not tell a
  // caller that a ticket was parsed; offset stays where it was.
  EXPECT_EQ(tls12.Parse(block.data(), offset, static_cast<int>(block.size())), 0);
  EXPECT_EQ(offset, 0);

  // Every Clear draws a new age add; the lifetime is seven days.
  TlsNewSessionTicket ticket(1);
  const uint32_t first = ticket.AgeAdd;
  ticket.Clear();
  const uint32_t second = ticket.AgeAdd;
  ticket.Clear();
  // Two equal 32-bit draws in a row can happen by chance, so the test fails only when all three
  // are the same.
  EXPECT_FALSE(first == second && second == ticket.AgeAdd);
  EXPECT_EQ(ticket.Lifetime, 604800u);

  TlsSessionTicket sealed;
  // A new record starts with the TLS 1.3 version and a creation time already set. Clear does not
  // restore these defaults but zeroes them, as the sum below checks.
  EXPECT_EQ(sealed.version, 0x0304);
  EXPECT_GT(sealed.createdAt, 0);
  sealed.secret.Assign("resumption");
  ASSERT_EQ(sealed.Clear(), 0);
  EXPECT_EQ(sealed.version + sealed.createdAt + sealed.maxEarlyDataSize + sealed.secret.Length(), 0);
}

TEST(SessionTicket, SealAndOpen) {
  // Sealed for a 48-byte secret: 16 key name + 16 IV + 2 + 62 state + 32 MAC.
  TlsSessionTicket ticket(0x0304, 0x1302, Bs(std::string(48, '\x77')));
  ticket.maxEarlyDataSize = 16384;
  ByteString sealed, again;
  ASSERT_EQ(ticket.Serialize(sealed), 0);
  ASSERT_EQ(sealed.Length(), 128);
  EXPECT_EQ(std::string(sealed.Data(), 16), "TLS13 Ticket Key");
  ASSERT_EQ(ticket.Serialize(again), 0);
  // The first 16 of these 32 bytes are the fixed key name, so a difference can come only from the
  // IV behind it.
  EXPECT_NE(std::string(sealed.Data(), 32), std::string(again.Data(), 32));  // a fresh IV each time
  TlsSessionTicket opened;
  ASSERT_EQ(opened.Parse(sealed.Data(), 0, sealed.Length()), 0);
  EXPECT_EQ(opened.version, 0x0304);
  EXPECT_EQ(opened.cipherSuite, 0x1302);
  EXPECT_EQ(std::string(opened.secret.Data(), opened.secret.Length()), std::string(48, '\x77'));
  EXPECT_EQ(opened.createdAt, ticket.createdAt);
  EXPECT_EQ(opened.maxEarlyDataSize, 16384);
  // Any flipped byte, the key name included, fails the MAC; so does a cut.
  for (int i = 0; i < sealed.Length(); ++i) {
    // Each round bends a new copy, so exactly one byte differs from the sealed ticket.
    std::string bent(sealed.Data(), sealed.Length());
    bent[i] = static_cast<char>(bent[i] ^ 0x01);
    EXPECT_EQ(opened.Parse(bent.data(), 0, static_cast<int>(bent.size())), -1) << "byte " << i;
  }
  EXPECT_EQ(opened.Parse(sealed.Data(), 0, sealed.Length() - 1), -1);
  // Twenty bytes do not even hold the 32 bytes of key name and IV, so this length must be refused
  // before the parts are split.
  EXPECT_EQ(opened.Parse(sealed.Data(), 0, 20), -1);
}

}  // namespace
}  // namespace velquor
