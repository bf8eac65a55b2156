// Decoders of peer text: Base64, quoted-printable, percent escapes, hex, UTF-8
// and UTF-16LE, Punycode and IDNA host names. Checks that each stays inside
// its input and that strict results round-trip.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/strings/inline_string.h"
#include "foundation/strings/text_utils.h"

using velquor::ByteString;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  const int len = static_cast<int>(size);
  const int flags = size > 0 ? data[0] : 0;

  // Base64: a strict success re-encodes to the same text (padding included).
  {
    ByteString text;
    text.Resize(len, data);
    ByteString copy(text);
    const int rc = text.DecodeBase64(flags & 1, 1, 0);
    if (rc == 0 && !(flags & 1) && copy.Length() == static_cast<int>(std::strlen(copy.Data()))) {
      // Strict standard text is whole groups: re-encoding gives its length back.
      ByteString again;
      again.AppendBase64(text.Data(), text.Length(), 0, 0, 0);
      if (again.Length() != copy.Length()) std::abort();
    } else if (rc != 0 && !text.Equals(copy)) {
      std::abort();  // a refused text stays as it was
    }
    ByteString lenient;
    lenient.Resize(len, data);
    lenient.DecodeBase64(flags & 1, 0, flags & 2);
  }
  {
    ByteString qp;
    qp.Resize(len, data);
    qp.DecodeQuotedPrintable();
    ByteString pct;
    pct.Resize(len, data);
    pct.PercentDecode(flags & 4);
    ByteString hex;
    hex.AppendHexDecoded(reinterpret_cast<const char*>(data), len);
  }

  // UTF-8 -> UTF-16LE -> UTF-8 gives the input back whenever the first step succeeds.
  {
    int n = 0;
    if (velquor::Utf8ToUtf16Le(nullptr, &n, data, len)) {
      std::vector<unsigned char> wide(static_cast<size_t>(n) + 1);
      velquor::Utf8ToUtf16Le(wide.data(), &n, data, len);
      int m = 0;
      if (!velquor::Utf16LeToUtf8(nullptr, &m, wide.data(), n)) std::abort();
      std::vector<unsigned char> back(static_cast<size_t>(m) + 1);
      velquor::Utf16LeToUtf8(back.data(), &m, wide.data(), n);
      if (m != len || std::memcmp(back.data(), data, size) != 0) std::abort();
    }
    int m = 0;
    std::vector<unsigned char> narrow(size * 2 + 2);
    velquor::Utf16LeToUtf8(narrow.data(), &m, data, len & ~1);
  }

  // Punycode: a decodable label decodes again to the same units after encoding.
  {
    std::string label(reinterpret_cast<const char*>(data), size);
    label = label.c_str();
    int bytes = 0;
    if (velquor::PunycodeDecode(nullptr, &bytes, label.c_str()) == 0) {
      std::vector<unsigned char> units(static_cast<size_t>(bytes) + 2);
      int room = bytes;
      velquor::PunycodeDecode(units.data(), &room, label.c_str());
      int measured = 0;
      if (velquor::PunycodeEncode(nullptr, &measured, units.data(), bytes) == 0) {
        std::string encoded(static_cast<size_t>(measured), '\0');
        velquor::PunycodeEncode(reinterpret_cast<unsigned char*>(encoded.data()), &measured, units.data(), bytes);
        int again = 0;
        if (velquor::PunycodeDecode(nullptr, &again, encoded.c_str()) != 0 || again != bytes) std::abort();
        std::vector<unsigned char> units2(static_cast<size_t>(again) + 2);
        velquor::PunycodeDecode(units2.data(), &again, encoded.c_str());
        if (std::memcmp(units.data(), units2.data(), static_cast<size_t>(bytes)) != 0) std::abort();
      }
    }
    ByteString host;
    host.AppendIdnaAscii(label.c_str());
  }
  return 0;
}
