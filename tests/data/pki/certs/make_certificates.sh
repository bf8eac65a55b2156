#!/usr/bin/env bash
# Regenerates the certificate fixtures of the certificate tests with openssl:
# self-signed certificates of every key type, a CA-issued leaf and a version 1
# certificate, a certificate with the alternative-name, key-usage, CRL and AIA
# extensions the text printers read, and copies of the ca-certificates bundle
# and of the python3-cryptography-vectors certificates as DER.
set -euo pipefail
cd "$(dirname "$0")"
days="-days 3650"

cat > ext.cnf <<'CNF'
[req]
distinguished_name = dn
[dn]
[full]
subjectAltName = @alt
keyUsage = critical, digitalSignature, keyEncipherment, decipherOnly
extendedKeyUsage = serverAuth, clientAuth
crlDistributionPoints = URI:ldap://ldap.example.com/cn=crl, URI:http://crl.example.com/ca.crl
authorityInfoAccess = OCSP;URI:ldap://ocsp.example.com/, OCSP;URI:http://ocsp.example.com/, caIssuers;URI:https://ca.example.com/ca.crt
basicConstraints = critical, CA:FALSE
[alt]
DNS.1 = a.example.com
IP.1 = 192.168.1.254
IP.2 = 2001:db8::1
email.1 = admin@example.com
URI.1 = https://example.com/path
dirName.1 = dir
RID.1 = 1.2.3.4
otherName.1 = 1.3.6.1.4.1.311.20.2.3;UTF8:upn@example.com
[dir]
C = US
O = Dir Org
CN = Dir Name
[ca]
basicConstraints = critical, CA:TRUE
keyUsage = keyCertSign, cRLSign
[leaf]
subjectAltName = DNS:leaf.example.com
CNF

openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out rsa.pem
openssl genpkey -algorithm RSA-PSS -pkeyopt rsa_keygen_bits:2048 -out rsapss.pem
openssl genpkey -genparam -algorithm DSA -pkeyopt dsa_paramgen_bits:2048 -out dsa.param
openssl genpkey -paramfile dsa.param -out dsa.pem
openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out p256.pem
openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-384 -out p384.pem
openssl genpkey -algorithm ED25519 -out ed25519.pem
openssl genpkey -algorithm ED448 -out ed448.pem

self() {  # name key subject [extra req options...]
  local name=$1 key=$2 subject=$3
  shift 3
  openssl req -x509 -config ext.cnf -key "$key" -subj "$subject" $days "$@" -outform DER -out "$name.der"
}
self rsa_sha256 rsa.pem "/C=US/O=Velquor Test/CN=RSA SHA-256" -sha256 -extensions full
self rsa_sha1 rsa.pem "/CN=RSA SHA-1" -sha1
self rsa_pss rsa.pem "/CN=RSA PSS" -sha384 -sigopt rsa_padding_mode:pss -sigopt rsa_pss_saltlen:48
self rsapss_key rsapss.pem "/CN=RSA-PSS key" -sha256
self dsa_sha256 dsa.pem "/CN=DSA SHA-256" -sha256
self dsa_sha1 dsa.pem "/CN=DSA SHA-1" -sha1
self p256 p256.pem "/CN=P-256" -sha256
self p384 p384.pem "/CN=P-384" -sha384
self ed25519 ed25519.pem "/CN=Ed25519"
self ed448 ed448.pem "/CN=Ed448"

# A CA and a leaf it issues; the leaf without -extfile is a version 1 certificate.
self ca rsa.pem "/O=Velquor Test/CN=Test CA" -sha256 -extensions ca
openssl req -new -key p256.pem -subj "/O=Velquor Test/CN=leaf.example.com" -out leaf.csr
openssl x509 -req -in leaf.csr -CA ca.der -CAform DER -CAkey rsa.pem -set_serial 0x00c34f $days -sha256 \
  -extfile ext.cnf -extensions leaf -outform DER -out leaf.der
openssl x509 -req -in leaf.csr -CA ca.der -CAform DER -CAkey rsa.pem -set_serial 1 $days -sha256 \
  -outform DER -out v1.der

# The system bundle and the certificates of the cryptography test vectors.
cp /etc/ssl/certs/ca-certificates.crt ca-certificates.crt
vectors=/usr/lib/python3/dist-packages/cryptography_vectors/x509
# A PEM certificate under the old "X509 CERTIFICATE" header.
cp "$vectors/cryptography.io.old_header.pem" .
rm -rf corpus && mkdir corpus
find "$vectors" -type f \( -name '*.pem' -o -name '*.crt' -o -name '*.der' \) -not -path '*/requests/*' \
    -not -path '*/ocsp/*' -not -path '*/crls/*' | sort | while read -r f; do
  name=$(echo "${f#$vectors/}" | tr '/' '_')
  name=${name%.*}.der
  for form in PEM DER; do
    if openssl x509 -inform $form -in "$f" -outform DER -out "corpus/$name" 2>/dev/null; then
      # Keep only files that hold exactly the certificate openssl read.
      if [ $form = DER ] && ! cmp -s "$f" "corpus/$name"; then rm -f "corpus/$name"; fi
      break
    fi
    rm -f "corpus/$name"
  done
done
rm -f ext.cnf dsa.param leaf.csr ./*.pem
