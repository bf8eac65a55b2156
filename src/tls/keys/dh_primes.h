// The finite-field Diffie-Hellman primes of the TLS key shares; every one
// uses the generator 2.
#pragma once

namespace velquor {

struct DhPrime {
  int bits;
  const char* hex;  // the prime, upper-case hexadecimal
};

// ffdhe2048 ... ffdhe8192 (RFC 7919), in ascending size.
const DhPrime* NamedGroupDhPrimes(int& count);
// 1024 (RFC 2409 group 2), then 1536, 2048, 3072, 4096, 6144 and 8192 (RFC
// 3526 groups 5 and 14 to 18).
const DhPrime* ClassicDhPrimes(int& count);
// A 512-bit safe prime for the export key exchanges.
DhPrime ExportDhPrime();

}  // namespace velquor
