// The CONNECT tunnels through a proxy that demands authentication: NTLM
// (type 4) and Negotiate (type 5) through the connection's NTLM
// authenticator, Digest (type 6) through the tunnel's own. The proxy's
// answers are read from the reply buffer as a byte stream: a status line,
// header lines and a body (by Content-Length or chunked) that is skipped
// before the answering request goes out on the same connection. The bytes
// behind the final answer's empty line belong to the application.
#include <cstring>

#include "foundation/strings/text_utils.h"
#include "foundation/text/charset_string.h"
#include "net/firewall_tunnel.h"
#include "net/tcp_client_socket.h"

namespace velquor {
namespace {

bool IsDigest(uint8_t type) { return type == 6; }

}  // namespace

const char* FirewallTunnel::AuthScheme() const {
  switch (FirewallType) {
    case 4: return "NTLM";
    case 5: return "Negotiate";
    default: return "Digest";
  }
}

int FirewallTunnel::SendAuthConnect(bool answer) {
  // The host and the user agent go into the request line and headers: a
  // line break in either would let them add lines of their own.
  if (HasLineBreak(Owner->RemoteHost) || HasLineBreak(texts_->UserAgent)) {
    return Fail("The remote host or the user agent contains a line break.");
  }
  ByteString target;
  if (target.Format("%s:%d", Owner->RemoteHost.CStr(), Owner->RemotePort) != 0) return Fail(nullptr);
  ByteString request;
  if (request.Format("CONNECT %s HTTP/1.0", target.CStr()) != 0) return Fail(nullptr);
  if (!IsDigest(FirewallType)) {
    const char* scheme = AuthScheme();
    if (!answer &&
        Owner->SetNtlmCredentials(scheme, texts_->FirewallUser.CStr(), texts_->FirewallPassword.CStr()) != 0) {
      return Fail(nullptr);
    }
    ByteString token;
    if (Owner->BuildNtlmToken(token, scheme, Owner->RemoteHost.CStr(), answer ? texts_->Challenge.CStr() : "") != 0) {
      return Fail(nullptr);
    }
    if (*Owner->NtlmTrace() != '\0') Owner->OnProtocolNotice(2, Owner->NtlmTrace(), "Info");
    request.AppendText("\r\nProxy-Authorization: ");
    request.AppendText(scheme);
    request.AppendChar(' ');
    request.AppendString(token);
    request.AppendText("\r\nProxy-Connection: Keep-Alive");
  } else {
    if (!answer) Digest.Release();
    request.AppendText("\r\nHost: ");
    request.AppendString(target);
    request.AppendText("\r\nContent-Length: 0\r\nProxy-Connection: Keep-Alive\r\nPragma: no-cache");
    if (answer) {
      const char* uri = texts_->DigestAuthUri.IsEmpty() ? target.CStr() : texts_->DigestAuthUri.CStr();
      ByteString value;
      DigestAuthenticator* digest = Digest.Make();
      if (digest == nullptr ||
          digest->SetCredentials(texts_->FirewallUser.Data(), texts_->FirewallUser.Length(),
                                 texts_->FirewallPassword.Data(), texts_->FirewallPassword.Length()) != 0 ||
          digest->SetRequest("CONNECT", uri, nullptr, 0) != 0) {
        return Fail(nullptr);
      }
      if (digest->BuildAuthorization(value, false) != 0) {
        return Fail(digest->ErrorText.IsEmpty() ? nullptr : digest->ErrorText.CStr());
      }
      request.AppendText("\r\nProxy-Authorization: ");
      request.AppendString(value);
    }
  }
  if (!texts_->UserAgent.IsEmpty()) {
    request.AppendText("\r\nUser-Agent: ");
    request.AppendString(texts_->UserAgent);
  }
  if (request.AppendText("\r\n\r\n") != 0) return Fail(answer && !IsDigest(FirewallType) ? "Out of memory." : nullptr);
  ContentLength = 0;
  BodyRead = 0;
  Chunked = false;
  AuthStep = answer ? ProxyAuthStep::FinalStatus : ProxyAuthStep::StatusLine;
  return Send(request) ? 0 : kFirewallError;
}

int FirewallTunnel::RefuseAnswer(const char* message, const char* line, int length) {
  Negotiating = false;
  ByteString status;
  status.Assign(line, length);
  Owner->ForwardError(kFirewallError, status.CStr());
  // The code token and the reason: the status line behind its first space.
  const char* space = static_cast<const char*>(std::memchr(line, ' ', static_cast<size_t>(length)));
  ByteString text;
  text.Assign(message);
  if (space != nullptr) text.AppendBytes(space + 1, static_cast<int>(line + length - space - 1));
  Owner->SetLastErrorText(text.CStr());
  Owner->OnSocketConnected(kFirewallError);
  return kFirewallError;
}

int FirewallTunnel::AuthHeader(ByteString& line) {
  CharsetString header;
  if (header.Assign(line.Data(), line.Length()) != 0) return Fail(nullptr);
  const char* value = header.SplitHeaderLine();
  if (value == nullptr) return 0;
  const char* name = header.CStr();
  if (CompareNoCase(name, "Content-Length") == 0) {
    ContentLength = ParseInt64(value);
    BodyRead = 0;
    if (ContentLength < 0) return Fail("The firewall's answer has an invalid Content-Length.");
  } else if (CompareNoCase(name, "Transfer-Encoding") == 0) {
    if (CompareNoCase(value, "Chunked") == 0) Chunked = true;
  } else if (CompareNoCase(name, "Proxy-Authenticate") == 0) {
    // Only a challenge of the configured scheme counts: a proxy offering
    // several schemes lists one per header, in any order.
    const char* space = std::strchr(value, ' ');
    const int schemeLength = space != nullptr ? static_cast<int>(space - value) : static_cast<int>(std::strlen(value));
    const char* scheme = AuthScheme();
    if (schemeLength != static_cast<int>(std::strlen(scheme)) || CompareNoCaseN(value, scheme, schemeLength) != 0) {
      return 0;
    }
    const char* rest = value + schemeLength;
    while (*rest == ' ' || *rest == '\t') ++rest;
    if (IsDigest(FirewallType)) {
      DigestAuthenticator* digest = Digest.Make();
      return digest != nullptr && digest->ParseChallenge(rest) == 0 ? 0 : Fail(nullptr);
    }
    if (texts_->Challenge.Assign(rest) != 0) return Fail(nullptr);
  }
  return 0;
}

int FirewallTunnel::AuthHeadersEnded() {
  // A chunked body is read by its chunks, whatever Content-Length says.
  if (Chunked) {
    AuthStep = ProxyAuthStep::ChunkSize;
    return 0;
  }
  if (ContentLength == 0) return SendAuthConnect(true);
  AuthStep = ProxyAuthStep::Body;
  return 0;
}

int FirewallTunnel::AuthLine(ByteString& text) {
  const char* line = text.Data();
  const int length = text.Length();
  switch (AuthStep) {
    case ProxyAuthStep::StatusLine:
    case ProxyAuthStep::FinalStatus: {
      const char* space = std::strchr(text.CStr(), ' ');
      const char* code = space != nullptr ? space + 1 : "";
      const bool first = AuthStep == ProxyAuthStep::StatusLine;
      const char* scheme = IsDigest(FirewallType) ? "digest" : "NTLM";
      ByteString message;
      if (first) {
        const int32_t status = IsDigit(static_cast<unsigned char>(code[0])) ? ParseInt32(code) : 0;
        ContentLength = 0;
        BodyRead = 0;
        Chunked = false;
        if (status == 200) {
          AuthStep = ProxyAuthStep::FinalHeaders;
          return 0;
        }
        if (status == 401 || status == 407) {
          texts_->Challenge.Clear();
          AuthStep = ProxyAuthStep::Headers;
          return 0;
        }
        message.Format("Firewall error while attempting %s authentication. Expected 401 or 407 but got: ", scheme);
      } else {
        if (code[0] == '2') {
          AuthStep = ProxyAuthStep::FinalHeaders;
          return 0;
        }
        message.Format("Firewall error after %s authentication. Expected a status code beginning with 2 but got: ",
                       scheme);
      }
      return RefuseAnswer(message.CStr(), line, length);
    }
    case ProxyAuthStep::Headers:
      return length == 0 ? AuthHeadersEnded() : AuthHeader(text);
    case ProxyAuthStep::ChunkSize: {
      if (length == 0) return 0;
      ContentLength = ParseHexInt64(text.CStr());
      BodyRead = 0;
      if (ContentLength < 0) return Fail("The firewall's answer has an invalid chunk size.");
      AuthStep = ContentLength == 0 ? ProxyAuthStep::Trailers : ProxyAuthStep::Body;
      return 0;
    }
    case ProxyAuthStep::ChunkEnd:
      AuthStep = ProxyAuthStep::ChunkSize;
      return 0;
    case ProxyAuthStep::Trailers:
      return length == 0 ? SendAuthConnect(true) : 0;
    case ProxyAuthStep::FinalHeaders:
      if (length != 0) return 0;
      AuthStep = ProxyAuthStep::Done;
      return Granted(0, false);
    default:
      return 0;
  }
}

int FirewallTunnel::AuthReply() {
  while (Negotiating && !Reply().IsEmpty()) {
    if (AuthStep == ProxyAuthStep::Body) {
      const int64_t want = ContentLength - BodyRead;
      const int take = want < Reply().Length() ? static_cast<int>(want) : Reply().Length();
      Reply().DropFront(take);
      BodyRead += take;
      if (BodyRead < ContentLength) return 0;
      const int rc = Chunked ? (AuthStep = ProxyAuthStep::ChunkEnd, 0) : SendAuthConnect(true);
      if (rc != 0) return rc;
      continue;
    }
    const char* data = Reply().Data();
    const char* end = static_cast<const char*>(std::memchr(data, '\n', static_cast<size_t>(Reply().Length())));
    if (end == nullptr) return 0;
    int length = static_cast<int>(end - data);
    const int used = length + 1;
    if (length > 0 && data[length - 1] == '\r') --length;
    ByteString line;
    if (line.Assign(data, length) != 0) return Fail(nullptr);
    Reply().DropFront(used);
    const int rc = AuthLine(line);
    if (rc != 0) return rc;
  }
  return 0;
}

}  // namespace velquor
