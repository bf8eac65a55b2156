// The DNS query, the reading of wire-form and JSON answers, and the record
// accessors.
#include "directory/dns/dns_resolver_engine.h"

#include <strings.h>

#include <cstring>

#include "foundation/core/result_codes.h"
#include "foundation/json/json_node.h"
#include "foundation/json/json_parser.h"
#include "platform/sockets/socket_errors.h"

namespace velquor {

namespace {

// CheckRecordIndex and SetRecordFieldIndex share this text but return different codes (220 and
// kArrayIndexOutOfRange), so a caller tells them apart by the code.
constexpr char kBadIndexText[] = "Invalid record index (out of range).";
constexpr char kNoRecordsText[] = "No records were found.";
constexpr int kTypeTxt = 16;

// The cast to unsigned char matters where plain char is signed: a byte such as 0xC3 would compare
// as negative and pass for ASCII. An empty text counts as ASCII.
bool IsAsciiOnly(const char* text) {
  for (; *text != 0; ++text) {
    if (static_cast<unsigned char>(*text) >= 0x80) return false;
  }
  return true;
}

}  // namespace

DnsResolverEngine::DnsResolverEngine() { Reset(); }

// Success is nonzero here, the reverse of most methods of this class. Both the transport's and the
// MX level's reset run even if the first fails, and ok keeps the failure of either.
int DnsResolverEngine::Reset() {
  Recursive = true;
  UseIDNs = false;
  ClearResults();
  Protocol = kDnsUdp;
  DoHUrl.Clear();
  DoHMethod = kDohPost;
  DoHCheckingDisabled = false;
  RecordSource = 0;
  sentQueryType_ = 0;
  int ok = Transport.Reset(this);
  Transport.Disconnect();
  Transport.SetActive(false);
  if (MxResolverEngine::Reset() == 0) ok = 0;
  SetUseConnection(true);
  return ok;
}

// QueryType goes back to A along with the results. The arrays in Records keep their old entries;
// the zeroed counts are what puts them out of reach, since ValidRecord goes by the counts.
void DnsResolverEngine::ClearResults() {
  StatusCode = 0;
  Status.Clear();
  Response.Clear();
  Responded = false;
  RecordFieldIndex = 0;
  ResponseTruncated = false;
  QueryType = dns_message::kTypeA;
  Records.total = 0;
  Records.counts[0] = Records.counts[1] = Records.counts[2] = 0;
  Records.questionCount = 0;
  Records.lastQuestionName = -1;
  JsonAnswer = false;
  JsonTexts.Clear();
}

// An https text returns before the MX level is called, so DNSServer keeps its earlier value. Null
// goes on to the MX level as it is.
int DnsResolverEngine::SetDnsServer(const char* text) {
  ClearLastError();
  if (IsActive()) SetActive(false);
  if (text != nullptr && strncasecmp(text, "https://", 8) == 0) return SetOutOfMemoryText(DoHUrl.Assign(text));
  return MxResolverEngine::SetDnsServer(text);
}

// Protocol takes its new value at once, while the transport reset waits for RunPending if Defer
// reports a running call. Until then the old transport can still be the one being read.
int DnsResolverEngine::SetProtocol(int32_t value) {
  if (value < kDnsUdp || value > kDnsHttps) return kFailed;
  // The transport of the protocol in use stays (a query from an event of
  // which reads from it).
  if (value == Protocol) return 0;
  Protocol = value;
  // The transport a running call reads from is reset once it has ended.
  if (Defer(kPendingTransport)) return 0;
  return ResetTransport();
}

// Transport.Reset reports success as nonzero; this turns it into the 0-for-success convention that
// SetProtocol returns.
int DnsResolverEngine::ResetTransport() {
  Transport.Disconnect();
  Transport.SetActive(false);
  return Transport.Reset(this) != 0 ? 0 : SetOutOfMemoryText(kOutOfMemory);
}

// Carries out what SetProtocol put off. The result of the reset is not passed on, as the
// SetProtocol call that asked for it has already returned 0.
void DnsResolverEngine::RunPending() {
  pending_ = 0;
  ResetTransport();
}

// The value is an index into Records.counts: 0 for answers, 1 for authority and 2 for additional
// records. A refused value leaves the current section selected.
int DnsResolverEngine::SetRecordSource(int32_t value) {
  if (value < 0 || value > 2) return SetError(kDnsBadRecordSource, "Invalid record source.");
  RecordSource = value;
  return 0;
}

// Each setting is either read into result (isQuery) or written. ResponseTruncated describes the
// last answer, so writing it is accepted and has no effect. Names not matched here go straight to
// the UDP port's Config. UseIDNs reads back as 1 or 0, the other flags as True or False.
int DnsResolverEngine::Config(ConfigSetting* setting, const char*& result) {
  if (setting->NameIs("DoHMethod")) {
    if (setting->isQuery) return ReturnConfigValue(result, DoHMethod);
    DoHMethod = setting->GetIntValue();
    return 0;
  }
  if (setting->NameIs("DoHCheckingDisabled")) {
    if (setting->isQuery) return ReturnConfigValue(result, DoHCheckingDisabled ? "True" : "False");
    DoHCheckingDisabled = setting->GetBoolValue();
    return 0;
  }
  if (setting->NameIs("ResponseTruncated")) {
    if (setting->isQuery) return ReturnConfigValue(result, ResponseTruncated ? "True" : "False");
    return 0;
  }
  if (setting->NameIs("UseIDNs")) {
    if (setting->isQuery) return ReturnConfigValue(result, UseIDNs ? "1" : "0");
    UseIDNs = setting->GetBoolValue();
    return 0;
  }
  return CUDPPort::Config(setting, result);
}

int DnsResolverEngine::Interrupt() {
  if (Protocol == kDnsUdp) return MxResolverEngine::Interrupt();
  return Transport.Interrupt();
}

int DnsResolverEngine::DoEvents() {
  BeginCall();
  // tcpRetry_ is tested besides Protocol because a truncated UDP query goes on over the stream
  // transport while Protocol still says UDP. Each return passes through EndCall to close the
  // BeginCall above.
  if (Protocol == kDnsTcp || Protocol == kDnsTls || tcpRetry_) {
    if (Transport.IsConnected()) Transport.WaitStep(SelectWaitMillis);
    if (CallEnding()) return EndCall(0);
    // The TCP connection has gone without bringing an answer, so the truncated one kept from UDP
    // is read. That sets Responded, unless an event ends the query first.
    if (tcpRetry_ && !Responded && !Transport.IsConnected()) TakeTruncatedAnswer();
    if (tcpRetry_ && Responded) {
      tcpRetry_ = false;
      Transport.Disconnect();
    }
    return EndCall(0);
  }
  Wait(SelectWaitMillis, nullptr);
  // FireDataIn merely marks the truncated answer; the new query starts here, after the wait step
  // has returned, and does not block. Later DoEvents calls take the branch above and finish it.
  if (truncatedAnswer_ && !CallEnding()) RetryOverTcp(false);
  return EndCall(0);
}

int DnsResolverEngine::FireLog(int level, const char* message, const char* type) {
  if (level > udpLogLevel) return 0;
  return dns_events::kLog.Fire(*this, level, message, type);
}

// The event gets a 32-bit copy of accept, starting from the caller's value, so a handler that
// leaves it alone leaves the caller's decision standing. The certificate buffer in copy lives
// until the event has returned.
int DnsResolverEngine::FireSslServerAuthentication(const char* host, int port, const char* certificate, int length,
                                                   const char* subject, const char* issuer, const char* status,
                                                   int& accept) {
  ByteString copy;
  event_arg::ByteSpan span;
  event_arg::CopyBytes(copy, certificate, length, span);
  int32_t answer = accept;
  dns_events::kSSLServerAuthentication.Fire(*this, host, port, span, subject, issuer, status, answer);
  accept = answer;
  return 0;
}

// The error is both raised and remembered: RunQuery's wait loop sees receiveError_ after its step
// and returns it as the query's result. sentId_ is -1 once an answer has been accepted, so a later
// error is raised but not stored.
int DnsResolverEngine::ForwardError(int code, const char* text) {
  const int rc = CUDPPort::ForwardError(code, text);
  // A datagram cut to MaxPacketSize is still read when it is delivered.
  if (Protocol == kDnsUdp && sentId_ >= 0 && !Responded && code != platform::kErrMessageTooLong) {
    receiveError_ = code;
    receiveErrorText_.Assign(text);
  }
  return rc;
}

// The UDP socket is the query's (a Protocol changed from an event of the
// query leaves it open otherwise).
int DnsResolverEngine::EndQuery(int code) { return CloseKeepingError(code); }

// A DNS error such as rcode 3 is still a read answer and gives 0 here; the caller finds it in
// StatusCode.
int DnsResolverEngine::QueryResult() { return malformed_ ? SetError(kMalformedAnswer, kMalformedAnswerText) : 0; }

int DnsResolverEngine::WaitForStreamAnswer() {
  Transport.StartDeadline();
  StartQueryDeadline();
  for (;;) {
    // The order of these tests matters. A reset comes first, since the state then no longer
    // belongs to this query. Responded comes before the connection test because a server may
    // answer and close within one step, and before the timeout so that an answer arriving in the
    // last step still counts.
    if (Transport.WaitStep(kDnsWaitStepMillis) == 0) return SetError(kInterrupted, Transport.lastErrorText.CStr());
    if (QueryReset()) return kInterrupted;
    if (Responded) return QueryResult();
    if (!Transport.IsConnected()) return SetError(kInterrupted, "The server closed the connection without an answer.");
    if (QueryTimedOut()) return kInterrupted;
  }
}

// ParseWire would store a truncated UDP answer again rather than read it, so tcpRetry_ has to stay
// set until it returns. The Log event may reset the engine, hence the generation taken beforehand.
void DnsResolverEngine::TakeTruncatedAnswer() {
  const uint32_t generation = generation_;
  FireLog(3, "No answer over TCP: the truncated answer is read", "Info");
  // tcpRetry_ set: read as it is.
  if (!ResetSince(generation)) ParseWire(truncated_.Data(), truncated_.Length());
  tcpRetry_ = false;
  Transport.Disconnect();
}

// While tcpRetry_ is set, FireDataIn drops further datagrams. The non-blocking form returns once
// the query is sent and leaves the rest to DoEvents; the blocking form closes the UDP socket and
// waits.
int DnsResolverEngine::RetryOverTcp(bool blocking) {
  truncatedAnswer_ = false;
  tcpRetry_ = true;
  FireLog(3, "Truncated answer: the query goes again over TCP", "Info");
  if (blocking) SetActive(false);
  int rc = Transport.Send(sentQuery_.Data(), sentQuery_.Length(), Domain.CStr());
  if (rc == 0 && !blocking) return 0;
  if (rc == 0) rc = WaitForStreamAnswer();
  // Reached with no answer after a failed send or a failed wait. The TCP error is cleared because
  // the truncated answer now decides the outcome: if Send failed but that answer reads well, the
  // query returns 0.
  if (!Responded && !QueryReset()) {
    ClearLastError();
    TakeTruncatedAnswer();
  }
  tcpRetry_ = false;
  Transport.Disconnect();
  return Responded ? QueryResult() : rc;
}

// RunQuery has many exits, so the work is kept there and its result goes through EndQueryCall in
// one place, which pairs with BeginQueryCall.
int DnsResolverEngine::Query(const char* domain) {
  if (RefusesQuery()) return kQueryBusy;
  BeginQueryCall();
  return EndQueryCall(RunQuery(domain));
}

int DnsResolverEngine::RunQuery(const char* domain) {
  Status.Clear();
  StatusCode = 0;
  Responded = false;
  Response.Clear();
  if (domain == nullptr) domain = "";
  if (Domain.Assign(domain) != kOk) return SetOutOfMemoryText(kOutOfMemory);
  // An empty or null name sends no query: it closes the socket and returns the result of that.
  if (*domain == 0) return SetActive(false);
  if (DNSServer.IsEmpty()) return SetError(kNoDnsServer, kNoDnsServerText);
  ByteString line;
  line.Format("Connect to DNS Server: %s:%d", DNSServer.CStr(), RemotePort);
  FireLog(1, line.CStr(), "Info");
  int rc = UseDnsServer();
  if (rc != 0) return rc;

  // The question name first: a name that cannot be written sends nothing.
  ByteString wireName;
  // A reverse lookup is sent as a PTR query for the name built from the address. QueryType stays
  // PTR afterwards, so another reverse lookup needs kReverseLookup set again.
  if (QueryType == dns_message::kReverseLookup) {
    rc = dns_message::AppendReverseName(wireName, domain);
    QueryType = dns_message::kTypePtr;
  } else if (UseIDNs && !IsAsciiOnly(domain)) {
    // Only the name on the wire is converted; Domain keeps the caller's text. With UseIDNs off, a
    // non-ASCII name goes to AppendName with its bytes as given.
    ByteString ascii;
    rc = ascii.AppendIdnaAscii(domain);
    if (rc != kOk) return SetError(rc, "The name cannot be converted to its ASCII form.");
    rc = dns_message::AppendName(wireName, ascii.CStr());
  } else {
    rc = dns_message::AppendName(wireName, domain);
  }
  if (rc == dns_message::kInvalidName) return SetError(rc, dns_message::kInvalidNameText);
  if (rc != kOk) return SetOutOfMemoryText(rc);

  if (Protocol != kDnsUdp) {
    // A transport or socket that is still open is used again rather than opened anew.
    if (!Transport.IsActive()) {
      FireLog(3, "UseTCP is enabled", "Info");
      if ((rc = Transport.SetActive(true)) != 0) return rc;
    } else {
      FireLog(3, "Already connected", "Info");
    }
  } else if (!IsActive()) {
    if ((rc = SetActive(true)) != 0) return rc;
  } else {
    FireLog(3, "Already connected", "Info");
  }
  // DNS over HTTPS uses id 0, as RFC 8484 recommends, so that equal queries can share a cached
  // reply. No id is taken then, so sentId_ is set by hand.
  const uint16_t id = Protocol == kDnsHttps ? 0 : TakeRequestId();
  if (Protocol == kDnsHttps) sentId_ = 0;
  sentQueryType_ = QueryType;
  line.Format("Request: id = %d, recursive = %d, domain = %s", id, Recursive ? 1 : 0, domain);
  FireLog(3, line.CStr(), "Info");
  ByteString query;
  if (dns_message::BuildQuery(query, id, Recursive, wireName, static_cast<uint16_t>(QueryType)) != kOk ||
      RememberQuery(query) != kOk) {
    return EndQuery(SetOutOfMemoryText(kOutOfMemory));
  }
  // Cleared just before sending, so that a receive error, malformed mark or truncated answer left
  // from earlier cannot end this query.
  interruptRequest = false;
  interrupted = false;
  receiveError_ = 0;
  malformed_ = false;
  truncatedAnswer_ = false;
  tcpRetry_ = false;
  // Reset, or Protocol changed, from one of the Log events above: nothing
  // is sent.
  if (QueryReset()) return EndQuery(kInterrupted);
  if (Protocol == kDnsUdp) {
    if ((rc = Send(query.Data(), query.Length())) != 0) return EndQuery(rc);
  } else if ((rc = Transport.Send(query.Data(), query.Length(), domain)) != 0) {
    return SetError(rc, Transport.lastErrorText.CStr());
  }
  // The answer may already have been read while the query was being sent. If not, a timeout of 0
  // means asynchronous use: the call returns 0 with the query still open and DoEvents brings the
  // answer.
  if (Responded) return QueryResult();
  if (GetTimeout() == 0) return 0;
  // There is no wait loop for HTTPS: a blocking Send that returns without Responded set means the
  // exchange is over and gave no readable answer.
  if (Protocol == kDnsHttps) return SetError(kInterrupted, "The server's reply held no answer.");
  if (Protocol == kDnsUdp) {
    StartDeadline();
    StartQueryDeadline();
    for (;;) {
      if (Wait(kDnsWaitStepMillis, this) == 0 || QueryReset()) return EndQuery(kInterrupted);
      // A truncated answer does not set Responded, so it has its own test. Responded must be
      // tested before IsActive, because ParseWire closes the socket of a blocking query once its
      // answer is read; the other way round, a good answer would be reported as a timeout.
      if (truncatedAnswer_) return RetryOverTcp(true);
      if (Responded) return QueryResult();
      if (receiveError_ != 0) return EndQuery(SetError(receiveError_, receiveErrorText_.CStr()));
      if (!IsActive()) return SetError(kInterrupted, "Timeout.");
      if (QueryTimedOut()) return EndQuery(kInterrupted);
    }
  }
  return WaitForStreamAnswer();
}

// Once a truncated answer is held, further datagrams are dropped, so a duplicate cannot replace it
// or complete the query while TCP is being tried.
int DnsResolverEngine::FireDataIn(char* data, int length, const char* address, int port) {
  if (truncatedAnswer_ || tcpRetry_ || !IsAnswerToQuery(data, length, address, port)) return 0;
  return OnResponse(data, length);
}

int DnsResolverEngine::OnResponse(const char* data, int length) {
  // A Reset or a Protocol change from an event is still to run: the query
  // is over.
  if (CallEnding()) return 0;
  if (Protocol == kDnsHttps && DoHMethod == kDohJson) return ParseJson(data, length);
  return ParseWire(data, length);
}

// Each path returns 0; the outcome is left in Responded, malformed_, StatusCode and Status. A
// message that fails the first test changes nothing, so the wait goes on.
int DnsResolverEngine::ParseWire(const char* data, int length) {
  const uint8_t* m = reinterpret_cast<const uint8_t*>(data);
  dns_message::Header header;
  // Over a stream too, only the answer to the query last sent.
  if (!dns_message::ReadHeader(m, length, header) || !AnswersQuery(data, length)) return 0;
  if (Protocol == kDnsUdp && header.truncated && !tcpRetry_) {
    // Asked again over TCP once the receive step is over.
    if (truncated_.Assign(data, length) != kOk) {
      FireError(kOutOfMemory, kParseMemoryText);
      return 0;
    }
    // This returns before sentId_ is cleared, so the same query sent over TCP, and the stored
    // answer if TCP fails, are still matched against a waiting query.
    truncatedAnswer_ = true;
    return 0;
  }
  // From here no query is waiting, so a repeated answer is not read again.
  sentId_ = -1;
  // data may lie in the transport's buffer: a call from one of the events
  // below that ends the query (see mx_resolver_engine.h) stops the reading.
  answerGeneration_ = generation_;
  StatusCode = header.rcode;
  ResponseTruncated = header.truncated;
  const char* rcodeText = dns_message::RcodeText(header.rcode);
  if (Log3()) {
    ByteString line;
    if (!LogAnswer("Got answer:") || !LogAnswer("\tHEADER:")) return 0;
    line.Format("\t\topcode = QUERY, id = %d, rcode = %s", header.id, rcodeText);
    if (!LogAnswer(line.CStr())) return 0;
    ByteString flags;
    dns_message::FormatHeaderFlags(header.flags, flags);
    line.Format("\t\theader flags: %s", flags.CStr());
    if (!LogAnswer(line.CStr())) return 0;
    line.Format("\t\tquestions = %d, answers = %d, authority records = %d, additional = %d\r\n",
                header.sectionCounts[0], header.sectionCounts[1], header.sectionCounts[2], header.sectionCounts[3]);
    if (!LogAnswer(line.CStr())) return 0;
  }
  JsonAnswer = false;
  JsonTexts.Clear();
  // The message is copied before its records are located, and m then points at the copy. The
  // offsets in Records thus stay valid for the accessors after the transport's buffer is gone.
  if (Response.Assign(data, length) != kOk) {
    FireError(kOutOfMemory, kParseMemoryText);
    return 0;
  }
  m = Response.Bytes();
  if (!dns_message::MessageIsWellFormed(m, length, header)) {
    // A malformed answer still counts as an answer, so that the wait loops end, but it has no
    // records and raises no Response event. StatusCode keeps the rcode from its header.
    malformed_ = true;
    Records.total = 0;
    Records.counts[0] = Records.counts[1] = Records.counts[2] = 0;
    Records.questionCount = 0;
    Records.lastQuestionName = -1;
    Status.Assign(kMalformedAnswerText);
    Responded = true;
    if (Protocol == kDnsUdp && GetTimeout() != 0) CloseAnswered();
    // A blocking query returns the code; an asynchronous one raises it.
    if (GetTimeout() == 0) FireError(kMalformedAnswer, kMalformedAnswerText);
    return 0;
  }
  // Relies on the check above. It fills Records with offsets into Response, from which names and
  // data are read later on demand.
  dns_message::WalkRecords(m, length, header, Records);
  ByteString domain;
  if (Records.lastQuestionName >= 0) dns_message::ReadName(m, length, Records.lastQuestionName, &domain);
  if (Log3() && Records.questionCount > 0) {
    if (!LogAnswer("\tQUESTIONS:")) return 0;
    int pos = dns_message::kHeaderLength;
    ByteString name;
    ByteString line;
    for (int q = 0; q < Records.questionCount; ++q) {
      name.Clear();
      // ReadName returns the position just after the name, where two bytes of type and two of
      // class follow. The name a.bc takes 6 bytes (1, a, 2, b, c, 0), so from 12 it ends at 18:
      // type at 18, class at 20, next question at 22.
      pos = dns_message::ReadName(m, length, pos, &name);
      const int type = pos + 4 <= length ? dns_message::Read16(m + pos) : 0;
      const int klass = pos + 4 <= length ? dns_message::Read16(m + pos + 2) : 0;
      pos += 4;
      line.Format("\t\t%s, type = %s, class = %s", name.CStr(), dns_message::TypeName(type),
                  dns_message::ClassName(klass));
      if (!LogAnswer(line.CStr())) return 0;
    }
  }
  Responded = true;
  // A synchronous query's socket closes once its answer is read.
  if (Protocol == kDnsUdp && GetTimeout() != 0) CloseAnswered();
  // Records that come with an error are dropped. A name error (rcode 3) with one authority record
  // has counts 0, 1, 0, which become 0, 0, 0, and StatusCode stays 3.
  if (header.rcode != 0) {
    Records.total = 0;
    Records.counts[0] = Records.counts[1] = Records.counts[2] = 0;
    Status.Assign(rcodeText);
    FireDnsResponse(header.id, domain.CStr(), header.rcode, rcodeText, header.authoritative);
    return 0;
  }
  // This tests all three sections together. An answer with just an authority record is reported as
  // OK, although RecordCount is 0 while RecordSource selects the answers.
  if (Records.total == 0) {
    StatusCode = kDnsNoRecordsStatus;
    Status.Assign(kNoRecordsText);
    FireDnsResponse(header.id, domain.CStr(), kDnsNoRecordsStatus, kNoRecordsText, header.authoritative);
    return 0;
  }
  if (Log3() && !LogRecords()) return 0;
  Status.Assign("OK");
  FireDnsResponse(header.id, domain.CStr(), 0, "OK", header.authoritative);
  return 0;
}

bool DnsResolverEngine::LogAnswer(const char* text, const char* type) {
  FireLog(3, text, type);
  return !ResetSince(answerGeneration_);
}

// n runs on across the sections because the table is flat: with counts 2, 1, 3 the authority
// record is entry 2 and the additional ones are 3 to 5. An empty section gets no heading. For a
// JSON answer both offsets point into JsonTexts.
bool DnsResolverEngine::LogRecords() {
  static const char* const kLabels[] = {"\tANSWERS:", "\tAUTHORITY RECORDS:", "\tADDITIONAL RECORDS:"};
  ByteString name;
  ByteString line;
  int n = 0;
  for (int section = 0; section < 3; ++section) {
    for (int r = 0; r < Records.counts[section]; ++r, ++n) {
      if (r == 0 && !LogAnswer(kLabels[section])) return false;
      name.Clear();
      if (!JsonAnswer) {
        dns_message::ReadName(Response.Bytes(), Response.Length(), Records.nameOffset[n], &name);
      } else {
        name.Assign(JsonTexts.CStr() + Records.nameOffset[n]);
      }
      line.Format("\t->\t%s\t\ttype\t= %s\t\tttl\t= %d", name.CStr(), dns_message::FieldTypeName(Records.type[n]),
                  Records.ttl[n]);
      if (JsonAnswer) line.AppendFormat("\t\tdata= %s", JsonTexts.CStr() + Records.rdLengthOffset[n]);
      if (!LogAnswer(line.CStr())) return false;
    }
  }
  return true;
}

namespace {

// A member's text, quotes stripped and escapes decoded; "" when absent.
void MemberText(const JsonParser& parser, const JsonNode* node, const char* name, ByteString& out) {
  out.Clear();
  const JsonNode* child = parser.FindChildByName(node, name);
  if (child == nullptr) return;
  const JsonTextView value = parser.ValueView(child);
  parser.ProcessString(value.data, value.length, out);
}

// The comparison is made on the processed text, so a bare true and a quoted "True" both count. An
// absent member is false.
bool MemberTrue(const JsonParser& parser, const JsonNode* node, const char* name) {
  ByteString text;
  MemberText(parser, node, name, text);
  return text.EqualsIgnoreCase("true") != 0;
}

// strtol gives 0 for an absent or non-numeric member, so an answer without a Status member is
// taken as rcode 0, no error.
int MemberInt(const JsonParser& parser, const JsonNode* node, const char* name) {
  ByteString text;
  MemberText(parser, node, name, text);
  return static_cast<int>(std::strtol(text.CStr(), nullptr, 10));
}

}  // namespace

// Leaves its results in the same fields as ParseWire, so the accessors serve both forms. If the
// text cannot be parsed, Error is raised and Responded stays false, which makes a blocking query
// fail after Send.
int DnsResolverEngine::ParseJson(const char* data, int length) {
  JsonParser parser;
  parser.BuildDOM = 1;
  parser.StringProcessingOptions = 3;
  if (parser.ParseChunk(data, length) != kOk || parser.FinishParse() != kOk || parser.Root() == nullptr) {
    FireError(parser.lastErrorCode != 0 ? parser.lastErrorCode : kFailed, "The JSON answer cannot be read.");
    return 0;
  }
  const JsonNode* root = parser.Root();
  answerGeneration_ = generation_;
  if (!LogAnswer("Go answer:") || !LogAnswer("\tHEADER:")) return 0;
  StatusCode = MemberInt(parser, root, "Status");
  ResponseTruncated = MemberTrue(parser, root, "TC");
  const char* rcodeText = dns_message::RcodeText(StatusCode);
  ByteString line;
  line.Format("rcode = %s", rcodeText);
  if (!LogAnswer(line.CStr(), "info")) return 0;
  line.Assign("\t\theader flags: response");
  if (MemberTrue(parser, root, "AD")) line.AppendText(", answer was verified with DNSSEC");
  if (ResponseTruncated) line.AppendText(", response truncated");
  if (MemberTrue(parser, root, "RD")) line.AppendText(", recursion desired");
  if (MemberTrue(parser, root, "RA")) line.AppendText(", recursion available");
  line.AppendChar('.');
  if (!LogAnswer(line.CStr())) return 0;

  const JsonNode* questions = parser.FindChildByName(root, "Question");
  const JsonNode* sections[3] = {parser.FindChildByName(root, "Answer"), parser.FindChildByName(root, "Authority"),
                                 parser.FindChildByName(root, "Additional")};
  // A section absent from the answer counts as 0.
  auto count = [](const JsonNode* n) { return n != nullptr ? n->ChildCount() : 0; };
  line.Format("\t\tquestions = %d, answers = %d, authority records = %d, additional = %d", count(questions),
              count(sections[0]), count(sections[1]), count(sections[2]));
  if (!LogAnswer(line.CStr())) return 0;
  ByteString domain;
  ByteString text;
  // domain is reused for each question, so the last question's name is what the Response event
  // reports.
  for (const JsonNode& question : parser.Children(questions)) {
    const JsonNode* q = &question;
    if (q->Index() == 0 && !LogAnswer("\tQUESTIONS:")) return 0;
    MemberText(parser, q, "name", domain);
    domain.TrimChar(' ');
    MemberText(parser, q, "type", text);
    line.Format("\t\t%s, type = %s", domain.CStr(), text.CStr());
    if (!LogAnswer(line.CStr())) return 0;
  }

  // JsonAnswer switches the accessors from offsets into Response to offsets into JsonTexts, so the
  // old wire message and texts go at the same moment.
  Response.Clear();
  JsonAnswer = true;
  JsonTexts.Clear();
  Records.total = 0;
  Records.counts[0] = Records.counts[1] = Records.counts[2] = 0;
  Responded = true;
  if (StatusCode != 0) {
    Status.Assign(rcodeText);
    // No message id or authoritative flag is read from the JSON, so the event gets RequestId and
    // false instead. Returning here also leaves the counts at 0 for an error answer.
    FireDnsResponse(RequestId, domain.CStr(), StatusCode, rcodeText, false);
    return 0;
  }
  for (int s = 0; s < 3; ++s) {
    for (const JsonNode& record : parser.Children(sections[s])) {
      const JsonNode* r = &record;
      // The table has fixed room; records beyond it are left out without an error. The break ends
      // one section, and the next one stops at its first record in the same way.
      if (Records.total >= dns_message::kMaxRecords) break;
      const int n = Records.total++;
      ++Records.counts[s];
      Records.type[n] = MemberInt(parser, r, "type");
      Records.ttl[n] = MemberInt(parser, r, "TTL");
      MemberText(parser, r, "name", text);
      // Name and data are stored one after the other, each with its NUL. With name a.b and data
      // "10 mx.c", the name is at 0, the data at 4 and the next record's name at 12.
      // rdLengthOffset holds the data text's place here, not a length field's.
      Records.nameOffset[n] = JsonTexts.Length();
      JsonTexts.AppendString(text);
      JsonTexts.AppendChar('\0');
      MemberText(parser, r, "data", text);
      Records.rdLengthOffset[n] = JsonTexts.Length();
      JsonTexts.AppendString(text);
      JsonTexts.AppendChar('\0');
    }
  }
  if (Records.total == 0) {
    StatusCode = kDnsNoRecordsStatus;
    Status.Assign(kNoRecordsText);
    FireDnsResponse(RequestId, domain.CStr(), kDnsNoRecordsStatus, kNoRecordsText, false);
    return 0;
  }
  if (Log3() && !LogRecords()) return 0;
  const JsonNode* comment = parser.FindChildByName(root, "Comment");
  if (comment != nullptr) {
    MemberText(parser, root, "Comment", text);
    line.Format("\tComment: %s", text.CStr());
    if (!LogAnswer(line.CStr())) return 0;
  }
  Status.Assign("OK");
  FireDnsResponse(RequestId, domain.CStr(), 0, "OK", false);
  return 0;
}

// ---- Records ----------------------------------------------------------------------------

int DnsResolverEngine::RecordCount() const {
  // RecordSource is a public field, so a value set without SetRecordSource is checked here before
  // it indexes counts.
  const int source = RecordSource >= 0 && RecordSource <= 2 ? RecordSource : 0;
  return Records.counts[source];
}

// Turns an index within the selected section into one in the flat table. With counts 2, 1, 3 and
// RecordSource 2, index 1 gives 1 + 2 + 1 = 4. The caller checks the index with ValidRecord first.
int DnsResolverEngine::TableIndex(int index) const {
  if (RecordSource >= 1) index += Records.counts[0];
  if (RecordSource == 2) index += Records.counts[1];
  return index;
}

int DnsResolverEngine::CheckRecordIndex(int index) {
  if (ValidRecord(index)) return 0;
  return SetError(kDnsBadRecord, kBadIndexText);
}

// For a JSON answer the result points into JsonTexts and out stays empty, so use the returned
// pointer, not out; it holds until JsonTexts next changes. A bad index gives an empty text without
// setting an error.
const char* DnsResolverEngine::GetRecordDomain(int index, ByteString& out) {
  out.Clear();
  if (!ValidRecord(index)) return "";
  const int t = TableIndex(index);
  if (JsonAnswer) return JsonTexts.CStr() + Records.nameOffset[t];
  dns_message::ReadName(Response.Bytes(), Response.Length(), Records.nameOffset[t], &out);
  return out.CStr();
}

int DnsResolverEngine::GetRecordType(int index) const {
  return ValidRecord(index) ? Records.type[TableIndex(index)] : 0;
}

// A bad index also gives 0, which is a legal TTL, so check the index first where the difference
// matters.
int DnsResolverEngine::GetRecordTTL(int index) const {
  return ValidRecord(index) ? Records.ttl[TableIndex(index)] : 0;
}

int DnsResolverEngine::GetRecordFieldCount(int index) const {
  const int type = GetRecordType(index);
  if (type == kTypeTxt && !JsonAnswer) {
    const int rdLengthOffset = Records.rdLengthOffset[TableIndex(index)];
    // rdLengthOffset is the place of the two-byte RDLENGTH, and the data starts 2 bytes on. Data
    // of 2, a, b, 1, c has length 5 and two strings, so the count is 3: TXT, STRING1 and STRING2.
    const int rdLength = dns_message::Read16(Response.Bytes() + rdLengthOffset);
    return 1 + dns_message::CharacterStringCount(Response.Bytes(), rdLengthOffset + 2, rdLength);
  }
  const int n = dns_message::FieldCount(type);
  return n > 0 ? n : 0;
}

// The field is the one RecordFieldIndex selects, not an argument. A STRING name is built in
// fieldName_, so the pointer is good until the next such call.
const char* DnsResolverEngine::GetRecordFieldName(int index) {
  const int type = GetRecordType(index);
  if (type == kTypeTxt && RecordFieldIndex >= 1 && RecordFieldIndex < GetRecordFieldCount(index)) {
    fieldName_.Format("STRING%d", RecordFieldIndex);
    return fieldName_.CStr();
  }
  return dns_message::FieldName(type, RecordFieldIndex);
}

// The field index is stored without a check against the record's fields; GetFieldValue judges the
// index it is given.
int DnsResolverEngine::SetRecordFieldIndex(int index, int32_t value) {
  if (!ValidRecord(index)) return SetError(kArrayIndexOutOfRange, kBadIndexText);
  RecordFieldIndex = value;
  return 0;
}

int DnsResolverEngine::GetFieldValue(int index, int fieldIndex, ByteString& out) {
  out.Clear();
  int rc = CheckRecordIndex(index);
  if (rc != 0) return rc;
  const int t = TableIndex(index);
  if (JsonAnswer) {
    const char* data = JsonTexts.CStr() + Records.rdLengthOffset[t];
    if (fieldIndex < 0) return SetOutOfMemoryText(out.Assign(data));
    // The data text's pieces between spaces, without leading and trailing dots.
    for (int i = 0;; ++i) {
      while (*data == ' ') ++data;
      // Each pass finds one piece. From "10 mail.example." field 0 is 10, field 1 is mail.example
      // without its last dot, and field 2 is an error because the text ended. Empty data still has
      // a field 0, which is empty.
      const char* end = std::strchr(data, ' ');
      if (end == nullptr) end = data + std::strlen(data);
      if (i == fieldIndex) {
        out.Assign(data, static_cast<int>(end - data));
        out.TrimChar('.');
        return 0;
      }
      if (*end == 0) return SetError(kDnsNoField, "Invalid field index for record type.");
      data = end;
    }
  }
  const int rdLengthOffset = Records.rdLengthOffset[t];
  const int rdLength = dns_message::Read16(Response.Bytes() + rdLengthOffset);
  // The record's own length is checked against the bytes left in the message before any data is
  // read.
  if (rdLength > Response.Length() - rdLengthOffset - 2) return SetError(kDnsBadRecord, "Error indexing packet.");
  const int rdata = rdLengthOffset + 2;
  if (fieldIndex < 0) return SetOutOfMemoryText(out.Assign(Response.Data() + rdata, rdLength));
  // The whole message is passed, not just the record's data, because a name inside RDATA may be
  // compressed and point back to an earlier part of the message.
  rc = dns_message::FieldValue(Response.Bytes(), Response.Length(), Records.type[t], rdata, rdLength, fieldIndex, out);
  if (rc == dns_message::kUnknownType) return SetError(rc, "Unknown record type (can't parse fields).");
  if (rc == dns_message::kInvalidFieldIndex) return SetError(rc, "Invalid field index for record type.");
  return SetOutOfMemoryText(rc);
}

int DnsResolverEngine::GetFieldValueByName(int index, const char* name, ByteString& out) {
  out.Clear();
  const int rc = CheckRecordIndex(index);
  if (rc != 0) return rc;
  const int count = GetRecordFieldCount(index);
  for (int f = 0; f < count; ++f) {
    // GetRecordFieldName reads RecordFieldIndex, so the search has to move it. Without a match it
    // stays at the last field tried.
    RecordFieldIndex = f;
    if (strcasecmp(GetRecordFieldName(index), name != nullptr ? name : "") == 0) {
      return GetFieldValue(index, f, out);
    }
  }
  return SetError(kDnsNoField, "No matching field value found in results.");
}

}  // namespace velquor
