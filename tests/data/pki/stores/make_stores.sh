#!/usr/bin/env bash
# Regenerates the store fixtures: a root, intermediate and leaf chain with
# their keys (PKCS#8 DER and `openssl pkey -text` dumps), PKCS#12 files made
# by `openssl pkcs12 -export` (unencrypted bags; with and without friendly
# names; default AES/PBKDF2 and -legacy encryption for the MAC fields) and by
# gnutls `certtool --to-p12`, a P7B bundle from `openssl crl2pkcs7 -nocrl`
# in the order root, leaf, intermediate, and two certificates that name
# each other as issuer.
set -euo pipefail
cd "$(dirname "$0")"
days="-days 36500"
printf '[ca]\nbasicConstraints=critical,CA:TRUE\nkeyUsage=keyCertSign,cRLSign\n[leaf]\nbasicConstraints=CA:FALSE\n' > ext.cnf

for n in root intermediate leaf; do
  openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out $n.key.pem
  openssl pkey -in $n.key.pem -outform DER -out $n.key.der
  openssl pkey -in $n.key.pem -text -noout > $n.key.txt
done
openssl req -x509 -new -key root.key.pem -subj "/O=Velquor Tests/CN=Store Root" $days -sha256 \
  -addext basicConstraints=critical,CA:TRUE -out root.pem
openssl req -new -key intermediate.key.pem -subj "/O=Velquor Tests/CN=Store Intermediate" -out intermediate.csr
openssl x509 -req -in intermediate.csr -CA root.pem -CAkey root.key.pem -set_serial 2 $days -sha256 \
  -extfile ext.cnf -extensions ca -out intermediate.pem
openssl req -new -key leaf.key.pem -subj "/O=Velquor Tests/CN=store.example.com" -out leaf.csr
openssl x509 -req -in leaf.csr -CA intermediate.pem -CAkey intermediate.key.pem -set_serial 3 $days -sha256 \
  -extfile ext.cnf -extensions leaf -out leaf.pem
for n in root intermediate leaf; do openssl x509 -in $n.pem -outform DER -out $n.der; done
cat intermediate.pem root.pem > cas.pem

# Bags in the clear so that the records can be read without decryption.
plain="-keypbe NONE -certpbe NONE -nomac -passout pass:"
openssl pkcs12 -export $plain -in leaf.pem -inkey leaf.key.pem -certfile cas.pem -name "Store Leaf" \
  -caname "Store Intermediate" -caname "Store Root" -out leaf_named.p12
openssl pkcs12 -export $plain -in leaf.pem -inkey leaf.key.pem -certfile cas.pem -out leaf_unnamed.p12
openssl pkcs12 -export $plain -nokeys -in cas.pem -out cas_only.p12
# Encrypted forms: the MAC fields of the current default and of -legacy.
openssl pkcs12 -export -in leaf.pem -inkey leaf.key.pem -certfile cas.pem -passout pass:secret -out leaf_aes.p12
openssl pkcs12 -export -legacy -in leaf.pem -inkey leaf.key.pem -certfile cas.pem -passout pass:secret \
  -out leaf_legacy.p12
# certtool keeps the order of its certificate file: root and intermediate
# before the leaf. Its bags are encrypted, so only the shell is read here.
cat root.pem intermediate.pem leaf.pem > ca_first_chain.pem
certtool --to-p12 --load-certificate ca_first_chain.pem --load-privkey leaf.key.pem --p12-name "Store Leaf" \
  --password secret --outder --outfile certtool_ca_first.p12

cat root.pem leaf.pem intermediate.pem > bundle_order.pem
openssl crl2pkcs7 -nocrl -certfile bundle_order.pem -outform DER -out root_leaf_intermediate.p7b

# Two certificates that name each other as issuer.
openssl req -x509 -new -key root.key.pem -subj "/CN=Cycle B" $days -out cycle_b_self.pem
openssl req -x509 -new -key leaf.key.pem -subj "/CN=Cycle A" $days -out cycle_a_self.pem
openssl req -new -key leaf.key.pem -subj "/CN=Cycle A" -out a.csr
openssl x509 -req -in a.csr -CA cycle_b_self.pem -CAkey root.key.pem -set_serial 10 $days -out cycle_a.pem
openssl req -new -key root.key.pem -subj "/CN=Cycle B" -out b.csr
openssl x509 -req -in b.csr -CA cycle_a_self.pem -CAkey leaf.key.pem -set_serial 11 $days -out cycle_b.pem
cat cycle_a.pem cycle_b.pem > cycle.pem
openssl crl2pkcs7 -nocrl -certfile cycle.pem -outform DER -out cycle.p7b

rm -f ./*.csr ./*.pem ./*.srl ext.cnf
