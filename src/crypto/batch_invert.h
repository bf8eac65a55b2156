// Montgomery's trick: n field elements inverted with one inversion and
// 3(n - 1) multiplications. A zero anywhere makes every output zero.
#pragma once

namespace velquor {

// Inverts elements[0..n-1] in place; prefix is scratch for n elements. mul
// and invert are callables: mul(r, a, b) and invert(r, a).
template <typename Fe, class MulFn, class InvertFn>
void BatchInvertWith(Fe* elements, int n, Fe* prefix, const MulFn& mul, const InvertFn& invert) {
  if (n <= 0) return;
  prefix[0] = elements[0];
  for (int i = 1; i < n; ++i) mul(prefix[i], prefix[i - 1], elements[i]);
  Fe inv;
  invert(inv, prefix[n - 1]);
  for (int i = n - 1; i > 0; --i) {
    Fe out;
    mul(out, inv, prefix[i - 1]);
    mul(inv, inv, elements[i]);
    elements[i] = out;
  }
  elements[0] = inv;
}

// The same with field functions known at compile time.
template <typename Fe, void (*Mul)(Fe&, const Fe&, const Fe&), void (*Invert)(Fe&, const Fe&)>
void BatchInvert(Fe* elements, int n, Fe* prefix) {
  BatchInvertWith(elements, n, prefix, Mul, Invert);
}

}  // namespace velquor
