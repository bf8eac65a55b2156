// The engine frame against an in-memory owner: defaults, settings, version
// masks and negotiation, the owner slots, pending output and closure.
#include <gtest/gtest.h>

#include "tls/engine/memory_owner.h"
#include "tls/engine/tls_engine.h"

namespace velquor {
namespace {

using tls_test::MemoryOwner;
using tls_test::RecordingSteps;

// Mask, log flag, input buffer and host name are all changed before Init, so the checks tell what
// Init resets (the first three) from what it keeps (the host name).
TEST(TlsEngineFrame, InitSetsDefaultsAndFreshEngineHasNoOwner) {
  TlsEngine engine;
  EXPECT_EQ(engine.owner, nullptr);
  // Without an owner every slot answers 0 and nothing is written.
  EXPECT_EQ(engine.WriteRaw("abc", 3), 0);
  // The code passed in is lost here: without an owner 276 comes back as 0, while
  // OwnerSlotsAddWhatTheEngineKnows gets its 286 back from an owner.
  EXPECT_EQ(engine.ReportStatus(276, "x"), 0);
  EXPECT_EQ(engine.Log("x"), 0);
  EXPECT_TRUE(engine.pendingOutput.IsEmpty());

  MemoryOwner owner;
  engine.enabledProtocols = 0x30;
  engine.logRecords = 1;
  engine.inputBuffer.Assign("left over");
  engine.SetRemoteHostName("kept.example");
  engine.Init(&owner, 0);
  EXPECT_EQ(engine.isClient, 0);
  EXPECT_EQ(engine.state, TlsEngineState::Closed);
  EXPECT_EQ(engine.enabledProtocols, 0xFFFF);
  EXPECT_EQ(engine.preferredDhGroupBits, 2048);
  EXPECT_EQ(engine.renegotiationEnabled, 1);
  EXPECT_EQ(engine.useExtendedMasterSecret, 1);
  EXPECT_EQ(engine.logRecords, 0);
  EXPECT_TRUE(engine.inputBuffer.IsEmpty());
  EXPECT_STREQ(engine.Texts().remoteHostName.CStr(), "kept.example");
  EXPECT_STREQ(engine.Texts().tls12SupportedGroups.CStr(),
               "ecdhe_x25519,ecdhe_secp256r1,ecdhe_secp384r1,ecdhe_secp521r1,ecdhe_x448");
  EXPECT_STREQ(engine.Texts().tls13KeyShareGroups.CStr(), "ecdhe_x25519,ecdhe_secp256r1");
  EXPECT_STREQ(engine.Texts().excludedCaCerts.CStr(),
               "6d99fb265eb1c5b3744765fcbc648f3cd8e1bffafdc4c2f99b9d47cf7ff1c24f");
  EXPECT_TRUE(engine.Texts().tls13SignatureAlgorithms.StartsWith("rsa_pss_sha256,"));
  EXPECT_TRUE(engine.Texts().tls12SignatureAlgorithms.EndsWith(",sha1-dsa"));
}

// Null and empty both become "*". Other lists are turned to upper case and keep their semicolons.
TEST(TlsEngineFrame, CipherSuiteSettingIsNormalised) {
  const struct {
    const char* given;
    const char* stored;
  } cases[] = {{nullptr, "*"}, {"", "*"}, {"tls_aes_128_gcm_sha256;Tls_Rsa", "TLS_AES_128_GCM_SHA256;TLS_RSA"}};
  for (const auto& c : cases) {
    TlsEngine engine;
    EXPECT_EQ(engine.SetEnabledCipherSuites(c.given), 0);
    EXPECT_STREQ(engine.Texts().enabledCipherSuites.CStr(), c.stored);
  }
  TlsEngine engine;
  // Null is accepted and leaves an empty name.
  EXPECT_EQ(engine.SetRemoteHostName(nullptr), 0);
  EXPECT_TRUE(engine.Texts().remoteHostName.IsEmpty());
}

// The settings of each connection start reach its next handshake: a text
// away from its default is the engine's own, and settings back at their
// defaults leave the engine reading the shared defaults again.
TEST(TlsEngineFrame, AppliedTextSettingsReachTheNextHandshake) {
  const TlsListDefaults& lists = TlsDefaultLists();
  TlsConnectionSettings defaults;
  // The mask and the lists take their default values one by one, because the address checks below
  // need settings whose texts all match the defaults.
  defaults.enabledProtocols = 0xFFFF;
  defaults.tls12SupportedGroups = lists.tls12SupportedGroups;
  defaults.tls13SupportedGroups = lists.tls13SupportedGroups;
  defaults.tls13KeyShareGroups = lists.tls13KeyShareGroups;
  defaults.tls13SignatureAlgorithms = lists.tls13SignatureAlgorithms;
  defaults.tls12SignatureAlgorithms = lists.tls12SignatureAlgorithms;
  defaults.excludedCaCerts = lists.excludedCaCerts;
  TlsConnectionSettings changed = defaults;
  changed.alpnProtocols = "h2,http/1.1";
  changed.tls13KeyShareGroups = "ecdhe_secp256r1";
  changed.cipherSuites = "tls_aes_256_gcm_sha384";
  // The certificate is binary: 3 bytes, a zero and 5 more make the 9 given as its length. Read as
  // a C string it would end after "der".
  changed.acceptedServerCertificate = "der\0bytes";
  changed.acceptedServerCertificateLength = 9;

  TlsEngine engine;
  MemoryOwner owner;
  engine.Init(&owner, 1);
  ASSERT_EQ(engine.ApplySettings(defaults), 0);
  // Compares addresses, not contents: the engine must be reading the one shared object, and an
  // equal copy of its own would fail.
  EXPECT_EQ(&engine.Texts(), &TlsEngineTexts::Defaults());
  ASSERT_EQ(engine.ApplySettings(changed), 0);
  EXPECT_STREQ(engine.Texts().alpnProtocols.CStr(), "h2,http/1.1");
  EXPECT_STREQ(engine.Texts().tls13KeyShareGroups.CStr(), "ecdhe_secp256r1");
  EXPECT_STREQ(engine.Texts().enabledCipherSuites.CStr(), "TLS_AES_256_GCM_SHA384");
  EXPECT_TRUE(engine.Texts().acceptedServerCertificate.EqualsBytes("der\0bytes", 9));
  // A text that was not changed must still read as its default, although the engine now has texts
  // of its own.
  EXPECT_STREQ(engine.Texts().tls12SupportedGroups.CStr(), lists.tls12SupportedGroups);
  // Going back must also clear what the previous start set, or its ALPN list would leak into the
  // next handshake.
  ASSERT_EQ(engine.ApplySettings(defaults), 0);
  EXPECT_EQ(&engine.Texts(), &TlsEngineTexts::Defaults());
  EXPECT_TRUE(engine.Texts().alpnProtocols.IsEmpty());
  EXPECT_STREQ(engine.Texts().tls13KeyShareGroups.CStr(), lists.tls13KeyShareGroups);
}

// Each version owns two neighbouring bits: 0x3000 TLS 1.3, 0x0C00 TLS 1.2, 0x0300 TLS 1.1, 0x00C0
// TLS 1.0, 0x0030 SSL 3.0. So 0x1C00 holds both TLS 1.2 bits but only one for TLS 1.3, and enables
// TLS 1.2 alone.
TEST(TlsEngineFrame, ProtocolMaskNeedsBothBitsOfAVersion) {
  const struct {
    int mask;
    // TLS 1.3 shows up as 0x0303, as in the legacy version field of its hello. SSL 3.0 does not
    // count: mask 0x0030 names it in the text and still gives 278.
    int highest;  // 278 = none enabled
    const char* hello;
    // Each TLS name brings its own trailing space and SSL3.0 has none, so the text ends in a space
    // whenever SSL 3.0 is off.
    const char* versionsText;
  } cases[] = {
      {0xFFFF, 0x0303, "tls13", "Enabling TLS versions: TLS1.3 TLS1.2 TLS1.1 TLS1.0 SSL3.0"},
      {0x1C00, 0x0303, "tls12", "Enabling TLS versions: TLS1.2 "},  // one TLS 1.3 bit alone
      {0x0030, 278, "ssl2", "Enabling TLS versions: SSL3.0"},
      {0x3030, 0x0303, "tls13", "Enabling TLS versions: TLS1.3 SSL3.0"},
      {0x03C0, 0x0302, "tls12", "Enabling TLS versions: TLS1.1 TLS1.0 "},
      {0x0800, 278, "tls12", "Enabling TLS versions: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mask);
    MemoryOwner owner;
    RecordingSteps steps;
    TlsEngine engine;
    engine.Init(&owner, 1);
    // The steps have to be in place before Start, which sends the hello through them; helloSent
    // then tells which form was chosen.
    engine.SetProtocolSteps(&steps);
    engine.enabledProtocols = c.mask;
    EXPECT_EQ(engine.HighestEnabledVersion(), c.highest);
    if (c.highest == 278) {
      EXPECT_EQ(owner.lastErrorText, "No supported protocol versions enabled");
    }
    EXPECT_STREQ(engine.EnabledVersionsText(), c.versionsText);
    // Start succeeds in every row, also in the two where HighestEnabledVersion answered 278.
    EXPECT_EQ(engine.Start(), 0);
    EXPECT_EQ(steps.helloSent, c.hello);
    EXPECT_EQ(engine.state, TlsEngineState::Handshaking);
    // Looks at the first entry, so the two version queries above must not have logged anything.
    EXPECT_EQ(owner.logs.front(), "Socket connection established.");
  }
}

TEST(TlsEngineFrame, ServerStartWaitsForClientHello) {
  MemoryOwner owner;
  TlsEngine engine;
  engine.Init(&owner, 0);
  EXPECT_EQ(engine.Start(), 0);
  EXPECT_EQ(engine.handshakeStep, TlsHandshakeStep::AwaitClientHello);
  EXPECT_TRUE(owner.written.empty());
}

// An empty list leaves the extension out altogether, so that the legacy version alone speaks for
// the client.
void FillHello(TlsClientHello& hello, int legacy, const std::vector<int>& supported) {
  hello.LegacyVersion = legacy;
  if (!supported.empty()) {
    TlsExtension* extension = hello.Extensions.AppendNew();
    extension->Type = tls_extension_types::kSupportedVersions;
    // The list opens with its length in bytes, not entries, followed by big-endian versions:
    // {0x0304, 0x0303} becomes 04 03 04 03 03. One length byte has room for 127 versions.
    extension->Data.AppendChar(static_cast<char>(2 * supported.size()));
    for (int v : supported) {
      extension->Data.AppendChar(static_cast<char>(v >> 8));
      extension->Data.AppendChar(static_cast<char>(v));
    }
  }
}

// The client's order decides, not the highest common version: with everything enabled, {0x0301,
// 0x0303} gives 0x0301. Entries that are disabled or unknown are passed over.
TEST(TlsEngineFrame, ServerTakesTheClientsFirstEnabledVersion) {
  const struct {
    // A non-zero excludeTls13 rules out TLS 1.3 for this call even when the mask allows it.
    int mask, excludeTls13, legacy;
    // A list that is present replaces the legacy version: {0x0304} with TLS 1.3 excluded fails,
    // although legacy 0x0303 would have allowed TLS 1.2. Without a list, the legacy version stands
    // for itself and all below it, so 0x0303 can end at 0x0301 when only TLS 1.0 is enabled.
    std::vector<int> supported;
    int code, version;
    const char* text;
  } cases[] = {
      {0x0CFF, 0, 0x0303, {0x0304, 0x0303}, 0, 0x0303, ""},
      {0xFFFF, 1, 0x0303, {0x0304, 0x0303}, 0, 0x0303, ""},
      {0xFFFF, 0, 0x0303, {0x0304, 0x0303}, 0, 0x0304, ""},
      {0xFFFF, 1, 0x0303, {0x0304}, 276, 0, "Negotiate SSL version failed: client wants TLS1.3"},
      {0x3C00, 0, 0x0302, {}, 276, 0, "Negotiate SSL version failed: client wants TLS1.1,TLS1.0,SSL3.0"},
      {0x0400 | 0x00C0, 0, 0x0303, {}, 0, 0x0301, ""},  // one TLS 1.2 bit: not enabled
      {0xFFFF, 0, 0x0303, {0x0301, 0x0303}, 0, 0x0301, ""},
      {0xFFFF, 0, 0x0303, {0x0A0A, 0x0305}, 276, 0,
       "Negotiate SSL version failed: client wants Unknown SSL/TLS version,Unknown SSL/TLS version"},
      {0xFFFF, 0, 0x0200, {}, 278, 0, "SSL 2.0 not supported"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    MemoryOwner owner;
    TlsEngine engine;
    engine.Init(&owner, 0);
    engine.enabledProtocols = c.mask;
    int version = 0;
    TlsClientHello hello;
    FillHello(hello, c.legacy, c.supported);
    EXPECT_EQ(engine.NegotiateServerVersion(hello, c.excludeTls13, version), c.code);
    EXPECT_EQ(version, c.version);
    if (c.code != 0) {
      EXPECT_EQ(owner.lastErrorText, c.text);
    }
    // Only 276 sends an alert. Its record is type 0x15, version 00 00 as none is agreed yet,
    // length 2, level 2 (fatal) and description 0x28 (40). The expected string needs its explicit
    // length 7 because of the zero bytes.
    if (c.code == 276) {
      // A fatal handshake_failure alert went out first.
      EXPECT_EQ(owner.written, std::string("\x15\x00\x00\x00\x02\x02\x28", 7));
    } else {
      // Covers success and the SSL 2.0 refusal (278), which ends without an alert.
      EXPECT_TRUE(owner.written.empty());
    }
  }
}

TEST(TlsEngineFrame, OwnerSlotsAddWhatTheEngineKnows) {
  MemoryOwner owner;
  TlsEngine engine;
  engine.Init(&owner, 1);
  // Neither 0 nor 1, so the 0 the owner sees must come from the engine, which presets the answer
  // from the error code: 0 for an error, 1 for none.
  int accept = 7;
  engine.VerifyPeerCertificate("c", 1, nullptr, 0x2F, "bad", accept);
  // A non-zero error code is put before the text in hex; code 0 leaves the text as it is.
  EXPECT_EQ(owner.verifyText, "[0x2f] bad");
  EXPECT_EQ(owner.verifyAccept, 0);
  engine.VerifyPeerCertificate("c", 1, nullptr, 0, "fine", accept);
  EXPECT_EQ(owner.verifyText, "fine");
  EXPECT_EQ(owner.verifyAccept, 1);

  // A status while handshaking is kept; the end of the handshake drops it.
  engine.state = TlsEngineState::Handshaking;
  EXPECT_EQ(engine.ReportStatus(286, "Received fatal alert: x"), 286);
  EXPECT_EQ(owner.errors.back(), std::make_pair(286, std::string("Received fatal alert: x")));
  EXPECT_STREQ(engine.Work().lastStatusText.CStr(), "Received fatal alert: x");
  engine.OnHandshakeComplete(nullptr);
  EXPECT_EQ(engine.state, TlsEngineState::Open);
  EXPECT_TRUE(engine.Work().lastStatusText.IsEmpty());
  EXPECT_EQ(owner.handshakeCompleted, 1);
}

// Only a client that is still handshaking reports the close. A status text kept from earlier, such
// as a received alert, is reported in place of the general message, since it names the real cause.
TEST(TlsEngineFrame, PeerCloseDuringClientHandshakeIsReported) {
  const struct {
    int isClient;
    TlsEngineState state;
    const char* kept;
    const char* expected;  // owner's last error text; null = nothing reported
  } cases[] = {
      {1, TlsEngineState::Handshaking, "", "Remote host disconnected during SSL negotiation."},
      {1, TlsEngineState::Handshaking, "Received fatal alert: handshake_failure",
       "Received fatal alert: handshake_failure"},
      {1, TlsEngineState::Open, "", nullptr},
      {0, TlsEngineState::Handshaking, "", nullptr},
      {1, TlsEngineState::Closed, "", nullptr},
  };
  for (const auto& c : cases) {
    MemoryOwner owner;
    TlsEngine engine;
    engine.Init(&owner, c.isClient);
    engine.state = c.state;
    engine.Work().lastStatusText.Assign(c.kept);
    // The result is 0 even when an error is reported, and every row ends in Closed.
    EXPECT_EQ(engine.OnPeerClosed(0, 1), 0);
    EXPECT_EQ(engine.state, TlsEngineState::Closed);
    if (c.expected == nullptr) {
      EXPECT_EQ(owner.statusCalls, 0);
    } else {
      EXPECT_EQ(owner.lastErrorText, c.expected);
    }
  }
}

TEST(TlsEngineFrame, UnsentBytesWaitInPendingOutput) {
  const struct {
    TlsEngineState state;
    // While handshaking, a partial write counts as success; in the other two states the caller
    // gets 35. A closed engine also drops the rest instead of queueing it.
    int rc;
    int pending;
  } cases[] = {
      {TlsEngineState::Open, 35, 60},
      // A handshake flight the socket did not take waits as well, and the
      // handshake goes on.
      {TlsEngineState::Handshaking, 0, 60},
      {TlsEngineState::Closed, 35, 0},
  };
  const std::string data(100, 'h');
  for (const auto& c : cases) {
    MemoryOwner owner;
    TlsEngine engine;
    engine.Init(&owner, 1);
    engine.state = c.state;
    // The owner takes 40 of the 100 bytes, which leaves the 60 expected in pendingOutput.
    owner.budget = 40;
    EXPECT_EQ(engine.WriteRaw(data.data(), 100), c.rc);
    EXPECT_EQ(engine.pendingOutput.Length(), c.pending);
    // Later bytes queue behind the waiting ones and leave in order.
    if (c.pending > 0) {
      EXPECT_EQ(engine.WriteRaw("tail", 4), c.rc);
      // A budget of -1 lifts the limit, so one flush empties the queue: 40 bytes already written,
      // then the waiting 60, then "tail".
      owner.budget = -1;
      EXPECT_EQ(engine.FlushPendingOutput(), 0);
      EXPECT_EQ(owner.written, data + "tail");
      EXPECT_TRUE(engine.pendingOutput.IsEmpty());
    }
  }
}

TEST(TlsEngineFrame, FlushAndSendRespectState) {
  MemoryOwner owner;
  TlsEngine engine;
  engine.Init(&owner, 1);
  EXPECT_EQ(engine.FlushPendingOutput(), 0);  // nothing waits
  engine.state = TlsEngineState::Handshaking;
  // Starts at -1 so that the 0 checked below must have been stored by the call, even though it
  // fails.
  int sent = -1;
  // No plaintext leaves before the handshake has finished.
  EXPECT_EQ(engine.SendApplicationData("secret", 6, sent), 57);
  EXPECT_EQ(sent, 0);
  EXPECT_TRUE(owner.written.empty());
  // An empty send succeeds in the same state, null pointer included.
  EXPECT_EQ(engine.SendApplicationData(nullptr, 0, sent), 0);
}

TEST(TlsEngineFrame, CopySessionLeavesAClosedEngineWithoutKeyShares) {
  MemoryOwner owner;
  TlsEngine first;
  first.Init(&owner, 1);
  first.state = TlsEngineState::Open;
  first.enabledProtocols = 0x0C00;
  first.SetRemoteHostName("ftp.example");
  TlsSessionCacheEntry& kept = *first.MakeCachedSession();
  kept.sessionId.Assign("session-1");
  kept.secret.Assign("master");
  first.currentState.clientRandom.Assign("random");
  first.currentState.version = 0x0303;
  first.Work().clientKeyShares.AppendNew()->Group = 29;
  first.Work().offeredCipherSuites.AppendInt(0x1301);

  TlsEngine second;
  second.Init(&owner, 1);
  // The target gets a share of its own, so a count of 0 shows both that it was cleared and that
  // the source's share was not copied.
  second.Work().clientKeyShares.AppendNew()->Group = 23;
  ASSERT_EQ(second.CopySessionFrom(first), 0);
  // The source is Open, but its state does not travel with the session: the second engine still
  // has to make its own handshake.
  EXPECT_EQ(second.state, TlsEngineState::Closed);
  EXPECT_EQ(second.Work().clientKeyShares.Count(), 0);
  EXPECT_EQ(second.enabledProtocols, 0x0C00);
  EXPECT_STREQ(second.Texts().remoteHostName.CStr(), "ftp.example");
  EXPECT_STREQ(second.CachedSession().sessionId.CStr(), "session-1");
  EXPECT_STREQ(second.CachedSession().secret.CStr(), "master");
  EXPECT_EQ(second.currentState.version, 0x0303);
  // Offered suites are copied although they sit in the same Work() object as the key shares, so
  // that object is not copied or skipped as a whole.
  EXPECT_EQ(second.Work().offeredCipherSuites.Count(), 1);
  EXPECT_EQ(second.transcript.Length(), 0);
}

}  // namespace
}  // namespace velquor
