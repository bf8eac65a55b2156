// The TFTP wire format shared by the client and the server engine: opcodes,
// block numbering, the standard error texts, a reader of received packets
// and builders that write packets into a caller's buffer. Numbers are 16-bit
// big-endian; texts end with a zero byte (a text without one runs to the end
// of the packet). The reader never reads outside the packet.
#pragma once

#include <cstdint>

namespace velquor::tftp {

enum Opcode : int { kRrq = 1, kWrq = 2, kData = 3, kAck = 4, kError = 5, kOack = 6 };

constexpr int kDefaultBlockSize = 512;
constexpr int kMinBlockSize = 8;
constexpr int kMaxBlockSize = 65464;
constexpr int kHeaderSize = 4;
// The largest packet either engine sends or takes: a block of 65464 bytes.
constexpr int kMaxPacketSize = kMaxBlockSize + kHeaderSize;

// The text of an ERROR code: "Not defined." (0) to "No such user." (7),
// "Unknown." for any other.
const char* StandardErrorText(int code);

// The 16-bit number of the block at position index (1 the first): after
// 65535 the numbers go on from rollover (0 or 1).
uint16_t WireBlockNumber(uint64_t index, int rollover);

// A piece of a packet: bytes up to (not including) a zero byte or the end.
struct Field {
  const char* data = nullptr;
  int length = 0;
  bool EqualsIgnoreCase(const char* text) const;
};

// What a received packet holds. opcode 0 when not even the opcode is there.
struct Packet {
  int opcode = 0;
  int block = -1;         // DATA, ACK: -1 when the packet ends before it
  int errorCode = -1;     // ERROR: -1 when missing
  Field message;          // ERROR: the text after the code
  const char* payload = nullptr;  // DATA: the bytes after the block number
  int payloadLength = 0;
  Field fileName, mode;   // RRQ, WRQ
  const char* options = nullptr;  // RRQ, WRQ, OACK: the option pairs
  int optionsLength = 0;
};

// Reads the fixed fields of a packet of length bytes.
Packet ReadPacket(const char* data, int length);

// Walks option pairs (name, zero, value, zero); a missing value reads as
// empty. Next is false when no byte remains.
class OptionReader {
 public:
  OptionReader(const char* data, int length) : data_(data), left_(length < 0 ? 0 : length) {}
  bool Next(Field& name, Field& value);

 private:
  Field Take();
  const char* data_;
  int left_;
};

// A decimal option value: 0 and the number, -1 for an empty, signed, too
// long or non-digit text.
int ParseOptionNumber(const Field& value, int64_t& out);

// Builders: each writes at buffer + length within capacity bytes and
// returns the new length, or -1 when the packet would not fit.
int PutUInt16(char* buffer, int capacity, int length, int value);
int PutText(char* buffer, int capacity, int length, const char* text, int textLength);
int PutOption(char* buffer, int capacity, int length, const char* name, int64_t value);
int PutOption(char* buffer, int capacity, int length, const Field& name, const char* value);
// ERROR(code, text); the text is cut to what fits.
int BuildError(char* buffer, int capacity, int code, const char* text);
// A 4-byte ACK.
void BuildAck(char* buffer, int block);

}  // namespace velquor::tftp
