/* VelquorCertMgr: the CertMgr component for Objective-C hosts. Holds one
 * current certificate, loaded from a file (readCertificate:), from encoded
 * bytes (certEncoded) or from a store by subject (certStoreType, certStore,
 * certStorePassword, then certSubject), or created (createCertificate::);
 * shows its fields (cert...) and extensions (certExtensionOID: ...), saves
 * and exports it, lists a store, builds the chain and checks revocation.
 *
 *   VelquorCertMgr* mgr = [VelquorCertMgr certmgr];
 *   mgr.delegate = watcher;             // onCertList:::::, onCertChain:::::: ...
 *   [mgr readCertificate:@"/etc/ssl/server.pem"];
 *   NSString* subject = mgr.certSubject;
 *   [mgr checkOCSP];
 *
 * Passwords go to the component and nowhere else: the class keeps none and
 * puts none in an exception text. NSData getters and event parameters wrap
 * the component's bytes (valid until the next change, or until the delegate
 * method returns). The key and store listings, CSRs, deleting and importing
 * into a system store fail with 306 "This feature is not available on this
 * platform." (the methods with a result then answer nil). */
#ifndef VELQUOR_CERTMGR_OBJC_H
#define VELQUOR_CERTMGR_OBJC_H

#import "VelquorBinding.h"
#include "velquor/pki/certmgr.h"

#define VELQUOR_CERTMGR_PROPERTIES(X)                                                                  \
  X(STR, RO, certEffectiveDate, CertEffectiveDate, VELQUOR_CERTMGR_PROP_CERTEFFECTIVEDATE)            \
  X(STR, RO, certExpirationDate, CertExpirationDate, VELQUOR_CERTMGR_PROP_CERTEXPIRATIONDATE)         \
  X(STR, RO, certExtendedKeyUsage, CertExtendedKeyUsage, VELQUOR_CERTMGR_PROP_CERTEXTENDEDKEYUSAGE)   \
  X(STR, RO, certFingerprint, CertFingerprint, VELQUOR_CERTMGR_PROP_CERTFINGERPRINT)                  \
  X(STR, RO, certFingerprintSHA1, CertFingerprintSHA1, VELQUOR_CERTMGR_PROP_CERTFINGERPRINTSHA1)      \
  X(STR, RO, certFingerprintSHA256, CertFingerprintSHA256, VELQUOR_CERTMGR_PROP_CERTFINGERPRINTSHA256) \
  X(STR, RO, certIssuer, CertIssuer, VELQUOR_CERTMGR_PROP_CERTISSUER)                                 \
  X(STR, RO, certPrivateKey, CertPrivateKey, VELQUOR_CERTMGR_PROP_CERTPRIVATEKEY)                     \
  X(BOOL, RO, certPrivateKeyAvailable, CertPrivateKeyAvailable, VELQUOR_CERTMGR_PROP_CERTPRIVATEKEYAVAILABLE) \
  X(STR, RO, certPrivateKeyContainer, CertPrivateKeyContainer, VELQUOR_CERTMGR_PROP_CERTPRIVATEKEYCONTAINER) \
  X(STR, RO, certPublicKey, CertPublicKey, VELQUOR_CERTMGR_PROP_CERTPUBLICKEY)                        \
  X(STR, RO, certPublicKeyAlgorithm, CertPublicKeyAlgorithm, VELQUOR_CERTMGR_PROP_CERTPUBLICKEYALGORITHM) \
  X(INT, RO, certPublicKeyLength, CertPublicKeyLength, VELQUOR_CERTMGR_PROP_CERTPUBLICKEYLENGTH)      \
  X(STR, RO, certSerialNumber, CertSerialNumber, VELQUOR_CERTMGR_PROP_CERTSERIALNUMBER)               \
  X(STR, RO, certSignatureAlgorithm, CertSignatureAlgorithm, VELQUOR_CERTMGR_PROP_CERTSIGNATUREALGORITHM) \
  X(BYTES, RW, certStore, CertStore, VELQUOR_CERTMGR_PROP_CERTSTORE)                                  \
  X(STR, RW, certStorePassword, CertStorePassword, VELQUOR_CERTMGR_PROP_CERTSTOREPASSWORD)            \
  X(INT, RW, certStoreType, CertStoreType, VELQUOR_CERTMGR_PROP_CERTSTORETYPE)                        \
  X(STR, RO, certSubjectAltNames, CertSubjectAltNames, VELQUOR_CERTMGR_PROP_CERTSUBJECTALTNAMES)      \
  X(STR, RO, certThumbprintMD5, CertThumbprintMD5, VELQUOR_CERTMGR_PROP_CERTTHUMBPRINTMD5)            \
  X(STR, RO, certThumbprintSHA1, CertThumbprintSHA1, VELQUOR_CERTMGR_PROP_CERTTHUMBPRINTSHA1)         \
  X(STR, RO, certThumbprintSHA256, CertThumbprintSHA256, VELQUOR_CERTMGR_PROP_CERTTHUMBPRINTSHA256)   \
  X(STR, RO, certUsage, CertUsage, VELQUOR_CERTMGR_PROP_CERTUSAGE)                                    \
  X(INT, RO, certUsageFlags, CertUsageFlags, VELQUOR_CERTMGR_PROP_CERTUSAGEFLAGS)                     \
  X(STR, RO, certVersion, CertVersion, VELQUOR_CERTMGR_PROP_CERTVERSION)                              \
  X(STR, RW, certSubject, CertSubject, VELQUOR_CERTMGR_PROP_CERTSUBJECT)                              \
  X(BYTES, RW, certEncoded, CertEncoded, VELQUOR_CERTMGR_PROP_CERTENCODED)                            \
  X(INT, RW, certExtensionCount, CertExtensionCount, VELQUOR_CERTMGR_PROP_CERTEXTENSIONCOUNT)         \
  X(BOOL, IRO, certExtensionCritical, CertExtensionCritical, VELQUOR_CERTMGR_PROP_CERTEXTENSIONCRITICAL) \
  X(STR, IRO, certExtensionOID, CertExtensionOID, VELQUOR_CERTMGR_PROP_CERTEXTENSIONOID)              \
  X(BYTES, IRO, certExtensionValue, CertExtensionValue, VELQUOR_CERTMGR_PROP_CERTEXTENSIONVALUE)      \
  X(BYTES, RO, exportedCert, ExportedCert, VELQUOR_CERTMGR_PROP_EXPORTEDCERT)                         \
  X(STR, RW, exportFormat, ExportFormat, VELQUOR_CERTMGR_PROP_EXPORTFORMAT)                           \
  X(BOOL, RW, exportPrivateKey, ExportPrivateKey, VELQUOR_CERTMGR_PROP_EXPORTPRIVATEKEY)

/* createCertificate:: and issueCertificate:: (one operation) take the
 * subject and the serial number; exportCertificate:: the file and its
 * password; listStoreCertificates and showCertificateChain answer the list
 * as text beside their events. */
#define VELQUOR_CERTMGR_METHODS(X)                                                              \
  X(VOID, checkCRL, VELQUOR_CERTMGR_METHOD_CHECKCRL, NONE)                                      \
  X(VOID, checkOCSP, VELQUOR_CERTMGR_METHOD_CHECKOCSP, NONE)                                    \
  X(STR, config, VELQUOR_CERTMGR_METHOD_CONFIG, STR)                                            \
  X(VOID, createCertificate, VELQUOR_CERTMGR_METHOD_CREATECERTIFICATE, STR, INT)                \
  X(VOID, createKey, VELQUOR_CERTMGR_METHOD_CREATEKEY, STR)                                     \
  X(VOID, deleteCertificate, VELQUOR_CERTMGR_METHOD_DELETECERTIFICATE, NONE)                    \
  X(VOID, deleteKey, VELQUOR_CERTMGR_METHOD_DELETEKEY, STR)                                     \
  X(VOID, exportCertificate, VELQUOR_CERTMGR_METHOD_EXPORTCERTIFICATE, STR, STR)                \
  X(STR, generateCSR, VELQUOR_CERTMGR_METHOD_GENERATECSR, STR, STR)                             \
  X(VOID, importCertificate, VELQUOR_CERTMGR_METHOD_IMPORTCERTIFICATE, STR, STR, STR)           \
  X(VOID, importSignedCSR, VELQUOR_CERTMGR_METHOD_IMPORTSIGNEDCSR, DATA, STR)                   \
  X(VOID, issueCertificate, VELQUOR_CERTMGR_METHOD_ISSUECERTIFICATE, STR, INT)                  \
  X(STR, listCertificateStores, VELQUOR_CERTMGR_METHOD_LISTCERTIFICATESTORES, NONE)             \
  X(STR, listKeys, VELQUOR_CERTMGR_METHOD_LISTKEYS, NONE)                                       \
  X(STR, listMachineStores, VELQUOR_CERTMGR_METHOD_LISTMACHINESTORES, NONE)                     \
  X(STR, listStoreCertificates, VELQUOR_CERTMGR_METHOD_LISTSTORECERTIFICATES, NONE)             \
  X(VOID, readCertificate, VELQUOR_CERTMGR_METHOD_READCERTIFICATE, STR)                         \
  X(STR, readCSR, VELQUOR_CERTMGR_METHOD_READCSR, STR)                                          \
  X(VOID, reset, VELQUOR_CERTMGR_METHOD_RESET, NONE)                                            \
  X(VOID, saveCertificate, VELQUOR_CERTMGR_METHOD_SAVECERTIFICATE, STR)                         \
  X(STR, showCertificateChain, VELQUOR_CERTMGR_METHOD_SHOWCERTIFICATECHAIN, NONE)               \
  X(STR, signCSR, VELQUOR_CERTMGR_METHOD_SIGNCSR, DATA, INT)

/* onCertChain:::::: gets the certificate, its subject, issuer and serial
 * number, the chain's status (the same for every certificate) and 0;
 * onCertList::::: the certificate, subject, issuer, serial number and
 * whether its private key is there. KeyList and StoreList come only from the
 * listings that are not available here. */
#define VELQUOR_CERTMGR_EVENTS(X)                                                     \
  X(CertChain, VELQUOR_CERTMGR_EVENT_CERTCHAIN, EVENT, DATA, STR, STR, STR, INT, INT) \
  X(CertList, VELQUOR_CERTMGR_EVENT_CERTLIST, EVENT, DATA, STR, STR, STR, BOOL)       \
  X(Error, VELQUOR_CERTMGR_EVENT_ERROR, ERROR, INT, STR)                              \
  X(KeyList, VELQUOR_CERTMGR_EVENT_KEYLIST, EVENT, STR, INT, STR, INT)                \
  X(Log, VELQUOR_CERTMGR_EVENT_LOG, EVENT, INT, STR, STR)                             \
  X(StoreList, VELQUOR_CERTMGR_EVENT_STORELIST, EVENT, STR)

VELQUOR_BINDING_INTERFACE(VelquorCertMgr, CertMgr, certmgr, VELQUOR_CERTMGR_PROPERTIES, VELQUOR_CERTMGR_METHODS,
                          VELQUOR_CERTMGR_EVENTS)

#endif
