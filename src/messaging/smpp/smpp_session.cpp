// The SMPP session: reset, logon and bind, unbind, enquire_link, the
// request and response PDUs with the blocking wait for a response, and the
// handling of every PDU the centre sends (enquire_link and deliver_sm
// answered here, responses routed to the waiting request).
#include <cstring>

#include "foundation/io/wire_buffer.h"
#include "messaging/smpp/gsm7_codec.h"
#include "messaging/smpp/sms_gateway_engine.h"
#include "messaging/smpp/user_data_header.h"

namespace velquor {

namespace {

uint32_t ReadUInt32(const char* p) {
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | uint32_t{b[3]};
}

void PutUInt32(ByteString& out, uint32_t value) {
  NetworkOrderPduBuffer::AppendIntBytes(out, static_cast<int32_t>(value), 4);
}

}  // namespace

SmsGatewayClientEngine::SmsGatewayClientEngine() { Reset(); }

int SmsGatewayClientEngine::Reset() {
  const int ok = ProtocolClient::Reset();
  // PDUs arrive in arbitrary pieces: every received block is delivered raw.
  tlsLineBuffer.SetLineMode(false);
  pauseAfterReply = false;
  ResetComponent();
  return ok;
}

int SmsGatewayClientEngine::ResetComponent() {
  if (socketHandle >= 0) TlsClientSocket::SetConnected(false, 0);
  SMPPVersion = 1;
  ServiceType = SourceTON = DestinationTON = DestinationNPI = 0;
  SourceNPI = 1;
  MessageMode = MessageType = ANSISpecificFeatures = GSMSpecificFeatures = 0;
  MCReceipt = SMEAcknowledgement = 0;
  MessagePriority = 1;
  DataCoding = ProtocolId = 0;
  bound = false;
  IntermediateNotification = false;
  MessageInDataCoding = 0;
  SenderAddress.Clear();
  UserId.Clear();
  Password.Clear();
  SystemType.Clear();
  MessageExpiration.Clear();
  ScheduledDelivery.Clear();
  AddressRange.Clear();
  recipients.Clear();
  std::memset(recipientTypes, 0, sizeof recipientTypes);
  MessageId.Clear();
  requestBody.Clear();
  lastCommandId = lastCommandStatus = lastSequence = sequence = 0;
  MaxSMSLength = 140;
  MaxCIMDSMSLength = 160;
  input.Clear();
  inputStart = 0;
  responseBody.Clear();
  busy = false;
  bindMode = kBindTransceiver;
  SynchronousSendMessage = SynchronousSendCommand = true;
  responseAwaited = true;
  MessageInDestinationAddress.Clear();
  DecodeHexStrings = false;
  CustomTLV.Clear();
  SplitLargeMessages = false;
  SplitMessageMethod = 0;
  MessageInTimestamp.Clear();
  MessageInReceiptedMessageId.Clear();
  SendSubmitPDU = true;
  Protocol = kProtocolSmpp;
  SubAddr = 0;
  WaitForBanner.Clear();
  StatusReportRequest = 0;
  DetectCIMDUDH = false;
  UseGSM7bitEncoding = false;
  UseGSM7bitEncodingCompression = true;
  ReplaceIfPresent = false;
  BinaryDataCoding = true;
  PDUFormat = 0;
  sarBlock.Clear();
  splitResult.Clear();
  responseStatus = 0;
  inputFailure = 0;
  inputFailureText.Clear();
  RemoteHost.Clear();
  RemotePort = kSmppDefaultPort;
  SetTimeout(TimeoutInMilliseconds ? 60000 : 60, false);
  return 0;
}

// ---- Session -------------------------------------------------------------------

int SmsGatewayClientEngine::Logon(const char* userId, const char* password) {
  // From an event of a logon (its connection's, its trail's), also the
  // automatic one of a send: refused before anything changes.
  return RunUnlessBusy(loggingOn_, [&] { return ConnectAndBind(userId, password); });
}

int SmsGatewayClientEngine::ConnectAndBind(const char* userId, const char* password) {
  if (userId != nullptr && std::strcmp(userId, UserId.CStr()) != 0) {
    const int rc = SetUserId(userId);
    if (rc != kOk) return rc;
  }
  if (password != nullptr && std::strcmp(password, Password.CStr()) != 0) {
    const int rc = SetPassword(password);
    if (rc != kOk) return rc;
  }
  sequence = 0;
  input.Clear();
  inputStart = 0;
  inputFailure = 0;
  int rc = kOk;
  if (!IsConnected()) rc = Connect();
  if (rc != kOk) return rc;
  rc = Protocol == kProtocolCimd2 ? Cimd2Login() : Bind();
  if (rc != kOk) return rc;
  bound = true;
  FireConnected(0, "OK.");
  return kOk;
}

int SmsGatewayClientEngine::Bind() {
  int rc = CheckProtocol(kProtocolSmpp);
  if (rc != kOk) return rc;
  lastSequence = 0;
  responseAwaited = true;
  requestBody.Clear();
  rc = requestBody.WriteCString(UserId.Data(), UserId.Length());
  if (rc == kOk) rc = requestBody.WriteCString(Password.Data(), Password.Length());
  if (rc == kOk) rc = requestBody.WriteCString(SystemType.Data(), SystemType.Length());
  static constexpr char kVersions[] = "P43";
  if (rc == kOk) rc = requestBody.WriteInt(kVersions[SMPPVersion >= 0 && SMPPVersion <= 2 ? SMPPVersion : 1], 1);
  if (rc == kOk) rc = requestBody.WriteInt(SourceTON, 1);
  if (rc == kOk) rc = requestBody.WriteInt(SourceNPI, 1);
  if (rc == kOk) rc = requestBody.WriteCString(AddressRange.Data(), AddressRange.Length());
  if (rc != kOk) return SetOutOfMemoryText(rc);
  uint32_t id;
  switch (bindMode) {
    case kBindTransceiver: id = kSmppBindTransceiver; break;
    case kBindTransmitter: id = kSmppBindTransmitter; break;
    case kBindReceiver: id = kSmppBindReceiver; break;
    default: return kOk;
  }
  return SendPdu(id, requestBody.Data(), requestBody.Length(), true);
}

int SmsGatewayClientEngine::Connect() {
  const int mode = GetSslStartMode();
  const bool tls = mode == kSslStartImplicit || (mode == kSslStartAutomatic && RemotePort != kSmppDefaultPort);
  int rc = SetTlsActive(tls);
  if (rc != kOk) return rc;
  input.Clear();
  inputStart = 0;
  inputFailure = 0;
  rc = ProtocolClient::Connect();
  if (rc == kOk) SetAcceptData(true);
  return rc;
}

int SmsGatewayClientEngine::Disconnect() {
  int rc = kOk;
  if (Protocol == kProtocolSmpp) {
    responseAwaited = true;
    if (bound && IsConnected()) rc = Unbind();
  } else if (Protocol == kProtocolCimd2) {
    if (bound && IsConnected()) rc = Cimd2Logout();
  } else {
    return SetError(kSmppInvalidProtocol, "Invalid protocol.");
  }
  bound = false;
  const int closed = ProtocolClient::Disconnect();
  return rc != kOk ? rc : closed;
}

int SmsGatewayClientEngine::Unbind() {
  responseAwaited = true;
  requestBody.Clear();
  const int rc = SendPdu(kSmppUnbind, "", 0, true);
  if (rc == kOk) bound = false;
  return rc;
}

int SmsGatewayClientEngine::CheckLink() {
  if (Protocol == kProtocolCimd2) return Cimd2Alive();
  const int rc = CheckProtocol(kProtocolSmpp);
  if (rc != kOk) return rc;
  responseAwaited = true;
  requestBody.Clear();
  return SendPdu(kSmppEnquireLink, "", 0, true);
}

int SmsGatewayClientEngine::Interrupt() {
  const int rc = Disconnect();
  busy = false;
  return rc;
}

int SmsGatewayClientEngine::OnDisconnectComplete(int code) {
  bound = false;
  return MessagingProtocolClient::OnDisconnectComplete(code);
}

// ---- Requests and responses ----------------------------------------------------

int SmsGatewayClientEngine::TrailPdu(int direction, const char* pdu, int length, int commandLength,
                                     uint32_t commandId, uint32_t status, uint32_t sequenceNumber) {
  if (!eventsReachHost) return kOk;
  ByteString name;
  CommandName(commandId, name);
  const char* statusText = direction == kTrailSent && (commandId & kSmppResponseBit) == 0 ? "" : CommandStatusText(status);
  if (PDUFormat == 0) {
    return FirePduTrail(direction, pdu, length, commandLength, commandId, name.CStr(), statusText, sequenceNumber);
  }
  ByteString shown;
  if (PDUFormat == 1) {
    shown.AppendHex(pdu, length);
  } else {
    shown.AppendHexDump(pdu, length, "");
  }
  return FirePduTrail(direction, shown.Data(), shown.Length(), commandLength, commandId, name.CStr(), statusText,
                      sequenceNumber);
}

int SmsGatewayClientEngine::CheckAwaitDepth() {
  // Requests made from handlers while others wait nest their waits: their
  // number is bounded, so that a centre's flow cannot nest them without end.
  if (awaitDepth < kMaxNestedRequests) return kOk;
  return SetError(kFailed, "Too many requests wait inside one another.");
}

void SmsGatewayClientEngine::BeginAwait(AwaitedResponse& request) {
  request.outer = awaited;
  awaited = &request;
  ++awaitDepth;
}

void SmsGatewayClientEngine::EndAwait(AwaitedResponse& request) {
  awaited = request.outer;
  --awaitDepth;
}

SmsGatewayClientEngine::AwaitedResponse* SmsGatewayClientEngine::AwaitedFor(uint32_t sequenceNumber) {
  for (AwaitedResponse* r = awaited; r != nullptr; r = r->outer) {
    if (r->sequence == sequenceNumber && !r->ready) return r;
  }
  return nullptr;
}

int SmsGatewayClientEngine::SendPdu(uint32_t commandId, const char* body, int bodyLength, bool wait) {
  if (wait && CheckAwaitDepth() != kOk) return kFailed;
  ByteString pdu;
  const uint32_t number = ++sequence;
  PutUInt32(pdu, static_cast<uint32_t>(bodyLength) + kSmppHeaderLength);
  PutUInt32(pdu, commandId);
  PutUInt32(pdu, 0);
  PutUInt32(pdu, number);
  if (pdu.AppendBytes(body, bodyLength) != kOk) return SetOutOfMemoryText(kOutOfMemory);

  const bool bindCommand =
      commandId == kSmppBindReceiver || commandId == kSmppBindTransmitter || commandId == kSmppBindTransceiver;
  if (bindCommand && GetMaskSensitiveData()) {
    // The password is the second C-octet string of the body.
    ByteString shown;
    shown.CopyFrom(pdu);
    char* p = shown.MutableData() + kSmppHeaderLength;
    const char* end = shown.Data() + shown.Length();
    while (p < end && *p != '\0') ++p;
    if (p < end) ++p;
    while (p < end && *p != '\0') *p++ = '*';
    TrailPdu(kTrailSent, shown.Data(), shown.Length(), bodyLength, commandId, 0, number);
  } else {
    TrailPdu(kTrailSent, pdu.Data(), pdu.Length(), bodyLength, commandId, 0, number);
  }

  const bool wasBusy = busy;
  busy = busy || wait;
  inputFailure = 0;
  int rc = Send(pdu.Data(), pdu.Length(), false, 0);
  if (rc != kOk || !wait) {
    busy = wasBusy;
    SetAcceptData(true);
    return rc;
  }

  AwaitedResponse request;
  request.commandId = commandId | kSmppResponseBit;
  request.sequence = number;
  BeginAwait(request);
  StartDeadline();
  enum class End { kResponse, kInputFailure, kLinkLost, kWaitStopped } end = End::kResponse;
  // "Timeout." or "Interrupted." as the wait step said.
  ByteString waitText;
  while (!request.ready) {
    if (inputFailure != 0) {
      end = End::kInputFailure;
      break;
    }
    if (!IsConnected()) {
      end = End::kLinkLost;
      break;
    }
    SetAcceptData(true);
    if (WaitReadingNested(SelectWaitMillis) == 0) {
      end = End::kWaitStopped;
      waitText.CopyFrom(lastErrorText);
      break;
    }
  }
  EndAwait(request);
  busy = wasBusy;
  // The wait this one ran within has its time again from here.
  if (awaited != nullptr) StartDeadline();
  if (IsConnected()) SetAcceptData(true);
  // The texts are set after delivery resumed, which may report on the link.
  switch (end) {
    case End::kResponse: break;
    case End::kInputFailure: rc = SetError(inputFailure, inputFailureText.CStr()); break;
    case End::kLinkLost: rc = SmppError(kSmppServerDisconnected, ""); break;
    case End::kWaitStopped: rc = SetError(kInterrupted, waitText.CStr()); break;
  }
  if (rc == kOk && request.mismatchedId != 0) {
    // A response with the request's number that answers another command.
    ByteString detail, name;
    CommandName(request.mismatchedId, detail);
    detail.AppendText(" received for ");
    CommandName(commandId, name);
    detail.AppendString(name);
    rc = SmppError(kSmppProtocolError, detail.CStr());
  }
  if (rc == kOk && responseBody.LoadPdu(request.pdu.Data(), request.pdu.Length()) != kOk) {
    rc = SetError(kSmppPduLength, responseBody.ErrorText());
  }
  if (rc != kOk) {
    responseBody.Clear();
    return rc;
  }
  responseStatus = request.status;
  if (responseStatus != 0) {
    return SmppError(kSmppProtocolError, CommandStatusText(responseStatus));
  }
  return kOk;
}

int SmsGatewayClientEngine::SendResponse(uint32_t commandId, uint32_t status, uint32_t sequenceNumber) {
  ByteString pdu;
  const bool deliverResponse = commandId == (kSmppDeliverSm | kSmppResponseBit);
  PutUInt32(pdu, deliverResponse ? 17 : 16);
  PutUInt32(pdu, commandId);
  PutUInt32(pdu, status);
  PutUInt32(pdu, sequenceNumber);
  // deliver_sm_resp carries an empty message_id.
  if (deliverResponse) pdu.AppendChar('\0');
  TrailPdu(kTrailSent, pdu.Data(), pdu.Length(), 0, commandId, status, sequenceNumber);
  return Send(pdu.Data(), pdu.Length(), false, 0);
}

// ---- Received data -------------------------------------------------------------

int SmsGatewayClientEngine::ReportDataIn(char* data, int length, bool eol) {
  (void)eol;
  if (Protocol == kProtocolCimd2) return Cimd2HandleInput(data, length);
  return HandleInput(data, length);
}

int SmsGatewayClientEngine::RefuseLength(uint32_t length, uint32_t sequenceNumber) {
  ByteString detail("invalid command length ");
  detail.AppendUInt(length);
  SendResponse(kSmppGenericNack, kSmppStatusInvalidCommandLength, sequenceNumber);
  SmppError(kSmppProtocolError, detail.CStr());
  inputFailure = kSmppProtocolError;
  inputFailureText.CopyFrom(lastErrorText);
  input.Clear();
  inputStart = 0;
  FireError(kSmppProtocolError, inputFailureText.CStr());
  TlsClientSocket::SetConnected(false, 0);
  return kSmppProtocolError;
}

int SmsGatewayClientEngine::HandleInput(const char* data, int length) {
  if (inputFailure != 0) return kOk;  // the link is being closed
  if (length > 0 && input.AppendBytes(data, length) != kOk) return SetOutOfMemoryText(kOutOfMemory);
  int rc = kOk;
  // PDUs are taken from inputStart on; the bytes before it are dropped once
  // at the end, so that a read holding many PDUs is not moved once for each.
  while (rc == kOk && input.Length() - inputStart >= 4) {
    const char* head = input.Data() + inputStart;
    const int buffered = input.Length() - inputStart;
    const uint32_t commandLength = ReadUInt32(head);
    if (commandLength < kSmppHeaderLength || commandLength > kSmppMaxPduLength) {
      const uint32_t number = buffered >= kSmppHeaderLength ? ReadUInt32(head + 12) : 0;
      return RefuseLength(commandLength, number);
    }
    if (static_cast<int>(commandLength) > buffered) break;
    // The PDU leaves the input before it is handled: a handler that waits
    // again sees only what follows it.
    ByteString pdu;
    if (pdu.Assign(head, static_cast<int>(commandLength)) != kOk) {
      rc = SetOutOfMemoryText(kOutOfMemory);
      break;
    }
    inputStart += static_cast<int>(commandLength);
    rc = HandlePdu(pdu.Data(), pdu.Length());
  }
  if (inputStart > 0) {
    input.DropFront(inputStart);
    inputStart = 0;
  }
  return rc;
}

int SmsGatewayClientEngine::HandlePdu(const char* pdu, int length) {
  lastCommandId = ReadUInt32(pdu + 4);
  lastCommandStatus = ReadUInt32(pdu + 8);
  lastSequence = ReadUInt32(pdu + 12);
  const uint32_t commandId = lastCommandId;
  const uint32_t number = lastSequence;
  TrailPdu(kTrailReceived, pdu, length, length, commandId, lastCommandStatus, number);

  if ((commandId & kSmppResponseBit) == 0) {
    if (commandId == kSmppEnquireLink) return SendResponse(kSmppEnquireLink | kSmppResponseBit, 0, number);
    if (commandId == kSmppDeliverSm) {
      uint32_t status = 0;
      if (ParseDeliverSm(pdu, length, status) != kOk) {
        // An unreadable message is refused and dropped, so that the PDUs
        // behind it still arrive.
        ByteString text;
        text.CopyFrom(lastErrorText);
        SendResponse(kSmppDeliverSm | kSmppResponseBit, kSmppStatusInvalidLength, number);
        FireError(kSmppProtocolError, text.CStr());
        return kOk;
      }
      return SendResponse(kSmppDeliverSm | kSmppResponseBit, status, number);
    }
    if (commandId == kSmppUnbind) {
      SendResponse(kSmppUnbind | kSmppResponseBit, 0, number);
      bound = false;
      return kOk;
    }
    // A command SMPP does not define gets generic_nack (SMPP 3.4 section
    // 4.3); the others it defines (alert_notification, outbind) need no
    // answer here.
    if (!IsSmppCommand(commandId)) return SendResponse(kSmppGenericNack, kSmppStatusInvalidCommandId, number);
    return kOk;
  }
  // A response: the awaited one ends the wait; others are shown in the
  // trail only. A generic_nack of the awaited request ends it with its
  // status too; a response of another command with its number fails it.
  AwaitedResponse* r = AwaitedFor(number);
  if (r == nullptr) return kOk;
  if (commandId != r->commandId && !(commandId == kSmppGenericNack && lastCommandStatus != 0)) {
    r->mismatchedId = commandId;
  } else if (r->pdu.Assign(pdu, length) != kOk) {
    return SetOutOfMemoryText(kOutOfMemory);
  }
  r->status = lastCommandStatus;
  r->ready = true;
  return kOk;
}

int SmsGatewayClientEngine::DecodeMessageText(const ByteString& message, int dataCoding, ByteString& text) {
  text.Clear();
  if ((dataCoding & 0x04) != 0 || dataCoding == 1 || dataCoding == 3) {
    // 8-bit data, IA5 (ASCII) and Latin-1 are one character a byte.
    return text.Assign(message.Data(), message.Length());
  }
  if ((dataCoding & 0x08) != 0) {
    // UCS-2, big-endian: given as UTF-8 text up to the first U+0000.
    const auto* b = reinterpret_cast<const unsigned char*>(message.Data());
    const int n = message.Length() / 2;
    for (int i = 0; i < n; ++i) {
      uint32_t c = (uint32_t{b[2 * i]} << 8) | b[2 * i + 1];
      if (c == 0) break;
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n) {
        const uint32_t low = (uint32_t{b[2 * i + 2]} << 8) | b[2 * i + 3];
        if (low >= 0xDC00 && low <= 0xDFFF) {
          c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
          ++i;
        }
      }
      if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
      int rc;
      if (c < 0x80) {
        rc = text.AppendChar(static_cast<char>(c));
      } else if (c < 0x800) {
        const char s[2] = {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
        rc = text.AppendBytes(s, 2);
      } else if (c < 0x10000) {
        const char s[3] = {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                           static_cast<char>(0x80 | (c & 0x3F))};
        rc = text.AppendBytes(s, 3);
      } else {
        const char s[4] = {static_cast<char>(0xF0 | (c >> 18)), static_cast<char>(0x80 | ((c >> 12) & 0x3F)),
                           static_cast<char>(0x80 | ((c >> 6) & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
        rc = text.AppendBytes(s, 4);
      }
      if (rc != kOk) return kOutOfMemory;
    }
    return kOk;
  }
  return Gsm7DecodeText(reinterpret_cast<const uint8_t*>(message.Data()), 0, message.Length(), text);
}

int SmsGatewayClientEngine::ParseDeliverSm(const char* pdu, int length, uint32_t& status) {
  status = 0;
  NetworkOrderPduBuffer body;
  if (body.LoadPdu(pdu, length) != kOk) return SetError(kSmppPduLength, body.ErrorText());
  ByteString serviceType, source, destination, schedule, validity, message, skipped;
  int esmClass = 0, dataCoding = 0;
  // Each fixed field must be there whole: a body cut short is refused.
  auto cstring = [&](ByteString& out) {
    if (body.Cursor() >= body.PduLength()) return kReadPastEnd;
    return body.ReadCString(out);
  };
  auto bytes = [&](int n, ByteString& out) {
    const int rc = body.ReadBytes(out, n);
    return rc != kOk ? rc : out.Length() == n ? kOk : kReadPastEnd;
  };
  auto byte = [&](int& out) {
    const int rc = bytes(1, skipped);
    if (rc == kOk) out = static_cast<unsigned char>(skipped[0]);
    return rc;
  };
  int ignored = 0, smLength = 0;
  int rc = cstring(serviceType);
  if (rc == kOk) rc = bytes(2, skipped);
  if (rc == kOk) rc = cstring(source);
  if (rc == kOk) rc = bytes(2, skipped);
  if (rc == kOk) rc = cstring(destination);
  if (rc == kOk) rc = byte(esmClass);
  if (rc == kOk) rc = bytes(2, skipped);
  if (rc == kOk) rc = cstring(schedule);
  if (rc == kOk) rc = cstring(validity);
  if (rc == kOk) rc = bytes(2, skipped);
  if (rc == kOk) rc = byte(dataCoding);
  if (rc == kOk) rc = byte(ignored);
  if (rc == kOk) rc = byte(smLength);
  if (rc == kOk && smLength > 0) rc = bytes(smLength, message);
  int partNumber = 0, partCount = 0, ref = 0;
  ByteString receipted, tlvValue;
  while (rc == kOk && body.Cursor() < body.PduLength()) {
    ByteString head;
    rc = bytes(4, head);
    if (rc != kOk) break;
    const auto* h = reinterpret_cast<const unsigned char*>(head.Data());
    const int tag = (h[0] << 8) | h[1];
    const int valueLength = (h[2] << 8) | h[3];
    tlvValue.Clear();
    if (valueLength > 0) rc = bytes(valueLength, tlvValue);
    if (rc != kOk) break;
    const auto* v = reinterpret_cast<const unsigned char*>(tlvValue.Data());
    switch (tag) {
      case kTlvMessagePayload:
        if (message.IsEmpty()) rc = message.CopyFrom(tlvValue);
        break;
      case kTlvSarMsgRefNum:
        if (valueLength >= 2) ref = (v[0] << 8) | v[1];
        break;
      case kTlvSarTotalSegments:
        if (valueLength >= 1) partCount = v[0];
        break;
      case kTlvSarSegmentSeqnum:
        if (valueLength >= 1) partNumber = v[0];
        break;
      case kTlvReceiptedMessageId: {
        // The value is a C-octet string: its NUL is not part of the id.
        int n = valueLength;
        while (n > 0 && tlvValue[n - 1] == '\0') --n;
        rc = receipted.Assign(tlvValue.Data(), n);
        break;
      }
      default:
        break;
    }
  }
  if (rc == kReadPastEnd) {
    return SmppError(kSmppProtocolError, "deliver_sm cannot be read: a field runs past the end of the PDU");
  }
  if (rc != kOk) return SetOutOfMemoryText(rc);

  MessageInDestinationAddress.CopyFrom(destination);
  MessageInReceiptedMessageId.CopyFrom(receipted);
  MessageInDataCoding = dataCoding;
  const int savedGsm = GSMSpecificFeatures, savedAnsi = ANSISpecificFeatures, savedMode = MessageMode,
            savedType = MessageType;
  GSMSpecificFeatures = (esmClass >> 6) & 3;
  ANSISpecificFeatures = (esmClass >> 3) & 3;
  MessageMode = esmClass & 3;
  if ((esmClass & 0x24) == 0) {
    MessageType = 0;
  } else if ((esmClass & 0x24) == 0x04) {
    MessageType = 1;
  }
  // A user data header with a concatenation element gives the part fields
  // and leaves the text; other headers stay in it.
  SmsConcatenation part;
  if (const int h = (esmClass & 0x40) != 0 ? ReadConcatenationHeader(message.Data(), message.Length(), part) : 0) {
    ref = part.reference;
    partCount = part.count;
    partNumber = part.number;
    message.DropFront(h);
  }
  ByteString text;
  rc = DecodeMessageText(message, dataCoding, text);
  if (rc == kOk) {
    SmppMessageIn in;
    in.sourceAddress = source.CStr();
    in.scheduleDeliveryTime = schedule.CStr();
    in.validityPeriod = validity.CStr();
    in.text = text.CStr();
    in.textLength = text.Length();
    in.partNumber = partNumber;
    in.partCount = partCount;
    in.reference = ref;
    in.destinationAddress = MessageInDestinationAddress.CStr();
    int32_t answer = 0;
    FireMessageIn(in, answer);
    status = static_cast<uint32_t>(answer);
  }
  GSMSpecificFeatures = savedGsm;
  ANSISpecificFeatures = savedAnsi;
  MessageMode = savedMode;
  MessageType = savedType;
  return rc != kOk ? SetOutOfMemoryText(rc) : kOk;
}

}  // namespace velquor
