// SshFieldReader: the bounds-checked reader of SSH wire fields that the key
// file readers share. It reads uint32s and strings from a block of bytes in
// place; the first failing read marks it failed, and every read after that
// fails too, so that a reader may take a run of fields and test once.
#pragma once

#include <cstdint>

#include "foundation/io/wire_buffer.h"
#include "foundation/strings/inline_string.h"

namespace velquor {

class EcKey;

class SshFieldReader {
 public:
  SshFieldReader(const void* bytes, int length) { wire_.AttachBytes(bytes, 0, length < 0 ? 0 : length); }
  explicit SshFieldReader(const ByteString& bytes) : SshFieldReader(bytes.Data(), bytes.Length()) {}

  // A string (uint32 length, then the bytes) into out. 0, or 280 when it
  // runs past the end or the reader has failed.
  int Text(ByteString& out);
  int UInt32(int& out);
  int Skip(int count);
  // The "nistp256/384/521" curve name (ASCII case ignored) and the SEC 1
  // point of an ECDSA key: sets the curve index (0-2) and the public point.
  // 0, or 280 for another curve name, a point that does not decode or lies
  // off the curve, or a failed read.
  int EcdsaPublic(EcKey& key);
  // The bytes of the data from the cursor on, read in place.
  const unsigned char* Rest() const { return wire_.Bytes() + wire_.Cursor(); }
  int Remaining() const { return wire_.Remaining(); }
  bool failed() const { return failed_; }
  void MarkFailed() { failed_ = true; }

 private:
  int Fail();

  WireBuffer wire_;
  bool failed_ = false;
};

// The curve index of an SSH ECDSA curve name (ASCII case ignored), -1 when
// it is none of "nistp256", "nistp384", "nistp521".
int SshCurveIndex(const ByteString& name);

}  // namespace velquor
