// XmppClientEngine: the client side of an XMPP session over one TCP
// connection. Connect opens the XML stream, upgrades it with STARTTLS and
// zlib compression when asked, authenticates (SASL or the legacy IQ
// method), binds a resource, opens a session, asks for the roster and
// announces presence; afterwards every received stanza is cut by the stream
// parser and routed by DispatchStanza from inside the wait of whatever
// operation runs. Operations that need an answer send and then wait in
// steps of the connection layer until the dispatcher matched the reply.
// In run-loop mode the socket level hands the connection's socket and every
// wait slice to the host through the attached event interface (its
// WatchSocket, UnwatchSocket and WaitForEvents), as for every engine.
#pragma once

#include <cstdint>

#include "codec/compression/zlib_codec.h"
#include "foundation/strings/packed_string_list.h"
#include "messaging/xmpp/messaging_protocol_client.h"
#include "messaging/xmpp/xmpp_auth_methods.h"
#include "messaging/xmpp/xmpp_jid.h"
#include "messaging/xmpp/xmpp_stanza_reader.h"
#include "messaging/xmpp/xmpp_stream_features.h"
#include "messaging/xmpp/xmpp_stream_parser.h"

namespace velquor {

enum XmppErrorCode : int {
  kXmppServerDisconnected = 601,
  kXmppSaslInvalidResponse = 604,
  kXmppTlsNotOffered = 606,
  kXmppAuthFailed = 607,
};

class XmppClientEngine : public MessagingProtocolClient, public XmppStreamOwner {
 public:
  // The largest inflated output of one received chunk.
  static constexpr int kDefaultMaxInflatedBytes = 16 * 1024 * 1024;

  XmppClientEngine();
  ~XmppClientEngine() override;

  // Creation defaults; 1, or 0 when a reset failed.
  int Reset();
  // The component's reset: stream state, texts and lists back to defaults.
  int ResetComponent() override;
  void ResetStreamState();

  // ---- Session ---------------------------------------------------------------
  int Connect(const char* user, const char* password);
  int Connect() override { return Connect(User(), Password.CStr()); }
  int Disconnect() override;
  int Login();
  int CloseStream();
  int SetAvailable(bool on);
  int SetSslStartMode(int mode);
  void ApplySslStartMode();
  int SetPassword(const char* text) { return Password.Assign(text); }
  // Sets the own JID from text (a full JID's domain becomes UserDomain).
  int SetUser(const char* text);
  const char* User() { return jid.GetNode(0); }
  int SetErrorParts(int code, const char* text, const char* extra1, const char* extra2);

  // ---- Stanzas ---------------------------------------------------------------
  // Checks text for well-formedness, traces a masked copy (maskContent:
  // the element's content is a credential), deflates it when compression
  // is on and sends it. 0, the parser's code, or the send's.
  int SendStanza(const char* text, bool maskContent = false);
  int NextId(ByteString& out);
  int SetExpectedReplies(const char* name, const char* uri);
  int SetExpectedReplies(const char* const* names, const char* const* uris, int count);
  int SendAndWait(const char* text, const char* const* names, const char* const* uris, int count,
                  bool maskContent = false);
  int SendAndWait(const char* text, const char* name, const char* uri, bool maskContent = false);
  int CheckLastReply();
  int HandleIq(const char* id, const char* type);
  int AnswerDiscoInfo(const char* id, const char* type, const char* from);

  // ---- Authentication ----------------------------------------------------------
  int SetAuthMethods(const char* text, int flags[kXmppAuthMethodCount]) {
    return XmppSetAuthMethods(text, flags, *this);
  }
  int ChooseAuthMethod();
  int LegacyIqAuth(int method);
  int DoSasl(int index);
  int AppendAuthenticationId(ByteString& out);
  const char* EffectiveServerDomain() const { return ServerDomain.IsEmpty() ? IMServer.CStr() : ServerDomain.CStr(); }
  int WaitForFeatures();

  // ---- Stream slots --------------------------------------------------------------
  int OnStreamOpen(const ByteString& text) override;
  int DispatchStanza(const ByteString& text) override;
  int OnStreamClose(const ByteString& text) override;
  int ReportDataIn(char* data, int length, bool eol) override;
  int OnDataIn(const char* data, int length);
  int OnConnectComplete(int code) override;
  int OnDisconnectComplete(int code) override;

  // ---- Events (nothing here; the component object raises them) ----------------
  virtual int FireError(int code, const char* text) { (void)code; (void)text; return 0; }
  virtual int FireIq(const char* stanza, const char* id, const char* from, const char* type, int& ignore) {
    (void)stanza; (void)id; (void)from; (void)type; (void)ignore;
    return 0;
  }

  // ---- Members -------------------------------------------------------------------
  ByteString IMServer;
  ByteString ServerDomain;
  ByteString AuthDomain;
  ByteString UserDomain;
  XmppJid jid;
  WipingStringBuffer Password;
  ByteString AuthorizationIdentity;
  WipingStringBuffer AccessToken;
  ByteString ClientId;
  int authMethods[kXmppAuthMethodCount] = {};
  int defaultAuthMethods[kXmppAuthMethodCount] = {};
  XmppStreamFeatures features;
  bool version1Stream = false;
  bool streamHeaderSent = false;
  bool streamHeaderReceived = false;
  int32_t implicitTlsState = 0;
  ByteString streamId;
  int32_t streamErrorCode = 0;
  int32_t parseErrorCode = 0;
  bool awaiting = false;
  PackedStringList expectedNames;
  PackedStringList expectedUris;
  uint32_t iqCounter = 0;
  ByteString lastIqId;
  ByteString lastStanza;
  bool bindPending = false;
  int32_t Presence = 1;
  ByteString Status;
  bool available = false;
  bool IgnorePresence = false;
  bool RetrieveRoster = true;
  bool UseCompression = false;
  bool EnableMessageDeliveryReceipts = false;
  int maxInflatedBytes = kDefaultMaxInflatedBytes;
  ZlibCodec zlib;
  XmppStanzaReader stanza;
  XmppStreamParser incoming;
  XmppStreamParser outgoing;

 private:
  int OpenStream();
  int StartTlsUpgrade();
  int StartCompression();
  int BindResource();
  int StartSession();
  int RequestRoster();
  // The SASL mechanisms, one per method index 3 to 10.
  int AuthPlain();
  int AuthDigestMd5();
  int AuthNtlm();
  int AuthGssapi();
  int AuthFacebookPlatform();
  int AuthMessengerOauth2();
  int AuthExternal();
  int AuthCramMd5();
  // Waits until flag is set; the stream or parse error, 301, or 0.
  int WaitForFlag(const bool& flag);
  int StreamOrParseError() const { return streamErrorCode != 0 ? streamErrorCode : parseErrorCode; }
  void MatchReply(const char* name, const char* uri);
  int Trail(const char* text) { return FirePITrail(kTrailNote, text); }
  // The reply "from" for an IQ: from, or the server domain when empty.
  const char* ReplyTarget(const char* from) const { return *from != '\0' ? from : EffectiveServerDomain(); }
};

}  // namespace velquor
