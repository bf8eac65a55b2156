// LDAP requests: one LDAPMessage per request code, its trail summary, the
// send.
#include "directory/ldap/ldap_client_engine.h"
#include "directory/ldap/ldap_filter.h"
#include "foundation/core/result_codes.h"

namespace velquor {
namespace {

constexpr const char* kPasswordMask = "******";

struct RequestKind {
  uint8_t tag;
  const char* label;
};

// Indexed by request code (0 unused).
constexpr RequestKind kRequests[] = {
    {0, ""},
    {0x60, "bindRequest"},
    {0x42, "unbindRequest"},
    {0x63, "searchRequest"},
    {0x66, "modifyRequest"},
    {0x6C, "modifyRDNRequest"},
    {0x68, "addRequest"},
    {0x4A, "delRequest"},
    {0x6E, "compareDNRequest"},
    {0x50, "abandonRequest"},
    {0x77, "extendedReq"},
    {0x77, ""},  // StartTLS: the same request, no label
};

int AppendBoolean(DerBuffer& out, bool value) {
  const uint8_t byte = value ? 0xFF : 0x00;
  return out.AppendElement(&byte, 1, 0x01);
}

int AppendBuffer(DerBuffer& out, const DerBuffer& part) { return out.AppendBytes(part.Data(), part.Length()); }

int AppendString(DerBuffer& out, const ByteString& text, uint8_t tag = 0x04) {
  return out.AppendElement(text.Data(), text.Length(), tag);
}

// One request control: SEQUENCE { oid, FALSE, value when not empty }.
int AppendControl(DerBuffer& out, const char* oid, int oidLength, const char* value, int valueLength) {
  DerBuffer control;
  int rc = control.AppendElement(oid, oidLength, 0x04);
  if (rc == kOk) rc = AppendBoolean(control, false);
  if (rc == kOk && valueLength > 0) rc = control.AppendElement(value, valueLength, 0x04);
  if (rc == kOk) rc = control.WrapContentsAnyLength(0x30);
  return rc == kOk ? AppendBuffer(out, control) : rc;
}

}  // namespace

int LdapClientEngine::EncodeAttributeList(DerBuffer& out, bool withOperations) {
  // Each element opens in out and gets its length when it closes: a value
  // is copied once, however large.
  int rc = out.BeginIndefinite(0x30);
  bool open = false;
  // The value set, the attribute and, in a changes list, the change.
  auto close = [&]() -> int {
    int r = out.EndConstructed(0);
    if (r == kOk) r = out.EndConstructed(0);
    if (r == kOk && withOperations) r = out.EndConstructed(0);
    return r;
  };
  for (int i = 0; rc == kOk && i < AttrCount(); ++i) {
    const int rowOp = GetAttrModOp(i);
    if (AttrType.GetItemLength(i) > 0 || !open) {
      if (open) rc = close();
      if (rc == kOk && withOperations) {
        rc = out.BeginIndefinite(0x30);
        if (rc == kOk) rc = out.AppendInteger(rowOp, 0x0A);
      }
      if (rc == kOk) rc = out.BeginIndefinite(0x30);
      if (rc == kOk) rc = out.AppendElement(AttrType.GetItem(i), AttrType.GetItemLength(i), 0x04);
      if (rc == kOk) rc = out.BeginIndefinite(0x31);
      open = true;
    }
    // Deleting a whole attribute sends an empty value set.
    const bool wholeDelete = withOperations && rowOp == 1 && AttrValue.GetItemLength(i) == 0;
    if (rc == kOk && !wholeDelete) rc = out.AppendElement(AttrValue.GetItem(i), AttrValue.GetItemLength(i), 0x04);
  }
  if (rc == kOk && open) rc = close();
  return rc == kOk ? out.EndConstructed(0) : rc;
}

int LdapClientEngine::EncodeRequest(int code, int32_t messageId, const ByteString& password, DerBuffer& message,
                                    ByteString& trail) {
  if (code < kLdapBind || code > kLdapStartTls) return SetError(kLdapInvalidAction, "Invalid Action code");
  const RequestKind& kind = kRequests[code];
  trail.Clear();
  // Emptied with the elements it may have left open.
  message = DerBuffer();
  ByteString hex;
  int rc = kind.label[0] != 0 ? AppendTrailName(kind.label, messageId, trail) : kOk;
  if (rc == kOk && code != kLdapAbandon && code != kLdapUnbind && code < kLdapExtended) {
    rc = AppendTrailAttribute("", DN.CStr(), trail, true);
  }

  // The message is written in place: SEQUENCE { messageID, protocolOp,
  // controls }, each constructed element getting its length as it closes.
  rc = message.BeginIndefinite(0x30);
  if (rc == kOk) rc = message.AppendInteger(messageId);
  const bool constructed = code != kLdapDelete && code != kLdapAbandon;
  if (rc == kOk && constructed) rc = message.BeginIndefinite(kind.tag);
  if (rc != kOk) return rc;
  switch (code) {
    case kLdapBind: {
      rc = message.AppendInteger(LDAPVersion & 0xFF);
      // A SASL bind names its user inside the mechanism's messages; the
      // name field stays empty, as servers that check its DN syntax expect.
      if (rc == kOk) rc = AppendString(message, AuthMechanism == 0 ? DN : ByteString());
      if (AuthMechanism == 0) {
        if (rc == kOk) rc = AppendString(message, password, 0x80);
        if (rc == kOk) rc = AppendTrailAttribute("simple", "", trail, false);
        break;
      }
      const char* mechanism = AuthMechanism == 1                 ? "DIGEST-MD5"
                              : AuthMechanism == 7               ? "EXTERNAL"
                              : AuthMechanism == kLdapAuthGssapi ? "GSSAPI"
                                                                 : "GSS-SPNEGO";
      if (AuthMechanism == 7) SaslCredentials.Clear();
      DerBuffer sasl;
      if (rc == kOk) rc = sasl.AppendElement(mechanism, -1, 0x04);
      if (rc == kOk && (AuthMechanism == 7 || !SaslCredentials.IsEmpty())) rc = AppendString(sasl, SaslCredentials);
      if (rc == kOk) rc = sasl.WrapContentsAnyLength(0xA3);
      if (rc == kOk) rc = AppendBuffer(message, sasl);
      ByteString label;
      if (rc == kOk) rc = label.Format("sasl %s", mechanism);
      if (rc == kOk) rc = AppendTrailAttribute(label.CStr(), "", trail, false);
      if (rc == kOk) rc = AppendHex(SaslCredentials.Data(), SaslCredentials.Length(), hex);
      if (rc == kOk) rc = AppendTrailAttribute("saslToken", hex.CStr(), trail, true);
      break;
    }
    case kLdapUnbind:
      break;
    case kLdapSearch: {
      rc = AppendString(message, DN);
      if (rc == kOk) rc = message.AppendInteger(SearchScope, 0x0A);
      if (rc == kOk) rc = message.AppendInteger(SearchDerefAliases, 0x0A);
      if (rc == kOk) rc = message.AppendInteger(SearchSizeLimit);
      if (rc == kOk) rc = message.AppendInteger(SearchTimeLimit);
      if (rc == kOk) rc = AppendBoolean(message, SearchReturnValues == 0);
      const int before = message.Length();
      if (rc == kOk) rc = EncodeLdapFilter(message, SearchFilter);
      // A filter text that yields no element (empty or blank) would make a
      // request that no server can read.
      if (rc == kOk && message.Length() == before) rc = kLdapFilterError;
      if (rc == kOk) rc = AppendTrailAttribute("filter", SearchFilter.CStr(), trail, true);
      DerBuffer attributes;
      if (PagingContinues == 0) {
        if (PageSize > 0) SavedAttributes.Clear();
        for (int i = 0; rc == kOk && i < AttrCount(); ++i) {
          rc = attributes.AppendElement(AttrType.GetItem(i), AttrType.GetItemLength(i), 0x04);
          if (rc == kOk && PageSize > 0) rc = SavedAttributes.AppendBytes(AttrType.GetItem(i), AttrType.GetItemLength(i));
        }
      } else {
        for (int i = 0; rc == kOk && i < SavedAttributes.Count(); ++i) {
          rc = attributes.AppendElement(SavedAttributes.GetItem(i), SavedAttributes.GetItemLength(i), 0x04);
        }
        ByteString size;
        if (rc == kOk) rc = size.AppendInt(PageSize);
        if (rc == kOk) rc = AppendTrailAttribute("size", size.CStr(), trail, true);
        if (rc == kOk) rc = AppendHex(PageCookie.Data(), PageCookie.Length(), hex);
        if (rc == kOk) rc = AppendTrailAttribute("pageCookie", hex.CStr(), trail, true);
      }
      if (rc == kOk) rc = attributes.WrapContentsAnyLength(0x30);
      if (rc == kOk) rc = AppendBuffer(message, attributes);
      break;
    }
    case kLdapModify:
    case kLdapAdd:
      rc = AppendString(message, DN);
      if (rc == kOk) rc = EncodeAttributeList(message, code == kLdapModify);
      break;
    case kLdapModifyDn:
      rc = AppendString(message, DN);
      if (rc == kOk) rc = AppendString(message, NewRDN);
      if (rc == kOk) rc = AppendBoolean(message, DeleteOldRDN != 0);
      if (rc == kOk && !NewSuperior.IsEmpty()) rc = AppendString(message, NewSuperior, 0x80);
      if (rc == kOk) rc = AppendTrailAttribute("newRDN", NewRDN.CStr(), trail, true);
      break;
    case kLdapDelete:
      break;  // the DN is the primitive element itself
    case kLdapCompare: {
      rc = AppendString(message, DN);
      DerBuffer ava;
      const bool rows = AttrCount() > 0;
      if (rc == kOk) rc = ava.AppendElement(rows ? AttrType.GetItem(0) : "", rows ? AttrType.GetItemLength(0) : 0, 0x04);
      if (rc == kOk) rc = ava.AppendElement(rows ? AttrValue.GetItem(0) : "", rows ? AttrValue.GetItemLength(0) : 0, 0x04);
      if (rc == kOk) rc = ava.WrapContentsAnyLength(0x30);
      if (rc == kOk) rc = AppendBuffer(message, ava);
      break;
    }
    case kLdapAbandon: {
      ByteString id;
      rc = id.AppendInt(AbandonMessageId);
      if (rc == kOk) rc = AppendTrailAttribute("abandonMessageId", id.CStr(), trail, true);
      break;
    }
    default:  // extended requests, StartTLS among them
      rc = AppendString(message, ExtendedRequestName, 0x80);
      if (rc == kOk && !ExtendedRequestValue.IsEmpty()) rc = AppendString(message, ExtendedRequestValue, 0x81);
      break;
  }
  if (rc != kOk) return rc;

  if (code == kLdapDelete) {
    rc = AppendString(message, DN, kind.tag);
  } else if (code == kLdapAbandon) {
    rc = message.AppendInteger(AbandonMessageId, kind.tag);
  } else {
    rc = message.EndConstructed(0);
  }

  DerBuffer controls;
  if (rc == kOk && code == kLdapSearch) {
    rc = AppendBuffer(controls, PagedResultsControl);
    if (rc == kOk) rc = AppendBuffer(controls, SortControl);
  }
  for (int i = 0; rc == kOk && i < RequestControlOids.Count(); ++i) {
    rc = AppendControl(controls, RequestControlOids.GetItem(i), RequestControlOids.GetItemLength(i),
                       RequestControlValues.GetItem(i), RequestControlValues.GetItemLength(i));
  }
  if (rc == kOk && controls.Length() > 0) {
    rc = controls.WrapContentsAnyLength(0xA0);
    if (rc == kOk) rc = AppendBuffer(message, controls);
  }
  return rc == kOk ? message.EndConstructed(0) : rc;
}

int LdapClientEngine::SendRequest(int code) {
  const int32_t id = MessageId++;
  DerBuffer message;
  ByteString trail;
  int rc = EncodeRequest(code, id, Password, message, trail);
  if (rc == kLdapFilterError) return SetError(rc, "Error in search filter.");
  if (rc != kOk) return rc;
  // The copy for the debug log and the trail carries a fixed mask in place
  // of a simple-bind password, so that it tells nothing of its length.
  const bool mask = code == kLdapBind && AuthMechanism == 0 && !Password.IsEmpty() && GetMaskSensitiveData();
  DerBuffer shown;
  if (mask) {
    ByteString trailCopy;
    rc = EncodeRequest(code, id, ByteString(kPasswordMask), shown, trailCopy);
    if (rc != kOk) return rc;
  }
  const DerBuffer& copy = mask ? shown : message;
  // Responses to anything sent before are dropped from now on.
  if (code == kLdapUnbind || (code == kLdapAbandon && AbandonMessageId == PendingMessageId)) {
    PendingMessageId = -1;
  } else if (code != kLdapAbandon) {
    PendingMessageId = id;
  }
  WriteDebugLogEntry("LDAP SEND", copy.Data(), copy.Length());
  const int sent = SecurityLayer != 0 ? SendProtected(message.Data(), message.Length())
                                      : Send(message.Data(), message.Length(), false, 0);
  if (events_ != nullptr && events_->WantsPITrail()) {
    ByteString dump;
    AppendHexDump(copy.Data(), copy.Length(), dump);
    FirePITrail(0, trail.CStr(), dump.CStr());
  }
  return sent;
}

}  // namespace velquor
