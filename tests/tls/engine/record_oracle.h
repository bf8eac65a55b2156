// OpenSSL's EVP ciphers and HMAC as the other end of a TLS record stream:
// they open the records the engine protects and seal records for the engine
// to open, one direction each, with the record formats of RFC 8446, RFC
// 5246 (AEAD and CBC) and RFC 2246 (chained CBC IV).
#pragma once

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/provider.h>

#include <cstring>
#include <string>

#include "tls/engine/tls_engine.h"

namespace velquor::tls_test {

// Seals and opens TLS records with OpenSSL, so the engine's records are checked against a second
// implementation. The suite case picks the path: a null hmac means AEAD with a new cipher context
// per record, otherwise a MAC with CBC or RC4, where one context carries its state from record to
// record. An oracle numbers its records from 0, so they must pass through it in stream order. The
// helpers at the end first put an engine into the open state and then key one direction of it with
// the same key, IV and MAC key.
struct SuiteCase {
  const char* label;
  uint32_t code;
  int version;     // record version of the connection state
  int tls13;       // TLS 1.3 framing
  const char* evpCipher;
  int keyLength;
  int ivLength;    // TLS 1.3 IV (12), TLS 1.2 GCM salt (4), CBC initial IV, 0 for RC4
  const char* hmac;  // null for AEAD
  int macLength;
};

inline const EVP_CIPHER* FetchCipher(const char* name) {
  // RC4 lives in the legacy provider; both are unloaded at exit.
  struct Providers {
    OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(nullptr, "legacy");
    // Loading any provider by hand stops OpenSSL from loading the default one itself, so AES and
    // SHA would be missing without this.
    OSSL_PROVIDER* standard = OSSL_PROVIDER_load(nullptr, "default");
    ~Providers() {
      if (legacy != nullptr) OSSL_PROVIDER_unload(legacy);
      if (standard != nullptr) OSSL_PROVIDER_unload(standard);
    }
  };
  static Providers providers;
  // The caller owns the result and must free it; it is null when no loaded provider has the
  // cipher.
  return EVP_CIPHER_fetch(nullptr, name, nullptr);
}

// Byte i is (31 * i + 7 * seed) mod 256, so equal arguments give equal bytes: Pattern(3, 1) is 7,
// 38, 69.
inline std::string Pattern(int length, int seed) {
  std::string s(static_cast<size_t>(length), '\0');
  for (int i = 0; i < length; ++i) s[static_cast<size_t>(i)] = static_cast<char>((i * 31 + seed * 7) & 0xFF);
  return s;
}

// Version and length go in high byte first: a length of 16384 becomes 0x40 0x00. Only the low 16
// bits of the length are kept.
inline std::string Header(int type, int version, size_t length) {
  std::string h(5, '\0');
  h[0] = static_cast<char>(type);
  h[1] = static_cast<char>(version >> 8);
  h[2] = static_cast<char>(version);
  h[3] = static_cast<char>(length >> 8);
  h[4] = static_cast<char>(length);
  return h;
}

// High byte first: 258 gives six zero bytes, then 1 and 2.
inline std::string Seq8(uint64_t seq) {
  std::string s(8, '\0');
  for (int i = 0; i < 8; ++i) s[static_cast<size_t>(7 - i)] = static_cast<char>(seq >> (8 * i));
  return s;
}

// One direction of a record stream as OpenSSL sees it.
class RecordOracle {
 public:
  // sealing fixes the direction of the shared context, so an oracle for a MAC suite either seals
  // or opens. AEAD suites ignore it, as their contexts are made per record.
  RecordOracle(const SuiteCase& c, const std::string& key, const std::string& iv, const std::string& macKey,
               bool sealing)
      : c_(c), key_(key), iv_(iv), macKey_(macKey), cipher_(FetchCipher(c.evpCipher)) {
    if (c_.hmac != nullptr) {
      // CBC and RC4 keep their state from record to record.
      ctx_ = EVP_CIPHER_CTX_new();
      EVP_CipherInit_ex(ctx_, cipher_, nullptr, Bytes(key_), iv_.empty() ? nullptr : Bytes(iv_), sealing ? 1 : 0);
      // TLS padding is added and checked by hand here. With OpenSSL's own padding on, decryption
      // would hold back the last block.
      EVP_CIPHER_CTX_set_padding(ctx_, 0);
    }
  }
  ~RecordOracle() {
    // The context is null for AEAD suites, which this call accepts.
    EVP_CIPHER_CTX_free(ctx_);
    EVP_CIPHER_free(const_cast<EVP_CIPHER*>(cipher_));
  }
  // A copy would free the same context and cipher a second time.
  RecordOracle(const RecordOracle&) = delete;
  RecordOracle& operator=(const RecordOracle&) = delete;

  bool Available() const { return cipher_ != nullptr; }
  // 16 for AES-CBC, 8 for 3DES and 1 for RC4, so a size above 1 tells CBC from the stream cipher
  // among the MAC suites.
  int BlockSize() const { return EVP_CIPHER_get_block_size(cipher_); }
  // From TLS 1.1 on, a CBC record begins with an IV block of its own. Before that, the IV is the
  // last ciphertext block of the previous record, which the context remembers.
  bool ExplicitIv() const { return c_.hmac != nullptr && BlockSize() > 1 && c_.version >= 0x0302; }

  // Opens one record: its content type and data; false when it does not open.
  bool Open(const std::string& record, int& type, std::string& data, std::string* explicitIv = nullptr) {
    if (record.size() < 5) return false;
    // The number is used up even when the record then fails to open.
    const uint64_t seq = seq_++;
    type = static_cast<uint8_t>(record[0]);
    const std::string body = record.substr(5);
    if (c_.hmac == nullptr) return OpenAead(record.substr(0, 5), body, seq, type, data);
    std::string plain(body.size(), '\0');
    int n = 0;
    if (EVP_CipherUpdate(ctx_, Bytes(plain), &n, Bytes(body), static_cast<int>(body.size())) != 1) return false;
    size_t start = 0;
    // The IV block was decrypted along with the rest and is dropped from the data. explicitIv
    // receives it as decrypted, not as it stood on the wire.
    if (ExplicitIv()) {
      start = static_cast<size_t>(BlockSize());
      if (explicitIv != nullptr) *explicitIv = plain.substr(0, start);
    }
    size_t end = plain.size();
    if (BlockSize() > 1) {
      const size_t pad = static_cast<uint8_t>(plain.back());
      // Keeps end from falling below start. With 100 data bytes, a 20-byte MAC and eight bytes of
      // 7, end goes from 128 to 120 here and to 100 once the MAC is taken off.
      if (pad + 1 > end - start) return false;
      for (size_t i = 0; i <= pad; ++i) {
        if (static_cast<uint8_t>(plain[end - 1 - i]) != pad) return false;
      }
      end -= pad + 1;
    }
    if (end - start < static_cast<size_t>(c_.macLength)) return false;
    end -= static_cast<size_t>(c_.macLength);
    data = plain.substr(start, end - start);
    // type and data are already set when the MAC does not match, so the caller must look at the
    // result first.
    return Mac(seq, type, data) == plain.substr(end, static_cast<size_t>(c_.macLength));
  }

  // Seals one record; padding, when given, replaces the sound CBC padding,
  // and badMac corrupts the MAC.
  std::string Seal(int type, const std::string& data, const std::string* padding = nullptr, bool badMac = false) {
    const uint64_t seq = seq_++;
    const int version = c_.tls13 ? 0x0303 : c_.version;
    if (c_.hmac == nullptr) return SealAead(type, version, data, seq);
    std::string body;
    // This block is encrypted like data, and its ciphertext becomes the IV of the block after it.
    // The receiver can therefore discard it after decryption.
    if (ExplicitIv()) body = Pattern(BlockSize(), static_cast<int>(seq));
    body += data;
    std::string mac = Mac(seq, type, data);
    // Done before the padding is added, so the padding stays sound and only the MAC is wrong.
    if (badMac) mac[0] = static_cast<char>(mac[0] ^ 1);
    body += mac;
    if (BlockSize() > 1) {
      if (padding != nullptr) {
        // The given padding includes the length byte and must fill the last block, since the
        // context only puts out whole blocks.
        body += *padding;
      } else {
        const int b = BlockSize();
        // Counts the padding bytes before the length byte. For 148 bytes and blocks of 16, 149 %
        // 16 is 5, so pad is 11 and twelve bytes of 11 make 160. For 127 bytes pad comes out as
        // 16, which means already aligned, and a single 0 is added.
        const int pad = b - static_cast<int>((body.size() + 1) % static_cast<size_t>(b));
        const int value = pad == b ? 0 : pad;
        body += std::string(static_cast<size_t>(value + 1), static_cast<char>(value));
      }
    }
    std::string out(body.size(), '\0');
    int n = 0;
    EVP_CipherUpdate(ctx_, Bytes(out), &n, Bytes(body), static_cast<int>(body.size()));
    return Header(type, version, out.size()) + out;
  }

  // Number of the next record; it enters the MAC, the TLS 1.3 nonce and the TLS 1.2 additional
  // data, so it must agree with the engine's count.
  uint64_t seq_ = 0;

 private:
  static unsigned char* Bytes(std::string& s) { return reinterpret_cast<unsigned char*>(s.data()); }
  static const unsigned char* Bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

  // TLS 1.2 joins the 4-byte salt and the 8 bytes carried in the record. TLS 1.3 XORs the number
  // into the last 8 bytes of the IV, so record 0 uses the IV unchanged and record 1 flips the
  // lowest bit of its last byte.
  std::string Nonce(uint64_t seq, const std::string& explicitPart) const {
    if (!c_.tls13) return iv_ + explicitPart;
    std::string nonce = iv_;
    for (int i = 0; i < 8; ++i) nonce[nonce.size() - 1 - static_cast<size_t>(i)] ^= static_cast<char>(seq >> (8 * i));
    return nonce;
  }

  // The length covers the data alone, without IV, MAC or padding, which is why Open strips those
  // before it calls this.
  std::string Mac(uint64_t seq, int type, const std::string& data) const {
    if (c_.version == 0x0300) return Ssl3Mac(seq, type, data);
    std::string macInput = Seq8(seq);
    macInput += static_cast<char>(type);
    macInput += static_cast<char>(c_.version >> 8);
    macInput += static_cast<char>(c_.version);
    macInput += static_cast<char>(data.size() >> 8);
    macInput += static_cast<char>(data.size());
    macInput += data;
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_get_digestbyname(c_.hmac), macKey_.data(), static_cast<int>(macKey_.size()), Bytes(macInput),
         macInput.size(), out, &length);
    return std::string(reinterpret_cast<char*>(out), length);
  }

  // H(secret || pad2 || H(secret || pad1 || seq || type || length || data)).
  std::string Ssl3Mac(uint64_t seq, int type, const std::string& data) const {
    const EVP_MD* md = EVP_get_digestbyname(c_.hmac);
    // SSL 3.0 uses 48 pad bytes with MD5, whose digest has 16 bytes, and 40 with SHA-1.
    const size_t padLength = EVP_MD_get_size(md) == 16 ? 48 : 40;
    std::string inner = macKey_ + std::string(padLength, '\x36') + Seq8(seq);
    inner += static_cast<char>(type);
    inner += static_cast<char>(data.size() >> 8);
    inner += static_cast<char>(data.size());
    inner += data;
    unsigned char hash[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(inner.data(), inner.size(), hash, &length, md, nullptr);
    std::string outer = macKey_ + std::string(padLength, '\x5C') + std::string(reinterpret_cast<char*>(hash), length);
    EVP_Digest(outer.data(), outer.size(), hash, &length, md, nullptr);
    return std::string(reinterpret_cast<char*>(hash), length);
  }

  bool OpenAead(const std::string& header, const std::string& body, uint64_t seq, int& type, std::string& data) {
    std::string explicitPart, aad, ciphertext;
    if (c_.tls13) {
      aad = header;
      ciphertext = body;
    } else {
      // 8 bytes of explicit nonce and 16 of tag; the subtraction of 16 below cannot wrap after
      // this check.
      if (body.size() < 24) return false;
      explicitPart = body.substr(0, 8);
      ciphertext = body.substr(8);
      // The additional data holds the plaintext length, not the one in the header: for 100 bytes
      // of data the header says 124 and this says 100.
      aad = Seq8(seq) + header.substr(0, 3) + std::string{static_cast<char>((ciphertext.size() - 16) >> 8),
                                                           static_cast<char>(ciphertext.size() - 16)};
    }
    if (ciphertext.size() < 16) return false;
    const std::string tag = ciphertext.substr(ciphertext.size() - 16);
    ciphertext.resize(ciphertext.size() - 16);
    const std::string nonce = Nonce(seq, explicitPart);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int n = 0;
    std::string plain(ciphertext.size() + 16, '\0');
    // The order matters: the cipher comes first, then the nonce length, and only then the key and
    // nonce that depend on both. The tag must be set before the final call, which checks it.
    bool ok = EVP_DecryptInit_ex(ctx, cipher_, nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_SET_IVLEN, static_cast<int>(nonce.size()), nullptr) == 1 &&
              EVP_DecryptInit_ex(ctx, nullptr, nullptr, Bytes(key_), Bytes(nonce)) == 1 &&
              EVP_DecryptUpdate(ctx, nullptr, &n, Bytes(aad), static_cast<int>(aad.size())) == 1 &&
              EVP_DecryptUpdate(ctx, Bytes(plain), &n, Bytes(ciphertext), static_cast<int>(ciphertext.size())) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_SET_TAG, 16, const_cast<char*>(tag.data())) == 1;
    int m = 0;
    ok = ok && EVP_DecryptFinal_ex(ctx, Bytes(plain) + n, &m) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok) return false;
    plain.resize(static_cast<size_t>(n + m));
    // The real type is the last non-zero byte, after which there may be zero padding; it replaces
    // the outer type taken from the header. A plaintext of zeros alone has no type and is refused.
    if (c_.tls13) {
      while (!plain.empty() && plain.back() == 0) plain.pop_back();
      if (plain.empty()) return false;
      type = static_cast<uint8_t>(plain.back());
      plain.pop_back();
    }
    data = plain;
    return true;
  }

  std::string SealAead(int type, int version, const std::string& data, uint64_t seq) {
    std::string plain = data;
    int outerType = type;
    if (c_.tls13) {
      plain += static_cast<char>(type);
      outerType = 23;
    }
    const std::string explicitPart = c_.tls13 ? "" : Pattern(8, static_cast<int>(seq) + 100);
    // For 100 bytes of data this is 8 + 100 + 16 = 124 in TLS 1.2 and 101 + 16 = 117 in TLS 1.3,
    // where the type byte is encrypted too.
    const std::string header = Header(outerType, version, explicitPart.size() + plain.size() + 16);
    const std::string aad =
        c_.tls13 ? header
                 : Seq8(seq) + header.substr(0, 3) +
                       std::string{static_cast<char>(data.size() >> 8), static_cast<char>(data.size())};
    const std::string nonce = Nonce(seq, explicitPart);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    std::string out(plain.size() + 16, '\0');
    int n = 0, m = 0;
    EVP_EncryptInit_ex(ctx, cipher_, nullptr, nullptr, nullptr);
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_SET_IVLEN, static_cast<int>(nonce.size()), nullptr);
    EVP_EncryptInit_ex(ctx, nullptr, nullptr, Bytes(key_), Bytes(nonce));
    EVP_EncryptUpdate(ctx, nullptr, &n, Bytes(aad), static_cast<int>(aad.size()));
    EVP_EncryptUpdate(ctx, Bytes(out), &n, Bytes(plain), static_cast<int>(plain.size()));
    EVP_EncryptFinal_ex(ctx, Bytes(out) + n, &m);
    // The ciphertext is as long as the plaintext, so the tag goes right behind it.
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_GET_TAG, 16, Bytes(out) + plain.size());
    EVP_CIPHER_CTX_free(ctx);
    return header + explicitPart + out;
  }

  SuiteCase c_;
  std::string key_, iv_, macKey_;
  const EVP_CIPHER* cipher_;
  EVP_CIPHER_CTX* ctx_ = nullptr;
};

// Keys one direction of the engine's current state like the oracle.
inline int KeySelection(TlsSuiteSelection& selection, const SuiteCase& c, const std::string& key,
                        const std::string& iv, const std::string& macKey) {
  int rc = selection.SelectCode(c.code);
  ByteString k, i, m;
  k.Assign(key.data(), static_cast<int>(key.size()));
  i.Assign(iv.data(), static_cast<int>(iv.size()));
  m.Assign(macKey.data(), static_cast<int>(macKey.size()));
  // AEAD suites pass an empty IV here and get theirs through AeadIv below, since their nonce
  // changes with each record.
  if (rc == 0) rc = selection.Suite.SetCipherKeys(k, c.hmac == nullptr ? ByteString() : i);
  if (rc == 0 && c.hmac != nullptr) rc = selection.Suite.SetMacKey(m);
  if (rc == 0 && c.hmac == nullptr) rc = selection.Suite.AeadIv.Assign(iv.data(), static_cast<int>(iv.size()));
  // Set even when a step above failed, so the caller must check rc.
  selection.Active = 1;
  // Matches the oracle's count, which also starts at 0.
  selection.SequenceNumber = 0;
  return rc;
}

// An open client engine whose current state carries the suite of c.
inline void PrepareOpenEngine(TlsEngine& engine, TlsEngineOwner* owner, const SuiteCase& c) {
  engine.Init(owner, 1);
  // Set directly, so no handshake runs and no keys exist yet; KeySelection has to follow for the
  // direction in use.
  engine.state = TlsEngineState::Open;
  engine.handshakeStep = TlsHandshakeStep::Complete;
  engine.isTls13 = c.tls13;
  engine.currentState.clientRandom.Assign("client random");
  // TLS 1.3 keeps 0x0303 as its record version, as Seal does.
  engine.currentState.version = static_cast<uint16_t>(c.tls13 ? 0x0303 : c.version);
}

}  // namespace velquor::tls_test
