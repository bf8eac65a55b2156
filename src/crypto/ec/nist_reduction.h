// The word-wise reductions of the NIST primes (FIPS 186-4, appendix D.2) on
// 32-bit words, least significant first. Internal to the prime-field code.
#pragma once

#include <cstdint>

namespace velquor::ec_detail {

// Word counts of the three primes.
constexpr int kP256Words = 8;
constexpr int kP384Words = 12;
constexpr int kP521Words = 17;

// r (n words) = c mod p for c of 2n words (c below 2^(64n)); r may be c.
void ReduceP256(const uint32_t* c, uint32_t* r);
void ReduceP384(const uint32_t* c, uint32_t* r);
void ReduceP521(const uint32_t* c, uint32_t* r);

}  // namespace velquor::ec_detail
