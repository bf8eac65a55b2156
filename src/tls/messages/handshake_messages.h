// The Certificate, CertificateRequest (TLS 1.3 form) and CertificateVerify
// message bodies and their wire forms. Like the hello records they read
// peer bytes through a bounds-checked cursor, report the first missing
// field (-1 uint8, 1080 uint16/24/32, 1 a byte run with no byte left) and
// judge no values.
#pragma once

#include <cstdint>

#include "foundation/containers/lazy_pointer_array.h"
#include "foundation/io/wire_buffer.h"
#include "foundation/strings/inline_string.h"
#include "foundation/strings/packed_string_list.h"
#include "tls/messages/hello_records.h"

namespace velquor {

class TlsCertificateMessage {
 public:
  // Every field empty; IsTls13 stays. 0.
  int Clear();
  // TLS 1.3 form (IsTls13 nonzero): uint8-prefixed request context; then
  // the uint24-prefixed list of uint24-prefixed certificates, each followed
  // by its extensions block in the TLS 1.3 form. Entries of length 0 add
  // nothing. 0 or a read code; offset is advanced past the list before the
  // entries are walked.
  int Parse(const char* data, int& offset, int length);
  // out = the body; a certificate without a list in CertificateExtensions
  // gets an empty block. 0 or 200.
  int Serialize(ByteString& out) const;

  int32_t IsTls13 = 0;
  ByteString RequestContext;
  PackedStringList Certificates;
  LazyPointerArray<TlsExtensionList> CertificateExtensions;
};

class TlsCertificateRequest {
 public:
  int Clear();
  // uint8-prefixed context, then the extensions block.
  int Parse(const char* data, int& offset, int length);
  // Appends the body. 0 or 200.
  int Serialize(WireBuffer& out) const;

  ByteString RequestContext;
  TlsExtensionList Extensions;
};

class TlsCertificateVerify {
 public:
  int Clear();
  // uint16 scheme, uint16-prefixed signature (a short signature is taken
  // as it is).
  int Parse(const char* data, int& offset, int length);
  // Appends the body. 0 or 200.
  int Serialize(WireBuffer& out) const;

  int32_t SignatureScheme = 0;
  ByteString Signature;
};

}  // namespace velquor
