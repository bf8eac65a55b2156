// The EnvelopedData reader: key-transport recipients with their RSAES-OAEP
// parameters, the content-encryption algorithm and the encrypted content.
// Nothing is decrypted.

#include <cstring>

#include "foundation/der/der_element.h"
#include "pki/formats/der_tree_reading.h"
#include "pki/formats/pkcs/pkcs7_message.h"
#include "pki/x509/algorithm_identifier.h"
#include "pki/x509/x509_codec.h"

namespace velquor {

using der_tree::Child;
using der_tree::ReadInteger;
using der_tree::ReadOid;
using der_tree::Split;

namespace {

// Reads an EnvelopedData structure into plain fields. The outer reader appends one entry per
// element of the recipient set and has each filled by the recipient reader, which goes on to the
// OAEP parameters when the key algorithm calls for them. Nested elements are split again from
// their parent's bytes, each into a local tree that must live as long as its children are in use.
// The first error ends the reading, and fields set by then keep their values.
constexpr const char* kRsaOaepOid = "1.2.840.113549.1.1.7";
constexpr uint8_t kTagSequence = 0x30;
constexpr uint8_t kTagSet = 0x31;

// target := the AlgorithmIdentifier inside an explicitly tagged element.
int ReadTaggedAlgorithm(const DerElement& tagged, AlgorithmIdentifier& target) {
  DerElement inner;
  int rc = Split(tagged.Data(), tagged.Length(), inner);
  if (rc != 0) return rc;
  // inner is the wrapper with the context tag; the AlgorithmIdentifier is its first child.
  if (inner.FirstChild() == nullptr) return kDerElementMissing;
  // Decoding into a local keeps a half-read algorithm out of target, which still holds its default
  // if the decode fails.
  AlgorithmIdentifier read;
  rc = X509Codec::DecodeAlgorithmIdentifier(*inner.FirstChild(), &read);
  return rc != 0 ? rc : target.CopyFrom(read);
}

// The RSAES-OAEP-params: [0] hash, [1] mask generation (MGF1 with its hash
// as parameters), [2] the pSpecified label; absent members keep the
// defaults.
int ReadOaepParameters(const ByteString& parameters, Pkcs7RecipientInfo& out) {
  // Empty parameters are valid and mean that the defaults hold for all three members.
  if (parameters.IsEmpty()) return 0;
  DerElement sequence;
  int rc = Split(parameters.Data(), parameters.Length(), sequence);
  if (rc != 0) return rc;
  if (sequence.Tag() != kTagSequence) return kDerMalformed;
  for (const DerElement* member = sequence.FirstChild(); member != nullptr; member = member->NextSibling()) {
    AlgorithmIdentifier algorithm;
    switch (member->Tag()) {
      case 0xA0:
        rc = ReadTaggedAlgorithm(*member, out.oaepHashAlgorithm);
        break;
      case 0xA1:
        rc = ReadTaggedAlgorithm(*member, algorithm);
        // The mask generation function is useful here only with its hash, so an identifier without
        // parameters is an error and does not fall back to the default.
        if (rc == 0 && algorithm.parameters.IsEmpty()) rc = kDerElementMissing;
        if (rc == 0) {
          AlgorithmIdentifier hash;
          // The parameters are a complete encoded AlgorithmIdentifier themselves, hence the second
          // decode; only this inner hash is stored.
          rc = X509Codec::DecodeAlgorithmIdentifier(algorithm.parameters, &hash);
          if (rc == 0) rc = out.oaepMaskHashAlgorithm.CopyFrom(hash);
        }
        break;
      // The braces give label its own scope; without them the jump to the default case would cross
      // its initialization, which C++ does not allow.
      case 0xA2: {
        rc = ReadTaggedAlgorithm(*member, algorithm);
        DerElement label;
        if (rc == 0 && algorithm.parameters.IsEmpty()) rc = kDerElementMissing;
        if (rc == 0) rc = label.Assign(algorithm.parameters.Data(), algorithm.parameters.Length());
        if (rc == 0) rc = label.GetElement(0, out.oaepLabel);
        break;
      }
      // Members with other tags are skipped; rc is still 0 here because the loop ends at the first
      // error.
      default:
        break;
    }
    if (rc != 0) return rc;
  }
  return 0;
}

}  // namespace

// Reads one key-transport recipient: version, recipient identifier, key-encryption algorithm and
// encrypted key, in that order.
int Pkcs7Message::DecodeRecipientInfo(const ByteString& bytes, Pkcs7RecipientInfo& out) {
  DerElement info;
  int rc = Split(bytes.Data(), bytes.Length(), info);
  if (rc != 0) return rc;
  if (info.Tag() != kTagSequence) return kDerMalformed;
  // The later uses of children 1 to 3 have no null test and rely on this count.
  if (info.ChildCount() < 4) return kDerElementMissing;
  if ((rc = ReadInteger(info.FirstChild(), out.version)) != 0) return rc;
  const DerElement* recipient = Child(info, 1);
  // The version tells how the recipient is named: 0 by issuer and serial number, 2 by subject key
  // identifier. Another version sets neither, and the reading goes on.
  if (out.version == 0) {
    DerElement issuerAndSerial;
    if ((rc = Split(recipient->Data(), recipient->Length(), issuerAndSerial)) != 0) return rc;
    const DerElement* serial = Child(issuerAndSerial, 1);
    // A second child implies a first one, so this test also covers the issuer used below.
    if (serial == nullptr) return kDerElementMissing;
    if ((rc = X509Codec::DecodeNameText(*issuerAndSerial.FirstChild(), &out.issuer)) != 0) return rc;
    if ((rc = serial->GetUnsignedInteger(0, out.serialNumber)) != 0) return rc;
  } else if (out.version == 2) {
    if ((rc = recipient->GetElement(0, out.subjectKeyIdentifier)) != 0) return rc;
  }
  if ((rc = X509Codec::DecodeAlgorithmIdentifier(*Child(info, 2), &out.keyEncryptionAlgorithm)) != 0) return rc;
  // The parameters are interpreted only under the OAEP OID. For another algorithm, such as RSA
  // with PKCS#1 v1.5 padding, the OAEP fields are left alone.
  if (std::strcmp(out.keyEncryptionAlgorithm.algorithm.CStr(), kRsaOaepOid) == 0 &&
      (rc = ReadOaepParameters(out.keyEncryptionAlgorithm.parameters, out)) != 0) {
    return rc;
  }
  return Child(info, 3)->GetElement(0, out.encryptedKey);
}

// Requires exactly version, recipient set and encrypted content info, and fills out in that order.
int Pkcs7Message::DecodeEnvelopedData(const ByteString& content, Pkcs7EnvelopedData& out) {
  DerElement enveloped;
  int rc = Split(content.Data(), content.Length(), enveloped);
  if (rc != 0) return rc;
  if (enveloped.Tag() != kTagSequence) return kDerMalformed;
  // originatorInfo and unprotectedAttrs are not read.
  if (enveloped.ChildCount() != 3) return kDerElementMissing;
  if ((rc = ReadInteger(enveloped.FirstChild(), out.version)) != 0) return rc;

  const DerElement* recipients = Child(enveloped, 1);
  if (recipients->Tag() != kTagSet) return kDerMalformed;
  DerElement set;
  if ((rc = Split(recipients->Data(), recipients->Length(), set)) != 0) return rc;
  // Without this, decoding into an object already used would add the new recipients to the old
  // ones.
  out.recipientInfos.Clear();
  for (const DerElement* recipient = set.FirstChild(); recipient != nullptr; recipient = recipient->NextSibling()) {
    // The entry is filled in place, so one that fails to decode stays in the list while the error
    // is returned.
    Pkcs7RecipientInfo* info = out.recipientInfos.AppendNew();
    if (info == nullptr) return kOutOfMemory;
    if ((rc = DecodeRecipientInfo(*recipient, *info)) != 0) return rc;
  }

  const DerElement* encrypted = Child(enveloped, 2);
  DerElement encryptedInfo;
  if ((rc = Split(encrypted->Data(), encrypted->Length(), encryptedInfo)) != 0) return rc;
  if ((rc = ReadOid(encryptedInfo.FirstChild(), out.contentType)) != 0) return rc;
  const DerElement* algorithm = Child(encryptedInfo, 1);
  const DerElement* encryptedContent = Child(encryptedInfo, 2);
  // If the third child exists, so does the second, so algorithm needs no test of its own.
  if (encryptedContent == nullptr) return kDerElementMissing;
  DerElement identifier;
  if ((rc = Split(algorithm->Data(), algorithm->Length(), identifier)) != 0) return rc;
  if ((rc = ReadOid(identifier.FirstChild(), out.contentEncryptionAlgorithm)) != 0) return rc;
  const DerElement* parameters = Child(identifier, 1);
  // Parameters are mandatory here; for a CBC cipher they carry the IV, without which the first
  // block could not be recovered.
  if (parameters == nullptr) return kDerElementMissing;
  if ((rc = parameters->GetElement(0, out.contentEncryptionParameters)) != 0) return rc;
  // [0] IMPLICIT OCTET STRING, primitive or in constructed chunks.
  return der_tree::OctetStringBytes(*encryptedContent, 0x80, out.encryptedContent);
}

}  // namespace velquor
