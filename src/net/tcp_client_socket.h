// TcpClientSocket: the TCP connection level of the engine class chain. Every
// TCP client engine and every connection accepted by a TCP server is one. It
// resolves and keeps the remote and local endpoints, connects without blocking
// (with an optional IPv6-then-IPv4 fallback), turns socket events into the
// connection callbacks of the levels above, receives into a line-splitting
// queue, sends with would-block handling, applies socket options, paces
// transfers and assembles fixed-length records. Every connect result,
// received block and close passes through its FirewallTunnel; the TLS engine
// of the connection is driven through the Tls* forwarding operations and
// answers through the TlsEngineOwner callbacks.
//
// It also keeps the TLS settings of the connection (lists, CA texts, the
// provider choice, the client certificate and the certificate to accept from
// the server) and answers the settings of the connection by name
// (tcp_connection_settings.cpp); the TLS level hands them to the engine when
// a connection starts.
//
// The levels above implement the abstract connection callbacks (they raise
// Connected, Disconnected, DataIn, Error, ReadyToSend and ConnectionStatus).
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <memory>

#include "foundation/containers/on_demand.h"
#include "foundation/io/byte_queue.h"
#include "foundation/strings/inline_string.h"
#include "net/firewall_tunnel.h"
#include "net/socket_component_base.h"
#include "net/tcp_socket_options.h"
#include "pki/store/certificate_handle.h"
#include "tls/engine/tls_engine_bridge.h"

namespace velquor {

constexpr uint32_t kDefaultMaxLineLength = 2048;
// The most one read takes, into the receive queue or as an unsplit block
// (unsplitBytes): a bulk transfer then costs one recv per kernel buffer
// rather than one per MaxLineLength bytes.
constexpr uint32_t kMaxReceiveRoom = 262144;
// unsplitBytes for a block whose end only its receiver can find (a POP
// message body): it hands back what follows the end (HandBackUnsplit).
constexpr int64_t kUnsplitUntilHandedBack = INT64_C(1) << 62;
// ExpectBytes for a stream that ends when the peer closes the connection.
constexpr int64_t kExpectUntilClose = INT64_C(1) << 62;
// A receive pass that took at least this much saw a fast flow.
constexpr int64_t kFastReceivePass = 65536;
constexpr int32_t kHappyEyeballsAttemptDelay = 300;  // ms before IPv4 is tried
// Without a TLS engine attached, TLS data cannot be sent or received.
constexpr int kTlsUnavailable = 306;

// SSLProvider: which TLS serves the connections.
enum SslProviderChoice : int32_t {
  kSslProviderAutomatic = 0,
  kSslProviderPlatform = 1,
  kSslProviderInternal = 2,
};

// The CA bundles the own engine reads when no CA is configured.
inline constexpr const char* kDefaultCaCertFilePaths =
    "/etc/ssl/ca-bundle.pem;/etc/pki/tls/certs/ca-bundle.crt;/etc/ssl/certs/ca-certificates.crt;"
    "/etc/pki/tls/cacert.pem";

// Receive modes of ReceiveData.
enum ReceiveMode : int {
  kReceiveOnRead = 0,          // a READ event
  kReceiveDrain = 1,           // what is still readable before closing
  kReceiveBeforeConnected = 3, // SetAcceptData before the connection is complete
  kReceiveQueuedOnly = 4,      // only what the queue holds
};

// The store that SSLCert and SSLAcceptServerCert name until one is set
// ("MY" names no store here: nothing is selected).
inline constexpr const char* kDefaultCertificateStore = "MY";

// The certificates of a connection that makes its own handshakes as a
// client. A connection holds them once one is set or a server sent its
// certificate; until then it answers those of a fresh connection (the two
// own ones on kDefaultCertificateStore, nothing selected). A server's
// connections, which hand the server's certificate to their engines, never
// hold them.
struct TcpClientCertificates {
  CertificateHandle SSLCert;
  CertificateHandle SSLAcceptServerCert;  // kept, with its PEM text
  ByteString acceptedServerCertificate;   // kept
  CertificateHandle serverCertificate;    // the one the server sent; kept
  // SSLCert and SSLAcceptServerCert back on kDefaultCertificateStore with
  // nothing selected. 0 or 200.
  int SetDefaults();
};

class TcpClientSocket;

// One certificate set of a connection's TcpClientCertificates as the
// property rows of a component reach it (certificate_property_block.h):
// Held() is the handle when the certificates are held, else null (a getter
// then answers a handle on DefaultStore() with nothing selected, and makes
// nothing); Make() the handle, the certificates made at the first one (null
// when memory runs out).
class ClientCertificateSet {
 public:
  ClientCertificateSet(TcpClientSocket& socket, CertificateHandle TcpClientCertificates::*handle,
                       const char* defaultStore)
      : socket_(socket), handle_(handle), defaultStore_(defaultStore) {}
  CertificateHandle* Held() const;
  CertificateHandle* Make() const;
  const char* DefaultStore() const { return defaultStore_; }

 private:
  TcpClientSocket& socket_;
  CertificateHandle TcpClientCertificates::*handle_;
  const char* defaultStore_;
};

// The TLS lists and CA texts of a connection that configures its own
// handshakes. A connection holds them only once one of them is set; until
// then it answers the defaults, and a server's connections, which take
// their TLS settings from the server, never hold them.
struct TcpTlsLists {
  ByteString TLS12SupportedGroups;
  ByteString TLS13SupportedGroups;
  ByteString TLS13KeyShareGroups;
  ByteString TLS13SignatureAlgorithms;
  ByteString TLS12SignatureAlgorithms;
  ByteString SSLExcludedCACerts;
  ByteString CACertFilePaths;
  ByteString CACerts;           // kept by Reset
  ByteString SSLServerCACerts;  // kept by Reset
  ByteString SSLKeyLogFile;
  // The values of a fresh connection. 0 or 200.
  int SetDefaults();
};

// State of the IPv6-then-IPv4 fallback (UseIPv6Int 3).
struct ConnectionSettingsRecord {
  int32_t decided = 0;
  int32_t ipv6First = 0;
  int32_t attemptDelay = kHappyEyeballsAttemptDelay;
  bool haveDecision = false;  // the texts below are those of the decision
  ByteString localText;
  ByteString remoteText;
  int32_t savedTimeout = 0;
  uint64_t savedDeadline = 0;
  int32_t savedTimeoutInMilliseconds = 0;
};

class TcpClientSocket : public SocketComponentBase, public TlsEngineOwner, public TcpSocketOptions {
 public:
  TcpClientSocket();
  ~TcpClientSocket() override;

  // ---- Operations added at this level, in order ---------------------------
  // true: connect (0 once the connect is under way, the CONNECT event finishes
  // it); false: Disconnect(0).
  virtual int SetConnected(bool on);
  // 112 while a socket is open, else resizes the receive queue (200).
  virtual int SetMaxLineLength(uint32_t length);
  virtual uint32_t GetMaxLineLength();
  // The line end of received data ("EOL", "SplitCRLF"): the receive queue's
  // here; the TLS level moves them to its line buffer while TLS runs.
  virtual int SetEol(const char* bytes, int length);
  virtual void SetSplitCrLf(bool on);
  virtual bool GetSplitCrLf();
  virtual int CloseSocket();
  virtual int ReceiveData(int mode);
  // The receive run of a READ event, within MaxReceiveDataTime; a handler's
  // disconnect waits for the handler's return.
  int ReceiveOnReadEvent();
  virtual int SendData(const char* data, int length) { return SendRaw(data, length, 0, false); }
  // Bytes of a tunnel handshake answer before the tunnel reads them.
  virtual int OnDataReceivedHook(const char*, int) { return 0; }
  virtual void TlsInit(int role);
  virtual int TlsStart();
  virtual int TlsPeerClosed(int code, int flag);
  virtual int TlsReceive(const char* data, int length);
  virtual int TlsSend(const char* data, int length, int& sent);
  virtual int TlsFlush();
  // The close_notify alert of the own engine's open link. 0, 35 or a code.
  int TlsSendCloseNotify() { return tlsEngine != nullptr ? tlsEngine->SendCloseNotify() : 0; }
  // This side ends the own engine's open TLS stream: its close_notify goes
  // out at once (RFC 8446, 6.1), the peer's is not waited for.
  void TlsCloseOwnSide();
  // The code and text of a TLS stream that the peer ended without
  // close_notify (its data may be cut short), which the close reports
  // instead of 0 "OK" where reportTlsCloseNotifyMissing is set.
  static constexpr int kTlsCloseNotifyMissing = 289;
  static constexpr const char* kTlsCloseNotifyMissingText =
      "The remote host closed the connection without a TLS close_notify; the data may be incomplete.";
  virtual int CopyTlsSessionFrom(TcpClientSocket& other);
  // SSLEnabledCipherSuites before a hand-over: "*" is valid; otherwise, with
  // the own engine, every ';' item must name a suite of the engine's table.
  // 0, or 202 with errorText naming the first unknown item. Without the own
  // engine every list is accepted (the platform judges it).
  static int ValidateCipherSuiteList(bool ownEngine, const char* text, ByteString& errorText);
  // The connection callbacks of the levels above.
  virtual int OnSocketConnected(int code) = 0;
  virtual int OnSocketClosed(int code) = 0;
  // Received bytes; eol when they are one complete line without its end.
  virtual int OnSocketData(char* data, int length, bool eol) = 0;
  virtual int ForwardError(int code, const char* text) = 0;
  virtual int OnSocketWritable() = 0;
  virtual int ReportConnectionStatus(const char* text, int code) = 0;
  // A complete record of RecordLength bytes (or the rest when it ends). 0.
  virtual int OnRecordReceived(char*, int, bool) { return 0; }
  // A log line for the level above; nothing here.
  virtual int OnProtocolNotice(int, const char*, const char*) { return 0; }

  // ---- TLS settings (tcp_connection_settings.cpp) ----------------------------
  // The certificate to accept from the server, by its bytes (PEM, Base64 or
  // DER) or by a subject in the handle's store; its PEM text is kept for the
  // engine. An empty text accepts none again. 0, or the handle's code with
  // its text as the last error text.
  virtual int SetSslAcceptServerCertEncoded(const char* bytes, int length);
  int SetSslAcceptServerCertSubject(const char* subject);
  // The client certificate, by its bytes or by subject; by subject it must
  // come with its private key (290 "SSLCert must have a private key.").
  // An empty subject drops the selection of either handle.
  int SetSslCertEncoded(const char* bytes, int length);
  int SetSslCertSubject(const char* subject);
  // 0 automatic, 1 platform TLS, 2 own engine. 1 is refused (202) while no
  // platform TLS can be loaded; with the own engine switched off
  // ("UseInternalSecurityAPI" false, TLS 1.3 off) 2 is refused unless it is
  // already chosen. Other values 202. 0 or 202.
  int SetSslProvider(int32_t value);
  // Applies SSLProvider to the security provider word when a connection
  // starts. 0 or 202.
  int ApplySslProvider();
  // With TLS active on the own engine, enabled SSL 2.0 (0x0C) or SSL 3.0
  // (0x30) bits are refused: 278 with target's last error text naming them.
  static int CheckUnsupportedProtocols(uint32_t providerWord, bool tlsActive, uint32_t protocols,
                                       ErrorHolder& target);
  int SetProxyExceptionsList(const char* text) { return ProxyExceptionsList.Assign(text); }
  int SetFirewallTunnelDigestAuthUri(const char* text) { return tunnel.SetDigestAuthUri(text); }
  // The engine for the next handshake: made when none is attached,
  // initialised as a client, given every TLS setting of this connection and
  // the ALPN list of the level above. 0 or the first failing code.
  int PrepareTlsEngine(const char* alpnProtocols);
  // Makes the library's engine when none is attached. 0 or 200.
  int EnsureTlsEngine();
  // The TLS lists and CA texts: the connection's own once one is set, else
  // the defaults of a fresh connection.
  const TcpTlsLists& TlsLists() const;
  // The connection's own lists for a change, made from the defaults at the
  // first one; null when memory runs out.
  TcpTlsLists* EditTlsLists();

  // ---- TlsEngineOwner -----------------------------------------------------
  int TlsError(int, const char*) override { return 0; }
  int TlsLog(const char*) override { return 0; }
  int VerifyPeerCertificate(const char*, int, CertificateHandle*, int, const char*, int&) override { return 0; }
  int WriteToSocket(const char* data, int length, int& sent) override;
  int TlsStatus(int code, const char* text) override;
  int HandshakeComplete(const char*) override { return OnSocketWritable(); }
  int DeliverPlaintext(char* data, int length) override { return OnSocketData(data, length, false); }
  int ClientCertificateRequest(const char*, const char*, int&, ByteString&, ByteString&, ByteString&) override {
    return 0;
  }
  // The "SSLNegotiated..." values of the finished handshake.
  int TlsNegotiated(const TlsNegotiatedParameters& parameters) override;

  // ---- Overrides ----------------------------------------------------------
  int HandleSocketMessage(int messageId, unsigned long socket, long event) override;
  // The TCP socket options (TcpSocketOptions), then the socket level.
  int Config(ConfigSetting* setting, const char*& result) override;
  const char* GetLocalHost() override;
  int Wait(int millis, void* target) override;
  // A wait for the answer to a request, which a handler of the receive loop
  // may make: what arrives meanwhile is read and goes up at once, nested in
  // the run of that handler. Other waits (a send's) do not read from within
  // a run, so that a flow of data cannot nest runs without end.
  int WaitReadingNested(int millis);

  // ---- Endpoints ----------------------------------------------------------
  // Resolves the name in UseIPv6's family; an IPv6 address literal is taken
  // as one whatever UseIPv6 says.
  int SetRemoteHost(const char* name);
  // The connection goes over IPv6: UseIPv6, or a RemoteHost that is an
  // IPv6 address literal.
  bool RemoteIsIPv6() const { return UseIPv6 || (remoteIPv4 == 0 && !IN6_IS_ADDR_UNSPECIFIED(&remoteIPv6.sin6_addr)); }
  int SetRemoteHostText(const char* name) { return RemoteHost.Assign(name); }
  const char* GetRemoteHost();
  const char* GetRemoteAddress();
  int SetRemotePort(int32_t port);
  int SetLocalPort(int32_t port);
  int32_t GetLocalPort();

  // ---- Data path ----------------------------------------------------------
  int Disconnect(int64_t reason);
  // 0 all sent, 35 would block or partly sent (lastSendCount holds what was
  // taken), 57 not connected, else the system code.
  int SendRaw(const char* data, int32_t length, int32_t flags, bool checkTunnel);
  // True when file bytes can go to the socket straight from the file: a
  // plain connection (no TLS, no tunnel negotiating) that records nothing.
  bool CanSendFileRaw() const;
  // SendRaw of length bytes of the file fileFd from offset, sent by the
  // kernel from the file: codes as SendRaw, and kFileEndedEarly when the
  // file ends first.
  int SendFileRaw(int fileFd, int64_t offset, int32_t length);
  // For a caller about to wait for its peer's answer: sends at once what
  // Nagle holds of the bytes sent since the last push (TCP_NODELAY set,
  // which pushes them, and cleared again), so that the tail of a request
  // does not wait for the acknowledgement of what went before it. Nothing
  // with TcpNoDelay on or when nothing was sent since.
  void PushSentBytes();
  int SetAcceptData(bool on);
  // Bytes per second of the pacing window; -1 without pacing.
  int64_t GetTransferRate();
  // Waits while the rate is above MaxTransferRate. 0 or 301.
  int WaitForTransferRate();
  // Counts a sent block into the pacing window.
  void CountPacedBytes(int64_t count);
  int DeliverRecords(char* data, int length, bool eol);
  // Tells how many bytes are still to come before the peer waits for this
  // side (the rest of a counted body, what is buffered of it included), or
  // kExpectUntilClose; 0 when that is not known (the default, and what a
  // new connection starts with).
  void ExpectBytes(int64_t count);

  // ---- Socket options (TcpSocketOptions's setters apply to the open socket)
  // SO_REUSEADDR, and SO_REUSEPORT where the system has it, on an open
  // socket when on; the flag is stored. 0 or the system code.
  int SetShareLocalPort(bool on);

  // IPv6 literal test of the fallback: empty, or a numeric IPv6 address.
  static bool LooksLikeIPv6Literal(const char* text);
  // Makes the fallback's state and decides the family. 0, or kOutOfMemory.
  int PrepareHappyEyeballs(const char* localText, const char* remoteText);
  void EndHappyEyeballs(bool connected);

  // Puts an engine of the caller's in place of the library's (not owned;
  // null = the library's, made when TLS first starts).
  void AttachTlsEngine(TlsConnectionEngine* engine) { tlsEngine = engine; }

  // ---- Members ------------------------------------------------------------
  // The remote host's name, the unsplit block and the record buffer are
  // ShortStrings, as are the tunnel's texts: a server's connection uses none
  // of them, and a longer value is held on the heap.
  ShortString RemoteHost;
  uint32_t remoteIPv4 = 0;  // network order; 0 = unresolved
  sockaddr_in6 remoteIPv6{};
  int32_t RemotePort = 0;
  int32_t LocalPort = 0;
  int64_t closeReason = 0;
  int32_t lastSendCount = 0;
  // Sends that the socket took bytes of; the receive loop compares it across
  // the handling of a read to see whether the data was answered.
  uint32_t sendsTaken = 0;
  // sendsTaken at the last PushSentBytes.
  uint32_t sendsPushed = 0;
  bool readyToSend = false;
  FirewallTunnel tunnel;
  ShortString ProxyExceptionsList;
  bool connected = false;
  bool connecting = false;
  bool AcceptData = true;
  bool closePending = false;
  // Set while a close delivers what is still readable (the drain).
  bool inCloseDrain = false;
  // The peer ended the stream (end of data or a close event).
  bool peerEndedStream = false;
  // A send that found the connection reset or broken (ECONNRESET, EPIPE):
  // the close that follows reports it instead of 0.
  uint16_t sendResetError = 0;
  // The last close ended a TLS stream that the peer cut without close_notify
  // (for the levels whose data ends at the close); and whether the close
  // reports it with kTlsCloseNotifyMissing instead of 0 (the components
  // whose host judges the stream, TCPClient and TCPServer).
  bool tlsCloseNotifyMissing = false;
  bool reportTlsCloseNotifyMissing = false;
  bool ShareLocalPort = false;
  bool keepSocketOpen = false;
  // Set by engines that switch TLS themselves: a close then leaves the TLS
  // switch as it is instead of setting it back to the start mode.
  bool keepPlain = false;
  bool GracefullyShutDownSSL = false;
  int64_t pacingBytes = 0;
  uint64_t pacingWindowStart = 0;
  uint64_t pacingLastSend = 0;
  bool BindIPv6Address = true;
  // The fallback's state (UseIPv6Int 3), made by PrepareHappyEyeballs.
  ConnectionSettingsRecord& HappyEyeballs() { return *happyEyeballs_; }
  bool inReceive = false;
  // Set while a WaitReadingNested waits from within a receive run.
  bool nestedWaitReads = false;
  bool writableSeen = true;
  ByteQueue receiveQueue;
  // While above 0, received bytes go up as they come, in pieces without line
  // splitting (eol false), until that many have gone up: a length-prefixed
  // block (an IMAP literal) read in large blocks. The TLS level applies it
  // to the plaintext while TLS runs. Cleared with the connection.
  int64_t unsplitBytes = 0;
  ShortString unsplitBlock;  // what the unsplit reads receive into
  // Bytes of the peer's flow not yet received (ExpectBytes); 0 unknown.
  // While a fast flow of them lasts on buffers the system sizes, the socket
  // is only reported readable once a large part of them is there
  // (SO_RCVLOWAT at receiveLowWater): each wake-up of a waiting reader
  // costs the sender, on loopback most of its time. A wait slice that finds
  // nothing brings it back to 1, so a slow flow still goes up as it comes.
  int64_t expectedBytes = 0;
  int32_t receiveLowWater = 1;
  uint64_t receiveCalls = 0;  // recv calls so far, to tell an idle wait
  // An engine's buffer that the unsplit reads go into instead, past its
  // contents and within its storage, so that the bytes land where their
  // receiver keeps them (a WebSocket payload); null for unsplitBlock. The
  // receiver owns it and sets it with unsplitBytes; it ends with the block.
  ByteString* unsplitInto = nullptr;
  int32_t RecordLength = 0;
  ShortString recordBuffer;
  bool inRecordDelivery = false;
  TlsConnectionEngine* tlsEngine = nullptr;

  // ---- TLS settings (values after Reset; "kept" ones are set at
  // construction only) ------------------------------------------------------
  // The TLS lists and CA texts: the defaults until one is set (TlsLists).
  bool LogSSLPackets = false;
  int32_t CheckCRL = 0;
  int32_t CheckOCSP = 0;
  bool SSLUseExtendedMasterSecret = true;
  int32_t MaxEarlyDataSize = 0;
  int32_t SSLProvider = kSslProviderAutomatic;
  bool IgnoreUnsupportedTLSVersions = false;
  // The certificates of the connection's own handshakes as a client (see
  // TcpClientCertificates and ClientCertificateSet).
  ClientCertificateSet SSLCert() { return {*this, &TcpClientCertificates::SSLCert, kDefaultCertificateStore}; }
  ClientCertificateSet SSLAcceptServerCert() {
    return {*this, &TcpClientCertificates::SSLAcceptServerCert, kDefaultCertificateStore};
  }
  ClientCertificateSet serverCertificate() { return {*this, &TcpClientCertificates::serverCertificate, nullptr}; }
  // The PEM text of the certificate to accept from the server; "" while
  // none is held.
  const ByteString& acceptedServerCertificate() const;
  // The certificates, made (with their defaults) at the first call; null
  // when memory runs out.
  TcpClientCertificates* ClientCertificates();
  // The certificates made earlier, or null.
  TcpClientCertificates* HeldClientCertificates() const { return certificates_.Get(); }
  // SSLCert and SSLAcceptServerCert back to kDefaultCertificateStore with
  // nothing selected (a component's defaults); nothing while none are held.
  void ResetClientCertificates();
  // SSLCert, SSLAcceptServerCert and its PEM text as other has them. 0 or 200.
  int CopyClientCertificatesFrom(const TcpClientSocket& other);

  // Resets this level (after the socket level); 0 when the receive queue
  // cannot be allocated, else 1.
  int Reset();

 protected:
  // The options go to the open socket, after the last error is cleared.
  int BeginOptionChange() override {
    ClearLastError();
    return socketHandle;
  }

 private:
  struct ConnectTarget {
    const char* host;
    uint32_t address;
    int32_t port;
    bool viaFirewall;
  };

  int ConnectAttempt(bool ipv6, const ConnectTarget& target);
  int ConnectWithFallback(ConnectTarget& target);
  void ResolveFallbackAddresses(bool ipv6, ConnectTarget& target);
  int HandleConnectEvent(int error);
  void ForgetHappyEyeballsDecision();
  bool MayDeliver() const;
  int DeliverBlock(char* data, int length, bool complete);
  // Hands out the complete lines of the queue. Unless draining, stops (false)
  // as soon as delivery may no longer happen; draining drops lines that may
  // not be delivered.
  bool DeliverLines(bool draining);
  // Hands out (or drops) what remains buffered as a piece.
  void DeliverRest();
  int Notice(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Unregisters and closes the descriptor. 0 or the code of close().
  int CloseDescriptorNow();
  // Sets SO_RCVLOWAT for a receive pass that took passBytes and ended with
  // the socket drained (see expectedBytes).
  void TuneLowWater(int64_t passBytes);
  // The socket was read empty: the own TLS engine gives back its record
  // buffers, and the emptied receive queue its buffer, until more arrives.
  void ReleaseIdleTlsBuffers() {
    if (tlsEngine == nullptr) return;
    tlsEngine->ReleaseIdleBuffers();
    receiveQueue.ReleaseStorage();
  }
  void SetLowWater(int32_t bytes);

  // Back to the initial TLS settings (tcp_connection_settings.cpp).
  void ResetTlsSettings();
  // Copies a handle's failure text into the last error; returns code.
  int TakeHandleError(CertificateHandle& handle, int code);
  // Drops a handle's selected certificate, keeping its store settings. 0 or 200.
  static int DropSelection(CertificateHandle& handle);
  // The table of the connection's own settings; *handled false for a name
  // it does not answer.
  int ConfigureConnection(ConfigSetting* setting, const char*& result, bool* handled);

  // True while the first attempt of the fallback runs: its failure is not
  // reported, IPv4 is tried next.
  bool fallbackProbe_ = false;
  // The library's engine once one is made (tlsEngine then points at it).
  std::unique_ptr<TlsConnectionEngine> ownTlsEngine_;
  // The lists once one is set (TlsLists).
  OnDemand<TcpTlsLists> tlsLists_;
  OnDemand<ConnectionSettingsRecord> happyEyeballs_;
  // The client certificates once they are needed (ClientCertificates).
  OnDemand<TcpClientCertificates> certificates_;
};

inline CertificateHandle* ClientCertificateSet::Held() const {
  TcpClientCertificates* held = socket_.HeldClientCertificates();
  return held != nullptr ? &(held->*handle_) : nullptr;
}

inline CertificateHandle* ClientCertificateSet::Make() const {
  TcpClientCertificates* made = socket_.ClientCertificates();
  return made != nullptr ? &(made->*handle_) : nullptr;
}

}  // namespace velquor
