// The netascii transfer mode of TFTP: on the wire every line ends with CR LF
// and a CR that ends no line is sent as CR NUL; a local file has LF line
// ends and plain CRs. The encoder turns local bytes into wire bytes block by
// block (a pair cut by the block's end goes on in the next block); the
// decoder turns wire bytes back, keeping a CR that ends one packet until the
// next shows what follows it.
#pragma once

#include <cstdint>

namespace velquor::tftp {

// The transfer modes a request may name, compared without regard to case.
enum class TransferMode { kOctet, kNetascii, kUnknown };
TransferMode TransferModeOf(const char* text, int length);

class NetasciiEncoder {
 public:
  // Fills out with up to capacity wire bytes, taking local bytes from
  // read(buffer, size, got), which returns 0 or a code and got 0 at the end.
  // produced is less than capacity only at the end. 0 or read's code.
  template <class Read>
  int Fill(char* out, int capacity, int& produced, Read&& read) {
    produced = 0;
    while (produced < capacity) {
      if (pending_ >= 0) {
        out[produced++] = static_cast<char>(pending_);
        pending_ = -1;
        continue;
      }
      if (start_ == end_) {
        if (atEnd_) break;
        int got = 0;
        const int rc = read(raw_, static_cast<int>(sizeof(raw_)), got);
        if (rc != 0) return rc;
        start_ = 0;
        end_ = got > 0 ? got : 0;
        atEnd_ = end_ == 0;
        continue;
      }
      produced += Encode(raw_[start_++], out + produced);
    }
    return 0;
  }
  // Local bytes taken so far.
  int64_t Consumed() const { return consumed_; }

 private:
  // Writes the first wire byte of c and keeps a second one pending. 1.
  int Encode(char c, char* out);

  char raw_[512];
  int start_ = 0;
  int end_ = 0;
  bool atEnd_ = false;
  int pending_ = -1;
  int64_t consumed_ = 0;
};

class NetasciiDecoder {
 public:
  // The local bytes of length wire bytes into out, which has room for
  // length + 1 bytes; returns their count.
  int Decode(const char* in, int length, char* out);
  // After the last packet: a CR that ended it, as itself. 1 with out[0]
  // set, or 0.
  int Finish(char* out);

 private:
  bool pendingCr_ = false;
};

}  // namespace velquor::tftp
