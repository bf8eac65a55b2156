// What the KDC sends back: the AS-REP and TGS-REP (ticket, session key and
// its type, after the reply part is decrypted and found to answer the
// request), the KRB-ERROR (a pre-authentication demand schedules a new
// AS-REQ, any other code ends the exchange), and the pre-authentication
// data that names the encryption type, salt and string-to-key parameters.
// Every field is read through DerBuffer's bounded readers.
#include <cstring>
#include <new>

#include "kerberos/kerberos_client.h"
#include "kerberos/messages/kerberos_der.h"

namespace velquor {

namespace {

constexpr uint8_t kTagKrbError = 0x7E;
constexpr uint8_t kTagAsRep = 0x6B;
constexpr uint8_t kTagTgsRep = 0x6D;
constexpr int kUsageAsRep = 3;
constexpr int kUsageTgsRep = 8;
constexpr int kPreauthRequired = 25;
// kdc-options bit 15, canonicalize (RFC 6806), as KdcOptions holds it.
constexpr uint32_t kKdcOptionCanonicalize = 0x00010000;
constexpr const char* kErrorResponseText = "Error response";
// The most iterations a KDC may ask of string-to-key (MIT's limit too): a
// count from a reply would otherwise hold the client for hours.
constexpr uint32_t kMaxKdcIterations = 1u << 24;

using namespace kerberos_der;

// The SEQUENCE inside the application element a message is. 0, 200, 446, 447.
int ApplicationSequence(const ByteString& bytes, DerBuffer& sequence) {
  DerBuffer message, application;
  uint8_t tag = 0;
  int rc = message.CopyFrom(bytes);
  if (rc == kOk) rc = message.GetElement(0, application);
  if (rc == kOk) rc = application.GetElement(0, sequence, &tag);
  if (rc == kOk && tag != kTagSequence) rc = kDerMalformed;
  return rc;
}

// pvno and msg-type, the first two fields: read, not compared. 0, 446, 447.
int ReadVersionAndType(const DerBuffer& sequence) {
  DerBuffer field;
  int64_t value = 0;
  int rc = kOk;
  for (int i = 0; rc == kOk && i < 2; ++i) {
    rc = sequence.GetElement(i, field);
    if (rc == kOk) rc = field.GetInteger(0, value);
  }
  return rc;
}

// The INTEGER inside a context-tagged field's content.
int TaggedInteger(const DerBuffer& field, int64_t& value) { return field.GetInteger(0, value); }

// The content of the single element inside a context-tagged field's content.
int TaggedContent(const DerBuffer& field, ByteString& out) { return field.GetElement(0, out); }

// The index-th top-level element of der, header included. 0, 200 or 447.
int WholeElement(const DerBuffer& der, int index, ByteString& out) {
  int32_t offset = 0;
  for (int i = 0; i < index; ++i) {
    if (der.SkipElementAt(offset) != 0) return kDerElementMissing;
  }
  const int32_t start = offset;
  if (der.SkipElementAt(offset) != 0) return kDerElementMissing;
  return out.Assign(der.Data() + start, offset - start);
}

// The element inside a context-tagged field's content, header included.
int TaggedContentWithHeader(const DerBuffer& field, ByteString& out) { return WholeElement(field, 0, out); }

// The upper-case name of an encryption type.
void UpperName(int etype, ByteString& out) {
  out.Assign(KerberosClient::EncryptionTypeName(etype));
  out.ToUpperAscii();
}

// The name components of a principal text, split as EncodePrincipalName does.
void SplitPrincipal(const ByteString& text, ByteString& first, ByteString& second, bool& hasSecond) {
  const char* t = text.CStr();
  const char* separator = std::strchr(t, '/');
  if (separator == nullptr) separator = std::strchr(t, '@');
  hasSecond = separator != nullptr;
  first.Assign(t, hasSecond ? static_cast<int>(separator - t) : text.Length());
  second.Clear();
  if (hasSecond) second.Assign(separator + 1);
}

// True when the PrincipalName content names exactly the components of text.
bool SamePrincipal(const DerBuffer& principal, const ByteString& text) {
  ByteString expected[2];
  bool hasSecond = false;
  SplitPrincipal(text, expected[0], expected[1], hasSecond);
  DerBuffer names, list;
  uint8_t tag = 0;
  if (KerberosClient::GetDerField(principal, names, 1, &tag) != kOk || tag != ContextTag(1)) return false;
  if (names.GetElement(0, list) != kOk) return false;
  const int count = hasSecond ? 2 : 1;
  for (int i = 0; i < count; ++i) {
    ByteString component;
    if (list.GetElement(i, component) != kOk || !component.Equals(expected[i])) return false;
  }
  ByteString extra;
  return list.GetElement(count, extra) == kDerElementMissing;
}

}  // namespace

// s2kparams named by the KDC: empty, or an iteration count of 1 to 2^24. 0 or 202.
static int CheckKdcParams(KerberosClient& client, const ByteString& s2kparams) {
  if (s2kparams.IsEmpty()) return kOk;
  const uint32_t count = KerberosClient::IterationCountFromParams(s2kparams);
  if (count >= 1 && count <= kMaxKdcIterations) return kOk;
  return client.SetError(kerberos_codes::kInvalid, "Invalid string-to-key parameters");
}

// The reply's crealm and cname (the fields at position and after it) must
// be the client's that asked (RFC 4120 section 3.1.5): a relay could
// otherwise pass off another principal's ticket. A client that lets the KDC
// canonicalize the name (RFC 6806) takes the name the KDC gives, in the
// AS-REP and in the TGS-REPs whose ticket-granting ticket carries it. 0,
// 446, 447 or 953.
static int CheckReplyClient(KerberosClient& client, const DerBuffer& sequence, int position) {
  DerBuffer field, name;
  ByteString realm;
  int rc = KerberosClient::GetDerField(sequence, field, position, nullptr);
  if (rc == kOk) rc = TaggedContent(field, realm);
  if (rc == kOk) rc = KerberosClient::GetDerField(sequence, field, position + 1, nullptr);
  if (rc == kOk) rc = TaggedContent(field, name);
  if (rc != kOk) return rc;
  if ((client.KdcOptions & kKdcOptionCanonicalize) != 0) return kOk;
  if (realm.Equals(client.Realm) && SamePrincipal(name, client.User)) return kOk;
  return client.SetError(kerberos_codes::kIntegrityError, "The KDC reply is for another client than the one requested.");
}

int KerberosClient::GetDerField(const DerBuffer& source, ByteString& target, int index, uint8_t* tagOut) {
  return source.GetElement(index, target, tagOut);
}

int KerberosClient::SelectEncryptionType(int etype) {
  CurrentEncryptionType = etype;
  if (Keytab.Path.IsEmpty() || Keytab.FoundRealm.IsEmpty()) return kOk;
  return Realm.CopyFrom(Keytab.FoundRealm);
}

int KerberosClient::ProcessKdcReply(const ByteString& reply) {
  const int first = reply.IsEmpty() ? -1 : reply.Bytes()[0];
  const bool fits = first == kTagKrbError || (first == kTagAsRep && ExchangeState == kExchangeAsSent) ||
                    (first == kTagTgsRep && ExchangeState == kExchangeTgsSent);
  if (!fits) {
    TracePacket(1, kErrorResponseText, reply);
    return SetError(kerberos_codes::kErrorResponse, kErrorResponseText);
  }
  if (first == kTagKrbError) {
    const int rc = TracePacket(1, "KRB_ERROR", reply);
    return rc != kOk ? rc : ProcessKrbError(reply);
  }
  const bool asReply = first == kTagAsRep;
  int rc = TracePacket(1, asReply ? "KRB_AS_REP" : "KRB_TGS_REP", reply);
  if (rc != kOk) return rc;
  DerBuffer sequence, field;
  uint8_t tag = 0;
  if ((rc = ApplicationSequence(reply, sequence)) != kOk || (rc = ReadVersionAndType(sequence)) != kOk) {
    return SetOutOfMemoryText(rc);
  }
  if ((rc = GetDerField(sequence, field, 2, &tag)) != kOk) return rc;
  // crealm and cname follow the padata, when there is one; the ticket
  // follows them. They are judged before anything of the reply is taken.
  const int position = tag == ContextTag(2) ? 3 : 2;
  if ((rc = CheckReplyClient(*this, sequence, position)) != kOk) return rc;
  if (position == 3 && (rc = ProcessPaData(field, S2kParams, true)) != kOk) return rc;
  if ((rc = GetDerField(sequence, field, position + 2, nullptr)) != kOk) return rc;
  if ((rc = TaggedContentWithHeader(field, Ticket)) != kOk) return rc;
  if (LogLine.Format("Decrypting %s", asReply ? "Encrypted AS Reply Part" : "Encrypted TGS Reply Part") == kOk) {
    Log(1, LogLine.CStr(), "Info");
  }
  if ((rc = GetDerField(sequence, field, position + 3, nullptr)) != kOk) return rc;
  DerBuffer encrypted;
  if ((rc = TaggedContentWithHeader(field, encrypted)) != kOk) return rc;
  if (asReply && CurrentEncryptionType <= 0) {
    // The KDC answered without asking for pre-authentication and named no
    // type in its padata: the reply part's own type is the one to use.
    KerberosEncryptedData record;
    if ((rc = ReadEncryptedData(encrypted, record)) != kOk) return rc;
    if (!Keytab.Path.IsEmpty()) Keytab.FindKey(record.etype, Realm.CStr(), record.kvno < 0 ? 0 : record.kvno);
    if ((rc = SelectEncryptionType(record.etype)) != kOk) return SetOutOfMemoryText(rc);
  }
  WipingStringBuffer plain;
  rc = ReadEncryptedData(encrypted, Salt, S2kParams, asReply ? kUsageAsRep : kUsageTgsRep, plain);
  if (rc != kOk) return rc;
  if (LogLine.Format("Parsing %s", asReply ? "Decrypted AS Reply Part" : "Decrypted TGS Reply Part") == kOk) {
    Log(1, LogLine.CStr(), "Info");
  }
  return ParseEncKdcRepPart(plain, asReply ? kMsgAsReq : kMsgTgsReq);
}

int KerberosClient::ParseEncryptionKey(const ByteString& element, KerberosKeyValue& keyOut) {
  DerBuffer key, content, field;
  uint8_t tag = 0;
  int rc = key.CopyFrom(element);
  if (rc != kOk) return SetOutOfMemoryText(rc);
  if ((rc = GetDerField(key, content, 0, &tag)) != kOk) return rc;
  int count = 0;
  while ((rc = GetDerField(content, field, count, nullptr)) == kOk) ++count;
  if (rc == kOutOfMemory) return SetOutOfMemoryText(rc);
  if (tag != kTagSequence || count != 2) return SetError(kerberos_codes::kInvalid, "Invalid EncryptionData");
  int64_t keyType = 0;
  if ((rc = GetDerField(content, field, 0, nullptr)) != kOk || (rc = TaggedInteger(field, keyType)) != kOk) return rc;
  if ((rc = GetDerField(content, field, 1, nullptr)) != kOk || (rc = TaggedContent(field, keyOut.key)) != kOk) return rc;
  keyOut.keytype = static_cast<int32_t>(keyType);
  return kOk;
}

int KerberosClient::ParseSessionKey(const ByteString& sequence, KerberosKeyValue& keyOut) {
  DerBuffer fields, field, key;
  uint8_t tag = 0;
  int rc = fields.CopyFrom(sequence);
  if (rc != kOk) return SetOutOfMemoryText(rc);
  if ((rc = GetDerField(fields, field, 0, &tag)) != kOk) return rc;
  if (tag != ContextTag(0)) return kDerMalformed;
  if ((rc = TaggedContentWithHeader(field, key)) != kOk) return rc;
  return ParseEncryptionKey(key, keyOut);
}

int KerberosClient::ParseEncKdcRepPart(const ByteString& plain, int msgType) {
  DerBuffer sequence, field;
  uint8_t tag = 0;
  int rc = ApplicationSequence(plain, sequence);
  if (rc != kOk) return SetOutOfMemoryText(rc);
  KerberosKeyValue key;
  if ((rc = ParseSessionKey(sequence, key)) != kOk) return rc;
  // The reply must answer this request: its nonce, and for a service
  // ticket the service and realm that were asked for.
  bool nonceSeen = false, realmSeen = false, serviceSeen = false;
  for (int i = 1; (rc = GetDerField(sequence, field, i, &tag)) == kOk; ++i) {
    if (tag == ContextTag(2)) {
      int64_t nonce = 0;
      nonceSeen = TaggedInteger(field, nonce) == kOk && static_cast<uint64_t>(nonce) == RequestNonce;
    } else if (tag == ContextTag(9)) {
      ByteString realm;
      realmSeen = TaggedContent(field, realm) == kOk && realm.Equals(Realm);
    } else if (tag == ContextTag(10)) {
      DerBuffer name;
      serviceSeen = TaggedContent(field, name) == kOk && SamePrincipal(name, Spn);
    }
  }
  if (rc == kOutOfMemory) return SetOutOfMemoryText(rc);
  if (!nonceSeen) return SetError(kerberos_codes::kIntegrityError, "The KDC reply does not answer the request (nonce).");
  if (msgType == kMsgTgsReq && (!realmSeen || !serviceSeen)) {
    return SetError(kerberos_codes::kIntegrityError, "The KDC reply is for another service than the one requested.");
  }
  if ((rc = SelectEncryptionType(key.keytype)) != kOk || (rc = SessionKey.CopyFrom(key.key)) != kOk) {
    return SetOutOfMemoryText(rc);
  }
  ByteString name;
  UpperName(key.keytype, name);
  if (LogLine.Format("Encryption type: %s (%d)", name.CStr(), key.keytype) == kOk) Log(2, LogLine.CStr(), "Verbose");
  return kOk;
}

int KerberosClient::ProcessKrbError(const ByteString& reply) {
  DerBuffer sequence, field;
  uint8_t tag = 0;
  int rc = ApplicationSequence(reply, sequence);
  if (rc == kOk) rc = ReadVersionAndType(sequence);
  if (rc != kOk) return SetOutOfMemoryText(rc);
  // ctime and cusec may be missing; stime and susec come before the code.
  int position = 2;
  for (int n = 2; n <= 3; ++n) {
    if (GetDerField(sequence, field, position, &tag) == kOk && tag == ContextTag(n)) ++position;
  }
  position += 2;
  int64_t code = 0;
  if ((rc = GetDerField(sequence, field, position, nullptr)) != kOk || (rc = TaggedInteger(field, code)) != kOk) {
    return rc;
  }
  const int errorCode = static_cast<int>(code);
  if (LogLine.Format("Error: %s : %s", KrbErrorName(errorCode), KrbErrorText(errorCode)) == kOk) {
    Log(1, LogLine.CStr(), "Info");
  }
  // A second demand after a pre-authenticated request would repeat the
  // exchange until the deadline: it ends it like any other code.
  if (errorCode == kPreauthRequired && !SentPreauth) {
    // What the e-data says is used as far as it can be read; running out
    // of memory is a failure all the same.
    for (int i = position + 1; (rc = GetDerField(sequence, field, i, &tag)) == kOk; ++i) {
      if (tag != ContextTag(12)) continue;
      DerBuffer methods, list, entry, whole;
      if ((rc = TaggedContent(field, methods)) == kOk) rc = GetDerField(methods, list, 0, nullptr);
      for (int k = 0; rc == kOk && (rc = WholeElement(list, k, whole)) == kOk; ++k) {
        rc = ProcessPaData(whole, S2kParams, false);
        if (rc != kOutOfMemory) rc = kOk;
      }
      break;
    }
    if (rc == kOutOfMemory) return SetOutOfMemoryText(rc);
    ClearLastError();
    if (CurrentEncryptionType == -1 && (rc = SelectEncryptionType(kEtypeRc4Hmac)) != kOk) return SetOutOfMemoryText(rc);
    ExchangeState = kExchangeAsResend;
    return kOk;
  }
  ByteString text;
  text.Format("Received KRB-ERROR response. Error Code: 0x%x (%s). %s.", static_cast<unsigned>(errorCode),
              KrbErrorName(errorCode), KrbErrorText(errorCode));
  return SetError(kerberos_codes::kKrbError, text.CStr());
}

int KerberosClient::ProcessPaData(const ByteString& padata, ByteString& s2kparamsOut, bool unwrap) {
  DerBuffer in, list, entry, field;
  int rc = in.CopyFrom(padata);
  if (rc != kOk) return SetOutOfMemoryText(rc);
  if (unwrap) {
    if ((rc = GetDerField(in, list, 0, nullptr)) != kOk || (rc = GetDerField(list, entry, 0, nullptr)) != kOk) return rc;
  } else if ((rc = GetDerField(in, entry, 0, nullptr)) != kOk) {
    return rc;
  }
  int64_t type = 0;
  DerBuffer value;
  if ((rc = GetDerField(entry, field, 0, nullptr)) != kOk || (rc = TaggedInteger(field, type)) != kOk) return rc;
  if ((rc = GetDerField(entry, field, 1, nullptr)) != kOk || (rc = TaggedContent(field, value)) != kOk) return rc;
  ByteString name;
  if (type == kPaPwSalt) return SetOutOfMemoryText(Salt.CopyFrom(value));
  if (type == kPaEncTimestamp || type == kPaEtypeInfo || type == 12) {
    if (value.IsEmpty()) return kOk;
    DerBuffer entries, info;
    uint8_t tag = 0;
    if ((rc = GetDerField(value, entries, 0, nullptr)) != kOk || (rc = GetDerField(entries, info, 0, nullptr)) != kOk) {
      return rc;
    }
    int64_t etype = 0;
    if ((rc = GetDerField(info, field, 0, nullptr)) != kOk || (rc = TaggedInteger(field, etype)) != kOk) return rc;
    if (GetDerField(info, field, 1, &tag) == kOk) {
      if (tag == ContextTag(2)) {
        rc = TaggedContent(field, s2kparamsOut);
        if (rc == kOk) rc = CheckKdcParams(*this, s2kparamsOut);
      } else if (tag == ContextTag(1)) {
        rc = TaggedContent(field, Salt);
      }
      if (rc != kOk) return rc;
    }
    if (etype != 0 && Keytab.FindKey(static_cast<int>(etype), Realm.CStr(), 0) == 1) {
      return SetOutOfMemoryText(SelectEncryptionType(static_cast<int>(etype)));
    }
    return kOk;
  }
  if (type != kPaEtypeInfo2) return kOk;
  LazyPointerArray<KerberosListRecord> records;
  DerBuffer entries, info;
  if ((rc = GetDerField(value, entries, 0, nullptr)) != kOk) return rc;
  for (int i = 0; (rc = GetDerField(entries, info, i, nullptr)) == kOk; ++i) {
    KerberosListRecord* record = records.AppendNew();
    if (record == nullptr) return SetOutOfMemoryText(kOutOfMemory);
    uint8_t tag = 0;
    for (int k = 0; (rc = GetDerField(info, field, k, &tag)) == kOk; ++k) {
      int64_t etype = 0;
      if (tag == ContextTag(0)) {
        rc = TaggedInteger(field, etype);
        record->etype = static_cast<int32_t>(etype);
      } else if (tag == ContextTag(1)) {
        rc = TaggedContent(field, record->salt);
      } else if (tag == ContextTag(2)) {
        rc = TaggedContent(field, record->s2kparams);
      }
      if (rc != kOk) return rc;
    }
    if (rc == kOutOfMemory) return SetOutOfMemoryText(rc);
  }
  if (rc == kOutOfMemory) return SetOutOfMemoryText(rc);
  const KerberosListRecord* chosen = nullptr;
  if (Keytab.Path.IsEmpty()) {
    if (records.Count() == 0) return kOk;
    chosen = records.At(0);
    UpperName(chosen->etype, name);
    if ((rc = SelectEncryptionType(chosen->etype)) != kOk) return SetOutOfMemoryText(rc);
    if (LogLine.Format("Current encryption type is %s (%d).", name.CStr(), chosen->etype) == kOk) {
      Log(2, LogLine.CStr(), "Verbose");
    }
  } else {
    for (int i = 0; i < records.Count() && chosen == nullptr; ++i) {
      if (Keytab.FindKey(records.At(i)->etype, Realm.CStr(), 0) == 1) chosen = records.At(i);
    }
    if (chosen == nullptr) {
      if (CurrentEncryptionType != -1) return kOk;
      Log(1, "Encryption type could not be matched", "Info");
      return SetError(kerberos_codes::kIntegrityError, "Cannot find encryption type match with server.");
    }
    UpperName(chosen->etype, name);
    if ((rc = SelectEncryptionType(chosen->etype)) != kOk) return SetOutOfMemoryText(rc);
    if (LogLine.Format("Encryption type match. Current encryption type is %s (%d).", name.CStr(), chosen->etype) ==
        kOk) {
      Log(2, LogLine.CStr(), "Verbose");
    }
  }
  // The KDC's string-to-key parameters go with its salt: a non-default
  // iteration count gives another key.
  if ((rc = CheckKdcParams(*this, chosen->s2kparams)) != kOk) return rc;
  if ((rc = s2kparamsOut.CopyFrom(chosen->s2kparams)) != kOk) return SetOutOfMemoryText(rc);
  if (!chosen->salt.IsEmpty()) {
    if ((rc = Salt.CopyFrom(chosen->salt)) != kOk) return SetOutOfMemoryText(rc);
    if (LogLine.Format("Current salt is \"%s\".", Salt.CStr()) == kOk) Log(2, LogLine.CStr(), "Verbose");
  }
  return kOk;
}

KerberosListRecord* KerberosListRecord::Clone() const {
  KerberosListRecord* copy = new (std::nothrow) KerberosListRecord();
  if (copy == nullptr) return nullptr;
  copy->etype = etype;
  if (copy->salt.CopyFrom(salt) != kOk || copy->s2kparams.CopyFrom(s2kparams) != kOk) {
    delete copy;
    return nullptr;
  }
  return copy;
}

}  // namespace velquor
