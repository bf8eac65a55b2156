#!/usr/bin/python3
"""A loopback stand-in for the services that hand out temporary AWS
credentials: the instance metadata service, the security token service and
an ADFS sign-on page. Arguments: the log file, the long-term keys
"ACCESSKEY:SECRET" that must sign AssumeRole (checked with botocore's
SigV4Auth for service "sts" in us-east-1), and the keys "ACCESSKEY:SECRET"
that every flow hands out (the S3 fake's, so that the S3 requests made with
them pass its signature check). Prints "PORT <n>" when it listens.

  PUT /latest/api/token                         the IMDSv2 session token
                                                (needs the TTL header)
  GET /latest/meta-data/iam/security-credentials/[role]
                                                the role name, then its JSON
                                                credentials; with a token
                                                header it must be the one
                                                handed out
  GET /?Action=AssumeRole&...                   signed: AssumeRoleResponse
  GET /?Action=AssumeRoleWithSAML&...           SAMLAssertion must be
                                                "PHNhbWw+ZmFrZTwvc2FtbD4="
  GET /adfs?loginToRp=...                       Basic user "adfs"/"adfs pw":
                                                a page with the assertion
  GET /adfs-empty?loginToRp=...                 a page without it

Each request is logged as "METHOD PATH" and, per line, the headers it
carried that the tests look at. Answers expire an hour from now.
"""
import base64
import datetime
import hmac
import http.server
import re
import sys
import urllib.parse

LOG = open(sys.argv[1], "a", buffering=1)
LONG_ACCESS, LONG_SECRET = sys.argv[2].split(":", 1)
ISSUED_ACCESS, ISSUED_SECRET = sys.argv[3].split(":", 1)
ISSUED_TOKEN = "FwoGZXIvYXdzEXAMPLEtoken"
IMDS_TOKEN = "AQAEAimds-session-token"
ASSERTION = "PHNhbWw+ZmFrZTwvc2FtbD4="
ROLE = "velquor-test-role"
LOGGED = ("x-aws-ec2-metadata-token-ttl-seconds", "x-aws-ec2-metadata-token", "x-amz-security-token",
          "authorization", "user-agent")


def expiration():
    later = datetime.datetime.now(datetime.timezone.utc) + datetime.timedelta(hours=1)
    return later.strftime("%Y-%m-%dT%H:%M:%SZ")


def credentials_xml(action):
    return ("<%sResponse xmlns=\"https://sts.amazonaws.com/doc/2011-06-15/\"><%sResult><Credentials>"
            "<AccessKeyId>%s</AccessKeyId><SecretAccessKey>%s</SecretAccessKey>"
            "<SessionToken>%s</SessionToken><Expiration>%s</Expiration></Credentials>"
            "<AssumedRoleUser><Arn>arn:aws:sts::123456789012:assumed-role/demo/s</Arn></AssumedRoleUser>"
            "</%sResult></%sResponse>" % (action, action, ISSUED_ACCESS, ISSUED_SECRET, ISSUED_TOKEN, expiration(),
                                            action, action))


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, body, content_type="text/plain"):
        data = body.encode()
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def note(self):
        LOG.write("%s %s\n" % (self.command, self.path))
        for name in LOGGED:
            value = self.headers.get(name)
            if value is not None:
                LOG.write("  %s: %s\n" % (name, value))

    def check_sts_signature(self):
        from botocore.auth import SigV4Auth
        from botocore.awsrequest import AWSRequest, HTTPHeaders
        from botocore.credentials import Credentials
        auth = self.headers.get("Authorization", "")
        m = re.fullmatch(r"AWS4-HMAC-SHA256 Credential=([^,]+), ?SignedHeaders=([^,]+), ?Signature=([0-9a-f]{64})",
                         auth)
        if not m:
            return "no signature"
        credential, signed, given = m.group(1), m.group(2).split(";"), m.group(3)
        parts = credential.split("/")
        timestamp = self.headers.get("x-amz-date", "")
        if len(parts) != 5 or parts[0] != LONG_ACCESS or parts[2:] != ["us-east-1", "sts", "aws4_request"]:
            return "bad credential " + credential
        headers = HTTPHeaders()
        for name in signed:
            for value in self.headers.get_all(name, []):
                headers[name] = value
        url = urllib.parse.urlsplit(self.path)
        request = AWSRequest(method="GET", url="http://%s%s?%s" % (self.headers.get("Host", ""), url.path, url.query),
                             headers=headers)
        request.context["timestamp"] = timestamp
        signer = SigV4Auth(Credentials(LONG_ACCESS, LONG_SECRET), "sts", "us-east-1")
        canonical = signer.canonical_request(request)
        expected = signer.signature(signer.string_to_sign(request, canonical), request)
        return None if hmac.compare_digest(expected, given) else "signature mismatch:\n" + canonical

    def do_PUT(self):
        self.note()
        if self.path != "/latest/api/token" or "x-aws-ec2-metadata-token-ttl-seconds" not in self.headers:
            return self.answer(400, "bad token request")
        self.answer(200, IMDS_TOKEN)

    def do_GET(self):
        self.note()
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query, keep_blank_values=True)
        prefix = "/latest/meta-data/iam/security-credentials/"
        if url.path.startswith(prefix):
            token = self.headers.get("x-aws-ec2-metadata-token")
            if token is not None and token != IMDS_TOKEN:
                return self.answer(401, "bad token")
            role = url.path[len(prefix):]
            if role == "":
                return self.answer(200, ROLE)
            if role != ROLE:
                return self.answer(404, "no such role")
            return self.answer(200, '{"Code": "Success", "Type": "AWS-HMAC", "AccessKeyId": "%s", '
                               '"SecretAccessKey": "%s", "Token": "%s", "Expiration": "%s"}'
                               % (ISSUED_ACCESS, ISSUED_SECRET, ISSUED_TOKEN, expiration()), "application/json")
        if url.path in ("/adfs", "/adfs-empty"):
            expected = "Basic " + base64.b64encode(b"adfs:adfs pw").decode()
            if self.headers.get("Authorization") != expected:
                self.send_response(401)
                self.send_header("WWW-Authenticate", "Basic realm=\"adfs\"")
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            field = '<input type="hidden" name="SAMLResponse" value="%s" />' % ASSERTION
            return self.answer(200, "<html><body><form method=\"post\">%s</form></body></html>"
                               % (field if url.path == "/adfs" else ""), "text/html")
        action = query.get("Action", [""])[0]
        if action == "AssumeRole":
            why = self.check_sts_signature()
            if why is not None:
                LOG.write("REFUSED %s\n" % why.splitlines()[0])
                return self.answer(403, "<ErrorResponse><Error><Code>SignatureDoesNotMatch</Code><Message>%s"
                                   "</Message></Error></ErrorResponse>" % why.splitlines()[0], "text/xml")
            return self.answer(200, credentials_xml("AssumeRole"), "text/xml")
        if action == "AssumeRoleWithSAML":
            if query.get("SAMLAssertion", [""])[0] != ASSERTION:
                return self.answer(400, "<ErrorResponse><Error><Code>InvalidIdentityToken</Code></Error>"
                                   "</ErrorResponse>", "text/xml")
            return self.answer(200, credentials_xml("AssumeRoleWithSAML"), "text/xml")
        self.answer(404, "not found")


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
print("PORT %d" % server.server_address[1], flush=True)
server.serve_forever()
