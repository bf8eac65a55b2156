// CIMD2 packets: building, parsing, operation names and error texts.
#include "messaging/smpp/cimd2_packet.h"

#include <cstdlib>
#include <cstring>

#include "foundation/core/result_codes.h"

namespace velquor {

namespace {

struct ErrorEntry {
  int code;
  const char* text;
};

constexpr ErrorEntry kErrors[] = {
    {0, "No error"},
    {1, "Unexpected operation"},
    {2, "Syntax error"},
    {3, "Unsupported parameter error"},
    {4, "Connection to SMS Center lost"},
    {5, "No response from SMS Center"},
    {6, "General system error"},
    {7, "Cannot find information"},
    {8, "Parameter formatting error"},
    {9, "Requested operation failed"},
    {10, "Temporary congestion error"},
    {100, "Invalid login"},
    {101, "Incorrect access type"},
    {102, "Too many users with this login ID"},
    {103, "Login refused by SMS Center"},
    {104, "Invalid window size"},
    {105, "Windowing disabled"},
    {106, "Virtual SMS Center-based barring"},
    {107, "Invalid subaddr"},
    {108, "Alias account, login refused"},
    {300, "Incorrect destination address"},
    {301, "Incorrect number of destination addresses"},
    {302, "Syntax error in user data parameter"},
    {303, "Incorrect bin/head/normal user data parameter combination"},
    {304, "Incorrect dcs parameter usage"},
    {305, "Incorrect validity period parameters usage"},
    {306, "Incorrect originator address usage"},
    {307, "Incorrect PID parameter usage"},
    {308, "Incorrect first delivery parameter usage"},
    {309, "Incorrect reply path usage"},
    {310, "Incorrect status report request parameter usage"},
    {311, "Incorrect cancel enabled parameter usage"},
    {312, "Incorrect priority parameter usage"},
    {313, "Incorrect tariff class parameter usage"},
    {314, "Incorrect service description parameter usage"},
    {315, "Incorrect transport type parameter usage"},
    {316, "Incorrect message type parameter usage"},
    {318, "Incorrect MMs parameter usage"},
    {319, "Incorrect operation timer parameter usage"},
    {320, "Incorrect dialogue ID parameter usage"},
    {321, "Incorrect alpha originator address usage"},
    {322, "Invalid data for alpha numeric originator"},
    {400, "Incorrect address parameter usage"},
    {401, "Incorrect scts parameter usage"},
    {500, "Incorrect scts parameter usage"},
    {501, "Incorrect mode parameter usage"},
    {502, "Incorrect parameter combination"},
    {600, "Incorrect scts parameter usage"},
    {601, "Incorrect address parameter usage"},
    {602, "Incorrect mode parameter usage"},
    {603, "Incorrect parameter combination"},
    {800, "Changing password failed"},
    {801, "Changing password not allowed"},
    {900, "Unsupported item requested"},
};

const char* BaseName(int operation) {
  switch (operation) {
    case 1: return "Login";
    case 2: return "Logout";
    case 3: return "Submit message";
    case 4: return "Enquire message status";
    case 5: return "Delivery request";
    case 6: return "Cancel message";
    case 8: return "Set";
    case 9: return "Get";
    case 20: return "Deliver message";
    case 23: return "Deliver status report";
    case 40: return "Alive";
    case 98: return "General error response";
    case 99: return "Nack";
    default: return "Unknown";
  }
}

// A decimal number of the whole text; -1 for anything else.
int DecimalOf(const char* p, int n) {
  if (n <= 0 || n > 9) return -1;
  int value = 0;
  for (int i = 0; i < n; ++i) {
    if (p[i] < '0' || p[i] > '9') return -1;
    value = value * 10 + (p[i] - '0');
  }
  return value;
}

}  // namespace

const char* Cimd2ErrorText(int code) {
  for (const ErrorEntry& e : kErrors) {
    if (e.code == code) return e.text;
  }
  return "";
}

void Cimd2OperationName(int operation, ByteString& out) {
  if (operation > 50 && operation < 98) {
    out.Assign(BaseName(operation - 50));
    out.AppendText(" Response");
    return;
  }
  out.Assign(BaseName(operation));
}

void Cimd2Packet::Clear() {
  operation = packetNumber = 0;
  errorCode = -1;
  errorText.Clear();
  text.Clear();
  raw.Clear();
  cursor = 0;
  fields.Clear();
}

int Cimd2Packet::Init(int op, int number) {
  Clear();
  operation = op;
  packetNumber = number;
  text.AppendChar(kCimd2Stx);
  return text.AppendFormat("%02d:%03d\t", op, number);
}

int Cimd2Packet::AddParameter(int code, const char* bytes, int length, bool hex) {
  if (bytes == nullptr) bytes = "";
  if (length < 0) length = static_cast<int>(std::strlen(bytes));
  int rc = text.AppendFormat("%03d:", code);
  if (rc == kOk) rc = hex ? text.AppendHex(bytes, length) : text.AppendBytes(bytes, length);
  if (rc == kOk) rc = text.AppendChar('\t');
  return rc;
}

int Cimd2Packet::AddIntParameter(int code, int value) { return text.AppendFormat("%03d:%d\t", code, value); }

int Cimd2Packet::AppendBytes(const char* bytes, int length) { return text.AppendBytes(bytes, length); }

int Cimd2Packet::Finish() {
  unsigned sum = 0;
  for (int i = 0; i < text.Length(); ++i) sum += static_cast<unsigned char>(text[i]);
  const int rc = text.AppendFormat("%02X", sum & 0xFF);
  return rc != kOk ? rc : text.AppendChar(kCimd2Etx);
}

int Cimd2Packet::Parse(const char* bytes, int length) {
  Clear();
  if (length < 9 || bytes[0] != kCimd2Stx || bytes[3] != ':' || bytes[7] != '\t' || bytes[length - 1] != kCimd2Etx) {
    return kCimd2InvalidPacket;
  }
  if (raw.Assign(bytes, length) != kOk) return kOutOfMemory;
  operation = DecimalOf(bytes + 1, 2);
  packetNumber = DecimalOf(bytes + 4, 3);
  if (operation < 0 || packetNumber < 0) return kCimd2InvalidPacket;
  // Between the header and ETX: TAB-ended parameters, then the checksum
  // when the packet carries one (not checked).
  int end = length - 1;
  if (bytes[end - 1] != '\t') {
    int lastTab = end - 1;
    while (lastTab > 7 && bytes[lastTab] != '\t') --lastTab;
    end = lastTab + 1;
  }
  int at = 8;
  while (at < end) {
    const char* tab = static_cast<const char*>(std::memchr(bytes + at, '\t', static_cast<size_t>(end - at)));
    const int fieldEnd = tab != nullptr ? static_cast<int>(tab - bytes) : end;
    // "CCC:value": the value is everything after the first ':'.
    const char* colon = static_cast<const char*>(std::memchr(bytes + at, ':', static_cast<size_t>(fieldEnd - at)));
    if (colon == nullptr) return kCimd2InvalidPacket;
    const int code = DecimalOf(bytes + at, static_cast<int>(colon - (bytes + at)));
    if (code < 0) return kCimd2InvalidPacket;
    const char* value = colon + 1;
    const int valueLength = static_cast<int>(bytes + fieldEnd - value);
    if (code == 900) {
      errorCode = DecimalOf(value, valueLength);
    } else if (code == 901) {
      if (errorText.Assign(value, valueLength) != kOk) return kOutOfMemory;
    }
    ByteString codeText;
    codeText.AppendInt(code);
    if (fields.AppendBytes(codeText.Data(), codeText.Length()) != kOk ||
        fields.AppendBytes(value, valueLength) != kOk) {
      return kOutOfMemory;
    }
    at = fieldEnd + 1;
  }
  cursor = 0;
  return kOk;
}

bool Cimd2Packet::NextField(int& code, const char*& value, int& valueLength) {
  if (cursor + 1 >= fields.Count()) return false;
  code = std::atoi(fields.GetItem(cursor));
  value = fields.GetItem(cursor + 1);
  valueLength = fields.GetItemLength(cursor + 1);
  cursor += 2;
  return true;
}

const char* Cimd2Packet::ErrorText() const {
  return !errorText.IsEmpty() ? errorText.CStr() : Cimd2ErrorText(errorCode);
}

}  // namespace velquor
