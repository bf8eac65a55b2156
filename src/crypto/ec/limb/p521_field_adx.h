// The P-521 field's products with mulx and the two carry chains of adcx and
// adox (the rows of limb_rows.h), on x86-64 processors that have BMI2 and
// ADX; callers check HasCpuFeature(kCpuAdx | kCpuBmi2). The reduction and
// everything else come from P521Field.
#pragma once

#include "crypto/bigint/limb_rows.h"
#include "crypto/ec/limb/p521_field.h"

#if defined(VELQUOR_LIMB_ROWS_ADX)
#define VELQUOR_EC_P521_ADX 1

namespace velquor::ec_limb {

class P521FieldAdx : public P521Field {
 public:
  // r = a * b mod p: nine rows of nine limbs into 18, then the fold.
  VELQUOR_EC_INLINE void Mul(Elem& r, const Elem& a, const Elem& b) const {
    u64 t[18];
    VELQUOR_EC_UNROLL for (int i = 0; i < 9; ++i) t[i] = 0;
    VELQUOR_EC_UNROLL for (int i = 0; i < 9; ++i) {
      t[i + 9] = bigint_detail::AddMulRowFixedAdx<9>(t + i, a.v, b.v[i]);
    }
    p521::Reduce(r.v, t);
  }
  // r = a^2 mod p: the 36 cross products once (row i adds a[i] a[i+1..8] at
  // limb 2i + 1, its carry on a limb no earlier row reached), doubled, the
  // squares added.
  VELQUOR_EC_INLINE void Sqr(Elem& r, const Elem& a) const {
    u64 t[18];
    VELQUOR_EC_UNROLL for (int i = 0; i < 18; ++i) t[i] = 0;
    CrossRows<0>(t, a.v);
    DoubleAddSquares<9>(t, a.v);
    p521::Reduce(r.v, t);
  }

 private:
  template <int i>
  VELQUOR_EC_INLINE static void CrossRows(u64* t, const u64* a) {
    if constexpr (i < 8) {
      t[i + 9] = bigint_detail::AddMulRowFixedAdx<8 - i>(t + 2 * i + 1, a + i + 1, a[i]);
      CrossRows<i + 1>(t, a);
    }
  }
};

}  // namespace velquor::ec_limb

#endif  // VELQUOR_LIMB_ROWS_ADX
