// Timing check of the constant-time paths (dudect style): for each operation
// two classes of secret inputs (a fixed value and fresh random values) are
// run interleaved in random order, the time of each run is measured, and
// Welch's t-statistic of the two classes is computed over the measurements
// below several percentile crops. A |t| above the threshold means the time
// depends on the secret. Deliberately leaky controls beside the comparisons,
// tag checks, unpadding and exponentiation must be caught, which shows the
// check has the power to see such a leak. A shared machine makes single measurements noisy, so a verdict
// takes the majority of up to three measurements (the later ones with fresh
// inputs and twice the runs): a clean first measurement settles it, one
// outlier does not fail the check, a real leak shows every time. Bounded: a
// fixed number of runs per measurement. Exits nonzero on a failure; run as
// its own ctest entry (label "timing").
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#if defined(__x86_64__)
#include <x86intrin.h>
#endif

#include "crypto/bigint/big_integer.h"
#include "crypto/cipher/aes/aes.h"
#include "crypto/cipher/aes/aes_accel.h"
#include "crypto/cipher/stream/chacha20.h"
#include "crypto/cipher/aead/gcm.h"
#include "crypto/cipher/aead/poly1305.h"
#include "crypto/cipher/symmetric_cipher.h"
#include "crypto/ct_utils.h"
#include "crypto/ec/ec_curve_parameters.h"
#include "crypto/ec/ec_point_arithmetic.h"
#include "crypto/edwards/edwards_curve_math.h"
#include "crypto/pubkey/dsa_engine.h"
#include "crypto/pubkey/rsa_engine.h"
#include "foundation/core/cpu_features.h"

namespace {

using velquor::BigInteger;

inline uint64_t Ticks() {
#if defined(__x86_64__)
  _mm_lfence();
  const uint64_t t = __rdtsc();
  _mm_lfence();
  return t;
#else
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
#endif
}

struct Welch {
  double n[2] = {}, mean[2] = {}, m2[2] = {};
  void Add(int cls, double x) {
    n[cls] += 1;
    const double d = x - mean[cls];
    mean[cls] += d / n[cls];
    m2[cls] += d * (x - mean[cls]);
  }
  double T() const {
    if (n[0] < 2 || n[1] < 2) return 0;
    const double v0 = m2[0] / (n[0] - 1), v1 = m2[1] / (n[1] - 1);
    const double se = std::sqrt(v0 / n[0] + v1 / n[1]);
    return se == 0 ? 0 : (mean[0] - mean[1]) / se;
  }
};

// Inputs of `size` bytes for every run are made first (fill: class cls into
// slot), so both classes cost the same to set up; load(slot) copies one into
// place untimed, run() is timed. Returns the largest |t| over the crops, as
// dudect takes them: all measurements, and those below the percentiles
// 1 - 2^-k (the 50th, 75th, ... 99.9th). On a loaded machine more than a
// tenth of the runs of a long operation are stretched (preemption, another
// process in the caches); the stretching is independent of the random class
// order, so it hides a leak only in the upper crops, never makes one.
using Fill = std::function<void(int, std::mt19937&, uint8_t*)>;
using Load = std::function<void(const uint8_t*)>;
using Run = std::function<void()>;

struct Measured {
  double t = 0;         // the largest |t|
  double crop = 1;      // the crop it was seen at
  double mean[2] = {};  // the two classes' mean ticks below that crop
};

Measured Measure(int runs, uint32_t seed, size_t size, const Fill& fill, const Load& load, const Run& run) {
  std::mt19937 rng(seed);
  std::vector<int> classes(static_cast<size_t>(runs));
  std::vector<uint8_t> inputs(static_cast<size_t>(runs) * size);
  for (int i = 0; i < runs; ++i) {
    classes[static_cast<size_t>(i)] = static_cast<int>(rng() & 1);
    fill(classes[static_cast<size_t>(i)], rng, inputs.data() + static_cast<size_t>(i) * size);
  }
  std::vector<double> times(static_cast<size_t>(runs));
  for (int i = 0; i < runs / 10; ++i) {  // warm up caches and clock
    load(inputs.data() + static_cast<size_t>(i) * size);
    run();
  }
  for (int i = 0; i < runs; ++i) {
    load(inputs.data() + static_cast<size_t>(i) * size);
    const uint64_t start = Ticks();
    run();
    times[static_cast<size_t>(i)] = static_cast<double>(Ticks() - start);
  }
  std::vector<double> sorted = times;
  std::sort(sorted.begin(), sorted.end());
  Measured largest;
  for (int k = 0; k <= 10; ++k) {
    const double crop = 1.0 - std::ldexp(k == 0 ? 0.0 : 1.0, -k);
    const double limit = sorted[static_cast<size_t>(crop * (runs - 1))];
    Welch w;
    for (int i = 0; i < runs; ++i) {
      if (times[static_cast<size_t>(i)] <= limit) w.Add(classes[static_cast<size_t>(i)], times[static_cast<size_t>(i)]);
    }
    if (std::fabs(w.T()) > largest.t) largest = {std::fabs(w.T()), crop, {w.mean[0], w.mean[1]}};
  }
  return largest;
}

// Random bytes for class 1, the constant `fixed` for class 0.
void FillBytes(int cls, std::mt19937& rng, uint8_t* slot, size_t size, uint8_t fixed) {
  for (size_t i = 0; i < size; ++i) {
    const uint8_t r = static_cast<uint8_t>(rng());
    slot[i] = cls == 0 ? fixed : r;
  }
}

constexpr double kLeakT = 10.0;  // dudect's "definitely not constant time"

int failures = 0;

// One path: `runs` timed runs per measurement; its verdict is the majority
// of up to three measurements.
void Expect(const char* name, bool leakExpected, int runs, size_t size, const Fill& fill, const Load& load,
            const Run& run) {
  int agree = 0, disagree = 0;
  for (int attempt = 0; attempt < 3 && agree < 2 && disagree < 2; ++attempt) {
    const Measured m = Measure(runs << (attempt == 0 ? 0 : 1), 12345u + 7919u * static_cast<uint32_t>(attempt), size,
                               fill, load, run);
    const bool leak = m.t > kLeakT;
    (leak == leakExpected ? agree : disagree) += 1;
    std::printf("%-56s |t| = %7.2f  %s", attempt == 0 ? name : "  measured again", m.t,
                leak == leakExpected ? "ok" : (leakExpected ? "not detected" : "leaks"));
    // A wrong verdict says how far apart the classes were, for telling a
    // leak from a disturbance of the machine.
    if (leak != leakExpected) {
      std::printf(" (below the %.1fth percentile: fixed %.0f, random %.0f ticks)", 100 * m.crop, m.mean[0],
                  m.mean[1]);
    }
    std::printf("\n");
    if (attempt == 0 && leak == leakExpected) return;
  }
  if (disagree >= 2) {
    std::printf("%-56s %s\n", name, leakExpected ? "CONTROL NOT DETECTED" : "LEAKS");
    ++failures;
  }
}

// The comparison the harness must catch: stops at the first difference.
__attribute__((noinline)) bool EarlyExitEqual(const uint8_t* a, const uint8_t* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

void CheckComparisons() {
  static uint8_t a[2048], b[2048];
  std::memset(a, 0x5A, sizeof a);
  volatile bool sink = false;
  // The secret: where b differs from a, near the start (class 1) or at the end.
  auto fill = [](int cls, std::mt19937& rng, uint8_t* slot) {
    const uint32_t at = cls == 1 ? rng() % 16 : 2047;
    std::memcpy(slot, &at, 4);
  };
  auto load = [&](const uint8_t* slot) {
    uint32_t at;
    std::memcpy(&at, slot, 4);
    std::memcpy(b, a, sizeof b);
    b[at] ^= 1;
  };
  Expect("control: early-exit comparison", true, 20000, 4, fill, load,
         [&] { sink = EarlyExitEqual(a, b, sizeof a); });
  Expect("ct::BytesEqual", false, 20000, 4, fill, load, [&] { sink = velquor::ct::BytesEqual(a, b, sizeof a); });
  (void)sink;
}

void CheckAes(const char* name, uint32_t features) {
  velquor::ScopedCpuFeatures use(features);
  uint32_t schedule[60];
  uint8_t key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  const int rounds = velquor::AesExpandEncryptKey(schedule, key, 128);
  uint8_t in[64], out[64];
  auto fill = [](int cls, std::mt19937& rng, uint8_t* slot) { FillBytes(cls, rng, slot, 64, 0); };
  auto load = [&](const uint8_t* slot) { std::memcpy(in, slot, 64); };
  auto run = [&] {
    for (int i = 0; i < 4; ++i) velquor::AesEncryptBlock(schedule, rounds, in + 16 * i, out + 16 * i);
  };
  Expect(name, false, 40000, 64, fill, load, run);
}

void CheckAesKeys() {
  velquor::ScopedCpuFeatures portable(0);
  uint32_t schedule[60];
  uint8_t key[32], in[16] = {}, out[16];
  auto fill = [](int cls, std::mt19937& rng, uint8_t* slot) { FillBytes(cls, rng, slot, 32, 0); };
  auto load = [&](const uint8_t* slot) { std::memcpy(key, slot, 32); };
  auto run = [&] {
    const int rounds = velquor::AesExpandEncryptKey(schedule, key, 256);
    velquor::AesEncryptBlock(schedule, rounds, in, out);
  };
  Expect("AES-256 key schedule + block, portable", false, 30000, 32, fill, load, run);
}

void CheckPoly1305() {
  uint8_t input[32 + 256];
  velquor::Poly1305Mac mac;
  auto fill = [](int cls, std::mt19937& rng, uint8_t* slot) { FillBytes(cls, rng, slot, sizeof input, 0xFF); };
  auto load = [&](const uint8_t* slot) { std::memcpy(input, slot, sizeof input); };
  auto run = [&] {
    mac.Init(input);
    mac.Update(input + 32, 256);
    mac.Final();
  };
  Expect("Poly1305 (key and message)", false, 30000, sizeof input, fill, load, run);
}

// A secret exponent of `bytes` bytes (64: the CRT halves of RSA-1024; 128:
// those of RSA-2048, the 16-limb rows) against an odd modulus of that size;
// pair: the same exponent against two moduli side by side, as the CRT does.
void CheckModPowSecret(const char* name, uint32_t features, bool secretVariant = true, int bytes = 64,
                       int runs = 6000, bool pair = false) {
  velquor::ScopedCpuFeatures use(features);
  std::mt19937 setup(99);
  std::vector<uint8_t> value(static_cast<size_t>(bytes));
  for (auto& x : value) x = static_cast<uint8_t>(setup());
  value[0] |= 0x80;
  value[bytes - 1] |= 1;
  const BigInteger modulus(value.data(), bytes, 1);
  for (auto& x : value) x = static_cast<uint8_t>(setup());
  const BigInteger base(value.data(), bytes, 1);
  for (auto& x : value) x = static_cast<uint8_t>(setup());
  value[0] |= 0x80;
  value[bytes - 1] |= 1;
  const BigInteger modulus2(value.data(), bytes, 1);
  BigInteger exponent, out, out2;
  auto fill = [bytes](int cls, std::mt19937& rng, uint8_t* slot) {
    FillBytes(cls, rng, slot, static_cast<size_t>(bytes), 0);
    slot[0] = 0x80;  // the same length in both classes; the rest is the secret
  };
  auto load = [&](const uint8_t* slot) { exponent = BigInteger(slot, bytes, 1); };
  auto run = [&] {
    if (pair) {
      base.ModPowSecretPair(exponent, modulus, exponent, modulus2, out, out2);
    } else if (secretVariant) {
      base.ModPowSecret(exponent, modulus, out);
    } else {
      base.ModPow(exponent, modulus, out);
    }
  };
  Expect(name, !secretVariant, runs, static_cast<size_t>(bytes), fill, load, run);
}

// The plain left-to-right double-and-add on P-256 (an addition for each set
// bit): the leaky control of the scalar multiplication.
__attribute__((noinline)) void DoubleAndAdd(const velquor::FixedBigNum& gx, const velquor::FixedBigNum& gy,
                                            const velquor::FixedBigNum& p, const velquor::FixedBigNum& a,
                                            const velquor::FixedBigNum& k, int code, velquor::FixedBigNum& x) {
  using velquor::EcPointArithmetic;
  using velquor::FixedBigNum;
  static FixedBigNum X, Y, Z, tX, tY, tZ;
  X.length = 0;
  for (int bit = FixedBigNum::BitLength(k) - 1; bit >= 0; --bit) {
    if (X.length != 0) {
      EcPointArithmetic::JacobianDoubleAMinus3(X, Y, Z, p, code, tX, tY, tZ);
      FixedBigNum::Copy(X, tX), FixedBigNum::Copy(Y, tY), FixedBigNum::Copy(Z, tZ);
    }
    if (FixedBigNum::TestBit(k, bit)) {
      EcPointArithmetic::JacobianAddAffine(X, Y, Z, gx, gy, p, a, code, tX, tY, tZ);
      FixedBigNum::Copy(X, tX), FixedBigNum::Copy(Y, tY), FixedBigNum::Copy(Z, tZ);
    }
  }
  FixedBigNum::Copy(x, X);
}

// Secret scalars of a named curve's order size: a fixed sparse one (top and
// bottom bit, zeros between) against random ones with the same top byte.
// base: k * G (the fixed-base table); otherwise k * P for P = 3G.
void CheckScalarMultiply(const char* name, int curveId, bool base, uint32_t features, int runs,
                         bool leakyControl = false) {
  using velquor::EcCurveParameters;
  using velquor::EcPointArithmetic;
  using velquor::FixedBigNum;
  velquor::ScopedCpuFeatures use(features);
  const EcCurveParameters* curve = nullptr;
  for (const EcCurveParameters& c : EcCurveParameters::namedCurves) {
    if (c.curveId == curveId) curve = &c;
  }
  static FixedBigNum p, a, gx, gy, px, py, k, x, y;
  EcCurveParameters::ToFixedBigNum(curve->prime, nullptr, p);
  EcCurveParameters::ToFixedBigNum(curve->coefficientA, &p, a);
  EcCurveParameters::ToFixedBigNum(curve->baseX, &p, gx);
  EcCurveParameters::ToFixedBigNum(curve->baseY, &p, gy);
  const int code = curve->reductionCode;
  EcPointArithmetic::ScalarMultiply(gx, gy, p, a, FixedBigNum(3u), code, px, py);
  const size_t size = static_cast<size_t>(curve->order.Length());
  auto fill = [size](int cls, std::mt19937& rng, uint8_t* slot) {
    FillBytes(cls, rng, slot, size, 0);
    slot[0] = 0x40;
    if (cls == 0) slot[size - 1] = 1;
  };
  auto load = [&](const uint8_t* slot) {
    k.nonNegative = 1;
    FixedBigNum::FromBytes(slot, static_cast<int>(size), k);
  };
  auto run = [&] {
    if (leakyControl) {
      DoubleAndAdd(gx, gy, p, a, k, code, x);
    } else {
      EcPointArithmetic::ScalarMultiply(base ? gx : px, base ? gy : py, p, a, k, code, x, y);
    }
  };
  Expect(name, leakyControl, runs, size, fill, load, run);
}


// The inverse of a signing nonce modulo the order of P-256 (the rest of the
// signature's secret arithmetic beside k * G): a fixed sparse k against
// random ones with the same top byte.
void CheckInvertModOrder(const char* name, uint32_t features) {
  using velquor::EcCurveParameters;
  using velquor::EcPointArithmetic;
  using velquor::FixedBigNum;
  velquor::ScopedCpuFeatures use(features);
  const EcCurveParameters* curve = &EcCurveParameters::namedCurves[0];
  for (const EcCurveParameters& c : EcCurveParameters::namedCurves) {
    if (c.curveId == 0) curve = &c;
  }
  static FixedBigNum p, a, k, out;
  EcCurveParameters::ToFixedBigNum(curve->prime, nullptr, p);
  EcCurveParameters::ToFixedBigNum(curve->coefficientA, &p, a);
  auto fill = [](int cls, std::mt19937& rng, uint8_t* slot) {
    FillBytes(cls, rng, slot, 32, 0);
    slot[0] = 0x40;
    if (cls == 0) slot[31] = 1;
  };
  auto load = [&](const uint8_t* slot) {
    k.nonNegative = 1;
    FixedBigNum::FromBytes(slot, 32, k);
  };
  auto run = [&] { EcPointArithmetic::InvertModOrder(p, a, k, out); };
  Expect(name, false, 10000, 32, fill, load, run);
}

// Tag checks: the secret is how much of the given tag is right. Both classes
// give a wrong tag, so the check fails either way and only the comparison
// itself can tell them apart: class 0 is wrong in its last byte only (every
// earlier byte compared equal), class 1 from the first byte. load() runs the
// message untimed (start); run() is the check, tag(buffer, compute) as the
// cipher offers it. `leaky` replaces the library's comparison by one that
// stops early.
void CheckTag(const char* name, bool leaky, const std::function<void()>& start,
              const std::function<int(uint8_t*, bool)>& tag) {
  uint8_t right[16];
  start();
  tag(right, true);
  uint8_t given[16], computed[16];
  auto fill = [&](int cls, std::mt19937& rng, uint8_t* slot) {
    for (int i = 0; i < 16; ++i) {
      const bool wrong = cls == 1 || i == 15;
      slot[i] = wrong ? static_cast<uint8_t>(right[i] ^ (1 + rng() % 255)) : right[i];
    }
  };
  auto load = [&](const uint8_t* slot) {
    std::memcpy(given, slot, 16);
    start();
  };
  volatile int sink = 0;
  auto run = [&] {
    if (leaky) {
      tag(computed, true);
      sink = EarlyExitEqual(computed, given, 16);
    } else {
      sink = tag(given, false);
    }
  };
  Expect(name, leaky, 30000, 16, fill, load, run);
}

void CheckGcmTag(bool leaky) {
  static const uint8_t key[16] = {7, 1, 7, 2, 7, 3, 7, 4, 7, 5, 7, 6, 7, 7, 7, 8}, iv[12] = {1};
  static uint8_t message[64], scratch[64];
  velquor::AesGcmCipher gcm;
  CheckTag(leaky ? "control: GCM tag, early-exit comparison" : "AES-GCM tag verification", leaky,
           [&] {
             gcm.Setup(key, 16);
             gcm.AddIv(iv, 12);
             gcm.AddAad(iv, 12);
             gcm.Process(message, 64, scratch, false);
           },
           [&](uint8_t* tag, bool compute) {
             int n = 16;
             return gcm.Final(tag, n, compute);
           });
}

void CheckChaChaPolyTag(bool leaky) {
  static const uint8_t key[32] = {9, 8, 7, 6, 5, 4, 3, 2, 1}, nonce[12] = {3};
  static uint8_t message[64], scratch[64];
  velquor::ChaCha20Poly1305Cipher aead;
  CheckTag(leaky ? "control: ChaCha20-Poly1305 tag, early-exit comparison" : "ChaCha20-Poly1305 tag verification",
           leaky,
           [&] {
             aead.Init(key, 32, nonce, 12, 0);
             aead.AddAad(nonce, 12);
             aead.Process(message, 64, scratch, false);
           },
           [&](uint8_t* tag, bool compute) {
             int n = 16;
             return aead.Tag(tag, n, compute);
           });
}

// The unpadding a checker must not do: from the last byte back, stop at the
// first byte that is not the count.
__attribute__((noinline)) int EarlyExitUnpad(const uint8_t* block, int b) {
  const int count = block[b - 1];
  if (count == 0 || count > b) return -1;
  for (int i = 1; i < count; ++i) {
    if (block[b - 1 - i] != count) return -1;
  }
  return b - count;
}

// PKCS#7 removal from the decrypted last block (AES-ECB, one block): the
// secret is the plaintext. Both classes are badly padded, so the answer is
// the same; class 0 fails only at the first byte of the block (a checker
// that stops early looks at all 16), class 1 at the byte before the count.
void CheckPkcs7(bool leaky) {
  static const uint8_t key[16] = {5, 4, 3, 2, 1};
  uint32_t schedule[60];
  const int rounds = velquor::AesExpandEncryptKey(schedule, key, 128);
  velquor::SymmetricCipher cipher;
  velquor::ByteString out;
  uint8_t ciphertext[16];
  auto fill = [&](int cls, std::mt19937& rng, uint8_t* slot) {
    uint8_t plain[16];
    if (cls == 0) {
      std::memset(plain, 16, 16);
      plain[0] = 0;
    } else {
      for (auto& x : plain) x = static_cast<uint8_t>(rng());
      plain[15] = static_cast<uint8_t>(2 + rng() % 15);
      plain[14] = static_cast<uint8_t>(plain[15] ^ (1 + rng() % 255));
    }
    velquor::AesEncryptBlock(schedule, rounds, plain, slot);
  };
  auto load = [&](const uint8_t* slot) {
    std::memcpy(ciphertext, slot, 16);
    cipher.Setup(velquor::kCipherAes, key, 16, nullptr, 0, 1, velquor::CipherMode::ECB,
                 leaky ? velquor::CipherPadding::None : velquor::CipherPadding::PKCS7, nullptr);
    out.Resize(0);
  };
  volatile int sink = 0;
  auto run = [&] {
    int length = 16;
    sink = cipher.Decrypt(ciphertext, 0, length, out, 1);
    if (leaky) sink = EarlyExitUnpad(out.Bytes(), 16);
  };
  Expect(leaky ? "control: PKCS#7, early-exit unpadding" : "PKCS#7 unpadding (AES-ECB)", leaky, 30000, 16, fill, load,
         run);
}

// The reduction of a public base by a secret modulus (an RSA prime): class 0
// a fixed modulus, class 1 random ones of the same length. ModPowSecret with
// a one-word exponent and a long base is mostly that reduction; the control is the
// variable-time division. Both classes load and run the same instructions at
// the same addresses (the same allocations in the same order), so a
// difference is the processor taking time by the values. The all-ones
// modulus (R mod m = 1, the setup's values sparse) is as far from random
// ones as a modulus gets, which made this case the one to show it when
// ModPowSecret worked in a heap block: in about one process in a hundred
// (the stack at a few page offsets against the block) every run was 7%
// slower and slower by the modulus (all ones 20-40 ticks faster than
// random, two ordinary moduli 10-20 apart). Its block is now in its stack
// frame, at one place against the stack in every process.
void CheckSecretModulus(const char* name, uint32_t features, bool leaky) {
  velquor::ScopedCpuFeatures use(features);
  std::mt19937 setup(77);
  uint8_t bytes[256];
  for (auto& x : bytes) x = static_cast<uint8_t>(setup());
  const BigInteger base(bytes, 256, 1);  // four times the modulus: more of the time is the reduction
  const BigInteger exponent(3);
  BigInteger modulus, out;
  auto fill = [](int cls, std::mt19937& rng, uint8_t* slot) {
    // The fixed modulus has top words near their maximum: the division's
    // quotient estimates then take their correction steps far more often.
    FillBytes(cls, rng, slot, 64, 0xFF);
    slot[0] |= 0x80;
    slot[63] |= 1;
  };
  auto load = [&](const uint8_t* slot) { modulus = BigInteger(slot, 64, 1); };
  auto run = [&] {
    if (leaky) {
      base.Mod(modulus, out);
    } else {
      base.ModPowSecret(exponent, modulus, out);
    }
  };
  Expect(name, leaky, 20000, 64, fill, load, run);
}
// The secret scalars of the Diffie-Hellman ladders (a fixed peer key) and of
// the fixed-base multiplications (zero against random: a zero scalar selects
// the identity from every table row and adds nothing on E).
void CheckLadder(const char* name, int size, int runs) {
  using velquor::EdwardsCurveMath;
  std::vector<uint8_t> scalar(static_cast<size_t>(size)), u(static_cast<size_t>(size), 0x31), out(scalar.size());
  auto fill = [size](int cls, std::mt19937& rng, uint8_t* slot) { FillBytes(cls, rng, slot, static_cast<size_t>(size), 0); };
  auto load = [&](const uint8_t* slot) { std::memcpy(scalar.data(), slot, scalar.size()); };
  auto run = [&] {
    if (size == 32) {
      EdwardsCurveMath::X25519Ladder(scalar.data(), size, u.data(), size, out.data(), size);
    } else {
      EdwardsCurveMath::X448Ladder(scalar.data(), size, u.data(), size, out.data(), size);
    }
  };
  Expect(name, false, runs, scalar.size(), fill, load, run);
}

void CheckEd25519Base() {
  using velquor::EdwardsCurveMath;
  uint8_t scalar[32];
  velquor::Ed25519ExtendedPoint p;
  auto fill = [](int cls, std::mt19937& rng, uint8_t* slot) {
    FillBytes(cls, rng, slot, 32, 0);
    slot[31] &= 0x7F;  // below 2^255, as the callers pass
  };
  auto load = [&](const uint8_t* slot) { std::memcpy(scalar, slot, 32); };
  auto run = [&] { EdwardsCurveMath::Ed25519MultiplyBase(p, scalar, 32); };
  Expect("Ed25519 fixed-base multiplication", false, 20000, 32, fill, load, run);
}

void CheckEd448Base() {
  using velquor::EdwardsCurveMath;
  uint32_t scalar[14];
  velquor::Ed448Point p;
  auto fill = [](int cls, std::mt19937& rng, uint8_t* slot) { FillBytes(cls, rng, slot, 56, 0); };
  auto load = [&](const uint8_t* slot) { std::memcpy(scalar, slot, 56); };
  auto run = [&] { EdwardsCurveMath::Ed448MultiplyBase(p, scalar, 14); };
  Expect("Ed448 fixed-base multiplication", false, 4000, 56, fill, load, run);
}

// The decoding a PKCS#1 v1.5 decryption must not do: stop at the first fault.
__attribute__((noinline)) int EarlyExitPkcs1Decode(const uint8_t* em, int k) {
  if (em[0] != 0 || em[1] != 2) return -1;
  for (int i = 2; i < k; ++i) {
    if (em[i] == 0) return i < 10 ? -1 : i + 1;
  }
  return -1;
}

// PKCS#1 v1.5 decryption blocks, both classes wrongly padded: class 0 with
// the wrong block type (a decoder that stops early stops at once), class 1
// with a good header and no separator (it reads to the end).
void CheckPkcs1Decode(bool leaky) {
  constexpr int k = 256;
  uint8_t em[k];
  auto fill = [](int cls, std::mt19937& rng, uint8_t* slot) {
    for (int i = 0; i < k; ++i) slot[i] = static_cast<uint8_t>(1 + rng() % 255);
    slot[0] = 0;
    slot[1] = cls == 0 ? 1 : 2;
  };
  auto load = [&](const uint8_t* slot) { std::memcpy(em, slot, k); };
  volatile int sink = 0;
  auto run = [&] {
    int32_t start = 0;
    sink = leaky ? EarlyExitPkcs1Decode(em, k) : velquor::RsaEngine::DecodeEncryptionBlock(em, k, start);
  };
  Expect(leaky ? "control: PKCS#1 v1.5 decoding, early exit" : "PKCS#1 v1.5 decryption decoding", leaky, 30000, k,
         fill, load, run);
}

// OAEP blocks (SHA-256, unmasked), both classes wrongly padded: class 0
// with a nonzero first byte and another lHash (a decoder that stops early
// stops at once), class 1 with the right lHash and zeros to the end, no 01.
void CheckOaepDecode() {
  constexpr int k = 256, hLen = 32;
  uint8_t em[k];
  static const uint8_t lHash[hLen] = {0x5A, 0x17, 0xC3};
  auto fill = [](int cls, std::mt19937& rng, uint8_t* slot) {
    for (int i = 0; i < k; ++i) slot[i] = static_cast<uint8_t>(rng());
    slot[0] = cls == 0 ? 1 : 0;
    if (cls == 1) {
      std::memcpy(slot + 1 + hLen, lHash, hLen);
      std::memset(slot + 1 + 2 * hLen, 0, k - 1 - 2 * hLen);
    }
  };
  auto load = [&](const uint8_t* slot) { std::memcpy(em, slot, k); };
  volatile int sink = 0;
  auto run = [&] {
    int32_t start = 0;
    sink = velquor::RsaEngine::DecodeOaepBlock(em, k, lHash, hLen, start);
  };
  Expect("OAEP decryption decoding", false, 30000, k, fill, load, run);
}

// The RSA private operation (CRT, blinded) of a 1024-bit key: class 0 one
// fixed input, class 1 random ones. Unblinded, the CRT recombination's
// variable-time steps would follow the input.
void CheckRsaPrivate() {
  static velquor::RsaEngine engine;
  static bool ready = false;
  if (!ready) {
    velquor::RsaEngine generator;
    generator.keySizeBits = 1024;
    velquor::RsaKey key;
    generator.GenerateKey(1, key);
    engine.SetKey(key);
    ready = true;
  }
  uint8_t input[128];
  velquor::ByteString out;
  auto fill = [](int cls, std::mt19937& rng, uint8_t* slot) {
    FillBytes(cls, rng, slot, 128, 0x3C);
    slot[0] = 0x3C;  // below n in both classes
  };
  auto load = [&](const uint8_t* slot) {
    std::memcpy(input, slot, 128);
    out.Resize(0);
  };
  auto run = [&] { engine.PrivateOperation(input, 128, out); };
  Expect("RSA-1024 private operation (CRT, blinded)", false, 3000, 128, fill, load, run);
}

// DSA signing: the secret is x (class 0 a fixed value, class 1 random ones
// of the same length); the nonce is fresh in both.
void CheckDsaSign() {
  static velquor::DsaKey params;
  static bool ready = false;
  if (!ready) {
    velquor::DsaEngine generator;
    generator.keySizeBits = 1024;
    generator.GenerateKey(1, params);
    ready = true;
  }
  velquor::DsaEngine engine;
  const uint8_t digest[20] = {9, 9, 9};
  velquor::ByteString out;
  auto fill = [](int cls, std::mt19937& rng, uint8_t* slot) {
    FillBytes(cls, rng, slot, 20, 0x55);
    slot[0] = 0x55;  // below q, the same length in both classes
  };
  auto load = [&](const uint8_t* slot) {
    velquor::DsaKey key;
    key.CopyFrom(params);
    key.y.Clear();
    key.x.Assign(slot, 20);
    engine.SetKey(key);
    out.Resize(0);
  };
  auto run = [&] { engine.Sign(digest, 20, out); };
  Expect("DSA-1024/160 signing (private value)", false, 3000, 20, fill, load, run);
}

}  // namespace

int main() {
  CheckComparisons();
  CheckAes("AES-128 blocks, portable (no tables)", 0);
  CheckAesKeys();
#if defined(__x86_64__)
  if ((velquor::DetectedCpuFeatures() & velquor::kAesNiFeatures) == velquor::kAesNiFeatures) {
    CheckAes("AES-128 blocks, AES-NI", velquor::kAesNiFeatures);
  }
#endif
  CheckPoly1305();
  CheckGcmTag(true);
  CheckGcmTag(false);
  CheckChaChaPolyTag(true);
  CheckChaChaPolyTag(false);
  CheckPkcs7(true);
  CheckPkcs7(false);
  CheckModPowSecret("control: windowed ModPow 512-bit", ~0u, false);
  CheckModPowSecret("ModPowSecret 512-bit, portable", 0);
  CheckModPowSecret("ModPowSecret 512-bit, dispatched", ~0u);
  CheckModPowSecret("ModPowSecret 1024-bit, portable", 0, true, 128, 3000);
  CheckModPowSecret("ModPowSecret 1024-bit, dispatched", ~0u, true, 128, 3000);
  CheckModPowSecret("ModPowSecretPair 1024-bit, dispatched", ~0u, true, 128, 2000, true);
  CheckScalarMultiply("control: double-and-add k*G P-256", 0, true, ~0u, 600, true);
  CheckScalarMultiply("ScalarMultiply k*G P-256, dispatched", 0, true, ~0u, 20000);
  CheckScalarMultiply("ScalarMultiply k*P P-256, dispatched", 0, false, ~0u, 8000);
  CheckScalarMultiply("ScalarMultiply k*G P-256, portable", 0, true, 0, 10000);
  CheckScalarMultiply("ScalarMultiply k*G brainpoolP256r1", 70, true, ~0u, 10000);
  CheckScalarMultiply("ScalarMultiply k*P secp256k1", 14, false, ~0u, 6000);
  CheckScalarMultiply("ScalarMultiply k*G P-521", 2, true, ~0u, 4000);
  CheckScalarMultiply("ScalarMultiply k*P P-521", 2, false, ~0u, 1500);
  CheckInvertModOrder("InvertModOrder P-256 (signing nonce), dispatched", ~0u);
  CheckSecretModulus("control: division by a 512-bit modulus", ~0u, true);
  CheckSecretModulus("ModPowSecret, secret 512-bit modulus, portable", 0, false);
  CheckSecretModulus("ModPowSecret, secret 512-bit modulus, dispatched", ~0u, false);
  CheckLadder("X25519 ladder", 32, 8000);
  CheckLadder("X448 ladder", 56, 3000);
  CheckEd25519Base();
  CheckEd448Base();
  CheckPkcs1Decode(true);
  CheckPkcs1Decode(false);
  CheckOaepDecode();
  CheckRsaPrivate();
  CheckDsaSign();
  std::printf("%s\n", failures == 0 ? "timing check passed" : "timing check FAILED");
  return failures == 0 ? 0 : 1;
}
