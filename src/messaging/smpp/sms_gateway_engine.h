// SmsGatewayClientEngine: a client of a short-message centre. It speaks
// SMPP 5.0, 3.4 or 3.3 over one TCP connection (optionally with TLS): it
// binds, keeps the link alive, submits messages (submit_sm, submit_multi,
// data_sm; long texts split into concatenated parts with a user data header
// or the SAR parameters), queries, replaces and cancels them, and receives
// messages and delivery receipts. Every request carries the next sequence
// number; a request that waits loops on the connection layer's wait step
// until the response with its number arrives, while enquire_link and
// deliver_sm from the centre are answered by the engine itself and raise
// their events from inside that wait (or from DoEvents when none runs).
//
// Received bytes are bounded: a PDU whose command_length is below the
// 16-byte header or above kSmppMaxPduLength is answered by generic_nack and
// the link is closed, so that no centre can stall the session or make it
// buffer more than one PDU of that size.
#pragma once

#include <cstdint>

#include "foundation/io/network_order_pdu_buffer.h"
#include "foundation/strings/inline_string.h"
#include "foundation/strings/packed_string_list.h"
#include "messaging/smpp/cimd2_packet.h"
#include "messaging/xmpp/messaging_protocol_client.h"

namespace velquor {

enum SmppErrorCode : int {
  kSmppProtocolError = 660,
  kSmppUserIdWhileBound = 661,
  kSmppPasswordWhileBound = 662,
  kSmppVersionWhileBound = 663,
  kSmppOutOfRange = 664,
  kSmppUnsupportedVersion = 665,
  kSmppRecipientIndex = 666,
  kSmppParameterTooLong = 667,
  kSmppInvalidProtocol = 668,
  kSmppServerDisconnected = 671,
  kSmppPduLength = 508,
};

enum SmppCommandId : uint32_t {
  kSmppGenericNack = 0x80000000u,
  kSmppBindReceiver = 1,
  kSmppBindTransmitter = 2,
  kSmppQuerySm = 3,
  kSmppSubmitSm = 4,
  kSmppDeliverSm = 5,
  kSmppUnbind = 6,
  kSmppReplaceSm = 7,
  kSmppCancelSm = 8,
  kSmppBindTransceiver = 9,
  kSmppEnquireLink = 0x15,
  kSmppSubmitMulti = 0x21,
  kSmppDataSm = 0x103,
  kSmppResponseBit = 0x80000000u,
};

enum SmppTlvTag : int {
  kTlvReceiptedMessageId = 0x001E,
  kTlvSarMsgRefNum = 0x020C,
  kTlvSarTotalSegments = 0x020E,
  kTlvSarSegmentSeqnum = 0x020F,
  kTlvMessagePayload = 0x0424,
};

enum SmsProtocol : int { kProtocolSmpp = 0, kProtocolCimd2 = 1 };
enum SmppBindMode : int { kBindTransceiver = 0, kBindTransmitter = 1, kBindReceiver = 2 };

constexpr int kSmppHeaderLength = 16;
// The longest PDU taken from a centre: a 64 KiB message_payload and the rest
// of the largest body.
constexpr int kSmppMaxPduLength = 0x10000 + 4096;
constexpr int kSmppDefaultPort = 2775;
constexpr int kSmppMaxRecipients = 255;
constexpr int kSmppServiceTypeCount = 8;
// command_status of a deliver_sm_resp for a deliver_sm that cannot be read.
constexpr uint32_t kSmppStatusInvalidLength = 1;
constexpr uint32_t kSmppStatusInvalidCommandLength = 2;
// generic_nack's command_status for a command SMPP does not define.
constexpr uint32_t kSmppStatusInvalidCommandId = 3;

// True for the command ids of SMPP 3.3 to 5.0, requests and responses.
bool IsSmppCommand(uint32_t commandId);

// The service_type texts ServiceType indexes.
extern const char* const kSmppServiceTypes[kSmppServiceTypeCount];

// One incoming message as MessageIn carries it.
struct SmppMessageIn {
  const char* sourceAddress = "";
  const char* scheduleDeliveryTime = "";
  const char* validityPeriod = "";
  const char* text = "";
  int32_t textLength = 0;
  int32_t partNumber = 0;
  int32_t partCount = 0;
  int32_t reference = 0;
  const char* destinationAddress = "";
};

class SmsGatewayClientEngine : public MessagingProtocolClient {
 public:
  SmsGatewayClientEngine();

  // The connection level's reset, then every default of the engine:
  // RemotePort 2775, Timeout 60 seconds, the link closed. 1, or 0.
  int Reset();
  int ResetComponent() override;

  // ---- Session ------------------------------------------------------------------
  // Stores a changed user id and password, starts the sequence at 0,
  // connects when needed, then binds (SMPP) or logs in (CIMD2); Connected
  // (0, "OK.") on success. A failed bind leaves the connection open.
  // From an event of a logon (the automatic one of a send too): 143 before
  // anything changes.
  int Logon(const char* userId, const char* password);
  int Bind();
  // TLS as SSLStartMode says (automatic: on for every port but 2775, the
  // plain SMPP port), then the connection layer's connect. No bind.
  int Connect() override;
  // Unbinds (SMPP) or logs out (CIMD2) when bound, then closes.
  int Disconnect() override;
  int Unbind();
  int CheckLink();
  int Interrupt() override;
  bool IsBound() const { return bound; }
  bool IsIdle() const { return !busy; }

  // ---- Requests -----------------------------------------------------------------
  // One request PDU with the next sequence number; with wait, blocks until
  // its response: 0; 660 with the status text for a nonzero command_status;
  // 301 on timeout or interrupt; 671 when the link goes first; the error
  // of a PDU the centre sent that could not be taken; a send error.
  int SendPdu(uint32_t commandId, const char* body, int bodyLength, bool wait);
  // A response PDU to the request with the given sequence number.
  int SendResponse(uint32_t commandId, uint32_t status, uint32_t sequence);
  int SendCommand(int commandId, const char* payload, int payloadLength, ByteString& response);
  int QueryMessage(const char* messageId);
  int CancelMessage(const char* messageId);
  int ReplaceMessage(const char* messageId, const char* text, int length);

  // ---- Submission ---------------------------------------------------------------
  int SendMessage(const char* text, int length, const char*& messageId);
  int SendLongMessage(const char* text, int length, int binary, int udhFlag, const char*& messageId);
  // Sends one part; without a bound session (and SendSubmitPDU on) it
  // logs on first and off afterwards. A part the centre took is sent: 0
  // with its id also when the logoff after it fails (AutomaticLogoff).
  int SendMessagePart(const char* text, int length, int binary, int udhFlag, int esmUdhi, const char*& messageId);
  // The connection's raw send keeps its name beside the message operation.
  using TcpClientSocket::SendData;
  // As SendMessagePart, logging on whatever SendSubmitPDU says.
  int SendData(const char* data, int length, const char*& messageId);
  // The logoff after an automatic logon, once the centre has taken the
  // message: a failure of it (the centre hanging up on unbind, say) is
  // raised as the Error event with its code and text, not returned, so
  // that a host never sends an accepted message again.
  void AutomaticLogoff();
  int SubmitSm(const char* text, int length, int gsmFeatures);
  int DataSm(const char* data, int length);
  // The "DoSplitLargeMessages" answer: the parts as hexadecimal header ","
  // hexadecimal data, separated by ";"; empty when the text fits. The
  // split is the one a send makes. 0, -1 for a character GSM 7-bit cannot
  // encode, 664 when the limit leaves no room for data, 667.
  int SplitPreview(const char* text, int length, ByteString& result);
  // A message text as it is sent: hexadecimal digits decoded with
  // DecodeHexStrings, CIMD2 text in its user-data form. 0 or 200.
  int PrepareMessage(const char* text, int length, int binary, ByteString& message);
  // The parts of a prepared message too long for one message, empty when
  // it fits. With UseGSM7bitEncoding septets count against the octets of a
  // message (MaxSMSLength * 8 / 7 septets; CIMD2: MaxCIMDSMSLength), else
  // bytes against MaxSMSLength (CIMD2: MaxCIMDSMSLength, halved for binary
  // data); UCS-2 parts (DataCoding bit 0x08 without 0x04) end on a code
  // unit and never after a high surrogate. headerSize: the bytes of the
  // user data header at the start of each part (6 or 0). The reference is
  // presetReference, or (below 0) the next one. 0, -1, 664, 667, 200.
  int SplitParts(const ByteString& message, int binary, int presetReference, PackedStringList& parts,
                 int& headerSize);
  // -1 with a text that names the first character without a GSM 7-bit code.
  int NoGsmCodeError(const uint16_t* codes, int count);
  const char* GetSenderAddress();

  // ---- Recipients ---------------------------------------------------------------
  int RecipientCount() const { return recipients.Count(); }
  // 664 beyond 255.
  int SetRecipientCount(int count);
  // 664 at 255 recipients, 664 for a type other than 0 or 1.
  int AddRecipient(int type, const char* address);
  // 432 for an index outside the list, 664 for a type other than 0 or 1.
  int SetRecipientAddress(int index, const char* address);
  int SetRecipientType(int index, int type);
  const char* GetRecipientAddress(int index);
  int GetRecipientType(int index);

  // ---- Settings with checks -----------------------------------------------------
  int SetUserId(const char* text);
  int SetPassword(const char* text);
  int SetSMPPVersion(int version);
  int SetSystemType(const char* text);
  int SetMessagePriority(int value);
  int SetServiceType(int value);
  int SetSslStartModeValue(int mode);

  // ---- Received data ------------------------------------------------------------
  int ReportDataIn(char* data, int length, bool eol) override;
  // Appends received bytes and handles every complete PDU in them. 0, or
  // the code of a PDU that could not be taken.
  int HandleInput(const char* data, int length);
  // Reads a deliver_sm (the whole PDU) and raises MessageIn; status
  // receives the handler's response status. 0 or 1080 for a body that
  // does not parse.
  int ParseDeliverSm(const char* pdu, int length, uint32_t& status);
  int OnDisconnectComplete(int code) override;

  // ---- Texts --------------------------------------------------------------------
  static void CommandName(uint32_t commandId, ByteString& out);
  static const char* CommandStatusText(uint32_t status);
  // The last-error text for an SMPP code: its base text, " (" detail ")"
  // when there is a detail, "."; returns code.
  int SmppError(int code, const char* detail);
  // 0 when Protocol is 0 or 1 and equals required (any when negative), else
  // 668 with its text.
  int CheckProtocol(int required);

  int Config(ConfigSetting* setting, const char*& result) override;

  // ---- CIMD2 --------------------------------------------------------------------
  int Cimd2Login();
  int Cimd2Logout();
  int Cimd2Alive();
  int Cimd2HandleInput(const char* data, int length);
  int SubmitCimd2(const char* text, int length, int binary, int udhFlag);
  int SendCimd2Data(const char* data, int length);
  int Cimd2Command(int operation, const char* payload, int payloadLength, ByteString& response);
  int Cimd2QueryMessage(const char* messageId);
  int Cimd2CancelMessage(const char* messageId);
  // The next client packet number (odd, 1 to 255, then 1 again).
  int Cimd2NextPacketNumber();
  // Sends a packet (finished here); the trail shows a login's password as stars.
  int Cimd2SendPacket(Cimd2Packet& packet);
  // Sends request and waits for its response (operation + 50, same number):
  // 0; 301; 671 when the link goes first unless allowDisconnect (then 0 with
  // no response); 760 for a Nack or general error response.
  int Cimd2Exchange(Cimd2Packet& request, Cimd2Packet& response, bool allowDisconnect);
  // 760 "No response from server." or with the response's error; else 0.
  int Cimd2CheckResponse(const Cimd2Packet& response);
  // Reacts to a packet the centre sent; consumed false for responses.
  int Cimd2HandlePacket(Cimd2Packet& packet, bool& consumed);
  // A packet Cimd2HandlePacket left: the response of a waiting exchange, a
  // response nothing waits for (dropped), or an operation this client does
  // not take (a general error response with code 1).
  int Cimd2TakeUnhandled(const Cimd2Packet& packet, const ByteString& bytes);

  // ---- Events -------------------------------------------------------------------
  int FireConnected(int, const char*) override { return 0; }
  int FireDisconnected(int, const char*) override { return 0; }
  int FireConnectionStatus(const char*, int, const char*) override { return 0; }
  int FireError(int, const char*) override { return 0; }
  virtual int FireMessageIn(const SmppMessageIn&, int32_t& responseStatus) {
    (void)responseStatus;
    return 0;
  }
  virtual int FireMessageStatus(const char*, int, int, const char*) { return 0; }
  virtual int FirePduTrail(int direction, const char* pdu, int pduLength, int commandLength, uint32_t commandId,
                           const char* commandName, const char* commandStatus, uint32_t sequence) {
    (void)direction, (void)pdu, (void)pduLength, (void)commandLength, (void)commandId, (void)commandName,
        (void)commandStatus, (void)sequence;
    return 0;
  }

  // ---- Fields (defaults after Reset) ----------------------------------------------
  int32_t SMPPVersion = 1;
  int32_t ServiceType = 0;
  int32_t SourceTON = 0;
  int32_t SourceNPI = 1;
  int32_t DestinationTON = 0;
  int32_t DestinationNPI = 0;
  int32_t MessageMode = 0;
  int32_t MessageType = 0;
  int32_t ANSISpecificFeatures = 0;
  int32_t GSMSpecificFeatures = 0;
  int32_t MCReceipt = 0;
  int32_t SMEAcknowledgement = 0;
  int32_t MessagePriority = 1;
  int32_t DataCoding = 0;
  int32_t ProtocolId = 0;
  bool bound = false;
  bool IntermediateNotification = false;
  int32_t MessageInDataCoding = 0;
  ByteString SenderAddress;
  ByteString UserId;
  ByteString Password;
  ByteString SystemType;
  ByteString MessageExpiration;
  ByteString ScheduledDelivery;
  ByteString AddressRange;
  PackedStringList recipients;
  uint8_t recipientTypes[kSmppMaxRecipients] = {};
  ByteString MessageId;
  NetworkOrderPduBuffer requestBody;
  uint32_t lastCommandId = 0;
  uint32_t lastCommandStatus = 0;
  uint32_t lastSequence = 0;
  uint32_t sequence = 0;
  int32_t MaxSMSLength = 140;
  int32_t MaxCIMDSMSLength = 160;
  ByteString input;
  // Where the next PDU starts in input (the bytes before it are handled).
  int32_t inputStart = 0;
  NetworkOrderPduBuffer responseBody;
  bool busy = false;
  bool loggingOn_ = false;  // Logon runs
  int32_t bindMode = kBindTransceiver;
  bool SynchronousSendMessage = true;
  bool SynchronousSendCommand = true;
  bool responseAwaited = true;
  ByteString MessageInDestinationAddress;
  bool DecodeHexStrings = false;
  ByteString CustomTLV;
  bool SplitLargeMessages = false;
  int32_t SplitMessageMethod = 0;
  ByteString MessageInTimestamp;
  ByteString MessageInReceiptedMessageId;
  bool SendSubmitPDU = true;
  int32_t Protocol = kProtocolSmpp;
  int32_t SubAddr = 0;
  ByteString WaitForBanner;
  int32_t StatusReportRequest = 0;
  bool DetectCIMDUDH = false;
  bool UseGSM7bitEncoding = false;
  bool UseGSM7bitEncodingCompression = true;
  bool ReplaceIfPresent = false;
  bool BinaryDataCoding = true;
  int32_t PDUFormat = 0;
  // The concatenation reference of the last split message.
  uint8_t reference = 0;
  ByteString sarBlock;
  ByteString splitResult;

 private:
  int ConnectAndBind(const char* userId, const char* password);
  // A request waiting for its response: the command id (CIMD2: the
  // operation) and sequence number (CIMD2: packet number) of the response,
  // whether it came, its status and PDU (CIMD2: packet text), and the
  // command id of a response with the request's number that does not
  // answer it. A request made from a handler while another one waits links
  // to that one: a response goes to the request of its number, whichever
  // wait reads it. What no request waits for is answered or dropped at
  // once, so that nothing the centre sends is held beyond one response per
  // waiting request.
  struct AwaitedResponse {
    uint32_t commandId = 0;
    uint32_t sequence = 0;
    bool ready = false;
    uint32_t status = 0;
    uint32_t mismatchedId = 0;
    ByteString pdu;
    AwaitedResponse* outer = nullptr;
  };
  AwaitedResponse* awaited = nullptr;  // the innermost waiting request
  static constexpr int kMaxNestedRequests = 16;
  int awaitDepth = 0;
  // 0, or -1 with its text when kMaxNestedRequests already wait.
  int CheckAwaitDepth();
  // Links a request as the innermost waiting one, and unlinks it.
  void BeginAwait(AwaitedResponse& request);
  void EndAwait(AwaitedResponse& request);
  // The waiting request of this sequence (packet) number, or nullptr.
  AwaitedResponse* AwaitedFor(uint32_t sequence);
  uint32_t responseStatus = 0;
  // A PDU that could not be taken ended the link: its code and text, for
  // the waiting request.
  int inputFailure = 0;
  ByteString inputFailureText;
  // A Nack or general error response from the centre, for the waiting exchange.
  int cimdFailure = 0;
  ByteString cimdFailureText;

  int Cimd2Trail(int direction, const char* bytes, int length, int operation, const char* errorText, int number);
  // The part of a "destination:timestamp" id before and after its ':';
  // false when there is no ':' after at least one character.
  static bool SplitCimd2Id(const char* id, ByteString& address, ByteString& timestamp);

  // One complete PDU taken from the input.
  int HandlePdu(const char* pdu, int length);
  // generic_nack, the Error event and the link closed for a PDU length no
  // centre may send.
  int RefuseLength(uint32_t length, uint32_t sequenceNumber);
  int TrailPdu(int direction, const char* pdu, int length, int commandLength, uint32_t commandId, uint32_t status,
               uint32_t sequenceNumber);
  // The text of a deliver_sm's short message by its data_coding.
  int DecodeMessageText(const ByteString& message, int dataCoding, ByteString& text);
  int RegisteredDelivery() const;
  int EsmClass(int gsmFeatures) const;
  int AppendCustomTlv(NetworkOrderPduBuffer& body);
  // service_type; source_addr_ton, source_addr_npi, source_addr; dest_addr_ton,
  // dest_addr_npi and the address of the recipient. 0 or 200.
  int WriteServiceType(NetworkOrderPduBuffer& body);
  int WriteSource(NetworkOrderPduBuffer& body);
  int WriteDestination(NetworkOrderPduBuffer& body, int recipient);
  // Reads a response's message_id into MessageId.
  int ReadResponseMessageId();
};

}  // namespace velquor
