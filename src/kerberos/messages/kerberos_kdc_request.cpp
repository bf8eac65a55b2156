// The requests to the KDC: the AS-REQ for a ticket-granting ticket (with
// PA-ENC-TIMESTAMP once the KDC asked for pre-authentication, and the PAC
// request when set) and the TGS-REQ for the service ticket, whose PA-TGS-REQ
// is an AP-REQ for the ticket-granting ticket checksumming the request body.
#include "kerberos/kerberos_client.h"
#include "kerberos/messages/kerberos_der.h"

namespace velquor {

namespace {

using namespace kerberos_der;

constexpr int kUsagePaEncTimestamp = 1;
// Forwarded, proxy, enc-tkt-in-skey, renew and validate have no place in an AS-REQ.
constexpr uint32_t kAsOptionMask = 0xD7FFFFF4;
constexpr char kTillMaximum[] = "19700101000000Z";
constexpr uint8_t kPacRequest[] = {0x30, 0x05, 0xA0, 0x03, 0x01, 0x01, 0xFF};
constexpr int kNameTypePrincipal = 1;
constexpr int kNameTypeService = 2;

int AppendTaggedPrincipal(DerBuffer& der, int n, const char* text, int nameType) {
  int rc = der.BeginIndefinite(ContextTag(n));
  if (rc == kOk) rc = KerberosClient::EncodePrincipalName(text, der, nameType);
  if (rc == kOk) rc = der.EndConstructed(0);
  return rc;
}

}  // namespace

int KerberosClient::BuildKdcRequest(int msgType, ByteString& out, bool firstRequest) {
  out.Clear();
  ByteString body;
  int rc = BuildKdcReqBody(body, msgType);
  DerBuffer der;
  if (rc == kOk) rc = der.BeginIndefinite(static_cast<uint8_t>(0x60 + msgType));
  if (rc == kOk) rc = der.BeginIndefinite(kTagSequence);
  if (rc == kOk) rc = AppendTaggedInteger(der, 1, kProtocolVersion);
  if (rc == kOk) rc = AppendTaggedInteger(der, 2, msgType);
  if (msgType == kMsgAsReq) SentPreauth = false;
  if (rc == kOk && (msgType == kMsgTgsReq || !firstRequest || IncludePac != 0)) {
    DerBuffer padata;
    rc = BuildPaDataList(padata, body, msgType);
    if (rc == kOk) rc = AppendTaggedBytes(der, 3, padata.Data(), padata.Length());
  }
  if (rc == kOk) rc = AppendTaggedBytes(der, 4, body.Data(), body.Length());
  for (int i = 0; rc == kOk && i < 2; ++i) rc = der.EndConstructed(0);
  if (rc == kOk) rc = out.CopyFrom(der);
  return rc;
}

int KerberosClient::BuildKdcReqBody(ByteString& out, int msgType) {
  out.Clear();
  const uint32_t options = msgType == kMsgAsReq ? KdcOptions & kAsOptionMask : KdcOptions;
  if (LogLine.Format("KDC Options: %d", static_cast<int32_t>(options)) == kOk) Log(2, LogLine.CStr(), "Verbose");
  const uint8_t optionBits[5] = {0, static_cast<uint8_t>(options >> 24), static_cast<uint8_t>(options >> 16),
                                 static_cast<uint8_t>(options >> 8), static_cast<uint8_t>(options)};
  DerBuffer der;
  int rc = der.BeginIndefinite(kTagSequence);
  if (rc == kOk) rc = AppendTaggedElement(der, 0, optionBits, 5, kTagBitString);
  if (rc == kOk && msgType == kMsgAsReq) rc = AppendTaggedPrincipal(der, 1, User.CStr(), kNameTypePrincipal);
  if (rc == kOk) rc = AppendTaggedElement(der, 2, Realm.Data(), Realm.Length(), kTagGeneralString);
  if (rc == kOk) {
    if (msgType == kMsgAsReq) {
      ByteString service;
      rc = service.Assign("krbtgt@");
      if (rc == kOk) rc = service.AppendString(Realm);
      if (rc == kOk) rc = AppendTaggedPrincipal(der, 3, service.CStr(), kNameTypeService);
    } else {
      rc = AppendTaggedPrincipal(der, 3, Spn.CStr(), 0);
    }
  }
  if (rc == kOk) rc = AppendTaggedElement(der, 5, kTillMaximum, -1, kTagGeneralizedTime);
  ByteString nonce;
  if (rc == kOk) rc = RandomBytes(4, nonce);
  if (rc == kOk) {
    char* n = nonce.MutableData();
    n[0] = static_cast<char>(n[0] & 0x3F);
    const unsigned char* b = nonce.Bytes();
    RequestNonce = (static_cast<uint32_t>(b[0]) << 24) | (static_cast<uint32_t>(b[1]) << 16) |
                   (static_cast<uint32_t>(b[2]) << 8) | b[3];
    rc = AppendTaggedElement(der, 7, nonce.Data(), 4, kTagInteger);
  }
  ByteString etypes;
  if (rc == kOk) rc = RequestEncryptionTypes(msgType, etypes);
  ByteString names;
  for (int i = 0; rc == kOk && i < etypes.Length(); ++i) {
    if (i > 0) rc = names.AppendChar(',');
    if (rc == kOk) rc = names.AppendText(EncryptionTypeName(static_cast<signed char>(etypes[i])));
  }
  if (rc == kOk && LogLine.Assign("etype: ") == kOk && LogLine.AppendString(names) == kOk) {
    Log(2, LogLine.CStr(), "Verbose");
  }
  if (rc == kOk) rc = der.BeginIndefinite(ContextTag(8));
  if (rc == kOk) rc = der.BeginIndefinite(kTagSequence);
  for (int i = 0; rc == kOk && i < etypes.Length(); ++i) {
    rc = der.AppendInteger(static_cast<signed char>(etypes[i]), kTagInteger);
  }
  for (int i = 0; rc == kOk && i < 3; ++i) rc = der.EndConstructed(0);
  if (rc == kOk) rc = out.CopyFrom(der);
  return rc;
}

int KerberosClient::BuildPaDataList(DerBuffer& out, const ByteString& reqBody, int msgType) {
  out.Clear();
  int rc = out.BeginIndefinite(kTagSequence);
  if (msgType == kMsgTgsReq) {
    if (rc == kOk) rc = BuildPaData(kPaTgsReq, reqBody, out);
  } else {
    if (rc == kOk && CurrentEncryptionType > 0) rc = BuildPaData(kPaEncTimestamp, reqBody, out);
    if (rc == kOk && IncludePac != 0) rc = BuildPaData(kPaPacRequest, reqBody, out);
  }
  if (rc == kOk) rc = out.EndConstructed(0);
  return rc;
}

int KerberosClient::BuildPaData(int type, const ByteString& reqBody, DerBuffer& out) {
  ByteString value;
  int rc = kOk;
  if (type == kPaTgsReq) {
    rc = BuildApReq(value, reqBody, true);
  } else if (type == kPaEncTimestamp) {
    WipingStringBuffer keyInput;
    KerberosEncryptedData encrypted;
    encrypted.etype = CurrentEncryptionType;
    rc = GetPreauthKeyInput(keyInput);
    if (rc == kOk) rc = EncryptPaEncTimestamp(CurrentEncryptionType, keyInput, Salt, Keytab.FoundKey, encrypted.cipher);
    DerBuffer der;
    if (rc == kOk) rc = EncodeEncryptedData(der, encrypted);
    if (rc == kOk) rc = value.CopyFrom(der);
    if (rc == kOk) SentPreauth = true;
  } else if (type == kPaPacRequest) {
    rc = value.Assign(kPacRequest, sizeof kPacRequest);
  }
  if (rc == kOk) rc = out.BeginIndefinite(kTagSequence);
  if (rc == kOk) rc = AppendTaggedInteger(out, 1, type);
  if (rc == kOk) rc = AppendTaggedElement(out, 2, value.Data(), value.Length(), kTagOctetString);
  if (rc == kOk) rc = out.EndConstructed(0);
  return rc;
}

int KerberosClient::EncryptPaEncTimestamp(int etype, const ByteString& keyInput, ByteString& salt,
                                          const ByteString& keytabKey, ByteString& cipherOut) {
  ByteString now;
  KerberosTimeNow(now);
  DerBuffer timestamp;
  int rc = EncodeTimeSequence(now, 0, timestamp);
  if (rc == kOk) rc = FormDefaultSalt(salt);
  WipingStringBuffer key;
  if (rc == kOk) {
    // The KDC's string-to-key parameters: the key of a non-default
    // iteration count is another key.
    rc = !keytabKey.IsEmpty() ? key.CopyFrom(keytabKey) : StringToKey(etype, keyInput, salt, S2kParams, key, this);
  }
  if (rc == kOk) rc = Encrypt(etype, timestamp, key, kUsagePaEncTimestamp, cipherOut, this);
  return rc;
}

}  // namespace velquor
