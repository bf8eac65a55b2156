// The shared reader of SSH wire fields.

#include "pki/formats/ssh/ssh_field_reader.h"

#include "crypto/pubkey/ec_key.h"
#include "pki/formats/certificate_formats.h"

namespace velquor {

// Sets the sticky failure mark and returns the one error code that the field reads share. Each
// read tests the mark before it touches the buffer and ends here when it fails, so a caller may
// read several fields and look at failed() once.
int SshFieldReader::Fail() {
  failed_ = true;
  return certificate_format_codes::kNoKeyText;
}

int SshFieldReader::Text(ByteString& out) {
  if (failed_ || wire_.ReadUInt32Prefixed(out) != 0) return Fail();
  return 0;
}

int SshFieldReader::UInt32(int& out) {
  if (failed_ || wire_.ReadUInt32(out) != 0) return Fail();
  return 0;
}

int SshFieldReader::Skip(int count) {
  if (failed_ || wire_.Skip(count) != 0) return Fail();
  return 0;
}

int SshFieldReader::EcdsaPublic(EcKey& key) {
  ByteString curve;
  ByteString point;
  if (Text(curve) != 0 || Text(point) != 0) return Fail();
  const int index = SshCurveIndex(curve);
  if (index < 0) return Fail();
  // The curve index has to be in place before the point is set, because the point is checked
  // against that curve. A bad point therefore leaves the index already changed in the key.
  key.curveIndex = index;
  key.curveParameters = nullptr;
  if (key.SetCheckedPublicPoint(point) != 0) return Fail();
  return 0;
}

int SshCurveIndex(const ByteString& name) {
  // The position in this array is the curve index that is returned, so the order must not change.
  static const char* const kCurves[3] = {"nistp256", "nistp384", "nistp521"};
  for (int i = 0; i < 3; ++i) {
    if (name.EqualsIgnoreCase(kCurves[i]) != 0) return i;
  }
  return -1;
}

}  // namespace velquor
