#!/usr/bin/env bash
# Regenerates the key and certificate fixtures of the PKI tests with openssl.
set -euo pipefail
cd "$(dirname "$0")"
openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024 -out rsa1024.pem
openssl pkey -in rsa1024.pem -text -noout > rsa1024.txt
openssl genpkey -genparam -algorithm DSA -pkeyopt dsa_paramgen_bits:1024 -pkeyopt dsa_paramgen_q_bits:160 -out dsa.param
openssl genpkey -paramfile dsa.param -out dsa1024.pem
openssl pkey -in dsa1024.pem -text -noout > dsa1024.txt
for c in P-256 P-521; do
  openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:$c -out ec_$c.pem
  openssl pkey -in ec_$c.pem -text -noout > ec_$c.txt
done
for a in ED25519 ED448 X25519 X448; do
  openssl genpkey -algorithm $a -out $a.pem
  openssl pkey -in $a.pem -text -noout > $a.txt
done
# Certificates signed with RSASSA-PSS: SHA-256 with salt 32, and SHA-1 defaults.
openssl req -x509 -key rsa1024.pem -subj "/CN=PSS SHA-256" -days 30 -sha256 \
  -sigopt rsa_padding_mode:pss -sigopt rsa_pss_saltlen:32 -sigopt rsa_mgf1_md:sha256 -outform DER -out pss_sha256.der
openssl req -x509 -key rsa1024.pem -subj "/CN=PSS SHA-1" -days 30 -sha1 \
  -sigopt rsa_padding_mode:pss -sigopt rsa_pss_saltlen:20 -outform DER -out pss_sha1.der
# Subjects: a multi-valued RDN and string types, and BMPString values.
openssl req -new -key rsa1024.pem -utf8 -multivalue-rdn \
  -subj "/C=US/ST=Texas/O=Smith, Jones & Co/OU=Sales+CN=Bob/emailAddress=bob@example.com/DC=example/CN=Ünïcødé" \
  -outform DER -out subject_mixed.csr.der
printf '[req]\ndistinguished_name=dn\nstring_mask=MASK:0x802\n[dn]\n' > bmp.cnf
openssl req -new -key rsa1024.pem -utf8 -config bmp.cnf -subj "/CN=Müller/O=Ωmega" -outform DER -out subject_bmp.csr.der
# Host-name fixtures: alternative names of each kind, a common name alone,
# an email name only (the common name then does not count), a wildcard
# common name.
mkdir -p hostnames
host_cert() {
  local name=$1 subject=$2
  shift 2
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout hostnames/$name.pem \
    -subj "$subject" -days 3650 "$@" -outform DER -out hostnames/$name.der
}
host_cert san_names "/CN=cn.example.com/O=Example" \
  -addext "subjectAltName=DNS:a.example.com,DNS:*.example.org,IP:192.0.2.1,IP:2001:db8::1"
host_cert cn_only "/CN=HOST.Example.COM/O=X"
host_cert email_only "/CN=mail.example.com" -addext "subjectAltName=email:mail.example.com"
host_cert wild_cn "/CN=*.example.net"
rm -f hostnames/*.pem
rm -f dsa.param bmp.cnf ./*.pem
