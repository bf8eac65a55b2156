// DnsResolverEngine: the engine of the DNS component. It sends one query
// for a name (or a reverse lookup of an address) and a record type over UDP
// or, through its DnsStreamTransport, over TCP, TLS or HTTPS; keeps the
// answer with the place of each of its records (answers, authority and
// additional records, at most 256 together); and reads every record's
// owner name, type, TTL, raw data and named fields. A UDP answer with the
// TC bit is asked for again over TCP (RFC 7766). A JSON answer of DNS over
// HTTPS keeps its names and data texts instead.
#pragma once

#include <cstdint>

#include "directory/dns/dns_message.h"
#include "directory/dns/dns_stream_transport.h"
#include "directory/dns/mx_resolver_engine.h"
#include "velquor/directory/dns.h"

namespace velquor {

namespace dns_events {
using namespace event_arg;
inline constexpr Event<Int, Text> kError{VELQUOR_EVENT(DNS, ERROR, "Error"), EventRole::kError};
inline constexpr Event<Int, Text, Text> kLog{VELQUOR_EVENT(DNS, LOG, "Log")};
inline constexpr Event<Int, Text, Int, Text, Int> kResponse{VELQUOR_EVENT(DNS, RESPONSE, "Response")};
inline constexpr Event<Text, Int, Bytes, Text, Text, Text, IntRef> kSSLServerAuthentication{
    VELQUOR_EVENT(DNS, SSLSERVERAUTHENTICATION, "SSLServerAuthentication")};
inline constexpr Event<Text, Int, Text> kSSLStatus{VELQUOR_EVENT(DNS, SSLSTATUS, "SSLStatus")};
inline constexpr EventInfo kAll[] = {kError.Info(), kLog.Info(), kResponse.Info(), kSSLServerAuthentication.Info(),
                                     kSSLStatus.Info()};
}  // namespace dns_events

constexpr int kDnsBadRecord = 220;
constexpr int kDnsNoField = 221;
constexpr int kDnsBadRecordSource = 222;
constexpr int kDnsNoRecordsStatus = 100;

class DnsResolverEngine : public MxResolverEngine {
 public:
  DnsResolverEngine();
  ~DnsResolverEngine() override = default;

  // Recursive on, UseIDNs off, results cleared, Protocol 0, DoH URL empty,
  // DoHMethod 0, the transport reset and inactive, then the MX level's
  // reset and UseConnection on (the socket takes datagrams from the server
  // only). 1, or 0 when a level's reset failed. From an event of a running
  // call: noted (see mx_resolver_engine.h), 1.
  int Reset();
  void ClearResults();
  // One query (see the file comment). 0 (also for a DNS error answer: see
  // StatusCode), 290, 301, 224, 312 (see mx_resolver_engine.h), or the code
  // of the socket or transport.
  int Query(const char* domain);
  // Closes an open socket; an https:// text (any case) becomes the DoH URL,
  // any other goes to the MX level.
  int SetDnsServer(const char* text) override;
  // Resets the transport for the new protocol (from an event of a running
  // call, as that call ends: see mx_resolver_engine.h). 0, or -1 outside 0
  // to 3.
  int SetProtocol(int32_t value);
  int SetRecordSource(int32_t value);
  int Config(ConfigSetting* setting, const char*& result) override;
  // Protocol 0: the engine's own interrupt; otherwise the client in use.
  int Interrupt() override;
  // One wait step on the socket or the transport's client in use.
  int DoEvents();
  bool IsIdle() { return !IsActive(); }

  // ---- Answers ------------------------------------------------------------------
  // The UDP slot: only an answer from the server to the last query is read.
  int FireDataIn(char* data, int length, const char* address, int port) override;
  // One whole answer (wire form, or JSON for DoHMethod 2). 0.
  int OnResponse(const char* data, int length);
  // The MX event is not the DNS component's.
  int FireResponse(int, const char*, const char*, int, int, int, const char*, bool) override { return 0; }
  int FireError(int code, const char* text) override { return dns_events::kError.Fire(*this, code, text); }
  // Raises Error; a receive error while a UDP query waits (the server's
  // port refused it) ends the query with that error.
  int ForwardError(int code, const char* text) override;
  int FireDnsResponse(int id, const char* domain, int status, const char* description, bool authoritative) {
    return dns_events::kResponse.Fire(*this, id, domain, status, description, authoritative ? 1 : 0);
  }
  int FireLog(int level, const char* message, const char* type);
  int FireSslServerAuthentication(const char* host, int port, const char* certificate, int length,
                                  const char* subject, const char* issuer, const char* status, int& accept);
  int FireSslStatus(const char* host, int port, const char* text) {
    return dns_events::kSSLStatus.Fire(*this, host, port, text);
  }

  // ---- Records of the section RecordSource selects ---------------------------------
  int RecordCount() const;
  // 0, or 220 "Invalid record index (out of range).".
  int CheckRecordIndex(int index);
  bool ValidRecord(int index) const { return index >= 0 && index < RecordCount(); }
  // The owner name (built in out).
  const char* GetRecordDomain(int index, ByteString& out);
  int GetRecordType(int index) const;
  int GetRecordTTL(int index) const;
  // A TXT record has the field TXT (its strings joined), then STRING1 and
  // on, one for each of its character-strings.
  int GetRecordFieldCount(int index) const;
  const char* GetRecordFieldName(int index);
  // The value of field fieldIndex (-1: the raw RDATA). 0, 220, 221, 223.
  int GetFieldValue(int index, int fieldIndex, ByteString& out);
  // The field whose name matches (ASCII case ignored); RecordFieldIndex is
  // left at it. 0, or 221 "No matching field value found in results.".
  int GetFieldValueByName(int index, const char* name, ByteString& out);
  // 432 for a record index outside the section (the field index kept).
  int SetRecordFieldIndex(int index, int32_t value);

  // ---- Settings and results ----------------------------------------------------------
  int32_t Protocol = kDnsUdp;
  ByteString DoHUrl;
  int32_t DoHMethod = kDohPost;
  bool DoHCheckingDisabled = false;
  int32_t QueryType = dns_message::kTypeA;
  bool Recursive = true;
  bool UseIDNs = false;
  int32_t RecordSource = 0;
  int32_t RecordFieldIndex = 0;
  int32_t StatusCode = 0;
  bool ResponseTruncated = false;
  ByteString Response;  // the last wire-form answer as received
  dns_message::RecordTable Records;
  bool JsonAnswer = false;
  ByteString JsonTexts;  // names and data texts of a JSON answer, each NUL-terminated
  bool Responded = false;
  DnsStreamTransport Transport;
  ByteString fieldValueResult;  // the text GetFieldValue hands to the host

 private:
  int TableIndex(int index) const;
  int RunQuery(const char* domain);
  int ResetTransport();
  void RunPending() override;
  int ParseWire(const char* data, int length);
  int ParseJson(const char* data, int length);
  // A level-3 Log line of the answer being read; false once a call from
  // the event ended it (the answer is then read no further).
  bool LogAnswer(const char* text, const char* type = "Info");
  bool LogRecords();
  int EndQuery(int code);
  // The result of a query whose answer was read: 0, or 220 for a malformed one.
  int QueryResult();
  // Waits for the answer over the stream transport. 0 or the code.
  int WaitForStreamAnswer();
  // Sends the query of a truncated UDP answer over TCP; blocking: waits
  // for its answer. Where TCP brings none, the truncated answer is read.
  int RetryOverTcp(bool blocking);
  void TakeTruncatedAnswer();
  // The datagram level keeps the log level of Config's "LogLevel".
  bool Log3() const { return udpLogLevel >= 3; }

  static constexpr uint8_t kPendingTransport = 1;
  uint32_t answerGeneration_ = 0;  // generation_ as the answer being read came
  int32_t sentQueryType_ = 0;
  bool truncatedAnswer_ = false;  // a UDP answer with TC waits for the TCP query
  bool tcpRetry_ = false;         // the query went out again over TCP
  ByteString truncated_;          // the UDP answer with TC
  ByteString fieldName_;
  int receiveError_ = 0;
  ByteString receiveErrorText_;
};

}  // namespace velquor
