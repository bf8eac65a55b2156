// The writer of PuTTY private key files: version 2, plain or AES-256-CBC.

#include <cstring>

#include "crypto/provider/crypto_provider.h"
#include "crypto/pubkey/dsa_key.h"
#include "crypto/pubkey/ec_key.h"
#include "foundation/io/wire_buffer.h"
#include "foundation/text/date_time_format.h"
#include "pki/formats/certificate_formats.h"
#include "pki/formats/ssh/putty_key_material.h"
#include "pki/x509/asymmetric_key.h"

namespace velquor {

namespace {

// Writes a key as a version 2 PuTTY file. WritePuttyKey builds the public and private blobs from
// the key record, collects them with the header fields in a PuttyMacInput, pads the private blob,
// computes the MAC and only then encrypts a copy. The text is assembled from the same fields the
// MAC covered, so what a reader parses back gives the same MAC.
constexpr int kSha1Id = 23;

// Base64 in 64-character lines joined by CR LF, none after the last.
int AppendBase64Lines(ByteString& out, const ByteString& blob) {
  return out.AppendBase64(blob.Data(), blob.Length(), 1, 64, 0);
}

// Prefix of the comment made up for a key that has none. Types other than RSA, DSA and EC are told
// apart by the Edwards curve.
const char* CommentPrefix(const AsymmetricKey& key) {
  switch (key.type) {
    case AsymmetricKey::kRsa: return "rsa-key-";
    case AsymmetricKey::kDsa: return "dsa-key-";
    case AsymmetricKey::kEc: return "ecdsa-key-";
    default: return key.edwards.curveIndex == EcKey::kEd448 ? "ed448-key-" : "ed25519-key-";
  }
}

}  // namespace

// An empty or null password writes an unencrypted file. out is assigned in the last step, so a
// failure leaves it unchanged.
int CertificateFormats::WritePuttyKey(AsymmetricKey& key, const char* password, ByteString& out) {
  if (password == nullptr) password = "";
  const bool encrypted = password[0] != 0;
  RsaKey* rsa = nullptr;
  DsaKey* dsa = nullptr;
  EcKey* ec = nullptr;
  int rc = SshKeyRecord(key, rsa, dsa, ec);
  if (rc != 0) return rc;

  PuttyMacInput mac;
  WireBuffer publicBlob;
  const char* typeName = nullptr;
  rc = PutSshPublicBlob(publicBlob, rsa, dsa, ec, &typeName);
  WireBuffer privateBlob;
  if (rsa != nullptr) {
    // Only the secret values go here, in the order ReadPuttyKey takes them; n and e are already in
    // the public blob.
    const ByteString* fields[] = {&rsa->d, &rsa->p, &rsa->q, &rsa->qInv};
    for (const ByteString* field : fields) {
      if (rc == 0) rc = PutSshInteger(privateBlob, *field);
    }
  } else if (dsa != nullptr) {
    if (rc == 0) rc = PutSshInteger(privateBlob, dsa->x);
  } else if (EcKey::IsRawCurve(ec->curveIndex)) {
    if (rc == 0) rc = privateBlob.PutUInt32Prefixed(ec->rawPrivateKey.Data(), ec->rawPrivateKey.Length());
  } else if (rc == 0) {
    rc = PutSshInteger(privateBlob, ec->privateScalar);
  }
  if (rc == 0) rc = mac.typeName.Assign(typeName);
  if (rc == 0) rc = mac.encryption.Assign(encrypted ? "aes256-cbc" : "none");
  if (rc == 0) rc = mac.comment.Assign(key.GetAttribute("Comment"));
  // Settled before the MAC is computed, because the comment is one of its fields. The default is
  // the type prefix followed by today's date as eight digits.
  if (rc == 0 && mac.comment.IsEmpty()) {
    ByteString date;
    rc = DateTimeFormat::FormatDaysFromNow(0, date, "yyyyMMdd");
    if (rc == 0) rc = mac.comment.Assign(CommentPrefix(key));
    if (rc == 0) rc = mac.comment.AppendString(date);
  }
  if (rc == 0) rc = mac.publicBlob.Assign(publicBlob.Bytes(), publicBlob.Length());
  if (rc == 0) rc = mac.privateBlob.Assign(privateBlob.Bytes(), privateBlob.Length());
  // An encrypted blob is padded to whole cipher blocks with bytes of its own
  // SHA-1.
  if (rc == 0 && encrypted && mac.privateBlob.Length() % 16 != 0) {
    WipingStringBuffer digest;
    rc = CryptoProvider::ComputeHash(kSha1Id, mac.privateBlob.Bytes(), mac.privateBlob.Length(), digest);
    if (rc == 0) rc = mac.privateBlob.AppendBytes(digest.Data(), 16 - mac.privateBlob.Length() % 16);
  }
  PuttyKeyMaterial material;
  if (rc == 0) rc = material.Derive(2, encrypted, password);
  ByteString macHex;
  if (rc == 0) rc = mac.Compute(2, material.macKey, macHex);
  WipingStringBuffer written;
  // Encryption works on a copy, so mac.privateBlob keeps the plain bytes the MAC was computed
  // over.
  if (rc == 0) rc = written.CopyFrom(mac.privateBlob);
  if (rc == 0 && encrypted) rc = material.Encrypt(written);
  if (rc != 0) return rc;

  ByteString text;
  rc = text.Assign("PuTTY-User-Key-File-2: ");
  if (rc == 0) rc = text.AppendText(typeName);
  if (rc == 0) rc = text.AppendText("\r\nEncryption: ");
  if (rc == 0) rc = text.AppendString(mac.encryption);
  if (rc == 0) rc = text.AppendText("\r\nComment: ");
  if (rc == 0) rc = text.AppendString(mac.comment);
  if (rc == 0) rc = text.AppendText("\r\nPublic-Lines: ");
  // A 64-character line holds 48 bytes, so this rounds up to the line count: a 51-byte blob gives
  // 98 / 48 = 2. It must match the line width in AppendBase64Lines, or a reader would stop at the
  // wrong line.
  if (rc == 0) rc = text.AppendInt((mac.publicBlob.Length() + 47) / 48);
  if (rc == 0) rc = text.AppendText("\r\n");
  if (rc == 0) rc = AppendBase64Lines(text, mac.publicBlob);
  if (rc == 0) rc = text.AppendText("\r\nPrivate-Lines: ");
  // Counted from the bytes actually written, padding included.
  if (rc == 0) rc = text.AppendInt((written.Length() + 47) / 48);
  if (rc == 0) rc = text.AppendText("\r\n");
  if (rc == 0) rc = AppendBase64Lines(text, written);
  if (rc == 0) rc = text.AppendText("\r\nPrivate-MAC: ");
  if (rc == 0) rc = text.AppendString(macHex);
  if (rc == 0) rc = text.AppendText("\r\n");
  if (rc == 0) rc = out.CopyFrom(text);
  return rc;
}

}  // namespace velquor
