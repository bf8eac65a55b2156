// Portable Base64 groups and the choice of the AVX2 path.
#include "foundation/strings/base64_blocks.h"

#include <cstring>

#include "foundation/core/cpu_features.h"

namespace velquor::base64 {

namespace {

// Row 0 is the standard alphabet, row 1 the URL-safe one, each indexed by the raw byte.
struct ValueTables {
  uint8_t value[2][256];
};

constexpr ValueTables MakeValueTables() {
  ValueTables t{};
  for (int a = 0; a < 2; ++a) {
    // The whole row is marked first, so that a byte the alphabet loop does not reach, '='
    // included, reads as kNotInAlphabet.
    for (int c = 0; c < 256; ++c) t.value[a][c] = kNotInAlphabet;
    const char* alphabet = a == 0 ? kStandardAlphabet : kUrlSafeAlphabet;
    for (int i = 0; i < 64; ++i) t.value[a][static_cast<unsigned char>(alphabet[i])] = static_cast<uint8_t>(i);
  }
  return t;
}

// Built at compile time, so lookups need no initialisation at run time.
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
    // The vector path may leave a tail, or everything when the input is under 32 bytes. For 100
    // groups (300 bytes) it runs (300 - 4) / 24 = 12 steps and returns 96, and the loop below
    // encodes the last four.
    const std::size_t done = detail::EncodeGroupsAvx2(in, groups, out, urlSafe);
    in += done * 3;
    out += done * 4;
    groups -= done;
  }
  const char* alphabet = Alphabet(urlSafe);
  for (std::size_t g = 0; g < groups; ++g, in += 3, out += 4) {
    // The bytes 4D 61 6E make 0x4D616E, whose 6-bit parts 19, 22, 5 and 46 give "TWFu".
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
    // A stop here can mean a short tail or a foreign byte somewhere in a block of 32. The loop
    // below takes up the same block and still decodes the good groups before that byte.
    groups = detail::DecodeGroupsAvx2(in, n, out, urlSafe);
    in += groups * 4;
    out += groups * 3;
    n -= groups * 4;
  }
  const uint8_t* table = ValueTable(urlSafe);
  for (; n >= 4; n -= 4, in += 4, out += 3, ++groups) {
    // All four characters are read before any output is stored, which matters when out and in are
    // the same buffer.
    const uint32_t a = table[in[0]], b = table[in[1]], c = table[in[2]], d = table[in[3]];
    // Values up to 63 use only the low six bits and the 0xFF mark sets the upper two, so one test
    // covers all four.
    if ((a | b | c | d) > 63) break;
    const uint32_t v = (a << 18) | (b << 12) | (c << 6) | d;
    out[0] = static_cast<uint8_t>(v >> 16);
    out[1] = static_cast<uint8_t>(v >> 8);
    out[2] = static_cast<uint8_t>(v);
  }
  return groups;
}

namespace {

// Decodes alphabet text without line ends (an "=" ends the group so far).
std::size_t DecodeRun(const uint8_t* in, std::size_t n, uint8_t* out, bool urlSafe, PieceState& state) {
  const uint8_t* table = ValueTable(urlSafe);
  std::size_t written = 0;
  std::size_t pos = 0;
  while (pos < n) {
    // No pending bits means a group boundary, the only place where whole groups may be decoded. If
    // the group decoder stops at once, the code below still consumes one byte, so the loop always
    // advances.
    if (state.bits == 0 && n - pos >= 4) {
      const std::size_t groups = DecodeGroups(in + pos, n - pos, out + written, urlSafe);
      written += groups * 3;
      pos += groups * 4;
      if (pos >= n) break;
    }
    const uint8_t c = in[pos++];
    if (c == '=') {
      // With two or three characters the full bytes are already out and the leftover bits are
      // dropped. A lone 'Q' (16) gives 16 << 2 = 0x40. The reset makes the second '=' of a pair
      // write nothing.
      if (state.chars == 1) out[written++] = static_cast<uint8_t>((state.acc & 0x3F) << 2);
      state.acc = 0;
      state.bits = 0;
      state.chars = 0;
      continue;
    }
    const uint8_t v = table[c];
    if (v == kNotInAlphabet) continue;
    state.acc = (state.acc << 6) | v;
    state.bits += 6;
    state.chars = (state.chars + 1) & 3;
    // One to four characters leave 6, 4, 2 and 0 bits pending. After "TQ" acc is 19 * 64 + 16 =
    // 1232, so 1232 >> 4 = 77 is written and four bits stay.
    if (state.bits >= 8) {
      state.bits -= 8;
      out[written++] = static_cast<uint8_t>(state.acc >> state.bits);
      state.acc &= (1u << state.bits) - 1;
    }
  }
  return written;
}

}  // namespace

std::size_t DecodePiece(const uint8_t* in, std::size_t n, uint8_t* out, bool urlSafe, PieceState& state) {
  // The lines are gathered without their CR LF into a small block, so that
  // the group decoder runs over long stretches instead of line by line.
  // Lines of the length of the last one are taken without a search; what
  // the gathering lets through (other line ends, blanks) the decoder skips.
  uint8_t gathered[4096];
  std::size_t written = 0;
  std::size_t pos = 0;
  while (pos < n) {
    std::size_t fill = 0;
    while (pos < n && fill < sizeof gathered) {
      const std::size_t known = state.lineLength;
      // The length checks come first, so the two line end bytes are read only when they lie inside
      // the piece.
      if (known > 0 && n - pos >= known + 2 && sizeof gathered - fill >= known && in[pos + known] == '\r' &&
          in[pos + known + 1] == '\n') {
        std::memcpy(gathered + fill, in + pos, known);
        fill += known;
        pos += known + 2;
        continue;
      }
      const std::size_t room = sizeof gathered - fill;
      const std::size_t rest = n - pos;
      // One byte more than the room is searched, so a line that fills the room exactly still has
      // its LF found and consumed.
      const void* lineEnd = std::memchr(in + pos, '\n', rest < room + 1 ? rest : room + 1);
      if (lineEnd == nullptr) {
        // No line end within the room: a long line, or the end of the piece.
        const std::size_t take = rest < room ? rest : room;
        std::memcpy(gathered + fill, in + pos, take);
        fill += take;
        pos += take;
        continue;
      }
      std::size_t line = static_cast<std::size_t>(static_cast<const uint8_t*>(lineEnd) - in) - pos;
      const bool crlf = line > 0 && in[pos + line - 1] == '\r';
      const std::size_t take = crlf ? line - 1 : line;
      std::memcpy(gathered + fill, in + pos, take);
      fill += take;
      pos += line + 1;
      // Only a CR LF line sets the guess. A line cut by a full block leaves its remainder as a
      // wrong guess: with lines of 76, 53 fit in 4096 and 68 bytes of the next, so 8 is remembered
      // until the following search restores 76.
      state.lineLength = crlf && take > 0 && take <= sizeof gathered ? static_cast<uint32_t>(take) : 0;
    }
    written += DecodeRun(gathered, fill, out + written, urlSafe, state);
  }
  return written;
}

}  // namespace velquor::base64
