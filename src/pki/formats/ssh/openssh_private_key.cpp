// OpenSSH private keys ("openssh-key-v1"), optionally encrypted with
// AES-256-CBC under a bcrypt_pbkdf key, and the bcrypt_pbkdf derivation that
// the reader of such keys shares.

#include <cstring>
#include <initializer_list>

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
#include "pki/formats/ssh/ssh_field_reader.h"
#include "pki/x509/asymmetric_key.h"

namespace velquor {

namespace {

// Turns key records into the OpenSSH private key container and back. For writing,
// WriteOpenSshPrivateKey selects the record, EncodeOpenSshKey lays out header, public blob and
// private section, encrypting the section when a password is given, and the result is wrapped in
// PEM. For reading, ReadOpenSshPrivateKey takes the binary structure without its armour, undoes
// the encryption and passes the section to ReadPrivateFields. Both directions derive key and IV
// through DeriveBcryptKey, and PutPrivateFields and ReadPrivateFields must agree on field order.
// Results are int codes with 0 for success, and later steps are guarded by rc == 0.
constexpr int kSha512Id = 27;
constexpr int kBcryptBlockLength = 32;      // one bcrypt_hash output
constexpr int kMaxBcryptOutputLength = 48;  // an AES-256 key and its IV
constexpr int kBadKeyLength = 435;          // a derived key of a size no AES cipher takes

// The key fields of the private section, after the check integers.
int PutPrivateFields(WireBuffer& section, const RsaKey* rsa, const DsaKey* dsa, EcKey* ec) {
  // One of the three pointers must be set, because ec is dereferenced once the other two are null;
  // EncodeOpenSshKey ensures that.
  if (rsa != nullptr) {
    int rc = CertificateFormats::PutSshText(section, "ssh-rsa");
    // The private section puts n before e, while the SSH public blob puts e before n, so the RSA
    // fields cannot be copied from the blob. ReadPrivateFields relies on this exact order, with
    // qInv ahead of the primes.
    const ByteString* fields[] = {&rsa->n, &rsa->e, &rsa->d, &rsa->qInv, &rsa->p, &rsa->q};
    for (const ByteString* field : fields) {
      if (rc == 0) rc = CertificateFormats::PutSshInteger(section, *field);
    }
    return rc;
  }
  if (dsa != nullptr) {
    int rc = CertificateFormats::PutSshText(section, "ssh-dss");
    // The four public values come first and the secret x last.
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
  if (EcKey::IsRawCurve(ec->curveIndex)) {
    // Raw curves store private and public bytes as one string: for Ed25519, a 32-byte seed and a
    // 32-byte public key become a single 64-byte field, which ReadPrivateFields cuts back to the
    // seed.
    ByteString both;
    rc = both.CopyFrom(ec->rawPrivateKey);
    if (rc == 0) rc = both.AppendString(ec->rawPublicKey);
    if (rc == 0) rc = section.PutUInt32Prefixed(both.Data(), both.Length());
    return rc;
  }
  return CertificateFormats::PutSshInteger(section, ec->privateScalar);
}

}  // namespace

// Must run before DeriveBcryptKey when the round count comes from a file, since the cost grows
// with rounds times blocks. The 64-bit parameter lets the reader pass a full unsigned 32-bit
// count.
int PrivateKeyEncryption::CheckBcryptRounds(int64_t rounds, int keyLength) {
  // Key and 16 IV bytes are produced in 32-byte blocks, and each block repeats all rounds: a
  // 32-byte key needs (48 + 31) / 32 = 2 blocks, a 16-byte key (32 + 31) / 32 = 1.
  const int blocks = (keyLength + 16 + kBcryptBlockLength - 1) / kBcryptBlockLength;
  return CheckDerivationWork(rounds, kBcryptRoundWork * (blocks < 1 ? 1 : blocks));
}

// Derives the cipher key and IV together from password and salt. A kdfName other than bcrypt
// returns 0 and leaves key and iv untouched, so a 0 result means a derived key only when the name
// was bcrypt. A null password counts as empty, and a null salt as zero bytes long.
int PrivateKeyEncryption::DeriveBcryptKey(const char* password, const char* kdfName, const char* salt, int saltLength,
                                          int rounds, ByteString& key, ByteString& iv, int keyLength) {
  if (kdfName == nullptr || ByteString(kdfName).EqualsIgnoreCase("bcrypt") == 0) return 0;
  if (password == nullptr) password = "";
  if (salt == nullptr || saltLength < 0) saltLength = 0;
  // This limit also keeps outputLength within the 48-byte output array below.
  if (keyLength != 16 && keyLength != 24 && keyLength != 32) return kBadKeyLength;
  WipingStringBuffer passwordHash;
  // The password hash does not depend on block or round, so it is computed once and reused for
  // every bcrypt call.
  int rc = CryptoProvider::ComputeHash(kSha512Id, reinterpret_cast<const uint8_t*>(password),
                                       static_cast<int>(std::strlen(password)), passwordHash);
  if (rc != 0) return rc;
  // Blowfish state for bcrypt_hash: P-array and four S-boxes.
  uint32_t state[18 + 4 * 256];
  // The four S-boxes of 256 words follow the 18 P-array words; the calls below pass them as boxes,
  // + 256, + 512 and + 768.
  uint32_t* const boxes = state + 18;
  // The key and the 16 IV bytes are one output of the derivation, whose
  // 32-byte blocks interleave: block b fills the positions i * stride + b - 1.
  const int outputLength = keyLength + 16;
  // For a 32-byte key, outputLength is 48, stride 2 and perBlock 24; for 24 bytes they are 40, 2
  // and 20; for 16 bytes 32, 1 and 32.
  const int stride = (outputLength + kBcryptBlockLength - 1) / kBcryptBlockLength;
  const int perBlock = (outputLength + stride - 1) / stride;
  uint8_t output[kMaxBcryptOutputLength] = {};
  WipingStringBuffer saltInput;
  WipingStringBuffer saltHash;
  WipingStringBuffer roundHash;
  WipingStringBuffer sum;
  for (int block = 1; block <= stride && rc == 0; ++block) {
    uint8_t counter[4];
    // The block number, counted from 1 and stored big-endian, is appended to the salt so that the
    // blocks differ from one another.
    byte_order::StoreBe32(counter, static_cast<uint32_t>(block));
    rc = saltInput.Assign(salt, saltLength);
    if (rc == 0) rc = saltInput.AppendBytes(counter, 4);
    if (rc == 0) rc = CryptoProvider::ComputeHash(kSha512Id, saltInput.Bytes(), saltInput.Length(), saltHash);
    if (rc == 0) {
      rc = BcryptPbkdf(state, boxes, boxes + 256, boxes + 512, boxes + 768, passwordHash.Bytes(),
                       passwordHash.Length(), saltHash.Bytes(), saltHash.Length(), roundHash);
    }
    // As in PBKDF2, the block's result is the XOR of all its round outputs, so sum starts as a
    // copy of round one.
    if (rc == 0) rc = sum.CopyFrom(roundHash);
    for (int round = 1; round < rounds && rc == 0; ++round) {
      // Each further round uses the SHA-512 of the previous output as its salt; saltHash is reused
      // for that, as the hash of the real salt is needed only in the first round.
      rc = CryptoProvider::ComputeHash(kSha512Id, roundHash.Bytes(), roundHash.Length(), saltHash);
      if (rc == 0) {
        rc = BcryptPbkdf(state, boxes, boxes + 256, boxes + 512, boxes + 768, passwordHash.Bytes(),
                         passwordHash.Length(), saltHash.Bytes(), saltHash.Length(), roundHash);
      }
      for (int i = 0; rc == 0 && i < sum.Length(); ++i) sum.MutableData()[i] ^= roundHash[i];
    }
    for (int i = 0; rc == 0 && i < perBlock && i < sum.Length(); ++i) {
      // With stride 2, block 1 fills positions 0, 2, ... 46 and block 2 fills 1, 3, ... 47. Both
      // key and IV therefore depend on both blocks.
      const int at = i * stride + block - 1;
      if (at < outputLength) output[at] = sum.Bytes()[i];
    }
  }
  // The caller's buffers are written only after both pieces have been built, so a failure inside
  // the loops leaves them as they were.
  ByteString newKey;
  ByteString newIv;
  if (rc == 0) rc = newKey.Assign(output, keyLength);
  if (rc == 0) rc = newIv.Assign(output + keyLength, 16);
  if (rc == 0) rc = key.CopyFrom(newKey);
  if (rc == 0) rc = iv.CopyFrom(newIv);
  newKey.Clear();
  newIv.Clear();
  // The loops stop through rc instead of returning, so a failed derivation also passes through
  // this wiping. An early return added above would skip it.
  SecureZero(state, sizeof state);
  SecureZero(output, sizeof output);
  return rc;
}

// Builds the binary container without PEM armour. If several records are given, rsa wins over dsa
// and dsa over ec; with none the result is kUnsupportedKey. An empty or null password yields an
// unencrypted file, and rounds below 1 become 16.
int PrivateKeyEncryption::EncodeOpenSshKey(ByteString& out, const char* password, const char* comment, DsaKey* dsa,
                                           RsaKey* rsa, EcKey* ec, const char* cipherName, int rounds) {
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
  const bool encrypt = password[0] != 0;
  // The cipher name matters only when encrypting; an unencrypted file records \"none\" whatever
  // the caller passed.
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
    // The salt is fresh for each file, so the same password gives a different key and IV each
    // time.
    if (rc == 0) rc = DeriveBcryptKey(password, "bcrypt", salt.Data(), 16, rounds, key, iv);
    WireBuffer options;
    // The KDF options are a string within a string: 4 length bytes, 16 salt bytes and 4 round
    // bytes make 24, and that block gets its own length prefix.
    if (rc == 0) rc = options.PutUInt32Prefixed(salt.Data(), 16);
    if (rc == 0) rc = options.PutUInt32(static_cast<uint32_t>(rounds));
    if (rc == 0) rc = file.PutUInt32Prefixed(options.Bytes(), options.Length());
  } else if (rc == 0) {
    // Without a KDF the options field is still present, as a string of length zero; omitting it
    // would shift the fields that follow.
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
  // The same four random bytes are written twice. After decryption the reader compares the two
  // copies to tell whether the password was right.
  if (rc == 0) rc = CertificateFormats::RandomBytes(4, check);
  if (rc == 0) rc = section.PutBytes(check.Data(), 0, 4);
  if (rc == 0) rc = section.PutBytes(check.Data(), 0, 4);
  if (rc == 0) rc = PutPrivateFields(section, rsa, dsa, ec);
  if (rc == 0) rc = CertificateFormats::PutSshText(section, comment);
  // The padding bytes count 1, 2, 3 and so on, and there is always at least one: a section of 100
  // bytes gets 12, while one of 96 gets a full 16. The unencrypted form is padded in the same way.
  const int padding = 16 - section.Length() % 16;
  for (int i = 1; rc == 0 && i <= padding; ++i) rc = section.PutByte(i);
  if (rc != 0) return rc;

  if (encrypt) {
    CryptoProvider provider;
    rc = provider.BeginCipher(kCipherAes, key.Bytes(), 32, iv.Bytes(), 16, 0, 0, 0, CryptoProvider::kDefaultProvider,
                              nullptr);
    WipingStringBuffer sealed;
    int length = section.Length();
    if (rc == 0) rc = provider.Cipher()->Encrypt(section.Bytes(), 0, length, sealed, 1);
    if (rc == 0) rc = file.PutUInt32Prefixed(sealed.Data(), sealed.Length());
  } else {
    rc = file.PutUInt32Prefixed(section.Bytes(), section.Length());
  }
  // out is assigned only here, so on an error it keeps its former content.
  if (rc == 0) rc = out.Assign(file.Bytes(), file.Length());
  return rc;
}

// Writes the PEM text of the key, with AES-256-CBC and 16 bcrypt rounds if password is not empty.
// SshKeyRecord sets the record pointer that the encoder then follows.
int CertificateFormats::WriteOpenSshPrivateKey(AsymmetricKey& key, const char* password, const char* comment,
                                               ByteString& out) {
  RsaKey* rsa = nullptr;
  DsaKey* dsa = nullptr;
  EcKey* ec = nullptr;
  int rc = SshKeyRecord(key, rsa, dsa, ec);
  if (rc != 0) return rc;
  WipingStringBuffer structure;
  rc = PrivateKeyEncryption::EncodeOpenSshKey(structure, password, comment, dsa, rsa, ec, "aes256-cbc", 16);
  ByteString text;
  if (rc == 0) rc = EncodePem(structure.Data(), structure.Length(), "OPENSSH PRIVATE KEY", text);
  // OpenSSH reads this armour only with LF line ends.
  if (rc == 0) rc = text.ReplaceAll("\r\n", "\n");
  if (rc == 0) rc = out.CopyFrom(text);
  return rc;
}

}  // namespace velquor

namespace velquor {

namespace {

// The reader uses this one code for malformed data and for a wrong password alike; only the round
// check passes on a code of its own.
constexpr int kOpenSshFormatError = certificate_format_codes::kNoKeyText;

// The AES key size a cipher name selects ("aes128-ctr", "aes256-cbc" ...),
// mode := CBC or CTR; 0 for a name that is neither.
int AesCipherKeyLength(ByteString cipherName, int& mode) {
  // cipherName is a by-value copy, so lowercasing it does not affect the caller's string.
  if (cipherName.ToLowerAscii() != 0 || cipherName.StartsWith("aes") == 0) return 0;
  if (cipherName.IndexOf("-cbc") >= 0) {
    mode = CipherMode::CBC;
  } else if (cipherName.IndexOf("-ctr") >= 0) {
    mode = CipherMode::CTR;
  } else {
    return 0;
  }
  if (cipherName.StartsWith("aes128-")) return 16;
  if (cipherName.StartsWith("aes192-")) return 24;
  if (cipherName.StartsWith("aes256-")) return 32;
  return 0;
}

// The fields of the private section after the check integers: the key's
// own, then its comment, kept as the key's "Comment" attribute.
int ReadPrivateFields(SshFieldReader& section, AsymmetricKey& key) {
  ByteString type;
  if (section.Text(type) != 0) return kOpenSshFormatError;
  int32_t keyType = AsymmetricKey::kNone;
  if (type.EqualsIgnoreCase("ssh-rsa") != 0) {
    RsaKey& rsa = key.rsa;
    // The results of the single reads are not tested; section.failed() reports afterwards whether
    // any of them went wrong. The order mirrors PutPrivateFields.
    for (ByteString* field : {&rsa.n, &rsa.e, &rsa.d, &rsa.qInv, &rsa.p, &rsa.q}) section.Text(*field);
    if (section.failed() || CryptoProvider::CompleteRsaKey(rsa, CryptoProvider::kDefaultProvider) != 0) {
      return kOpenSshFormatError;
    }
    keyType = AsymmetricKey::kRsa;
  } else if (type.EqualsIgnoreCase("ssh-dss") != 0) {
    DsaKey& dsa = key.dsa;
    for (ByteString* field : {&dsa.p, &dsa.q, &dsa.g, &dsa.y, &dsa.x}) section.Text(*field);
    // A failed DSA read is caught by the section.failed() test after the comment.
    keyType = AsymmetricKey::kDsa;
  } else if (type.StartsWith("ecdsa-sha2-") != 0) {
    // The point must be the scalar's.
    if (section.EcdsaPublic(key.ec) != 0 || section.Text(key.ec.privateScalar) != 0 || key.ec.CheckParts() != 0) {
      return kOpenSshFormatError;
    }
    keyType = AsymmetricKey::kEc;
  } else if (const bool ed25519 = type.EqualsIgnoreCase("ssh-ed25519") != 0;
             ed25519 || type.EqualsIgnoreCase("ssh-ed448") != 0) {
    EcKey& ec = key.edwards;
    section.Text(ec.rawPublicKey);
    section.Text(ec.rawPrivateKey);
    // The private string holds the seed followed by the public key.
    const int seedLength = ed25519 ? 32 : 57;
    if (section.failed() || ec.rawPrivateKey.Length() < seedLength) return kOpenSshFormatError;
    ec.curveIndex = ed25519 ? EcKey::kEd25519 : EcKey::kEd448;
    // An Ed25519 string of 64 bytes is cut to its first 32, since the public half was already read
    // into rawPublicKey.
    if (ec.rawPrivateKey.Resize(seedLength, nullptr) != 0) return kOpenSshFormatError;
    keyType = AsymmetricKey::kEdwards;
  } else {
    // A key type this reader does not know is refused, not returned untyped.
    return kOpenSshFormatError;
  }
  ByteString comment;
  section.Text(comment);
  if (section.failed() || key.AddAttribute("Comment", comment.CStr()) != 0) return kOpenSshFormatError;
  // The type is set last, so a key that failed to parse does not get one, even if some of its
  // fields were filled.
  key.type = keyType;
  return 0;
}

}  // namespace

// Expects the decoded container, not the PEM text. The KDF name decides whether the private
// section is decrypted, and password is used only in that case.
int CertificateFormats::ReadOpenSshPrivateKey(AsymmetricKey& key, const char* data, int length, const char* password) {
  if (data == nullptr || length < 0) length = 0;
  SshFieldReader file(data, length);
  // The length test comes first so that memcmp never reads beyond short input or through a null
  // data pointer. The 15 bytes include the terminating zero of the magic.
  if (length < 15 || std::memcmp(data, "openssh-key-v1", 15) != 0) return kOpenSshFormatError;
  ByteString cipherName;
  ByteString kdfName;
  ByteString salt;
  int rounds = 0;
  int keyCount = 0;
  file.Skip(15);
  file.Text(cipherName);
  file.Text(kdfName);
  const bool bcrypt = kdfName.EqualsIgnoreCase("bcrypt") != 0;
  if (bcrypt) {
    ByteString options;
    file.Text(options);
    SshFieldReader optionReader(options);
    optionReader.Text(salt);
    optionReader.UInt32(rounds);
    if (optionReader.failed() || rounds == 0) return kOpenSshFormatError;
  } else {
    ByteString options;
    // The options are read even though they are not used, because that moves the reader on to the
    // key count.
    file.Text(options);
  }
  ByteString publicBlob;
  ByteString sealed;
  file.UInt32(keyCount);
  file.Text(publicBlob);
  file.Text(sealed);
  if (file.failed() || keyCount < 1) return kOpenSshFormatError;

  WipingStringBuffer plain;
  int rc = 0;
  if (bcrypt) {
    int mode = 0;
    const int keyLength = AesCipherKeyLength(cipherName, mode);
    // Tested before the round check and the derivation, which need a real key length.
    if (keyLength == 0) return kOpenSshFormatError;
    // ssh-keygen writes 16 rounds, a few hundred when asked.
    if ((rc = PrivateKeyEncryption::CheckBcryptRounds(static_cast<uint32_t>(rounds), keyLength)) != 0) return rc;
    WipingStringBuffer derivedKey;
    WipingStringBuffer iv;
    rc = PrivateKeyEncryption::DeriveBcryptKey(password, "bcrypt", salt.Data(), salt.Length(), rounds, derivedKey, iv,
                                               keyLength);
    if (rc != 0) return kOpenSshFormatError;
    CryptoProvider provider;
    // Key length and mode come from the cipher name, so files with 128- and 192-bit keys or CTR
    // can be read although the writer produces only aes256-cbc.
    rc = provider.BeginCipher(kCipherAes, derivedKey.Bytes(), keyLength, iv.Bytes(), 16, 1, mode, 0,
                              CryptoProvider::kDefaultProvider, nullptr);
    int sealedLength = sealed.Length();
    if (rc == 0) rc = provider.Cipher()->Decrypt(sealed.Bytes(), 0, sealedLength, plain, 1);
    if (rc != 0) return kOpenSshFormatError;
  } else if (plain.CopyFrom(sealed) != 0) {
    return kOpenSshFormatError;
  }
  SshFieldReader section(plain);
  int check1 = 0;
  int check2 = 0;
  section.UInt32(check1);
  section.UInt32(check2);
  // The two check integers are equal in every file written under the
  // password; a wrong password turns them into two different values.
  if (section.failed() || check1 != check2) return kOpenSshFormatError;
  return ReadPrivateFields(section, key);
}

}  // namespace velquor
