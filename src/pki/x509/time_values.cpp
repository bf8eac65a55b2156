// Validity and signing times from "yyyyMMddHHmmss" text to DER.

#include "foundation/der/der_buffer.h"
#include "foundation/strings/text_utils.h"
#include "pki/x509/x509_codec.h"

namespace velquor {

int X509Codec::EncodeTime(const ByteString& time, DerBuffer& out) {
  if (time.IsEmpty()) return x509_codes::kEmptyTime;
  char year[5] = {};
  for (int i = 0; i < 4 && i < time.Length(); ++i) year[i] = time[i];
  const int64_t y = ParseInt64(year);
  // UTCTime holds two year digits read as 1950-2049 (RFC 5280); every other
  // year needs GeneralizedTime.
  const bool utc = y >= 1950 && y <= 2049;
  ByteString contents;
  int rc = contents.Assign(time.Data() + (utc ? 2 : 0), time.Length() - (utc ? 2 : 0));
  if (rc == 0) rc = contents.AppendChar('Z');
  if (rc == 0) rc = out.AppendElement(contents.Data(), contents.Length(), utc ? 23 : 24);
  return rc;
}

}  // namespace velquor
