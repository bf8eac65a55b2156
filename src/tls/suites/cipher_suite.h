// CipherSuite: one TLS cipher suite. As a table entry it describes the suite
// (code, name, key exchange, MAC, bulk cipher and key size, PRF, lowest
// version); once keyed by the key schedule it is the protection state of one
// direction of a connection: the keyed HMAC and the bulk cipher set up for
// encryption and for decryption.
//
// The process holds two read-only tables of unkeyed descriptors: every suite
// the engine implements (77, the order of every lookup) and the default list
// (45, offered and accepted when the application names none).
#pragma once

#include <cstdint>
#include <memory>

#include "crypto/cipher/symmetric_cipher.h"
#include "crypto/provider/crypto_provider.h"
#include "foundation/containers/on_demand.h"
#include "foundation/io/wire_buffer.h"
#include "foundation/strings/inline_string.h"
#include "foundation/strings/packed_string_list.h"

namespace velquor {

class TlsCertificateKeySource;

// Key-exchange kinds of a suite.
enum TlsKeyExchangeKind : int {
  kKxNone = 0,  // TLS 1.3 suites
  kKxRsa = 1,
  kKxRsaExport = 2,
  kKxDhDss = 3,
  kKxDhRsa = 4,
  kKxDheDss = 5,
  kKxDheDssExport = 6,
  kKxDheRsa = 7,
  kKxDheRsaExport = 8,
  kKxDhAnon = 9,
  kKxDhAnonExport = 10,
  kKxEcdheEcdsa = 11,
  kKxEcdheRsa = 12,
  kKxEcdhEcdsa = 13,
  kKxEcdhRsa = 14,
  kKxEcdhAnon = 15,
};

namespace tls_versions {
constexpr int kSsl30 = 0x0300;
constexpr int kTls10 = 0x0301;
constexpr int kTls11 = 0x0302;
constexpr int kTls12 = 0x0303;
constexpr int kTls13 = 0x0304;
}  // namespace tls_versions

namespace tls_suite_codes {
constexpr int kNoSuiteQualifies = 278;  // also the code of an unsupported protocol
}  // namespace tls_suite_codes

class CipherSuite {
 public:
  // The empty descriptor: code 0, minimum version TLS 1.0, no names.
  CipherSuite();
  // The descriptor of a table code, unkeyed; every number 0 and every text
  // empty for a code outside the table.
  explicit CipherSuite(uint32_t code);
  ~CipherSuite();
  CipherSuite(const CipherSuite&) = delete;
  CipherSuite& operator=(const CipherSuite&) = delete;

  // Table lookups, walking the table of all suites in order.
  static const CipherSuite* FindByCode(uint32_t code);
  // Names compare without regard to ASCII case.
  static const CipherSuite* FindByName(const char* name);
  static bool IsDefaultSuiteName(const char* name);
  // True when a decimal code of the list is 0xC001-0xC019 or 0xC023-0xC032.
  static bool ListHasEcSuite(const PackedStringList& codes);

  // Appends the codes a client offers (decimal items) to out; see
  // suite_offer.cpp. 0 or 200.
  static int BuildOfferList(const char* enabledText, int maxVersion, int protocolMask, PackedStringList& out);
  // The suite a server answers with, copied into chosen; see suite_choice.cpp.
  // certificate may be null (no certificate), clientGroups null (the client
  // sent no supported_groups). 0, 278 when no offered suite qualifies (chosen
  // unchanged), or the error of reading the certificate's key.
  static int SelectForServer(const PackedStringList& offered, TlsCertificateKeySource* certificate,
                             const PackedStringList* clientGroups, const char* enabledText,
                             int requestClientCertificate, int tls13, int maxVersion, CipherSuite& chosen);

  // Stores the description; KeyLength = keyBits / 8. Keys stay as they are.
  // 0 or 200.
  int Reset(const char* name, int keyExchangeKind, int macAlgorithm, const char* cipherName, int keyBits, int prfKind,
            int minimumVersion);
  // Drops the keys and the record state; a table suite keeps its description.
  int Clear();
  // Copies the description and the keys, keying this descriptor's engines the
  // same way (a copy of a table entry is unkeyed). 0 or the first error.
  int CopyFrom(const CipherSuite& other);

  // Stores key and IV. A direction's cipher that exists is set up at once
  // for encryption (WriteCipher) or decryption (ReadCipher); one that does
  // not is made and set up when the direction is first used (Writer,
  // Reader), so that a side of a connection holds only the cipher it runs.
  // 0 or the cipher's code (2001 for a descriptor without a bulk cipher,
  // 2005 for a bad key size).
  int SetCipherKeys(const ByteString& key, const ByteString& iv);
  // The keyed cipher of a direction (decrypt 0: WriteCipher, else
  // ReadCipher), made from the stored key and IV when it is first asked
  // for. 0 with cipher null when no key is set; otherwise 0, or the code of
  // its making (200 when memory runs out) with cipher null.
  int DirectionCipher(int decrypt, SymmetricCipher*& cipher);
  // The same, null when no key is set or the cipher cannot be made.
  SymmetricCipher* Writer() {
    SymmetricCipher* cipher = nullptr;
    DirectionCipher(0, cipher);
    return cipher;
  }
  SymmetricCipher* Reader() {
    SymmetricCipher* cipher = nullptr;
    DirectionCipher(1, cipher);
    return cipher;
  }
  // Stores the MAC key and begins the HMAC of MacAlgorithm with it.
  // 0 or the provider's code.
  int SetMacKey(const ByteString& key);
  // out = HMAC(MacKey, data), the MAC restarted first. 0 or the HMAC's code
  // (9998 when no MAC key was set).
  int ComputeMac(const ByteString& data, ByteString& out);
  // The Finished MAC over a transcript hash: the same keyed HMAC.
  int ComputeFinishedMac(const ByteString& hash, ByteString& out) { return ComputeMac(hash, out); }
  // Key bytes the key schedule takes: 8 (DES) or 16 for the export kinds,
  // KeyLength for the others.
  int ExportKeyLength() const;

  bool IsAead() const;
  // The record nonce is the whole 12-byte IV with the sequence number XORed
  // into its end, in TLS 1.2 as well (ChaCha20-Poly1305); the other AEAD
  // suites of TLS 1.2 send an explicit 8-byte nonce after a 4-byte salt.
  bool HasWholeIvNonce() const;
  bool IsExportKind() const { return IsExportKeyExchange(KeyExchangeKind); }
  bool IsAnonymousKind() const { return IsAnonymousKeyExchange(KeyExchangeKind); }
  static bool IsExportKeyExchange(int kind);
  static bool IsAnonymousKeyExchange(int kind);
  // 12 for the TLS 1.3 and ChaCha20-Poly1305 suites, else the bulk cipher's block bytes (RC4 8).
  int IvLength() const;
  const char* KeyExchangeName() const;
  // True when an item of names equals Name without regard to ASCII case.
  bool IsNamedIn(const PackedStringList& names) const;
  // out := "Name (0xCODE)", upper-case hexadecimal (empty when memory runs
  // out); returns its text.
  const char* DisplayText(ByteString& out) const;
  // The SSL 3.0 MAC pads: 48 (MD5) or 40 bytes of 0x36 / 0x5C. 0 or 200.
  int GetSsl3Pad1(ByteString& out) const;
  int GetSsl3Pad2(ByteString& out) const;

  // For an AEAD suite with both buffers non-empty: keeps them and begins one
  // AEAD message (16-byte tag) on each cipher. Otherwise nothing. 0 or the
  // cipher's code.
  int BeginAeadRecord(const WireBuffer& additionalData, const WireBuffer& nonce);
  // AEAD: the whole message begun by BeginAeadRecord (ciphertext and tag, or
  // the plaintext once the tag checked). Other ciphers: the bulk cipher over
  // the data, no padding (2003 for data that is not whole blocks). The result
  // is appended to out. 0 or the cipher's code (2010 for a failed tag).
  int Encrypt(const char* data, int length, ByteString& out);
  int Decrypt(const char* data, int length, ByteString& out);

  // Appends the TLS 1.3 HkdfLabel of (length, prefix + label, context).
  // 0 or 200.
  static int EncodeHkdfLabel(const char* label, int length, const ByteString& context, const char* prefix,
                             ByteString& out);
  // out = HKDF-Expand(secret, HkdfLabel, length) with HMAC id hmacId.
  static int HkdfExpandLabel(int hmacId, const ByteString& secret, const char* label, const ByteString& context,
                             int length, const char* prefix, ByteString& out);

  // The SymmetricCipher algorithm of CipherName, -1 without a bulk cipher.
  int CipherAlgorithm() const { return cipherAlgorithm_; }

  uint32_t Code = 0;
  ShortString Name;
  int32_t KeyExchangeKind = 0;
  int32_t MacAlgorithm = 0;
  int32_t PrfKind = 0;
  int32_t KeyLength = 0;
  int32_t MinimumVersion = tls_versions::kTls10;
  ShortString CipherName;
  ShortString AeadIv;
  ShortString MacKey;
  // Made when a keyed direction is first used (Writer, Reader): a cipher
  // object holds the schedules of every algorithm, too large for the static
  // tables' many unkeyed entries and for a connection's unused directions.
  std::unique_ptr<SymmetricCipher> WriteCipher;
  std::unique_ptr<SymmetricCipher> ReadCipher;
  ByteString CipherKey;
  ByteString CipherIv;
  WireBuffer AeadAdditionalData;
  WireBuffer AeadNonce;

 private:
  int BeginMac();
  // The HMAC of the MAC key, made when the key is set (suites without a
  // MAC, the AEAD ones, hold none).
  OnDemand<CryptoProvider> mac_;
  // Sets up cipher with the stored key and IV for encryption (decrypt 0) or
  // decryption (1), and begins the stored AEAD record on it.
  int SetUpCipher(SymmetricCipher& cipher, int decrypt);
  // Makes the cipher of a direction (decrypt as above); null on failure.
  int32_t cipherAlgorithm_ = -1;
};

// An ordered list of owned descriptors made from a list of codes.
class CipherSuiteTable {
 public:
  CipherSuiteTable(const uint32_t* codes, int count);
  ~CipherSuiteTable();
  CipherSuiteTable(const CipherSuiteTable&) = delete;
  CipherSuiteTable& operator=(const CipherSuiteTable&) = delete;

  int Count() const { return count_; }
  const CipherSuite* At(int i) const { return i >= 0 && i < count_ ? suites_[i] : nullptr; }

 private:
  CipherSuite** suites_ = nullptr;
  int32_t count_ = 0;
};

// The two process tables, built on first use and read-only afterwards.
const CipherSuiteTable& AllCipherSuites();
const CipherSuiteTable& DefaultCipherSuites();

// The suite in force for one direction of a connection.
class TlsSuiteSelection {
 public:
  TlsSuiteSelection() = default;
  TlsSuiteSelection(const TlsSuiteSelection&) = delete;
  TlsSuiteSelection& operator=(const TlsSuiteSelection&) = delete;

  // Copies the table descriptor of code into Suite; an unknown code leaves
  // Suite unchanged. 0 or the copy's code.
  int SelectCode(uint32_t code);
  // Numbers and suite (keys included). 0 or the first error.
  int CopyFrom(const TlsSuiteSelection& other);

  int32_t CompressionMethod = 0;
  uint64_t SequenceNumber = 0;
  int32_t Active = 0;
  CipherSuite Suite;
};

}  // namespace velquor
