#!/usr/bin/python3
"""The peer of the WebForm and WebUpload tests: an HTTP server on 127.0.0.1
that answers every request with a JSON account of it. The body is read as
a browser's form submission is read on the server: a URL-encoded body and
the query with urllib.parse, a multipart body with the email package (the
parts with their names, filenames, types and decoded data, and the
defects the parser found) and with werkzeug's form parser (python3-werkzeug:
its fields and files as a WSGI application receives them). /status/N
answers with status N.

Usage: form_echo_peer.py  (prints "PORT <n>" once it listens)"""
import base64
import email
import email.header
import email.policy
import io
import json
import sys
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

import werkzeug.formparser


def decoded_words(text):
    if text is None or "=?" not in text:
        return text
    return str(email.header.make_header(email.header.decode_header(text)))


def multipart(content_type, body):
    message = email.message_from_bytes(
        b"MIME-Version: 1.0\r\nContent-Type: " + content_type.encode("latin-1") + b"\r\n\r\n" + body,
        policy=email.policy.HTTP)
    defects = [type(d).__name__ for d in message.defects]
    parts = []
    for part in message.iter_parts():
        defects += [type(d).__name__ for d in part.defects]
        disposition = part.get("Content-Disposition")
        parts.append({
            "disposition": None if disposition is None else str(disposition),
            "name": part.get_param("name", header="content-disposition"),
            "filename": decoded_words(part.get_filename()),
            "content_type": part.get("Content-Type"),
            "transfer_encoding": part.get("Content-Transfer-Encoding"),
            "data": base64.b64encode(part.get_payload(decode=True) or b"").decode(),
        })
    return {"boundary": message.get_boundary(), "parts": parts, "defects": defects,
            "multipart": message.is_multipart()}


def werkzeug_form(content_type, body):
    environ = {"REQUEST_METHOD": "POST", "CONTENT_TYPE": content_type, "CONTENT_LENGTH": str(len(body)),
               "wsgi.input": io.BytesIO(body)}
    _, form, files = werkzeug.formparser.parse_form_data(environ)
    return {"fields": list(form.items(multi=True)),
            "files": [[name, f.filename, base64.b64encode(f.read()).decode()] for name, f in files.items(multi=True)]}


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length > 0 else b""
        target = urllib.parse.urlsplit(self.path)
        status = 200
        if target.path.startswith("/status/"):
            status = int(target.path[len("/status/"):])
        content_type = self.headers.get("Content-Type") or ""
        account = {
            "method": self.command,
            "target": self.path,
            "query": urllib.parse.parse_qsl(target.query, keep_blank_values=True),
            "content_types": self.headers.get_all("Content-Type") or [],
            "length": len(body),
            "body": base64.b64encode(body).decode(),
        }
        if content_type.startswith("application/x-www-form-urlencoded"):
            account["form"] = urllib.parse.parse_qsl(body.decode("ascii", "replace"), keep_blank_values=True)
        elif content_type.lower().startswith("multipart/"):
            account.update(multipart(content_type, body))
            account["werkzeug"] = werkzeug_form(content_type, body)
        out = json.dumps(account).encode()
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(out)))
        self.end_headers()
        self.wfile.write(out)

    do_GET = do_POST = do_PUT = answer


def main():
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    print("PORT %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
