// The SMS gateway engine's configuration settings; names it does not know
// go on to the connection layer.
#include "messaging/smpp/sms_gateway_engine.h"

namespace velquor {

namespace {

// A 0..max setting: 0, or 664 with the detail through SmppError.
int SetRanged(SmsGatewayClientEngine& e, int32_t& field, int value, int max, const char* detail) {
  if (value < 0 || value > max) return e.SmppError(kSmppOutOfRange, detail);
  field = value;
  return kOk;
}

}  // namespace

int SmsGatewayClientEngine::Config(ConfigSetting* s, const char*& result) {
  const bool q = s->isQuery;
  const char* value = s->value.CStr();
  auto boolean = [&](bool& field) -> int {
    if (q) return ReturnConfigValue(result, field ? "True" : "False");
    field = s->IsTrue();
    return kOk;
  };
  auto integer = [&](int32_t& field) -> int {
    if (q) return ReturnConfigValue(result, field);
    field = s->GetIntValue();
    return kOk;
  };
  auto text = [&](ByteString& field) -> int {
    if (q) return ReturnConfigValue(result, field.CStr());
    return field.Assign(value);
  };
  auto readOnlyInt = [&](int32_t field) -> int { return q ? ReturnConfigValue(result, field) : kFailed; };
  auto readOnlyText = [&](const ByteString& field) -> int { return q ? ReturnConfigValue(result, field.CStr()) : kFailed; };

  if (s->NameIs("GSMSpecificFeatures")) {
    if (q) return ReturnConfigValue(result, GSMSpecificFeatures);
    const int v = s->GetIntValue();
    if (v < 0 || v > 3) return SetError(kSmppOutOfRange, "GSMSpecificFeatures must be between 0 and 3.");
    GSMSpecificFeatures = v;
    return kOk;
  }
  if (s->NameIs("ANSISpecificFeatures")) return readOnlyInt(ANSISpecificFeatures);
  if (s->NameIs("MessageMode")) return readOnlyInt(MessageMode);
  if (s->NameIs("MessageType")) return readOnlyInt(MessageType);
  if (s->NameIs("MessageInDataCoding")) return readOnlyInt(MessageInDataCoding);
  if (s->NameIs("MessageInReceiptedMessageId")) return readOnlyText(MessageInReceiptedMessageId);
  if (s->NameIs("IncomingDestinationAddress") || s->NameIs("MessageInDestinationAddress")) {
    return readOnlyText(MessageInDestinationAddress);
  }
  if (s->NameIs("AddressRange")) return text(AddressRange);
  if (s->NameIs("SourceTON")) return integer(SourceTON);
  if (s->NameIs("SourceNPI")) return integer(SourceNPI);
  if (s->NameIs("DestinationTON")) return integer(DestinationTON);
  if (s->NameIs("DestinationNPI")) return integer(DestinationNPI);
  if (s->NameIs("SenderAddress")) return text(SenderAddress);
  if (s->NameIs("DataCoding")) return integer(DataCoding);
  if (s->NameIs("ProtocolId")) return integer(ProtocolId);
  if (s->NameIs("HexString")) {
    if (q) return kFailed;
    ByteString bytes;
    if (bytes.AppendHexDecoded(value) != kOk) return SetOutOfMemoryText(kOutOfMemory);
    const char* id = nullptr;
    const int rc = SendLongMessage(bytes.Data(), bytes.Length(), 1, 1, id);
    if (rc != kOk) return rc;
    return ReturnConfigValue(result, MessageId.CStr());
  }
  if (s->NameIs("MCReceipt")) {
    if (q) return ReturnConfigValue(result, MCReceipt);
    return SetRanged(*this, MCReceipt, s->GetIntValue(), 3, "MC receipt must be between 0 and 3");
  }
  if (s->NameIs("SMEAcknowledgement")) {
    if (q) return ReturnConfigValue(result, SMEAcknowledgement);
    return SetRanged(*this, SMEAcknowledgement, s->GetIntValue(), 3,
                     "SME acknowledgement receipt must be between 0 and 3");
  }
  if (s->NameIs("IntermediateNotification")) return boolean(IntermediateNotification);
  if (s->NameIs("BindAsTransmitter")) {
    if (q) return ReturnConfigValue(result, bindMode == kBindTransmitter ? "True" : "False");
    bindMode = s->IsTrue() ? kBindTransmitter : kBindTransceiver;
    return kOk;
  }
  if (s->NameIs("BindAsReceiver")) {
    if (q) return ReturnConfigValue(result, bindMode == kBindReceiver ? "True" : "False");
    bindMode = s->IsTrue() ? kBindReceiver : kBindTransceiver;
    return kOk;
  }
  if (s->NameIs("SynchronousSendMessage")) return boolean(SynchronousSendMessage);
  if (s->NameIs("SynchronousSendCommand")) return boolean(SynchronousSendCommand);
  if (s->NameIs("DecodeHexStrings")) return boolean(DecodeHexStrings);
  if (s->NameIs("CustomTLV")) return text(CustomTLV);
  if (s->NameIs("SplitLargeMessages")) return boolean(SplitLargeMessages);
  if (s->NameIs("DoSplitLargeMessages")) {
    if (q) return kFailed;
    const int rc = SplitPreview(value, s->value.Length(), splitResult);
    if (rc != kOk) return rc;
    return ReturnConfigValue(result, splitResult.CStr());
  }
  if (s->NameIs("SplitMessageMethod")) return integer(SplitMessageMethod);
  if (s->NameIs("MessageInTimestamp")) return text(MessageInTimestamp);
  if (s->NameIs("ParseIncomingMessagePDU")) {
    if (q) return kFailed;
    ByteString pdu;
    if (pdu.AppendHexDecoded(value) != kOk) return SetOutOfMemoryText(kOutOfMemory);
    if (pdu.Length() < kSmppHeaderLength) return SetError(kSmppPduLength, "pdu is of invalid length. Header missing.");
    uint32_t status = 0;
    return ParseDeliverSm(pdu.Data(), pdu.Length(), status);
  }
  if (s->NameIs("SendSubmitPDU")) return boolean(SendSubmitPDU);
  if (s->NameIs("SubAddr")) return integer(SubAddr);
  if (s->NameIs("WaitForBanner")) return text(WaitForBanner);
  if (s->NameIs("StatusReportRequest")) return integer(StatusReportRequest);
  if (s->NameIs("MaxSMSLength")) return integer(MaxSMSLength);
  if (s->NameIs("MaxCIMDSMSLength")) return integer(MaxCIMDSMSLength);
  if (s->NameIs("DetectCIMDUDH")) return boolean(DetectCIMDUDH);
  if (s->NameIs("UseGSM7bitEncoding")) return boolean(UseGSM7bitEncoding);
  if (s->NameIs("UseGSM7bitEncodingCompression")) return boolean(UseGSM7bitEncodingCompression);
  if (s->NameIs("BinaryDataCoding")) return boolean(BinaryDataCoding);
  if (s->NameIs("PDUFormat")) {
    if (q) return ReturnConfigValue(result, PDUFormat);
    return SetRanged(*this, PDUFormat, s->GetIntValue(), 2, "PDUFormat must be between 0 and 2");
  }
  if (s->NameIs("ReplaceIfPresent")) return boolean(ReplaceIfPresent);
  return MessagingProtocolClient::Config(s, result);
}

}  // namespace velquor
