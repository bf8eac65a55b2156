# An aiosmtpd server on 127.0.0.1 that stores every message byte for byte:
# folder/message.N holds "MAIL FROM", the RCPT lines and the data. Scripted
# answers: RCPT of full@... gets 452; with "noehlo" EHLO gets 500; AUTH
# PLAIN and LOGIN accept user "ann" with password "pw"; VRFY knows
# ann@x.example; EXPN of list@x.example answers three members, anything else
# 550. With "discard" the
# messages are counted, not stored (the benchmark's sink). An optional third
# argument is the lifetime in seconds (60). Messages up to 128 MiB are taken
# (the benchmark's 50 MB attachment grows by a third in Base64).
import socket, sys, time
from aiosmtpd.controller import Controller
from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword, syntax

folder, mode = sys.argv[1], sys.argv[2]
count = [0]

class Handler:
    async def handle_EHLO(self, server, session, envelope, hostname, responses):
        if mode == "noehlo":
            return ["500 EHLO not here"]
        session.host_name = hostname
        return responses
    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.startswith("full@"):
            return "452 mailbox full"
        envelope.rcpt_tos.append(address)
        return "250 OK"
    async def handle_VRFY(self, server, session, envelope, address):
        if address == "ann@x.example":
            return "250 Ann <ann@x.example>"
        return "550 unknown user"
    async def handle_DATA(self, server, session, envelope):
        count[0] += 1
        if mode == "discard":
            return "250 taken"
        with open("%s/message.%d" % (folder, count[0]), "wb") as f:
            f.write(b"MAIL FROM:" + envelope.mail_from.encode() + b"\n")
            for r in envelope.rcpt_tos:
                f.write(b"RCPT TO:" + r.encode() + b"\n")
            f.write(envelope.original_content)
        return "250 stored"

def check(server, session, envelope, mechanism, data):
    ok = isinstance(data, LoginPassword) and data.login == b"ann" and data.password == b"pw"
    return AuthResult(success=ok)

class ListServer(SMTP):
    @syntax("EXPN <list>")
    async def smtp_EXPN(self, arg):
        if arg != "list@x.example":
            await self.push("550 no such list")
            return
        await self.push("250-Ann <ann@x.example>")
        await self.push("250-Bob <bob@x.example>")
        await self.push("250 Cy <cy@x.example>")

class ListController(Controller):
    def factory(self):
        return ListServer(self.handler, **self.SMTP_kwargs)

probe = socket.socket()
probe.bind(("127.0.0.1", 0))
port = probe.getsockname()[1]
probe.close()
# The server's own name is given: without it every connection looks the
# machine's name up (socket.getfqdn) in the one thread that serves them
# all, and where that name is in no hosts file and the DNS server is slow
# to answer, the greeting comes after the client's Timeout (and the start's
# trial connection after ready_timeout). A loaded machine starts slowly.
controller = ListController(Handler(), hostname="127.0.0.1", port=port, server_hostname="localhost",
                        ready_timeout=30, authenticator=check,
                        auth_require_tls=False, auth_exclude_mechanism=["CRAM-MD5"],
                        data_size_limit=128 * 1024 * 1024)
controller.start()
print("PORT", port, flush=True)
time.sleep(int(sys.argv[3]) if len(sys.argv) > 3 else 60)
controller.stop()
