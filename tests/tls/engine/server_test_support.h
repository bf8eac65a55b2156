// What the server-side TLS tests share: certificates of every key kind the
// engine signs with (made by openssl under one P-256 root for one test
// program run), engines whose key exchange and key schedule stand aside so
// that a handshake runs in the clear as far as its negotiation goes, and a
// client and a server engine joined in memory.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tls/engine/handshake_steps.h"
#include "tls/engine/memory_owner.h"
#include "tls/tls_oracle.h"

namespace velquor::tls_test {

// A root and, under it, leaves for "localhost" (servers) and "client"
// (clients): rsa (2048 bits), rsa1024, rsa512, ec (P-256), ec384, ed25519,
// dsa, and the client leaves crsa, cec, ced25519. Each leaf has name.pem
// (certificate), name.key and name.both.pem (certificate and key).
class TestKeys {
 public:
  TestKeys() {
    const std::string cnf = dir_.Write("ca.cnf", kConfig);
    Shell("openssl req -x509 -config " + cnf + " -extensions v3_root -newkey ec -pkeyopt ec_paramgen_curve:P-256 "
          "-nodes -keyout " + File("root.key") + " -out " + File("root.pem") +
          " -subj '/CN=Velquor Server Test Root/O=Velquor' -days 30 2>/dev/null");
    const std::string dsaParams = File("dsa.params");
    Shell("openssl genpkey -genparam -algorithm DSA -pkeyopt dsa_paramgen_bits:2048 -out " + dsaParams +
          " 2>/dev/null");
    const struct {
      const char* name;
      std::string key;
      const char* cn;
    } leaves[] = {
        {"rsa", "-newkey rsa:2048", "localhost"},
        {"rsa1024", "-newkey rsa:1024", "localhost"},
        {"rsa512", "-newkey rsa:512", "localhost"},
        {"ec", "-newkey ec -pkeyopt ec_paramgen_curve:P-256", "localhost"},
        {"ec384", "-newkey ec -pkeyopt ec_paramgen_curve:P-384", "localhost"},
        {"ed25519", "-newkey ed25519", "localhost"},
        {"dsa", "-newkey dsa:" + dsaParams, "localhost"},
        {"crsa", "-newkey rsa:2048", "client"},
        {"cec", "-newkey ec -pkeyopt ec_paramgen_curve:P-256", "client"},
        {"ced25519", "-newkey ed25519", "client"},
    };
    ok_ = !Read("root.pem").empty();
    for (const auto& leaf : leaves) {
      const std::string name = leaf.name;
      Shell("openssl req -new -config " + cnf + " " + leaf.key + " -nodes -keyout " + File(name + ".key") +
            " -out " + File(name + ".csr") + " -subj '/CN=" + leaf.cn + "/O=Velquor' 2>/dev/null && "
            "openssl x509 -req -in " + File(name + ".csr") + " -CA " + File("root.pem") + " -CAkey " +
            File("root.key") + " -set_serial 0x" + std::to_string(++serial_) + " -extfile " + cnf +
            " -extensions v3_leaf -days 30 -out " + File(name + ".pem") + " 2>/dev/null");
      dir_.Write(name + ".both.pem", Read(name + ".pem") + Read(name + ".key"));
      ok_ = ok_ && !Read(name + ".pem").empty() && !Read(name + ".key").empty();
    }
  }

  bool Ok() const { return ok_; }
  std::string File(const std::string& name) const { return dir_.File(name); }
  std::string Read(const std::string& name) const { return dir_.Read(name); }
  std::string Der(const std::string& name) const {
    std::string& der = der_[name];
    if (der.empty()) der = Shell("openssl x509 -in " + File(name + ".pem") + " -outform DER 2>/dev/null");
    return der;
  }

 private:
  static constexpr const char* kConfig =
      "[req]\ndistinguished_name = dn\nprompt = no\n[dn]\n"
      "[v3_root]\nbasicConstraints = critical,CA:TRUE\nkeyUsage = critical,keyCertSign,cRLSign\n"
      "subjectKeyIdentifier = hash\n"
      "[v3_leaf]\nbasicConstraints = CA:FALSE\nkeyUsage = critical,digitalSignature,keyEncipherment\n"
      "extendedKeyUsage = serverAuth,clientAuth\nsubjectAltName = DNS:localhost,IP:127.0.0.1\n"
      "authorityKeyIdentifier = keyid\n";

  TempDir dir_;
  mutable std::map<std::string, std::string> der_;
  int serial_ = 0x3000;
  bool ok_ = false;
};

inline const TestKeys& Keys() {
  static TestKeys keys;
  return keys;
}

// openssl's verdict on a signature of data by the key of a certificate of
// Keys(): form "sha256" (any digest name), "sha256-pss", "md5sha1" (PKCS#1
// v1.5 over the MD5 and SHA-1 digests, no DigestInfo) or "ed25519".
inline bool OpensslVerifies(const std::string& certificate, const std::string& form, const std::string& data,
                     const std::string& signature) {
  TempDir dir;
  const std::string pub = dir.File("pub.pem");
  Shell("openssl x509 -in " + Keys().File(certificate + ".pem") + " -pubkey -noout > " + pub);
  const std::string in = dir.Write("data", data), sig = dir.Write("sig", signature);
  if (form == "ed25519") {
    return Shell("openssl pkeyutl -verify -pubin -inkey " + pub + " -rawin -in " + in + " -sigfile " + sig +
                 " 2>&1").find("Signature Verified Successfully") != std::string::npos;
  }
  if (form == "md5sha1") {
    // PKCS#1 v1.5 over the MD5 and SHA-1 digests, without a DigestInfo.
    const std::string recovered = Shell("openssl pkeyutl -verifyrecover -pubin -inkey " + pub + " -in " + sig +
                                        " 2>/dev/null");
    const std::string md5 = FromHex(HexDigits(Shell("openssl dgst -md5 -r " + in).substr(0, 32)));
    const std::string sha1 = FromHex(HexDigits(Shell("openssl dgst -sha1 -r " + in).substr(0, 40)));
    return !recovered.empty() && recovered == md5 + sha1;
  }
  const bool pss = form.find("-pss") != std::string::npos;
  const std::string digest = form.substr(0, form.find('-'));
  return Shell("openssl dgst -" + digest + " -verify " + pub + " -signature " + sig +
               (pss ? " -sigopt rsa_padding_mode:pss -sigopt rsa_pss_saltlen:-1" : "") + " " + in + " 2>&1")
             .find("Verified OK") != std::string::npos;
}

// Loads a leaf of Keys() with its private key as the engine's certificate.
inline int LoadCertificate(TlsEngine& engine, const std::string& name) {
  const std::string path = Keys().File(name + ".both.pem");
  return engine.localCertificate.Load(6, Bs(path), "", "*");
}

// An engine whose key exchange, key block, Finished and TLS 1.3 key schedule
// do nothing: the ClientKeyExchange is a message of four zero bytes, and
// what runs is noted in calls.
class ClearEngine : public TlsEngine {
 public:
  std::vector<std::string> calls;
  int DeriveTls13HandshakeSecrets() override {
    Pending().prfKind = Pending().readSelection.Suite.PrfKind;
    return Note("handshake secrets");
  }
  int DeriveTls13ApplicationSecrets(int) override { return Note("application secrets"); }
  int DeriveKeyBlock(TlsHandshakeSecrets&) override { return Note("key block"); }
  int SendChangeCipherSpec() override { return Note("ChangeCipherSpec"); }
  int SendFinished(TlsHandshakeSecrets&) override { return Note("Finished"); }
  int SendClientKeyExchange() override {
    Note("ClientKeyExchange");
    WireBuffer message;
    TlsHandshakeSteps::BeginHandshakeMessage(tls_handshake_types::kClientKeyExchange, message);
    message.PutUInt32(0);
    return TlsHandshakeSteps::SendHandshakeMessage(*this, message);
  }

 private:
  int Note(const char* what) {
    calls.emplace_back(what);
    return 0;
  }
};

// Steps that take the key-exchange messages without reading them (the
// ServerKeyExchange on a client, the ClientKeyExchange on a server).
class ClearSteps : public TlsHandshakeSteps {
 protected:
  int ProcessServerKeyExchange(TlsEngine& engine, const TlsHandshakeMessage& message) override {
    if (engine.handshakeStep != TlsHandshakeStep::AwaitServerHelloDone) return engine.RejectUnexpectedMessage("SKE");
    serverKeyExchange.assign(message.bytes, static_cast<size_t>(message.Total()));
    return 0;
  }
  int ProcessClientKeyExchange(TlsEngine&, const TlsHandshakeMessage&) override { return 0; }

 public:
  std::string serverKeyExchange;
};

// The handshake messages of the plain records of a byte run (header and
// body each).
inline std::vector<std::string> HandshakeMessages(const std::string& w) {
  std::vector<std::string> out;
  std::string stream;
  for (size_t i = 0; i + 5 <= w.size();) {
    const size_t length = (static_cast<uint8_t>(w[i + 3]) << 8) | static_cast<uint8_t>(w[i + 4]);
    if (w[i] == 22) stream += w.substr(i + 5, length);
    i += 5 + length;
  }
  for (size_t i = 0; i + 4 <= stream.size();) {
    const size_t length = (static_cast<uint8_t>(stream[i + 1]) << 16) | (static_cast<uint8_t>(stream[i + 2]) << 8) |
                          static_cast<uint8_t>(stream[i + 3]);
    out.push_back(stream.substr(i, 4 + length));
    i += 4 + length;
  }
  return out;
}

// The first message of that type, "" when there is none.
inline std::string FindMessage(const std::vector<std::string>& messages, int type) {
  for (const std::string& m : messages) {
    if (!m.empty() && static_cast<uint8_t>(m[0]) == type) return m;
  }
  return "";
}

// The description of the last alert record, -1 without one.
inline int LastAlert(const std::string& w) {
  int alert = -1;
  for (size_t i = 0; i + 5 <= w.size();) {
    const size_t length = (static_cast<uint8_t>(w[i + 3]) << 8) | static_cast<uint8_t>(w[i + 4]);
    if (w[i] == 21 && length == 2 && i + 7 <= w.size()) alert = static_cast<uint8_t>(w[i + 6]);
    i += 5 + length;
  }
  return alert;
}

// A handshake message of type around body, in one plain record.
inline std::string Record(int type, const std::string& body, int version = 0x0303) {
  std::string message(1, static_cast<char>(type));
  message += static_cast<char>(body.size() >> 16);
  message += static_cast<char>(body.size() >> 8);
  message += static_cast<char>(body.size());
  message += body;
  std::string record = {22, static_cast<char>(version >> 8), static_cast<char>(version),
                        static_cast<char>(message.size() >> 8), static_cast<char>(message.size())};
  return record + message;
}

// A ClientHello body written field by field, so that tests can offer what
// the engine's own client never would.
struct HelloSpec {
  int legacyVersion = 0x0303;
  std::vector<int> suites = {0x1301};
  std::vector<int> compression = {0};
  std::vector<int> versions = {0x0304, 0x0303};  // supported_versions; empty: left out
  std::vector<int> groups = {29, 23};            // supported_groups; empty: left out
  std::vector<int> shareGroups = {29};           // a fresh key share for each
  std::vector<int> schemes = {0x0804, 0x0403, 0x0807};  // signature_algorithms; empty: left out
  std::string sessionId;
  bool extendedMasterSecret = false;
  bool renegotiationInfo = false;
  std::string renegotiationData;  // the verify data inside renegotiation_info
  std::vector<std::pair<int, std::string>> extra;  // further extensions, as they are
};

inline std::string U16(int v) { return std::string{static_cast<char>(v >> 8), static_cast<char>(v)}; }
inline std::string Extension(int type, const std::string& data) { return U16(type) + U16(static_cast<int>(data.size())) + data; }
inline std::string U16List(const std::vector<int>& values, int prefix) {
  std::string items;
  for (int v : values) items += U16(v);
  return (prefix == 1 ? std::string(1, static_cast<char>(items.size())) : U16(static_cast<int>(items.size()))) + items;
}

inline std::string BuildHello(const HelloSpec& h) {
  std::string body = U16(h.legacyVersion) + std::string(32, 'r');
  body += static_cast<char>(h.sessionId.size());
  body += h.sessionId;
  body += U16List(h.suites, 2);
  body += static_cast<char>(h.compression.size());
  for (int m : h.compression) body += static_cast<char>(m);
  std::string extensions;
  if (!h.versions.empty()) extensions += Extension(43, U16List(h.versions, 1));
  if (!h.groups.empty()) extensions += Extension(10, U16List(h.groups, 2));
  if (!h.shareGroups.empty()) {
    std::string entries;
    for (int group : h.shareGroups) {
      TlsKeyShare share;
      const int curve = TlsKeyShare::CurveOfGroup(group);
      if (curve >= 0) {
        share.IsEc = 1;
        share.PeerKey.curveIndex = curve;
        share.GenerateEc();
      } else {
        share.InitDh(0, group, 1);
      }
      ByteString value;
      share.GetLocalPublicSized(value);
      entries += U16(group) + U16(value.Length()) + std::string(value.Data(), static_cast<size_t>(value.Length()));
    }
    extensions += Extension(51, U16(static_cast<int>(entries.size())) + entries);
  }
  if (!h.schemes.empty()) extensions += Extension(13, U16List(h.schemes, 2));
  if (h.extendedMasterSecret) extensions += Extension(23, "");
  if (h.renegotiationInfo) {
    extensions += Extension(0xFF01, std::string(1, static_cast<char>(h.renegotiationData.size())) + h.renegotiationData);
  }
  for (const auto& [type, data] : h.extra) extensions += Extension(type, data);
  if (!extensions.empty()) body += U16(static_cast<int>(extensions.size())) + extensions;
  return body;
}

struct Side {
  MemoryOwner owner;
  ClearEngine engine;
  ClearSteps steps;
  size_t delivered = 0;  // of owner.written, handed to the other side
  int rc = 0;            // the last ProcessReceivedBytes result
  explicit Side(int client) {
    engine.Init(&owner, client);
    engine.SetProtocolSteps(&steps);
  }
  std::vector<std::string> Messages() const { return HandshakeMessages(owner.written); }
  // A ClientHello (or another message) received in one record.
  int Receive(int type, const std::string& body) {
    const std::string record = Record(type, body);
    return rc = engine.ProcessReceivedBytes(record.data(), static_cast<int>(record.size()));
  }
};

// A client and a server engine joined in memory: the client trusts the
// test root and names "localhost".
struct Pair {
  Side client{1};
  Side server{0};
  Pair() {
    client.engine.SetRemoteHostName("localhost");
    client.engine.SetCACertFilePaths(Keys().File("root.pem").c_str());
    server.engine.SetCACertFilePaths(Keys().File("root.pem").c_str());
  }
  // Moves what each side wrote to the other until neither writes more or
  // one side fails.
  void Pump() {
    for (int round = 0; round < 20; ++round) {
      const bool moved = Move(client, server) | Move(server, client);
      if (!moved || client.rc != 0 || server.rc != 0) return;
    }
  }
  int Start(bool pump = true) {
    int rc = server.engine.Start();
    if (rc == 0) rc = client.engine.Start();
    if (rc == 0 && pump) Pump();
    return rc;
  }
  // Hands what from wrote since the last move to the other side; false when
  // there was nothing (or the other side has failed).
  static bool Move(Side& from, Side& to) {
    if (from.owner.written.size() <= from.delivered || to.rc != 0) return false;
    const std::string bytes = from.owner.written.substr(from.delivered);
    from.delivered = from.owner.written.size();
    to.rc = to.engine.ProcessReceivedBytes(bytes.data(), static_cast<int>(bytes.size()));
    return true;
  }
};

}  // namespace velquor::tls_test
