// The LDAP engine's state: reset, attribute rows, trail helpers and events.
#include "directory/ldap/ldap_client_engine.h"

#include "foundation/core/result_codes.h"

namespace velquor {
namespace {

// Brings the engine to its defaults, keeps the attribute table and passes events on to the
// attached interface. The table is three parallel lists (type, value, operation) in which one
// index is one row; AttrCount reads the type list alone, so the lists must be resized and cleared
// together. Row setters go through SetRow for the index check. Events pass through Events(), which
// hands over the code page first, and are dropped when no interface is attached, while the host
// hooks fall back to ProtocolClient.
constexpr int32_t kLdapPort = 389;
constexpr int32_t kDefaultTimeout = 60;  // in the caller's unit
constexpr uint32_t kReadSize = 65536;
constexpr const char* kIndexError = "Invalid attribute index (out of range).";

}  // namespace

LdapClientEngine::LdapClientEngine() { Reset(); }

int LdapClientEngine::Reset() {
  // A failure here returns before the fields below are touched, so they keep their old values.
  if (ProtocolClient::Reset() == 0 || Kerberos.Reset() == 0) return 0;
  tlsLineBuffer.SetLineMode(false);  // the LDAP stream has no lines
  pauseAfterReply = false;
  // Reads of 64 KiB: messages are cut from the engine's own buffer, so the
  // line queue only sets how much one receive takes.
  if (SetMaxLineLength(kReadSize) != kOk) return 0;
  SetRemotePort(kLdapPort);
  SetTimeout(kDefaultTimeout, false);
  DN.Clear();
  CurrentAction = 0;
  AuthMechanism = 0;
  SaslCredentials.Clear();
  Sasl.Clear();
  LDAPVersion = 3;
  Password.Clear();
  MessageId = 1;
  PendingMessageId = -1;
  IncludeSearchReferences = false;
  ClearAttributes();
  SavedAttributes.Clear();
  NewRDN.Clear();
  DeleteOldRDN = 1;
  AbandonMessageId = 0;
  SearchFilter.Clear();
  // The sort attributes and their control, the request and response
  // controls, the page cookie and the reference list outlive a reset.
  PagedResultsControl.Clear();
  SearchDerefAliases = 0;
  SearchReturnValues = 1;
  SearchScope = 2;
  SearchSizeLimit = SearchTimeLimit = 0;
  PagingContinues = 0;
  PageSize = 0;
  ResultDescription.Clear();
  ResultCode = 0;
  ExtendedRequestName.Clear();
  ExtendedRequestValue.Clear();
  Closing = 0;
  SingleResultMode = false;
  FriendlyGUID = FriendlySID = false;
  InternalSearch = 0;
  ResultDN.Clear();
  receive_.Clear();
  // Goes with the buffer: an offset left over from before would point past the bytes that are now
  // gone.
  readOffset_ = 0;
  gssStep_ = 0;
  ResetSecurityLayer();
  NewSuperior.Clear();
  // These assignments can fail too, and then 0 is returned although the other fields already have
  // their defaults.
  if (GroupFilter.Assign("objectclass=group") != kOk || UserFilter.Assign("objectclass=user") != kOk ||
      ComputerFilter.Assign("objectclass=computer") != kOk) {
    return 0;
  }
  return 1;
}

void LdapClientEngine::SetAuthMechanism(int32_t value) {
  // 0 and 7 are accepted but have no case in BuildBindCredentials, which leaves SaslCredentials
  // empty for them.
  const bool known = value == 0 || value == 1 || value == 2 || value == 3 || value == 6 || value == 7;
  AuthMechanism = known ? value : 0;
}

// ---- Attribute rows -----------------------------------------------------------

int LdapClientEngine::SetAttrCount(int count) {
  if (count < 0) count = 0;
  // A count past what the lists' offsets hold is refused with the table
  // as it was.
  const int64_t added = static_cast<int64_t>(count) - AttrCount();
  // Each new row is counted as 4 bytes in each list: going from 2 rows to 5 asks for room for 12.
  // The 64-bit difference keeps the product from overflowing for a count near the int limit.
  // Cutting rows skips the test.
  if (added > 0 && !(AttrType.CanGrowBy(4 * added) && AttrValue.CanGrowBy(4 * added) && AttrModOp.CanGrowBy(4 * added))) {
    return kNumberOutOfRange;
  }
  if (AttrType.Resize(count) != kOk || AttrValue.Resize(count) != kOk || AttrModOp.Resize(count) != kOk) {
    // A failure part way can leave the lists with different counts, and an index valid for one
    // would then be out of range in another. Emptying all three makes them agree again, at the
    // cost of the old rows.
    ClearAttributes();
    return kOutOfMemory;
  }
  return kOk;
}

int LdapClientEngine::SetRow(PackedStringList& list, int index, const void* data, int length) {
  // One test serves all three lists because their counts are kept equal.
  if (index < 0 || index >= AttrCount()) return SetError(kLdapAttributeIndexError, kIndexError);
  return list.SetItemBytes(index, data, length);
}

int LdapClientEngine::SetAttrType(int index, const char* type) {
  if (type == nullptr) type = "";
  return SetRow(AttrType, index, type, static_cast<int>(__builtin_strlen(type)));
}

int LdapClientEngine::SetAttrValue(int index, const void* value, int length) {
  // A null value or a negative length stores an empty item; the row itself stays.
  return SetRow(AttrValue, index, value, value == nullptr || length < 0 ? 0 : length);
}

int LdapClientEngine::SetAttrModOp(int index, int op) {
  // The low byte alone is kept: 200 is stored as 0xC8, and GetAttrModOp reads it back as -56.
  // Operation 0 is stored as one zero byte, which is not an empty item.
  const char byte = static_cast<char>(op);
  return SetRow(AttrModOp, index, &byte, 1);
}

int LdapClientEngine::GetAttrModOp(int index) {
  if (index < 0 || index >= AttrCount()) {
    SetError(kLdapAttributeIndexError, kIndexError);
    // The return value is the operation, so 0 cannot tell a bad index from a real 0; the caller
    // has to look at the last error.
    lastErrorCode = kLdapAttributeIndexError;
    return 0;
  }
  // A row made by SetAttrCount whose operation was not set may have no byte to read.
  if (AttrModOp.GetItemLength(index) == 0) return 0;
  return static_cast<signed char>(AttrModOp.GetItem(index)[0]);
}

void LdapClientEngine::ClearAttributes() {
  AttrModOp.Clear();
  AttrType.Clear();
  AttrValue.Clear();
}

// ---- Trail helpers --------------------------------------------------------------

int LdapClientEngine::AppendTrailName(const char* name, int number, ByteString& text) {
  return text.AppendFormat("%s(%d)", name, number);
}

int LdapClientEngine::AppendTrailAttribute(const char* name, const char* value, ByteString& text, bool omitEmpty) {
  const bool hasName = name != nullptr && *name != 0;
  const bool hasValue = value != nullptr && *value != 0;
  // With name dn and value x the text gains dn="x" after a blank, and with the value alone just
  // "x" in quotes. A name without a value is written bare, or left out when omitEmpty is set. With
  // neither, nothing is added.
  if (!hasValue && (omitEmpty || !hasName)) return kOk;
  if (hasName && hasValue) return text.AppendFormat(" %s=\"%s\"", name, value);
  if (hasValue) return text.AppendFormat(" \"%s\"", value);
  return text.AppendFormat(" %s", name);
}

int LdapClientEngine::AppendHex(const void* bytes, int length, ByteString& text) {
  text.Clear();
  const int rc = text.AppendHex(bytes, length);
  return rc == kOk ? text.ToUpperAscii() : rc;
}

// Lines of 16 bytes separated by CR LF: the offset, the cells, two blanks,
// the characters.
int LdapClientEngine::AppendHexDump(const void* bytes, int length, ByteString& text) {
  text.Clear();
  // A zero or negative length is no error and leaves the text empty.
  return length > 0 ? text.AppendHexDump(bytes, length, nullptr, 2) : kOk;
}

// ---- Events -------------------------------------------------------------------

namespace {
const char* OrEmpty(const char* text) { return text != nullptr ? text : ""; }
}  // namespace

LdapEventInterface* LdapClientEngine::Events() {
  // Passed on before each event, so a CodePage changed between two events applies from the next
  // one.
  if (events_ != nullptr) events_->SetCodePage(CodePage);
  return events_;
}

int LdapClientEngine::FirePITrail(int direction, const char* description, const char* message) {
  if (LdapEventInterface* e = Events()) e->FirePITrail(direction, OrEmpty(description), OrEmpty(message));
  return 0;
}

int LdapClientEngine::FireError(int code, const char* description) {
  if (LdapEventInterface* e = Events()) e->FireError(code, OrEmpty(description));
  return 0;
}

int LdapClientEngine::FireConnected(int code, const char* description) {
  if (LdapEventInterface* e = Events()) e->FireConnected(code, OrEmpty(description));
  return 0;
}

int LdapClientEngine::FireConnectionStatus(const char* event, int code, const char* description) {
  if (LdapEventInterface* e = Events()) e->FireConnectionStatus(OrEmpty(event), code, OrEmpty(description));
  return 0;
}

int LdapClientEngine::FireDisconnected(int code, const char* description) {
  // The security layer belongs to the connection.
  ResetSecurityLayer();
  // The reset above runs even without an interface, and before the handler does, so a handler that
  // connects again does not have its new layer reset afterwards.
  if (LdapEventInterface* e = Events()) e->FireDisconnected(code, OrEmpty(description));
  return 0;
}

int LdapClientEngine::FireSSLServerAuthentication(const char* certificate, int length, const char* subject,
                                                  const char* issuer, const char* status, int& accept) {
  if (LdapEventInterface* e = Events()) {
    // A null certificate is passed as "" with length 0, whatever length came in, so the handler is
    // not told of bytes that do not exist. With no interface, accept keeps the caller's value.
    e->FireSSLServerAuthentication(certificate != nullptr ? certificate : "", certificate != nullptr ? length : 0,
                                   OrEmpty(subject), OrEmpty(issuer), OrEmpty(status), accept);
  }
  return 0;
}

int LdapClientEngine::FireSSLStatus(const char* message) {
  if (LdapEventInterface* e = Events()) e->FireSSLStatus(OrEmpty(message));
  return 0;
}

int LdapClientEngine::FirePlatformRequest(int& request, int& count, void** values, int* lengths) {
  // Unlike the events above, the handler's own result goes back to the caller; 0 stands for no
  // interface.
  if (LdapEventInterface* e = Events()) return e->FirePlatformRequest(request, count, values, lengths);
  return 0;
}

int LdapClientEngine::HostWait(int64_t& millis) {
  // The host hooks use events_ directly, since they carry no text that would need the code page.
  return events_ != nullptr ? events_->HostWait(millis) : ProtocolClient::HostWait(millis);
}

int LdapClientEngine::HostWatchSocket(int socket, uint64_t mask, void*& handle) {
  return events_ != nullptr ? events_->HostWatchSocket(socket, mask, handle)
                            : ProtocolClient::HostWatchSocket(socket, mask, handle);
}

int LdapClientEngine::HostUnwatchSocket(void* handle) {
  // The handle must go back to the side that issued it in HostWatchSocket, so the interface has to
  // stay the same while a socket is watched.
  return events_ != nullptr ? events_->HostUnwatchSocket(handle) : ProtocolClient::HostUnwatchSocket(handle);
}

}  // namespace velquor
