/* VelquorS3: the S3 object-storage component for Objective-C hosts. Lists
 * buckets (listBuckets: one onBucketList:::: per bucket), objects, versions
 * and multipart uploads of bucket (onObjectList::::::::::: per entry,
 * onPrefixList:: per common prefix), uploads objectData or localFile
 * (createObject:, appendObject:, multipart: startMultipartUpload: gives the
 * upload id that uploadPart:::, listParts::, completeMultipartUpload:: and
 * abortMultipartUpload:: take), downloads into objectData or localFile
 * (getObject:, startByte and range for a part), copies, deletes, reads an
 * object's information and metadata (getObjectInfo:), and sets access
 * policies and versioning, against serviceProvider's endpoint and region.
 *
 *   VelquorS3* s3 = [VelquorS3 s3];
 *   s3.delegate = watcher;                 // onObjectList:::::::::::, onProgress:::: ...
 *   s3.accessKey = @"AKID...";
 *   s3.secretKey = @"...";
 *   s3.bucket = @"alpha";
 *   s3.objectDataB = data;
 *   [s3 createObject:@"notes.txt"];
 *   [s3 listObjects];                      // [s3 objectsName:0], [s3 objectsSize:0] ...
 *
 * objectsSize:, partsSize:, startByte and the size parameters of the events
 * are long long. With the component's "StoreObjectData" off, a write of
 * objectData or objectDataB gives the component the bytes by reference: the
 * object keeps them (the converted string, or a copy of the data) until the
 * next write of objectData, a successful reset or its release, so they
 * outlive the host's autorelease pool. The stream methods (32, 33) have no
 * selector. */
#ifndef VELQUOR_S3_OBJC_H
#define VELQUOR_S3_OBJC_H

#import "VelquorBinding.h"
#import "VelquorBlocks.h"
#include "velquor/web/s3.h"

#define VELQUOR_S3_PROPERTIES(X)                                                                          \
  X(STR, RW, accessKey, AccessKey, VELQUOR_S3_PROP_ACCESSKEY)                                             \
  X(INT, RW, accessPolicy, AccessPolicy, VELQUOR_S3_PROP_ACCESSPOLICY)                                    \
  X(STR, RW, bucket, Bucket, VELQUOR_S3_PROP_BUCKET)                                                      \
  X(INT, RO, bucketsCount, BucketsCount, VELQUOR_S3_PROP_BUCKETSCOUNT)                                    \
  X(STR, IRO, bucketsCreationDate, BucketsCreationDate, VELQUOR_S3_PROP_BUCKETSCREATIONDATE)              \
  X(STR, IRO, bucketsName, BucketsName, VELQUOR_S3_PROP_BUCKETSNAME)                                      \
  X(STR, IRO, bucketsOwnerDisplayName, BucketsOwnerDisplayName, VELQUOR_S3_PROP_BUCKETSOWNERDISPLAYNAME)  \
  X(STR, IRO, bucketsOwnerId, BucketsOwnerId, VELQUOR_S3_PROP_BUCKETSOWNERID)                             \
  X(INT, RW, compressionMethod, CompressionMethod, VELQUOR_S3_PROP_COMPRESSIONMETHOD)                     \
  X(STR, RW, contentDisposition, ContentDisposition, VELQUOR_S3_PROP_CONTENTDISPOSITION)                  \
  X(STR, RW, contentType, ContentType, VELQUOR_S3_PROP_CONTENTTYPE)                                       \
  X(INT, RW, encryptionAlgorithm, EncryptionAlgorithm, VELQUOR_S3_PROP_ENCRYPTIONALGORITHM)               \
  X(STR, RW, encryptionPassword, EncryptionPassword, VELQUOR_S3_PROP_ENCRYPTIONPASSWORD)                  \
  VELQUOR_FIREWALL_BLOCK(X, VELQUOR_S3_PROP_FIREWALLAUTODETECT)                                           \
  X(INT, RW, followRedirects, FollowRedirects, VELQUOR_S3_PROP_FOLLOWREDIRECTS)                           \
  X(BOOL, RO, idle, Idle, VELQUOR_S3_PROP_IDLE)                                                           \
  X(STR, RW, localFile, LocalFile, VELQUOR_S3_PROP_LOCALFILE)                                             \
  X(STR, RW, localHost, LocalHost, VELQUOR_S3_PROP_LOCALHOST)                                             \
  X(INT, RW, metadataCount, MetadataCount, VELQUOR_S3_PROP_METADATACOUNT)                                 \
  X(STR, IRW, metadataName, MetadataName, VELQUOR_S3_PROP_METADATANAME)                                   \
  X(STR, IRW, metadataValue, MetadataValue, VELQUOR_S3_PROP_METADATAVALUE)                                \
  X(HELD, RW, objectData, ObjectData, VELQUOR_S3_PROP_OBJECTDATA)                                         \
  X(STR, RW, objectDelimiter, ObjectDelimiter, VELQUOR_S3_PROP_OBJECTDELIMITER)                           \
  X(STR, RW, objectMarker, ObjectMarker, VELQUOR_S3_PROP_OBJECTMARKER)                                    \
  X(STR, RW, objectPrefix, ObjectPrefix, VELQUOR_S3_PROP_OBJECTPREFIX)                                    \
  X(INT, RO, objectsCount, ObjectsCount, VELQUOR_S3_PROP_OBJECTSCOUNT)                                    \
  X(BOOL, IRO, objectsDeleted, ObjectsDeleted, VELQUOR_S3_PROP_OBJECTSDELETED)                            \
  X(STR, IRO, objectsETag, ObjectsETag, VELQUOR_S3_PROP_OBJECTSETAG)                                      \
  X(STR, IRO, objectsLastModified, ObjectsLastModified, VELQUOR_S3_PROP_OBJECTSLASTMODIFIED)              \
  X(BOOL, IRO, objectsLatestVersion, ObjectsLatestVersion, VELQUOR_S3_PROP_OBJECTSLATESTVERSION)          \
  X(STR, IRO, objectsName, ObjectsName, VELQUOR_S3_PROP_OBJECTSNAME)                                      \
  X(STR, IRO, objectsOwnerDisplayName, ObjectsOwnerDisplayName, VELQUOR_S3_PROP_OBJECTSOWNERDISPLAYNAME)  \
  X(STR, IRO, objectsOwnerId, ObjectsOwnerId, VELQUOR_S3_PROP_OBJECTSOWNERID)                             \
  X(I64, IRO, objectsSize, ObjectsSize, VELQUOR_S3_PROP_OBJECTSSIZE)                                      \
  X(STR, IRO, objectsStorageClass, ObjectsStorageClass, VELQUOR_S3_PROP_OBJECTSSTORAGECLASS)              \
  X(STR, IRO, objectsUploadId, ObjectsUploadId, VELQUOR_S3_PROP_OBJECTSUPLOADID)                          \
  X(STR, IRO, objectsVersionId, ObjectsVersionId, VELQUOR_S3_PROP_OBJECTSVERSIONID)                       \
  X(STR, RW, otherHeaders, OtherHeaders, VELQUOR_S3_PROP_OTHERHEADERS)                                    \
  X(BOOL, RW, overwrite, Overwrite, VELQUOR_S3_PROP_OVERWRITE)                                            \
  X(INT, RO, parsedHeaderCount, ParsedHeaderCount, VELQUOR_S3_PROP_PARSEDHEADERCOUNT)                     \
  X(STR, IRO, parsedHeaderField, ParsedHeaderField, VELQUOR_S3_PROP_PARSEDHEADERFIELD)                    \
  X(STR, IRO, parsedHeaderValue, ParsedHeaderValue, VELQUOR_S3_PROP_PARSEDHEADERVALUE)                    \
  X(STR, RW, partMarker, PartMarker, VELQUOR_S3_PROP_PARTMARKER)                                          \
  X(INT, RO, partsCount, PartsCount, VELQUOR_S3_PROP_PARTSCOUNT)                                          \
  X(STR, IRO, partsETag, PartsETag, VELQUOR_S3_PROP_PARTSETAG)                                            \
  X(STR, IRO, partsLastModified, PartsLastModified, VELQUOR_S3_PROP_PARTSLASTMODIFIED)                    \
  X(STR, IRO, partsObjectName, PartsObjectName, VELQUOR_S3_PROP_PARTSOBJECTNAME)                          \
  X(STR, IRO, partsOwnerDisplayName, PartsOwnerDisplayName, VELQUOR_S3_PROP_PARTSOWNERDISPLAYNAME)        \
  X(STR, IRO, partsOwnerId, PartsOwnerId, VELQUOR_S3_PROP_PARTSOWNERID)                                   \
  X(INT, IRO, partsNumber, PartsNumber, VELQUOR_S3_PROP_PARTSNUMBER)                                      \
  X(I64, IRO, partsSize, PartsSize, VELQUOR_S3_PROP_PARTSSIZE)                                            \
  VELQUOR_PROXY_BLOCK(X, VELQUOR_S3_PROP_PROXYAUTHSCHEME)                                                 \
  X(INT, RW, queryParamCount, QueryParamCount, VELQUOR_S3_PROP_QUERYPARAMCOUNT)                           \
  X(STR, IRW, queryParamName, QueryParamName, VELQUOR_S3_PROP_QUERYPARAMNAME)                             \
  X(STR, IRW, queryParamValue, QueryParamValue, VELQUOR_S3_PROP_QUERYPARAMVALUE)                          \
  X(STR, RW, range, Range, VELQUOR_S3_PROP_RANGE)                                                         \
  X(STR, RW, region, Region, VELQUOR_S3_PROP_REGION)                                                      \
  X(STR, RW, secretKey, SecretKey, VELQUOR_S3_PROP_SECRETKEY)                                             \
  X(INT, RW, serviceProvider, ServiceProvider, VELQUOR_S3_PROP_SERVICEPROVIDER)                           \
  VELQUOR_CERT_BLOCK(X, SSLAcceptServerCert, VELQUOR_S3_PROP_SSLACCEPTSERVERCERTEFFECTIVEDATE, RW)        \
  VELQUOR_CERT_BLOCK(X, SSLCert, VELQUOR_S3_PROP_SSLCERTEFFECTIVEDATE, RW)                                \
  X(INT, RW, SSLProvider, SSLProvider, VELQUOR_S3_PROP_SSLPROVIDER)                                       \
  VELQUOR_CERT_BLOCK(X, SSLServerCert, VELQUOR_S3_PROP_SSLSERVERCERTEFFECTIVEDATE, RO)                    \
  X(I64, RW, startByte, StartByte, VELQUOR_S3_PROP_STARTBYTE)                                             \
  X(INT, RW, timeout, Timeout, VELQUOR_S3_PROP_TIMEOUT)                                                   \
  X(BOOL, RW, useSSL, UseSSL, VELQUOR_S3_PROP_USESSL)                                                     \
  X(BOOL, RW, useVirtualHosting, UseVirtualHosting, VELQUOR_S3_PROP_USEVIRTUALHOSTING)                    \
  X(STR, RW, versionId, VersionId, VELQUOR_S3_PROP_VERSIONID)                                             \
  X(STR, RW, versionMarker, VersionMarker, VELQUOR_S3_PROP_VERSIONMARKER)

/* Object methods take the object name; bucketExists and
 * checkVersioningEnabled answer BOOL, getBucketLocation the region,
 * getLink:: (name, lifetime in seconds) the presigned link,
 * startMultipartUpload: the upload id. */
#define VELQUOR_S3_METHODS(X)                                                       \
  X(VOID, abortMultipartUpload, VELQUOR_S3_METHOD_ABORTMULTIPARTUPLOAD, STR, STR)   \
  X(VOID, addMetadata, VELQUOR_S3_METHOD_ADDMETADATA, STR, STR)                     \
  X(VOID, addQueryParam, VELQUOR_S3_METHOD_ADDQUERYPARAM, STR, STR)                 \
  X(VOID, appendObject, VELQUOR_S3_METHOD_APPENDOBJECT, STR)                        \
  X(BOOL, bucketExists, VELQUOR_S3_METHOD_BUCKETEXISTS, NONE)                       \
  X(BOOL, checkVersioningEnabled, VELQUOR_S3_METHOD_CHECKVERSIONINGENABLED, NONE)   \
  X(VOID, completeMultipartUpload, VELQUOR_S3_METHOD_COMPLETEMULTIPARTUPLOAD, STR, STR) \
  X(STR, config, VELQUOR_S3_METHOD_CONFIG, STR)                                     \
  X(VOID, copyObject, VELQUOR_S3_METHOD_COPYOBJECT, STR, STR, STR)                  \
  X(VOID, copyPart, VELQUOR_S3_METHOD_COPYPART, STR, STR, STR, INT, STR)            \
  X(VOID, createBucket, VELQUOR_S3_METHOD_CREATEBUCKET, NONE)                       \
  X(VOID, createObject, VELQUOR_S3_METHOD_CREATEOBJECT, STR)                        \
  X(VOID, deleteBucket, VELQUOR_S3_METHOD_DELETEBUCKET, NONE)                       \
  X(VOID, deleteObject, VELQUOR_S3_METHOD_DELETEOBJECT, STR)                        \
  X(VOID, disableVersioning, VELQUOR_S3_METHOD_DISABLEVERSIONING, NONE)             \
  X(VOID, doEvents, VELQUOR_S3_METHOD_DOEVENTS, NONE)                               \
  X(VOID, enableVersioning, VELQUOR_S3_METHOD_ENABLEVERSIONING, NONE)               \
  X(STR, getBucketLocation, VELQUOR_S3_METHOD_GETBUCKETLOCATION, NONE)              \
  X(STR, getLink, VELQUOR_S3_METHOD_GETLINK, STR, INT)                              \
  X(VOID, getObject, VELQUOR_S3_METHOD_GETOBJECT, STR)                              \
  X(VOID, getObjectInfo, VELQUOR_S3_METHOD_GETOBJECTINFO, STR)                      \
  X(VOID, interrupt, VELQUOR_S3_METHOD_INTERRUPT, NONE)                             \
  X(VOID, listBuckets, VELQUOR_S3_METHOD_LISTBUCKETS, NONE)                         \
  X(VOID, listMultipartUploads, VELQUOR_S3_METHOD_LISTMULTIPARTUPLOADS, NONE)       \
  X(VOID, listObjects, VELQUOR_S3_METHOD_LISTOBJECTS, NONE)                         \
  X(VOID, listParts, VELQUOR_S3_METHOD_LISTPARTS, STR, STR)                         \
  X(VOID, listVersions, VELQUOR_S3_METHOD_LISTVERSIONS, NONE)                       \
  X(RESET, reset, VELQUOR_S3_METHOD_RESET, NONE)                                    \
  X(VOID, resetHeaders, VELQUOR_S3_METHOD_RESETHEADERS, NONE)                       \
  X(VOID, sendCustomRequest, VELQUOR_S3_METHOD_SENDCUSTOMREQUEST, STR, STR, STR)    \
  X(STR, startMultipartUpload, VELQUOR_S3_METHOD_STARTMULTIPARTUPLOAD, STR)         \
  X(VOID, updateBucketACL, VELQUOR_S3_METHOD_UPDATEBUCKETACL, NONE)                 \
  X(VOID, updateObjectACL, VELQUOR_S3_METHOD_UPDATEOBJECTACL, STR)                  \
  X(VOID, uploadPart, VELQUOR_S3_METHOD_UPLOADPART, STR, INT, STR)

/* onFragmentComplete::: gets the fragment just sent, the fragment count and
 * an interrupt pointer (nonzero stops the upload with 606);
 * onObjectList::::::::::: the bucket, object name, last modified, size,
 * ETag, owner id and name, upload id, version id, latest version and
 * deleted; onPartList::::::: the part number, object name, last modified,
 * size, ETag, owner id and name; onProgress:::: the direction, the bytes so
 * far, the total and the percentage; onTransfer:::: the direction, the bytes
 * so far, the percentage and the bytes. */
#define VELQUOR_S3_EVENTS(X)                                                                                  \
  X(BucketList, VELQUOR_S3_EVENT_BUCKETLIST, EVENT, STR, STR, STR, STR)                                       \
  X(EndTransfer, VELQUOR_S3_EVENT_ENDTRANSFER, EVENT, INT)                                                    \
  X(Error, VELQUOR_S3_EVENT_ERROR, ERROR, INT, STR)                                                           \
  X(FragmentComplete, VELQUOR_S3_EVENT_FRAGMENTCOMPLETE, EVENT, INT, INT, INTREF)                             \
  X(Header, VELQUOR_S3_EVENT_HEADER, EVENT, STR, STR)                                                         \
  X(Log, VELQUOR_S3_EVENT_LOG, EVENT, INT, STR, STR)                                                          \
  X(MetadataList, VELQUOR_S3_EVENT_METADATALIST, EVENT, STR, STR)                                             \
  X(ObjectList, VELQUOR_S3_EVENT_OBJECTLIST, EVENT, STR, STR, STR, I64, STR, STR, STR, STR, STR, BOOL, BOOL)  \
  X(PartList, VELQUOR_S3_EVENT_PARTLIST, EVENT, INT, STR, STR, I64, STR, STR, STR)                            \
  X(PrefixList, VELQUOR_S3_EVENT_PREFIXLIST, EVENT, STR, STR)                                                 \
  X(Progress, VELQUOR_S3_EVENT_PROGRESS, EVENT, INT, I64, I64, INT)                                           \
  X(SSLServerAuthentication, VELQUOR_S3_EVENT_SSLSERVERAUTHENTICATION, EVENT, DATA, STR, STR, STR, INTREF)    \
  X(SSLStatus, VELQUOR_S3_EVENT_SSLSTATUS, EVENT, STR)                                                        \
  X(StartTransfer, VELQUOR_S3_EVENT_STARTTRANSFER, EVENT, INT)                                                \
  X(Transfer, VELQUOR_S3_EVENT_TRANSFER, EVENT, INT, I64, INT, DATA)

VELQUOR_BINDING_INTERFACE(VelquorS3, S3, s3, VELQUOR_S3_PROPERTIES, VELQUOR_S3_METHODS, VELQUOR_S3_EVENTS)

#endif
