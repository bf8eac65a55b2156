// The reader of PuTTY private key files, versions 2 and 3: header lines,
// Base64 blobs, key material from SHA-1 (v2) or Argon2 (v3), AES-256-CBC and
// the HMAC over the key material.

#include <cstring>

#include "crypto/cipher/symmetric_cipher.h"
#include "crypto/provider/crypto_provider.h"
#include "crypto/pubkey/dsa_key.h"
#include "crypto/pubkey/ec_key.h"
#include "foundation/io/wire_buffer.h"
#include "foundation/strings/text_utils.h"
#include "pki/formats/certificate_formats.h"
#include "pki/formats/ssh/putty_key_material.h"
#include "pki/formats/ssh/ssh_field_reader.h"
#include "pki/x509/asymmetric_key.h"

namespace velquor {

namespace {

// Parses a PuTTY key file line by line and fills an AsymmetricKey from its two blobs. The text is
// consumed strictly in order: TakeHeader and TakeLines share a position that ReadHeaderLine moves
// forward, so a header missing or out of place ends the read. The private blob is decrypted if
// needed, and the MAC over it is checked before any key field is parsed. Only then do two field
// readers walk the public and private blobs side by side.
constexpr int kFormatError = certificate_format_codes::kNoKeyText;
constexpr const char* kWrongPassword = "Error decoding key: The specified password is not correct.";

// Bounds on the Argon2 cost a file may ask for, so that a hostile file can
// take neither unbounded memory nor unbounded time: 256 MiB, 64 passes, 64
// lanes, 1 KiB of salt, and at most 4 GiB of blocks filled over all passes
// (a few seconds). puttygen's own files stay far below them.
constexpr int kMaxArgon2MemoryKiB = 256 * 1024;
constexpr int kMaxArgon2Passes = 64;
constexpr int kMaxArgon2Lanes = 64;
constexpr int kMaxArgon2SaltBytes = 1024;
// Memory times passes is limited on top of the single limits: at the full 262144 KiB only 16
// passes fit, while 64 passes leave room for 65536 KiB.
constexpr int64_t kMaxArgon2WorkKiB = int64_t{4} * 1024 * 1024;

// Covers space, tab, CR and the other control characters. The unsigned parameter keeps bytes from
// 0x80 up, as in UTF-8 comments, from counting as blank.
bool IsBlank(unsigned char c) { return c <= 0x20; }

// The value of a header line: the text after its first ':', trimmed.
int HeaderValue(const ByteString& line, ByteString& value) {
  const char* colon = static_cast<const char*>(std::memchr(line.Data(), ':', static_cast<std::size_t>(line.Length())));
  const int start = colon == nullptr ? 0 : static_cast<int>(colon - line.Data()) + 1;
  int rc = value.Assign(line.Data() + start, line.Length() - start);
  if (rc == 0) rc = value.TrimWhitespace();
  return rc;
}

// Takes the next header line, which must start with name; value := its value.
int TakeHeader(const ByteString& text, int& position, const char* name, ByteString& value) {
  ByteString line;
  position = CertificateFormats::ReadHeaderLine(text, position, line);
  if (line.StartsWith(name) == 0) return kFormatError;
  return HeaderValue(line, value);
}

// A "...-Lines" header and the count of raw lines after it, joined and trimmed.
int TakeLines(const ByteString& text, int& position, const char* name, ByteString& base64) {
  ByteString value;
  int rc = TakeHeader(text, position, name, value);
  if (rc != 0) return rc;
  const int32_t count = ParseInt32(value.CStr());
  // The position test ends the loop at the end of the text, however large a count the file states.
  for (int32_t i = 0; i < count && position < text.Length() && rc == 0; ++i) {
    const char* start = text.Data() + position;
    const char* lf = static_cast<const char*>(std::memchr(start, '\n', static_cast<std::size_t>(text.Length() - position)));
    const int length = lf == nullptr ? text.Length() - position : static_cast<int>(lf - start);
    rc = base64.AppendBytes(start, length);
    // Lines are split at LF only, so trimming after each one removes the CR that would otherwise
    // end up inside the Base64 text.
    if (rc == 0) rc = base64.TrimWhitespace();
    position += length + (lf != nullptr ? 1 : 0);
  }
  return rc;
}

}  // namespace

// Returns the position after the line and its LF, with line trimmed at both ends. For \"Comment:
// x\\r\\n\" at position 0 the length is 11, the CR is trimmed away and the result is 12. At the
// end of the text the line is empty and the position stays put.
int CertificateFormats::ReadHeaderLine(const ByteString& text, int position, ByteString& line) {
  if (position < 0) position = 0;
  if (position > text.Length()) position = text.Length();
  const char* start = text.Data() + position;
  const int rest = text.Length() - position;
  const char* lf = static_cast<const char*>(std::memchr(start, '\n', static_cast<std::size_t>(rest)));
  const int length = lf == nullptr ? rest : static_cast<int>(lf - start);
  int first = 0;
  int last = length;
  while (first < last && IsBlank(static_cast<unsigned char>(start[first]))) ++first;
  while (last > first && IsBlank(static_cast<unsigned char>(start[last - 1]))) --last;
  // If the copy fails the line becomes empty, which matches no expected header, so the callers
  // stop with a format error.
  if (line.Assign(start + first, last - first) != 0) line.Clear();
  return position + length + (lf != nullptr ? 1 : 0);
}

// Reads versions 2 and 3. key is filled step by step, so its contents count only when the result
// is 0. errorText may be null and is written only when the password is reported as wrong.
int CertificateFormats::ReadPuttyKey(AsymmetricKey& key, const char* data, int length, const char* password,
                                     ByteString* errorText) {
  if (data == nullptr || length < 0) length = 0;
  if (password == nullptr) password = "";
  ByteString text;
  int rc = text.Assign(data, length);
  if (rc == 0) rc = text.TrimWhitespace();
  if (rc != 0) return rc;

  int position = 0;
  ByteString line;
  position = ReadHeaderLine(text, position, line);
  int version = 0;
  if (line.StartsWith("PuTTY-User-Key-File-3") != 0) {
    version = 3;
  } else if (line.StartsWith("PuTTY-User-Key-File-2") != 0) {
    version = 2;
  } else {
    return kFormatError;
  }
  PuttyMacInput mac;
  // The type name on the first line enters the MAC, but the key type is chosen later from the name
  // inside the public blob.
  rc = HeaderValue(line, mac.typeName);
  if (rc == 0) rc = TakeHeader(text, position, "Encryption", mac.encryption);
  if (rc != 0) return rc;
  const bool encrypted = mac.encryption.Equals(ByteString("aes256-cbc"));
  if (!encrypted && !mac.encryption.Equals(ByteString("none"))) return kFormatError;
  rc = TakeHeader(text, position, "Comment", mac.comment);
  ByteString publicText;
  if (rc == 0) rc = TakeLines(text, position, "Public-Lines", publicText);
  if (rc != 0) return rc;

  PuttyKeyMaterial material;
  // The Argon2 headers stand between the public and private lines, and only in encrypted version 3
  // files; other files go straight on to Private-Lines.
  if (version == 3 && encrypted) {
    ByteString kdf, memory, passes, lanes, saltHex;
    rc = TakeHeader(text, position, "Key-Derivation", kdf);
    if (rc == 0) rc = TakeHeader(text, position, "Argon2-Memory", memory);
    if (rc == 0) rc = TakeHeader(text, position, "Argon2-Passes", passes);
    if (rc == 0) rc = TakeHeader(text, position, "Argon2-Parallelism", lanes);
    if (rc == 0) rc = TakeHeader(text, position, "Argon2-Salt", saltHex);
    if (rc != 0) return rc;
    // The name is checked against the three known variants before it is turned into a type number.
    if (!kdf.Equals(ByteString("Argon2d")) && !kdf.Equals(ByteString("Argon2i")) &&
        !kdf.Equals(ByteString("Argon2id"))) {
      return kFormatError;
    }
    material.argon2Type = CryptoProvider::Argon2TypeFromName(kdf.CStr());
    material.memoryKiB = ParseInt32(memory.CStr());
    material.passes = ParseInt32(passes.CStr());
    material.lanes = ParseInt32(lanes.CStr());
    rc = material.salt.AppendHexDecoded(saltHex.CStr());
    if (rc != 0) return rc;
    // These limits must be applied before Derive, which allocates and computes with the values as
    // given. Anything below 1 is refused as well.
    if (material.memoryKiB < 1 || material.memoryKiB > kMaxArgon2MemoryKiB || material.passes < 1 ||
        material.passes > kMaxArgon2Passes || material.lanes < 1 || material.lanes > kMaxArgon2Lanes ||
        material.salt.Length() > kMaxArgon2SaltBytes ||
        int64_t{material.memoryKiB} * material.passes > kMaxArgon2WorkKiB) {
      return kFormatError;
    }
  }
  ByteString privateText;
  ByteString expectedMac;
  rc = TakeLines(text, position, "Private-Lines", privateText);
  if (rc == 0) rc = TakeHeader(text, position, "Private-MAC", expectedMac);
  if (rc != 0) return rc;
  if (publicText.IsEmpty() || privateText.IsEmpty()) return kFormatError;
  rc = publicText.DecodeBase64(0, 0, 0);
  if (rc == 0) rc = privateText.DecodeBase64(0, 0, 0);
  if (rc == 0) rc = mac.publicBlob.CopyFrom(publicText);
  // At this point privateBlob still holds the bytes as stored, possibly encrypted; Decrypt
  // replaces them in place.
  if (rc == 0) rc = mac.privateBlob.CopyFrom(privateText);
  if (rc == 0) rc = material.Derive(version, encrypted, password);
  if (rc != 0) return rc;
  // Decryption can fail on a blob that is not a whole number of 16-byte blocks; that is a damaged
  // file, so no password message is set.
  if (encrypted && material.Decrypt(mac.privateBlob) != 0) return kFormatError;

  ByteString computed;
  // A wrong password still decrypts to some bytes, and it is this MAC that exposes them. It also
  // covers the padding, so the blob must not be trimmed first.
  rc = mac.Compute(version, material.macKey, computed);
  if (rc != 0) return rc;
  // Hex digits may be in either case. CStr() ends at a zero byte, so the length comparison rules
  // out a stored value that continues after one.
  if (computed.EqualsIgnoreCase(expectedMac.CStr()) == 0 || computed.Length() != expectedMac.Length()) {
    // An unencrypted file has no password to blame, so a mismatch there returns the code without a
    // message.
    if (encrypted && errorText != nullptr) errorText->Assign(kWrongPassword);
    return kFormatError;
  }

  SshFieldReader pub(mac.publicBlob);
  SshFieldReader priv(mac.privateBlob);
  ByteString name;
  pub.Text(name);
  bool unknownKey = false;
  if (name.Equals(ByteString("ssh-rsa"))) {
    key.type = AsymmetricKey::kRsa;
    // The fields are split between the blobs: e and n are public, while d, p, q and qInv are
    // private. Read results are not tested one by one, as failed() is checked after the branches.
    pub.Text(key.rsa.e);
    pub.Text(key.rsa.n);
    priv.Text(key.rsa.d);
    priv.Text(key.rsa.p);
    priv.Text(key.rsa.q);
    priv.Text(key.rsa.qInv);
    if (!pub.failed() && !priv.failed() &&
        CryptoProvider::CompleteRsaKey(key.rsa, CryptoProvider::kDefaultProvider) != 0) {
      // A refused RSA key is recorded as a failed read, so it leaves through the common error path
      // below.
      priv.MarkFailed();
    }
  } else if (name.Equals(ByteString("ssh-dss"))) {
    key.type = AsymmetricKey::kDsa;
    pub.Text(key.dsa.p);
    pub.Text(key.dsa.q);
    pub.Text(key.dsa.g);
    pub.Text(key.dsa.y);
    priv.Text(key.dsa.x);
  } else if (name.Equals(ByteString("ssh-ed25519")) || name.Equals(ByteString("ssh-ed448"))) {
    key.type = AsymmetricKey::kEdwards;
    key.edwards.curveIndex = name.Equals(ByteString("ssh-ed25519")) ? EcKey::kEd25519 : EcKey::kEd448;
    pub.Text(key.edwards.rawPublicKey);
    // The private string is taken whole here, unlike in the OpenSSH format, where the public key
    // follows the seed in the same string.
    priv.Text(key.edwards.rawPrivateKey);
  } else if (name.StartsWith("ecdsa-sha2-nistp") != 0 &&
             (name.Equals(ByteString("ecdsa-sha2-nistp256")) || name.Equals(ByteString("ecdsa-sha2-nistp384")) ||
              name.Equals(ByteString("ecdsa-sha2-nistp521")))) {
    key.type = AsymmetricKey::kEc;
    priv.Text(key.ec.privateScalar);
    // The public blob passed the MAC: a curve or point it cannot carry is a
    // format error, not a wrong password.
    if (!priv.failed() && (pub.EcdsaPublic(key.ec) != 0 || key.ec.CheckParts() != 0)) return kFormatError;
  } else {
    // A name that was read but is not supported is a format error without a message; one that
    // could not be read at all falls to the pub.failed() test.
    unknownKey = !pub.failed();
  }
  if (unknownKey) return kFormatError;
  if (pub.failed() || priv.failed()) {
    if (errorText != nullptr) errorText->Assign(kWrongPassword);
    return kFormatError;
  }
  // The comment goes with the key, so that a file written from it keeps it.
  return key.AddAttribute("Comment", mac.comment.CStr());
}

}  // namespace velquor
