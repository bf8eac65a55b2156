/*
 * Converts signature pairs between raw r||s and DER, and checks key sizes for the shared engine
 * base. There are two ways from DER to raw: DerToRawSignature is lenient and passes input it
 * cannot parse through unchanged, while StrictSignatureToRaw accepts one encoding per signature
 * and leaves out empty for the rest. Both use IsDerSignature to tell DER from raw bytes and
 * PadBigEndianInteger to bring r and s to one width, so that the joined halves can be split in the
 * middle again. ParseDerSignature stands apart with its own header walk and returns the INTEGER
 * contents unpadded.
 */
#include "crypto/pubkey/signature_encoding.h"

#include "crypto/pubkey/big_integer_bytes.h"
#include "crypto/pubkey/key_material.h"
#include "foundation/der/der_buffer.h"
#include "foundation/der/der_element.h"

namespace velquor {

int RawToDerSignature(const uint8_t* raw, int32_t rawLen, ByteString& out) {
  // A length of 65 gives h = 32 and leaves the last byte out; a negative length gives 0 and fails
  // below.
  const int32_t h = rawLen > 0 ? rawLen / 2 : 0;
  if (raw == nullptr || h < 1) return kDerEncodingFailed;
  DerBuffer der;
  int rc = der.BeginIndefinite(0x30);
  if (rc == 0) rc = der.AppendUnsignedInteger(raw, h);
  if (rc == 0) rc = der.AppendUnsignedInteger(raw + h, h);
  if (rc == 0) rc = der.EndConstructed(0);
  // out is written only here, from a separate buffer, which is why raw may point into it and a
  // failure leaves it as it was.
  if (rc == 0) rc = out.Assign(der.Data(), der.Length());
  return rc;
}

int IsDerSignature(const uint8_t* b, int32_t len) {
  if (b == nullptr || len < 6 || b[0] != 0x30) return 0;
  int32_t seqLen = b[1];
  int32_t h = 2;
  if (seqLen >= 0x80) {
    if ((seqLen & 0x7E) != 0) return 0;
    seqLen = b[2];
    h = 3;
  }
  if (seqLen + h > len || b[h] != 0x02) return 0;
  // h <= 3 and len >= 6, so b[h + 1] lies inside.
  const int32_t p = h + b[h + 1] + 2;
  if (p + 1 >= len || b[p] != 0x02) return 0;
  // The last content byte of the second INTEGER must lie inside len. For 30 06 02 01 05 02 01 07,
  // h = 2 and p = 5, so 5 + 1 + 1 = 7 is below 8 and the answer is 1.
  return p + 1 + b[p + 1] < len ? 1 : 0;
}

int PadBigEndianInteger(int32_t width, ByteString& value) {
  const int32_t n = value.Length();
  if (n == width || n == 0) return 0;
  if (width < 1) return kDerMalformed;
  // The first kept byte must not look like a sign bit.
  if (n > width && value.Bytes()[n - width] >= 0x80) return kDerMalformed;
  return KeyMaterialBase::PadComponent(width, value) == 0 ? 0 : kDerMalformed;
}

int DerToRawSignature(const uint8_t* sig, int32_t sigLen, int32_t width, ByteString& out) {
  const int32_t len = sigLen < 0 ? 0 : sigLen;
  auto copyInput = [&]() { return out.Assign(sig, sig == nullptr ? 0 : len); };
  if (IsDerSignature(sig, len) == 0) return copyInput();
  DerElement element;
  int rc = element.Assign(sig, len);
  if (rc != 0) return rc;
  // The child count must be known to be 2 before FirstChild and NextSibling are dereferenced
  // below.
  if (element.Parse(0) != 0 || element.ChildCount() != 2) return copyInput();
  ByteString r, s;
  rc = element.FirstChild()->GetUnsignedInteger(0, r);
  if (rc == 0) rc = element.FirstChild()->NextSibling()->GetUnsignedInteger(0, s);
  // A zero INTEGER leaves no magnitude byte; it still takes its width.
  if (rc == 0 && r.IsEmpty()) rc = r.AppendChar(0);
  if (rc == 0 && s.IsEmpty()) rc = s.AppendChar(0);
  if (rc == 0) rc = PadBigEndianInteger(width, r);
  if (rc == 0) rc = PadBigEndianInteger(width, s);
  if (rc == 0) rc = r.AppendString(s);
  if (rc == 0) rc = out.CopyFrom(r);
  return rc;
}

int ReadStrictDerSignature(const uint8_t* sig, int32_t len, DerSignatureParts& out) {
  if (sig == nullptr || len < 2 || sig[0] != 0x30) return -1;
  int32_t header = 2;
  int32_t bodyLength = 0;
  if (sig[1] < 0x80) {
    bodyLength = sig[1];
  } else if (sig[1] == 0x81 && len >= 3) {
    bodyLength = sig[2];
    header = 3;
    if (bodyLength < 0x80) return 0;  // a long form where the short one fits
  } else {
    return -1;
  }
  // Bytes after the SEQUENCE give 0 when the outline still holds; a SEQUENCE claiming more than
  // len gives -1.
  if (header + bodyLength != len) return len > header + bodyLength && IsDerSignature(sig, len) ? 0 : -1;
  int32_t at = header;
  const uint8_t* parts[2];
  int32_t lengths[2];
  for (int i = 0; i < 2; ++i) {
    if (at + 2 > len || sig[at] != 0x02 || sig[at + 1] >= 0x80) return -1;
    lengths[i] = sig[at + 1];
    parts[i] = sig + at + 2;
    at += 2 + lengths[i];
    if (at > len) return -1;
  }
  // Both INTEGERs fit, but the SEQUENCE holds more after them.
  if (at != len) return 0;
  for (int i = 0; i < 2; ++i) {
    if (!IsMinimalPositiveInteger(parts[i], lengths[i])) return 0;
  }
  // out is set only on success and borrows from sig, so it is valid only as long as those bytes
  // are.
  out.r = parts[0];
  out.rLength = lengths[0];
  out.s = parts[1];
  out.sLength = lengths[1];
  return 1;
}

int StrictSignatureToRaw(const uint8_t* sig, int32_t sigLen, int32_t width, ByteString& out) {
  out.Clear();
  DerSignatureParts parts;
  const int form = ReadStrictDerSignature(sig, sigLen, parts);
  if (form < 0 && IsDerSignature(sig, sigLen) == 0) {
    // Status 0 also covers rejected input, so a caller has to test out for emptiness.
    return width > 0 && sigLen == 2 * width ? out.Assign(sig, sigLen) : 0;
  }
  if (form <= 0) return 0;
  ByteString r, s;
  // A minimal INTEGER starts with 00 only before a set top bit.
  const int32_t rSkip = parts.r[0] == 0 ? 1 : 0, sSkip = parts.s[0] == 0 ? 1 : 0;
  int rc = r.Assign(parts.r + rSkip, parts.rLength - rSkip);
  if (rc == 0) rc = s.Assign(parts.s + sSkip, parts.sLength - sSkip);
  if (rc != 0) return rc;
  if (r.IsEmpty() || s.IsEmpty() || r.Length() > width || s.Length() > width) {
    // Zero (no magnitude byte) is no signature; wider than the width cannot be one.
    return r.IsEmpty() || s.IsEmpty() ? 0 : kDerMalformed;
  }
  rc = PadBigEndianInteger(width, r);
  if (rc == 0) rc = PadBigEndianInteger(width, s);
  if (rc == 0) rc = r.AppendString(s);
  return rc != 0 ? rc : out.CopyFrom(r);
}

int SignatureAlgorithmBase::CheckKeySize(int32_t bits) const {
  // The step differs by kind: 1032 bits passes for RSA (129 bytes) but not for DSA, as 1032 % 64
  // is 8.
  if (algorithmKind == kKindRsa && bits >= 384 && bits <= 4096 && bits % 8 == 0) return 0;
  if (algorithmKind == kKindDsa && bits >= 512 && bits <= 4096 && bits % 64 == 0) return 0;
  return signature_codes::kKeySizeRejected;
}

int SignatureAlgorithmBase::ParseDerSignature(const uint8_t* b, int32_t len, SignatureValuePair& out) {
  if (b == nullptr || len < 6 || b[0] != 0x30) return 0;
  // 64 bits hold a four-byte length plus h without overflow.
  int64_t seqLen = b[1];
  int32_t h = 2;
  if (seqLen >= 0x80) {
    const int32_t k = static_cast<int32_t>(seqLen & 0x7F);
    if (k > 4) return 0;
    seqLen = 0;
    if (k > 0) {
      if (k + 2 > len) return 0;
      // For 30 82 01 00, k = 2 gives seqLen = 256 and h = 4.
      for (int32_t i = 0; i < k; ++i) seqLen = (seqLen << 8) | b[2 + i];
      h = k + 2;
    }
  }
  if (seqLen + h > len || h + 1 >= len || b[h] != 0x02) return 0;
  const int32_t lenR = b[h + 1];
  const int32_t e1 = h + lenR + 2;
  if (e1 > len) return 0;
  // r is stored before s is examined, so out.r may already be changed when the result is 0.
  if (out.r.Assign(b + h + 2, lenR) != 0) return 0;
  if (e1 + 1 >= len || b[e1] != 0x02) return 0;
  const int32_t lenS = b[e1 + 1];
  if (e1 + lenS + 2 > len) return 0;
  if (out.s.Assign(b + e1 + 2, lenS) != 0) return 0;
  return 1;
}

}  // namespace velquor
