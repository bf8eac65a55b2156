// Http2Session: the single stream of an HTTP/2 connection. The frame classes
// reach the connection's HPACK state through it, and a HEADERS frame takes the
// request's header fields from RequestHeaders.
#pragma once

#include "foundation/strings/packed_string_list.h"

namespace velquor {

class Http2Connection;

class Http2Session {
 public:
  explicit Http2Session(Http2Connection* connection) : Connection(connection) {}

  // Not owned.
  Http2Connection* Connection;
  // Name, value, name, value ...: lower-case names, no connection-specific fields.
  PackedStringList RequestHeaders;
};

}  // namespace velquor
