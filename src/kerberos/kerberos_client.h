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

#include "foundation/containers/lazy_pointer_array.h"
#include "foundation/der/der_buffer.h"
#include "foundation/io/wire_buffer.h"
#include "foundation/strings/packed_string_list.h"
#include "kerberos/messages/kerberos_acceptor_records.h"
#include "kerberos/crypto/kerberos_etypes.h"
#include "kerberos/crypto/kerberos_key_context.h"
#include "kerberos/kerberos_keytab.h"
#include "kerberos/kerberos_tcp_transport.h"
#include "kerberos/krb5_config_parser.h"
#include "net/datagram/udp_port.h"

namespace velquor {

namespace kerberos_codes {
constexpr int kErrorResponse = 1;           // "Error response": a reply of the wrong kind or state
constexpr int kInvalid = 202;               // "Invalid KDC host", "Invalid EncryptionData", cache errors
constexpr int kPlatformApi = 306;           // "This platform's Kerberos API is not supported."
constexpr int kTooShort = 432;              // a cipher text or plaintext too short for its fields
constexpr int kIncompleteElement = 449;     // the decrypted part holds no complete DER element
constexpr int kBusy = 950;                  // "Busy performing other action."
constexpr int kInvalidUser = 951;           // "Invalid username."
constexpr int kKrbError = 952;              // a KRB-ERROR from the KDC
constexpr int kIntegrityError = 953;        // "Integrity check error.", a reply that does not answer the request
constexpr int kUnsupportedEtype = 954;      // "Unsupported encryption type."
constexpr int kNotSupported = 702;          // "Not supported": streaming with a type other than AES
}  // namespace kerberos_codes

// States of an exchange (ExchangeState).
enum KerberosExchangeState : int32_t {
  kExchangeIdle = 0,
  kExchangeAsSent = 1,      // AS-REQ sent, AS-REP awaited
  kExchangeTgsDue = 2,      // ticket-granting ticket held, TGS-REQ due
  kExchangeTgsSent = 3,     // TGS-REQ sent, TGS-REP awaited
  kExchangeApReqDue = 4,    // service ticket held, AP-REQ due
  kExchangeAsResend = 5,    // the KDC asked for pre-authentication
  kExchangeTokenMade = 6,   // GSS token made
};

// KDC message types and pre-authentication data types.
enum KerberosMessageType : int {
  kMsgAsReq = 10,
  kMsgTgsReq = 12,
  kMsgApReq = 14,
};
enum KerberosPaDataType : int {
  kPaTgsReq = 1,
  kPaEncTimestamp = 2,
  kPaPwSalt = 3,
  kPaEtypeInfo = 11,
  kPaEtypeInfo2 = 19,
  kPaPacRequest = 128,
};

// GSS-API context flags of the authenticator checksum (RFC 4121 4.1.1.1).
enum GssContextFlag : uint32_t {
  kGssMutual = 2,
  kGssReplay = 4,
  kGssSequence = 8,
  kGssConf = 16,
  kGssInteg = 32,
};
// The checksum type of that checksum and the flags the service token asks for.
constexpr int kChecksumGssApi = 0x8003;
constexpr uint32_t kServiceTokenGssFlags = kGssMutual | kGssReplay | kGssSequence | kGssConf | kGssInteg;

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

// An EncryptionKey in memory.
struct KerberosKeyValue {
  int32_t keytype = -1;
  WipingStringBuffer key;
};

// One ETYPE-INFO2 entry; an absent salt or s2kparams stays empty.
struct KerberosListRecord {
  // A heap copy, or null when memory runs out.
  KerberosListRecord* Clone() const;
  int32_t etype = 0;
  ByteString salt;
  ByteString s2kparams;
};

// One credential of a credential cache file. Times are milliseconds.
struct KerberosTicketRecord {
  // A heap copy, or null when memory runs out.
  KerberosTicketRecord* Clone() const;
  ByteString clientPrincipal;  // components joined by '/', then '@' and the realm
  ByteString serverPrincipal;
  int32_t keyType = 0;
  WipingStringBuffer key;
  int64_t authTime = 0;
  int64_t startTime = 0;
  int64_t endTime = 0;
  int64_t renewTill = 0;
  PackedStringList addresses;
  PackedStringList authorizationData;
  int32_t isSkey = 0;
  uint32_t ticketFlags = 0;
  ByteString ticket;
  ByteString secondTicket;
};

class KerberosClient : public CUDPPort {
 public:
  KerberosClient();
  ~KerberosClient() override;

  // ---- Overrides of the chain -----------------------------------------------
  // The UDP level's log level and the TCP transport's. 0.
  int SetLogLevel(int level) override;
  // Marks the socket the exchange waits on (the TCP transport's with UseTcp)
  // interrupted. 0.
  int Interrupt() override;
  // Each datagram from the KDC goes to OnKdcData.
  int FireDataIn(char* data, int length, const char* address, int port) override;
  int FireReadyToSend() override { return 0; }
  // The client's settings; other names go straight to ComponentBase.
  int Config(ConfigSetting* setting, const char*& result) override;

  // ---- Entry operations and the authentication driver -----------------------
  // PrepareAuthentication, then up to MaxAuthRetryCount + 1 attempts of
  // RunExchange. 0 (GssToken holds the token), or the first attempt's code.
  int Authenticate();
  // TokenOutput = GssToken, or its Base64 text with EncodeAuthToken; data
  // and length describe TokenOutput. 0 or 200.
  int GetToken(const char*& data, int& length);
  // Realm and KDC from the krb5.conf read, when one was read. 0 or the code
  // of setting the KDC address.
  int PrepareAuthentication();
  // Parses the krb5.conf a Kerberos program would read: the first path of
  // KRB5_CONFIG, else /etc/krb5.conf when it exists. 0 when there is none,
  // else the parser's code with its text.
  int LoadSystemKrb5Config();
  // One attempt: AS (or the credential cache), TGS, AP-REQ. 0 or a code.
  int RunExchange();
  // A reply (a datagram, or one record of the TCP transport) while one is
  // awaited. 0 or the code that ends the attempt.
  int OnKdcData(const char* data, int length);
  // One request to the KDC on the path in use. 0 or a code.
  int SendToKdc(const char* data, int length);

  // ---- Logging ----------------------------------------------------------------
  // FireLog when level is at most the client's log level; its result, else 0.
  virtual int Log(int level, const char* text, const char* type);
  virtual int OnPacket(int direction, const char* text);
  virtual int FireLog(int level, const char* text, const char* type);
  // Logs one KDC packet: direction 0 sent, 1 received. 0 or OnPacket's result.
  int TracePacket(int direction, const char* label, const ByteString& packet);

  // ---- Initial state ---------------------------------------------------------
  // Takes the Timeout of the engine the exchange runs for (milliseconds, 0
  // for none), so that a KDC that never answers ends the exchange within it.
  void KeepTimeout(int32_t millis) { Timeout = millis; }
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
  // "*" gives 3, 23, 17; else the comma-separated names in order. 0, 200,
  // or 954 "Invalid encryption type: " and the item (the names before it stay).
  int SetEncryptionTypes(const char* text);
  // The number of an encryption-type name (ASCII case ignored), or -1.
  static int EncryptionTypeFromName(const char* name);
  // aes256-cts-hmac-sha1-96, aes128-cts-hmac-sha1-96,
  // aes256-cts-hmac-sha384-192, aes128-cts-hmac-sha256-128, rc4-hmac. 0 or 200.
  static int DefaultEncryptionTypes(ByteString& out);
  // The types a request of msgType offers: the host's EncryptionTypes when
  // it set them; else default_tkt_enctypes (AS) or default_tgs_enctypes
  // (TGS, default_tkt_enctypes without it) of the krb5.conf read, else
  // EncryptionTypeList; either cut to its permitted_enctypes. 0 or 200.
  int RequestEncryptionTypes(int msgType, ByteString& out) const;
#ifdef VELQUOR_KERBEROS_TEST_SETTINGS
  // The "TestGSS*" settings: the acceptor and the token operations on
  // material carried in the value. *handled false for other names.
  int TestGssSetting(ConfigSetting* setting, const char*& result, bool* handled);
#endif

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
  // An empty salt becomes the default salt: Realm followed by the components
  // of User without their '/'. 0 or 200.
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
  // n bytes from the process random source. 0 or 200.
  static int RandomBytes(int n, ByteString& out);

  // ---- Streaming GSS-API per-message cryptography (AES types only) ------------
  // One piece of a MIC checksum; on the final call checksum receives the
  // h-byte value, before it stays empty. 0, 702 or a code.
  int ComputeChecksum(KerberosKeyContext& ctx, const char* data, int length, bool final, ByteString& checksum);
  // One piece of an encryption: out receives the cipher text this call
  // releases and, on the final call, the MAC after it. 0, 702 or a code.
  int Encrypt(KerberosCipherContext& ctx, const char* data, int length, bool final, ByteString& out);
  // Decrypts what the caller appended to ctx.PendingInput into ctx.Output;
  // the final call checks the MAC (953, and the output is wiped). 0, 702 or a code.
  int Decrypt(KerberosCipherContext& ctx, bool final);
  // "HMACSHA1", "HMACSHA256" or "HMACSHA384": the HMAC of an AES type.
  static const char* HmacNameOf(int etype);

  // ---- GSS-API per-message tokens ---------------------------------------------
  // MIC and sealed Wrap tokens in the format of RFC 4121, one-shot (any type)
  // or streaming (the Block forms, AES types). A received token must come
  // from the peer (its SentByAcceptor flag), carry the AcceptorSubkey flag
  // exactly when the context key is the acceptor's subkey, and a sequence
  // number not below the next one expected from the peer. 0 or a code with
  // its text.
  int GetMic(const char* message, int length, ByteString& out);
  int GetMicBlock(const char* block, int length, bool final, ByteString& out);
  int VerifyMic(const char* token, int tokenLength, const char* message, int length);
  int VerifyMicBlock(const char* token, int tokenLength, const char* block, int length, bool final);
  int Wrap(const char* message, int length, ByteString& out);
  int WrapBlock(const char* block, int length, bool final, ByteString& out);
  int Unwrap(const char* token, int length, ByteString& out);
  int UnwrapBlock(const char* piece, int length, bool final, ByteString& out);
  // A Wrap token without confidentiality: the message in the clear and its
  // checksum. 0 or a code.
  int WrapIntegrity(const char* message, int length, ByteString& out);
  // Either kind of Wrap token (sealed tells which it was). 0 or a code with its text.
  int UnwrapMessage(const char* token, int length, ByteString& out, bool& sealed);

  // ---- Security-context acceptor -------------------------------------------------
  // Accepts a GSS-API initial context token with the keytab. With
  // mutual-required, out = the AP-REP (framed as a GSS-API token when
  // frameOutput is nonzero); else out is untouched. 0 or a code with its text.
  int AcceptSecurityContext(const char* token, int length, int frameOutput, ByteString& out);
  // The initiator reads the acceptor's reply token: an AP-REP under
  // SessionKey gives the subkey and sequence number. 0 or a code.
  int ReadApRep(const char* token, int length);
  int DecryptTicket(const DerBuffer& ticketDer, KerberosSessionRecord& ticket);
  int ReadAuthenticator(const DerBuffer& encryptedData, const KerberosSessionRecord& ticket,
                        KerberosAuxRecord& authenticator);
  // errorText (may be null) receives "Invalid PrincipalName" on failure. 0 or 202.
  static int ParsePrincipalName(const DerBuffer& der, KerberosPrincipalName& out, ByteString* errorText);
  // Appends the ad-type and ad-data of every entry. 0 or a DER code.
  static int ParseAuthorizationData(const DerBuffer& der, KerberosCodeNameTable& table);
  // Refuses an authenticator already accepted within the clock-skew window
  // (the same encrypted bytes) and remembers this one. 0, 200 or 202.
  int CheckReplay(const DerBuffer& encryptedAuthenticator, int64_t ctimeMillis, int64_t nowMillis);

  // ---- AP-REQ, authenticator and GSS-API initial token -------------------------
  // KRB_AP_REQ for Ticket with an authenticator under SessionKey: the TGS
  // form (forTgs, checksumming bodyToChecksum) or the service form. 0 or a code.
  int BuildApReq(ByteString& out, const ByteString& bodyToChecksum, bool forTgs);
  int BuildAuthenticator(ByteString& out, const ByteString& bodyToChecksum, bool forTgs);
  // [3] Checksum of data under the key's type; empty when the type has none. 0 or a code.
  static int EncodeChecksumField(int etype, const ByteString& key, const ByteString& data, DerBuffer& out);
  // [3] Checksum of type 0x8003: no channel bindings and the context flags. 0 or 200.
  static int EncodeGssChecksumField(uint32_t flags, DerBuffer& out);
  static int EncodeEncryptionKey(DerBuffer& der, int keyType, const ByteString& key);
  // 4 random bytes, the top bit cleared. 0 or 200.
  static int RandomSequenceNumber(ByteString& out);
  // [APPLICATION 0] { mechanism OID, 01 00, AP-REQ }; an empty apReq leaves
  // token untouched. 0 or 200.
  static int WrapGssInitialToken(const ByteString& apReq, ByteString& token);

  // ---- KDC requests -------------------------------------------------------------
  // AS-REQ (10) or TGS-REQ (12). firstRequest: the first AS-REQ of an exchange. 0 or a code.
  int BuildKdcRequest(int msgType, ByteString& out, bool firstRequest);
  // KDC-REQ-BODY with a fresh nonce (kept in RequestNonce). 0 or a code.
  int BuildKdcReqBody(ByteString& out, int msgType);
  int BuildPaDataList(DerBuffer& out, const ByteString& reqBody, int msgType);
  int BuildPaData(int type, const ByteString& reqBody, DerBuffer& out);
  // The cipher of PA-ENC-TIMESTAMP; an empty salt becomes the default salt. 0 or a code.
  int EncryptPaEncTimestamp(int etype, const ByteString& keyInput, ByteString& salt, const ByteString& keytabKey,
                            ByteString& cipherOut);

  // ---- KDC replies and KRB-ERROR -----------------------------------------------
  // An AS-REP, TGS-REP or KRB-ERROR. 0 when accepted (ExchangeState may be
  // 5 then), else a code with its text.
  int ProcessKdcReply(const ByteString& reply);
  int ProcessKrbError(const ByteString& reply);
  // padata: the SEQUENCE OF PA-DATA (unwrap) or one PA-DATA; only its first
  // entry is read. 0 or a code.
  int ProcessPaData(const ByteString& padata, ByteString& s2kparamsOut, bool unwrap);
  int ParseEncKdcRepPart(const ByteString& plain, int msgType);
  int ParseSessionKey(const ByteString& sequence, KerberosKeyValue& keyOut);
  int ParseEncryptionKey(const ByteString& element, KerberosKeyValue& keyOut);
  // target = content of the index-th top-level element of source. 0, 446, 447.
  static int GetDerField(const DerBuffer& source, ByteString& target, int index, uint8_t* tagOut);
  // CurrentEncryptionType = etype; with a keytab file, Realm = the realm of
  // the entry the last lookup found. 0 or 200.
  int SelectEncryptionType(int etype);
  static const char* KrbErrorName(int code);
  static const char* KrbErrorText(int code);

  // ---- Credential cache -----------------------------------------------------------
  // A file path, or "DIR:" and a directory collection. 0 or a code.
  int LoadCredentialsCache(const char* name);
  // With root, path is a name beneath root (FileHandle's root).
  int LoadCredentialFile(const char* path, const char* root = nullptr);
  int ParseCredentialCache(const char* path, LazyPointerArray<KerberosTicketRecord>& list,
                           const char* root = nullptr);
  // The parse of cache bytes already in memory. 0 or a code with its text.
  int ParseCredentialCacheBytes(const ByteString& bytes, LazyPointerArray<KerberosTicketRecord>& list);
  // The first credential of user@realm, or -1.
  static int FindCredential(LazyPointerArray<KerberosTicketRecord>& list, const ByteString& user,
                            const ByteString& realm);
  int ReadPrincipal(WireBuffer& reader, ByteString& text);
  int ReadCredential(WireBuffer& reader, KerberosTicketRecord& record);
  static bool IsValidRealm(const ByteString& text);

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
  uint32_t GssFlags = kServiceTokenGssFlags;  // the context flags the service token asks for
  bool EncryptionTypesFromHost = false;  // set through "EncryptionTypes"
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
  KerberosTcpTransport TcpTransport;
  ByteString LogLine;
  // The string-to-key parameters the KDC named in its ETYPE-INFO2 entry.
  ByteString S2kParams;
  // The nonce of the last KDC request, which its reply must carry.
  uint32_t RequestNonce = 0;
  // The AS-REQ sent last carried PA-ENC-TIMESTAMP.
  bool SentPreauth = false;
  // SHA-256 of each encrypted authenticator the acceptor took within the
  // clock-skew window, and its time in milliseconds.
  PackedStringList ReplayCache;
  PackedStringList ReplayTimes;

 private:
  // Ends an attempt: idle state, transport off, the failure's text kept.
  int EndExchange(int code, bool transportActive);
  int SetTransportActive(bool on);
  int WaitStep();
  int SendRequest(int msgType, bool firstRequest, const char* label);
};

}  // namespace velquor
