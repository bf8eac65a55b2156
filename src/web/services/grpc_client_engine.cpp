#include "web/services/grpc_client_engine.h"

#include <strings.h>

#include "foundation/core/result_codes.h"
#include "foundation/frame/config_setting.h"

namespace velquor {

namespace {

constexpr const char kGrpcContentType[] = "application/grpc+proto";
constexpr const char kGrpcUserAgent[] = "grpc-cpp/24.0";
// The gRPC message frame: the compressed flag and a four-byte length.
constexpr int kFrameHeader = 5;
// An answer that breaks gRPC's framing.
constexpr int kGrpcAnswerBroken = VELQUOR_GRPC_ERR_PROTOCOL;

// A grpc-status is a decimal number (gRPC's status codes).
bool IsStatusNumber(const ByteString& text) {
  if (text.IsEmpty() || text.Length() > 10) return false;
  for (int i = 0; i < text.Length(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

}  // namespace

GrpcClientEngine::GrpcClientEngine() {
  // TransferredData holds a message's frame until it is whole: the limit
  // counts the message, not its prefix.
  transferredDataAllowance = kFrameHeader;
  Reset();
}

bool GrpcClientEngine::Reset() {
  if (!HttpClientEngine::Reset()) return false;
  SetHttpVersion("2.0");
  SetContentType(kGrpcContentType);
  SetUserAgent(kGrpcUserAgent);
  Http2PriorKnowledge = 1;
  // A channel's calls share one connection, and a call's small frames go
  // out at once, as gRPC transports do: without TCP_NODELAY each call
  // waits for a delayed acknowledgement.
  KeepAlive = 1;
  SetTcpNoDelay(true);
  Clear();
  return true;
}

int GrpcClientEngine::Clear() {
  compressData = false;
  message.Clear();
  PostData.Clear();
  GRPCTimeout = 0;
  ResetReadState();
  return kOk;
}

void GrpcClientEngine::ResetReadState() {
  message.ResetReadState();
  statusText.Clear();
  statusDescription.Clear();
}

int GrpcClientEngine::Config(ConfigSetting* setting, const char*& result) {
  const bool query = setting->isQuery;
  if (setting->NameIs("CompressData")) {
    if (query) return ReturnConfigValue(result, compressData ? "True" : "False");
    compressData = setting->IsTrue();
    return kOk;
  }
  if (setting->NameIs("MessageDataHex")) {
    if (query) {
      ByteString hex;
      if (hex.AppendHex(message.buffer.Data(), message.buffer.Length()) != kOk) return kOutOfMemory;
      return ReturnConfigValue(result, hex.CStr());
    }
    message.buffer.Clear();
    if (message.buffer.AppendHexDecoded(setting->value.CStr()) != kOk) return kOutOfMemory;
    ResetReadState();
    return kOk;
  }
  if (setting->NameIs("ContentType")) {
    if (query) return ReturnConfigValue(result, ContentType.CStr());
    return SetContentType(setting->value.CStr()) == kOk ? kOk : kOutOfMemory;
  }
  if (setting->NameIs("UserAgent")) {
    if (query) return ReturnConfigValue(result, UserAgent.CStr());
    return SetUserAgent(setting->value.CStr()) == kOk ? kOk : kOutOfMemory;
  }
  return HttpClientEngine::Config(setting, result);
}

int GrpcClientEngine::EndWriteMessage() {
  bool outermost = false;
  if (const int rc = Take(message.EndWriteMessage(outermost)); rc != kOk || !outermost) return rc;
  // The message goes as it is: compression is not offered, and the flag
  // says so, whatever CompressData asks for.
  if (compressData) FireError(kGrpcCompressionNotice, "Compress data is not supported now.");
  const uint32_t length = static_cast<uint32_t>(message.buffer.Length());
  const char header[kFrameHeader] = {0, static_cast<char>(length >> 24), static_cast<char>(length >> 16),
                                     static_cast<char>(length >> 8), static_cast<char>(length)};
  if (PostData.Assign(header, kFrameHeader) != kOk ||
      PostData.AppendBytes(message.buffer.Data(), message.buffer.Length()) != kOk) {
    return SetError(kOutOfMemory, "Out of memory.");
  }
  return kOk;
}

int GrpcClientEngine::PostCall(const char* url) {
  // From an event of a running call: refused before anything of it changes.
  if (Busy != 0) return RefuseAsBusy();
  // A call's outcome is its own: what the last one reported goes first.
  statusText.Clear();
  statusDescription.Clear();
  messagesTaken = 0;
  answerEncoding.Clear();
  answerFault = nullptr;
  answerFaultStatus = "13";
  // The request travels in PostData: the message buffer is the answer's.
  message.Clear();
  int rc = Post(url);
  PostData.Clear();
  if (rc == kOk && answerFault == nullptr) {
    if (!TransferredData.IsEmpty()) {
      answerFault = messagesTaken > 0 ? "The unary answer holds a second message."
                                      : "The answer ended inside a message frame.";
    } else if (statusText.IsEmpty()) {
      answerFault = "The answer ended with no grpc-status.";
    } else if (!IsStatusNumber(statusText)) {
      // gRPC's protocol reads such a status as UNKNOWN.
      answerFault = "The answer's grpc-status is not a number.";
      answerFaultStatus = "2";
    }
  }
  if (rc == kOk && answerFault != nullptr) {
    // gRPC's protocol makes such an answer an INTERNAL failure.
    ResetReadState();
    if (statusText.Assign(answerFaultStatus) != kOk || statusDescription.Assign(answerFault) != kOk) {
      rc = kOutOfMemory;
    } else {
      rc = SetError(kGrpcAnswerBroken, answerFault);
    }
  }
  // A failed call, whatever failed, leaves no message: one that came before
  // the failure is dropped.
  if (rc != kOk) message.Clear();
  // Whatever happened, the next message is written from empty.
  message.received = true;
  return rc;
}

int GrpcClientEngine::BuildRequestHeaders(bool hasBody, ByteString& head) {
  int code = 0;
  if (GRPCTimeout > 0) code = head.AppendFormat("\r\ngrpc-timeout: %dS", GRPCTimeout);
  if (code == 0) code = head.AppendText("\r\nte: trailers");
  if (code != 0) return kOutOfMemory;
  return HttpClientEngine::BuildRequestHeaders(hasBody, head);
}

int GrpcClientEngine::OnHeader(const char* name, const char* value) {
  if (strcasecmp(name, "grpc-status") == 0) {
    if (statusText.Assign(value) != kOk) return kOutOfMemory;
  } else if (strcasecmp(name, "grpc-message") == 0) {
    if (statusDescription.Assign(value) != kOk) return kOutOfMemory;
  } else if (strcasecmp(name, "grpc-encoding") == 0) {
    if (answerEncoding.Assign(value) != kOk) return kOutOfMemory;
  }
  return FireHeader(name, value);
}

int GrpcClientEngine::OnTransfer(int32_t direction, int64_t bytes, int32_t percent, const char* text,
                                 int32_t length) {
  if (const int rc = HttpClientEngine::OnTransfer(direction, bytes, percent, text, length); rc != 0) return rc;
  const int64_t held = TransferredData.Length();
  if (held < kFrameHeader) return 0;
  const unsigned char* p = TransferredData.Bytes();
  const uint32_t messageLength = (static_cast<uint32_t>(p[1]) << 24) | (static_cast<uint32_t>(p[2]) << 16) |
                                 (static_cast<uint32_t>(p[3]) << 8) | p[4];
  // A message is held only as its bytes arrive: one announced past
  // TransferredDataLimit is refused once its prefix is in, not after its
  // bytes.
  if (TransferredDataLimit > 0 && messagesTaken == 0 && responseFailure == 0 &&
      static_cast<int64_t>(messageLength) > TransferredDataLimit) {
    return RefuseBody("The answer's message is larger than TransferredDataLimit.");
  }
  // A frame that has not arrived whole is taken by a later block; one
  // behind the unary answer's message, or a compressed one with no
  // encoding named, is not taken (the call fails when it ends).
  if (held < kFrameHeader + static_cast<int64_t>(messageLength) || messagesTaken > 0 || answerFault != nullptr) {
    return 0;
  }
  const bool compressed = p[0] != 0;
  if (compressed && (answerEncoding.IsEmpty() || answerEncoding.EqualsIgnoreCase("identity"))) {
    answerFault = "A compressed message came with no grpc-encoding.";
    return 0;
  }
  if (message.TakeReceived(TransferredData.Data() + kFrameHeader, static_cast<int32_t>(messageLength)) != kOk) {
    return SetError(kOutOfMemory, "Out of memory.");
  }
  TransferredData.DropFront(kFrameHeader + static_cast<int>(messageLength));
  ++messagesTaken;
  if (compressed) FireError(kGrpcCompressionNotice, "Compressed message is not supported now.");
  ResetReadState();
  FireMessageIn(compressed ? 1 : 0, static_cast<int32_t>(messageLength));
  return 0;
}

}  // namespace velquor
