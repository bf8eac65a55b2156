// Montgomery's trick: n field elements inverted with one inversion and
// 3(n - 1) multiplications. A zero anywhere makes every output zero.
#pragma once

namespace velquor {

// Inverts elements[0..n-1] in place; prefix is scratch for n elements.
template <typename Fe, void (*Mul)(Fe&, const Fe&, const Fe&), void (*Invert)(Fe&, const Fe&)>
void BatchInvert(Fe* elements, int n, Fe* prefix) {
  if (n <= 0) return;
  prefix[0] = elements[0];
  for (int i = 1; i < n; ++i) Mul(prefix[i], prefix[i - 1], elements[i]);
  Fe inv;
  Invert(inv, prefix[n - 1]);
  for (int i = n - 1; i > 0; --i) {
    Fe out;
    Mul(out, inv, prefix[i - 1]);
    Mul(inv, inv, elements[i]);
    elements[i] = out;
  }
  elements[0] = inv;
}

}  // namespace velquor
