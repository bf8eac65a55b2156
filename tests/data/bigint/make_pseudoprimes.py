#!/usr/bin/env python3
"""Writes pseudoprimes.txt: composites that fool parts of a probable-prime test.

Run by hand (python3 with sympy); the tests only read the output. Every number
is built here and checked twice: by the definitions below and by sympy
(sympy.ntheory.primetest.mr / is_strong_lucas_prp, sympy.isprime for factors).

Lines:
  spsp2 N            every strong pseudoprime to base 2 below SMALL_LIMIT
  slpsp N            every strong Lucas pseudoprime (Selfridge parameters,
                     P = 1, Q = (1 - D) / 4) below SMALL_LIMIT
  worst BITS N P Q   N = P * Q with Q = 2P - 1, P = 3 mod 4: a quarter of all
                     bases are strong liars, the worst case for Miller-Rabin
                     (2 is never one of them: Q = 5 mod 8)
  arnault BITS N P1 P2 P3 BASES
                     N = P1 * P2 * P3, a strong pseudoprime to every base
                     whose prime factors are all in BASES (Arnault's method:
                     P_i = 3 mod 4, P_i - 1 divides N - 1, every base a
                     quadratic non-residue of every P_i)
"""
import random
import sys
from math import isqrt

from sympy import isprime
from sympy.ntheory.primetest import is_strong_lucas_prp, mr

SMALL_LIMIT = 200000
WORST_SIZES = [160, 224, 256, 384, 512, 768, 1024, 1025, 1536, 2048, 3072]
ARNAULT_SIZES = [160, 256, 512, 768, 1024, 1025, 1536, 2048]
SMALL_PRIMES = [p for p in range(3, 2000, 2) if all(p % q for q in range(3, int(p ** 0.5) + 1, 2))]


def strong_probable_prime(n, a):
    d, s = n - 1, 0
    while d % 2 == 0:
        d //= 2
        s += 1
    x = pow(a, d, n)
    if x in (1, n - 1):
        return True
    for _ in range(s - 1):
        x = x * x % n
        if x == n - 1:
            return True
    return False


def jacobi(a, n):
    a %= n
    result = 1
    while a:
        while a % 2 == 0:
            a //= 2
            if n % 8 in (3, 5):
                result = -result
        a, n = n, a
        if a % 4 == 3 and n % 4 == 3:
            result = -result
        a %= n
    return result if n == 1 else 0


def is_square(n):
    r = int(n ** 0.5) if n < 1 << 52 else None
    if r is None:
        lo, hi = 0, 1 << ((n.bit_length() + 1) // 2)
        while lo < hi:
            mid = (lo + hi + 1) // 2
            if mid * mid <= n:
                lo = mid
            else:
                hi = mid - 1
        r = lo
    while r * r > n:
        r -= 1
    while (r + 1) * (r + 1) <= n:
        r += 1
    return r * r == n


def strong_lucas(n):
    if n % 2 == 0 or is_square(n):
        return False
    d = 5
    while True:
        j = jacobi(d, n)
        if j == -1:
            break
        if j == 0 and abs(d) != n:
            return False
        d = -d - 2 if d > 0 else -d + 2
    q = (1 - d) // 4
    k, s = n + 1, 0
    while k % 2 == 0:
        k //= 2
        s += 1
    half = lambda x: (x if x % 2 == 0 else x + n) // 2 % n
    u, v = 1, 1  # U_1, V_1 for P = 1
    for bit in bin(k)[3:]:
        u, v = u * v % n, half(v * v + d * u * u)
        if bit == '1':
            u, v = half(u + v), half(d * u + v)
    if u == 0 or v == 0:
        return True
    qk = pow(q, k, n)
    for _ in range(s - 1):
        v = (v * v - 2 * qk) % n
        qk = qk * qk % n
        if v == 0:
            return True
    return False


def icbrt(n):
    lo, hi = 0, 1 << (n.bit_length() // 3 + 1)
    while lo < hi:
        mid = (lo + hi + 1) // 2
        if mid ** 3 <= n:
            lo = mid
        else:
            hi = mid - 1
    return lo


def no_small_factor(n):
    return all(n % p for p in SMALL_PRIMES if p < n)


def small_lists(out):
    spsp, slpsp = [], []
    for n in range(3, SMALL_LIMIT, 2):
        if isprime(n):
            continue
        a = strong_probable_prime(n, 2)
        assert a == mr(n, [2]), n
        if a:
            spsp.append(n)
        b = strong_lucas(n)
        assert b == is_strong_lucas_prp(n), n
        if b:
            slpsp.append(n)
    out.extend('spsp2 %d' % n for n in spsp)
    out.extend('slpsp %d' % n for n in slpsp)


def worst_case(bits, rng):
    # 2^(bits-1) <= 2 p^2 < 2^bits, roughly.
    lo, hi = isqrt(1 << (bits - 2)) + 1, isqrt(1 << (bits - 1))
    while True:
        p = (lo + rng.randrange(hi - lo)) | 3
        q = 2 * p - 1
        n = p * q
        if n.bit_length() != bits:
            continue
        if not (no_small_factor(p) and no_small_factor(q)):
            continue
        if not (isprime(p) and isprime(q)):
            continue
        assert not strong_probable_prime(n, 2) and not mr(n, [2])
        return n, p, q


def arnault(bits, rng):
    # Bases: the primes 2, 3, 5, ... as far as the residue conditions leave
    # room for P1; k2, k3: primes = 1 mod 4 above the bases for which every
    # base has a residue class of P1 that makes it a non-residue of all P_i.
    for count in range(len(SMALL_PRIMES), 0, -1):
        bases = [2] + SMALL_PRIMES[:count]
        modulus = 8
        for a in bases[1:]:
            modulus *= a
        kbits = 2 * (4 * bases[-1]).bit_length()  # about the size of k2 * k3
        if modulus.bit_length() + kbits + 24 < (bits - kbits) // 3:
            break
    else:
        raise SystemExit('no room for Arnault at %d bits' % bits)
    ks = [k for k in range(bases[-1] + 1, bases[-1] + 4000) if k % 4 == 1 and isprime(k)]
    for i in range(len(ks)):
        for j in range(i + 1, len(ks)):
            k2, k3 = ks[i], ks[j]
            # P1 = 3 mod 8: 2 is a non-residue of P1 (and of P2, P3 since k2, k3 = 1 mod 4).
            residues = [(3, 8)]
            for a in bases[1:]:
                want = -1 if a % 4 == 1 else 1  # (p/a) that makes (a/p) = -1 for p = 3 mod 4
                ok = [r for r in range(1, a)
                      if all(jacobi((k * (r - 1) + 1) % a, a) == want for k in (1, k2, k3))]
                if not ok:
                    break
                residues.append((rng.choice(ok), a))
            else:
                break
        else:
            continue
        break
    else:
        raise SystemExit('no k2, k3 at %d bits' % bits)
    # P1 * P3 = 1 mod k2 and P1 * P2 = 1 mod k3 (the root other than 1).
    residues.append(((-pow(k3, -1, k2)) % k2, k2))
    residues.append(((-pow(k2, -1, k3)) % k3, k3))
    r, m = 0, 1
    for res, mod in residues:
        # CRT, moduli pairwise coprime.
        t = ((res - r) * pow(m, -1, mod)) % mod
        r, m = r + m * t, m * mod
    # N is about k2 k3 P1^3: P1 from the range that gives N exactly `bits` bits.
    lo = icbrt((1 << (bits - 1)) // (k2 * k3)) + 1
    hi = icbrt((1 << bits) // (k2 * k3))
    first = r + m * ((lo - r + m - 1) // m)
    while True:
        p1 = first + m * rng.randrange((hi - first) // m)
        p2, p3 = k2 * (p1 - 1) + 1, k3 * (p1 - 1) + 1
        n = p1 * p2 * p3
        if n.bit_length() != bits:
            continue
        if not (no_small_factor(p1) and no_small_factor(p2) and no_small_factor(p3)):
            continue
        if not (isprime(p1) and isprime(p2) and isprime(p3)):
            continue
        for p in (p1, p2, p3):
            assert (n - 1) % (p - 1) == 0
        for a in bases:
            assert strong_probable_prime(n, a) and mr(n, [a]), (bits, a)
        return n, (p1, p2, p3), bases


def main():
    rng = random.Random(20240917)
    out = []
    small_lists(out)
    for bits in WORST_SIZES:
        for _ in range(2):
            n, p, q = worst_case(bits, rng)
            out.append('worst %d %d %d %d' % (bits, n, p, q))
            print('worst', bits, 'done', file=sys.stderr)
    for bits in ARNAULT_SIZES:
        n, ps, bases = arnault(bits, rng)
        out.append('arnault %d %d %d %d %d %s' % (bits, n, ps[0], ps[1], ps[2], ','.join(map(str, bases))))
        print('arnault', bits, 'bases up to', bases[-1], file=sys.stderr)
    with open(sys.argv[1] if len(sys.argv) > 1 else 'pseudoprimes.txt', 'w') as f:
        f.write('# Written by make_pseudoprimes.py (see there); one number per line, decimal.\n')
        f.write('\n'.join(out) + '\n')


if __name__ == '__main__':
    main()
