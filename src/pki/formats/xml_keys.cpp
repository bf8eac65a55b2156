// XML keys: the reader of RSAKeyValue, DSAKeyValue and X509Data elements
// anywhere in a document, found breadth-first, and the writers of the two
// key values.

#include <cstring>

#include "crypto/pubkey/dsa_key.h"
#include "crypto/pubkey/key_material.h"
#include "foundation/der/der_buffer.h"
#include "pki/formats/certificate_formats.h"
#include "pki/x509/asymmetric_key.h"
#include "xml/xml_compact_dom.h"
#include "xml/xml_dom_reader.h"

namespace velquor {

namespace {

using certificate_format_codes::kMissingXmlChild;
using certificate_format_codes::kNoKeyText;

// Moves keys between XML text and the library's key records. An XmlField ties a child element's
// name to the ByteString that receives its decoded value, so one loop over a small table can read
// either kind of key. ReadXmlKeys parses the document, walks its elements from a queue and passes
// each match to ReadKey or ReadCertificate, which append to the caller's arrays. The two encoders
// go the other way and append a finished element to the caller's text.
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
  // The key is built locally and the tables point into it. It is copied to the list only after all
  // its fields were read, so a missing required child adds no partial key.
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
  // The counts must equal the lengths of the two tables above, because the loop runs over a bare
  // pointer.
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

// Walks the tree level by level and collects certificates and keys as it meets them. The first
// error ends the walk, and what was appended before it stays in the caller's arrays.
int CertificateFormats::ReadXmlKeys(const char* text, PackedStringList& certificates,
                                    LazyPointerArray<AsymmetricKey>& keys) {
  if (text == nullptr || text[0] == 0) return kNoKeyText;
  // A cheap text search that spares the parse when no wanted name occurs. It proves nothing more,
  // as the name may stand in a comment or in plain text, so the result is checked again at the
  // end.
  if (std::strstr(text, "DSAKeyValue") == nullptr && std::strstr(text, "RSAKeyValue") == nullptr &&
      std::strstr(text, "X509Data") == nullptr) {
    return kNoKeyText;
  }
  XmlDomReader reader;
  // The tree must be asked for before the input goes in, since the walk below works on cursors
  // into it.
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
  // Count() is read anew on each pass because the body appends children to the queue. The walk
  // ends when head has caught up with the last one added.
  for (int head = 0; head < queue.Count(); ++head) {
    const XmlDomCursor element = *queue.At(head);
    const char* name = element.GetQualifiedName();
    // X509Data is searched for within the qualified name, so a prefixed "ds:X509Data" matches as
    // well, whereas the two key value names are compared whole.
    if (std::strstr(name, "X509Data") != nullptr) {
      rc = ReadCertificate(element, certificates);
    } else if (std::strcmp(name, "RSAKeyValue") == 0 || std::strcmp(name, "DSAKeyValue") == 0) {
      // Only the two key value names reach this call, so the first letter is enough to tell RSA
      // from DSA.
      rc = ReadKey(element, name[0] == 'R', keys);
    } else {
      // Children are queued only for elements that did not match; nothing is looked for inside a
      // key value or X509Data element beyond its own fields.
      element.FirstChild(&child, true);
      for (; rc == 0 && !child.IsEmpty(); child.NextSibling(&child, true)) rc = queue.AppendCopy(child);
    }
    if (rc != 0) return rc;
  }
  // The counts are those of the whole arrays, so entries that the caller had in them before the
  // call also make this a success.
  return certificates.Count() == 0 && keys.Count() == 0 ? kNoKeyText : 0;
}

}  // namespace velquor

namespace velquor {

namespace {

// Appends "<name>" Base64 "</name>" when the value is present.
int AppendXmlValue(ByteString& out, const char* name, const ByteString& value) {
  // An empty value writes no element at all and is not an error, so a key that lacks an optional
  // part simply has no tag for it.
  if (value.IsEmpty()) return 0;
  int rc = out.AppendFormat("<%s>", name);
  if (rc == 0) rc = out.AppendBase64(value.Data(), value.Length(), 0, 0, 0);
  if (rc == 0) rc = out.AppendFormat("</%s>", name);
  return rc;
}

}  // namespace

// The modulus and exponent are required even when private values are wanted. The element is put
// together in a local text and appended to out at the end, so a failure on the way adds nothing
// and earlier content of out is kept.
int CertificateFormats::EncodeRsaKeyXml(const RsaKey& key, int includePrivate, ByteString& out) {
  if (key.n.IsEmpty() || key.e.IsEmpty()) return kDerEncodingFailed;
  // The values go out at their nominal widths; the caller's key stays as it is.
  RsaKey padded;
  int rc = padded.CopyFrom(key);
  if (rc == 0) rc = padded.PadComponents();
  ByteString text;
  if (rc == 0) rc = text.AppendText("<RSAKeyValue>");
  if (rc == 0) rc = AppendXmlValue(text, "Modulus", padded.n);
  if (rc == 0) rc = AppendXmlValue(text, "Exponent", padded.e);
  // The private values follow the public ones; those that are empty are left out by
  // AppendXmlValue.
  if (includePrivate != 0) {
    const struct {
      const char* name;
      const ByteString* value;
    } fields[] = {{"P", &padded.p},     {"Q", &padded.q},           {"DP", &padded.dP},
                  {"DQ", &padded.dQ},   {"InverseQ", &padded.qInv}, {"D", &padded.d}};
    for (const auto& field : fields) {
      if (rc == 0) rc = AppendXmlValue(text, field.name, *field.value);
    }
  }
  if (rc == 0) rc = text.AppendText("</RSAKeyValue>");
  return rc != 0 ? rc : out.AppendString(text);
}

// Works like the RSA encoder, but all of p, q, g and y must be present. The padding is again done
// on a copy, so the caller's key is not changed.
int CertificateFormats::EncodeDsaKeyXml(const DsaKey& key, int includePrivate, ByteString& out) {
  if (key.p.IsEmpty() || key.q.IsEmpty() || key.g.IsEmpty() || key.y.IsEmpty()) return kDerEncodingFailed;
  DsaKey padded;
  int rc = padded.CopyFrom(key);
  if (rc == 0) rc = padded.PadComponents();
  ByteString text;
  if (rc == 0) rc = text.AppendText("<DSAKeyValue>");
  if (rc == 0) rc = AppendXmlValue(text, "P", padded.p);
  if (rc == 0) rc = AppendXmlValue(text, "Q", padded.q);
  if (rc == 0) rc = AppendXmlValue(text, "G", padded.g);
  if (rc == 0) rc = AppendXmlValue(text, "Y", padded.y);
  // J does not depend on includePrivate: it is written whenever the key has one. Only X is held
  // back from a public export.
  if (rc == 0) rc = AppendXmlValue(text, "J", padded.J);
  if (rc == 0 && includePrivate != 0) rc = AppendXmlValue(text, "X", padded.x);
  if (rc == 0) rc = text.AppendText("</DSAKeyValue>");
  return rc != 0 ? rc : out.AppendString(text);
}

}  // namespace velquor
