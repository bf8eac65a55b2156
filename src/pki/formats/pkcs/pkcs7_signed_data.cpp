// PKCS#7 / CMS messages: the ContentInfo reader with its dispatch, the
// SignedData reader (certificates, extended certificates, CRLs, signer infos
// with their attributes) and writer. Elements are read as trees, so BER
// indefinite lengths read like their DER forms; nesting is bounded by the
// tree.

#include <cstring>
#include <new>

#include "foundation/der/der_element.h"
#include "pki/formats/der_tree_reading.h"
#include "pki/formats/pkcs/pkcs7_message.h"
#include "pki/store/p7b_certificate_bundle.h"
#include "pki/store/pkcs7_records.h"
#include "pki/x509/certificate.h"
#include "pki/x509/certificate_revocation_list.h"
#include "pki/x509/x509_codec.h"

namespace velquor {

using der_tree::Child;
using der_tree::ReadInteger;
using der_tree::ReadOid;
using der_tree::Split;

namespace {

// The octets here include the class and constructed bits: 0x80 for context-specific plus 0x20 for
// constructed plus the number, so [1] is 0x80 + 0x20 + 1 = 0xA1. The key identifier is primitive
// and lacks the 0x20, which is why [0] appears below both as 0xA0 and as 0x80.
constexpr uint8_t kTagBoolean = 0x01;
constexpr uint8_t kTagInteger = 0x02;
constexpr uint8_t kTagOctetString = 0x04;
constexpr uint8_t kTagSequence = 0x30;
constexpr uint8_t kTagSet = 0x31;
constexpr uint8_t kTagContext0 = 0xA0;
constexpr uint8_t kTagContext1 = 0xA1;
constexpr uint8_t kTagKeyIdentifier = 0x80;  // [0] IMPLICIT SubjectKeyIdentifier

constexpr const char* kContentTypeOid = "1.2.840.113549.1.9.3";
constexpr const char* kMessageDigestOid = "1.2.840.113549.1.9.4";
constexpr const char* kSigningTimeOid = "1.2.840.113549.1.9.5";

// out := the contents octets of an element; an OCTET STRING in constructed
// chunks is joined.
int Contents(const DerElement& element, ByteString& out) {
  // 0x04 | 0x20 is 0x24, the constructed OCTET STRING of BER, whose plain contents would still
  // hold the header of each chunk. For any other tag the header is dropped and the contents octets
  // are taken as they are.
  if (element.Tag() == (kTagOctetString | 0x20)) return der_tree::OctetStringBytes(element, kTagOctetString, out);
  return element.GetElement(0, out);
}

// Each element of a SET (or of the implicitly tagged SET) through read.
template <class T, class Read>
int ReadEach(const DerElement& set, LazyPointerArray<T>& list, Read read) {
  DerElement elements;
  // The set is split again from its complete encoding, so its members become the children of
  // elements. A set without members leaves the list as it was and gives 0.
  int rc = Split(set.Data(), set.Length(), elements);
  for (const DerElement* e = elements.FirstChild(); rc == 0 && e != nullptr; e = e->NextSibling()) {
    // The item joins the list before it is read. When read fails, the loop ends and the partly
    // filled item stays as the last entry, so a list is complete only if 0 came back. Nothing is
    // cleared here; callers empty the list first.
    T* item = list.AppendNew();
    if (item == nullptr) return kOutOfMemory;
    rc = read(*e, *item);
  }
  return rc;
}

// Serves both attribute fields of a signer info. The tag, [0] or [1], stands in place of the SET
// tag, so the attributes are its direct children and the caller has to test the tag.
int ReadAttributes(const DerElement& set, LazyPointerArray<AsnAttribute>& list) {
  list.Clear();
  return ReadEach(set, list, [](const DerElement& e, AsnAttribute& a) { return X509Codec::DecodeAttribute(e, a); });
}

// Writes the identifier with its parameters exactly as received (none
// stays none).
int WriteAlgorithm(const AlgorithmIdentifier& identifier, DerBuffer& out) {
  return X509Codec::EncodeAlgorithmIdentifier(&identifier, out, identifier.parameters.IsEmpty() ? 0 : 1);
}

}  // namespace

// --- ContentInfo ---------------------------------------------------------------

Pkcs7Message::~Pkcs7Message() { Clear(); }

// Runs at the start of each Parse and again from the destructor. The pointers must go back to null
// after the delete, because Parse can return before it creates new objects, and the next Clear
// would otherwise delete the old ones a second time.
int Pkcs7Message::Clear() {
  delete signedData;
  signedData = nullptr;
  delete envelopedData;
  envelopedData = nullptr;
  dataContent = false;
  encryptedDataContent = false;
  contentType.Clear();
  content.Clear();
  return 0;
}

int Pkcs7Message::Parse() {
  Clear();
  ByteString work;
  // Base64 is decoded in place in this copy, so input keeps the form the caller gave and Parse can
  // be repeated.
  int rc = work.CopyFrom(input);
  if (rc != 0) return rc;
  // rc is assigned only when the text test holds; bytes that are not Base64 text go on unchanged
  // as DER. The first octet alone could not decide this, since the SEQUENCE tag 0x30 is also the
  // character 0.
  if (X509Codec::IsBase64Text(work.CStr(), work.Length()) && (rc = work.DecodeBase64(0, 0, 0)) != 0) return rc;
  DerElement info;
  if ((rc = Split(work.Data(), work.Length(), info)) != 0) return rc;
  // This count is what allows Child(info, 1) to be used below without a null test.
  if (info.ChildCount() < 2) return kDerElementMissing;
  if ((rc = ReadOid(info.FirstChild(), contentType)) != 0) return rc;
  // The [0] may use an indefinite length: its one element is taken whole.
  DerElement explicitContent;
  const DerElement* tagged = Child(info, 1);
  if (tagged->Tag() != kTagContext0) return kDerMalformed;
  if ((rc = Split(tagged->Data(), tagged->Length(), explicitContent)) != 0) return rc;
  if (explicitContent.FirstChild() == nullptr) return kDerElementMissing;
  // content keeps the tag and length of the inner element, since the decoders below split it again
  // and check its outer tag themselves.
  if ((rc = content.CopyFrom(*explicitContent.FirstChild())) != 0) return rc;

  const char* type = contentType.CStr();
  if (std::strcmp(type, kDataOid) == 0) {
    dataContent = true;
  } else if (std::strcmp(type, kEncryptedDataOid) == 0) {
    encryptedDataContent = true;
  } else if (std::strcmp(type, kSignedDataOid) == 0) {
    // The object is stored in the member before it is decoded. If decoding fails, the partly
    // filled record stays reachable and is freed by the next Clear or by the destructor.
    signedData = new (std::nothrow) Pkcs7SignedData();
    if (signedData == nullptr) return kOutOfMemory;
    return X509Codec::DecodeSignedData(content, *signedData);
  } else if (std::strcmp(type, kEnvelopedDataOid) == 0) {
    envelopedData = new (std::nothrow) Pkcs7EnvelopedData();
    if (envelopedData == nullptr) return kOutOfMemory;
    return DecodeEnvelopedData(content, *envelopedData);
  }
  // For a content type outside the four, contentType and content are filled while both pointers
  // are null and both markers false; a caller has to test these, not just the 0.
  return 0;
}

// --- SignedData ------------------------------------------------------------------

int X509Codec::DecodeSignedData(const ByteString& bytes, Pkcs7SignedData& out) {
  DerElement signedData;
  int rc = Split(bytes.Data(), bytes.Length(), signedData);
  if (rc != 0) return rc;
  if (signedData.Tag() != kTagSequence) return kDerMalformed;
  // The four mandatory fields are version, digestAlgorithms, the encapsulated content and
  // signerInfos. With four children the steps to the next sibling down to the fourth field need no
  // null test; whether the fourth really is signerInfos is settled further down.
  if (signedData.ChildCount() < 4) return kDerElementMissing;
  const DerElement* field = signedData.FirstChild();
  if ((rc = ReadInteger(field, out.version)) != 0) return rc;

  field = field->NextSibling();
  if (field->Tag() != kTagSet) return kDerMalformed;
  out.digestAlgorithms.Clear();
  if ((rc = ReadEach(*field, out.digestAlgorithms, [](const DerElement& e, AlgorithmIdentifier& a) {
         return X509Codec::DecodeAlgorithmIdentifier(e, &a);
       })) != 0) {
    return rc;
  }

  field = field->NextSibling();
  DerElement encapsulated;
  // The tag is tested first, so rc is still 0 when the tag is wrong. That is how the return below
  // tells a wrong tag (446) from a failure of Split, whose own code is passed on.
  if (field->Tag() != kTagSequence || (rc = Split(field->Data(), field->Length(), encapsulated)) != 0) {
    return rc != 0 ? rc : kDerMalformed;
  }
  if ((rc = ReadOid(encapsulated.FirstChild(), out.contentType)) != 0) return rc;
  out.content.Clear();
  // The [0] is optional: a detached signature has none, and then content stays empty and the
  // result is still 0.
  if (const DerElement* tagged = Child(encapsulated, 1)) {
    DerElement explicitContent;
    if (tagged->Tag() != kTagContext0) return kDerMalformed;
    if ((rc = Split(tagged->Data(), tagged->Length(), explicitContent)) != 0) return rc;
    if (explicitContent.FirstChild() == nullptr) return kDerElementMissing;
    if ((rc = Contents(*explicitContent.FirstChild(), out.content)) != 0) return rc;
  }

  field = field->NextSibling();
  out.certificates.Clear();
  // [0] IMPLICIT replaces the SET tag, so the certificates are direct children of this element,
  // unlike the explicit [0] around the content above, which wraps one further element.
  if (field->Tag() == kTagContext0) {
    rc = ReadEach(*field, out.certificates, [](const DerElement& e, CmsCertificateChoice& c) {
      return X509Codec::DecodeCertificateChoice(e.Data(), e.Length(), c);
    });
    if (rc != 0) return rc;
    field = field->NextSibling();
  }
  // The list is emptied before the tag is tested, so that a reused record does not keep old CRLs
  // when the field is absent. field itself can be null here, once the certificates were the last
  // child.
  out.crls.Clear();
  if (field != nullptr && field->Tag() == kTagContext1) {
    rc = ReadEach(*field, out.crls,
                  [](const DerElement& e, CertificateRevocationList& crl) { return crl.Parse(e.Data(), e.Length()); });
    if (rc != 0) return rc;
    field = field->NextSibling();
  }
  // Reached with null when optional fields made up the count: version, digestAlgorithms, content
  // and [0] are four children, yet signerInfos is missing, which gives 447.
  if (field == nullptr) return kDerElementMissing;
  // signerInfos has to be the last field; an element after it makes the whole SignedData
  // malformed.
  if (field->Tag() != kTagSet || field->NextSibling() != nullptr) return kDerMalformed;
  out.signerInfos.Clear();
  // An empty SET is accepted and gives no signer infos, which is the form EncodeP7bBundle writes.
  return ReadEach(*field, out.signerInfos,
                  [](const DerElement& e, Pkcs7SignerInfo& info) { return X509Codec::DecodeSignerInfo(e, info); });
}

// The first octet, the tag, picks the reader: 0x30 is a plain certificate, 0xA0 an extended one.
// For other tags the result is 0 and the entry that ReadEach has already appended stays in the
// list, so the count of certificates can exceed the number of decoded ones.
int X509Codec::DecodeCertificateChoice(const void* data, int32_t length, CmsCertificateChoice& out) {
  if (data == nullptr || length < 1) return kDerElementMissing;
  const uint8_t first = *static_cast<const uint8_t*>(data);
  if (first == kTagSequence) return DecodeCertificate(data, length, out.certificate);
  if (first == kTagContext0) return DecodeExtendedCertificate(data, length, out.extended);
  return 0;  // an attribute certificate or another choice: kept empty
}

int X509Codec::DecodeExtendedCertificate(const void* data, int32_t length, ExtendedCertificate& out) {
  DerElement certificate;
  int rc = Split(data, length, certificate);
  if (rc != 0) return rc;
  // The three elements are the info, the signature algorithm and the signature; the count covers
  // the unchecked NextSibling and Child(certificate, 2) below.
  if (certificate.ChildCount() < 3) return kDerElementMissing;
  const DerElement* info = certificate.FirstChild();
  if ((rc = DecodeExtendedCertificateInfo(info->Data(), info->Length(), out.info)) != 0) return rc;
  if ((rc = DecodeAlgorithmIdentifier(*info->NextSibling(), &out.signatureAlgorithm)) != 0) return rc;
  // The BIT STRING's contents, the unused-bits octet first.
  return Child(certificate, 2)->GetElement(0, out.signature);
}

int X509Codec::DecodeExtendedCertificateInfo(const void* data, int32_t length, ExtendedCertificateInfo& out) {
  DerElement info;
  int rc = Split(data, length, info);
  if (rc != 0) return rc;
  // Version, certificate and attributes, in this order; with three children, both Child calls
  // below yield an element.
  if (info.ChildCount() < 3) return kDerElementMissing;
  if ((rc = ReadInteger(info.FirstChild(), out.version)) != 0) return rc;
  const DerElement* certificate = Child(info, 1);
  if ((rc = DecodeCertificate(certificate->Data(), certificate->Length(), out.certificate)) != 0) return rc;
  out.attributes.Clear();
  // These attributes are not read by DecodeAttribute, because their layout differs: an OID, an
  // optional BOOLEAN, then one value element that is kept with its tag and length.
  return ReadEach(*Child(info, 2), out.attributes, [](const DerElement& e, AsnAttribute& attribute) {
    DerElement fields;
    int code = Split(e.Data(), e.Length(), fields);
    if (code == 0) code = ReadOid(fields.FirstChild(), attribute.oid);
    if (code != 0) return code;
    const DerElement* next = Child(fields, 1);
    if (next != nullptr && next->Tag() == kTagBoolean) {
      ByteString flag;
      if ((code = next->GetElement(0, flag)) != 0) return code;
      // Any first octet other than 0 counts as true, as BER allows, not just the 0xFF of DER.
      // Without a BOOLEAN the flag is not assigned at all.
      attribute.flag = !flag.IsEmpty() && flag.Bytes()[0] != 0 ? 1 : 0;
      next = next->NextSibling();
    }
    // The cast gives this return the same type as the others; the return type of the lambda is
    // deduced, so they must agree.
    if (next == nullptr) return static_cast<int>(kDerElementMissing);
    return attribute.value.CopyFrom(*next);
  });
}

int X509Codec::DecodeSignerInfo(const ByteString& bytes, Pkcs7SignerInfo& out) {
  DerElement info;
  int rc = Split(bytes.Data(), bytes.Length(), info);
  if (rc != 0) return rc;
  if (info.Tag() != kTagSequence) return kDerMalformed;
  // Five are mandatory: version, signer identifier, digest algorithm, signature algorithm and
  // signature. The optional [0] in the middle can use up one of the five, so the signature is
  // tested again below.
  if (info.ChildCount() < 5) return kDerElementMissing;
  const DerElement* field = info.FirstChild();
  if ((rc = ReadInteger(field, out.version)) != 0) return rc;

  field = field->NextSibling();
  // The tag decides which identifier is read; the version read above plays no part in the choice.
  if (field->Tag() == kTagKeyIdentifier) {
    if ((rc = field->GetElement(0, out.subjectKeyIdentifier)) != 0) return rc;
  } else {
    DerElement issuerAndSerial;
    if (field->Tag() != kTagSequence) return kDerMalformed;
    if ((rc = Split(field->Data(), field->Length(), issuerAndSerial)) != 0) return rc;
    const DerElement* name = issuerAndSerial.FirstChild();
    const DerElement* serial = Child(issuerAndSerial, 1);
    // A second child implies a first one, so this test also covers name.
    if (serial == nullptr) return kDerElementMissing;
    if (serial->Tag() != kTagInteger) return kDerMalformed;
    // Issuer and serial are each kept twice: the encoding as received, which EncodeSignerInfo
    // prefers when writing, and a decoded form for use by callers.
    if ((rc = out.issuerDer.CopyFrom(*name)) != 0) return rc;
    if ((rc = DecodeNameText(*name, &out.issuer)) != 0) return rc;
    if ((rc = out.serialNumberDer.CopyFrom(*serial)) != 0) return rc;
    if ((rc = serial->GetUnsignedInteger(0, out.serialNumber)) != 0) return rc;
  }

  field = field->NextSibling();
  if ((rc = DecodeAlgorithmIdentifier(*field, &out.digestAlgorithm)) != 0) return rc;
  field = field->NextSibling();
  out.authenticatedAttributes.Clear();
  out.authenticatedAttributesDer.Clear();
  if (field->Tag() == kTagContext0) {
    // Kept byte for byte under the received tag 0xA0, because the signature covers these
    // attributes. CMS hashes them with the SET tag 0x31 in place of 0xA0, so a check of the
    // signature has to exchange that first octet.
    if ((rc = out.authenticatedAttributesDer.CopyFrom(*field)) != 0) return rc;
    if ((rc = ReadAttributes(*field, out.authenticatedAttributes)) != 0) return rc;
    field = field->NextSibling();
  }
  // With [0] present and five children, field is the fifth, the signature algorithm, and no
  // sibling follows it: 447 instead of a read through null.
  const DerElement* signature = field != nullptr ? field->NextSibling() : nullptr;
  if (signature == nullptr) return kDerElementMissing;
  if ((rc = DecodeAlgorithmIdentifier(*field, &out.signatureAlgorithm)) != 0) return rc;
  if (signature->Tag() != kTagOctetString) return kDerMalformed;
  if ((rc = signature->GetElement(0, out.signature)) != 0) return rc;
  out.unauthenticatedAttributes.Clear();
  const DerElement* unauthenticated = signature->NextSibling();
  if (unauthenticated != nullptr && unauthenticated->Tag() == kTagContext1) {
    return ReadAttributes(*unauthenticated, out.unauthenticatedAttributes);
  }
  return 0;
}

// Fills two views of one attribute: value is the complete SET, which EncodeSignerInfo writes back,
// and values holds one entry for each member, in a form that depends on the attribute type.
int X509Codec::DecodeAttribute(const ByteString& bytes, AsnAttribute& out) {
  DerElement attribute;
  int rc = Split(bytes.Data(), bytes.Length(), attribute);
  if (rc != 0) return rc;
  if (attribute.Tag() != kTagSequence) return kDerMalformed;
  if ((rc = ReadOid(attribute.FirstChild(), out.oid)) != 0) return rc;
  const DerElement* set = Child(attribute, 1);
  if (set == nullptr) return kDerElementMissing;
  if (set->Tag() != kTagSet) return kDerMalformed;
  if ((rc = out.value.CopyFrom(*set)) != 0) return rc;
  DerElement values;
  if ((rc = Split(set->Data(), set->Length(), values)) != 0) return rc;
  out.values.Clear();
  const char* type = out.oid.CStr();
  ByteString item;
  for (const DerElement* v = values.FirstChild(); v != nullptr; v = v->NextSibling()) {
    if (std::strcmp(type, kContentTypeOid) == 0) {
      // A content type is stored as dotted text, ready to compare with the OID constants.
      rc = ReadOid(v, item);
    } else if (std::strcmp(type, kSigningTimeOid) == 0) {
      ByteString contents;
      rc = v->GetElement(0, contents);
      // The tag goes along because the contents alone do not name their format: UTCTime (0x17) has
      // a two-digit year, GeneralizedTime (0x18) a four-digit one. The entry is text in the
      // 14-character pattern; any failure of DecodeTime is answered as 446.
      if (rc == 0 && DecodeTime(contents, item, v->Tag(), "yyyyMMddHHmmss", 0, nullptr) != 0) rc = kDerMalformed;
    } else if (std::strcmp(type, kMessageDigestOid) == 0) {
      // The digest without its header: a SHA-256 value encoded as 04 20 and 32 octets is stored as
      // those 32 octets.
      rc = v->GetElement(0, item);
    } else {
      // Values of other types keep tag and length, so a caller can still decode them.
      rc = item.CopyFrom(*v);
    }
    if (rc == 0) rc = out.values.AppendBytes(item.Data(), item.Length());
    if (rc != 0) return rc;
  }
  return 0;
}

// --- Writers -----------------------------------------------------------------------

int X509Codec::EncodeCertificateChoice(CmsCertificateChoice& in, DerBuffer& out) {
  // A choice without a signed plain certificate, such as an extended or an unread one, adds no
  // bytes and is no error. Reading a SignedData and writing it again therefore drops these
  // entries.
  if (in.certificate.signatureValue.IsEmpty()) return 0;
  return EncodeCertificate(in.certificate, out);
}

int X509Codec::EncodeSignerInfo(Pkcs7SignerInfo& in, DerBuffer& out) {
  DerBuffer info;
  int rc = info.AppendInteger(in.version);
  // A key identifier takes precedence over issuer and serial when both are set. The branch below
  // has to test rc again, since a failed AppendInteger also leads there.
  if (rc == 0 && !in.subjectKeyIdentifier.IsEmpty()) {
    rc = info.AppendElement(in.subjectKeyIdentifier.Data(), in.subjectKeyIdentifier.Length(), kTagKeyIdentifier);
  } else if (rc == 0) {
    DerBuffer issuerAndSerial;
    // The received Name is preferred because encoding the text anew may choose other string types,
    // and the issuer would then no longer match the certificate octet for octet. The text is used
    // when a record was built by hand and has no encoding.
    rc = in.issuerDer.IsEmpty() ? EncodeName(in.issuer.CStr(), issuerAndSerial)
                                : issuerAndSerial.AppendBytes(in.issuerDer.Data(), in.issuerDer.Length());
    if (rc == 0) {
      rc = in.serialNumberDer.IsEmpty()
               ? issuerAndSerial.AppendUnsignedInteger(in.serialNumber.Data(), in.serialNumber.Length())
               : issuerAndSerial.AppendBytes(in.serialNumberDer.Data(), in.serialNumberDer.Length());
    }
    if (rc == 0) rc = issuerAndSerial.WrapContentsAnyLength(kTagSequence);
    if (rc == 0) rc = info.AppendBytes(issuerAndSerial.Data(), issuerAndSerial.Length());
  }
  if (rc == 0) rc = WriteAlgorithm(in.digestAlgorithm, info);
  // Signed attributes come from the stored encoding alone; entries changed or added in
  // authenticatedAttributes do not reach the output. Encoding them again could alter octets that
  // the signature covers.
  if (rc == 0 && !in.authenticatedAttributesDer.IsEmpty()) {
    rc = info.AppendBytes(in.authenticatedAttributesDer.Data(), in.authenticatedAttributesDer.Length());
  }
  if (rc == 0) rc = WriteAlgorithm(in.signatureAlgorithm, info);
  if (rc == 0) rc = info.AppendElement(in.signature.Data(), in.signature.Length(), kTagOctetString);
  // The unsigned attributes, by contrast, are built anew from the list. Each value must hold the
  // complete SET, tag included, as DecodeAttribute leaves it; the entries in values are not
  // consulted. With an empty list the [1] is left out.
  if (rc == 0 && in.unauthenticatedAttributes.Count() > 0) {
    DerBuffer attributes;
    for (int i = 0; rc == 0 && i < in.unauthenticatedAttributes.Count(); ++i) {
      AsnAttribute* attribute = in.unauthenticatedAttributes.At(i);
      if (attribute == nullptr) return kOutOfMemory;
      DerBuffer one;
      rc = one.AppendOid(attribute->oid.CStr());
      if (rc == 0) rc = one.AppendBytes(attribute->value.Data(), attribute->value.Length());
      if (rc == 0) rc = one.WrapContentsAnyLength(kTagSequence);
      if (rc == 0) rc = attributes.AppendBytes(one.Data(), one.Length());
    }
    if (rc == 0) rc = attributes.WrapContentsAnyLength(kTagContext1);
    if (rc == 0) rc = info.AppendBytes(attributes.Data(), attributes.Length());
  }
  if (rc == 0) rc = info.WrapContentsAnyLength(kTagSequence);
  // The signer info is built in its own buffer and appended in one step, so an earlier failure
  // leaves out as it was.
  return rc == 0 ? out.AppendBytes(info.Data(), info.Length()) : rc;
}

// Writes the fields in the order DecodeSignedData reads them. Each part is built in a buffer of
// its own and wrapped once its contents are known, and after a failure rc keeps the later steps
// from running.
int X509Codec::EncodeSignedData(Pkcs7SignedData& in, DerBuffer& out) {
  DerBuffer data;
  int rc = data.AppendInteger(in.version);
  DerBuffer set;
  for (int i = 0; rc == 0 && i < in.digestAlgorithms.Count(); ++i) {
    AlgorithmIdentifier* algorithm = in.digestAlgorithms.At(i);
    rc = algorithm == nullptr ? kOutOfMemory : WriteAlgorithm(*algorithm, set);
  }
  // Wrapped and written even without algorithms, because the field is mandatory; the optional
  // fields below are skipped when their lists are empty.
  if (rc == 0) rc = set.WrapContentsAnyLength(kTagSet);
  if (rc == 0) rc = data.AppendBytes(set.Data(), set.Length());

  DerBuffer encapsulated;
  if (rc == 0) rc = encapsulated.AppendOid(in.contentType.CStr());
  // Content gets two headers: five octets become 04 05 and the octets, then A0 07 around that.
  // Empty content writes no [0], the detached form.
  if (rc == 0 && !in.content.IsEmpty()) {
    DerBuffer octets;
    rc = octets.AppendElement(in.content.Data(), in.content.Length(), kTagOctetString);
    if (rc == 0) rc = octets.WrapContentsAnyLength(kTagContext0);
    if (rc == 0) rc = encapsulated.AppendBytes(octets.Data(), octets.Length());
  }
  if (rc == 0) rc = encapsulated.WrapContentsAnyLength(kTagSequence);
  if (rc == 0) rc = data.AppendBytes(encapsulated.Data(), encapsulated.Length());

  if (rc == 0 && in.certificates.Count() > 0) {
    DerBuffer certificates;
    for (int i = 0; rc == 0 && i < in.certificates.Count(); ++i) {
      CmsCertificateChoice* choice = in.certificates.At(i);
      rc = choice == nullptr ? kOutOfMemory : EncodeCertificateChoice(*choice, certificates);
    }
    if (rc == 0) rc = certificates.WrapContentsAnyLength(kTagContext0);
    if (rc == 0) rc = data.AppendBytes(certificates.Data(), certificates.Length());
  }
  if (rc == 0 && in.crls.Count() > 0) {
    DerBuffer crls;
    for (int i = 0; rc == 0 && i < in.crls.Count(); ++i) {
      CertificateRevocationList* crl = in.crls.At(i);
      rc = crl == nullptr ? kOutOfMemory : crl->Encode(crls);
    }
    if (rc == 0) rc = crls.WrapContentsAnyLength(kTagContext1);
    if (rc == 0) rc = data.AppendBytes(crls.Data(), crls.Length());
  }
  // Like digestAlgorithms, this SET is written even when the list is empty, since DecodeSignedData
  // demands it as the last field.
  DerBuffer signers;
  for (int i = 0; rc == 0 && i < in.signerInfos.Count(); ++i) {
    Pkcs7SignerInfo* signer = in.signerInfos.At(i);
    rc = signer == nullptr ? kOutOfMemory : EncodeSignerInfo(*signer, signers);
  }
  if (rc == 0) rc = signers.WrapContentsAnyLength(kTagSet);
  if (rc == 0) rc = data.AppendBytes(signers.Data(), signers.Length());
  if (rc == 0) rc = data.WrapContentsAnyLength(kTagSequence);
  return rc == 0 ? out.AppendBytes(data.Data(), data.Length()) : rc;
}

// --- P7B bundles -----------------------------------------------------------------

int X509Codec::DecodeP7bBundle(const void* data, int32_t length, P7bCertificateBundle& bundle) {
  if (data == nullptr || length == 0) return kDerElementMissing;
  if (length < 0) length = 0;
  Pkcs7Message message;
  int rc = message.input.Assign(data, length);
  if (rc == 0) rc = message.Parse();
  if (rc != 0) return rc;
  // Being a readable PKCS#7 message is not enough: it must be a SignedData with at least one
  // certificate entry. The bundle is first changed after this test, so a refused input leaves it
  // alone.
  if (message.signedData == nullptr || message.signedData->certificates.Count() < 1) return kDerMalformed;
  if ((rc = bundle.data.Assign(data, length)) != 0) return rc;
  // A copy is needed because message owns the record and deletes it when this function returns.
  return bundle.signedData.CopyFrom(*message.signedData);
}

// Builds a SignedData that serves only to carry certificates: type data, no content, no digest
// algorithms and no signers. The result is DER, not Base64.
int X509Codec::EncodeP7bBundle(LazyPointerArray<Certificate>& certificates, ByteString& out) {
  Pkcs7SignedData signedData;
  signedData.version = 1;
  int rc = signedData.contentType.Assign(Pkcs7Message::kDataOid);
  for (int i = 0; rc == 0 && i < certificates.Count(); ++i) {
    Certificate* certificate = certificates.At(i);
    CmsCertificateChoice* choice = signedData.certificates.AppendNew();
    if (certificate == nullptr || choice == nullptr) return kOutOfMemory;
    // A certificate with an empty signatureValue is copied here, but EncodeCertificateChoice then
    // writes nothing for it.
    rc = choice->certificate.CopyFrom(*certificate);
  }
  DerBuffer info;
  if (rc == 0) rc = info.AppendOid(Pkcs7Message::kSignedDataOid);
  DerBuffer content;
  if (rc == 0) rc = EncodeSignedData(signedData, content);
  // This [0] is the explicit one of ContentInfo, around the whole SignedData; together with the
  // OID before it and the SEQUENCE around both, it forms what Pkcs7Message::Parse takes apart.
  if (rc == 0) rc = content.WrapContentsAnyLength(kTagContext0);
  if (rc == 0) rc = info.AppendBytes(content.Data(), content.Length());
  if (rc == 0) rc = info.WrapContentsAnyLength(kTagSequence);
  return rc == 0 ? out.Assign(info.Data(), info.Length()) : rc;
}

}  // namespace velquor
