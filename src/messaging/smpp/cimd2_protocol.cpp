// CIMD2 of the SMS gateway engine: login, logout, alive, the response
// wait, the packets the centre sends (deliver message, status report,
// alive, error responses), submission, status enquiry, cancel and the
// generic command. Received bytes are bounded: a packet is at most
// kCimd2MaxPacketLength bytes up to its ETX, else the link is closed.
#include <cstring>
#include <cstdlib>

#include "messaging/smpp/gsm7_codec.h"
#include "messaging/smpp/sms_gateway_engine.h"
#include "messaging/smpp/user_data_header.h"

namespace velquor {

int SmsGatewayClientEngine::Cimd2NextPacketNumber() {
  const int n = sequence >= 1 && sequence <= 128 ? static_cast<int>(sequence) : 1;
  sequence = static_cast<uint32_t>(n + 1);
  return 2 * n - 1;
}

int SmsGatewayClientEngine::Cimd2Trail(int direction, const char* bytes, int length, int operation,
                                       const char* errorText, int number) {
  if (!eventsReachHost) return kOk;
  ByteString name;
  if (operation < 0) {
    name.Assign("Other Data");
  } else {
    Cimd2OperationName(operation, name);
  }
  ByteString shown;
  if (PDUFormat == 1) {
    shown.AppendHex(bytes, length);
  } else if (PDUFormat == 2) {
    shown.AppendHexDump(bytes, length, "");
  }
  if (PDUFormat != 0) {
    bytes = shown.Data();
    length = shown.Length();
  }
  return FirePduTrail(direction, bytes, length, length, static_cast<uint32_t>(operation), name.CStr(), errorText,
                      static_cast<uint32_t>(number));
}

int SmsGatewayClientEngine::Cimd2SendPacket(Cimd2Packet& packet) {
  // Bytes that wait before a packet start are not part of any packet.
  const char* begin = input.Data() + inputStart;
  const int buffered = input.Length() - inputStart;
  const char* stx = static_cast<const char*>(std::memchr(begin, kCimd2Stx, static_cast<size_t>(buffered)));
  const int other = stx == nullptr ? buffered : static_cast<int>(stx - begin);
  if (other > 0) {
    Cimd2Trail(kTrailReceived, begin, other, -1, "", -1);
    inputStart += other;
  }
  if (packet.Finish() != kOk) return SetOutOfMemoryText(kOutOfMemory);
  if (packet.operation == kCimd2Login && GetMaskSensitiveData()) {
    ByteString shown;
    shown.CopyFrom(packet.text);
    const int at = shown.IndexOf("\t011:");
    if (at >= 0) {
      for (int i = at + 5; i < shown.Length() && shown[i] != '\t'; ++i) shown.MutableData()[i] = '*';
    }
    Cimd2Trail(kTrailSent, shown.Data(), shown.Length(), packet.operation, "", packet.packetNumber);
  } else {
    Cimd2Trail(kTrailSent, packet.text.Data(), packet.text.Length(), packet.operation, "", packet.packetNumber);
  }
  return Send(packet.text.Data(), packet.text.Length(), false, 0);
}

int SmsGatewayClientEngine::Cimd2Exchange(Cimd2Packet& request, Cimd2Packet& response, bool allowDisconnect) {
  response.Clear();
  if (CheckAwaitDepth() != kOk) return kFailed;
  cimdFailure = 0;
  int rc = Cimd2SendPacket(request);
  if (rc != kOk) return rc;
  const bool wasBusy = busy;
  busy = true;
  AwaitedResponse awaitedResponse;
  awaitedResponse.commandId = static_cast<uint32_t>(request.operation + kCimd2ResponseOffset);
  awaitedResponse.sequence = static_cast<uint32_t>(request.packetNumber);
  BeginAwait(awaitedResponse);
  StartDeadline();
  while (!awaitedResponse.ready && cimdFailure == 0 && inputFailure == 0) {
    if (!IsConnected()) {
      rc = allowDisconnect ? kOk : SetError(kSmppServerDisconnected, "Server disconnected before responding.");
      break;
    }
    SetAcceptData(true);
    if (WaitReadingNested(SelectWaitMillis) == 0) {
      rc = kInterrupted;
      break;
    }
  }
  EndAwait(awaitedResponse);
  busy = wasBusy;
  if (awaited != nullptr) StartDeadline();
  if (rc != kOk || !awaitedResponse.ready) {
    if (rc == kOk && inputFailure != 0) rc = SetError(inputFailure, inputFailureText.CStr());
    if (rc == kOk && cimdFailure != 0) rc = SetError(cimdFailure, cimdFailureText.CStr());
    return rc;
  }
  rc = response.Parse(awaitedResponse.pdu.Data(), awaitedResponse.pdu.Length());
  return rc != kOk ? SetError(rc, "Invalid CIMD message.") : kOk;
}

int SmsGatewayClientEngine::Cimd2CheckResponse(const Cimd2Packet& response) {
  if (response.operation == 0) return SetError(kCimd2Error, "No response from server.");
  if (response.errorCode > 0) {
    lastErrorText.Clear();
    lastErrorText.AppendInt(response.errorCode);
    lastErrorText.AppendText(": ");
    lastErrorText.AppendText(response.ErrorText());
    return kCimd2Error;
  }
  return kOk;
}

int SmsGatewayClientEngine::Cimd2Login() {
  int rc = CheckProtocol(kProtocolCimd2);
  if (rc != kOk) return rc;
  if (!WaitForBanner.IsEmpty()) {
    StartDeadline();
    while (input.IndexOf(WaitForBanner.CStr()) < 0) {
      if (!IsConnected()) return SetError(kSmppServerDisconnected, "Server disconnected before responding.");
      SetAcceptData(true);
      if (Wait(SelectWaitMillis, this) == 0) return kInterrupted;
    }
  }
  Cimd2Packet request, response;
  request.Init(kCimd2Login, Cimd2NextPacketNumber());
  request.AddParameter(10, UserId.Data(), UserId.Length(), false);
  request.AddParameter(11, Password.Data(), Password.Length(), false);
  if (request.AddIntParameter(12, SubAddr) != kOk) return SetOutOfMemoryText(kOutOfMemory);
  rc = Cimd2Exchange(request, response, false);
  return rc != kOk ? rc : Cimd2CheckResponse(response);
}

int SmsGatewayClientEngine::Cimd2Logout() {
  Cimd2Packet request, response;
  if (request.Init(kCimd2Logout, Cimd2NextPacketNumber()) != kOk) return SetOutOfMemoryText(kOutOfMemory);
  const int rc = Cimd2Exchange(request, response, true);
  if (rc != kOk) return rc;
  // A centre that closes the link instead of answering ends the session too.
  return response.operation == 0 ? kOk : Cimd2CheckResponse(response);
}

int SmsGatewayClientEngine::Cimd2Alive() {
  int rc = CheckProtocol(kProtocolCimd2);
  if (rc != kOk) return rc;
  Cimd2Packet request, response;
  if (request.Init(kCimd2Alive, Cimd2NextPacketNumber()) != kOk) return SetOutOfMemoryText(kOutOfMemory);
  rc = Cimd2Exchange(request, response, false);
  return rc != kOk ? rc : Cimd2CheckResponse(response);
}

int SmsGatewayClientEngine::Cimd2HandleInput(const char* data, int length) {
  if (inputFailure != 0) return kOk;
  if (length > 0 && input.AppendBytes(data, length) != kOk) return SetOutOfMemoryText(kOutOfMemory);
  // Packets are taken from inputStart on; the bytes before it are dropped
  // once at the end, so that a read holding many packets is not moved once
  // for each. A packet leaves the input before it is handled: a handler
  // that waits again sees only what follows it.
  int rc = kOk;
  while (rc == kOk && inputStart < input.Length()) {
    const char* begin = input.Data() + inputStart;
    const int buffered = input.Length() - inputStart;
    const char* stx = static_cast<const char*>(std::memchr(begin, kCimd2Stx, static_cast<size_t>(buffered)));
    if (stx == nullptr) {
      // Text without a packet (a banner) waits for the next STX, within bounds.
      if (buffered > kCimd2MaxPacketLength) {
        Cimd2Trail(kTrailReceived, begin, buffered, -1, "", -1);
        inputStart = input.Length();
      }
      break;
    }
    if (stx > begin) {
      const int other = static_cast<int>(stx - begin);
      Cimd2Trail(kTrailReceived, begin, other, -1, "", -1);
      inputStart += other;
      continue;
    }
    const char* etx = static_cast<const char*>(std::memchr(begin, kCimd2Etx, static_cast<size_t>(buffered)));
    if (etx == nullptr) {
      if (buffered <= kCimd2MaxPacketLength) break;
      // No packet is this long: the centre is not speaking CIMD2.
      SetError(kCimd2InvalidPacket, "Invalid CIMD message (no end within 16384 bytes).");
      inputFailure = kCimd2InvalidPacket;
      inputFailureText.CopyFrom(lastErrorText);
      input.Clear();
      inputStart = 0;
      FireError(inputFailure, inputFailureText.CStr());
      TlsClientSocket::SetConnected(false, 0);
      return inputFailure;
    }
    const int packetLength = static_cast<int>(etx - begin) + 1;
    ByteString bytes;
    if (bytes.Assign(begin, packetLength) != kOk) {
      rc = SetOutOfMemoryText(kOutOfMemory);
      break;
    }
    inputStart += packetLength;
    Cimd2Packet packet;
    if (packet.Parse(bytes.Data(), bytes.Length()) != kOk) {
      Cimd2Trail(kTrailReceived, bytes.Data(), bytes.Length(), -1, "", -1);
      SetError(kCimd2InvalidPacket, "Invalid CIMD message.");
      FireError(kCimd2InvalidPacket, "Invalid CIMD message.");
      continue;
    }
    Cimd2Trail(kTrailReceived, bytes.Data(), bytes.Length(), packet.operation, packet.ErrorText(), packet.packetNumber);
    bool consumed = true;
    int handled = Cimd2HandlePacket(packet, consumed);
    if (!consumed) handled = Cimd2TakeUnhandled(packet, bytes);
    if (handled != kOk && handled != kCimd2Error) rc = handled;
  }
  if (inputStart > 0) {
    input.DropFront(inputStart);
    inputStart = 0;
  }
  return rc;
}

int SmsGatewayClientEngine::Cimd2TakeUnhandled(const Cimd2Packet& packet, const ByteString& bytes) {
  AwaitedResponse* r = AwaitedFor(static_cast<uint32_t>(packet.packetNumber));
  if (r != nullptr && r->commandId == static_cast<uint32_t>(packet.operation)) {
    r->ready = true;
    return r->pdu.CopyFrom(bytes) != kOk ? SetOutOfMemoryText(kOutOfMemory) : kOk;
  }
  // A response nothing waits for was shown in the trail and is dropped; an
  // operation this client does not take is refused as unexpected.
  if (packet.operation >= kCimd2ResponseOffset) return kOk;
  Cimd2Packet answer;
  answer.Init(kCimd2GeneralError, packet.packetNumber);
  if (answer.AddIntParameter(900, kCimd2UnexpectedOperation) != kOk) return SetOutOfMemoryText(kOutOfMemory);
  return Cimd2SendPacket(answer);
}

int SmsGatewayClientEngine::Cimd2HandlePacket(Cimd2Packet& packet, bool& consumed) {
  consumed = true;
  Cimd2Packet answer;
  int code;
  const char* value;
  int valueLength;
  switch (packet.operation) {
    case kCimd2Alive:
      answer.Init(kCimd2Alive + kCimd2ResponseOffset, packet.packetNumber);
      return Cimd2SendPacket(answer);
    case kCimd2Nack: {
      cimdFailureText.Assign("Nack error: ");
      if (packet.NextField(code, value, valueLength)) cimdFailureText.AppendBytes(value, valueLength);
      cimdFailure = kCimd2Error;
      return SetError(kCimd2Error, cimdFailureText.CStr());
    }
    case kCimd2GeneralError:
      cimdFailureText.Clear();
      cimdFailureText.AppendInt(packet.errorCode);
      cimdFailureText.AppendText(": ");
      cimdFailureText.AppendText(packet.ErrorText());
      cimdFailure = kCimd2Error;
      return SetError(kCimd2Error, cimdFailureText.CStr());
    case kCimd2DeliverMessage: {
      ByteString origin, text, header;
      int partNumber = 0, partCount = 0, ref = 0;
      MessageInDestinationAddress.Clear();
      MessageInTimestamp.Clear();
      MessageInDataCoding = 0;
      while (packet.NextField(code, value, valueLength)) {
        switch (code) {
          case 21: MessageInDestinationAddress.Assign(value, valueLength); break;
          case 23: origin.Assign(value, valueLength); break;
          case 30: MessageInDataCoding = std::atoi(value); break;
          case 32: {
            header.Clear();
            header.AppendHexDecoded(value, valueLength);
            SmsConcatenation part;
            if (ReadConcatenationHeader(header.Data(), header.Length(), part) > 0) {
              ref = part.reference;
              partCount = part.count;
              partNumber = part.number;
            }
            break;
          }
          case 33:
            text.Clear();
            if (Cimd2DecodeUserText(value, valueLength, text) != kOk) return SetOutOfMemoryText(kOutOfMemory);
            break;
          case 34:
            text.Clear();
            text.AppendHexDecoded(value, valueLength);
            break;
          case 60: MessageInTimestamp.Assign(value, valueLength); break;
          default: break;
        }
      }
      SmppMessageIn in;
      in.sourceAddress = origin.CStr();
      in.text = text.CStr();
      in.textLength = text.Length();
      in.partNumber = partNumber;
      in.partCount = partCount;
      in.reference = ref;
      in.destinationAddress = MessageInDestinationAddress.CStr();
      int32_t status = 0;
      FireMessageIn(in, status);
      answer.Init(kCimd2DeliverMessage + kCimd2ResponseOffset, packet.packetNumber);
      if (status != 0) answer.AddIntParameter(900, status);
      return Cimd2SendPacket(answer);
    }
    case kCimd2DeliverStatusReport: {
      ByteString destination, timestamp, discharge, id;
      int status = 0, error = 0;
      while (packet.NextField(code, value, valueLength)) {
        switch (code) {
          case 21: destination.Assign(value, valueLength); break;
          case 60: timestamp.Assign(value, valueLength); break;
          case 61: status = std::atoi(value); break;
          case 62: error = std::atoi(value); break;
          case 63: discharge.Assign(value, valueLength); break;
          default: break;
        }
      }
      id.CopyFrom(destination);
      id.AppendChar(':');
      id.AppendString(timestamp);
      id.TrimChar(' ');
      FireMessageStatus(id.CStr(), status, error, discharge.CStr());
      answer.Init(kCimd2DeliverStatusReport + kCimd2ResponseOffset, packet.packetNumber);
      return Cimd2SendPacket(answer);
    }
    default:
      consumed = false;
      return kOk;
  }
}

bool SmsGatewayClientEngine::SplitCimd2Id(const char* id, ByteString& address, ByteString& timestamp) {
  const char* colon = std::strchr(id, ':');
  if (colon == nullptr || colon == id) return false;
  address.Assign(id, static_cast<int>(colon - id));
  timestamp.Assign(colon + 1);
  return true;
}

int SmsGatewayClientEngine::Cimd2QueryMessage(const char* messageId) {
  MessageId.Assign(messageId);
  ByteString address, timestamp;
  if (!SplitCimd2Id(messageId, address, timestamp)) {
    return SetError(kCimd2InvalidMessageId,
                    "Invalid CIMD2 message id. Format is <Destination address>:<Service centre time stamp>.");
  }
  Cimd2Packet request, response;
  request.Init(kCimd2EnquireStatus, Cimd2NextPacketNumber());
  request.AddParameter(21, address.Data(), address.Length(), false);
  request.AddParameter(60, timestamp.Data(), timestamp.Length(), false);
  int rc = Cimd2Exchange(request, response, false);
  if (rc == kOk) rc = Cimd2CheckResponse(response);
  if (rc != kOk) return rc;
  int code, valueLength, status = 0, error = 0;
  const char* value;
  ByteString discharge;
  while (response.NextField(code, value, valueLength)) {
    if (code == 61) status = std::atoi(value);
    if (code == 62) error = std::atoi(value);
    if (code == 63) discharge.Assign(value, valueLength);
  }
  FireMessageStatus(MessageId.CStr(), status, error, discharge.CStr());
  return kOk;
}

int SmsGatewayClientEngine::Cimd2CancelMessage(const char* messageId) {
  Cimd2Packet request, response;
  request.Init(kCimd2Cancel, Cimd2NextPacketNumber());
  ByteString address, timestamp;
  if (messageId[0] == '\0') {
    request.AddIntParameter(59, 1);
  } else if (SplitCimd2Id(messageId, address, timestamp)) {
    request.AddIntParameter(59, 2);
    request.AddParameter(21, address.Data(), address.Length(), false);
    request.AddParameter(60, timestamp.Data(), timestamp.Length(), false);
  } else {
    request.AddIntParameter(59, 0);
    request.AddParameter(21, messageId, -1, false);
  }
  const int rc = Cimd2Exchange(request, response, false);
  return rc != kOk ? rc : Cimd2CheckResponse(response);
}

int SmsGatewayClientEngine::Cimd2Command(int operation, const char* payload, int payloadLength, ByteString& response) {
  Cimd2Packet request, answer;
  request.Init(operation, Cimd2NextPacketNumber());
  if (request.AppendBytes(payload, payloadLength) != kOk) return SetOutOfMemoryText(kOutOfMemory);
  if (!SynchronousSendCommand) return Cimd2SendPacket(request);
  const int rc = Cimd2Exchange(request, answer, operation == kCimd2Logout);
  if (rc != kOk) return rc;
  return response.CopyFrom(answer.raw) != kOk ? SetOutOfMemoryText(kOutOfMemory) : kOk;
}

int SmsGatewayClientEngine::SubmitCimd2(const char* text, int length, int binary, int udhFlag) {
  int rc = CheckProtocol(kProtocolCimd2);
  if (rc != kOk) return rc;
  Cimd2Packet request, response;
  request.Init(kCimd2Submit, Cimd2NextPacketNumber());
  const char* sender = GetSenderAddress();
  if (sender[0] != '\0') request.AddParameter(23, sender, -1, false);
  for (int i = 0; i < recipients.Count(); ++i) {
    if (recipientTypes[i] == 0) request.AddParameter(21, recipients.GetItem(i), recipients.GetItemLength(i), false);
  }
  request.AddIntParameter(52, ProtocolId);
  if (MessagePriority == 3) request.AddIntParameter(67, 1);
  if (MessagePriority == 2) request.AddIntParameter(67, 3);
  if (MessagePriority == 0) request.AddIntParameter(67, 9);
  if (!ScheduledDelivery.IsEmpty()) {
    request.AddParameter(ScheduledDelivery.Length() < 4 ? 53 : 54, ScheduledDelivery.Data(), ScheduledDelivery.Length(),
                         false);
  }
  if (!MessageExpiration.IsEmpty()) {
    request.AddParameter(MessageExpiration.Length() < 4 ? 50 : 51, MessageExpiration.Data(), MessageExpiration.Length(),
                         false);
  }
  request.AddIntParameter(56, StatusReportRequest);
  if (udhFlag != 0) {
    const int h = UserDataHeaderLength(text, length);
    if (h > 0) {
      request.AddParameter(32, text, h, true);
      // More messages to send: 1 before the last part of a concatenation.
      SmsConcatenation part;
      if (FindConcatenation(text, h, part)) request.AddIntParameter(44, part.number < part.count ? 1 : 0);
      text += h;
      length -= h;
    }
  }
  if (DataCoding != 0) {
    request.AddIntParameter(30, DataCoding);
    binary = BinaryDataCoding ? 1 : 0;
  }
  if (binary != 0) {
    request.AddParameter(34, text, length, true);
  } else {
    request.AddParameter(33, text, length, false);
  }
  if (!CustomTLV.IsEmpty()) {
    ByteString custom;
    custom.AppendHexDecoded(CustomTLV.CStr());
    request.AppendBytes(custom.Data(), custom.Length());
  }
  if (!SendSubmitPDU) {
    MessageId.Clear();
    return MessageId.AppendHex(request.text.Data(), request.text.Length()) != kOk ? SetOutOfMemoryText(kOutOfMemory)
                                                                                    : kOk;
  }
  if (!SynchronousSendMessage) {
    MessageId.Clear();
    MessageId.AppendInt(request.packetNumber);
    return Cimd2SendPacket(request);
  }
  rc = Cimd2Exchange(request, response, false);
  if (rc != kOk) return rc;
  if (response.operation == 0) return SetError(kCimd2Error, "No response from server.");
  MessageId.Clear();
  int code, valueLength;
  const char* value;
  ByteString address;
  bool haveAddress = false;
  while (response.NextField(code, value, valueLength)) {
    if (code == 21) {
      address.Assign(value, valueLength);
      haveAddress = true;
    } else if (code == 60 && haveAddress) {
      MessageId.AppendString(address);
      MessageId.AppendChar(':');
      MessageId.AppendBytes(value, valueLength);
      MessageId.AppendChar(' ');
      haveAddress = false;
    } else if (code == 900) {
      const int error = std::atoi(value);
      if (haveAddress) {
        ByteString text2("Message submission failed for \"");
        text2.AppendString(address);
        text2.AppendText("\": ");
        text2.AppendText(Cimd2ErrorText(error));
        text2.AppendChar('.');
        FireError(kCimd2Error, text2.CStr());
        haveAddress = false;
      } else {
        lastErrorText.Clear();
        lastErrorText.AppendInt(error);
        lastErrorText.AppendText(": ");
        lastErrorText.AppendText(!response.errorText.IsEmpty() ? response.errorText.CStr() : Cimd2ErrorText(error));
        return kCimd2Error;
      }
    }
  }
  MessageId.TrimChar(' ');
  return kOk;
}

int SmsGatewayClientEngine::SendCimd2Data(const char* data, int length) {
  const int rc = CheckProtocol(kProtocolCimd2);
  if (rc != kOk) return rc;
  const int savedCoding = DataCoding;
  const bool savedSync = SynchronousSendMessage;
  DataCoding = 245;
  SynchronousSendMessage = true;
  const int result = SubmitCimd2(data, length, 1, 1);
  DataCoding = savedCoding;
  SynchronousSendMessage = savedSync;
  return result;
}

}  // namespace velquor
