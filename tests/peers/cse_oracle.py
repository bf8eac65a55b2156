#!/usr/bin/python3
"""Independent oracle of the storage engines' client-side transform.

  kdf METHOD PASSWORD KEYLEN IVLEN   prints "KEYHEX IVHEX": method 0 chains
      MD5 applied 10 times (block 1 over the password, block i over block
      i-1 followed by the password), method 1 is PBKDF2-HMAC-SHA256 with the
      password's SHA-256 as salt and 1000 iterations (hashlib).
  enc|dec CIPHER KEYHEX IVHEX IN OUT  "bf" Blowfish-CBC with PKCS#7 padding
      and "rc4" ARC4 (any key length) by pycryptodome.
  inflate FORMAT IN OUT              zlib.decompress: "raw" or "zlib".
"""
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
    from Cryptodome.Cipher import ARC4, Blowfish
    from Cryptodome.Util.Padding import pad, unpad
    if cipher == "rc4":
        return ARC4.new(key).encrypt(data)
    box = Blowfish.new(key, Blowfish.MODE_CBC, iv)
    return box.encrypt(pad(data, 8)) if encrypt else unpad(box.decrypt(data), 8)


def main():
    command = sys.argv[1]
    if command == "kdf":
        key, iv = kdf(int(sys.argv[2]), sys.argv[3].encode(), int(sys.argv[4]), int(sys.argv[5]))
        print(key.hex(), iv.hex() if iv else "-")
    elif command in ("enc", "dec"):
        cipher, key, iv = sys.argv[2], bytes.fromhex(sys.argv[3]), bytes.fromhex(sys.argv[4])
        data = open(sys.argv[5], "rb").read()
        open(sys.argv[6], "wb").write(crypt(command == "enc", cipher, key, iv, data))
    elif command == "inflate":
        wbits = -15 if sys.argv[2] == "raw" else 15
        open(sys.argv[4], "wb").write(zlib.decompress(open(sys.argv[3], "rb").read(), wbits))


main()
