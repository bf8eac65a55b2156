// Cimd2Packet: one CIMD2 packet as text: STX, "OO:NNN" TAB, parameters
// "CCC:value" TAB each, an optional two-digit checksum (the byte sum from
// STX through the last TAB, modulo 256, in upper-case hexadecimal), ETX.
// Built with Init, the Add operations and Finish; a received packet is read
// by Parse into its operation, packet number, error code and text, and its
// parameters, walked in order.
#pragma once

#include <cstdint>

#include "foundation/strings/inline_string.h"
#include "foundation/strings/packed_string_list.h"

namespace velquor {

constexpr char kCimd2Stx = 0x02;
constexpr char kCimd2Etx = 0x03;
constexpr int kCimd2InvalidPacket = 669;
constexpr int kCimd2InvalidMessageId = 670;
constexpr int kCimd2Error = 760;
// Error code 1 of a general error response: "Unexpected operation".
constexpr int kCimd2UnexpectedOperation = 1;
// The longest packet taken from a centre: the largest user data (binary,
// as hexadecimal) with every other parameter fits many times over.
constexpr int kCimd2MaxPacketLength = 16384;

enum Cimd2Operation : int {
  kCimd2Login = 1,
  kCimd2Logout = 2,
  kCimd2Submit = 3,
  kCimd2EnquireStatus = 4,
  kCimd2Cancel = 6,
  kCimd2DeliverMessage = 20,
  kCimd2DeliverStatusReport = 23,
  kCimd2Alive = 40,
  kCimd2ResponseOffset = 50,
  kCimd2GeneralError = 98,
  kCimd2Nack = 99,
};

// The text of a CIMD2 error code ("" for codes without one).
const char* Cimd2ErrorText(int code);
// The name of an operation ("Login", "Alive Response", "Unknown").
void Cimd2OperationName(int operation, ByteString& out);

class Cimd2Packet {
 public:
  void Clear();
  // STX and the header. 0 or 200.
  int Init(int operation, int packetNumber);
  // One parameter; length -1 up to the NUL; hex writes lower-case digits.
  int AddParameter(int code, const char* bytes, int length, bool hex);
  int AddIntParameter(int code, int value);
  int AppendBytes(const char* bytes, int length);
  // The checksum and ETX. 0 or 200.
  int Finish();
  // Reads a received packet. 0, or 669 when it is no packet (too short, no
  // STX, ':' or TAB where the header needs them, no ETX at the end, a
  // parameter without its code).
  int Parse(const char* bytes, int length);
  // The parameters of a parsed packet in order; false past the last.
  bool NextField(int& code, const char*& value, int& valueLength);
  void Rewind() { cursor = 0; }
  const char* ErrorText() const;

  int32_t operation = 0;
  int32_t packetNumber = 0;
  int32_t errorCode = -1;
  ByteString errorText;
  ByteString text;  // the packet being built
  ByteString raw;   // a received packet as it arrived
  int32_t cursor = 0;
  // Parsed parameters: code and value, two items each.
  PackedStringList fields;
};

}  // namespace velquor
