// The MX lookup: the query, the wait and the reading of the answer.
#include "directory/dns/mx_resolver_engine.h"

#include <cstring>

#include "crypto/random_source.h"
#include "directory/dns/dns_message.h"
#include "foundation/core/result_codes.h"

namespace velquor {

namespace {

// Looks up the mail servers of a domain with one UDP query, raises a response event for each
// usable MX record and keeps the exchange with the lowest preference. Resolve sends the query;
// with a Timeout it waits until FireDataIn has filled Status, with 0 it returns at once and
// FireDataIn closes the socket. The sent id and a copy of the query decide which datagram counts
// as the answer. Events can call back into the engine, so a call depth, a pending mask and a
// generation counter let running code notice that its lookup is over.
int32_t RandomId() {
  uint8_t bytes[2];
  RandomSource().Fill(bytes, 0, 2);
  return (bytes[0] << 8) | bytes[1];
}

}  // namespace

MxResolverEngine::MxResolverEngine() { Reset(); }

int MxResolverEngine::Reset() {
  if (CUDPPort::Reset() == 0) return 0;
  RemotePort = kDnsPort;
  resolverSocket = true;
  deadline = 0;
  SetTimeout(kDnsDefaultTimeout, true);
  RequestId = RandomId();
  // -1 means that no answer is awaited; ids on the wire run from 0 to 65535, so none can equal it.
  sentId_ = -1;
  Domain.Clear();
  DNSServer.Clear();
  MailServer.Clear();
  Status.Clear();
  return 1;
}

// The caller may set any 32-bit RequestId, but 16 bits are sent: 65537 goes out as 1. The sent
// value is kept in sentId_ because RequestId already holds the id of the next query afterwards.
uint16_t MxResolverEngine::TakeRequestId() {
  const uint16_t id = static_cast<uint16_t>(RequestId & 0xFFFF);
  sentId_ = id;
  RequestId = RandomId();
  return id;
}

int MxResolverEngine::SetDnsServer(const char* text) {
  ClearLastError();
  // Null and empty text leave the server as it is, so it cannot be emptied this way; Reset does
  // that.
  if (text == nullptr || *text == 0 || std::strcmp(text, DNSServer.CStr()) == 0) return 0;
  const int rc = SetRemoteHost(text);
  if (rc != 0) return rc;
  return SetOutOfMemoryText(DNSServer.Assign(GetRemoteHost()));
}

// Answers are matched against GetRemoteHost, so the socket has to point at DNSServer before a
// query is sent.
int MxResolverEngine::UseDnsServer() {
  if (std::strcmp(DNSServer.CStr(), GetRemoteHost()) == 0) return 0;
  const int rc = SetRemoteHost(DNSServer.CStr());
  if (rc != 0) return rc;
  return SetOutOfMemoryText(DNSServer.Assign(GetRemoteHost()));
}

void MxResolverEngine::CloseAnswered() {
  // Nothing queued behind the answer is read: the socket was the query's.
  datagram.AcceptData = false;
  SetActive(false);
}

int MxResolverEngine::CloseKeepingError(int code) {
  if (IsActive()) {
    // The caller's error text is set before this call; it is saved here because closing the socket
    // may change it.
    ByteString kept;
    kept.CopyFrom(lastErrorText);
    SetActive(false);
    SetLastErrorText(kept.CStr());
  }
  return code;
}

int MxResolverEngine::RememberQuery(const ByteString& query) { return sentQuery_.CopyFrom(query); }

void MxResolverEngine::StartQueryDeadline() {
  // 0 stands for no deadline. A Timeout of 5000 started at clock 20000 gives 25000, and
  // QueryTimedOut reports it from 25001 on.
  queryDeadline_ = Timeout > 0 ? clockMs() + static_cast<uint64_t>(Timeout) : 0;
}

bool MxResolverEngine::QueryTimedOut() {
  if (queryDeadline_ == 0 || clockMs() <= queryDeadline_) return false;
  SetLastErrorText("Timeout.");
  return true;
}

bool MxResolverEngine::AnswersQuery(const char* data, int length) const {
  const uint8_t* m = reinterpret_cast<const uint8_t*>(data);
  dns_message::Header header;
  if (sentId_ < 0 || !dns_message::ReadHeader(m, length, header)) return false;
  if (header.id != sentId_ || !header.response || header.opcode != 0) return false;
  // The id has only 16 bits, so the question must match the one sent as well.
  return dns_message::QuestionMatches(m, length, sentQuery_.Bytes(), sentQuery_.Length());
}

bool MxResolverEngine::IsAnswerToQuery(const char* data, int length, const char* address, int port) {
  if (port != RemotePort || address == nullptr || std::strcmp(address, GetRemoteHost()) != 0) return false;
  return AnswersQuery(data, length);
}

bool MxResolverEngine::RefusesQuery() {
  // A running Resolve refuses any second one. Inside another call, such as DoEvents, only a
  // blocking query is refused; an asynchronous one may start.
  if (!querying_ && (callDepth_ == 0 || GetTimeout() == 0)) return false;
  SetError(kQueryBusy, kQueryBusyText);
  return true;
}

void MxResolverEngine::BeginQueryCall() {
  BeginCall();
  querying_ = true;
  queryGeneration_ = ++generation_;
}

int MxResolverEngine::EndQueryCall(int rc) {
  querying_ = false;
  // Read before EndCall, which may run the pending work. A reset outweighs the code of the lookup,
  // even a success.
  const bool reset = QueryReset();
  rc = EndCall(rc);
  return reset ? SetError(kInterrupted, "Interrupted.") : rc;
}

int MxResolverEngine::EndCall(int rc) {
  // Only the outermost call runs deferred work, when no engine call further up still uses the
  // state.
  if (--callDepth_ == 0 && pending_ != 0) RunPending();
  return rc;
}

// False tells the caller that no call is running and nothing was deferred. Otherwise the bit is
// noted, repeated requests merge into one, and the new generation shows running code that its
// lookup has ended.
bool MxResolverEngine::Defer(uint8_t what) {
  if (callDepth_ == 0) return false;
  pending_ |= what;
  ++generation_;
  return true;
}

void MxResolverEngine::RunPending() { pending_ = 0; }

int MxResolverEngine::DoEvents() {
  BeginCall();
  Wait(SelectWaitMillis, nullptr);
  return EndCall(0);
}

int MxResolverEngine::Resolve(const char* domain) {
  // Refused before anything is touched, so the results of the lookup in progress stay intact.
  if (RefusesQuery()) return kQueryBusy;
  BeginQueryCall();
  return EndQueryCall(RunResolve(domain));
}

int MxResolverEngine::RunResolve(const char* domain) {
  MailServer.Clear();
  Status.Clear();
  if (domain == nullptr) domain = "";
  if (Domain.Assign(domain) != kOk) return SetOutOfMemoryText(kOutOfMemory);
  // An empty domain closes the socket, which also gives up an asynchronous query still open.
  if (*domain == 0) return SetActive(false);
  if (DNSServer.IsEmpty()) return SetError(kNoDnsServer, kNoDnsServerText);
  int rc = UseDnsServer();
  if (rc != 0) return rc;
  // An e-mail address asks for its domain part.
  const char* name = domain;
  const char* at = std::strrchr(domain, '@');
  if (at != nullptr && at != domain) name = at + 1;
  ByteString wireName;
  rc = dns_message::AppendName(wireName, name);
  if (rc == dns_message::kInvalidName) return SetError(rc, dns_message::kInvalidNameText);
  if (rc != kOk) return SetOutOfMemoryText(rc);
  if (!IsActive() && (rc = SetActive(true)) != 0) return rc;
  ByteString query;
  rc = dns_message::BuildQuery(query, TakeRequestId(), true, wireName, dns_message::kTypeMx);
  // Id and query are both noted before Send, so the answer can be recognised as soon as it
  // arrives.
  if (rc == kOk) rc = RememberQuery(query);
  if (rc != kOk) return CloseKeepingError(SetOutOfMemoryText(rc));
  malformed_ = false;
  interruptRequest = false;
  interrupted = false;
  if ((rc = Send(query.Data(), query.Length())) != 0) return CloseKeepingError(rc);
  if (GetTimeout() == 0) return 0;  // the socket stays open for the answer
  StartDeadline();
  StartQueryDeadline();
  for (;;) {
    if (Wait(kDnsWaitStepMillis, this) == 0 || QueryReset()) return CloseKeepingError(kInterrupted);
    // Status was emptied at the start, so text in it means that FireDataIn has finished. It is
    // tested before the deadline, so an answer from the last wait step still counts.
    if (!Status.IsEmpty()) {
      CloseAnswered();
      return malformed_ ? SetError(kMalformedAnswer, kMalformedAnswerText) : 0;
    }
    if (!IsActive()) return SetError(kInterrupted, "Timeout.");
    if (QueryTimedOut()) return CloseKeepingError(kInterrupted);
  }
}

int MxResolverEngine::FireResponse(int id, const char* domain, const char* mailServer, int preference, int ttl,
                                   int status, const char* description, bool authoritative) {
  return mx_events::kResponse.Fire(*this, id, domain, mailServer, preference, ttl, status, description,
                                   authoritative ? 4 : 0);
}

int MxResolverEngine::FireDataIn(char* data, int length, const char* address, int port) {
  // A Reset from an event is still to run: the lookup is over.
  if (CallEnding() || !IsAnswerToQuery(data, length, address, port)) return 0;
  const uint8_t* m = reinterpret_cast<const uint8_t*>(data);
  dns_message::Header header;
  if (!dns_message::ReadHeader(m, length, header)) return 0;
  // Cleared before any event is raised: a duplicate datagram no longer matches, and a query
  // started from an event keeps the id it sets.
  sentId_ = -1;  // one answer per query
  // A call from one of the events below may end the lookup (see the
  // header): then nothing more of the datagram is read.
  const uint32_t generation = generation_;
  if (!dns_message::MessageIsWellFormed(m, length, header)) {
    malformed_ = true;
    Status.Assign(kMalformedAnswerText);
    // A blocking lookup returns the code; an asynchronous one raises it.
    if (GetTimeout() == 0) {
      FireError(kMalformedAnswer, kMalformedAnswerText);
      // If the handler ended this lookup, the socket may already serve another one and must not be
      // closed here.
      if (!ResetSince(generation)) SetActive(false);
    }
    return 0;
  }
  int pos = dns_message::kHeaderLength;
  ByteString domain;
  for (int q = 0; q < header.sectionCounts[0] && pos < length; ++q) {
    domain.Clear();
    // The 4 bytes after the name are the question's type and class.
    pos = dns_message::ReadName(m, length, pos, &domain) + 4;
  }
  if (header.rcode != 0) {
    const char* text = dns_message::RcodeText(header.rcode);
    FireResponse(header.id, domain.CStr(), "", 0, 0, header.rcode, text, header.authoritative);
    if (ResetSince(generation)) return 0;
    // Set after the event and only if the lookup still stands, since a Resolve from the handler
    // empties Status for its own use.
    Status.Assign(text);
  } else if (header.sectionCounts[1] == 0) {
    static constexpr char kNone[] = "No mail servers were found.";
    // 100 lies outside the header's 4-bit response codes, so it cannot be mistaken for one.
    FireResponse(header.id, domain.CStr(), "", 0, 0, 100, kNone, header.authoritative);
    if (ResetSince(generation)) return 0;
    Status.Assign(kNone);
  } else {
    int lowest = 65535;
    ByteString candidate;
    ByteString exchange;
    for (int r = 0; r < header.sectionCounts[1] && pos < length; ++r) {
      const int fixed = dns_message::SkipName(m, length, pos);
      if (fixed + 10 > length) break;
      const int type = dns_message::Read16(m + fixed);
      const int klass = dns_message::Read16(m + fixed + 2);
      const int ttl = static_cast<int32_t>(dns_message::Read32(m + fixed + 4));
      // Type, class, TTL and length take 10 bytes: a name ending at 40 puts the data at 50, and
      // with a length of 9 the next record starts at 59.
      const int rdata = fixed + 10;
      const int rdLength = dns_message::Read16(m + fixed + 8);
      // An MX record needs 2 bytes of preference and at least 1 of name. Other types, such as
      // CNAME, are passed over.
      if (type == dns_message::kTypeMx && klass == dns_message::kClassIn && rdLength >= 3 &&
          rdata + rdLength <= length) {
        const int preference = dns_message::Read16(m + rdata);
        exchange.Clear();
        // Read against the whole message, because a compressed name points back to earlier bytes.
        dns_message::ReadName(m, length, rdata + 2, &exchange);
        // 65535 is never taken: only a value below the start is.
        if (preference < lowest) {
          // Only a strictly lower value replaces the candidate, so the first of equals wins: with
          // 20, 10, 10 it is the second record.
          candidate.CopyFrom(exchange);
          lowest = preference;
        }
        FireResponse(header.id, domain.CStr(), exchange.CStr(), preference, ttl, 0, "OK", header.authoritative);
        if (ResetSince(generation)) return 0;
      }
      pos = rdata + rdLength;
    }
    // Taken over only after the last event, so a lookup ended by a handler does not write its
    // result.
    MailServer.CopyFrom(candidate);
    Status.Assign("OK");
  }
  // An asynchronous lookup's socket closes once its answer is read.
  if (GetTimeout() == 0) SetActive(false);
  return 0;
}

}  // namespace velquor
