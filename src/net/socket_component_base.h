// SocketComponentBase: the level of the engine class chain that every engine
// owning a socket derives from. It watches one registered socket, turns its
// readiness into socket events for the engine's HandleSocketMessage (one
// dispatch pass), and gives every blocking operation its wait step: a slice of
// waiting with the operation's deadline, interruption and the run-loop mode in
// which the host's run loop drives the engine. Beside that it keeps the
// settings common to the socket engines, the error texts of system errors,
// the local host, socket buffer sizes, the TLS texts the TLS levels write, and
// two diagnostic outputs (the debug log and the connection recording).
//
// The library starts no threads: a blocking operation is a loop of Wait calls,
// and event handlers run inside them on the caller's thread.
//
// Deadlines are kept on the 64-bit monotonic millisecond clock, so they expire
// after their span whatever the time of day does.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <memory>

#include "foundation/containers/on_demand.h"
#include "foundation/frame/component_base.h"
#include "foundation/frame/socket_level_services.h"
#include "foundation/io/file_handle.h"
#include "foundation/strings/inline_string.h"
#include "net/auth/ntlm_authenticator.h"
#include "net/socket_events.h"

namespace velquor {

// Timeouts are clamped to this many units (seconds or milliseconds), so that
// a timeout in seconds still fits 32 bits as milliseconds.
constexpr int32_t kMaxTimeoutUnits = 2147483;
constexpr uint32_t kDefaultSslEnabledProtocols = 0x3C00;  // TLS 1.2 and 1.3
constexpr uint32_t kTls13ProtocolBits = 0x3000;
constexpr int64_t kDefaultSocketBufferSize = 65536;
// TCP sockets (clients and the connections of servers) leave both buffers
// to the kernel: a size set with SO_RCVBUF or SO_SNDBUF turns off Linux's
// autotuning, which grows them with the bandwidth and delay of the link.
constexpr int64_t kDefaultTcpBufferSize = 0;

// Bits of the security provider word.
constexpr uint32_t kProviderInternalTls = 1;   // the library's own TLS engine
constexpr uint32_t kProviderTls13Enabled = 2;  // both TLS 1.3 bits are enabled
constexpr uint32_t kProviderForcedInternal = 8;

// Address-family modes of UseIPv6Int.
enum AddressFamilyMode : int32_t {
  kIPv4Only = 0,
  kIPv6Only = 1,
  kIPv6ResolveFallback = 2,  // IPv6, with IPv4 when the name does not resolve
  kIPv6ConnectFallback = 3,  // IPv6 first, IPv4 after a short delay (connect time)
};

// The built-in text of a code the platform has no text for: the getaddrinfo
// codes -1 to -11 and the Linux error numbers 1 to 124 (the first row of a
// code wins). Null when no row holds the code.
const char* BuiltInErrorText(int code);
// Rows of that table, without its end row.
int BuiltInErrorTextRows();

class SocketComponentBase : public ComponentBase, public SocketLevelServices {
 public:
  SocketComponentBase();
  SocketComponentBase(const SocketComponentBase&) = delete;
  SocketComponentBase& operator=(const SocketComponentBase&) = delete;
  virtual ~SocketComponentBase();

  // ---- Virtual operations -------------------------------------------------
  // Called by the dispatch pass for each event; ignored at this level.
  int HandleSocketMessage(int messageId, unsigned long socket, long event) override;
  // Sets the interrupt request; the next wait step ends with "Interrupted.".
  int Interrupt() override;
  int Config(ConfigSetting* setting, const char*& result) override;
  // One dispatch pass without waiting (the host's run-loop callback, method
  // 2002); the argument is not used at this level.
  int ProcessSocketEvents(long socket) override;
  // Replaces the registration: the socket (-1 none), the message id passed
  // back with its events and the interest mask. A nonzero mask makes the
  // socket non-blocking; in run-loop mode the host is told. 0.
  virtual int RegisterSocket(int socket, void* target, uint32_t messageId, uint64_t mask);
  // Tells the host (run-loop mode) the socket's new interest; routed to
  // HostWatchSocket.
  virtual int WatchSocket(int socket, uint64_t mask, void*& handle);
  // The three host hooks: forwarded to the component object (sink events
  // 2000, 2001 and 2002); 0 when the engine has none.
  virtual int HostWait(int64_t& millis);
  virtual int HostWatchSocket(int socket, uint64_t mask, void*& handle);
  virtual int HostUnwatchSocket(void* handle);
  virtual const char* GetLocalHost();
  virtual int SetLocalHost(const char* name);
  virtual const char* GetLocalHostSetting();
  // One wait step of at most millis: 1 to go on, 0 to stop with "Timeout."
  // or "Interrupted." as the last error text (the caller returns 301).
  virtual int Wait(int millis, void* target);
  // The dispatch pass of a wait step: the registered socket's events, waiting
  // at most millis. Engines that own more sockets dispatch them all.
  virtual void DispatchForWait(int millis);
  // The end of every wait step: the interrupt request, then the deadline.
  // 1 to go on, 0 with "Interrupted." or "Timeout." as the last error text.
  int EndWaitStep();
  // fire: FireError(code, text); otherwise text becomes the last error text.
  // Returns code.
  virtual int ReportError(bool fire, const char* text, int code);
  // The component's Error event; nothing at this level. 0.
  virtual int FireError(int code, const char* text);

  // ---- Hooks of the component frame ---------------------------------------
  // The error-text step of every Set and Do: 0 nothing; 200 "Out of memory.";
  // 301 "Interrupted." unless a text ("Timeout.") is already set; any other
  // code the system text, when no text is set. Returns code. Code 0 is
  // answered here, so that a frame that calls it on the engine itself (a
  // known type) pays only this test on a call that succeeded.
  int SetErrorText(int code) override { return code == 0 ? 0 : SetFailureText(code); }
  int SetProcessIdleEvents(bool on) override;
  int DispatchSocketNow(long socket) override { return ProcessSocketEvents(socket); }
  void StopWaiting() override { interruptRequest = true; }
  // The start of a step (a send, a connect, a wait for a reply) forgets an
  // earlier interrupt's request, but not while a handler's Reset, Interrupt
  // or Destroy waits for the running call to return: then the step ends at
  // its first wait.
  void ForgetInterruptRequest() { interruptRequest = hostStopAsked; }
  // SetErrorText of a code other than 0.
  int SetFailureText(int code);

  // ---- Event machinery ----------------------------------------------------
  // OR or XOR bits into the interest mask; the host is told in run-loop mode. 0.
  int AddInterest(uint64_t bits);
  int ToggleInterest(uint64_t bits);
  // One dispatch pass of at most waitMillis. 0, or -1 when the wait failed.
  int DispatchSocketEvents(int waitMillis, uint32_t messageId);
  // Delivers the events of one readiness report (platform SocketReadiness
  // bits) of the registered socket, as a pass does after its wait: CONNECT,
  // then WRITE, then READ or ACCEPT. For engines that wait on many sockets.
  void DeliverReadiness(unsigned readiness, uint32_t messageId);

  // Deadlines: deadline = now + Timeout (0 = none), after restarting the idle
  // deadline. Both return the new deadline.
  uint64_t StartDeadline();
  uint64_t StartIdleDeadline();
  // Stores a timeout given in the caller's unit, clamped to 0..2147483.
  void SetTimeout(int32_t value, bool resetDeadline);
  int32_t GetTimeout() const;
  void SetIdleTimeout(int32_t value, bool resetDeadline);
  int32_t GetIdleTimeout() const;
  uint64_t Now() const { return clockMs(); }

  // ---- Settings, errors, local host ---------------------------------------
  // Back to the initial settings (members set at construction only are kept),
  // SIGPIPE ignored. Returns 1.
  int Reset();
  // "[" code "] " and the platform's text for the code (or the built-in
  // table's, or "(no description available)").
  void SetSystemErrorText(int code);
  const char* GetLocalAddress();

  // Name resolution into addresses (see the .cpp). getaddrinfo codes.
  int str2ipv6addr(const char* text, sockaddr_in6* out, int flags, int socketType);
  int ResolveIPv4(const char* text, uint32_t* out, int flags, int socketType);
  // The first IPv4 address of a name in the host database (gethostbyname).
  // 0, or the resolver's own code (1 unknown host, 2 try again, 3 no
  // recovery, 4 no address) with its text.
  int LookUpHostIPv4(const char* text, uint32_t* out);
  const char* FormatIPv4Address(uint32_t address);
  const char* FormatIPv6Address(const sockaddr_in6* address, char out[60]);

  int SetInBufferSize(int64_t size);
  int SetOutBufferSize(int64_t size);
  int64_t GetInBufferSize() const { return InBufferSize; }
  int64_t GetOutBufferSize() const { return OutBufferSize; }

  // The texts of the negotiated TLS parameters ("" before a handshake).
  enum NegotiatedText { kNegotiatedVersion, kNegotiatedCipher, kNegotiatedCipherSuite, kNegotiatedKeyExchange };
  const char* GetNegotiatedText(int which) const;
  // Stores the four texts (null as ""); a null keyExchange keeps the one
  // held. 0 or 200 (the texts held are then unchanged).
  int SetNegotiatedTexts(const char* version, const char* cipher, const char* cipherSuite, const char* keyExchange);
  // The read-only Config settings of the negotiated parameters
  // ("SSLNegotiatedVersion" and the rest): the row of the setting's name,
  // -1 for another name; and the answer of a row, read from `from`, in
  // this object's answer buffer.
  static int FindNegotiatedSetting(const ConfigSetting* setting);
  int AnswerNegotiatedSetting(int row, const SocketComponentBase& from, const char*& result);

  // The certificate store of the certificate manager engine. 0, or 1 with
  // "Either the store or its length not set correctly".
  int SetCertStore(const char* bytes, int length);
  int SetCertStorePassword(const char* text);
  void ClearCertStore();

  // ---- Authentication tokens ----------------------------------------------
  // Tokens cross these operations as Base64 text (standard alphabet, padded,
  // no line breaks). scheme "NTLM" or "Negotiate" runs the NTLM client;
  // "Kerberos" goes to the registered security token provider (306 without
  // one), whose KDC exchange keeps Timeout. server is the peer's host name;
  // an empty challenge asks for the first token. Failures return their code
  // with the authenticator's text as the last error text.
  // Empties out, then MakeNtlmToken.
  int BuildNtlmToken(ByteString& out, const char* scheme, const char* server, const char* challenge);
  // Appends the token to out; out is unchanged on failure.
  int MakeNtlmToken(ByteString& out, const char* scheme, const char* server, const char* challenge);
  // True when the decoded token holds the DER Kerberos 5 mechanism OID after
  // its first byte (a Kerberos answer inside a Negotiate exchange).
  static bool IsKerberosToken(const char* text);
  // The last step of SASL GSSAPI: security layer "none" and the authorization
  // id, wrapped by the security context. out is unchanged on failure.
  int MakeSaslGssapiToken(ByteString& out, const char* challenge, const char* authorizationId);
  // Pass a token or data through the security context; out = the Base64 result.
  int UnwrapSecurityToken(ByteString& out, const char* token, int flags, int& outFlags);
  int WrapSecurityToken(ByteString& out, const void* data, int length, int flags, int step);

  // ---- Diagnostics (debugging only) ---------------------------------------
  // The recording and the debug log hold the traffic in the clear, TLS
  // plaintext included: both are off unless RecordToFile, RecordToString or
  // LogDebugFile is set, and are meant for debugging, not for production.
  // Starts the recording of a connection: -1 when no RecordToFile is set, else
  // the result of creating it (0 success).
  int StartRecording();
  void StopRecording();
  // Records a block: direction 0 sent by the component, 1 received by it.
  int RecordTraffic(int direction, const char* data, int length);
  // True while RecordTraffic keeps anything (a recording or the debug log).
  bool RecordsTraffic() const;
  int WriteDebugLogEntry(const char* label, const char* data, int length);
  int WriteDebugLogLine(const char* text);
  // The script text of a block (backslash escapes, octal for other bytes).
  static int EscapeForScript(const char* data, int length, bool raw, ByteString& out);

  // ---- Event state --------------------------------------------------------
  int32_t registeredSocket = -1;
  uint32_t messageId = 0;
  uint64_t interestMask = 0;
  bool ProcessIdleEvents = false;  // run-loop mode
  void* hostWatchHandle = nullptr;
  bool pendingRead = false;
  // Counts the socket events this object's dispatches delivered, so that a
  // run-loop wait can tell whether its first look already moved the engine.
  uint32_t deliveredEvents = 0;
  bool interruptRequest = false;
  bool interrupted = false;
  int32_t Timeout = 0;  // milliseconds; 0 = none
  uint64_t deadline = 0;
  int32_t IdleTimeout = 0;  // milliseconds; 0 = none
  uint64_t idleDeadline = 0;
  bool TimeoutInMilliseconds = false;
  bool AbsoluteTimeout = false;
  int32_t SelectWaitMillis = kDefaultSelectWaitMillis;
  // The clock of every deadline (tests replace it).
  uint64_t (*clockMs)() = nullptr;

  // ---- Settings -----------------------------------------------------------
  // Texts that most engines, and every connection of a server, leave empty
  // or short are ShortStrings: 48 bytes each in the object instead of a
  // ByteString's 128 (a longer value is held on the heap).
  int32_t UseIPv6Int = kIPv4Only;
  bool UseIPv6 = false;
  bool UseGetAddrInfo = true;
  bool tlsActive = false;
  bool RecordToString = false;
  uint32_t securityProvider = kProviderInternalTls;
  bool IgnoreExternalEvents = false;
  bool UsePlatformCertVerification = true;
  int32_t SSLSecurityFlags = 0;
  uint32_t SSLEnabledProtocols = kDefaultSslEnabledProtocols;
  bool SSLEnableRenegotiation = true;
  bool SSLIncludeCertChain = false;
  ShortString SSLEnabledCipherSuites;
  ShortString KerberosSPN;
  bool UseSystemSSPI = false;
  ShortString RecordToFile;
  ShortString recordedText;
  FileHandle recordingFile;
  // The negotiated texts one behind the other, each ended by its NUL, in
  // the order of NegotiatedText: one buffer instead of four keeps them
  // within a single inline storage.
  ByteString negotiatedTexts;
  int32_t negotiatedCipherKeySize = 0;
  int32_t negotiatedKeyExchangeSize = 0;
  int64_t InBufferSize = kDefaultSocketBufferSize;
  int64_t OutBufferSize = kDefaultSocketBufferSize;
  int32_t socketHandle = -1;
  ShortString LocalHostText;
  uint32_t localIPv4 = 0;  // network order; 0 = any
  sockaddr_in6 localIPv6{};
  char hostNameText[100] = {};
  char ipv6Text[60] = {};
  char dottedQuadText[16] = {};
  ShortString CertStore;
  ShortString CertStorePassword;
  // Identifies this engine object in the debug log.
  uint32_t instanceNumber = 0;
  // The NTLM client of every engine (credentials, UseNTLMV2, trace), made
  // at its first use: most engines, and a server's connections, never
  // authenticate. Null when memory runs out.
  NtlmAuthenticator* Ntlm() { return ntlm_.Make(); }
  // The NTLM client made earlier, or null: what reads a setting of it
  // answers the authenticator's default without making one.
  const NtlmAuthenticator* HeldNtlm() const { return ntlm_.Get(); }
  // The NTLM client's credentials (NtlmAuthenticator::SetCredentials). 0, or
  // 200 with "Out of memory." as the last error text.
  int SetNtlmCredentials(const char* scheme, const char* user, const char* password);
  // The trace of the NTLM client's last token, "" without one.
  const char* NtlmTrace() const { return ntlm_.Exists() ? ntlm_->Trace.CStr() : ""; }

 private:
  OnDemand<NtlmAuthenticator> ntlm_;
  void ResetEventState();
  void ReportInterest();
  int WaitForReadiness(int fd, int waitMillis, unsigned& readiness);
  int WriteDebugLog(const ByteString& entry);
  void AppendDebugLogPrefix(ByteString& out);
};

}  // namespace velquor
