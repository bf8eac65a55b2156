// Long messages: one text sent whole or split into concatenated parts (a
// user data header in each part, or the SAR parameters), and the split
// preview of "DoSplitLargeMessages".
#include <memory>
#include <new>

#include "messaging/smpp/gsm7_codec.h"
#include "messaging/smpp/sms_gateway_engine.h"

namespace velquor {

namespace {

constexpr const char* kTooManyParts = "message part count cannot be longer than 0x0FF";
constexpr const char* kNoRoom = "message length limit must be above the header size";

// The text's bytes widened to character codes, 0-terminated.
std::unique_ptr<uint16_t[]> WidenedCodes(const char* text, int length) {
  std::unique_ptr<uint16_t[]> codes(new (std::nothrow) uint16_t[static_cast<size_t>(length) + 1]);
  if (codes == nullptr) return codes;
  for (int i = 0; i < length; ++i) codes[i] = static_cast<unsigned char>(text[i]);
  codes[length] = 0;
  return codes;
}

}  // namespace

int SmsGatewayClientEngine::SendMessage(const char* text, int length, const char*& messageId) {
  return SendLongMessage(text, length, 0, DetectCIMDUDH ? 1 : 0, messageId);
}

int SmsGatewayClientEngine::SendLongMessage(const char* text, int length, int binary, int udhFlag,
                                            const char*& messageId) {
  messageId = MessageId.CStr();
  if (Protocol < -1 || Protocol > 1) return SetError(kSmppInvalidProtocol, "Invalid protocol.");
  const bool cimd = Protocol == kProtocolCimd2;
  int limit = cimd ? (binary == 1 ? MaxCIMDSMSLength / 2 : MaxCIMDSMSLength) : MaxSMSLength;
  ByteString message;
  if (DecodeHexStrings) {
    if (message.AppendHexDecoded(text, length) != kOk) return SetOutOfMemoryText(kOutOfMemory);
  } else if (message.Assign(text, length) != kOk) {
    return SetOutOfMemoryText(kOutOfMemory);
  }
  if (cimd && binary == 0 && !UseGSM7bitEncoding) {
    std::unique_ptr<uint16_t[]> codes = WidenedCodes(message.Data(), message.Length());
    if (codes == nullptr) return SetOutOfMemoryText(kOutOfMemory);
    ByteString converted;
    if (Cimd2EncodeUserText(codes.get(), 0, message.Length(), converted) != kOk) return SetOutOfMemoryText(kOutOfMemory);
    message.CopyFrom(converted);
  }

  ByteString ids;
  if (!SplitLargeMessages || !SendSubmitPDU || message.Length() <= limit) {
    ByteString encoded;
    if (UseGSM7bitEncoding) {
      std::unique_ptr<uint16_t[]> codes = WidenedCodes(message.Data(), message.Length());
      if (codes == nullptr) return SetOutOfMemoryText(kOutOfMemory);
      int consumed = 0;
      const int rc = Gsm7EncodeText(codes.get(), 0, message.Length(), 0, 0, consumed, UseGSM7bitEncodingCompression,
                                    encoded);
      if (rc == kGsm7NoCode) return SetError(kGsm7NoCode, "The text holds a character that GSM 7-bit cannot encode.");
      if (rc != kOk) return SetOutOfMemoryText(rc);
      message.CopyFrom(encoded);
    }
    const char* id = nullptr;
    const int rc = SendMessagePart(message.Data(), message.Length(), binary, udhFlag, 0, id);
    if (rc != kOk) return rc;
  } else {
    const bool header = cimd || SplitMessageMethod == 0;
    const int headerSize = header ? kGsm7HeaderLength : 0;
    if (limit <= headerSize) return SmppError(kSmppOutOfRange, kNoRoom);
    const int esmUdhi = !cimd && header ? 1 : 0;
    const uint8_t r = ++reference;
    PackedStringList parts;
    if (UseGSM7bitEncoding) {
      std::unique_ptr<uint16_t[]> codes = WidenedCodes(message.Data(), message.Length());
      if (codes == nullptr) return SetOutOfMemoryText(kOutOfMemory);
      const int rc = SmsSplitGsm7Parts(codes.get(), message.Length(), limit, r, header, UseGSM7bitEncodingCompression,
                                       parts);
      if (rc == kGsm7TooManyParts) return SmppError(kSmppParameterTooLong, kTooManyParts);
      if (rc != kOk) return SetOutOfMemoryText(rc);
    } else {
      const int capacity = limit - headerSize;
      const int count = (message.Length() + capacity - 1) / capacity;
      if (count >= kGsm7MaxParts) return SmppError(kSmppParameterTooLong, kTooManyParts);
      ByteString part;
      for (int k = 1; k <= count; ++k) {
        part.Clear();
        if (header) {
          const char h[kGsm7HeaderLength] = {5, 0, 3, static_cast<char>(r), static_cast<char>(count), static_cast<char>(k)};
          part.AppendBytes(h, kGsm7HeaderLength);
        }
        const int from = (k - 1) * capacity;
        const int n = message.Length() - from < capacity ? message.Length() - from : capacity;
        if (part.AppendBytes(message.Data() + from, n) != kOk || parts.AppendBytes(part.Data(), part.Length()) != kOk) {
          return SetOutOfMemoryText(kOutOfMemory);
        }
      }
    }
    const int count = parts.Count();
    if (count >= kGsm7MaxParts) return SmppError(kSmppParameterTooLong, kTooManyParts);
    const bool sar = !cimd && SplitMessageMethod != 0;
    if (sar) {
      sarBlock.Clear();
      const char block[] = {0x02, 0x0C, 0, 2, 0, static_cast<char>(r), 0x02, 0x0E, 0, 1, static_cast<char>(count),
                            0x02, 0x0F, 0, 1, 0};
      if (sarBlock.Assign(block, sizeof block) != kOk) return SetOutOfMemoryText(kOutOfMemory);
    }
    int rc = kOk;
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
  }
  messageId = MessageId.CStr();
  return kOk;
}

int SmsGatewayClientEngine::SplitPreview(const char* text, int length, ByteString& result) {
  result.Clear();
  const bool cimd = Protocol == kProtocolCimd2;
  const int headerSize = cimd || SplitMessageMethod == 0 ? kGsm7HeaderLength : 0;
  const int limit = cimd ? MaxCIMDSMSLength : MaxSMSLength;
  const uint8_t r = ++reference;
  PackedStringList parts;
  if (UseGSM7bitEncoding) {
    std::unique_ptr<uint16_t[]> codes = WidenedCodes(text, length);
    if (codes == nullptr) return SetOutOfMemoryText(kOutOfMemory);
    ByteString whole;
    int consumed = 0;
    const int rc = Gsm7EncodeText(codes.get(), 0, length, 0, 0, consumed, UseGSM7bitEncodingCompression, whole);
    if (rc == kOk && whole.Length() <= limit) return kOk;
    if (limit <= kGsm7HeaderLength) return SmppError(kSmppOutOfRange, kNoRoom);
    const int split = SmsSplitGsm7Parts(codes.get(), length, limit, r, headerSize != 0, UseGSM7bitEncodingCompression,
                                        parts);
    if (split == kGsm7TooManyParts) return SmppError(kSmppParameterTooLong, kTooManyParts);
    if (split != kOk) return SetOutOfMemoryText(split);
  } else {
    if (length <= limit) return kOk;
    if (limit <= headerSize) return SmppError(kSmppOutOfRange, kNoRoom);
    const int capacity = limit - headerSize;
    const int count = (length + capacity - 1) / capacity;
    if (count > 255) return SmppError(kSmppParameterTooLong, kTooManyParts);
    ByteString part;
    for (int k = 1; k <= count; ++k) {
      part.Clear();
      if (headerSize != 0) {
        const char h[kGsm7HeaderLength] = {5, 0, 3, static_cast<char>(r), static_cast<char>(count), static_cast<char>(k)};
        part.AppendBytes(h, kGsm7HeaderLength);
      }
      const int from = (k - 1) * capacity;
      const int n = length - from < capacity ? length - from : capacity;
      if (part.AppendBytes(text + from, n) != kOk || parts.AppendBytes(part.Data(), part.Length()) != kOk) {
        return SetOutOfMemoryText(kOutOfMemory);
      }
    }
  }
  if (parts.Count() > 255) return SmppError(kSmppParameterTooLong, kTooManyParts);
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
