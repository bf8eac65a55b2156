// Long messages: one text sent whole or split into concatenated parts (a
// user data header in each part, or the SAR parameters), and the split
// preview of "DoSplitLargeMessages", which splits as a send does.
#include <memory>
#include <new>

#include "messaging/smpp/gsm7_codec.h"
#include "messaging/smpp/sms_gateway_engine.h"

namespace velquor {

namespace {

constexpr const char* kTooManyParts = "message part count cannot be longer than 0x0FF";
constexpr const char* kNoRoom = "message length limit must be above the header size";
constexpr const char* kNoRoomForPair = "message length limit must leave room for a surrogate pair";

// The text's bytes widened to character codes, 0-terminated.
std::unique_ptr<uint16_t[]> WidenedCodes(const ByteString& text) {
  const int length = text.Length();
  std::unique_ptr<uint16_t[]> codes(new (std::nothrow) uint16_t[static_cast<size_t>(length) + 1]);
  if (codes == nullptr) return codes;
  for (int i = 0; i < length; ++i) codes[i] = static_cast<unsigned char>(text[i]);
  codes[length] = 0;
  return codes;
}

// UCS-2 by data_coding, as incoming text is read: bit 0x08 without the
// 8-bit bit 0x04.
bool IsUcs2Coding(int dataCoding) { return (dataCoding & 0x0C) == 0x08; }

bool IsHighSurrogate(const char* unit) {
  const int first = static_cast<unsigned char>(unit[0]);
  return first >= 0xD8 && first <= 0xDB;
}

}  // namespace

int SmsGatewayClientEngine::SendMessage(const char* text, int length, const char*& messageId) {
  return SendLongMessage(text, length, 0, DetectCIMDUDH ? 1 : 0, messageId);
}

int SmsGatewayClientEngine::PrepareMessage(const char* text, int length, int binary, ByteString& message) {
  if (DecodeHexStrings) {
    if (message.AppendHexDecoded(text, length) != kOk) return SetOutOfMemoryText(kOutOfMemory);
  } else if (message.Assign(text, length) != kOk) {
    return SetOutOfMemoryText(kOutOfMemory);
  }
  if (Protocol != kProtocolCimd2 || binary != 0 || UseGSM7bitEncoding) return kOk;
  std::unique_ptr<uint16_t[]> codes = WidenedCodes(message);
  ByteString converted;
  if (codes == nullptr || Cimd2EncodeUserText(codes.get(), 0, message.Length(), converted) != kOk ||
      message.CopyFrom(converted) != kOk) {
    return SetOutOfMemoryText(kOutOfMemory);
  }
  return kOk;
}

int SmsGatewayClientEngine::NoGsmCodeError(const uint16_t* codes, int count) {
  int at = 0;
  uint8_t out[3];
  while (at < count && Gsm7EncodeChar(codes[at], out) == kOk) ++at;
  ByteString text;
  text.Format("The text holds a character that GSM 7-bit cannot encode (0x%02X at offset %d).",
              at < count ? codes[at] : 0, at);
  return SetError(kGsm7NoCode, text.CStr());
}

int SmsGatewayClientEngine::SplitParts(const ByteString& message, int binary, int presetReference,
                                       PackedStringList& parts, int& headerSize) {
  parts.Clear();
  const bool cimd = Protocol == kProtocolCimd2;
  const bool header = cimd || SplitMessageMethod == 0;
  headerSize = header ? kGsm7HeaderLength : 0;
  auto takeReference = [&] {
    return presetReference >= 0 ? static_cast<uint8_t>(presetReference) : ++reference;
  };
  if (UseGSM7bitEncoding) {
    // Septets against the octets of one message: 160 in 140 octets, packed
    // or not; an extension character counts two, the header 7.
    const int budget = cimd ? MaxCIMDSMSLength : MaxSMSLength * 8 / 7;
    std::unique_ptr<uint16_t[]> codes = WidenedCodes(message);
    if (codes == nullptr) return SetOutOfMemoryText(kOutOfMemory);
    ByteString septets;
    int consumed = 0;
    int rc = Gsm7EncodeText(codes.get(), 0, message.Length(), 0, 0, consumed, false, septets);
    if (rc == kGsm7NoCode) return NoGsmCodeError(codes.get(), message.Length());
    if (rc != kOk) return SetOutOfMemoryText(rc);
    if (septets.Length() <= budget) return kOk;
    if (budget - (header ? kGsm7HeaderSeptets : 0) < 2) return SmppError(kSmppOutOfRange, kNoRoom);
    rc = SmsSplitGsm7Parts(codes.get(), message.Length(), budget, takeReference(), header,
                           UseGSM7bitEncodingCompression, parts);
    if (rc == kGsm7TooManyParts) return SmppError(kSmppParameterTooLong, kTooManyParts);
    if (rc != kOk) return SetOutOfMemoryText(rc);
    return kOk;
  }
  // Bytes: binary CIMD2 data travels as two hexadecimal characters a byte.
  const int limit = cimd ? (binary == 1 ? MaxCIMDSMSLength / 2 : MaxCIMDSMSLength) : MaxSMSLength;
  const int length = message.Length();
  if (length <= limit) return kOk;
  const bool ucs2 = IsUcs2Coding(DataCoding);
  // UCS-2 parts end on a code unit, never between the halves of a pair.
  const int capacity = ucs2 ? (limit - headerSize) & ~1 : limit - headerSize;
  if (capacity < (ucs2 ? 2 : 1)) return SmppError(kSmppOutOfRange, kNoRoom);
  if (ucs2 && capacity < 4) {
    // One code unit a part: a pair before the last unit would go out in
    // halves.
    for (int at = 0; at + 2 < length; at += 2) {
      if (IsHighSurrogate(message.Data() + at)) return SmppError(kSmppOutOfRange, kNoRoomForPair);
    }
  }
  auto slice = [&](int from) {
    int n = length - from < capacity ? length - from : capacity;
    if (ucs2 && from + n < length && n > 2 && IsHighSurrogate(message.Data() + from + n - 2)) n -= 2;
    return n;
  };
  int count = 0;
  for (int from = 0; from < length; from += slice(from)) ++count;
  if (count >= kGsm7MaxParts) return SmppError(kSmppParameterTooLong, kTooManyParts);
  const uint8_t r = takeReference();
  ByteString part;
  for (int from = 0, k = 1; from < length; ++k) {
    const int n = slice(from);
    part.Clear();
    if (header) {
      const char h[kGsm7HeaderLength] = {5, 0, 3, static_cast<char>(r), static_cast<char>(count), static_cast<char>(k)};
      part.AppendBytes(h, kGsm7HeaderLength);
    }
    if (part.AppendBytes(message.Data() + from, n) != kOk || parts.AppendBytes(part.Data(), part.Length()) != kOk) {
      return SetOutOfMemoryText(kOutOfMemory);
    }
    from += n;
  }
  return kOk;
}

int SmsGatewayClientEngine::SendLongMessage(const char* text, int length, int binary, int udhFlag,
                                            const char*& messageId) {
  messageId = MessageId.CStr();
  if (Protocol < -1 || Protocol > 1) return SetError(kSmppInvalidProtocol, "Invalid protocol.");
  ByteString message;
  int rc = PrepareMessage(text, length, binary, message);
  if (rc != kOk) return rc;
  PackedStringList parts;
  int headerSize = 0;
  if (SplitLargeMessages && SendSubmitPDU) {
    rc = SplitParts(message, binary, -1, parts, headerSize);
    if (rc != kOk) return rc;
  }
  if (parts.Count() == 0) {
    if (UseGSM7bitEncoding) {
      std::unique_ptr<uint16_t[]> codes = WidenedCodes(message);
      if (codes == nullptr) return SetOutOfMemoryText(kOutOfMemory);
      ByteString encoded;
      int consumed = 0;
      rc = Gsm7EncodeText(codes.get(), 0, message.Length(), 0, 0, consumed, UseGSM7bitEncodingCompression, encoded);
      if (rc == kGsm7NoCode) return NoGsmCodeError(codes.get(), message.Length());
      if (rc != kOk || message.CopyFrom(encoded) != kOk) return SetOutOfMemoryText(kOutOfMemory);
    }
    const char* id = nullptr;
    rc = SendMessagePart(message.Data(), message.Length(), binary, udhFlag, 0, id);
    if (rc != kOk) return rc;
    messageId = MessageId.CStr();
    return kOk;
  }
  const bool cimd = Protocol == kProtocolCimd2;
  const int esmUdhi = !cimd && headerSize != 0 ? 1 : 0;
  const int count = parts.Count();
  const bool sar = !cimd && SplitMessageMethod != 0;
  if (sar) {
    const char block[] = {0x02, 0x0C, 0, 2, 0, static_cast<char>(reference), 0x02, 0x0E, 0, 1, static_cast<char>(count),
                          0x02, 0x0F, 0, 1, 0};
    if (sarBlock.Assign(block, sizeof block) != kOk) return SetOutOfMemoryText(kOutOfMemory);
  }
  ByteString ids;
  for (int k = 1; k <= count; ++k) {
    if (sar) sarBlock.MutableData()[sarBlock.Length() - 1] = static_cast<char>(k);
    const char* id = nullptr;
    rc = SendMessagePart(parts.GetItem(k - 1), parts.GetItemLength(k - 1), binary, 1, esmUdhi, id);
    if (rc != kOk) break;
    ids.AppendString(MessageId);
    if (k < count) ids.AppendChar(' ');
  }
  sarBlock.Clear();
  if (rc != kOk) return rc;
  MessageId.CopyFrom(ids);
  messageId = MessageId.CStr();
  return kOk;
}

int SmsGatewayClientEngine::SplitPreview(const char* text, int length, ByteString& result) {
  result.Clear();
  const int r = ++reference;
  ByteString message;
  int rc = PrepareMessage(text, length, 0, message);
  PackedStringList parts;
  int headerSize = 0;
  if (rc == kOk) rc = SplitParts(message, 0, r, parts, headerSize);
  if (rc != kOk) return rc;
  for (int k = 0; k < parts.Count(); ++k) {
    const char* p = parts.GetItem(k);
    const int n = parts.GetItemLength(k);
    const int h = headerSize < n ? headerSize : n;
    if (k > 0) result.AppendChar(';');
    result.AppendHex(p, h);
    result.AppendChar(',');
    if (result.AppendHex(p + h, n - h) != kOk) return SetOutOfMemoryText(kOutOfMemory);
  }
  return kOk;
}

}  // namespace velquor
