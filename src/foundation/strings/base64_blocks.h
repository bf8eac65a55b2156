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

namespace detail {
// The AVX2 paths: each handles a prefix of the groups and returns how many.
std::size_t EncodeGroupsAvx2(const uint8_t* in, std::size_t groups, char* out, bool urlSafe);
std::size_t DecodeGroupsAvx2(const uint8_t* in, std::size_t n, uint8_t* out, bool urlSafe);
}  // namespace detail

}  // namespace velquor::base64
