// KRB_AP_REQ with its encrypted authenticator, for the TGS exchange (the
// authenticator checksums the request body) and for the service (a fresh
// subkey, a sequence number and the GSS-API checksum of RFC 4121), and the
// GSS-API initial context token around the service AP-REQ.
#include "kerberos/kerberos_client.h"
#include "kerberos/messages/kerberos_der.h"

namespace velquor {

namespace {

using namespace kerberos_der;

constexpr int kUsageTgsAuthenticator = 7;
constexpr int kUsageApReqAuthenticator = 11;
constexpr uint8_t kMutualRequired = 0x20;

// [3] Checksum { [0] type, [1] bytes }.
int AppendChecksumField(DerBuffer& out, int type, const ByteString& checksum) {
  int rc = out.BeginIndefinite(ContextTag(3));
  if (rc == kOk) rc = out.BeginIndefinite(kTagSequence);
  if (rc == kOk) rc = AppendTaggedInteger(out, 0, type);
  if (rc == kOk) rc = AppendTaggedElement(out, 1, checksum.Data(), checksum.Length(), kTagOctetString);
  if (rc == kOk) rc = out.EndConstructed(0);
  if (rc == kOk) rc = out.EndConstructed(0);
  return rc;
}

}  // namespace

int KerberosClient::EncodeEncryptionKey(DerBuffer& der, int keyType, const ByteString& key) {
  int rc = der.BeginIndefinite(kTagSequence);
  if (rc == kOk) rc = AppendTaggedInteger(der, 0, keyType);
  if (rc == kOk) rc = AppendTaggedElement(der, 1, key.Data(), key.Length(), kTagOctetString);
  if (rc == kOk) rc = der.EndConstructed(0);
  return rc;
}

int KerberosClient::RandomSequenceNumber(ByteString& out) {
  const int rc = RandomBytes(4, out);
  if (rc == kOk) out.MutableData()[0] = static_cast<char>(out[0] & 0x7F);
  return rc;
}

int KerberosClient::EncodeChecksumField(int etype, const ByteString& key, const ByteString& data, DerBuffer& out) {
  out.Clear();
  ByteString checksum;
  int type = 0;
  const int rc = ComputeChecksum(etype, -1, key, data, checksum, type);
  if (rc != kOk || checksum.IsEmpty()) return rc;
  return AppendChecksumField(out, type, checksum);
}

int KerberosClient::EncodeGssChecksumField(uint32_t flags, DerBuffer& out) {
  out.Clear();
  // Lgth (16, little-endian), Bnd (no channel bindings: zeros), Flags.
  ByteString value;
  int rc = value.SetLengthZeroFill(4 + kBindingsLength + 4);
  if (rc != kOk) return rc;
  char* v = value.MutableData();
  v[0] = static_cast<char>(kBindingsLength);
  for (int i = 0; i < 4; ++i) v[4 + kBindingsLength + i] = static_cast<char>(flags >> (8 * i));
  return AppendChecksumField(out, kChecksumGssApi, value);
}

int KerberosClient::BuildAuthenticator(ByteString& out, const ByteString& bodyToChecksum, bool forTgs) {
  DerBuffer der;
  int rc = der.BeginIndefinite(kTagAuthenticator);
  if (rc == kOk) rc = der.BeginIndefinite(kTagSequence);
  if (rc == kOk) rc = AppendTaggedInteger(der, 0, kProtocolVersion);
  if (rc == kOk) rc = AppendTaggedElement(der, 1, Realm.Data(), Realm.Length(), kTagGeneralString);
  if (rc == kOk) rc = der.BeginIndefinite(ContextTag(2));
  if (rc == kOk) rc = EncodePrincipalName(User.CStr(), der, 1);
  if (rc == kOk) rc = der.EndConstructed(0);
  if (rc == kOk) {
    DerBuffer checksum;
    rc = forTgs ? EncodeChecksumField(CurrentEncryptionType, SessionKey, bodyToChecksum, checksum)
                : EncodeGssChecksumField(GssFlags, checksum);
    if (rc == kOk && !checksum.IsEmpty()) rc = der.AppendBytes(checksum.Data(), checksum.Length());
  }
  ByteString ctime;
  const int cusec = KerberosTimeNow(ctime);
  if (rc == kOk) rc = AppendTaggedInteger(der, 4, cusec);
  if (rc == kOk) rc = AppendTaggedElement(der, 5, ctime.Data(), ctime.Length(), kTagGeneralizedTime);
  if (rc == kOk && !forTgs) {
    WipingStringBuffer subkey;
    rc = RandomBytes(KerberosKeyLength(CurrentEncryptionType), subkey);
    if (rc == kOk) rc = der.BeginIndefinite(ContextTag(6));
    if (rc == kOk) rc = EncodeEncryptionKey(der, CurrentEncryptionType, subkey);
    // The initiator's subkey protects the tokens when the AP-REP brings none.
    if (rc == kOk) rc = ContextKey.CopyFrom(subkey);
    if (rc == kOk) rc = der.EndConstructed(0);
    ByteString sequence;
    if (rc == kOk) rc = RandomSequenceNumber(sequence);
    if (rc == kOk) {
      const unsigned char* s = sequence.Bytes();
      LocalSequenceNumber = static_cast<int32_t>(((static_cast<uint32_t>(s[0]) << 24) | (s[1] << 16) | (s[2] << 8) | s[3]) &
                                                 0x7FFFFFFF);
      rc = AppendTaggedInteger(der, 7, LocalSequenceNumber);
    }
  }
  if (rc == kOk) rc = der.EndConstructed(0);
  if (rc == kOk) rc = der.EndConstructed(0);
  if (rc == kOk) rc = out.CopyFrom(der);
  return rc;
}

int KerberosClient::BuildApReq(ByteString& out, const ByteString& bodyToChecksum, bool forTgs) {
  ByteString authenticator;
  int rc = BuildAuthenticator(authenticator, bodyToChecksum, forTgs);
  KerberosEncryptedData encrypted;
  encrypted.etype = CurrentEncryptionType;
  if (rc == kOk) {
    rc = Encrypt(CurrentEncryptionType, authenticator, SessionKey,
                 forTgs ? kUsageTgsAuthenticator : kUsageApReqAuthenticator, encrypted.cipher, this);
  }
  const uint8_t options[5] = {0, forTgs ? uint8_t{0} : kMutualRequired, 0, 0, 0};
  DerBuffer der;
  if (rc == kOk) rc = der.BeginIndefinite(kTagApReq);
  if (rc == kOk) rc = der.BeginIndefinite(kTagSequence);
  if (rc == kOk) rc = AppendTaggedInteger(der, 0, kProtocolVersion);
  if (rc == kOk) rc = AppendTaggedInteger(der, 1, kMsgApReq);
  if (rc == kOk) rc = AppendTaggedElement(der, 2, options, 5, kTagBitString);
  if (rc == kOk) rc = AppendTaggedBytes(der, 3, Ticket.Data(), Ticket.Length());
  if (rc == kOk) rc = der.BeginIndefinite(ContextTag(4));
  if (rc == kOk) rc = EncodeEncryptedData(der, encrypted);
  for (int i = 0; rc == kOk && i < 3; ++i) rc = der.EndConstructed(0);
  if (rc == kOk) rc = out.CopyFrom(der);
  return rc;
}

int KerberosClient::WrapGssInitialToken(const ByteString& apReq, ByteString& token) {
  if (apReq.IsEmpty()) return kOk;
  static const char kTokenId[2] = {0x01, 0x00};
  DerBuffer der;
  int rc = der.BeginIndefinite(kTagGssToken);
  if (rc == kOk) rc = der.AppendOid(kKerberosMechanism);
  if (rc == kOk) rc = der.AppendBytes(kTokenId, 2);
  if (rc == kOk) rc = der.AppendBytes(apReq.Data(), apReq.Length());
  if (rc == kOk) rc = der.EndConstructed(0);
  if (rc == kOk) rc = token.CopyFrom(der);
  return rc;
}

}  // namespace velquor
