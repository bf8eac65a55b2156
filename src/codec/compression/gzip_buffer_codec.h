// GzipBufferCodec: compresses and decompresses data that arrives one buffer
// per call, in gzip (Mode 2), zlib (Mode 1) or raw deflate (any other Mode)
// framing. Compression runs zlib raw and writes the framing itself;
// decompression parses the gzip header incrementally (split over any number
// of calls), inflates raw, and checks the trailer: the CRC-32 and length of
// a gzip member, the Adler-32 of a zlib stream; the header CRC of a gzip
// member that has one (FHCRC) and the zlib header's check bits and window
// are checked, and a zlib stream that needs a preset dictionary is refused
// (101). Further gzip members are
// decoded in turn. FinishDecompress tells whether the input ended at the end
// of a stream; MaxOutput bounds the decompressed bytes of one stream.
//
// Results (texts in the last error): 101 decoding failed (corrupt data, a
// trailer that does not match, output past MaxOutput, input cut short), 112
// compression failed, 203 the inflater could not start, 204 invalid gzip
// header, 200 out of memory. A failure stays until Reset.
#pragma once

#include <cstdint>

#include "codec/compression/archive_base.h"
#include "codec/compression/deflate_stream_init.h"
#include "codec/compression/inflate_stream.h"
#include "foundation/strings/inline_string.h"

namespace velquor {

enum GzipCodecResult : int {
  kGzipDecodeError = 101,
  kGzipCompressError = 112,
  kGzipInflaterInitError = 203,
  kGzipInvalidHeader = 204,
};

class GzipBufferCodec : public ArchiveBase {
 public:
  GzipBufferCodec();
  ~GzipBufferCodec() override;

  // Back to the state of a new codec: Mode 0, both directions at their start.
  void Reset();

  // Compresses one piece; `final` ends the stream (flush and trailer). The
  // output of all calls of a stream is one gzip member, zlib stream or raw
  // deflate stream.
  int CompressBuffer(const void* data, int length, bool final, const uint8_t*& out, int& outLength);
  // Consumes one piece of compressed input; out / outLength give what it
  // decompressed (possibly nothing).
  int DecompressBuffer(const void* data, int length, const uint8_t*& out, int& outLength);
  // After the last piece: 0 when no input came or the input ended at the end
  // of a stream (trailer included); 101 when it was cut short.
  int FinishDecompress();

  int32_t Mode = 0;
  int64_t MaxOutput = 0;  // decompressed bytes of one stream; 0: no bound

 private:
  enum HeaderState : int32_t {
    kMagic = 0,
    kDone = 2,
    kFlags = 110,
    kTimeAndSystem = 120,
    kExtraLength = 130,
    kExtraField = 131,
    kFileName = 140,
    kComment = 150,
    kHeaderCrc = 160,
  };

  int Fail(int code, const char* text);
  // Moves header bytes from input_ (from `at`) to the header buffer; 0, 1
  // (waiting for more bytes) or 204.
  int ParseHeader(int& at);
  // The state after the fixed header part given FLG and what is done.
  void NextOptionalField(int32_t from);
  // Starts the inflater for a new stream or member.
  int PrepareInflater();
  // Compares the trailer bytes gathered in trailer_; 0 or 101.
  int CheckTrailer();

  ByteString output_;
  ByteString input_;
  InflateStream inflater_;
  DeflateStreamInit deflater_;
  bool inflaterReady_ = false;
  bool headerDone_ = false;
  bool deflateStarted_ = false;
  bool headerWritten_ = false;
  bool trailerWritten_ = false;
  int32_t headerState_ = kMagic;
  ByteString header_;
  int32_t headerNeed_ = 0;
  int32_t headerPos_ = 0;
  int32_t headerFlags_ = 0;
  uint32_t headerCrc_ = 0;                // CRC-32 of the gzip header bytes read so far
  const char* headerFailure_ = nullptr;  // the text of a header refused with its own
  // Decompression side: what the trailer is checked against.
  bool anyInput_ = false;
  bool streamEnded_ = false;  // the deflate data and its trailer are complete
  ByteString trailer_;
  uint32_t outCrc_ = 0;
  uint32_t outAdler_ = 1;
  uint64_t outCount_ = 0;
  uint64_t streamOutput_ = 0;
  int failure_ = 0;
  int compressFailure_ = 0;
};

}  // namespace velquor
