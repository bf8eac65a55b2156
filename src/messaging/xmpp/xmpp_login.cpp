// The XMPP login: connect, stream headers, STARTTLS, authentication method,
// compression, resource binding, session, roster and presence.
#include <strings.h>

#include <cstdio>
#include <cstring>

#include "messaging/xmpp/xmpp_client_engine.h"
#include "messaging/xmpp/xmpp_stanza_texts.h"

namespace velquor {
namespace {

// Drives the login as one blocking chain: a step sends its request and runs the event loop until a
// flag, an answer or an error ends the wait. LogIn takes over the credentials and calls Login,
// which stops at the first nonzero code. TLS and compression each call for ResetStreamState and
// another OpenStream, so the features tested later belong to the newest stream. OpenStream marks
// the header as sent, and EndOwnStream, Disconnect and OnDisconnectComplete clear that mark, so
// that no closing tag goes out without a header before it.
constexpr int kDefaultPort = 5222;
constexpr int kLegacyTlsPort = 5223;
constexpr int kWaitFailed = 301;

}  // namespace

XmppClientEngine::XmppClientEngine() : incoming(this), outgoing(nullptr) { Reset(); }

XmppClientEngine::~XmppClientEngine() = default;

int XmppClientEngine::Reset() {
  const int ok = ProtocolClient::Reset();
  // XML arrives in arbitrary pieces: every received block is delivered raw.
  tlsLineBuffer.SetLineMode(false);
  pauseAfterReply = false;
  UseCompression = false;
  RetrieveRoster = true;
  ResetComponent();
  // Has to follow ResetComponent, which leaves the port at 5223. Under the automatic TLS mode the
  // port decides how TLS starts, so the order of the two assignments matters.
  RemotePort = kDefaultPort;
  SetTimeout(60, false);
  implicitTlsState = 0;
  return ok;
}

int XmppClientEngine::ResetComponent() {
  ResetStreamState();
  IMServer.Clear();
  ServerDomain.Clear();
  AuthDomain.Clear();
  UserDomain.Clear();
  jid.Clear();
  jid.resource.Assign("Velquor XMPP Agent");
  Password.Clear();
  AuthorizationIdentity.Clear();
  AccessToken.Clear();
  ClientId.Clear();
  Presence = 1;
  available = false;
  Status.Assign("Available for Chat.");
  SetLinger(true);
  SetTimeout(60, false);
  RemotePort = kLegacyTlsPort;
  SetAuthMethods("*", authMethods);
  SetAuthMethods("AuthIQ/Plaintext,AuthIQ/Digest", defaultAuthMethods);
  userInfoFields.Clear();
  userInfoValues.Clear();
  roster.SetCount(0);
  EscapeNameAndGroup = true;
  SendSubscriptionResponse = true;
  IgnoreSubscriptionRequests = false;
  IgnorePresence = false;
  EnableMessageDeliveryReceipts = false;
  ParseHTML = false;
  MessageType = 0;
  MessageText.Clear();
  MessageHTML.Clear();
  MessageSubject.Clear();
  MessageThread.Clear();
  MessageOtherData.Clear();
  MessageXML.Clear();
  MessageDeliveryReceiptId.Clear();
  lastMessageId.Clear();
  FireAsMessage.Clear();
  LocalFile.Clear();
  LocalDirectory.Clear();
  Overwrite = false;
  BlockSize = 4096;
  CloseAllTransfers();
  return 0;
}

// Forgets what belongs to one stream and keeps the user, the password and the settings. Login,
// StartTlsUpgrade and StartCompression call it before OpenStream; a received-header flag left over
// would end the next wait at once, before the server has answered on the new stream.
void XmppClientEngine::ResetStreamState() {
  streamErrorCode = 0;
  serverStreamErrorRaised = false;
  stanza.parser.Clear();
  incoming.Clear();
  outgoing.Clear();
  // A new stream starts uncompressed.
  if (zlib.Active != 0) zlib.Reset();
  streamId.Clear();
  streamHeaderSent = streamHeaderReceived = streamClosed = false;
  version1Stream = false;
  features.Clear();
  lastIqId.Clear();
  iqCounter = 0;
  lastStanza.Clear();
  bindPending = false;
}

int XmppClientEngine::SetErrorParts(int code, const char* text, const char* extra1, const char* extra2) {
  SetLastErrorText(text, extra1 != nullptr ? extra1 : "", extra2 != nullptr ? extra2 : "", "");
  return code;
}

int XmppClientEngine::SetUser(const char* text) {
  if (IsConnected()) {
    return SetErrorParts(kXmppChangeWhileConnected, "Cannot change User while connected.", nullptr, nullptr);
  }
  // Saved because jid.Clear() empties it. Set takes it as the default, so "ann@host" keeps the
  // current resource and "ann@host/home" replaces it.
  ByteString resource;
  resource.CopyFrom(jid.resource);
  jid.Clear();
  int rc = jid.Set(text, "", resource.CStr());
  if (rc == kOk && !jid.domain.IsEmpty()) rc = UserDomain.CopyFrom(jid.domain);
  return rc;
}

int XmppClientEngine::SetSslStartMode(int mode) {
  // The port follows a change of the mode; the mode written back as it is
  // keeps the port the host chose.
  const bool changed = mode != GetSslStartMode();
  const int rc = TlsClientSocket::SetSslStartMode(mode);
  if (changed) RemotePort = mode == kSslStartImplicit ? kLegacyTlsPort : kDefaultPort;
  return rc;
}

// Automatic mode goes by the port: 5222 begins in plain text and upgrades later, another port such
// as 5223 begins with the TLS handshake. Login derives implicitTlsState from the same condition,
// and both must change together.
void XmppClientEngine::ApplySslStartMode() {
  const int mode = GetSslStartMode();
  SetTlsActive(mode == kSslStartImplicit || (mode == kSslStartAutomatic && RemotePort != kDefaultPort));
}

int XmppClientEngine::Connect(const char* user, const char* password) {
  // From an event of a login (its trail, its connection's events): refused
  // before anything changes.
  return RunUnlessBusy(loggingIn_, [&] { return LogIn(user, password); });
}

int XmppClientEngine::LogIn(const char* user, const char* password) {
  UserDomain.Clear();
  // Compares addresses, not texts. A pointer to the node already held means the user stays;
  // SetUser would clear the jid and with it the text being read. The password below is treated the
  // same way.
  if (user != nullptr && user != jid.node.CStr()) {
    const int rc = SetUser(user);
    if (rc != kOk) return rc;
  }
  if (password != Password.CStr()) SetPassword(password);
  ApplySslStartMode();
  streamErrorCode = parseErrorCode = 0;
  StartDeadline();
  const int rc = Login();
  if (rc != 0) return rc;
  const int late = StreamOrParseError();
  if (late != 0) {
    ByteString text;
    text.CopyFrom(lastErrorText);
    Disconnect();
    lastErrorText.CopyFrom(text);
    return late;
  }
  return 0;
}

// Takes the flag by reference, since it changes while Wait runs; a copy would never turn true.
// Returns 0 only when the flag is set and no stream or parse error is recorded, so an error wins
// even over a flag that is already set.
int XmppClientEngine::WaitForFlag(const bool& flag) {
  while (!flag) {
    const int error = StreamOrParseError();
    if (error != 0) return error;
    if (Wait(SelectWaitMillis, this) == 0) return kWaitFailed;
    if (StreamOrParseError() != 0) break;
    // The flag is tested again because the awaited data and the disconnect can come in the same
    // wait; the data then counts.
    if (!flag && !IsConnected()) return SetErrorParts(kXmppServerDisconnected, "Server disconnected.", nullptr, nullptr);
  }
  return StreamOrParseError();
}

int XmppClientEngine::WaitForFeatures() { return WaitForFlag(features.received); }

// Leaves the stream element open: later stanzas are its children, and EndOwnStream writes the end
// tag. Callers run ResetStreamState first, which clears the state awaited here.
int XmppClientEngine::OpenStream() {
  ByteString header("<?xml version='1.0'?><stream:stream to='");
  XmppAppendEscaped(EffectiveServerDomain(), header);
  header.AppendText("' xmlns='jabber:client' xmlns:stream='http://etherx.jabber.org/streams' version='1.0'>");
  FirePITrail(kTrailSent, header.CStr());
  const int sent = zlib.Active != 0 ? [&] {
    const uint8_t* out = nullptr;
    int outLength = 0;
    const int rc = zlib.Compress(header.Data(), header.Length(), out, outLength);
    return rc != 0 ? rc : Send(reinterpret_cast<const char*>(out), outLength, true, 0);
  }()
                                    : Send(header.Data(), header.Length(), true, 0);
  if (sent != 0) return sent;
  streamHeaderSent = true;
  streamClosed = false;
  int rc = WaitForFlag(streamHeaderReceived);
  if (rc == 0) rc = WaitForFeatures();
  return rc;
}

int XmppClientEngine::Login() {
  features.Clear();
  ResetStreamState();
  parseErrorCode = 0;
  const int mode = GetSslStartMode();
  // 1 means that TLS comes first on the new connection, 0 that it does not. OnConnectComplete goes
  // by this value, so it has to be set before the connect below.
  implicitTlsState = mode == kSslStartImplicit || (mode == kSslStartAutomatic && RemotePort != kDefaultPort) ? 1 : 0;

  Trail("Connecting to server.");
  ByteString host;
  host.CopyFrom(IMServer);
  // The connection layer's connect (Connect of this class is the login).
  int rc = SetRemoteHost(host.CStr());
  if (rc == 0) rc = ProtocolClient::Connect();
  if (rc != 0) return rc;
  SetAcceptData(true);
  Trail("Opening XML streams.");
  rc = OpenStream();
  if (rc != 0) return rc;

  const bool wantTls = mode == kSslStartExplicit || (mode == kSslStartAutomatic && RemotePort == kDefaultPort);
  // Ends the login before any credential is sent when TLS is required and not offered.
  if (wantTls && !features.startTls) {
    return SetErrorParts(kXmppTlsNotOffered, "User requires SSL, but the server does not support it.", nullptr,
                         nullptr);
  }
  if (wantTls) {
    rc = StartTlsUpgrade();
    if (rc != 0) return rc;
  }
  // Runs after the upgrade, so the methods weighed here come from the features announced inside
  // TLS when STARTTLS is in use.
  rc = ChooseAuthMethod();
  if (rc != 0) return rc;
  if (UseCompression) {
    rc = StartCompression();
    if (rc != 0) return rc;
  }
  if (features.bindOffered) {
    Trail("Binding resource.");
    rc = BindResource();
    if (rc != 0) return rc;
  }
  if (features.sessionOffered) {
    Trail("Initiating IM session.");
    rc = StartSession();
    if (rc != 0) return rc;
  }
  if (RetrieveRoster) {
    rc = RequestRoster();
    if (rc != 0) return rc;
  }
  Trail("Setting status to 'available'.");
  rc = SetAvailable(true);
  if (rc != 0) return rc;
  Trail("Login Complete.");
  return 0;
}

int XmppClientEngine::StartTlsUpgrade() {
  int rc = SendAndWait("<starttls xmlns='urn:ietf:params:xml:ns:xmpp-tls'/>", "proceed",
                       "urn:ietf:params:xml:ns:xmpp-tls");
  if (rc != 0) return rc;
  // The old stream ends with the server's go-ahead. What it announced must not be carried over, as
  // the server sends a new feature list once TLS runs.
  ResetStreamState();
  Trail("Starting TLS negotiation.");
  rc = ConnectAndWait();
  if (rc != 0) return rc;
  Trail("TLS negotiation succeeded. Reopening XML streams.");
  return OpenStream();
}

int XmppClientEngine::StartCompression() {
  if (!features.OffersCompression("zlib")) return 0;
  const int rc = SendAndWait("<compress xmlns='http://jabber.org/protocol/compress'><method>zlib</method></compress>",
                             "compressed", "http://jabber.org/protocol/compress");
  if (rc != 0) return rc;
  ResetStreamState();
  // Has to stand between the two calls: ResetStreamState would switch zlib off again, and
  // OpenStream looks at zlib.Active to decide whether to compress the header.
  zlib.Activate();
  return OpenStream();
}

// With a resource set the client asks for that name; without one the empty bind element leaves the
// choice to the server.
int XmppClientEngine::BindResource() {
  ByteString text("<iq type='set' id='");
  NextId(text);
  text.AppendText("'>");
  if (!jid.resource.IsEmpty()) {
    text.AppendText("<bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'><resource>");
    XmppAppendEscaped(jid.resource.CStr(), text);
    text.AppendText("</resource></bind>");
  } else {
    text.AppendText("<bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'/>");
  }
  text.AppendText("</iq>");
  // Only the answer to this request may change the own JID.
  bindPending = true;
  const int rc = SendAndWait(text.CStr(), "iq", "");
  bindPending = false;
  return rc;
}

int XmppClientEngine::StartSession() {
  ByteString text("<iq type='set' id ='");
  NextId(text);
  text.AppendText("'><session xmlns='urn:ietf:params:xml:ns:xmpp-session'/></iq>");
  return SendAndWait(text.CStr(), "iq", "");
}

int XmppClientEngine::RequestRoster() {
  Trail("Retrieving roster (buddy list).");
  ByteString text("<iq id='");
  NextId(text);
  text.AppendText("' type='get'><query xmlns='jabber:iq:roster'/></iq>");
  return SendAndWait(text.CStr(), "iq", "");
}

// Going offline sends a stanza only if the available state was on, so a second call with false
// sends nothing. The state is recorded even when IgnorePresence or a missing connection kept the
// stanza back.
int XmppClientEngine::SetAvailable(bool on) {
  int rc = 0;
  if (IsConnected() && !IgnorePresence) {
    if (on) {
      rc = SendStanza("<presence/>");
      if (rc == 0) rc = SendPresence();
    } else if (available) {
      rc = SendStanza("<presence type='unavailable'/>");
    }
  }
  available = on;
  return rc;
}

int XmppClientEngine::EndOwnStream() {
  int rc = 0;
  // Reads streamHeaderSent before the next line clears it, which is why a second call sends no
  // second end tag.
  if (IsConnected() && streamHeaderSent) rc = SendStanza("</stream:stream>");
  streamHeaderSent = false;
  streamClosed = true;
  available = false;
  // Nothing more of the server's stream is read or raised, also when this
  // runs from a handler of a stanza the incoming parser cut: the parse
  // stops when the handler returns (clearing the parser there would leave
  // it reading the rest of its input from the start state).
  incoming.Stop();
  return rc;
}

int XmppClientEngine::Disconnect() {
  CloseAllTransfers();
  StartDeadline();
  if (streamHeaderSent && IsConnected()) {
    // Comes before EndOwnStream, because no stanza may follow the closing tag.
    SetAvailable(false);
    EndOwnStream();
  }
  streamHeaderSent = streamHeaderReceived = false;
  // A connection whose stream has ended already (closed by the server, or
  // refused) is closed too.
  return CloseConnection();
}

// Direct TLS passes through states 1, 2 and 3: a first call that finds the handshake unfinished
// stays silent, the second reports. Without direct TLS the first call goes from 0 to 3 and
// reports, and the one after STARTTLS meets state 3 and is dropped. A nonzero code is passed on in
// any state.
int XmppClientEngine::OnConnectComplete(int code) {
  if (code == 0) {
    // Connected comes once: not for the STARTTLS upgrade, and with direct
    // TLS only when the handshake has completed too.
    if (implicitTlsState == 3) return 0;
    if (implicitTlsState == 1 && !IsConnected()) {
      implicitTlsState = 2;
      return 0;
    }
    implicitTlsState = 3;
  }
  return ProtocolClient::OnConnectComplete(code);
}

int XmppClientEngine::OnDisconnectComplete(int code) {
  streamHeaderSent = streamHeaderReceived = false;
  streamClosed = true;
  if (zlib.Active != 0) zlib.Reset();
  return TlsClientSocket::OnDisconnectComplete(code);
}

// ---- Authentication method and legacy authentication -----------------------------

int XmppClientEngine::ChooseAuthMethod() {
  bool any = false;
  // Starts at 1 because method 0 stands for no match, as the test further down shows.
  for (int i = 1; i < kXmppAuthMethodCount; ++i) any = any || features.offered[i] != 0;
  if (!any) {
    FireError(kXmppAuthFailed,
              "Server did not respond with a list of supported auth methods. Attempting to authenticate using "
              "DefaultAuthMethods.");
    for (int i = 0; i < kXmppAuthMethodCount; ++i) features.offered[i] = defaultAuthMethods[i];
  }
  const int method = XmppChooseAuthMethod(authMethods, features.offered);
  if (method == 0) {
    return SetErrorParts(kXmppAuthFailed, "Server does not support any of the current AuthMethods.", nullptr,
                         nullptr);
  }
  if (method <= kXmppAuthIqDigest) return LegacyIqAuth(method);
  return DoSasl(method);
}

// Needs two exchanges: the first asks which fields the server wants for this user, the second
// sends them filled in.
int XmppClientEngine::LegacyIqAuth(int method) {
  ByteString text("<iq type='get' id='");
  NextId(text);
  text.AppendText("'><query xmlns='jabber:iq:auth'>");
  ByteString node;
  node.Assign(jid.GetNode(1));
  ByteString escapedNode;
  // Two escapings in turn: GetNode gives the JID form, so "a&b" is "a\26b", and this call makes
  // the result fit for XML.
  XmppAppendEscaped(node.CStr(), escapedNode);
  AppendElement(text, "username", escapedNode.CStr());
  text.AppendText("</query></iq>");
  int rc = SendAndWait(text.CStr(), "iq", "");
  if (rc != 0) return rc;
  rc = stanza.Select("/iq/query/");
  if (rc != 0) return SetErrorParts(rc, stanza.lastErrorText.CStr(), nullptr, nullptr);
  const int count = stanza.ChildCount();
  bool offersPassword = false;
  bool offersDigest = false;
  for (int i = 0; i < count; ++i) {
    const char* name = stanza.GetChildName(i);
    offersPassword = offersPassword || std::strcmp(name, "password") == 0;
    offersDigest = offersDigest || std::strcmp(name, "digest") == 0;
  }
  // The legacy method numbers: plaintext wanted, digest wanted.
  const bool digest = method == kXmppAuthIqDigest || authMethods[kXmppAuthIqDigest] != 0;
  // Both can be true when the settings allow both. None of the three refusals below applies then,
  // and the loop decides by what the server offers.
  const bool plain = authMethods[kXmppAuthIqPlaintext] != 0;
  if (digest && !plain && !offersDigest) {
    return SetErrorParts(kXmppAuthFailed, "User requested Digest authentication, but server does not support it.",
                         nullptr, nullptr);
  }
  if (!digest && plain && !offersPassword) {
    return SetErrorParts(kXmppAuthFailed,
                         "User requested Plaintext authentication, but server does not support it.", nullptr,
                         nullptr);
  }
  if (!digest && !plain) {
    return SetErrorParts(kXmppAuthFailed,
                         "User did not want plaintext or digest authentication, but that is all this server supports.",
                         nullptr, nullptr);
  }
  ByteString answer("<iq type='set' id='");
  NextId(answer);
  answer.AppendText("'><query xmlns='jabber:iq:auth'>");
  for (int i = 1; i <= count; ++i) {
    char path[24];
    std::snprintf(path, sizeof path, "[%d]", i);
    rc = stanza.Select(path);
    if (rc != 0) return SetErrorParts(rc, stanza.lastErrorText.CStr(), nullptr, nullptr);
    ByteString name;
    name.Assign(stanza.parser.Document().GetLocalName());
    ByteString value;
    XmppAppendEscaped(stanza.parser.Document().GetText(), value);
    if (name.EqualsBytes("resource", 8)) {
      if (!jid.resource.IsEmpty()) {
        ByteString resource;
        XmppAppendEscaped(jid.resource.CStr(), resource);
        AppendElement(answer, "resource", resource.CStr());
      }
    } else if (name.EqualsBytes("username", 8)) {
      AppendElement(answer, "username", escapedNode.CStr());
    } else if (name.EqualsBytes("digest", 6) && digest) {
      ByteString hash;
      // Mixes in the id of the current stream, so a digest made for a stream with another id does
      // not fit.
      rc = XmppLegacyDigest(streamId.CStr(), Password.CStr(), hash);
      if (rc != 0) return SetErrorParts(rc, "Cannot encrypt password.", nullptr, nullptr);
      AppendElement(answer, "digest", hash.CStr());
    } else if (name.EqualsBytes("password", 8) && plain) {
      // With both allowed and both offered, !(true && true) withholds the password and the digest
      // goes alone; when the server offers no digest, !(true && false) lets the password go.
      if (!(digest && offersDigest)) {
        ByteString password;
        XmppAppendEscaped(Password.CStr(), password);
        AppendElement(answer, "password", password.CStr());
      }
    } else if (!value.IsEmpty() && !name.EqualsBytes("password", 8) && !name.EqualsBytes("digest", 6)) {
      // A field the server filled in goes back as it came, escaped again.
      AppendElement(answer, name.CStr(), value.CStr());
    }
    // Back to the query element; without it the next "[n]" would be looked up below this child.
    rc = stanza.Select("..");
    if (rc != 0) return SetErrorParts(rc, stanza.lastErrorText.CStr(), nullptr, nullptr);
  }
  answer.AppendText("</query></iq>");
  return SendAndWait(answer.CStr(), "iq", "");
}

}  // namespace velquor
