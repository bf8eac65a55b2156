// What the field values of an HTTP/1 head may hold: the checks that the
// client's request head and the WebSocket server's handshake share.
#pragma once

namespace velquor {

// True when the text holds CR, LF or NUL: in a field value such a byte
// would end its line and start another (RFC 9110 section 5.5).
bool HoldsLineBreak(const char* text, int length);

// True when the text is a Host value (RFC 9112 section 3.2): a host and an
// optional port, uri-host [ ":" port ] of RFC 3986 section 3.2.2. The host
// is a name of unreserved, sub-delim and percent-encoded characters or an
// IPv6 address in brackets; a comma (a list: RFC 9110 section 5.3 joins
// repeated lines so), user information, a path, white space and control
// bytes are none of it. The port is digits and may be empty.
bool IsHostAndPort(const char* text, int length);

}  // namespace velquor
