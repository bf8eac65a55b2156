// DER element trees and OBJECT IDENTIFIER text against OpenSSL libcrypto:
// DerElement::Parse(1) of a certificate-like structure against a walk of the
// same bytes with ASN1_get_object (which only tokenizes and copies nothing),
// Parse(1) of a real certificate against d2i_X509 (which decodes it into
// its structures), and DerBuffer::GetOid against d2i_ASN1_OBJECT +
// OBJ_obj2txt. Prints the ratio ours/peer of throughput for each pair.
#include <benchmark/benchmark.h>
#include <openssl/asn1.h>
#include <openssl/objects.h>
#include <openssl/x509.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/der/der_element.h"

#include "bench_ratio.h"

namespace {

// 200 records of SEQUENCE { OID, INTEGER, OCTET STRING (32), SET { PrintableString } }
// inside one SEQUENCE, about 14 KiB.
const velquor::DerBuffer& Structure() {
  // The lambda runs on the first call only, so both tree benchmarks read the same bytes and
  // building them is not timed.
  static velquor::DerBuffer der = [] {
    velquor::DerBuffer d;
    // Every Begin needs its matching EndConstructed, innermost first: the SET, then the record,
    // and after the loop the outer SEQUENCE.
    d.BeginIndefinite(0x30);
    const unsigned char digest[32] = {1, 2, 3};
    // Each record adds six elements: its SEQUENCE, the OID, the INTEGER, the OCTET STRING, the SET
    // and the string inside it. With the outer SEQUENCE that makes 1 + 200 * 6 = 1201.
    for (int i = 0; i < 200; ++i) {
      d.BeginIndefinite(0x30);
      d.AppendOid("1.2.840.113549.1.1.11");
      // The values 100000 to 100199 (0x0186A0 to 0x018767) all take three content bytes, so the
      // records have equal length.
      d.AppendInteger(100000 + i);
      d.AppendElement(digest, 32, 0x04);
      d.BeginIndefinite(0x31);
      d.AppendElement("Example Certificate Authority", -1, 0x13);
      d.EndConstructed(0);
      d.EndConstructed(0);
    }
    d.EndConstructed(0);
    return d;
  }();
  return der;
}

void Ours_ParseTree(benchmark::State& state) {
  const velquor::DerBuffer& der = Structure();
  for (auto _ : state) {
    // A new element per iteration, so building the tree and releasing it are both part of the
    // measured time.
    velquor::DerElement e;
    e.Assign(der.Data(), der.Length());
    e.Parse(1);
    benchmark::DoNotOptimize(e.FirstChild());
  }
  state.SetBytesProcessed(state.iterations() * der.Length());
}

// Visits every element below p as ASN1_get_object reports it.
long Walk(const unsigned char* p, long length) {
  // The result is the number of elements, nested ones included, or -1 as soon as a header cannot
  // be read.
  long elements = 0;
  const unsigned char* end = p + length;
  while (p < end) {
    long len = 0;
    int tag = 0, xclass = 0;
    const unsigned char* start = p;
    // Moves p past the header to the first content byte and sets len to the content length. Bit
    // 0x80 of the result reports an error; the bytes left before end are the limit.
    const int rc = ASN1_get_object(&p, &len, &tag, &xclass, end - p);
    if (rc & 0x80) return -1;
    ++elements;
    if (rc & V_ASN1_CONSTRUCTED) {
      // The inner call works on its own copy of p and sees only this element's contents. Its -1 is
      // passed up and not added to the count.
      const long inner = Walk(p, len);
      if (inner < 0) return -1;
      elements += inner;
    }
    // Here p is still at the start of the contents, so adding len reaches the next sibling. For 30
    // 03 02 01 05 the header moves p by 2 and this line by 3, and the count is 2.
    p += len;
    // Without progress the loop would never end, so a position at or before the start counts as
    // malformed.
    if (p <= start) return -1;
  }
  return elements;
}

void Peer_ParseTree(benchmark::State& state) {
  const velquor::DerBuffer& der = Structure();
  for (auto _ : state) {
    benchmark::DoNotOptimize(Walk(der.Bytes(), der.Length()));
  }
  state.SetBytesProcessed(state.iterations() * der.Length());
}

// A certificate of the test data (found under the source tree).
const std::vector<unsigned char>& Certificate() {
  static const std::vector<unsigned char> der = [] {
    const std::string path =
        std::string(VELQUOR_SOURCE_DIR) + "/tests/data/der/cryptography_vectors/x509/e-trust.ru.der";
    std::ifstream in(path, std::ios::binary);
    // Stream buffer iterators copy raw bytes and skip no whitespace. A file that cannot be opened
    // gives an empty vector, which both certificate benchmarks test before their loops.
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }();
  return der;
}

void Ours_ParseCertificate(benchmark::State& state) {
  const std::vector<unsigned char>& der = Certificate();
  if (der.empty()) {
    state.SkipWithError("certificate not found");
    return;
  }
  for (auto _ : state) {
    velquor::DerElement e;
    e.Assign(der.data(), static_cast<int>(der.size()));
    benchmark::DoNotOptimize(e.Parse(1));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<long>(der.size()));
}

void Peer_ParseCertificate(benchmark::State& state) {
  const std::vector<unsigned char>& der = Certificate();
  if (der.empty()) {
    state.SkipWithError("certificate not found");
    return;
  }
  for (auto _ : state) {
    // Reset in each iteration because d2i_X509 leaves the pointer behind the bytes it consumed.
    const unsigned char* p = der.data();
    X509* x = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
    benchmark::DoNotOptimize(x);
    X509_free(x);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<long>(der.size()));
}

// A complete DER element with its header, because d2i_ASN1_OBJECT starts reading at the tag.
const unsigned char kOid[] = {0x06, 0x0A, 0x2B, 0x06, 0x01, 0x04, 0x01, 0x82, 0x37, 0x3C, 0x02, 0x01};

void Ours_OidToText(benchmark::State& state) {
  velquor::DerBuffer der;
  der.Assign(kOid, sizeof kOid);
  // Kept outside the loop so that the same string object receives each result, just as the peer
  // reuses its character array.
  velquor::ByteString text;
  for (auto _ : state) {
    der.GetOid(0, text);
    benchmark::DoNotOptimize(text.Data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<long>(sizeof kOid));
}

void Peer_OidToText(benchmark::State& state) {
  char text[128];
  for (auto _ : state) {
    const unsigned char* p = kOid;
    ASN1_OBJECT* object = d2i_ASN1_OBJECT(nullptr, &p, sizeof kOid);
    // The final 1 asks for the dotted numbers even when libcrypto knows a name for the object, so
    // that the peer produces numeric text.
    OBJ_obj2txt(text, sizeof text, object, 1);
    ASN1_OBJECT_free(object);
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<long>(sizeof kOid));
}

BENCHMARK(Ours_ParseTree);
BENCHMARK(Peer_ParseTree);
BENCHMARK(Ours_ParseCertificate);
BENCHMARK(Peer_ParseCertificate);
BENCHMARK(Ours_OidToText);
BENCHMARK(Peer_OidToText);

}  // namespace

int main(int argc, char** argv) {
  return velquor::bench::RunAndPrintRatios(argc, argv, [](const velquor::bench::RatioReporter& reporter) {
    reporter.ForEachOursPeer([](const std::string& x, const velquor::bench::Ratio& ratio) {
      velquor::bench::PrintRatio(14, x, ratio, "OpenSSL libcrypto");
    });
  });
}
