// KerberosClient: the Kerberos client object that the HTTP and LDAP engines
// embed. It is a datagram engine (KDC exchanges over UDP port 88) and holds
// the client's principal and secrets, the krb5.conf and keytab contents, the
// state of an exchange, the session key and subkeys, and the key contexts of
// the GSS-API per-message tokens.
//
// The cryptography is here too, as static operations that use no client
// state: the shared encodings, string-to-key and key derivation for
// des-cbc-md5, rc4-hmac and the four AES types, encryption, decryption and
// checksums. They take the component whose last-error text a failure sets
// (the client itself, or null). Key material is never written to the log.
#pragma once

#include <cstdint>

#include "foundation/der/der_buffer.h"
#include "kerberos/kerberos_etypes.h"
#include "kerberos/kerberos_key_context.h"
#include "kerberos/kerberos_keytab.h"
#include "kerberos/krb5_config_parser.h"
#include "net/datagram/udp_port.h"

namespace velquor {

namespace kerberos_codes {
constexpr int kTooShort = 432;              // a cipher text or plaintext too short for its fields
constexpr int kIncompleteElement = 449;     // the decrypted part holds no complete DER element
constexpr int kIntegrityError = 953;        // "Integrity check error."
constexpr int kUnsupportedEtype = 954;      // "Unsupported encryption type."
}  // namespace kerberos_codes

// Checksum type numbers.
enum KerberosChecksumType : int {
  kChecksumCrc32 = 1,
  kChecksumRsaMd5Des = 8,
  kChecksumHmacSha1Aes128 = 15,
  kChecksumHmacSha1Aes256 = 16,
  kChecksumHmacSha256Aes128 = 19,
  kChecksumHmacSha384Aes256 = 20,
  kChecksumHmacMd5Rc4 = -138,
};

// The in-memory form of an EncryptedData: kvno -1 means absent.
struct KerberosEncryptedData {
  int32_t etype = 0;
  int32_t kvno = -1;
  ByteString cipher;
};

class KerberosClient : public CUDPPort {
 public:
  KerberosClient();
  ~KerberosClient() override;

  // ---- Overrides of the chain -----------------------------------------------
  // The client's own log level is the UDP level's (CUDPPort::SetLogLevel).
  int FireReadyToSend() override { return 0; }

  // ---- Logging ----------------------------------------------------------------
  // FireLog when level is at most the client's log level; its result, else 0.
  virtual int Log(int level, const char* text, const char* type);
  virtual int OnPacket(int direction, const char* text);
  virtual int FireLog(int level, const char* text, const char* type);
  // Logs one KDC packet: direction 0 sent, 1 received. 0 or OnPacket's result.
  int TracePacket(int direction, const char* label, const ByteString& packet);

  // ---- Initial state ---------------------------------------------------------
  // UDP reset, Timeout 60 in the socket level's unit, RemotePort 88, Clear.
  // 1, or 0 when a step fails.
  int Reset();
  // The initial field values; keytab and key contexts untouched. 0 or 200.
  int Clear();
  // "name[/instance]@realm" into User and Realm; "realm/name" without '@'
  // gives Realm and User. 0 or 200.
  int SetUser(const char* text);
  int SetPassword(const char* text);
  int SetSpn(const char* text);
  // Clears the keytab, stores the path and loads the file when it is not
  // empty. 0 or the keytab's code.
  int SetKeytabFile(const char* path);

  // ---- Shared encodings and key inputs ----------------------------------------
  // PrincipalName of a text split at its first '/' (or else '@'). 0 or 200.
  static int EncodePrincipalName(const char* text, DerBuffer& out, int nameType);
  // Appends an EncryptedData ([1] kvno only when it is 0 or more). 0 or 200.
  static int EncodeEncryptedData(DerBuffer& der, const KerberosEncryptedData& record);
  // The current UTC time as "yyyyMMddHHmmssZ". 0.
  static int KerberosTimeNow(ByteString& out);
  // SEQUENCE { [tagNumber] GeneralizedTime time }. 0 or 200.
  static int EncodeTimeSequence(const ByteString& time, int tagNumber, DerBuffer& out);
  static int UInt32ToBytes(uint32_t value, bool bigEndian, ByteString& out);
  static const char* EncryptionTypeName(int etype);
  // The names of EncryptionTypeList joined by ','. 0 or 200.
  int EncryptionTypeListText(ByteString& out) const;
  // The string-to-key input for CurrentEncryptionType. 0 or 200.
  int GetPreauthKeyInput(ByteString& out) const;
  // Each byte widened to a UTF-16LE unit, trailing zero units dropped. 0 or 200.
  static int PasswordToUtf16(const ByteString& password, int codePage, ByteString& out);
  // An empty salt becomes the default salt: Realm followed by User. 0 or 200.
  int FormDefaultSalt(ByteString& salt) const;

  // ---- Encryption types and string-to-key -------------------------------------
  static int StringToKey(int etype, const ByteString& keyInput, const ByteString& salt, const ByteString& s2kparams,
                         ByteString& key, ComponentBase* errorSink);
  static int DesStringToKey(const ByteString& keyInput, const ByteString& salt, ByteString& key);
  // True for the 4 weak and 12 semi-weak DES keys (odd-parity form).
  static bool IsWeakDesKey(const uint8_t key[8]);
  static int AesStringToKey(int etype, const ByteString& keyInput, const ByteString& salt,
                            const ByteString& s2kparams, ByteString& key);
  static uint32_t IterationCountFromParams(const ByteString& s2kparams);
  static int Pbkdf2(const ByteString& password, const ByteString& salt, uint32_t iterations, int keyBits,
                    const char* hmacName, ByteString& out);
  static int NFold(int outBits, const ByteString& in, ByteString& out);
  static int DeriveKeyDk(const ByteString& baseKey, const ByteString& constant, int keyBits, ByteString& out);
  static int KdfHmacSha2(const char* hmacName, const ByteString& key, const ByteString& label, int keyBits,
                         ByteString& out);
  static int DeriveUsageKey(int etype, int usage, uint8_t constantByte, const ByteString& baseKey, int keyBits,
                            ByteString& out);
  static int DeriveEncryptionKeys(int etype, int usage, const ByteString& baseKey, ByteString& ke, ByteString& ki);
  static int DeriveChecksumKey(int etype, int usage, const ByteString& baseKey, ByteString& kc);
  static int Hmac(const char* hmacName, const ByteString& key, const ByteString& data, ByteString& out);
  // HMAC of the type cut to its MAC length; empty for types without one. 0, 432, or the provider's code.
  static int TruncatedHmac(int etype, const ByteString& data, const ByteString& key, ByteString& out);
  static int HmacIdForName(const char* name);
  // "MD4" (any case) or else MD5.
  static int Digest(const char* name, const ByteString& data, ByteString& out);
  static int DesCbc(const ByteString& data, const ByteString& key, const ByteString& iv, bool encrypt,
                    ByteString& out);
  // An empty iv is first filled with 16 zero bytes.
  static int AesCipher(const ByteString& data, const ByteString& key, ByteString& iv, int mode, bool encrypt,
                       ByteString& out);
  static int Rc4(const ByteString& data, const ByteString& key, bool encrypt, ByteString& out);
  // MAC length h of a type, 0 for types without one.
  static int MacLength(int etype);

  // ---- Encryption, decryption and checksums -----------------------------------
  static int Encrypt(int etype, const ByteString& plaintext, const ByteString& key, int usage, ByteString& cipher,
                     ComponentBase* errorSink);
  // The cipher argument is a work buffer: its contents afterwards are unspecified.
  static int Decrypt(int etype, ByteString& cipher, const ByteString& key, int usage, ByteString& plaintext,
                     ComponentBase* errorSink);
  static int DesCbcMd5Encrypt(const ByteString& plaintext, const ByteString& key, ByteString& cipher);
  static int DesCbcMd5Decrypt(const ByteString& cipher, const ByteString& key, ByteString& plaintext,
                              ComponentBase* errorSink);
  static int Rc4HmacEncrypt(const ByteString& plaintext, const ByteString& key, int usage, ByteString& cipher);
  static int Rc4HmacDecrypt(const ByteString& cipher, const ByteString& key, int usage, ByteString& plaintext,
                            ComponentBase* errorSink);
  static int AesEncrypt(int etype, const ByteString& plaintext, const ByteString& key, int usage,
                        ByteString& cipher);
  static int AesDecrypt(int etype, const ByteString& cipher, const ByteString& key, int usage,
                        ByteString& plaintext, ComponentBase* errorSink);
  // The keyed checksum of the key's type (table in the .cpp); empty with
  // checksumType 0 for other types. 0 or a code.
  static int ComputeChecksum(int etype, int usage, const ByteString& key, const ByteString& data,
                             ByteString& checksum, int& checksumType);
  // The CRC-32 of RFC 3961 (no initial or final complement), 4 bytes little-endian.
  static int Crc32Checksum(const ByteString& data, ByteString& out);
  static int AesChecksum(int etype, const ByteString& data, const ByteString& key, int usage, ByteString& out,
                         int& checksumType);
  // rsa-md5-des (type 8): DES-CBC under key XOR F0 of a confounder and MD5(confounder | data).
  static int RsaMd5DesChecksum(const ByteString& data, const ByteString& key, ByteString& out);
  // hmac-md5 (type -138) of RFC 4757.
  static int HmacMd5Checksum(const ByteString& data, const ByteString& key, int usage, ByteString& out);
  // rc4-hmac's key usage number translation (3 and 9 to 8, 23 to 13).
  static int Rc4Usage(int usage);

  // Decodes an EncryptedData and decrypts it with the key the usage calls
  // for and CurrentEncryptionType. 0 or a code with its text.
  int ReadEncryptedData(const DerBuffer& der, ByteString& salt, const ByteString& s2kparams, int usage,
                        ByteString& plaintext);
  // Decodes an EncryptedData into a record. 0 or 445 to 447.
  static int ReadEncryptedData(const DerBuffer& der, KerberosEncryptedData& record);
  // Reads the decrypted AP-REP part: subkey and sequence number. 0, 449, 445 to 447.
  int ParseEncApRepPart(const ByteString& plaintext);

  // ---- Fields -------------------------------------------------------------------
  WipingStringBuffer Password;
  ByteString User;
  ByteString Spn;
  ByteString TokenOutput;
  int32_t UsePlatformKerberosApi = 0;
  int32_t LogKerberosPackets = 0;
  int32_t EncodeAuthToken = 0;
  uint32_t KdcOptions = 0;
  ByteString EncryptionTypeList;
  int32_t ExchangeState = 0;
  int32_t CurrentEncryptionType = -1;
  ByteString GssToken;
  ByteString Realm;
  ByteString Ticket;
  WipingStringBuffer SessionKey;
  ByteString ReplyBuffer;
  ByteString Salt;
  WipingStringBuffer ContextKey;
  ByteString CredentialsCacheFile;
  KerberosKeytab Keytab;
  Krb5ConfigParser Krb5Config;
  int32_t ApRepSubkeyType = 0;
  int32_t LocalSequenceNumber = 0;
  int32_t RemoteSequenceNumber = 0;
  WipingStringBuffer ApRepSubkey;
  int32_t IsInitiator = 1;
  KerberosKeyContext MicSignContext;
  KerberosKeyContext MicVerifyContext;
  KerberosCipherContext WrapContext;
  KerberosCipherContext UnwrapContext;
  int32_t CheckClockSkew = 1;
  int32_t ExchangeError = 0;
  ByteString ExchangeErrorText;
  int32_t IncludePac = 0;
  int32_t MaxAuthRetryCount = 0;
  int32_t UseTcp = 0;
  ByteString LogLine;
};

}  // namespace velquor
