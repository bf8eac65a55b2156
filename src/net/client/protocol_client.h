// ProtocolClient: the command and reply level of the engine class chain,
// the base of the line protocols (mail, file transfer, messaging, directory
// traces) and of the stream and upload clients. It turns the event-driven
// connection into blocking operations with timeouts: connect and wait until
// the connection (and its TLS) is usable, send a buffer completely while
// waiting out would-block results, send a command and wait for its reply
// line, disconnect and wait until the connection is gone.
//
// A command exchange: SendCommand or SendVerb pause delivery while the
// command goes out; WaitForReply resumes it and waits; every complete line
// received ends the wait (OnDataIn), and with pause after reply delivery
// stops again, so the next reply stays in the socket until the engine waits
// for it. Engines parse replies in CheckReply, assemble multi-line replies
// with repeated waits, and raise their protocol trail through FirePITrail,
// to which SendVerb hands every command line with its argument shown,
// masked or left out as the caller says.
//
// Timeout is an inactivity limit of every wait; ConnectionTimeout, when set,
// replaces it for the connect phase only.
#pragma once

#include <cstdint>

#include "foundation/io/data_source.h"
#include "foundation/io/data_stream.h"
#include "foundation/io/file_handle.h"
#include "foundation/strings/inline_string.h"
#include "net/client/tls_client_socket.h"

namespace velquor {

// Directions of the protocol trail.
enum TrailDirection : int {
  kTrailSent = 0,      // what the engine sent
  kTrailReceived = 1,  // what the server sent
  kTrailNote = 2,      // a note of the engine
};

// What a trail line shows in place of a secret.
inline constexpr const char* kMaskedSecret = "******";

// How SendVerb shows its argument in the trail.
enum class TrailArgument {
  kShown,
  kMasked,               // "******", whatever MaskSensitiveData says (passwords)
  kMaskedWhenSensitive,  // "******" while MaskSensitiveData is on
  kOmitted,              // no trail line for this command
};

// Steps of WaitForReply after which one receive is forced.
constexpr int kForcedReceiveSteps = 1000;
// The longest reply line kept; no server's line comes near it, and message
// bodies arrive as data, not as one line.
constexpr int kMaxReplyLineBytes = 1 << 20;
// The most lines, and bytes, one multi-line reply may have.
constexpr int kMaxReplyLines = 10000;
constexpr int64_t kMaxReplyBytes = 8 << 20;

// The most entries, and bytes, of one listing reply, whose lines are
// handed on one by one, not held: a POP LIST or UIDL, the untagged
// responses of one IMAP command.
constexpr int kMaxReplyEntries = 1 << 20;
constexpr int64_t kMaxListingBytes = 128 << 20;

// What a multi-line reply has used so far of its limits (WaitForNextLine).
struct ReplyBudget {
  uint64_t startedMs = 0;
  int lines = 0;
  int64_t bytes = 0;
  int maxLines = kMaxReplyLines;
  int64_t maxBytes = kMaxReplyBytes;
};

// The budget of a listing reply started at startedMs.
inline ReplyBudget ListingBudget(uint64_t startedMs) {
  ReplyBudget budget;
  budget.startedMs = startedMs;
  budget.maxLines = kMaxReplyEntries;
  budget.maxBytes = kMaxListingBytes;
  return budget;
}

// What a wait for a reply that a wait step stopped does to the connection.
enum class LostReply {
  // Closed: the reply may still come and would answer the next command.
  kClose,
  // Closed after a timeout; after the host's interrupt the engine reads the
  // interrupted command's replies itself.
  kCloseOnTimeout,
  // Left open: a stream read owes no reply.
  kKeep,
};

class ProtocolClient : public TlsClientSocket {
 public:
  ProtocolClient();
  ~ProtocolClient() override;
  using TcpClientSocket::Disconnect;

  // TLS level's reset, then the values below. 1, or 0 when an allocation
  // failed.
  int Reset();

  // ---- Overrides --------------------------------------------------------------
  int Config(ConfigSetting* setting, const char*& result) override;
  // The engine ends the running operation: a nonzero code becomes the
  // connect status, so that Connect and ConnectAndWait end with it.
  int TlsStatus(int code, const char* text) override;
  int OnConnectComplete(int code) override;
  int OnDisconnectComplete(int code) override;
  int FireDataIn(char* data, int length, bool eol) override { return OnDataIn(data, length, eol); }

  // ---- Introduced here --------------------------------------------------------
  virtual bool GetMaskSensitiveData() { return MaskSensitiveData; }
  virtual int OnTransferProgress(int64_t) { return 0; }
  // Around each Send with nonzero flags; a nonzero result ends the send.
  virtual int BeforeSend(const char*, int, bool, int) { return 0; }
  virtual int AfterSend(const char*, int, uint64_t) { return 0; }
  // Called after each wait step of WaitForReply while no line has ended; a
  // nonzero result ends the wait with it.
  virtual int CheckReply() { return 0; }
  virtual int Connect();
  virtual int Disconnect();
  virtual int ResetComponent() { return 0; }
  // One line of the protocol trail (kTrail* direction); nothing here.
  virtual int FirePITrail(int, const char*) { return 0; }
  // The code of a reply the protocol cannot take (a line too long, too many
  // lines, a number out of range); each protocol engine gives its own.
  virtual int ProtocolErrorCode() { return kFailed; }

  // ---- Operations ---------------------------------------------------------------
  // Appends received bytes to the reply buffer; a line end completes the
  // reply (and pauses delivery with pause after reply). A line past
  // kMaxReplyLineBytes, while a reply is awaited or replies pause delivery,
  // ends the wait for it instead; WaitForReply then closes the connection
  // and fails. 0, or 1 for a line cut off so.
  int OnDataIn(char* data, int length, bool eol);
  // Sends every byte, waiting out would-block results in SelectWaitMillis
  // steps (fireProgress: OnTransferProgress after each wait). flags nonzero
  // brackets the send with BeforeSend and AfterSend. 0, 301 when a wait
  // step stops, or the send's code.
  int Send(const char* data, int length, bool fireProgress, int flags);
  // Send, unframed and without progress, of length bytes of the file
  // fileFd from offset, sent by the kernel straight from the file; only
  // where CanSendFileRaw holds. 0, 301, kFileEndedEarly when the file ends
  // first, or the send's code.
  int SendFromFile(int fileFd, int64_t offset, int length);
  int SendText(const char* text);
  // Sends a command with delivery paused; with waitReply, WaitForReply.
  int SendCommand(const char* data, int length, bool waitReply);
  // Waits for the next complete reply line (0), or 301 when a wait step
  // stops (the connection closed as lostReply says, so that a late reply
  // never answers a later command); CheckReply's code; ProtocolErrorCode
  // with the connection closed for a line past kMaxReplyLineBytes; 301 "The
  // server closed the connection." when the connection ends first.
  int WaitForReply();
  // WaitForReply for the next line of a multi-line reply, counting the line
  // in hand against budget (its start time set by the caller): 301
  // "Timeout." once the reply has taken longer than Timeout, and
  // ProtocolErrorCode past budget.maxLines lines or budget.maxBytes bytes,
  // so that a server sending continuation lines without end cannot hold the
  // call or fill memory. Both close the connection.
  int WaitForNextLine(ReplyBudget& budget);
  // Ends the exchange on a reply the protocol cannot read (no status, a
  // status it does not know): what the server meant stays unknown, and what
  // follows could answer the next command, so the connection closes. code
  // with text.
  int RefuseReply(int code, const char* text);
  // Ends a wait for a reply or for the data of one (or the send of a
  // command) that a wait step stopped: the connection closed as lostReply
  // says, the wait's text kept. 301.
  int LoseReply();
  // Ends a wait for a reply or for data whose connection the server closed:
  // 301 "The server closed the connection.", serverClosed set.
  int ServerClosedConnection();
  // verb, " " + argument unless the argument is empty, then the terminator;
  // an empty verb sends nothing and reads the next reply (a greeting). A
  // verb or argument holding CR or LF is refused before anything is sent
  // (-1 "A command holds a line break."): it would add commands. The
  // command line goes to the trail first (without its terminator), the
  // argument as trail says. Then WaitForReply.
  int SendVerb(const char* verb, const char* argument, const char* terminator,
               TrailArgument trail = TrailArgument::kShown);
  // SendVerb's check, for engines that show the command before sending it:
  // 0, or -1 "A command holds a line break." when verb or argument (either
  // may be null) holds CR or LF.
  int RefuseLineBreaks(const char* verb, const char* argument);
  // Connects and waits until the connection, with its TLS, is usable. 0,
  // the connect report's code with its text, 276 "Peer disconnected", 301.
  int ConnectTo(const char* host, int32_t port);
  // Secures the open connection (after the protocol's start command) and
  // waits for the handshake; a failure closes the connection and keeps its
  // text. Timeout is restored afterwards.
  int ConnectAndWait();
  // Waits until the connection is closed: the disconnect code, or 301.
  int WaitForDisconnect();
  // Sends data in blocks of blockSize, OnTransferProgress after each.
  int SendInBlocks(const char* data, int length, int blockSize, int flags);
  // Creates or truncates LocalFile when a name is set and no file is open.
  // 0, or 302 "Can't open local file for writing." (also the Error event).
  int OpenLocalFile();
  // Writes to the open LocalFile (0 when none is open); a failure raises
  // "Error writing to LocalFile" with its code, which is returned.
  int WriteLocalFile(const char* data, int length);
  void CloseLocalFile() { localFile.Close(); }
  // An RFC 822 date as local "MM/DD/YYYY hh:mm:ss" text (result points into
  // this object until the next call). 0, or the parser's code (303) with its
  // text or "Input date is not RFC822 compliant.".
  int ParseRfc822Date(const char* text, const char*& result);
  // One line of the trail.
  int LogPITrail(int direction, const char* text) { return FirePITrail(direction, text); }
  const ByteString& LastReply() const { return reply; }

  // ---- Members (values after Reset) -------------------------------------------
  ByteString reply;
  bool awaitingReply = false;
  bool pauseAfterReply = true;
  // WaitForReply hands each completed reply line to the trail.
  bool trailReplies = false;
  // The last line was cut off at kMaxReplyLineBytes.
  bool replyLineTooLong = false;
  // The last wait for a reply or data ended as the server closed the
  // connection (ServerClosedConnection).
  bool serverClosed = false;
  int32_t connectStatus = 0;
  ByteString connectStatusText;  // kept
  int32_t disconnectCode = 0;
  LostReply lostReply = LostReply::kClose;
  int32_t ConnectionTimeout = 0;  // in Timeout's unit; 0 = Timeout
  bool CloseStreamAfterTransfer = true;
  bool UseExtendedDST = true;
  bool MaskSensitiveData = true;
  DataSource LocalFile;
  FileHandle localFile;
  DataStream* outputStream = nullptr;  // the caller's; not owned
  const char* currentBlock = nullptr;
  int32_t currentBlockLength = 0;
  ByteString dateText;

 protected:
  // Lines held while delivery was paused (or bytes already readable) are
  // delivered at once.
  void DeliverHeldData();

 private:
  // Connect's wait for a usable connection, after the connect began.
  int WaitUntilUsable();
  // Ends a failed connect: the connection closed (Disconnected with the
  // code of the failure, 0 for none), its error text kept.
  void CloseKeepingErrorText(int code);
  // The trail line of a command: the verb and the argument as shown.
  void TrailCommand(const char* verb, const char* argument, TrailArgument trail);
};

}  // namespace velquor
