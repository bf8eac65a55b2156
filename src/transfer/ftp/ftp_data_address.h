// Where the data connection goes: the replies to PASV and EPSV, the choice
// of the passive data host, and the arguments of PORT and EPRT.
#pragma once

#include <cstdint>

#include "foundation/strings/inline_string.h"

namespace velquor::ftp {

inline constexpr const char* kUnexpectedReply = "Unexpected server reply.";
inline constexpr const char* kBadEpsvReply = "FTP protocol error: invalid server response to EPSV command.";
inline constexpr int kBadEpsvCode = 141;

// The six numbers of a "227" reply (h1..h4, p1, p2), read from its fourth
// character on: digits runs, each followed by one separator; numbers past
// the end of the text are 0. Each is a 16-bit value, as the server sent it.
struct PasvNumbers {
  int16_t n[6] = {0, 0, 0, 0, 0, 0};
  // p1 * 256 + p2; 0 when that is no TCP port.
  int Port() const;
};
PasvNumbers ParsePasvReply(const char* reply, int length);

// A "229" reply text after its code: "(|proto|address|port|)". host is the
// address field when the protocol field is set, else empty. 0, or 141 when
// the form is broken or the port is not 1 to 65535.
int ParseEpsvReply(const char* text, int length, ByteString& host, int& port);

// The host a passive data connection goes to. The control connection's
// host unless both AutoSelectDataIP and UseRemoteHostAddressForPassive are
// off: a server cannot send the data connection to a third host by naming
// it in its reply.
int ChooseDataAddress(const char* controlHost, const PasvNumbers& reply, bool autoSelectDataIP,
                      bool useRemoteHostAddressForPassive, ByteString& host);

// The argument of "PORT" for an IPv4 address text: "h1,h2,h3,h4,p1,p2".
int FormatPortArgument(const char* address, int port, ByteString& out);
// The argument of "EPRT": "|1|address|port|", or "|2|address|port|" over
// IPv6, where the zone ("%...") is cut from the address.
int FormatEprtArgument(const char* address, bool ipv6, int port, ByteString& out);

}  // namespace velquor::ftp
