// SSH public key text: the one-line authorized-keys form and the four-dash
// armour of SSH2 public key files, and the reader of a public key blob or
// line.

#include <initializer_list>

#include "crypto/pubkey/ec_key.h"
#include "foundation/io/wire_buffer.h"
#include "pki/formats/certificate_formats.h"
#include "pki/formats/pem_armor.h"
#include "pki/formats/ssh/ssh_field_reader.h"
#include "pki/x509/asymmetric_key.h"

namespace velquor {

// Turns a key into SSH public key text and reads such keys back. Writing copies the slot that
// key.type selects, makes the wire blob from it and wraps the blob either in one text line or in
// armour. Reading accepts the bare blob or the text line; both end in ReadPublicBlob, which goes
// by the type name inside the blob and sets key.type last, so a failed read can leave number
// fields changed but not the type.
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
  // Form 0 is the single line of type name, Base64 blob and comment; any other value gives the
  // armoured form.
  if (form == 0) {
    PemArmor line;
    rc = line.Assign(typeName);
    if (rc == 0) rc = line.AppendChar(' ');
    if (rc == 0) rc = line.AppendBase64(data, blob.Length(), 0, 0, 0);
    // The blank is written even for an empty comment, so such a line ends in a blank.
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

namespace velquor {

namespace {

constexpr int kPublicFormatError = certificate_format_codes::kNoKeyText;

// The blob from its type name on.
int ReadPublicBlob(SshFieldReader& blob, AsymmetricKey& key) {
  ByteString type;
  if (blob.Text(type) != 0) return kPublicFormatError;
  if (type.Equals(ByteString("ssh-rsa"))) {
    // The two results are not tested one by one: after a failed read the reader refuses all later
    // ones, so the single failed() test below covers both.
    blob.Text(key.rsa.e);
    blob.Text(key.rsa.n);
    if (blob.failed()) return kPublicFormatError;
    key.type = AsymmetricKey::kRsa;
    return 0;
  }
  if (type.Equals(ByteString("ssh-dss"))) {
    // The wire order is p, q, g, y, the same as PutSshPublicBlob writes. It is not the order of
    // the SSH2 private key file.
    for (ByteString* field : {&key.dsa.p, &key.dsa.q, &key.dsa.g, &key.dsa.y}) blob.Text(*field);
    if (blob.failed()) return kPublicFormatError;
    key.type = AsymmetricKey::kDsa;
    return 0;
  }
  // Only the prefix of the type name is tested. The curve comes from the separate curve name that
  // follows in the blob, which EcdsaPublic reads and checks.
  if (type.StartsWith("ecdsa-sha2-") != 0) {
    if (blob.EcdsaPublic(key.ec) != 0) return kPublicFormatError;
    key.type = AsymmetricKey::kEc;
    return 0;
  }
  const bool ed25519 = type.EqualsIgnoreCase("ssh-ed25519") != 0;
  if (ed25519 || type.EqualsIgnoreCase("ssh-ed448") != 0) {
    if (blob.Text(key.edwards.rawPublicKey) != 0) return kPublicFormatError;
    key.edwards.curveIndex = ed25519 ? EcKey::kEd25519 : EcKey::kEd448;
    key.type = AsymmetricKey::kEdwards;
    return 0;
  }
  return kPublicFormatError;
}

}  // namespace

// Tries the input as a binary blob first and as a text line second. Text fails the first test
// because its opening letters are read as a length: "ssh-" is 0x7373682D, or 1936943149, far more
// than the bytes that follow. Once a first string can be read, the input is treated as a blob and
// the text form is no longer tried.
int CertificateFormats::ReadSshPublicKey(const char* data, int length, AsymmetricKey& key) {
  if (data == nullptr || length < 0) length = 0;
  {
    SshFieldReader blob(data, length);
    ByteString type;
    if (blob.Text(type) == 0) {
      // The probe has already moved past the type name, so the blob is read again from its start
      // with a new reader.
      SshFieldReader again(data, length);
      return ReadPublicBlob(again, key);
    }
  }
  // A text line: type word, Base64 blob, comment, at runs of blanks.
  int at = 0;
  while (at < length && data[at] == ' ') ++at;
  while (at < length && data[at] != ' ') ++at;
  while (at < length && data[at] == ' ') ++at;
  // The first word is skipped without a look, since the blob repeats the type name. For "ssh-rsa
  // AAAA me" the scan stops at 8 for the start and at 12 for the end. Only the blank character
  // separates words; a line with a single word leaves start equal to at and is refused.
  const int start = at;
  while (at < length && data[at] != ' ') ++at;
  if (at == start) return kPublicFormatError;
  ByteString blobBytes;
  if (blobBytes.Assign(data + start, at - start) != 0 || blobBytes.DecodeBase64(0, 0, 0) != 0) {
    return kPublicFormatError;
  }
  SshFieldReader blob(blobBytes);
  return ReadPublicBlob(blob, key);
}

}  // namespace velquor
