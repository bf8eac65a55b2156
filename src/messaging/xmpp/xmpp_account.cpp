// The XMPP account operations: in-band registration (query, register,
// remove) with the UserInfo fields, the password change, and the setters
// of User, Resource and IMServer with their connected-state rules.
#include <strings.h>

#include <cstdio>
#include <cstring>

#include "messaging/xmpp/xmpp_client_engine.h"
#include "messaging/xmpp/xmpp_stanza_texts.h"

namespace velquor {
namespace {

// Runs account requests over the XMPP stream and keeps the identity, server and UserInfo state
// they draw on. Query and register share one frame: ConnectForRegistration opens a stream without
// a login if none is up, one iq is sent, and FinishRegistration closes only a connection opened
// for that call. Removal needs a login instead and leaves the engine disconnected once its request
// is done. The UserInfo names and values are two parallel lists matched by index;
// HandleRegisterQuery fills them from a reply and RegisterUser sends them.
constexpr int kBadIndex = 432;
constexpr int kMaxUserInfo = 13;
constexpr char kRegisterNs[] = "jabber:iq:register";

// The built-in provider entry: its two chat hosts and its user domain.
constexpr const char* kProviderHosts[] = {"talk.google.com", "talk4.l.google.com"};
constexpr char kProviderDomain[] = "gmail.com";

// The whole name has to match, in either case; a null host is compared as empty text and matches
// nothing.
bool IsProviderHost(const char* host) {
  for (const char* h : kProviderHosts) {
    if (strcasecmp(h, host != nullptr ? host : "") == 0) return true;
  }
  return false;
}

}  // namespace

int XmppClientEngine::SetResource(const char* text) {
  if (IsConnected()) {
    return SetErrorParts(kXmppChangeWhileConnected, "Cannot change Resource while connected.", nullptr, nullptr);
  }
  // The parts are copied before jid is cleared, which also covers a text that points into jid
  // itself. The domain stored back is the effective one, so it becomes the jid's own domain from
  // here on.
  ByteString node;
  node.CopyFrom(jid.node);
  ByteString domain;
  domain.Assign(EffectiveUserDomain());
  ByteString resource;
  resource.Assign(text);
  jid.Clear();
  int rc = jid.node.CopyFrom(node);
  if (rc == 0) rc = jid.domain.CopyFrom(domain);
  if (rc == 0) rc = jid.resource.CopyFrom(resource);
  return rc;
}

int XmppClientEngine::SetImServer(const char* host) {
  // The provider's domain is removed only if the old host was a provider host and the domain is
  // still the built-in one; a domain set to something else survives the change. Moving between the
  // two provider hosts clears it and sets it again below.
  if (IsProviderHost(IMServer.CStr()) && std::strcmp(ServerDomain.CStr(), kProviderDomain) == 0) ServerDomain.Clear();
  int rc = IMServer.Assign(host);
  if (rc == 0 && IsProviderHost(host)) rc = ServerDomain.Assign(kProviderDomain);
  return rc;
}

// ---- UserInfo -------------------------------------------------------------------------

int XmppClientEngine::SetUserInfoCount(int n) {
  if (n > kMaxUserInfo) return SetErrorParts(kBadIndex, "Count must be between 0 and 13", nullptr, nullptr);
  // A negative count changes nothing and returns 0.
  if (n < 0) return 0;
  // Both lists must keep the same length, because a field and its value share one index.
  int rc = userInfoFields.Resize(n);
  if (rc == 0) rc = userInfoValues.Resize(n);
  return rc;
}

const char* XmppClientEngine::GetUserInfoField(int i) {
  if (i < 0 || i >= UserInfoCount()) {
    SetErrorParts(kBadIndex, "Invalid UserInfo index.", nullptr, nullptr);
    // The result is empty text and not null, so a caller can read it without a check; the bad
    // index shows only in the engine's last error.
    return "";
  }
  return userInfoFields.GetItem(i);
}

const char* XmppClientEngine::GetUserInfoValue(int i) {
  if (i < 0 || i >= UserInfoCount()) {
    SetErrorParts(kBadIndex, "Invalid UserInfo index.", nullptr, nullptr);
    return "";
  }
  return userInfoValues.GetItem(i);
}

int XmppClientEngine::SetUserInfoField(int i, const char* text) {
  if (i < 0 || i >= UserInfoCount()) return SetErrorParts(kBadIndex, "Invalid UserInfo index.", nullptr, nullptr);
  return userInfoFields.SetItemText(i, text != nullptr ? text : "");
}

int XmppClientEngine::SetUserInfoValue(int i, const char* text) {
  if (i < 0 || i >= UserInfoCount()) return SetErrorParts(kBadIndex, "Invalid UserInfo index.", nullptr, nullptr);
  return userInfoValues.SetItemText(i, text != nullptr ? text : "");
}

int XmppClientEngine::SetUserInfo(const char* field, const char* value) {
  for (int i = 0; i < UserInfoCount(); ++i) {
    // Names match in either case and the stored spelling stays: setting "Username" when "username"
    // exists replaces only its value.
    if (strcasecmp(userInfoFields.GetItem(i), field != nullptr ? field : "") == 0) {
      return SetUserInfoValue(i, value);
    }
  }
  const int n = UserInfoCount();
  // A new field needs a free place. With 13 entries this asks for 14, fails with 432 and adds
  // nothing.
  int rc = SetUserInfoCount(n + 1);
  if (rc == 0) rc = SetUserInfoField(n, field);
  if (rc == 0) rc = SetUserInfoValue(n, value);
  return rc;
}

// ---- Registration ---------------------------------------------------------------------

int XmppClientEngine::ConnectForRegistration(const char* server, const char* otherServerText, bool& connectedHere) {
  connectedHere = false;
  if (server == nullptr) server = "";
  if (IsConnected()) {
    // An open connection is used as it is when no server is named or the name equals IMServer in
    // either case. Another name is refused, since serving it would mean dropping the current
    // session.
    if (*server != '\0' && strcasecmp(server, IMServer.CStr()) != 0) {
      return SetErrorParts(kXmppDisconnectFirst, otherServerText, nullptr, nullptr);
    }
    return 0;
  }
  // What an earlier stream left behind is cleared before connecting, so that an old error code is
  // not taken for one of the new stream.
  ResetStreamState();
  streamErrorCode = parseErrorCode = 0;
  ApplySslStartMode();
  StartDeadline();
  // An empty server name keeps the IMServer set before.
  int rc = *server != '\0' ? SetImServer(server) : 0;
  const int mode = GetSslStartMode();
  // Explicit implicit mode starts TLS at once on any port, while automatic mode decides by port:
  // 5223 gives 1 and 5222 gives 0.
  implicitTlsState = mode == kSslStartImplicit || (mode == kSslStartAutomatic && RemotePort != 5222) ? 1 : 0;
  ByteString host;
  host.CopyFrom(IMServer);
  if (rc == 0) rc = SetRemoteHost(host.CStr());
  // The connection layer's connect: no login follows.
  if (rc == 0) rc = ProtocolClient::Connect();
  if (rc != 0) return rc;
  SetAcceptData(true);
  // This is set before the stream is opened, so that if OpenStream fails FinishRegistration still
  // knows it has to close the connection.
  connectedHere = true;
  return OpenStream();
}

int XmppClientEngine::FinishRegistration(int rc, bool connectedHere) {
  // A connection that was up before the call is left open on success and on failure. On success
  // the result is the code of the disconnect.
  if (connectedHere && rc == 0 && IsConnected()) return Disconnect();
  if (connectedHere && rc != 0 && IsConnected()) {
    // Disconnecting may replace the last error text, so the text that belongs to rc is saved and
    // put back.
    ByteString text;
    text.CopyFrom(lastErrorText);
    Disconnect();
    lastErrorText.CopyFrom(text);
  }
  return rc;
}

int XmppClientEngine::QueryRegister(const char* server) {
  bool connectedHere = false;
  int rc = ConnectForRegistration(server,
                                  "You must disconnect before attempting to query a different IM Server.",
                                  connectedHere);
  if (rc != 0) return FinishRegistration(rc, connectedHere);
  // The old fields are dropped only after the connection stands, so a failed connect leaves them
  // in place.
  userInfoFields.Clear();
  userInfoValues.Clear();
  ByteString text("<iq type='get' id='");
  NextId(text);
  // Each piece closes the quote left open by the one before. With a ServerDomain the id is
  // followed by a to attribute; without one the next text closes the id and the tag directly.
  if (!ServerDomain.IsEmpty()) {
    text.AppendText("' to='");
    XmppAppendEscaped(ServerDomain.CStr(), text);
  }
  text.AppendText("'><query xmlns='");
  text.AppendText(kRegisterNs);
  text.AppendText("'/></iq>");
  rc = SendAndWait(text.CStr(), "iq", "");
  return FinishRegistration(rc, connectedHere);
}

int XmppClientEngine::HandleRegisterQuery() {
  if (stanza.Select("/iq/query") != 0) return SetErrorParts(kXmppInvalidXml, stanza.lastErrorText.CStr(), nullptr, nullptr);
  // The children are counted while the query element is selected, because each Select in the loop
  // moves to another element. Positions in the path start at 1.
  const int count = stanza.ChildCount();
  for (int k = 1; k <= count; ++k) {
    char path[32];
    std::snprintf(path, sizeof path, "/iq/query/[%d]", k);
    if (stanza.Select(path) != 0) return SetErrorParts(kXmppInvalidXml, stanza.lastErrorText.CStr(), nullptr, nullptr);
    XmlCompactDom& document = stanza.parser.Document();
    const char* name = document.GetLocalName();
    // Instructions and the data form are not plain fields, so a reply with instructions, username
    // and password yields two entries. An x element of another namespace is kept as a field.
    if (std::strcmp(name, "instructions") == 0) continue;
    if (std::strcmp(name, "x") == 0 && std::strcmp(document.GetNamespaceUri(), "jabber:x:data") == 0) continue;
    int rc = userInfoFields.AppendText(name);
    if (rc == 0) rc = userInfoValues.AppendText(document.GetText());
    if (rc != 0) return rc;
  }
  return 0;
}

int XmppClientEngine::RegisterUser(const char* server) {
  bool connectedHere = false;
  int rc = ConnectForRegistration(server,
                                  "You must disconnect before attempting to register with a different IM Server.",
                                  connectedHere);
  if (rc != 0) return FinishRegistration(rc, connectedHere);
  struct Default {
    const char* field;
    const char* value;
  };
  ByteString node;
  node.Assign(jid.GetNode(1));
  const Default defaults[] = {{"username", node.CStr()}, {"password", Password.CStr()}};
  for (const Default& d : defaults) {
    const int at = userInfoFields.IndexOf(d.field, 0);
    // A default fills only a field that is missing or empty, so a value the host has set wins. It
    // is written into the UserInfo lists themselves and is still there after the call.
    if (at < 0 || *userInfoValues.GetItem(at) == '\0') {
      rc = SetUserInfo(d.field, d.value);
      if (rc != 0) return FinishRegistration(rc, connectedHere);
    }
  }
  ByteString text("<iq type='set' to='");
  XmppAppendEscaped(EffectiveServerDomain(), text);
  text.AppendText("' id='");
  NextId(text);
  text.AppendText("'><query xmlns='jabber:iq:register'>");
  for (int i = 0; i < UserInfoCount(); ++i) {
    const char* value = userInfoValues.GetItem(i);
    // Blank fields are left out of the request, so names taken over from a query may stay
    // unfilled.
    if (*value == '\0') continue;
    // Field names the host gave become element names: only a name that
    // stays one element is written; values are escaped.
    const char* field = userInfoFields.GetItem(i);
    if (!XmppIsElementName(field)) {
      return FinishRegistration(SetErrorParts(kXmppInvalidXml, "XML data is invalid: bad registration field name.",
                                              nullptr, nullptr),
                                connectedHere);
    }
    rc = AppendTextElement(text, field, "UserInfoValue", value);
    if (rc != 0) return FinishRegistration(rc, connectedHere);
  }
  text.AppendText("</query></iq>");
  rc = SendAndWait(text.CStr(), "iq", "");
  return FinishRegistration(rc, connectedHere);
}

int XmppClientEngine::Unregister() {
  if (!IsConnected()) {
    ApplySslStartMode();
    streamErrorCode = parseErrorCode = 0;
    StartDeadline();
    // Removal acts on the account that is logged in, so a full login is made here, unlike the bare
    // stream used for registering.
    int rc = Login();
    if (rc != 0) return rc;
    // A login that returned 0 may still have met a stream or parse error, which is checked
    // separately before anything is sent.
    rc = StreamOrParseError();
    if (rc != 0) {
      ByteString kept;
      kept.CopyFrom(lastErrorText);
      Disconnect();
      lastErrorText.CopyFrom(kept);
      return rc;
    }
  }
  ByteString text("<iq type='set' to='");
  XmppAppendEscaped(EffectiveServerDomain(), text);
  text.AppendText("' id='");
  NextId(text);
  text.AppendText("'><query xmlns='jabber:iq:register'><remove/></query></iq>");
  const int rc = SendAndWait(text.CStr(), "iq", "");
  // The server closes the link once the account is gone, with or without
  // a stream error first: that ends the request successfully.
  if (!IsConnected() || !streamHeaderReceived) {
    // The link can still be up when only the stream has ended, so it is closed here. The code in
    // rc is ignored and the error text cleared, as this counts as success.
    if (IsConnected()) Disconnect();
    lastErrorText.Clear();
    return 0;
  }
  // Here the stream is still open and the request failed: the link is closed all the same, and the
  // caller gets the original code and text.
  if (rc != 0) {
    ByteString kept;
    kept.CopyFrom(lastErrorText);
    Disconnect();
    lastErrorText.CopyFrom(kept);
    return rc;
  }
  return Disconnect();
}

// Only the new password is sent, for the user in jid, and a null one goes out as an empty element.
// The engine's own Password is left as it is by this method. Names and password are escaped
// because a quote or '<' in them would otherwise break the stanza.
int XmppClientEngine::ChangePassword(const char* password) {
  Trail("Sending change password.");
  ByteString text("<iq from='");
  XmppAppendEscaped(jid.GetFull(1), text);
  text.AppendText("' type='set' id='");
  NextId(text);
  text.AppendText("'><query xmlns='jabber:iq:register'><username>");
  XmppAppendEscaped(jid.GetNode(1), text);
  text.AppendText("</username><password>");
  XmppAppendEscaped(password != nullptr ? password : "", text);
  text.AppendText("</password></query></iq>");
  return SendAndWait(text.CStr(), "iq", "");
}

}  // namespace velquor
