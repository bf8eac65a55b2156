// SSH2 private key files: the 0x3f6ff9eb key structure in the four-dash
// "SSH2 ENCRYPTED PRIVATE KEY" armour, key data plain or 3DES-CBC; the
// writer and the reader of the armour's body.

#include <cstring>
#include <initializer_list>

#include "crypto/provider/crypto_provider.h"

#include "crypto/pubkey/dsa_key.h"
#include "crypto/pubkey/ec_key.h"
#include "foundation/io/wire_buffer.h"
#include "pki/formats/certificate_formats.h"
#include "pki/formats/pem_armor.h"
#include "pki/formats/private_key_encryption.h"
#include "pki/formats/ssh/ssh_field_reader.h"
#include "pki/x509/x509_codec.h"
#include "pki/x509/asymmetric_key.h"

namespace velquor {

namespace {

// Writes and reads an SSH2 private key as two nested buffers. The inner one holds the key numbers
// behind a length word and may be encrypted as a unit; the outer one holds the magic, a total
// size, the key type text, the cipher name and the inner bytes as a string. The writer builds
// inner, then outer, then the armour, while the reader takes the decoded armour body, opens the
// outer fields, decrypts if the cipher is not "none" and hands the plain key data to a parser
// chosen by the type text. Field order is fixed by position alone, so the lists in writer and
// reader must stay identical.
constexpr uint32_t kSsh2KeyMagic = 0x3f6ff9eb;

// A big integer of the format: its bit count, then the bytes that hold it.
// Leading zero bytes are dropped so that the count is the value's own.
int PutBigInteger(WireBuffer& out, const ByteString& value) {
  const unsigned char* bytes = value.Bytes();
  int length = value.Length();
  while (length > 0 && bytes[0] == 0) {
    ++bytes;
    --length;
  }
  // The count starts at whole bytes and loses one for each zero bit above the highest set bit. For
  // 01 00 01 it starts at 24, the top byte 0x01 is shifted seven times before 0x80 shows, and 17
  // is written. An empty or all-zero value uses 0x80 as a stand-by top byte, so the loop ends at
  // once and the count stays 0.
  uint32_t bits = static_cast<uint32_t>(length) * 8;
  for (unsigned top = length > 0 ? bytes[0] : 0x80; (top & 0x80) == 0; top <<= 1) --bits;
  int rc = out.PutUInt32(bits);
  if (rc == 0) rc = out.PutBytes(bytes, 0, length);
  return rc;
}

// The names written for each curve index. The indexes have gaps, and any index not listed gives
// nullptr, which the writer must test before it uses the text.
const char* Ssh2CurveName(int curveIndex) {
  switch (curveIndex) {
    case 0: return "nistp256";
    case 1: return "nistp384";
    case 2: return "nistp521";
    case 7: return "secp160k1";
    case 8: return "secp192k1";
    case 9: return "secp224k1";
    case 10: return "secp256k1";
    default: return nullptr;
  }
}

}  // namespace

// Builds everything in local buffers and copies to out as the last step, so a failure before that
// leaves out untouched. A null comment or password counts as an empty one.
int CertificateFormats::WriteSsh2PrivateKey(AsymmetricKey& key, int lineWidth, const char* comment,
                                            const char* password, PemArmor& out) {
  if (comment == nullptr) comment = "";
  if (password == nullptr) password = "";
  WireBuffer inner;
  int rc = inner.PutUInt32(0);
  const char* typeText = nullptr;
  if (key.type == AsymmetricKey::kRsa) {
    RsaKey rsa;
    rc = key.GetRsaKey(rsa, 0);
    // The format stores no tags for these numbers, so this order (e, d, n, qInv, q, p) is the only
    // thing that tells them apart. The reader's RSA list must match it entry for entry.
    const ByteString* fields[] = {&rsa.e, &rsa.d, &rsa.n, &rsa.qInv, &rsa.q, &rsa.p};
    for (const ByteString* field : fields) {
      if (rc == 0) rc = PutBigInteger(inner, *field);
    }
    typeText = "if-modn{sign{rsa-pkcs1-sha1},encrypt{rsa-pkcs1v2-oaep}}";
  } else if (key.type == AsymmetricKey::kDsa) {
    DsaKey dsa;
    rc = key.GetDsaKey(dsa, 0);
    // DSA key data carry one extra word before the numbers; the reader skips it. Note the order p,
    // g, q, which differs from the p, q, g of the public key blob.
    if (rc == 0) rc = inner.PutUInt32(0);
    const ByteString* fields[] = {&dsa.p, &dsa.g, &dsa.q, &dsa.y, &dsa.x};
    for (const ByteString* field : fields) {
      if (rc == 0) rc = PutBigInteger(inner, *field);
    }
    typeText = "dl-modp{sign{dsa-nist-sha1},dh{plain}}";
  } else if (key.type == AsymmetricKey::kEc) {
    EcKey ec;
    rc = key.GetEcKey(ec, 0);
    // A curve without a name here could not be read back: refused.
    const char* curve = rc == 0 ? Ssh2CurveName(ec.curveIndex) : nullptr;
    if (rc == 0 && curve == nullptr) rc = certificate_format_codes::kUnsupportedKey;
    if (rc == 0) rc = inner.PutUInt32(1);
    if (rc == 0) rc = CertificateFormats::PutSshText(inner, curve);
    // Only the curve name and the private scalar are stored. The public point is not written, so
    // the reader has to derive it.
    if (rc == 0) rc = PutBigInteger(inner, ec.privateScalar);
    typeText = "ec-modp";
  } else {
    return certificate_format_codes::kNoKeyText;
  }
  // The key data are a string: the length counts the bytes after it (a
  // count that took in its own 4 bytes would overrun the data for readers).
  if (rc == 0) rc = inner.PatchUInt32(0, static_cast<uint32_t>(inner.Length() - 4));
  if (rc != 0) return rc;

  // An empty password selects plain key data with the cipher name "none". The armour label is the
  // same in both cases, so the cipher field is what tells a reader whether to decrypt.
  const bool encrypt = password[0] != 0;
  WipingStringBuffer keyData;
  if (encrypt) {
    rc = EncryptWithPassword(reinterpret_cast<const char*>(inner.Bytes()), inner.Length(), password, nullptr, 0, 1,
                             keyData);
  } else {
    rc = keyData.Assign(inner.Bytes(), inner.Length());
  }
  WireBuffer outer;
  if (rc == 0) rc = outer.PutUInt32(kSsh2KeyMagic);
  if (rc == 0) rc = outer.PutUInt32(0);
  if (rc == 0) rc = CertificateFormats::PutSshText(outer, typeText);
  if (rc == 0) rc = CertificateFormats::PutSshText(outer, encrypt ? "3des-cbc" : "none");
  if (rc == 0) rc = outer.PutUInt32Prefixed(keyData.Data(), keyData.Length());
  // Unlike the inner length, this count covers the whole outer structure, the magic and the count
  // itself included. It is patched at offset 4, just after the magic, once all the fields are in
  // and the size is known.
  if (rc == 0) rc = outer.PatchUInt32(4, static_cast<uint32_t>(outer.Length()));
  ByteString header;
  // With no comment the header stays empty and no Comment line is formatted.
  if (rc == 0 && comment[0] != 0) rc = header.Format("Comment: %s", comment);
  PemArmor armour;
  if (rc == 0) {
    rc = armour.Encode("SSH2 ENCRYPTED PRIVATE KEY", reinterpret_cast<const char*>(outer.Bytes()), outer.Length(), 4,
                       lineWidth, header.CStr());
  }
  if (rc == 0) rc = out.CopyFrom(armour);
  return rc;
}

}  // namespace velquor

namespace velquor {

namespace {

// Reads one bit-count integer into out; the reader's code on failure.
int TakeBigInteger(WireBuffer& in, ByteString& out) { return in.ReadBitLengthPrefixed(out); }

// Parses plain key data into the slot that the type text selects. The numbers go straight into the
// key, so a failed read can leave some of them set; key.type is assigned only after all steps of a
// branch have succeeded. The type text is taken by value because it is lowercased here.
int ReadSsh2KeyData(AsymmetricKey& key, ByteString type, const ByteString& keyData) {
  WireBuffer in;
  in.AttachBytes(keyData.Data(), 0, keyData.Length());
  int ignored = 0;
  int rc = type.ToLowerAscii();
  // Steps over the length word at the front of the key data; its value is not used.
  if (rc == 0) rc = in.ReadUInt32(ignored);
  if (rc != 0) return rc;
  // Only the front of the type text is compared, so keys that name other signature or encryption
  // schemes after this prefix are still taken.
  if (type.StartsWith("if-modn{sign{rsa") != 0) {
    // u is read and then computed again: a wrong stored value cannot make
    // the key inconsistent.
    RsaKey& rsa = key.rsa;
    for (ByteString* field : {&rsa.e, &rsa.d, &rsa.n, &rsa.qInv, &rsa.q, &rsa.p}) {
      if ((rc = TakeBigInteger(in, *field)) != 0) return rc;
    }
    if ((rc = rsa.RecomputeCrtValues()) != 0) return rc;
    key.type = AsymmetricKey::kRsa;
    return 0;
  }
  if (type.StartsWith("dl-modp{sign{dsa") != 0) {
    DsaKey& dsa = key.dsa;
    if ((rc = in.ReadUInt32(ignored)) != 0) return rc;
    for (ByteString* field : {&dsa.p, &dsa.g, &dsa.q, &dsa.y, &dsa.x}) {
      if ((rc = TakeBigInteger(in, *field)) != 0) return rc;
    }
    key.type = AsymmetricKey::kDsa;
    return 0;
  }
  if (type.StartsWith("ec-modp") != 0) {
    EcKey& ec = key.ec;
    ByteString curve;
    ByteString scalar;
    if ((rc = in.ReadUInt32(ignored)) != 0 || (rc = in.ReadUInt32Prefixed(curve)) != 0) return rc;
    if ((rc = TakeBigInteger(in, scalar)) != 0) return rc;
    ec.curveIndex = SshCurveIndex(curve);
    ec.curveParameters = nullptr;
    // A curve name that SshCurveIndex does not know gives -1, which must be refused before the
    // index is used to look up a field size.
    if (ec.curveIndex < 0) return certificate_format_codes::kNoKeyText;
    // The bit-count form drops leading zero bytes, so a scalar can arrive shorter than the curve's
    // field. It is padded back to full width before the rest of the key is completed from it.
    rc = EcKey::PadLeft(scalar.Bytes(), scalar.Length(), EcKey::FieldSizeOfCurve(ec.curveIndex), ec.privateScalar);
    if (rc == 0) rc = CryptoProvider::CompleteEcKey(ec);
    if (rc == 0) key.type = AsymmetricKey::kEc;
    return rc;
  }
  return certificate_format_codes::kNoKeyText;
}

}  // namespace

// Takes the armour's body, not the armour itself, either still in Base64 or already as binary.
// Null data or a negative length is handled as empty input.
int CertificateFormats::ReadSsh2PrivateKey(AsymmetricKey& key, const char* data, int length, const char* password) {
  if (data == nullptr || length < 0) length = 0;
  ByteString bytes;
  int rc = bytes.Assign(data, length);
  if (rc == 0 && X509Codec::IsBase64Text(data, length)) rc = bytes.DecodeBase64(0, 0, 0);
  if (rc != 0) return rc;
  WireBuffer in;
  in.AttachBytes(bytes.Data(), 0, bytes.Length());
  int magic = 0;
  int total = 0;
  ByteString type;
  ByteString cipher;
  PemArmor keyData;
  if ((rc = in.ReadUInt32(magic)) != 0 || (rc = in.ReadUInt32(total)) != 0) return rc;
  // The magic is read into a signed int and has to be cast back for the comparison. A total of
  // zero, or one that reads as negative, is refused too.
  if (static_cast<uint32_t>(magic) != kSsh2KeyMagic || total < 1) return certificate_format_codes::kNoKeyText;
  if ((rc = in.ReadUInt32Prefixed(type)) != 0 || (rc = in.ReadUInt32Prefixed(cipher)) != 0 ||
      (rc = in.ReadUInt32Prefixed(keyData)) != 0) {
    return rc;
  }
  // Any cipher but "none" must be one of the listed names, compared in exact case. An unknown name
  // ends the test before decryption is tried, and it gives the same code as a failed decryption.
  // After this block keyData must be plain, since the parser below has no notion of ciphers.
  if (!cipher.Equals(ByteString("none"))) {
    bool known = false;
    for (const char* name : {"DES-EDE3-CBC", "3des-cbc", "DES-EDE3-CFB", "AES-128-CBC"}) {
      known = known || cipher.Equals(ByteString(name));
    }
    if (!known || PrivateKeyEncryption::DecryptWithPassword(cipher, keyData, password, nullptr, 0, 1, nullptr, 0,
                                                            nullptr) != 0) {
      return certificate_format_codes::kNoKeyText;
    }
  }
  return ReadSsh2KeyData(key, type, keyData);
}

}  // namespace velquor
