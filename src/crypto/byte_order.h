// Word loads, stores and rotations shared by the digests and ciphers. Loads
// and stores go through memcpy so that unaligned input is fine; compilers turn
// them into single moves (plus a byte swap where the order differs).
#pragma once

#include <cstdint>
#include <cstring>

namespace velquor::byte_order {

inline uint32_t Rotl32(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }
inline uint32_t Rotr32(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }
inline uint64_t Rotl64(uint64_t x, int n) { return (x << n) | (x >> (64 - n)); }
inline uint64_t Rotr64(uint64_t x, int n) { return (x >> n) | (x << (64 - n)); }

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
inline uint32_t ToLe32(uint32_t x) { return __builtin_bswap32(x); }
inline uint64_t ToLe64(uint64_t x) { return __builtin_bswap64(x); }
inline uint32_t ToBe32(uint32_t x) { return x; }
inline uint64_t ToBe64(uint64_t x) { return x; }
#else
inline uint32_t ToLe32(uint32_t x) { return x; }
inline uint64_t ToLe64(uint64_t x) { return x; }
inline uint32_t ToBe32(uint32_t x) { return __builtin_bswap32(x); }
inline uint64_t ToBe64(uint64_t x) { return __builtin_bswap64(x); }
#endif

inline uint32_t LoadLe32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return ToLe32(v);
}
inline uint32_t LoadBe32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return ToBe32(v);
}
inline uint64_t LoadLe64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return ToLe64(v);
}
inline uint64_t LoadBe64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return ToBe64(v);
}
inline void StoreLe32(uint8_t* p, uint32_t v) {
  v = ToLe32(v);
  std::memcpy(p, &v, 4);
}
inline void StoreBe32(uint8_t* p, uint32_t v) {
  v = ToBe32(v);
  std::memcpy(p, &v, 4);
}
inline void StoreLe64(uint8_t* p, uint64_t v) {
  v = ToLe64(v);
  std::memcpy(p, &v, 8);
}
inline void StoreBe64(uint8_t* p, uint64_t v) {
  v = ToBe64(v);
  std::memcpy(p, &v, 8);
}

}  // namespace velquor::byte_order
