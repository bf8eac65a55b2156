// Distinguished-name text and DER, algorithm identifiers, EC parameters and
// time texts from arbitrary bytes: the text side goes through the parser,
// the DER writer, the canonical text and the finder; the DER side through
// the attribute printer (every AttributeTypeAndValue of a Name), the
// AlgorithmIdentifier and ECParameters readers.

#include <cstddef>
#include <cstdint>
#include <string>

#include "crypto/pubkey/ec_key.h"
#include "foundation/der/der_element.h"
#include "foundation/strings/packed_string_list.h"
#include "pki/formats/certificate_formats.h"
#include "pki/x509/algorithm_identifier.h"
#include "pki/x509/x509_codec.h"

using namespace velquor;

namespace {

void Text(const std::string& text) {
  PackedStringList pairs;
  X509Codec::ParseNameText(text.c_str(), pairs);
  DerBuffer der;
  if (X509Codec::EncodeName(text.c_str(), der) == 0) {
    // What the encoder writes must read back as a Name.
    DerElement name;
    name.Assign(der.Data(), der.Length());
    if (name.Parse(0) != 0) __builtin_trap();
  }
  ByteString canonical;
  CertificateFormats::CanonicalDistinguishedName(text.c_str(), canonical);
  PackedStringList names;
  names.AppendText("CN=Alice, O=Org");
  names.AppendText(text.c_str());
  X509Codec::FindDistinguishedName(names, text.c_str());
  X509Codec::FindDistinguishedName(names, "o=org, cn=alice");
  DerBuffer time;
  X509Codec::EncodeTime(ByteString(text.c_str()), time);
}

// Prints every attribute of each SET of a Name and of all its pairs at once.
void Name(const uint8_t* data, int length) {
  DerElement name;
  if (name.Assign(data, length) != 0 || name.Parse(0) != 0) return;
  PackedStringList all;
  for (const DerElement* set = name.FirstChild(); set != nullptr; set = set->NextSibling()) {
    for (const DerElement* atv = set->FirstChild(); atv != nullptr; atv = atv->NextSibling()) {
      const DerElement* type = atv->FirstChild();
      if (type == nullptr || type->NextSibling() == nullptr) continue;
      ByteString oid;
      if (type->GetOid(0, oid) != 0) continue;
      PackedStringList pair;
      pair.AppendBytes(oid.Data(), oid.Length());
      pair.AppendBytes(type->NextSibling()->Data(), type->NextSibling()->Length());
      all.AppendBytes(oid.Data(), oid.Length());
      all.AppendBytes(type->NextSibling()->Data(), type->NextSibling()->Length());
      ByteString text;
      X509Codec::FormatAttributePairs(pair, text);
    }
  }
  ByteString text;
  X509Codec::FormatAttributePairs(all, text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  const int length = static_cast<int>(size);
  Text(std::string(reinterpret_cast<const char*>(data), size));
  Name(data, length);

  ByteString der;
  der.Assign(data, length);
  AlgorithmIdentifier id;
  if (X509Codec::DecodeAlgorithmIdentifier(der, &id) == 0) {
    DerBuffer out;
    X509Codec::EncodeAlgorithmIdentifier(&id, out, 1);
    AlgorithmIdentifier copy;
    copy.CopyFrom(id);
  }
  RsaPssParameters pss;
  X509Codec::DecodeRsaPssParameters(der, pss);
  EcKey key;
  X509Codec::DecodeEcParameters(data, length, key);
  return 0;
}
