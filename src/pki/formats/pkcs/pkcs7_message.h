// Pkcs7Message: one PKCS#7 / CMS ContentInfo, given as DER or as Base64
// text of DER, with its content type and the decoded content: the record of
// a SignedData (Pkcs7SignedData) or an EnvelopedData (Pkcs7EnvelopedData),
// or a marker for data and encryptedData content, which is not decoded.
// Nothing is decrypted and no signature is checked.
#pragma once

#include <cstdint>

#include "foundation/containers/lazy_pointer_array.h"
#include "foundation/strings/inline_string.h"
#include "pki/store/pkcs7_records.h"

namespace velquor {

// An EnvelopedData with key-transport recipients.
class Pkcs7EnvelopedData {
 public:
  Pkcs7EnvelopedData() = default;
  Pkcs7EnvelopedData(const Pkcs7EnvelopedData&) = delete;
  Pkcs7EnvelopedData& operator=(const Pkcs7EnvelopedData&) = delete;

  int32_t version = 0;
  LazyPointerArray<Pkcs7RecipientInfo> recipientInfos;
  ByteString contentType;                  // of the EncryptedContentInfo, dotted OID
  ByteString contentEncryptionAlgorithm;   // dotted OID
  ByteString contentEncryptionParameters;  // contents octets of its parameters (the IV of the CBC ciphers)
  ByteString encryptedContent;             // contents octets of [0], chunks joined
};

class Pkcs7Message {
 public:
  static constexpr const char* kDataOid = "1.2.840.113549.1.7.1";
  static constexpr const char* kSignedDataOid = "1.2.840.113549.1.7.2";
  static constexpr const char* kEnvelopedDataOid = "1.2.840.113549.1.7.3";
  static constexpr const char* kEncryptedDataOid = "1.2.840.113549.1.7.6";

  Pkcs7Message() = default;
  Pkcs7Message(const Pkcs7Message&) = delete;
  Pkcs7Message& operator=(const Pkcs7Message&) = delete;
  virtual ~Pkcs7Message();

  // Clears, then decodes input into contentType, content and the content
  // object of a signedData or envelopedData type (markers for data and
  // encryptedData; nothing for other types). 0, also for a content type
  // that is not decoded; 447 for a ContentInfo of fewer than two elements;
  // the content reader's code. What was filled before a failure stays.
  virtual int Parse();
  // Deletes the content objects and empties contentType and content (input
  // stays). 0.
  int Clear();

  // Reads a complete EnvelopedData SEQUENCE of exactly three elements
  // (version, recipientInfos, encryptedContentInfo). 0; 447 another count or
  // a missing element; 446 malformed; the readers' codes.
  static int DecodeEnvelopedData(const ByteString& content, Pkcs7EnvelopedData& out);
  // Reads one KeyTransRecipientInfo: the recipient by issuer and serial
  // (version 0) or subject key identifier (version 2), the key-encryption
  // algorithm with the RSAES-OAEP parameters (hash, MGF1 hash, label; SHA-1
  // and empty by default) and the encrypted key. 0; 447 fewer than four
  // elements; 446 a serial that is no INTEGER or a malformed element.
  static int DecodeRecipientInfo(const ByteString& bytes, Pkcs7RecipientInfo& out);

  ByteString input;        // DER, or Base64 text of DER
  ByteString contentType;  // dotted OID
  ByteString content;      // the complete encoding of the element under [0]
  bool dataContent = false;
  bool encryptedDataContent = false;
  Pkcs7SignedData* signedData = nullptr;        // owned
  Pkcs7EnvelopedData* envelopedData = nullptr;  // owned
};

}  // namespace velquor
