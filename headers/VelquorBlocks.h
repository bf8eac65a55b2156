/* The property blocks that several classes share, as rows of a class's
 * property table. A block takes consecutive property numbers from its base:
 * the member at offset k has the number base + k in every class.
 *
 *   VELQUOR_FIREWALL_BLOCK(X, base)       firewallAutoDetect ... firewallUser
 *   VELQUOR_PROXY_BLOCK(X, base)          proxyAuthScheme ... proxyUser
 *   VELQUOR_CERT_BLOCK(X, Prefix, base, W)
 *       the 27 members of one certificate under Prefix (SSLAcceptServerCert,
 *       SSLCert, SSLServerCert); W is RW for a certificate the host may set
 *       (Store, StorePassword, StoreType, Subject, Encoded writable) and RO
 *       for one it can only read. Store and Encoded also have NSData forms
 *       (the name with B appended). */
#ifndef VELQUOR_BLOCKS_H
#define VELQUOR_BLOCKS_H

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

#define VELQUOR_CERT_BLOCK(X, P, B, W)                                         \
  X(STR, RO, P##EffectiveDate, P##EffectiveDate, (B) + 0)                      \
  X(STR, RO, P##ExpirationDate, P##ExpirationDate, (B) + 1)                    \
  X(STR, RO, P##ExtendedKeyUsage, P##ExtendedKeyUsage, (B) + 2)                \
  X(STR, RO, P##Fingerprint, P##Fingerprint, (B) + 3)                          \
  X(STR, RO, P##FingerprintSHA1, P##FingerprintSHA1, (B) + 4)                  \
  X(STR, RO, P##FingerprintSHA256, P##FingerprintSHA256, (B) + 5)              \
  X(STR, RO, P##Issuer, P##Issuer, (B) + 6)                                    \
  X(STR, RO, P##PrivateKey, P##PrivateKey, (B) + 7)                            \
  X(BOOL, RO, P##PrivateKeyAvailable, P##PrivateKeyAvailable, (B) + 8)         \
  X(STR, RO, P##PrivateKeyContainer, P##PrivateKeyContainer, (B) + 9)          \
  X(STR, RO, P##PublicKey, P##PublicKey, (B) + 10)                             \
  X(STR, RO, P##PublicKeyAlgorithm, P##PublicKeyAlgorithm, (B) + 11)           \
  X(INT, RO, P##PublicKeyLength, P##PublicKeyLength, (B) + 12)                 \
  X(STR, RO, P##SerialNumber, P##SerialNumber, (B) + 13)                       \
  X(STR, RO, P##SignatureAlgorithm, P##SignatureAlgorithm, (B) + 14)           \
  X(BYTES, W, P##Store, P##Store, (B) + 15)                                    \
  X(STR, W, P##StorePassword, P##StorePassword, (B) + 16)                      \
  X(INT, W, P##StoreType, P##StoreType, (B) + 17)                              \
  X(STR, RO, P##SubjectAltNames, P##SubjectAltNames, (B) + 18)                 \
  X(STR, RO, P##ThumbprintMD5, P##ThumbprintMD5, (B) + 19)                     \
  X(STR, RO, P##ThumbprintSHA1, P##ThumbprintSHA1, (B) + 20)                   \
  X(STR, RO, P##ThumbprintSHA256, P##ThumbprintSHA256, (B) + 21)               \
  X(STR, RO, P##Usage, P##Usage, (B) + 22)                                     \
  X(INT, RO, P##UsageFlags, P##UsageFlags, (B) + 23)                           \
  X(STR, RO, P##Version, P##Version, (B) + 24)                                 \
  X(STR, W, P##Subject, P##Subject, (B) + 25)                                  \
  X(BYTES, W, P##Encoded, P##Encoded, (B) + 26)

#endif
