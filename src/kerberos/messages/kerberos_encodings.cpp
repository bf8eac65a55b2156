// The DER pieces every Kerberos message is built from (principal names,
// times, EncryptedData), encryption-type names, the default salt and the
// string-to-key input that the password gives.
#include <cstring>

#include "foundation/strings/text_utils.h"
#include "foundation/text/date_time_format.h"
#include "kerberos/kerberos_client.h"
#include "kerberos/messages/kerberos_der.h"

namespace velquor {

using namespace kerberos_der;

int KerberosClient::EncodePrincipalName(const char* text, DerBuffer& out, int nameType) {
  if (text == nullptr) text = "";
  const char* separator = std::strchr(text, '/');
  if (separator == nullptr) separator = std::strchr(text, '@');
  const int firstLength = separator != nullptr ? static_cast<int>(separator - text) : static_cast<int>(std::strlen(text));
  int rc = out.BeginIndefinite(kTagSequence);
  if (rc == kOk) rc = out.BeginIndefinite(ContextTag(0));
  if (rc == kOk) rc = out.AppendInteger(nameType, kTagInteger);
  if (rc == kOk) rc = out.EndConstructed(0);
  if (rc == kOk) rc = out.BeginIndefinite(ContextTag(1));
  if (rc == kOk) rc = out.BeginIndefinite(kTagSequence);
  if (rc == kOk) rc = out.AppendElement(text, firstLength, kTagGeneralString);
  if (rc == kOk && separator != nullptr) {
    rc = out.AppendElement(separator + 1, static_cast<int32_t>(std::strlen(separator + 1)), kTagGeneralString);
  }
  for (int i = 0; rc == kOk && i < 3; ++i) rc = out.EndConstructed(0);
  return rc;
}

int KerberosClient::EncodeEncryptedData(DerBuffer& der, const KerberosEncryptedData& record) {
  int rc = der.BeginIndefinite(kTagSequence);
  if (rc == kOk) rc = der.BeginIndefinite(ContextTag(0));
  if (rc == kOk) rc = der.AppendInteger(record.etype, kTagInteger);
  if (rc == kOk) rc = der.EndConstructed(0);
  if (rc == kOk && record.kvno >= 0) {
    rc = der.BeginIndefinite(ContextTag(1));
    if (rc == kOk) rc = der.AppendInteger(record.kvno, kTagInteger);
    if (rc == kOk) rc = der.EndConstructed(0);
  }
  if (rc == kOk) rc = der.BeginIndefinite(ContextTag(2));
  if (rc == kOk) rc = der.AppendElement(record.cipher.Data(), record.cipher.Length(), kTagOctetString);
  if (rc == kOk) rc = der.EndConstructed(0);
  if (rc == kOk) rc = der.EndConstructed(0);
  return rc;
}

int KerberosClient::KerberosTimeNow(ByteString& out) {
  out.Clear();
  DateTimeFormat::FormatDaysFromNow(0, out, "yyyyMMddHHmmss");
  out.AppendChar('Z');
  return kOk;
}

int KerberosClient::EncodeTimeSequence(const ByteString& time, int tagNumber, DerBuffer& out) {
  int rc = out.BeginIndefinite(kTagSequence);
  if (rc == kOk) rc = out.BeginIndefinite(ContextTag(tagNumber));
  if (rc == kOk) rc = out.AppendElement(time.Data(), time.Length(), kTagGeneralizedTime);
  if (rc == kOk) rc = out.EndConstructed(0);
  if (rc == kOk) rc = out.EndConstructed(0);
  return rc;
}

int KerberosClient::UInt32ToBytes(uint32_t value, bool bigEndian, ByteString& out) {
  uint8_t bytes[4];
  for (int i = 0; i < 4; ++i) {
    const int shift = bigEndian ? 24 - 8 * i : 8 * i;
    bytes[i] = static_cast<uint8_t>(value >> shift);
  }
  return out.Assign(bytes, 4);
}

const char* KerberosClient::EncryptionTypeName(int etype) {
  switch (etype) {
    case kEtypeDesCbcMd5: return "des-cbc-md5";
    case kEtypeAes128Sha1: return "aes128-cts-hmac-sha1-96";
    case kEtypeAes256Sha1: return "aes256-cts-hmac-sha1-96";
    case kEtypeAes128Sha256: return "aes128-cts-hmac-sha256-128";
    case kEtypeAes256Sha384: return "aes256-cts-hmac-sha384-192";
    case kEtypeRc4Hmac: return "rc4-hmac";
    default: return "Unknown";
  }
}

int KerberosClient::EncryptionTypeListText(ByteString& out) const {
  out.Clear();
  for (int i = 0; i < EncryptionTypeList.Length(); ++i) {
    if (i > 0 && out.AppendChar(',') != kOk) return kOutOfMemory;
    if (out.AppendText(EncryptionTypeName(static_cast<signed char>(EncryptionTypeList[i]))) != kOk) {
      return kOutOfMemory;
    }
  }
  return kOk;
}

int KerberosClient::PasswordToUtf16(const ByteString& password, int /*codePage*/, ByteString& out) {
  out.Clear();
  int length = password.Length();
  while (length > 0 && password.Bytes()[length - 1] == 0) --length;  // an all-zero unit at the end is dropped
  // A UTF-8 password becomes its UTF-16LE form, as the KDC derives the key;
  // other bytes are widened one to one.
  int wideLength = 0;
  if (password.IsValidUtf8() && Utf8ToUtf16Le(nullptr, &wideLength, password.Bytes(), length) == 1) {
    if (out.SetLengthZeroFill(wideLength) != kOk) return kOutOfMemory;
    Utf8ToUtf16Le(reinterpret_cast<unsigned char*>(out.MutableData()), &wideLength, password.Bytes(), length);
    return kOk;
  }
  if (out.SetLengthZeroFill(2 * length) != kOk) return kOutOfMemory;
  char* wide = out.MutableData();
  for (int i = 0; i < length; ++i) wide[2 * i] = password[i];
  return kOk;
}

int KerberosClient::GetPreauthKeyInput(ByteString& out) const {
  if (CurrentEncryptionType == kEtypeRc4Hmac) return PasswordToUtf16(Password, CodePage, out);
  return out.CopyFrom(Password);
}

int KerberosClient::FormDefaultSalt(ByteString& salt) const {
  if (!salt.IsEmpty()) return kOk;
  // The realm and the name components with nothing between them, as the
  // KDC forms the default salt of a principal with an instance.
  int rc = salt.CopyFrom(Realm);
  for (int i = 0; rc == kOk && i < User.Length(); ++i) {
    if (User[i] != '/') rc = salt.AppendChar(User[i]);
  }
  return rc;
}

}  // namespace velquor
