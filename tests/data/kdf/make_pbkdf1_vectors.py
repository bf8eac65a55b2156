#!/usr/bin/python3
"""Writes pbkdf1_vectors.txt from installed peers; the tests only read the output.

Run by hand with Debian's python3 (python3-pycryptodome) and openssl on PATH.
Oracles:
  - `openssl enc -P -md MD -S SALT` (or -nosalt): the key and IV that
    encrypted-file and PEM readers derive, one MD5 or SHA-1 pass.
  - EVP_BytesToKey of libcrypto (through ctypes) for iteration counts above 1.
  - The chain D(k) = H^c(D(k-1) || P || S), and with the password first
    H^c(P || D(k-1) || S), over hashlib's MD5 / SHA-1 and pycryptodome's MD2
    (libcrypto has no MD2), for MD2, the password-first order and salts that
    are not 8 bytes long (neither openssl tool takes them).

Lines (hex fields, "-" for empty):
  pbkdf1 HASH ITERATIONS PASSWORD_FIRST PASSWORD SALT KEYLEN IVLEN KEY IV
"""
import ctypes
import hashlib
import subprocess

from Cryptodome.Hash import MD2


def h(b):
    return b.hex() if b else '-'


def enc_p(cipher, md, password, salt):
    args = ['openssl', 'enc', '-' + cipher, '-P', '-md', md, '-pass', 'pass:' + password.decode()]
    args += ['-S', salt.hex()] if salt else ['-nosalt']
    out = subprocess.run(args, check=True, capture_output=True, text=True).stdout
    fields = dict(line.replace(' ', '').split('=') for line in out.splitlines() if '=' in line)
    return bytes.fromhex(fields['key']), bytes.fromhex(fields.get('iv', ''))


libcrypto = ctypes.CDLL('libcrypto.so.3')
for name in ('EVP_get_cipherbyname', 'EVP_get_digestbyname'):
    getattr(libcrypto, name).restype = ctypes.c_void_p
    getattr(libcrypto, name).argtypes = [ctypes.c_char_p]
libcrypto.EVP_BytesToKey.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_char_p, ctypes.c_char_p,
                                     ctypes.c_int, ctypes.c_int, ctypes.c_char_p, ctypes.c_char_p]


def bytes_to_key(cipher, md, password, salt, count, keylen, ivlen):
    key, iv = ctypes.create_string_buffer(64), ctypes.create_string_buffer(32)
    n = libcrypto.EVP_BytesToKey(libcrypto.EVP_get_cipherbyname(cipher.encode()),
                                 libcrypto.EVP_get_digestbyname(md.encode()), salt or None, password,
                                 len(password), count, key, iv)
    assert n == keylen
    return key.raw[:keylen], iv.raw[:ivlen]


def digest(name, data):
    if name == 'MD2':
        return MD2.new(data).digest()
    return hashlib.new(name.lower(), data).digest()


def chain(name, password, salt, count, total, password_first):
    out, block = b'', b''
    while len(out) < total:
        data = password + block + salt if password_first else block + password + salt
        block = digest(name, data)
        for _ in range(count - 1):
            block = digest(name, block)
        out += block
    return out[:total]


CIPHERS = (('des-ede3-cbc', 24, 8), ('aes-128-cbc', 16, 16), ('aes-256-cbc', 32, 16), ('aes-192-cbc', 24, 16))


def main():
    out = ['# Written by make_pbkdf1_vectors.py from installed peers (see there).']
    passwords = (b'secret', b'password', b'a much longer pass phrase, past one digest of input')
    salts = (bytes.fromhex('0102030405060708'), bytes.fromhex('a1b2c3d4e5f60718'), b'')
    for md in ('MD5', 'SHA1'):
        for cipher, keylen, ivlen in CIPHERS:
            for pw in passwords:
                for salt in salts:
                    key, iv = enc_p(cipher, md.lower(), pw, salt)
                    assert (len(key), len(iv)) == (keylen, ivlen)
                    out.append('pbkdf1 %s 1 0 %s %s %d %d %s %s' % (md, h(pw), h(salt), keylen, ivlen, h(key), h(iv)))
        for cipher, keylen, ivlen in CIPHERS[:3]:
            for count in (2, 3, 1000):
                pw, salt = passwords[count % 3], salts[count % 2]
                key, iv = bytes_to_key(cipher, md, pw, salt, count, keylen, ivlen)
                out.append('pbkdf1 %s %d 0 %s %s %d %d %s %s' % (md, count, h(pw), h(salt), keylen, ivlen, h(key), h(iv)))
    cases = ((1, 0, b'secret', bytes.fromhex('0102030405060708'), 24, 8),
             (1, 0, b'password', b'NaCl', 32, 16), (5, 0, b'pw', bytes(range(20)), 40, 8),
             (1, 1, b'secret', bytes.fromhex('0102030405060708'), 24, 8),
             (3, 1, b'password', b'NaCl', 32, 16), (1, 1, b'key', b'', 16, 16), (1, 0, b'', b'saltsalt', 16, 8))
    for md in ('MD5', 'SHA1', 'MD2'):
        for count, first, pw, salt, keylen, ivlen in cases:
            if md != 'MD2' and not first and len(salt) in (0, 8):
                continue  # written above from the openssl oracles
            d = chain(md, pw, salt, count, keylen + ivlen, first)
            out.append('pbkdf1 %s %d %d %s %s %d %d %s %s' % (md, count, first, h(pw), h(salt), keylen, ivlen,
                                                            h(d[:keylen]), h(d[keylen:])))
    # The openssl lines agree with the chain, so the two oracles check each other.
    for line in out[1:]:
        f = line.split()
        if f[3] == '0' and f[1] != 'MD2':
            pw, salt = bytes.fromhex(f[4]) if f[4] != '-' else b'', bytes.fromhex(f[5]) if f[5] != '-' else b''
            d = chain(f[1], pw, salt, int(f[2]), int(f[6]) + int(f[7]), False)
            assert d.hex() == f[8] + f[9], line
    with open('pbkdf1_vectors.txt', 'w') as f:
        f.write('\n'.join(out) + '\n')


if __name__ == '__main__':
    main()
