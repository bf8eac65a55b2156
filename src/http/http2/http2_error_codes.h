// HTTP/2 error codes (RFC 7540 section 7) as the frame layer and HPACK return
// them; 0 is success, as everywhere in the library.
#pragma once

namespace velquor {

enum Http2ErrorCode : int {
  kHttp2NoError = 0,
  kHttp2ProtocolError = 1,
  kHttp2InternalError = 2,
  kHttp2FlowControlError = 3,
  kHttp2SettingsTimeout = 4,
  kHttp2StreamClosed = 5,
  kHttp2FrameSizeError = 6,
  kHttp2RefusedStream = 7,
  kHttp2Cancel = 8,
  kHttp2CompressionError = 9,
  kHttp2ConnectError = 10,
  kHttp2EnhanceYourCalm = 11,
  kHttp2InadequateSecurity = 12,
  kHttp2Http11Required = 13,
};

}  // namespace velquor
