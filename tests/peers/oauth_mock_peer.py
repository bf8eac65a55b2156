#!/usr/bin/python3
"""Mock OAuth 2.0 authorization server for the OAuth client tests, on
127.0.0.1 at a port the system picks (printed as "PORT <n>"). Every request
is logged to the file argv[1] as "REQ <method> <target>", one
"H <name>: <value>" per header and "B <body>"; argv[2] is the public key
(PEM) that checks signed JWT assertions with python3-jwt; argv[3] is the
number of seconds after which the server stops by itself.

Routes:
  /token             a Bearer token (a JWT whose payload names the grant)
                     with a refresh token and expires_in "3599"
  /token/error       200 with error invalid_grant, error_description bad
  /token/form        a form-encoded body instead of JSON
  /token/400         400 with error invalid_client, error_description
                     "unknown client"
  /token/echo        answers the request's form field "answer" as it is,
                     with the status of the field "status" (default 200)
  /token/wide?n=N    a token answer with N further members m0 .. m<N-1>
  /token/mac         a token of token_type MAC
  /jwt               checks the assertion or client_assertion (RS256, the
                     key of argv[2]) and answers a token, or error
                     invalid_assertion with the reason
  /device            the device answer: device_code dc1, user_code UC-1,
                     verification_uri, expires_in 60, interval 1
  /devicetoken       authorization_pending, then slow_down, then a token;
                     unsupported_grant_type (400) unless the request is
                     RFC 8628's (grant type
                     urn:ietf:params:oauth:grant-type:device_code with
                     device_code dc1) or the draft's (grant type
                     http://oauth.net/grant_type/device/1.0 with code dc1)
  /devicetoken/never authorization_pending for ever
  /tokeninfo         200 with Audience and expires_in for token "good",
                     400 with error invalid_token otherwise
  /tokeninfo/html    an HTML page
  /authorize         the authorization endpoint: a 302 to redirect_uri with
                     code "code-<n>" and the request's state (error
                     access_denied when the scope is "deny"); the
                     code_challenge is kept, and /token then wants the
                     code_verifier whose S256 hash it is (RFC 7636)
  /adminconsent      a 302 to redirect_uri with tenant T-1, admin_consent
                     True and the state
  /discovery         the services list of an Office 365 discovery for the
                     Bearer token "good" (401 for another)
"""
import base64
import hashlib
import json
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlsplit

import jwt

LOG = sys.argv[1]
PUBLIC_KEY = open(sys.argv[2]).read()
LIFETIME = float(sys.argv[3]) if len(sys.argv) > 3 else 60
LOCK = threading.Lock()
DEVICE_POLLS = [0]
CHALLENGES = {}


def b64(data):
    return base64.urlsafe_b64encode(data).rstrip(b"=").decode()


def access_token(grant):
    payload = json.dumps({"sub": "user-1", "grant": grant, "scope": "a/b"}).encode()
    return b64(b'{"alg":"none"}') + "." + b64(payload) + ".sig"


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, body, content_type="application/json"):
        data = body.encode() if isinstance(body, str) else json.dumps(body).encode()
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def record(self, body):
        with LOCK, open(LOG, "a") as log:
            log.write("REQ %s %s\n" % (self.command, self.path))
            for name, value in self.headers.items():
                log.write("H %s: %s\n" % (name, value))
            log.write("B %s\n" % body)

    def do_GET(self):
        self.record("")
        url = urlsplit(self.path)
        query = parse_qs(url.query)
        if url.path == "/adminconsent":
            one = {k: v[0] for k, v in query.items()}
            location = "%s?tenant=T-1&admin_consent=True&state=%s" % (one.get("redirect_uri", ""), one.get("state", ""))
            self.send_response(302)
            self.send_header("Location", location)
            self.send_header("Content-Length", "0")
            self.end_headers()
        elif url.path == "/discovery":
            if self.headers.get("Authorization") != "Bearer good":
                self.answer(401, {"error": "invalid_token"})
            else:
                self.answer(200, {"value": [
                    {"capability": "Contacts", "serviceApiVersion": "v2.0",
                     "serviceEndpointUri": "https://c.example/api", "serviceResourceId": "https://c.example/"},
                    {"capability": "mail", "serviceApiVersion": "V2.0",
                     "serviceEndpointUri": "https://m.example/api/v2.0", "serviceResourceId": "https://m.example/"}]})
        elif url.path == "/authorize":
            one = {k: v[0] for k, v in query.items()}
            target = one.get("redirect_uri", "")
            pairs = [("state", one["state"])] if "state" in one else []
            if one.get("scope") == "deny":
                pairs = [("error", "access_denied"), ("error_description", "no+way")] + pairs
            else:
                with LOCK:
                    code = "code-%d" % (len(CHALLENGES) + 1)
                    CHALLENGES[code] = one.get("code_challenge", "")
                pairs = [("code", code)] + pairs
            location = target + ("&" if "?" in target else "?") + "&".join("%s=%s" % p for p in pairs)
            self.send_response(302)
            self.send_header("Location", location)
            self.send_header("Content-Length", "0")
            self.end_headers()
        elif url.path == "/tokeninfo":
            if query.get("access_token") == ["good"]:
                self.answer(200, {"Audience": "client-1", "expires_in": 3000})
            else:
                self.answer(400, {"error": "invalid_token", "error_description": "bad token"})
        elif url.path == "/tokeninfo/html":
            self.answer(200, "<html><body>no</body></html>", "text/html")
        else:
            self.answer(404, {"error": "not_found"})

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length).decode()
        self.record(body)
        form = {k: v[0] for k, v in parse_qs(body, keep_blank_values=True).items()}
        path = urlsplit(self.path).path
        grant = form.get("grant_type", "")
        token = {"access_token": access_token(grant), "token_type": "bearer", "expires_in": "3599",
                 "refresh_token": "refresh-2", "id_token": "id-3"}
        if path == "/token":
            challenge = CHALLENGES.get(form.get("code", ""), "")
            if challenge:
                verifier = form.get("code_verifier", "")
                if b64(hashlib.sha256(verifier.encode()).digest()) != challenge:
                    self.answer(400, {"error": "invalid_grant", "error_description": "PKCE"})
                    return
            self.answer(200, token)
        elif path == "/token/error":
            self.answer(200, {"error": "invalid_grant", "error_description": "bad"})
        elif path == "/token/form":
            self.answer(200, "access_token=x&token_type=bearer", "application/x-www-form-urlencoded")
        elif path == "/token/400":
            self.answer(400, {"error": "invalid_client", "error_description": "unknown client"})
        elif path == "/token/echo":
            self.answer(int(form.get("status", "200")), form.get("answer", ""))
        elif path == "/token/wide":
            n = int(parse_qs(urlsplit(self.path).query).get("n", ["0"])[0])
            members = ",".join('"m%d":"v%d"' % (i, i) for i in range(n))
            self.answer(200, '{"access_token":"wide","token_type":"bearer",%s,"expires_in":60}' % members)
        elif path == "/token/mac":
            token["token_type"] = "MAC"
            self.answer(200, token)
        elif path == "/jwt":
            assertion = form.get("assertion") or form.get("client_assertion") or ""
            try:
                claims = jwt.decode(assertion, PUBLIC_KEY, algorithms=["RS256"],
                                    options={"verify_aud": False})
                token["access_token"] = access_token("jwt:" + claims.get("iss", ""))
                self.answer(200, token)
            except Exception as e:  # the reason goes back to the test
                self.answer(200, {"error": "invalid_assertion", "error_description": str(e)})
        elif path == "/device":
            self.answer(200, {"device_code": "dc1", "user_code": "UC-1",
                              "verification_uri": "http://127.0.0.1/verify", "expires_in": 60, "interval": 1})
        elif path == "/devicetoken":
            rfc = grant == "urn:ietf:params:oauth:grant-type:device_code" and form.get("device_code") == "dc1"
            draft = grant == "http://oauth.net/grant_type/device/1.0" and form.get("code") == "dc1"
            if not (rfc or draft):
                self.answer(400, {"error": "unsupported_grant_type"})
                return
            with LOCK:
                DEVICE_POLLS[0] += 1
                n = DEVICE_POLLS[0]
            if n == 1:
                self.answer(400, {"error": "authorization_pending"})
            elif n == 2:
                self.answer(400, {"error": "slow_down"})
            else:
                self.answer(200, token)
        elif path == "/devicetoken/never":
            self.answer(400, {"error": "authorization_pending"})
        else:
            self.answer(404, {"error": "not_found"})


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
print("PORT %d" % server.server_address[1], flush=True)
threading.Timer(LIFETIME, server.shutdown).start()
server.serve_forever()
