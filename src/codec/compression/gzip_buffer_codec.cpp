/*
 * Turns pieces of data into framed deflate output and back, keeping the progress of each direction
 * in members so that a stream may be cut at any byte. Compression writes the header once, then
 * deflated chunks, then a trailer on the final piece. Decompression loops over members:
 * PrepareInflater, ParseHeader, inflate, CheckTrailer. The directions have separate failure codes
 * but share output_, so a returned pointer must be used before the next call of either. Mode is
 * read at every step, so it has to be set after Reset and before the first piece, then left alone.
 */
#include "codec/compression/gzip_buffer_codec.h"

#include <ctime>

#include "codec/compression/gzip_output_stream.h"
#include "crypto/hash/crc32.h"

namespace velquor {

namespace {

constexpr int kFlagHeaderCrc = 2;
constexpr int kFlagExtra = 4;
constexpr int kFlagName = 8;
constexpr int kFlagComment = 16;
constexpr int kReservedFlags = 0xE0;
constexpr int kMinOutputRoom = 4096;

// Lowest byte first, as gzip stores its numbers: 78 56 34 12 gives 0x12345678.
inline uint32_t LoadLe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

GzipBufferCodec::GzipBufferCodec() { Reset(); }

GzipBufferCodec::~GzipBufferCodec() = default;

void GzipBufferCodec::Reset() {
  Mode = 0;
  output_.Clear();
  input_.Clear();
  header_.Clear();
  trailer_.Clear();
  inflaterReady_ = headerDone_ = deflateStarted_ = headerWritten_ = trailerWritten_ = false;
  headerState_ = kMagic;
  headerNeed_ = headerPos_ = headerFlags_ = 0;
  anyInput_ = streamEnded_ = false;
  outCrc_ = 0;
  outAdler_ = 1;
  outCount_ = streamOutput_ = 0;
  failure_ = compressFailure_ = 0;
  // Opens a stream with the settings of the moment; CompressBuffer resets the deflater again on
  // its first piece, when Mode and CompressionLevel are settled.
  deflater_.Reset();
  inflater_.Reset();
  ResetArchive();
}

// Sets only the text. A caller that wants the failure to stick must also store a code in failure_
// or compressFailure_.
int GzipBufferCodec::Fail(int code, const char* text) {
  SetLastErrorText(text);
  return code;
}

int GzipBufferCodec::CompressBuffer(const void* data, int length, bool final, const uint8_t*& out, int& outLength) {
  out = nullptr;
  outLength = 0;
  if (length < 0 || data == nullptr) length = 0;
  output_.Resize(0);
  if (compressFailure_ != 0) return compressFailure_;
  // Once the trailer is out, a repeated empty final call succeeds with no output; anything else
  // would add bytes after the end of the stream and fails for good.
  if (trailerWritten_) {
    if (final && length == 0) return 0;
    compressFailure_ = kGzipCompressError;
    return Fail(kGzipCompressError, "Compression error.");
  }
  if (!headerWritten_) {
    int rc = 0;
    if (Mode == 2) rc = GzipOutputStream::BuildHeader(nullptr, nullptr, static_cast<int64_t>(time(nullptr)) * 1000, output_);
    // The two bytes are the same at every compression level. Read as one number they are 30876,
    // which is 31 * 996, so they pass the divisibility test in ParseHeader.
    if (Mode == 1) rc = output_.AppendBytes("\x78\x9C", 2);
    if (rc != 0) return rc;
    headerWritten_ = true;
  }
  // The level and the choice of checksum are taken here, once per stream; changing
  // CompressionLevel between pieces has no effect until after Reset.
  if (!deflateStarted_) {
    deflater_.Level = CompressionLevel;
    deflater_.KeepCrc32 = Mode == 2;
    deflater_.KeepAdler32 = Mode == 1;
    if (deflater_.Reset() != 0) {
      compressFailure_ = kGzipCompressError;
      return Fail(kGzipCompressError, "Compression error.");
    }
    deflateStarted_ = true;
  }
  deflater_.UpdateChecksums(data, 0, length);
  deflater_.TotalIn += static_cast<uint64_t>(length);
  z_stream& s = deflater_.Stream();
  s.next_in = static_cast<Bytef*>(const_cast<void*>(data));
  s.avail_in = static_cast<uInt>(length);
  // A completely filled chunk may mean that zlib holds more, so the loop goes on until a chunk
  // comes back partly filled or empty. For example, 40000 bytes leave as 16384, 16384 and 7232.
  for (;;) {
    s.next_out = deflater_.Chunk();
    s.avail_out = DeflateStreamInit::kChunkSize;
    const int rc = deflate(&s, final ? Z_FINISH : Z_NO_FLUSH);
    deflater_.LastResult = rc;
    if (rc != Z_OK && rc != Z_STREAM_END) {
      compressFailure_ = kGzipCompressError;
      return Fail(kGzipCompressError, "Compression error.");
    }
    const int produced = DeflateStreamInit::kChunkSize - static_cast<int>(s.avail_out);
    if (produced == 0) break;
    if (output_.AppendBytes(deflater_.Chunk(), produced) != 0) return 200;
    if (s.avail_out != 0) break;
  }
  if (final) {
    trailerWritten_ = true;
    int rc = 0;
    // The gzip length field has 32 bits, so the cast keeps the total modulo 2^32; CheckTrailer
    // cuts its own count the same way.
    if (Mode == 2) rc = GzipOutputStream::BuildTrailer(deflater_.Crc32, static_cast<uint32_t>(deflater_.TotalIn), output_);
    if (Mode == 1) {
      const uint32_t a = deflater_.Adler32;
      // The zlib trailer is big-endian, unlike the gzip one: 0x11E60398 is written as 11 E6 03 98.
      const char be[4] = {static_cast<char>(a >> 24), static_cast<char>(a >> 16), static_cast<char>(a >> 8),
                          static_cast<char>(a)};
      rc = output_.AppendBytes(be, 4);
    }
    if (rc != 0) {
      compressFailure_ = kGzipCompressError;
      return Fail(kGzipCompressError, "Cannot write footer.");
    }
  }
  out = reinterpret_cast<const uint8_t*>(output_.Data());
  outLength = output_.Length();
  return 0;
}

// Clears what belongs to one member, but leaves streamOutput_ alone, so MaxOutput bounds the sum
// over all members of the input. Clearing streamEnded_ lets FinishDecompress notice an input that
// stops inside a later member.
int GzipBufferCodec::PrepareInflater() {
  inflaterReady_ = true;
  headerDone_ = false;
  headerState_ = kMagic;
  headerPos_ = 0;
  header_.Clear();
  trailer_.Clear();
  outCrc_ = 0;
  outAdler_ = 1;
  outCount_ = 0;
  streamEnded_ = false;
  // The first header read: two magic bytes and the method for gzip, the whole two-byte header for
  // zlib, nothing for raw data, whose header then counts as done below.
  headerNeed_ = Mode == 2 ? 3 : Mode == 1 ? 2 : 0;
  headerCrc_ = 0;
  headerFailure_ = nullptr;
  if (inflater_.Reset() != 0) {
    failure_ = kGzipDecodeError;
    return Fail(kGzipInflaterInitError, "Inflater initialization error.");
  }
  if (headerNeed_ == 0) {
    headerState_ = kDone;
    headerDone_ = true;
  }
  return 0;
}

// Relies on the HeaderState values rising in the order the fields have in the file. With flags
// 0x18, a call from kTimeAndSystem (120) picks kFileName (140), the next picks kComment (150), and
// the last finds nothing and leaves headerNeed_ at 0, which tells ParseHeader that the header is
// complete.
void GzipBufferCodec::NextOptionalField(int32_t from) {
  headerNeed_ = 0;
  if (from < kExtraLength && (headerFlags_ & kFlagExtra)) {
    headerState_ = kExtraLength;
    headerNeed_ = 2;
  } else if (from < kFileName && (headerFlags_ & kFlagName)) {
    headerState_ = kFileName;
    headerNeed_ = 1;
  } else if (from < kComment && (headerFlags_ & kFlagComment)) {
    headerState_ = kComment;
    headerNeed_ = 1;
  } else if (from < kHeaderCrc && (headerFlags_ & kFlagHeaderCrc)) {
    headerState_ = kHeaderCrc;
    headerNeed_ = 2;
  }
}

int GzipBufferCodec::ParseHeader(int& at) {
  const uint8_t* in = reinterpret_cast<const uint8_t*>(input_.Data());
  const int length = input_.Length();
  for (;;) {
    // header_ may already hold part of this field from an earlier call. If 6 bytes are needed and
    // 4 arrive, those 4 are stored and 1 is returned; the next call then has 2 missing.
    const int missing = headerPos_ + headerNeed_ - header_.Length();
    if (missing > length - at) {
      if (header_.AppendBytes(in + at, length - at) != 0) return 200;
      at = length;
      return 1;
    }
    if (missing > 0) {
      if (header_.AppendBytes(in + at, missing) != 0) return 200;
      at += missing;
    }
    const uint8_t* h = reinterpret_cast<const uint8_t*>(header_.Data()) + headerPos_;
    const int used = headerNeed_;
    headerPos_ += headerNeed_;
    if (Mode != 2) {
      // The zlib header (RFC 1950 section 2.2): deflate with a window of at
      // most 32 KiB, the check bits, and no preset dictionary, which this
      // reader is never given.
      headerNeed_ = 0;
      if ((h[0] & 0x0F) != 8 || (h[0] >> 4) > 7 || (h[0] * 256 + h[1]) % 31 != 0) {
        headerFailure_ = "Invalid zlib header.";
        return kGzipDecodeError;
      }
      if (h[1] & 0x20) {
        headerFailure_ = "The zlib stream needs a preset dictionary.";
        return kGzipDecodeError;
      }
    } else {
      // FHCRC: the low 16 bits of the CRC-32 of the header bytes before it.
      if (headerState_ != kHeaderCrc) headerCrc_ = Crc32Update(headerCrc_, h, static_cast<std::size_t>(used));
      switch (headerState_) {
        case kMagic:
          if (h[0] != 0x1F || h[1] != 0x8B || h[2] != 8) return kGzipInvalidHeader;
          headerState_ = kFlags;
          headerNeed_ = 1;
          break;
        case kFlags:
          if (h[0] & kReservedFlags) return kGzipInvalidHeader;
          headerFlags_ = h[0];
          headerState_ = kTimeAndSystem;
          // Four bytes of time, one of extra flags and one for the system; they enter the header
          // CRC but are otherwise ignored.
          headerNeed_ = 6;
          break;
        case kTimeAndSystem:
          NextOptionalField(kTimeAndSystem);
          break;
        case kExtraLength: {
          const int xlen = h[0] | h[1] << 8;
          // An empty extra field must be stepped over here, since a headerNeed_ of 0 would end the
          // header before the name, comment and CRC were read.
          if (xlen > 0) {
            headerState_ = kExtraField;
            headerNeed_ = xlen;
          } else {
            NextOptionalField(kExtraField);
          }
          break;
        }
        case kExtraField:
          NextOptionalField(kExtraField);
          break;
        case kFileName:
        case kComment:
          // One byte at a time up to the zero byte.
          if (h[0] == 0) NextOptionalField(headerState_);
          break;
        default:  // kHeaderCrc
          if (static_cast<uint32_t>(h[0] | h[1] << 8) != (headerCrc_ & 0xFFFF)) {
            headerFailure_ = "The header CRC of the gzip member does not match its header.";
            return kGzipInvalidHeader;
          }
          headerNeed_ = 0;
          break;
      }
    }
    // Consumed header bytes are not kept: names and extra fields may be long.
    header_.Clear();
    headerPos_ = 0;
    if (headerNeed_ == 0) {
      headerState_ = kDone;
      headerDone_ = true;
      return 0;
    }
    // The header is still incomplete, but the piece is used up; state and need stay in members for
    // the next call.
    if (at >= length) return 1;
  }
}

// Needs the full trailer in trailer_: 8 bytes for gzip, 4 for zlib. Raw data has none and passes.
int GzipBufferCodec::CheckTrailer() {
  const uint8_t* t = reinterpret_cast<const uint8_t*>(trailer_.Data());
  if (Mode == 2) {
    if (LoadLe32(t) != outCrc_)
      return Fail(kGzipDecodeError, "Decompressed data does not match the CRC-32 of the gzip trailer.");
    if (LoadLe32(t + 4) != static_cast<uint32_t>(outCount_))
      return Fail(kGzipDecodeError, "Decompressed data does not match the length in the gzip trailer.");
  } else if (Mode == 1) {
    const uint32_t adler = static_cast<uint32_t>(t[0]) << 24 | static_cast<uint32_t>(t[1]) << 16 |
                           static_cast<uint32_t>(t[2]) << 8 | t[3];
    if (adler != outAdler_) return Fail(kGzipDecodeError, "Decompressed data does not match the Adler-32 of the zlib trailer.");
  }
  return 0;
}

int GzipBufferCodec::DecompressBuffer(const void* data, int length, const uint8_t*& out, int& outLength) {
  out = nullptr;
  outLength = 0;
  if (length < 0 || data == nullptr) length = 0;
  output_.Resize(0);
  if (failure_ != 0) return failure_;
  if (input_.Assign(data, length) != 0) return 200;
  if (length > 0) anyInput_ = true;
  const uint8_t* in = reinterpret_cast<const uint8_t*>(input_.Data());
  int at = 0;
  int produced = 0;
  int rc = 0;
  // One round per member; a round that runs out of input leaves the loop, and the next call
  // resumes at the same stage through inflaterReady_, headerDone_ and Finished.
  for (;;) {
    if (!inflaterReady_ && (rc = PrepareInflater()) != 0) break;
    if (!headerDone_) {
      rc = ParseHeader(at);
      if (rc == 1) {
        rc = 0;
        break;
      }
      if (rc == kGzipInvalidHeader || rc == kGzipDecodeError) {
        failure_ = rc;
        rc = Fail(rc, headerFailure_ != nullptr ? headerFailure_ : "Invalid file header.");
      }
      if (rc != 0) break;
    }
    if (!inflater_.Finished) {
      if (at >= length) break;
      z_stream& s = inflater_.Stream();
      s.next_in = const_cast<Bytef*>(in + at);
      s.avail_in = static_cast<uInt>(length - at);
      inflater_.InputLength = length - at;
      inflater_.RemainingInput = length - at;
      // Inflate straight into the output buffer, growing it as it fills.
      for (;;) {
        if (output_.Length() - produced < kMinOutputRoom) {
          // Grows by 65536 at first and by half once past that: 65536, 131072, 196608, 294912. The
          // sum is made in 64 bits so that the cap is tested before narrowing to int.
          const int64_t grown = static_cast<int64_t>(output_.Length()) + (output_.Length() > 65536 ? output_.Length() / 2 : 65536);
          if (grown > 0x7FFFFFF0 || output_.Resize(static_cast<int>(grown)) != 0) {
            rc = 200;
            break;
          }
        }
        const int room = output_.Length() - produced;
        int got = 0;
        // Fetched anew each round, because the Resize above may have moved the buffer.
        uint8_t* base = reinterpret_cast<uint8_t*>(output_.MutableData());
        if (inflater_.Inflate(base, produced, room, got) != 0) {
          failure_ = kGzipDecodeError;
          rc = Fail(kGzipDecodeError, "Error decoding compressed data.");
          break;
        }
        if (got > 0) {
          if (Mode == 2) outCrc_ = Crc32Update(outCrc_, base + produced, static_cast<std::size_t>(got));
          if (Mode == 1) outAdler_ = static_cast<uint32_t>(adler32(outAdler_, base + produced, static_cast<uInt>(got)));
          outCount_ += static_cast<uint64_t>(got);
          streamOutput_ += static_cast<uint64_t>(got);
          produced += got;
          // Tested after each round of inflating, so the buffer can pass the bound by up to one
          // round's room; the error path below then drops all output of this call.
          if (MaxOutput > 0 && streamOutput_ > static_cast<uint64_t>(MaxOutput)) {
            failure_ = kGzipDecodeError;
            rc = Fail(kGzipDecodeError, "Decompressed data exceeds the limit set for it.");
            break;
          }
        }
        if (inflater_.Finished) break;
        // Input used up with room to spare means that nothing more can come out now. If the room
        // was filled exactly, the inflater may still hold output, so another round follows.
        if (inflater_.RemainingInput == 0 && got < room) break;
      }
      // What zlib left unread belongs to the trailer or to a following member: with 100 bytes
      // given and 10 left, at becomes 90.
      at = length - static_cast<int>(s.avail_in);
      if (rc != 0 || !inflater_.Finished) break;
    }
    // The end of the deflate data: the trailer of the framing follows.
    const int need = Mode == 2 ? 8 : Mode == 1 ? 4 : 0;
    // The trailer may be split too: of 8 bytes, 3 can come now and 5 with the next piece.
    const int take = need - trailer_.Length() < length - at ? need - trailer_.Length() : length - at;
    if (take > 0 && trailer_.AppendBytes(in + at, take) != 0) {
      rc = 200;
      break;
    }
    at += take;
    if (trailer_.Length() < need) break;
    // Later calls pass here again with the trailer still in place, for instance when bytes follow
    // a zlib stream; the flag keeps it from being checked twice.
    if (!streamEnded_) {
      if ((rc = CheckTrailer()) != 0) {
        failure_ = rc;
        break;
      }
      streamEnded_ = true;
    }
    // A gzip member may be followed by another; other bytes after the end of
    // a zlib or raw stream are not read.
    if (Mode != 2 || at >= length) break;
    // Set only when more bytes are at hand, so an input that stops right after a member still
    // counts as ended. Whatever follows must be a valid gzip header, or the call fails with 204.
    inflaterReady_ = false;
  }
  input_.Resize(0);
  if (rc != 0) {
    output_.Resize(0);
    return rc;
  }
  // The buffer was grown ahead of need; this cuts it to the bytes actually decoded.
  output_.Resize(produced);
  out = reinterpret_cast<const uint8_t*>(output_.Data());
  outLength = produced;
  return 0;
}

int GzipBufferCodec::FinishDecompress() {
  if (failure_ != 0) return failure_;
  // No input at all is accepted as an empty result, while even one byte of an unfinished header
  // counts as cut short.
  if (!anyInput_ || streamEnded_) return 0;
  failure_ = kGzipDecodeError;
  return Fail(kGzipDecodeError, "Compressed data ended before the end of the stream.");
}

}  // namespace velquor
