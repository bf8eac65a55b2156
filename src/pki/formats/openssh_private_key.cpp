// OpenSSH private keys ("openssh-key-v1"), optionally encrypted with
// AES-256-CBC under a bcrypt_pbkdf key, and the bcrypt_pbkdf derivation that
// the reader of such keys shares.

#include <cstring>

#include "crypto/byte_order.h"
#include "crypto/cipher/symmetric_cipher.h"
#include "crypto/kdf/bcrypt_pbkdf.h"
#include "crypto/provider/crypto_provider.h"
#include "crypto/pubkey/dsa_key.h"
#include "crypto/pubkey/ec_key.h"
#include "foundation/core/memory.h"
#include "foundation/io/wire_buffer.h"
#include "pki/formats/certificate_formats.h"
#include "pki/formats/private_key_encryption.h"
#include "pki/x509/asymmetric_key.h"

namespace velquor {

namespace {

constexpr int kSha512Id = 27;
constexpr int kBcryptOutputLength = 48;  // 32 key bytes, 16 IV bytes

// The key fields of the private section, after the check integers.
int PutPrivateFields(WireBuffer& section, const RsaKey* rsa, const DsaKey* dsa, EcKey* ec) {
  // The order n, e, d, qInv, p, q belongs to the OpenSSH format and differs from PKCS#1, where
  // qInv comes last. Fields are read by position, so it must not be changed to match the other
  // writers.
  if (rsa != nullptr) {
    int rc = CertificateFormats::PutSshText(section, "ssh-rsa");
    const ByteString* fields[] = {&rsa->n, &rsa->e, &rsa->d, &rsa->qInv, &rsa->p, &rsa->q};
    for (const ByteString* field : fields) {
      if (rc == 0) rc = CertificateFormats::PutSshInteger(section, *field);
    }
    return rc;
  }
  if (dsa != nullptr) {
    int rc = CertificateFormats::PutSshText(section, "ssh-dss");
    // The public numbers come first and the secret x last.
    const ByteString* fields[] = {&dsa->p, &dsa->q, &dsa->g, &dsa->y, &dsa->x};
    for (const ByteString* field : fields) {
      if (rc == 0) rc = CertificateFormats::PutSshInteger(section, *field);
    }
    return rc;
  }
  // The public blob of the same record was written first, so the curve is
  // one SSH can name.
  WireBuffer blob;
  const char* name = nullptr;
  int rc = CertificateFormats::PutSshPublicBlob(blob, nullptr, nullptr, ec, &name);
  // The blob's fields after the type name are the public fields here too.
  if (rc == 0) rc = section.PutBytes(blob.Bytes(), 0, blob.Length());
  if (rc != 0) return rc;
  // For raw curves the private field is the private key followed by the public key in one string,
  // so a 32-byte pair gives 64 bytes. The public key thus appears twice in the section.
  if (EcKey::IsRawCurve(ec->curveIndex)) {
    ByteString both;
    rc = both.CopyFrom(ec->rawPrivateKey);
    if (rc == 0) rc = both.AppendString(ec->rawPublicKey);
    if (rc == 0) rc = section.PutUInt32Prefixed(both.Data(), both.Length());
    return rc;
  }
  return CertificateFormats::PutSshInteger(section, ec->privateScalar);
}

}  // namespace

int PrivateKeyEncryption::DeriveBcryptKey(const char* password, const char* kdfName, const char* salt, int saltLength,
                                          int rounds, ByteString& key, ByteString& iv) {
  // Any other KDF name, such as "none", is a success that leaves key and iv untouched.
  if (kdfName == nullptr || ByteString(kdfName).EqualsIgnoreCase("bcrypt") == 0) return 0;
  if (password == nullptr) password = "";
  if (salt == nullptr || saltLength < 0) saltLength = 0;
  WipingStringBuffer passwordHash;
  int rc = CryptoProvider::ComputeHash(kSha512Id, reinterpret_cast<const uint8_t*>(password),
                                       static_cast<int>(std::strlen(password)), passwordHash);
  if (rc != 0) return rc;
  // Blowfish state for bcrypt_hash: P-array and four S-boxes.
  uint32_t state[18 + 4 * 256];
  uint32_t* const boxes = state + 18;
  uint8_t output[kBcryptOutputLength] = {};
  WipingStringBuffer saltInput;
  WipingStringBuffer saltHash;
  WipingStringBuffer roundHash;
  WipingStringBuffer sum;
  // Two blocks give the 48 bytes, 24 from each. Byte i of block b lands at 2i + b - 1, so byte 3
  // of block 2 goes to position 7. Key and IV thus both draw on both blocks, and neither can be
  // derived from one block alone.
  for (int block = 1; block <= 2 && rc == 0; ++block) {
    uint8_t counter[4];
    // The block number follows the salt as four big-endian bytes, 00 00 00 01 for the first block.
    // It is what makes the two blocks differ.
    byte_order::StoreBe32(counter, static_cast<uint32_t>(block));
    rc = saltInput.Assign(salt, saltLength);
    if (rc == 0) rc = saltInput.AppendBytes(counter, 4);
    if (rc == 0) rc = CryptoProvider::ComputeHash(kSha512Id, saltInput.Bytes(), saltInput.Length(), saltHash);
    if (rc == 0) {
      rc = BcryptPbkdf(state, boxes, boxes + 256, boxes + 512, boxes + 768, passwordHash.Bytes(),
                       passwordHash.Length(), saltHash.Bytes(), saltHash.Length(), roundHash);
    }
    if (rc == 0) rc = sum.CopyFrom(roundHash);
    // The first round is already done, so rounds of 1 or less skip this loop. Each further round
    // hashes the previous output into a new salt and XORs its own output into sum, which makes the
    // rounds strictly sequential.
    for (int round = 1; round < rounds && rc == 0; ++round) {
      rc = CryptoProvider::ComputeHash(kSha512Id, roundHash.Bytes(), roundHash.Length(), saltHash);
      if (rc == 0) {
        rc = BcryptPbkdf(state, boxes, boxes + 256, boxes + 512, boxes + 768, passwordHash.Bytes(),
                         passwordHash.Length(), saltHash.Bytes(), saltHash.Length(), roundHash);
      }
      for (int i = 0; rc == 0 && i < sum.Length(); ++i) sum.MutableData()[i] ^= roundHash[i];
    }
    // The blocks interleave: block b fills the positions 2i + (b - 1).
    for (int i = 0; rc == 0 && i < kBcryptOutputLength / 2; ++i) output[2 * i + block - 1] = sum.Bytes()[i];
  }
  ByteString newKey;
  ByteString newIv;
  if (rc == 0) rc = newKey.Assign(output, 32);
  if (rc == 0) rc = newIv.Assign(output + 32, 16);
  // The caller's key and iv are written only after every earlier step has succeeded.
  if (rc == 0) rc = key.CopyFrom(newKey);
  if (rc == 0) rc = iv.CopyFrom(newIv);
  newKey.Clear();
  newIv.Clear();
  // After the password hash, errors are carried in rc and not returned at once, so that this
  // clearing is reached on failure too. A new early return above would leave key material on the
  // stack.
  SecureZero(state, sizeof state);
  SecureZero(output, sizeof output);
  return rc;
}

int PrivateKeyEncryption::EncodeOpenSshKey(ByteString& out, const char* password, const char* comment, DsaKey* dsa,
                                           RsaKey* rsa, EcKey* ec, const char* cipherName, int rounds) {
  // One key is written, with RSA taking precedence over DSA and DSA over EC. The other pointers
  // are cleared because the helpers below choose the record by which pointer is set.
  if (rsa != nullptr) {
    dsa = nullptr;
    ec = nullptr;
  } else if (dsa != nullptr) {
    ec = nullptr;
  } else if (ec == nullptr) {
    return certificate_format_codes::kUnsupportedKey;
  }
  if (password == nullptr) password = "";
  if (comment == nullptr) comment = "";
  if (cipherName == nullptr || cipherName[0] == 0) cipherName = "aes256-cbc";
  if (rounds < 1) rounds = 16;
  // The password alone decides on encryption. Without one the cipher name is not checked, and
  // "none" is written for both cipher and KDF.
  const bool encrypt = password[0] != 0;
  if (encrypt && ByteString(cipherName).EqualsIgnoreCase("aes256-cbc") == 0) return certificate_format_codes::kUnsupportedKey;

  WireBuffer file;
  int rc = file.PutBytes("openssh-key-v1", 0, 15);  // the magic with its zero byte
  if (rc == 0) rc = CertificateFormats::PutSshText(file, encrypt ? cipherName : "none");
  if (rc == 0) rc = CertificateFormats::PutSshText(file, encrypt ? "bcrypt" : "none");
  WipingStringBuffer key;
  WipingStringBuffer iv;
  if (encrypt) {
    ByteString salt;
    if (rc == 0) rc = CertificateFormats::RandomBytes(16, salt);
    if (rc == 0) rc = DeriveBcryptKey(password, "bcrypt", salt.Data(), 16, rounds, key, iv);
    WireBuffer options;
    // The KDF options are the length-prefixed salt and the round count, 4 + 16 + 4 = 24 bytes. A
    // reader needs both to derive the same key.
    if (rc == 0) rc = options.PutUInt32Prefixed(salt.Data(), 16);
    if (rc == 0) rc = options.PutUInt32(static_cast<uint32_t>(rounds));
    if (rc == 0) rc = file.PutUInt32Prefixed(options.Bytes(), options.Length());
  } else if (rc == 0) {
    // Without encryption the options are an empty string, which is just a zero length.
    rc = file.PutUInt32(0);
  }
  // The number of keys in the file.
  if (rc == 0) rc = file.PutUInt32(1);

  WireBuffer blob;
  const char* typeName = nullptr;
  if (rc == 0) rc = CertificateFormats::PutSshPublicBlob(blob, rsa, dsa, ec, &typeName);
  if (rc == 0) rc = file.PutUInt32Prefixed(blob.Bytes(), blob.Length());

  WireBuffer section;
  ByteString check;
  if (rc == 0) rc = CertificateFormats::RandomBytes(4, check);
  // The same random number is stored twice. A reader compares the two after decryption, and a
  // mismatch shows a wrong password.
  if (rc == 0) rc = section.PutBytes(check.Data(), 0, 4);
  if (rc == 0) rc = section.PutBytes(check.Data(), 0, 4);
  if (rc == 0) rc = PutPrivateFields(section, rsa, dsa, ec);
  if (rc == 0) rc = CertificateFormats::PutSshText(section, comment);
  // The padding is 1 to 16 bytes: a section of 100 bytes gets 12, one of 96 gets a full 16. The
  // bytes count 1, 2, 3 and so on, which lets a reader check them.
  const int padding = 16 - section.Length() % 16;
  for (int i = 1; rc == 0 && i <= padding; ++i) rc = section.PutByte(i);
  if (rc != 0) return rc;

  if (encrypt) {
    CryptoProvider provider;
    // The section is a multiple of the 16-byte AES block by now, so the padding has to be in place
    // before this step.
    rc = provider.BeginCipher(kCipherAes, key.Bytes(), 32, iv.Bytes(), 16, 0, 0, 0, CryptoProvider::kDefaultProvider,
                              nullptr);
    WipingStringBuffer sealed;
    int length = section.Length();
    if (rc == 0) rc = provider.Cipher()->Encrypt(section.Bytes(), 0, length, sealed, 1);
    if (rc == 0) rc = file.PutUInt32Prefixed(sealed.Data(), sealed.Length());
  } else {
    rc = file.PutUInt32Prefixed(section.Bytes(), section.Length());
  }
  // out is replaced only when the whole structure is complete.
  if (rc == 0) rc = out.Assign(file.Bytes(), file.Length());
  return rc;
}

int CertificateFormats::WriteOpenSshPrivateKey(AsymmetricKey& key, const char* password, const char* comment,
                                               ByteString& out) {
  RsaKey* rsa = nullptr;
  DsaKey* dsa = nullptr;
  EcKey* ec = nullptr;
  // The call selects the record that fits the key, and its error ends the export before anything
  // is encoded.
  int rc = SshKeyRecord(key, rsa, dsa, ec);
  if (rc != 0) return rc;
  WipingStringBuffer structure;
  rc = PrivateKeyEncryption::EncodeOpenSshKey(structure, password, comment, dsa, rsa, ec, "aes256-cbc", 16);
  ByteString text;
  if (rc == 0) rc = EncodePem(structure.Data(), structure.Length(), "OPENSSH PRIVATE KEY", text);
  // OpenSSH reads this armour only with LF line ends.
  if (rc == 0) rc = text.ReplaceAll("\r\n", "\n");
  // The caller's out is not touched until the text has its final line ends, so a failure leaves
  // the old contents.
  if (rc == 0) rc = out.CopyFrom(text);
  return rc;
}

}  // namespace velquor
