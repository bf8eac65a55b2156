// Portable Base64 groups and the choice of the AVX2 path.
#include "foundation/strings/base64_blocks.h"

#include "foundation/core/cpu_features.h"

namespace velquor::base64 {

namespace {

struct ValueTables {
  uint8_t value[2][256];
};

constexpr ValueTables MakeValueTables() {
  ValueTables t{};
  for (int a = 0; a < 2; ++a) {
    for (int c = 0; c < 256; ++c) t.value[a][c] = kNotInAlphabet;
    const char* alphabet = a == 0 ? kStandardAlphabet : kUrlSafeAlphabet;
    for (int i = 0; i < 64; ++i) t.value[a][static_cast<unsigned char>(alphabet[i])] = static_cast<uint8_t>(i);
  }
  return t;
}

constexpr ValueTables kTables = MakeValueTables();

bool UseAvx2() {
#if defined(__x86_64__)
  return HasCpuFeature(kCpuAvx2);
#else
  return false;
#endif
}

}  // namespace

const uint8_t* ValueTable(bool urlSafe) { return kTables.value[urlSafe ? 1 : 0]; }

void EncodeGroups(const uint8_t* in, std::size_t groups, char* out, bool urlSafe) {
  if (UseAvx2()) {
    const std::size_t done = detail::EncodeGroupsAvx2(in, groups, out, urlSafe);
    in += done * 3;
    out += done * 4;
    groups -= done;
  }
  const char* alphabet = Alphabet(urlSafe);
  for (std::size_t g = 0; g < groups; ++g, in += 3, out += 4) {
    const uint32_t v = (static_cast<uint32_t>(in[0]) << 16) | (static_cast<uint32_t>(in[1]) << 8) | in[2];
    out[0] = alphabet[v >> 18];
    out[1] = alphabet[(v >> 12) & 0x3F];
    out[2] = alphabet[(v >> 6) & 0x3F];
    out[3] = alphabet[v & 0x3F];
  }
}

std::size_t DecodeGroups(const uint8_t* in, std::size_t n, uint8_t* out, bool urlSafe) {
  std::size_t groups = 0;
  if (UseAvx2()) {
    groups = detail::DecodeGroupsAvx2(in, n, out, urlSafe);
    in += groups * 4;
    out += groups * 3;
    n -= groups * 4;
  }
  const uint8_t* table = ValueTable(urlSafe);
  for (; n >= 4; n -= 4, in += 4, out += 3, ++groups) {
    const uint32_t a = table[in[0]], b = table[in[1]], c = table[in[2]], d = table[in[3]];
    if ((a | b | c | d) > 63) break;
    const uint32_t v = (a << 18) | (b << 12) | (c << 6) | d;
    out[0] = static_cast<uint8_t>(v >> 16);
    out[1] = static_cast<uint8_t>(v >> 8);
    out[2] = static_cast<uint8_t>(v);
  }
  return groups;
}

}  // namespace velquor::base64
