// Length-prefixed fields of the TLS handshake codecs: a length that asks for
// more bytes than remain fails and leaves the cursor where it was.
#include "tls/messages/wire_fields.h"

#include <gtest/gtest.h>

#include <string>

namespace velquor {
namespace {

TEST(TlsWireFields, PrefixedReadsTakeExactlyTheirLength) {
  struct Case {
    const char* name;
    int length;     // written in the prefix; -1: no prefix at all
    std::string body;
    int rc;         // for widths 2 and 3; width 1 answers -1 for a missing prefix
    const char* value;
  } cases[] = {
      {"exact", 2, "AB", 0, "AB"},
      {"short by one", 3, "AB", kReadPastEnd, "stale"},
      {"five over two", 5, "AB", kReadPastEnd, "stale"},
      {"zero length", 0, "AB", 0, ""},
      {"empty buffer", -1, "", kReadPastEnd, "stale"},
  };
  for (int width : {1, 2, 3}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(width) + ": " + c.name);
      std::string data;
      for (int i = width - 1; c.length >= 0 && i >= 0; --i) data += static_cast<char>((c.length >> (8 * i)) & 0xFF);
      data += c.body;
      WireBuffer in;
      tls_wire::Attach(in, data.data(), 0, static_cast<int>(data.size()));
      ByteString out;
      out.Assign("stale");
      EXPECT_EQ(tls_wire::ReadPrefixed(in, width, out), c.length < 0 && width == 1 ? -1 : c.rc);
      EXPECT_STREQ(out.CStr(), c.value);
      EXPECT_EQ(in.Cursor(), c.rc == 0 ? width + c.length : 0);
    }
  }
}

}  // namespace
}  // namespace velquor
