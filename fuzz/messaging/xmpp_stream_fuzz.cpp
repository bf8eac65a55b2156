// The XMPP receive side over peer bytes: a stream header is given, then the
// input is fed to the stream parser in pieces whose size the first byte
// picks; every stanza it cuts is loaded by the stanza reader, read as stream
// features and as an error reply. Fed whole, the same bytes must give the
// same stanzas.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "messaging/xmpp/xmpp_stanza_reader.h"
#include "messaging/xmpp/xmpp_stream_features.h"
#include "messaging/xmpp/xmpp_stream_parser.h"

namespace {

struct Reader : velquor::XmppStreamOwner {
  std::vector<std::string> stanzas;
  int OnStreamOpen(const velquor::ByteString&) override { return 0; }
  int DispatchStanza(const velquor::ByteString& text) override {
    stanzas.emplace_back(text.Data(), static_cast<size_t>(text.Length()));
    velquor::XmppStanzaReader reader;
    if (reader.Load(text) == 0) {
      struct Errors : velquor::ErrorHolder {} errors;
      velquor::XmppStreamFeatures features;
      features.Parse(reader, true, (text.Length() & 1) != 0, errors);
      reader.Load(text);
      reader.ParseStanzaError(errors);
    }
    return 0;
  }
  int OnStreamClose(const velquor::ByteString&) override { return 0; }
};

const char kHeader[] =
    "<?xml version='1.0'?><stream:stream xmlns='jabber:client' "
    "xmlns:stream='http://etherx.jabber.org/streams' version='1.0'>";

std::vector<std::string> Cut(const uint8_t* data, size_t size, size_t piece, int& code) {
  Reader owner;
  velquor::XmppStreamParser parser(&owner);
  parser.maxStanzaBytes = 1 << 16;
  code = parser.Feed(kHeader, sizeof kHeader - 1);
  for (size_t at = 0; code == 0 && at < size; at += piece) {
    const int n = static_cast<int>(size - at < piece ? size - at : piece);
    code = parser.Feed(reinterpret_cast<const char*>(data) + at, n);
  }
  return owner.stanzas;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 1 << 16) return 0;
  const size_t piece = 1 + data[0] % 97;
  int pieceCode = 0;
  int wholeCode = 0;
  const auto inPieces = Cut(data + 1, size - 1, piece, pieceCode);
  const auto whole = Cut(data + 1, size - 1, size, wholeCode);
  if (pieceCode == 0 && wholeCode == 0 && inPieces != whole) std::abort();
  return 0;
}
