/*
 * Runs one encode or decode as a flow from a source stream to a sink stream. PerformAction admits
 * a run, Transform picks both ends (host stream first, then named file, then data field) and sets
 * their modes, and RunCodec calls the codec for the current Format. Decoding reads the encoded
 * side and writes the decoded one; encoding goes the other way. Settings changed by Config or the
 * resets take effect when the next run reads them. Two of them change during runs: partCounter
 * restarts at zero, and encoding to memory clears MaxFileSize.
 */
#include "codec/netcode/netcode_engine.h"

#include <fcntl.h>

#include <cstring>
#include <optional>

#include "codec/encodings/codec_functions.h"
#include "codec/streams/file_codec_stream.h"
#include "codec/streams/memory_codec_stream.h"
#include "codec/streams/user_codec_stream.h"
#include "foundation/strings/text_utils.h"

namespace velquor {

// The codec codes that the header names.
static_assert(VELQUOR_NETCODE_ERR_SHORT_UU == kCodecShortUuFile && VELQUOR_NETCODE_ERR_CANNOT_CREATE == kCodecCannotCreate &&
              VELQUOR_NETCODE_ERR_CANNOT_OPEN == kCodecCannotOpenRead && VELQUOR_NETCODE_ERR_FILE_EXISTS == kCodecFileExists &&
              VELQUOR_NETCODE_ERR_NO_DECODING == kCodecNoDecoding && VELQUOR_NETCODE_ERR_YENC_CRC == kCodecYencCrcMismatch &&
              VELQUOR_NETCODE_ERR_BAD_FORMAT == kCodecNoOutputLength &&
              VELQUOR_NETCODE_ERR_INVALID_BASE64 == kCodecInvalidBase64 &&
              VELQUOR_NETCODE_ERR_INVALID_BASE32 == kCodecInvalidBase32 && VELQUOR_NETCODE_ERR_ODD_HEX == kCodecOddHexDigits &&
              VELQUOR_NETCODE_ERR_YENC_NO_BEGIN == kCodecYencBeginMissing &&
              VELQUOR_NETCODE_ERR_YENC_SIZE == kCodecYencSizeMismatch);

namespace {

// Transform refuses codes above this one. A format added after it needs this constant raised and a
// case in RunCodec, or encoding it would run Punycode; ModesFor and EstimateOutput have defaults
// that may not suit it.
constexpr int kLastFormat = kNetCodePunycode;
// A memory sink starts at most this large and grows from there.
constexpr int64_t kLargestFirstBlock = int64_t{1} << 30;

// The context must be the NetCodeEngine pointer that Transform passes when it creates the source.
// The handler's result is dropped.
void OnSourceProgress(void* context, int percent) { static_cast<NetCodeEngine*>(context)->FireProgress(percent); }

// The stream modes of a format: -1 leaves the stream as it is, 1 binary, 0 text.
struct StreamModes {
  int source;
  int sink;
};

// Formats without a case, Base64 among them, keep the modes their streams were created with. The
// flag tells whether DecodedFile is empty, even if a host stream is the real sink. Example:
// decoding hex gives {-1, 1} without a file name and {-1, -1} with one.
StreamModes ModesFor(int format, int action, bool decodedFileEmpty) {
  const bool decode = action == kNetCodeDecode;
  switch (format) {
    case kNetCodeQuotedPrintable: return decode ? StreamModes{-1, 1} : StreamModes{1, -1};
    case kNetCodeUrl: return decode ? StreamModes{-1, decodedFileEmpty ? 1 : 0} : StreamModes{1, -1};
    case kNetCodeJis:
    case kNetCodeUtf8: return {1, 1};
    case kNetCodeYenc:
    case kNetCodeHex: return decode ? StreamModes{-1, decodedFileEmpty ? 1 : -1} : StreamModes{1, 1};
    case kNetCodeMd5:
    case kNetCodeSha1:
    case kNetCodeHmac:
    case kNetCodeSha256: return decode ? StreamModes{-1, -1} : StreamModes{1, 1};
    case kNetCodeHtml: return decode ? StreamModes{0, 1} : StreamModes{1, 0};
    case kNetCodeUtf7: return decode ? StreamModes{0, 1} : StreamModes{1, 1};
    case kNetCodePunycode: return decode ? StreamModes{-1, -1} : StreamModes{1, 1};
    default: return {-1, -1};
  }
}

void ApplyMode(CodecStream& stream, int mode) {
  if (mode >= 0) stream.SetBinary(mode);
}

}  // namespace

// A new engine gets the same settings as a reset one. During construction this calls the class's
// own version, even when a derived object is being built.
NetCodeEngine::NetCodeEngine() { ResetComponent(); }

NetCodeEngine::~NetCodeEngine() = default;

// The part that both resets share. It returns the HMAC algorithm to MD5 but leaves the key alone,
// which only ResetData clears.
void NetCodeEngine::ResetRunSettings() {
  ProgressStep = 1;
  Overwrite = 0;
  uuLineCheck = 1;
  MaxFileSize = 0;
  SetMode("755");
  partCounter = 0;
  HMACAlgorithm.Assign("MD5");
}

// Restores the settings and forgets the host streams without deleting them. File names, data
// fields and the HMAC key keep their contents.
int NetCodeEngine::ResetComponent() {
  ResetRunSettings();
  Format = 0;
  UseModifiedUTF7 = 0;
  Base64LineBreak = 1;
  UseExtendedHexBase32 = 0;
  RequireBase64Chars = 1;
  EncodeHash = 1;
  upperCaseDigits = 0;
  URLUnreservedChars.Assign("*");
  inputStream = nullptr;
  outputStream = nullptr;
  return kOk;
}

// Empties the data, the HMAC key and both file paths, but keeps Format, FileName, the host streams
// and the codec switches such as Base64LineBreak.
int NetCodeEngine::ResetData() {
  ResetRunSettings();
  DecodedFile.Clear();
  EncodedFile.Clear();
  EncodedData.Clear();
  DecodedData.Clear();
  HMACKey.Clear();
  return kOk;
}

int NetCodeEngine::SetUrlUnreservedChars(const char* text) {
  return URLUnreservedChars.Assign(text) == kOk ? kOk : kOutOfMemory;
}

int NetCodeEngine::SetMode(const char* text) {
  const char* t = text != nullptr ? text : "";
  std::size_t n = std::strlen(t);
  // Longer text is cut to fit the fixed array, with one byte kept for the NUL; null gives an empty
  // mode.
  if (n > sizeof Mode - 1) n = sizeof Mode - 1;
  std::memcpy(Mode, t, n);
  Mode[n] = '\0';
  return kOk;
}

int NetCodeEngine::FireProgress(int percent) {
  netcode_events::kProgress.Fire(*this, percent);
  return 0;
}

int NetCodeEngine::FireError(int code, const char* description) {
  // Handlers get an empty text in place of a null description.
  netcode_events::kError.Fire(*this, code, description != nullptr ? description : "");
  return 0;
}

// Returns the codec's id for the algorithm, or -1 with *outputLength untouched when no prefix
// fits. The length is -1 when nothing follows the prefix, 0 when only a separator does, and
// otherwise the bits divided by 8: "SHA-512-256" gives id 49 and 32 bytes.
int NetCodeEngine::HmacIdFromAlgorithm(const char* text, int* outputLength) {
  static constexpr struct {
    const char* prefix;
    int id;
  } kPrefixes[] = {{"SHA1", 45},    {"MD5", 46},     {"SHA-224", 48},   {"SHA-256", 47},
                   {"SHA-384", 50}, {"SHA-512", 49}, {"RIPEMD160", 51}};
  const char* t = text != nullptr ? text : "";
  for (const auto& p : kPrefixes) {
    const std::size_t n = std::strlen(p.prefix);
    // Case matters here. No prefix in the table begins another one, so the order of the rows has
    // no effect.
    if (std::strncmp(t, p.prefix, n) != 0) continue;
    // Bits after one separator character: "SHA-256-128" asks for 16 bytes.
    *outputLength = t[n] == '\0' ? -1 : (t[n + 1] == '\0' ? 0 : ParseInt32(t + n + 1) / 8);
    return p.id;
  }
  return -1;
}

// Guesses the output size from s input bytes. The guess sizes the first memory buffer, and is
// passed when a file sink is opened without a part limit. It need not be exact.
int64_t NetCodeEngine::EstimateOutput(int format, int action, int64_t s) {
  const bool decode = action == kNetCodeDecode;
  const int64_t twice = 2 * s + 2;
  switch (format) {
    // Integer division runs left to right: decoding 920 bytes gives 900, then 675, then 676.
    // Reordering the factors would change the rounding.
    case kNetCodeUuencode: return decode ? s * 45 / 46 * 3 / 4 + 1 : s * 63 / 45 + 1181;
    case kNetCodeBase64:
    case kNetCodeBase64Url: {
      if (decode) return s * 3 / 4 + 10;
      const int64_t b = 4 * (s / 3) + 4;
      // Adds two bytes of line break per 72 characters: 300 input bytes give b = 404, five breaks
      // and 414 in all.
      return b + 2 * (b / 72);
    }
    case kNetCodeQuotedPrintable:
    // Encoding allows three characters for each byte, the %XX or =XX case. Decoding never
    // estimates below 1023: 900 bytes give 1023, 960 give 1024.
    case kNetCodeUrl: return decode ? (s * 16 / 15 > 1023 ? s * 16 / 15 : 1023) : 3 * s + 3;
    case kNetCodeMd5:
    case kNetCodeSha1: return decode ? 0 : 30;
    case kNetCodeSha256: return decode ? 0 : 40;
    case kNetCodeHmac: return decode ? 0 : twice;
    case kNetCodeHex: return decode ? s / 2 + 2 : twice;
    case kNetCodeHtml: return decode ? s : 6 * s + 2;
    // Base32 turns 5 bytes into 8 characters, and the extra 8 cover a padded last group: 12 bytes
    // give 24.
    case kNetCodeBase32: return decode ? s * 5 / 8 : 8 * (s / 5) + 8;
    case kNetCodePunycode: return decode ? 2 * s : 4 * s;
    default: return twice;  // JIS, yEnc, code page to UTF-8, UTF-7
  }
}

// Returns the number of parts, with 0 meaning one undivided output. An empty FileName is filled in
// as a side effect and stays filled for later runs.
uint16_t NetCodeEngine::PrepareUuEncode(int64_t size) {
  // The begin line names the file, not where it lies here: the base name of
  // DecodedFile (after its last "/" or "\\"), as uuencode writes it.
  if (FileName.IsEmpty()) FileName.Assign(CodecFunctions::BaseName(DecodedFile.Data()));
  if (EncodedFile.IsEmpty() || MaxFileSize == 0) return 0;
  // A part limit that leaves no room for the part header makes one part.
  if (MaxFileSize <= 244) return 0;
  const uint64_t encoded = static_cast<uint64_t>(size) * 63 / 45 + static_cast<uint64_t>(FileName.Length()) + 22;
  // Example: 100000 bytes, a 5-character name and a limit of 50244 give 140027 / 50000 + 1 = 3
  // parts.
  return static_cast<uint16_t>(encoded / static_cast<uint64_t>(MaxFileSize - 244) + 1);
}

// Picks the codec and passes it the settings it needs. Both streams must be ready, except that a
// file sink for uudecoding arrives unopened. The HMAC arguments matter only when encoding with
// that format.
int NetCodeEngine::RunCodec(int action, CodecStream& source, CodecStream& sink, bool sinkIsFile, int hmacId,
                            int hmacLength) {
  const uint64_t maxPart = static_cast<uint64_t>(MaxFileSize);
  if (action == kNetCodeDecode) {
    switch (Format) {
      case kNetCodeUuencode:
        // DecodedFile is passed only when the sink is a file; for a host stream or memory the
        // pointer is null and the last argument is 1.
        return CodecFunctions::UuDecode(source, sink, sinkIsFile ? &DecodedFile : nullptr, &FileName, uuLineCheck,
                                        Mode, sinkIsFile ? 0 : 1);
      case kNetCodeBase64:
      case kNetCodeBase64Url:
        return CodecFunctions::Base64Decode(source, sink, RequireBase64Chars, Format == kNetCodeBase64Url);
      case kNetCodeQuotedPrintable: return CodecFunctions::QuotedPrintableDecode(source, sink, 0);
      case kNetCodeUrl: return CodecFunctions::UrlDecode(source, sink);
      case kNetCodeJis: return CodecFunctions::JisDecode(source, sink);
      case kNetCodeYenc: {
        // The name in the data is not used: the output side is already chosen.
        ByteString found;
        return CodecFunctions::YencDecode(source, sink, &found);
      }
      case kNetCodeHex: return CodecFunctions::HexDecode(source, sink);
      case kNetCodeHtml: return CodecFunctions::HtmlDecode(source, sink, CodePage);
      case kNetCodeUtf8: return 0;
      case kNetCodeUtf7: return CodecFunctions::Utf7Decode(source, sink, UseModifiedUTF7, CodePage);
      case kNetCodeBase32: return CodecFunctions::Base32Decode(source, sink, UseExtendedHexBase32);
      case kNetCodePunycode: return CodecFunctions::PunycodeDecode(source, sink);
      // The digest formats end here, since a hash cannot be turned back into its input.
      default: return kNetCodeNoDecoding;
    }
  }
  switch (Format) {
    case kNetCodeUuencode: {
      // Must run before FileName is read on the next line, because it may fill that name. With 0
      // parts the limit is passed as 0 too.
      const uint16_t parts = PrepareUuEncode(source.Size());
      return CodecFunctions::UuEncode(source, sink, FileName.Data(), Mode, parts, parts > 0 ? maxPart : 0);
    }
    case kNetCodeBase64:
    case kNetCodeBase64Url:
      return CodecFunctions::Base64Encode(source, sink, maxPart, Base64LineBreak, 1, Format == kNetCodeBase64Url);
    case kNetCodeQuotedPrintable: return CodecFunctions::QuotedPrintableEncode(source, sink, maxPart);
    case kNetCodeUrl: return CodecFunctions::UrlEncode(source, sink, URLUnreservedChars.Data());
    case kNetCodeJis: return CodecFunctions::JisEncode(source, sink, maxPart);
    case kNetCodeYenc: {
      // The header names the data: FileName, else the file it comes from,
      // else the file it goes to.
      const ByteString& name = !FileName.IsEmpty() ? FileName : (!DecodedFile.IsEmpty() ? DecodedFile : EncodedFile);
      return CodecFunctions::YencEncode(source, sink, name.Data(), maxPart);
    }
    case kNetCodeMd5: return CodecFunctions::Md5Digest(source, sink, maxPart, EncodeHash, upperCaseDigits);
    case kNetCodeSha1: return CodecFunctions::Sha1Digest(source, sink, maxPart, EncodeHash, upperCaseDigits);
    case kNetCodeSha256: return CodecFunctions::Sha256Digest(source, sink, maxPart, EncodeHash, upperCaseDigits);
    case kNetCodeHex: return CodecFunctions::HexEncode(source, sink, maxPart);
    case kNetCodeHtml: return CodecFunctions::HtmlEncode(source, sink, CodePage);
    case kNetCodeHmac: return CodecFunctions::HmacDigest(source, sink, HMACKey, hmacId, hmacLength);
    case kNetCodeUtf8: return CodecFunctions::CodePageToUtf8(source, sink, CodePage);
    case kNetCodeUtf7: return CodecFunctions::Utf7Encode(source, sink, UseModifiedUTF7, CodePage);
    case kNetCodeBase32: return CodecFunctions::Base32Encode(source, sink, maxPart, UseExtendedHexBase32);
    // Punycode lands here, as would any code in range that has no case above.
    default: return CodecFunctions::PunycodeEncode(source, sink);
  }
}

// An action that is neither decode nor encode starts no run and reports code 0 with an empty text.
int NetCodeEngine::PerformAction(int action) {
  if (action != kNetCodeDecode && action != kNetCodeEncode) return SetError(0, "");
  return RunUnlessBusy(running_, [&] { return Transform(action); });
}

// The order of the steps matters: source, checks, sink, modes, codec, then trimming or closing the
// output. Each failure before the codec returns through SetError.
int NetCodeEngine::Transform(int action) {
  const bool decode = action == kNetCodeDecode;
  partCounter = 0;
  // These references name the two sides by role, so the rest of the method is the same for both
  // directions.
  const ByteString& inFile = decode ? EncodedFile : DecodedFile;
  ByteString& inData = decode ? EncodedData : DecodedData;
  const ByteString& outFile = decode ? DecodedFile : EncodedFile;
  ByteString& outData = decode ? DecodedData : EncodedData;
  const uint16_t step = static_cast<uint16_t>(ProgressStep);

  // Source.
  std::optional<UserCodecStream> streamSource;
  std::optional<FileCodecStream> fileSource;
  std::optional<MemoryCodecStream> memorySource;
  // Points at whichever of the three optionals gets filled. They live until Transform returns, so
  // each early return destroys the stream as well.
  CodecStream* source = nullptr;
  if (inputStream != nullptr) {
    source = &streamSource.emplace(inputStream, false, OnSourceProgress, this, step);
  } else if (!inFile.IsEmpty()) {
    // The part counter goes to the file on the encoded side: the source when decoding, the sink
    // when encoding.
    source = &fileSource.emplace(decode ? &partCounter : nullptr, Overwrite, static_cast<uint16_t>(Format),
                                 OnSourceProgress, this, step);
    const int rc = source->Open(inFile.Data(), O_RDONLY, decode ? 0 : 1, 0);
    if (rc != 0) return SetError(rc, CodecFunctions::ErrorText(rc));
  } else {
    source = &memorySource.emplace(inData.MutableData(), inData.Length(), OnSourceProgress, this, step);
    source->Open(nullptr, 0, 0, 0);
  }
  // Checked before the sink exists, because opening it with O_TRUNC would empty an existing file
  // for a run that cannot start. The HMAC check below comes early for the same reason.
  if (Format < 0 || Format > kLastFormat)
    return SetError(kNetCodeBadFormat, CodecFunctions::ErrorText(kNetCodeBadFormat));

  int64_t estimate = EstimateOutput(Format, action, source->Size());
  // A negative or very large estimate becomes 1 GiB, which also keeps the rounded size further
  // down within the range of int.
  if (estimate < 0 || estimate > kLargestFirstBlock) estimate = kLargestFirstBlock;
  int hmacId = -1;
  int hmacLength = -1;
  if (!decode && Format == kNetCodeHmac) {
    hmacId = HmacIdFromAlgorithm(HMACAlgorithm.Data(), &hmacLength);
    if (hmacId < 0) return SetError(kNetCodeBadHmacAlgorithm, "Invalid HMACAlgorithm.");
  }

  // Sink.
  std::optional<UserCodecStream> streamSink;
  std::optional<FileCodecStream> fileSink;
  std::optional<MemoryCodecStream> memorySink;
  CodecStream* sink = nullptr;
  bool sinkIsFile = false;
  bool sinkIsMemory = false;
  if (outputStream != nullptr) {
    sink = &streamSink.emplace(outputStream, false);
  } else if (!outFile.IsEmpty()) {
    sink = &fileSink.emplace(decode ? nullptr : &partCounter, Overwrite, static_cast<uint16_t>(Format));
    sinkIsFile = true;
    // For uudecoding the sink stays unopened, because the codec receives DecodedFile and FileName
    // along with it. Other formats open their file now.
    if (!(decode && Format == kNetCodeUuencode)) {
      const int rc =
          sink->Open(outFile.Data(), O_WRONLY | O_CREAT | O_TRUNC, 1, MaxFileSize != 0 ? MaxFileSize : estimate);
      if (rc != 0) return SetError(rc, CodecFunctions::ErrorText(rc));
    }
  } else {
    // The estimate is where the data starts; the sink grows it when the
    // output turns out longer.
    if (outData.Resize(static_cast<int>(estimate / 1024 * 1024 + 1024)) != kOk) {
      return SetError(kOutOfMemory, "Out of memory.");
    }
    sink = &memorySink.emplace(outData);
    sinkIsMemory = true;
    // Memory output is one piece. This must come before RunCodec, which reads the limit, and the
    // setting stays 0 after the run.
    if (!decode) MaxFileSize = 0;
  }

  const StreamModes modes = ModesFor(Format, action, DecodedFile.IsEmpty());
  ApplyMode(*source, modes.source);
  ApplyMode(*sink, modes.sink);
  int rc = RunCodec(action, *source, *sink, sinkIsFile, hmacId, hmacLength);
  if (sinkIsMemory) {
    // Cuts the field from its estimated size to the position the sink reached. It also runs after
    // a codec failure, so partial output stays in the field.
    outData.Resize(static_cast<int>(sink->Position()));
  } else if (sinkIsFile) {
    // The last buffered bytes reach the file here; a failure there is the result.
    const int closed = fileSink->Close();
    // The file is closed whatever the codec returned, but a codec error takes precedence over a
    // close error.
    if (rc == 0) rc = closed;
  }
  // Success stores a text as well. A negative result leaves the current text in place.
  if (rc >= 0) SetLastErrorText(CodecFunctions::ErrorText(rc));
  return rc;
}

// Answers a query or stores a value for the first name that matches. Names not known here go on to
// ComponentBase.
int NetCodeEngine::Config(ConfigSetting* setting, const char*& result) {
  const bool query = setting->isQuery;
  struct Switch {
    const char* name;
    uint8_t* field;
  };
  // Rows point at the engine's own fields, so a new on/off setting needs just one more row.
  const Switch switches[] = {
      {"UseModifiedUTF7", &UseModifiedUTF7},
      {"Base64LineBreak", &Base64LineBreak},
      {"UseExtendedHexBase32", &UseExtendedHexBase32},
      {"RequireBase64Chars", &RequireBase64Chars},
  };
  for (const Switch& s : switches) {
    if (!setting->NameIs(s.name)) continue;
    if (query) return ReturnConfigValue(result, *s.field != 0 ? "1" : "0");
    *s.field = static_cast<uint8_t>(setting->GetBoolValue());
    return kOk;
  }
  // Kept apart from the table because a query answers "True" or "False" here, not "1" or "0".
  if (setting->NameIs("EncodeHash")) {
    if (query) return ReturnConfigValue(result, EncodeHash != 0 ? "True" : "False");
    EncodeHash = static_cast<uint8_t>(setting->GetBoolValue());
    return kOk;
  }
  if (setting->NameIs("MaxFileSize")) {
    if (query) return ReturnConfigValue(result, static_cast<uint32_t>(MaxFileSize));
    MaxFileSize = setting->GetInt64Value();
    return kOk;
  }
  struct Text {
    const char* name;
    ByteString* field;
  };
  const Text texts[] = {
      {"HMACKey", &HMACKey}, {"HMACAlgorithm", &HMACAlgorithm}, {"URLUnreservedChars", &URLUnreservedChars}};
  for (const Text& t : texts) {
    if (!setting->NameIs(t.name)) continue;
    if (query) return ReturnConfigValue(result, t.field->Data());
    // The new text is only stored: an unknown HMACAlgorithm is accepted here and fails when an
    // HMAC encode runs.
    return t.field->CopyFrom(setting->value) == kOk ? kOk : kOutOfMemory;
  }
  return ComponentBase::Config(setting, result);
}

}  // namespace velquor
