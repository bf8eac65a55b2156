// What an FTP server sends: reply lines on the control connection (the
// reply reader, the PASV and EPSV forms) and listing lines on the data
// connection in each listing mode, with the local mask applied. The input
// is split at LF into lines; every read must stay inside its line.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "transfer/ftp/ftp_data_address.h"
#include "transfer/ftp/ftp_listing.h"
#include "transfer/ftp/ftp_reply_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velquor;
  using namespace velquor::ftp;
  if (size > 65536) return 0;
  const bool flags = size > 0 && (data[0] & 1) != 0;
  ReplyReader reader;
  reader.Begin(flags, !flags);
  StringList list;
  StringList ignore;
  ignore.AppendText("d");
  ListingOptions options;
  options.ignoreEntries = flags ? &ignore : nullptr;
  options.applyFileMaskLocally = flags;
  options.mask = "*.t?t";
  size_t start = 0;
  while (start <= size) {
    size_t end = start;
    while (end < size && data[end] != '\n') ++end;
    // An exact-size heap copy, so that ASan sees any read past the line.
    std::vector<char> line(data + start, data + end);
    const char* bytes = line.empty() ? nullptr : line.data();
    const int length = static_cast<int>(line.size());
    reader.Feed(bytes, length);
    if (bytes != nullptr) {
      ParsePasvReply(bytes, length).Port();
      ByteString host;
      int port = 0;
      ParseEpsvReply(bytes, length, host, port);
    }
    for (int mode = kNameListing; mode <= kFactListing; ++mode) {
      ListingEntry entry;
      if (ParseListingLine(bytes, length, mode, options, entry)) AppendListingEntry(list, entry);
    }
    start = end + 1;
  }
  return 0;
}
