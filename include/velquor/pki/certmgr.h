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
 *   "MaskSensitiveData" (also "MaskSensitive"); other names of the same
 *   settings: "CertSubjectAltNames" ("SubjectAltNames"), "SavedCert"
 *   ("ExportedCert"), "SSLCACerts" ("CACerts"); "ImportCertFormat" and
 *   "CSRKey" answer "" (kept for compatibility). */
#ifndef VELQUOR_CERTMGR_H
#define VELQUOR_CERTMGR_H

#include "../common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* 1-27: Cert, a [certificate] set: the certificate worked on.
 *
 * Calls from a handler. From a CertList or CertChain event,
 * ListStoreCertificates and ShowCertificateChain are refused with 143; the
 * events read a listing taken before the first of them, so a handler may
 * load another certificate into Cert. Reset there follows once the call has
 * returned, which then fails with 301 "Interrupted." (common.h, "Calls from
 * a handler").
 */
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
#define VELQUOR_CERTMGR_PROP_CERTEXTENSIONCOUNT 28 /* int, 0: the extensions of Cert */
#define VELQUOR_CERTMGR_PROP_CERTEXTENSIONCRITICAL 29 /* bool, read only, indexed: from 0 */
#define VELQUOR_CERTMGR_PROP_CERTEXTENSIONOID 30 /* text, read only, indexed: from 0 */
#define VELQUOR_CERTMGR_PROP_CERTEXTENSIONVALUE 31 /* bytes, read only, indexed: from 0 */
#define VELQUOR_CERTMGR_PROP_EXPORTEDCERT 32 /* bytes, read only: the bytes of the last ExportCertificate */
#define VELQUOR_CERTMGR_PROP_EXPORTFORMAT 33 /* text, "PFX": the format of ExportCertificate ("PFX", "PEM", "P7B", "CER" ...) */
#define VELQUOR_CERTMGR_PROP_EXPORTPRIVATEKEY 34 /* bool, true: ExportCertificate includes the private key */

#define VELQUOR_CERTMGR_METHOD_CHECKCRL 2 /* (): checks Cert against the CRL of its distribution point (fetched by HTTP); 0 when not revoked, else the code */
#define VELQUOR_CERTMGR_METHOD_CHECKOCSP 3 /* (): asks the OCSP responder Cert names; 0 when good, else the code */
#define VELQUOR_CERTMGR_METHOD_CONFIG 4 /* (string "Name=Value" or "Name") -> string: the settings named above */
#define VELQUOR_CERTMGR_METHOD_CREATECERTIFICATE 5     /* (string subject, int serialNumber): a new key and a self-signed certificate (Cert), valid from now + CertValidityOffset days to now + CertValidityTime days; 202, before anything is made, when that ends before it begins or either end falls outside the years 0000-9999, or the serial number is refused, -1 "Failed to encode SubjectAltNames extension." for an entry without a known prefix (dns:, ip:, email:, uri:, rid:, dirname:, any letter case), with an empty value, or a SubjectAltNames that holds no name (",") */
#define VELQUOR_CERTMGR_METHOD_CREATEKEY 6             /* (string keyName): a new key pair */
#define VELQUOR_CERTMGR_METHOD_DELETECERTIFICATE 7 /* (): no system stores here: 306 */
#define VELQUOR_CERTMGR_METHOD_DELETEKEY 8 /* (): no key containers here: 306 */
#define VELQUOR_CERTMGR_METHOD_EXPORTCERTIFICATE 9     /* (string file, string password): writes Cert in ExportFormat */
#define VELQUOR_CERTMGR_METHOD_GENERATECSR 10 /* (): not available here: 306 */
#define VELQUOR_CERTMGR_METHOD_IMPORTCERTIFICATE 11 /* (): no system stores here: 306 */
#define VELQUOR_CERTMGR_METHOD_IMPORTSIGNEDCSR 12 /* (): not available here: 306 */
#define VELQUOR_CERTMGR_METHOD_ISSUECERTIFICATE 13     /* (string subject, int serialNumber): as CreateCertificate */
#define VELQUOR_CERTMGR_METHOD_LISTCERTIFICATESTORES 14 /* (): no system stores here: 306 */
#define VELQUOR_CERTMGR_METHOD_LISTKEYS 15 /* (): no key containers here: 306 */
#define VELQUOR_CERTMGR_METHOD_LISTMACHINESTORES 16 /* (): no system stores here: 306 */
#define VELQUOR_CERTMGR_METHOD_LISTSTORECERTIFICATES 17 /* () -> string: the listing text (CertList events) */
#define VELQUOR_CERTMGR_METHOD_READCERTIFICATE 18      /* (string file): reads Cert from a file (PEM, also under the old "X509 CERTIFICATE" header, DER or any store format); a file without a certificate or key fails with the reader's code and text, 271 for PEM blocks that no reader takes */
#define VELQUOR_CERTMGR_METHOD_READCSR 19 /* (): not available here: 306 */
#define VELQUOR_CERTMGR_METHOD_RESET 20 /* (): every property and setting back to its default */
#define VELQUOR_CERTMGR_METHOD_SAVECERTIFICATE 21      /* (string file): writes Cert (PEM) */
#define VELQUOR_CERTMGR_METHOD_SHOWCERTIFICATECHAIN 22 /* () -> string: the chain text (CertChain events) */
#define VELQUOR_CERTMGR_METHOD_SIGNCSR 23 /* (): not available here: 306 */

#define VELQUOR_CERTMGR_EVENT_CERTCHAIN 1 /* (bytes certEncoded, text certSubject, text certIssuer, text certSerialNumber, int trustStatus, int trustInfo): one certificate of ShowCertificateChain (PEM), the chain's status (0 trusted), trustInfo 0 */
#define VELQUOR_CERTMGR_EVENT_CERTLIST 2 /* (bytes certEncoded, text certSubject, text certIssuer, text certSerialNumber, bool hasPrivateKey): one certificate of ListStoreCertificates (PEM) */
#define VELQUOR_CERTMGR_EVENT_ERROR 3 /* (int errorCode, text description): an error outside a call's result */
#define VELQUOR_CERTMGR_EVENT_KEYLIST 4 /* (text keyContainer, int keyType, text algId, int keyLength): raised by no operation here */
#define VELQUOR_CERTMGR_EVENT_LOG 5 /* (int logLevel, text message, text logType): a log line */
#define VELQUOR_CERTMGR_EVENT_STORELIST 6 /* (text certStore): raised by no operation here */

#define VELQUOR_CERTMGR_ERR_STORE_NOT_SET 1          /* "Either the store or its length not set correctly"; "Could not open certificate file." */
#define VELQUOR_CERTMGR_ERR_FILE_OPEN 4              /* "Can't open certificate file." */
#define VELQUOR_CERTMGR_ERR_NO_CERTIFICATE 144       /* "No certificate selected.  Please select a certificate first." */
#define VELQUOR_CERTMGR_ERR_OUTPUT_FORMAT 202        /* "CertificateOutputFormat \"%s\" not supported." */
#define VELQUOR_CERTMGR_ERR_SETTING 202              /* createCertificate: CertValidityTime not after CertValidityOffset, a CertValidityOffset or CertValidityTime that dates the validity outside the years 0000-9999, or a serial number (SerialNumber) that is not hexadecimal of at most 20 octets */
#define VELQUOR_CERTMGR_ERR_KEY_USAGE 203            /* "Unknown key usage in CertUsage: \"%s\"." (the setting is kept as it was) */
#define VELQUOR_CERTMGR_ERR_NO_STORE 271             /* "The certificate store could not be opened (0x2).": ReadCertificate of a file that holds no certificate or key */
#define VELQUOR_CERTMGR_ERR_OCSP_FAILED 275          /* unknown, revoked, issuer not found, answer does not match */
#define VELQUOR_CERTMGR_ERR_REVOCATION 280           /* CRL revoked or unchecked; OCSP unchecked; extension index */
#define VELQUOR_CERTMGR_ERR_STORE_TYPE 281           /* "Create certificate failed. Unsupport certificate store type: %d" */
#define VELQUOR_CERTMGR_ERR_NOT_AVAILABLE 306        /* "This feature is not available on this platform." */

/* Config names of this component: [component settings], [socket settings]
 * (common.h), beside those named above. */
VELQUOR_DECLARE_COMPONENT(CertMgr)

#ifdef __cplusplus
}
#endif

#endif /* VELQUOR_CERTMGR_H */
