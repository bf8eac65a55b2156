// Signature encodings of DSA and ECDSA: raw r||s (two unsigned big-endian
// halves of one width) and the DER SEQUENCE of two INTEGERs, with the
// conversions between them; and SignatureAlgorithmBase, the common base of
// the RSA, DSA and elliptic-curve engines (algorithm kind, random source,
// key-size check, DER signature parser). Every index into a signature is
// checked against its length before the byte is read.
#pragma once

#include <cstdint>

#include "crypto/random_source.h"
#include "foundation/strings/inline_string.h"

namespace velquor {

namespace signature_codes {
constexpr int kKeySizeRejected = 1206;  // CheckKeySize: size outside the kind's limits
}  // namespace signature_codes

// out = the DER SEQUENCE of the two halves of raw (rawLen / 2 bytes each; an
// odd last byte is not used). raw may be out's own bytes. 0, 445 (a half is
// empty) or 200; out unchanged on failure.
int RawToDerSignature(const uint8_t* raw, int32_t rawLen, ByteString& out);
// 1 when the bytes have the outline of a DER SEQUENCE of two INTEGERs (tags
// and lengths fit inside len), else 0. Contents are not examined.
int IsDerSignature(const uint8_t* bytes, int32_t len);
// out = raw r||s of `width` bytes each when the signature is DER, else a copy
// of the input. 0, 446 (a child is no INTEGER or does not fit the width) or 200.
int DerToRawSignature(const uint8_t* sig, int32_t sigLen, int32_t width, ByteString& out);
// The two INTEGER contents of a DER signature, pointing into its bytes.
struct DerSignatureParts {
  const uint8_t* r = nullptr;
  int32_t rLength = 0;
  const uint8_t* s = nullptr;
  int32_t sLength = 0;
};
// The strict reader of DER signatures. 1 with out set when the bytes are the
// one DER encoding: a SEQUENCE (short length, or a one-byte long length
// where the short form cannot hold it) of exactly two minimal non-negative
// INTEGERs and nothing after it; 0 when they have the outline of a DER
// signature but are not that encoding (a long length that fits the short
// form, bytes after the SEQUENCE, an INTEGER with extra leading zeros or
// negative); -1 when they are no DER signature at all.
int ReadStrictDerSignature(const uint8_t* sig, int32_t len, DerSignatureParts& out);
// out = raw r||s of `width` bytes each from the one DER encoding, or a copy
// of the input when it is no DER and exactly 2 * width bytes long (raw);
// out empty when the bytes are neither (another encoding of a DER signature,
// raw of another length). 0, 446 (an INTEGER wider than the width) or 200.
int StrictSignatureToRaw(const uint8_t* sig, int32_t sigLen, int32_t width, ByteString& out);
// Brings a big-endian value to exactly `width` bytes: zeros in front, or
// leading zeros dropped. 0, 446 (a dropped byte is nonzero, or the first kept
// byte has its top bit set) or 200; an empty value stays empty.
int PadBigEndianInteger(int32_t width, ByteString& value);

// r and s as stored in the INTEGERs (a leading 00 kept).
struct SignatureValuePair {
  ByteString r;
  ByteString s;
};

class SignatureAlgorithmBase {
 public:
  static constexpr int32_t kKindRsa = 0;
  static constexpr int32_t kKindDsa = 1;
  static constexpr int32_t kKindEc = 3;

  explicit SignatureAlgorithmBase(int32_t kind) : algorithmKind(kind) {}

  // RSA: 384-4096 bits in steps of 8; DSA: 512-4096 in steps of 64;
  // 0 or 1206 (also for any other kind).
  int CheckKeySize(int32_t bits) const;
  // 1 with r and s in out when the bytes are a SEQUENCE of two INTEGERs with
  // short-form INTEGER lengths inside len, else 0.
  static int ParseDerSignature(const uint8_t* bytes, int32_t len, SignatureValuePair& out);

  int32_t algorithmKind;
  RandomSource random;
};

}  // namespace velquor
