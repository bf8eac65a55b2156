// SSH public key text: the one-line authorized-keys form and the four-dash
// armour of SSH2 public key files.

#include "foundation/io/wire_buffer.h"
#include "pki/formats/certificate_formats.h"
#include "pki/formats/pem_armor.h"
#include "pki/x509/asymmetric_key.h"

namespace velquor {

int CertificateFormats::WriteSshPublicKey(AsymmetricKey& key, int form, int lineWidth, const char* comment,
                                          PemArmor& out) {
  if (comment == nullptr) comment = "";
  RsaKey rsa;
  DsaKey dsa;
  EcKey ec;
  int rc = 0;
  WireBuffer blob;
  const char* typeName = nullptr;
  switch (key.type) {
    case AsymmetricKey::kRsa:
      rc = key.GetRsaKey(rsa, 1);
      if (rc == 0) rc = PutSshPublicBlob(blob, &rsa, nullptr, nullptr, &typeName);
      break;
    case AsymmetricKey::kDsa:
      rc = key.GetDsaKey(dsa, 1);
      if (rc == 0) rc = PutSshPublicBlob(blob, nullptr, &dsa, nullptr, &typeName);
      break;
    case AsymmetricKey::kEc:
    case AsymmetricKey::kEdwards:
      rc = key.GetEcKey(ec, 1);
      // The slot must sit on a curve of its own kind: an Edwards index in the
      // ECDSA slot (or the reverse) has no SSH name.
      if (rc == 0 && SshKeyTypeName(key.type, ec.curveIndex, nullptr) == nullptr) {
        rc = certificate_format_codes::kUnsupportedKey;
      }
      if (rc == 0) rc = PutSshPublicBlob(blob, nullptr, nullptr, &ec, &typeName);
      break;
    default:
      return certificate_format_codes::kNoKeyText;
  }
  if (rc != 0) return rc;
  const char* data = reinterpret_cast<const char*>(blob.Bytes());
  if (form == 0) {
    PemArmor line;
    rc = line.Assign(typeName);
    if (rc == 0) rc = line.AppendChar(' ');
    if (rc == 0) rc = line.AppendBase64(data, blob.Length(), 0, 0, 0);
    if (rc == 0) rc = line.AppendChar(' ');
    if (rc == 0) rc = line.AppendText(comment);
    if (rc == 0) rc = out.CopyFrom(line);
    return rc;
  }
  ByteString header;
  if (comment[0] != 0) rc = header.Format("Comment: %s", comment);
  PemArmor armour;
  if (rc == 0) rc = armour.Encode("SSH2 PUBLIC KEY", data, blob.Length(), 4, lineWidth, header.CStr());
  if (rc == 0) rc = out.CopyFrom(armour);
  return rc;
}

}  // namespace velquor
