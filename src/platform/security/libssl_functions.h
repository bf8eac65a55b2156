// The functions of the system's libssl (and of the libcrypto it depends on)
// that the platform TLS backend calls, found at run time with dlsym in a
// library opened with dlopen. The library's types are opaque here; only the
// few constants the backend passes are written down, with the values of the
// library's 3.x interface.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velquor {
namespace libssl {

// Each of these types is declared but not defined here, so it can only be handled by pointer, and
// the compiler still rejects a Bio passed where an Ssl is expected. The names need not match the
// library's own, because dlsym finds functions by name and knows nothing of their types.
struct Ssl;
struct SslContext;
struct SslMethod;
struct SslCipher;
// SSL_set_bio hands the Bio to the session, and SSL_free then frees it. MakeContext therefore
// calls BIO_free only when no session could be made.
struct Bio;
// OpenLibsslTls makes one method table and uses it again on later calls, so it must outlive every
// Bio made from it.
struct BioMethod;
struct X509;
struct X509Store;
struct X509Lookup;
struct X509LookupMethod;
// Lives only as long as the verification it belongs to. A certificate got from it with a get0
// function is borrowed, which is why VerifyServer takes a reference before keeping the leaf.
struct X509StoreContext;
struct VerifyParameters;
struct X509Name;
struct X509NameEntry;
struct Asn1String;
struct Asn1Object;
// An untyped list: OPENSSL_sk_value returns void*, so the caller must cast to what the stack
// really holds.
struct Stack;
struct PrivateKey;
struct Pkcs12;
// SSL_get1_session returns a counted reference. CopySession must either pass it to a Session
// record or give it back with SSL_SESSION_free.
struct SslSession;

using VerifyCallback = int (*)(X509StoreContext*, void*);
using BioWriteFunction = int (*)(Bio*, const char*, int);
using BioReadFunction = int (*)(Bio*, char*, int);
using BioControlFunction = long (*)(Bio*, int, long, void*);

// Return, name and parameters of every function; each becomes a member of
// Functions with the library's name.
#define VELQUOR_LIBSSL_FUNCTIONS(X)                                                         \
  X(const SslMethod*, TLS_client_method, (void))                                             \
  X(const SslMethod*, TLS_server_method, (void))                                             \
  X(SslContext*, SSL_CTX_new, (const SslMethod*))                                            \
  X(void, SSL_CTX_free, (SslContext*))                                                       \
  X(long, SSL_CTX_ctrl, (SslContext*, int, long, void*))                                     \
  X(void, SSL_CTX_set_verify, (SslContext*, int, void*))                                     \
  X(void, SSL_CTX_set_cert_verify_callback, (SslContext*, VerifyCallback, void*))            \
  X(void, SSL_CTX_set1_cert_store, (SslContext*, X509Store*))                                \
  X(Ssl*, SSL_new, (SslContext*))                                                            \
  X(void, SSL_free, (Ssl*))                                                                  \
  X(void, SSL_set_bio, (Ssl*, Bio*, Bio*))                                                   \
  X(void, SSL_set_connect_state, (Ssl*))                                                     \
  X(void, SSL_set_accept_state, (Ssl*))                                                      \
  X(void, SSL_set_verify, (Ssl*, int, void*))                                                \
  X(X509*, SSL_get1_peer_certificate, (const Ssl*))                                          \
  X(int, SSL_do_handshake, (Ssl*))                                                           \
  X(int, SSL_read_ex, (Ssl*, void*, std::size_t, std::size_t*))                              \
  X(int, SSL_write_ex, (Ssl*, const void*, std::size_t, std::size_t*))                       \
  X(int, SSL_shutdown, (Ssl*))                                                               \
  X(int, SSL_get_error, (const Ssl*, int))                                                   \
  X(long, SSL_ctrl, (Ssl*, int, long, void*))                                                \
  X(uint64_t, SSL_set_options, (Ssl*, uint64_t))                                             \
  X(int, SSL_set1_host, (Ssl*, const char*))                                                 \
  X(VerifyParameters*, SSL_get0_param, (Ssl*))                                               \
  X(int, X509_VERIFY_PARAM_set1_ip_asc, (VerifyParameters*, const char*))                    \
  X(int, SSL_set_cipher_list, (Ssl*, const char*))                                           \
  X(int, SSL_set_ciphersuites, (Ssl*, const char*))                                          \
  X(const SslCipher*, SSL_get_current_cipher, (const Ssl*))                                  \
  X(uint16_t, SSL_CIPHER_get_protocol_id, (const SslCipher*))                                \
  X(const SslCipher*, SSL_CIPHER_find, (Ssl*, const unsigned char*))                         \
  X(const char*, SSL_CIPHER_get_name, (const SslCipher*))                                    \
  X(int, SSL_version, (const Ssl*))                                                          \
  X(int, SSL_is_init_finished, (const Ssl*))                                                 \
  X(Stack*, SSL_get_peer_cert_chain, (const Ssl*))                                           \
  X(long, SSL_get_verify_result, (const Ssl*))                                               \
  X(int, SSL_use_certificate, (Ssl*, X509*))                                                 \
  X(int, SSL_use_PrivateKey, (Ssl*, PrivateKey*))                                            \
  X(SslSession*, SSL_get1_session, (Ssl*))                                                   \
  X(int, SSL_set_session, (Ssl*, SslSession*))                                               \
  X(void, SSL_SESSION_free, (SslSession*))                                                   \
  X(int, SSL_SESSION_is_resumable, (const SslSession*))                                      \
  X(BioMethod*, BIO_meth_new, (int, const char*))                                            \
  X(int, BIO_meth_set_write, (BioMethod*, BioWriteFunction))                                 \
  X(int, BIO_meth_set_read, (BioMethod*, BioReadFunction))                                   \
  X(int, BIO_meth_set_ctrl, (BioMethod*, BioControlFunction))                                \
  X(int, BIO_get_new_index, (void))                                                          \
  X(Bio*, BIO_new, (const BioMethod*))                                                       \
  X(int, BIO_free, (Bio*))                                                                   \
  X(void, BIO_set_data, (Bio*, void*))                                                       \
  X(void*, BIO_get_data, (Bio*))                                                             \
  X(void, BIO_set_init, (Bio*, int))                                                         \
  X(void, BIO_set_flags, (Bio*, int))                                                        \
  X(void, BIO_clear_flags, (Bio*, int))                                                      \
  X(unsigned long, ERR_get_error, (void))                                                    \
  X(void, ERR_clear_error, (void))                                                           \
  X(X509*, d2i_X509, (X509**, const unsigned char**, long))                                  \
  X(int, i2d_X509, (X509*, unsigned char**))                                                 \
  X(void, X509_free, (X509*))                                                                \
  X(int, X509_up_ref, (X509*))                                                               \
  X(X509Name*, X509_get_subject_name, (const X509*))                                         \
  X(X509Name*, X509_get_issuer_name, (const X509*))                                          \
  X(int, X509_NAME_entry_count, (const X509Name*))                                           \
  X(X509NameEntry*, X509_NAME_get_entry, (const X509Name*, int))                             \
  X(Asn1String*, X509_NAME_ENTRY_get_data, (const X509NameEntry*))                           \
  X(Asn1Object*, X509_NAME_ENTRY_get_object, (const X509NameEntry*))                         \
  X(int, OBJ_obj2nid, (const Asn1Object*))                                                   \
  X(int, ASN1_STRING_to_UTF8, (unsigned char**, const Asn1String*))                          \
  X(void, CRYPTO_free, (void*, const char*, int))                                            \
  X(X509Store*, X509_STORE_new, (void))                                                      \
  X(void, X509_STORE_free, (X509Store*))                                                     \
  X(X509Lookup*, X509_STORE_add_lookup, (X509Store*, X509LookupMethod*))                    \
  X(X509LookupMethod*, X509_LOOKUP_file, (void))                                             \
  X(X509LookupMethod*, X509_LOOKUP_hash_dir, (void))                                         \
  X(int, X509_LOOKUP_ctrl, (X509Lookup*, int, const char*, long, char**))                   \
  X(int, X509_STORE_load_file, (X509Store*, const char*))                                    \
  X(X509StoreContext*, X509_STORE_CTX_new, (void))                                           \
  X(void, X509_STORE_CTX_free, (X509StoreContext*))                                          \
  X(int, X509_STORE_CTX_init, (X509StoreContext*, X509Store*, X509*, Stack*))                \
  X(int, X509_STORE_CTX_set_purpose, (X509StoreContext*, int))                               \
  X(Stack*, X509_STORE_CTX_get0_chain, (const X509StoreContext*))                            \
  X(X509*, X509_STORE_CTX_get0_cert, (const X509StoreContext*))                              \
  X(int, X509_verify_cert, (X509StoreContext*))                                              \
  X(int, OPENSSL_sk_num, (const Stack*))                                                     \
  X(void*, OPENSSL_sk_value, (const Stack*, int))                                            \
  X(Stack*, OPENSSL_sk_new_null, (void))                                                     \
  X(int, OPENSSL_sk_push, (Stack*, const void*))                                             \
  X(void, OPENSSL_sk_free, (Stack*))                                                         \
  X(Pkcs12*, d2i_PKCS12, (Pkcs12**, const unsigned char**, long))                            \
  X(int, PKCS12_parse, (Pkcs12*, const char*, PrivateKey**, X509**, Stack**))                \
  X(void, PKCS12_free, (Pkcs12*))                                                            \
  X(void, EVP_PKEY_free, (PrivateKey*))                                                      \
  X(int, EVP_PKEY_up_ref, (PrivateKey*))

// A plain table of pointers that can be copied freely. The copies stay valid because LoadFunctions
// leaves the library open once it has succeeded.
struct Functions {
// X(int, SSL_shutdown, (Ssl*)) becomes int(*SSL_shutdown) (Ssl*) = nullptr. LoadFunctions turns
// the same name into the string given to dlsym, so an entry must be an exported symbol and not a
// macro of the library's headers. Its signature must match exactly too, since the cast there hides
// any difference.
#define VELQUOR_LIBSSL_MEMBER(ret, name, params) ret(*name) params = nullptr;
  // A new entry in the list adds both the member and its lookup. It also becomes a requirement:
  // one name that is not found makes the whole load fail.
  VELQUOR_LIBSSL_FUNCTIONS(VELQUOR_LIBSSL_MEMBER)
#undef VELQUOR_LIBSSL_MEMBER
};

// Opens the library (never closed again) and finds every function. False,
// with functions untouched, when the library or one of them is missing.
bool LoadFunctions(const char* libraryName, Functions& functions);

// Constants of the library's interface.
constexpr int kErrorWantRead = 2;
// Either direction can block any call, since TLS may have to write during a read and the reverse.
// Handshake, Read and Write therefore treat both values as would-block.
constexpr int kErrorWantWrite = 3;
constexpr int kErrorWantX509Lookup = 4;
// The transport failed and the error queue need not say why. The cause is taken from the
// lastIoStatus that BioRead or BioWrite stored.
constexpr int kErrorSyscall = 5;
// The peer sent its close notification. Read reports a graceful close and leaves failed unset, so
// Close can still send ours; during a handshake the same result counts as an abort.
constexpr int kErrorZeroReturn = 6;
// Not a failure: VerifyServer asked for the stop. Handshake returns kServerAuthCompleted, and the
// next call enters VerifyServer again, which now lets the handshake continue.
constexpr int kErrorWantRetryVerify = 12;
// The kControl values are commands for SSL_CTX_ctrl and SSL_ctrl. The library's headers wrap them
// in macros, which dlsym cannot find, so the numbers are passed directly.
constexpr int kControlMode = 33;
constexpr int kControlSetTlsExtHostName = 55;
// Passed with 1 as the long argument, which makes the library take its own reference. The caller's
// array keeps its own; with 0 the library would take that one over.
constexpr int kControlChainCertificate = 89;
// Set inside the verification callback, together with a positive return, it makes the handshake
// pause rather than proceed.
constexpr int kControlSetRetryVerify = 136;
// Lets SSL_write_ex succeed after a single record, so Write loops and adds up the counts. With
// 40,000 bytes and records of 16,384, a block on the third record leaves done at 32,768; Write
// returns kOk with that count and the caller repeats the last 7,232.
constexpr long kModeEnablePartialWrite = 0x1;
// Write needs this: the blocked attempt used the caller's buffer, but the repeat comes from the
// copy in pending. Without the mode libssl rejects a repeat from a different address.
constexpr long kModeAcceptMovingWriteBuffer = 0x2;
constexpr int kVerifyNone = 0x00;
// On a client, a failed verification ends the handshake. On a server it requests a certificate,
// but a client that sends none can still complete the handshake, and VerifyServer is then not
// called.
constexpr int kVerifyPeer = 0x01;
constexpr int kHostNameTypeDns = 0;
// These bits switch versions off, and they do not follow version order: TLS 1.2 comes before 1.1.
// With only TLS 1.2 enabled, Prepare sets bits 26, 28 and 29, which is 0x34000000. SSL_set_options
// only adds bits and clears none.
constexpr uint64_t kOptionNoTls10 = uint64_t{1} << 26;
constexpr uint64_t kOptionNoTls12 = uint64_t{1} << 27;
constexpr uint64_t kOptionNoTls11 = uint64_t{1} << 28;
constexpr uint64_t kOptionNoTls13 = uint64_t{1} << 29;
constexpr int kBioTypeSourceSink = 0x0400;
// After a read that brings nothing, libssl asks this to tell the end of the stream from a failure.
// BioControl answers 1 only if the last transfer ended with a graceful close.
constexpr int kBioControlEof = 2;
// BioControl must answer 1 even though it buffers nothing, because libssl takes any result not
// above zero as a failed flush.
constexpr int kBioControlFlush = 11;
constexpr int kBioFlagRead = 0x01;
constexpr int kBioFlagWrite = 0x02;
// Cleared before each transfer, so that a retry flag left by an earlier block cannot make a later
// failure look like would-block.
constexpr int kBioFlagsRetry = 0x0F;  // read, write, special and should-retry
// Without this flag SSL_get_error reports a blocked transfer as kErrorSyscall, and the context
// would be marked failed.
constexpr int kBioFlagShouldRetry = 0x08;
constexpr int kPurposeSslServer = 2;
constexpr int kLookupLoadFile = 1;         // X509_L_FILE_LOAD
constexpr int kLookupAddFolder = 2;        // X509_L_ADD_DIR
constexpr long kLookupDefaultPlace = 3;    // X509_FILETYPE_DEFAULT: the library's place or its variable's
constexpr int kNidCommonName = 13;
constexpr int kVersionTls10 = 0x0301;
constexpr int kVersionTls11 = 0x0302;
constexpr int kVersionTls12 = 0x0303;
constexpr int kVersionTls13 = 0x0304;
// Reason numbers are reused between the library's parts, so HandshakeFailure checks this value
// before it interprets a reason.
constexpr unsigned long kErrorLibrarySsl = 20;

// The library and reason of an error-queue code.
inline unsigned long ErrorLibrary(unsigned long code) { return (code >> 23) & 0xFF; }
// The reason is the low 23 bits, with the library number in the 8 bits above. For 0x0A000086,
// ErrorLibrary gives 20 and ErrorReason gives 134, a failed certificate verification.
inline unsigned long ErrorReason(unsigned long code) { return code & 0x7FFFFF; }
// With this bit set, the rest of the code is a system error number and the split into library and
// reason means nothing, so it is tested first.
constexpr unsigned long kErrorSystemFlag = 0x80000000UL;

// Reasons of the SSL library's errors (an alert received is 1000 + its
// description).
constexpr unsigned long kReasonCertificateVerifyFailed = 134;
constexpr unsigned long kReasonNoCiphersAvailable = 181;
constexpr unsigned long kReasonNoProtocolsAvailable = 191;
constexpr unsigned long kReasonNoSharedCipher = 193;
constexpr unsigned long kReasonUnsupportedProtocol = 258;
constexpr unsigned long kReasonWrongVersionNumber = 267;
// Its meaning depends on the phase: Handshake maps it to kClosedAbort, while Read gives
// kClosedNoNotify unless the transport itself reported an abort.
constexpr unsigned long kReasonUnexpectedEof = 294;
// A received alert 48 arrives as reason 1048; subtracting the offset gives kAlertUnknownCa, hence
// kPeerUnknownCa. Alerts without a case of their own become kFatalAlert.
constexpr unsigned long kReasonAlertOffset = 1000;
constexpr unsigned long kAlertHandshakeFailure = 40;
constexpr unsigned long kAlertBadCertificate = 42;
constexpr unsigned long kAlertUnknownCa = 48;
constexpr unsigned long kAlertProtocolVersion = 70;
constexpr unsigned long kAlertInsufficientSecurity = 71;
// Under TLS 1.3 this alert can arrive after the client's handshake has finished. Read does not
// decode alerts and then returns kProtocol.
constexpr unsigned long kAlertCertificateRequired = 116;

// Certificate verification results.
constexpr long kVerifyUnableToGetIssuer = 2;
// These numbers come from SSL_get_verify_result and are separate from the reasons above. They are
// consulted only after kReasonCertificateVerifyFailed.
constexpr long kVerifyCertificateExpired = 10;
// This result and the next three, like kVerifyUnableToGetIssuer, mean that no trusted root was
// reached, so VerificationStatus maps them all to kUnknownRootCertificate.
constexpr long kVerifyDepthZeroSelfSigned = 18;
constexpr long kVerifySelfSignedInChain = 19;
constexpr long kVerifyUnableToGetIssuerLocally = 20;
constexpr long kVerifyUnableToVerifyLeaf = 21;
// Arises only when Prepare gave libssl the name or address to check, which it does not do when the
// caller judges the server itself.
constexpr long kVerifyHostNameMismatch = 62;
constexpr long kVerifyIpAddressMismatch = 64;

}  // namespace libssl
}  // namespace velquor
