// Http2Host: what an HTTP/2 connection needs of the engine that owns it: the
// writes of the connection layer, one wait step, the response road's entries
// for fields, body bytes and the end of a response, and the log slots. The
// HTTP engine implements it; the connection holds a pointer to it.
#pragma once

#include <cstdint>

#include "foundation/strings/packed_string_list.h"

namespace velquor {

class Http2Host {
 public:
  // Every byte, with progress reporting on and no chunk framing. 0 or the
  // write path's code.
  virtual int Http2Send(const char* data, int length) = 0;
  // Writes of at most blockSize bytes, each reported as upload progress.
  virtual int Http2SendInBlocks(const char* data, int length, int blockSize, int framing) = 0;
  // One wait step of the engine: 0 when its time is up or it was
  // interrupted.
  virtual int Http2ProcessEvents() = 0;
  // kind 0: one received field (fields holds name and value); kind 1: the
  // end of a response header block.
  virtual int Http2Event(int32_t kind, const PackedStringList* fields) = 0;
  virtual int Http2ResponseBody(const char* data, int length) = 0;
  virtual int Http2EndResponse() = 0;
  // level 1 protocol notice, 2 verbose, 3 debug.
  virtual void Http2Log(int level, const char* text, const char* type) = 0;
  virtual int32_t Http2LogLevel() = 0;
  // The block size of DATA writes: the engine's ChunkSize while
  // UseChunkedEncoding is on and ChunkSize is not 0, else 0.
  virtual int32_t Http2WriteBlockSize() = 0;
  virtual bool Http2Interrupted() = 0;
  // Whether the connection is still open.
  virtual bool Http2Connected() { return true; }
  // Closes the connection after a connection error (its GOAWAY written).
  virtual void Http2Disconnect() {}

 protected:
  ~Http2Host() = default;
};

}  // namespace velquor
