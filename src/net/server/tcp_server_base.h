// TcpServerBase: the TCP server level of the engine class chain. Its own
// socket is the listening socket. It accepts connections into a fixed-size
// slot table (ids 1 to MaxConnections, the lowest free id first), maps each
// socket to its connection, filters clients by the AllowedClients and
// DeniedClients lists, and raises the server events (the Fire operations,
// which do nothing here) with the connection id first. The texts of this
// level call the server "Sentrond".
//
// Scaling: every socket of the server (the listening socket and each
// connection's) is in one readiness set (epoll), so a wait step costs the
// sockets that are ready, not the connections held; idle deadlines come from
// a queue ordered by deadline; sends with Timeout 0 never wait.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/strings/inline_string.h"
#include "net/server/server_connection_table.h"
#include "net/server/tcp_server_connection.h"
#include "net/socket_component_base.h"
#include "net/tcp_socket_options.h"
#include "pki/store/certificate_handle.h"
#include "platform/sockets/socket_readiness_set.h"

namespace velquor {

constexpr int32_t kDefaultMaxConnections = 1000;
constexpr int32_t kMaxServerConnections = 100000;
constexpr int32_t kDefaultConnectionBacklog = 128;
// SendLine on a connection without a Timeout waits at most the server's own
// Timeout, or this long when that is 0 too.
constexpr int32_t kSendLineWaitLimitMs = 60000;
// SSLStartMode: 0 automatic and 1 implicit start TLS at connect, 2 explicit
// on StartSSL, 3 none.
enum ServerTlsStart : int {
  kServerTlsAutomatic = 0,
  kServerTlsImplicit = 1,
  kServerTlsExplicit = 2,
  kServerTlsNone = 3,
};
constexpr uint32_t kServerSslEnabledProtocols = 0x3C00;  // TLS 1.2 and 1.3
// The DHE group of TLS 1.2: ffdhe2048 (the RFC 7919 group of at least this size).
constexpr int32_t kDefaultServerDhGroupBits = 2048;

class TcpServerBase : public SocketComponentBase, public TcpSocketOptions {
 public:
  TcpServerBase();
  ~TcpServerBase() override;

  // ---- Operations added at this level, in order ---------------------------
  virtual void OnConnectionRemoved(int) {}
  virtual TcpServerConnection* CreateConnection();
  virtual int SetListening(bool on);
  virtual bool GetMaskSensitiveData() { return MaskSensitiveData; }
  virtual int Shutdown();
  virtual int SendPlain(int id, const char* data, int length);
  virtual int OnConnected(int id, int code, const char* text);
  virtual int OnConnectionRequest(const char* address, int port, int32_t& accept);
  virtual int OnDataIn(int id, char* data, int length, bool eol);
  virtual int OnDisconnected(int id, int code, const char* text);
  virtual int OnReadyToSend(int id);
  virtual int OnSendFileProgress(int, int) { return 0; }
  virtual int ConnectionReceive(int id, int mode);
  virtual int RaiseConnected(int id, int code, const char* text) { return FireConnected(id, code, text); }
  virtual int DeliverDataIn(int id, char* data, int length, bool eol);
  virtual int RaiseDisconnected(int id, int code, const char* text) { return FireDisconnected(id, code, text); }
  virtual int RaiseReadyToSend(int id);
  // The events; a subclass raises them.
  virtual int FirePlatformRequest(int, int, void**, int*) { return 0; }
  virtual int FireConnected(int, int, const char*) { return 0; }
  virtual int FireConnectionRequest(const char*, int, int32_t&) { return 0; }
  virtual int FireDataIn(int, const char*, int, bool) { return 0; }
  virtual int FireDisconnected(int, int, const char*) { return 0; }
  virtual int FireError(int, int, const char*) { return 0; }
  virtual int FireReadyToSend(int) { return 0; }
  virtual int FireSSLClientAuthentication(int, const char*, int, const char*, const char*, const char*,
                                          int32_t&) {
    return 0;
  }
  virtual int FireSSLStatus(int, const char*) { return 0; }
  // The host may name another certificate (store type, store, password,
  // subject) for the connection's handshake.
  virtual int FireSSLConnectionRequest(int, const char*, const char*, int32_t&, ByteString&, ByteString&,
                                       ByteString&) {
    return 0;
  }

  // ---- Overrides ----------------------------------------------------------
  int HandleSocketMessage(int messageId, unsigned long socket, long event) override;
  int ProcessSocketEvents(long socket) override;
  // The TCP socket options of new connections (TcpSocketOptions), then the
  // socket level.
  int Config(ConfigSetting* setting, const char*& result) override;
  int FireError(int code, const char* text) override { return FireError(0, code, text); }
  int SetLocalHost(const char* name) override;
  // A wait step dispatches every socket of the server (the socket level's
  // wait step does the rest: the host's run loop, interrupt and deadline).
  void DispatchForWait(int millis) override;

  // ---- Listening, table, events -------------------------------------------
  // Back to the initial settings; 1, or 0 when sizing the table fails.
  int Reset();
  int SetMaxConnections(int n);
  int GetMaxConnections() const { return connections.Capacity(); }
  int SetLocalPort(int32_t port);
  int32_t GetLocalPort();
  bool IsListening() const { return socketHandle >= 0; }
  int DoEvents();
  int PollConnectionsAndWait();
  int CheckConnectionId(int id);
  // A connection's socket handling or a server call on one is on the stack:
  // an event handler is running, so nothing here may wait for a peer.
  bool InConnectionCallback() const { return connectionsInCallbacks > 0; }
  int RemoveConnection(int id);
  void ReapClosedConnections();
  TcpServerConnection* FindConnectionBySocket(int socket);
  TcpServerConnection* Connection(int id) const { return connections.At(id); }
  const char* GetConnectionList();
  uint32_t GetConnectionUid(int id);
  int32_t GetConnectionSocketHandle(int id);
  int SetAllowedClients(const char* text) { return AllowedClients.Assign(text); }
  int SetDeniedClients(const char* text) { return DeniedClients.Assign(text); }
  bool IsAllowedClient(const char* address);
  bool IsDeniedClient(const char* address);
  static bool LooksLikeHostName(const char* item);
  void PumpSendFiles();

  // ---- Per-connection operations (126 "Invalid ConnectionId" for an id
  // without connection; getters then answer 0 or empty) ---------------------
  bool GetConnectionAcceptData(int id);
  int SetConnectionAcceptData(int id, bool on);
  bool IsConnectionEstablished(int id);
  const char* GetConnectionEol(int id, int& length);
  int SetConnectionEol(int id, const char* bytes, int length);
  bool GetConnectionSingleLineMode(int id);
  int SetConnectionSingleLineMode(int id, bool on);
  int32_t GetConnectionRecordLength(int id);
  int ChangeRecordLength(int id, int32_t length);
  int32_t GetConnectionTimeout(int id);
  int SetConnectionTimeout(int id, int32_t value);
  int32_t GetConnectionIdleTimeout(int id);
  int SetConnectionIdleTimeout(int id, int32_t value);
  const char* GetConnectionUserData(int id, int& length);
  int SetConnectionUserData(int id, const char* bytes, int length);
  const char* GetConnectionLocalAddress(int id);
  const char* GetRemoteHost(int id);
  int32_t GetRemotePort(int id);
  bool GetConnectionReadyToSend(int id);
  int32_t GetConnectionBytesSent(int id);
  int Send(int id, const char* data, int length);
  int SendLine(int id, const char* text);
  int SendFile(int id, const char* path);
  int DisconnectConnection(int id);
  int InterruptConnection(int id);
  bool SetConnectionReceiveGuard(int id, bool flag);

  // ---- TLS on the connections (server_tls.cpp) ----------------------------
  // The StartSSL method: 126 for a bad id, 284 when TLS runs already or the
  // platform provider is chosen (it cannot take over an open connection).
  int StartTls(int id);
  // Configures the connection's own engine in the server role and starts it.
  int InitConnectionTls(TcpServerConnection& c);
  // Decrypted input into the connection's TLS line buffer and out as DataIn.
  int SplitTlsPlaintext(int id, const char* data, int length);
  // One TLS write without waiting (35 with writtenCount taken).
  int SendTls(int id, const char* data, int length);
  // The TLS send of Send with a Timeout, and of SendLine: waits between
  // parts, at most the connection's Timeout (or limitMs when it has none).
  int SendToConnection(int id, const char* data, int length, bool keepCount, bool forceBlocking,
                       int32_t limitMs = 0);
  int CloseConnectionTls(int id, bool quiet);
  // The platform provider's steps (server_platform_tls.cpp): the context
  // made with the server's settings, the handshake, the host's judgement of
  // the client's certificate, reads and writes (35 while the socket would
  // block; a failure closes the connection and is the result).
  int StartPlatformTls(int id);
  int PlatformTlsHandshake(int id);
  bool VerifyClientCertificate(int id);
  int PlatformTlsRead(int id);
  int PlatformTlsWrite(int id, const char* data, int length);
  void WatchPlatformDirection(TcpServerConnection& c);
  int EndConnectionTls(int id);
  // 0 automatic and 2 own engine, 1 platform; 202 for another value.
  int SetSslProvider(int32_t value);
  int SetSslCertSubject(const char* subject);
  // The TLS start mode: 0 and 1 start TLS at connect, 2 on StartSSL, 3 never.
  void SetSslStartMode(int mode);
  int SetSslEnabled(bool on);
  int GetConnectionCipherSuites(int id, const char*& text);
  int SetConnectionCipherSuites(int id, const char* text);
  bool OwnTlsEngineChosen() const { return SSLProvider != kSslProviderPlatform; }
  // What a connection's own engine calls back, by connection id.
  int OnTlsHandshakeComplete(TcpServerConnection& c, const char* errorText);
  int OnTlsClientCertificate(TcpServerConnection& c, const char* encoded, int length, CertificateHandle* certificate,
                             const char* statusText, int& accept);
  int OnTlsCertificateRequest(TcpServerConnection& c, const char* suites, const char* schemes, int& storeType,
                              ByteString& store, ByteString& password, ByteString& subject);
  // Back to the TLS settings of a fresh server.
  void ResetTlsSettings();

  // ---- What connections call back -----------------------------------------
  // Brings the readiness set in line with what the connection wants.
  void SyncWatch(TcpServerConnection& c);
  // Queues the connection's idle deadline (when it has one and none is queued).
  void QueueIdleDeadline(TcpServerConnection& c);

  // ---- Fields -------------------------------------------------------------
  int32_t LocalPort = 0;
  int32_t ConnectionBacklog = kDefaultConnectionBacklog;
  int32_t MaxLineLength = static_cast<int32_t>(kDefaultMaxLineLength);
  ServerConnectionSlotTable connections;
  SocketSlotHashMap socketMap;
  bool listeningRequested = false;
  bool BindExclusively = true;
  bool MaskSensitiveData = true;
  // Each connection's close reports a TLS stream the client cut without
  // close_notify (TcpClientSocket::reportTlsCloseNotifyMissing).
  bool reportTlsCloseNotifyMissing = false;
  int32_t pendingRemovals = 0;
  int32_t connectionsInCallbacks = 0;
  ByteString AllowedClients;
  ByteString DeniedClients;
  uint32_t uidCounter = 16777215;
  ByteString DefaultEOL;
  int32_t DefaultTimeout = 0;
  int32_t DefaultIdleTimeout = 0;
  int32_t DefaultConnectionTimeout = 0;
  bool DefaultSingleLineMode = false;
  ByteString connectionListText;
  int32_t connectionCount = 0;
  bool pumpGuard = false;
  platform::SocketReadinessSet readiness;
  IdleDeadlineQueue idleQueue;

  // ---- TLS settings (values after Reset) ----------------------------------
  uint8_t SSLStartMode = kServerTlsNone;
  bool tlsAuto = false;
  bool SSLAuthenticateClients = false;
  int32_t SSLProvider = kSslProviderAutomatic;
  CertificateHandle SSLCert;
  ByteString TLS12SupportedGroups;
  ByteString TLS13SupportedGroups;
  ByteString TLS13KeyShareGroups;
  ByteString TLS13SignatureAlgorithms;
  ByteString TLS12SignatureAlgorithms;
  ByteString CACerts;
  ByteString CACertFilePaths;
  ByteString SSLServerCACerts;
  // The TLS 1.2 sessions the connections completed, for resumption by
  // session id on later connections; made at the first TLS start, emptied
  // by Reset.
  std::shared_ptr<TlsSessionCache> tlsSessions;
  bool LogSSLPackets = false;
  // Where the connections' engines write their secrets for traffic
  // analysis; off unless set, the file made owner-only.
  ByteString SSLKeyLogFile;
  int32_t PreferredDHGroupBits = 1024;
  bool SSLUseExtendedMasterSecret = true;
  int32_t MaxEarlyDataSize = 0;

 private:
  int CloseListeningSocket();
  int OpenListeningSocket();
  int AcceptOne();
  void RefuseWithError(int code, const char* text);
  void ApplyNewConnectionSettings(TcpServerConnection& c);
  // Every connection socket that is ready (or has a pending read) gets its
  // events; the listening socket's readiness accepts. Waits at most millis.
  void DispatchReady(int millis);
  void DispatchConnection(TcpServerConnection& c, unsigned readiness);
  void CheckIdleDeadlines();
  // Walk over the table: the next filled id after cursor, 0 at the end.
  int NextId(int cursor) const;
  bool MatchesClientList(const ByteString& list, const char* address);
  int ConfigureServer(ConfigSetting* setting, const char*& result, bool* handled);
  int ConfigureConnectionSetting(ConfigSetting* setting, const char*& result, bool* handled);
  int StartConnectionTls(TcpServerConnection& c);
};

}  // namespace velquor
