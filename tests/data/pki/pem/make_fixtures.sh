#!/usr/bin/env bash
# Regenerates the PEM, encrypted-PEM and PKCS#8 key fixtures with openssl.
# Every encrypted file uses the password "secret".
set -euo pipefail
cd "$(dirname "$0")"
pw=pass:secret
legacy=(-provider legacy -provider default)

openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024 -out rsa.pkcs8.pem
openssl pkey -in rsa.pkcs8.pem -traditional -out rsa.trad.pem
openssl pkey -in rsa.pkcs8.pem -text -noout > rsa.txt
# Traditional DEK-Info encryption, one file per cipher openssl writes.
for c in des des3 aes128 aes192 aes256; do
  openssl rsa -in rsa.trad.pem -traditional -$c "${legacy[@]}" -passout $pw -out rsa.trad.$c.pem
done

openssl genpkey -genparam -algorithm DSA -pkeyopt dsa_paramgen_bits:1024 -pkeyopt dsa_paramgen_q_bits:160 -out dsa.param
openssl genpkey -paramfile dsa.param -out dsa.pkcs8.pem
openssl pkey -in dsa.pkcs8.pem -traditional -out dsa.trad.pem
openssl pkey -in dsa.pkcs8.pem -text -noout > dsa.txt
rm -f dsa.param

openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out ec.pkcs8.pem
openssl pkey -in ec.pkcs8.pem -traditional -out ec.trad.pem
openssl pkey -in ec.pkcs8.pem -text -noout > ec.txt
openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-384 -pkeyopt ec_param_enc:explicit -out ec384.explicit.pkcs8.pem
openssl pkey -in ec384.explicit.pkcs8.pem -traditional -out ec384.explicit.trad.pem
openssl pkey -in ec384.explicit.pkcs8.pem -text -noout > ec384.txt

# PBES2: each cipher, each PBKDF2 pseudo-random function.
for c in des3 aes-128-cbc aes-256-cbc; do
  openssl pkcs8 -topk8 -in rsa.pkcs8.pem -v2 $c -passout $pw -out rsa.pbes2.$c.pem
done
for prf in hmacWithSHA1 hmacWithSHA224 hmacWithSHA256 hmacWithSHA384 hmacWithSHA512; do
  openssl pkcs8 -topk8 -in rsa.pkcs8.pem -v2 aes-256-cbc -v2prf $prf -passout $pw -out rsa.pbes2.$prf.pem
done
openssl pkcs8 -topk8 -in ec.pkcs8.pem -v2 aes-256-cbc -v2prf hmacWithSHA256 -passout $pw -out ec.pbes2.pem
openssl pkcs8 -topk8 -in dsa.pkcs8.pem -v2 des3 -passout $pw -out dsa.pbes2.pem
# PBES1 (the legacy provider holds DES and RC2); MD2 is not in openssl.
for v in PBE-MD5-DES PBE-SHA1-DES PBE-MD5-RC2-64 PBE-SHA1-RC2-64; do
  openssl pkcs8 -topk8 -in rsa.pkcs8.pem -v1 $v "${legacy[@]}" -passout $pw -out rsa.pbes1.$v.pem
done
# Schemes that are not read: AES-192 in PBES2 and the PKCS#12 PBE of 3DES.
openssl pkcs8 -topk8 -in rsa.pkcs8.pem -v2 aes-192-cbc -passout $pw -out rsa.pbes2.aes-192-cbc.pem
openssl pkcs8 -topk8 -in rsa.pkcs8.pem -v1 PBE-SHA1-3DES -passout $pw -out rsa.pkcs12pbe.pem
