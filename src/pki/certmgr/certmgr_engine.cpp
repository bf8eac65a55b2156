// The certificate manager engine: settings, key and certificate creation,
// selection, listing, chain display, export and save.
#include "pki/certmgr/certmgr_engine.h"

#include <errno.h>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cstring>

#include "foundation/containers/lazy_pointer_array.h"
#include "foundation/der/der_buffer.h"
#include "foundation/io/file_handle.h"
#include "foundation/strings/text_utils.h"
#include "pki/certmgr/revocation_check.h"
#include "pki/formats/certificate_formats.h"
#include "pki/x509/certificate.h"
#include "pki/x509/x509_codec.h"

namespace velquor {

namespace {

// Keeps one certificate selection in cert and creates, loads, lists, exports and saves
// certificates around it. The store setters record bytes, password and type without parsing them;
// SetCertSubject, SetCertEncoded and ListStore later hand those values to cert.Load, so they must
// be set first. CreateCertificate encodes its result and loads those bytes back through
// TakeCreated, which makes the new certificate the selection. Export and save turn the selection
// into ExportedCert, which Config returns and WriteExported puts in a file. Listing and chain
// display fire one event per certificate and gather their text in resultText.
constexpr char kDefaultPbe[] = "2.16.840.1.101.3.4.1.42";
constexpr char kMasked[] = "******";
constexpr char kNoCertificate[] = "No certificate selected.  Please select a certificate first.";

// The length is tested first, so the comparison reads two bytes that exist even when the value is
// binary. "my" matches; "MYSTORE" does not.
bool IsMy(const ByteString& value) { return value.Length() == 2 && strncasecmp(value.Data(), "MY", 2) == 0; }

// A null first argument counts as empty text. The second must not be null; the callers pass
// literals.
bool SameText(const char* a, const char* b) { return strcasecmp(a != nullptr ? a : "", b) == 0; }

// Used for log text alone, so several type numbers may share a name. Decisions elsewhere use the
// number itself.
const char* StoreTypeName(int type) {
  switch (type) {
    case 0: return "User";
    case 1: return "Machine";
    case 2: case 3: return "PFX";
    case 4: case 5: return "JKS";
    case 6: case 7: return "PEM";
    case 8: case 9: return "Public Key";
    case 10: case 13: return "SSH Public Key";
    case 11: case 12: return "P7B";
    case 14: case 15: return "PPK";
    case 16: case 17: return "XML";
    case 18: case 19: return "JWK";
    case 99: return "Auto";
    default: return "Unknown";
  }
}

// The OID of a PBE algorithm name or the text itself.
const char* PbeOid(const ByteString& text) { return CertificateFormats::PbeAlgorithmOid(text.CStr()); }

// Replaces the whole content of path. The old content is gone once the open succeeds, so a later
// write error leaves only the bytes written so far. A failed open reports the caller's code, a
// failed write the system's.
int WriteFile(const char* path, const ByteString& bytes, int openCode, const char* openText, ComponentBase& engine) {
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return engine.SetError(openCode, openText);
  int done = 0;
  // One write may take fewer bytes than asked, so the loop goes on from done: of 5000 bytes, if
  // 4096 are taken, the next call asks for 904. With no bytes the loop is skipped and an empty
  // file remains.
  while (done < bytes.Length()) {
    const ssize_t n = ::write(fd, bytes.Data() + done, static_cast<size_t>(bytes.Length() - done));
    if (n <= 0) {
      // The code is saved before close, which may change errno.
      const int code = errno != 0 ? errno : 5;
      ::close(fd);
      return engine.SetError(code, "Can't write to certificate file.");
    }
    done += static_cast<int>(n);
  }
  ::close(fd);
  return kOk;
}

}  // namespace

// Puts the settings back to their defaults and drops the selection without parsing any store. The
// plain fields are assigned first, then the setters bring the base class copies of store and
// password into line with them.
int CertificateManagerEngine::ResetComponent() {
  storeValue.Clear();
  storePassword.Clear();
  selectedSubject.Clear();
  SubjectAltNames.Clear();
  CertExtendedKeyUsage.Clear();
  CertComment.Clear();
  ExportedCert.Clear();
  cert.Reset();
  ExportFormat.Assign("PFX");
  CertificateOutputFormat.Assign("PEM");
  ExportPrivateKey = true;
  CertSignatureAlgorithm.Assign("SHA256");
  CertKeyLength = 2048;
  CertValidityTime = 365;
  CertValidityOffset = 0;
  EncodeExportedCert = false;
  keyUsageFlags = 0;
  CertPublicKeyAlgorithm.Assign("RSA");
  PFXKeyEncryptionAlgorithm.Assign(kDefaultPbe);
  PFXCertEncryptionAlgorithm.Assign(kDefaultPbe);
  // Null data makes this call reset cert and return before it looks at the store.
  SetCertEncoded(nullptr, 0);
  SetCertStorePassword("");
  // Type 2 with store "MY" means that CreateCertificate on a freshly reset engine builds a PFX and
  // loads it, while TakeCreated writes no file.
  SetCertStoreType(2);
  SetCertStore("MY", 2);
  // An empty subject clears the selection and returns before cert.Load.
  SetCertSubject("");
  return kOk;
}

// ---- Logging ----------------------------------------------------------------

void CertificateManagerEngine::LogInfo(const char* text) {
  if (LogLevel >= 1) certmgr_events::kLog.Fire(*this, 1, text, "Info");
}

// Logs store or certificate content from level 3 up. The callers here ignore the return code, so a
// failure to build the log text does not stop their work.
int CertificateManagerEngine::LogContent(const char* data, int length, const char* label, bool masked) {
  if (LogLevel < 3) return kOk;
  ByteString content;
  int rc = kOk;
  if (masked) {
    rc = content.Assign(kMasked);
  } else {
    ByteString path;
    ByteString file;
    // A store value may be a path or the content itself. The cheap tests run first, so the disk is
    // touched only for short text: "/tmp/a.pem" logs the bytes of that file if it can be read and
    // the path text if not, while a 2000-byte PEM is logged as it stands.
    if (length > 0 && length < 1024 && path.Assign(data, length) == kOk && !HasHighByte(data, length) &&
        FileHandle::ReadWholeFile(path.CStr(), file) == kOk) {
      rc = content.CopyFrom(file);
    } else {
      rc = content.Assign(data, length);
    }
    // The message is passed on as a C string, so binary content is turned into Base64 first; a
    // zero byte would otherwise end the text early.
    if (rc == kOk && HasHighByte(content.Data(), content.Length())) {
      ByteString encoded;
      rc = encoded.AppendBase64(content.Data(), content.Length(), 1, 64, 0);
      if (rc == kOk) rc = content.CopyFrom(encoded);
    }
  }
  if (rc != kOk) return rc;
  ByteString message;
  if ((rc = message.Format("%s: \n", label)) != kOk || (rc = message.AppendString(content)) != kOk) return rc;
  certmgr_events::kLog.Fire(*this, 3, message.CStr(), "Certificate Store");
  return kOk;
}

// ---- Settings ---------------------------------------------------------------

int CertificateManagerEngine::Config(ConfigSetting* s, const char*& result) {
  // Serves reads and writes of a setting through the same name tests, with isQuery choosing the
  // direction. The three lambdas cover settings that map straight to a field. Names tested
  // together with read are matched only for a query; a write to one of them falls through to the
  // base class, as an unknown name does.
  const bool read = s->isQuery;
  const char* value = s->value.CStr();
  auto text = [&](ByteString& field) { return read ? ReturnConfigValue(result, field.CStr()) : field.Assign(value); };
  auto number = [&](int32_t& field) {
    if (read) return ReturnConfigValue(result, field);
    field = s->GetIntValue();
    // The cast gives both return statements of the lambda the same type, which return type
    // deduction requires.
    return static_cast<int>(kOk);
  };
  auto flag = [&](bool& field) {
    if (read) return ReturnConfigValue(result, field ? "1" : "0");
    field = s->IsTrue();
    return static_cast<int>(kOk);
  };
  if (s->NameIs("CertComment")) return text(CertComment);
  if (s->NameIs("CertValidityTime")) return number(CertValidityTime);
  if (s->NameIs("CertValidityOffset")) return number(CertValidityOffset);
  if (s->NameIs("CertSignatureAlgorithm")) return text(CertSignatureAlgorithm);
  if (s->NameIs("ExportPrivateKey")) return flag(ExportPrivateKey);
  if (s->NameIs("ExportFormat")) {
    // Writing the format turns private key export back on. To export without the key, set
    // ExportPrivateKey to false after ExportFormat; in the other order the false is lost.
    if (!read) ExportPrivateKey = true;
    return text(ExportFormat);
  }
  if (s->NameIs("CertificateOutputFormat")) return text(CertificateOutputFormat);
  if (read && (s->NameIs("ExportedCert") || s->NameIs("SavedCert"))) {
    // Binary content is replaced in ExportedCert itself by lowercase hex, so the bytes 30 82 0A
    // read as "30820a". A second read finds plain text and returns the same hex without encoding
    // it again.
    if (HasHighByte(ExportedCert.Data(), ExportedCert.Length())) {
      ByteString hex;
      int rc = hex.AppendHex(ExportedCert.Data(), ExportedCert.Length());
      if (rc == kOk) rc = hex.ToLowerAscii();
      if (rc == kOk) rc = ExportedCert.CopyFrom(hex);
      if (rc != kOk) return rc;
    }
    return ReturnConfigValue(result, ExportedCert.CStr());
  }
  if (read && s->NameIs("ImportCertFormat")) return ReturnConfigValue(result, "");
  if (s->NameIs("CSRKey")) return read ? ReturnConfigValue(result, "") : kOk;
  if (s->NameIs("CertKeyLength")) return number(CertKeyLength);
  if (s->NameIs("SubjectAltNames") || s->NameIs("CertSubjectAltNames")) {
    // A write sets the names for the next CreateCertificate, whereas a read reports those of the
    // loaded certificate. A value just written is therefore not what a read returns until a
    // certificate carrying it is loaded.
    if (!read) return SubjectAltNames.Assign(value);
    const char* names = cert.store.entries.Count() > 0 ? cert.GetSubjectAltNames(0) : "";
    ByteString joined;
    int rc = joined.Assign(names);
    // The list is returned without spaces after the commas: "a.example, b.example" becomes
    // "a.example,b.example".
    if (rc == kOk) rc = joined.ReplaceAll(", ", ",");
    return rc != kOk ? rc : ReturnConfigValue(result, joined.CStr());
  }
  if (s->NameIs("CertUsage")) {
    if (read) return ReturnConfigValue(result, cert.GetUsage());
    // The names are parsed into a local, so an unknown name leaves the earlier keyUsageFlags in
    // force.
    int32_t flags = 0;
    if (X509Codec::KeyUsageFromNames(value, flags) != kOk) {
      ByteString text;
      text.Format("Unknown key usage in CertUsage: \"%s\".", value);
      return SetError(VELQUOR_CERTMGR_ERR_KEY_USAGE, text.CStr());
    }
    keyUsageFlags = flags;
    return kOk;
  }
  // Reads back the setting alone, unlike GetCertUsageFlags, which prefers the flags of the loaded
  // certificate.
  if (s->NameIs("CertUsageFlags")) return number(keyUsageFlags);
  if (s->NameIs("CertPublicKeyAlgorithm")) return text(CertPublicKeyAlgorithm);
  if (s->NameIs("CertExtendedKeyUsage")) {
    // Split like CertUsage: the read comes from the loaded certificate, the write goes to the
    // setting for the next one.
    return read ? ReturnConfigValue(result, cert.GetExtendedKeyUsage()) : CertExtendedKeyUsage.Assign(value);
  }
  if (read && s->NameIs("CreatedKey")) {
    // Returns the key made by CreateKey as private PEM, a line break and public PEM, or empty text
    // when there is none with a private part. CreateCertificate does not put its key in
    // createdKeys, so that key never shows up here.
    AsymmetricKey* key = createdKeys.CurrentKey();
    if (key == nullptr || !key->HasPrivateKey()) return ReturnConfigValue(result, "");
    ByteString privatePem;
    ByteString publicPem;
    int rc = CertificateFormats::EncodePrivateKey(*key, privatePem, 1);
    if (rc == kOk) rc = CertificateFormats::EncodePublicKey(*key, publicPem, 1);
    if (rc == kOk) rc = scratch_.CopyFrom(privatePem);
    if (rc == kOk) rc = scratch_.AppendText("\r\n");
    if (rc == kOk) rc = scratch_.AppendString(publicPem);
    return rc != kOk ? rc : ReturnConfigValue(result, scratch_.CStr());
  }
  if (s->NameIs("LogLevel")) {
    if (read) return ReturnConfigValue(result, LogLevel);
    // The write goes through SetLogLevel rather than into the field directly.
    return SetLogLevel(s->GetIntValue());
  }
  if (s->NameIs("EncodeExportedCert")) return flag(EncodeExportedCert);
  if (s->NameIs("CACerts") || s->NameIs("SSLCACerts")) return text(CACerts);
  if (s->NameIs("SerialNumber")) return text(SerialNumber);
  if (s->NameIs("PFXKeyEncryptionAlgorithm")) return text(PFXKeyEncryptionAlgorithm);
  if (s->NameIs("PFXCertEncryptionAlgorithm")) return text(PFXCertEncryptionAlgorithm);
  if (s->NameIs("MaskSensitiveData") || s->NameIs("MaskSensitive")) return flag(MaskSensitiveData);
  return SocketComponentBase::Config(s, result);
}

// ---- Creation ---------------------------------------------------------------

int CertificateManagerEngine::CreateKey(const char* keyName) {
  // Cleared before generation, so a failure leaves no earlier key to be mistaken for the new one,
  // and a success leaves exactly one.
  createdKeys.Clear();
  AsymmetricKey key;
  // A CertKeyLength of 0 asks for 1024 here; any other value is passed on unchanged.
  const int rc = CertificateFormats::GenerateKey(CertPublicKeyAlgorithm.CStr(), CertKeyLength != 0 ? CertKeyLength : 1024,
                                                 key);
  if (rc != kOk) {
    return SetError(rc, "Failed to create key.");
  }
  // The name travels with the key as an attribute; a null name is stored as empty text.
  key.SetAttribute("__KEY_NAME__", keyName != nullptr ? keyName : "");
  return createdKeys.AddKey(key);
}

// Makes freshly encoded bytes the current selection and, if asked, writes them to the path in
// storeValue. Loading comes first, so bytes that cannot be read back never reach the file. If the
// write fails, the certificate stays loaded although an error is returned. Only load type 3, the
// PFX, is given the store password.
int CertificateManagerEngine::TakeCreated(const ByteString& bytes, int loadType, bool writeFile) {
  int rc = cert.Load(bytes.Data(), bytes.Length(), loadType == 3 ? storePassword.CStr() : "", "*", loadType, nullptr);
  if (rc != kOk) return SetError(rc, "Failed to set created certificate to Cert property.");
  // Even when the caller asks for a file, an empty store value or the name "MY" gives no path to
  // write to.
  if (writeFile && !storeValue.IsEmpty() && !IsMy(storeValue)) {
    ByteString line;
    line.Format("Writing newly created certificate data to file: %s.", storeValue.CStr());
    LogInfo(line.CStr());
    rc = FileHandle::WriteWholeFile(storeValue.CStr(), bytes.Data(), bytes.Length());
    if (rc != kOk) return SetError(rc, "Failed to export the certificate to cert store");
  }
  return kOk;
}

int CertificateManagerEngine::CreateCertificate(const char* subject, int32_t serialNumber) {
  if (subject == nullptr) subject = "";
  ByteString serial;
  // The SerialNumber setting wins over the argument. The argument is formatted as unsigned hex, so
  // 255 gives "ff" and -1 gives "ffffffff".
  int rc = SerialNumber.IsEmpty() ? serial.Format("%x", static_cast<uint32_t>(serialNumber))
                                  : serial.CopyFrom(SerialNumber);
  if (rc != kOk) return rc;
  // Both settings count days from now: the validity must end after it begins.
  if (CertValidityTime <= CertValidityOffset) {
    // Equal values fail as well. With an offset of 30 and a time of 365 the certificate is valid
    // for 335 days; with 30 and 30 it would be valid for none.
    ByteString text;
    text.Format("CertValidityTime (%d days) must end the validity after CertValidityOffset (%d days) begins it.",
                CertValidityTime, CertValidityOffset);
    return SetError(VELQUOR_CERTMGR_ERR_SETTING, text.CStr());
  }
  // A date is written with a four-digit year (GeneralizedTime): both ends
  // must fall in the years 0000-9999.
  if (!X509Codec::IsWritableValidityDay(CertValidityOffset) || !X509Codec::IsWritableValidityDay(CertValidityTime)) {
    ByteString text;
    text.Format("CertValidityOffset (%d days) and CertValidityTime (%d days) must date the validity within the years "
                "0000 to 9999.",
                CertValidityOffset, CertValidityTime);
    return SetError(VELQUOR_CERTMGR_ERR_SETTING, text.CStr());
  }
  // Tested after the source is chosen, so text from the SerialNumber setting and a formatted
  // argument meet the same rule before any key is generated.
  if (!X509Codec::IsUsableSerialNumber(serial.CStr())) {
    ByteString text;
    text.Format("The serial number \"%s\" is not hexadecimal of at most 20 octets.", serial.CStr());
    return SetError(VELQUOR_CERTMGR_ERR_SETTING, text.CStr());
  }
  // The level is tested here too, so the long text is not built when nothing would log it.
  if (LogLevel >= 1) {
    ByteString line;
    line.Format(
        "Creating certificate using internal security API:\n\tSubject: %s\n\tSerial Number : %s\n\tValidity Offset : "
        "%d\n\tValidity Time: %d\n\tIssuer: null\n\tCSP: null\n\tKey Length: %d\n\tSignature Algorithm: %s\n\tPublic "
        "Key Algorithm: %s",
        subject, serial.CStr(), CertValidityOffset, CertValidityTime, CertKeyLength, CertSignatureAlgorithm.CStr(),
        CertPublicKeyAlgorithm.CStr());
    LogInfo(line.CStr());
  }
  LazyPointerArray<CertificateExtension> extensions;
  if (!SubjectAltNames.IsEmpty()) {
    DerBuffer san;
    // This encoder yields a complete extension, so DecodeExtension fills the entry from it. The
    // two encoders below yield only the value, which is why their entries get an OID by hand.
    rc = X509Codec::EncodeSubjectAltNames(SubjectAltNames.CStr(), san);
    // An entry is appended only after encoding succeeded, and each later step runs only while rc
    // is kOk. A null entry is therefore turned into an out-of-memory code before anything uses it.
    CertificateExtension* e = rc == kOk ? extensions.AppendNew() : nullptr;
    if (rc == kOk) rc = e != nullptr ? X509Codec::DecodeExtension(san, *e) : kOutOfMemory;
    // Set after decoding, which would otherwise decide the value: the alternative names are marked
    // as not critical.
    if (rc == kOk && e != nullptr) e->critical = 0;
    if (rc != kOk) return SetError(rc, "Failed to encode SubjectAltNames extension.");
  }
  // With 0, the default, no key usage extension is added at all, rather than one that allows
  // nothing.
  if (keyUsageFlags > 0) {
    DerBuffer usage;
    rc = X509Codec::EncodeKeyUsage(keyUsageFlags, usage);
    CertificateExtension* e = rc == kOk ? extensions.AppendNew() : nullptr;
    if (rc == kOk && e == nullptr) rc = kOutOfMemory;
    if (rc == kOk) rc = e->oid.Assign("2.5.29.15");
    if (rc == kOk) rc = e->value.CopyFrom(usage);
    if (rc != kOk) return SetError(rc, "Failed to encode KeyUsage extension.");
  }
  if (!CertExtendedKeyUsage.IsEmpty()) {
    DerBuffer eku;
    rc = X509Codec::EncodeExtendedKeyUsage(CertExtendedKeyUsage.CStr(), eku);
    CertificateExtension* e = rc == kOk ? extensions.AppendNew() : nullptr;
    if (rc == kOk && e == nullptr) rc = kOutOfMemory;
    if (rc == kOk) rc = e->oid.Assign("2.5.29.37");
    if (rc == kOk) rc = e->value.CopyFrom(eku);
    if (rc != kOk) return SetError(rc, "Failed to encode ExtendedKeyUsage extension.");
  }
  // A certificate without extensions gets a null list, not an empty one. The pointer refers to the
  // local array, which outlives both creation calls below.
  LazyPointerArray<CertificateExtension>* list = extensions.Count() > 0 ? &extensions : nullptr;
  const int type = workingStoreType;
  // The store type picks the encoding: 0 to 3 give a PFX, 6 gives PEM and 11 gives P7B. Any other
  // type is refused before a key is generated.
  if (type >= 0 && type <= 3) {
    LogInfo("Creating PFX certificate and setting it to the Certificate property.");
    ByteString pfx;
    // No key is passed in: this call gets the key length and algorithms and returns key and
    // certificate together in pfx. It uses storePassword, the same password TakeCreated needs to
    // load the bytes back.
    rc = X509Codec::CreateCertificatePfx(subject, nullptr, storePassword.CStr(), serial.CStr(), CertValidityOffset,
                                         CertValidityTime, nullptr, nullptr, list, CertKeyLength,
                                         CertSignatureAlgorithm.CStr(), CertPublicKeyAlgorithm.CStr(),
                                         PbeOid(PFXKeyEncryptionAlgorithm), PbeOid(PFXCertEncryptionAlgorithm), pfx);
    if (rc != kOk) return SetError(rc, "Failed to create PFX certificate.");
    // The PFX holds the private key: its content never reaches the log.
    LogContent(pfx.Data(), pfx.Length(), "Created certificate content", true);
    // Only type 2 treats storeValue as a path and asks for a file. Types 0 and 1 end with the
    // certificate loaded in cert.
    if ((rc = TakeCreated(pfx, 3, type == 2)) != kOk) return rc;
    // For type 3 the store is the data itself, so the new PFX replaces storeValue and a later
    // SetCertSubject or ListStore reads it from there.
    if (type == 3) return storeValue.CopyFrom(pfx);
    return kOk;
  }
  if (type != 6 && type != 11) {
    ByteString text;
    text.Format("Create certificate failed. Unsupport certificate store type: %d", reportedStoreType);
    return SetError(VELQUOR_CERTMGR_ERR_STORE_TYPE, text.CStr());
  }
  AsymmetricKey key;
  // Unlike the PFX branch, these formats need the key in hand: it goes into the creation call and,
  // for PEM, is written out next to the certificate.
  rc = CertificateFormats::GenerateKey(CertPublicKeyAlgorithm.CStr(), CertKeyLength, key);
  if (rc != kOk) return SetError(rc, "Failed to crate key.");
  // The P7B encoder takes a list of certificates, so the single new one is created inside such a
  // list. The PEM branch encodes the same entry.
  LazyPointerArray<Certificate> bundle;
  Certificate* created = bundle.AppendNew();
  if (created == nullptr) return kOutOfMemory;
  rc = X509Codec::CreateCertificate(key, subject, serial.CStr(), CertValidityOffset, CertValidityTime, nullptr,
                                    nullptr, list, CertSignatureAlgorithm.CStr(), *created);
  if (rc != kOk) return SetError(rc, "Failed to create X509 certificate.");
  ByteString bytes;
  if (type == 6) {
    LogInfo("Creating X509 certificate and setting it to the Certificate property.");
    DerBuffer der;
    ByteString keyPem;
    rc = X509Codec::EncodeCertificate(*created, der);
    if (rc == kOk) rc = CertificateFormats::EncodePem(der.Data(), der.Length(), "CERTIFICATE", bytes);
    // The private key travels with the certificate in the same PEM text.
    if (rc == kOk) rc = CertificateFormats::EncodePrivateKey(key, keyPem, 1);
    if (rc == kOk) rc = bytes.AppendString(keyPem);
    if (rc != kOk) return SetError(rc, "Failed to create X509 certificate.");
    // Masked because the PEM text includes the private key.
    LogContent(bytes.Data(), bytes.Length(), "Created certificate content", true);
    // The bytes are loaded as type 7 with an empty password. A file is requested only when
    // CertStore has a value, and TakeCreated then applies its own test for "MY".
    return TakeCreated(bytes, 7, !CertStore.IsEmpty());
  }
  LogInfo("Creating P7B certificate and setting it to the Certificate property.");
  rc = X509Codec::EncodeP7bBundle(bundle, bytes);
  if (rc != kOk) return SetError(rc, "Failed to create P7B certificate.");
  // The P7B encoder is given the certificate list but not the key, so this content is logged
  // unmasked.
  LogContent(bytes.Data(), bytes.Length(), "Created certificate content", false);
  return TakeCreated(bytes, 12, true);
}

// ---- Selection --------------------------------------------------------------

int CertificateManagerEngine::SetCertStore(const char* data, int length) {
  // The store is kept twice: storeValue feeds cert.Load, while the base class copy is what
  // GetStoreValue returns. Both must change together, so set the store through this method. Null
  // data counts as empty whatever the length says, and nothing is parsed yet.
  int rc = storeValue.Assign(data, data != nullptr ? length : 0);
  if (rc != kOk) return rc;
  return SocketComponentBase::SetCertStore(data, length);
}

int CertificateManagerEngine::SetCertStorePassword(const char* password) {
  // Like the store, the password is kept here for cert.Load and in the base class. Null is treated
  // as empty.
  int rc = storePassword.Assign(password != nullptr ? password : "");
  if (rc == kOk) rc = SocketComponentBase::SetCertStorePassword(password != nullptr ? password : "");
  return rc;
}

int CertificateManagerEngine::SetCertStoreType(int type) {
  // The two copies can part later. With type 99, SetCertSubject replaces reportedStoreType by the
  // detected type, say 2, while workingStoreType stays 99. Creation, SetCertEncoded and ListStore
  // go by the working type.
  reportedStoreType = type;
  workingStoreType = type;
  return kOk;
}

int CertificateManagerEngine::GetStoreValue(const char*& data) const {
  // The return value is a length, not a result code. The pointer leads into CertStore, so it must
  // not be used after the store is set again.
  data = CertStore.Data();
  return CertStore.Length();
}

void CertificateManagerEngine::TakeKeyAttributes() {
  // Copies the attributes of the current key into the engine, where ExtraLists picks them up at
  // export. Without a key both lists are emptied, so attributes of an earlier key do not leak into
  // the next export; CertComment stays as it was in that case.
  AsymmetricKey* key = cert.store.CurrentKey();
  if (key == nullptr) {
    keyAttributeNames.Clear();
    keyAttributeValues.Clear();
    return;
  }
  keyAttributeNames.CopyFrom(key->attributeNames);
  keyAttributeValues.CopyFrom(key->attributeValues);
  // Replaces CertComment, so a comment set through Config before a certificate with a key is
  // selected is lost. Set it after the selection.
  CertComment.Assign(key->GetAttribute("Comment"));
}

// Selects a certificate by subject from the configured store; store, password and type must
// already be set. An empty or null subject just drops the selection.
int CertificateManagerEngine::SetCertSubject(const char* subject) {
  if (subject == nullptr) subject = "";
  // The old selection goes first, so a failed load does not leave the previous certificate in
  // place.
  int rc = cert.Reset();
  if (rc != kOk) return rc;
  if (subject[0] == '\0') return selectedSubject.Clear();
  if (LogLevel >= 1) {
    ByteString line;
    line.Format("Parsing certificate: \n\tSubject: %s\n\tStore Type: %s\n\tPassword: %s", subject,
                StoreTypeName(reportedStoreType), kMasked);
    LogInfo(line.CStr());
  }
  LogContent(storeValue.Data(), storeValue.Length(), "Store content", true);
  ByteString report;
  // Cleared so that the text reported on failure belongs to this load.
  cert.lastErrorText.Clear();
  rc = cert.Load(storeValue.Data(), storeValue.Length(), storePassword.CStr(), subject, reportedStoreType, &report);
  LogInfo(report.CStr());
  // Stored before the outcome is judged, so ListStore uses this subject even after a failed
  // selection.
  selectedSubject.Assign(subject);
  // An entry in the store counts as success even if Load returned an error code; the code matters
  // only when nothing was loaded.
  if (cert.store.entries.Count() > 0) {
    if (reportedStoreType == 99) reportedStoreType = cert.store.detectedType;
    TakeKeyAttributes();
    return kOk;
  }
  // If Load returns kOk but yields no entry, this still returns kOk, so a caller that needs a
  // certificate must check the entry count.
  return rc != kOk ? SetError(rc, cert.lastErrorText.CStr()) : kOk;
}

// Selects the certificate given as bytes. The configured store is searched first for a matching
// entry; only if none is found are the bytes loaded by themselves. Empty input clears the
// selection and succeeds.
int CertificateManagerEngine::SetCertEncoded(const char* data, int length) {
  int rc = cert.Reset();
  if (rc != kOk) return rc;
  if (data == nullptr || length < 1) return kOk;
  ByteString bytes;
  if ((rc = bytes.Assign(data, length)) != kOk) return rc;
  bool found = false;
  if (!storeValue.IsEmpty() && !(storeValue.Length() == 2 && std::memcmp(storeValue.Data(), "MY", 2) == 0)) {
    LogContent(storeValue.Data(), storeValue.Length(), "Store content", true);
    if (LogLevel >= 1) {
      ByteString line;
      line.Format("Parsing certificate: \n\tStore Type: %s\n\tPassword: %s", StoreTypeName(workingStoreType), kMasked);
      LogInfo(line.CStr());
    }
    ByteString report;
    // All entries are requested with "*" and the match is made afterwards by content. An error
    // here is not final, because the fallback below sets rc anew.
    rc = cert.Load(storeValue.Data(), storeValue.Length(), storePassword.CStr(), "*", workingStoreType, &report);
    LogInfo(report.CStr());
    // SelectByEncoded makes the matching entry the current one. A negative result means no match
    // and leads to the fallback, whose load replaces what the store supplied.
    if (cert.store.entries.Count() > 0 && cert.SelectByEncoded(bytes.Data(), bytes.Length()) >= 0) {
      found = true;
      rc = kOk;
    }
  }
  if (!found) {
    LogContent(bytes.Data(), bytes.Length(), "Encoded certificate content", true);
    cert.lastErrorText.Clear();
    // Loaded without a password or subject, since the bytes stand alone here and the store
    // password belongs to another container.
    rc = cert.Load(bytes.Data(), bytes.Length(), "", "", 7, nullptr);
  }
  // An entry with a key but no certificate is accepted whatever rc says. Its attributes are copied
  // for EC and Edwards keys, and for any key type when rc holds an error; an RSA key loaded with
  // kOk leaves the attribute lists untouched.
  if (cert.store.entries.Count() > 0 && cert.store.X509() == nullptr && cert.store.CurrentKey() != nullptr) {
    const int keyType = cert.GetKeyType();
    if (!(rc == kOk && keyType != AsymmetricKey::kEc && keyType != AsymmetricKey::kEdwards)) TakeKeyAttributes();
    return kOk;
  }
  return rc != kOk ? SetError(rc, cert.lastErrorText.CStr()) : kOk;
}

// Reads the whole file and passes it to SetCertEncoded, so a matching entry in the configured
// store is still preferred over the file's own content. If opening or reading fails, the current
// selection is kept.
int CertificateManagerEngine::ReadCertificate(const char* fileName) {
  FileHandle file;
  if (file.OpenForRead(fileName != nullptr ? fileName : "", 0) != kOk) {
    return SetError(VELQUOR_CERTMGR_ERR_STORE_NOT_SET, "Could not open certificate file.");
  }
  ByteString content;
  const int64_t size = file.Size();
  int rc = content.SetLengthZeroFill(static_cast<int>(size > 0 ? size : 0));
  if (rc == kOk && size > 0) rc = file.Read(content.MutableData(), static_cast<int>(size));
  if (rc != kOk) return SetError(rc, "Could not read from certificate file.");
  // A file that holds no certificate or key fails with the reader's code;
  // one of PEM blocks no reader takes (a certificate request) with 271.
  if ((rc = SetCertEncoded(content.Data(), content.Length())) != kOk) return rc;
  // SetCertEncoded can return kOk with nothing loaded. An empty file shows this: size 0 gives
  // empty content, the selection is reset, and the count of 0 becomes an error here.
  if (cert.store.entries.Count() == 0) {
    return SetError(VELQUOR_CERTMGR_ERR_NO_STORE, "The certificate store could not be opened (0x2).");
  }
  return kOk;
}

// ---- Property readers -------------------------------------------------------

const char* CertificateManagerEngine::GetCertSubject() {
  // The fixed text stands in whenever there is no X.509 certificate, be it a bare key or no
  // selection, so the result is never this method's own null. A real subject points into the
  // loaded certificate and is valid only until another one is loaded.
  return cert.store.X509() != nullptr ? cert.store.X509()->tbs.subject.CStr() : "CN=pem_cert";
}

const char* CertificateManagerEngine::GetCertIssuer() {
  return cert.store.X509() != nullptr ? cert.GetIssuer() : "CN=pem_cert";
}

const char* CertificateManagerEngine::GetPublicKeyAlgorithm() {
  switch (cert.GetKeyType()) {
    case AsymmetricKey::kRsa: return "RSA";
    case AsymmetricKey::kDsa: return "DSA";
    case AsymmetricKey::kEc: return "IdEcPublicKey";
    case AsymmetricKey::kEdwards: return "EdDSA";
    // An unrecognised key type gives null, unlike the subject and issuer readers with their fixed
    // text, so test the result before using it as a string.
    default: return nullptr;
  }
}

int CertificateManagerEngine::GetCertUsageFlags() {
  const int flags = cert.GetUsageFlags();
  // Flags of the loaded certificate win. When they are 0, the setting for the next certificate is
  // returned instead.
  return flags != 0 ? flags : keyUsageFlags;
}

// ---- Listing and chain ------------------------------------------------------

int CertificateManagerEngine::ListStoreCertificates(const char*& result) {
  // The result is set to empty text first, so a failed call leaves the caller a valid string. On
  // success it points into resultText, which the next listing or chain display clears. Both share
  // listing_ as their busy mark.
  result = "";
  const int rc = RunUnlessBusy(listing_, [&] { return ListStore(); });
  if (rc == kOk) result = resultText.CStr();
  return rc;
}

int CertificateManagerEngine::ListStore() {
  cert.lastErrorText.Clear();
  // The store is loaded again into cert, which replaces the current selection, such as one made by
  // SetCertEncoded, with what selectedSubject finds.
  int rc = cert.Load(storeValue.Data(), storeValue.Length(), storePassword.CStr(), selectedSubject.CStr(),
                     workingStoreType, nullptr);
  if (rc != kOk) return SetError(rc, cert.lastErrorText.CStr());
  PodArray<Certificate*> list;
  if ((rc = cert.store.CollectCertificates(list)) != kOk) return rc;
  // The listing is read whole before the first event: a handler may load
  // another certificate into Cert, which frees the store's.
  struct Listed {
    ByteString pem, subject, issuer, serial;
    int hasKey;
  };
  LazyPointerArray<Listed> listed;
  resultText.Clear();
  Certificate* current = cert.store.X509();
  // Key availability is known for the current certificate alone, so the other entries are listed
  // with 0.
  const bool currentHasKey = cert.GetPrivateKeyAvailable() != 0;
  // Runs from the last entry to the first; the text and the events both follow this order.
  for (int i = list.Count() - 1; i >= 0; --i) {
    Certificate* c = list.Get(i);
    Listed* item = listed.AppendNew();
    if (item == nullptr) return SetOutOfMemoryText(kOutOfMemory);
    item->hasKey = c == current && currentHasKey ? 1 : 0;
    // One line per certificate with four columns split by tabs: subject, issuer, serial number in
    // hex and the key flag.
    resultText.AppendFormat("%s\t%s\t%s\t%d\r\n", c->tbs.subject.CStr(), c->tbs.issuer.CStr(),
                            c->tbs.serialNumberHex.CStr(), item->hasKey);
    DerBuffer der;
    if ((rc = X509Codec::EncodeCertificate(*c, der)) != kOk) return rc;
    if ((rc = CertificateFormats::EncodePem(der.Data(), der.Length(), "CERTIFICATE", item->pem)) != kOk) return rc;
    if (item->subject.Assign(c->tbs.subject.CStr()) != kOk || item->issuer.Assign(c->tbs.issuer.CStr()) != kOk ||
        item->serial.Assign(c->tbs.serialNumberHex.CStr()) != kOk) {
      return SetOutOfMemoryText(kOutOfMemory);
    }
  }
  for (int i = 0; i < listed.Count(); ++i) {
    Listed* item = listed.At(i);
    // The span takes a non-const pointer, hence the cast. It refers to the listed copy, which
    // lives until the loop has ended.
    event_arg::ByteSpan span{const_cast<char*>(item->pem.Data()), item->pem.Length()};
    certmgr_events::kCertList.Fire(*this, span, item->subject.CStr(), item->issuer.CStr(), item->serial.CStr(),
                                   item->hasKey);
  }
  return kOk;
}

int CertificateManagerEngine::ShowCertificateChain(const char*& result) {
  result = "";
  const int rc = RunUnlessBusy(listing_, [&] { return ShowChain(); });
  if (rc == kOk) result = resultText.CStr();
  return rc;
}

int CertificateManagerEngine::ShowChain() {
  resultText.Clear();
  LazyPointerArray<CertificateHandle> chain;
  int status = 0;
  // Works on the current selection and, unlike ListStore, does not reload the store. CACerts is
  // passed along for building the chain. One status is returned for the whole chain, so each event
  // below carries the same value.
  int rc = cert.BuildChain(&chain, &status, 0, CACerts.CStr(), nullptr, nullptr, nullptr);
  if (rc != kOk) return SetError(rc, cert.lastErrorText.CStr());
  for (int i = 0; i < chain.Count(); ++i) {
    CertificateHandle* h = chain.At(i);
    Certificate* c = h->store.X509();
    // Points into the handle, which the local chain keeps through the loop. Issuer, PEM and serial
    // number are copied before the event fires.
    const char* subject = c != nullptr ? c->tbs.subject.CStr() : "";
    ByteString issuer;
    issuer.Assign(h->GetIssuer());
    // Keeps the four columns of the store listing, with the serial number column blank and the key
    // flag fixed at 0. The serial number is given to the event only.
    resultText.AppendFormat("%s\t%s\t\t0\r\n", subject, issuer.CStr());
    ByteString pem;
    pem.Assign(h->GetCertificatePem());
    ByteString serial;
    serial.Assign(h->GetSerialNumber());
    event_arg::ByteSpan span{const_cast<char*>(pem.Data()), pem.Length()};
    certmgr_events::kCertChain.Fire(*this, span, subject, issuer.CStr(), serial.CStr(), status, 0);
  }
  return kOk;
}

// ---- Export and save --------------------------------------------------------

int CertificateManagerEngine::ExtraLists(bool jwk, bool logJwk, PackedStringList& names, PackedStringList& values) {
  // Fills two parallel lists in which names and values at the same position belong together, so
  // each name is followed by its value. The lists go to cert.Export.
  int rc = kOk;
  if (jwk) {
    ByteString line;
    for (int i = 0; rc == kOk && i < keyAttributeNames.Count(); ++i) {
      const char* name = keyAttributeNames.GetItem(i);
      // Only attributes with this prefix are passed on; other key attributes are skipped.
      if (std::strncmp(name, "JWK_", 4) != 0) continue;
      rc = names.AppendText(name);
      if (rc == kOk) rc = values.AppendText(keyAttributeValues.GetItem(i));
      if (rc == kOk && logJwk) {
        // The log drops the first six characters of the name, so a nine-character name shows its
        // last three. The length test keeps the pointer inside names of only four or five
        // characters.
        rc = line.AppendFormat("\n\t%s: %s", std::strlen(name) > 6 ? name + 6 : "", keyAttributeValues.GetItem(i));
      }
    }
    if (rc == kOk && logJwk && !line.IsEmpty()) LogInfo(line.CStr());
  }
  // The comment is added for every format, not just for JWK.
  if (rc == kOk && !CertComment.IsEmpty()) {
    if (logJwk) {
      ByteString line;
      line.Format("\n\tComment: %s", CertComment.CStr());
      LogInfo(line.CStr());
    }
    rc = names.AppendText("Comment");
    if (rc == kOk) rc = values.AppendText(CertComment.CStr());
  }
  return rc;
}

int CertificateManagerEngine::WriteExported(const char* fileName) {
  return WriteFile(fileName, ExportedCert, VELQUOR_CERTMGR_ERR_FILE_OPEN, "Can't open certificate file.", *this);
}

// Encodes the selection in ExportFormat, optionally wraps it in Base64, and writes it to certFile
// if one is named. Without a file name the result is left in ExportedCert to be read through
// Config.
int CertificateManagerEngine::ExportCertificate(const char* certFile, const char* password) {
  if (certFile == nullptr) certFile = "";
  // Cleared before the first check, so a call without a certificate does not leave an earlier
  // export to be read as the new one.
  ExportedCert.Clear();
  if (cert.store.entries.Count() == 0) return SetError(VELQUOR_CERTMGR_ERR_NO_CERTIFICATE, kNoCertificate);
  if (LogLevel >= 1) {
    ByteString line;
    line.Format(
        "Exporting certificate: \n\tExport Format: %s\n\tExport Private Key: %s\n\tPFXFile: %s\n\tPassword: "
        "%s\n\tCurrent Certificate Type: %s",
        ExportFormat.CStr(), ExportPrivateKey ? "True" : "False", certFile, kMasked, StoreTypeName(cert.storeType));
    LogInfo(line.CStr());
  }
  PackedStringList names;
  PackedStringList values;
  int rc = ExtraLists(SameText(ExportFormat.CStr(), "JWK"), true, names, values);
  if (rc != kOk) return rc;
  rc = cert.Export(ExportFormat.CStr(), password != nullptr ? password : "", ExportPrivateKey ? 1 : 0, names, values,
                   PbeOid(PFXKeyEncryptionAlgorithm), PbeOid(PFXCertEncryptionAlgorithm), ExportedCert, nullptr);
  if (rc != kOk) return SetError(rc, cert.lastErrorText.CStr());
  LogInfo("Successfully exported certificate.");
  const bool p7b = SameText(ExportFormat.CStr(), "P7B");
  // Only P7B, PKCS12 and PFX are encoded; with other formats the setting has no effect. P7B
  // becomes a PEM block labelled PKCS7, the other two bare Base64 text.
  if (EncodeExportedCert && (p7b || SameText(ExportFormat.CStr(), "PKCS12") || SameText(ExportFormat.CStr(), "PFX"))) {
    LogInfo("Encoding the exported certificate data in Base64 format.");
    // A separate buffer is needed because ExportedCert is the source of the encoding; it is
    // replaced only after that succeeds.
    ByteString encoded;
    rc = p7b ? CertificateFormats::EncodePem(ExportedCert.Data(), ExportedCert.Length(), "PKCS7", encoded)
             : encoded.AppendBase64(ExportedCert.Data(), ExportedCert.Length(), 1, 64, 0);
    if (rc == kOk) rc = ExportedCert.CopyFrom(encoded);
    if (rc != kOk) return rc;
  }
  // Writing comes last, so the file holds the same bytes as ExportedCert, Base64 included. If it
  // fails, ExportedCert keeps the result.
  if (certFile[0] != '\0') {
    ByteString line;
    line.Format("Writing exported certificate data to file: %s.", certFile);
    LogInfo(line.CStr());
    return WriteExported(certFile);
  }
  return kOk;
}

// Saves without the private key: the key flag passed to Export is always 0 and the password is
// empty, whatever ExportPrivateKey says. The format comes from CertificateOutputFormat, not
// ExportFormat.
int CertificateManagerEngine::SaveCertificate(const char* fileName) {
  if (fileName == nullptr) fileName = "";
  ExportedCert.Clear();
  if (cert.store.entries.Count() == 0) return SetError(VELQUOR_CERTMGR_ERR_NO_CERTIFICATE, kNoCertificate);
  // Maps this one name to the one Export is given; other names pass unchanged.
  const char* format = SameText(CertificateOutputFormat.CStr(), "OpenSSHPublicKey") ? "OpenSSH"
                                                                                    : CertificateOutputFormat.CStr();
  PackedStringList names;
  PackedStringList values;
  int rc = ExtraLists(SameText(format, "JWK"), false, names, values);
  if (rc != kOk) return rc;
  rc = cert.Export(format, "", 0, names, values, PbeOid(PFXKeyEncryptionAlgorithm), PbeOid(PFXCertEncryptionAlgorithm),
                   ExportedCert, nullptr);
  // This code from Export is turned into the engine's own error, which quotes the setting as the
  // user wrote it rather than the mapped name.
  if (rc == 292) {
    ByteString text;
    text.Format("CertificateOutputFormat \"%s\" not supported.", CertificateOutputFormat.CStr());
    return SetError(VELQUOR_CERTMGR_ERR_OUTPUT_FORMAT, text.CStr());
  }
  if (rc != kOk) return SetError(rc, cert.lastErrorText.CStr());
  return fileName[0] != '\0' ? WriteExported(fileName) : kOk;
}

// ---- Revocation -------------------------------------------------------------

int CertificateManagerEngine::ChainTexts(PackedStringList& texts) {
  LazyPointerArray<CertificateHandle> chain;
  // The result is dropped on purpose of the fallback below: if no chain comes back, the selected
  // certificate stands alone. With no X.509 certificate either, the list stays empty and the
  // method still returns kOk.
  cert.BuildChain(&chain, nullptr, 0, nullptr, nullptr, nullptr, nullptr);
  int rc = kOk;
  for (int i = 0; rc == kOk && i < chain.Count(); ++i) rc = texts.AppendText(chain.At(i)->GetCertificatePem());
  if (rc == kOk && chain.Count() == 0 && cert.store.X509() != nullptr) rc = texts.AppendText(cert.GetCertificatePem());
  return rc;
}

int CertificateManagerEngine::CheckCRL() {
  PackedStringList texts;
  int rc = ChainTexts(texts);
  if (rc != kOk) return rc;
  ByteString points;
  ByteString serial;
  // The distribution points and serial number are those of the selected certificate; the chain is
  // passed alongside as PEM texts.
  if ((rc = points.Assign(cert.GetCrlDistributionPoints())) != kOk) return rc;
  if ((rc = serial.Assign(cert.GetSerialNumber())) != kOk) return rc;
  int status = 0;
  ByteString errorText;
  rc = RevocationCheck::CheckCrl(points.CStr(), serial.CStr(), texts, status, errorText, 1);
  if (rc == kOk) return kOk;
  // A nonzero status from the check is more specific and wins; rc is the code only when status is
  // 0.
  return SetError(status != 0 ? status : rc, errorText.CStr());
}

int CertificateManagerEngine::CheckOCSP() {
  ByteString der;
  // Fetched first, so a selection that yields no DER fails before a chain is built. That code is
  // returned as it is, without a text set here.
  int rc = cert.GetEncodedDer(der);
  if (rc != kOk) return rc;
  PackedStringList texts;
  if ((rc = ChainTexts(texts)) != kOk) return rc;
  ByteString errorText;
  rc = RevocationCheck::CheckOcsp(der, texts, errorText, 1);
  return rc != kOk ? SetError(rc, errorText.CStr()) : kOk;
}

}  // namespace velquor
