// The one opener of certificate and key input: a file or bytes in memory,
// recognised in a fixed order (PEM blocks, then Base64 or binary PFX, X.509
// and P7B, then XML, PuTTY, JWK and OpenSSH key lines), with one store entry
// per certificate, key, bundle, PFX, JWK or token reference read, the
// detected store type, a step-by-step log and an error text.

#include <cstring>

#include "foundation/core/result_codes.h"
#include "foundation/der/der_buffer.h"
#include "foundation/der/der_element.h"
#include "foundation/io/file_handle.h"
#include "pki/formats/certificate_formats.h"
#include "pki/formats/der_tree_reading.h"
#include "pki/formats/pem_armor.h"
#include "pki/formats/private_key_encryption.h"
#include "pki/store/certificate_store.h"
#include "pki/x509/x509_codec.h"

namespace velquor {

namespace {

constexpr int kCannotOpen = 271;
constexpr int kWrongPassword = 500;
// Not a failure of the open. OpenStore takes it as the sign to go on with the binary and text
// formats.
constexpr int kNoPemBlock = -1;
// The bound is exclusive: input of 1023 bytes may still be a file name, input of 1024 bytes is
// taken as data.
constexpr int kMaxFileNameLength = 1024;

constexpr const char* kWrongPasswordText = "The certificate store could not be opened (Wrong password).";
constexpr const char* kUnsupportedText = "The certificate store could not be opened (Unsupported Algorithm).";
constexpr const char* kNothingMatchedText = "The certificate store could not be opened (0x2).";
// Also compared with the text that ReadPuttyKey gives back, so the two must agree letter for
// letter. A difference would make a PPK file with a wrong password fall through to the JWK and SSH
// readers.
constexpr const char* kPpkPasswordText = "Error decoding key: The specified password is not correct.";

// Detected store types: the code for file input, then for memory input.
struct TypeCodes {
  int file;
  int memory;
};
constexpr TypeCodes kPfxType{2, 3};
// The memory code is not the file code plus one here, as it is for the other pairs, so it must be
// looked up and not computed.
constexpr TypeCodes kSshType{13, 10};
constexpr TypeCodes kPemType{6, 7};
constexpr TypeCodes kP7bType{11, 12};
constexpr TypeCodes kPpkType{14, 15};
constexpr TypeCodes kXmlType{16, 17};
constexpr TypeCodes kJwkType{18, 19};
// A token reference has one code, used for file and memory input alike.
constexpr int kSecurityKeyType = 20;

// The state that the steps of one open share. log, errorText and storeType may be null, and the
// methods check this so that the readers need not. fromFile has to be settled before the first
// SetType, since it selects which code of a pair is stored.
struct OpenContext {
  CertificateStore& store;
  const char* password;
  ByteString* log;
  ByteString* errorText;
  int* storeType;
  bool fromFile;
  int firstError = kOk;
  bool firstErrorAfterDecryption = false;  // the first error came from a block decrypted with the password

  void Log(const char* line) const {
    if (log != nullptr) log->AppendText(line);
  }
  void LogFormat(const char* format, const char* value) const {
    if (log != nullptr) log->AppendFormat(format, value);
  }
  void SetType(TypeCodes codes) const { SetType(fromFile ? codes.file : codes.memory); }
  // Each success overwrites the type, so for input with several blocks the last one that sets it
  // decides what the caller sees.
  void SetType(int code) const {
    if (storeType != nullptr) *storeType = code;
  }
  void SetError(const char* text) const {
    if (errorText != nullptr) errorText->Assign(text);
  }
  // Keeps the first error and its flag together and ignores later ones. If block one fails with a
  // malformed body and block two with a wrong password, the open reports the malformed body.
  void Note(int code, bool afterDecryption = false) {
    if (firstError != kOk) return;
    firstError = code;
    firstErrorAfterDecryption = afterDecryption;
  }
};

// --- PEM block readers -------------------------------------------------------

int ReadPrivateKeyInfoDer(const char* der, int length, AsymmetricKey& key) {
  // The decoder also hands out the version and the algorithm; they are dropped, because the key
  // itself is the result wanted here.
  int32_t version = 0;
  ByteString algorithm;
  return X509Codec::DecodePrivateKeyInfo(der, length, version, algorithm, key);
}

int ReadEncryptedPrivateKeyInfo(const ByteString& der, const char* password, AsymmetricKey& key) {
  // Decrypts first and then reads the result like an unencrypted key. A wrong password may show in
  // either step: as a failed decryption or as plain bytes that do not parse.
  PemArmor plain;
  int rc = PrivateKeyEncryption::DecryptPrivateKeyInfo(plain, der.Data(), der.Length(), password);
  return rc == kOk ? ReadPrivateKeyInfoDer(plain.Data(), plain.Length(), key) : rc;
}

// The INTEGERs of a DER SEQUENCE that holds them alone, in order, without a
// leading zero byte.
int ReadIntegerSequence(const ByteString& der, ByteString* const* targets, int count) {
  DerElement outer;
  int rc = outer.Assign(der.Data(), der.Length());
  if (rc == kOk) rc = der_tree::SplitTagged(outer, 0x30);
  DerElement* cursor = outer.FirstChild();
  // Each call takes one INTEGER and moves the cursor on. Too few values fail inside the loop, and
  // a cursor that is not null afterwards means there were too many: a sequence of three integers
  // read for n and e is malformed.
  for (int i = 0; rc == kOk && i < count; ++i) rc = der_tree::NextUnsigned(cursor, *targets[i]);
  return rc == kOk && cursor != nullptr ? kDerMalformed : rc;
}

// The body of a block with a "DEK-Info" header, decrypted in place (and
// decrypted set). 0 when the body is ready to read; 1 when its decryption
// failed and the block is skipped; an error that ends the pass otherwise.
int DecryptDekInfo(OpenContext& context, const PackedStringList& pairs, ByteString& body, bool& decrypted) {
  // pairs alternates name and value, as ParsePemHeaders builds it, hence the step of two. The
  // first "DEK-Info" found decides, as each path in the body returns.
  for (int i = 0; i + 1 < pairs.Count(); i += 2) {
    if (std::strcmp(pairs.GetItem(i), "DEK-Info") != 0) continue;
    ByteString value, cipherName, iv;
    int rc = value.Assign(pairs.GetItem(i + 1));
    if (rc != kOk) return rc;
    // The value is the cipher name, a comma and the IV in hex. "DES-EDE3-CBC,A1B2" gives the name
    // "DES-EDE3-CBC" and an IV of the two bytes A1 B2. Without a comma the whole value is the name
    // and the IV stays empty.
    const char* comma = std::strchr(value.CStr(), ',');
    rc = cipherName.Assign(value.Data(), comma != nullptr ? static_cast<int>(comma - value.CStr()) : value.Length());
    if (rc == kOk) rc = cipherName.TrimWhitespace();
    if (rc == kOk && comma != nullptr) {
      ByteString hex;
      rc = hex.Assign(comma + 1);
      if (rc == kOk) rc = hex.TrimWhitespace();
      if (rc == kOk) rc = iv.AppendHexDecoded(hex.CStr());
    }
    if (rc != kOk) return rc;
    // Nothing to decrypt, so decrypted stays unset and a later failure to read the block is not
    // blamed on the password.
    if (body.Length() == 0) return kOk;
    PemArmor data;
    if ((rc = data.Assign(body.Data(), body.Length())) != kOk) return rc;
    rc = PrivateKeyEncryption::DecryptWithPassword(cipherName, data, context.password, iv.Data(), iv.Length(), 0,
                                                   nullptr, 0, nullptr);
    // A cipher that is not supported ends the whole pass, and so does running out of memory. Other
    // decryption failures cost only this block, which is noted and skipped while the remaining
    // blocks are still read.
    if (rc == kUnsupportedAlgorithm) {
      context.SetError(kUnsupportedText);
      return kCannotOpen;
    }
    if (rc == kOutOfMemory) return rc;
    if (rc != kOk) {
      context.Log("Failed to decrypt PEM data.\r\n");
      context.Note(rc);
      return 1;
    }
    // Set because a wrong password can pass the decryption by chance and leave nonsense.
    // RunPemPass uses the flag to report a later parse failure as a wrong password.
    decrypted = true;
    return body.Assign(data.Data(), data.Length());
  }
  return kOk;
}

// The key blocks: the label, its reader and the name its log lines give.
enum class KeyForm {
  kSsh2Private,
  kSsh2Public,
  kOpenSshPrivate,
  kPkcs8,
  kPkcs8Encrypted,
  kPublicKeyInfo,
  kRsaPrivate,
  kDsaPrivate,
  kEcPrivate,
  kRsaPublic,
  kDsaPublic,
};

// One row of the table that drives the key branch of RunPemPass. The log name can differ from the
// label: an encrypted PKCS#8 key is logged as "PRIVATE KEY", like a plain one.
struct KeyLabel {
  const char* label;
  KeyForm form;
  const char* logName;
  bool decryptsDekInfo;  // read after the DEK-Info step
  bool retained;         // the first such key may pair with the certificate
};

// Labels are matched as whole strings, so the order of the rows does not matter. A new kind of key
// needs a row here, a KeyForm value and a case in ReadKeyBlock. The SSH and public keys are not
// retained, so they do not take part in the pairing at the end of the pass.
constexpr KeyLabel kKeyLabels[] = {
    {"SSH2 ENCRYPTED PRIVATE KEY", KeyForm::kSsh2Private, "SSH2 ENCRYPTED PRIVATE KEY", false, false},
    {"SSH2 PUBLIC KEY", KeyForm::kSsh2Public, "SSH2 PUBLIC KEY", false, false},
    {"OPENSSH PRIVATE KEY", KeyForm::kOpenSshPrivate, "OPENSSH PRIVATE KEY", false, false},
    {"ENCRYPTED PRIVATE KEY", KeyForm::kPkcs8Encrypted, "PRIVATE KEY", false, true},
    {"PRIVATE KEY", KeyForm::kPkcs8, "PRIVATE KEY", false, true},
    {"PUBLIC KEY", KeyForm::kPublicKeyInfo, "PUBLIC KEY", false, false},
    {"RSA PRIVATE KEY", KeyForm::kRsaPrivate, "RSA PRIVATE KEY", true, true},
    {"DSA PRIVATE KEY", KeyForm::kDsaPrivate, "DSA PRIVATE KEY", true, true},
    {"EC PRIVATE KEY", KeyForm::kEcPrivate, "EC PRIVATE KEY", true, true},
    {"RSA PUBLIC KEY", KeyForm::kRsaPublic, "RSA PUBLIC KEY", true, false},
    {"DSA PUBLIC KEY", KeyForm::kDsaPublic, "DSA PUBLIC KEY", true, false},
};

const KeyLabel* FindKeyLabel(const char* label) {
  for (const KeyLabel& k : kKeyLabels) {
    if (std::strcmp(k.label, label) == 0) return &k;
  }
  return nullptr;
}

// Reads one key block. decrypted is the body after the DEK-Info step (the
// listed body for the labels read before it).
int ReadKeyBlock(const KeyLabel& label, const ByteString& body, const ByteString& decrypted, const char* password,
                 AsymmetricKey& key) {
  // The switch has no default, so that a compiler can warn when a KeyForm value is left out.
  switch (label.form) {
    case KeyForm::kSsh2Private:
      return CertificateFormats::ReadSsh2PrivateKey(key, body.Data(), body.Length(), password);
    case KeyForm::kSsh2Public:
      return CertificateFormats::ReadSshPublicKey(body.Data(), body.Length(), key);
    case KeyForm::kOpenSshPrivate:
      return CertificateFormats::ReadOpenSshPrivateKey(key, body.Data(), body.Length(), password);
    case KeyForm::kPkcs8:
      return ReadPrivateKeyInfoDer(body.Data(), body.Length(), key);
    case KeyForm::kPkcs8Encrypted:
      return ReadEncryptedPrivateKeyInfo(body, password, key);
    case KeyForm::kPublicKeyInfo:
      return CertificateFormats::ReadPublicKeyInfo(key, body.Data(), body.Length());
    case KeyForm::kRsaPrivate: {
      // The type is set before the decoder runs, so a failed read leaves the key partly filled.
      // The caller has to drop it then, which RunPemPass does by using a fresh key for each block.
      key.type = AsymmetricKey::kRsa;
      const int rc = CertificateFormats::DecodeRsaPrivateKey(decrypted.Data(), decrypted.Length(), key.rsa);
      if (rc == kOk) return kOk;
      // Some writers put a PKCS#8 key under this label; the key changes only
      // when that reading succeeds, and the PKCS#1 error is the one reported.
      AsymmetricKey pkcs8;
      const bool encrypted = password != nullptr && password[0] != '\0';
      const int rc8 = encrypted ? ReadEncryptedPrivateKeyInfo(decrypted, password, pkcs8)
                                : ReadPrivateKeyInfoDer(decrypted.Data(), decrypted.Length(), pkcs8);
      return rc8 == kOk ? key.CopyFrom(pkcs8) : rc;
    }
    case KeyForm::kDsaPrivate:
      key.type = AsymmetricKey::kDsa;
      return CertificateFormats::DecodeDsaPrivateKey(decrypted.Data(), decrypted.Length(), key.dsa);
    case KeyForm::kEcPrivate:
      key.type = AsymmetricKey::kEc;
      return CertificateFormats::DecodeEcPrivateKey(decrypted.Data(), decrypted.Length(), key.ec);
    case KeyForm::kRsaPublic: {
      key.type = AsymmetricKey::kRsa;
      ByteString* const targets[] = {&key.rsa.n, &key.rsa.e};
      return ReadIntegerSequence(body, targets, 2);
    }
    case KeyForm::kDsaPublic: {
      key.type = AsymmetricKey::kDsa;
      // The order must be that of the integers in the sequence: p, q, g, y. Two targets swapped
      // would fill the wrong members without any error.
      ByteString* const targets[] = {&key.dsa.p, &key.dsa.q, &key.dsa.g, &key.dsa.y};
      return ReadIntegerSequence(body, targets, 4);
    }
  }
  // Reached only for a form that has no case above.
  return kUnsupportedAlgorithm;
}

// One key and one certificate taken as one PFX entry.
int AddAsPkcs12(CertificateStore& store, const Certificate& certificate, const AsymmetricKey& key,
                const char* password) {
  // The new entry is put together here in full before the store is touched. The certificate and
  // key passed in must not belong to the store, because clearing it would happen while they are
  // still referenced.
  Pkcs12Store pfx;
  Certificate* copy = pfx.certificates.AppendNew();
  Pkcs12KeyBag* bag = pfx.keyBags.AppendNew();
  if (copy == nullptr || bag == nullptr) return kOutOfMemory;
  int rc = copy->CopyFrom(certificate);
  if (rc == kOk) rc = bag->key.CopyFrom(key);
  // The empty ids keep each id list as long as its list of bags, so index 0 exists in both.
  if (rc == kOk) rc = pfx.certificateKeyIds.AppendText("");
  if (rc == kOk) rc = pfx.keyBagKeyIds.AppendText("");
  if (rc == kOk) rc = pfx.password.Assign(password != nullptr ? password : "");
  // Drops the entries that the pass added for the two blocks one by one, so that the single PFX
  // entry replaces them instead of joining them. Copy errors are caught before this point and
  // leave those entries in place.
  if (rc == kOk) rc = store.Clear();
  if (rc == kOk) rc = store.AddPkcs12(pfx);
  return rc;
}

int RunPemPass(OpenContext& context, const ByteString& input, const PackedStringList& labels,
               const PackedStringList& headers, const PackedStringList& bodies) {
  context.Log("Parsed PEM input data successfully.\r\n");
  CertificateStore& store = context.store;
  // Own copies, not pointers into the store, because AddAsPkcs12 clears the store before it adds
  // the pair.
  Certificate firstCertificate;
  AsymmetricKey firstKey;
  bool haveCertificate = false, haveKey = false;
  // A block that does not parse is logged, noted and skipped, so one bad block does not hide the
  // good ones. Running out of memory or a failure to add to the store ends the pass at once, with
  // the entries added so far still in the store.
  for (int i = 0; i < labels.Count(); ++i) {
    const char* label = labels.GetItem(i);
    PackedStringList pairs;
    int rc = CertificateFormats::ParsePemHeaders(headers.GetItem(i), pairs);
    if (rc != kOk) return rc;
    context.LogFormat("PEM tag: %s\r\n", label);
    ByteString body;
    if ((rc = body.Assign(bodies.GetItem(i), bodies.GetItemLength(i))) != kOk) return rc;

    if (std::strcmp(label, "PKCS7") == 0 || std::strcmp(label, "PKCS #7 SIGNED DATA") == 0) {
      P7bCertificateBundle bundle;
      if ((rc = X509Codec::DecodeP7bBundle(body.Data(), body.Length(), bundle)) == kOutOfMemory) return rc;
      if (rc != kOk) {
        context.Log("Failed to parse PEM(PKCS7) as P7B certificate.\r\n");
        context.Note(rc);
        continue;
      }
      // The chain is put in order before the bundle is added, and a failure of either step ends
      // the open.
      if ((rc = bundle.OrderChain()) != kOk || (rc = store.AddP7bBundle(bundle)) != kOk) return rc;
      context.Log("Successfully parsed PEM(PKCS7) as P7B certificate.\r\n");
      context.SetType(kP7bType);
      continue;
    }
    // "X509 CERTIFICATE" is the header of old writers (RFC 7468, section 5.1).
    if (std::strcmp(label, "CERTIFICATE") == 0 || std::strcmp(label, "X509 CERTIFICATE") == 0) {
      Certificate certificate;
      if ((rc = X509Codec::DecodeCertificate(body.Data(), body.Length(), certificate)) == kOutOfMemory) return rc;
      if (rc != kOk) {
        context.Log("Failed to parse PEM(CERTIFICATE) as X509 certificate.\r\n");
        context.Note(rc);
        continue;
      }
      if ((rc = store.AddCertificate(certificate)) != kOk) return rc;
      if (!haveCertificate) {
        if ((rc = firstCertificate.CopyFrom(certificate)) != kOk) return rc;
        haveCertificate = true;
      }
      context.Log("Successfully parsed PEM(CERTIFICATE) as X509 certificate.\r\n");
      context.SetType(kPemType);
      continue;
    }
    if (std::strcmp(label, "SECURITY KEY") == 0) {
      SecurityKeyStore reference;
      // The reference is loaded from the whole input text, not from the decoded body of this
      // block.
      if ((rc = reference.Load(input.CStr())) != kOk || (rc = store.AddSecurityKey(reference)) != kOk) return rc;
      context.Log("Successfully parsed PEM(SECURITY KEY) as PKCS#11 Certificate.\r\n");
      context.SetType(kSecurityKeyType);
      continue;
    }
    const KeyLabel* keyLabel = FindKeyLabel(label);
    ByteString decrypted;
    // An encrypted PKCS#8 key is decrypted inside its reader and not by the DEK-Info step, so the
    // flag starts out true for it.
    bool passwordDecrypted = keyLabel != nullptr && keyLabel->form == KeyForm::kPkcs8Encrypted;
    if (keyLabel == nullptr || keyLabel->decryptsDekInfo) {
      // body stays as it was listed and the copy is what gets decrypted. Labels that skip this
      // step leave decrypted empty, and their readers take body.
      if ((rc = decrypted.CopyFrom(body)) != kOk) return rc;
      rc = DecryptDekInfo(context, pairs, decrypted, passwordDecrypted);
      // The failure has already been logged and noted by DecryptDekInfo.
      if (rc == 1) continue;
      if (rc != kOk) return rc;
    }
    if (keyLabel == nullptr) {
      context.LogFormat("Unknown PEM tag (%s) was ignored.\r\n", label);
      continue;
    }
    AsymmetricKey key;
    if ((rc = ReadKeyBlock(*keyLabel, body, decrypted, context.password, key)) == kOutOfMemory) return rc;
    if (rc != kOk) {
      context.LogFormat("Failed to parse PEM(%s) as KeyStore.\r\n", keyLabel->logName);
      // A decrypted body that does not read is what a wrong password leaves.
      context.Note(rc, passwordDecrypted && rc != key_encryption_codes::kTooMuchWork && rc != kUnsupportedAlgorithm);
      continue;
    }
    if ((rc = store.AddKey(key)) != kOk) return rc;
    // Only the first retained key is kept, as only the first certificate is, so that both can be
    // taken as one pair below.
    if (keyLabel->retained && !haveKey) {
      if ((rc = firstKey.CopyFrom(key)) != kOk) return rc;
      haveKey = true;
    }
    context.LogFormat("Successfully parsed PEM(%s) as KeyStore.\r\n", keyLabel->logName);
    context.SetType(kPemType);
  }

  // With exactly two blocks, one certificate and one key, the two become a single PFX entry. With
  // more blocks the entries stay separate and the store is asked to pair them.
  if (labels.Count() == 2 && haveCertificate && haveKey) {
    const int rc = AddAsPkcs12(store, firstCertificate, firstKey, context.password);
    if (rc != kOk) return rc;
    // The entry is a PFX now, but the type reported stays that of the PEM input it came from.
    context.SetType(kPemType);
  } else if (haveCertificate && haveKey) {
    int paired = 0;
    if (store.PairKeysWithCertificates(paired) == kOk && paired == 1) context.SetType(kPemType);
  }
  // One entry is enough for success, even if other blocks failed. Input with nothing but unknown
  // labels also returns success, with an empty store, since an ignored label notes no error.
  if (store.entries.Count() > 0 || context.firstError == kOk) return kOk;
  if (context.errorText != nullptr && context.firstError == kUnsupportedAlgorithm) {
    context.SetError(kUnsupportedText);
    return kCannotOpen;
  }
  // At most one of the two texts applies, because the too-much-work code is noted without the
  // decryption flag.
  if (context.firstError == key_encryption_codes::kTooMuchWork) context.SetError(kTooMuchWorkText);
  if (context.firstErrorAfterDecryption) context.SetError(kWrongPasswordText);
  return context.firstError;
}

// --- Binary and text steps ---------------------------------------------------

// One reader's outcome: on success the entry is added (its error ends the
// open), the type set and the success line logged, and done is set; on
// failure the failure line is logged and, with note, the code noted.
template <class Add>
int Outcome(OpenContext& context, int rc, Add add, TypeCodes type, const char* success, const char* failure,
            bool& done, bool note = true) {
  // Memory running out says nothing about the format: the open ends.
  if (rc == kOutOfMemory) return rc;
  // The reader ran while the arguments were evaluated, so the object that add refers to is already
  // filled. add is called on success only, and done is set once the entry is really in the store.
  if (rc == kOk) {
    const int added = add();
    if (added != kOk) return added;
    context.SetType(type);
    context.Log(success);
    done = true;
    return kOk;
  }
  // A format that does not fit is no error of the open. kOk with done unchanged tells the caller
  // to try the next format.
  context.Log(failure);
  if (note) context.Note(rc);
  return kOk;
}

// Sets done when a format was read (or its failure ends the open).
int TryBinaryFormats(OpenContext& context, const ByteString& buffer, bool& done) {
  CertificateStore& store = context.store;
  Pkcs12Store pfx;
  int rc = X509Codec::OpenPkcs12(buffer.Data(), buffer.Length(), context.password, pfx);
  if (rc == kOutOfMemory) return rc;
  // A wrong password means the bytes were recognised as a PFX, so trying X.509 and P7B would only
  // replace a useful message with a general one. The work limit below ends the open for the same
  // reason.
  if (rc == kWrongPassword) {
    context.SetError(kWrongPasswordText);
    return kCannotOpen;
  }
  if (rc == key_encryption_codes::kTooMuchWork) {
    context.SetError(kTooMuchWorkText);
    return rc;
  }
  rc = Outcome(
      context, rc, [&]() -> int { return store.AddPkcs12(pfx); }, kPfxType,
      "Successfully parsed binary ASN.1 input data as PFX certificate.\r\n",
      "Failed to parse binary ASN.1 input data as PFX certificate.\r\n", done);
  // Three outcomes meet here: an error ends the open, done ends it with success, and kOk without
  // done goes on to the next format. The same test follows the later readers.
  if (rc != kOk || done) return rc;

  Certificate certificate;
  rc = Outcome(
      context, X509Codec::DecodeCertificate(buffer.Data(), buffer.Length(), certificate),
      [&]() -> int { return store.AddCertificate(certificate); }, kPemType,
      "Successfully parsed binary ASN.1 input data as X509 certificate.\r\n",
      "Failed to parse binary ASN.1 input data as X509 certificate.\r\n", done);
  if (rc != kOk || done) return rc;

  P7bCertificateBundle bundle;
  return Outcome(
      context, X509Codec::DecodeP7bBundle(buffer.Data(), buffer.Length(), bundle),
      [&]() -> int {
        // Ordering is part of the add step, so when it fails the open ends with that code instead
        // of going on as if the bytes were no P7B.
        const int ordered = bundle.OrderChain();
        return ordered == kOk ? store.AddP7bBundle(bundle) : ordered;
      },
      kP7bType, "Successfully parsed binary ASN.1 input data as P7B certificate.\r\n",
      "Failed to parse binary ASN.1 input data as P7B certificate.\r\n", done);
}

int TryTextFormats(OpenContext& context, const ByteString& text, bool& done) {
  CertificateStore& store = context.store;
  PackedStringList certificates;
  LazyPointerArray<AsymmetricKey> keys;
  int rc = Outcome(
      context, CertificateFormats::ReadXmlKeys(text.CStr(), certificates, keys),
      [&]() -> int {
        // Certificates are added first, then keys. The first certificate that does not decode ends
        // the open with its code, and the entries added before it stay in the store.
        for (int i = 0; i < certificates.Count(); ++i) {
          Certificate certificate;
          int added =
              X509Codec::DecodeCertificate(certificates.GetItem(i), certificates.GetItemLength(i), certificate);
          if (added == kOk) added = store.AddCertificate(certificate);
          if (added != kOk) return added;
        }
        for (int i = 0; i < keys.Count(); ++i) {
          AsymmetricKey* key = keys.At(i);
          const int added = key != nullptr ? store.AddKey(*key) : kOutOfMemory;
          if (added != kOk) return added;
        }
        return kOk;
      },
      kXmlType, "Successfully parsed ASCII input data as XML.\r\n", "Failed to parse ASCII input data as XML.\r\n",
      done, false);
  if (rc != kOk || done) return rc;

  AsymmetricKey key;
  ByteString readerText;
  // The code is kept in read as well, because Outcome turns a failed read into kOk and the
  // password check below still needs the original.
  const int read = CertificateFormats::ReadPuttyKey(key, text.Data(), text.Length(), context.password, &readerText);
  rc = Outcome(
      context, read, [&]() -> int { return store.AddKey(key); }, kPpkType, "Successfully parsed ASCII input data as PPK.\r\n",
      "Failed to parse ASCII input data as PPK.\r\n", done, false);
  if (rc != kOk || done) return rc;
  // The text was a PPK but the password did not fit, so the open ends here with the reader's code.
  // That code cannot be kOk, since a successful read has already returned above.
  if (std::strcmp(readerText.CStr(), kPpkPasswordText) == 0) {
    context.SetError(kPpkPasswordText);
    done = true;
    return read;
  }

  JwkStore jwk;
  rc = Outcome(
      context, jwk.Parse(text.CStr()), [&]() -> int { return store.AddJwk(jwk); }, kJwkType,
      "Successfully parsed ASCII input data as JWK.\r\n", "Failed to parse ASCII input data as JWK.\r\n", done,
      false);
  // The XML, PPK and JWK steps pass false for note, so their failures reach the log but not
  // firstError. The SSH step below does note its failures.
  if (rc != kOk || done) return rc;

  // OpenSSH public-key lines: one per line when the text begins with "ssh-"
  // and has line breaks, else the whole text as one line.
  ByteString lines;
  if ((rc = lines.CopyFrom(text)) != kOk) return rc;
  // "ssh-rsa A", CR LF, "ssh-rsa B", CR LF is split into two keys; the empty piece after the last
  // break is skipped. Text that does not begin with "ssh-" is handed over whole, which leaves
  // formats that span several lines to the reader.
  const bool split = std::strncmp(lines.CStr(), "ssh-", 4) == 0 &&
                     (std::strchr(lines.CStr(), '\n') != nullptr || std::strchr(lines.CStr(), '\r') != nullptr);
  // CR LF is replaced first, so that it gives one break and not two.
  if (split && ((rc = lines.ReplaceAll("\r\n", "\n")) != kOk || (rc = lines.ReplaceAll("\r", "\n")) != kOk)) {
    return rc;
  }
  int start = 0;
  // The comparison includes the end, so empty text is still tried once. start moves one past the
  // break after each line, and after the last piece it is greater than the length, which ends the
  // loop.
  while (start <= lines.Length()) {
    const char* lineEnd = split ? std::strchr(lines.CStr() + start, '\n') : nullptr;
    const int end = lineEnd != nullptr ? static_cast<int>(lineEnd - lines.CStr()) : lines.Length();
    ByteString line;
    if ((rc = line.Assign(lines.Data() + start, end - start)) != kOk || (rc = line.TrimWhitespace()) != kOk) return rc;
    start = end + 1;
    if (split && line.Length() == 0) continue;
    AsymmetricKey key;
    // A flag of its own for each line: a line that cannot be read is logged and noted, and the
    // loop goes on to the next one.
    bool read = false;
    rc = Outcome(
        context, CertificateFormats::ReadSshPublicKey(line.Data(), line.Length(), key),
        [&]() -> int { return store.AddKey(key); }, kSshType,
        "Successfully parsed ASCII input data as Openssh public key.\r\n",
        "Failed to parse ASCII input data as Openssh public key.\r\n", read);
    if (rc != kOk) return rc;
  }
  done = false;  // the result follows from the entries added
  return kOk;
}

}  // namespace

int CertificateFormats::OpenStore(CertificateStore& store, const char* data, int length, bool mayBeFile,
                                  const char* password, ByteString* log, int* wasFile, int* storeType,
                                  ByteString* errorText) {
  // The old entries go first, so an open that fails does not leave the store with its earlier
  // content.
  int rc = store.Clear();
  if (rc != kOk) return rc;
  if (wasFile != nullptr) *wasFile = 0;
  if (storeType != nullptr) *storeType = 0;
  // Must come before the next line: null data with a negative length would otherwise reach strlen.
  // A negative length stands for text that ends with a zero byte.
  if (data == nullptr) length = 0;
  if (length < 0) length = static_cast<int>(std::strlen(data));

  OpenContext context{store, password, log, errorText, storeType, false};
  ByteString buffer;
  // Input is tried as a file name only when it is short and has no zero byte, which would cut the
  // name off. If no such file exists, the same bytes are read as data.
  if (mayBeFile && length > 0 && length < kMaxFileNameLength && std::memchr(data, '\0', length) == nullptr) {
    ByteString name;
    if ((rc = name.Assign(data, length)) != kOk) return rc;
    if (FileHandle::Exists(name.CStr())) {
      context.LogFormat("Input data is a file: %s\r\n", name.CStr());
      // Once the file exists, a failure to read it ends the open; the name itself is not then
      // tried as certificate data.
      if ((rc = FileHandle::ReadWholeFile(name.CStr(), buffer)) != kOk) return rc;
      if (wasFile != nullptr) *wasFile = 1;
      // Set before any reader runs, so that SetType stores the file code of each pair.
      context.fromFile = true;
    }
  }
  if (!context.fromFile && (rc = buffer.Assign(data, length)) != kOk) return rc;

  {
    PackedStringList labels, headers, bodies;
    ByteString listingText;
    rc = ListPemBlocks(buffer, labels, headers, bodies, &listingText);
    // A single listed block settles that the input is PEM. The result of the pass is final, and
    // the binary and text formats are not tried even if no block could be read.
    if (rc == kOk) return RunPemPass(context, buffer, labels, headers, bodies);
    if (rc == kOutOfMemory) return rc;
  }

  // The binary formats read the bytes, Base64-decoded when they are Base64
  // text; the text formats read the input as it came.
  ByteString text;
  // Copied before the next step, because the Base64 decoding replaces the content of buffer and
  // the text readers need the original characters.
  if ((rc = text.CopyFrom(buffer)) != kOk) return rc;
  if (X509Codec::IsBase64Text(buffer.Data(), buffer.Length()) && (rc = buffer.DecodeBase64(0, 0, 1)) != kOk) return rc;
  bool done = false;
  if ((rc = TryBinaryFormats(context, buffer, done)) != kOk || done) return rc;
  if ((rc = TryTextFormats(context, text, done)) != kOk || done) return rc;

  // Reached when no reader has set done. SSH key lines end up here, so the number of entries shows
  // whether at least one of them was read.
  if (store.entries.Count() > 0) return kOk;
  if (context.firstError == kUnsupportedAlgorithm) {
    context.SetError(kUnsupportedText);
    return kUnsupportedAlgorithm;
  }
  context.SetError(kNothingMatchedText);
  return kCannotOpen;
}

// --- PEM listing -------------------------------------------------------------

namespace {

// The run of dashes that opens the line, when it is 4 or 5 long and the line
// ends with the same run; 0 otherwise.
int DashMarker(const ByteString& line) {
  // "-----BEGIN X-----" gives 5. "-----X----" gives 0 because the closing run is shorter, and
  // "----X-----" gives 0 because it is longer. A line made of dashes alone gives 0 too, as its run
  // either exceeds 5 or is too short to form both markers.
  int n = 0;
  while (n < line.Length() && line.Data()[n] == '-') ++n;
  if (n < 4 || n > 5 || line.Length() < 2 * n) return 0;
  for (int i = line.Length() - n; i < line.Length(); ++i) {
    if (line.Data()[i] != '-') return 0;
  }
  // The closing run must be exactly n dashes long.
  if (line.Length() > 2 * n && line.Data()[line.Length() - n - 1] == '-') return 0;
  return n;
}

// The text between the markers, trimmed.
int Inner(const ByteString& line, int marker, ByteString& out) {
  // marker must come from DashMarker for the same line, which guarantees that both runs fit and do
  // not overlap.
  const int length = line.Length() - 2 * marker;
  int rc = out.Assign(line.Data() + marker, length > 0 ? length : 0);
  if (rc == kOk) rc = out.TrimWhitespace();
  return rc;
}

// line := the trimmed line at position; next := the position after it.
// 200 when the line could not be copied (no progress would be made).
int PeekLine(const ByteString& input, int position, ByteString& line, int& next) {
  // The caller's position is not changed. Assigning next to it consumes the line; leaving it alone
  // lets another step read the same line again.
  next = CertificateFormats::ReadTextLine(input, position, line);
  if (next == position && position < input.Length()) return kOutOfMemory;
  return line.TrimChar(' ');
}

// A header line that ends this way goes on in the next line.
bool EndsWithBackslash(const ByteString& text) { return text.Length() > 0 && text.Data()[text.Length() - 1] == '\\'; }

}  // namespace

int CertificateFormats::ListPemBlocks(const ByteString& input, PackedStringList& labels, PackedStringList& headers,
                                      PackedStringList& bodies, ByteString* errorText) {
  ByteString scratch;
  // A reference to a local string when the caller wants no text, so the code below can write
  // errors without checking for null.
  ByteString& error = errorText != nullptr ? *errorText : scratch;
  error.Clear();
  const int n = input.Length();
  const char* p = input.Data();
  int position = 0;
  ByteString line;
  while (position < n) {
    while (position < n && (p[position] == ' ' || p[position] == '\t' || p[position] == '\r' || p[position] == '\n')) {
      ++position;
    }
    if (position >= n) break;
    int next = 0;
    int rc = PeekLine(input, position, line, next);
    if (rc != kOk) return rc;
    position = next;
    // Text before and between blocks is skipped here without an error. The minimum of 8 keeps the
    // opening and closing dashes from overlapping and the pointer below inside the line.
    if (line.Length() < 8 || std::strncmp(line.CStr(), "----", 4) != 0 ||
        std::strcmp(line.CStr() + line.Length() - 4, "----") != 0) {
      continue;
    }
    const int marker = DashMarker(line);
    ByteString inner;
    if (marker > 0 && (rc = Inner(line, marker, inner)) != kOk) return rc;
    // Two markers with nothing between them end the listing quietly. Like the breaks below, this
    // keeps the blocks already listed.
    if (marker > 0 && inner.Length() == 0) break;
    if (marker == 0 || std::strncmp(inner.CStr(), "BEGIN ", 6) != 0) {
      error.Assign("Invalid begin: ");
      error.AppendString(line);
      break;
    }
    ByteString label;
    if ((rc = label.Assign(inner.CStr() + 6)) != kOk || (rc = label.TrimWhitespace()) != kOk) return rc;

    // Headers, when the first line holds a ':'.
    ByteString headerText, body;
    // Looks at the first line without consuming it, since it may belong to the headers or already
    // to the body.
    if ((rc = PeekLine(input, position, line, next)) != kOk) return rc;
    bool failed = false;
    if (!IsBase64Line(line)) {
      if (std::strchr(line.CStr(), ':') == nullptr) {
        error.Assign("Invalid PEM line: ");
        error.AppendString(line);
        break;
      }
      // Starts again at the line just examined. An empty line ends the headers and is consumed; a
      // Base64 line ends them too but is left for the body loop.
      for (;;) {
        if (position >= n) {
          failed = true;
          break;
        }
        if ((rc = PeekLine(input, position, line, next)) != kOk) return rc;
        if (line.Length() == 0) {
          position = next;
          break;
        }
        // A continued header value can look like Base64, so after a line ending in a backslash the
        // next one still counts as header text.
        if (IsBase64Line(line) && !EndsWithBackslash(headerText)) break;
        // Lines are joined with CR LF whatever the input used, because ParsePemHeaders looks for
        // exactly a backslash, CR and LF when it continues a value.
        if (headerText.Length() > 0 && (rc = headerText.AppendText("\r\n")) != kOk) return rc;
        if ((rc = headerText.AppendString(line)) != kOk) return rc;
        position = next;
      }
    }
    if (failed) break;  // a block still open at the end is dropped
    // Body lines, then the END line.
    bool closed = false;
    while (position < n) {
      if ((rc = PeekLine(input, position, line, next)) != kOk) return rc;
      position = next;
      if (IsBase64Line(line)) {
        if ((rc = body.AppendString(line)) != kOk) return rc;
        continue;
      }
      // The first line that is not Base64 ends the body, which is decoded as one piece, so Base64
      // groups may run across line breaks.
      if ((rc = body.DecodeBase64(0, 0, 1)) == kOutOfMemory) return rc;
      if (rc != kOk) {
        error.Assign("Failed to Base64 decode body: ");
        error.AppendString(body);
        return labels.Count() > 0 ? kOk : kNoPemBlock;
      }
      ByteString endInner;
      if (DashMarker(line) == marker && (rc = Inner(line, marker, endInner)) != kOk) return rc;
      // The END line must repeat both the number of dashes and the label of its BEGIN line.
      // "-----END RSA PRIVATE KEY-----" does not close a block begun as "PRIVATE KEY".
      if (DashMarker(line) != marker ||
          std::strncmp(endInner.CStr(), "END ", 4) != 0 || std::strcmp(endInner.CStr() + 4, label.CStr()) != 0) {
        error.Assign("Invalid end: ");
        error.AppendString(line);
        // Damage in a later block does not lose the earlier ones: with two complete blocks before
        // it the result is still kOk.
        return labels.Count() > 0 ? kOk : kNoPemBlock;
      }
      closed = true;
      break;
    }
    if (!closed) break;
    // The three lists grow together, one item each per block, because RunPemPass reads them by a
    // common index. headers gets an empty item when the block has none.
    rc = labels.AppendText(label.CStr());
    if (rc == kOk) rc = headers.AppendText(headerText.CStr());
    if (rc == kOk) rc = bodies.AppendBytes(body.Data(), body.Length());
    if (rc != kOk) return rc;
  }
  return labels.Count() > 0 ? kOk : kNoPemBlock;
}

int CertificateFormats::ParsePemHeaders(const char* headerText, PackedStringList& pairs) {
  const char* p = headerText != nullptr ? headerText : "";
  while (*p != '\0') {
    const char* colon = std::strchr(p, ':');
    // Text without a colon, or with one at the very start, ends the parsing. The pairs found so
    // far are kept and the result is still kOk.
    if (colon == nullptr || colon == p) break;
    ByteString name, value;
    int rc = name.Assign(p, static_cast<int>(colon - p));
    const char* v = colon + 1;
    while (*v == ' ') ++v;
    // A backslash before CR LF continues the value on the next line.
    while (rc == kOk && *v != '\0' && *v != '\r') {
      // The three characters are dropped and the value goes on with the next line as it stands, so
      // "x", backslash, CR, LF, " y" gives "x y".
      if (v[0] == '\\' && v[1] == '\r' && v[2] == '\n') {
        v += 3;
        continue;
      }
      rc = value.AppendChar(*v++);
    }
    if (*v == '\r') ++v;
    if (*v == '\n') ++v;
    if (rc == kOk) rc = name.TrimChar(' ');
    if (rc == kOk) rc = value.TrimChar(' ');
    // Name and value go in one after the other, which gives the list the alternating layout that
    // DecryptDekInfo steps through in twos.
    if (rc == kOk) rc = pairs.AppendText(name.CStr());
    if (rc == kOk) rc = pairs.AppendText(value.CStr());
    if (rc != kOk) return rc;
    // v is past the colon at least, so each round moves forward and the loop ends.
    p = v;
  }
  return kOk;
}

}  // namespace velquor
