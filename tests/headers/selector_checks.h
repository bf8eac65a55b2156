/* Selector checks of the Objective-C hosts: which accessors of a certificate
 * group an object answers (every getter, the setters of the writable members
 * of a certificate the host may set, none of one it can only read), and
 * that a list of names has no setter. */
#ifndef VELQUOR_TESTS_SELECTOR_CHECKS_H
#define VELQUOR_TESTS_SELECTOR_CHECKS_H

#import <Foundation/Foundation.h>

#include <string.h>

#include "host_check.h"

static const char* const kCertMembers[] = {
    "EffectiveDate", "ExpirationDate", "ExtendedKeyUsage", "Fingerprint", "FingerprintSHA1", "FingerprintSHA256",
    "Issuer", "PrivateKey", "PrivateKeyAvailable", "PrivateKeyContainer", "PublicKey", "PublicKeyAlgorithm",
    "PublicKeyLength", "SerialNumber", "SignatureAlgorithm", "Store", "StoreB", "StorePassword", "StoreType",
    "SubjectAltNames", "ThumbprintMD5", "ThumbprintSHA1", "ThumbprintSHA256", "Usage", "UsageFlags", "Version",
    "Subject", "Encoded", "EncodedB"};

static inline BOOL CertMemberSettable(const char* member) {
  static const char* const settable[] = {"Store", "StoreB", "StorePassword", "StoreType", "Subject", "Encoded",
                                         "EncodedB"};
  for (size_t i = 0; i < sizeof settable / sizeof settable[0]; ++i) {
    if (strcmp(member, settable[i]) == 0) return YES;
  }
  return NO;
}

/* getter is the prefix of the getters (webServerSSLCert), setter that of the
 * setters (setWebServerSSLCert). */
static inline void CheckCertificateSelectors(id object, NSString* getter, NSString* setter, BOOL writable) {
  for (size_t m = 0; m < sizeof kCertMembers / sizeof kCertMembers[0]; ++m) {
    NSString* member = [NSString stringWithUTF8String:kCertMembers[m]];
    SEL get = NSSelectorFromString([getter stringByAppendingString:member]);
    SEL set = NSSelectorFromString([NSString stringWithFormat:@"%@%@:", setter, member]);
    const BOOL want = writable && CertMemberSettable(kCertMembers[m]);
    if (![object respondsToSelector:get] || [object respondsToSelector:set] != want) {
      fprintf(stderr, "%s%s: getter %d, setter %d (want %d)\n", [getter UTF8String], kCertMembers[m],
              [object respondsToSelector:get], [object respondsToSelector:set], want);
      ++g_failures;
    }
  }
}

/* Each name N of the list: the object answers no set<N>: (N ends with a
 * colon for an indexed member, whose setter takes two). */
static inline void CheckNoSetters(id object, const char* const* names, int count) {
  for (int i = 0; i < count; ++i) {
    NSString* s = [NSString stringWithFormat:@"set%s:", names[i]];
    if ([object respondsToSelector:NSSelectorFromString(s)]) {
      fprintf(stderr, "%s answers %s\n", [NSStringFromClass([object class]) UTF8String], [s UTF8String]);
      ++g_failures;
    }
  }
}

#endif
