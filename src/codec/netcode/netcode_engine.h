// NetCodeEngine: the engine of the NetCode component. It holds the decoded
// and encoded sides (in memory, in files or as caller streams) and the
// settings, and on each Encode or Decode builds a source and a sink codec
// stream and runs the codec function of the selected format. Other engines
// build a private one for a one-off conversion and read its data fields.
#pragma once

#include <cstdint>

#include "foundation/frame/component_base.h"
#include "foundation/frame/component_event.h"
#include "foundation/strings/inline_string.h"
#include "velquor/data/netcode.h"

namespace velquor {

class CodecStream;
class DataStream;

namespace netcode_events {
using namespace event_arg;
inline constexpr Event<Int, Text> kError{VELQUOR_EVENT(NETCODE, ERROR, "Error"), EventRole::kError};
inline constexpr Event<Int> kProgress{VELQUOR_EVENT(NETCODE, PROGRESS, "Progress")};
inline constexpr EventInfo kAll[] = {kError.Info(), kProgress.Info()};
}  // namespace netcode_events

enum NetCodeFormat : int {
  kNetCodeUuencode = VELQUOR_NETCODE_FORMAT_UUENCODE,
  kNetCodeBase64 = VELQUOR_NETCODE_FORMAT_BASE64,
  kNetCodeQuotedPrintable = VELQUOR_NETCODE_FORMAT_QUOTEDPRINTABLE,
  kNetCodeUrl = VELQUOR_NETCODE_FORMAT_URL,
  kNetCodeJis = VELQUOR_NETCODE_FORMAT_JIS,
  kNetCodeYenc = VELQUOR_NETCODE_FORMAT_YENC,
  kNetCodeMd5 = VELQUOR_NETCODE_FORMAT_MD5HASH,
  kNetCodeSha1 = VELQUOR_NETCODE_FORMAT_SHA1HASH,
  kNetCodeHex = VELQUOR_NETCODE_FORMAT_HEX,
  kNetCodeHtml = VELQUOR_NETCODE_FORMAT_HTML,
  kNetCodeHmac = VELQUOR_NETCODE_FORMAT_HMAC,
  kNetCodeUtf8 = VELQUOR_NETCODE_FORMAT_UTF8,
  kNetCodeUtf7 = VELQUOR_NETCODE_FORMAT_UTF7,
  kNetCodeBase32 = VELQUOR_NETCODE_FORMAT_BASE32,
  kNetCodeBase64Url = VELQUOR_NETCODE_FORMAT_BASE64URL,
  kNetCodeSha256 = VELQUOR_NETCODE_FORMAT_SHA256HASH,
  kNetCodePunycode = VELQUOR_NETCODE_FORMAT_PUNYCODE,
};

enum NetCodeAction : int { kNetCodeDecode = 1, kNetCodeEncode = 2 };

enum NetCodeResult : int {
  kNetCodeNoDecoding = VELQUOR_NETCODE_ERR_NO_DECODING,
  kNetCodeBadFormat = VELQUOR_NETCODE_ERR_BAD_FORMAT,
  kNetCodeBadHmacAlgorithm = VELQUOR_NETCODE_ERR_BAD_HMAC,
};

class NetCodeEngine : public ComponentBase {
 public:
  NetCodeEngine();
  ~NetCodeEngine();

  // Runs one decode (1) or encode (2); any other action returns 0. The
  // result is a codec or stream code with its text as the last error text.
  // From a Progress event of one, another is refused with 143.
  int PerformAction(int action);
  // Settings back to their defaults and both caller streams forgotten; the
  // data, the file names, FileName and HMACKey stay. 0.
  int ResetComponent();
  // The data, the file names and HMACKey emptied and the per-run settings
  // back to their defaults; Format, FileName, the switches and the streams
  // stay. 0.
  int ResetData();
  // 0 or 200.
  int SetUrlUnreservedChars(const char* text);
  // Stores the first 9 characters; 0.
  int SetMode(const char* text);
  int Config(ConfigSetting* setting, const char*& result) override;

  // Both return 0; nothing without an event interface.
  int FireProgress(int percent);
  int FireError(int code, const char* description);

  // The HMAC operation id that an HMACAlgorithm text names, with the output
  // length in bytes it asks for (-1: the whole MAC); -1 when it names none.
  static int HmacIdFromAlgorithm(const char* text, int* outputLength);
  // The output size the format leads to for `size` input bytes.
  static int64_t EstimateOutput(int format, int action, int64_t size);

  // Fields, in order.
  int32_t ProgressStep = 1;
  uint8_t Overwrite = 0;
  uint8_t uuLineCheck = 1;
  int32_t Format = 0;
  int64_t MaxFileSize = 0;
  ByteString FileName;
  char Mode[10] = "0755";
  ByteString EncodedData;
  ByteString DecodedData;
  int32_t partCounter = 0;
  uint8_t EncodeHash = 1;
  uint8_t upperCaseDigits = 0;
  WipingStringBuffer HMACKey;
  ByteString HMACAlgorithm;
  uint8_t UseModifiedUTF7 = 0;
  uint8_t Base64LineBreak = 1;
  uint8_t UseExtendedHexBase32 = 0;
  uint8_t RequireBase64Chars = 1;
  ByteString URLUnreservedChars;
  DataStream* inputStream = nullptr;
  DataStream* outputStream = nullptr;
  ByteString DecodedFile;
  ByteString EncodedFile;

 private:
  int Transform(int action);
  bool running_ = false;  // a decode or an encode runs
  // The settings that both resets bring back to their defaults.
  void ResetRunSettings();
  // Calls the codec of the format between the two streams.
  int RunCodec(int action, CodecStream& source, CodecStream& sink, bool sinkIsFile, int hmacId, int hmacLength);
  // The UUencode preparation of an encode: FileName from the base name of
  // DecodedFile when it is empty, and the number of parts.
  uint16_t PrepareUuEncode(int64_t size);
};

}  // namespace velquor
