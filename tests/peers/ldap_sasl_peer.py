#!/usr/bin/env python3
# A scripted LDAP server for SASL binds on 127.0.0.1: it prints "port N",
# accepts one connection and answers its bind requests, checking each leg
# on its own (hashlib, python3-impacket, python3-gssapi). It prints one line
# per request it reads and ends with the connection or after 20 s.
#   digest USER PASSWORD   DIGEST-MD5: a challenge (result 14), then the
#                          client's response checked, result 0 with rspauth
#   ntlm DOMAIN USER PASSWORD
#                          GSS-SPNEGO carrying NTLM: a challenge message
#                          (result 14), then the NTLMv2 response checked
#   gss                    GSS-SPNEGO carrying Kerberos: the token accepted
#                          with the keytab of KRB5_KTNAME; result 0 with the
#                          reply token
#   refuse LEGS            every SASL mechanism: LEGS legs answered with
#                          result 14 and no credentials, then result 49
#   stray                  a simple bind taken (result 0); a search answered
#                          without end (6 s) by entries under another
#                          message id, never by its own
#   slow                   a simple bind taken; a search answered by four
#                          entries of its own 0.6 s apart, then its result
import hashlib
import hmac
import socket
import struct
import sys
import time

REALM = "example.com"
NONCE = "OA6MG9tEQGm2hh"
SERVER_CHALLENGE = bytes.fromhex("0123456789abcdef")


def say(text):
    sys.stdout.write(text + "\n")
    sys.stdout.flush()


def element(tag, content):
    n = len(content)
    if n < 0x80:
        head = bytes([n])
    elif n < 0x100:
        head = bytes([0x81, n])
    else:
        head = bytes([0x82, n >> 8, n & 0xFF])
    return bytes([tag]) + head + content


def parse(data):
    """The elements of data as (tag, content) pairs."""
    out = []
    i = 0
    while i < len(data):
        tag = data[i]
        n = data[i + 1]
        i += 2
        if n & 0x80:
            count = n & 0x7F
            n = int.from_bytes(data[i:i + count], "big")
            i += count
        out.append((tag, data[i:i + n]))
        i += n
    return out


def read_message(conn, buffered):
    while True:
        if len(buffered) >= 2:
            n = buffered[1]
            header = 2
            if n & 0x80:
                count = n & 0x7F
                if len(buffered) >= 2 + count:
                    n = int.from_bytes(buffered[2:2 + count], "big")
                    header += count
                else:
                    n = None
            if n is not None and len(buffered) >= header + n:
                return buffered[header:header + n], buffered[header + n:]
        chunk = conn.recv(65536)
        if not chunk:
            return None, buffered
        buffered += chunk


def integer(value):
    data = value.to_bytes((value.bit_length() + 8) // 8, "big")
    return element(0x02, data)


def search_entry(message_id, dn):
    attribute = element(0x30, element(0x04, b"cn") + element(0x31, element(0x04, b"x")))
    return element(0x30, integer(message_id) + element(0x64, element(0x04, dn) + element(0x30, attribute)))


def search_done(message_id):
    return element(0x30, integer(message_id) + element(0x65, element(0x0A, b"\0") + element(0x04, b"") +
                                                       element(0x04, b"")))


def answer_search(conn, mode, message_id):
    if mode == "slow":
        for i in range(4):
            time.sleep(0.6)
            conn.sendall(search_entry(message_id, b"cn=own%d" % i))
        conn.sendall(search_done(message_id))
        say("search %d answered" % message_id)
        return
    stray = search_entry(message_id + 1000, b"cn=stray") * 64
    end = time.time() + 6
    try:
        while time.time() < end:
            conn.sendall(stray)
            time.sleep(0.001)
        say("stray entries sent")
    except OSError:
        say("closed by the client")


def bind_response(message_id, code, credentials=None, text=b""):
    body = element(0x0A, bytes([code])) + element(0x04, b"") + element(0x04, text)
    if credentials is not None:
        body += element(0x87, credentials)
    return element(0x30, element(0x02, bytes([message_id])) + element(0x61, body))


def md5(data):
    return hashlib.md5(data).digest()


def hexmd5(data):
    return hashlib.md5(data).hexdigest().encode()


def directives(text):
    out = {}
    for part in text.decode().split(","):
        key, _, value = part.partition("=")
        out[key.strip()] = value.strip().strip('"')
    return out


class Digest:
    def __init__(self, user, password):
        self.user, self.password = user, password

    def leg(self, credentials):
        if credentials is None:
            challenge = 'realm="%s",nonce="%s",qop="auth",charset=utf-8,algorithm=md5-sess' % (REALM, NONCE)
            say("digest challenge")
            return 14, challenge.encode()
        d = directives(credentials)
        if d.get("username") != self.user or d.get("nonce") != NONCE or d.get("realm") != REALM:
            say("digest fields " + credentials.decode())
            return 49, None
        a1 = md5(("%s:%s:%s" % (self.user, REALM, self.password)).encode()) + (
            ":%s:%s" % (NONCE, d["cnonce"])).encode()
        if "authzid" in d:
            a1 += (":" + d["authzid"]).encode()

        def response(a2):
            return hexmd5(hexmd5(a1) + (":%s:%s:%s:%s:" % (NONCE, d["nc"], d["cnonce"], d["qop"])).encode() +
                          hexmd5(a2.encode()))

        if response("AUTHENTICATE:" + d["digest-uri"]).decode() != d.get("response"):
            say("digest bad response")
            return 49, None
        say("digest ok uri=%s authzid=%s" % (d["digest-uri"], d.get("authzid", "")))
        return 0, b"rspauth=" + response(":" + d["digest-uri"])


def av_pair(kind, value):
    return struct.pack("<HH", kind, len(value)) + value


class Ntlm:
    def __init__(self, domain, user, password):
        self.domain, self.user, self.password = domain, user, password

    def leg(self, credentials):
        if credentials is None or not credentials.startswith(b"NTLMSSP\0"):
            say("ntlm no token")
            return 49, None
        kind = struct.unpack("<I", credentials[8:12])[0]
        if kind == 1:
            flags = struct.unpack("<I", credentials[12:16])[0]
            say("ntlm negotiate flags=%08x" % flags)
            target = self.domain.encode("utf-16-le")
            info = av_pair(2, target) + av_pair(1, "SERVER".encode("utf-16-le")) + av_pair(0, b"")
            # Unicode, request target, NTLM, target info, extended security.
            reply_flags = 0x00000001 | 0x00000004 | 0x00000200 | 0x00800000 | 0x00080000 | 0x00010000 | 0x02000000
            offset = 56
            message = (b"NTLMSSP\0" + struct.pack("<I", 2) + struct.pack("<HHI", len(target), len(target), offset) +
                       struct.pack("<I", reply_flags) + SERVER_CHALLENGE + b"\0" * 8 +
                       struct.pack("<HHI", len(info), len(info), offset + len(target)) +
                       bytes([6, 1, 0, 0, 0, 0, 0, 15]) + target + info)
            self.info = info
            return 14, message
        if kind != 3:
            say("ntlm message type %d" % kind)
            return 49, None

        def field(at):
            length, _, offset = struct.unpack("<HHI", credentials[at:at + 8])
            return credentials[offset:offset + length]

        nt = field(20)
        domain = field(28).decode("utf-16-le")
        user = field(36).decode("utf-16-le")
        if len(nt) <= 24:
            say("ntlm v1 response")
            return 49, None
        from impacket import ntlm as imp
        key = imp.NTOWFv2(self.user, self.password, self.domain)
        blob = nt[16:]
        proof = hmac.new(key, SERVER_CHALLENGE + blob, hashlib.md5).digest()
        if user != self.user or domain.upper() != self.domain.upper() or proof != nt[:16]:
            say("ntlm bad response user=%s domain=%s" % (user, domain))
            return 49, None
        say("ntlm ok user=%s domain=%s target-info=%s" % (user, domain, self.info[:-4] in blob))
        return 0, None


class Refuse:
    def __init__(self, legs):
        self.legs = legs

    def leg(self, credentials):
        if self.legs > 0:
            self.legs -= 1
            say("refuse continue")
            return 14, None
        say("refuse 49")
        return 49, None


class Gss:
    def __init__(self):
        import gssapi
        self.context = gssapi.SecurityContext(usage="accept")

    def leg(self, credentials):
        try:
            reply = self.context.step(credentials or b"")
        except Exception as error:  # the reason goes to the test's log
            say("gss error " + str(error).replace("\n", " "))
            return 49, None
        if not self.context.complete:
            say("gss continue")
            return 14, reply or b""
        say("gss ok initiator=%s" % self.context.initiator_name)
        return 0, reply


def main():
    mode = sys.argv[1]
    if mode == "digest":
        mechanism, handler = b"DIGEST-MD5", Digest(sys.argv[2], sys.argv[3])
    elif mode == "ntlm":
        mechanism, handler = b"GSS-SPNEGO", Ntlm(sys.argv[2], sys.argv[3], sys.argv[4])
    elif mode == "refuse":
        mechanism, handler = None, Refuse(int(sys.argv[2]))
    elif mode in ("stray", "slow"):
        mechanism, handler = None, None
    else:
        mechanism, handler = b"GSS-SPNEGO", Gss()
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    listener.settimeout(20)
    say("port %d" % listener.getsockname()[1])
    conn, _ = listener.accept()
    conn.settimeout(20)
    buffered = b""
    while True:
        message, buffered = read_message(conn, buffered)
        if message is None:
            break
        parts = parse(message)
        message_id = int.from_bytes(parts[0][1], "big")
        tag, op = parts[1]
        if tag == 0x42:
            say("unbind %d" % message_id)
            break
        if tag == 0x63 and handler is None:
            say("search %d" % message_id)
            answer_search(conn, mode, message_id)
            continue
        if tag != 0x60:
            say("request %02x" % tag)
            break
        fields = parse(op)
        if fields[2][0] != 0xA3:
            say("bind %d not SASL" % message_id)
            conn.sendall(bind_response(message_id, 0 if handler is None else 7))
            continue
        sasl = parse(fields[2][1])
        credentials = sasl[1][1] if len(sasl) > 1 else None
        say("bind %d %s name=%s credentials=%d" % (message_id, sasl[0][1].decode(), fields[1][1].decode(),
                                                   -1 if credentials is None else len(credentials)))
        if mechanism is not None and sasl[0][1] != mechanism:
            conn.sendall(bind_response(message_id, 7))
            continue
        code, reply = handler.leg(credentials)
        conn.sendall(bind_response(message_id, code, reply))
    conn.close()


if __name__ == "__main__":
    main()
