// Handshake message codecs and hello extensions: the messages of real
// openssl s_client / s_server handshakes on loopback (TLS 1.3 with ALPN and
// client certificates, TLS 1.2 with ALPN and session tickets) decoded and
// written back byte for byte, then wire-vector tables of the edge cases.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tls/engine/handshake_steps.h"
#include "tls/engine/memory_owner.h"
#include "tls/messages/handshake_messages.h"
#include "tls/messages/hello_records.h"
#include "tls/openssl_capture.h"

namespace velquor {
namespace {

using tls_test::Bs;
using tls_test::CapturedMessage;
using tls_test::FromHex;
using tls_test::Hex;
using tls_test::Str;

// The length is passed explicitly, so zero bytes inside a message are kept.
std::string Bytes(const WireBuffer& w) { return std::string(reinterpret_cast<const char*>(w.Bytes()), w.Length()); }

// Parses a body that must be used up exactly: success has to move the offset to the end, and
// failure has to leave it at 0. Codecs that move the offset before they fail are therefore called
// directly in the wire-vector tests. The offset check is an EXPECT, so the caller still gets the
// codec's code.
template <class Codec>
int ParseWhole(Codec& codec, const std::string& body) {
  int offset = 0;
  const int rc = codec.Parse(body.data(), offset, static_cast<int>(body.size()));
  EXPECT_EQ(offset, rc == 0 ? static_cast<int>(body.size()) : 0);
  return rc;
}

// TlsClientHello and TlsCertificateMessage serialize into a ByteString, unlike the other codecs
// here. Overload resolution prefers these two plain functions to the template below, which would
// hand Serialize a WireBuffer.
std::string Written(const TlsClientHello& m) {
  ByteString out;
  EXPECT_EQ(m.Serialize(out), 0);
  return Str(out);
}
std::string Written(const TlsCertificateMessage& m) {
  ByteString out;
  EXPECT_EQ(m.Serialize(out), 0);
  return Str(out);
}
// Used for the codecs that serialize into a WireBuffer. A failed Serialize is recorded but does
// not stop the test, and the caller then compares whatever was written.
template <class Codec>
std::string Written(const Codec& m) {
  WireBuffer out;
  EXPECT_EQ(m.Serialize(out), 0);
  return Bytes(out);
}

// Each captured body goes through Parse and Serialize and must come back identical, so a codec
// that drops, reorders or normalises a field fails even where no single field is checked.
TEST(HandshakeMessages, Tls13WithAlpnAndClientCertificates) {
  const tls_test::Capture capture = tls_test::CaptureHandshake(
      "-alpn h2 -Verify 1", "-groups X25519:P-256 -alpn h2,http/1.1 -cert CLIENT_CERT -key CLIENT_KEY");
  const CapturedMessage* clientHello = capture.Find("ClientHello");
  const CapturedMessage* serverHello = capture.Find("ServerHello");
  const CapturedMessage* extensions = capture.Find("EncryptedExtensions");
  const CapturedMessage* request = capture.Find("CertificateRequest");
  // The last argument picks the sender, 0 for the server and 1 for the client; both sides send a
  // Certificate in this exchange because the server asks for one.
  const CapturedMessage* serverCertificate = capture.Find("Certificate", 0, 0);
  const CapturedMessage* serverVerify = capture.Find("CertificateVerify", 0, 0);
  const CapturedMessage* clientCertificate = capture.Find("Certificate", 0, 1);
  const CapturedMessage* ticket = capture.Find("NewSessionTicket");
  // All pointers are checked together before the first dereference; ASSERT leaves the test when a
  // message was not captured.
  ASSERT_TRUE(clientHello && serverHello && extensions && request && serverCertificate && serverVerify &&
              clientCertificate && ticket)
      << "openssl exchange failed";

  TlsClientHello hello;
  ASSERT_EQ(ParseWhole(hello, clientHello->Body()), 0);
  EXPECT_EQ(Written(hello), clientHello->Body());
  ByteString names;
  ASSERT_NE(hello.Extensions.Find(tls_extension_types::kAlpn), nullptr);
  ASSERT_EQ(hello.Extensions.Find(tls_extension_types::kAlpn)->GetAlpnProtocols(names), 0);
  EXPECT_EQ(Str(names), "h2,http/1.1");
  PackedStringList versions;
  ASSERT_EQ(hello.GetSupportedVersions(versions), 0);
  // Versions are listed as decimal text, so 0x0304 (TLS 1.3) reads as "772".
  EXPECT_EQ(std::string(versions.GetItem(0)), "772");
  LazyPointerArray<KeyShareEntry> shares;
  ASSERT_EQ(hello.Extensions.Find(tls_extension_types::kKeyShare)->GetKeyShares(shares), 0);
  // The client names two groups, X25519 and P-256, but sends a key share for just one of them.
  EXPECT_EQ(shares.Count(), 1);

  TlsServerHello server;
  ASSERT_EQ(ParseWhole(server, serverHello->Body()), 0);
  EXPECT_EQ(Written(server), serverHello->Body());
  int version = 0;
  // A TLS 1.3 ServerHello keeps 0x0303 in its legacy version field, so 0x0304 can only come from
  // the supported_versions extension.
  ASSERT_EQ(server.GetSelectedVersion(version), 0);
  EXPECT_EQ(version, 0x0304);

  // The server's EncryptedExtensions answer our ALPN offer: taken, h2
  // negotiated.
  tls_test::MemoryOwner owner;
  TlsHandshakeSteps steps;
  TlsEngine engine;
  engine.Init(&owner, 1);
  engine.SetProtocolSteps(&steps);
  // The engine is placed by hand in the middle of a TLS 1.3 handshake. Role, protocol steps,
  // version flag and current step are all set before the dispatch, since no earlier message has
  // been run through it to set them.
  engine.isTls13 = 1;
  engine.handshakeStep = TlsHandshakeStep::AwaitEncryptedExtensions;
  engine.transcript.PutBytes(clientHello->bytes.data(), 0, static_cast<int>(clientHello->bytes.size()));
  TlsHandshakeMessage message;
  message.type = 8;
  // The message points into the captured bytes without owning them, so the capture has to outlive
  // the dispatch. The pointer includes the 4-byte handshake header, while bodyLength leaves it
  // out.
  message.bytes = extensions->bytes.data();
  message.bodyLength = static_cast<int>(extensions->bytes.size()) - 4;
  ASSERT_EQ(steps.DispatchHandshakeMessage(engine, message), 0);
  EXPECT_EQ(Str(engine.negotiatedAlpn), "h2");
  // After EncryptedExtensions a server may send either a CertificateRequest or its Certificate, so
  // the next step has to accept both.
  EXPECT_EQ(engine.handshakeStep, TlsHandshakeStep::AwaitCertificateOrRequest);

  TlsCertificateRequest certificateRequest;
  ASSERT_EQ(ParseWhole(certificateRequest, request->Body()), 0);
  EXPECT_EQ(Written(certificateRequest), request->Body());
  // TLS 1.3 leaves the request context empty during the handshake; it is filled only for
  // authentication afterwards.
  EXPECT_TRUE(certificateRequest.RequestContext.IsEmpty());
  const TlsExtension* schemes = certificateRequest.Extensions.Find(tls_extension_types::kSignatureAlgorithms);
  ASSERT_NE(schemes, nullptr);
  PackedStringList codes;
  ASSERT_EQ(schemes->GetSignatureAlgorithms(codes), 0);
  // Only a lower bound is checked, because the exact list depends on the openssl build that made
  // the capture.
  EXPECT_GT(codes.Count(), 3);

  for (const auto& [captured, der] : {std::pair{serverCertificate, capture.serverCertificate},
                                      std::pair{clientCertificate, capture.clientCertificate}}) {
    TlsCertificateMessage certificate;
    // Must be set before Parse: the body does not say which form it has, and the TLS 1.3 form adds
    // a context in front and an extension block after each certificate.
    certificate.IsTls13 = 1;
    ASSERT_EQ(ParseWhole(certificate, captured->Body()), 0);
    ASSERT_EQ(certificate.Certificates.Count(), 1);
    EXPECT_EQ(std::string(certificate.Certificates.GetItem(0), certificate.Certificates.GetItemLength(0)), der);
    // This counts extension lists, one for each certificate, and not the extensions inside them.
    EXPECT_EQ(certificate.CertificateExtensions.Count(), 1);
    EXPECT_EQ(Written(certificate), captured->Body());
  }

  TlsCertificateVerify verify;
  ASSERT_EQ(ParseWhole(verify, serverVerify->Body()), 0);
  EXPECT_EQ(verify.SignatureScheme, 0x0403);  // ecdsa_secp256r1_sha256 for the P-256 key
  EXPECT_EQ(Written(verify), serverVerify->Body());

  // The argument 1 selects the TLS 1.3 ticket form, which has an age value, a nonce and
  // extensions.
  TlsNewSessionTicket nst(1);
  ASSERT_EQ(ParseWhole(nst, ticket->Body()), 0);
  EXPECT_EQ(Written(nst), ticket->Body());
}

// The client prefers h2 but the server knows only http/1.1, so the ALPN answer shows the server's
// choice and not the first item offered.
TEST(HandshakeMessages, Tls12WithAlpnAndSessionTicket) {
  const tls_test::Capture capture = tls_test::CaptureHandshake("-alpn http/1.1", "-tls1_2 -alpn h2,http/1.1");
  const CapturedMessage* clientHello = capture.Find("ClientHello");
  const CapturedMessage* serverHello = capture.Find("ServerHello");
  const CapturedMessage* certificate = capture.Find("Certificate");
  ASSERT_TRUE(clientHello && serverHello && certificate && capture.Find("NewSessionTicket"))
      << "openssl exchange failed";

  TlsClientHello hello;
  ASSERT_EQ(ParseWhole(hello, clientHello->Body()), 0);
  EXPECT_EQ(Written(hello), clientHello->Body());
  EXPECT_NE(hello.Extensions.Find(35), nullptr);  // session_ticket offered

  TlsServerHello server;
  ASSERT_EQ(ParseWhole(server, serverHello->Body()), 0);
  EXPECT_EQ(Written(server), serverHello->Body());
  // The server repeats the session_ticket extension to announce the NewSessionTicket whose
  // presence was checked above.
  EXPECT_NE(server.Extensions.Find(35), nullptr);
  ByteString alpn;
  ASSERT_EQ(server.Extensions.Find(tls_extension_types::kAlpn)->GetAlpnProtocols(alpn), 0);
  EXPECT_EQ(Str(alpn), "http/1.1");
  int version = 0;
  // This ServerHello selects TLS 1.2 without a supported_versions extension, so the accessor falls
  // back to the version field, 0x0303.
  ASSERT_EQ(server.GetSelectedVersion(version), 0);
  EXPECT_EQ(version, 0x0303);

  // IsTls13 is left alone here, so this also relies on the TLS 1.2 form being the default.
  TlsCertificateMessage chain;
  ASSERT_EQ(ParseWhole(chain, certificate->Body()), 0);
  ASSERT_EQ(chain.Certificates.Count(), 1);
  EXPECT_EQ(std::string(chain.Certificates.GetItem(0), chain.Certificates.GetItemLength(0)),
            capture.serverCertificate);
  EXPECT_EQ(Written(chain), certificate->Body());
}

// The last capture argument asks for a resumed session. Its ClientHello carries a ticket as a
// pre-shared key, and the server accepts it by index.
TEST(HandshakeMessages, Tls13ResumptionWithATicket) {
  const tls_test::Capture capture = tls_test::CaptureHandshake("", "-groups X25519", true);
  const CapturedMessage* clientHello = capture.Find("ClientHello");
  const CapturedMessage* serverHello = capture.Find("ServerHello");
  ASSERT_TRUE(clientHello && serverHello) << "openssl exchange failed";
  // A resumed TLS 1.3 handshake sends no Certificate. If one turns up, the server fell back to a
  // full handshake and the checks below would not concern resumption.
  ASSERT_EQ(capture.Find("Certificate"), nullptr) << "the session was not resumed";

  TlsClientHello hello;
  ASSERT_EQ(ParseWhole(hello, clientHello->Body()), 0);
  EXPECT_EQ(Written(hello), clientHello->Body());
  // The pre_shared_key offer comes last, after psk_key_exchange_modes.
  ASSERT_GE(hello.Extensions.Count(), 2);
  // TLS 1.3 requires this position because the binders in the extension cover the hello up to
  // themselves; a codec that reordered extensions would invalidate them.
  EXPECT_EQ(hello.Extensions.At(hello.Extensions.Count() - 1)->Type, tls_extension_types::kPreSharedKey);
  EXPECT_NE(hello.Extensions.Find(45), nullptr);

  TlsServerHello server;
  ASSERT_EQ(ParseWhole(server, serverHello->Body()), 0);
  EXPECT_EQ(Written(server), serverHello->Body());
  // Starts at -1, so the expected 0, the first identity offered, can only have been written by the
  // accessor.
  int identity = -1;
  ASSERT_EQ(server.GetSelectedIdentity(identity), 0);
  EXPECT_EQ(identity, 0);
}

TEST(HandshakeMessages, CertificateWireVectors) {
  // Truncated input fails in two ways. A list length of 16 with 5 bytes left is refused before the
  // offset moves. With a list length of 4 and 4 bytes left, the offset goes to 3 + 4 = 7 first,
  // and then the entry claiming 2 bytes finds only 1. Callers must not take an offset after a
  // failure as unchanged.
  const struct {
    const char* label;
    int tls13;
    std::string body;
    int rc;
    // A TLS 1.3 certificate with an empty extension block still adds a list, so the two counts
    // stay in step; the TLS 1.2 form adds none.
    int certificates, extensionLists;
    int consumed;  // -1: the whole body
  } cases[] = {
      {"TLS 1.2, empty list", 0, FromHex("000000"), 0, 0, 0, -1},
      {"TLS 1.2, two certificates", 0, FromHex("00000a" "000002" "3031" "000002" "3233"), 0, 2, 0, -1},
      {"TLS 1.2, an entry of length 0 adds nothing", 0, FromHex("000008" "000000" "000002" "3031"), 0, 1, 0, -1},
      {"TLS 1.3, one certificate, empty extensions", 1, FromHex("00" "000007" "000002" "3031" "0000"), 0, 1, 1, -1},
      {"TLS 1.3, context and one extension", 1, FromHex("02" "abcd" "00000b" "000002" "3031" "0004" "0005" "0000"), 0,
       1, 1, -1},
      {"list longer than the body", 0, FromHex("000010" "000002" "3031"), 1080, 0, 0, 0},
      {"entry length cut: offset already past the list", 0, FromHex("000004" "000002" "30"), 1080, 0, 0, 7},
      {"entry header cut: offset already past the list", 0, FromHex("000002" "0000"), 1080, 0, 0, 5},
      {"no list length", 0, FromHex("0000"), 1080, 0, 0, 0},
      {"TLS 1.3 without context length", 1, "", -1, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TlsCertificateMessage message;
    message.IsTls13 = c.tls13;
    // Parse is called directly and not through ParseWhole, since some failing rows leave the
    // offset past 0.
    int offset = 0;
    EXPECT_EQ(message.Parse(c.body.data(), offset, static_cast<int>(c.body.size())), c.rc);
    EXPECT_EQ(offset, c.consumed < 0 ? static_cast<int>(c.body.size()) : c.consumed);
    EXPECT_EQ(message.Certificates.Count(), c.certificates);
    EXPECT_EQ(message.CertificateExtensions.Count(), c.extensionLists);
  }
  // Written: the TLS 1.3 form gives a certificate without a list an empty
  // block; the TLS 1.2 form has neither context nor blocks.
  TlsCertificateMessage message;
  message.IsTls13 = 1;
  message.RequestContext.Assign("\x07", 1);
  message.Certificates.AppendBytes("01", 2);
  message.Certificates.AppendBytes("234", 3);
  // The list length 0x0f is 3+2+2 for the first certificate plus 3+3+2 for the second: length
  // field, data and empty extension block.
  EXPECT_EQ(Hex(Bs(Written(message))), "0107" "00000f" "000002" "3031" "0000" "000003" "323334" "0000");
  message.IsTls13 = 0;
  // The same message without blocks gives (3+2) + (3+3) = 11 = 0x0b; the context is still set but
  // is not written.
  EXPECT_EQ(Hex(Bs(Written(message))), "00000b" "000002" "3031" "000003" "323334");
}

TEST(HandshakeMessages, RequestVerifyAndTicketWireVectors) {
  // CertificateRequest: context, then the block.
  TlsCertificateRequest request;
  ASSERT_EQ(ParseWhole(request, FromHex("01" "aa" "0006" "000d" "0002" "0403")), 0);
  EXPECT_EQ(Hex(request.RequestContext), "aa");
  ASSERT_EQ(request.Extensions.Count(), 1);
  // Data holds the bytes after the extension's own type and length, unchecked. The block length 6
  // is made of 2 for the type, 2 for the length and these 2.
  EXPECT_EQ(Hex(request.Extensions.At(0)->Data), "0403");
  TlsCertificateRequest cut;
  int offset = 0;
  const std::string noBlock = FromHex("01" "aa");
  // The context is complete but the extension block's length is missing, which is an error and not
  // an empty block.
  EXPECT_EQ(cut.Parse(noBlock.data(), offset, 2), 1080);

  // Fields are stored as they are read: the scheme keeps its value when the signature after it is
  // cut, while Signature stays empty. Only a body too short for the scheme leaves it 0.
  const struct {
    const char* label;
    std::string body;
    int rc, scheme;
    std::string signature;
  } verifies[] = {
      {"whole", FromHex("0804" "0003" "010203"), 0, 0x0804, FromHex("010203")},
      {"signature shorter than its length", FromHex("0403" "0010" "0102"), 1080, 0x0403, ""},
      {"no signature length", FromHex("0403" "00"), 1080, 0x0403, ""},
      {"nothing", "", 1080, 0, ""},
  };
  for (const auto& c : verifies) {
    SCOPED_TRACE(c.label);
    TlsCertificateVerify verify;
    int at = 0;
    EXPECT_EQ(verify.Parse(c.body.data(), at, static_cast<int>(c.body.size())), c.rc);
    EXPECT_EQ(verify.SignatureScheme, c.scheme);
    EXPECT_EQ(Str(verify.Signature), c.signature);
  }
  TlsCertificateVerify verify;
  verify.SignatureScheme = 0x0807;
  verify.Signature.Assign("\x01\x02", 2);
  EXPECT_EQ(Hex(Bs(Written(verify))), "0807" "0002" "0102");

  // A ticket granting early data carries the early_data extension; setting
  // it again replaces the value.
  TlsNewSessionTicket ticket(1);
  ticket.Lifetime = 7200;
  ticket.AgeAdd = 0x01020304;
  // The explicit length matters: as a C string this nonce would be empty.
  ticket.Nonce.Assign("\x00", 1);
  ticket.Ticket.Assign("tk", 2);
  ASSERT_EQ(ticket.SetMaxEarlyDataSize(1), 0);
  ASSERT_EQ(ticket.SetMaxEarlyDataSize(16384), 0);
  const std::string written = Written(ticket);
  // In order: lifetime 7200 = 0x1c20, the age value, the nonce as length 01 and byte 00, the
  // ticket as length 0002 and "tk", then an 8-byte block. That block holds a single extension 42
  // with 16384 = 0x4000, so the first value of 1 is gone.
  EXPECT_EQ(Hex(Bs(written)), "00001c20" "01020304" "0100" "0002" "746b" "0008" "002a" "0004" "00004000");
  TlsNewSessionTicket back(1);
  ASSERT_EQ(ParseWhole(back, written), 0);
  int size = 0;
  ASSERT_EQ(back.Extensions.Find(42)->GetMaxEarlyDataSize(size), 0);
  EXPECT_EQ(size, 16384);
}

TEST(HelloExtensions, TypedWriters) {
  PackedStringList versions, groups;
  versions.AppendInt(772);
  versions.AppendInt(771);
  groups.AppendInt(29);
  groups.AppendInt(23);
  // Lengths are nested by hand in the expected data. For ALPN, 000c is (1+2) + (1+8) for "h2" and
  // "http/1.1", each with a one-byte length, which is why a 256-byte item cannot be written. For
  // server_name, 000e is 1 type byte, 2 length bytes and 11 of name.
  struct Case {
    const char* label;
    // A plain function pointer takes only lambdas without captures, so the version and group lists
    // are passed to every writer even when it ignores them.
    int (*write)(TlsExtension&, const PackedStringList&, const PackedStringList&);
    int rc, type;
    std::string data;
  } cases[] = {
      {"ALPN h2,http/1.1", [](TlsExtension& e, auto&, auto&) { return e.SetAlpnProtocols("h2,http/1.1"); }, 0, 16,
       "000c02683208687474702f312e31"},
      {"ALPN items trimmed, 256-byte item left out",
       [](TlsExtension& e, auto&, auto&) { return e.SetAlpnProtocols((" h2 ,\thttp/1.1, " + std::string(256, 'x')).c_str()); },
       0, 16, "000c02683208687474702f312e31"},
      {"supported_versions list", [](TlsExtension& e, auto& v, auto&) { return e.SetSupportedVersions(v); }, 0, 43,
       "0403040303"},
      {"supported_versions one", [](TlsExtension& e, auto&, auto&) { return e.SetSupportedVersions(772); }, 0, 43,
       "0304"},
      {"server_name", [](TlsExtension& e, auto&, auto&) { return e.SetServerName("example.com"); }, 0, 0,
       "000e00000b" + Hex(Bs("example.com"))},
      {"supported_groups", [](TlsExtension& e, auto&, auto& g) { return e.SetSupportedGroups(g); }, 0, 10,
       "0004001d0017"},
      {"signature_algorithms",
       [](TlsExtension& e, auto&, auto&) { return e.SetSignatureAlgorithms("ecdsa_secp256r1_sha256,rsa_pss_sha256"); },
       0, 13, "000404030804"},
      {"signature_algorithms with an unknown name leaves it",
       [](TlsExtension& e, auto&, auto&) { return e.SetSignatureAlgorithms("ecdsa_secp256r1_sha256,bogus"); }, -1, 99,
       "ff"},
      {"pre_shared_key identity", [](TlsExtension& e, auto&, auto&) { return e.SetSelectedIdentity(2); }, 0, 41, "0002"},
      {"early_data size", [](TlsExtension& e, auto&, auto&) { return e.SetMaxEarlyDataSize(16384); }, 0, 42,
       "00004000"},
      {"SetData width 2 keeps the type", [](TlsExtension& e, auto&, auto&) { return e.SetData("ab", 2, 2); }, 0, 99,
       "00026162"},
      {"SetData width 1", [](TlsExtension& e, auto&, auto&) { return e.SetData("ab", 2, 1); }, 0, 99, "026162"},
      {"SetData other width", [](TlsExtension& e, auto&, auto&) { return e.SetData("ab", 2, 0); }, 0, 99, "6162"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TlsExtension extension;
    // Type 99 and data ff are markers. They show that the writer with an unknown name changed
    // nothing, and that SetData replaces the data but leaves the type.
    extension.Type = 99;
    extension.Data.Assign("\xff", 1);
    EXPECT_EQ(c.write(extension, versions, groups), c.rc);
    EXPECT_EQ(extension.Type, c.type);
    EXPECT_EQ(Hex(extension.Data), c.data);
  }
}

TEST(HelloExtensions, TypedReaders) {
  // Builds an extension from raw hex, so malformed data can be given to the readers without
  // passing through a writer.
  auto make = [](int type, const std::string& hex) {
    TlsExtension e;
    e.Type = type;
    e.Data = Bs(FromHex(hex));
    return e;
  };
  PackedStringList list;
  list.AppendInt(1);
  // Type-checked readers leave the output alone for another type.
  EXPECT_EQ(make(10, "020304").GetSupportedVersions(list), 0);
  EXPECT_EQ(list.Count(), 1);
  ByteString names("kept");
  EXPECT_EQ(make(10, "0003026832").GetAlpnProtocols(names), 0);
  EXPECT_EQ(Str(names), "kept");
  EXPECT_EQ(make(16, "0003026832").GetAlpnProtocols(names), 0);
  // The ALPN reader appends to what the output already holds, with a comma between, so callers
  // wanting only this extension's names must start empty.
  EXPECT_EQ(Str(names), "kept,h2");

  PackedStringList codes;
  // A list length of 1 holds no complete two-byte code, so the result is an empty list and not an
  // error.
  EXPECT_EQ(make(13, "0001" "0403").GetSignatureAlgorithms(codes), 0);
  EXPECT_EQ(codes.Count(), 0);
  EXPECT_EQ(make(13, "0004" "0403" "0804").GetSignatureAlgorithms(codes), 0);
  EXPECT_EQ(codes.Count(), 2);
  // The length announces 4 bytes but only 2 follow.
  EXPECT_EQ(make(13, "0004" "0403").GetSignatureAlgorithms(codes), 1080);

  PackedStringList ids;
  EXPECT_EQ(make(10, "0006" "001d" "0017" "0018").GetSupportedGroups(ids), 0);
  EXPECT_EQ(ids.Count(), 3);
  // Here the data is longer than its length says: 2 bytes are announced and 3 follow, and the
  // surplus byte is refused.
  EXPECT_EQ(make(10, "0002" "001d" "00").GetSupportedGroups(ids), 1080);

  PackedStringList supported;
  // The version list has a one-byte length, unlike the two-byte lengths of the groups and
  // signature lists; the order on the wire is kept.
  EXPECT_EQ(make(43, "04" "0304" "0303").GetSupportedVersions(supported), 0);
  ASSERT_EQ(supported.Count(), 2);
  EXPECT_EQ(std::string(supported.GetItem(1)), "771");

  int value = 0;
  EXPECT_EQ(make(42, "00004000").GetMaxEarlyDataSize(value), 0);
  EXPECT_EQ(value, 16384);
  EXPECT_EQ(make(41, "00").GetSelectedIdentity(value), 1080);

  ByteString cookie("old");
  const std::string prefixed = FromHex("0003616263");
  // With a prefix width of 3 nothing is taken and the old value stays, although the result is 0.
  // Width 2 reads 0003 as the length and replaces the value instead of appending.
  EXPECT_EQ(TlsExtension::ReadPrefixedBytes(prefixed.data(), 5, 3, cookie), 0);
  EXPECT_EQ(Str(cookie), "old");
  EXPECT_EQ(TlsExtension::ReadPrefixedBytes(prefixed.data(), 5, 2, cookie), 0);
  EXPECT_EQ(Str(cookie), "abc");

  // The ServerHello accessors: selected version from a short body, cookie.
  TlsServerHello hello;
  hello.Version = 0x0303;
  int version = 0;
  ASSERT_EQ(hello.GetSelectedVersion(version), 0);
  EXPECT_EQ(version, 0x0303);
  hello.Extensions.AppendNew()->SetData("\x7f\x80", 2, 0);
  hello.Extensions.At(0)->Type = 43;
  ASSERT_EQ(hello.GetSelectedVersion(version), 0);
  // Both bytes have to be combined as unsigned values: a sign-extended 0x80 would spoil the high
  // byte.
  EXPECT_EQ(version, 0x7f80);
  hello.Extensions.At(0)->Data.Assign("\x03", 1);
  ASSERT_EQ(hello.GetSelectedVersion(version), 0);
  // A one-byte body supplies the high byte and the missing low byte counts as zero, so 03 gives
  // 0x0300 and not the fallback 0x0303.
  EXPECT_EQ(version, 0x0300);
  ByteString got("stale");
  ASSERT_EQ(hello.GetCookie(got), 0);
  // Without a cookie extension the output is emptied, so a stale cookie cannot be taken for one
  // from this hello.
  EXPECT_TRUE(got.IsEmpty());
  TlsExtension* c = hello.Extensions.AppendNew();
  c->Type = 44;
  // Width 2 stores the cookie behind a two-byte length, which GetCookie removes again.
  c->SetData("ck", 2, 2);
  ASSERT_EQ(hello.GetCookie(got), 0);
  EXPECT_EQ(Str(got), "ck");
  int identity = 0;
  ASSERT_EQ(hello.GetSelectedIdentity(identity), 0);
  // -1 stands for no pre_shared_key extension, since 0 is a valid identity index; the accessor
  // overwrites the 0 set above.
  EXPECT_EQ(identity, -1);

  // Client versions implied by the legacy version.
  const struct {
    int legacy;
    int count;
  } legacy[] = {{0x0303, 4}, {0x0304, 4}, {0x0302, 3}, {0x0301, 2}, {0x0300, 1}, {0x0200, 0}};
  for (const auto& l : legacy) {
    TlsClientHello client;
    client.LegacyVersion = l.legacy;
    PackedStringList v;
    ASSERT_EQ(client.GetSupportedVersions(v), 0);
    EXPECT_EQ(v.Count(), l.count) << l.legacy;
  }
}

}  // namespace
}  // namespace velquor
