#!/usr/bin/env bash
# Regenerates the revocation fixtures with openssl: a CA, the leaves it
# issues (one good, two revoked), a delegated OCSP responder and responders
# that are not entitled, CRLs made by `openssl ca -gencrl` (version 1, version
# 2 with reasons and entry extensions, empty, GeneralizedTime and 2049/1950
# UTCTime under fixed clocks), and copies of the python3-cryptography-vectors OCSP and CRL files as DER.
# The CA and signer keys stay: the tests run `openssl ocsp` as responder.
set -euo pipefail
cd "$(dirname "$0")"
rm -rf work && mkdir work

cat > work/ext.cnf <<'CNF'
[ca_ext]
basicConstraints = critical, CA:TRUE
keyUsage = critical, keyCertSign, cRLSign, digitalSignature
subjectKeyIdentifier = hash
[leaf_ext]
basicConstraints = CA:FALSE
authorityInfoAccess = OCSP;URI:http://127.0.0.1/
[ocsp_ext]
basicConstraints = CA:FALSE
keyUsage = critical, digitalSignature
extendedKeyUsage = OCSPSigning
[plain_ext]
basicConstraints = CA:FALSE
keyUsage = critical, digitalSignature
CNF

cadb() {  # dir: an empty openssl ca database
  mkdir -p "$1"
  : > "$1/index.txt"
  cat > "$1/ca.cnf" <<CNF
[ca]
default_ca = this
[this]
database = $1/index.txt
crlnumber = $1/crlnumber
certificate = ca.pem
private_key = ca.key.pem
default_md = sha256
default_crl_days = 30
crl_extensions = crl_ext
[crl_ext]
authorityKeyIdentifier = keyid:always
CNF
  echo 1000 > "$1/crlnumber"
}

openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out ca.key.pem
openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out responder.key.pem
openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out other.key.pem
openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out work/leaf.key.pem
openssl pkey -in responder.key.pem -text -noout > responder.key.txt

openssl req -x509 -key ca.key.pem -subj "/O=Velquor Test/CN=Revocation CA" -days 7300 -sha256 \
  -config work/ext.cnf -extensions ca_ext -out ca.pem
openssl req -new -key work/leaf.key.pem -subj "/CN=leaf" -out work/leaf.csr
issue() {  # name serial subject extensions [CA cert] [CA key] [subject key] [signing options]
  openssl req -new -key "${7:-work/leaf.key.pem}" -subj "$3" -out work/$1.csr
  openssl x509 -req -in work/$1.csr -CA "${5:-ca.pem}" -CAkey "${6:-ca.key.pem}" -set_serial "$2" -days 7300 \
    -sha256 ${8:-} -extfile work/ext.cnf -extensions "$4" -out $1.pem
  openssl x509 -in $1.pem -outform DER -out $1.der
}
issue good 0x10 "/CN=good.example.com" leaf_ext
issue revoked 0x0081 "/CN=revoked.example.com" leaf_ext
issue superseded 5 "/CN=superseded.example.com" leaf_ext
issue responder 0x20 "/O=Velquor Test/CN=OCSP Responder" ocsp_ext ca.pem ca.key.pem responder.key.pem
# The same responder certified with an RSA-PSS signature (MGF1 over SHA-1).
issue responder_pss 0x24 "/O=Velquor Test/CN=OCSP Responder" ocsp_ext ca.pem ca.key.pem responder.key.pem \
  "-sigopt rsa_padding_mode:pss -sigopt rsa_mgf1_md:sha1 -sigopt rsa_pss_saltlen:32"
issue noeku 0x21 "/O=Velquor Test/CN=No OCSP Signing" plain_ext ca.pem ca.key.pem responder.key.pem
# A CA of another name, one that copies the CA's name with another key, and
# OCSP signers each of them issues.
openssl req -x509 -key other.key.pem -subj "/O=Velquor Test/CN=Other CA" -days 7300 -sha256 \
  -config work/ext.cnf -extensions ca_ext -out otherca.pem
openssl req -x509 -key other.key.pem -subj "/O=Velquor Test/CN=Revocation CA" -days 7300 -sha256 \
  -config work/ext.cnf -extensions ca_ext -out fakeca.pem
issue otherissuer 0x22 "/O=Velquor Test/CN=OCSP Responder" ocsp_ext otherca.pem other.key.pem responder.key.pem
issue otherkey 0x23 "/O=Velquor Test/CN=OCSP Responder" ocsp_ext fakeca.pem other.key.pem responder.key.pem
for f in ca otherca fakeca; do openssl x509 -in $f.pem -outform DER -out $f.der; done

# The OCSP responder's database: good valid, the others revoked.
cadb work/ocspdb
openssl ca -config work/ocspdb/ca.cnf -valid good.pem 2>/dev/null
openssl ca -config work/ocspdb/ca.cnf -revoke revoked.pem -crl_compromise 20240301120000Z 2>/dev/null
openssl ca -config work/ocspdb/ca.cnf -revoke superseded.pem -crl_reason superseded 2>/dev/null
cp work/ocspdb/index.txt ocsp_index.txt

crl() {  # db out [openssl ca options...]
  local db=$1 out=$2
  shift 2
  openssl ca -config "$db/ca.cnf" -gencrl "$@" -out work/$out.pem 2>/dev/null
  openssl crl -in work/$out.pem -outform DER -out $out.der
}
# Version 2: reasons, an invalidity date (entry extensions), a CRL number and
# an authority key identifier.
crl work/ocspdb crl_v2
crl work/ocspdb crl_2050 -crl_lastupdate 20500101000000Z -crl_nextupdate 20500201000000Z
crl work/ocspdb crl_2049 -crl_lastupdate 491231235959Z -crl_nextupdate 500101000000Z
# Version 1: no CRL number, no extensions, no reasons.
cadb work/v1db
sed -i '/^crlnumber\|^crl_extensions/d' work/v1db/ca.cnf
openssl ca -config work/v1db/ca.cnf -revoke revoked.pem 2>/dev/null
openssl ca -config work/v1db/ca.cnf -revoke superseded.pem 2>/dev/null
crl work/v1db crl_v1
cadb work/emptydb
crl work/emptydb crl_empty

# Copies of the cryptography vectors: OCSP responses and CRLs as DER.
vectors=/usr/lib/python3/dist-packages/cryptography_vectors/x509
rm -rf vectors && mkdir vectors
cp "$vectors"/ocsp/resp-*.der "$vectors"/ocsp/ocsp-army.deps.mil-resp.der vectors/
for f in "$vectors"/custom/crl_*.pem; do
  name=$(basename "$f" .pem)
  openssl crl -in "$f" -outform DER -out vectors/$name.der 2>/dev/null || rm -f vectors/$name.der
done
rm -rf work ./*.csr good.pem revoked.pem superseded.pem noeku.pem otherissuer.pem otherkey.pem otherca.pem fakeca.pem \
  responder_pss.pem
