// TcpServerConnection: one connection accepted by a TcpServerBase. It is a
// TcpClientSocket whose socket came from accept(); everything its socket
// reports goes back to the server, which raises the server events with the
// connection id first. A reentrancy counter above 0 (the connection's socket
// handling or a server call is on the stack) keeps the object alive: its
// deletion waits for the server's reaper.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/containers/on_demand.h"
#include "foundation/io/file_handle.h"
#include "foundation/strings/inline_string.h"
#include "net/platform_tls_transport.h"
#include "net/tcp_client_socket.h"

namespace velquor {

class TcpServerBase;

constexpr int kSendFileBlockSize = 4096;
constexpr int kBlockingSendFileBlockSize = 2048;

class TcpServerConnection : public TcpClientSocket {
 public:
  TcpServerConnection() = default;
  ~TcpServerConnection() override;

  // The TCP level's reset, then: run-loop mode (waits and interest changes go
  // to the server), keep-socket-open, no server, id, file or user data.
  // 1, or 0 when the TCP level's reset fails.
  int Reset();

  int HandleSocketMessage(int messageId, unsigned long socket, long event) override;
  int RegisterSocket(int socket, void* target, uint32_t messageId, uint64_t mask) override;
  int WatchSocket(int socket, uint64_t mask, void*& handle) override;
  int HostWait(int64_t& millis) override;
  int HostWatchSocket(int socket, uint64_t mask, void*& handle) override;
  int HostUnwatchSocket(void* handle) override;
  int SetConnected(bool on) override;
  int ReceiveData(int mode) override;

  int OnSocketConnected(int) override { return 0; }
  int OnSocketClosed(int code) override;
  int OnSocketData(char* data, int length, bool eol) override;
  int ForwardError(int code, const char* text) override;
  int OnSocketWritable() override;
  int ReportConnectionStatus(const char*, int) override { return 0; }
  int OnRecordReceived(char* data, int length, bool eol) override;
  // While TLS runs the line settings belong to the TLS line buffer.
  int SetEol(const char* bytes, int length) override;
  void SetSplitCrLf(bool on) override;
  bool GetSplitCrLf() override;

  // ---- The own engine's callbacks, passed to the server ---------------------
  int TlsError(int code, const char* text) override;
  int TlsLog(const char* text) override;
  int VerifyPeerCertificate(const char* encoded, int length, CertificateHandle* certificate, int status,
                            const char* text, int& accept) override;
  int HandshakeComplete(const char* status) override;
  int DeliverPlaintext(char* data, int length) override;
  int ClientCertificateRequest(const char* cipherSuites, const char* signatureAlgorithms, int& storeType,
                               ByteString& store, ByteString& password, ByteString& subject) override;
  // The line end of the connection: the TLS line buffer's while TLS runs.
  const ByteQueue& LineQueue() const { return tlsActive ? tlsLineBuffer : receiveQueue; }
  bool TlsEstablished() const;

  // The peer's address text and port; empty and 0 when getpeername fails.
  const char* GetRemoteHost();
  int32_t GetRemotePort();

  // The blocking send (Timeout above 0, and SendLine): sends until every
  // byte is accepted, waiting between parts; 301 when a wait ends by an
  // interrupt or the deadline. limitMs above 0 bounds the whole call when
  // the connection has no Timeout of its own.
  int SendAll(const char* data, int length, int32_t limitMs);

  // Non-blocking file sending.
  int StartSendFile(const char* path);
  // Sends the next part of the file. 0 when a part went (or the file ended),
  // 35 when the socket takes no more now, else the failure (the file is then
  // finished with an Error event).
  int SendFileChunk();
  void FinishSendFile(int code, const char* text);
  bool SendingFile() const { return sendFile.IsOpen(); }

  // Outside every call on the connection (reentrancy 0): an empty receive
  // queue and TLS line buffer give back their buffers, which the next data
  // makes again, so that an idle connection holds none.
  void ReleaseIdleBuffers();

  // Also counts, on the server, the connections inside a callback.
  struct ReentrancyScope {
    explicit ReentrancyScope(TcpServerConnection& c) : c_(c), inCallbacks_(c.serverCallbacks) {
      ++c_.reentrancy;
      if (inCallbacks_ != nullptr) ++*inCallbacks_;
    }
    ~ReentrancyScope() {
      --c_.reentrancy;
      if (inCallbacks_ != nullptr) --*inCallbacks_;
    }
    TcpServerConnection& c_;
    int32_t* inCallbacks_;
  };

  TcpServerBase* server = nullptr;
  // The server's count of connections inside a callback (set with server).
  int32_t* serverCallbacks = nullptr;
  int32_t ConnectionId = 0;
  uint32_t ConnectionUID = 0;
  int32_t reentrancy = 0;
  FileHandle sendFile;
  // The part of the file on its way, held only while a file is being sent.
  struct SendFileBlock {
    char bytes[kSendFileBlockSize];
  };
  OnDemand<SendFileBlock> sendFileBlock;
  int32_t blockOffset = 0;
  int32_t blockLength = 0;
  int64_t fileBytesSent = 0;
  // The host's bytes for the connection, held once it sets some.
  OnDemand<ByteString> UserData;
  int32_t blockingSendCount = 0;
  // What the server's readiness set watches for this connection.
  int32_t watchedSocket = -1;
  bool watchedRead = false;
  bool watchedWrite = false;
  bool inIdleQueue = false;
  char remoteText[64] = {};
  // TLS: decrypted input waiting to be split into lines, and what did not
  // fit into it yet (held only while there is some).
  bool handshakePending = false;
  ByteQueue tlsLineBuffer;
  OnDemand<ByteString> overflowText;
  // The platform provider's context and state (platform_tls_states; 12
  // closed: no context), its read buffer, and whether the host judged a
  // client certificate during the handshake.
  std::unique_ptr<CfObjectHolder> platformHolder;
  int32_t platformState = platform_tls_states::kClosed;
  std::unique_ptr<char[]> platformReadBuffer;
  bool clientCertificateJudged = false;
  // The code of a TLS failure that ends the connection (its text in
  // lastErrorText): the close reports it instead of 0.
  uint16_t tlsFailureCode = 0;
  int32_t writtenCount = 0;
  bool splitting = false;
};

}  // namespace velquor
