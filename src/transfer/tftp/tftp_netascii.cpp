// Netascii conversion of TFTP transfers.
#include "transfer/tftp/tftp_netascii.h"

#include "transfer/tftp/tftp_packet.h"

namespace velquor::tftp {

TransferMode TransferModeOf(const char* text, int length) {
  const Field mode{text, length};
  if (mode.EqualsIgnoreCase("octet")) return TransferMode::kOctet;
  if (mode.EqualsIgnoreCase("netascii")) return TransferMode::kNetascii;
  return TransferMode::kUnknown;
}

int NetasciiEncoder::Encode(char c, char* out) {
  ++consumed_;
  if (c == '\n') {
    out[0] = '\r';
    pending_ = '\n';
  } else if (c == '\r') {
    out[0] = '\r';
    pending_ = 0;
  } else {
    out[0] = c;
  }
  return 1;
}

int NetasciiDecoder::Decode(const char* in, int length, char* out) {
  int n = 0;
  for (int i = 0; i < length; ++i) {
    const char c = in[i];
    if (pendingCr_) {
      pendingCr_ = false;
      if (c == '\n') {
        out[n++] = '\n';
        continue;
      }
      out[n++] = '\r';
      if (c == 0) continue;  // CR NUL: the CR alone
    }
    if (c == '\r') {
      pendingCr_ = true;
    } else {
      out[n++] = c;
    }
  }
  return n;
}

int NetasciiDecoder::Finish(char* out) {
  if (!pendingCr_) return 0;
  pendingCr_ = false;
  out[0] = '\r';
  return 1;
}

}  // namespace velquor::tftp
