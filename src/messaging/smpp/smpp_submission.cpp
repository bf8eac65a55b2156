// Submission of one message part (submit_sm, submit_multi), data_sm, the
// generic command, query_sm, cancel_sm and replace_sm, the recipient list
// and the checked setters.
#include <cstring>

#include "messaging/smpp/sms_gateway_engine.h"

namespace velquor {

// ---- Recipients and checked setters ------------------------------------------

int SmsGatewayClientEngine::SetRecipientCount(int count) {
  if (count < 0 || count > kSmppMaxRecipients) {
    ByteString detail;
    detail.Format("recipient count must be between 0 and %i", kSmppMaxRecipients);
    return SmppError(kSmppOutOfRange, detail.CStr());
  }
  const int old = recipients.Count();
  if (recipients.Resize(count) != kOk) return SetOutOfMemoryText(kOutOfMemory);
  for (int i = count; i < old; ++i) recipientTypes[i] = 0;
  for (int i = old; i < count; ++i) recipientTypes[i] = 0;
  return kOk;
}

int SmsGatewayClientEngine::AddRecipient(int type, const char* address) {
  if (recipients.Count() >= kSmppMaxRecipients) return SmppError(kSmppOutOfRange, "already at max recipient count");
  if (type != 0 && type != 1) return SmppError(kSmppOutOfRange, "recipient type can only be 0 or 1");
  if (recipients.AppendText(address) != kOk) return SetOutOfMemoryText(kOutOfMemory);
  recipientTypes[recipients.Count() - 1] = static_cast<uint8_t>(type);
  return kOk;
}

int SmsGatewayClientEngine::SetRecipientAddress(int index, const char* address) {
  if (index < 0 || index >= recipients.Count()) {
    SmppError(kSmppRecipientIndex, "");
    return kArrayIndexOutOfRange;
  }
  return recipients.SetItemText(index, address) != kOk ? SetOutOfMemoryText(kOutOfMemory) : kOk;
}

int SmsGatewayClientEngine::SetRecipientType(int index, int type) {
  if (index < 0 || index >= recipients.Count()) {
    SmppError(kSmppRecipientIndex, "");
    return kArrayIndexOutOfRange;
  }
  if (type != 0 && type != 1) return SmppError(kSmppOutOfRange, "recipient type can only be 0 or 1");
  recipientTypes[index] = static_cast<uint8_t>(type);
  return kOk;
}

const char* SmsGatewayClientEngine::GetRecipientAddress(int index) {
  if (index < 0 || index >= recipients.Count()) {
    SmppError(kSmppRecipientIndex, "");
    return "";
  }
  return recipients.GetItem(index);
}

int SmsGatewayClientEngine::GetRecipientType(int index) {
  if (index < 0 || index >= recipients.Count()) {
    SmppError(kSmppRecipientIndex, "");
    return 0;
  }
  return recipientTypes[index];
}

int SmsGatewayClientEngine::SetUserId(const char* text) {
  if (bound && IsConnected()) return SmppError(kSmppUserIdWhileBound, "");
  return UserId.Assign(text);
}

int SmsGatewayClientEngine::SetPassword(const char* text) {
  if (bound && IsConnected()) return SmppError(kSmppPasswordWhileBound, "");
  return Password.Assign(text);
}

int SmsGatewayClientEngine::SetSMPPVersion(int version) {
  if (bound && IsConnected()) return SmppError(kSmppVersionWhileBound, "");
  if (version < 0 || version > 2) return SmppError(kSmppUnsupportedVersion, "");
  SMPPVersion = version;
  return kOk;
}

int SmsGatewayClientEngine::SetSystemType(const char* text) {
  if (text != nullptr && std::strlen(text) > 12) {
    return SmppError(kSmppOutOfRange, "system type cannot be longer than 12 bytes");
  }
  return SystemType.Assign(text);
}

int SmsGatewayClientEngine::SetMessagePriority(int value) {
  if (value < 0 || value > 3) {
    ByteString detail;
    detail.Format("Message Priority must be between 0 and %i", 3);
    return SmppError(kSmppOutOfRange, detail.CStr());
  }
  MessagePriority = value;
  return kOk;
}

int SmsGatewayClientEngine::SetServiceType(int value) {
  if (value < 0 || value >= kSmppServiceTypeCount) {
    ByteString detail;
    detail.Format("service type must be between 0 and %i", kSmppServiceTypeCount - 1);
    return SmppError(kSmppOutOfRange, detail.CStr());
  }
  ServiceType = value;
  return kOk;
}

const char* SmsGatewayClientEngine::GetSenderAddress() {
  return std::strcmp(SenderAddress.CStr(), "localhost") == 0 ? GetLocalHost() : SenderAddress.CStr();
}

// ---- Bodies --------------------------------------------------------------------

int SmsGatewayClientEngine::RegisteredDelivery() const {
  return (MCReceipt & 3) + (SMEAcknowledgement & 3) * 4 + (IntermediateNotification ? 16 : 0);
}

int SmsGatewayClientEngine::EsmClass(int gsmFeatures) const {
  static constexpr int kTypeBytes[3] = {0x00, 0x04, 0x1A};
  const int type = MessageType >= 0 && MessageType <= 2 ? kTypeBytes[MessageType] : 0;
  const int g = gsmFeatures >= 1 ? gsmFeatures : GSMSpecificFeatures;
  return (MessageMode | type | (ANSISpecificFeatures * 8) | (g * 64)) & 0xFF;
}

int SmsGatewayClientEngine::WriteServiceType(NetworkOrderPduBuffer& b) {
  const char* serviceType = kSmppServiceTypes[ServiceType >= 0 && ServiceType < kSmppServiceTypeCount ? ServiceType : 0];
  return b.WriteCString(serviceType, static_cast<int>(std::strlen(serviceType)));
}

int SmsGatewayClientEngine::WriteSource(NetworkOrderPduBuffer& b) {
  const char* sender = GetSenderAddress();
  int rc = b.WriteInt(SourceTON, 1);
  if (rc == kOk) rc = b.WriteInt(SourceNPI, 1);
  if (rc == kOk) rc = b.WriteCString(sender, static_cast<int>(std::strlen(sender)));
  return rc;
}

int SmsGatewayClientEngine::WriteDestination(NetworkOrderPduBuffer& b, int recipient) {
  int rc = b.WriteInt(DestinationTON, 1);
  if (rc == kOk) rc = b.WriteInt(DestinationNPI, 1);
  if (rc == kOk) rc = b.WriteCString(recipients.GetItem(recipient), recipients.GetItemLength(recipient));
  return rc;
}

int SmsGatewayClientEngine::AppendCustomTlv(NetworkOrderPduBuffer& body) {
  if (CustomTLV.IsEmpty()) return kOk;
  return body.AppendHexDecoded(CustomTLV.CStr());
}

int SmsGatewayClientEngine::ReadResponseMessageId() {
  MessageId.Clear();
  const int rc = responseBody.ReadCString(MessageId);
  return rc == kOutOfMemory ? SetOutOfMemoryText(rc) : kOk;
}

int SmsGatewayClientEngine::SubmitSm(const char* text, int length, int gsmFeatures) {
  int rc = CheckProtocol(kProtocolSmpp);
  if (rc != kOk) return rc;
  if (length >= 65536) return SmppError(kSmppParameterTooLong, "message body cannot be longer than 0x0FFFF");
  NetworkOrderPduBuffer& b = requestBody;
  b.Clear();
  rc = WriteServiceType(b);
  if (rc == kOk) rc = WriteSource(b);
  const bool single = recipients.Count() == 1 && recipientTypes[0] == 0;
  if (single) {
    if (rc == kOk) rc = WriteDestination(b, 0);
  } else {
    if (rc == kOk) rc = b.WriteInt(recipients.Count(), 1);
    for (int i = 0; rc == kOk && i < recipients.Count(); ++i) {
      if (recipientTypes[i] == 0) {
        rc = b.WriteInt(1, 1);
        if (rc == kOk) rc = WriteDestination(b, i);
      } else {
        rc = b.WriteInt(2, 1);
        if (rc == kOk) rc = b.WriteCString(recipients.GetItem(i), recipients.GetItemLength(i));
      }
    }
  }
  if (rc == kOk) rc = b.WriteInt(EsmClass(gsmFeatures), 1);
  if (rc == kOk) rc = b.WriteInt(ProtocolId, 1);
  if (rc == kOk) rc = b.WriteInt(MessagePriority, 1);
  if (rc == kOk) rc = b.WriteCString(ScheduledDelivery.Data(), ScheduledDelivery.Length());
  if (rc == kOk) rc = b.WriteCString(MessageExpiration.Data(), MessageExpiration.Length());
  if (rc == kOk) rc = b.WriteInt(RegisteredDelivery(), 1);
  if (rc == kOk) rc = b.WriteInt(ReplaceIfPresent ? 1 : 0, 1);
  int coding = DataCoding;
  if (coding == 0) coding = UseGSM7bitEncoding && UseGSM7bitEncodingCompression ? 0x20 : 0;
  if (rc == kOk) rc = b.WriteInt(coding, 1);
  if (rc == kOk) rc = b.WriteInt(0, 1);
  if (length < 255) {
    if (rc == kOk) rc = b.WriteLengthPrefixed(text, length);
  } else {
    if (rc == kOk) rc = b.WriteInt(0, 1);
    if (rc == kOk) rc = b.WriteTlv(kTlvMessagePayload, text, length);
  }
  if (rc == kOk && SplitMessageMethod == 1 && !sarBlock.IsEmpty()) rc = b.AppendBytes(sarBlock.Data(), sarBlock.Length());
  if (rc == kOk) rc = AppendCustomTlv(b);
  if (rc != kOk) return SetOutOfMemoryText(rc);

  const uint32_t commandId = single ? kSmppSubmitSm : kSmppSubmitMulti;
  if (!SendSubmitPDU) {
    // Built, not sent: the whole PDU in hexadecimal.
    ByteString pdu;
    NetworkOrderPduBuffer::AppendIntBytes(pdu, b.Length() + kSmppHeaderLength, 4);
    NetworkOrderPduBuffer::AppendIntBytes(pdu, static_cast<int32_t>(commandId), 4);
    NetworkOrderPduBuffer::AppendIntBytes(pdu, 0, 4);
    NetworkOrderPduBuffer::AppendIntBytes(pdu, static_cast<int32_t>(++sequence), 4);
    pdu.AppendBytes(b.Data(), b.Length());
    MessageId.Clear();
    return MessageId.AppendHex(pdu.Data(), pdu.Length()) != kOk ? SetOutOfMemoryText(kOutOfMemory) : kOk;
  }
  if (!SynchronousSendMessage) {
    MessageId.Clear();
    MessageId.AppendUInt(sequence + 1);
    return SendPdu(commandId, b.Data(), b.Length(), false);
  }
  rc = SendPdu(commandId, b.Data(), b.Length(), true);
  if (rc != kOk) return rc;
  rc = ReadResponseMessageId();
  if (rc != kOk || commandId != kSmppSubmitMulti) return rc;
  // The destinations the centre refused: one Error event each.
  ByteString count, skipped, address;
  responseBody.ReadBytes(count, 1);
  const int failures = count.IsEmpty() ? 0 : static_cast<unsigned char>(count[0]);
  for (int i = 0; i < failures; ++i) {
    responseBody.ReadBytes(skipped, 2);
    if (skipped.Length() != 2 || responseBody.ReadCString(address) != kOk) break;
    responseBody.ReadBytes(skipped, 4);
    if (skipped.Length() != 4) break;
    const auto* s = reinterpret_cast<const unsigned char*>(skipped.Data());
    const uint32_t status = (uint32_t{s[0]} << 24) | (uint32_t{s[1]} << 16) | (uint32_t{s[2]} << 8) | s[3];
    SmppError(kSmppProtocolError, CommandStatusText(status));
    ByteString text;
    text.CopyFrom(lastErrorText);
    FireError(kSmppProtocolError, text.CStr());
  }
  return kOk;
}

int SmsGatewayClientEngine::DataSm(const char* data, int length) {
  int rc = CheckProtocol(kProtocolSmpp);
  if (rc != kOk) return rc;
  responseAwaited = true;
  if (length >= 65536) return SmppError(kSmppParameterTooLong, "data body cannot be longer than 0x0FFFF");
  NetworkOrderPduBuffer& b = requestBody;
  b.Clear();
  rc = WriteServiceType(b);
  if (rc == kOk) rc = WriteSource(b);
  if (rc == kOk) rc = WriteDestination(b, 0);
  if (rc == kOk) rc = b.WriteInt(EsmClass(0), 1);
  if (rc == kOk) rc = b.WriteInt(RegisteredDelivery(), 1);
  if (rc == kOk) rc = b.WriteInt(0x10, 1);
  if (rc == kOk) rc = AppendCustomTlv(b);
  if (rc == kOk) {
    if (DecodeHexStrings) {
      ByteString decoded;
      rc = decoded.AppendHexDecoded(data, length);
      if (rc == kOk) rc = b.WriteTlv(kTlvMessagePayload, decoded.Data(), decoded.Length());
    } else {
      rc = b.WriteTlv(kTlvMessagePayload, data, length);
    }
  }
  if (rc != kOk) return SetOutOfMemoryText(rc);
  rc = SendPdu(kSmppDataSm, b.Data(), b.Length(), true);
  return rc != kOk ? rc : ReadResponseMessageId();
}

void SmsGatewayClientEngine::AutomaticLogoff() {
  const int rc = Disconnect();
  if (rc == kOk) return;
  ByteString text;
  text.CopyFrom(lastErrorText);
  ClearLastError();
  FireError(rc, text.CStr());
}

int SmsGatewayClientEngine::SendMessagePart(const char* text, int length, int binary, int udhFlag, int esmUdhi,
                                            const char*& messageId) {
  messageId = MessageId.CStr();
  if (Protocol < -1 || Protocol > 1) return SetError(kSmppInvalidProtocol, "Invalid protocol.");
  bool automatic = false;
  if ((!IsConnected() || !bound) && SendSubmitPDU && Protocol >= 0) {
    const int rc = Logon(UserId.CStr(), Password.CStr());
    if (rc != kOk) return rc;
    automatic = true;
  }
  MessageId.Clear();
  int rc = kOk;
  if (Protocol == kProtocolCimd2) {
    rc = SubmitCimd2(text, length, binary, udhFlag);
  } else if (Protocol == kProtocolSmpp) {
    rc = SubmitSm(text, length, esmUdhi);
  }
  if (rc != kOk) return rc;
  if (automatic) AutomaticLogoff();
  messageId = MessageId.CStr();
  return kOk;
}

int SmsGatewayClientEngine::SendData(const char* data, int length, const char*& messageId) {
  messageId = MessageId.CStr();
  if (Protocol < -1 || Protocol > 1) return SetError(kSmppInvalidProtocol, "Invalid protocol.");
  bool automatic = false;
  if ((!IsConnected() || !bound) && Protocol >= 0) {
    const int rc = Logon(UserId.CStr(), Password.CStr());
    if (rc != kOk) return rc;
    automatic = true;
  }
  MessageId.Clear();
  int rc = kOk;
  if (Protocol == kProtocolSmpp) {
    rc = DataSm(data, length);
  } else if (Protocol == kProtocolCimd2) {
    rc = SendCimd2Data(data, length);
  }
  if (rc != kOk) return rc;
  if (automatic) AutomaticLogoff();
  messageId = MessageId.CStr();
  return kOk;
}

// ---- Other requests -------------------------------------------------------------

int SmsGatewayClientEngine::SendCommand(int commandId, const char* payload, int payloadLength, ByteString& response) {
  response.Clear();
  int rc = CheckProtocol(-1);
  if (rc != kOk) return rc;
  ByteString decoded;
  if (DecodeHexStrings) {
    if (decoded.AppendHexDecoded(payload, payloadLength) != kOk) return SetOutOfMemoryText(kOutOfMemory);
    payload = decoded.Data();
    payloadLength = decoded.Length();
  }
  if (Protocol == kProtocolCimd2) return Cimd2Command(commandId, payload, payloadLength, response);
  rc = SendPdu(static_cast<uint32_t>(commandId), payload, payloadLength, SynchronousSendCommand);
  if (rc != kOk || !SynchronousSendCommand) return rc;
  return response.Assign(responseBody.Data(), responseBody.Length()) != kOk ? SetOutOfMemoryText(kOutOfMemory) : kOk;
}

int SmsGatewayClientEngine::QueryMessage(const char* messageId) {
  int rc = CheckProtocol(-1);
  if (rc != kOk) return rc;
  if (Protocol == kProtocolCimd2) return Cimd2QueryMessage(messageId);
  NetworkOrderPduBuffer& b = requestBody;
  b.Clear();
  rc = b.WriteCString(messageId, static_cast<int>(std::strlen(messageId)));
  if (rc == kOk) rc = WriteSource(b);
  if (rc != kOk) return SetOutOfMemoryText(rc);
  rc = SendPdu(kSmppQuerySm, b.Data(), b.Length(), true);
  if (rc != kOk) return rc;
  ByteString finalDate, state, error;
  MessageId.Clear();
  responseBody.ReadCString(MessageId);
  responseBody.ReadCString(finalDate);
  responseBody.ReadBytes(state, 1);
  responseBody.ReadBytes(error, 1);
  FireMessageStatus(MessageId.CStr(), state.IsEmpty() ? 0 : static_cast<unsigned char>(state[0]),
                    error.IsEmpty() ? 0 : static_cast<unsigned char>(error[0]), finalDate.CStr());
  return kOk;
}

int SmsGatewayClientEngine::CancelMessage(const char* messageId) {
  int rc = CheckProtocol(-1);
  if (rc != kOk) return rc;
  if (Protocol == kProtocolCimd2) return Cimd2CancelMessage(messageId);
  NetworkOrderPduBuffer& b = requestBody;
  b.Clear();
  rc = WriteServiceType(b);
  if (rc == kOk) rc = b.WriteCString(messageId, static_cast<int>(std::strlen(messageId)));
  if (rc == kOk) rc = WriteSource(b);
  if (rc == kOk) rc = WriteDestination(b, 0);
  if (rc != kOk) return SetOutOfMemoryText(rc);
  return SendPdu(kSmppCancelSm, b.Data(), b.Length(), true);
}

int SmsGatewayClientEngine::ReplaceMessage(const char* messageId, const char* text, int length) {
  if (Protocol != kProtocolSmpp) {
    return SetError(kSmppInvalidProtocol, Protocol == kProtocolCimd2 ? "This feature is not supported for current protocol."
                                                                     : "Invalid protocol.");
  }
  if (length >= 256) return SmppError(kSmppParameterTooLong, "message body cannot be longer than 0x0FF");
  NetworkOrderPduBuffer& b = requestBody;
  b.Clear();
  int rc = b.WriteCString(messageId, static_cast<int>(std::strlen(messageId)));
  if (rc == kOk) rc = WriteSource(b);
  if (rc == kOk) rc = b.WriteCString("", 0);
  if (rc == kOk) rc = b.WriteCString("", 0);
  if (rc == kOk) rc = b.WriteInt(RegisteredDelivery(), 1);
  if (rc == kOk) rc = b.WriteInt(0, 1);
  if (rc == kOk) rc = b.WriteLengthPrefixed(text, length);
  if (rc != kOk) return SetOutOfMemoryText(rc);
  return SendPdu(kSmppReplaceSm, b.Data(), b.Length(), true);
}

}  // namespace velquor
