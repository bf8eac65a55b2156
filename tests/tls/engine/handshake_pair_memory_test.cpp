// A client and a server engine joined in memory, with the engines' real
// handshake steps: memory runs out at each allocation in turn, through the
// whole handshake (the certificates loaded, the chain built and checked,
// the signatures made and verified) for each version and server key, and
// after the handshake while application data goes from the client to the
// server and back. Each failure answers 200 (no other code, nothing
// delivered wrong), and with memory back a new pair completes its handshake
// and echoes.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "foundation/core/memory.h"
#include "tls/engine/server_test_support.h"

namespace velquor {
namespace {

using namespace tls_test;

struct Peer {
  MemoryOwner owner;
  TlsEngine engine;
  size_t moved = 0;  // of owner.written, handed to the other side
};

struct EnginePair {
  Peer client, server;
  std::string serverKey;  // a leaf of Keys()
  const char* clientSuites;  // null: the default list
  const char* clientGroups;  // the client's key shares (TLS 1.3) or groups (TLS 1.2), null: the default
  const char* clientKey;     // a client leaf of Keys() the server asks for, null: none asked
  explicit EnginePair(int protocols, const char* key = "ed25519", const char* suites = nullptr,
                      const char* groups = nullptr, const char* ownKey = nullptr)
      : serverKey(key), clientSuites(suites), clientGroups(groups), clientKey(ownKey) {
    client.engine.Init(&client.owner, 1);
    server.engine.Init(&server.owner, 0);
    client.engine.enabledProtocols = protocols;
    server.engine.enabledProtocols = protocols;
  }
  // Moves what each side wrote to the other until neither writes more; the
  // first code that is not 0.
  int Pump() {
    for (int round = 0; round < 40; ++round) {
      bool any = false;
      for (auto [from, to] : {std::pair{&client, &server}, std::pair{&server, &client}}) {
        if (from->owner.written.size() <= from->moved) continue;
        const std::string bytes = from->owner.written.substr(from->moved);
        from->moved = from->owner.written.size();
        any = true;
        const int rc = to->engine.ProcessReceivedBytes(bytes.data(), static_cast<int>(bytes.size()));
        if (rc != 0) return rc;
      }
      if (!any) return 0;
    }
    return 0;
  }
  static int Send(Peer& from, const std::string& text) {
    int sent = 0;
    const int rc = from.engine.SendApplicationData(text.data(), static_cast<int>(text.size()), sent);
    return rc != 0 ? rc : (sent == static_cast<int>(text.size()) ? 0 : -5);
  }
  // 0 only when both ended the handshake.
  int Handshake() {
    int rc = client.engine.SetRemoteHostName("localhost");
    if (rc == 0) rc = client.engine.SetCACertFilePaths(Keys().File("root.pem").c_str());
    if (rc == 0 && clientSuites != nullptr) rc = client.engine.SetEnabledCipherSuites(clientSuites);
    if (rc == 0 && clientGroups != nullptr) {
      TlsEngine& e = client.engine;
      rc = e.enabledProtocols == tls_protocol_bits::kTls13 ? e.SetTls13KeyShareGroups(clientGroups)
                                                           : e.SetTls12SupportedGroups(clientGroups);
    }
    if (rc == 0) rc = LoadCertificate(server.engine, serverKey);
    if (rc == 0 && clientKey != nullptr) {
      server.engine.requestClientCertificate = 1;
      rc = server.engine.SetCACertFilePaths(Keys().File("root.pem").c_str());
      if (rc == 0) rc = LoadCertificate(client.engine, clientKey);
    }
    if (rc == 0) rc = server.engine.Start();
    if (rc == 0) rc = client.engine.Start();
    if (rc == 0) rc = Pump();
    if (rc != 0) return rc;
    return client.owner.handshakeCompleted == 1 && server.owner.handshakeCompleted == 1 ? 0 : -2;
  }
  // A text from the client that the server sends back; 0 only when each
  // received what it should.
  int Echo(const std::string& text) {
    int rc;
    if ((rc = Send(client, text)) != 0 || (rc = Pump()) != 0) return rc;
    if (server.owner.delivered != text) return -3;
    if ((rc = Send(server, server.owner.delivered)) != 0 || (rc = Pump()) != 0) return rc;
    return client.owner.delivered == text ? 0 : -4;
  }
  int HandshakeAndEcho(const std::string& text) {
    const int rc = Handshake();
    return rc != 0 ? rc : Echo(text);
  }
};

struct PairCase {
  const char* name;
  int protocols;
  const char* serverKey;
  const char* clientSuites;
  const char* clientGroups;
  const char* clientKey;
};

class HandshakePairMemory : public ::testing::TestWithParam<PairCase> {
 protected:
  void SetUp() override {
    if (!Keys().Ok()) GTEST_SKIP() << "openssl could not make the test certificates";
  }

  // Fails every allocation from the n-th on, for n = 0, 1, ... until the
  // exchange completes: the handshake and the echo after it, or with
  // recordsOnly the echo after a handshake made with memory. Each exchange
  // either completes or answers 200, and a new pair then completes its
  // handshake and echoes.
  static void FailEachAllocation(const PairCase& c, bool recordsOnly) {
    const std::string text(300, 'e');
    auto makePair = [&c] {
      return std::make_unique<EnginePair>(c.protocols, c.serverKey, c.clientSuites, c.clientGroups, c.clientKey);
    };
    {
      const std::unique_ptr<EnginePair> plain = makePair();
      ASSERT_EQ(0, plain->HandshakeAndEcho(text)) << c.name << ": client \"" << plain->client.owner.lastErrorText
                                                  << "\", server \"" << plain->server.owner.lastErrorText << "\"";
    }
    const auto start = std::chrono::steady_clock::now();
    bool completed = false;
    int failures = 0;
    for (long n = 0; n < 20000 && !completed; ++n) {
      int rc;
      std::string texts;
      {
        const std::unique_ptr<EnginePair> pair = makePair();
        if (recordsOnly) {
          ASSERT_EQ(0, pair->Handshake()) << c.name;
        }
        memory_test_seam::FailAfter(n);
        rc = recordsOnly ? pair->Echo(text) : pair->HandshakeAndEcho(text);
        memory_test_seam::Reset();
        texts = "client \"" + pair->client.owner.lastErrorText + "\", server \"" +
                pair->server.owner.lastErrorText + "\"";
      }
      ASSERT_TRUE(rc == 0 || rc == kOutOfMemory) << c.name << " after " << n << ": " << rc << " " << texts;
      completed = rc == 0;
      if (rc == kOutOfMemory) {
        ++failures;
        ASSERT_EQ(0, makePair()->HandshakeAndEcho(text)) << c.name << " after " << n;
      }
      ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(100)) << c.name << " at " << n;
    }
    EXPECT_TRUE(completed) << c.name;
    EXPECT_GT(failures, 0) << c.name;
  }
};

using HandshakeFailingMemory = HandshakePairMemory;

TEST_P(HandshakePairMemory, EachFailedAllocationOfTheRecordsAnswersOutOfMemory) {
  FailEachAllocation(GetParam(), true);
}

const PairCase kProtocols[] = {
    {"Tls13", tls_protocol_bits::kTls13, "ed25519", nullptr, nullptr, nullptr},
    {"Tls12", tls_protocol_bits::kTls12, "ed25519", nullptr, nullptr, nullptr},
};

std::string CaseName(const ::testing::TestParamInfo<PairCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Versions, HandshakePairMemory, ::testing::ValuesIn(kProtocols), CaseName);

// Every allocation from the client's first setting to the echo after the
// handshake fails in turn (the certificates loaded, the chain built and
// checked, the signatures made and verified).
TEST_P(HandshakeFailingMemory, EachFailedAllocationOfTheHandshakeAnswersOutOfMemory) {
  FailEachAllocation(GetParam(), false);
}

// The client checks the server's chain under the P-256 root (ECDSA) in
// every case; ec servers sign with ECDSA on P-256, ed25519 servers with
// EdDSA; the key exchange is X25519 or, where named, P-256; the Client case
// has the server ask for the client's P-256 certificate and check it. RSA
// keys and finite-field groups are not here: their big-integer arithmetic
// still ends the process when memory runs out.
const PairCase kHandshakes[] = {
    {"Tls13Ed25519", tls_protocol_bits::kTls13, "ed25519", nullptr, nullptr, nullptr},
    {"Tls13P256", tls_protocol_bits::kTls13, "ec", nullptr, "ecdhe_secp256r1", nullptr},
    {"Tls12Ed25519", tls_protocol_bits::kTls12, "ed25519", nullptr, nullptr, nullptr},
    {"Tls12P256", tls_protocol_bits::kTls12, "ec", nullptr, "ecdhe_secp256r1", nullptr},
    {"Tls12P256ChaCha", tls_protocol_bits::kTls12, "ec", "TLS_ECDHE_ECDSA_WITH_CHACHA20_POLY1305_SHA256", nullptr,
     nullptr},
    {"Tls13ClientP256", tls_protocol_bits::kTls13, "ec", nullptr, nullptr, "cec"},
};

INSTANTIATE_TEST_SUITE_P(Servers, HandshakeFailingMemory, ::testing::ValuesIn(kHandshakes), CaseName);

}  // namespace
}  // namespace velquor
