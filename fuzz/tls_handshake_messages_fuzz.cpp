// Fuzzes the Certificate, CertificateRequest and CertificateVerify codecs,
// the typed readers of hello extensions and the handshake vector readers
// over peer bytes. The first byte picks the reader; the rest is its input.
// A message that parses is written back and read again: the second reading
// must give the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "tls/engine/handshake_steps.h"
#include "tls/handshake_messages.h"
#include "tls/hello_records.h"

using namespace velquor;

namespace {

// Calls abort() directly instead of assert, so a broken rule ends the run in builds with NDEBUG
// too.
void Check(bool condition) {
  if (!condition) abort();
}

// RoundTrip compares ByteStrings, so the messages that serialize into a WireBuffer are copied over
// here.
void ToBytes(const WireBuffer& wire, ByteString& out) { out.Assign(wire.Bytes(), wire.Length()); }

// The input is never compared with the first output, only the first output with the second, so a
// reader may accept a form that the writer would encode differently. Setup puts a message in the
// mode its bytes do not carry, and must run before Parse.
template <class Message, class Setup, class Writer>
void RoundTrip(const char* data, int length, Setup setup, Writer write) {
  Message first;
  setup(first);
  int offset = 0;
  const int rc = first.Parse(data, offset, length);
  // Checked before the return code is looked at, so a rejected message is held to its range as
  // well.
  Check(offset >= 0 && offset <= length);
  if (rc != 0) return;
  ByteString once;
  write(first, once);
  Message second;
  // The second object needs the same setup, or it would read the first one's output in another
  // mode.
  setup(second);
  int again = 0;
  Check(second.Parse(once.Data(), again, once.Length()) == 0);
  ByteString twice;
  write(second, twice);
  // Lengths come first: memcmp runs only when they are equal, so it cannot read past the shorter
  // string.
  Check(once.Length() == twice.Length() && std::memcmp(once.Data(), twice.Data(), once.Length()) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  // An empty input has no selector byte; the cap keeps the cast to int exact, with length from 0
  // to 69999.
  if (size < 1 || size > 70000) return 0;
  const char* data = reinterpret_cast<const char*>(bytes) + 1;
  const int length = static_cast<int>(size - 1);
  switch (bytes[0] % 6) {
    case 0:
    case 1: {
      // The selector doubles as the mode: a first byte of 6 gives 0, and 7 gives 1.
      const int tls13 = bytes[0] % 6;
      RoundTrip<TlsCertificateMessage>(
          data, length, [&](TlsCertificateMessage& m) { m.IsTls13 = tls13; },
          [](TlsCertificateMessage& m, ByteString& out) { m.Serialize(out); });
      break;
    }
    case 2:
      RoundTrip<TlsCertificateRequest>(data, length, [](TlsCertificateRequest&) {},
                                       [](TlsCertificateRequest& m, ByteString& out) {
                                         WireBuffer wire;
                                         m.Serialize(wire);
                                         ToBytes(wire, out);
                                       });
      break;
    case 3:
      RoundTrip<TlsCertificateVerify>(data, length, [](TlsCertificateVerify&) {},
                                      [](TlsCertificateVerify& m, ByteString& out) {
                                        WireBuffer wire;
                                        m.Serialize(wire);
                                        ToBytes(wire, out);
                                      });
      break;
    case 4: {
      // Every typed reader over the same body.
      TlsExtension extension;
      extension.Data.Assign(data, length);
      PackedStringList list;
      ByteString names;
      int value = 0;
      // Each reader runs under each type, matching or not, and the outputs are reused, so later
      // calls start with what earlier ones left. Results are not checked.
      for (int type : {10, 13, 16, 41, 42, 43, 44, 51}) {
        extension.Type = type;
        extension.GetSupportedVersions(list);
        extension.GetAlpnProtocols(names);
        extension.GetSupportedGroups(list);
        extension.GetSignatureAlgorithms(list);
        extension.GetSelectedIdentity(value);
        extension.GetMaxEarlyDataSize(value);
        extension.GetSelectedGroup(value);
        // The remainder covers 0, 1 and 2: 42 gives 0, 10 gives 1, 41 gives 2.
        TlsExtension::ReadPrefixedBytes(data, length, type % 3, names);
      }
      break;
    }
    case 5: {
      // The vector readers with widths from the input's first bytes.
      if (length < 3) break;
      // At least three bytes are present here, so the width bytes can be read and length - 3 is
      // not negative.
      WireBuffer in;
      in.AttachBytes(data, 3, length - 3);
      PackedStringList types, entries;
      // Bytes 7, 8, 9 give widths 2, 2, 4; zero widths occur too.
      const int consumed = TlsHandshakeSteps::ReadTypedEntryVector(in, data[0] % 5, data[1] % 6, data[2] % 5, types,
                                                                   entries);
      Check(in.Cursor() >= 0 && in.Cursor() <= length - 3);
      (void)consumed;
      // Attached again so that the second reader gets the whole body, not what the first left
      // over.
      in.AttachBytes(data, 3, length - 3);
      PackedStringList integers;
      TlsHandshakeSteps::ReadIntegerVector(in, data[0] % 5, data[1] % 5, integers);
      Check(in.Cursor() >= 0 && in.Cursor() <= length - 3);
      break;
    }
  }
  return 0;
}
