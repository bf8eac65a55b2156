/* The CertMgr component (Velquor_CertMgr_*): creates keys and self-signed
 * certificates, reads certificates from stores and files, lists them, shows
 * their chain, exports and saves them, and checks them against their CRLs
 * and OCSP responders. Its property, method and event numbers, its result
 * codes and its fourteen functions.
 *
 * CertStoreType picks how CertStore is read (0 and 1: the store's bytes,
 * 2 a PFX file, 3 PFX bytes, 6 a PEM file, 11 a P7B file, 99 any file ...);
 * there are no named system stores, so "MY" names none. createCertificate
 * and issueCertificate make a self-signed certificate with a new key: store
 * types 0 to 3 as PFX (type 2 also written to the CertStore file, type 3
 * into the working store value), 6 as PEM with its private key, 11 as P7B
 * (certificate only: a PKCS#7 bundle cannot hold a key).
 *
 * Config names beside those of every socket component (common.h):
 *   "CertComment", "CertValidityTime" (days, 365), "CertValidityOffset"
 *   (days, 0), "CertSignatureAlgorithm" ("SHA256"), "CertKeyLength" (2048),
 *   "CertPublicKeyAlgorithm" ("RSA"), "SubjectAltNames", "CertUsage"
 *   (key usage names such as "Digital Signature, Certificate Signing"; a
 *   word outside the names is refused with 203), "CertUsageFlags",
 *   "CertExtendedKeyUsage", "SerialNumber",
 *   "ExportFormat", "ExportPrivateKey", "CertificateOutputFormat",
 *   "ExportedCert", "EncodeExportedCert", "CACerts", "CreatedKey",
 *   "PFXKeyEncryptionAlgorithm", "PFXCertEncryptionAlgorithm", "LogLevel",
 *   "MaskSensitiveData". */
#ifndef VELQUOR_CERTMGR_H
#define VELQUOR_CERTMGR_H

#include "../common.h"

#ifdef __cplusplus
extern "C" {
#endif

#define VELQUOR_CERTMGR_PROP_CERTEFFECTIVEDATE 1
#define VELQUOR_CERTMGR_PROP_CERTEXPIRATIONDATE 2
#define VELQUOR_CERTMGR_PROP_CERTEXTENDEDKEYUSAGE 3
#define VELQUOR_CERTMGR_PROP_CERTFINGERPRINT 4
#define VELQUOR_CERTMGR_PROP_CERTFINGERPRINTSHA1 5
#define VELQUOR_CERTMGR_PROP_CERTFINGERPRINTSHA256 6
#define VELQUOR_CERTMGR_PROP_CERTISSUER 7
#define VELQUOR_CERTMGR_PROP_CERTPRIVATEKEY 8
#define VELQUOR_CERTMGR_PROP_CERTPRIVATEKEYAVAILABLE 9
#define VELQUOR_CERTMGR_PROP_CERTPRIVATEKEYCONTAINER 10
#define VELQUOR_CERTMGR_PROP_CERTPUBLICKEY 11
#define VELQUOR_CERTMGR_PROP_CERTPUBLICKEYALGORITHM 12
#define VELQUOR_CERTMGR_PROP_CERTPUBLICKEYLENGTH 13
#define VELQUOR_CERTMGR_PROP_CERTSERIALNUMBER 14
#define VELQUOR_CERTMGR_PROP_CERTSIGNATUREALGORITHM 15
#define VELQUOR_CERTMGR_PROP_CERTSTORE 16
#define VELQUOR_CERTMGR_PROP_CERTSTOREPASSWORD 17
#define VELQUOR_CERTMGR_PROP_CERTSTORETYPE 18
#define VELQUOR_CERTMGR_PROP_CERTSUBJECTALTNAMES 19
#define VELQUOR_CERTMGR_PROP_CERTTHUMBPRINTMD5 20
#define VELQUOR_CERTMGR_PROP_CERTTHUMBPRINTSHA1 21
#define VELQUOR_CERTMGR_PROP_CERTTHUMBPRINTSHA256 22
#define VELQUOR_CERTMGR_PROP_CERTUSAGE 23
#define VELQUOR_CERTMGR_PROP_CERTUSAGEFLAGS 24
#define VELQUOR_CERTMGR_PROP_CERTVERSION 25
#define VELQUOR_CERTMGR_PROP_CERTSUBJECT 26
#define VELQUOR_CERTMGR_PROP_CERTENCODED 27
#define VELQUOR_CERTMGR_PROP_CERTEXTENSIONCOUNT 28
#define VELQUOR_CERTMGR_PROP_CERTEXTENSIONCRITICAL 29 /* indexed from 0 */
#define VELQUOR_CERTMGR_PROP_CERTEXTENSIONOID 30      /* indexed from 0 */
#define VELQUOR_CERTMGR_PROP_CERTEXTENSIONVALUE 31    /* indexed from 0 */
#define VELQUOR_CERTMGR_PROP_EXPORTEDCERT 32
#define VELQUOR_CERTMGR_PROP_EXPORTFORMAT 33
#define VELQUOR_CERTMGR_PROP_EXPORTPRIVATEKEY 34

#define VELQUOR_CERTMGR_METHOD_CHECKCRL 2
#define VELQUOR_CERTMGR_METHOD_CHECKOCSP 3
#define VELQUOR_CERTMGR_METHOD_CONFIG 4
#define VELQUOR_CERTMGR_METHOD_CREATECERTIFICATE 5     /* subject, serial number (int) */
#define VELQUOR_CERTMGR_METHOD_CREATEKEY 6             /* key name */
#define VELQUOR_CERTMGR_METHOD_DELETECERTIFICATE 7
#define VELQUOR_CERTMGR_METHOD_DELETEKEY 8
#define VELQUOR_CERTMGR_METHOD_EXPORTCERTIFICATE 9     /* file, password */
#define VELQUOR_CERTMGR_METHOD_GENERATECSR 10
#define VELQUOR_CERTMGR_METHOD_IMPORTCERTIFICATE 11
#define VELQUOR_CERTMGR_METHOD_IMPORTSIGNEDCSR 12
#define VELQUOR_CERTMGR_METHOD_ISSUECERTIFICATE 13     /* the same as createCertificate */
#define VELQUOR_CERTMGR_METHOD_LISTCERTIFICATESTORES 14
#define VELQUOR_CERTMGR_METHOD_LISTKEYS 15
#define VELQUOR_CERTMGR_METHOD_LISTMACHINESTORES 16
#define VELQUOR_CERTMGR_METHOD_LISTSTORECERTIFICATES 17 /* returns the listing text */
#define VELQUOR_CERTMGR_METHOD_READCERTIFICATE 18      /* file name */
#define VELQUOR_CERTMGR_METHOD_READCSR 19
#define VELQUOR_CERTMGR_METHOD_RESET 20
#define VELQUOR_CERTMGR_METHOD_SAVECERTIFICATE 21      /* file name */
#define VELQUOR_CERTMGR_METHOD_SHOWCERTIFICATECHAIN 22 /* returns the chain text */
#define VELQUOR_CERTMGR_METHOD_SIGNCSR 23

#define VELQUOR_CERTMGR_EVENT_CERTCHAIN 1
#define VELQUOR_CERTMGR_EVENT_CERTLIST 2
#define VELQUOR_CERTMGR_EVENT_ERROR 3
#define VELQUOR_CERTMGR_EVENT_KEYLIST 4
#define VELQUOR_CERTMGR_EVENT_LOG 5
#define VELQUOR_CERTMGR_EVENT_STORELIST 6

#define VELQUOR_CERTMGR_ERR_STORE_NOT_SET 1          /* "Either the store or its length not set correctly"; "Could not open certificate file." */
#define VELQUOR_CERTMGR_ERR_FILE_OPEN 4              /* "Can't open certificate file." */
#define VELQUOR_CERTMGR_ERR_NO_CERTIFICATE 144       /* "No certificate selected.  Please select a certificate first." */
#define VELQUOR_CERTMGR_ERR_OUTPUT_FORMAT 202        /* "CertificateOutputFormat \"%s\" not supported." */
#define VELQUOR_CERTMGR_ERR_KEY_USAGE 203            /* "Unknown key usage in CertUsage: \"%s\"." (the setting is kept as it was) */
#define VELQUOR_CERTMGR_ERR_OCSP_FAILED 275          /* unknown, revoked, issuer not found, answer does not match */
#define VELQUOR_CERTMGR_ERR_REVOCATION 280           /* CRL revoked or unchecked; OCSP unchecked; extension index */
#define VELQUOR_CERTMGR_ERR_STORE_TYPE 281           /* "Create certificate failed. Unsupport certificate store type: %d" */
#define VELQUOR_CERTMGR_ERR_NOT_AVAILABLE 306        /* "This feature is not available on this platform." */

VELQUOR_DECLARE_COMPONENT(CertMgr)

#ifdef __cplusplus
}
#endif

#endif /* VELQUOR_CERTMGR_H */
