// Digest and HMAC formats: a one-way value of the whole input through the
// crypto provider, written as hexadecimal digits or raw bytes.
#include <cstring>

#include "codec/encodings/codec_functions.h"
#include "codec/encodings/codec_support.h"
#include "codec/streams/codec_stream.h"
#include "crypto/provider/crypto_provider.h"
#include "foundation/strings/inline_string.h"
#include "foundation/strings/text_utils.h"

namespace velquor {

namespace {

// Passed to BeginHash unchanged, so these must match the provider's numbering.
constexpr int kSha1Id = 23;
constexpr int kMd5Id = 24;
constexpr int kSha256Id = 25;

// Passes the whole source to the digest or MAC and finishes it; 0, the
// sink's pending error or the operation's failure.
int Feed(CodecStream& source, CodecStream& sink, MessageOperation& op) {
  // ReadLine only cuts the input into chunks here; where a line ends has no meaning for the
  // digest.
  char line[1022 + 1];
  for (;;) {
    const int n = source.ReadLine(line, 1022);
    if (n <= 0) break;
    int rc = sink.TakeError();
    if (rc == 0) rc = op.Update(reinterpret_cast<const uint8_t*>(line), n, 0);
    if (rc != 0) return rc;
  }
  // The closing call carries no data and is made for empty input too, which thus still has a
  // digest.
  return op.Update(nullptr, 0, 1);
}

int Digest(CodecStream& source, CodecStream& sink, int id, int hex, int upperCase) {
  source.SetCompletionMark(1);
  CryptoProvider provider;
  int rc = provider.BeginHash(id, CryptoProvider::kDefaultProvider);
  if (rc != 0) return codec_support::Fail(source, rc);
  // Fetched after BeginHash has succeeded, and asked for its result only after Feed has closed the
  // operation.
  MessageOperation* digest = provider.Message();
  rc = Feed(source, sink, *digest);
  if (rc != 0) return codec_support::Fail(source, rc);
  const int length = digest->ResultLength();
  if (hex) {
    // Room for results of up to 64 bytes; the longest used here, SHA-256, has 32 bytes and fills
    // 64 digits.
    char digits[2 * 64];
    WriteHexDigits(digest->ResultData(), length, digits, upperCase);
    sink.WriteString(digits, 2 * length);
  } else {
    sink.WriteString(digest->ResultData(), length);
  }
  return codec_support::FinishEncode(source, sink);
}

}  // namespace

// The part size is ignored, since the whole value goes to the sink in one write.
int CodecFunctions::Md5Digest(CodecStream& source, CodecStream& sink, uint64_t, int hex, int upperCase) {
  return Digest(source, sink, kMd5Id, hex, upperCase);
}

int CodecFunctions::Sha1Digest(CodecStream& source, CodecStream& sink, uint64_t, int hex, int upperCase) {
  return Digest(source, sink, kSha1Id, hex, upperCase);
}

int CodecFunctions::Sha256Digest(CodecStream& source, CodecStream& sink, uint64_t, int hex, int upperCase) {
  return Digest(source, sink, kSha256Id, hex, upperCase);
}

int CodecFunctions::HmacDigest(CodecStream& source, CodecStream& sink, const ByteString& keyText, int hmacId,
                               int outputLength) {
  source.SetCompletionMark(1);
  WipingStringBuffer key;
  const char* text = keyText.Data();
  // The second character is read only after a '0', so an empty key text is not read past its
  // terminator. "0x0b0b" gives two key bytes, "0b0b" four, and "0X" is not taken as a prefix.
  int rc = text[0] == '0' && text[1] == 'x' ? key.AppendHexDecoded(text + 2) : key.AppendText(text);
  if (rc != 0) return codec_support::Fail(source, rc);
  CryptoProvider provider;
  rc = provider.BeginHmac(hmacId, key.Bytes(), key.Length(), CryptoProvider::kDefaultProvider);
  if (rc != 0) return codec_support::Fail(source, rc);
  MessageOperation* mac = provider.Message();
  rc = Feed(source, sink, *mac);
  if (rc != 0) return codec_support::Fail(source, rc);
  int length = mac->ResultLength();
  // Only shortens: for a 32-byte MAC, 12 writes the first 12 bytes, while -1 and 40 write all 32.
  // With 0 nothing is written.
  if (outputLength >= 0 && outputLength < length) length = outputLength;
  if (length > 0) rc = sink.WriteString(mac->ResultData(), length);
  return codec_support::Fail(source, rc);
}

}  // namespace velquor
