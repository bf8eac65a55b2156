// FirewallTunnel: the proxy or firewall traversal of one TCP connection. Every
// connect result, received block and close of the connection passes through
// it. With FirewallType 0 it stays out of the way and hands everything to its
// owner unchanged; with a tunnel type the connection is opened to
// FirewallHost:FirewallPort and the tunnel runs the proxy's handshake before
// the owner is told that the connection stands (Negotiating while it runs).
#pragma once

#include <cstdint>

#include "foundation/containers/on_demand.h"
#include "foundation/strings/inline_string.h"
#include "net/auth/digest_authenticator.h"

namespace velquor {

class TcpClientSocket;

// Every failure of a proxy exchange ends the connection attempt with this code.
constexpr int kFirewallError = 118;

// The steps of the authenticated CONNECT exchanges (types 4, 5 and 6).
enum class ProxyAuthStep : uint8_t {
  StatusLine,    // the first answer's status line
  Headers,       // its header lines
  Body,          // ContentLength bytes of its body (or of one chunk)
  ChunkSize,     // a chunk-size line
  ChunkEnd,      // the line end behind a chunk's data
  Trailers,      // trailer lines behind the last chunk, up to the empty line
  FinalStatus,   // the answer to the authenticated request
  FinalHeaders,  // the header lines of a 2xx answer, up to the empty line
  Done,
};

class FirewallTunnel {
 public:
  explicit FirewallTunnel(TcpClientSocket* owner) : Owner(owner) {}
  FirewallTunnel(const FirewallTunnel&) = delete;
  FirewallTunnel& operator=(const FirewallTunnel&) = delete;

  // The TCP connect to the proxy (or, with type 0, to the remote host) ended:
  // 0 or the system error number.
  int OnConnected(int code);
  // A block of received bytes; complete when it is a whole line (or all that
  // was buffered without a delimiter).
  int OnData(char* data, int length, bool complete);
  // A connected socket has closed: 0 or the system error number.
  int OnDisconnected(int code);
  // 1 when a connection to host:port (with the URL scheme, when one is
  // given) bypasses the proxy by the exception list, else 0. The list's
  // entries are separated by ";", spaces around them ignored, compared
  // without regard to ASCII case: "scheme://", a port alone, or a host
  // (with "*" wildcards, each standing for at least one character) with an
  // optional ":port". With an entry present, an empty host is exempt.
  static int MatchesProxyException(const char* list, int length, const char* host, int32_t port, const char* scheme);
  // Stops tunnelling: type 0, no proxy.
  void ClearFirewall();


  // ---- Settings (kept across connections until set again) ------------------
  // Stores the low 8 bits. With FirewallPort 0, types 1, 4, 5 and 6 set it
  // to 80 and types 2, 3 and 10 to 1080; any other type sets it to 0. 0.
  int SetFirewallType(int type);
  // Stores the name and resolves it to FirewallAddress (a dotted IPv4
  // address, else the host database's first IPv4 address). 0, or the
  // resolver's code with the address 0; no error text is set.
  int SetFirewallHost(const char* text);
  // FirewallAddress as a dotted quad ("" for 0), in the owner's text buffer.
  const char* GetFirewallHostAddress();
  // Store the text cut to its first 255 bytes (null as ""). 0 or 200. The
  // password is kept in a buffer that is wiped on release, is answered only
  // to the application, and never reaches a log or a recording.
  int SetFirewallUser(const char* text);
  int SetFirewallPassword(const char* text);

  TcpClientSocket* Owner;
  int32_t FirewallPort = 0;
  uint8_t FirewallType = 0;
  // The step of the SOCKS 5 exchange: 1 after the greeting, 2 after the
  // user name and password, 3 after the CONNECT request.
  uint8_t HandshakeState = 0;
  bool Negotiating = false;
  uint32_t FirewallAddress = 0;  // FirewallHost resolved, network order; 0 = unresolved

  // The tunnel's texts. A connection without a proxy (every connection of a
  // server) never makes them: they are made when the first is stored or a
  // proxy handshake starts, and read as empty texts until then.
  struct Texts {
    ByteString ReplyBuffer;  // the proxy's reply collected so far
    ByteString UserAgent;    // the User-Agent header of CONNECT requests (empty: none)
    ByteString FirewallHost;
    ByteString FirewallUser;
    WipingStringBuffer FirewallPassword;
    ByteString DigestAuthUri;  // the URI of the Digest tunnel's authorization
    ByteString Challenge;      // the NTLM or Negotiate challenge of the last 407
  };
  const Texts& Read() const;
  // Store the text (null as ""). 0 or 200.
  int SetUserAgent(const char* text) { return SetText(&Texts::UserAgent, text); }
  int SetDigestAuthUri(const char* text) { return SetText(&Texts::DigestAuthUri, text); }

  // ---- The authenticated CONNECT exchanges --------------------------------
  ProxyAuthStep AuthStep = ProxyAuthStep::StatusLine;
  int64_t ContentLength = 0;
  int64_t BodyRead = 0;
  bool Chunked = false;
  // The Digest exchange's state, made when a Digest tunnel reads the
  // proxy's challenge.
  OnDemand<DigestAuthenticator> Digest;

 private:
  int SetText(ByteString Texts::*field, const char* text);
  // Made by the first text stored or by OnConnected before a handshake:
  // the exchanges below run only with it.
  OnDemand<Texts> texts_;
  // The reply buffer while a handshake runs.
  ByteString& Reply() { return texts_->ReplyBuffer; }

  // The exchanges of the stream tunnels: the first message on a fresh
  // connection to the proxy, and the handling of the reply collected so
  // far (complete: the block was a whole line without its delimiter).
  int StartHandshake();
  int HttpConnectReply(bool complete);
  int Socks4Reply(bool complete);
  int Socks5Step(bool complete);
  // Types 4 and 5 (NTLM, Negotiate) and 6 (Digest): the first request, the
  // answers read from the reply buffer as a byte stream, and the request
  // that answers the challenge.
  const char* AuthScheme() const;
  int SendAuthConnect(bool answer);
  int AuthReply();
  int AuthLine(ByteString& line);
  int AuthHeader(ByteString& line);
  int AuthHeadersEnded();
  // A refused answer: the Error event with its status line, the message
  // with the code and reason as the last error text, the connect ended.
  int RefuseAnswer(const char* message, const char* line, int length);
  // The SOCKS 4, 4A and 5 requests and the HTTP CONNECT request.
  int SendSocks4Request();
  int SendSocks5Connect();
  int SendHttpConnect();
  // The remote host's IPv4 address (network order) for a SOCKS request;
  // false after failing the handshake when it cannot be resolved.
  bool ResolveRemote(uint32_t& address);
  // True when the text holds a CR or LF: what goes into a request line or a
  // header must not add lines of its own.
  static bool HasLineBreak(const char* data, int length);
  template <int N>
  static bool HasLineBreak(const InlineString<N>& text) {
    return HasLineBreak(text.Data(), text.Length());
  }
  // Sends a handshake message; false after failing the handshake when it
  // cannot be sent.
  bool Send(const ByteString& message);
  // The handshake went through: the owner is told, then the bytes behind
  // the reply's first `used` bytes go to the receive queue.
  int Granted(int used, bool complete);
  // Ends the attempt with 118: the Error event with the text, the last
  // error text (when there is one), and the connection closed.
  int Fail(const char* text);
};

}  // namespace velquor
