// MxResolverEngine: the engine of the MX component and the base of the DNS
// engine. It finds the mail exchangers of a domain (or of an e-mail
// address's domain) with one MX query over UDP and raises Response for
// every MX record of the answer; MailServer is the exchange of the lowest
// preference. Only an answer from the server's address and port that
// carries the id (16 bits) and the question of the query last sent, with QR
// set and opcode QUERY, is read (RFC 5452); the ids are drawn at random, so
// that they cannot be guessed from earlier ones. An answer whose names or
// records do not fit it ends the lookup with 220.
//
// Calls from the host's events: a Reset from an event is deferred by the
// component object to the end of the outermost call, and a Protocol change
// of the DNS engine from an event of a running Resolve, Query or DoEvents
// is noted here and runs as the outermost of them returns, when nothing of
// theirs is in use any more; either way the answer being read is read no
// further and a query under it fails with 301 "Interrupted.". A query
// cannot wait inside the wait step that raised the event (the socket
// delivers nothing more until the event returns): from an event of a
// running query, or from one of DoEvents with a Timeout, it is refused
// with 312.
#pragma once

#include <cstdint>

#include "foundation/frame/component_event.h"
#include "net/datagram/udp_port.h"
#include "velquor/directory/mx.h"

namespace velquor {

namespace mx_events {
using namespace event_arg;
inline constexpr Event<Int, Text> kError{VELQUOR_EVENT(MX, ERROR, "Error"), EventRole::kError};
inline constexpr Event<Int, Text, Text, Int, Int, Int, Text, Int> kResponse{VELQUOR_EVENT(MX, RESPONSE, "Response")};
inline constexpr EventInfo kAll[] = {kError.Info(), kResponse.Info()};
}  // namespace mx_events

constexpr int kNoDnsServer = 290;
constexpr int kMalformedAnswer = 220;
constexpr int kQueryBusy = 312;
inline constexpr char kQueryBusyText[] = "Busy performing current query.";
inline constexpr char kMalformedAnswerText[] = "Malformed answer (a name or a record does not fit the message).";
inline constexpr char kNoDnsServerText[] =
    "Could not determine DNS Server address. Please supply in DNSServer property.";
inline constexpr char kParseMemoryText[] = "Out of memory while parsing response";
constexpr int32_t kDnsPort = 53;
constexpr int32_t kDnsDefaultTimeout = 60;
constexpr int kDnsWaitStepMillis = 50;

class MxResolverEngine : public CUDPPort {
 public:
  MxResolverEngine();
  ~MxResolverEngine() override = default;

  // CUDPPort::Reset, DNSPort 53, Timeout 60 seconds, a new random RequestId,
  // the texts emptied. 1, or 0 when the datagram level's reset failed.
  // From an event of a running call: noted (see the file comment), 1.
  int Reset();
  // One MX lookup of domain (of the part after the last '@' of an e-mail
  // address). 0 (also for a DNS error answer: see Status), 290, 301, 224
  // for a name that cannot be written, 312 (see the file comment), or the
  // code of the socket level.
  virtual int Resolve(const char* domain);
  // One wait step of SelectWaitMillis. 0.
  int DoEvents();
  // An empty text, or the one stored, changes nothing; otherwise it becomes
  // the remote host (resolved) and DNSServer its numeric text.
  virtual int SetDnsServer(const char* text);
  void SetRequestId(int32_t value) { RequestId = value & 0xFFFF; }
  // Idle: the socket is closed, or open with a Status text.
  bool IsIdle() { return !IsActive() || !Status.IsEmpty(); }

  int FireDataIn(char* data, int length, const char* address, int port) override;
  int FireReadyToSend() override { return 0; }
  int FireError(int code, const char* text) override { return mx_events::kError.Fire(*this, code, text); }
  virtual int FireResponse(int id, const char* domain, const char* mailServer, int preference, int ttl, int status,
                           const char* description, bool authoritative);

  ByteString Domain;
  ByteString DNSServer;
  ByteString MailServer;
  ByteString Status;
  int32_t RequestId = 0;

 protected:
  // The id the next query goes out with: RequestId, which is then replaced
  // by a fresh random one.
  uint16_t TakeRequestId();
  // Keeps the query as sent (its id and question). 0 or 200.
  int RememberQuery(const ByteString& query);
  // true for an answer to the query last sent: its id and question, QR set,
  // opcode QUERY.
  bool AnswersQuery(const char* data, int length) const;
  // AnswersQuery for a datagram from the server's address and port.
  bool IsAnswerToQuery(const char* data, int length, const char* address, int port);
  // Closes the socket of an answered query without reading on.
  void CloseAnswered();
  // Closes the socket keeping the last-error text; returns code.
  int CloseKeepingError(int code);
  // RemoteHost = DNSServer when they differ (DNSServer then becomes the
  // numeric text). 0 or the code of resolving.
  int UseDnsServer();
  // The query's own deadline, Timeout from now (none with Timeout 0). An
  // answer thrown away (another id or question, an empty frame) restarts
  // the socket's deadline as any data does, but is no progress of the
  // query: only its answer ends the query, so this deadline stays put.
  void StartQueryDeadline();
  // Whether that deadline has passed; then "Timeout." is the last error.
  bool QueryTimedOut();

  // ---- Calls that raise events (see the file comment) ------------------------------
  // true, with 312 as the last error, where a query cannot start.
  bool RefusesQuery();
  // A query call starts: the answer being read goes no further.
  void BeginQueryCall();
  // The query call's result: 301 "Interrupted." when it was reset under it.
  int EndQueryCall(int rc);
  void BeginCall() { ++callDepth_; }
  // Leaves a call; the outermost runs what was noted under it. rc.
  int EndCall(int rc);
  // From an event of a running call: notes what (the DNS engine's
  // kPendingTransport), ends the query and the answer being read, and
  // returns true. Otherwise false: the caller does it at once.
  bool Defer(uint8_t what);
  // Runs what Defer noted (the DNS engine's transport reset).
  virtual void RunPending();
  // The query under way, or the answer read since generation, was ended by
  // a Defer or by a handler's Reset, Interrupt or Destroy.
  bool QueryReset() const { return queryGeneration_ != generation_ || hostStopAsked; }
  bool ResetSince(uint32_t generation) const { return generation != generation_ || hostStopAsked; }
  // Something noted by Defer, or a handler's Reset, is still to run: the
  // running call takes no more answers.
  bool CallEnding() const { return pending_ != 0 || hostStopAsked; }

  uint8_t pending_ = 0;
  uint32_t generation_ = 0;  // advanced by each query and each Defer

  int32_t sentId_ = -1;  // id of the query last sent, -1 none
  ByteString sentQuery_;  // the query last sent
  bool malformed_ = false;  // the answer read did not fit its message
  uint64_t queryDeadline_ = 0;  // StartQueryDeadline's, 0 none

 private:
  int RunResolve(const char* domain);

  int callDepth_ = 0;
  bool querying_ = false;  // a Resolve or Query runs
  uint32_t queryGeneration_ = 0;
};

}  // namespace velquor
