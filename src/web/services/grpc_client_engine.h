// GrpcClientEngine: the engine of the GRPC component. An HTTP/2 client for
// gRPC unary calls whose protobuf messages the host writes and reads field
// by field (ProtobufMessage): the outermost EndWriteMessage leaves the
// request in a gRPC message frame as the body; Post sends it as an HTTP/2
// POST (TLS with ALPN h2, or plain TCP with prior knowledge); the response
// message is taken out of the body as soon as its frame is complete and
// raised as MessageIn; grpc-status and grpc-message of the headers or
// trailers become Status and StatusDescription.
#pragma once

#include <cstdint>

#include "foundation/frame/component_event.h"
#include "foundation/strings/inline_string.h"
#include "http/engine/http_client_engine.h"
#include "http/engine/http_component_events.h"
#include "velquor/web/grpc.h"
#include "web/services/protobuf_message.h"

namespace velquor {

// The component's events, numbered in the order of their names.
struct GrpcEvents {
  using Int = event_arg::Int;
  VELQUOR_HTTP_COMMON_EVENT(GRPC, CONNECTED, Connected);
  VELQUOR_HTTP_COMMON_EVENT(GRPC, CONNECTIONSTATUS, ConnectionStatus);
  VELQUOR_HTTP_COMMON_EVENT(GRPC, DISCONNECTED, Disconnected);
  VELQUOR_HTTP_COMMON_EVENT(GRPC, ENDTRANSFER, EndTransfer);
  VELQUOR_HTTP_COMMON_EVENT(GRPC, ERROR, Error);
  VELQUOR_HTTP_COMMON_EVENT(GRPC, LOG, Log);
  static constexpr Event<Int, Int> kMessageIn{VELQUOR_EVENT(GRPC, MESSAGEIN, "MessageIn")};
  VELQUOR_HTTP_COMMON_EVENT(GRPC, REDIRECT, Redirect);
  VELQUOR_HTTP_COMMON_EVENT(GRPC, SSLSERVERAUTHENTICATION, SSLServerAuthentication);
  VELQUOR_HTTP_COMMON_EVENT(GRPC, SSLSTATUS, SSLStatus);
  VELQUOR_HTTP_COMMON_EVENT(GRPC, STARTTRANSFER, StartTransfer);
  VELQUOR_HTTP_COMMON_EVENT(GRPC, STATUS, Status);
  VELQUOR_HTTP_COMMON_EVENT(GRPC, TRANSFER, Transfer);
  // The component has no Header and no SetCookie event: the engine's
  // raisers of both do nothing, these only complete the common set.
  static constexpr http_common_event::Header kHeader{MemberId{0, "Header", ""}};
  static constexpr http_common_event::SetCookie kSetCookie{MemberId{0, "SetCookie", ""}};
  static constexpr EventInfo kAll[] = {
      kConnected.Info(), kConnectionStatus.Info(), kDisconnected.Info(), kEndTransfer.Info(),
      kError.Info(),     kLog.Info(),              kMessageIn.Info(),    kRedirect.Info(),
      kSSLServerAuthentication.Info(), kSSLStatus.Info(), kStartTransfer.Info(), kStatus.Info(),
      kTransfer.Info()};
};

// Error code of the compression notices, raised as Error events only.
constexpr int kGrpcCompressionNotice = VELQUOR_GRPC_ERR_COMPRESSION;

class GrpcClientEngine : public HttpEventRaisers<HttpClientEngine, GrpcEvents> {
 public:
  GrpcClientEngine();
  GrpcClientEngine(const GrpcClientEngine&) = delete;
  GrpcClientEngine& operator=(const GrpcClientEngine&) = delete;

  // The defaults of creation: the HTTP level's reset, HTTP/2 (with plain
  // TCP permitted), "application/grpc+proto", "grpc-cpp/24.0", KeepAlive
  // and TcpNoDelay on, then Clear.
  // false when the HTTP reset fails.
  bool Reset();
  int ResetComponent() override { return Reset() ? 0 : 1; }
  // The GRPC state emptied: message, request body, value, stacks, the
  // timeout, CompressData. 0.
  int Clear();
  // The reader back at the start of the message; no path, no status.
  void ResetReadState();
  // "CompressData", "MessageDataHex", "ContentType", "UserAgent"; other
  // names go on to the HTTP level.
  int Config(ConfigSetting* setting, const char*& result) override;

  // The unary call: Status and StatusDescription emptied, then the POST of
  // the framed request. The HTTP engine's code; a grpc-status is no failure.
  // An answer that breaks gRPC's framing (a message frame cut short, a
  // second message, no grpc-status at the end, a compressed message with
  // no grpc-encoding) fails with 151, Status "13" (INTERNAL) and the reason
  // as StatusDescription, and leaves MessageData empty; a grpc-status that
  // is no number fails the same way with Status "2" (UNKNOWN). A message
  // whose length is above a TransferredDataLimit set (the 5-byte prefix not
  // counted) fails with 166 and "The answer's message is larger than
  // TransferredDataLimit." as soon as its prefix is in: the connection
  // closes, and what the message held was only what had arrived. After
  // every call, failed or not, the request is gone: MessageData holds the
  // answer's message, or nothing when none came or the call failed (a
  // message MessageIn announced before the failure is dropped), and the
  // next message is written from empty.
  int PostCall(const char* url);
  // "grpc-timeout" (above 0) and "te: trailers" before the HTTP lines.
  int BuildRequestHeaders(bool hasBody, ByteString& head) override;
  // After the HTTP level's step, one complete received message frame is
  // taken out of TransferredData.
  int OnTransfer(int32_t direction, int64_t bytes, int32_t percent, const char* text, int32_t length) override;
  int OnHeader(const char* name, const char* value) override;
  int FireHeader(const char*, const char*) override { return 0; }
  int FireSetCookie(const char*, const char*, const char*, const char*, const char*, int32_t) override { return 0; }
  int FireMessageIn(int32_t compressed, int32_t length) {
    return GrpcEvents::kMessageIn.Fire(*this, compressed, length);
  }

  // ---- The message operations, with the codec's text as the last error -----------
  int BeginReadMessage() { return Take(message.BeginReadMessage()); }
  int EndReadMessage() { return Take(message.EndReadMessage()); }
  int ReadFieldNumber(int32_t& n) { return Take(message.ReadFieldNumber(n)); }
  int ReadBool(int32_t& v) { return Take(message.ReadBool(v)); }
  int ReadInt32(int32_t& v) { return Take(message.ReadInt32(v)); }
  int ReadInt64(int64_t& v) { return Take(message.ReadInt64(v)); }
  int ReadSint32(int32_t& v) { return Take(message.ReadSint32(v)); }
  int ReadSint64(int64_t& v) { return Take(message.ReadSint64(v)); }
  int ReadFixed32(int32_t& v) { return Take(message.ReadFixed32(v)); }
  int ReadFixed64(int64_t& v) { return Take(message.ReadFixed64(v)); }
  int ReadFloat(const char*& t) { return Take(message.ReadFloat(t)); }
  int ReadDouble(const char*& t) { return Take(message.ReadDouble(t)); }
  int ReadString(const char*& t) { return Take(message.ReadString(t)); }
  int ReadBytes(const char*& d, int32_t& n) { return Take(message.ReadBytes(d, n)); }
  int ReadSkip() { return Take(message.ReadSkip()); }
  int BeginReadPacked(int32_t type, int32_t& count) { return Take(message.BeginReadPacked(type, count)); }
  int EndReadPacked() { return Take(message.EndReadPacked()); }
  int BeginWriteMessage() { return Take(message.BeginWriteMessage()); }
  // The outermost message becomes the request body: flag 0, its length in
  // four bytes big-endian, the message. With CompressData the Error event
  // 1003 says that it goes uncompressed.
  int EndWriteMessage();
  int WriteFieldNumber(int32_t n) { return Take(message.WriteFieldNumber(n)); }
  int WriteBool(int32_t v) { return Take(message.WriteBool(v)); }
  int WriteInt32(int32_t v) { return Take(message.WriteInt32(v)); }
  int WriteInt64(int64_t v) { return Take(message.WriteInt64(v)); }
  int WriteSint32(int32_t v) { return Take(message.WriteSint32(v)); }
  int WriteSint64(int64_t v) { return Take(message.WriteSint64(v)); }
  int WriteFixed32(int32_t v) { return Take(message.WriteFixed32(v)); }
  int WriteFixed64(int64_t v) { return Take(message.WriteFixed64(v)); }
  int WriteFloat(const char* t) { return Take(message.WriteFloat(t)); }
  int WriteDouble(const char* t) { return Take(message.WriteDouble(t)); }
  int WriteString(const char* t) { return Take(message.WriteString(t)); }
  int WriteBytes(const char* d, int32_t n) { return Take(message.WriteBytes(d, n)); }
  int BeginWritePacked() { return Take(message.BeginWritePacked()); }
  int EndWritePacked() { return Take(message.EndWritePacked()); }
  int SetXPath(const char* path) { return Take(message.SetXPath(path)); }
  bool TryXPath(const char* path) { return message.TryXPath(path); }
  bool HasXPath(const char* path) { return message.HasXPath(path); }

  ProtobufMessage message;
  bool compressData = false;
  ByteString statusText;
  ByteString statusDescription;
  int32_t GRPCTimeout = 0;

 private:
  // The call's answer so far: messages taken, its grpc-encoding, and the
  // first way it broke gRPC's framing (nullptr while it has not).
  int messagesTaken = 0;
  ByteString answerEncoding;
  const char* answerFault = nullptr;
  // The Status a broken answer is reported with.
  const char* answerFaultStatus = "13";
  // A failure of the codec: its text becomes the last error text (a path
  // that does not resolve has none of its own). code.
  int Take(int code) {
    if (code != 0) SetError(code, code == ProtobufMessage::kPathError ? "" : message.lastErrorText.CStr());
    return code;
  }
};

}  // namespace velquor
