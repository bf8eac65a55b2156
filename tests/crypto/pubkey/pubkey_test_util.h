// Helpers of the RSA and DSA tests: key records from Wycheproof and CAVP
// fields, the records of CAVP SigVer files, message digests by name, and the
// same keys as OpenSSL EVP keys (through their DER private-key forms) so that
// libcrypto can be the peer of every signature and ciphertext.
#pragma once

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "crypto/cipher_test_util.h"
#include "crypto/hash/hash_algorithm.h"
#include "crypto/pubkey/dsa_key.h"
#include "crypto/pubkey/rsa_engine.h"
#include "foundation/der/der_buffer.h"

namespace pubkey_test {

using cipher_test::Bytes;
using cipher_test::Hex;
using cipher_test::ToHex;

inline velquor::ByteString BS(const Bytes& b) {
  velquor::ByteString s;
  s.Assign(b.data(), static_cast<int>(b.size()));
  return s;
}
inline Bytes ToBytes(const velquor::ByteString& s) { return Bytes(s.Bytes(), s.Bytes() + s.Length()); }
inline void Set(velquor::ByteString& field, const std::string& hex) { field = BS(Hex(hex)); }

// The digest of msg with a HashAlgorithm name ("SHA-256", "SHA1", ...).
inline Bytes Digest(const std::string& name, const Bytes& msg) {
  velquor::HashAlgorithm hash;
  velquor::ByteString out;
  if (hash.SetAlgorithm(name.c_str()) != 0) return {};
  hash.Compute(msg.data(), static_cast<int>(msg.size()), out);
  return ToBytes(out);
}
// "SHA-256" -> "SHA256", the form of the DigestInfo table.
inline std::string DigestInfoName(std::string name) {
  std::string out;
  for (char c : name)
    if (c != '-') out.push_back(c);
  return out;
}

// One record of a CAVP SigVer file: the fields of its section header and
// every field up to its Result line.
struct CavpRecord {
  std::map<std::string, std::string> f;
  std::string Get(const std::string& k) const {
    auto it = f.find(k);
    return it == f.end() ? "" : it->second;
  }
};
inline std::vector<CavpRecord> ReadCavp(const std::string& path) {
  std::vector<CavpRecord> out;
  std::ifstream in(path);
  std::string line;
  CavpRecord cur;
  auto trim = [](std::string s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == ' ')) s.pop_back();
    size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    return s.substr(i);
  };
  while (std::getline(in, line)) {
    line = trim(line);
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      cur.f["section"] = line.substr(1, line.find(']') - 1);
      continue;
    }
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = trim(line.substr(0, eq)), value = trim(line.substr(eq + 1));
    cur.f[key] = value;
    if (key == "Result") out.push_back(cur);
  }
  return out;
}

// The key as an OpenSSL key, from RSAPrivateKey / DSAPrivateKey DER (the
// public halves alone for a public key, through SubjectPublicKeyInfo).
inline EVP_PKEY* ParseDer(int type, const velquor::DerBuffer& der) {
  const unsigned char* p = der.Bytes();
  return d2i_PrivateKey(type, nullptr, &p, der.Length());
}
inline void AppendInt(velquor::DerBuffer& der, const velquor::ByteString& v) {
  if (v.IsEmpty()) {
    const uint8_t zero = 0;
    der.AppendUnsignedInteger(&zero, 1);
  } else {
    der.AppendUnsignedInteger(v.Bytes(), v.Length());
  }
}
inline EVP_PKEY* ToEvp(const velquor::RsaKey& k) {
  velquor::DerBuffer der;
  der.BeginIndefinite(0x30);
  der.AppendInteger(0);
  for (const velquor::ByteString* c : {&k.n, &k.e, &k.d, &k.p, &k.q, &k.dP, &k.dQ, &k.qInv}) AppendInt(der, *c);
  der.EndConstructed(0);
  return ParseDer(EVP_PKEY_RSA, der);
}
inline EVP_PKEY* ToEvp(const velquor::DsaKey& k) {
  velquor::DerBuffer der;
  der.BeginIndefinite(0x30);
  der.AppendInteger(0);
  for (const velquor::ByteString* c : {&k.p, &k.q, &k.g, &k.y, &k.x}) AppendInt(der, *c);
  der.EndConstructed(0);
  return ParseDer(EVP_PKEY_DSA, der);
}

// RSAPrivateKey DER as PEM text for the openssl command line.
inline std::string RsaPem(const velquor::RsaKey& k) {
  EVP_PKEY* key = ToEvp(k);
  if (key == nullptr) return "";
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
  char* data = nullptr;
  const long len = BIO_get_mem_data(bio, &data);
  std::string pem(data, static_cast<size_t>(len));
  BIO_free(bio);
  EVP_PKEY_free(key);
  return pem;
}

// Signs or verifies a digest with libcrypto. padding: RSA_PKCS1_PADDING or
// RSA_PKCS1_PSS_PADDING (with saltLen, and MGF1 over mgf when it is not
// empty); 0 for DSA.
inline const EVP_MD* MdOf(const std::string& name) { return EVP_get_digestbyname(DigestInfoName(name).c_str()); }
inline bool EvpPadding(EVP_PKEY_CTX* ctx, const std::string& md, int padding, int saltLen, const std::string& mgf) {
  bool ok = EVP_PKEY_CTX_set_signature_md(ctx, MdOf(md)) == 1;
  if (ok && padding != 0) ok = EVP_PKEY_CTX_set_rsa_padding(ctx, padding) == 1;
  if (ok && padding == RSA_PKCS1_PSS_PADDING) ok = EVP_PKEY_CTX_set_rsa_pss_saltlen(ctx, saltLen) == 1;
  if (ok && !mgf.empty()) ok = EVP_PKEY_CTX_set_rsa_mgf1_md(ctx, MdOf(mgf)) == 1;
  return ok;
}
inline Bytes EvpSign(EVP_PKEY* key, const std::string& md, int padding, int saltLen, const Bytes& digest,
                     const std::string& mgf = "") {
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key, nullptr);
  Bytes sig(static_cast<size_t>(EVP_PKEY_get_size(key)));
  size_t len = sig.size();
  bool ok = EVP_PKEY_sign_init(ctx) == 1 && EvpPadding(ctx, md, padding, saltLen, mgf);
  ok = ok && EVP_PKEY_sign(ctx, sig.data(), &len, digest.data(), digest.size()) == 1;
  EVP_PKEY_CTX_free(ctx);
  sig.resize(ok ? len : 0);
  return sig;
}
inline bool EvpVerify(EVP_PKEY* key, const std::string& md, int padding, int saltLen, const Bytes& digest,
                      const Bytes& sig, const std::string& mgf = "") {
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key, nullptr);
  bool ok = EVP_PKEY_verify_init(ctx) == 1 && EvpPadding(ctx, md, padding, saltLen, mgf);
  ok = ok && EVP_PKEY_verify(ctx, sig.data(), sig.size(), digest.data(), digest.size()) == 1;
  EVP_PKEY_CTX_free(ctx);
  return ok;
}

}  // namespace pubkey_test

namespace pubkey_test {

// OpenSSL keys kept for the whole test program (generation is the slow
// part), freed at exit.
struct EvpKeyCache {
  std::map<int, EVP_PKEY*> keys;
  ~EvpKeyCache() {
    for (auto& entry : keys) EVP_PKEY_free(entry.second);
  }
};

// An OpenSSL key parameter as big-endian bytes (left empty when absent).
inline void BnField(EVP_PKEY* pkey, const char* name, velquor::ByteString& field) {
  BIGNUM* bn = nullptr;
  if (EVP_PKEY_get_bn_param(pkey, name, &bn) != 1) return;
  Bytes b(static_cast<size_t>(BN_num_bytes(bn)));
  BN_bn2bin(bn, b.data());
  field = BS(b);
  BN_free(bn);
}

// The components of an OpenSSL RSA or DSA key.
inline void FromEvp(EVP_PKEY* pkey, velquor::RsaKey& k) {
  BnField(pkey, "n", k.n), BnField(pkey, "e", k.e), BnField(pkey, "d", k.d);
  BnField(pkey, "rsa-factor1", k.p), BnField(pkey, "rsa-factor2", k.q);
  BnField(pkey, "rsa-exponent1", k.dP), BnField(pkey, "rsa-exponent2", k.dQ);
  BnField(pkey, "rsa-coefficient1", k.qInv);
}
inline void FromEvp(EVP_PKEY* pkey, velquor::DsaKey& k) {
  BnField(pkey, "p", k.p), BnField(pkey, "q", k.q), BnField(pkey, "g", k.g);
  BnField(pkey, "pub", k.y), BnField(pkey, "priv", k.x);
}

}  // namespace pubkey_test
