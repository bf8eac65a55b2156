#!/usr/bin/env python3
"""Writes arith_vectors.txt: field and scalar arithmetic of Curve25519 and
Curve448 computed with Python integers, as the oracle of
tests/crypto/edwards/edwards_arith_test.cpp. Deterministic (fixed seed):
run it again after changing it and commit both files.

Every record has OP and hex fields; integers are little-endian byte strings.
"""
import random

P25519 = 2**255 - 19
P448 = 2**448 - 2**224 - 1
L25519 = 2**252 + 27742317777372353535851937790883648493
L448 = 2**446 - 13818066809895115352007386748515426880336692474882178609894547503885

rng = random.Random(0x25519448)
records = []


def le(value, size):
    return value.to_bytes(size, "little").hex()


def add(op, **fields):
    records.append((op, fields))


def field_inputs(bits, size, specials):
    values = list(specials)
    values += [rng.getrandbits(bits) for _ in range(24)]
    # Values with long runs of set or clear bits stress the carries.
    values += [(2**bits - 1) ^ (1 << rng.randrange(bits)) for _ in range(4)]
    return [v % (2**(8 * size)) for v in values]


# GF(2^255 - 19): bytes are loaded with bit 255 ignored, values from p to
# 2^255 - 1 used as their residue; outputs are canonical.
specials25519 = [0, 1, 2, P25519 - 1, P25519, P25519 + 1, 2**255 - 1, 2**256 - 1, 2**255, 19, 2**51, 2**51 - 1]
inputs = field_inputs(256, 32, specials25519)
for i, a in enumerate(inputs):
    b = inputs[(i * 7 + 3) % len(inputs)]
    ra, rb = (a % 2**255) % P25519, (b % 2**255) % P25519
    add("fe25519_mul", A=le(a, 32), B=le(b, 32), OUT=le(ra * rb % P25519, 32))
    add("fe25519_square", A=le(a, 32), OUT=le(ra * ra % P25519, 32))
    add("fe25519_invert", A=le(a, 32), OUT=le(pow(ra, P25519 - 2, P25519), 32))
    add("fe25519_pow22523", A=le(a, 32), OUT=le(pow(ra, (P25519 - 5) // 8, P25519), 32))
    add("fe25519_mul121666", A=le(a, 32), OUT=le(ra * 121666 % P25519, 32))

# GF(2^448 - 2^224 - 1): all 56 bytes are loaded; CANONICAL tells whether the
# value was below p.
specials448 = [0, 1, 2, P448 - 1, P448, P448 + 1, 2**448 - 1, 2**224, 2**224 - 1, 2**56 - 1, 2**447]
inputs = field_inputs(448, 56, specials448)
for i, a in enumerate(inputs):
    b = inputs[(i * 5 + 2) % len(inputs)]
    ra, rb = a % P448, b % P448
    add("fe448_mul", A=le(a, 56), B=le(b, 56), CANONICAL="1" if a < P448 else "0", OUT=le(ra * rb % P448, 56))
    add("fe448_square", A=le(a, 56), OUT=le(ra * ra % P448, 56))
    add("fe448_sub", A=le(a, 56), B=le(b, 56), OUT=le((ra - rb) % P448, 56))
    add("fe448_invert", A=le(a, 56), OUT=le(pow(ra, P448 - 2, P448), 56))
    add("fe448_isqrt", A=le(a, 56), OUT=le(pow(ra, (P448 - 3) // 4, P448), 56))
    add("fe448_mul39081", A=le(a, 56), OUT=le(ra * 39081 % P448, 56))

# Scalars modulo L25519.
reduce_inputs = [0, L25519, L25519 - 1, L25519 + 1, 2**512 - 1, 2**256 - 1, 2**252, L25519 * 2**259]
for v in reduce_inputs + [rng.getrandbits(512) for _ in range(32)]:
    add("ed25519_reduce", IN=le(v, 64), OUT=le(v % L25519, 32))
cases = [(L25519 - 1, L25519 - 1, 0), (0, 0, 0), (2**256 - 1, 2**256 - 1, 2**256 - 1), (1, L25519, L25519)]
cases += [tuple(rng.getrandbits(256) for _ in range(3)) for _ in range(32)]
for a, b, c in cases:
    add("ed25519_muladd", A=le(a, 32), B=le(b, 32), C=le(c, 32), OUT=le((a * b + c) % L25519, 32))

# Scalars modulo L448, 14 little-endian words (56 bytes).
for v in [L448 - 1, L448, L448 + 1, 0, 2**446 - 1, 2**448 - 1]:
    add("ed448_decode", IN=le(v, 56), CANONICAL="1" if v < L448 else "0")
for _ in range(4):
    clamped = rng.getrandbits(448) & ~3 | (1 << 447)  # an X448 or Ed448 secret
    add("ed448_decode", IN=le(clamped, 56), CANONICAL="0")
for size, v in [(114, 2**912 - 1), (114, 0), (56, L448), (57, 2**456 - 1), (4, 7), (1, 255)] + [
        (114, rng.getrandbits(912)) for _ in range(24)] + [(4096, rng.getrandbits(8 * 4096))]:
    add("ed448_reduce", IN=le(v, size), OUT=le(v % L448, 56))
cases = [(L448 - 1, L448 - 1, None), (L448 - 1, L448 - 1, L448 - 1), (0, 0, None), (2**448 - 1, 2**448 - 1, 2**448 - 1)]
cases += [(rng.getrandbits(448), rng.getrandbits(448), None) for _ in range(16)]
cases += [(rng.getrandbits(446) % L448, rng.getrandbits(446) % L448, rng.getrandbits(446) % L448) for _ in range(16)]
for a, b, c in cases:
    expected = (a * b + (c if c is not None else 0)) % L448
    add("ed448_muladd", A=le(a, 56), B=le(b, 56), C=le(c, 56) if c is not None else "", OUT=le(expected, 56))

with open(__file__.replace("make_arith_vectors.py", "arith_vectors.txt"), "w") as out:
    out.write("# Written by make_arith_vectors.py (Python integers); do not edit.\n")
    for count, (op, fields) in enumerate(records):
        out.write(f"\nCOUNT = {count}\nOP = {op}\n")
        for k, v in fields.items():
            out.write(f"{k} = {v}\n")
