// Fuzzes the readers of hello, ticket, extension and key-share records, of
// the Certificate, CertificateRequest and CertificateVerify messages, the
// typed extension readers and the handshake vector readers over peer bytes.
// The first byte picks the record; the rest is its body. A record that
// parses is written back and read again: the second reading must give the
// same bytes, and no reader may move past its input. Beside the records, a
// server engine reads the body as a ClientHello (the TLS 1.3-capable and
// the TLS 1.2-and-earlier negotiation), the pre_shared_key reader takes it as
// its extension, and a client reads it as a CertificateRequest of TLS 1.2
// and of TLS 1.3.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "foundation/io/wire_buffer.h"
#include "tls/engine/handshake_steps.h"
#include "tls/messages/handshake_messages.h"
#include "tls/messages/hello_records.h"
#include "tls/keys/key_share.h"
#include "tls_null_owner.h"

using namespace velquor;

namespace {

void Check(bool condition) {
  if (!condition) abort();
}

template <class Record, class Writer>
void RoundTrip(const char* data, int length, Writer write) {
  Record first(1);
  int offset = 0;
  const int rc = first.Parse(data, offset, length);
  Check(offset >= 0 && offset <= length);
  if (rc != 0) return;
  ByteString once;
  write(first, once);
  Record second(1);
  int again = 0;
  Check(second.Parse(once.Data(), again, once.Length()) == 0);
  ByteString twice;
  write(second, twice);
  Check(once.Length() == twice.Length() && std::memcmp(once.Data(), twice.Data(), once.Length()) == 0);
}

// Records without a constructor argument take one that is ignored.
template <class T>
struct Arg : T {
  explicit Arg(int) {}
};

// A Certificate message of the TLS 1.3 form.
struct Certificate13 : TlsCertificateMessage {
  explicit Certificate13(int) { IsTls13 = 1; }
};

// An engine whose key schedule steps succeed without doing anything, so
// that a server's flight runs to its end.
class QuietEngine : public TlsEngine {
 public:
  int DeriveTls13HandshakeSecrets() override { return 0; }
  int DeriveTls13ApplicationSecrets(int) override { return 0; }
  int DeriveKeyBlock(TlsHandshakeSecrets&) override { return 0; }
  int SendChangeCipherSpec() override { return 0; }
  int SendFinished(TlsHandshakeSecrets&) override { return 0; }
};

// The body as a ClientHello at a server that enables TLS 1.3 (tls13) or
// not, with every suite of the table enabled (no certificate: the
// anonymous suites serve TLS 1.2).
void ServerReads(const char* data, int length, bool tls13) {
  NullOwner owner;
  QuietEngine engine;
  engine.Init(&owner, 0);
  engine.enabledProtocols = tls13 ? 0x3FF0 : 0x0FF0;
  engine.SetEnabledCipherSuites(
      "TLS_AES_128_GCM_SHA256;TLS_AES_256_GCM_SHA384;TLS_ECDH_ANON_WITH_AES_128_CBC_SHA;"
      "TLS_DH_ANON_WITH_AES_128_CBC_SHA;TLS_RSA_WITH_AES_128_CBC_SHA");
  engine.preferredDhGroupBits = 1024;
  if (engine.Start() != 0) return;
  WireBuffer message;
  message.AttachBytes(data, 0, length);
  if (tls13) {
    engine.ProcessClientHello(message, length);
  } else {
    engine.ProcessLegacyClientHello(message, length);
  }
}

// The body as a CertificateRequest at a client waiting for one.
void ClientReadsRequest(const char* data, int length, bool tls13) {
  NullOwner owner;
  TlsEngine engine;
  engine.Init(&owner, 1);
  engine.state = TlsEngineState::Handshaking;
  engine.isTls13 = tls13 ? 1 : 0;
  engine.Pending().version = tls13 ? 0x0304 : 0x0303;
  engine.handshakeStep = tls13 ? TlsHandshakeStep::AwaitCertificateOrRequest : TlsHandshakeStep::AwaitServerHelloDone;
  WireBuffer message;
  message.AttachBytes(data, 0, length);
  if (tls13) {
    engine.ProcessTls13CertificateRequest(message, length);
  } else {
    engine.ProcessCertificateRequest(message, length);
  }
}

void ToBytes(const WireBuffer& wire, ByteString& out) { out.Assign(wire.Bytes(), wire.Length()); }

template <class Message>
void WireRoundTrip(const char* data, int length) {
  RoundTrip<Message>(data, length, [](Message& r, ByteString& out) {
    WireBuffer wire;
    r.Serialize(wire);
    ToBytes(wire, out);
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size < 1 || size > 70000) return 0;
  const char* data = reinterpret_cast<const char*>(bytes) + 1;
  const int length = static_cast<int>(size - 1);
  switch (bytes[0] % 17) {
    case 0:
      RoundTrip<Arg<TlsClientHello>>(data, length, [](TlsClientHello& r, ByteString& out) { r.Serialize(out); });
      break;
    case 1:
      RoundTrip<Arg<TlsServerHello>>(data, length, [](TlsServerHello& r, ByteString& out) {
        WireBuffer wire;
        r.Serialize(wire);
        ToBytes(wire, out);
        KeyShareEntry entry;
        int group = 0;
        r.GetKeyShareEntry(entry);
        r.GetSelectedGroup(group);
      });
      break;
    case 2:
      RoundTrip<TlsNewSessionTicket>(data, length, [](TlsNewSessionTicket& r, ByteString& out) {
        WireBuffer wire;
        r.Serialize(wire);
        ToBytes(wire, out);
      });
      break;
    case 3: {
      WireBuffer in;
      in.AttachBytes(data, 0, length);
      TlsExtensionList list;
      list.Parse(in);
      Check(in.Cursor() >= 0 && in.Cursor() <= length);
      break;
    }
    case 4: {
      TlsExtension extension;
      extension.Data.Assign(data, length);
      LazyPointerArray<KeyShareEntry> entries;
      extension.GetKeyShares(entries);
      KeyShareEntry entry;
      extension.GetKeyShareEntry(entry);
      break;
    }
    case 5: {
      // A peer's key_exchange bytes on each kind of share.
      ByteString value;
      value.Assign(data, length);
      for (int curve : {0, 2, EcKey::kX25519, EcKey::kX448}) {
        TlsKeyShare share;
        share.IsEc = 1;
        share.PeerKey.curveIndex = curve;
        share.SetPeerPublic(value);
      }
      TlsKeyShare dh;
      dh.SetPeerPublic(value);
      break;
    }
    case 6:
      RoundTrip<Arg<TlsCertificateMessage>>(data, length,
                                            [](TlsCertificateMessage& r, ByteString& out) { r.Serialize(out); });
      break;
    case 7:
      RoundTrip<Certificate13>(data, length, [](TlsCertificateMessage& r, ByteString& out) { r.Serialize(out); });
      break;
    case 8:
      WireRoundTrip<Arg<TlsCertificateRequest>>(data, length);
      break;
    case 9:
      WireRoundTrip<Arg<TlsCertificateVerify>>(data, length);
      break;
    case 10: {
      // Every typed reader over the same body.
      TlsExtension extension;
      extension.Data.Assign(data, length);
      PackedStringList list;
      ByteString names;
      int value = 0;
      for (int type : {10, 13, 16, 41, 42, 43, 44, 51}) {
        extension.Type = type;
        extension.GetSupportedVersions(list);
        extension.GetAlpnProtocols(names);
        extension.GetSupportedGroups(list);
        extension.GetSignatureAlgorithms(list);
        extension.GetSelectedIdentity(value);
        extension.GetMaxEarlyDataSize(value);
        extension.GetSelectedGroup(value);
        TlsExtension::ReadPrefixedBytes(data, length, type % 3, names);
      }
      break;
    }
    case 11: {
      // The vector readers, widths from the first bytes of the input.
      if (length < 3) break;
      WireBuffer in;
      in.AttachBytes(data, 3, length - 3);
      PackedStringList types, entries, integers;
      TlsHandshakeSteps::ReadTypedEntryVector(in, data[0] % 5, data[1] % 6, data[2] % 5, types, entries);
      Check(in.Cursor() >= 0 && in.Cursor() <= length - 3);
      in.AttachBytes(data, 3, length - 3);
      TlsHandshakeSteps::ReadIntegerVector(in, data[0] % 5, data[1] % 5, integers);
      Check(in.Cursor() >= 0 && in.Cursor() <= length - 3);
      break;
    }
    case 12:
    case 13:
      ServerReads(data, length, bytes[0] % 17 == 12);
      break;
    case 14: {
      NullOwner owner;
      TlsEngine engine;
      engine.Init(&owner, 0);
      WireBuffer extension, hello;
      extension.AttachBytes(data, 0, length);
      hello.AttachBytes(data, 0, length);
      int identity = 0;
      TlsSessionTicket ticket;
      engine.CheckPreSharedKey(extension, hello, identity, ticket);
      Check(identity == -1 && extension.Cursor() <= length);
      break;
    }
    case 15:
    case 16:
      ClientReadsRequest(data, length, bytes[0] % 17 == 15);
      break;
  }
  return 0;
}
