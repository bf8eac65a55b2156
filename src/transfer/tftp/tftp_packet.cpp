// Reading and building TFTP packets.
#include "transfer/tftp/tftp_packet.h"

#include <cstdio>
#include <cstring>

namespace velquor::tftp {
namespace {

int ReadUInt16(const char* p) {
  return (static_cast<unsigned char>(p[0]) << 8) | static_cast<unsigned char>(p[1]);
}

// The bytes up to a zero byte or the end; *next after the zero byte.
Field TakeText(const char* data, int length, int* used) {
  Field f;
  f.data = data;
  const void* zero = length > 0 ? std::memchr(data, 0, static_cast<std::size_t>(length)) : nullptr;
  if (zero != nullptr) {
    f.length = static_cast<int>(static_cast<const char*>(zero) - data);
    *used = f.length + 1;
  } else {
    f.length = length > 0 ? length : 0;
    *used = f.length;
  }
  return f;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

const char* StandardErrorText(int code) {
  static const char* const kTexts[] = {
      "Not defined.",          "File not found.",       "Access violation.", "Disk full or allocation exceeded.",
      "Illegal TFTP operation.", "Unknown transfer ID.", "File already exists.", "No such user.",
  };
  return (code >= 0 && code <= 7) ? kTexts[code] : "Unknown.";
}

uint16_t WireBlockNumber(uint64_t index, int rollover) {
  if (index <= 65535) return static_cast<uint16_t>(index);
  const uint64_t first = rollover == 1 ? 1 : 0;
  return static_cast<uint16_t>(first + (index - 65536) % (65536 - first));
}

bool Field::EqualsIgnoreCase(const char* text) const {
  const int n = static_cast<int>(std::strlen(text));
  if (n != length) return false;
  for (int i = 0; i < n; ++i) {
    if (Lower(data[i]) != Lower(text[i])) return false;
  }
  return true;
}

Packet ReadPacket(const char* data, int length) {
  Packet p;
  if (data == nullptr || length < 2) return p;
  p.opcode = ReadUInt16(data);
  const char* rest = data + 2;
  const int left = length - 2;
  switch (p.opcode) {
    case kRrq:
    case kWrq: {
      int used = 0;
      p.fileName = TakeText(rest, left, &used);
      int at = used;
      p.mode = TakeText(rest + at, left - at, &used);
      at += used;
      p.options = rest + at;
      p.optionsLength = left - at;
      break;
    }
    case kData:
    case kAck:
      if (left >= 2) {
        p.block = ReadUInt16(rest);
        p.payload = rest + 2;
        p.payloadLength = left - 2;
      }
      break;
    case kError:
      if (left >= 2) {
        p.errorCode = ReadUInt16(rest);
        int used = 0;
        p.message = TakeText(rest + 2, left - 2, &used);
      }
      break;
    case kOack:
      p.options = rest;
      p.optionsLength = left;
      break;
    default:
      break;
  }
  return p;
}

Field OptionReader::Take() {
  int used = 0;
  Field f = TakeText(data_, left_, &used);
  data_ += used;
  left_ -= used;
  return f;
}

bool OptionReader::Next(Field& name, Field& value) {
  if (left_ <= 0) return false;
  name = Take();
  value = Take();
  return true;
}

int ParseOptionNumber(const Field& value, int64_t& out) {
  out = 0;
  if (value.length < 1 || value.length > 18) return -1;
  for (int i = 0; i < value.length; ++i) {
    const char c = value.data[i];
    if (c < '0' || c > '9') return -1;
    out = out * 10 + (c - '0');
  }
  return 0;
}

int PutUInt16(char* buffer, int capacity, int length, int value) {
  if (length < 0 || length + 2 > capacity) return -1;
  buffer[length] = static_cast<char>((value >> 8) & 0xFF);
  buffer[length + 1] = static_cast<char>(value & 0xFF);
  return length + 2;
}

int PutText(char* buffer, int capacity, int length, const char* text, int textLength) {
  if (length < 0 || textLength < 0 || length + textLength + 1 > capacity) return -1;
  if (textLength > 0) std::memcpy(buffer + length, text, static_cast<std::size_t>(textLength));
  buffer[length + textLength] = 0;
  return length + textLength + 1;
}

int PutOption(char* buffer, int capacity, int length, const char* name, int64_t value) {
  char digits[24];
  const int n = std::snprintf(digits, sizeof(digits), "%lld", static_cast<long long>(value));
  length = PutText(buffer, capacity, length, name, static_cast<int>(std::strlen(name)));
  return PutText(buffer, capacity, length, digits, n);
}

int PutOption(char* buffer, int capacity, int length, const Field& name, const char* value) {
  length = PutText(buffer, capacity, length, name.data, name.length);
  return PutText(buffer, capacity, length, value, static_cast<int>(std::strlen(value)));
}

int BuildError(char* buffer, int capacity, int code, const char* text) {
  if (capacity < 5) return -1;
  PutUInt16(buffer, capacity, 0, kError);
  PutUInt16(buffer, capacity, 2, code);
  int n = text != nullptr ? static_cast<int>(std::strlen(text)) : 0;
  if (n > capacity - 5) n = capacity - 5;
  return PutText(buffer, capacity, 4, text, n);
}

void BuildAck(char* buffer, int block) {
  PutUInt16(buffer, 4, 0, kAck);
  PutUInt16(buffer, 4, 2, block);
}

}  // namespace velquor::tftp
