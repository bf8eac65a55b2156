// Timing check of the constant-time paths (dudect style): for each operation
// two classes of secret inputs (a fixed value and fresh random values) are
// run interleaved in random order, the time of each run is measured, and
// Welch's t-statistic of the two classes is computed over the measurements
// below several percentile crops. A |t| above the threshold on every crop
// means the time depends on the secret. A deliberately early-exiting
// comparison must be caught, which shows the check has the power to see a
// leak. Bounded: a fixed number of runs per operation. Exits nonzero on a
// failure; run as its own ctest entry (label "timing").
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
#include "crypto/cipher/aes.h"
#include "crypto/cipher/aes_accel.h"
#include "crypto/cipher/poly1305.h"
#include "crypto/cpu_features.h"
#include "crypto/ct_utils.h"
#include "crypto/ec/ec_curve_parameters.h"
#include "crypto/ec/ec_point_arithmetic.h"
#include "crypto/edwards/edwards_curve_math.h"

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
// place untimed, run() is timed. Returns the largest |t| over the crops
// (all measurements, and those below the 90th and 99th percentiles).
double Measure(int runs, size_t size, const std::function<void(int, std::mt19937&, uint8_t*)>& fill,
               const std::function<void(const uint8_t*)>& load, const std::function<void()>& run) {
  std::mt19937 rng(12345);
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
  double largest = 0;
  for (double crop : {1.0, 0.99, 0.9}) {
    const double limit = sorted[static_cast<size_t>(crop * (runs - 1))];
    Welch w;
    for (int i = 0; i < runs; ++i) {
      if (times[static_cast<size_t>(i)] <= limit) w.Add(classes[static_cast<size_t>(i)], times[static_cast<size_t>(i)]);
    }
    largest = std::max(largest, std::fabs(w.T()));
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

void Expect(const char* name, double t, bool leakExpected) {
  const bool leak = t > kLeakT;
  const bool ok = leak == leakExpected;
  std::printf("%-44s |t| = %7.2f  %s\n", name, t, ok ? "ok" : (leakExpected ? "NOT DETECTED" : "LEAKS"));
  if (!ok) ++failures;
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
  Expect("control: early-exit comparison", Measure(20000, 4, fill, load, [&] { sink = EarlyExitEqual(a, b, sizeof a); }),
         true);
  Expect("ct::BytesEqual", Measure(20000, 4, fill, load, [&] { sink = velquor::ct::BytesEqual(a, b, sizeof a); }),
         false);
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
  Expect(name, Measure(40000, 64, fill, load, run), false);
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
  Expect("AES-256 key schedule + block, portable", Measure(30000, 32, fill, load, run), false);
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
  Expect("Poly1305 (key and message)", Measure(30000, sizeof input, fill, load, run), false);
}

void CheckModPowSecret(const char* name, uint32_t features, bool secretVariant = true) {
  velquor::ScopedCpuFeatures use(features);
  std::mt19937 setup(99);
  uint8_t bytes[64];
  for (auto& x : bytes) x = static_cast<uint8_t>(setup());
  bytes[0] |= 0x80;
  bytes[63] |= 1;
  const BigInteger modulus(bytes, 64, 1);
  for (auto& x : bytes) x = static_cast<uint8_t>(setup());
  const BigInteger base(bytes, 64, 1);
  BigInteger exponent, out;
  auto fill = [](int cls, std::mt19937& rng, uint8_t* slot) {
    FillBytes(cls, rng, slot, 64, 0);
    slot[0] = 0x80;  // the same length in both classes; the rest is the secret
  };
  auto load = [&](const uint8_t* slot) { exponent = BigInteger(slot, 64, 1); };
  auto run = [&] {
    if (secretVariant) {
      base.ModPowSecret(exponent, modulus, out);
    } else {
      base.ModPow(exponent, modulus, out);
    }
  };
  Expect(name, Measure(6000, 64, fill, load, run), !secretVariant);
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
  Expect(name, Measure(runs, size, fill, load, run), leakyControl);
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
  Expect(name, Measure(runs, scalar.size(), fill, load, run), false);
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
  Expect("Ed25519 fixed-base multiplication", Measure(20000, 32, fill, load, run), false);
}

void CheckEd448Base() {
  using velquor::EdwardsCurveMath;
  uint32_t scalar[14];
  velquor::Ed448Point p;
  auto fill = [](int cls, std::mt19937& rng, uint8_t* slot) { FillBytes(cls, rng, slot, 56, 0); };
  auto load = [&](const uint8_t* slot) { std::memcpy(scalar, slot, 56); };
  auto run = [&] { EdwardsCurveMath::Ed448MultiplyBase(p, scalar, 14); };
  Expect("Ed448 fixed-base multiplication", Measure(4000, 56, fill, load, run), false);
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
  CheckModPowSecret("control: windowed ModPow 512-bit", ~0u, false);
  CheckModPowSecret("ModPowSecret 512-bit, portable", 0);
  CheckModPowSecret("ModPowSecret 512-bit, dispatched", ~0u);
  CheckScalarMultiply("control: double-and-add k*G P-256", 0, true, ~0u, 600, true);
  CheckScalarMultiply("ScalarMultiply k*G P-256, dispatched", 0, true, ~0u, 20000);
  CheckScalarMultiply("ScalarMultiply k*P P-256, dispatched", 0, false, ~0u, 8000);
  CheckScalarMultiply("ScalarMultiply k*G P-256, portable", 0, true, 0, 10000);
  CheckScalarMultiply("ScalarMultiply k*G brainpoolP256r1", 70, true, ~0u, 10000);
  CheckScalarMultiply("ScalarMultiply k*P secp256k1", 14, false, ~0u, 6000);
  CheckScalarMultiply("ScalarMultiply k*G P-521", 2, true, ~0u, 4000);
  CheckLadder("X25519 ladder", 32, 8000);
  CheckLadder("X448 ladder", 56, 3000);
  CheckEd25519Base();
  CheckEd448Base();
  std::printf("%s\n", failures == 0 ? "timing check passed" : "timing check FAILED");
  return failures == 0 ? 0 : 1;
}
