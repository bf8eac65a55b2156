// LdapClientEngine: the LDAP version 3 client. It runs one directory
// operation at a time as a numbered action, encodes each request as one BER
// LDAPMessage (ldap_requests.cpp, filters in ldap_filter.cpp), attaches the
// paged-results and sort controls (ldap_controls.cpp) and reads the
// responses that arrive on its connection (ldap_responses.cpp).
#pragma once

#include <cstdint>

#include "directory/ldap/ldap_events.h"
#include "foundation/der/der_buffer.h"
#include "foundation/strings/packed_string_list.h"
#include "kerberos/kerberos_client.h"
#include "net/auth/sasl_authenticator.h"
#include "net/client/protocol_client.h"

namespace velquor {

enum LdapRequestCode : int {
  kLdapBind = 1,
  kLdapUnbind = 2,
  kLdapSearch = 3,
  kLdapModify = 4,
  kLdapModifyDn = 5,
  kLdapAdd = 6,
  kLdapDelete = 7,
  kLdapCompare = 8,
  kLdapAbandon = 9,
  kLdapExtended = 10,
  kLdapStartTls = 11,
};

enum LdapResultCode : int {
  kLdapAttributeIndexError = 331,  // "Invalid attribute index (out of range)."
  kLdapInvalidAction = 333,        // "Invalid Action code"
  kLdapBusy = 334,                 // "Busy performing current action."
  kLdapProtocolError = 336,        // "Protocol error."
};

// Bounds of what a server's responses may make the engine keep.
constexpr int kLdapMaxResponseControls = 256;
// The largest SASL security-layer token the engine takes (and announces).
constexpr int kSaslMaxIncomingToken = 0x100000;
// AuthMechanism of the SASL GSSAPI bind (3 is Kerberos in GSS-SPNEGO).
constexpr int kLdapAuthGssapi = 6;

// The SASL security layer's receive side: data is appended to pending, and
// each whole frame (4-byte length, Wrap token) is unwrapped by the context
// onto plain; a partial frame stays in pending. A frame above
// kSaslMaxIncomingToken or a token that fails to unwrap empties pending and
// returns 336 or the context's code (its text in the context).
int UnwrapSaslFrames(KerberosClient& context, ByteString& pending, const char* data, int length, ByteString& plain);

class LdapClientEngine : public ProtocolClient {
 public:
  LdapClientEngine();
  using ProtocolClient::FirePITrail;

  // ProtocolClient's reset, then the defaults of the fields below. 1, or 0
  // when the connection level's reset failed.
  int Reset();
  // Keeps 0, 1, 2, 3, 6 and 7; anything else is stored as 0.
  void SetAuthMechanism(int32_t value);

  // ---- Actions ------------------------------------------------------------------
  // Runs one action (0 abort, 1 bind, 2 unbind, 3 search, 4 modify, 5
  // modifyRDN, 6 add, 7 delete, 8 compare, 9 abandon, 10 extended, 11
  // StartTLS, 12 to 14 list searches, 15 password modify) and, with a
  // Timeout, waits for its response. 0, the handler's code, 301, 333, 334,
  // 336 "Protocol error." when the link is lost, or a connect, TLS or send
  // code.
  int PerformAction(int action);
  // Reset as the component's reset method: 0, or 1 when it failed.
  int ResetComponent() override;
  // 65001 for LDAP version 3, else the CodePage setting.
  int GetCodePage() override;
  // The engine's names (IncludeSearchReferences, AuthMechanism/AuthScheme,
  // SingleResultMode, RequestControls, ResponseControls, FriendlyGUID,
  // FriendlySID, UsersDN, ComputersDN), then ProtocolClient's.
  int Config(ConfigSetting* setting, const char*& result) override;
  // The DN of the last entry; in single-result mode first the next entry of
  // the running search ("" once it has ended, or 301 when the wait fails).
  const char* GetResultDN();
  // Single-result mode: lets the running search deliver its next entry.
  // 1 when one arrived, 0 when the search ended or the wait failed.
  int WaitForSearchEntry();

  // ---- Directory operations ---------------------------------------------------
  int ListComputers();
  int ListGroups();
  int ListGroupMembers(const char* group);
  int ListUserGroups(const char* user);
  int ChangePassword(const char* user, const char* oldPassword, const char* newPassword);
  int MoveToDN(const char* newSuperior);
  int ModifyRDN(const char* newRdn);
  int ExtendedRequest(const char* name, const char* value, int length);
  // Stores the filter and searches; the code of the action.
  int Search(const char* filter);
  // Fills UsersDN and ComputersDN from the server's defaultNamingContext,
  // read with a second connection of the same settings (TLS on for a
  // password change). 0 or the first failing step's code.
  int DiscoverNamingContext(bool forPassword);
  // 0 when the container is known (after discovery when empty), else -1
  // with the "Failed to find ..." text.
  int EnsureContainerDN(bool computers, bool forPassword);
  // Connects by SSLStartMode: implicit TLS, plain, or plain then StartTLS.
  int StartConnection();

  // ---- Attribute rows ---------------------------------------------------------
  // Grows or cuts the three lists to count rows; 0 or 200 (rows emptied).
  int SetAttrCount(int count);
  int AttrCount() const { return AttrType.Count(); }
  // 0, 331 for an index outside 0..AttrCount-1, or 200.
  int SetAttrType(int index, const char* type);
  int SetAttrValue(int index, const void* value, int length);
  int SetAttrModOp(int index, int op);
  // The row's operation byte as a signed value; 0 for an empty row; 331 as
  // the last error (and 0) for an index out of range.
  int GetAttrModOp(int index);
  void ClearAttributes();
  // 0, or 331 with its text for an index outside the rows; the last error
  // is cleared first.
  int CheckAttrIndex(int index);
  // The row's type; "" (and 331) for a bad index.
  const char* GetAttrType(int index);
  // The row's value, as text when FriendlyGUID or FriendlySID applies to
  // its type; the bytes stay the engine's until the next read. 0, or 331
  // with an empty value.
  int GetAttrValue(int index, const char*& bytes, int& length);
  // The value of the first row whose type is type (case-sensitive) in its
  // friendly form; "" when none. 0 or 200.
  int GetAttrValueByType(const char* type, ByteString& out);
  // The GUID or SID text of a value of the type, or "" when neither setting
  // applies (or the value is too short for it). 0 or 200.
  int FormatFriendlyValue(const char* type, const uint8_t* value, int length, ByteString& out);

  // ---- Requests ---------------------------------------------------------------
  // Encodes request code as one LDAPMessage with the next message id, sends
  // it and raises PITrail with the masked copy. 0, 335 with "Error in search
  // filter.", the buffer's code, or the send's code.
  int SendRequest(int code);
  // The message of request code with the given id (no fields change). The
  // simple-bind password goes in as password (the real one to send, a mask
  // for the trail); the one-line trail summary is written to trail.
  int EncodeRequest(int code, int32_t messageId, const ByteString& password, DerBuffer& message,
                    ByteString& trail);
  // The attribute rows as an attribute list (withOperations: a changes
  // list); 0 or the buffer's code.
  int EncodeAttributeList(DerBuffer& out, bool withOperations);

  // ---- Controls ---------------------------------------------------------------
  // Stores the size (0 in single-result mode), empties the cookie and
  // rebuilds the paged control; 0 or 445.
  int SetPageSize(int32_t size);
  int BuildPagedResultsControl();
  // Stores the text and rebuilds the sort control; 0 or 445.
  int SetSortAttributes(const char* text);
  // Takes the page cookie and the other returned controls from the controls
  // element of a response (its content); 0.
  int ParseResponseControls(const DerBuffer& controls);
  // "oid hex oid - ..." of the pair of lists.
  static void FormatControlList(const PackedStringList& oids, const PackedStringList& values, ByteString& out);
  // Replaces the lists by the pairs of the text; 0 or 200.
  static int ParseControlList(const char* text, PackedStringList& oids, PackedStringList& values);

  // ---- Responses ----------------------------------------------------------------
  // Every received chunk: buffered, then each complete LDAPMessage is read
  // and handled in order. 0, 200 when the buffer cannot grow, or the code of
  // the decoding error that ended processing (the connection is then closed).
  int FireDataIn(char* data, int length, bool eol) override;
  int OnDataIn(const char* data, int length);
  // Delivery switched on again handles buffered messages at once.
  int SetAcceptData(bool on) override;
  // "name(code)" of an RFC 4511 result code, "unknown(code)" otherwise.
  static int GetResultCodeName(int code, ByteString& out);
  // Sets the standard text of code when description is empty.
  static int FillResultDescription(int code, ByteString& description);
  // The rows of one search entry's attribute list: type and first value,
  // then an empty type for each further value. 0 or a decoding code.
  int ParseEntryAttributes(const DerBuffer& attributes);
  int ParseEntryAttributes(const uint8_t* list, int32_t length);
  // The first value of the first row whose type is type; "" when none.
  const char* GetAttrValueByType(const char* type);
  // The SASL credentials of the next bind from the server's last ones. 0 or
  // the authenticator's code.
  int BuildBindCredentials();
  // The Kerberos bind legs with the context kept in Kerberos: the initial
  // token; the AP-REP (GSSAPI: an empty answer); the GSSAPI layer offer,
  // answered with the choice. 0 or a code.
  int BuildKerberosCredentials();
  // The final bind response of a Kerberos bind: the layer starts once the
  // response is handled. 0 or a code.
  int FinishKerberosBind(bool success, const char* serverCredentials, int length);
  void ResetSecurityLayer();
  int StartSecurityLayer();
  // Sends data as security-layer frames. 0 or a code.
  int SendProtected(const char* data, int length);

  // ---- Trail helpers ----------------------------------------------------------
  static int AppendTrailName(const char* name, int number, ByteString& text);
  static int AppendTrailAttribute(const char* name, const char* value, ByteString& text, bool omitEmpty);
  // Replace text with the upper-case hex / the hex dump of the bytes.
  static int AppendHex(const void* bytes, int length, ByteString& text);
  static int AppendHexDump(const void* bytes, int length, ByteString& text);

  // ---- Events -----------------------------------------------------------------
  void SetEventInterface(LdapEventInterface* events) { events_ = events; }
  int FirePITrail(int direction, const char* description, const char* message);
  int FireError(int code, const char* description) override;
  // The connection levels' events and the host hooks, forwarded to the
  // interface; without one the hooks go to the component object, if any.
  int FireConnected(int code, const char* description) override;
  int FireConnectionStatus(const char* event, int code, const char* description) override;
  int FireDisconnected(int code, const char* description) override;
  int FireSSLServerAuthentication(const char* certificate, int length, const char* subject, const char* issuer,
                                  const char* status, int& accept) override;
  int FireSSLStatus(const char* message) override;
  int FirePlatformRequest(int& request, int& count, void** values, int* lengths);
  int HostWait(int64_t& millis) override;
  int HostWatchSocket(int socket, uint64_t mask, void*& handle) override;
  int HostUnwatchSocket(void* handle) override;

  // ---- Fields (values after Reset) ----------------------------------------------
  ByteString DN;
  int32_t CurrentAction = 0;
  int32_t AuthMechanism = 0;
  ByteString SaslCredentials;
  SaslAuthenticator Sasl;
  int32_t LDAPVersion = 3;
  ByteString Password;
  // Reset with the engine; Kerberos binds take their token from the socket
  // level's token builder.
  KerberosClient Kerberos;
  // The SASL security layer after a Kerberos bind: 0 none, 1 integrity,
  // 2 privacy; and the largest token the server takes.
  int32_t SecurityLayer = 0;
  int32_t PeerMaxToken = 0;
  int32_t MessageId = 1;
  // The id of the request whose response is awaited, -1 for none: only its
  // responses (and unsolicited notifications, id 0) are read; those of a
  // request abandoned or given up on are dropped.
  int32_t PendingMessageId = -1;
  bool IncludeSearchReferences = false;
  PackedStringList AttrModOp, AttrType, AttrValue;
  PackedStringList SavedAttributes;
  ByteString NewRDN;
  int32_t DeleteOldRDN = 1;
  int32_t AbandonMessageId = 0;
  ByteString SearchFilter;
  ByteString SortAttributes;
  DerBuffer SortControl, PagedResultsControl;
  int32_t SearchDerefAliases = 0;
  int32_t SearchReturnValues = 1;
  int32_t SearchScope = 2;
  int32_t SearchSizeLimit = 0, SearchTimeLimit = 0;
  int32_t PagingContinues = 0;
  int32_t PageSize = 0;
  ByteString PageCookie;
  ByteString ResultDescription;
  int32_t ResultCode = 0;
  ByteString ExtendedRequestName, ExtendedRequestValue;
  PackedStringList RequestControlOids, RequestControlValues;
  PackedStringList ResponseControlOids, ResponseControlValues;
  int32_t Closing = 0;
  ByteString GroupFilter, UserFilter, ComputerFilter;
  PackedStringList ReferenceURLs;
  bool SingleResultMode = false;
  ByteString NewSuperior;
  // Result state of the last response.
  ByteString ResultDN;
  ByteString ResponseName, ResponseValue;
  // Set while the directory operations run a search whose entries are not
  // reported as SearchResult.
  int32_t InternalSearch = 0;
  // The code a waiting action ends with once its response has been handled
  // (0 for any server result; a local failure otherwise).
  int32_t ActionError = 0;
  bool FriendlyGUID = false, FriendlySID = false;
  // Containers of the directory operations; the reset leaves them.
  ByteString UsersDN, ComputersDN;

 private:
  // One message of the receive buffer (its content after the header).
  int RunAction(int action);
  int WaitForAction();
  int HandleMessage(const DerBuffer& message);
  int HandleResult(int32_t id, uint8_t tag, const DerBuffer& op, const DerBuffer& message, ByteString& trail);
  int HandleSearchEnd(int32_t id, const DerBuffer& message, ByteString& trail);
  // A searchResultEntry, read where it lies (op, opLength: the operation's
  // contents); list and listLength tell where its attribute list is.
  int HandleEntry(int32_t id, const uint8_t* op, int32_t opLength, ByteString& trail, const uint8_t*& list,
                  int32_t& listLength);
  int CollectReferrals(const DerBuffer& uris, int32_t id, bool report);
  int ReadResult(const DerBuffer& op, ByteString& trail);
  // Ends processing after a message that cannot be read: Error event, the
  // waiting action ends with code, the connection closes. Returns code.
  int FailDecoding(int code);

  int SetRow(PackedStringList& list, int index, const void* data, int length);
  // The frame of the list operations and the password change: container,
  // bind when not connected, run, unbind again.
  int RunDirectoryOperation(bool computers, bool forPassword, int (*run)(LdapClientEngine&, const void*),
                            const void* argument);
  int SearchUserGroups(const char* user);
  // A search of the directory operations: every attribute of each entry.
  int SearchAll(int action);
  int ModifyPassword(const char* user, const char* oldPassword, const char* newPassword);
  ByteString friendlyValue_;

  // The interface told the code page, or null when none is attached.
  LdapEventInterface* Events();

  LdapEventInterface* events_ = nullptr;
  // Received bytes; messages are read from readOffset_ on, and the consumed
  // front is dropped only when the buffer runs empty or half of it is used.
  ByteString receive_;
  int32_t readOffset_ = 0;
  bool processing_ = false;
  // The request the message being handled continues (a bind leg after
  // result 14, the next page): sent once the message is done.
  int32_t continuation_ = 0;
  bool tracing_ = false;  // the host listens to PITrail
  // Kerberos bind: the next leg, and the layer that starts after the bind.
  int32_t gssStep_ = 0;
  int32_t pendingLayer_ = 0;
  bool layerStarting_ = false;
  ByteString layerInput_;  // received frames not yet whole
  // The deadline of a wait for the awaited request's responses: Timeout
  // from the start of the wait, started again by each of its messages
  // (unless AbsoluteTimeout), but not by messages dropped for another id,
  // which start the socket's own deadline as any data does. 0: none.
  uint64_t responseDeadline_ = 0;
  void StartResponseDeadline();
  // Whether that deadline has passed; then "Timeout." is the last error.
  bool ResponseTimedOut();
};

}  // namespace velquor
