// The libssl backend's TLS contexts: one libssl session per context over a
// transport made of the caller's two I/O callbacks, the handshake with its
// stop for the caller's check of the server, reads and writes with the
// platform's would-block semantics, and the mapping of libssl's results onto
// the platform's statuses.
#include <arpa/inet.h>

#include <cstring>
#include <new>

#include "platform/security/libssl_backend.h"
#include "platform/security/libssl_tls.h"

namespace velquor {
namespace libssl {
namespace {

namespace st = platform_tls_status;

// The functions the transport callbacks use to reach their context: those
// of the first library opened (every later one must be the same library).
const Functions* bioFunctions = nullptr;
BioMethod* bioMethod = nullptr;

Context* ContextOf(Bio* bio) { return static_cast<Context*>(bioFunctions->BIO_get_data(bio)); }

int BioWrite(Bio* bio, const char* data, int length) {
  Context* c = ContextOf(bio);
  bioFunctions->BIO_clear_flags(bio, kBioFlagsRetry);
  if (c == nullptr || c->write == nullptr || length <= 0) return length == 0 ? 0 : -1;
  std::size_t moved = static_cast<std::size_t>(length);
  c->lastIoStatus = c->write(c->connection, data, &moved);
  if (moved > 0) return static_cast<int>(moved);
  if (c->lastIoStatus == st::kWouldBlock) bioFunctions->BIO_set_flags(bio, kBioFlagWrite | kBioFlagShouldRetry);
  return -1;
}

int BioRead(Bio* bio, char* data, int length) {
  Context* c = ContextOf(bio);
  bioFunctions->BIO_clear_flags(bio, kBioFlagsRetry);
  if (c == nullptr || c->read == nullptr || length <= 0) return length == 0 ? 0 : -1;
  std::size_t moved = static_cast<std::size_t>(length);
  c->lastIoStatus = c->read(c->connection, data, &moved);
  if (moved > 0) return static_cast<int>(moved);
  if (c->lastIoStatus == st::kWouldBlock) {
    bioFunctions->BIO_set_flags(bio, kBioFlagRead | kBioFlagShouldRetry);
    return -1;
  }
  return c->lastIoStatus == st::kClosedGraceful ? 0 : -1;
}

long BioControl(Bio* bio, int command, long, void*) {
  if (command == kBioControlFlush) return 1;
  if (command == kBioControlEof) {
    const Context* c = ContextOf(bio);
    return c != nullptr && c->lastIoStatus == st::kClosedGraceful ? 1 : 0;
  }
  return 0;
}

// The caller's check stands in for libssl's own when it asked to judge
// the server: the first call stops the handshake, the next lets it go on.
// Otherwise libssl's verification decides.
int VerifyServer(X509StoreContext* store, void* argument) {
  Context* c = static_cast<Context*>(argument);
  if (!c->breakOnServerAuth) return c->fn->X509_verify_cert(store);
  if (!c->verifyPaused) {
    c->verifyPaused = true;
    if (c->server && c->pausedLeaf == nullptr) {
      c->pausedLeaf = c->fn->X509_STORE_CTX_get0_cert(store);
      if (c->pausedLeaf != nullptr) c->fn->X509_up_ref(c->pausedLeaf);
    }
    c->fn->SSL_ctrl(c->ssl, kControlSetRetryVerify, 1, nullptr);
  }
  return 1;
}

Context* AsContext(PlatformObjectRef reference) {
  Object* object = static_cast<Object*>(const_cast<void*>(reference));
  return object != nullptr && object->kind == Kind::kContext ? static_cast<Context*>(object) : nullptr;
}

bool IsIpLiteral(const char* name) {
  unsigned char address[16];
  return inet_pton(AF_INET, name, address) == 1 || inet_pton(AF_INET6, name, address) == 1;
}

// The status of a certificate verification result.
int VerificationStatus(long result) {
  switch (result) {
    case kVerifyCertificateExpired: return st::kCertificateExpired;
    case kVerifyDepthZeroSelfSigned:
    case kVerifySelfSignedInChain:
    case kVerifyUnableToGetIssuerLocally:
    case kVerifyUnableToGetIssuer:
    case kVerifyUnableToVerifyLeaf: return st::kUnknownRootCertificate;
    case kVerifyHostNameMismatch:
    case kVerifyIpAddressMismatch: return st::kHostNameMismatch;
    default: return st::kCertificateChainInvalid;
  }
}

}  // namespace

void Unref(Object* object) {
  if (object != nullptr && --object->references == 0) delete object;
}

Array::~Array() {
  for (int i = 0; i < count; ++i) Unref(items[i]);
  delete[] items;
}

bool Array::Add(Object* item) {
  if (count == capacity) {
    const int grown = capacity < 4 ? 4 : capacity * 2;
    Object** larger = new (std::nothrow) Object*[static_cast<std::size_t>(grown)];
    if (larger == nullptr) return false;
    for (int i = 0; i < count; ++i) larger[i] = items[i];
    delete[] items;
    items = larger;
    capacity = grown;
  }
  Retain(item);
  items[count++] = item;
  return true;
}

Context::~Context() {
  // The session owns the transport object it was given.
  if (ssl != nullptr) fn->SSL_free(ssl);
  if (sslContext != nullptr) fn->SSL_CTX_free(sslContext);
  if (pausedLeaf != nullptr) fn->X509_free(pausedLeaf);
  delete[] peerName;
  delete[] pending;
}

LibsslTls::LibsslTls(const Functions& functions, BioMethod* method, const char* trustFile)
    : fn_(functions), bioMethod_(method) {
  if (trustFile != nullptr && *trustFile != 0) {
    const std::size_t length = std::strlen(trustFile);
    trustFile_ = new (std::nothrow) char[length + 1];
    if (trustFile_ != nullptr) std::memcpy(trustFile_, trustFile, length + 1);
  }
}

LibsslTls::~LibsslTls() {
  if (trustStore_ != nullptr) fn_.X509_STORE_free(trustStore_);
  for (DecodedSlot& slot : decoded_) {
    if (slot.x509 != nullptr) fn_.X509_free(slot.x509);
    delete[] slot.der;
  }
  delete[] trustFile_;
}

X509Store* LibsslTls::TrustStore() {
  if (trustLoaded_) return trustStore_;
  trustLoaded_ = true;
  X509Store* store = fn_.X509_STORE_new();
  if (store == nullptr) return nullptr;
  // The system's roots: its CA file, loaded now, and its folder of hashed
  // names, read by name when a lookup misses. The library's own default
  // also adds a store lookup that lists the whole folder on every miss
  // (every chain check of a certificate whose issuer is no system root);
  // it finds the same certificates as the hashed names.
  int loaded = 1;
  if (trustFile_ != nullptr) {
    loaded = fn_.X509_STORE_load_file(store, trustFile_);
  } else {
    X509Lookup* file = fn_.X509_STORE_add_lookup(store, fn_.X509_LOOKUP_file());
    X509Lookup* folder = fn_.X509_STORE_add_lookup(store, fn_.X509_LOOKUP_hash_dir());
    if (file == nullptr || folder == nullptr) loaded = 0;
    // A missing file or folder is no failure, as with the library's default.
    if (loaded == 1) fn_.X509_LOOKUP_ctrl(file, kLookupLoadFile, nullptr, kLookupDefaultPlace, nullptr);
    if (loaded == 1) fn_.X509_LOOKUP_ctrl(folder, kLookupAddFolder, nullptr, kLookupDefaultPlace, nullptr);
  }
  fn_.ERR_clear_error();
  if (loaded != 1) {
    fn_.X509_STORE_free(store);
    return nullptr;
  }
  trustStore_ = store;
  return trustStore_;
}

void LibsslTls::Release(PlatformObjectRef object) { Unref(static_cast<Object*>(const_cast<void*>(object))); }

// ---- Contexts ----------------------------------------------------------------------

int LibsslTls::CreateContext(PlatformObjectRef* context) { return MakeContext(false, context); }

int LibsslTls::CreateServerContext(PlatformObjectRef* context) { return MakeContext(true, context); }

int LibsslTls::MakeContext(bool server, PlatformObjectRef* context) {
  Context* c = new (std::nothrow) Context(&fn_);
  if (c == nullptr) return st::kInternal;
  c->server = server;
  c->sslContext = fn_.SSL_CTX_new(server ? fn_.TLS_server_method() : fn_.TLS_client_method());
  if (c->sslContext != nullptr) {
    // The session copies the mode and the verification mode when it is
    // made: both are set first. Partial writes report each record as it
    // goes out, so a blocked write holds at most one record; the buffer of
    // a repeated write may move. A server asks for no client certificate
    // unless the caller judges one (Prepare).
    fn_.SSL_CTX_ctrl(c->sslContext, kControlMode, kModeEnablePartialWrite | kModeAcceptMovingWriteBuffer, nullptr);
    fn_.SSL_CTX_set_verify(c->sslContext, server ? kVerifyNone : kVerifyPeer, nullptr);
    fn_.SSL_CTX_set_cert_verify_callback(c->sslContext, VerifyServer, c);
    if (X509Store* store = TrustStore()) fn_.SSL_CTX_set1_cert_store(c->sslContext, store);
  }
  Bio* bio = c->sslContext != nullptr ? fn_.BIO_new(bioMethod_) : nullptr;
  if (bio != nullptr) c->ssl = fn_.SSL_new(c->sslContext);
  if (c->ssl == nullptr) {
    if (bio != nullptr) fn_.BIO_free(bio);
    fn_.ERR_clear_error();
    delete c;
    return st::kInternal;
  }
  fn_.BIO_set_data(bio, c);
  fn_.BIO_set_init(bio, 1);
  fn_.SSL_set_bio(c->ssl, bio, bio);
  if (server) {
    fn_.SSL_set_accept_state(c->ssl);
  } else {
    fn_.SSL_set_connect_state(c->ssl);
  }
  *context = c;
  return st::kOk;
}

int LibsslTls::SetIoFuncs(PlatformObjectRef context, PlatformTlsRead read, PlatformTlsWrite write) {
  Context* c = AsContext(context);
  if (c == nullptr || read == nullptr || write == nullptr) return st::kParameter;
  c->read = read;
  c->write = write;
  return st::kOk;
}

int LibsslTls::SetConnection(PlatformObjectRef context, const void* connection) {
  Context* c = AsContext(context);
  if (c == nullptr) return st::kParameter;
  c->connection = connection;
  return st::kOk;
}

int LibsslTls::SetSessionOption(PlatformObjectRef context, PlatformTlsOption option, bool on) {
  Context* c = AsContext(context);
  if (c == nullptr || c->started) return st::kParameter;
  if (option == PlatformTlsOption::kBreakOnServerAuth) {
    c->breakOnServerAuth = on;
  } else {
    c->breakOnCertRequested = on;
  }
  return st::kOk;
}

int LibsslTls::AddTrustedCertificateFiles(PlatformObjectRef context, const char* paths) {
  Context* c = AsContext(context);
  if (c == nullptr || c->started || c->sslContext == nullptr || paths == nullptr) return st::kParameter;
  X509Store* store = fn_.X509_STORE_new();
  if (store == nullptr) return st::kInternal;
  // The system's roots first, as the shared store holds them.
  X509Store* system = TrustStore();
  if (system != nullptr && trustFile_ != nullptr) fn_.X509_STORE_load_file(store, trustFile_);
  if (system != nullptr && trustFile_ == nullptr) {
    X509Lookup* file = fn_.X509_STORE_add_lookup(store, fn_.X509_LOOKUP_file());
    X509Lookup* folder = fn_.X509_STORE_add_lookup(store, fn_.X509_LOOKUP_hash_dir());
    if (file != nullptr) fn_.X509_LOOKUP_ctrl(file, kLookupLoadFile, nullptr, kLookupDefaultPlace, nullptr);
    if (folder != nullptr) fn_.X509_LOOKUP_ctrl(folder, kLookupAddFolder, nullptr, kLookupDefaultPlace, nullptr);
  }
  for (const char* p = paths; *p != 0;) {
    const char* end = std::strchr(p, ';');
    const std::size_t length = end != nullptr ? static_cast<std::size_t>(end - p) : std::strlen(p);
    char path[4096];
    if (length > 0 && length < sizeof path) {
      std::memcpy(path, p, length);
      path[length] = 0;
      fn_.X509_STORE_load_file(store, path);  // a missing file adds nothing
    }
    p += length;
    if (*p == ';') ++p;
  }
  fn_.ERR_clear_error();
  fn_.SSL_CTX_set1_cert_store(c->sslContext, store);
  fn_.X509_STORE_free(store);  // the context holds its own reference
  return st::kOk;
}

int LibsslTls::SetPeerDomainName(PlatformObjectRef context, const char* name, std::size_t length) {
  Context* c = AsContext(context);
  if (c == nullptr || c->started || (name == nullptr && length > 0)) return st::kParameter;
  // A name with a zero byte inside could not be checked as given.
  if (length > 0 && std::memchr(name, 0, length) != nullptr) return st::kParameter;
  char* copy = new (std::nothrow) char[length + 1];
  if (copy == nullptr) return st::kInternal;
  if (length > 0) std::memcpy(copy, name, length);
  copy[length] = 0;
  delete[] c->peerName;
  c->peerName = copy;
  return st::kOk;
}

int LibsslTls::SetCertificate(PlatformObjectRef context, PlatformObjectRef identityAndChain) {
  Context* c = AsContext(context);
  const Object* object = static_cast<const Object*>(identityAndChain);
  if (c == nullptr || object == nullptr || object->kind != Kind::kArray) return st::kParameter;
  const Array& array = static_cast<const Array&>(*object);
  if (array.count < 1 || array.items[0]->kind != Kind::kIdentity) return st::kParameter;
  const Identity& identity = static_cast<const Identity&>(*array.items[0]);
  int ok = fn_.SSL_use_certificate(c->ssl, identity.x509) == 1 && fn_.SSL_use_PrivateKey(c->ssl, identity.key) == 1;
  for (int i = 1; ok && i < array.count; ++i) {
    X509* certificate = CertificateOf(array.items[i]);
    ok = certificate != nullptr && fn_.SSL_ctrl(c->ssl, kControlChainCertificate, 1, certificate) == 1;
  }
  fn_.ERR_clear_error();
  return ok ? st::kOk : st::kBadCertificate;
}

int LibsslTls::SetProtocolVersionEnabled(PlatformObjectRef context, int protocol, bool enable) {
  Context* c = AsContext(context);
  if (c == nullptr || c->started || protocol < 0 || protocol > platform_tls_protocols::kTls13) return st::kParameter;
  c->protocolsChosen = true;
  if (protocol == platform_tls_protocols::kAll) {
    c->enabledProtocols = enable ? ~0u : 0u;
  } else if (enable) {
    c->enabledProtocols |= 1u << protocol;
  } else {
    c->enabledProtocols &= ~(1u << protocol);
  }
  return st::kOk;
}

void LibsslTls::Prepare(Context& c) {
  c.started = true;
  // A server that judges the client asks for its certificate.
  if (c.server && c.breakOnServerAuth) fn_.SSL_set_verify(c.ssl, kVerifyPeer, nullptr);
  if (c.protocolsChosen) {
    // SSL 2.0 and 3.0 have no counterpart in the library: enabling only
    // them leaves no version, and the handshake fails.
    struct Row {
      int protocol;
      uint64_t option;
    };
    constexpr Row kRows[] = {{platform_tls_protocols::kTls10, kOptionNoTls10},
                             {platform_tls_protocols::kTls11, kOptionNoTls11},
                             {platform_tls_protocols::kTls12, kOptionNoTls12},
                             {platform_tls_protocols::kTls13, kOptionNoTls13}};
    uint64_t options = 0;
    for (const Row& row : kRows) {
      if ((c.enabledProtocols & (1u << row.protocol)) == 0) options |= row.option;
    }
    fn_.SSL_set_options(c.ssl, options);
  }
  if (c.peerName != nullptr && *c.peerName != 0) {
    // Server names go out with the hello; addresses never do. Judging the
    // server itself, libssl checks the name (or the address) as well.
    if (IsIpLiteral(c.peerName)) {
      if (!c.breakOnServerAuth) fn_.X509_VERIFY_PARAM_set1_ip_asc(fn_.SSL_get0_param(c.ssl), c.peerName);
    } else {
      fn_.SSL_ctrl(c.ssl, kControlSetTlsExtHostName, kHostNameTypeDns, c.peerName);
      if (!c.breakOnServerAuth) fn_.SSL_set1_host(c.ssl, c.peerName);
    }
  }
  fn_.ERR_clear_error();
}

int LibsslTls::HandshakeFailure(Context& c, int error) {
  c.failed = true;
  if (error == kErrorSyscall) {
    fn_.ERR_clear_error();
    if (c.lastIoStatus == st::kIoError) return st::kIoError;
    return st::kClosedAbort;
  }
  unsigned long code = 0;
  unsigned long last = 0;
  while ((code = fn_.ERR_get_error()) != 0) last = code;
  const unsigned long reason = ErrorReason(last);
  if ((last & kErrorSystemFlag) != 0 || ErrorLibrary(last) != kErrorLibrarySsl) return st::kInternal;
  if (reason == kReasonCertificateVerifyFailed) return VerificationStatus(fn_.SSL_get_verify_result(c.ssl));
  if (reason >= kReasonAlertOffset) {
    switch (reason - kReasonAlertOffset) {
      case kAlertHandshakeFailure:
      case kAlertBadCertificate:
      case kAlertCertificateRequired: return st::kPeerHandshakeFailure;
      case kAlertUnknownCa: return st::kPeerUnknownCa;
      case kAlertProtocolVersion:
      case kAlertInsufficientSecurity: return st::kNegotiation;
      default: return st::kFatalAlert;
    }
  }
  switch (reason) {
    case kReasonNoCiphersAvailable:
    case kReasonNoProtocolsAvailable:
    case kReasonNoSharedCipher:
    case kReasonUnsupportedProtocol:
    case kReasonWrongVersionNumber: return st::kNegotiation;
    case kReasonUnexpectedEof: return st::kClosedAbort;
    default: return st::kInternal;
  }
}

int LibsslTls::Handshake(PlatformObjectRef context) {
  Context* c = AsContext(context);
  if (c == nullptr || c->read == nullptr) return st::kParameter;
  if (c->failed) return st::kInternal;
  if (!c->started) Prepare(*c);
  fn_.ERR_clear_error();
  const int r = fn_.SSL_do_handshake(c->ssl);
  if (r == 1) return st::kOk;
  const int error = fn_.SSL_get_error(c->ssl, r);
  switch (error) {
    case kErrorWantRead:
    case kErrorWantWrite: return st::kWouldBlock;
    case kErrorWantRetryVerify: return st::kServerAuthCompleted;
    case kErrorWantX509Lookup: return st::kClientCertRequested;
    case kErrorZeroReturn:
      c->failed = true;
      return st::kClosedAbort;
    default: return HandshakeFailure(*c, error);
  }
}

int LibsslTls::GetNegotiatedProtocolVersion(PlatformObjectRef context, int* protocol) {
  Context* c = AsContext(context);
  if (c == nullptr || protocol == nullptr) return st::kParameter;
  switch (fn_.SSL_version(c->ssl)) {
    case kVersionTls13: *protocol = platform_tls_protocols::kTls13; break;
    case kVersionTls12: *protocol = platform_tls_protocols::kTls12; break;
    case kVersionTls11: *protocol = platform_tls_protocols::kTls11; break;
    case kVersionTls10: *protocol = platform_tls_protocols::kTls10; break;
    default: *protocol = 0; break;
  }
  return st::kOk;
}

int LibsslTls::GetNegotiatedCipher(PlatformObjectRef context, uint16_t* suite) {
  Context* c = AsContext(context);
  if (c == nullptr || suite == nullptr) return st::kParameter;
  const SslCipher* cipher = fn_.SSL_get_current_cipher(c->ssl);
  *suite = cipher != nullptr ? fn_.SSL_CIPHER_get_protocol_id(cipher) : 0;
  return st::kOk;
}

int LibsslTls::Read(PlatformObjectRef context, void* data, std::size_t length, std::size_t* processed) {
  Context* c = AsContext(context);
  if (c == nullptr || processed == nullptr) return st::kParameter;
  *processed = 0;
  if (length == 0) return st::kOk;
  fn_.ERR_clear_error();
  std::size_t n = 0;
  const int r = fn_.SSL_read_ex(c->ssl, data, length, &n);
  if (r == 1) {
    *processed = n;
    return st::kOk;
  }
  const int error = fn_.SSL_get_error(c->ssl, r);
  if (error == kErrorWantRead || error == kErrorWantWrite) return st::kWouldBlock;
  c->failed = error != kErrorZeroReturn;
  if (error == kErrorZeroReturn) return st::kClosedGraceful;
  if (error == kErrorSyscall) {
    fn_.ERR_clear_error();
    return c->lastIoStatus == st::kClosedAbort ? st::kClosedAbort
           : c->lastIoStatus == st::kIoError   ? st::kIoError
                                               : st::kClosedNoNotify;
  }
  unsigned long code = 0;
  unsigned long last = 0;
  while ((code = fn_.ERR_get_error()) != 0) last = code;
  if (c->lastIoStatus == st::kClosedAbort) return st::kClosedAbort;
  return ErrorReason(last) == kReasonUnexpectedEof ? st::kClosedNoNotify : st::kProtocol;
}

int LibsslTls::Write(PlatformObjectRef context, const void* data, std::size_t length, std::size_t* processed) {
  Context* c = AsContext(context);
  if (c == nullptr || processed == nullptr || (data == nullptr && length > 0)) return st::kParameter;
  *processed = 0;
  fn_.ERR_clear_error();
  // What an earlier blocked write took goes first.
  while (c->pendingDone < c->pendingLength) {
    std::size_t n = 0;
    const int r = fn_.SSL_write_ex(c->ssl, c->pending + c->pendingDone, c->pendingLength - c->pendingDone, &n);
    if (r == 1) {
      c->pendingDone += n;
      continue;
    }
    const int error = fn_.SSL_get_error(c->ssl, r);
    if (error == kErrorWantRead || error == kErrorWantWrite) return st::kWouldBlock;
    c->failed = true;
    fn_.ERR_clear_error();
    return c->lastIoStatus == st::kClosedAbort ? st::kClosedAbort : st::kIoError;
  }
  delete[] c->pending;
  c->pending = nullptr;
  c->pendingLength = c->pendingDone = 0;
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  std::size_t done = 0;
  while (done < length) {
    std::size_t n = 0;
    const int r = fn_.SSL_write_ex(c->ssl, bytes + done, length - done, &n);
    if (r == 1) {
      done += n;
      continue;
    }
    const int error = fn_.SSL_get_error(c->ssl, r);
    if (error == kErrorWantRead || error == kErrorWantWrite) {
      // Records written so far count; the caller repeats the rest, whose
      // first record libssl holds.
      if (done > 0) break;
      // Nothing went out: the context takes the whole buffer, as the
      // platform's contract says, and writes it on the next call.
      c->pending = new (std::nothrow) unsigned char[length];
      if (c->pending == nullptr) return st::kInternal;
      std::memcpy(c->pending, bytes, length);
      c->pendingLength = length;
      c->pendingDone = 0;
      return st::kWouldBlock;
    }
    c->failed = true;
    fn_.ERR_clear_error();
    *processed = done;
    return c->lastIoStatus == st::kClosedAbort ? st::kClosedAbort : st::kIoError;
  }
  *processed = done;
  return st::kOk;
}

int LibsslTls::CopySession(PlatformObjectRef context, PlatformObjectRef* session) {
  Context* c = AsContext(context);
  if (c == nullptr || session == nullptr || c->server) return st::kParameter;
  // Under TLS 1.3 the session becomes resumable with the server's ticket,
  // which arrives after the handshake.
  SslSession* negotiated = fn_.SSL_get1_session(c->ssl);
  if (negotiated == nullptr) return st::kParameter;
  if (fn_.SSL_SESSION_is_resumable(negotiated) != 1) {
    fn_.SSL_SESSION_free(negotiated);
    return st::kParameter;
  }
  Session* record = new (std::nothrow) Session(&fn_, negotiated);
  if (record == nullptr) {
    fn_.SSL_SESSION_free(negotiated);
    return st::kInternal;
  }
  *session = record;
  return st::kOk;
}

int LibsslTls::SetSession(PlatformObjectRef context, PlatformObjectRef session) {
  Context* c = AsContext(context);
  const Object* object = static_cast<const Object*>(session);
  if (c == nullptr || c->started || c->server || object == nullptr || object->kind != Kind::kSession) {
    return st::kParameter;
  }
  const int ok = fn_.SSL_set_session(c->ssl, static_cast<const Session*>(object)->session);
  fn_.ERR_clear_error();
  return ok == 1 ? st::kOk : st::kParameter;
}

int LibsslTls::Close(PlatformObjectRef context) {
  Context* c = AsContext(context);
  if (c == nullptr) return st::kParameter;
  // A session that failed or never completed sends no close notification.
  if (!c->failed && fn_.SSL_is_init_finished(c->ssl) == 1) fn_.SSL_shutdown(c->ssl);
  fn_.ERR_clear_error();
  return st::kOk;
}

}  // namespace libssl

std::unique_ptr<PlatformTls> OpenLibsslTls(const char* libraryName, const char* trustFile) {
  libssl::Functions functions;
  if (!libssl::LoadFunctions(libraryName, functions)) return nullptr;
  using libssl::bioFunctions;
  using libssl::bioMethod;
  if (bioFunctions == nullptr) {
    static libssl::Functions first;
    first = functions;
    libssl::BioMethod* method =
        first.BIO_meth_new(first.BIO_get_new_index() | libssl::kBioTypeSourceSink, "velquor transport");
    if (method == nullptr || first.BIO_meth_set_write(method, libssl::BioWrite) != 1 ||
        first.BIO_meth_set_read(method, libssl::BioRead) != 1 ||
        first.BIO_meth_set_ctrl(method, libssl::BioControl) != 1) {
      return nullptr;
    }
    bioFunctions = &first;
    bioMethod = method;
  } else if (bioFunctions->BIO_get_data != functions.BIO_get_data) {
    // The transport callbacks serve one library only.
    return nullptr;
  }
  return std::unique_ptr<PlatformTls>(new (std::nothrow) libssl::LibsslTls(functions, bioMethod, trustFile));
}

}  // namespace velquor
