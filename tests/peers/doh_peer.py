# A DNS-over-HTTPS server for the DNS tests on 127.0.0.1 (RFC 8484): POST
# and GET of application/dns-message at /dns-query, and the JSON form at
# /resolve, answered with dnslib. Every request is logged as one line:
# method, path with query, content type, body in hex. Its port is printed
# as "PORT <n>"; it ends after the lifetime given.
#   doh_peer.py <cert.pem> <key.pem> <log file> <lifetime seconds>
import base64
import json
import ssl
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from dnslib import A, DNSRecord, MX, QTYPE, RR

cert, key, log_file, lifetime = sys.argv[1], sys.argv[2], sys.argv[3], float(sys.argv[4])
lock = threading.Lock()


def log(line):
    with lock:
        with open(log_file, "a") as f:
            f.write(line + "\n")


def records(name, qtype):
    if qtype == QTYPE.MX:
        return [RR(name, QTYPE.MX, rdata=MX("mail." + name, 10), ttl=120)]
    return [RR(name, QTYPE.A, rdata=A("192.0.2.80"), ttl=120)]


class Handler(BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def send(self, status, content_type, body):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def wire(self, query):
        request = DNSRecord.parse(query)
        reply = request.reply()
        for rr in records(str(request.q.qname), request.q.qtype):
            reply.add_answer(rr)
        self.send(200, "application/dns-message", reply.pack())

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        log("POST %s %s %s %s" % (self.path, self.headers.get("Content-Type"), self.headers.get("Accept"), body.hex()))
        self.wire(body)

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        args = urllib.parse.parse_qs(url.query)
        log("GET %s %s" % (self.path, self.headers.get("Accept")))
        if url.path == "/dns-query":
            text = args["dns"][0]
            self.wire(base64.urlsafe_b64decode(text + "=" * (-len(text) % 4)))
            return
        name = args["name"][0]
        qtype = int(args["type"][0])
        fqdn = name if name.endswith(".") else name + "."
        answer = {"Status": 0, "TC": False, "RD": True, "RA": True, "AD": False, "CD": "cd" in args,
                  "Question": [{"name": fqdn, "type": qtype}], "Comment": "fixture"}
        if name.startswith("nx."):
            answer["Status"] = 3
        else:
            answer["Answer"] = [{"name": fqdn, "type": qtype, "TTL": 120,
                                 "data": "10 mail." + fqdn if qtype == 15 else "192.0.2.80"}]
            answer["Authority"] = [{"name": fqdn, "type": 2, "TTL": 7, "data": "ns." + fqdn}]
        self.send(200, "application/dns-json", json.dumps(answer).encode())


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
threading.Thread(target=server.serve_forever, daemon=True).start()
print("PORT", server.server_address[1], flush=True)
time.sleep(lifetime)
