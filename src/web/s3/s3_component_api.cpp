// The S3 component: S3ClientEngine with its list records, the shared web
// connection, firewall, proxy and certificate rows, the engine's events
// raised to the host, and the exported functions Velquor_S3_*.
#include <span>

#include "foundation/frame/component_api.h"
#include "foundation/frame/host_streams.h"
#include "http/engine/http_component_events.h"
#include "velquor/web/s3.h"
#include "web/s3/s3_client_engine.h"
#include "web/services/web_service_properties.h"

namespace velquor {

// The component's events, numbered in the order of their names.
struct S3Events {
  using Text = event_arg::Text;
  using Int = event_arg::Int;
  using Int64 = event_arg::Int64Ref;
  static constexpr Event<Text, Text, Text, Text> kBucketList{VELQUOR_EVENT(S3, BUCKETLIST, "BucketList")};
  VELQUOR_HTTP_COMMON_EVENT(S3, ENDTRANSFER, EndTransfer);
  VELQUOR_HTTP_COMMON_EVENT(S3, ERROR, Error);
  static constexpr Event<Int, Int, event_arg::IntRef> kFragmentComplete{
      VELQUOR_EVENT(S3, FRAGMENTCOMPLETE, "FragmentComplete")};
  VELQUOR_HTTP_COMMON_EVENT(S3, HEADER, Header);
  VELQUOR_HTTP_COMMON_EVENT(S3, LOG, Log);
  static constexpr Event<Text, Text> kMetadataList{VELQUOR_EVENT(S3, METADATALIST, "MetadataList")};
  static constexpr Event<Text, Text, Text, Int64, Text, Text, Text, Text, Text, Int, Int> kObjectList{
      VELQUOR_EVENT(S3, OBJECTLIST, "ObjectList")};
  static constexpr Event<Int, Text, Text, Int64, Text, Text, Text> kPartList{VELQUOR_EVENT(S3, PARTLIST, "PartList")};
  static constexpr Event<Text, Text> kPrefixList{VELQUOR_EVENT(S3, PREFIXLIST, "PrefixList")};
  static constexpr Event<Int, Int64, Int64, Int> kProgress{VELQUOR_EVENT(S3, PROGRESS, "Progress")};
  VELQUOR_HTTP_COMMON_EVENT(S3, SSLSERVERAUTHENTICATION, SSLServerAuthentication);
  VELQUOR_HTTP_COMMON_EVENT(S3, SSLSTATUS, SSLStatus);
  VELQUOR_HTTP_COMMON_EVENT(S3, STARTTRANSFER, StartTransfer);
  VELQUOR_HTTP_COMMON_EVENT(S3, TRANSFER, Transfer);
  static constexpr EventInfo kAll[] = {
      kBucketList.Info(), kEndTransfer.Info(), kError.Info(),      kFragmentComplete.Info(), kHeader.Info(),
      kLog.Info(),        kMetadataList.Info(), kObjectList.Info(), kPartList.Info(),         kPrefixList.Info(),
      kProgress.Info(),   kSSLServerAuthentication.Info(), kSSLStatus.Info(), kStartTransfer.Info(), kTransfer.Info()};
};

// The engine as the component drives it: reset at construction, every
// engine event raised to the host.
class S3ComponentEngine : public HttpEventRaisers<WithHostStreams<S3ClientEngine>, S3Events> {
 public:
  S3ComponentEngine() { Reset(kS3Amazon); }

  // The Google settings, then the levels below.
  int Config(ConfigSetting* setting, const char*& result) override {
    ByteString* field = setting->NameIs("GoogleProjectId")      ? &GoogleProjectId
                        : setting->NameIs("OAuthAuthorization") ? static_cast<ByteString*>(&OAuthAuthorization)
                                                                : nullptr;
    if (field == nullptr) return S3ClientEngine::Config(setting, result);
    if (setting->isQuery) return ReturnConfigValue(result, field->CStr());
    return field->Assign(setting->value.CStr()) == kOk ? 0 : kOutOfMemory;
  }

  int FireS3Error(int32_t code, const char* text) override { return FireError(code, text); }
  int FireProgress(int32_t direction, int64_t bytes, int64_t total, int32_t percent) override {
    return S3Events::kProgress.Fire(*this, direction, bytes, total, percent);
  }
  int FireFragmentComplete(int32_t number, int32_t count, int32_t& interrupt) override {
    return S3Events::kFragmentComplete.Fire(*this, number, count, interrupt);
  }
  int FireBucketList(const char* name, const char* created, const char* ownerId, const char* ownerName) override {
    return S3Events::kBucketList.Fire(*this, name, created, ownerId, ownerName);
  }
  int FireObjectList(const char* bucket, const S3ObjectRecord& r) override {
    int64_t size = r.Size;
    return S3Events::kObjectList.Fire(*this, bucket, r.Name.CStr(), r.LastModified.CStr(), size, r.ETag.CStr(),
                                      r.OwnerId.CStr(), r.OwnerDisplayName.CStr(), r.UploadId.CStr(),
                                      r.VersionId.CStr(), r.LatestVersion, r.Deleted);
  }
  int FireMetadataList(const char* name, const char* value) override {
    return S3Events::kMetadataList.Fire(*this, name, value);
  }
  int FirePrefixList(const char* bucket, const char* prefix) override {
    return S3Events::kPrefixList.Fire(*this, bucket, prefix);
  }

  // The parts of an upload into the part list (every page while
  // AccumulatePages is on), PartList raised for each.
  int ListParts(const char* objectName, const char* uploadId) {
    Parts.Clear();
    ByteString marker, next;
    if (marker.CopyFrom(PartMarker) != 0) return SetOutOfMemoryText(kOutOfMemory);
    int rc = 0;
    do {
      LazyPointerArray<S3PartRecord> page;
      if ((rc = ListPartsPage(objectName, uploadId, MaxParts, marker.CStr(), page, next)) != 0) return rc;
      for (int i = 0; i < page.Count() && rc == 0; ++i) {
        const S3PartRecord* part = page.Peek(i);
        int64_t size = part->Size;
        rc = Parts.AppendCopy(*part);
        if (rc == 0) {
          S3Events::kPartList.Fire(*this, part->PartNumber, part->ObjectName.CStr(), part->LastModified.CStr(), size,
                                   part->ETag.CStr(), part->OwnerId.CStr(), part->OwnerDisplayName.CStr());
        }
      }
      // A marker that does not move would loop for ever.
      if (next.Length() > 0 && next.Equals(marker)) break;
      if (rc == 0 && marker.CopyFrom(next) != 0) rc = kOutOfMemory;
    } while (rc == 0 && AccumulatePages != 0 && marker.Length() > 0);
    return rc;
  }

  // A method's text result, kept until the next call.
  ByteString callResult;
};

namespace {

using E = S3ComponentEngine;
using PV = PropertyValue;
using property_helpers::Number;
using property_helpers::Text;

const char* Safe(const char* text) { return text != nullptr ? text : ""; }
int Stored(int code) { return code == kOk ? kOk : kOutOfMemory; }

constexpr char kBucketsIndexText[] = "Invalid BucketsIndex (out of bounds).";
constexpr char kMetadataIndexText[] = "Invalid MetadataIndex (out of bounds).";
constexpr char kObjectsIndexText[] = "Invalid ObjectsIndex (out of bounds).";
constexpr char kPartsIndexText[] = "Invalid PartsIndex (out of bounds).";
constexpr char kQueryParamIndexText[] = "Invalid QueryParamIndex (out of bounds).";

int CountBuckets(E& e) { return e.Buckets.Count(); }
int CountObjects(E& e) { return e.Objects.Count(); }
int CountParts(E& e) { return e.Parts.Count(); }
int CountMetadata(E& e) { return e.Metadata.Count(); }
int CountQueryParams(E& e) { return e.UserQueryParams.Count(); }

// The most metadata or query parameters a count Set makes: more would only
// be empty slots, gigabytes of them for a count near 2^31.
constexpr int kMaxListCount = 1 << 20;
int ResizeList(E& e, auto& list, int64_t n, const char* what) {
  if (n < 0 || n > kMaxListCount) {
    e.SetLastErrorText(what, " takes 0 to 1048576 items.", "", "");
    return kNumberOutOfRange;
  }
  return Stored(list.Resize(static_cast<int>(n)));
}
// A method's text result: kept in the engine until the next call, "" after
// a failure.
int ReturnText(E& e, MethodCall& c, int rc, const ByteString& value) {
  if (rc == 0 && e.callResult.CopyFrom(value) != 0) return e.SetOutOfMemoryText(kOutOfMemory);
  c.ReturnText(rc == 0 ? e.callResult.CStr() : "");
  return rc;
}
int InRange(E& e, int64_t value, int64_t last, const char* text) {
  return value >= 0 && value <= last ? 0 : e.SetError(kCloudInvalidValue, text);
}

#define PROP(NAME, name) VELQUOR_PROP(S3, NAME, name)
#define METHOD(NAME, name) VELQUOR_METHOD(S3, NAME, name)
#define WEB(MEMBER) VELQUOR_WEB_PROPERTY(S3, MEMBER)
// An engine text written through its setter.
#define SETTER_TEXT(NAME, name, field, setter)                                                              \
  {PROP(NAME, name), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.field.CStr()); },         \
   [](E& e, int, const PV& v) { return Stored(e.setter(Safe(v.data))); }, nullptr},
// An engine text stored as a copy.
#define FIELD_TEXT(NAME, name, field)                                                                       \
  {PROP(NAME, name), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.field.CStr()); },         \
   [](E& e, int, const PV& v) { return Stored(e.field.Assign(Safe(v.data))); }, nullptr},
#define READ_NUMBER(NAME, name, kind, expression) \
  {PROP(NAME, name), PropertyKind::kind, [](E& e, int, PV& o) { return Number(o, (expression)); }, nullptr, nullptr},
// A read-only field of record i of a list.
#define RECORD_TEXT(NAME, name, list, field, count, text)                                                   \
  {PROP(NAME, name), PropertyKind::kString, [](E& e, int i, PV& o) { return Text(o, e.list.At(i)->field.CStr()); }, \
   nullptr, count, false, text},
#define RECORD_NUMBER(NAME, name, kind, list, field, count, text)                                           \
  {PROP(NAME, name), PropertyKind::kind, [](E& e, int i, PV& o) { return Number(o, e.list.At(i)->field); }, \
   nullptr, count, false, text},
#define BUCKET_TEXT(NAME, name, field) RECORD_TEXT(NAME, name, Buckets, field, CountBuckets, kBucketsIndexText)
#define OBJECT_TEXT(NAME, name, field) RECORD_TEXT(NAME, name, Objects, field, CountObjects, kObjectsIndexText)
#define OBJECT_NUMBER(NAME, name, kind, field) \
  RECORD_NUMBER(NAME, name, kind, Objects, field, CountObjects, kObjectsIndexText)
#define PART_TEXT(NAME, name, field) RECORD_TEXT(NAME, name, Parts, field, CountParts, kPartsIndexText)
#define PART_NUMBER(NAME, name, kind, field) RECORD_NUMBER(NAME, name, kind, Parts, field, CountParts, kPartsIndexText)
#define FLAG(NAME, name, field)                                                                             \
  {PROP(NAME, name), PropertyKind::kBool, [](E& e, int, PV& o) { return Number(o, e.field); },               \
   [](E& e, int, const PV& v) {                                                                           \
     e.field = v.number != 0 ? 1 : 0;                                                                     \
     return 0;                                                                                            \
   },                                                                                                     \
   nullptr},

constexpr PropertyInfo<E> kProperties[] = {
    SETTER_TEXT(ACCESSKEY, "AccessKey", AccessKey, SetAccessKey)
    {PROP(ACCESSPOLICY, "AccessPolicy"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.AccessPolicy); },
     [](E& e, int, const PV& v) {
       e.AccessPolicy = static_cast<int32_t>(v.number);
       return 0;
     },
     nullptr},
    SETTER_TEXT(BUCKET, "Bucket", Bucket, SetBucket)
    READ_NUMBER(BUCKETSCOUNT, "BucketsCount", kInt, e.Buckets.Count())
    BUCKET_TEXT(BUCKETSCREATIONDATE, "BucketsCreationDate", CreationDate)
    BUCKET_TEXT(BUCKETSNAME, "BucketsName", Name)
    BUCKET_TEXT(BUCKETSOWNERDISPLAYNAME, "BucketsOwnerDisplayName", OwnerDisplayName)
    BUCKET_TEXT(BUCKETSOWNERID, "BucketsOwnerId", OwnerId)
    {PROP(COMPRESSIONMETHOD, "CompressionMethod"), PropertyKind::kInt,
     [](E& e, int, PV& o) { return Number(o, e.CompressionMethod); },
     [](E& e, int, const PV& v) {
       if (const int rc = InRange(e, v.number, 3, "Invalid compression method."); rc != 0) return rc;
       e.CompressionMethod = static_cast<int32_t>(v.number);
       return 0;
     },
     nullptr},
    FIELD_TEXT(CONTENTDISPOSITION, "ContentDisposition", ContentDisposition)
    FIELD_TEXT(CONTENTTYPE, "ContentType", ObjectContentType)
    {PROP(ENCRYPTIONALGORITHM, "EncryptionAlgorithm"), PropertyKind::kInt,
     [](E& e, int, PV& o) { return Number(o, e.EncryptionAlgorithm); },
     [](E& e, int, const PV& v) {
       if (const int rc = InRange(e, v.number, 12, "Invalid encryption algorithm."); rc != 0) return rc;
       e.EncryptionAlgorithm = static_cast<int32_t>(v.number);
       return 0;
     },
     nullptr},
    SETTER_TEXT(ENCRYPTIONPASSWORD, "EncryptionPassword", EncryptionPassword, SetEncryptionPassword)
    WEB(FIREWALL)
    WEB(FOLLOWREDIRECTS)
    WEB(IDLE)
    {PROP(LOCALFILE, "LocalFile"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.LocalFile.fileName.CStr()); },
     [](E& e, int, const PV& v) { return Stored(e.SetLocalFile(Safe(v.data))); }, nullptr},
    WEB(LOCALHOST)
    {PROP(METADATACOUNT, "MetadataCount"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.Metadata.Count()); },
     [](E& e, int, const PV& v) { return ResizeList(e, e.Metadata, v.number, "MetadataCount"); }, nullptr},
    {PROP(METADATANAME, "MetadataName"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return Text(o, e.Metadata.At(i)->name.CStr()); },
     [](E& e, int i, const PV& v) { return Stored(e.Metadata.At(i)->SetName(Safe(v.data))); }, CountMetadata, false,
     kMetadataIndexText},
    {PROP(METADATAVALUE, "MetadataValue"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return Text(o, e.Metadata.At(i)->value.CStr()); },
     [](E& e, int i, const PV& v) { return Stored(e.Metadata.At(i)->SetValue(Safe(v.data))); }, CountMetadata, false,
     kMetadataIndexText},
    // Copied while StoreObjectData is on; else the caller's bytes are read in
    // place by the next upload and must stay alive and unchanged until it ends.
    {PROP(OBJECTDATA, "ObjectData"), PropertyKind::kBytes,
     [](E& e, int, PV& o) {
       o.data = e.ObjectData.Data();
       o.length = e.ObjectData.Length();
       return 0;
     },
     [](E& e, int, const PV& v) {
       const int32_t length = v.data != nullptr && v.length > 0 ? v.length : 0;
       if (e.StoreObjectData != 0) {
         e.objectDataRef = nullptr;
         e.objectDataRefLength = 0;
         return Stored(e.ObjectData.Assign(length > 0 ? v.data : "", length));
       }
       e.objectDataRef = length > 0 ? v.data : nullptr;
       e.objectDataRefLength = length;
       return 0;
     },
     nullptr},
    SETTER_TEXT(OBJECTDELIMITER, "ObjectDelimiter", ObjectDelimiter, SetObjectDelimiter)
    SETTER_TEXT(OBJECTMARKER, "ObjectMarker", ObjectMarker, SetObjectMarker)
    SETTER_TEXT(OBJECTPREFIX, "ObjectPrefix", ObjectPrefix, SetObjectPrefix)
    READ_NUMBER(OBJECTSCOUNT, "ObjectsCount", kInt, e.Objects.Count())
    OBJECT_NUMBER(OBJECTSDELETED, "ObjectsDeleted", kBool, Deleted)
    OBJECT_TEXT(OBJECTSETAG, "ObjectsETag", ETag)
    OBJECT_TEXT(OBJECTSLASTMODIFIED, "ObjectsLastModified", LastModified)
    OBJECT_NUMBER(OBJECTSLATESTVERSION, "ObjectsLatestVersion", kBool, LatestVersion)
    OBJECT_TEXT(OBJECTSNAME, "ObjectsName", Name)
    OBJECT_TEXT(OBJECTSOWNERDISPLAYNAME, "ObjectsOwnerDisplayName", OwnerDisplayName)
    OBJECT_TEXT(OBJECTSOWNERID, "ObjectsOwnerId", OwnerId)
    OBJECT_NUMBER(OBJECTSSIZE, "ObjectsSize", kInt64, Size)
    OBJECT_TEXT(OBJECTSSTORAGECLASS, "ObjectsStorageClass", StorageClass)
    OBJECT_TEXT(OBJECTSUPLOADID, "ObjectsUploadId", UploadId)
    OBJECT_TEXT(OBJECTSVERSIONID, "ObjectsVersionId", VersionId)
    SETTER_TEXT(OTHERHEADERS, "OtherHeaders", S3OtherHeaders, SetOtherHeaders)
    FLAG(OVERWRITE, "Overwrite", Overwrite)
    WEB(PARSEDHEADERS)
    SETTER_TEXT(PARTMARKER, "PartMarker", PartMarker, SetPartMarker)
    READ_NUMBER(PARTSCOUNT, "PartsCount", kInt, e.Parts.Count())
    PART_TEXT(PARTSETAG, "PartsETag", ETag)
    PART_TEXT(PARTSLASTMODIFIED, "PartsLastModified", LastModified)
    PART_TEXT(PARTSOBJECTNAME, "PartsObjectName", ObjectName)
    PART_TEXT(PARTSOWNERDISPLAYNAME, "PartsOwnerDisplayName", OwnerDisplayName)
    PART_TEXT(PARTSOWNERID, "PartsOwnerId", OwnerId)
    PART_NUMBER(PARTSNUMBER, "PartsNumber", kInt, PartNumber)
    PART_NUMBER(PARTSSIZE, "PartsSize", kInt64, Size)
    WEB(PROXY)
    {PROP(QUERYPARAMCOUNT, "QueryParamCount"), PropertyKind::kInt,
     [](E& e, int, PV& o) { return Number(o, e.UserQueryParams.Count()); },
     [](E& e, int, const PV& v) { return ResizeList(e, e.UserQueryParams, v.number, "QueryParamCount"); }, nullptr},
    {PROP(QUERYPARAMNAME, "QueryParamName"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return Text(o, e.UserQueryParams.At(i)->name.CStr()); },
     [](E& e, int i, const PV& v) { return Stored(e.UserQueryParams.At(i)->name.Assign(Safe(v.data))); },
     CountQueryParams, false, kQueryParamIndexText},
    {PROP(QUERYPARAMVALUE, "QueryParamValue"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return Text(o, e.UserQueryParams.At(i)->value.CStr()); },
     [](E& e, int i, const PV& v) { return Stored(e.UserQueryParams.At(i)->SetValue(Safe(v.data))); },
     CountQueryParams, false, kQueryParamIndexText},
    SETTER_TEXT(RANGE, "Range", ObjectRange, SetRange)
    {PROP(REGION, "Region"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.Region.CStr()); },
     [](E& e, int, const PV& v) { return e.SetRegion(Safe(v.data)); }, nullptr},
    SETTER_TEXT(SECRETKEY, "SecretKey", SecretKey, SetSecretKey)
    {PROP(SERVICEPROVIDER, "ServiceProvider"), PropertyKind::kInt,
     [](E& e, int, PV& o) { return Number(o, e.ServiceProvider); },
     [](E& e, int, const PV& v) { return e.SetServiceProvider(static_cast<int32_t>(v.number)); }, nullptr},
    WEB(SSLACCEPTSERVERCERT)
    WEB(SSLCERT)
    WEB(SSLPROVIDER)
    WEB(SSLSERVERCERT)
    {PROP(STARTBYTE, "StartByte"), PropertyKind::kInt64, [](E& e, int, PV& o) { return Number(o, e.StartByte); },
     [](E& e, int, const PV& v) { return e.SetStartByte(v.number); }, nullptr},
    WEB(TIMEOUT)
    {PROP(USESSL, "UseSSL"), PropertyKind::kBool, [](E& e, int, PV& o) { return Number(o, e.UseSSL); },
     [](E& e, int, const PV& v) { return e.SetUseSSL(v.number != 0 ? 1 : 0); }, nullptr},
    FLAG(USEVIRTUALHOSTING, "UseVirtualHosting", UseVirtualHosting)
    SETTER_TEXT(VERSIONID, "VersionId", VersionId, SetVersionId)
    SETTER_TEXT(VERSIONMARKER, "VersionMarker", VersionMarker, SetVersionMarker)
};

// The rows of the methods that send requests run through RunOperation: one
// called from an event of another is refused as busy before it changes
// anything.
#define SENDS(body) \
  [](E& e, [[maybe_unused]] MethodCall& c) { return e.RunOperation([&] { return body; }); }
#define NO_ARGUMENTS(NAME, name, operation) {METHOD(NAME, name), SENDS(e.operation())},
#define ONE_NAME(NAME, name, operation) {METHOD(NAME, name), SENDS(e.operation(c.Text(0)))},
#define NAME_AND_UPLOAD(NAME, name, operation) {METHOD(NAME, name), SENDS(e.operation(c.Text(0), c.Text(1)))},
#define STREAM(NAME, name, field)                                                                           \
  {METHOD(NAME, name), [](E& e, MethodCall& c) {                                                           \
     if (const int busy = e.RefuseWhileInFlight(); busy != 0) return busy;                                  \
     const int rc = e.TakeHostStream(c.Pointer(0), VELQUOR_S3_METHOD_##NAME, e.field);                      \
     if (rc == 0) e.ResetTransferredData();                                                                 \
     return rc;                                                                                            \
   }},

// Bucket and object requests whose result goes to the argument vector.
int BucketExists(E& e, MethodCall& c) {
  int32_t exists = 0;
  const int rc = e.BucketExists(exists);
  c.ReturnInt(rc == 0 ? exists : 0);
  return rc;
}
int CheckVersioningEnabled(E& e, MethodCall& c) {
  const int rc = e.CheckVersioningEnabled();
  c.ReturnInt(rc == 1 ? 1 : 0);
  return rc == 0 || rc == 1 ? 0 : rc;
}

constexpr MethodInfo<E> kMethods[] = {
    NAME_AND_UPLOAD(ABORTMULTIPARTUPLOAD, "AbortMultipartUpload", AbortMultipartUpload)
    {METHOD(ADDMETADATA, "AddMetadata"), [](E& e, MethodCall& c) { return e.AddMetadata(c.Text(0), c.Text(1)); }},
    {METHOD(ADDQUERYPARAM, "AddQueryParam"),
     [](E& e, MethodCall& c) { return e.AddParam(e.UserQueryParams, c.Text(0), c.Text(1), false); }},
    ONE_NAME(APPENDOBJECT, "AppendObject", AppendObject)
    {METHOD(BUCKETEXISTS, "BucketExists"), SENDS(BucketExists(e, c))},
    {METHOD(CHECKVERSIONINGENABLED, "CheckVersioningEnabled"), SENDS(CheckVersioningEnabled(e, c))},
    NAME_AND_UPLOAD(COMPLETEMULTIPARTUPLOAD, "CompleteMultipartUpload", CompleteMultipartUpload)
    {METHOD(COPYOBJECT, "CopyObject"), SENDS(e.CopyObject(c.Text(0), c.Text(1), c.Text(2)))},
    {METHOD(COPYPART, "CopyPart"), SENDS(e.CopyPart(c.Text(0), c.Text(1), c.Text(2), c.Int(3), c.Text(4)))},
    NO_ARGUMENTS(CREATEBUCKET, "CreateBucket", CreateBucket)
    ONE_NAME(CREATEOBJECT, "CreateObject", CreateObject)
    NO_ARGUMENTS(DELETEBUCKET, "DeleteBucket", DeleteBucket)
    ONE_NAME(DELETEOBJECT, "DeleteObject", DeleteObject)
    {METHOD(DISABLEVERSIONING, "DisableVersioning"), SENDS(e.SetVersioning(false))},
    VELQUOR_WEB_METHOD(S3, DOEVENTS)
    {METHOD(ENABLEVERSIONING, "EnableVersioning"), SENDS(e.SetVersioning(true))},
    {METHOD(GETBUCKETLOCATION, "GetBucketLocation"), [](E& e, MethodCall& c) {
       return e.RunOperation([&] {
         ByteString location;
         return ReturnText(e, c, e.GetBucketLocation(location), location);
       });
     }},
    {METHOD(GETLINK, "GetLink"), [](E& e, MethodCall& c) {
       ByteString link;
       return ReturnText(e, c, e.GetLink(c.Text(0), c.Int(1), link), link);
     }},
    ONE_NAME(GETOBJECT, "GetObject", GetObject)
    ONE_NAME(GETOBJECTINFO, "GetObjectInfo", GetObjectInfo)
    {METHOD(INTERRUPT, "Interrupt"), [](E& e, MethodCall&) {
       e.Interrupt();
       return 0;
     }},
    NO_ARGUMENTS(LISTBUCKETS, "ListBuckets", ListBuckets)
    NO_ARGUMENTS(LISTMULTIPARTUPLOADS, "ListMultipartUploads", ListMultipartUploads)
    NO_ARGUMENTS(LISTOBJECTS, "ListObjects", ListObjects)
    NAME_AND_UPLOAD(LISTPARTS, "ListParts", ListParts)
    NO_ARGUMENTS(LISTVERSIONS, "ListVersions", ListVersions)
    {METHOD(RESET, "Reset"), [](E& e, MethodCall&) { return e.ResetComponent(); }},
    {METHOD(RESETHEADERS, "ResetHeaders"), [](E& e, MethodCall&) { return e.ResetHeaders(); }},
    {METHOD(SENDCUSTOMREQUEST, "SendCustomRequest"), SENDS(e.SendCustomRequest(c.Text(0), c.Text(1), c.Text(2)))},
    STREAM(SETDOWNLOADSTREAM, "SetDownloadStream", DownloadStream)
    STREAM(SETUPLOADSTREAM, "SetUploadStream", UploadStreamSource)
    {METHOD(STARTMULTIPARTUPLOAD, "StartMultipartUpload"), [](E& e, MethodCall& c) {
       return e.RunOperation([&] {
         ByteString uploadId;
         return ReturnText(e, c, e.StartMultipartUpload(c.Text(0), uploadId), uploadId);
       });
     }},
    NO_ARGUMENTS(UPDATEBUCKETACL, "UpdateBucketACL", UpdateBucketACL)
    ONE_NAME(UPDATEOBJECTACL, "UpdateObjectACL", UpdateObjectACL)
    {METHOD(UPLOADPART, "UploadPart"), SENDS(e.UploadPart(c.Text(0), c.Int(1), c.Text(2)))},
};

#undef STREAM
#undef SENDS
#undef NAME_AND_UPLOAD
#undef ONE_NAME
#undef NO_ARGUMENTS
#undef FLAG
#undef PART_NUMBER
#undef PART_TEXT
#undef OBJECT_NUMBER
#undef OBJECT_TEXT
#undef BUCKET_TEXT
#undef RECORD_NUMBER
#undef RECORD_TEXT
#undef READ_NUMBER
#undef FIELD_TEXT
#undef SETTER_TEXT
#undef WEB
#undef PROP
#undef METHOD

}  // namespace

struct S3Component {
  static constexpr char kName[] = "S3";
  using Engine = S3ComponentEngine;
  static constexpr MemberId kConfigMethod = VELQUOR_METHOD(S3, CONFIG, "Config");
  static constexpr std::span<const PropertyInfo<Engine>> Properties() { return kProperties; }
  static constexpr std::span<const MethodInfo<Engine>> Methods() { return kMethods; }
  static constexpr std::span<const EventInfo> Events() { return S3Events::kAll; }
  // Creation: the shared HTTP defaults, then those of the storage engine.
  static void ApplyDefaults(Engine& e) {
    ApplyCommonHttpDefaults(e);
    e.SetAccessKey("");
    e.SetSecretKey("");
    e.SetBucket("");
    e.SetLocalFile("");
    e.AccessPolicy = 0;
    e.CompressionMethod = 0;
    e.EncryptionAlgorithm = 0;
    e.Overwrite = 0;
    e.SetRegion("us-east-1");
  }
};

using S3ComponentApi = ComponentApi<S3Component>;

}  // namespace velquor

VELQUOR_DEFINE_COMPONENT_EXPORTS(S3, velquor::S3Component)
