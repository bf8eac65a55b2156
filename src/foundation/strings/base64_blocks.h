// Base64 in whole groups: the two alphabets, the value table and the group
// encoder and decoder that the byte string and the codec functions share.
// The group routines take AVX2 where the processor has it; every caller gets
// the same bytes from either path.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velquor::base64 {

inline constexpr char kStandardAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
inline constexpr char kUrlSafeAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Value of a byte that belongs to no alphabet in ValueTable.
inline constexpr uint8_t kNotInAlphabet = 0xFF;

// 256 entries: the value 0-63 of each alphabet character, kNotInAlphabet for
// every other byte ('=', blanks and line ends included).
const uint8_t* ValueTable(bool urlSafe);

inline const char* Alphabet(bool urlSafe) { return urlSafe ? kUrlSafeAlphabet : kStandardAlphabet; }

// Writes four characters for each of `groups` groups of three bytes.
void EncodeGroups(const uint8_t* in, std::size_t groups, char* out, bool urlSafe);

// Decodes whole groups of four alphabet characters from the front of the n
// bytes at `in`, stopping before the first group that holds any other byte.
// Returns the number of groups decoded; `out` receives three bytes for each
// and may alias `in` (the output never overtakes the input).
std::size_t DecodeGroups(const uint8_t* in, std::size_t n, uint8_t* out, bool urlSafe);

// What a Base64 text that arrives in pieces carries from one to the next:
// the bits of an unfinished group, and the length of the last line.
struct PieceState {
  uint32_t acc = 0;
  int bits = 0;
  int chars = 0;  // characters of the unfinished group
  uint32_t lineLength = 0;
};

// Decodes the next n bytes of a Base64 text leniently: bytes outside the
// alphabet (line ends, blanks) are skipped, an "=" ends the group so far (a
// lone character before it still gives its six bits), and a group may
// continue in the next piece. `out` needs room for n * 3 / 4 + 3 bytes and
// may alias `in`. Returns the bytes written.
std::size_t DecodePiece(const uint8_t* in, std::size_t n, uint8_t* out, bool urlSafe, PieceState& state);

namespace detail {
// The AVX2 paths: each handles a prefix of the groups and returns how many.
std::size_t EncodeGroupsAvx2(const uint8_t* in, std::size_t groups, char* out, bool urlSafe);
std::size_t DecodeGroupsAvx2(const uint8_t* in, std::size_t n, uint8_t* out, bool urlSafe);
}  // namespace detail

}  // namespace velquor::base64
