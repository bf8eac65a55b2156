// Reading an EncryptedData, decrypting it with the key its usage calls for,
// and reading the decrypted AP-REP part.
#include "foundation/der/der_element.h"
#include "kerberos/kerberos_client.h"
#include "kerberos/messages/kerberos_der.h"

namespace velquor {

namespace {

using namespace kerberos_der;

constexpr int kUsageAsRep = 3;
constexpr uint8_t kTagApRep = 0x7B;  // [APPLICATION 27]

}  // namespace

// The fields are taken in order: the etype, an optional kvno recognised by tag 0xA1, then the
// cipher. A kvno of -1 after success means the message had none.
int KerberosClient::ReadEncryptedData(const DerBuffer& der, KerberosEncryptedData& record) {
  record.kvno = -1;
  record.cipher.Clear();
  DerElement element;
  int rc = element.CopyFrom(der);
  if (rc == kOk) rc = element.Parse(0);
  if (rc != kOk) return rc;
  const DerElement* field = element.FirstChild();
  int64_t value = 0;
  if ((rc = ReadTaggedInteger(field, value)) != kOk) return rc;
  record.etype = static_cast<int32_t>(value);
  field = field->NextSibling();
  if (field != nullptr && field->Tag() == 0xA1) {
    if ((rc = ReadTaggedInteger(field, value)) != kOk) return rc;
    record.kvno = static_cast<int32_t>(value);
    field = field->NextSibling();
  }
  return ReadTaggedBytes(field, record.cipher);
}

// The key comes from one of three places. Any usage but 3 takes the session key; usage 3 takes the
// keytab's found key when a keytab path is set, and otherwise derives one from the key input and
// the salt.
int KerberosClient::ReadEncryptedData(const DerBuffer& der, ByteString& salt, const ByteString& s2kparams, int usage,
                                      ByteString& plaintext) {
  plaintext.Clear();
  KerberosEncryptedData record;
  int rc = ReadEncryptedData(der, record);
  if (rc != kOk) return rc;
  WipingStringBuffer key;
  if (usage != kUsageAsRep) {
    rc = key.CopyFrom(SessionKey);
  } else if (!Keytab.Path.IsEmpty()) {
    rc = key.CopyFrom(Keytab.FoundKey);
  } else {
    // The salt is settled before StringToKey because it goes into the derived key; the caller's
    // object is passed along, so it is not just an input.
    rc = FormDefaultSalt(salt);
    WipingStringBuffer keyInput;
    if (rc == kOk) rc = GetPreauthKeyInput(keyInput);
    if (rc == kOk) rc = StringToKey(CurrentEncryptionType, keyInput, salt, s2kparams, key, this);
  }
  if (rc != kOk) return rc;
  ByteString line;
  // Only the cipher text is logged, never the key. If the line cannot be built, logging is skipped
  // and decryption goes on.
  if (udpLogLevel >= 2 && line.Assign("cipher: ") == kOk &&
      line.AppendHex(record.cipher.Data(), record.cipher.Length()) == kOk) {
    Log(2, line.CStr(), "Verbose");
  }
  return Decrypt(CurrentEncryptionType, record.cipher, key, usage, plaintext, this);
}

// Only the first element is parsed, so bytes after it do not matter, such as the padding that
// DesCbcMd5Decrypt leaves on the plaintext. Fields other than 0xA2 and 0xA3 are passed over, and
// an absent one leaves its member as it was.
int KerberosClient::ParseEncApRepPart(const ByteString& plaintext) {
  DerBuffer rest;
  DerElement element;
  int rc = rest.CopyFrom(plaintext);
  if (rc == kOk) rc = rest.TakeFirstElement(element);
  if (rc == kOk) rc = element.Parse(0);
  if (rc != kOk) return rc;
  // 0x7B is 0x60 (application class, constructed) plus 27.
  if (element.Tag() != kTagApRep) return kDerMalformed;
  const DerElement* sequence = SequenceOf(element);
  if (sequence == nullptr) return kDerMalformed;
  for (const DerElement* field = sequence->FirstChild(); field != nullptr; field = field->NextSibling()) {
    int64_t value = 0;
    if (field->Tag() == 0xA2) {
      const DerElement* key = field->FirstChild();
      if (key == nullptr || key->Tag() != 0x30) return kDerMalformed;
      const DerElement* keyType = key->FirstChild();
      if ((rc = ReadTaggedInteger(keyType, value)) != kOk) return rc;
      WipingStringBuffer subkey;
      // Type and key bytes are both read before either member is changed, so a malformed field
      // does not put a new type beside the old subkey.
      if ((rc = ReadTaggedBytes(keyType->NextSibling(), subkey)) != kOk) return rc;
      ApRepSubkeyType = static_cast<int32_t>(value);
      if ((rc = ApRepSubkey.CopyFrom(subkey)) != kOk) return rc;
    } else if (field->Tag() == 0xA3) {
      if ((rc = ReadTaggedInteger(field, value)) != kOk) return rc;
      // The number is kept as 32 bits, so 4294967295 is stored as -1.
      RemoteSequenceNumber = static_cast<int32_t>(value);
    }
  }
  return kOk;
}

}  // namespace velquor
