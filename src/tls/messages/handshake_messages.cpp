/*
 * Converts three handshake message bodies between their fields and wire bytes. The parsers attach
 * a cursor to the caller's bytes, read length-prefixed fields in wire order and advance the
 * caller's offset by what was consumed. The serializers write the same order back. Parsing a
 * certificate list appends to what the object holds, so an object that is used again needs Clear
 * first, and IsTls13 must be set before either direction because it changes the layout.
 */
#include "tls/messages/handshake_messages.h"

#include "foundation/core/result_codes.h"
#include "tls/messages/wire_fields.h"

namespace velquor {

using tls_wire::Attach;
using tls_wire::PutPrefixed;
using tls_wire::ReadPrefixed;

int TlsCertificateMessage::Clear() {
  RequestContext.Clear();
  Certificates.Clear();
  CertificateExtensions.Clear();
  return kOk;
}

int TlsCertificateMessage::Parse(const char* data, int& offset, int length) {
  WireBuffer in;
  Attach(in, data, offset, length);
  int rc = IsTls13 != 0 ? ReadPrefixed(in, 1, RequestContext) : kOk;
  int total = 0;
  if (rc == kOk) rc = in.ReadUInt24(total);
  if (rc != kOk) return rc;
  // An empty list is a valid body, for instance from a client that has no certificate to offer.
  if (total == 0) {
    offset += in.Cursor();
    return kOk;
  }
  ByteString listBytes;
  // The entries are walked in their own cursor, so an entry's length cannot reach past the list
  // into the bytes that follow it.
  rc = in.ReadExact(total, listBytes);
  if (rc != kOk) return rc;
  // From here on a malformed entry returns an error with the offset already moved and the earlier
  // certificates kept.
  offset += in.Cursor();
  WireBuffer list;
  list.AttachBytes(listBytes.Data(), 0, listBytes.Length());
  while (list.Remaining() > 0) {
    int n = 0;
    rc = list.ReadUInt24(n);
    if (rc != kOk) return rc;
    if (n <= 0) continue;
    ByteString certificate;
    rc = list.ReadExact(n, certificate);
    if (rc == kOk) rc = Certificates.AppendBytes(certificate.Data(), certificate.Length());
    if (rc != kOk) return rc;
    // The last entry may end without an extensions block. CertificateExtensions is then one
    // shorter than Certificates, which Serialize allows for.
    if (IsTls13 != 0 && list.Remaining() > 0) {
      TlsExtensionList* extensions = CertificateExtensions.AppendNew();
      if (extensions == nullptr) return kOutOfMemory;
      rc = extensions->Parse(list);
      if (rc != kOk) return rc;
    }
  }
  return kOk;
}

int TlsCertificateMessage::Serialize(ByteString& out) const {
  WireBuffer body;
  int rc = IsTls13 != 0 ? PutPrefixed(body, 1, RequestContext.Data(), RequestContext.Length()) : kOk;
  const int listStart = body.Length();
  // Placeholder for the list length, patched once the entries are written. In TLS 1.3 form with an
  // empty context and one 500-byte certificate, listStart is 1 and the body 1 + 3 + 3 + 500 + 2 =
  // 509 bytes, so the patch stores 509 - 1 - 3 = 505.
  if (rc == kOk) rc = body.PutUInt24(0);
  auto& extensions = const_cast<LazyPointerArray<TlsExtensionList>&>(CertificateExtensions);
  for (int i = 0; rc == kOk && i < Certificates.Count(); ++i) {
    rc = PutPrefixed(body, 3, Certificates.GetItem(i), Certificates.GetItemLength(i));
    if (rc != kOk || IsTls13 == 0) continue;
    const TlsExtensionList* list = i < extensions.Count() ? extensions.At(i) : nullptr;
    // Two zero bytes are an empty extensions block, which the TLS 1.3 form needs after a
    // certificate even when there is nothing to say.
    rc = list != nullptr ? list->Serialize(body) : body.PutUInt16(0);
  }
  if (rc == kOk) rc = body.PatchUInt24(listStart, static_cast<uint32_t>(body.Length() - listStart - 3));
  return rc != kOk ? rc : out.Assign(body.Bytes(), body.Length());
}

int TlsCertificateRequest::Clear() {
  RequestContext.Clear();
  Extensions.Clear();
  return kOk;
}

int TlsCertificateRequest::Parse(const char* data, int& offset, int length) {
  WireBuffer in;
  Attach(in, data, offset, length);
  int rc = ReadPrefixed(in, 1, RequestContext);
  if (rc == kOk) rc = Extensions.Parse(in);
  // The offset moves on success alone, though after an error the context may already have been
  // replaced.
  if (rc == kOk) offset += in.Cursor();
  return rc;
}

int TlsCertificateRequest::Serialize(WireBuffer& out) const {
  const int rc = PutPrefixed(out, 1, RequestContext.Data(), RequestContext.Length());
  return rc != kOk ? rc : Extensions.Serialize(out);
}

int TlsCertificateVerify::Clear() {
  SignatureScheme = 0;
  return Signature.Clear();
}

int TlsCertificateVerify::Parse(const char* data, int& offset, int length) {
  WireBuffer in;
  Attach(in, data, offset, length);
  int scheme = 0;
  int rc = in.ReadUInt16(scheme);
  if (rc != kOk) return rc;
  // Stored before the signature is read, so a failure there leaves the new scheme in place while
  // the offset stays.
  SignatureScheme = scheme;
  rc = ReadPrefixed(in, 2, Signature);
  if (rc == kOk) offset += in.Cursor();
  return rc;
}

int TlsCertificateVerify::Serialize(WireBuffer& out) const {
  const int rc = out.PutUInt16(static_cast<uint32_t>(SignatureScheme));
  return rc != kOk ? rc : PutPrefixed(out, 2, Signature.Data(), Signature.Length());
}

}  // namespace velquor
