#!/usr/bin/python3
r"""The SOAP tests' service: spyne's SOAP 1.1 application under wsgiref on
127.0.0.1, on a port of its own choosing, printed as "PORT <n>".

  soap_spyne_peer.py LOGFILE SECONDS

Methods of the namespace urn:calc: Add(a, b) -> AddResult, Echo(text) ->
EchoResult, Fail(reason) -> a Client fault without faultactor,
FailWithActor -> a Server fault naming urn:calc:actor (faults are 500 with
text/xml). Every request is logged to LOGFILE as "REQ <method> <path>",
one "H <name>: <value>" line per header line as it came (a repeated header
twice), then "B <body>" with its line feeds as "\n". A POST to /html500
gets a 500 with an HTML page instead, one to /badutf8 an Echo answer whose
value holds bytes that are no UTF-8. The server ends by itself after
SECONDS.
"""
import io
import sys
import threading
from wsgiref.simple_server import WSGIRequestHandler, WSGIServer, make_server

from lxml.builder import E
from spyne import Application, Fault, Integer, ServiceBase, Unicode, rpc
from spyne.protocol.soap import Soap11
from spyne.server.wsgi import WsgiApplication


class Soap11ActorWhenSet(Soap11):
    """SOAP 1.1 whose faults carry faultactor only when it is set (the
    element is optional); spyne's own writes an empty one."""

    def fault_to_parent(self, ctx, cls, inst, parent, ns, *args, **kwargs):
        subelts = [
            E("faultcode", "%s:%s" % (self.soap_env, inst.faultcode)),
            E("faultstring", inst.faultstring),
        ]
        if inst.faultactor:
            subelts.append(E("faultactor", inst.faultactor))
        return self._fault_to_parent_impl(ctx, cls, inst, parent, ns, subelts)


class Calc(ServiceBase):
    @rpc(Integer, Integer, _returns=Integer)
    def Add(ctx, a, b):
        return a + b

    @rpc(Unicode, _returns=Unicode)
    def Echo(ctx, text):
        return text

    @rpc(Unicode, _returns=Unicode)
    def Fail(ctx, reason):
        raise Fault(faultcode="Client.Refused", faultstring="refused: %s" % reason)

    @rpc(_returns=Unicode)
    def FailWithActor(ctx):
        raise Fault(faultcode="Server.Broken", faultstring="broken", faultactor="urn:calc:actor")


class Handler(WSGIRequestHandler):
    # The header lines as they came, a repeated one included.
    def get_environ(self):
        env = super().get_environ()
        env["peer.headers"] = list(self.headers.items())
        return env

    def log_message(self, *args):
        pass


def main():
    log_path, seconds = sys.argv[1], float(sys.argv[2])
    soap = WsgiApplication(Application([Calc], tns="urn:calc", in_protocol=Soap11(), out_protocol=Soap11ActorWhenSet()))
    lock = threading.Lock()

    def app(environ, start_response):
        length = int(environ.get("CONTENT_LENGTH") or 0)
        body = environ["wsgi.input"].read(length) if length > 0 else b""
        with lock, open(log_path, "ab") as log:
            log.write(("REQ %s %s\n" % (environ["REQUEST_METHOD"], environ.get("PATH_INFO", ""))).encode())
            for name, value in environ["peer.headers"]:
                log.write(("H %s: %s\n" % (name, value)).encode())
            log.write(b"B " + body.replace(b"\n", b"\\n") + b"\n")
        if environ.get("PATH_INFO") == "/html500":
            start_response("500 Internal Server Error", [("Content-Type", "text/html")])
            return [b"<html><body><h1>500</h1></body></html>"]
        if environ.get("PATH_INFO") == "/badutf8":
            # An Echo answer whose value holds bytes that are no UTF-8.
            start_response("200 OK", [("Content-Type", "text/xml; charset=utf-8")])
            return [b'<?xml version="1.0" encoding="UTF-8"?><soap11env:Envelope xmlns:soap11env='
                    b'"http://schemas.xmlsoap.org/soap/envelope/" xmlns:tns="urn:calc"><soap11env:Body>'
                    b'<tns:EchoResponse><tns:EchoResult>a\xff\xfe\xc3\x28b</tns:EchoResult></tns:EchoResponse>'
                    b'</soap11env:Body></soap11env:Envelope>']
        environ["wsgi.input"] = io.BytesIO(body)
        return soap(environ, start_response)

    server = make_server("127.0.0.1", 0, app, server_class=WSGIServer, handler_class=Handler)
    print("PORT %d" % server.server_port, flush=True)
    threading.Timer(seconds, server.shutdown).start()
    server.serve_forever()


if __name__ == "__main__":
    main()
