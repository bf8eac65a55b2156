// The XML key reader: RSAKeyValue, DSAKeyValue and X509Data elements anywhere
// in a document, found breadth-first.

#include <cstring>

#include "pki/formats/certificate_formats.h"
#include "pki/x509/asymmetric_key.h"
#include "xml/xml_compact_dom.h"
#include "xml/xml_dom_reader.h"

namespace velquor {

namespace {

using certificate_format_codes::kMissingXmlChild;
using certificate_format_codes::kNoKeyText;

struct XmlField {
  const char* name;
  bool required;
  ByteString* target;
};

// value := the Base64-decoded text of the named child; 208 when a required
// child is absent (an optional one leaves value as it was).
int ReadChild(const XmlDomCursor& element, const XmlField& field) {
  XmlDomCursor child;
  if (element.ChildByName(field.name, &child) != 0) return field.required ? kMissingXmlChild : 0;
  ByteString text;
  const int rc = text.Assign(child.GetText());
  return rc != 0 ? rc : (text.DecodeBase64(0, 0, 0) == 0 ? field.target->Assign(text.Data(), text.Length()) : 0);
}

int ReadKey(const XmlDomCursor& element, bool rsa, LazyPointerArray<AsymmetricKey>& keys) {
  AsymmetricKey key;
  key.type = rsa ? AsymmetricKey::kRsa : AsymmetricKey::kDsa;
  const XmlField rsaFields[] = {{"Modulus", true, &key.rsa.n}, {"Exponent", true, &key.rsa.e},
                                {"D", false, &key.rsa.d},      {"P", false, &key.rsa.p},
                                {"Q", false, &key.rsa.q},      {"InverseQ", false, &key.rsa.qInv}};
  const XmlField dsaFields[] = {{"P", true, &key.dsa.p},
                                {"Q", true, &key.dsa.q},
                                {"G", true, &key.dsa.g},
                                {"Y", false, &key.dsa.y},
                                {"X", false, &key.dsa.x}};
  const XmlField* fields = rsa ? rsaFields : dsaFields;
  const int count = rsa ? 6 : 5;
  for (int i = 0; i < count; ++i) {
    const int rc = ReadChild(element, fields[i]);
    if (rc != 0) return rc;
  }
  return keys.AppendCopy(key);
}

int ReadCertificate(const XmlDomCursor& element, PackedStringList& certificates) {
  ByteString der;
  const XmlField field = {"X509Certificate", true, &der};
  const int rc = ReadChild(element, field);
  return rc != 0 ? rc : certificates.AppendBytes(der.Data(), der.Length());
}

}  // namespace

int CertificateFormats::ReadXmlKeys(const char* text, PackedStringList& certificates,
                                    LazyPointerArray<AsymmetricKey>& keys) {
  if (text == nullptr || text[0] == 0) return kNoKeyText;
  if (std::strstr(text, "DSAKeyValue") == nullptr && std::strstr(text, "RSAKeyValue") == nullptr &&
      std::strstr(text, "X509Data") == nullptr) {
    return kNoKeyText;
  }
  XmlDomReader reader;
  reader.parser.buildDom = 1;
  int rc = reader.Input(text);
  if (rc == 0) rc = reader.Finish(1);
  if (rc == 0) rc = reader.SetXPath("/");
  if (rc != 0) return rc;

  // The queue of elements still to look at, first in first out, from the
  // document element on.
  XmlCompactDom& document = reader.parser.Document();
  LazyPointerArray<XmlDomCursor> queue;
  if ((rc = queue.AppendCopy(XmlDomCursor(&document, document.Current(), document.ElementStart()))) != 0) return rc;
  XmlDomCursor child;
  for (int head = 0; head < queue.Count(); ++head) {
    const XmlDomCursor element = *queue.At(head);
    const char* name = element.GetQualifiedName();
    if (std::strstr(name, "X509Data") != nullptr) {
      rc = ReadCertificate(element, certificates);
    } else if (std::strcmp(name, "RSAKeyValue") == 0 || std::strcmp(name, "DSAKeyValue") == 0) {
      rc = ReadKey(element, name[0] == 'R', keys);
    } else {
      element.FirstChild(&child, true);
      for (; rc == 0 && !child.IsEmpty(); child.NextSibling(&child, true)) rc = queue.AppendCopy(child);
    }
    if (rc != 0) return rc;
  }
  return certificates.Count() == 0 && keys.Count() == 0 ? kNoKeyText : 0;
}

}  // namespace velquor
