// ImapClientEngine: the IMAP4 client engine. It sits on the command and reply
// level: every command goes through ExecuteCommand (tag, quoting, literals
// sent with continuation, the response loop that assembles literals and
// hands untagged lines to the handler of the running action), the session
// opens with implicit TLS or STARTTLS and logs in by AuthMechanism (LOGIN,
// CRAM-MD5, NTLM, PLAIN, DIGEST-MD5, XOAUTH2). The reading side is the
// tokenizer and the response handlers (mailbox state, LIST, ACL, SEARCH,
// FETCH with ENVELOPE and BODYSTRUCTURE), and the readers of header, text and
// part literals, which stream them line by line to MessageText, LocalFile or
// the caller's stream.
#pragma once

#include <cstdint>

#include "foundation/strings/base64_blocks.h"
#include "foundation/strings/inline_string.h"
#include "foundation/strings/packed_string_list.h"
#include "foundation/text/header_list.h"
#include "mail/mail_address_list.h"
#include "net/client/protocol_client.h"

namespace velquor {

// Result codes of the engine.
constexpr int kImapProtocolError = 311;
// The deepest nesting of parts a message structure may have.
constexpr int kMaxBodyNesting = 100;
constexpr int kImapBusy = 312;
constexpr int kImapInvalidAction = 313;
constexpr int kImapNoGmail = 635;
constexpr int kImapIndexError = 432;

// Action codes set inside the engine beside the method actions.
enum ImapAction : int32_t {
  kImapConnect = 2,
  kImapLogout = 3,
  kImapSelect = 4,
  kImapExamine = 5,
  kImapSearch = 9,
  kImapList = 15,
  kImapLsub = 16,
  kImapFetchInfo = 19,
  kImapFetchHeaders = 20,
  kImapFetchText = 21,
  kImapFetchPart = 22,
  kImapFetchSearchResult = 27,
  kImapGetAcl = 31,
  kImapSort = 33,
  kImapFetchPartHeaders = 34,
  kImapIdleCommand = 35,
  kImapIdleRunning = 36,
  kImapCapability = 37,
  kImapIdleDone = 38,
  kImapFetchInfoFollowUp = 39,
};

// ---- The tokenizer of response texts ---------------------------------------
// A response text is NUL-terminated and, as every text given to these
// functions, followed by one more NUL byte (ImapWorkText makes such copies):
// a token's literal mark is looked for right after its terminator. A literal
// of the server stands in the text as LF, two length bytes (H, L: n = H x 255
// + L - 256, never 0x00) and its n bytes; a literal longer than 65024 bytes
// is a chain of such pieces, each but the last of 65024 bytes.

// The largest literal one piece carries.
constexpr int kImapLiteralPiece = 65024;

// Appends the response-text form of a literal of length bytes.
int ImapAppendLiteral(ByteString& out, const char* data, int64_t length);
// Terminates the token at text in place; returns where the rest begins
// (past the spaces before the next token).
char* ImapNextToken(char* text);
// Removes quotes and backslash escapes in place; a literal is left as it is.
char* ImapUnquoteString(char* token);
// Cuts the last word (the length of a trailing literal announcement) off a
// line and returns it.
char* ImapTrailingLiteralMarker(char* line);
// The value of key (ASCII case-insensitive) in a parenthesised list of key
// and value pairs, still quoted; empty when absent. Cuts list up.
char* ImapFindListValue(char* list, const char* key);
// The first token that is not a parenthesised list, terminated in place.
char* ImapSkipNestedLists(char* text);
// True when the token came from a literal.
bool ImapIsLiteralToken(const char* token);

// A working copy of a text with the extra NUL the tokenizer reads.
class ImapWorkText {
 public:
  char* Set(const char* text) { return Set(text, text != nullptr ? static_cast<int>(__builtin_strlen(text)) : 0); }
  char* Set(const char* text, int length);
  char* Data() { return buffer_.MutableData(); }

 private:
  ByteString buffer_;
};

class ImapClientEngine : public ProtocolClient {
 public:
  static constexpr int kDefaultPort = 143;
  static constexpr int kDefaultTimeoutSeconds = 60;
  static constexpr int kMessageInfoStrings = 9;
  static constexpr int kMessagePartStrings = 9;
  static constexpr int kMailboxListStrings = 3;

  ImapClientEngine() = default;
  ~ImapClientEngine() override = default;

  // ProtocolClient's reset, CRLF line ends, then the defaults of the fields.
  // 1, or 0 when a step failed.
  int Reset();
  int ResetComponent() override { return Reset() != 0 ? 0 : 1; }
  int ProtocolErrorCode() override { return kImapProtocolError; }
  int Interrupt() override { return PerformAction(0); }
  // Action 2, then the ID command and the Gmail check.
  int Connect() override;
  int Disconnect() override { return PerformAction(kImapLogout); }
  int Config(ConfigSetting* setting, const char*& result) override;
  // Profile; "gmail" (contained) or empty also set FetchOption, anything
  // else is 202 (the value kept).
  int SetProfile(const char* value);

  // The action frame: busy rule, automatic connect, deadline, end; the
  // argument is used by actions 30, 32 and 34.
  int PerformAction(int action, const char* argument = nullptr);
  int RenameMailbox(const char* newName);
  int SearchMailbox(const char* criteria);
  int SetMailboxACL(const char* user, const char* rights);
  int AddMessageFlags(const char* flags);
  int RetrieveMessageInfo();
  int RetrieveMessageText();
  int RetrieveMessagePart(const char* partId);
  int SendCustomCommand(const char* text);
  int StartIdle();
  int StopIdle();
  int AddGmailLabels(const char* labels);
  int ResetGmailLabels();
  int UnsetGmailLabels();
  // 0, or 318 when LocalFile exists and Overwrite is off.
  int CheckLocalFile();
  // Sorts MessageSet by SortCriteria (SORT, action 33 for its time).
  int SortMessageSet();

  // The tagged command exchange. quoteMode: -2 or lower both arguments
  // quoted, -1 the first, 0 as given, 1 the first backslash-escaped, 2 or
  // higher both. A quoted argument holding CR or LF goes as a literal; an
  // argument sent as given that holds CR or LF is refused (311).
  int ExecuteCommand(const char* command, const char* argument1, const char* argument2, const ByteString* literal,
                     int quoteMode, bool waitForCompletion, ByteString* tagOut);
  int OpenConnection();
  int HasCapability(const char* name, int& present);
  const char* EncodeMailboxName(const char* name);
  const char* DecodeMailboxName(const char* name);
  // An IMAP quoted string: with stripQuotes, one enclosing pair of quotes is
  // removed first; backslash and quote are escaped.
  static int AppendQuotedString(ByteString& out, const char* text, bool stripQuotes);

  int AddMailboxListEntry(const char* name, const char* separator, const char* flags);
  int AddMessageInfo(const char* messageId, const char* subject, const char* date, const char* from, const char* flags,
                     int64_t size, const char* gmailMessageId, const char* gmailThreadId, const char* gmailLabels);
  int ClearMessageFields();

  // ---- List getters --------------------------------------------------------
  int CheckMailboxListIndex(int i);
  int CheckMessageInfoIndex(int i);
  int CheckMessagePartIndex(int i);
  int MailboxListCount() const { return MailboxList.Count() / kMailboxListStrings; }
  int MessageInfoCount() const { return MessageInfoList.Count() / kMessageInfoStrings; }
  int MessagePartCount() const { return MessagePartList.Count() / kMessagePartStrings; }
  // String s of entry i; empty for a bad index (432 with its text).
  const char* GetMailboxListItem(int i, int s);
  const char* GetMessageInfoItem(int i, int s);
  const char* GetMessagePartItem(int i, int s);
  int64_t GetMessageInfoSize(int i);
  int64_t GetMessagePartSize(int i);
  int32_t GetMessageRecipientType(int i) const { return MessageRecipients.Type(i); }

  // ---- Setters -------------------------------------------------------------
  int SetMailbox(const char* text) { return Mailbox.Assign(text != nullptr ? text : ""); }
  int SetUser(const char* text) { return User.Assign(text != nullptr ? text : ""); }
  int SetPassword(const char* text) { return Password.Assign(text != nullptr ? text : ""); }
  int SetSortCriteria(const char* text) { return SortCriteria.Assign(text != nullptr ? text : ""); }
  int SetMessageFlags(const char* text) { return MessageFlags.Assign(text != nullptr ? text : ""); }
  int SetMessageText(const char* text) { return MessageText.Assign(text != nullptr ? text : ""); }
  int SetMessageSet(const char* text);
  // Each header of MessageHeaders as name, ": ", value and CR LF, into
  // HeadersString; 0 or 200.
  int GetMessageHeadersString();

  // ---- Response handlers -----------------------------------------------------
  int ParseMessageCountResponse(const char* text, const char* keywords);
  int ParseSelectResponse(const char* text);
  int ParseListResponse(const char* text);
  int ParseAclResponse(const char* text);
  int ParseSortResponse(const char* text);
  int ParseFetchResponse(const char* text);
  int ParseEnvelope(char* value);
  int ParseAddressList(char* list, ByteString* target, bool isRecipient, int type);
  int FormatAddress(char* entry, ByteString* target, int type);
  int ParseHeaderText(const char* text);
  int ReadHeaderLiteral(bool partHeaders);
  // A streamed literal that is kept in memory (headers always; text and
  // parts without LocalFile or a stream) is bounded as the responses of
  // one command are: 0, or 311 with the connection closed when what it
  // would keep passes kMaxListingBytes (an announced length is refused
  // before any of the literal is read).
  int CheckKeptLiteral(int64_t kept);
  // The length of a literal from the digits at text (0 when text holds
  // none). 0, or 311 with the connection closed when they pass 2^63-1.
  int LiteralLength(const char* text, int64_t& length);
  // One header line of a literal of total bytes; received grows by the
  // bytes of the literal it took (its CR LF only as far as the literal
  // reaches).
  int ProcessHeaderLine(bool partHeaders, const char* line, int64_t& received, int64_t total);

  // ---- Message structure -----------------------------------------------------
  int ParseBodyStructure(const char* value);
  // One part of a structure, depth levels down (the top's parts are 1);
  // past kMaxBodyNesting levels 311.
  int ParseBodyPart(char* part, const char* id, const char* multipartMode, int depth);
  void RecordPartEncoding(const char* id, const char* encoding);
  void RecordPartCharset(const char* id, const char* charset);
  int AddMessagePart(const char* id, int64_t size, const char* contentType, const char* fileName,
                     const char* contentEncoding, const char* parameters, const char* multipartMode,
                     const char* contentId, const char* contentDisposition);
  int ReadBodyLiteral();
  // ended: the line's CR LF belongs to the literal (it is delivered and
  // counted only then). carry: the base64 bytes held back between lines.
  // done: the literal's bytes taken with this line.
  int DeliverBodyLine(ByteString& line, bool ended, int64_t done, int64_t total, bool toFile, ByteString* carry);
  // 0 as received, 1 base64, 2 quoted-printable: how the running fetch
  // decodes body text.
  int BodyDecodeMode();
  // Decoded body bytes to the file, the stream or MessageText, then the
  // Transfer event.
  int DeliverBodyBytes(const char* data, int length, int64_t done, int64_t total, bool toFile);
  static void DecodeQuotedPrintableLine(ByteString& line, bool ended);
  // While a header, text or part literal streams, every received line goes
  // to it at once; otherwise lines complete replies.
  int FireDataIn(char* data, int length, bool eol) override;

  // ---- Events (the component raises them) ------------------------------------
  virtual int FireMailboxList(const char*, const char*, const char*) { return 0; }
  virtual int FireMessageInfo(const char*, const char*, const char*, const char*, const char*, int64_t) { return 0; }
  virtual int FireMessagePart(const char*, int64_t, const char*, const char*, const char*, const char*, const char*,
                              const char*, const char*) {
    return 0;
  }
  virtual int FireEndTransfer(int) { return 0; }
  virtual int FireStartTransfer(int) { return 0; }
  virtual int FireTransfer(int, int64_t, int, const char*, int) { return 0; }
  virtual int FireMailboxACL(const char*, const char*, const char*) { return 0; }
  virtual int FireHeader(const char*, const char*) { return 0; }
  virtual int FireIdleInfo(const char*, int&) { return 0; }

  // ---- Session state (values after Reset) -------------------------------------
  int32_t TagCounter = 0;
  int32_t CurrentAction = 0;
  bool MailboxSelected = false;
  bool IdleConnected = false;
  ByteString Capabilities;
  ByteString SearchResponse;
  ByteString IdleTag;
  ByteString MessageInfoResponse;
  bool ParsingStoredResponse = false;

  // ---- Credentials ------------------------------------------------------------
  ByteString User;
  ByteString Password;
  ByteString AuthorizationIdentity;
  int32_t AuthMechanism = 0;

  // ---- Command operands ---------------------------------------------------------
  ByteString Mailbox;
  ByteString NewMailboxName;
  ByteString SearchCriteria;
  ByteString PartId;
  ByteString MessageSet;
  bool UIDMode = false;
  bool PeekMode = false;
  int64_t StartByte = 0;
  int64_t EndByte = 0;
  ByteString SortCriteria;
  ByteString CustomCommand;
  ByteString FetchOption;
  ByteString StoreItemName;
  ByteString StoreItemValue;
  ByteString MessageFlags;
  ByteString MessageText;
  HeaderList MessageHeaders;
  ByteString AppendToMailboxDateTime;
  bool Overwrite = false;

  // ---- Mailbox and message state --------------------------------------------------
  ByteString MailboxFlags;
  int32_t MessageCount = 0;
  int32_t RecentMessageCount = 0;
  ByteString UIDValidity;
  ByteString MessageId;
  ByteString MessageSubject;
  ByteString MessageDate;
  ByteString MessageDeliveryTime;
  ByteString MessageFrom;
  ByteString MessageSender;
  ByteString MessageReplyTo;
  ByteString MessageInReplyTo;
  ByteString MessageNetId;
  int64_t MessageSize = 0;
  int64_t MessageSizeLong = 0;
  ByteString MessageContentType;
  ByteString MessageContentEncoding;
  ByteString MessageCharset;
  ByteString MessagePartHeaders;
  ByteString HeadersString;
  MailAddressList MessageRecipients;
  int32_t PartEncoding = 0;
  ByteString PartCharset;
  ByteString FetchedGmailMessageId;
  ByteString FetchedGmailThreadId;
  ByteString FetchedGmailLabels;
  ByteString GmailMessageId;
  ByteString GmailMessageThreadId;
  ByteString GmailMessageLabels;

  // ---- Lists ----------------------------------------------------------------------
  PackedStringList MailboxList;
  PackedStringList MessageInfoList;
  PackedStringList MessagePartList;

  // ---- Settings ---------------------------------------------------------------------
  bool AutoDecodeParts = false;
  bool AutoDecodeText = false;
  bool AutoDecodeSubject = true;
  bool FetchAfterSearch = true;
  bool OneStepSortSearch = true;
  bool AlwaysReturnUIDs = false;
  bool UTF7MailboxNames = true;
  bool UseAttachmentNameParam = true;
  bool EnableIMAPIDLE = false;
  bool IncludeHeaders = false;
  bool FetchTextAndHeaders = false;
  bool SendIDCommand = false;
  ByteString Profile;
  ByteString GmailSearchCriteriaString;
  ByteString GmailSearchCriteriaId;
  ByteString GmailSearchCriteriaThreadId;
  ByteString GmailSearchCriteriaLabels;
  // The JIS text conversion, switched on by a BODYSTRUCTURE under CharsetMode 1.
  bool jisText = false;

 private:
  // One step of the response loop for a line beginning with "+" while
  // logging in: 0 when the loop goes on with the new LastReply, 1 when the
  // exchange ended with result, -1 when the line is not answered.
  int AnswerContinuation(const char* tag, int& result);
  // The tagged completion test: 0 OK, 311 other completion, -1 not tagged.
  int TaggedCompletion(const char* response, const char* tag);
  // Collects the literals a line announces into response; 311 when one is
  // out of range or the response would pass kMaxReplyBytes.
  int CollectLiterals(ByteString& response);
  int HandleUntagged(const ByteString& response);
  int Login();
  int Logout();
  int CloseConnection();

  // The literal being read line by line: its kind, size and progress.
  struct LiteralStream {
    bool active = false;
    bool header = false;  // a header literal (ReadHeaderLiteral)
    bool partHeaders = false;
    bool headerMode = false;  // the header lines of a text literal
    bool toFile = false;
    int64_t total = 0;
    int64_t received = 0;
    int rc = 0;
    ByteString carry;
    // The header lines of a text literal so far, and whether they passed
    // what a fetch keeps in memory.
    int64_t headerBytes = 0;
    bool keptTooMuch = false;
    // The rest of the literal comes in unsplit pieces (undecoded or
    // base64 text), the base64 state carried between them.
    bool unsplit = false;
    base64::PieceState base64;
    ByteString decoded;
  };
  // Reads the literal's lines as they arrive; 0, 301 when a wait stops or
  // the connection is lost, or a line's error.
  int StreamLiteral();
  // One complete line of the literal in reply.
  int TakeLiteralLine();
  // When the rest of a body literal needs no line by line handling (text as
  // received or base64, no JIS conversion), the connection hands it up in
  // unsplit pieces from here on.
  void StartUnsplitLiteral();
  // One unsplit piece of the literal.
  int TakeLiteralPiece(const char* data, int length);

  // One case of the action frame.
  int RunAction(int action, const char* argument);
  int FetchInfo();
  int Search();
  int Append();
  int CopyOrMove(bool move);
  int Store(int action, bool deleted);
  int IdleWaiting();
  int SendIdleDone(bool wait);
  // A complete line while IDLE runs in the background (36) or ends (38).
  int IdleLine();
  int Retrieve(int action, const char* argument);
  int StoreLabels(int action, const char* labels);

  LiteralStream literal_;
  ByteString mailboxScratch_;
  bool interrupted_ = false;
};

}  // namespace velquor
