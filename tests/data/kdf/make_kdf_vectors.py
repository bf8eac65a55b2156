#!/usr/bin/python3
"""Writes kdf_vectors.txt from installed peers; the tests only read the output.

Run by hand with Debian's python3 (python3-bcrypt), openssl and argon2 on PATH.
Oracles: hashlib.blake2b (BLAKE2b), `openssl kdf PBKDF2` and
`openssl kdf PKCS12KDF` (its password given as the UTF-16BE string with the
two-byte terminator), bcrypt.kdf with one round (bcrypt_pbkdf over
bcrypt_hash), and the argon2 command line.

Lines (hex fields, "-" for empty):
  blake2b OUTLEN KEY MESSAGE DIGEST
  pbkdf2 HASH ITERATIONS PASSWORD SALT DERIVED
  pkcs12 HASH ID ITERATIONS PASSWORD_UTF8 SALT DERIVED
  bcrypt PASSWORD SALT KEY32         (bcrypt_pbkdf, 1 round, 32 bytes)
  argon2 TYPE PASSES KIB LANES PASSWORD SALT TAG
"""
import hashlib
import subprocess
import sys

import bcrypt


def h(b):
    return b.hex() if b else '-'


def openssl_kdf(kind, length, opts):
    args = ['openssl', 'kdf', '-binary', '-keylen', str(length)]
    for o in opts:
        args += ['-kdfopt', o]
    return subprocess.run(args + [kind], check=True, capture_output=True).stdout


def main():
    out = []
    msgs = [b'', b'abc', bytes(range(128)), bytes(range(129)), bytes(i & 0xFF for i in range(1000))]
    for outlen in (64, 32, 20, 1):
        for key in (b'', bytes(range(1, 33)), bytes(range(64))):
            for m in msgs:
                d = hashlib.blake2b(m, digest_size=outlen, key=key).digest()
                out.append('blake2b %d %s %s %s' % (outlen, h(key), h(m), h(d)))

    pbkdf2_inputs = [
        (b'password', b'salt', 1, 20), (b'password', b'salt', 2, 20), (b'password', b'salt', 4096, 20),
        (b'passwordPASSWORDpassword', b'saltSALTsaltSALTsaltSALTsaltSALTsalt', 4096, 25),
        (b'pass\0word', b'sa\0lt', 4096, 16),
        (b'passwd', b'salt', 1, 64), (b'Password', b'NaCl', 80000, 64),
        (b'', b'salt', 3, 33), (b'key', b'', 3, 33), (b'a' * 200, b's' * 100, 5, 70),
    ]
    for name, hlen in (('SHA1', 20), ('MD5', 16), ('SHA256', 32), ('SHA224', 28), ('SHA512', 64),
                       ('SHA384', 48), ('RIPEMD160', 20)):
        for pw, salt, it, n in pbkdf2_inputs + [(b'pw', b'NaCl', 2, 29 * hlen)]:
            if it > 5000 and name not in ('SHA1', 'SHA256'):
                continue
            opts = ['digest:' + name, 'iter:%d' % it]
            opts += ['hexpass:' + pw.hex()] if pw else ['pass:']
            opts += ['hexsalt:' + salt.hex()] if salt else ['salt:']
            d = openssl_kdf('PBKDF2', n, opts)
            out.append('pbkdf2 %s %d %s %s %s' % (name, it, h(pw), h(salt), h(d)))

    for name in ('SHA1', 'SHA256', 'SHA384', 'SHA512'):
        for ident in (1, 2, 3):
            for pw, salt, it, n in ((b'password', b'saltsalt', 2048, 24), ('pässwörd€'.encode(), b'\x01\x02\x03\x04', 1, 8),
                                    (b'x', b'0123456789abcdef' * 5, 3, 70), (b'smeg', b'\x0a\x58\xcf\x64\x53\x0d\x82\x3f', 1000, 20)):
                bmp = pw.decode('utf-8').encode('utf-16-be') + b'\0\0'
                d = openssl_kdf('PKCS12KDF', n, ['digest:' + name, 'hexpass:' + bmp.hex(), 'hexsalt:' + salt.hex(),
                                                 'iter:%d' % it, 'id:%d' % ident])
                out.append('pkcs12 %s %d %d %s %s %s' % (name, ident, it, h(pw), h(salt), h(d)))

    for pw, salt in ((b'password', b'salt'), (b'', b'0123456789'), (bytes(range(256)), bytes(range(100)))):
        if not pw:
            continue  # bcrypt.kdf refuses an empty password
        out.append('bcrypt %s %s %s' % (h(pw), h(salt), h(bcrypt.kdf(pw, salt, 32, 1))))

    for typ, flag in ((0, '-d'), (1, '-i'), (2, '-id')):
        for t, kib, lanes, tag in ((3, 32, 4, 32), (1, 8, 1, 4), (2, 64, 1, 64), (2, 37, 2, 65), (1, 64, 2, 80),
                                   (4, 300, 3, 100), (1, 1024, 1, 32)):
            pw, salt = b'password', b'somesaltsomesalt'
            r = subprocess.run(['argon2', salt.decode(), flag, '-t', str(t), '-k', str(kib), '-p', str(lanes),
                                '-l', str(tag), '-r'], input=pw, check=True, capture_output=True)
            out.append('argon2 %d %d %d %d %s %s %s' % (typ, t, kib, lanes, h(pw), h(salt), r.stdout.decode().strip()))

    with open(sys.argv[1] if len(sys.argv) > 1 else 'kdf_vectors.txt', 'w') as f:
        f.write('# Written by make_kdf_vectors.py from installed peers (see there).\n')
        f.write('\n'.join(out) + '\n')


if __name__ == '__main__':
    main()
