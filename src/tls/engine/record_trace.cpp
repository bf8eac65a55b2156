// The "LogSSLPackets" trace: one log line per record with its description
// and hex dumps of the wire and clear forms.
#include "foundation/core/result_codes.h"
#include "tls/engine/tls_engine.h"

namespace velquor {

namespace {

// The result is a string literal that needs no freeing, or nullptr for a type without a name,
// which Describe then prints as a number.
const char* HandshakeName(int type) {
  switch (type) {
    case 0: return "Handshake Protocol: Hello Request";
    case 1: return "Handshake Protocol: Client Hello";
    case 2: return "Handshake Protocol: Server Hello";
    case 4: return "Handshake Protocol: New Session Ticket";
    case 5: return "Handshake Protocol: End of Early Data";
    case 8: return "Handshake Protocol: Encrypted Extensions";
    case 11: return "Handshake Protocol: Certificate";
    case 12: return "Handshake Protocol: Server Key Exchange";
    case 13: return "Handshake Protocol: Certificate Request";
    case 14: return "Handshake Protocol: Server Hello Done";
    case 15: return "Handshake Protocol: Certificate Verify";
    case 16: return "Handshake Protocol: Client Key Exchange";
    case 20: return "Handshake Protocol: Finished";
    default: return nullptr;
  }
}

// Expects a framed record, header included, so byte 0 is the content type. An empty record counts
// as type 0 and ends in the default case.
int Describe(const ByteString& clear, ByteString& out) {
  const int type = clear.Length() > 0 ? clear.Bytes()[0] : 0;
  switch (type) {
    case 20: return out.Assign("ChangeCipherSpecProtocol: ChangeCipherSpec");
    case 21: return out.Assign("Alert");
    case 23: return out.Assign("Application Data Protocol: Application Data");
    case 22: {
      // Byte 5 is the first after the 5-byte header, so a record holding several handshake
      // messages is named after the first. A header without a body gives -1.
      const int message = clear.Length() > 5 ? clear.Bytes()[5] : -1;
      const char* name = HandshakeName(message);
      if (name != nullptr) return out.Assign(name);
      // The cast prints the byte as signed: type 200 appears as -56.
      return out.Format("Handshake Protocol: Unknown (%d)", static_cast<int>(static_cast<int8_t>(message)));
    }
    default:
      return out.Format("Unknown SSL Content Type (%d)", static_cast<int>(static_cast<int8_t>(type)));
  }
}

}  // namespace

// A null wire means the record went unprotected, and clear is then the only form to dump.
int TlsEngine::LogRecord(const ByteString& clear, const ByteString* wire, bool outgoing) {
  if (logRecords == 0) return kOk;
  ByteString description;
  ByteString text;
  int rc = Describe(clear, description);
  if (rc == kOk) {
    // Both lengths include the header. A two-byte alert sent under TLS 1.3 shows 24 bytes here (5
    // + 2 + 1 type + 16 tag) and 7 in the Decrypted line.
    rc = text.Format("[TLS] %s %s (%d bytes)\r\n", outgoing ? "Outgoing" : "Incoming", description.CStr(),
                     wire != nullptr ? wire->Length() : clear.Length());
  }
  if (rc == kOk && wire != nullptr) {
    rc = text.AppendHexDump(wire->Data(), wire->Length(), nullptr);
    if (rc == kOk) rc = text.AppendFormat("\r\n-----Decrypted (%d bytes)-----\r\n", clear.Length());
  }
  // Application data is the user's own (passwords, tokens): its clear form
  // is dumped only with the debug switch on.
  const bool hideClear = clear.Length() > 0 && clear.Bytes()[0] == tls_content_types::kApplicationData &&
                         logDecryptedData == 0;
  if (rc == kOk) {
    rc = hideClear ? text.AppendText("(application data not shown)")
                   : text.AppendHexDump(clear.Data(), clear.Length(), nullptr);
  }
  // The text is logged in one call, and a failed step above logs nothing.
  return rc != kOk ? rc : Log(text.CStr());
}

}  // namespace velquor
