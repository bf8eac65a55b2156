/*
 * Joins, fills and resizes the byte strings that the handshake feeds into its key derivations, and
 * classifies server names. The functions are independent of one another and keep no state.
 */
#include "tls/messages/handshake_values.h"

#include <cstring>
#include <initializer_list>

#include "crypto/provider/crypto_provider.h"
#include "foundation/core/result_codes.h"

namespace velquor {

int ConcatBuffers(const ByteString* a, const ByteString* b, ByteString& out) {
  return ConcatBuffers(a, b, nullptr, out);
}

int ConcatBuffers(const ByteString* a, const ByteString* b, const ByteString* c, ByteString& out) {
  // Joining in a separate buffer lets out be the same object as one of the inputs, and out stays
  // unchanged if an append fails.
  WipingStringBuffer joined;
  int rc = kOk;
  for (const ByteString* part : {a, b, c}) {
    if (rc == kOk && part != nullptr) rc = joined.AppendBytes(part->Data(), part->Length());
  }
  return rc != kOk ? rc : out.Assign(joined.Data(), joined.Length());
}

int FillTlsRandom(int length, ByteString& out) {
  int rc = out.Resize(length < 0 ? 0 : length);
  if (rc != kOk) return rc;
  auto* bytes = reinterpret_cast<uint8_t*>(out.MutableData());
  // Every byte random: a clock in the hello randoms and session ids would
  // let an observer fingerprint the host and link its connections.
  CryptoProvider::SharedRandom.Fill(bytes, 0, out.Length());
  return kOk;
}

int StripLeadingZeroByte(ByteString& value) {
  // Takes off one byte at most: 00 00 05 becomes 00 05.
  if (!value.IsEmpty() && value[0] == 0) value.DropFront(1);
  return kOk;
}

int FitToLength(ByteString& value, int length) {
  // Leading zeros alone are removed, so the number never changes: for length 2, 00 00 05 becomes
  // 00 05, but 01 02 03 stays three bytes and still returns kOk. For length 3, 05 becomes 00 00
  // 05.
  if (length < 0) return kOk;
  while (value.Length() > length && value[0] == 0) value.DropFront(1);
  if (value.Length() >= length) return kOk;
  ByteString padded;
  int rc = padded.AppendRepeated(length - value.Length(), 0);
  if (rc == kOk) rc = padded.AppendBytes(value.Data(), value.Length());
  return rc != kOk ? rc : value.Assign(padded.Data(), padded.Length());
}

bool LooksLikeHostName(const char* serverName) {
  if (serverName == nullptr || *serverName == 0) return false;
  bool hexLetter = false;
  for (const char* p = serverName; *p != 0; ++p) {
    const char c = *p;
    const bool letter = (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    // A character that no numeric address contains settles the question at once; what passes the
    // loop consists of hex digits, dots and colons.
    if (!letter && !(c >= '0' && c <= '9') && c != '.' && c != ':') return true;
    hexLetter = hexLetter || letter;
  }
  const bool colon = std::strchr(serverName, ':') != nullptr;
  const bool dot = std::strchr(serverName, '.') != nullptr;
  // "cafe" has no colon and counts as a name, "ab:1" does not, and "ab:1.2" does because of its
  // dot. Without hex letters, "12.34" is no name while "1:2.3" is.
  if (hexLetter) return !colon || dot;
  return dot && colon;
}

}  // namespace velquor
