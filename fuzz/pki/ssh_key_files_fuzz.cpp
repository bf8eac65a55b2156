// SSH-family key files from arbitrary bytes: the header line reader, the PPK
// reader under an empty and a set password, the OpenSSH private key reader
// (bcrypt inputs left out: their cost is the file's choice), the SSH2
// private key reader and the SSH public key reader; a key that reads is
// fingerprinted and written back as PPK, SSH public key text, unencrypted
// OpenSSH and JWK.

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pki/formats/certificate_formats.h"
#include "pki/formats/pem_armor.h"
#include "pki/x509/asymmetric_key.h"

using namespace velquor;

namespace {

// Argon2 parameters that the reader accepts can still cost seconds; inputs
// asking for more than a small cost are left out so that runs stay fast.
bool CheapArgon2(const std::string& text) {
  for (const char* name : {"Argon2-Memory:", "Argon2-Passes:", "Argon2-Parallelism:"}) {
    for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
      if (std::atol(text.c_str() + at + std::strlen(name)) > 256) return false;
    }
  }
  return true;
}

// Whether the bytes name the bcrypt KDF (ASCII case ignored).
bool NamesBcrypt(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text.find("bcrypt") != std::string::npos;
}

void WriteBack(AsymmetricKey& key) {
  ByteString out;
  CertificateFormats::SshKeyFingerprint(key, out, "MD5");
  CertificateFormats::SshKeyFingerprint(key, out, "SHA256");
  CertificateFormats::WritePuttyKey(key, "", out);
  PemArmor text;
  CertificateFormats::WriteSshPublicKey(key, 0, 72, "c", text);
  CertificateFormats::WriteSshPublicKey(key, 1, 64, "", text);
  CertificateFormats::WriteOpenSshPrivateKey(key, "", "c", out);
  CertificateFormats::WriteJwk(key, 1, out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 13)) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  ByteString whole;
  whole.Assign(bytes.data(), static_cast<int>(size));
  ByteString line;
  for (int pos = 0; pos < whole.Length();) {
    const int next = CertificateFormats::ReadHeaderLine(whole, pos, line);
    if (next <= pos) __builtin_trap();  // the reader must move on
    pos = next;
  }
  const int length = static_cast<int>(size);
  for (const char* password : {"", "pw"}) {
    AsymmetricKey ssh2;
    if (CertificateFormats::ReadSsh2PrivateKey(ssh2, bytes.data(), length, password) == 0) WriteBack(ssh2);
  }
  AsymmetricKey publicKey;
  if (CertificateFormats::ReadSshPublicKey(bytes.data(), length, publicKey) == 0) WriteBack(publicKey);
  if (!NamesBcrypt(bytes)) {
    AsymmetricKey openssh;
    if (CertificateFormats::ReadOpenSshPrivateKey(openssh, bytes.data(), length, "pw") == 0) WriteBack(openssh);
  }
  if (!CheapArgon2(bytes)) return 0;
  for (const char* password : {"", "pw"}) {
    AsymmetricKey key;
    ByteString error;
    if (CertificateFormats::ReadPuttyKey(key, bytes.data(), static_cast<int>(size), password, &error) == 0) {
      WriteBack(key);
    }
  }
  return 0;
}
