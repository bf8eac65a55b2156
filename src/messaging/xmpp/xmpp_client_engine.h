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
#include <memory>
#include <vector>

#include "codec/compression/zlib_codec.h"
#include "foundation/io/file_handle.h"
#include "foundation/strings/packed_string_list.h"
#include "messaging/xmpp/messaging_protocol_client.h"
#include "messaging/xmpp/xmpp_auth_methods.h"
#include "messaging/xmpp/xmpp_jid.h"
#include "messaging/xmpp/xmpp_roster.h"
#include "messaging/xmpp/xmpp_stanza_reader.h"
#include "messaging/xmpp/xmpp_stream_features.h"
#include "messaging/xmpp/xmpp_stream_parser.h"

namespace velquor {

enum XmppErrorCode : int {
  kXmppDisconnectFirst = 101,
  kXmppServerDisconnected = 601,
  kXmppChangeWhileConnected = 602,
  kXmppSaslInvalidResponse = 604,
  kXmppTlsNotOffered = 606,
  kXmppAuthFailed = 607,
  kXmppLocalFileEmpty = 610,
  kXmppFileTransferError = 611,
  kXmppLocalFileExists = 613,
};

// One file transfer by stream initiation over an in-band bytestream.
struct XmppTransferFile {
  ~XmppTransferFile();
  // Opens path for reading, takes its size and keeps its last component as
  // the file name; 0 or the file error.
  int OpenForRead(const char* path);
  // Opens directory + "/" + fileName for writing (truncating with
  // overwrite, else created exclusively: 4 when it exists); nothing when
  // either is empty.
  int OpenForWrite(const char* directory, bool overwrite);
  void Close();

  ByteString iqId;
  ByteString sid;
  ByteString peer;  // the JID the transfer runs with; data from others is refused
  FileHandle file;
  int64_t transferred = 0;
  int64_t size = -1;
  ByteString fileName;
  ByteString date;
  int32_t seq = 0;
  int32_t blockSize = 0;  // the block size the sender announced (incoming)
  int32_t direction = 0;
  bool streamOpen = false;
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
  // The login; from one of its events 143 before anything changes.
  int Connect(const char* user, const char* password);
  int Connect() override { return Connect(User(), Password.CStr()); }
  int Disconnect() override;
  int Login();
  // This side's closing tag, once, when the stream is open; the stream is
  // closed from then on (not available), and nothing more of the server's
  // is read. 0 or the send's code.
  int EndOwnStream();
  // The server's stream refused (RFC 6120 section 4.9): the stream error
  // with condition goes out, for EndOwnStream to close the stream after
  // it. 0 or the send's code.
  int SendStreamError(const char* condition);
  int SetAvailable(bool on);
  // A change of the mode sets RemotePort to its port (5223 implicit, else
  // 5222); the mode set again as it is keeps the port.
  int SetSslStartMode(int mode);
  void ApplySslStartMode();
  int SetPassword(const char* text) { return Password.Assign(text); }
  // Sets the own JID from text (a full JID's domain becomes UserDomain).
  int SetUser(const char* text);
  const char* User() { return jid.GetNode(0); }
  int SetResource(const char* text);
  int SetServerDomain(const char* text) { return ServerDomain.Assign(text); }
  int SetImServer(const char* host);
  const char* EffectiveUserDomain() const { return UserDomain.IsEmpty() ? jid.domain.CStr() : UserDomain.CStr(); }
  int Config(ConfigSetting* setting, const char*& result) override;

  // ---- Account ----------------------------------------------------------------
  int UserInfoCount() const { return userInfoFields.Count(); }
  int SetUserInfoCount(int n);
  const char* GetUserInfoField(int i);
  const char* GetUserInfoValue(int i);
  int SetUserInfoField(int i, const char* text);
  int SetUserInfoValue(int i, const char* text);
  int SetUserInfo(const char* field, const char* value);
  int QueryRegister(const char* server);
  int RegisterUser(const char* server);
  int Unregister();
  int ChangePassword(const char* password);
  int HandleRegisterQuery();

  // ---- Roster -----------------------------------------------------------------
  int HandleRosterQuery(const char* type, const char* from);
  int ParseRosterItem(int index, XmppRosterItem& item);
  int MergeRosterItem(const XmppRosterItem& item);
  int CheckBuddyIndex(int index);
  // The buddy named by text as given or completed by QualifyJid; -1.
  int FindBuddy(const char* text);
  const char* GetBuddyId(int i) { return CheckBuddyIndex(i) == 0 ? roster.Jid(i) : ""; }
  const char* GetBuddyRealName(int i) { return CheckBuddyIndex(i) == 0 ? roster.Name(i) : ""; }
  const char* GetBuddyGroup(int i) { return CheckBuddyIndex(i) == 0 ? roster.Groups(i) : ""; }
  const char* GetBuddyNickName(int i) { return CheckBuddyIndex(i) == 0 ? roster.NickName(i) : ""; }
  int GetBuddySubscription(int i) { return CheckBuddyIndex(i) == 0 ? roster.GetSubscription(i) : -1; }
  int SetBuddyNickName(int i, const char* text);
  int SetRosterItem(const char* jid, const char* name, const char* groups);
  int AddBuddy(const char* jid, const char* name, const char* groups);
  int RemoveBuddy(const char* jid, const char* name, const char* group);
  int UpdateBuddyGroup(int index, const char* groups);
  int RequestRoster();

  // ---- Presence ---------------------------------------------------------------
  static const char* PresenceStatusText(int code);
  int ChangePresence(int code, const char* status);
  int SendPresence();
  // Appends text as a full JID, completed with the user's domain; 603 for
  // a control byte XML does not allow (escaping would cut the JID there).
  int QualifyJid(const char* text, ByteString& out);
  int ProbePresence(const char* jid);
  int SubscribeTo(const char* jid) { return SendPresenceTo(jid, " type='subscribe'"); }
  int UnsubscribeTo(const char* jid) { return SendPresenceTo(jid, " type='unsubscribe'"); }
  int AcceptSubscription(const char* jid);
  int CancelSubscription(const char* jid) { return SendPresenceTo(jid, " type='unsubscribed'"); }
  int OnPresence();

  // ---- Messages ---------------------------------------------------------------
  int SendMessage(const char* to);
  int SetMessageHtml(const char* text);
  int HandleMessage();

  // ---- File transfer ----------------------------------------------------------
  int SendFile(const char* to);
  int HandleSiIq(const char* id, const char* type, const char* from);
  int HandleIbbIq(const char* id, const char* from);
  int SendNextBlock(XmppTransferFile& record, const char* peer);
  int EndTransfer(XmppTransferFile& record, const char* peer, bool success, bool raiseEvent, bool sendClose);
  int SendIqError(const char* id, const char* to, const char* condition);
  int FindTransfer(const char* text, bool bySid, int direction) const;
  void CloseAllTransfers();
  int SetErrorParts(int code, const char* text, const char* extra1, const char* extra2);
  // 0, or 603 "<what> holds a control character (0x<nn>) that XML does not
  // allow." for a control byte other than TAB, LF and CR in text.
  int RefuseForbiddenControl(const char* what, const char* text);
  // Appends the host's text (named what in the error) as character data; 603
  // "<what> holds a control character (0x<nn>) that XML does not allow."
  // and nothing appended for a control byte other than TAB, LF and CR; 200.
  int AppendCharacterData(const char* what, const char* text, ByteString& out);
  // Appends "<name>" text as character data "</name>"; as AppendCharacterData.
  int AppendTextElement(ByteString& out, const char* name, const char* what, const char* text);
  // A roster name or group: escaped with "EscapeNameAndGroup", else taken as
  // escaped already and refused (603) when it holds '<', a quote or a
  // control byte that would end the element or attribute.
  int AppendRosterText(const char* what, const char* text, ByteString& out);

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
  int FireError(int code, const char* text) override { (void)code; (void)text; return 0; }
  virtual int FireIq(const char* stanza, const char* id, const char* from, const char* type, int& ignore) {
    (void)stanza; (void)id; (void)from; (void)type; (void)ignore;
    return 0;
  }
  virtual int FireBuddyUpdate(int index) { (void)index; return 0; }
  virtual int FireSync() { return 0; }
  virtual int FirePresence(const char* user, const char* domain, const char* resource, int availability,
                           const char* status) {
    (void)user; (void)domain; (void)resource; (void)availability; (void)status;
    return 0;
  }
  virtual int FireSubscriptionRequest(const char* from, const char* domain, int& accept) {
    (void)from; (void)domain; (void)accept;
    return 0;
  }
  virtual int FireMessageIn(const char* id, const char* from, const char* domain, const char* resource, int type,
                            const char* subject, const char* thread, const char* text, const char* html,
                            const char* other) {
    (void)id; (void)from; (void)domain; (void)resource; (void)type; (void)subject; (void)thread; (void)text;
    (void)html; (void)other;
    return 0;
  }
  virtual int FireStartTransfer(int direction, const char* fileId, const char* user, const char* domain,
                                const char* resource, ByteString& fileName, const char* date, int64_t size,
                                int& accept) {
    (void)direction; (void)fileId; (void)user; (void)domain; (void)resource; (void)fileName; (void)date;
    (void)size; (void)accept;
    return 0;
  }
  virtual int FireTransfer(int direction, const char* fileId, const char* fileName, int64_t transferred,
                           int percent, const char* data, int length, int& cancel) {
    (void)direction; (void)fileId; (void)fileName; (void)transferred; (void)percent; (void)data; (void)length;
    (void)cancel;
    return 0;
  }
  virtual int FireEndTransfer(int direction, const char* fileId, const char* fileName, int completed) {
    (void)direction; (void)fileId; (void)fileName; (void)completed;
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
  // This side's stream has ended (its closing tag sent, or the connection
  // gone) since it was last opened: nothing more is sent on it.
  bool streamClosed = false;
  bool streamHeaderReceived = false;
  int32_t implicitTlsState = 0;
  ByteString streamId;
  int32_t streamErrorCode = 0;
  // The server's stream error has come, and Error with it.
  bool serverStreamErrorRaised = false;
  // The text the stream or parse error was set with.
  ByteString streamErrorText;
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
  // Account
  PackedStringList userInfoFields;
  PackedStringList userInfoValues;
  // Roster and presence
  XmppRoster roster;
  bool EscapeNameAndGroup = true;
  bool SendSubscriptionResponse = true;
  bool IgnoreSubscriptionRequests = false;
  // Messages
  int32_t MessageType = 0;
  ByteString MessageText;
  ByteString MessageHTML;
  ByteString MessageSubject;
  ByteString MessageThread;
  ByteString MessageOtherData;
  ByteString MessageXML;
  ByteString MessageDeliveryReceiptId;
  ByteString lastMessageId;
  ByteString FireAsMessage;  // stored as "," value ","
  bool ParseHTML = false;
  // File transfer
  ByteString LocalFile;
  ByteString LocalDirectory;
  bool Overwrite = false;
  int32_t BlockSize = 4096;
  std::vector<std::unique_ptr<XmppTransferFile>> transfers;
  ZlibCodec zlib;
  XmppStanzaReader stanza;
  XmppStreamParser incoming;
  XmppStreamParser outgoing;

 private:
  int LogIn(const char* user, const char* password);
  bool loggingIn_ = false;  // Connect runs
  int OpenStream();
  int StartTlsUpgrade();
  int StartCompression();
  int BindResource();
  int StartSession();
  int SendPresenceTo(const char* jid, const char* typePart);
  // Connects without logging in, for the registration requests.
  int ConnectForRegistration(const char* server, const char* otherServerText, bool& connectedHere);
  int FinishRegistration(int rc, bool connectedHere);
  void RemoveTransfer(const XmppTransferFile* record);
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
  // Ends the stream with code, the last error text its own; code.
  int SetStreamError(int code) {
    streamErrorCode = code;
    streamErrorText.CopyFrom(lastErrorText);
    return code;
  }
  // The stream error, else the parse error, with the text it was set with
  // (a reset or close of the connection that followed it, as a server ends
  // it, does not replace that); 0.
  int StreamOrParseError() {
    const int code = streamErrorCode != 0 ? streamErrorCode : parseErrorCode;
    if (code != 0 && !streamErrorText.IsEmpty()) lastErrorText.CopyFrom(streamErrorText);
    return code;
  }
  // The received stream can no longer be read: parseError stands with
  // parseText (or the text of the stream error the dispatcher set) and the
  // stream is over. This side's stream ends (with the stream error of
  // condition when there is one), the host hears Error with the code and
  // text, and the connection closes (Disconnected).
  void EndUnreadableStream(int parseError, const char* parseText, const char* condition);
  // Closes the connection after this side's stream: what Nagle holds of
  // the closing tag goes out first (a close with unread data resets the
  // connection, which would drop it). From inside a receive the connection
  // closes once the handler returns. 0 or the close's code.
  int CloseConnection() {
    PushSentBytes();
    return ProtocolClient::Disconnect();
  }
  void MatchReply(const char* name, const char* uri);
  int Trail(const char* text) { return FirePITrail(kTrailNote, text); }
  // The reply "from" for an IQ: from, or the server domain when empty.
  const char* ReplyTarget(const char* from) const { return *from != '\0' ? from : EffectiveServerDomain(); }
};

}  // namespace velquor
