// MIT libkrb5's cryptography as the oracle of the Kerberos tests:
// string-to-key with parameters, n-fold, encryption, decryption and
// checksums, on byte strings.
#pragma once

#include <krb5.h>

#include <random>
#include <string>

extern "C" void krb5int_nfold(unsigned int inbits, const unsigned char* in, unsigned int outbits,
                              unsigned char* out);

namespace velquor {
namespace mit {

class Context {
 public:
  Context() { krb5_init_context(&ctx_); }
  ~Context() { krb5_free_context(ctx_); }
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;
  krb5_context get() const { return ctx_; }

 private:
  krb5_context ctx_ = nullptr;
};

// n bytes from the generator.
inline std::string RandomString(std::mt19937& random, size_t n) {
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(random());
  return s;
}

inline Context& Shared() {
  static Context context;
  return context;
}

inline krb5_data Data(const std::string& s) {
  krb5_data d;
  d.magic = KV5M_DATA;
  d.length = static_cast<unsigned int>(s.size());
  d.data = const_cast<char*>(s.data());
  return d;
}

inline krb5_keyblock Key(int etype, const std::string& key) {
  krb5_keyblock k{};
  k.magic = KV5M_KEYBLOCK;
  k.enctype = etype;
  k.length = static_cast<unsigned int>(key.size());
  k.contents = reinterpret_cast<krb5_octet*>(const_cast<char*>(key.data()));
  return k;
}

// The key, or "" on failure. Null params: the type's default.
inline std::string StringToKey(int etype, const std::string& password, const std::string& salt,
                               const std::string* params) {
  krb5_data p = Data(password), s = Data(salt), q{};
  if (params != nullptr) q = Data(*params);
  krb5_keyblock key{};
  if (krb5_c_string_to_key_with_params(Shared().get(), etype, &p, &s, params != nullptr ? &q : nullptr, &key) != 0) {
    return "";
  }
  std::string out(reinterpret_cast<char*>(key.contents), key.length);
  krb5_free_keyblock_contents(Shared().get(), &key);
  return out;
}

inline std::string Encrypt(int etype, const std::string& key, int usage, const std::string& plain) {
  krb5_keyblock k = Key(etype, key);
  size_t length = 0;
  if (krb5_c_encrypt_length(Shared().get(), etype, plain.size(), &length) != 0) return "";
  std::string cipher(length, '\0');
  krb5_enc_data out{};
  out.enctype = etype;
  out.ciphertext.length = static_cast<unsigned int>(length);
  out.ciphertext.data = cipher.data();
  krb5_data in = Data(plain);
  if (krb5_c_encrypt(Shared().get(), &k, usage, nullptr, &in, &out) != 0) return "";
  cipher.resize(out.ciphertext.length);
  return cipher;
}

inline bool Decrypt(int etype, const std::string& key, int usage, const std::string& cipher, std::string* plain) {
  krb5_keyblock k = Key(etype, key);
  krb5_enc_data in{};
  in.enctype = etype;
  in.kvno = 0;
  in.ciphertext = Data(cipher);
  plain->assign(cipher.size(), '\0');
  krb5_data out;
  out.length = static_cast<unsigned int>(plain->size());
  out.data = plain->data();
  if (krb5_c_decrypt(Shared().get(), &k, usage, nullptr, &in, &out) != 0) return false;
  plain->resize(out.length);
  return true;
}

inline std::string Checksum(int checksumType, int etype, const std::string& key, int usage, const std::string& data) {
  krb5_keyblock k = Key(etype, key);
  krb5_data in = Data(data);
  krb5_checksum sum{};
  if (krb5_c_make_checksum(Shared().get(), checksumType, &k, usage, &in, &sum) != 0) return "";
  std::string out(reinterpret_cast<char*>(sum.contents), sum.length);
  krb5_free_checksum_contents(Shared().get(), &sum);
  return out;
}

inline bool VerifyChecksum(int checksumType, int etype, const std::string& key, int usage, const std::string& data,
                           const std::string& checksum) {
  krb5_keyblock k = Key(etype, key);
  krb5_data in = Data(data);
  krb5_checksum sum{};
  sum.checksum_type = checksumType;
  sum.length = static_cast<unsigned int>(checksum.size());
  sum.contents = reinterpret_cast<krb5_octet*>(const_cast<char*>(checksum.data()));
  krb5_boolean valid = 0;
  return krb5_c_verify_checksum(Shared().get(), &k, usage, &in, &sum, &valid) == 0 && valid != 0;
}

inline std::string NFold(int outBits, const std::string& in) {
  std::string out(static_cast<size_t>(outBits / 8), '\0');
  krb5int_nfold(static_cast<unsigned int>(in.size() * 8), reinterpret_cast<const unsigned char*>(in.data()),
                static_cast<unsigned int>(outBits), reinterpret_cast<unsigned char*>(out.data()));
  return out;
}

}  // namespace mit
}  // namespace velquor
