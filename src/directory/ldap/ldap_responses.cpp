// LDAP responses: messages cut from the receive buffer, their results,
// entries, references and extended results, and the steps they continue.
#include <cstring>
#include <utility>

#include "directory/ldap/ldap_client_engine.h"
#include "foundation/core/result_codes.h"

namespace velquor {
namespace {

constexpr const char* kDecodingError = "Error decoding incoming data.";

struct ResponseKind {
  uint8_t tag;
  const char* trail;
};
constexpr ResponseKind kResponses[] = {
    {0x61, "bindResponse"},    {0x64, "searchResEntry"},    {0x65, "searchResDone"}, {0x67, "modifyResponse"},
    {0x69, "addResponse"},     {0x6B, "delResponse"},       {0x6D, "modifyRDNResponse"},
    {0x6F, "compareDNResponse"}, {0x73, "searchResRef"},    {0x78, "extendedResp"},
};

// The names of RFC 4511's result codes, 0 to 80; null where it names none.
const char* const kResultNames[81] = {
    "success", "operationsError", "protocolError", "timeLimitExceeded", "sizeLimitExceeded", "compareFalse",
    "compareTrue", "authMethodNotSupported", "strongerAuthRequired", nullptr, "referral", "adminLimitExceeded",
    "unavailableCriticalExtension", "confidentialityRequired", "saslBindInProgress", nullptr, "noSuchAttribute",
    "undefinedAttributeType", "inappropriateMatching", "constraintViolation", "attributeOrValueExists",
    "invalidAttributeSyntax", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, "noSuchObject", "aliasProblem", "invalidDNSyntax", nullptr, "aliasDereferencingProblem", nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    "inappropriateAuthentication", "invalidCredentials", "insufficientAccessRights", "busy", "unavailable",
    "unwillingToPerform", "loopDetect", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, "namingViolation", "objectClassViolation", "notAllowedOnNonLeaf", "notAllowedOnRDN",
    "entryAlreadyExists", "objectClassModsProhibited", nullptr, "affectsMultipleDSAs", nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, "other",
};

struct ResultText {
  int code;
  const char* text;
};
constexpr ResultText kResultTexts[] = {
    {0, "[ok]"},
    {1, "[operations error]"},
    {2, "[protocol error]"},
    {3, "[time limit exceeded]"},
    {4, "[size limit exceeded]"},
    {5, "[FALSE]"},
    {6, "[TRUE]"},
    {7, "[auth method not supported]"},
    {8, "[strong auth required]"},
    {16, "[no such attribute]"},
    {17, "[undefined attribute type]"},
    {18, "[inappropriate matching]"},
    {19, "[constraint violation]"},
    {20, "[attribute or value exists]"},
    {21, "[invalid attribute syntax]"},
    {32, "[no such object]"},
    {33, "[alias problem]"},
    {34, "[invalid dn syntax]"},
    {35, "[is leaf]"},
    {36, "[alias dereferencing problem]"},
    {48, "[inappropriate authentication]"},
    {49, "[invalid credentials]"},
    {50, "[insufficient access rights]"},
    {51, "[busy]"},
    {52, "[unavailable]"},
    {53, "[unwilling to perform]"},
    {54, "[loop detect]"},
    {64, "[naming violation]"},
    {65, "[object class violation]"},
    {66, "[not allowed on non leaf]"},
    {67, "[not allowed on rdn]"},
    {68, "[entry already exists]"},
    {69, "[object class mods prohibited]"},
    {80, "[other]"},
};

enum class Frame { kComplete, kIncomplete, kMalformed };

// The size of the element at p: its header length and content length.
// A long-form length of 0 or more than 4 octets, or one past 2^31, can
// never complete and is malformed.
Frame FrameElement(const uint8_t* p, int32_t available, int32_t* total, int32_t* headerLength) {
  if (available < 2) return Frame::kIncomplete;
  const uint8_t first = p[1];
  int32_t header = 2;
  int64_t length = first;
  if (first >= 0x80) {
    const int octets = first & 0x7F;
    if (octets == 0 || octets > 4) return Frame::kMalformed;
    if (available < 2 + octets) return Frame::kIncomplete;
    length = 0;
    for (int i = 0; i < octets; ++i) length = length * 256 + p[2 + i];
    header += octets;
  }
  if (length > INT32_MAX - header) return Frame::kMalformed;
  *total = header + static_cast<int32_t>(length);
  *headerLength = header;
  return *total <= available ? Frame::kComplete : Frame::kIncomplete;
}

// From this size on a message takes the receive buffer over (see OnDataIn).
constexpr int32_t kTakeOverBytes = 64 * 1024;

const char* FindTrailName(uint8_t tag) {
  for (const auto& kind : kResponses) {
    if (kind.tag == tag) return kind.trail;
  }
  return nullptr;
}

}  // namespace

int LdapClientEngine::GetResultCodeName(int code, ByteString& out) {
  const char* name = code >= 0 && code <= 80 ? kResultNames[code] : nullptr;
  return out.AppendFormat("%s(%d)", name != nullptr ? name : "unknown", code);
}

int LdapClientEngine::FillResultDescription(int code, ByteString& description) {
  if (!description.IsEmpty()) return kOk;
  for (const auto& entry : kResultTexts) {
    if (entry.code == code) return description.Assign(entry.text);
  }
  return kOk;
}

int LdapClientEngine::SetAcceptData(bool on) {
  const int rc = ProtocolClient::SetAcceptData(on);
  if (on && rc == kOk) return OnDataIn("", 0);
  return rc;
}

int LdapClientEngine::FireDataIn(char* data, int length, bool) { return OnDataIn(data, length); }

int LdapClientEngine::OnDataIn(const char* data, int length) {
  if (Closing != 0) {
    WriteDebugLogEntry("LDAP DISCONNECTING (IGNORED DATA)", data, length);
    return kOk;
  }
  WriteDebugLogEntry("LDAP RECEIVE", data, length);
  if (SecurityLayer != 0 && length > 0) {
    const int unwrapped = UnwrapSaslFrames(Kerberos, layerInput_, data, length, receive_);
    if (unwrapped != kOk) return processing_ ? unwrapped : FailDecoding(unwrapped);
  } else if (data != nullptr && length > 0 && receive_.AppendBytes(data, length) != kOk) {
    FireError(kOutOfMemory, "Out of memory while receiving data.");
    return kOutOfMemory;
  }
  // An event handler that delivers buffered data again (processData) while
  // a message is being handled finds it here on return.
  if (processing_) return kOk;
  processing_ = true;
  int rc = kOk;
  DerBuffer message;
  while (GetAcceptData()) {
    const uint8_t* front = receive_.Bytes() + readOffset_;
    const int32_t available = receive_.Length() - readOffset_;
    int32_t total = 0, header = 0;
    const Frame frame = FrameElement(front, available, &total, &header);
    if (frame == Frame::kIncomplete) break;
    if (frame == Frame::kMalformed) {
      rc = FailDecoding(kDerMalformed);
      break;
    }
    // The LDAPMessage's content: message id, operation, controls. A large
    // message with little behind it takes the buffer over rather than a
    // copy of it, so that an entry of many megabytes is held once; what
    // follows it moves to a buffer of its own. (Handlers may receive more
    // while a message is handled: it must not lie in that buffer.)
    const int32_t rest = available - total;
    if (total >= kTakeOverBytes && rest < total) {
      static_cast<ByteString&>(message) = std::move(receive_);
      rc = receive_.Assign(message.Data() + readOffset_ + total, rest);
      message.DropFrontKeepCapacity(readOffset_ + header);
      message.Resize(total - header);
      readOffset_ = 0;
    } else {
      rc = message.Assign(front + header, total - header);
      readOffset_ += total;
    }
    if (rc == kOk) rc = HandleMessage(message);
    if (rc == kOk && layerStarting_) rc = StartSecurityLayer();
    if (rc != kOk) {
      rc = FailDecoding(rc);
      break;
    }
  }
  // Drop the consumed front without moving the rest on every message.
  if (readOffset_ >= receive_.Length()) {
    receive_.ClearKeepCapacity();
    readOffset_ = 0;
  } else if (readOffset_ > receive_.Length() / 2) {
    receive_.DropFront(readOffset_);
    readOffset_ = 0;
  }
  processing_ = false;
  return rc;
}

int LdapClientEngine::FailDecoding(int code) {
  FireError(code, kDecodingError);
  SetError(code, kDecodingError);
  lastErrorCode = code;
  // The stream has lost its message boundary: nothing after this point can
  // be read, so the waiting action ends and the connection closes.
  ActionError = code;
  CurrentAction = 0;
  receive_.ClearKeepCapacity();
  readOffset_ = 0;
  if (IsConnected()) {
    Closing = 1;
    SetConnected(false);
    Closing = 0;
  }
  return code;
}

int LdapClientEngine::HandleMessage(const DerBuffer& message) {
  int64_t id64 = 0;
  int rc = message.GetInteger(0, id64);
  const uint8_t* opBytes = nullptr;
  int32_t opLength = 0;
  uint8_t tag = 0;
  if (rc == kOk) rc = message.LocateContents(1, &opBytes, &opLength, &tag);
  // An entry, nearly all of its message, is read where it lies; the other
  // responses are small.
  DerBuffer op;
  if (rc == kOk && tag != 0x64) rc = op.Assign(opBytes, opLength);
  if (rc != kOk) return rc;
  const auto id = static_cast<int32_t>(id64);
  // Only the awaited request's responses are read (RFC 4511 section
  // 4.1.1.1), and the server's unsolicited notifications.
  const bool notice = id == 0 && tag == 0x78;
  if (id64 != PendingMessageId && !notice) {
    WriteDebugLogEntry("LDAP RESPONSE TO NO PENDING REQUEST (IGNORED)", message.Data(), message.Length());
    return kOk;
  }
  // A response of the awaited request is its progress.
  if (!notice && !AbsoluteTimeout && responseDeadline_ != 0) StartResponseDeadline();
  continuation_ = 0;
  // The trail's texts are made only for a host that listens to them.
  tracing_ = Events() != nullptr && events_->WantsPITrail();
  ByteString trail;
  const char* name = FindTrailName(tag);
  if (name != nullptr && tracing_) AppendTrailName(name, id, trail);
  // What the trail's dump shows: the message, or an entry's attribute list.
  const uint8_t* shown = message.Bytes();
  int32_t shownLength = message.Length();
  switch (tag) {
    case 0x64:
      rc = HandleEntry(id, opBytes, opLength, trail, shown, shownLength);
      break;
    case 0x73:
      rc = CollectReferrals(op, id, true);
      break;
    case 0x78: {
      rc = ReadResult(op, trail);
      if (rc != kOk) break;
      ResponseName.Clear();
      ResponseValue.Clear();
      // The optional name [10] and value [11] follow the result (and a
      // referral); each is optional on its own, so they go by their tags.
      ByteString field;
      uint8_t fieldTag = 0;
      for (int i = 3; op.GetElement(i, field, &fieldTag) == kOk; ++i) {
        if (fieldTag == 0x8A) ResponseName.CopyFrom(field);
        if (fieldTag == 0x8B) ResponseValue.CopyFrom(field);
      }
      if (events_ != nullptr) {
        events_->FireExtendedResponse(id, ResultDN.CStr(), ResultCode, ResultDescription.CStr(), ResponseName.CStr(),
                                      ResponseValue.CStr(), ResponseValue.Length());
      }
      if (!notice) CurrentAction = 0;  // a notification ends no request
      break;
    }
    case 0x61:
    case 0x65:
    case 0x67:
    case 0x69:
    case 0x6B:
    case 0x6D:
    case 0x6F:
      rc = HandleResult(id, tag, op, message, trail);
      break;
    default: {
      ResultCode = kLdapProtocolError;
      ResultDescription.Format("unknown response type: %d.", tag);
      trail.AppendChar(' ');
      trail.AppendString(ResultDescription);
      FireError(kLdapProtocolError, ResultDescription.CStr());
      SetError(kLdapProtocolError, ResultDescription.CStr());
      lastErrorCode = kLdapProtocolError;
      ActionError = kLdapProtocolError;
      CurrentAction = 0;
      break;
    }
  }
  if (rc != kOk) return rc;
  if (CurrentAction == 0 && !notice) PendingMessageId = -1;
  if (tracing_) {
    ByteString dump;
    AppendHexDump(shown, shownLength, dump);
    FirePITrail(1, trail.CStr(), dump.CStr());
  }
  // The request a response continues goes out after the response's trail.
  switch (continuation_) {
    case kLdapBind:
      rc = BuildBindCredentials();
      return rc == kOk ? SendRequest(kLdapBind) : rc;
    case kLdapSearch:
      rc = BuildPagedResultsControl();
      PagingContinues = 1;
      if (rc == kOk) rc = SendRequest(kLdapSearch);
      PagingContinues = 0;
      return rc;
    default:
      return kOk;
  }
}

int LdapClientEngine::ReadResult(const DerBuffer& op, ByteString& trail) {
  int64_t code = 0;
  int rc = op.GetInteger(0, code);
  if (rc == kOk) rc = op.GetElement(1, ResultDN);
  if (rc == kOk) rc = op.GetElement(2, ResultDescription);
  if (rc != kOk) return rc;
  ResultCode = static_cast<int32_t>(code);
  if (tracing_) {
    trail.AppendChar(' ');
    GetResultCodeName(ResultCode, trail);
    AppendTrailAttribute("", ResultDN.CStr(), trail, true);
    AppendTrailAttribute("desc", ResultDescription.CStr(), trail, true);
  }
  return FillResultDescription(ResultCode, ResultDescription);
}

int LdapClientEngine::HandleResult(int32_t id, uint8_t tag, const DerBuffer& op, const DerBuffer& message,
                                   ByteString& trail) {
  int rc = ReadResult(op, trail);
  if (rc != kOk) return rc;
  DerBuffer extra;
  uint8_t extraTag = 0;
  const bool hasExtra = op.GetElement(3, extra, &extraTag) == kOk;
  const bool kerberosBind = tag == 0x61 && (AuthMechanism == 3 || AuthMechanism == kLdapAuthGssapi);
  if (kerberosBind && ResultCode != 14) {
    const bool credentials = hasExtra && extraTag == 0x87;
    rc = FinishKerberosBind(ResultCode == 0, credentials ? extra.Data() : nullptr, credentials ? extra.Length() : 0);
    if (rc != kOk) {
      ActionError = rc;
      CurrentAction = 0;
      return rc;
    }
  }
  if (tag == 0x61 && ResultCode == 14) {
    // saslBindInProgress: the next leg of the bind, no Result yet.
    SaslCredentials.Clear();
    if (hasExtra) SaslCredentials.CopyFrom(extra);
    ByteString hex;
    AppendHex(SaslCredentials.Data(), SaslCredentials.Length(), hex);
    AppendTrailAttribute("saslToken", hex.CStr(), trail, true);
    continuation_ = kLdapBind;
    return kOk;
  }
  // Element 3 is a referral only when it is the [3] element: a bind
  // response carries its final server credentials there as [7].
  ReferenceURLs.Clear();
  if (hasExtra && extraTag == 0xA3) CollectReferrals(extra, id, false);
  if (tag == 0x65) return HandleSearchEnd(id, message, trail);
  DerBuffer controls;
  if (message.GetElement(2, controls) == kOk) ParseResponseControls(controls);
  if (events_ != nullptr) events_->FireResult(id, ResultDN.CStr(), ResultCode, ResultDescription.CStr());
  ReferenceURLs.Clear();
  ActionError = 0;
  CurrentAction = 0;
  return kOk;
}

int LdapClientEngine::HandleSearchEnd(int32_t id, const DerBuffer& message, ByteString& trail) {
  PageCookie.Clear();
  DerBuffer controls;
  if (message.GetElement(2, controls) == kOk) ParseResponseControls(controls);
  if (PageCookie.Length() > 0) {
    ByteString hex;
    AppendHex(PageCookie.Data(), PageCookie.Length(), hex);
    AppendTrailAttribute("pageCookie", hex.CStr(), trail, true);
    int cancel = 0;
    if (events_ != nullptr) {
      events_->FireSearchPage(id, ResultDN.CStr(), ResultCode, ResultDescription.CStr(), cancel);
    }
    if (cancel != 0) {
      CurrentAction = 0;
      return kOk;
    }
    continuation_ = kLdapSearch;
    return kOk;
  }
  if (events_ != nullptr) events_->FireSearchComplete(id, ResultDN.CStr(), ResultCode, ResultDescription.CStr());
  BuildPagedResultsControl();
  ReferenceURLs.Clear();
  ActionError = 0;
  CurrentAction = 0;
  return kOk;
}

int LdapClientEngine::HandleEntry(int32_t id, const uint8_t* op, int32_t opLength, ByteString& trail,
                                  const uint8_t*& list, int32_t& listLength) {
  // objectName, then the attribute list.
  int32_t dnLength = opLength;
  uint8_t tag = 0;
  const uint8_t* dn = DecodeDerHeader(op, &dnLength, &tag);
  if (dn == nullptr) return kDerElementMissing;
  int rc = ResultDN.Assign(dn, dnLength);
  if (rc != kOk) return rc;
  const int32_t offset = static_cast<int32_t>(dn + dnLength - op);
  if (offset >= opLength) return kDerElementMissing;
  int32_t length = opLength - offset;
  const uint8_t* attributes = DecodeDerHeader(op + offset, &length, &tag);
  if (attributes == nullptr) return kDerMalformed;
  rc = ParseEntryAttributes(attributes, length);
  if (rc != kOk) return rc;
  list = attributes;
  listLength = length;
  if (tracing_) AppendTrailAttribute("", ResultDN.CStr(), trail, true);
  if (events_ != nullptr) {
    switch (CurrentAction) {
      case 12:
        events_->FireGroupList(GetAttrValueByType("name"), GetAttrValueByType("description"),
                               GetAttrValueByType("distinguishedName"));
        break;
      case 13:
        events_->FireUserList(GetAttrValueByType("name"), GetAttrValueByType("description"),
                              GetAttrValueByType("lastLogon"), GetAttrValueByType("memberOf"),
                              GetAttrValueByType("distinguishedName"));
        break;
      case 14:
        events_->FireComputerList(GetAttrValueByType("name"), GetAttrValueByType("operatingSystem"),
                                  GetAttrValueByType("lastLogon"),
                                  static_cast<int>(std::strtol(GetAttrValueByType("logonCount"), nullptr, 10)),
                                  GetAttrValueByType("distinguishedName"));
        break;
      default:
        if (InternalSearch == 0) events_->FireSearchResult(id, ResultDN.CStr());
        break;
    }
  }
  if (SingleResultMode) ProtocolClient::SetAcceptData(false);
  return kOk;
}

int LdapClientEngine::CollectReferrals(const DerBuffer& uris, int32_t id, bool report) {
  ReferenceURLs.Clear();
  ByteString uri;
  for (int i = 0; uris.GetElement(i, uri) == kOk; ++i) {
    if (ReferenceURLs.AppendBytes(uri.Data(), uri.Length()) != kOk) return kOutOfMemory;
    if (report && events_ != nullptr) {
      events_->FireSearchResultReference(id, uri.CStr());
      if (IncludeSearchReferences) events_->FireSearchResult(id, uri.CStr());
    }
  }
  return kOk;
}

int LdapClientEngine::ParseEntryAttributes(const DerBuffer& attributes) {
  return ParseEntryAttributes(attributes.Bytes(), attributes.Length());
}

int LdapClientEngine::ParseEntryAttributes(const uint8_t* list, int32_t length) {
  AttrModOp.ClearKeepCapacity();
  AttrType.ClearKeepCapacity();
  AttrValue.ClearKeepCapacity();
  // One pass over the list with the DER primitives: each attribute is
  // SEQUENCE { type, SET OF value }.
  const uint8_t* p = list;
  int32_t left = length;
  while (left > 0) {
    int32_t room = left;
    uint8_t tag = 0;
    const uint8_t* attribute = DecodeDerHeader(p, &room, &tag);
    if (attribute == nullptr) return kDerMalformed;
    left -= static_cast<int32_t>(attribute - p) + room;
    p = attribute + room;
    int32_t typeLength = room;
    const uint8_t* type = DecodeDerHeader(attribute, &typeLength, &tag);
    if (type == nullptr) return kDerMalformed;
    const uint8_t* set = type + typeLength;
    int32_t setLength = room - static_cast<int32_t>(set - attribute);
    const uint8_t* value = setLength > 0 ? DecodeDerHeader(set, &setLength, &tag) : nullptr;
    if (value == nullptr) return kDerElementMissing;
    // A type without values (a search for types only) is one row with an
    // empty value.
    if (setLength == 0 && (AttrType.AppendBytes(type, typeLength) != kOk || AttrValue.AppendBytes(nullptr, 0) != kOk ||
                           AttrModOp.AppendBytes(nullptr, 0) != kOk)) {
      ClearAttributes();
      return kOutOfMemory;
    }
    for (bool first = true; setLength > 0; first = false) {
      int32_t valueLength = setLength;
      const uint8_t* content = DecodeDerHeader(value, &valueLength, &tag);
      if (content == nullptr) return kDerMalformed;
      setLength -= static_cast<int32_t>(content - value) + valueLength;
      if (AttrType.AppendBytes(first ? type : nullptr, first ? typeLength : 0) != kOk ||
          AttrValue.AppendBytes(content, valueLength) != kOk || AttrModOp.AppendBytes(nullptr, 0) != kOk) {
        ClearAttributes();
        return kOutOfMemory;
      }
      value = content + valueLength;
    }
  }
  return kOk;
}

const char* LdapClientEngine::GetAttrValueByType(const char* type) {
  const int row = AttrType.IndexOf(type, 0);
  return row >= 0 ? AttrValue.GetItem(row) : "";
}

}  // namespace velquor
