// CertificateFormats: PEM blocks in and out, hexadecimal text, the line
// reader and Base64-line test of the block splitter, random bytes.

#include <cstring>

#include "crypto/provider/crypto_provider.h"
#include "pki/formats/certificate_formats.h"
#include "pki/formats/pem_armor.h"
#include "pki/formats/private_key_encryption.h"

namespace velquor {

// Moves binary data into and out of text, and fills buffers with random bytes. The PEM functions
// work in a temporary PemArmor and touch the caller's buffer only once the armor step has returned
// 0. The line reader returns the offset at which the next call starts, so a text can be walked
// line by line and each line put to the Base64 test.
int CertificateFormats::DecodePem(const char* text, const char* pemLabel, ByteString& out, const char* password) {
  PemArmor armor;
  const int length = text != nullptr ? static_cast<int>(std::strlen(text)) : 0;
  const int rc = PrivateKeyEncryption::DecodePemBlock(armor, pemLabel, text, length, password, 1);
  return rc != 0 ? rc : out.Assign(armor.Data(), armor.Length());
}

int CertificateFormats::EncodePem(const char* data, int length, const char* label, ByteString& out) {
  PemArmor armor;
  const int rc = armor.Encode(label, data, length);
  return rc != 0 ? rc : out.Assign(armor.Data(), armor.Length());
}

int CertificateFormats::EncodePem(const char* data, int length, const char* label, int dashCount, int lineWidth,
                                  const char* headers, ByteString& out) {
  PemArmor armor;
  const int rc = armor.Encode(label, data, length, dashCount, lineWidth, headers);
  return rc != 0 ? rc : out.Assign(armor.Data(), armor.Length());
}

// Appends to what out already holds, two digits per byte: 0x4F becomes "4F" or "4f". Null or empty
// data leaves out untouched and counts as success.
int CertificateFormats::AppendHex(const char* data, int length, int upperCase, ByteString& out) {
  const char* digits = upperCase != 0 ? "0123456789ABCDEF" : "0123456789abcdef";
  if (data == nullptr || length < 1) return 0;
  ByteString hex;
  int rc = hex.Resize(2 * length);
  if (rc != 0) return rc;
  char* p = hex.MutableData();
  for (int i = 0; i < length; ++i) {
    // Where char is signed, a byte from 0x80 up would be negative without this cast, and the shift
    // would give an index outside the digits.
    const unsigned char b = static_cast<unsigned char>(data[i]);
    p[2 * i] = digits[b >> 4];
    p[2 * i + 1] = digits[b & 15];
  }
  return out.AppendBytes(hex.Data(), hex.Length());
}

// CRLF counts as one break: "ab\r\ncd" read from 0 gives "ab" and returns 4, then "cd" and 6. An
// empty line still moves the offset on, so a result equal to a non-negative start means the end of
// the text or a failed copy.
int CertificateFormats::ReadTextLine(const ByteString& text, int start, ByteString& line) {
  line.Clear();
  if (start < 0) start = 0;
  const int n = text.Length();
  if (start >= n) return start;
  const char* p = text.Data();
  int end = start;
  while (end < n && p[end] != '\r' && p[end] != '\n') ++end;
  if (line.Assign(p + start, end - start) != 0) return start;
  if (end < n && p[end] == '\r' && end + 1 < n && p[end + 1] == '\n') return end + 2;
  return end < n ? end + 1 : n;
}

// Up to two trailing '=' are dropped before the alphabet test, so "QQ==" passes and "Q===" does
// not. Empty text passes, and the length need not be a multiple of 4.
int CertificateFormats::IsBase64Line(const ByteString& text) {
  int n = text.Length();
  const char* p = text.Data();
  if (n > 0 && p[n - 1] == '=') --n;
  if (n > 0 && p[n - 1] == '=') --n;
  for (int i = 0; i < n; ++i) {
    const char c = p[i];
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
    if (!ok) return 0;
  }
  return 1;
}

// Replaces the content of out with exactly count bytes; a negative count gives an empty buffer.
int CertificateFormats::RandomBytes(int count, ByteString& out) {
  if (count < 0) count = 0;
  const int rc = out.Resize(count);
  if (rc == 0 && count > 0) CryptoProvider::SharedRandom.Fill(reinterpret_cast<uint8_t*>(out.MutableData()), 0, count);
  return rc;
}

}  // namespace velquor
