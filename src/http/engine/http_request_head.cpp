// The HTTP/1.x request head of HttpClientEngine: the request line, the
// header lines in their fixed order, the body lines, and the step that
// sends it. The copies kept or traced carry the Authorization values masked.
#include <strings.h>

#include <cstring>
#include <ctime>

#include "foundation/io/file_handle.h"
#include "http/engine/http_client_engine.h"
#include "http/engine/http_field_values.h"

namespace velquor {

namespace {

constexpr const char* kCrlf = "\r\n";

// Appends CR LF and "name" + value.
int Line(ByteString& head, const char* name, const char* value) {
  int code = head.AppendText(kCrlf);
  if (code == 0) code = head.AppendText(name);
  if (code == 0) code = head.AppendText(value);
  return code;
}

// OtherHeaders: lines ended by CR LF; a CR or an LF alone, or a NUL, is
// refused (RFC 9110 section 5.5): a server may end a line at a bare LF.
bool OtherHeadersBreakLines(const ByteString& text) {
  const char* d = text.Data();
  const int n = text.Length();
  for (int i = 0; i < n; ++i) {
    if (d[i] == 0 || (d[i] == '\r' && (i + 1 == n || d[i + 1] != '\n')) || (d[i] == '\n' && (i == 0 || d[i - 1] != '\r'))) {
      return true;
    }
  }
  return false;
}

// The length of OtherHeaders up to its first empty line: what follows one
// is not sent, as it would end the head early.
int OtherHeadersBeforeEmptyLine(const ByteString& text) {
  const char* d = text.Data();
  const int n = text.Length();
  if (n > 0 && (d[0] == '\n' || (d[0] == '\r' && n > 1 && d[1] == '\n'))) return 0;
  for (int i = 0; i < n; ++i) {
    if (d[i] != '\n') continue;
    int next = i + 1;
    if (next < n && d[next] == '\r') ++next;
    if (next < n && d[next] == '\n') return i + 1;
  }
  return n;
}

// A header line that carries credentials for its origin.
bool IsCredentialLine(const char* line, int length) {
  for (const char* name : {"Authorization:", "Cookie:"}) {
    const int n = static_cast<int>(std::strlen(name));
    if (length >= n && strncasecmp(line, name, static_cast<size_t>(n)) == 0) return true;
  }
  return false;
}

}  // namespace

int HttpClientEngine::OtherHeadersToSend(ByteString& out) const {
  out.Clear();
  if (!otherCredentialsWithheld) return out.AppendString(OtherHeaders);
  const char* d = OtherHeaders.Data();
  const int n = OtherHeaders.Length();
  bool dropping = false;
  for (int at = 0; at < n;) {
    int end = at;
    while (end < n && !(d[end] == '\r' && end + 1 < n && d[end + 1] == '\n')) ++end;
    end = end < n ? end + 2 : n;
    // A folded line belongs to the line before it.
    if (d[at] != ' ' && d[at] != '\t') dropping = IsCredentialLine(d + at, end - at);
    if (!dropping) {
      if (const int code = out.AppendBytes(d + at, end - at); code != 0) return code;
    }
    at = end;
  }
  return 0;
}

int HttpClientEngine::CheckRequestFields(const char* verb) {
  struct Field {
    const char* name;
    const char* text;
    int length;
  };
  auto bytes = [](const char* name, const ByteString& value) { return Field{name, value.Data(), value.Length()}; };
  auto text = [](const char* name, const ShortString& value) { return Field{name, value.CStr(), value.Length()}; };
  const char* method = verb != nullptr ? verb : "";
  const Field fields[] = {
      {"HTTPMethod", method, static_cast<int>(std::strlen(method))},
      bytes("URL", URL),
      bytes("URL", URLPath),
      text("URL", URLServer),
      text("Authorization", Authorization),
      text("ProxyAuthorization", ProxyAuthorization),
      text("Accept", Accept),
      text("AcceptEncoding", AcceptEncoding),
      text("From", From),
      text("UserAgent", UserAgent),
      text("IfModifiedSince", IfModifiedSince),
      text("Referer", Referer),
      text("Pragma", Pragma),
      text("Range", Range),
      bytes("HttpCookies", HttpCookies),
      bytes("ContentType", ContentType),
  };
  const char* refused = nullptr;
  for (const Field& field : fields) {
    if (HoldsLineBreak(field.text, field.length)) {
      refused = field.name;
      break;
    }
  }
  // A method is one token: a blank would end it inside the request line.
  if (refused == nullptr && (std::strchr(method, ' ') != nullptr || std::strchr(method, '\t') != nullptr)) {
    refused = "HTTPMethod";
  }
  for (int i = 0; refused == nullptr && i < CookieCount(); ++i) {
    for (CookieItem item : {kCookieName, kCookieValue}) {
      const char* value = CookieText(i, item);
      if (HoldsLineBreak(value, static_cast<int>(std::strlen(value)))) refused = "Cookies";
    }
  }
  if (refused == nullptr && OtherHeadersBreakLines(OtherHeaders)) refused = "OtherHeaders";
  if (refused == nullptr) return 0;
  SetLastErrorText("Invalid character in ", refused, ": CR, LF and NUL may not be part of a request value.", "");
  return kHttpBadValue;
}

int HttpClientEngine::SendRequestHead(const char* verb, bool hasBody, int32_t finalBlankLine) {
  if (int code = PrepareRequest(verb); code != 0) return code;
  if (ConnectPending()) return 0;
  if (LogLevel >= 3) {
    ByteString text;
    text.AppendText("Remote Host IP: ");
    text.AppendText(GetRemoteAddress());
    LogDebug(text.CStr(), "Info");
    LogDebug("Sending Headers", "Info");
  }
  ByteString head;
  if (int code = BuildRequestText(verb, hasBody, finalBlankLine, head); code != 0) return code;
  ByteString masked;
  if (int code = masked.Assign(head.Data(), head.Length()); code != 0) return code;
  if (int code = MaskAuthorization(masked); code != 0) return code;
  if (KeepSentRequest != 0) {
    if (int code = SentHeaders.Assign(masked.Data(), masked.Length()); code != 0) return code;
  }
  if (DebugTrace != 0) FireTransfer(0, masked.Length(), -1, masked.Data(), masked.Length());
  if (holdRequestHead) {
    if (int code = queuedRequest.CopyFrom(head); code != 0) return code;
  } else if (int code = Send(head.Data(), head.Length(), true, 0); code != 0) {
    return code;
  }
  return LogDebug(masked.CStr(), "RequestHeaders");
}

int HttpClientEngine::AppendRequestTarget(ByteString& out) {
  const bool bypass =
      FirewallTunnel::MatchesProxyException(ProxyExceptionsList.Data(), ProxyExceptionsList.Length(), URLServer.CStr(), URLPort, URLScheme.CStr()) != 0;
  int code = 0;
  if (ProxyServer.Length() > 0 && !bypass && ProxySSL != kProxySslTunnel && AbsoluteURI == 0) {
    code = out.AppendFormat("%s://%s", URLScheme.CStr(), URLServer.CStr());
    if (code == 0 && URLPort != DefaultPort) code = out.AppendFormat(":%d", URLPort);
  }
  if (code == 0) code = out.AppendString(AbsoluteURI != 0 ? URL : URLPath);
  return code;
}

int HttpClientEngine::BuildRequestText(const char* verb, bool hasBody, int32_t finalBlankLine, ByteString& head) {
  const bool override = HTTPMethodOverride != 0 && !HTTPVersion.EqualsIgnoreCase("2.0");
  int code = head.AppendText(override ? "POST" : (verb != nullptr ? verb : ""));
  if (code == 0) code = head.AppendChar(' ');
  if (code == 0) code = AppendRequestTarget(head);
  if (code == 0) code = head.AppendText(" HTTP/");
  if (code == 0) code = head.AppendText(NegotiatedVersion.Length() > 0 ? NegotiatedVersion.CStr() : HTTPVersion.CStr());
  if (code == 0 && override) code = Line(head, "X-HTTP-Method-Override: ", verb != nullptr ? verb : "");
  if (code == 0) code = BuildRequestHeaders(hasBody, head);
  if (code == 0 && finalBlankLine != 0) code = head.AppendText(kCrlf);
  return code;
}

int HttpClientEngine::BuildRequestHeaders(bool hasBody, ByteString& head) {
  int code = 0;
  if (std::strncmp(OtherHeaders.CStr(), "Host:", 5) != 0 && AbsoluteURI == 0) {
    ByteString host;
    if (urlServerIsIPv6Literal && std::strchr(URLServer.CStr(), ':') != nullptr) {
      const char* zone = std::strchr(URLServer.CStr(), '%');
      const int length = zone != nullptr ? static_cast<int>(zone - URLServer.CStr()) : URLServer.Length();
      code = host.AppendChar('[');
      if (code == 0) code = host.AppendBytes(URLServer.CStr(), length);
      if (code == 0) code = host.AppendChar(']');
    } else {
      code = host.AppendString(URLServer);
    }
    if (code == 0 && URLPort != DefaultPort) code = host.AppendFormat(":%d", URLPort);
    if (code == 0) code = Line(head, "Host: ", host.CStr());
  }
  struct Optional {
    const char* name;
    const ShortString& value;
    bool when;
  };
  const Optional lines[] = {
      {"Authorization: ", Authorization, !credentialsWithheld},
      {"Proxy-Authorization: ", ProxyAuthorization, true},
      {"Accept: ", Accept, true},
      {"Accept-Encoding: ", AcceptEncoding, AllowHTTPCompression != 0},
      {"From: ", From, true},
      {"User-Agent: ", UserAgent, true},
      {"If-Modified-Since: ", IfModifiedSince, true},
      {"Referer: ", Referer, true},
      {"Pragma: ", Pragma, true},
      {"Range: bytes=", Range, true},
  };
  for (const Optional& line : lines) {
    if (code == 0 && line.when && line.value.Length() > 0) code = Line(head, line.name, line.value.CStr());
  }
  if (code == 0 && HttpCookies.Length() > 0) {
    code = Line(head, "Cookie: ", HttpCookies.CStr());
    HttpCookies.Clear();
  } else if (code == 0 && CookieCount() > 0) {
    // The cookies of the list that this request may carry, in list order.
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    int sent = 0;
    for (int i = 0; code == 0 && i < CookieCount(); ++i) {
      if (!CookieApplies(i, now)) continue;
      code = sent++ > 0 ? head.AppendText("; ") : Line(head, "Cookie: ", "");
      if (code == 0) code = head.AppendText(CookieText(i, kCookieName));
      if (code == 0) code = head.AppendChar('=');
      if (code == 0) code = head.AppendText(CookieText(i, kCookieValue));
    }
  }
  if (code == 0 && KeepAlive == 0) {
    code = Line(head, "Connection: close", "");
  } else if (code == 0 && std::strcmp(HTTPVersion.CStr(), "1.0") == 0) {
    code = Line(head, "Connection: Keep-Alive", "");
  }
  if (code == 0) code = head.AppendText(kCrlf);
  if (code == 0) code = AppendRequestHeaders(head);
  if (code == 0 && OtherHeaders.Length() > 0) {
    code = TrimTrailingCrlf(OtherHeaders);
    ByteString other;
    if (code == 0) code = OtherHeadersToSend(other);
    if (code == 0) code = head.AppendBytes(other.Data(), OtherHeadersBeforeEmptyLine(other));
  }
  if (code != 0 || !hasBody) return code;
  if (ContentType.Length() > 0) code = head.AppendFormat("Content-Type: %s\r\n", ContentType.CStr());
  const bool withheld = BodyWithheld(NegotiatedVersion.EqualsIgnoreCase("2.0") != 0);
  if (withheld) {
    UploadLength = 0;
  } else if (code == 0 && RequestBody.fileName.Length() > 0) {
    FileHandle file;
    if (file.OpenForRead(RequestBody.fileName.CStr(), 0) != 0) {
      return SetError(kHttpCannotOpenFile, "Can't open AttachedFile.");
    }
    UploadLength += RequestBody.RangeSize(file.Size());
  } else if (code == 0 && UploadStream != nullptr) {
    UploadLength += UploadStream->GetLength();
  }
  if (code == 0 && CompressHTTPRequest != 0) CompressedBody.Clear();
  if (code != 0) return code;
  if (withheld) {
    code = head.AppendFormat("Content-Length: %lld\r\n", static_cast<long long>(UploadLength));
  } else if (UseChunkedEncoding != 0) {
    code = head.AppendText("Transfer-Encoding: chunked\r\n");
  } else if (CompressHTTPRequest != 0) {
    code = head.AppendText("Content-encoding: gzip\r\n");
    if (code == 0) code = head.AppendFormat("Content-Length: %d\r\n", GetCompressedBodyLength());
  } else {
    code = head.AppendFormat("Content-Length: %lld\r\n", static_cast<long long>(UploadLength));
  }
  if (code == 0) code = head.AppendText(kCrlf);
  return code;
}

}  // namespace velquor
