// Syslog message formats: building an outgoing message in the RFC 3164 or
// RFC 5424 layout, and taking a received datagram or frame apart into its
// header fields, structured data and message text. Structured data is
// written and read with the escapes of RFC 5424 6.3.3 (a backslash before
// '"', '\' and ']' in a value), and quoted values may hold spaces and ']'.
#pragma once

#include <cstdint>

#include "foundation/containers/lazy_pointer_array.h"
#include "foundation/strings/inline_string.h"
#include "foundation/strings/string_list.h"

namespace velquor {

// One SD-ELEMENT: its SD-ID and its parameters.
class SyslogStructuredDataElement {
 public:
  const char* GetId() const { return Id.Data(); }
  int SetId(const char* text) { return Id.Assign(text != nullptr ? text : ""); }
  int GetParamCount() const { return ParamNames.Count(); }
  // Resizes both lists to n; the first failing resize code.
  int SetParamCount(int n);
  // "" for an index outside the list.
  const char* GetParamName(int i) const { return ParamNames.Get(i); }
  const char* GetParamValue(int i) const { return ParamValues.Get(i); }
  // The caller checks i.
  int SetParamName(const char* text, int i);
  int SetParamValue(const char* text, int i);
  SyslogStructuredDataElement* Clone() const;

  // Reads the inside of one element (the text between '[' and its ']'): the
  // SD-ID, then PARAM-NAME="PARAM-VALUE" pairs separated by spaces, values
  // unescaped. Empty text or "-" stores nothing. 1 when the whole text is
  // well formed, else 0 with the parameters read before the fault kept.
  int Parse(const char* text, int length);
  // Appends "[" SD-ID (' ' name '="' escaped value '"')* "]". Characters that
  // RFC 5424 does not allow in an SD-ID or PARAM-NAME (outside printable
  // ASCII, '=', ' ', ']', '"') are left out. 0 or 200.
  int Serialize(ByteString& out) const;

  ByteString Id;
  StringList ParamNames;
  StringList ParamValues;
};

using SyslogElementList = LazyPointerArray<SyslogStructuredDataElement>;

// "-" without elements, else every element serialized in order. 0 or 200.
int SerializeStructuredData(SyslogElementList& elements, ByteString& out);

// Reads the SD-ELEMENTs at the start of text into elements (appended). The
// scan honours quotes and escapes, so a ']' inside a value ends nothing.
// *end gets the offset after the last ']' read. 1 when every element was
// complete and well formed, 0 otherwise; -200 when an element cannot be made.
int ParseStructuredData(const char* text, int length, SyslogElementList& elements, int* end);

const char* SyslogFacilityText(int code);
const char* SyslogSeverityText(int code);

// The fields of one outgoing message.
struct SyslogOutgoing {
  int32_t version = 0;  // 0 RFC 3164, 1 RFC 5424
  int32_t facility = 0;
  int32_t severity = 0;
  const char* hostname = "";
  const char* appName = "";
  const char* procId = "";
  const char* msgId = "";
  const char* structData = "";         // whole STRUCTURED-DATA; empty: built from elements
  SyslogElementList* elements = nullptr;
  const char* message = "";
};

// The time of a message: whole seconds since 1970 of the clock to print
// (UTC, or the local wall clock counted as if it were UTC), and for local
// time the offset from UTC in minutes.
struct SyslogClock {
  int64_t wallSeconds = 0;
  bool local = false;
  int32_t offsetMinutes = 0;
};

// The current time for sending, UTC or local.
SyslogClock SyslogNow(bool localTime);

// Builds the message bytes. PRI = ((facility & 31) << 3) | (severity & 7).
// RFC 5424 timestamps end in "Z" for UTC and in "+hh:mm"/"-hh:mm" for local
// time. 0, 200, or 451 when the clock yields no valid date.
int BuildSyslogMessage(const SyslogOutgoing& fields, const SyslogClock& clock, ByteString& out);

// What a received packet holds.
struct SyslogReceived {
  int32_t facility = 1;
  int32_t severity = 5;
  ByteString timestamp;
  ByteString hostname;
  ByteString message;
  bool conforms = false;
  int32_t version = -1;  // the layout found (0 or 1), -1 when no header was read
  ByteString appName;
  ByteString procId;
  ByteString msgId;
  ByteString structData;
  SyslogElementList elements;

  void Clear();
};

// Parses one datagram or frame (length bytes; no terminator needed). A
// malformed packet is never refused: it yields Conforms false and as much as
// could be read. 0, or 200 when memory runs out.
int ParseSyslogPacket(const char* data, int length, SyslogReceived& out);

// Whether a RFC 5424 TIMESTAMP field is "-" or a full date and time with an
// optional fraction of 1 to 6 (or 9) digits and "Z" or a +-hh:mm offset.
bool IsRfc5424Timestamp(const char* text, int length);

}  // namespace velquor
