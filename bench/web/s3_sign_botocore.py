#!/usr/bin/python3
"""The peer of s3_sign_bench: botocore's S3SigV4Auth signs every request of
the file named by the first argument (lines "method<TAB>url<TAB>query<TAB>
header-name<TAB>header-value", the query already encoded) with an
x-amz-content-sha256 header, as botocore's S3 client does, and prints the
seconds that the signing loop took."""
import sys
import time

from botocore.auth import S3SigV4Auth
from botocore.awsrequest import AWSRequest
from botocore.credentials import Credentials

EMPTY = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"
requests = []
with open(sys.argv[1], encoding="utf-8") as lines:
    for line in lines:
        method, url, query, name, value = line.rstrip("\n").split("\t")
        requests.append((method, url + ("?" + query if query else ""), name, value))
signer = S3SigV4Auth(Credentials("AKIDBENCH", "bench/secret+key"), "s3", "eu-west-1")
start = time.perf_counter()
for method, url, name, value in requests:
    request = AWSRequest(method=method, url=url, headers={name: value, "x-amz-content-sha256": EMPTY})
    signer.add_auth(request)
print("%.6f" % (time.perf_counter() - start))
