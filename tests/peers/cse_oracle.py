#!/usr/bin/python3
"""Independent oracle of the storage engines' client-side transform.

  kdf METHOD PASSWORD KEYLEN IVLEN   prints "KEYHEX IVHEX": method 0 chains
      MD5 applied 10 times (block 1 over the password, block i over block
      i-1 followed by the password), method 1 is PBKDF2-HMAC-SHA256 with the
      password's SHA-256 as salt and 1000 iterations (hashlib).
  enc|dec CIPHER KEYHEX IVHEX IN OUT  "bf" Blowfish-CBC with PKCS#7 padding
      and "rc4" ARC4 (any key length) by pycryptodome.
  inflate FORMAT IN OUT              zlib.decompress: "raw" or "zlib".
  open PASSWORD IN OUT               an object in the password envelope
      ("VQCSE", 0, version 1, the algorithm, the big-endian PBKDF2 count,
      salt and IV each after its length byte, the ciphertext, then the
      HMAC-SHA-256 of all that): PBKDF2-HMAC-SHA256 over the salt gives
      the cipher key and the 32-byte MAC key (hashlib, hmac); the tag is
      checked (exit 3 when it fails) and the ciphertext decrypted by
      pycryptodome (algorithms 0 AES-256-CBC, 1 Blowfish-CBC, 6 ARC4).
  seal PASSWORD ALGORITHM IN OUT     the same envelope written, with a
      random salt and IV and 1000 iterations.
"""
import hmac
import os
import struct
import hashlib
import sys
import zlib


def kdf(method, password, key_length, iv_length):
    need = key_length + iv_length
    if method == 1:
        salt = hashlib.sha256(password).digest()
        out = hashlib.pbkdf2_hmac("sha256", password, salt, 1000, need)
    else:
        out, block = b"", b""
        while len(out) < need:
            block = block + password
            for _ in range(10):
                block = hashlib.md5(block).digest()
            out += block
    return out[:key_length], out[key_length:need]


def crypt(encrypt, cipher, key, iv, data):
    from Cryptodome.Cipher import AES, ARC4, Blowfish
    from Cryptodome.Util.Padding import pad, unpad
    if cipher == "rc4":
        return ARC4.new(key).encrypt(data)
    module, block = (AES, 16) if cipher == "aes" else (Blowfish, 8)
    box = module.new(key, module.MODE_CBC, iv)
    return box.encrypt(pad(data, block)) if encrypt else unpad(box.decrypt(data), block)


# Algorithm: (cipher name of crypt, key bytes, IV bytes).
ENVELOPE_CIPHERS = {0: ("aes", 32, 16), 1: ("bf", 56, 8), 6: ("rc4", 256, 8)}


def envelope_keys(password, salt, count, key_length):
    out = hashlib.pbkdf2_hmac("sha256", password, salt, count, key_length + 32)
    return out[:key_length], out[key_length:]


def open_envelope(password, data):
    assert data[:7] == b"VQCSE\x00\x01", "no envelope"
    algorithm = data[7]
    count = struct.unpack(">I", data[8:12])[0]
    salt = data[13:13 + data[12]]
    at = 13 + len(salt)
    iv = data[at + 1:at + 1 + data[at]]
    body = data[at + 1 + len(iv):-32]
    cipher, key_length, _ = ENVELOPE_CIPHERS[algorithm]
    key, mac_key = envelope_keys(password, salt, count, key_length)
    if not hmac.compare_digest(hmac.new(mac_key, data[:-32], hashlib.sha256).digest(), data[-32:]):
        sys.exit(3)
    return crypt(False, cipher, key, iv, body)


def seal_envelope(password, algorithm, plain):
    cipher, key_length, iv_length = ENVELOPE_CIPHERS[algorithm]
    salt, iv, count = os.urandom(16), os.urandom(iv_length), 1000
    key, mac_key = envelope_keys(password, salt, count, key_length)
    head = b"VQCSE\x00\x01" + bytes([algorithm]) + struct.pack(">I", count) + bytes([16]) + salt + \
        bytes([iv_length]) + iv
    sealed = head + crypt(True, cipher, key, iv, plain)
    return sealed + hmac.new(mac_key, sealed, hashlib.sha256).digest()


def main():
    command = sys.argv[1]
    if command == "kdf":
        key, iv = kdf(int(sys.argv[2]), sys.argv[3].encode(), int(sys.argv[4]), int(sys.argv[5]))
        print(key.hex(), iv.hex() if iv else "-")
    elif command in ("enc", "dec"):
        cipher, key, iv = sys.argv[2], bytes.fromhex(sys.argv[3]), bytes.fromhex(sys.argv[4])
        data = open(sys.argv[5], "rb").read()
        open(sys.argv[6], "wb").write(crypt(command == "enc", cipher, key, iv, data))
    elif command == "open":
        data = open(sys.argv[3], "rb").read()
        open(sys.argv[4], "wb").write(open_envelope(sys.argv[2].encode(), data))
    elif command == "seal":
        plain = open(sys.argv[4], "rb").read()
        open(sys.argv[5], "wb").write(seal_envelope(sys.argv[2].encode(), int(sys.argv[3]), plain))
    elif command == "inflate":
        wbits = -15 if sys.argv[2] == "raw" else 15
        open(sys.argv[4], "wb").write(zlib.decompress(open(sys.argv[3], "rb").read(), wbits))


main()
