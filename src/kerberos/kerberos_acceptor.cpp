// The acceptor side of the Kerberos GSS-API mechanism, and the initiator's
// reading of the acceptor's reply. The acceptor decrypts the ticket with a
// keytab key of the ticket's own service principal, reads the
// authenticator, checks the clock, the ticket's validity, the client names,
// the GSS-API checksum and replays, and, when the client asked for mutual
// authentication, answers with an AP-REP carrying a fresh subkey (of the
// type the client's AD-ETYPE-NEGOTIATION prefers) and sequence number.
#include <cstring>
#include <ctime>

#include "crypto/provider/crypto_provider.h"
#include "foundation/text/date_time_format.h"
#include "kerberos/kerberos_client.h"
#include "kerberos/messages/kerberos_der.h"

namespace velquor {

namespace {

using namespace kerberos_der;

constexpr uint8_t kTagTicket = 0x61;        // [APPLICATION 1]
constexpr uint8_t kTagEncTicketPart = 0x63; // [APPLICATION 3]
constexpr uint8_t kTagApRep = 0x6F;         // [APPLICATION 15]
constexpr uint8_t kTagEncApRepPart = 0x7B;  // [APPLICATION 27]
constexpr uint8_t kTagOid = 0x06;
constexpr int kMsgApRep = 15;
constexpr int kUsageTicket = 2;
constexpr int kUsageAuthenticator = 11;
constexpr int kUsageApRepPart = 12;
constexpr uint8_t kOptionUseSessionKey = 0x40;
constexpr uint8_t kOptionMutualRequired = 0x20;
constexpr int kAdIfRelevant = 1;
constexpr int kAdEtypeNegotiation = 129;
constexpr int64_t kSkewMillis = 300000;

int Refuse(KerberosClient& c, const char* text, int code = kerberos_codes::kInvalid) {
  c.SetLastErrorText(text);
  return code;
}

bool IsAcceptableEtype(int64_t etype) {
  return etype == kEtypeDesCbcMd5 || etype == kEtypeRc4Hmac || (etype >= kEtypeAes128Sha1 && etype <= kEtypeAes256Sha384);
}

// Milliseconds since 1970 of a KerberosTime ("yyyyMMddHHmmssZ"); false when it is not one.
bool TimeToMillis(const ByteString& text, int64_t& millis) {
  int32_t y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
  if (text.Length() < 14 || DateTimeFormat::ParseCompactTimestamp(text.CStr(), &y, &mo, &d, &h, &mi, &s, &ms) != 1) {
    return false;
  }
  millis = DateTimeFormat::CivilToSeconds(y, mo, d, h, mi, s) * 1000;
  return true;
}

// An EncryptionKey SEQUENCE { [0] keytype, [1] keyvalue }.
int ReadEncryptionKey(const DerElement* tagged, int32_t& type, ByteString& key) {
  const DerElement* sequence = tagged != nullptr ? tagged->FirstChild() : nullptr;
  if (sequence == nullptr || sequence->Tag() != kTagSequence) return kDerMalformed;
  int64_t value = 0;
  int rc = ReadTaggedInteger(sequence->FirstChild(), value);
  if (rc == kOk) rc = ReadTaggedBytes(sequence->FirstChild()->NextSibling(), key);
  type = static_cast<int32_t>(value);
  return rc;
}

// The whole encoding of the element inside a context-tagged field.
int InnerEncoding(const DerElement* tagged, DerBuffer& out) {
  if (tagged == nullptr || tagged->FirstChild() == nullptr) return kDerElementMissing;
  return out.CopyFrom(*tagged->FirstChild());
}

// The whole encoding of the element inside a context-tagged field, as a ByteString.
int FieldEncoding(const DerElement* tagged, ByteString& out) {
  if (tagged == nullptr || tagged->FirstChild() == nullptr) return kDerElementMissing;
  return out.CopyFrom(*tagged->FirstChild());
}

// Parses bytes as one element whose tag must be `tag`. 0, a DER code, or 446.
int ParseOne(const char* bytes, int length, uint8_t tag, DerElement& element) {
  int rc = element.Assign(bytes, length);
  if (rc == kOk) rc = element.Parse(0);
  if (rc == kOk && element.Tag() != tag) rc = kDerMalformed;
  return rc;
}

// The GSS-API framing { OID, token id, inner } of an initial or reply token.
const DerElement* UnframeGssToken(const DerElement& token) {
  if (token.Tag() != kTagGssToken || token.ChildCount() != 3) return nullptr;
  const DerElement* oid = token.FirstChild();
  ByteString dotted;
  uint8_t tag = 0;
  if (oid->GetOid(0, dotted, &tag) != kOk || tag != kTagOid || strcmp(dotted.CStr(), kKerberosMechanism) != 0) {
    return nullptr;
  }
  return oid->NextSibling()->NextSibling();
}

}  // namespace

// ---- Records -------------------------------------------------------------------------

bool KerberosPrincipalName::SameAs(const KerberosPrincipalName& other) const {
  if (nameType != other.nameType || components.Count() != other.components.Count()) return false;
  for (int i = 0; i < components.Count(); ++i) {
    const int n = components.GetItemLength(i);
    if (n != other.components.GetItemLength(i) ||
        std::memcmp(components.GetItem(i), other.components.GetItem(i), static_cast<size_t>(n)) != 0) {
      return false;
    }
  }
  return true;
}

int KerberosPrincipalName::Joined(ByteString& out) const {
  out.Clear();
  for (int i = 0; i < components.Count(); ++i) {
    if (i > 0 && out.AppendChar('/') != kOk) return kOutOfMemory;
    if (out.AppendBytes(components.GetItem(i), components.GetItemLength(i)) != kOk) return kOutOfMemory;
  }
  return kOk;
}

int KerberosCodeNameTable::Lookup(int code, ByteString& out) const {
  out.Clear();
  for (int i = 0; i < codes.Count(); ++i) {
    if (codes.GetItemAsInt64(i) == code) return out.Assign(data.GetItem(i), data.GetItemLength(i));
  }
  return kOk;
}

int KerberosCodeNameTable::Clear() {
  codes.Clear();
  data.Clear();
  return kOk;
}

int KerberosCodeNameTable::Add(int64_t code, const ByteString& bytes) {
  int rc = codes.AppendInt64(code);
  if (rc == kOk) rc = data.AppendBytes(bytes.Data(), bytes.Length());
  return rc;
}

// ---- Parsing ---------------------------------------------------------------------------

int KerberosClient::ParsePrincipalName(const DerBuffer& der, KerberosPrincipalName& out, ByteString* errorText) {
  out.nameType = 0;
  out.components.Clear();
  DerElement element;
  int rc = element.CopyFrom(der);
  if (rc == kOk) rc = element.Parse(0);
  int64_t type = 0;
  if (rc == kOk && (element.Tag() != kTagSequence || element.ChildCount() != 2)) rc = kerberos_codes::kInvalid;
  if (rc == kOk) rc = ReadTaggedInteger(element.FirstChild(), type);
  const DerElement* names = rc == kOk ? element.FirstChild()->NextSibling()->FirstChild() : nullptr;
  if (rc == kOk && (names == nullptr || names->Tag() != kTagSequence)) rc = kerberos_codes::kInvalid;
  for (const DerElement* n = rc == kOk ? names->FirstChild() : nullptr; n != nullptr && rc == kOk; n = n->NextSibling()) {
    ByteString component;
    rc = n->GetElement(0, component);
    if (rc == kOk) rc = out.components.AppendBytes(component.Data(), component.Length());
  }
  if (rc != kOk) {
    if (errorText != nullptr) errorText->Assign("Invalid PrincipalName");
    return rc == kOutOfMemory ? rc : kerberos_codes::kInvalid;
  }
  out.nameType = static_cast<int32_t>(type);
  return kOk;
}

int KerberosClient::ParseAuthorizationData(const DerBuffer& der, KerberosCodeNameTable& table) {
  DerElement element;
  int rc = element.CopyFrom(der);
  if (rc == kOk) rc = element.Parse(0);
  if (rc == kOk && element.Tag() != kTagSequence) rc = kDerMalformed;
  for (const DerElement* entry = rc == kOk ? element.FirstChild() : nullptr; entry != nullptr && rc == kOk;
       entry = entry->NextSibling()) {
    int64_t type = 0;
    ByteString data;
    if (entry->Tag() != kTagSequence || entry->FirstChild() == nullptr) return kDerMalformed;
    rc = ReadTaggedInteger(entry->FirstChild(), type);
    if (rc == kOk) rc = ReadTaggedBytes(entry->FirstChild()->NextSibling(), data);
    if (rc == kOk) rc = table.Add(type, data);
  }
  return rc;
}

int KerberosClient::DecryptTicket(const DerBuffer& ticketDer, KerberosSessionRecord& ticket) {
  DerElement element;
  int rc = element.CopyFrom(ticketDer);
  if (rc == kOk) rc = element.Parse(0);
  if (rc != kOk) return rc;
  const DerElement* sequence = element.Tag() == kTagTicket ? SequenceOf(element) : nullptr;
  if (sequence == nullptr || sequence->ChildCount() != 4) return Refuse(*this, "Invalid Ticket");
  const DerElement* field = sequence->FirstChild();
  int64_t vno = 0;
  if (ReadTaggedInteger(field, vno) != kOk || vno != kProtocolVersion) return Refuse(*this, "Invalid Ticket: tkt-vno");
  field = field->NextSibling();
  if ((rc = ReadTaggedBytes(field, ticket.realm)) != kOk) return rc;
  field = field->NextSibling();
  DerBuffer inner;
  if ((rc = InnerEncoding(field, inner)) != kOk || (rc = ParsePrincipalName(inner, ticket.sname, nullptr)) != kOk) {
    return rc;
  }
  field = field->NextSibling();
  KerberosEncryptedData encrypted;
  if ((rc = InnerEncoding(field, inner)) != kOk || (rc = ReadEncryptedData(inner, encrypted)) != kOk) return rc;
  ticket.kvno = encrypted.kvno;
  if (Keytab.Path.IsEmpty()) {
    return Refuse(*this, "No keytab file is set: the acceptor needs the service's keys");
  }
  // Only a key of the principal the ticket names can open it.
  ByteString service;
  if ((rc = ticket.sname.Joined(service)) != kOk) return rc;
  if (Keytab.FindKey(encrypted.etype, ticket.realm.CStr(), encrypted.kvno, &service) != 1) {
    return Refuse(*this, "Invalid keytab file");
  }
  if (!Keytab.FoundRealm.IsEmpty() && !Keytab.FoundRealm.Equals(ticket.realm)) {
    return Refuse(*this, "Invalid keytab file");
  }
  WipingStringBuffer plain, key;
  if ((rc = key.CopyFrom(Keytab.FoundKey)) != kOk) return rc;
  if ((rc = Decrypt(encrypted.etype, encrypted.cipher, key, kUsageTicket, plain, this)) != kOk) return rc;
  DerElement part;
  if ((rc = ParseOne(plain.Data(), plain.Length(), kTagEncTicketPart, part)) != kOk) return rc;
  const DerElement* fields = SequenceOf(part);
  if (fields == nullptr || fields->ChildCount() < 6) return kDerMalformed;
  field = fields->FirstChild()->NextSibling();  // flags are not kept
  if ((rc = ReadEncryptionKey(field, ticket.sessionKeyType, ticket.sessionKey)) != kOk) return rc;
  field = field->NextSibling();
  if ((rc = ReadTaggedBytes(field, ticket.crealm)) != kOk) return rc;
  field = field->NextSibling();
  if ((rc = InnerEncoding(field, inner)) != kOk || (rc = ParsePrincipalName(inner, ticket.cname, nullptr)) != kOk) {
    return rc;
  }
  field = field->NextSibling();
  if ((rc = FieldEncoding(field, ticket.transited)) != kOk) return rc;
  field = field->NextSibling();
  if ((rc = ReadTaggedBytes(field, ticket.authtime)) != kOk) return rc;
  for (field = field->NextSibling(); field != nullptr && rc == kOk; field = field->NextSibling()) {
    switch (field->Tag()) {
      case ContextTag(6): rc = ReadTaggedBytes(field, ticket.starttime); break;
      case ContextTag(7): rc = ReadTaggedBytes(field, ticket.endtime); break;
      case ContextTag(8): rc = ReadTaggedBytes(field, ticket.renewTill); break;
      case ContextTag(9): rc = FieldEncoding(field, ticket.caddr); break;
      case ContextTag(10): rc = FieldEncoding(field, ticket.authorizationData); break;
      default: break;
    }
  }
  return rc;
}

int KerberosClient::ReadAuthenticator(const DerBuffer& encryptedData, const KerberosSessionRecord& ticket,
                                      KerberosAuxRecord& authenticator) {
  KerberosEncryptedData encrypted;
  WipingStringBuffer plain;
  int rc = ReadEncryptedData(encryptedData, encrypted);
  if (rc == kOk) rc = Decrypt(encrypted.etype, encrypted.cipher, ticket.sessionKey, kUsageAuthenticator, plain, this);
  DerElement part;
  if (rc == kOk) rc = ParseOne(plain.Data(), plain.Length(), kTagAuthenticator, part);
  if (rc != kOk) return rc;
  const DerElement* fields = SequenceOf(part);
  if (fields == nullptr || fields->ChildCount() < 3) return kDerMalformed;
  const DerElement* field = fields->FirstChild();
  int64_t value = 0;
  if (ReadTaggedInteger(field, value) != kOk || value != kProtocolVersion) {
    return Refuse(*this, "Invalid authenticator-vno");
  }
  field = field->NextSibling();
  if ((rc = ReadTaggedBytes(field, authenticator.crealm)) != kOk) return rc;
  field = field->NextSibling();
  DerBuffer inner;
  if ((rc = InnerEncoding(field, inner)) != kOk ||
      (rc = ParsePrincipalName(inner, authenticator.cname, nullptr)) != kOk) {
    return rc;
  }
  for (field = field->NextSibling(); field != nullptr && rc == kOk; field = field->NextSibling()) {
    switch (field->Tag()) {
      case ContextTag(3): {
        const DerElement* checksum = field->FirstChild();
        if (checksum == nullptr || checksum->Tag() != kTagSequence) return kDerMalformed;
        rc = ReadTaggedInteger(checksum->FirstChild(), value);
        authenticator.cksumType = static_cast<int32_t>(value);
        if (rc == kOk) rc = ReadTaggedBytes(checksum->FirstChild()->NextSibling(), authenticator.cksum);
        break;
      }
      case ContextTag(4):
        rc = ReadTaggedInteger(field, authenticator.cusec);
        break;
      case ContextTag(5): rc = ReadTaggedBytes(field, authenticator.ctime); break;
      case ContextTag(6): rc = ReadEncryptionKey(field, authenticator.subkeyType, authenticator.subkey); break;
      case ContextTag(7):
        rc = ReadTaggedInteger(field, value);
        authenticator.seqNumber = static_cast<int32_t>(value);
        break;
      case ContextTag(8): rc = FieldEncoding(field, authenticator.authorizationData); break;
      default: break;
    }
  }
  return rc;
}

// ---- Acceptance ---------------------------------------------------------------------------

namespace {

// The GSS-API checksum of RFC 4121 4.1.1: type 0x8003, Lgth 16, no channel
// bindings (all zero), the context flags. An authenticator without it, or
// with bindings this acceptor cannot match, is refused.
int CheckGssChecksum(KerberosClient& c, const KerberosAuxRecord& a) {
  const char* text = "The authenticator checksum is not a GSS-API checksum";
  if (a.cksumType != kChecksumGssApi || a.cksum.Length() < 4 + kBindingsLength + 4) return Refuse(c, text);
  const uint8_t* v = a.cksum.Bytes();
  if (v[0] != kBindingsLength || v[1] != 0 || v[2] != 0 || v[3] != 0) return Refuse(c, text);
  for (int i = 0; i < kBindingsLength; ++i) {
    if (v[4 + i] != 0) return Refuse(c, "The authenticator carries channel bindings that this acceptor cannot check");
  }
  return kOk;
}

// The first type of the client's AD-ETYPE-NEGOTIATION (inside AD-IF-RELEVANT
// or not) that the acceptor can use; `chosen` untouched when there is none.
int NegotiatedEtype(KerberosClient& c, const ByteString& authorizationData, int32_t& chosen) {
  if (authorizationData.IsEmpty()) return kOk;
  KerberosCodeNameTable table;
  DerBuffer der;
  ByteString relevant, list;
  int rc = der.CopyFrom(authorizationData);
  if (rc == kOk) rc = c.ParseAuthorizationData(der, table);
  if (rc == kOk) rc = table.Lookup(kAdIfRelevant, relevant);
  if (rc == kOk && !relevant.IsEmpty() && (rc = der.CopyFrom(relevant)) == kOk) rc = c.ParseAuthorizationData(der, table);
  if (rc == kOk) rc = table.Lookup(kAdEtypeNegotiation, list);
  if (rc != kOk || list.IsEmpty()) return rc;
  DerElement sequence;
  if ((rc = ParseOne(list.Data(), list.Length(), kTagSequence, sequence)) != kOk) return rc;
  for (const DerElement* e = sequence.FirstChild(); e != nullptr; e = e->NextSibling()) {
    int64_t etype = 0;
    if ((rc = e->GetInteger(0, etype)) != kOk) return rc;
    if (IsAcceptableEtype(etype)) {
      chosen = static_cast<int32_t>(etype);
      return kOk;
    }
  }
  return kOk;
}

}  // namespace

int KerberosClient::CheckReplay(const DerBuffer& encryptedAuthenticator, int64_t ctimeMillis, int64_t nowMillis) {
  // Entries whose time has left the window can no longer be replayed unnoticed.
  for (int i = ReplayCache.Count() - 1; i >= 0; --i) {
    if (ReplayTimes.GetItemAsInt64(i) < nowMillis - kSkewMillis) {
      ReplayCache.RemoveAt(i);
      ReplayTimes.RemoveAt(i);
    }
  }
  // A replay repeats the encrypted authenticator byte for byte; a fresh one
  // differs at least in its confounder.
  ByteString key;
  int rc = CryptoProvider::ComputeHash(CryptoProvider::HashIdFromName("SHA256"), encryptedAuthenticator.Bytes(),
                                       encryptedAuthenticator.Length(), key);
  if (rc != kOk) return rc;
  for (int i = 0; i < ReplayCache.Count(); ++i) {
    if (ReplayCache.GetItemLength(i) == key.Length() &&
        std::memcmp(ReplayCache.GetItem(i), key.Data(), static_cast<size_t>(key.Length())) == 0) {
      return Refuse(*this, "The authenticator was already used (replay)");
    }
  }
  rc = ReplayCache.AppendBytes(key.Data(), key.Length());
  if (rc == kOk) rc = ReplayTimes.AppendInt64(ctimeMillis);
  return rc;
}

int KerberosClient::AcceptSecurityContext(const char* token, int length, int frameOutput, ByteString& out) {
  DerElement framed;
  int rc = ParseOne(token, length, kTagGssToken, framed);
  if (rc == kOutOfMemory) return rc;
  const DerElement* apReq = rc == kOk ? UnframeGssToken(framed) : nullptr;
  const DerElement* sequence = apReq != nullptr && apReq->Tag() == kTagApReq ? SequenceOf(*apReq) : nullptr;
  if (sequence == nullptr || sequence->ChildCount() != 5) return Refuse(*this, "Invalid AP-REQ");
  const DerElement* field = sequence->FirstChild();
  int64_t value = 0;
  if (ReadTaggedInteger(field, value) != kOk || value != kProtocolVersion) return Refuse(*this, "Invalid pvno");
  field = field->NextSibling();
  if (ReadTaggedInteger(field, value) != kOk || value != kMsgApReq) return Refuse(*this, "Invalid msg-type");
  field = field->NextSibling();
  ByteString options;
  int bits = 0;
  if (field->FirstChild() == nullptr) return Refuse(*this, "Invalid AP-REQ");
  if ((rc = field->FirstChild()->GetBitString(0, options, bits)) != kOk && rc != kerberos_codes::kTooShort) return rc;
  bool mutual = false;
  if (!options.IsEmpty()) {
    if ((options.Bytes()[0] & kOptionUseSessionKey) != 0) return Refuse(*this, "Use-session-key is not supported");
    mutual = (options.Bytes()[0] & kOptionMutualRequired) != 0;
  }
  KerberosSessionRecord ticket;
  KerberosAuxRecord authenticator;
  DerBuffer inner;
  field = field->NextSibling();
  if ((rc = InnerEncoding(field, inner)) != kOk || (rc = DecryptTicket(inner, ticket)) != kOk) return rc;
  field = field->NextSibling();
  DerBuffer encryptedAuthenticator;
  if ((rc = InnerEncoding(field, encryptedAuthenticator)) != kOk ||
      (rc = ReadAuthenticator(encryptedAuthenticator, ticket, authenticator)) != kOk) {
    return rc;
  }
  if (authenticator.ctime.IsEmpty()) return kerberos_codes::kTooShort;
  int64_t ctime = 0;
  if (!TimeToMillis(authenticator.ctime, ctime)) return kDerMalformed;
  const int64_t now = static_cast<int64_t>(time(nullptr)) * 1000;
  if (CheckClockSkew != 0) {
    if (ctime < now - kSkewMillis || ctime > now + kSkewMillis) {
      return Refuse(*this, "Client time and Server time differs by more than the allowable clock skew");
    }
    int64_t start = 0, end = 0;
    if (!TimeToMillis(ticket.starttime.IsEmpty() ? ticket.authtime : ticket.starttime, start) ||
        start > now + kSkewMillis) {
      return Refuse(*this, "The ticket is not yet valid");
    }
    if (!TimeToMillis(ticket.endtime, end) || end < now - kSkewMillis) return Refuse(*this, "The ticket has expired");
  }
  if (!authenticator.crealm.Equals(ticket.crealm) || !authenticator.cname.SameAs(ticket.cname)) {
    return Refuse(*this, "The ticket and authenticator do not match");
  }
  if ((rc = CheckGssChecksum(*this, authenticator)) != kOk) return rc;
  if (CheckClockSkew != 0 && (rc = CheckReplay(encryptedAuthenticator, ctime, now)) != kOk) return rc;

  IsInitiator = 0;
  const bool hasSubkey = authenticator.subkeyType >= 1;
  CurrentEncryptionType = hasSubkey ? authenticator.subkeyType : ticket.sessionKeyType;
  if ((rc = ContextKey.CopyFrom(hasSubkey ? authenticator.subkey : ticket.sessionKey)) != kOk) return rc;
  // The initiator's first token carries the authenticator's number. The
  // acceptor's own numbering starts at its AP-REP's; without one, both
  // sides start from the initiator's number, as MIT's peers expect.
  LocalSequenceNumber = authenticator.seqNumber;
  RemoteSequenceNumber = authenticator.seqNumber;
  ApRepSubkey.Clear();
  ApRepSubkeyType = 0;
  if (!mutual) return kOk;

  ApRepSubkeyType = CurrentEncryptionType;
  if ((rc = NegotiatedEtype(*this, authenticator.authorizationData, ApRepSubkeyType)) != kOk) return rc;
  CurrentEncryptionType = ApRepSubkeyType;
  WipingStringBuffer subkey;
  ByteString sequenceNumber;
  if ((rc = RandomBytes(KerberosKeyLength(ApRepSubkeyType), subkey)) != kOk) return rc;
  if ((rc = RandomSequenceNumber(sequenceNumber)) != kOk) return rc;
  const uint8_t* s = sequenceNumber.Bytes();
  const int32_t acceptorSequence =
      static_cast<int32_t>((static_cast<uint32_t>(s[0]) << 24 | s[1] << 16 | s[2] << 8 | s[3]) & 0x7FFFFFFF);

  DerBuffer part;
  rc = part.BeginIndefinite(kTagEncApRepPart);
  if (rc == kOk) rc = part.BeginIndefinite(kTagSequence);
  if (rc == kOk) rc = AppendTaggedElement(part, 0, authenticator.ctime.Data(), authenticator.ctime.Length(), kTagGeneralizedTime);
  if (rc == kOk) rc = AppendTaggedInteger(part, 1, authenticator.cusec);
  if (rc == kOk) rc = part.BeginIndefinite(ContextTag(2));
  if (rc == kOk) rc = EncodeEncryptionKey(part, ApRepSubkeyType, subkey);
  if (rc == kOk) rc = part.EndConstructed(0);
  if (rc == kOk) rc = AppendTaggedInteger(part, 3, acceptorSequence);
  if (rc == kOk) rc = part.EndConstructed(0);
  if (rc == kOk) rc = part.EndConstructed(0);
  WipingStringBuffer plain;
  KerberosEncryptedData encrypted;
  encrypted.etype = ticket.sessionKeyType;
  if (rc == kOk) rc = plain.CopyFrom(part);
  if (rc == kOk) rc = Encrypt(ticket.sessionKeyType, plain, ticket.sessionKey, kUsageApRepPart, encrypted.cipher, this);
  DerBuffer apRep;
  if (rc == kOk) rc = apRep.BeginIndefinite(kTagApRep);
  if (rc == kOk) rc = apRep.BeginIndefinite(kTagSequence);
  if (rc == kOk) rc = AppendTaggedInteger(apRep, 0, kProtocolVersion);
  if (rc == kOk) rc = AppendTaggedInteger(apRep, 1, kMsgApRep);
  if (rc == kOk) rc = apRep.BeginIndefinite(ContextTag(2));
  if (rc == kOk) rc = EncodeEncryptedData(apRep, encrypted);
  for (int i = 0; rc == kOk && i < 3; ++i) rc = apRep.EndConstructed(0);
  if (rc != kOk) return rc;
  if ((rc = ApRepSubkey.CopyFrom(subkey)) != kOk) return rc;
  RemoteSequenceNumber = acceptorSequence;
  out.Clear();
  if (frameOutput == 0) return out.CopyFrom(apRep);
  // 60, the definite length, the mechanism OID, the token id 02 00, the AP-REP.
  static const uint8_t kMechanism[] = {0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x12, 0x01, 0x02, 0x02, 0x02, 0x00};
  const int content = static_cast<int>(sizeof kMechanism) + apRep.Length();
  rc = out.AppendChar(static_cast<char>(kTagGssToken));
  if (rc == kOk && content < 128) rc = out.AppendChar(static_cast<char>(content));
  if (rc == kOk && content >= 128 && content < 256) {
    rc = out.AppendChar(static_cast<char>(0x81));
    if (rc == kOk) rc = out.AppendChar(static_cast<char>(content));
  }
  if (rc == kOk && content >= 256) {
    rc = out.AppendChar(static_cast<char>(0x82));
    if (rc == kOk) rc = out.AppendChar(static_cast<char>(content >> 8));
    if (rc == kOk) rc = out.AppendChar(static_cast<char>(content & 0xFF));
  }
  if (rc == kOk) rc = out.AppendBytes(kMechanism, sizeof kMechanism);
  if (rc == kOk) rc = out.AppendBytes(apRep.Data(), apRep.Length());
  return rc;
}

int KerberosClient::ReadApRep(const char* token, int length) {
  DerElement framed;
  int rc = ParseOne(token, length, kTagGssToken, framed);
  if (rc == kOutOfMemory) return rc;
  const DerElement* reply = rc == kOk ? UnframeGssToken(framed) : nullptr;
  if (reply == nullptr) return Refuse(*this, "Invalid AP-REQ");
  const DerElement* sequence = reply->Tag() == kTagApRep ? SequenceOf(*reply) : nullptr;
  if (sequence == nullptr) return Refuse(*this, "Error response");
  const DerElement* field = sequence->FirstChild();
  int64_t value = 0;
  if (ReadTaggedInteger(field, value) != kOk || value != kProtocolVersion) {
    return Refuse(*this, "Error response: invalid pvno");
  }
  field = field->NextSibling();
  if (ReadTaggedInteger(field, value) != kOk || value != kMsgApRep) {
    return Refuse(*this, "Error response: invalid msg-type");
  }
  field = field->NextSibling();
  DerBuffer inner;
  ByteString salt, plain;
  if ((rc = InnerEncoding(field, inner)) != kOk) return rc;
  if ((rc = ReadEncryptedData(inner, salt, ByteString(), kUsageApRepPart, plain)) != kOk) return rc;
  if ((rc = ParseEncApRepPart(plain)) != kOk) return rc;
  // The tokens of the context are made under the acceptor's subkey and its type.
  IsInitiator = 1;
  if (!ApRepSubkey.IsEmpty()) CurrentEncryptionType = ApRepSubkeyType;
  return kOk;
}

}  // namespace velquor
