/* The documented numbers of the property blocks that several classes share,
 * as rows of an ExpectedMember table: each block's members in their order,
 * numbered from the class's base id, beside the C constant of the same name. */
#ifndef VELQUOR_TESTS_EXPECTED_BLOCKS_H
#define VELQUOR_TESTS_EXPECTED_BLOCKS_H

#include "member_numbers.h"

/* Expands to six initializer rows for an ExpectedMember array. The last row ends in its own comma,
   so an invocation is followed directly by the next row or block; a further comma would not
   compile. COMP is pasted between VELQUOR_ and _PROP_, so it must be the literal upper-case token
   of the constants: pasting stops a macro passed as COMP from being expanded first. The base
   appears in parentheses in each row, so an expression such as 20 | 1 still adds correctly:
   firewallPort becomes (20 | 1) + 4 = 25, not 20 | 5 = 21. */
#define EXPECTED_FIREWALL_BLOCK(COMP, base)                                                             \
  {"firewallAutoDetect", (base) + 0, VELQUOR_##COMP##_PROP_FIREWALLAUTODETECT},                         \
  {"firewallType", (base) + 1, VELQUOR_##COMP##_PROP_FIREWALLTYPE},                                     \
  {"firewallHost", (base) + 2, VELQUOR_##COMP##_PROP_FIREWALLHOST},                                     \
  {"firewallPassword", (base) + 3, VELQUOR_##COMP##_PROP_FIREWALLPASSWORD},                             \
  {"firewallPort", (base) + 4, VELQUOR_##COMP##_PROP_FIREWALLPORT},                                     \
  {"firewallUser", (base) + 5, VELQUOR_##COMP##_PROP_FIREWALLUSER},

/* Row order matters as much as the numbers, because CheckMemberNumbers pairs this table with the
   class's own by position, not by name. If the cookieName row were dropped here, the class's
   cookieName would be compared with cookiePath, and the rows after it would be reported as
   mismatches too, besides the difference in count. The block takes seven consecutive ids: with a
   base of 10, cookieCount is 10 and cookieValue 16, so a member numbered straight after it starts
   at 17. */
#define EXPECTED_COOKIE_BLOCK(COMP, base)                                            \
  {"cookieCount", (base) + 0, VELQUOR_##COMP##_PROP_COOKIECOUNT},                    \
  {"cookieDomain", (base) + 1, VELQUOR_##COMP##_PROP_COOKIEDOMAIN},                  \
  {"cookieExpiration", (base) + 2, VELQUOR_##COMP##_PROP_COOKIEEXPIRATION},          \
  {"cookieName", (base) + 3, VELQUOR_##COMP##_PROP_COOKIENAME},                      \
  {"cookiePath", (base) + 4, VELQUOR_##COMP##_PROP_COOKIEPATH},                      \
  {"cookieSecure", (base) + 5, VELQUOR_##COMP##_PROP_COOKIESECURE},                  \
  {"cookieValue", (base) + 6, VELQUOR_##COMP##_PROP_COOKIEVALUE},
/* proxyServer stands before proxySSL, an order that ignores case; a plain byte sort would swap
   them, since 'S' sorts below 'e', and both rows would then fail. The names are compared with
   strcmp, so their case must match the class's table exactly, while the constants are wholly upper
   case. Each row feeds two separate checks: with a base of 30, proxySSL is expected as 35, and a C
   constant of 36 is one failure, a class table saying 36 another. The offset is therefore written
   out by hand and not derived from the constant, which would make the first check pass whatever
   the constant's value. */
#define EXPECTED_PROXY_BLOCK(COMP, base)                                             \
  {"proxyAuthScheme", (base) + 0, VELQUOR_##COMP##_PROP_PROXYAUTHSCHEME},            \
  {"proxyAutoDetect", (base) + 1, VELQUOR_##COMP##_PROP_PROXYAUTODETECT},            \
  {"proxyPassword", (base) + 2, VELQUOR_##COMP##_PROP_PROXYPASSWORD},                \
  {"proxyPort", (base) + 3, VELQUOR_##COMP##_PROP_PROXYPORT},                        \
  {"proxyServer", (base) + 4, VELQUOR_##COMP##_PROP_PROXYSERVER},                    \
  {"proxySSL", (base) + 5, VELQUOR_##COMP##_PROP_PROXYSSL},                          \
  {"proxyUser", (base) + 6, VELQUOR_##COMP##_PROP_PROXYUSER},

/* Prefix as the property names spell it (SSLCert), PREFIX as the constants. */
#define EXPECTED_CERT_BLOCK(COMP, Prefix, PREFIX, base)                                                 \
  {#Prefix "EffectiveDate", (base) + 0, VELQUOR_##COMP##_PROP_##PREFIX##EFFECTIVEDATE},                 \
  {#Prefix "ExpirationDate", (base) + 1, VELQUOR_##COMP##_PROP_##PREFIX##EXPIRATIONDATE},               \
  {#Prefix "ExtendedKeyUsage", (base) + 2, VELQUOR_##COMP##_PROP_##PREFIX##EXTENDEDKEYUSAGE},           \
  {#Prefix "Fingerprint", (base) + 3, VELQUOR_##COMP##_PROP_##PREFIX##FINGERPRINT},                     \
  {#Prefix "FingerprintSHA1", (base) + 4, VELQUOR_##COMP##_PROP_##PREFIX##FINGERPRINTSHA1},             \
  {#Prefix "FingerprintSHA256", (base) + 5, VELQUOR_##COMP##_PROP_##PREFIX##FINGERPRINTSHA256},         \
  {#Prefix "Issuer", (base) + 6, VELQUOR_##COMP##_PROP_##PREFIX##ISSUER},                               \
  {#Prefix "PrivateKey", (base) + 7, VELQUOR_##COMP##_PROP_##PREFIX##PRIVATEKEY},                       \
  {#Prefix "PrivateKeyAvailable", (base) + 8, VELQUOR_##COMP##_PROP_##PREFIX##PRIVATEKEYAVAILABLE},     \
  {#Prefix "PrivateKeyContainer", (base) + 9, VELQUOR_##COMP##_PROP_##PREFIX##PRIVATEKEYCONTAINER},     \
  {#Prefix "PublicKey", (base) + 10, VELQUOR_##COMP##_PROP_##PREFIX##PUBLICKEY},                        \
  {#Prefix "PublicKeyAlgorithm", (base) + 11, VELQUOR_##COMP##_PROP_##PREFIX##PUBLICKEYALGORITHM},      \
  {#Prefix "PublicKeyLength", (base) + 12, VELQUOR_##COMP##_PROP_##PREFIX##PUBLICKEYLENGTH},            \
  {#Prefix "SerialNumber", (base) + 13, VELQUOR_##COMP##_PROP_##PREFIX##SERIALNUMBER},                  \
  {#Prefix "SignatureAlgorithm", (base) + 14, VELQUOR_##COMP##_PROP_##PREFIX##SIGNATUREALGORITHM},      \
  {#Prefix "Store", (base) + 15, VELQUOR_##COMP##_PROP_##PREFIX##STORE},                                \
  {#Prefix "StorePassword", (base) + 16, VELQUOR_##COMP##_PROP_##PREFIX##STOREPASSWORD},                \
  {#Prefix "StoreType", (base) + 17, VELQUOR_##COMP##_PROP_##PREFIX##STORETYPE},                        \
  {#Prefix "SubjectAltNames", (base) + 18, VELQUOR_##COMP##_PROP_##PREFIX##SUBJECTALTNAMES},            \
  {#Prefix "ThumbprintMD5", (base) + 19, VELQUOR_##COMP##_PROP_##PREFIX##THUMBPRINTMD5},                \
  {#Prefix "ThumbprintSHA1", (base) + 20, VELQUOR_##COMP##_PROP_##PREFIX##THUMBPRINTSHA1},              \
  {#Prefix "ThumbprintSHA256", (base) + 21, VELQUOR_##COMP##_PROP_##PREFIX##THUMBPRINTSHA256},          \
  {#Prefix "Usage", (base) + 22, VELQUOR_##COMP##_PROP_##PREFIX##USAGE},                                \
  {#Prefix "UsageFlags", (base) + 23, VELQUOR_##COMP##_PROP_##PREFIX##USAGEFLAGS},                      \
  {#Prefix "Version", (base) + 24, VELQUOR_##COMP##_PROP_##PREFIX##VERSION},                            \
  {#Prefix "Subject", (base) + 25, VELQUOR_##COMP##_PROP_##PREFIX##SUBJECT},                            \
  {#Prefix "Encoded", (base) + 26, VELQUOR_##COMP##_PROP_##PREFIX##ENCODED},

#endif
