// The SMPP command names, command-status texts and error texts.
#include "messaging/smpp/sms_gateway_engine.h"

namespace velquor {

const char* const kSmppServiceTypes[kSmppServiceTypeCount] = {"", "CMT", "CPT", "VMN", "VMA", "WAP", "USSD", "CBS"};

bool IsSmppCommand(uint32_t commandId) {
  if (commandId == kSmppGenericNack) return true;
  switch (commandId & ~kSmppResponseBit) {
    case kSmppBindReceiver:
    case kSmppBindTransmitter:
    case kSmppQuerySm:
    case kSmppSubmitSm:
    case kSmppDeliverSm:
    case kSmppUnbind:
    case kSmppReplaceSm:
    case kSmppCancelSm:
    case kSmppBindTransceiver:
    case 0x0B:   // outbind
    case kSmppEnquireLink:
    case kSmppSubmitMulti:
    case 0x102:  // alert_notification
    case kSmppDataSm:
    case 0x111:  // broadcast_sm
    case 0x112:  // query_broadcast_sm
    case 0x113:  // cancel_broadcast_sm
      return true;
    default:
      return false;
  }
}

void SmsGatewayClientEngine::CommandName(uint32_t commandId, ByteString& out) {
  const char* name = "Unrecognized command";
  switch (commandId & ~kSmppResponseBit) {
    case 0: name = "No Operation"; break;
    case kSmppBindReceiver: name = "Bind As Receiver"; break;
    case kSmppBindTransmitter: name = "Bind As Transmitter"; break;
    case kSmppQuerySm: name = "Query SM"; break;
    case kSmppSubmitSm: name = "Submit SM"; break;
    case kSmppDeliverSm: name = "Deliver SM"; break;
    case kSmppUnbind: name = "Unbind"; break;
    case kSmppReplaceSm: name = "Replace SM"; break;
    case kSmppCancelSm: name = "Cancel SM"; break;
    case kSmppBindTransceiver: name = "Bind As Transceiver"; break;
    case kSmppEnquireLink: name = "Enquire Link"; break;
    case kSmppSubmitMulti: name = "Submit Multi"; break;
    case kSmppDataSm: name = "Data SM"; break;
    default: break;
  }
  out.Assign(name);
  if ((commandId & kSmppResponseBit) != 0) out.AppendText(" Response");
}

namespace {

struct StatusText {
  uint32_t status;
  const char* text;
};

constexpr StatusText kStatusTexts[] = {
    {0, "no error"},
    {1, "message length is invalid"},
    {2, "command length is invalid"},
    {3, "command id is invalid"},
    {4, "invalid bind status"},
    {5, "already bound"},
    {6, "invalid priority value"},
    {7, "invalid registered delivery value"},
    {8, "MC error (system unavailable)"},
    {10, "invalid source address"},
    {11, "invalid desination address"},
    {12, "invalid message id"},
    {13, "bind operation failed"},
    {14, "invalid password"},
    {15, "invalid user id"},
    {17, "cancel operation failed"},
    {19, "replace operation failed"},
    {20, "message queue full"},
    {21, "invalid service type"},
    {51, "invalid number of recipients"},
    {52, "invalid distribution list name"},
    {64, "invalid recipient type"},
    {66, "submit with replace option invalid"},
    {67, "invalid esm class"},
    {68, "cannot submit to distribution list"},
    {69, "submit operation failed"},
    {72, "invalid source TON (Type Of Number)"},
    {73, "invalid source NPI (Numbering Plan Indicator)"},
    {80, "invalid destination TON (Type Of Number)"},
    {81, "invalid destination NPI (Numbering Plan Indicator)"},
    {83, "invalid system type"},
    {84, "invalid replace if present value"},
    {85, "invalid number of messages"},
    {88, "message throttled (exceeded message limit)"},
    {97, "invalid scheduled delivery value"},
    {98, "invalid expiration date"},
    {99, "invalid message id"},
    {100, "receiver temporary application error (retry message)"},
    {101, "receiver permanent application error (do not retry message)"},
    {102, "receiver reject errpr (message rejected)"},
    {103, "query operation failed"},
    {192, "error in TLV options"},
    {193, "TLV not allowed for this PDU"},
    {194, "invalid TLV length"},
    {195, "missing an expected TLV"},
    {196, "invalid TLV value"},
    {254, "delivery failure"},
    {255, "unknown error"},
    {256, "unauthorized use of service type"},
    {257, "operation prohibited due to use"},
    {258, "service type unavailable"},
    {259, "service type denied due to use"},
    {260, "invalid data coding scheme"},
    {261, "invalid source address sub unit"},
    {262, "invalid desination address sub unit"},
    {263, "invalid broadcast frequency interval"},
    {264, "invalid broadcast alias name"},
    {265, "invalid broadcast area format"},
    {266, "invalid number of broadcast areas"},
    {267, "invalid broadcast content type"},
    {268, "invalid broadcast message class"},
    {269, "broadcast operation failed"},
    {270, "query broadcast operation failed"},
    {271, "cancel broadcast operation failed"},
};

}  // namespace

const char* SmsGatewayClientEngine::CommandStatusText(uint32_t status) {
  for (const StatusText& entry : kStatusTexts) {
    if (entry.status == status) return entry.text;
  }
  return "no error description available";
}

int SmsGatewayClientEngine::SmppError(int code, const char* detail) {
  const char* base = "General unspecified error";
  switch (code) {
    case kSmppProtocolError: base = "SMPP protocol error"; break;
    case kSmppUserIdWhileBound: base = "You cannot change UserId while connected"; break;
    case kSmppPasswordWhileBound: base = "You cannot change Password while connected"; break;
    case kSmppVersionWhileBound: base = "You cannot change SMPPVersion while connected"; break;
    case kSmppOutOfRange: base = "Field value out of range"; break;
    case kSmppUnsupportedVersion: base = "Unsupported SMPP Version"; break;
    case kSmppRecipientIndex: base = "Recipient index out of bounds"; break;
    case kSmppParameterTooLong: base = "Message parameter too long"; break;
    case kSmppServerDisconnected: base = "Server disconnected"; break;
    default: break;
  }
  lastErrorText.Assign(base);
  if (detail != nullptr && detail[0] != '\0') {
    lastErrorText.AppendText(" (");
    lastErrorText.AppendText(detail);
    lastErrorText.AppendChar(')');
  }
  lastErrorText.AppendChar('.');
  return code;
}

int SmsGatewayClientEngine::CheckProtocol(int required) {
  if (Protocol != kProtocolSmpp && Protocol != kProtocolCimd2) return SetError(kSmppInvalidProtocol, "Invalid protocol.");
  if (required >= 0 && Protocol != required) {
    return SetError(kSmppInvalidProtocol, "This feature is not supported for current protocol.");
  }
  return kOk;
}

}  // namespace velquor
