// What an IMAP server sends: the input is split at LF into response texts;
// each, as an exact-size copy with the tokenizer's extra NUL, goes through
// the count, SELECT, LIST, ACL, SORT and FETCH handlers (ENVELOPE,
// BODYSTRUCTURE, RFC822.HEADER), the tokenizer walk and the trailing-literal
// cut, and through the body-line delivery with base64 and quoted-printable
// decoding, and through the piecewise base64 decoding of unsplit literals,
// which must give in two pieces what it gives in one. A byte 0x01 in the
// input stands for the literal marker LF, so that literal forms (valid or
// not) reach the tokenizer.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "foundation/strings/base64_blocks.h"
#include "mail/imap/imap_client_engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velquor;
  if (size > 65536) return 0;
  ImapClientEngine engine;
  engine.Reset();
  const uint8_t flags = size > 0 ? data[0] : 0;
  engine.CharsetMode = (flags & 1) != 0 ? 1 : 0;
  engine.AutoDecodeSubject = (flags & 2) != 0;
  engine.UseAttachmentNameParam = (flags & 4) != 0;
  engine.UIDMode = (flags & 8) != 0;
  engine.AutoDecodeParts = true;
  engine.PartEncoding = (flags >> 4) % 3;
  engine.PartId.Assign("1.2");
  engine.CurrentAction = (flags & 0x40) != 0 ? kImapFetchInfoFollowUp : kImapFetchInfo;
  {
    // The whole input, its line ends included, in three pieces.
    const size_t n = size > 0 ? size - 1 : 0;
    const uint8_t* in = data + (size > 0 ? 1 : 0);
    std::vector<uint8_t> whole(n * 3 / 4 + 3), pieces(n * 3 / 4 + 9);
    base64::PieceState one, three;
    const size_t a = base64::DecodePiece(in, n, whole.data(), false, one);
    const size_t cut1 = n > 0 ? (flags * 131u + n) % (n + 1) : 0;
    const size_t cut2 = cut1 + (n > cut1 ? (flags * 17u + 5) % (n - cut1 + 1) : 0);
    size_t b = base64::DecodePiece(in, cut1, pieces.data(), false, three);
    b += base64::DecodePiece(in + cut1, cut2 - cut1, pieces.data() + b, false, three);
    b += base64::DecodePiece(in + cut2, n - cut2, pieces.data() + b, false, three);
    if (a != b || std::memcmp(whole.data(), pieces.data(), a) != 0) __builtin_trap();
  }
  ByteString carry;
  size_t start = size > 0 ? 1 : 0;
  while (start <= size) {
    size_t end = start;
    while (end < size && data[end] != '\n') ++end;
    std::vector<char> text(data + start, data + end);
    for (char& c : text) {
      if (c == 0x01) c = '\n';
    }
    text.push_back('\0');
    text.push_back('\0');
    engine.reply.Assign(text.data());
    engine.ParseMessageCountResponse(text.data(), "FETCH");
    engine.ParseSelectResponse(text.data());
    engine.ParseListResponse(text.data());
    engine.ParseAclResponse(text.data());
    engine.ParseSortResponse(text.data());
    engine.ParseFetchResponse(text.data());
    engine.ParseBodyStructure(text.data());
    engine.ParseHeaderText(text.data());
    {
      std::vector<char> copy(text);
      char* p = copy.data();
      while (*p != '\0') {
        char* token = p;
        p = ImapNextToken(p);
        ImapUnquoteString(token);
      }
    }
    {
      std::vector<char> copy(text);
      ImapTrailingLiteralMarker(copy.data());
      std::vector<char> list(text);
      ImapFindListValue(list.data(), "CHARSET");
    }
    ByteString line;
    line.Assign(text.data(), static_cast<int>(std::strlen(text.data())));
    engine.DeliverBodyLine(line, (flags & 0x80) != 0, 0, 100, false, &carry);
    start = end + 1;
  }
  return 0;
}
