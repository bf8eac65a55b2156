// PemArmor: writing armour around bytes and taking the body of a block out.

#include "pki/formats/pem_armor.h"

#include <cstring>

namespace velquor {

namespace {

// The dashes and spaces on each side of a BEGIN or END text.
int AppendFrame(ByteString& out, int dashCount) {
  // The count is held to 0 to 5, and the spaces fill up to five characters: 4 gives "---- ", 7
  // gives "-----", and a negative count gives five spaces.
  const int dashes = dashCount > 5 ? 5 : (dashCount > 0 ? dashCount : 0);
  int rc = out.AppendRepeated(dashes, '-');
  if (rc == 0 && dashCount < 5) rc = out.AppendRepeated(5 - (dashCount > 0 ? dashCount : 0), ' ');
  return rc;
}

// The frame is mirrored: with a count of 4 and the label X the BEGIN line reads "---- BEGIN X
// ----".
int AppendLine(ByteString& out, const char* word, const char* label, int dashCount) {
  int rc = AppendFrame(out, dashCount);
  if (rc == 0) rc = out.AppendText(word);
  if (rc == 0) rc = out.AppendText(label);
  // The closing spaces come before the closing dashes.
  if (rc == 0 && dashCount < 5) rc = out.AppendRepeated(5 - (dashCount > 0 ? dashCount : 0), ' ');
  if (rc == 0) rc = out.AppendRepeated(dashCount > 5 ? 5 : (dashCount > 0 ? dashCount : 0), '-');
  if (rc == 0) rc = out.AppendBytes("\r\n", 2);
  return rc;
}

}  // namespace

// DER content longer than 127 bytes has a length byte such as 0x81 or 0x82, so ordinary
// certificates and keys are recognised by their first bytes. The scan stops at the first hit.
bool PemArmor::HoldsDer(const char* data, int length) {
  for (int i = 0; i < length; ++i) {
    if (static_cast<unsigned char>(data[i]) >= 0x80) return true;
  }
  return false;
}

int PemArmor::DropToLineEnd(int position) {
  const char* p = Data();
  const int n = Length();
  int end = position;
  while (end < n && p[end] != '\n' && !(p[end] == '\r' && (end + 1 >= n || p[end + 1] != '\n'))) ++end;
  // The line end itself stays: after CR LF the contents start with the LF, after a lone CR with
  // that CR.
  return DropFront(end);
}

int PemArmor::WriteArmour(const char* label, const char* data, int length, int dashCount, int lineWidth,
                          const char* headers) {
  if (label == nullptr) label = "";
  int rc = AppendLine(*this, "BEGIN ", label, dashCount);
  if (rc == 0 && headers != nullptr && headers[0] != 0) {
    // Trailing line ends are cut first so that exactly one empty line separates headers and body,
    // however the caller ended the text.
    int end = static_cast<int>(std::strlen(headers));
    while (end > 0 && (headers[end - 1] == '\r' || headers[end - 1] == '\n')) --end;
    rc = AppendBytes(headers, end);
    if (rc == 0) rc = AppendBytes("\r\n\r\n", 4);
  }
  if (rc == 0) rc = AppendBase64(data, length, 1, lineWidth, 0);
  if (rc == 0) rc = AppendBytes("\r\n", 2);
  if (rc == 0) rc = AppendLine(*this, "END ", label, dashCount);
  // A failure part of the way through must not leave half a block behind.
  if (rc != 0) Clear();
  return rc;
}

int PemArmor::Encode(const char* label, const char* data, int length, int dashCount, int lineWidth,
                     const char* headers) {
  Clear();
  // Here empty data gives no armour at all, whereas the three-argument form still writes the BEGIN
  // and END lines.
  if (data == nullptr || length <= 0) return 0;
  return WriteArmour(label, data, length, dashCount, lineWidth, headers);
}

int PemArmor::Encode(const char* label, const char* data, int length) {
  Clear();
  return WriteArmour(label, data, data == nullptr || length < 0 ? 0 : length, 5, 64, nullptr);
}

int PemArmor::Decode(const char* label, const char* data, int length) {
  if (data == nullptr || length < 0) length = 0;
  if (HoldsDer(data, length)) return Assign(data, length);
  int rc = Assign(data, length);
  if (rc != 0) return rc;
  const int at = label != nullptr && label[0] != 0 ? IndexOf(label) : -1;
  if (at >= 0) {
    // Dropping through the BEGIN line also removes its closing dashes, so the "---" found next
    // belongs to the END line. Without that the body would be cut to nothing.
    rc = DropToLineEnd(at);
    const int cut = rc == 0 ? IndexOf("---") : -1;
    if (cut >= 0) rc = Resize(cut);
  }
  return rc == 0 ? DecodeBase64(0, 0, 0) : rc;
}

}  // namespace velquor
