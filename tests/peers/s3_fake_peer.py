#!/usr/bin/python3
"""A small S3-compatible server on 127.0.0.1 for the storage tests.

Buckets and objects live in memory. It answers the S3 XML forms: the bucket
list (GET /), an object list (GET /<bucket>, CommonPrefixes with
delimiter=), object PUT, GET (Range: bytes=first-[last] gives 206 with
Content-Range), HEAD and DELETE, and an XML error body for what is missing.
An object stored with the header x-amz-meta-listed-size lists with that size.
Every request line and its Range header go to the log file given as the
first argument; prints "PORT <n>" when it listens.

With a second argument "ACCESSKEY:SECRET" every request must carry a
signature that botocore's own signer code computes the same way (Signature
Version 4 in the Authorization header or the query, or Version 2), and a
payload whose SHA-256 is the signed one; anything else is answered 403 with
S3's error document. The bucket sub-resources location, versioning,
accelerate and acl are kept per bucket; "forbidden" answers HEAD with 403.
"""
import base64
import hashlib
import hmac
import http.server
import re
import sys
import urllib.parse

LOG = open(sys.argv[1], "a", buffering=1) if len(sys.argv) > 1 else None
KEYS = dict([sys.argv[2].split(":", 1)]) if len(sys.argv) > 2 else None
BUCKETS = {"alpha": {}, "beta": {}}
# Per bucket: region, versioning and acceleration status, canned ACL or ACL body.
SETTINGS = {}
# Per (bucket, key): the x-amz-meta-* and x-amz-storage-class headers it was stored with.
META = {}
# Multipart uploads by id: bucket, key, parts {number: bytes}.
UPLOADS = {}
CREATED = "2026-12-01T10:00:00.000Z"
NS = "http://s3.amazonaws.com/doc/2006-03-01/"


def aws_path(path):
    """The path of Amazon S3's canonical request: decoded, then encoded again
    with "/" and "~" kept (so an escaped slash in a key is signed as "/")."""
    return urllib.parse.quote(urllib.parse.unquote(path), safe="/~")


def xml_escape(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def listed_size(bucket, key, data):
    """The size an object listing gives: that of the data, or the one the
    object was stored with in x-amz-meta-listed-size, so that listings of
    objects above 4 GiB are tested without holding them."""
    return int(META.get((bucket, key), {}).get("x-amz-meta-listed-size", len(data)))


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def split(self):
        url = urllib.parse.urlsplit(self.path)
        parts = url.path.lstrip("/").split("/", 1)
        bucket = urllib.parse.unquote(parts[0]) if parts[0] else ""
        key = urllib.parse.unquote(parts[1]) if len(parts) > 1 else ""
        return bucket, key, urllib.parse.parse_qs(url.query, keep_blank_values=True)

    def check_signature(self, data):
        """None when the request is signed right, else the reason."""
        from botocore.auth import HmacV1Auth, S3SigV4Auth, S3SigV4QueryAuth
        from botocore.awsrequest import AWSRequest, HTTPHeaders
        from botocore.credentials import Credentials
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query, keep_blank_values=True)
        auth = self.headers.get("Authorization", "")
        if auth.startswith("AWS "):
            access, _, given = auth[4:].partition(":")
            if access not in KEYS:
                return "unknown access key " + access

            class Signer(HmacV1Auth):
                # x-amz-date carries the time: the Date line stays empty.
                def _get_date(self):
                    return ""
            headers = HTTPHeaders()
            for name, value in self.headers.items():
                if name.lower() != "date":
                    headers[name] = value
            signer = Signer(Credentials(access, KEYS[access]))
            expected = signer.get_signature(self.command, url, headers, auth_path=url.path)
            return None if hmac.compare_digest(expected, given) else "V2 signature mismatch"
        if "X-Amz-Signature" in query:
            given = query["X-Amz-Signature"][0]
            credential = query.get("X-Amz-Credential", [""])[0]
            signed = query.get("X-Amz-SignedHeaders", [""])[0].split(";")
            timestamp = query.get("X-Amz-Date", [""])[0]
            expires = int(query.get("X-Amz-Expires", ["0"])[0])
            if not 1 <= expires <= 604800:
                return "X-Amz-Expires out of range"
            pieces = [p for p in url.query.split("&") if not p.startswith("X-Amz-Signature=")]
            target = "http://%s%s?%s" % (self.headers.get("Host", ""), aws_path(url.path), "&".join(pieces))
            payload = "UNSIGNED-PAYLOAD"
        else:
            m = re.fullmatch(r"AWS4-HMAC-SHA256 Credential=([^,]+), ?SignedHeaders=([^,]+), ?Signature=([0-9a-f]{64})",
                             auth)
            if not m:
                return "no signature"
            credential, signed, given = m.group(1), m.group(2).split(";"), m.group(3)
            timestamp = self.headers.get("x-amz-date", "")
            target = "http://%s%s%s" % (self.headers.get("Host", ""), aws_path(url.path),
                                         "?" + url.query if url.query else "")
            payload = self.headers.get("x-amz-content-sha256", "")
            if payload != "UNSIGNED-PAYLOAD" and payload != hashlib.sha256(data).hexdigest():
                return "payload hash mismatch"
        parts = credential.split("/")
        if len(parts) != 5 or parts[0] not in KEYS or parts[4] != "aws4_request" or parts[1] != timestamp[:8]:
            return "bad credential " + credential
        if "host" not in signed:
            return "host not signed"
        headers = HTTPHeaders()
        for name in signed:
            for value in self.headers.get_all(name, []):
                headers[name] = value
        request = AWSRequest(method=self.command, url=target, headers=headers)
        request.context["timestamp"] = timestamp
        credentials = Credentials(parts[0], KEYS[parts[0]])
        if "X-Amz-Signature" in query:
            signer = S3SigV4QueryAuth(credentials, parts[3], parts[2], expires)
        else:
            if "x-amz-content-sha256" not in signed:
                return "payload hash not signed"
            signer = S3SigV4Auth(credentials, parts[3], parts[2])
        canonical = signer.canonical_request(request)
        expected = signer.signature(signer.string_to_sign(request, canonical), request)
        if not hmac.compare_digest(expected, given):
            return "signature mismatch; canonical request:\n" + canonical
        return None

    def refuse(self, why):
        if LOG:
            LOG.write("REFUSED %s %s: %s\n" % (self.command, self.path, why.splitlines()[0]))
        self.error(403, "SignatureDoesNotMatch", why, self.command == "HEAD")

    def note(self):
        if LOG:
            LOG.write("%s %s range=%s\n" % (self.command, self.path, self.headers.get("Range", "")))

    def answer(self, status, body=b"", headers=None, head=False):
        self.send_response(status)
        for name, value in (headers or {}).items():
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if not head and body:
            self.wfile.write(body)

    def error(self, status, code, message, head=False):
        body = ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Error><Code>%s</Code><Message>%s</Message>"
                "<RequestId>4442587FB7D0A2F9</RequestId></Error>" % (code, xml_escape(message))).encode()
        self.answer(status, body, {"Content-Type": "application/xml"}, head)

    def xml(self, text):
        self.answer(200, ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + text).encode(),
                    {"Content-Type": "application/xml"})

    def body(self):
        length = int(self.headers.get("Content-Length", "0") or "0")
        return self.rfile.read(length) if length else b""

    def list_buckets(self):
        entries = "".join("<Bucket><Name>%s</Name><CreationDate>%s</CreationDate>"
                          "<BucketRegion>us-east-1</BucketRegion></Bucket>" % (name, CREATED)
                          for name in sorted(BUCKETS))
        self.xml("<ListAllMyBucketsResult xmlns=\"%s\"><Owner><ID>owner-1</ID><DisplayName>tester</DisplayName>"
                 "</Owner><Buckets>%s</Buckets></ListAllMyBucketsResult>" % (NS, entries))

    def list_objects(self, bucket, query):
        """ListBucketResult: list-type 2 pages by continuation-token, the legacy
        form by marker (NextMarker only with a delimiter, as S3 does)."""
        prefix = query.get("prefix", [""])[0]
        delimiter = query.get("delimiter", [""])[0]
        limit = int(query.get("max-keys", ["1000"])[0])
        v2 = query.get("list-type", [""])[0] == "2"
        after = query.get("continuation-token", [""])[0][4:] if v2 else query.get("marker", [""])[0]
        entries = []  # (sort key, xml)
        seen = set()
        for key in sorted(BUCKETS[bucket]):
            if not key.startswith(prefix) or key <= after:
                continue
            rest = key[len(prefix):]
            if delimiter and delimiter in rest:
                common = prefix + rest.split(delimiter, 1)[0] + delimiter
                if common not in seen:
                    seen.add(common)
                    entries.append((key, "<CommonPrefixes><Prefix>%s</Prefix></CommonPrefixes>" % xml_escape(common)))
                continue
            data = BUCKETS[bucket][key]
            entries.append((key, "<Contents><Key>%s</Key><LastModified>%s</LastModified><ETag>&quot;%s&quot;</ETag>"
                                 "<Size>%d</Size><Owner><ID>owner-1</ID><DisplayName>tester</DisplayName></Owner>"
                                 "<StorageClass>STANDARD</StorageClass></Contents>"
                                 % (xml_escape(key), CREATED, hashlib.md5(data).hexdigest(),
                                    listed_size(bucket, key, data))))
        page, more = entries[:limit], len(entries) > limit
        tail = ""
        if more and v2:
            tail = "<NextContinuationToken>tok:%s</NextContinuationToken>" % xml_escape(page[-1][0])
        elif more and delimiter:
            tail = "<NextMarker>%s</NextMarker>" % xml_escape(page[-1][0])
        self.xml("<ListBucketResult xmlns=\"%s\"><Name>%s</Name><Prefix>%s</Prefix><KeyCount>%d</KeyCount>"
                 "<MaxKeys>%d</MaxKeys><IsTruncated>%s</IsTruncated>%s%s</ListBucketResult>"
                 % (NS, bucket, xml_escape(prefix), len(page), limit, "true" if more else "false", tail,
                    "".join(x for _, x in page)))

    def list_versions(self, bucket, query):
        """Every object is one version "v-<md5>"; a key starting "deleted-" also
        has a delete marker as its latest version."""
        limit = int(query.get("max-keys", ["1000"])[0])
        key_marker = query.get("key-marker", [""])[0]
        id_marker = query.get("version-id-marker", [""])[0]
        entries = []
        for key in sorted(BUCKETS[bucket]):
            data = BUCKETS[bucket][key]
            versions = []
            if key.startswith("deleted-"):
                versions.append(("dm-1", "<DeleteMarker><Key>%s</Key><VersionId>dm-1</VersionId><IsLatest>true"
                                 "</IsLatest><LastModified>%s</LastModified></DeleteMarker>" % (xml_escape(key), CREATED)))
            vid = "v-" + hashlib.md5(data).hexdigest()[:8]
            versions.append((vid, "<Version><Key>%s</Key><VersionId>%s</VersionId><IsLatest>%s</IsLatest>"
                             "<LastModified>%s</LastModified><ETag>&quot;%s&quot;</ETag><Size>%d</Size>"
                             "<StorageClass>STANDARD</StorageClass></Version>"
                             % (xml_escape(key), vid, "false" if versions else "true", CREATED,
                                hashlib.md5(data).hexdigest(), len(data))))
            for number, (version, text) in enumerate(versions):
                entries.append((key, version, number, text))
        if key_marker:
            index = next((i for i, e in enumerate(entries) if e[0] == key_marker and e[1] == id_marker), None)
            entries = entries[index + 1:] if index is not None else [e for e in entries if e[0] > key_marker]
        page, more = entries[:limit], len(entries) > limit
        tail = ("<NextKeyMarker>%s</NextKeyMarker><NextVersionIdMarker>%s</NextVersionIdMarker>"
                % (xml_escape(page[-1][0]), page[-1][1])) if more else ""
        self.xml("<ListVersionsResult xmlns=\"%s\"><Name>%s</Name><IsTruncated>%s</IsTruncated>%s%s"
                 "</ListVersionsResult>" % (NS, bucket, "true" if more else "false", tail,
                                            "".join(e[3] for e in page)))

    def list_uploads(self, bucket, query):
        limit = int(query.get("max-uploads", ["1000"])[0])
        key_marker = query.get("key-marker", [""])[0]
        id_marker = query.get("upload-id-marker", [""])[0]
        entries = sorted((u["key"], upload_id) for upload_id, u in UPLOADS.items() if u["bucket"] == bucket)
        if key_marker:
            entries = [e for e in entries if e > (key_marker, id_marker)]
        page, more = entries[:limit], len(entries) > limit
        tail = ("<NextKeyMarker>%s</NextKeyMarker><NextUploadIdMarker>%s</NextUploadIdMarker>"
                % (xml_escape(page[-1][0]), page[-1][1])) if more else ""
        uploads = "".join("<Upload><Key>%s</Key><UploadId>%s</UploadId><Initiator><ID>owner-1</ID></Initiator>"
                          "<Owner><ID>owner-1</ID><DisplayName>tester</DisplayName></Owner>"
                          "<StorageClass>STANDARD</StorageClass><Initiated>%s</Initiated></Upload>"
                          % (xml_escape(key), upload_id, CREATED) for key, upload_id in page)
        self.xml("<ListMultipartUploadsResult xmlns=\"%s\"><Bucket>%s</Bucket><IsTruncated>%s</IsTruncated>%s%s"
                 "</ListMultipartUploadsResult>" % (NS, bucket, "true" if more else "false", tail, uploads))

    def start(self):
        """Logs the request and reads its body; None when it is refused."""
        self.note()
        data = self.body()
        if KEYS is not None:
            why = self.check_signature(data)
            if why:
                self.refuse(why)
                return None
        return data

    def status_xml(self, element, status):
        inner = "<Status>%s</Status>" % status if status else ""
        self.xml("<%s xmlns=\"%s\">%s</%s>" % (element, NS, inner, element))

    def bucket_get(self, bucket, query, head):
        settings = SETTINGS.setdefault(bucket, {})
        if "location" in query:
            region = settings.get("region", "")
            return self.xml("<LocationConstraint xmlns=\"%s\">%s</LocationConstraint>" % (NS, region))
        if "versioning" in query:
            return self.status_xml("VersioningConfiguration", settings.get("versioning"))
        if "accelerate" in query:
            return self.status_xml("AccelerateConfiguration", settings.get("accelerate"))
        if "acl" in query:
            if settings.get("acl_body"):
                return self.xml(settings["acl_body"])
            return self.xml("<AccessControlPolicy xmlns=\"%s\"><Owner><ID>owner-1</ID></Owner><AccessControlList>"
                            "<Grant><Grantee><URI>canned:%s</URI></Grantee><Permission>FULL_CONTROL</Permission>"
                            "</Grant></AccessControlList></AccessControlPolicy>"
                            % (NS, settings.get("acl", "private")))
        if head:
            return self.answer(200, b"", {"x-amz-bucket-region": settings.get("region") or "us-east-1"}, head)
        if "versions" in query:
            return self.list_versions(bucket, query)
        if "uploads" in query:
            return self.list_uploads(bucket, query)
        return self.list_objects(bucket, query)

    def list_extended(self):
        entries = "".join("<Bucket><Name>%s</Name><CreationDate>%s</CreationDate>"
                          "<LocationConstraint>%s</LocationConstraint></Bucket>"
                          % (name, CREATED, SETTINGS.get(name, {}).get("region") or "us-standard")
                          for name in sorted(BUCKETS))
        self.xml("<ListAllMyBucketsResult xmlns=\"%s\"><Owner><ID>owner-1</ID></Owner><Buckets>%s</Buckets>"
                 "</ListAllMyBucketsResult>" % (NS, entries))

    def do_GET(self, head=False):
        if self.path.startswith("/sink/") and not head:
            return self.sink()
        if self.start() is None:
            return
        bucket, key, query = self.split()
        if not bucket:
            return self.list_extended() if "extended" in query else self.list_buckets()
        if bucket == "forbidden":
            return self.error(403, "AccessDenied", "Access Denied", head)
        if bucket not in BUCKETS:
            return self.error(404, "NoSuchBucket", "The specified bucket does not exist", head)
        if not key:
            return self.bucket_get(bucket, query, head)
        if "uploadId" in query:
            return self.list_parts(query)
        data = BUCKETS[bucket].get(key)
        if data is None:
            return self.error(404, "NoSuchKey", "The specified key does not exist.", head)
        etag = "\"%s\"" % hashlib.md5(data).hexdigest()
        if self.headers.get("If-Match") not in (None, "*", etag):
            return self.error(412, "PreconditionFailed", "At least one of the pre-conditions you specified did not hold",
                              head)
        extra = {"ETag": etag, "Last-Modified": "Tue, 01 Dec 2026 10:00:00 GMT"}
        extra.update(META.get((bucket, key), {}))
        wanted = self.headers.get("Range")
        if wanted:
            m = re.fullmatch(r"bytes=(\d+)-(\d*)", wanted)
            if not m or int(m.group(1)) >= len(data):
                return self.error(416, "InvalidRange", "The requested range is not satisfiable", head)
            first = int(m.group(1))
            last = min(int(m.group(2)), len(data) - 1) if m.group(2) else len(data) - 1
            return self.answer(206, data[first:last + 1],
                               dict(extra, **{"Content-Range": "bytes %d-%d/%d" % (first, last, len(data))}), head)
        self.answer(200, data, dict(extra, **{"Content-Type": "application/octet-stream"}), head)

    def do_HEAD(self):
        self.do_GET(head=True)

    def bucket_put(self, bucket, query, data):
        text = data.decode("utf-8", "replace")
        if not query and bucket in BUCKETS:
            return self.error(409, "BucketAlreadyOwnedByYou", "Your previous request to create the named bucket "
                              "succeeded and you already own it.")
        if bucket not in BUCKETS and query:
            return self.error(404, "NoSuchBucket", "The specified bucket does not exist")
        settings = SETTINGS.setdefault(bucket, {})
        for name, element in (("versioning", "VersioningConfiguration"), ("accelerate", "AccelerateConfiguration")):
            if name in query:
                m = re.fullmatch(r'<%s xmlns="%s"><Status>(Enabled|Suspended)</Status></%s>'
                                 % (element, re.escape(NS), element), text)
                if not m:
                    return self.error(400, "MalformedXML", "The XML you provided was not well-formed or did not "
                                      "validate against our published schema")
                settings[name] = m.group(1)
                return self.answer(200)
        if "acl" in query:
            settings["acl_body"] = text
            settings["acl"] = self.headers.get("x-amz-acl", "")
            return self.answer(200)
        m = re.search(r"<LocationConstraint>([^<]*)</LocationConstraint>", text)
        BUCKETS[bucket] = {}
        settings.clear()
        settings["region"] = m.group(1) if m else ""
        settings["acl"] = self.headers.get("x-amz-acl", "")
        settings["create_body"] = text
        self.answer(200, b"", {"Location": "/" + bucket})

    def do_PUT(self):
        data = self.sink() if self.path.startswith("/sink/") else self.start()
        if data is None:
            return
        bucket, key, query = self.split()
        if not key:
            return self.bucket_put(bucket, query, data)
        if bucket not in BUCKETS:
            return self.error(404, "NoSuchBucket", "The specified bucket does not exist")
        source = self.headers.get("x-amz-copy-source")
        if source is not None:
            return self.copy(bucket, key, query, source)
        if "uploadId" in query:
            upload = UPLOADS.get(query["uploadId"][0])
            if upload is None:
                return self.error(404, "NoSuchUpload", "The specified upload does not exist.")
            number = int(query["partNumber"][0])
            if key == "fail-part-2" and number == 2:
                return self.error(500, "InternalError", "We encountered an internal error. Please try again.")
            upload["parts"][number] = data
            return self.answer(200, b"", {"ETag": "\"%s\"" % hashlib.md5(data).hexdigest()})
        if "partNumber" in query:
            BUCKETS[bucket][key + ".part" + query["partNumber"][0]] = data
            return self.answer(200, b"", {"ETag": "\"%s\"" % hashlib.md5(data).hexdigest()})
        if self.headers.get("If-None-Match") == "*" and key in BUCKETS[bucket]:
            return self.error(412, "PreconditionFailed", "At least one of the pre-conditions you specified did not hold")
        BUCKETS[bucket][key] = data
        META[(bucket, key)] = self.stored_headers()
        self.answer(200, b"", {"ETag": "\"%s\"" % hashlib.md5(data).hexdigest()})

    def stored_headers(self):
        return {name.lower(): value for name, value in self.headers.items()
                if name.lower().startswith("x-amz-meta-") or name.lower() == "x-amz-storage-class"}

    def copy(self, bucket, key, query, source):
        path, _, version = urllib.parse.unquote(source).partition("?versionId=")
        parts = path.lstrip("/").split("/", 1)
        if len(parts) != 2 or parts[1] not in BUCKETS.get(parts[0], {}):
            return self.error(404, "NoSuchKey", "The specified key does not exist.")
        if parts[1] == "error-doc":
            # S3 can fail a copy after its 200 status line.
            return self.xml("<Error><Code>InternalError</Code><Message>We encountered an internal error. Please try "
                            "again.</Message></Error>")
        data = BUCKETS[parts[0]][parts[1]]
        wanted = self.headers.get("x-amz-copy-source-range")
        if wanted:
            m = re.fullmatch(r"bytes=(\d+)-(\d+)", wanted)
            data = data[int(m.group(1)):int(m.group(2)) + 1]
        etag = "&quot;%s&quot;" % hashlib.md5(data).hexdigest()
        if "uploadId" in query:
            upload = UPLOADS.get(query["uploadId"][0])
            if upload is None:
                return self.error(404, "NoSuchUpload", "The specified upload does not exist.")
            upload["parts"][int(query["partNumber"][0])] = data
            return self.xml("<CopyPartResult><LastModified>%s</LastModified><ETag>%s</ETag></CopyPartResult>"
                            % (CREATED, etag))
        BUCKETS[bucket][key] = data
        if self.headers.get("x-amz-metadata-directive") == "REPLACE":
            META[(bucket, key)] = self.stored_headers()
        else:
            META[(bucket, key)] = dict(META.get((parts[0], parts[1]), {}))
        if version:
            META[(bucket, key)]["x-amz-meta-copied-version"] = version
        self.xml("<CopyObjectResult><LastModified>%s</LastModified><ETag>%s</ETag></CopyObjectResult>"
                 % (CREATED, etag))

    def list_parts(self, query):
        upload = UPLOADS.get(query["uploadId"][0])
        if upload is None:
            return self.error(404, "NoSuchUpload", "The specified upload does not exist.")
        marker = int(query.get("part-number-marker", ["0"])[0] or "0")
        limit = int(query.get("max-parts", ["2"])[0])
        numbers = [n for n in sorted(upload["parts"]) if n > marker]
        page, more = numbers[:limit], len(numbers) > limit
        parts = "".join("<Part><PartNumber>%d</PartNumber><LastModified>%s</LastModified><ETag>&quot;%s&quot;</ETag>"
                        "<Size>%d</Size></Part>" % (n, CREATED, hashlib.md5(upload["parts"][n]).hexdigest(),
                                                    len(upload["parts"][n])) for n in page)
        self.xml("<ListPartsResult xmlns=\"%s\"><Bucket>%s</Bucket><Key>%s</Key><UploadId>%s</UploadId>"
                 "<Owner><ID>owner-1</ID><DisplayName>tester</DisplayName></Owner>"
                 "<IsTruncated>%s</IsTruncated><NextPartNumberMarker>%d</NextPartNumberMarker>%s</ListPartsResult>"
                 % (NS, upload["bucket"], xml_escape(upload["key"]), query["uploadId"][0],
                    "true" if more else "false", page[-1] if page else 0, parts))

    def sink(self):
        """The upload benchmark's bucket "sink": bodies are read and hashed as
        they arrive and not kept, so that a 1 GiB upload holds no memory.
        Answers the request itself and gives None."""
        self.note()
        length = int(self.headers.get("Content-Length", "0") or "0")
        digest = hashlib.md5()
        while length > 0:
            chunk = self.rfile.read(min(length, 1 << 20))
            if not chunk:
                break
            digest.update(chunk)
            length -= len(chunk)
        _, key, query = self.split()
        if self.command == "POST" and "uploads" in query:
            return self.xml("<InitiateMultipartUploadResult xmlns=\"%s\"><Bucket>sink</Bucket><Key>%s</Key>"
                            "<UploadId>sink-upload</UploadId></InitiateMultipartUploadResult>" % (NS, xml_escape(key)))
        if self.command == "GET":
            return self.xml("<ListPartsResult xmlns=\"%s\"><IsTruncated>false</IsTruncated></ListPartsResult>" % NS)
        if self.command == "POST":
            return self.xml("<CompleteMultipartUploadResult xmlns=\"%s\"><ETag>&quot;sink&quot;</ETag>"
                            "</CompleteMultipartUploadResult>" % NS)
        self.answer(200, b"", {"ETag": "\"%s\"" % digest.hexdigest()})
        return None

    def do_POST(self):
        data = self.sink() if self.path.startswith("/sink/") else self.start()
        if data is None:
            return
        bucket, key, query = self.split()
        if bucket not in BUCKETS or not key:
            return self.error(404, "NoSuchBucket", "The specified bucket does not exist")
        if "uploads" in query:
            upload_id = "upload-%d" % (len(UPLOADS) + 1)
            UPLOADS[upload_id] = {"bucket": bucket, "key": key, "parts": {}, "headers": self.stored_headers()}
            return self.xml("<InitiateMultipartUploadResult xmlns=\"%s\"><Bucket>%s</Bucket><Key>%s</Key>"
                            "<UploadId>%s</UploadId></InitiateMultipartUploadResult>"
                            % (NS, bucket, xml_escape(key), upload_id))
        upload = UPLOADS.get(query.get("uploadId", [""])[0])
        if upload is None:
            return self.error(404, "NoSuchUpload", "The specified upload does not exist.")
        listed = re.findall(r"<Part><PartNumber>(\d+)</PartNumber><ETag>([^<]*)</ETag></Part>", data.decode())
        if not listed:
            return self.error(400, "MalformedXML", "The XML you provided was not well-formed")
        whole = b""
        for number, etag in listed:
            part = upload["parts"].get(int(number))
            if part is None or etag.strip('"').replace("&quot;", "") != hashlib.md5(part).hexdigest():
                return self.error(400, "InvalidPart", "One or more of the specified parts could not be found.")
            whole += part
        if self.headers.get("If-None-Match") == "*" and key in BUCKETS[bucket]:
            return self.error(412, "PreconditionFailed", "At least one of the pre-conditions you specified did not hold")
        BUCKETS[bucket][key] = whole
        META[(bucket, key)] = upload["headers"]
        del UPLOADS[query["uploadId"][0]]
        self.xml("<CompleteMultipartUploadResult xmlns=\"%s\"><Bucket>%s</Bucket><Key>%s</Key>"
                 "<ETag>&quot;%s-%d&quot;</ETag></CompleteMultipartUploadResult>"
                 % (NS, bucket, xml_escape(key), hashlib.md5(whole).hexdigest(), len(listed)))

    def do_DELETE(self):
        if self.start() is None:
            return
        bucket, key, query = self.split()
        if not key:
            if bucket not in BUCKETS:
                return self.error(404, "NoSuchBucket", "The specified bucket does not exist")
            if BUCKETS[bucket] and query.get("force_delete", [""])[0] != "true":
                return self.error(409, "BucketNotEmpty", "The bucket you tried to delete is not empty")
            del BUCKETS[bucket]
            SETTINGS.pop(bucket, None)
            return self.answer(204)
        if "uploadId" in query:
            if UPLOADS.pop(query["uploadId"][0], None) is None:
                return self.error(404, "NoSuchUpload", "The specified upload does not exist.")
            return self.answer(204)
        BUCKETS.get(bucket, {}).pop(key, None)
        META.pop((bucket, key), None)
        self.answer(204)


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
print("PORT %d" % server.server_address[1], flush=True)
server.serve_forever()
