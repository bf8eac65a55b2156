/* The property blocks that several classes share, as rows of a class's
 * property table. A block takes consecutive property numbers from its base:
 * the member at offset k has the number base + k in every class.
 *
 *   VELQUOR_COOKIE_BLOCK(X, base)         cookieCount, then the indexed
 *       cookieDomain: ... cookieValue: (name and value writable); the index
 *       runs from 0 to cookieCount - 1
 *   VELQUOR_FIREWALL_BLOCK(X, base)       firewallAutoDetect ... firewallUser
 *   VELQUOR_PROXY_BLOCK(X, base)          proxyAuthScheme ... proxyUser
 *   VELQUOR_CERT_BLOCK(X, Prefix, base, W)
 *       the 27 members of one certificate under Prefix (SSLAcceptServerCert,
 *       SSLCert, SSLServerCert); W is RW for a certificate the host may set
 *       (Store, StorePassword, StoreType, Subject, Encoded writable) and RO
 *       for one it can only read. Store and Encoded also have NSData forms
 *       (the name with B appended).
 *   VELQUOR_CERT_BLOCK_NAMED(X, prefix, Prefix, base, W)
 *       the same for a prefix that starts in lower case (webServerSSLCert):
 *       getters take prefix, setters set##Prefix (setWebServerSSLCertStore:). */
#ifndef VELQUOR_BLOCKS_H
#define VELQUOR_BLOCKS_H

#define VELQUOR_COOKIE_BLOCK(X, B)                                     \
  X(INT, RW, cookieCount, CookieCount, (B) + 0)                        \
  X(STR, IRO, cookieDomain, CookieDomain, (B) + 1)                     \
  X(STR, IRO, cookieExpiration, CookieExpiration, (B) + 2)             \
  X(STR, IRW, cookieName, CookieName, (B) + 3)                         \
  X(STR, IRO, cookiePath, CookiePath, (B) + 4)                         \
  X(BOOL, IRO, cookieSecure, CookieSecure, (B) + 5)                    \
  X(STR, IRW, cookieValue, CookieValue, (B) + 6)

#define VELQUOR_FIREWALL_BLOCK(X, B)                                   \
  X(BOOL, RW, firewallAutoDetect, FirewallAutoDetect, (B) + 0)         \
  X(INT, RW, firewallType, FirewallType, (B) + 1)                      \
  X(STR, RW, firewallHost, FirewallHost, (B) + 2)                      \
  X(STR, RW, firewallPassword, FirewallPassword, (B) + 3)              \
  X(INT, RW, firewallPort, FirewallPort, (B) + 4)                      \
  X(STR, RW, firewallUser, FirewallUser, (B) + 5)

#define VELQUOR_PROXY_BLOCK(X, B)                                      \
  X(INT, RW, proxyAuthScheme, ProxyAuthScheme, (B) + 0)                \
  X(BOOL, RW, proxyAutoDetect, ProxyAutoDetect, (B) + 1)               \
  X(STR, RW, proxyPassword, ProxyPassword, (B) + 2)                    \
  X(INT, RW, proxyPort, ProxyPort, (B) + 3)                            \
  X(STR, RW, proxyServer, ProxyServer, (B) + 4)                        \
  X(INT, RW, proxySSL, ProxySSL, (B) + 5)                              \
  X(STR, RW, proxyUser, ProxyUser, (B) + 6)

#define VELQUOR_CERT_BLOCK(X, P, B, W) VELQUOR_CERT_BLOCK_NAMED(X, P, P, B, W)

#define VELQUOR_CERT_BLOCK_NAMED(X, p, P, B, W)                                 \
  X(STR, RO, p##EffectiveDate, P##EffectiveDate, (B) + 0)                       \
  X(STR, RO, p##ExpirationDate, P##ExpirationDate, (B) + 1)                     \
  X(STR, RO, p##ExtendedKeyUsage, P##ExtendedKeyUsage, (B) + 2)                 \
  X(STR, RO, p##Fingerprint, P##Fingerprint, (B) + 3)                           \
  X(STR, RO, p##FingerprintSHA1, P##FingerprintSHA1, (B) + 4)                   \
  X(STR, RO, p##FingerprintSHA256, P##FingerprintSHA256, (B) + 5)               \
  X(STR, RO, p##Issuer, P##Issuer, (B) + 6)                                     \
  X(STR, RO, p##PrivateKey, P##PrivateKey, (B) + 7)                             \
  X(BOOL, RO, p##PrivateKeyAvailable, P##PrivateKeyAvailable, (B) + 8)          \
  X(STR, RO, p##PrivateKeyContainer, P##PrivateKeyContainer, (B) + 9)           \
  X(STR, RO, p##PublicKey, P##PublicKey, (B) + 10)                              \
  X(STR, RO, p##PublicKeyAlgorithm, P##PublicKeyAlgorithm, (B) + 11)            \
  X(INT, RO, p##PublicKeyLength, P##PublicKeyLength, (B) + 12)                  \
  X(STR, RO, p##SerialNumber, P##SerialNumber, (B) + 13)                        \
  X(STR, RO, p##SignatureAlgorithm, P##SignatureAlgorithm, (B) + 14)            \
  X(BYTES, W, p##Store, P##Store, (B) + 15)                                     \
  X(STR, W, p##StorePassword, P##StorePassword, (B) + 16)                       \
  X(INT, W, p##StoreType, P##StoreType, (B) + 17)                               \
  X(STR, RO, p##SubjectAltNames, P##SubjectAltNames, (B) + 18)                  \
  X(STR, RO, p##ThumbprintMD5, P##ThumbprintMD5, (B) + 19)                      \
  X(STR, RO, p##ThumbprintSHA1, P##ThumbprintSHA1, (B) + 20)                    \
  X(STR, RO, p##ThumbprintSHA256, P##ThumbprintSHA256, (B) + 21)                \
  X(STR, RO, p##Usage, P##Usage, (B) + 22)                                      \
  X(INT, RO, p##UsageFlags, P##UsageFlags, (B) + 23)                            \
  X(STR, RO, p##Version, P##Version, (B) + 24)                                  \
  X(STR, W, p##Subject, P##Subject, (B) + 25)                                   \
  X(BYTES, W, p##Encoded, P##Encoded, (B) + 26)

#endif
