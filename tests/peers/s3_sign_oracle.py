#!/usr/bin/python3
"""Signs requests with botocore's signers, the reference of the S3 signer tests.

Reads one JSON object per line from the file named by the first argument:
  mode     "v4h" (Version 4, Authorization header), "v4q" (presigned query)
           or "v2" (Version 2)
  method, url, time (ISO basic, e.g. 20240131T235959Z), region, service,
  access, secret, token (may be empty), expires (query form), query and
  headers (lists of [name, value]; the headers as the client sends them)
and writes one line per request: the Authorization value (v4h, v2) or the
signature (v4q), a tab, and the canonical request (v4) or string to sign
(v2) with every line break written as the two characters \\n.
"""
import json
import sys
import urllib.parse

from botocore.auth import HmacV1Auth, S3SigV4Auth, S3SigV4QueryAuth
from botocore.awsrequest import AWSRequest, HTTPHeaders
from botocore.credentials import Credentials


class V2Signer(HmacV1Auth):
    # The client sends x-amz-date, so the Date line stays empty.
    def _get_date(self):
        return ""


def sign(case):
    credentials = Credentials(case["access"], case["secret"], case.get("token") or None)
    headers = HTTPHeaders()
    for name, value in case["headers"]:
        headers[name] = value
    if case["mode"] == "v2":
        split = urllib.parse.urlsplit(case["url"])
        query = "&".join(name + ("=" + value if value else "") for name, value in case["query"])
        split = split._replace(query=query)
        host = split.netloc
        auth_path = split.path or "/"
        if ".s3" in host:
            auth_path = "/" + host[:host.index(".s3")] + auth_path
        signer = V2Signer(credentials)
        text = signer.canonical_string(case["method"], split, headers, auth_path=auth_path)
        return "AWS %s:%s" % (case["access"], signer.sign_string(text)), text
    request = AWSRequest(method=case["method"], url=case["url"], headers=headers, params=list(map(tuple, case["query"])))
    request.context["timestamp"] = case["time"]
    if case["mode"] == "v4q":
        signer = S3SigV4QueryAuth(credentials, case["service"], case["region"], case["expires"])
        signer._modify_request_before_signing(request)
    else:
        signer = S3SigV4Auth(credentials, case["service"], case["region"])
    canonical = signer.canonical_request(request)
    signature = signer.signature(signer.string_to_sign(request, canonical), request)
    if case["mode"] == "v4q":
        return signature, canonical
    names = signer.signed_headers(signer.headers_to_sign(request))
    return ("AWS4-HMAC-SHA256 Credential=%s,SignedHeaders=%s,Signature=%s"
            % (signer.scope(request), names, signature)), canonical


with open(sys.argv[1], encoding="utf-8") as cases:
    for line in cases:
        if line.strip():
            value, text = sign(json.loads(line))
            print("%s\t%s" % (value, text.replace("\n", "\\n")))
