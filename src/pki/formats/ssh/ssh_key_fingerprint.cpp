// The SSH fingerprint of a public key: a digest of its SSH public key blob,
// printed as lowercase hex pairs joined by colons.

#include "foundation/io/wire_buffer.h"
#include "pki/formats/certificate_formats.h"
#include "pki/x509/asymmetric_key.h"

namespace velquor {

int CertificateFormats::SshKeyFingerprint(AsymmetricKey& key, ByteString& out, const char* hashName) {
  out.Clear();
  if (key.type < AsymmetricKey::kRsa || key.type > AsymmetricKey::kEdwards) return 0;
  RsaKey* rsa = nullptr;
  DsaKey* dsa = nullptr;
  EcKey* ec = nullptr;
  // A curve without an SSH name has no SSH fingerprint.
  if (SshKeyRecord(key, rsa, dsa, ec) != 0) return certificate_format_codes::kNoKeyText;
  WireBuffer blob;
  const char* typeName = nullptr;
  int rc = PutSshPublicBlob(blob, rsa, dsa, ec, &typeName);
  ByteString digest;
  if (rc == 0) {
    rc = ComputeDigest(blob.Bytes(), blob.Length(), hashName != nullptr ? hashName : "", digest);
  }
  ByteString hex;
  if (rc == 0) rc = hex.AppendHex(digest.Data(), digest.Length());
  ByteString text;
  for (int i = 0; rc == 0 && i < hex.Length(); i += 2) {
    if (i > 0) rc = text.AppendChar(':');
    if (rc == 0) rc = text.AppendBytes(hex.Data() + i, 2);
  }
  return rc != 0 ? rc : out.CopyFrom(text);
}

}  // namespace velquor
