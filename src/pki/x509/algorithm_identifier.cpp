// AlgorithmIdentifier and RsaPssParameters records, and their DER reader and
// writer.

#include "pki/x509/algorithm_identifier.h"

#include <cstring>
#include <new>

#include "foundation/containers/owned_element.h"
#include "foundation/der/der_element.h"
#include "pki/x509/x509_codec.h"

namespace velquor {

namespace {

// Moves algorithm identifiers between DER bytes and owned records. Decoding takes the OID, keeps
// the parameters element whole and, for id-RSASSA-PSS, fills a second record from those
// parameters. The two record types nest: a PSS record holds identifiers and an identifier may own
// a PSS record, so copying, decoding and deletion pass back and forth between them. A failing step
// ends the work with its code, and fields set before it stay set.
constexpr const char* kSha1Oid = "1.3.14.3.2.26";

// Splits a constructed element and hands out its first child; 447 when it
// has none (an empty SEQUENCE) or is primitive.
int FirstChildOf(DerElement& element, DerElement** child) {
  // Bit 0x20 of the tag byte marks a constructed element: 0x30 (SEQUENCE) and 0xA0 ([0]) have it,
  // 0x02 (INTEGER) does not. The empty test comes first because it guards the read of byte 0.
  if (element.IsEmpty() || (element.Bytes()[0] & 0x20) == 0) return kDerElementMissing;
  const int rc = element.SplitChildren(1, nullptr);
  if (rc != 0) return rc;
  if (element.FirstChild() == nullptr) return kDerElementMissing;
  *child = element.FirstChild();
  return 0;
}

// One INTEGER member of RSASSA-PSS-params: [n] { INTEGER }.
int ReadTaggedInteger(DerElement& member, int32_t& value) {
  DerElement* inner = nullptr;
  int rc = FirstChildOf(member, &inner);
  if (rc != 0) return rc;
  int64_t v = 0;
  rc = inner->GetInteger(0, v);
  // Written only on success, so a member that cannot be read leaves the default (salt length 20,
  // trailer field 1) in place.
  if (rc == 0) value = static_cast<int32_t>(v);
  return rc;
}

// [1] { SEQUENCE { OID mgf, AlgorithmIdentifier { OID hash, ... } } }.
int ReadMaskGen(DerElement& member, RsaPssParameters& target) {
  DerElement* maskGen = nullptr;
  int rc = FirstChildOf(member, &maskGen);
  if (rc != 0) return rc;
  DerElement* mgfOid = nullptr;
  rc = FirstChildOf(*maskGen, &mgfOid);
  if (rc != 0) return rc;
  rc = mgfOid->GetOid(0, target.maskGenAlgorithm);
  if (rc != 0) return rc;
  // The hash identifier follows the MGF OID as its sibling. Only its OID is taken; parameters
  // after that OID are ignored.
  DerElement* hash = mgfOid->NextSibling();
  if (hash == nullptr) return kDerElementMissing;
  DerElement* hashOid = nullptr;
  rc = FirstChildOf(*hash, &hashOid);
  if (rc != 0) return rc;
  return hashOid->GetOid(0, target.maskGenHashAlgorithm.algorithm);
}

}  // namespace

AlgorithmIdentifier::~AlgorithmIdentifier() { delete pssParameters; }

int AlgorithmIdentifier::CopyFrom(const AlgorithmIdentifier& source) {
  // Without this test a self-copy would delete the PSS record below and then look for it in the
  // source.
  if (&source == this) return 0;
  int rc = algorithm.CopyFrom(source.algorithm);
  if (rc == 0) rc = parameters.CopyFrom(source.parameters);
  if (rc != 0) return rc;
  delete pssParameters;
  // Reset before the early return, or the destructor would delete the same record again.
  pssParameters = nullptr;
  if (source.pssParameters == nullptr) return 0;
  pssParameters = new (std::nothrow) RsaPssParameters();
  if (pssParameters == nullptr) return kOutOfMemory;
  return pssParameters->CopyFrom(*source.pssParameters);
}

AlgorithmIdentifier* AlgorithmIdentifier::Clone() const { return CloneByCopy(*this); }

RsaPssParameters::RsaPssParameters() : maskGenAlgorithm(kMgf1Oid) { hashAlgorithm.algorithm.Assign(kSha1Oid); }

int RsaPssParameters::CopyFrom(const RsaPssParameters& source) {
  if (&source == this) return 0;
  int rc = hashAlgorithm.CopyFrom(source.hashAlgorithm);
  if (rc == 0) rc = maskGenAlgorithm.CopyFrom(source.maskGenAlgorithm);
  if (rc == 0) rc = maskGenHashAlgorithm.CopyFrom(source.maskGenHashAlgorithm);
  if (rc != 0) return rc;
  saltLength = source.saltLength;
  trailerField = source.trailerField;
  return 0;
}

int X509Codec::DecodeAlgorithmIdentifier(const ByteString& der, AlgorithmIdentifier* target) {
  if (target == nullptr) return x509_codes::kUnusable;
  DerElement element;
  int rc = element.Assign(der.Data(), der.Length());
  if (rc != 0) return rc;
  DerElement* oid = nullptr;
  rc = FirstChildOf(element, &oid);
  if (rc != 0) return rc;
  rc = oid->GetOid(0, target->algorithm);
  if (rc != 0) return rc;
  // The whole element is copied, tag and length included, because the encoder appends these bytes
  // verbatim. With no second child the copy is skipped and a fresh target keeps its empty
  // parameters.
  if (const DerElement* params = oid->NextSibling(); params != nullptr) {
    rc = target->parameters.CopyFrom(*params);
    if (rc != 0) return rc;
  }
  if (std::strcmp(target->algorithm.CStr(), kRsaPssOid) != 0) return 0;
  // A new record starts from the constructor's defaults, so members absent from the DER do not
  // inherit values from an earlier decode.
  delete target->pssParameters;
  target->pssParameters = new (std::nothrow) RsaPssParameters();
  if (target->pssParameters == nullptr) return kOutOfMemory;
  return DecodeRsaPssParameters(target->parameters, *target->pssParameters);
}

int X509Codec::DecodeRsaPssParameters(const ByteString& der, RsaPssParameters& target) {
  DerElement element;
  int rc = element.Assign(der.Data(), der.Length());
  if (rc != 0) return rc;
  // FirstChildOf is not used here because it rejects an element without children, while an empty
  // SEQUENCE is valid PSS parameters: each member is optional and the loop then leaves the
  // defaults.
  rc = element.SplitChildren(1, nullptr);
  if (rc != 0) return rc;
  for (DerElement* member = element.FirstChild(); member != nullptr; member = member->NextSibling()) {
    // Members are told apart by tag byte, not position. The bytes A2 03 02 01 20 select the 0xA2
    // case, whose inner INTEGER 02 01 20 sets saltLength to 32. An empty member maps to 0 and is
    // skipped like an unknown tag.
    switch (member->IsEmpty() ? 0 : member->Bytes()[0]) {
      case 0xA0: {
        DerElement* inner = nullptr;
        rc = FirstChildOf(*member, &inner);
        if (rc == 0) rc = DecodeAlgorithmIdentifier(*inner, &target.hashAlgorithm);
        break;
      }
      case 0xA1:
        rc = ReadMaskGen(*member, target);
        break;
      case 0xA2:
        rc = ReadTaggedInteger(*member, target.saltLength);
        break;
      case 0xA3:
        rc = ReadTaggedInteger(*member, target.trailerField);
        break;
      default:
        break;
    }
    if (rc != 0) return rc;
  }
  return 0;
}

int X509Codec::EncodeAlgorithmIdentifier(const AlgorithmIdentifier* identifier, DerBuffer& out, int withParameters) {
  if (identifier == nullptr) return x509_codes::kUnusable;
  // Built apart from out, so a failure while composing the element adds nothing to the caller's
  // buffer.
  DerBuffer scratch;
  int rc = scratch.BeginIndefinite(0x30);
  if (rc == 0) rc = scratch.AppendOid(identifier->algorithm.CStr());
  if (rc == 0 && withParameters != 0) {
    // Empty parameters are written as NULL (05 00). To leave the element out altogether, the
    // caller passes withParameters as 0.
    rc = identifier->parameters.IsEmpty()
             ? scratch.AppendEmptyElement(0x05)
             : scratch.AppendBytes(identifier->parameters.Data(), identifier->parameters.Length());
  }
  if (rc == 0) rc = scratch.EndConstructed(0);
  if (rc == 0) rc = out.AppendBytes(scratch.Data(), scratch.Length());
  return rc;
}

}  // namespace velquor
