// PopMessageReceiver and PopClientEngine: the POP3 client engine of the POP
// component. The receiver level turns the lines of a RETR or TOP answer into
// header entries, body lines and output (the message text, a caller stream
// or LocalFile), undoing the dot-stuffing; the engine level runs the session
// (greeting, STLS, the logins, STAT, LIST, UIDL, RETR, TOP, DELE, RSET) one
// action at a time and keeps the mailbox counters.
#pragma once

#include <cstdint>

#include "foundation/strings/inline_string.h"
#include "foundation/text/charset_string.h"
#include "foundation/text/header_list.h"
#include "mail/mail_address_list.h"
#include "net/client/protocol_client.h"

namespace velquor {

// The numbers of PopMessageReceiver::ParseStatReply and the other one-line
// answers, read without a connection (also for the fuzz target).
struct PopReplyParser {
  // From the fifth byte: the count up to the first space, the size after it;
  // without a space both from the same text. False, both unchanged, when
  // either is no number or out of range (a count past 2^31-1, a size past
  // 2^63-1).
  static bool ParseStat(const char* reply, int32_t& count, int64_t& size);
  // "+OK n size": the number after the first space that follows the fifth
  // byte; 0 when there is none; -1 when it is no number or past 2^63-1.
  static int64_t ParseListSize(const char* reply);
  // "+OK n uid": the text after the message number and its blanks.
  static const char* ParseUid(const char* reply);
  // One line of a LIST or UIDL answer: the number before the first space
  // (-1 when it is no number or past 2^31-1), the text after it (rest
  // points into line).
  static int32_t ParseListingLine(const char* line, const char*& rest);
};

class PopMessageReceiver : public ProtocolClient {
 public:
  ~PopMessageReceiver() override = default;

  // ProtocolClient's reset, CRLF line ends, receive state 0,
  // AllowTerminationOctetInBody off. 1, or 0 when a step failed.
  int Reset();

  // Receives one multi-line answer: 0, or 301 when a wait fails (the
  // session is then closed: what follows could not be told from the body).
  int ReceiveMessage();
  int OnConnectComplete(int code) override;
  int FireDataIn(char* data, int length, bool eol) override { return OnLine(data, length, eol); }
  // One received line, by receive state.
  int OnLine(char* data, int length, bool eol);

  // ---- Hooks of the engine ----------------------------------------------
  virtual int64_t GetTransferTotal() { return 0; }
  virtual int OnHeaderParsed(const char*, const char*) { return 0; }
  virtual int FireHeader(const char*, const char*) { return 0; }
  virtual int FireStartTransfer(int) { return 0; }
  virtual int FireTransfer(int, int64_t, int, const char*, int, bool) { return 0; }
  virtual int FireEndTransfer(int) { return 0; }

  // ---- Fields (values after Reset) ----------------------------------------
  uint8_t ReceiveState = 0;  // 0 command replies, 1 headers, 2 body
  int64_t BytesReceived = 0;
  CharsetString HeaderLine;
  int32_t AllowTerminationOctetInBody = 0;
  bool AccumulateText = false;
  bool iso2022Seen = false;
  bool lastHeaderDecoded = false;
  bool IncludeHeaders = false;
  ByteString MessageText;

 private:
  // One piece of body text as received (line ends inside it): dots
  // unstuffed in place, the terminating line found, the rest handed back.
  int TakeBodyPiece(char* data, int length);
  // Whether the rest of the answer is scanned in unsplit pieces (no JIS
  // conversion of body lines).
  bool bulkBody = false;
  bool bodyLineStart = true;  // the next body byte starts a line
  ByteString bodyCarry;       // a piece's last bytes that a later one decides
  ByteString bodyJoined;      // the carry and the next piece together
  int Output(const char* data, int length, bool eol);
  int EndOfHeaders();
  bool MoreReceivedDataWaiting();
};

class PopClientEngine : public PopMessageReceiver {
 public:
  static constexpr int kDefaultPort = 110;
  static constexpr int kDefaultTimeoutSeconds = 60;
  // A reply that is not "+", or one the protocol cannot take.
  static constexpr int kProtocolError = 171;

  PopClientEngine() = default;
  ~PopClientEngine() override = default;
  int ProtocolErrorCode() override { return kProtocolError; }

  // The receiver's reset, then the defaults of the fields below. 1 or 0.
  int Reset();
  int ResetComponent() override { return PerformAction(5); }
  int Config(ConfigSetting* setting, const char*& result) override;
  int Connect() override { return PerformAction(1); }
  int Disconnect() override { return PerformAction(2); }
  int Interrupt() override { return PerformAction(0); }

  // 0 interrupt, 1 connect and log in, 2 QUIT and close, 3 retrieve (RETR,
  // or TOP with MaxLines), 4 DELE, 5 RSET, 6 Command, 7 LIST, 8 UIDL.
  // 174 while another action runs (the three below too, before anything
  // changes).
  int PerformAction(int action);
  // GetMessageSize first asks the size, for the percentages; then action 3.
  int Retrieve();
  // Command (null is empty) as one line; an empty text refused with 171
  // counts as 0.
  int SendCommand(const char* text);
  // Empties the current message, then stores n; refused while an action
  // runs, whose message stays.
  int SetMessageNumber(int32_t n);
  int GetRecipientType(int i) const { return Recipients.Type(i); }

  // STAT (once per connect), LIST n (held per message), UIDL n. On a failed
  // command the code is in rc and the held value is returned.
  // The queries below send a command when they must ask the server; from
  // an event of an action (a property read there) that is refused with 174
  // in rc, nothing sent.
  int32_t QueryMessageCount(int& rc);
  int64_t QueryTotalSize(int& rc);
  int64_t QueryMessageSize(int& rc);
  const char* QueryMessageUid(int& rc);
  bool RefusesQueryDuringAction(int& rc);
  // A query's command, an action of its own while it runs: from one of its
  // events (its PITrail lines) every other action is refused with 174, so
  // that its reply is the one the query reads.
  int SendQueryCommand(const char* command, const char* argument);
  // name ": " value CR LF for every named header.
  int BuildHeadersString();
  void ClearMessageInfo();
  // The six header fields and the To and Cc recipients from MessageHeaders.
  void ExtractHeaderFields();
  // The values a new POP component starts with: the reset, then the
  // connection, message, TLS and timeout fields.
  void ApplyComponentDefaults();

  // ---- Events (the component raises them) ---------------------------------
  virtual int FireMessageList(int32_t, const char*, int32_t) { return 0; }
  int FireConnected(int code, const char* text) override;
  int FireDisconnected(int code, const char* text) override;
  int64_t GetTransferTotal() override { return TransferTotal; }
  int OnHeaderParsed(const char* name, const char* value) override { return MessageHeaders.AddHeader(name, value); }

  // The APOP digest: lower-case hex MD5 of the timestamp and the password.
  static int ApopDigest(const char* timestamp, const char* password, ByteString& out);
  // The "<...>" of a greeting; empty when there is none.
  static int ExtractApopTimestamp(const char* greeting, ByteString& out);

  // ---- Fields (values after Reset) ----------------------------------------
  HeaderList MessageHeaders;
  uint8_t CurrentAction = 0;
  uint8_t StatKnown = 0;
  int32_t LastListedNumber = 0;
  int32_t MessageCount = 0;
  int32_t MessageNumber = 0;
  int64_t ListedSize = 0;
  int64_t TotalSize = 0;
  int64_t TransferTotal = 0;
  int32_t MaxLines = 0;
  ByteString User;
  ByteString Password;
  ByteString AuthorizationIdentity;
  int32_t AuthMechanism = 0;
  ByteString MessageUIDText;
  ByteString Command;
  ByteString MessageCc, MessageFrom, MessageDate, MessageReplyTo, MessageTo, MessageSubject;
  bool AutoDecodeSubject = true;
  int32_t GetMessageSize = 0;
  MailAddressList Recipients;
  ByteString ApopTimestamp;
  ByteString HeadersString;
  // A wait of the last action was interrupted (disconnect then skips QUIT).
  bool interrupted = false;

 private:
  // One command and its one-line reply; 171 with the reply as the text when
  // it does not begin with "+". A null command reads the next reply.
  // masked: the argument (or, without one, the whole line) shows "******".
  int SendPopCommand(const char* command, const char* argument, bool masked = false);
  // 171 "POP protocol error. A number in the reply is out of range: " and
  // the reply.
  int NumberOutOfRange();
  // An empty line, the end of a SASL exchange; its reply as above.
  int SendEmptyLine();
  int OpenSession();
  int Login();
  int Quit();
  int RetrieveMessage();
  int ListMessages(const char* command, bool uids);
  void CloseWithoutQuit();
};

}  // namespace velquor
