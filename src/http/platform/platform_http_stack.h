// The platform HTTP stack of this platform, behind the HTTP engine's
// platform path: a message object (request or reply head, fields in order,
// body), a read stream that sends a request message over the library's own
// socket and TLS and hands back the reply's head as a message and its body
// bytes exactly as they arrived (chunk framing and content codings stay, so
// that the engine's response road decodes them once), the stream's client
// callback, and the run loop that drives it on the calling thread.
//
// A persistent stream keeps its connection when the reply allows it (an
// HTTP/1.1 reply without "Connection: close" whose body ends by its length
// or its last chunk): the connection waits in the calling thread's cache and
// the next persistent request to the same place takes it; a kept connection
// that the server closed before answering is replaced once by a new one.
// Otherwise a request without a Connection field goes with "Connection:
// close" and the close ends the reply. Through a proxy, http requests take
// the absolute form and https ones a CONNECT tunnel.
#pragma once

#include <cstdint>

#include "foundation/strings/inline_string.h"
#include "foundation/strings/packed_string_list.h"
#include "net/client/tcp_stream_client.h"

namespace velquor {

struct PlatformHttpMessage {
  // The value of the first field of that name (ASCII case ignored), or null.
  const char* Field(const char* name) const;
  // Replaces the value of a field of that name, or appends the field. 0 or 200.
  int SetField(const char* name, const char* value);

  ByteString method;      // request
  ByteString url;         // request: the absolute URL
  ByteString statusLine;  // reply
  PackedStringList fields;  // name, value, name, value, ...
  ByteString body;
};

// Events of a read stream (the client's mask).
enum PlatformStreamEvent : int {
  kStreamOpenCompleted = 1,
  kStreamHasBytesAvailable = 2,
  kStreamCanAcceptBytes = 4,
  kStreamErrorOccurred = 8,
  kStreamEndEncountered = 16,
};

class PlatformHttpReadStream;
using PlatformStreamCallback = void (*)(PlatformHttpReadStream* stream, int event, void* context);

// The stream's connection: received bytes and the close go to the stream.
class PlatformStreamSocket : public TcpStreamClient {
 public:
  int FireDataIn(char* data, int length, bool eol) override;
  int FireDisconnected(int code, const char* text) override;
  PlatformHttpReadStream* owner = nullptr;  // not owned
  bool strayBytes = false;  // bytes arrived while no stream owned it
};

class PlatformHttpReadStream {
 public:
  explicit PlatformHttpReadStream(const PlatformHttpMessage& request);
  ~PlatformHttpReadStream();
  PlatformHttpReadStream(const PlatformHttpReadStream&) = delete;
  PlatformHttpReadStream& operator=(const PlatformHttpReadStream&) = delete;

  // The client callback for the events of mask; false without a callback.
  bool SetClient(int mask, PlatformStreamCallback callback, void* context);
  // The TLS versions an https stream may use, as a security level name
  // ("kCFStreamSocketSecurityLevelTLSv1_2" and the others of the engine's
  // table); false for a name the stack does not know.
  bool SetSslLevel(const char* level);
  // The certificate (PEM or DER) an https stream accepts besides the
  // system's trust; the stack's stand-in for the system trust settings.
  int SetTrustedCertificate(const char* bytes, int length);
  // An HTTP proxy, with its credentials (Basic) when user is not empty.
  int SetProxy(const char* host, int32_t port, const char* user, const char* password);
  // Attempt a persistent connection (see above).
  void SetPersistent(bool on) { persistent_ = on; }
  // Connects (TLS for https), waiting at most timeoutSeconds, and sends the
  // request. false with ErrorText.
  bool Open(int32_t timeoutSeconds);
  // Body bytes received so far: the count copied (at most size), 0 when
  // none is waiting.
  int Read(char* buffer, int size);
  // The reply's head once it has arrived, else null.
  const PlatformHttpMessage* ResponseHeader() const { return headReady_ ? &response_ : nullptr; }
  // Runs the stream's events until Stop or the time is up: 1 stopped, 2 timed out.
  int RunInMode(double seconds);
  void Stop() { stopped_ = true; }

  int OnBytes(const char* data, int length);
  int OnClosed();

  ByteString ErrorText;

 private:
  // How the reply's body ends.
  enum class BodyEnd : uint8_t { kClose, kNone, kLength, kChunked };
  // Where a chunked body stands.
  enum class ChunkStep : uint8_t { kSize, kData, kDataEnd, kTrailer };

  int ParseHead();
  void StartBody(int status);
  // Follows the body's framing over bytes just received; the count of them
  // that belong to this reply.
  int TrackBody(const char* data, int length);
  // A new connection, the request sent on it. 0, else the socket's code.
  int Connect();
  // Gives the connection to the cache when the reply allows it, else closes it.
  void Release();
  bool Available() const { return received_.Length() > readAt_; }
  void Raise(int event);

  const PlatformHttpMessage& request_;
  PlatformHttpMessage response_;
  PlatformStreamSocket* socket_ = nullptr;  // owned; a kept one goes to the cache
  ByteString wire_;                         // the request as sent
  ByteString place_;                        // what a kept connection is cached under
  ShortString host_;
  int32_t port_ = 0;
  bool secure_ = false;
  bool persistent_ = false;
  bool reused_ = false;    // the connection came from the cache
  bool bodyEnded_ = false;
  bool keep_ = false;      // the reply allows the connection to be kept
  BodyEnd bodyEnd_ = BodyEnd::kClose;
  ChunkStep chunkStep_ = ChunkStep::kSize;
  int64_t left_ = 0;       // bytes left of the body or of the chunk
  ShortString line_;       // a chunk-size or trailer line so far
  int readAt_ = 0;         // body bytes of received_ already read
  PlatformStreamCallback callback_ = nullptr;
  void* context_ = nullptr;
  int mask_ = 0;
  uint32_t protocols_ = 0xFC0;
  ByteString trusted_;
  ShortString proxyHost_;
  ShortString proxyUser_;
  ShortString proxyPassword_;
  int32_t proxyPort_ = 0;
  int32_t timeoutSeconds_ = 60;
  bool opened_ = false;
  bool openReported_ = false;
  bool headReady_ = false;
  bool closed_ = false;
  bool failed_ = false;
  bool endReported_ = false;
  bool stopped_ = false;
  ByteString received_;  // head bytes until the head is complete, then body bytes
};

}  // namespace velquor
