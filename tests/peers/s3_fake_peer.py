#!/usr/bin/python3
"""A small S3-compatible server on 127.0.0.1 for the storage tests.

Buckets and objects live in memory. It answers the S3 XML forms: the bucket
list (GET /), an object list (GET /<bucket>, CommonPrefixes with
delimiter=), object PUT, GET (Range: bytes=first-[last] gives 206 with
Content-Range), HEAD and DELETE, and an XML error body for what is missing.
Signatures are not checked. Every request line and its Range header go to
the log file given as the first argument; prints "PORT <n>" when it listens.
"""
import hashlib
import http.server
import re
import sys
import urllib.parse

LOG = open(sys.argv[1], "a", buffering=1) if len(sys.argv) > 1 else None
BUCKETS = {"alpha": {}, "beta": {}}
CREATED = "2026-12-01T10:00:00.000Z"
NS = "http://s3.amazonaws.com/doc/2006-03-01/"


def xml_escape(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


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
        prefix = query.get("prefix", [""])[0]
        delimiter = query.get("delimiter", [""])[0]
        contents, prefixes = [], []
        for key in sorted(BUCKETS[bucket]):
            if not key.startswith(prefix):
                continue
            rest = key[len(prefix):]
            if delimiter and delimiter in rest:
                common = prefix + rest.split(delimiter, 1)[0] + delimiter
                if common not in prefixes:
                    prefixes.append(common)
                continue
            data = BUCKETS[bucket][key]
            contents.append("<Contents><Key>%s</Key><LastModified>%s</LastModified><ETag>&quot;%s&quot;</ETag>"
                            "<Size>%d</Size><Owner><ID>owner-1</ID><DisplayName>tester</DisplayName></Owner>"
                            "<StorageClass>STANDARD</StorageClass></Contents>"
                            % (xml_escape(key), CREATED, hashlib.md5(data).hexdigest(), len(data)))
        common = "".join("<CommonPrefixes><Prefix>%s</Prefix></CommonPrefixes>" % xml_escape(p) for p in prefixes)
        self.xml("<ListBucketResult xmlns=\"%s\"><Name>%s</Name><Prefix>%s</Prefix><KeyCount>%d</KeyCount>"
                 "<MaxKeys>1000</MaxKeys><IsTruncated>false</IsTruncated>%s%s</ListBucketResult>"
                 % (NS, bucket, xml_escape(prefix), len(contents), "".join(contents), common))

    def do_GET(self, head=False):
        self.note()
        bucket, key, query = self.split()
        if not bucket:
            return self.list_buckets()
        if bucket not in BUCKETS:
            return self.error(404, "NoSuchBucket", "The specified bucket does not exist", head)
        if not key:
            return self.list_objects(bucket, query)
        data = BUCKETS[bucket].get(key)
        if data is None:
            return self.error(404, "NoSuchKey", "The specified key does not exist.", head)
        etag = "\"%s\"" % hashlib.md5(data).hexdigest()
        wanted = self.headers.get("Range")
        if wanted:
            m = re.fullmatch(r"bytes=(\d+)-(\d*)", wanted)
            if not m or int(m.group(1)) >= len(data):
                return self.error(416, "InvalidRange", "The requested range is not satisfiable", head)
            first = int(m.group(1))
            last = min(int(m.group(2)), len(data) - 1) if m.group(2) else len(data) - 1
            return self.answer(206, data[first:last + 1],
                               {"ETag": etag, "Content-Range": "bytes %d-%d/%d" % (first, last, len(data))}, head)
        self.answer(200, data, {"ETag": etag, "Content-Type": "application/octet-stream"}, head)

    def do_HEAD(self):
        self.do_GET(head=True)

    def do_PUT(self):
        self.note()
        bucket, key, _ = self.split()
        data = self.body()
        if not key:
            BUCKETS.setdefault(bucket, {})
            return self.answer(200)
        if bucket not in BUCKETS:
            return self.error(404, "NoSuchBucket", "The specified bucket does not exist")
        if "partNumber" in self.path:
            part = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query)["partNumber"][0]
            BUCKETS[bucket][key + ".part" + part] = data
        else:
            BUCKETS[bucket][key] = data
        self.answer(200, b"", {"ETag": "\"%s\"" % hashlib.md5(data).hexdigest()})

    def do_DELETE(self):
        self.note()
        bucket, key, _ = self.split()
        BUCKETS.get(bucket, {}).pop(key, None)
        self.answer(204)


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
print("PORT %d" % server.server_address[1], flush=True)
server.serve_forever()
