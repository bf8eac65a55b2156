// Export of a store's current entry in a format named by text: certificate
// containers (P7B, X.509 PEM, XML X509Data) and key files (PKCS#8, PKCS#1,
// OpenSSH, SSH2, JWK, PPK); plus the certificate made for a lone key, the
// serial-number comparison of the revocation check and the PBE algorithm
// names.

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <strings.h>

#include "foundation/core/result_codes.h"
#include "foundation/der/der_buffer.h"
#include "pki/formats/certificate_formats.h"
#include "pki/formats/pem_armor.h"
#include "pki/store/certificate_store.h"
#include "pki/store/pkcs12_store.h"
#include "pki/x509/x509_codec.h"

namespace velquor {

namespace {

// 288 means the entry exists but cannot be written in the wanted form, 292 that no branch takes
// the format name or that the entry holds nothing the format could write. 202 reports name and
// value lists of different length.
constexpr int kExportRefused = 288;
constexpr int kFormatNotSupported = 292;
constexpr int kListsDiffer = 202;
constexpr int kDefaultSshLineLength = 72;

// The arguments of one export. Most are held by reference or plain pointer, so the struct must not
// outlive the call that built it. A copy shares the same output and error text, which lets the PEM
// branch run the export again under another format name.
struct ExportCall {
  CertificateStore& store;
  const char* format;
  int includePrivate;
  const char* password;
  const PackedStringList& names;
  const PackedStringList& values;
  const char* pfxAlgorithm1;
  const char* pfxAlgorithm2;
  ByteString& out;
  ByteString* errorText;

  // Returns the code so that a branch can refuse in one return statement. errorText may be null,
  // and then the code alone reports the refusal.
  int Refuse(const char* text) const {
    if (errorText != nullptr) errorText->Assign(text);
    return kExportRefused;
  }
  // format is not null here, because ExportStoreEntry replaces null with an empty string before it
  // builds the call. The text is cleared first since AppendFormat adds to what is already there.
  int Unsupported() const {
    if (errorText != nullptr) {
      errorText->Clear();
      errorText->AppendFormat("Unsupported export format: %s.", format);
    }
    return kFormatNotSupported;
  }
};

// Compares with case. The SSH format names are therefore tested against the lowered copy, while
// the "JWK_" names must be given exactly so.
bool StartsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

bool IsRsaOrDsa(const AsymmetricKey& key) { return key.type == AsymmetricKey::kRsa || key.type == AsymmetricKey::kDsa; }

int PublicKeyPem(AsymmetricKey& key, ByteString& out) {
  DerBuffer der;
  const int rc = X509Codec::EncodePublicKeyInfo(key, der);
  return rc == kOk ? CertificateFormats::EncodePem(der.Data(), der.Length(), "PUBLIC KEY", out) : rc;
}

int CertificatePem(CertificateStore& store, ByteString& out) {
  ByteString der;
  const int rc = store.GetCertificateDer(der);
  return rc == kOk ? CertificateFormats::EncodePem(der.Data(), der.Length(), "CERTIFICATE", out) : rc;
}

// The writer call is passed as the first argument. It has finished before this body runs, so
// armour is already filled when it is copied. When the writer failed, out is left untouched.
int ArmourOut(int rc, const PemArmor& armour, ByteString& out) {
  return rc == kOk ? out.Assign(armour.Data(), armour.Length()) : rc;
}

// The line length of "name|n": n, or 0 when it does not start with a digit.
int SshLineLength(const char* format) {
  // Worked values: "openssh" gives 72, "openssh|100" gives 100, "openssh|64x" gives 64 because
  // atoi stops at the first other character, and "openssh|" or "openssh|-5" gives 0.
  const char* bar = std::strchr(format, '|');
  if (bar == nullptr) return kDefaultSshLineLength;
  return bar[1] >= '0' && bar[1] <= '9' ? std::atoi(bar + 1) : 0;
}

int ExportJwk(const ExportCall& call, AsymmetricKey& key) {
  if (call.includePrivate != 0 && !key.HasPrivateKey()) {
    return call.Refuse("Canot export public key to JWK private key format.");
  }
  // The JWK_ parameters join the key's members for this call only.
  int rc = key.SaveAttributes();
  // names and values run in parallel. ExportStoreEntry has already compared their counts, so an
  // index that is valid in one is valid in the other.
  for (int i = 0; rc == kOk && i < call.names.Count(); ++i) {
    if (StartsWith(call.names.GetItem(i), "JWK_")) rc = key.SetAttribute(call.names.GetItem(i), call.values.GetItem(i));
  }
  if (rc == kOk) rc = CertificateFormats::WriteJwk(key, call.includePrivate, call.out);
  // Runs whether or not the writing succeeded, because the key belongs to the store and must not
  // keep the parameters of this call. An error from the writing takes precedence over one from
  // restoring.
  const int restored = key.RestoreAttributes();
  if (rc == certificate_format_codes::kUnsupportedKey) return call.Refuse("Unsupported key algorithm.");
  return rc != kOk ? rc : restored;
}

int ExportXml(const ExportCall& call, AsymmetricKey* key) {
  CertificateStore& store = call.store;
  // The certificate is written for certificate and P7B entries even when the private part is
  // wanted. A PFX entry gives its certificate only without the private part; otherwise it goes on
  // to the key below, as a lone key does.
  if (store.X509() != nullptr &&
      (store.IsCertificateEntry() || store.IsP7bEntry() || (store.IsPkcs12Entry() && call.includePrivate == 0))) {
    ByteString der;
    int rc = store.GetCertificateDer(der);
    if (rc == kOk) rc = call.out.AppendText("<X509Data><X509Certificate>");
    if (rc == kOk) rc = call.out.AppendBase64(der.Data(), der.Length(), 1, 64, 0);
    if (rc == kOk) rc = call.out.AppendText("</X509Certificate></X509Data>");
    return rc;
  }
  if (key == nullptr) return call.Unsupported();
  if (call.includePrivate != 0 && !key->HasPrivateKey()) {
    return call.Refuse("Cannot export public key to XML private key format.");
  }
  if (key->type == AsymmetricKey::kRsa) return CertificateFormats::EncodeRsaKeyXml(key->rsa, call.includePrivate, call.out);
  if (key->type == AsymmetricKey::kDsa) return CertificateFormats::EncodeDsaKeyXml(key->dsa, call.includePrivate, call.out);
  return call.Refuse("Cannot export ECDSA key or EdDSA key to xml format.");
}

// The bag of the item at index of a PFX's lists, with the attributes read.
PfxBag ReadBag(const PackedStringList& keyIds, const PackedStringList& names, int index) {
  // The id and name lists may be shorter than the list of bags. An index past the end leaves those
  // fields of the bag as constructed, so the item is still written, just without that attribute.
  // Lengths are carried along, so the values need not end at a zero byte.
  PfxBag bag;
  if (index < keyIds.Count()) {
    bag.localKeyId = keyIds.GetItem(index);
    bag.localKeyIdLength = keyIds.GetItemLength(index);
  }
  if (index < names.Count()) {
    bag.friendlyName = names.GetItem(index);
    bag.friendlyNameLength = names.GetItemLength(index);
  }
  return bag;
}

// A PFX read from a file that holds a private key is written back whole:
// the key (the current certificate's, else the first one), the certificate
// that pairs with it first, then every other certificate of the file, each
// bag with the localKeyId and friendlyName it was read with. 1 when the
// entry is no such PFX and nothing was written.
int ExportReadPfx(const ExportCall& call, Pkcs12Store& pfx) {
  if (pfx.pfxData.IsEmpty()) return 1;
  // A negative index means that the current certificate has no key bag of its own. The loop then
  // looks for the first bag with a private key, and its condition ends it as soon as keyIndex is
  // set.
  int keyIndex = pfx.KeyBagOf(pfx.currentIndex);
  for (int k = 0; keyIndex < 0 && k < pfx.keyBags.Count(); ++k) {
    if (pfx.keyBags.At(k) != nullptr && pfx.keyBags.At(k)->key.HasPrivateKey()) keyIndex = k;
  }
  Pkcs12KeyBag* keyBag = pfx.keyBags.At(keyIndex);
  if (keyBag == nullptr || !keyBag->key.HasPrivateKey()) return 1;
  const int paired = pfx.CertificateOf(keyIndex);
  const int count = pfx.certificates.Count();
  // One slot for the key and one for each certificate, so a file with three certificates needs
  // four. The nothrow form turns a failed allocation into a result code instead of an exception.
  std::unique_ptr<PfxBag[]> bags(new (std::nothrow) PfxBag[static_cast<std::size_t>(count) + 1]);
  if (bags == nullptr) return kOutOfMemory;
  bags[0] = ReadBag(pfx.keyBagKeyIds, pfx.keyBagNames, keyIndex);
  bags[0].key = &keyBag->key;
  int written = 1;
  // Pass 0 takes only the paired certificate, pass 1 the others in file order. With four
  // certificates and paired equal to 2 the order is 2, 0, 1, 3. When paired matches no index, pass
  // 0 takes nothing and pass 1 takes them all, so written ends at count + 1 either way.
  for (int pass = 0; pass < 2; ++pass) {
    for (int c = 0; c < count; ++c) {
      if ((c == paired) != (pass == 0)) continue;
      Certificate* certificate = pfx.certificates.At(c);
      if (certificate == nullptr) return kOutOfMemory;
      bags[written] = ReadBag(pfx.certificateKeyIds, pfx.certificateNames, c);
      bags[written++].certificate = certificate;
    }
  }
  // The bags point at the key and the certificates inside pfx, so the store must not change before
  // this call has returned.
  const int rc =
      X509Codec::EncodePfxBags(bags.get(), written, call.password, call.pfxAlgorithm1, call.pfxAlgorithm2, call.out);
  return rc == kOk ? kOk : call.Refuse("Cannot export to PFX/PKCS#12.");
}

// The PFX of the entry: a PFX read from a file with its key and chain as
// read; else its certificate with its private key, or the certificate
// alone. A lone key gets a certificate made for it.
int ExportPfx(const ExportCall& call, Certificate* certificate, AsymmetricKey* key) {
  CertificateStoreEntry* entry = call.store.CurrentEntry();
  if (entry != nullptr && entry->pkcs12 != nullptr) {
    const int rc = ExportReadPfx(call, *entry->pkcs12);
    if (rc != 1) return rc;
  }
  // Declared outside the branch that fills it, because certificate may point at it until the
  // encoder below has finished.
  Certificate made;
  if (certificate == nullptr) {
    if (key == nullptr) return call.Unsupported();
    if (CertificateFormats::MakeCertificateForKey(*key, made) != kOk) {
      return call.Refuse("Cannot export to PFX/PKCS#12.");
    }
    certificate = &made;
  }
  // A key without its private half cannot go into a key bag, so the certificate is written alone.
  // For a lone public key that is the certificate made just above.
  int rc = key != nullptr && key->HasPrivateKey()
               ? X509Codec::EncodePfx(*certificate, call.password, *key, 0, call.pfxAlgorithm1, call.pfxAlgorithm2,
                                      call.out)
               : X509Codec::EncodeCertificatePfx(*certificate, call.password, call.pfxAlgorithm1, call.pfxAlgorithm2,
                                                 call.out);
  return rc == kOk ? kOk : call.Refuse("Cannot export to PFX/PKCS#12.");
}

}  // namespace

int CertificateFormats::MakeCertificateForKey(AsymmetricKey& key, Certificate& certificateOut) {
  constexpr const char* kName = "CN=pem_cert";
  constexpr int kValidDays = 365;
  // SHA-256 and a 2048-bit signer: a SHA-1 or 1024-bit RSA signature is
  // refused by current verifiers.
  constexpr const char* kHash = "SHA256";
  constexpr int kSignerBits = 2048;
  // A key with its private half signs its own certificate. A public key cannot sign, so a fresh
  // RSA key does it below; that signer is local and is gone when the function returns, while the
  // certificate still carries the caller's key.
  if (key.HasPrivateKey()) {
    return X509Codec::CreateCertificate(key, kName, "01", 0, kValidDays, nullptr, nullptr, nullptr, kHash,
                                        certificateOut);
  }
  AsymmetricKey signer;
  const int rc = CertificateFormats::GenerateKey("RSA", kSignerBits, signer);
  if (rc != kOk) return rc;
  return X509Codec::CreateCertificate(key, kName, "01", 0, kValidDays, kName, &signer, nullptr, kHash,
                                      certificateOut);
}

namespace {

// Tests the names in order and returns from the first branch that fits. Plain names are compared
// without case; the SSH names match by prefix because they may carry "|n". lowered serves those
// prefix tests only, so call.format keeps the caller's spelling for the error text.
int ExportNamed(const ExportCall& call, const char* lowered, const char* comment) {
  CertificateStore& store = call.store;
  // Either pointer may be null, depending on the entry, so each branch checks the one it needs
  // before using it.
  AsymmetricKey* key = store.CurrentKey();
  Certificate* certificate = store.X509();
  const char* format = call.format;
  const int lineLength = SshLineLength(format);
  ByteString& out = call.out;

  if (strcasecmp(format, "Auto") == 0) {
    // Certificate and P7B entries give the certificate whatever includePrivate says. A PFX entry
    // does so only without the private part; with it, the next test sends the entry to ExportPfx.
    if ((store.IsCertificateEntry() || store.IsP7bEntry() || store.IsPkcs12Entry()) &&
        !(store.IsPkcs12Entry() && call.includePrivate != 0)) {
      return CertificatePem(store, out);
    }
    if (store.IsPkcs12Entry()) return ExportPfx(call, certificate, key);
    if (key == nullptr) return call.Unsupported();
    if (call.includePrivate == 0) return PublicKeyPem(*key, out);
    if (!key->HasPrivateKey()) return call.Refuse("Cannot export public key to PKCS8 private key format.");
    // A given password encrypts the key, as for "PKCS8".
    return CertificateFormats::ExportPkcs8PrivateKey(*key, call.password, out);
  }
  if (strcasecmp(format, "PFX") == 0 || strcasecmp(format, "PKCS12") == 0) return ExportPfx(call, certificate, key);
  if (strcasecmp(format, "P7B") == 0) {
    P7bCertificateBundle* bundle = store.CurrentP7b();
    // A bundle goes out as the bytes it holds, without being encoded again.
    if (bundle != nullptr) return out.CopyFrom(bundle->data);
    if (certificate == nullptr) return call.Refuse("Cannot export key to P7B format.");
    // The encoder takes a list, so a single certificate is copied into a list of one and the
    // store's own object stays as it is.
    LazyPointerArray<Certificate> one;
    Certificate* copy = one.AppendNew();
    if (copy == nullptr) return kOutOfMemory;
    const int rc = copy->CopyFrom(*certificate);
    return rc == kOk ? X509Codec::EncodeP7bBundle(one, out) : rc;
  }
  if (strcasecmp(format, "X509") == 0) {
    if (certificate == nullptr) return call.Refuse("Cannot export key to X509 format.");
    return CertificatePem(store, out);
  }
  if (strcasecmp(format, "XML") == 0) return ExportXml(call, key);
  if (strcasecmp(format, "PKCS8") == 0) {
    if (key == nullptr) return call.Unsupported();
    if (call.includePrivate == 0) return PublicKeyPem(*key, out);
    if (!key->HasPrivateKey()) return call.Refuse("Cannot export public key to PKCS8 private key format.");
    return CertificateFormats::ExportPkcs8PrivateKey(*key, call.password, out);
  }
  if (strcasecmp(format, "PEM") == 0) {
    // PEM is no format of its own here but a choice: the certificate when the private part is not
    // wanted, else PKCS1 for RSA and DSA keys and PKCS8 for other key types. None of the three
    // names leads back to this branch, so the call repeats once at most.
    const char* next = nullptr;
    if (call.includePrivate == 0 && certificate != nullptr) {
      next = "X509";
    } else if (key == nullptr) {
      return call.Unsupported();
    } else {
      next = IsRsaOrDsa(*key) ? "PKCS1" : "PKCS8";
    }
    ExportCall again = call;
    again.format = next;
    return ExportNamed(again, next, comment);
  }
  if (strcasecmp(format, "PKCS1") == 0) {
    if (key == nullptr) return call.Unsupported();
    int rc = kOk;
    if (call.includePrivate != 0) {
      if (!key->HasPrivateKey()) return call.Refuse("Cannot export public key to PKCS1/PEM private key format.");
      rc = CertificateFormats::ExportTraditionalPrivateKey(*key, call.password, out);
    } else {
      rc = CertificateFormats::ExportTraditionalPublicKey(*key, out);
    }
    // Whatever code the key writer gives is replaced by one refusal, so a caller cannot tell the
    // causes apart.
    return rc == kOk ? kOk : call.Refuse("Cannot export to PKCS#1.");
  }
  if (StartsWith(lowered, "openssh")) {
    if (key == nullptr) return call.Unsupported();
    // includePrivate selects the public or the private form; the rest of the name after "openssh"
    // has no say, apart from a line length.
    if (call.includePrivate == 0) {
      PemArmor armour;
      return ArmourOut(CertificateFormats::WriteSshPublicKey(*key, 0, lineLength, comment, armour), armour, out);
    }
    if (!key->HasPrivateKey()) return call.Refuse("Cannot export public key to OpenSSHPrivateKey format.");
    return CertificateFormats::WriteOpenSshPrivateKey(*key, call.password, key->GetAttribute("Comment"), out);
  }
  if (StartsWith(lowered, "ssh2publickey")) {
    if (key == nullptr) return call.Unsupported();
    PemArmor armour;
    return ArmourOut(CertificateFormats::WriteSshPublicKey(*key, 1, lineLength, comment, armour), armour, out);
  }
  if (StartsWith(lowered, "ssh2privatekey")) {
    if (key == nullptr) return call.Unsupported();
    PemArmor armour;
    return ArmourOut(CertificateFormats::WriteSsh2PrivateKey(*key, lineLength, comment, call.password, armour), armour,
                     out);
  }
  if (strcasecmp(format, "JWK") == 0) {
    if (key == nullptr) return call.Unsupported();
    return ExportJwk(call, *key);
  }
  if (strcasecmp(format, "PPK") == 0) {
    if (key == nullptr || !key->HasPrivateKey()) return call.Refuse("Cannot export public key to PPK format.");
    // The comment given is the one written, also on a second export;
    // without one the key's own (read from its file) is written.
    const int rc = call.names.IndexOf("Comment", 0) >= 0 ? key->SetAttribute("Comment", comment) : kOk;
    return rc == kOk ? CertificateFormats::WritePuttyKey(*key, call.password, out) : rc;
  }
  return call.Unsupported();
}

}  // namespace

int CertificateFormats::ExportStoreEntry(CertificateStore& store, const char* format, int includePrivate,
                                         const char* password, const PackedStringList& names,
                                         const PackedStringList& values, const char* pfxAlgorithm1,
                                         const char* pfxAlgorithm2, ByteString& out, ByteString* errorText) {
  // Cleared before the first check, so a refused export does not leave the result of an earlier
  // one behind.
  out.Clear();
  // The comparisons further on need a real string. An empty format matches no name and ends as
  // unsupported.
  if (format == nullptr) format = "";
  if (password == nullptr) password = "";
  ExportCall call{store, format, includePrivate, password, names, values, pfxAlgorithm1, pfxAlgorithm2, out, errorText};
  CertificateStoreEntry* entry = store.CurrentEntry();
  // The private key of a PKCS#11 entry is refused before the format is looked at, so the answer is
  // the same for each format name.
  if (includePrivate != 0 && entry != nullptr && entry->securityKey != nullptr) {
    return call.Refuse("Cannot export PKCS#11 certificate's private key");
  }
  ByteString lowered;
  int rc = lowered.Assign(format);
  if (rc == kOk) rc = lowered.ToLowerAscii();
  if (rc != kOk) return rc;
  // Must come before the lookup below, which uses an index found in names to read from values.
  if (names.Count() != values.Count()) return kListsDiffer;
  const int commentIndex = names.IndexOf("Comment", 0);
  const char* comment = commentIndex >= 0 ? values.GetItem(commentIndex) : "";
  return ExportNamed(call, lowered.CStr(), comment);
}

int CertificateFormats::SerialNumbersEqual(const char* hexA, const char* hexB) {
  const bool emptyA = hexA == nullptr || hexA[0] == '\0', emptyB = hexB == nullptr || hexB[0] == '\0';
  // Two null pointers are equal and so are two empty strings, but null against an empty string
  // falls through to the next line and is unequal.
  if ((hexA == nullptr && hexB == nullptr) || (hexA != nullptr && hexB != nullptr && emptyA && emptyB)) return 1;
  if (emptyA || emptyB) return 0;
  ByteString a, b;
  // Text that cannot be decoded compares as unequal, even with itself.
  if (a.AppendHexDecoded(hexA) != kOk || b.AppendHexDecoded(hexB) != kOk) return 0;
  // Leading zero bytes do not change a number, and DER puts one in front when the top bit is set.
  // So "00A1" equals "A1", and "00" equals "0000" because both have no bytes left to compare.
  int skipA = 0, skipB = 0;
  while (skipA < a.Length() && a.Bytes()[skipA] == 0) ++skipA;
  while (skipB < b.Length() && b.Bytes()[skipB] == 0) ++skipB;
  return a.Length() - skipA == b.Length() - skipB &&
                 std::memcmp(a.Data() + skipA, b.Data() + skipB, static_cast<std::size_t>(a.Length() - skipA)) == 0
             ? 1
             : 0;
}

const char* CertificateFormats::PbeAlgorithmOid(const char* name) {
  struct Row {
    const char* name;
    const char* oid;
  };
  static constexpr Row kRows[] = {
      {"PBES2-AES-256-CBC", "2.16.840.1.101.3.4.1.42"},   {"PBES2-AES-128-CBC", "2.16.840.1.101.3.4.1.2"},
      {"PBES2-DES-EDE3-CBC", "1.2.840.113549.3.7"},        {"PBES1-RC4-128", "1.2.840.113549.1.12.1.1"},
      {"PBES1-RC4-40", "1.2.840.113549.1.12.1.2"},         {"PBES1-3-KeyTripleDES-CBC", "1.2.840.113549.1.12.1.3"},
      {"PBES1-2-KeyTripleDES-CBC", "1.2.840.113549.1.12.1.4"}, {"PBES1-RC2-128-CBC", "1.2.840.113549.1.12.1.5"},
      {"PBES1-RC2-40-CBC", "1.2.840.113549.1.12.1.6"},
  };
  // Null gives an empty string and a known name its identifier. Names are matched with case, so
  // "pbes2-aes-256-cbc" is not found in the table.
  if (name == nullptr) return "";
  for (const Row& row : kRows) {
    if (std::strcmp(row.name, name) == 0) return row.oid;
  }
  // An unknown name comes back as it is, so an identifier in dotted form can be passed straight
  // through. In that case the result is the caller's own pointer and lives only as long as the
  // argument.
  return name;
}

}  // namespace velquor
