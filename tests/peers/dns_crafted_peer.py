# A DNS server for the DNS and MX tests on 127.0.0.1, UDP and TCP on one
# port: its answers are made with dnslib, or written byte by byte where an
# answer must be malformed. The first label of the question picks the
# answer. Every query received is logged as one hex line. It ends after the
# lifetime given, or when its parent goes.
# Its port is printed as "PORT <n>".
#   dns_crafted_peer.py <log file> <lifetime seconds>
import os
import socket
import struct
import sys
import threading
import time

from dnslib import AAAA, CNAME, DNSHeader, DNSRecord, MX, QTYPE, RR, A, RCODE

log_file, lifetime = sys.argv[1], float(sys.argv[2])
log_lock = threading.Lock()


def log(data):
    with log_lock:
        with open(log_file, "a") as f:
            f.write(data.hex() + "\n")


def raw_answer(query, body_after_question, ancount, flags=0x8180):
    """Header with the query's id and question, then raw record bytes."""
    qid = struct.unpack(">H", query[:2])[0]
    qend = 12
    while query[qend] != 0:
        qend += 1 + query[qend]
    question = query[12:qend + 5]
    return struct.pack(">HHHHHH", qid, flags, 1, ancount, 0, 0) + question + body_after_question


FLOOD = "flood"
FLOOD_SECONDS = 6


def flood(send, payload):
    """Sends payload again and again for FLOOD_SECONDS, or until send fails."""
    end = time.time() + FLOOD_SECONDS
    try:
        while time.time() < end:
            for _ in range(64):
                send(payload)
            time.sleep(0.001)
    except OSError:
        pass


def flood_udp(peer, payload):
    """The flood from the server's own address and port, on a socket of its
    own connected to the client: once the client's port is closed, the port
    unreachable error ends the flood at the next send, instead of the host
    answering every further datagram with an ICMP message (tens of thousands
    a second, which crowd out the ICMP answers other tests wait for)."""
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    try:
        s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        s.bind(udp.getsockname())
        s.connect(peer)
        flood(s.send, payload)
    finally:
        s.close()


def answer(query, tcp=False):
    """The answers for one query: a list of (delay seconds, bytes, from another socket)."""
    record = DNSRecord.parse(query)
    name = str(record.q.qname)
    first = name.split(".")[0]
    reply = record.reply()
    if first.startswith("rcode"):
        reply.header.rcode = int(first[5:])
        return [(0, reply.pack(), False)]
    if first in ("tc", "tcboth", "tcnotcp"):
        # Over UDP one record and TC; over TCP all three (tcboth: TC again,
        # tcnotcp: the connection closes without an answer).
        if tcp and first == "tcnotcp":
            return None
        if tcp and first == "tc":
            for i in range(3):
                reply.add_answer(RR(name, QTYPE.A, rdata=A("192.0.2.%d" % (31 + i)), ttl=60))
            return [(0, reply.pack(), False)]
        reply.header.tc = 1
        reply.add_answer(RR(name, QTYPE.A, rdata=A("192.0.2.1"), ttl=60))
        return [(0, reply.pack(), False)]
    # Answers to be dropped, each followed by the right one.
    good = record.reply()
    good.add_answer(RR(name, QTYPE.A, rdata=A("192.0.2.40"), ttl=60))
    if first == "otherq":
        other = DNSRecord.question("other.test")
        other.header.id = record.header.id
        bad = other.reply()
        bad.add_answer(RR("other.test", QTYPE.A, rdata=A("6.6.6.6"), ttl=60))
        return [(0, bad.pack(), False), (0.2, good.pack(), False)]
    if first == "othertype":
        other = DNSRecord.question(name, "MX")
        other.header.id = record.header.id
        return [(0, other.reply().pack(), False), (0.2, good.pack(), False)]
    if first == "echo":
        return [(0, query, False), (0.2, good.pack(), False)]
    if first == "iquery":
        bad = bytearray(good.pack())
        bad[2] = (bad[2] & 0x87) | (1 << 3)
        return [(0, bytes(bad), False), (0.2, good.pack(), False)]
    if first == "idhigh":
        bad = bytearray(good.pack())
        bad[0] ^= 0x80
        return [(0, bytes(bad), False), (0.2, good.pack(), False)]
    if first == "noquestion":
        bad = bytearray(good.pack())
        bad[5] = 0
        return [(0, bytes(bad[:12]) + bytes(bad[12 + len(query) - 12:]), False), (0.2, good.pack(), False)]
    # Malformed answers: the right id and question, then bytes that do not fit.
    a_rr = struct.pack(">HHIH", 1, 1, 60, 4) + bytes([192, 0, 2, 9])
    malformed = {
        "fwdptr": b"\xc0\xff" + a_rr,
        "label40": b"\x40" + b"x" * 64 + b"\x00" + a_rr,
        "label80": b"\x80\x0c" + a_rr,
        "shortmx": b"\xc0\x0c" + struct.pack(">HHIH", 15, 1, 60, 1) + b"\x00",
        "shortsoa": b"\xc0\x0c" + struct.pack(">HHIH", 6, 1, 60, 6) + b"\xc0\x0c\xc0\x0c\x00\x01",
        "longname": b"\xc0\x0c" + struct.pack(">HHIH", 5, 1, 60, 4) + b"\x05ab",
        "missing": b"",
    }
    if first in malformed:
        return [(0, raw_answer(query, malformed[first], 1), False)]
    if first == "many":
        for i in range(300):
            reply.add_answer(RR(name, QTYPE.A, rdata=A("10.0.%d.%d" % (i // 256, i % 256)), ttl=i))
        return [(0, reply.pack(), False)]
    if first == "empty":
        return [(0, reply.pack(), False)]
    if first == "mx":
        reply.add_answer(RR(name, QTYPE.CNAME, rdata=CNAME("alias." + name), ttl=5))
        reply.add_answer(RR(name, QTYPE.MX, rdata=MX("mx20." + name, 20), ttl=300))
        reply.add_answer(RR(name, QTYPE.MX, rdata=MX("mx10." + name, 10), ttl=301))
        reply.add_answer(RR(name, QTYPE.MX, rdata=MX("mx10b." + name, 10), ttl=302))
        return [(0, reply.pack(), False)]
    if first == "mxmax":
        reply.add_answer(RR(name, QTYPE.MX, rdata=MX("never." + name, 65535), ttl=60))
        return [(0, reply.pack(), False)]
    if first == "nomx":
        reply.add_answer(RR(name, QTYPE.A, rdata=A("192.0.2.7"), ttl=60))
        return [(0, reply.pack(), False)]
    if first == "aaaa":
        for text in ("2001:db8:0:0:1:0:0:1", "::ffff:192.0.2.1", "::192.0.2.2", "::1", "::",
                     "2001:db8::", "1:0:0:2:0:0:0:3", "fe80:0:0:0:0:0:0:1"):
            packed = socket.inet_pton(socket.AF_INET6, text)
            reply.add_answer(RR(name, QTYPE.AAAA, rdata=AAAA(list(packed)), ttl=60))
        return [(0, reply.pack(), False)]
    if first == "sections":
        reply.add_answer(RR(name, QTYPE.A, rdata=A("192.0.2.1"), ttl=1))
        reply.add_answer(RR(name, QTYPE.A, rdata=A("192.0.2.2"), ttl=2))
        reply.add_auth(RR(name, QTYPE.MX, rdata=MX("auth." + name, 7), ttl=3))
        reply.add_ar(RR("extra." + name, QTYPE.A, rdata=A("192.0.2.3"), ttl=4))
        return [(0, reply.pack(), False)]
    if first == "loop":
        # The owner name is a pointer to itself; then a good A record.
        at = len(query)
        body = struct.pack(">HHHIH", 0xC000 | at, 1, 1, 60, 4) + bytes([192, 0, 2, 9])
        body += b"\xc0\x0c" + struct.pack(">HHIH", 1, 1, 61, 4) + bytes([192, 0, 2, 10])
        return [(0, raw_answer(query, body, 2), False)]
    if first == "rdlen":
        # RDLENGTH 220 with four bytes of data left in the message.
        body = b"\xc0\x0c" + struct.pack(">HHIH", 1, 1, 60, 220) + bytes([192, 0, 2, 11])
        return [(0, raw_answer(query, body, 1), False)]
    if first == "short":
        return [(0, query[:2] + b"\x81\x80", False), (0.2, reply.pack(), False)]
    if first == "wrongid":
        other = bytearray(reply.pack())
        other[1] ^= 1
        reply.add_answer(RR(name, QTYPE.A, rdata=A("192.0.2.12"), ttl=60))
        return [(0, bytes(other), False), (0.2, reply.pack(), False)]
    if first == "wrongsrc":
        bad = DNSRecord.parse(query).reply()
        bad.add_answer(RR(name, QTYPE.A, rdata=A("203.0.113.66"), ttl=60))
        reply.add_answer(RR(name, QTYPE.A, rdata=A("192.0.2.13"), ttl=60))
        return [(0, bad.pack(), True), (0.2, reply.pack(), False)]
    if first == "close":
        reply.add_answer(RR(name, QTYPE.A, rdata=A("192.0.2.14"), ttl=60))
        return [(0, reply.pack(), False)]
    if first == "silent":
        return []
    if first in ("floodid", "floodempty"):
        # Answers to be thrown away, sent without end (FLOOD_SECONDS): the
        # right one never comes. Over TCP "floodempty" sends empty frames.
        other = bytearray(reply.pack())
        other[1] ^= 1
        return FLOOD, (b"" if first == "floodempty" else bytes(other))
    reply.add_answer(RR(name, QTYPE.A, rdata=A("192.0.2.1"), ttl=60))
    return [(0, reply.pack(), False)]


def udp_socket():
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)  # shared with a flood's socket
    return s


udp = udp_socket()
tcp = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
tcp.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
for _ in range(50):
    udp.bind(("127.0.0.1", 0))
    port = udp.getsockname()[1]
    try:
        tcp.bind(("127.0.0.1", port))
        break
    except OSError:
        udp.close()
        udp = udp_socket()
tcp.listen(8)
other = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
other.bind(("127.0.0.1", 0))


def serve_udp():
    while True:
        data, peer = udp.recvfrom(65535)
        log(data)
        try:
            answers = answer(data)
        except Exception:
            continue
        if answers and answers[0] == FLOOD:
            threading.Thread(target=flood_udp, args=(peer, answers[1]), daemon=True).start()
            continue
        for delay, payload, from_other in answers:
            time.sleep(delay)
            (other if from_other else udp).sendto(payload, peer)


def serve_connection(c):
    c.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    buf = b""
    while True:
        data = c.recv(65535)
        if not data:
            break
        buf += data
        while len(buf) >= 2 and len(buf) >= 2 + struct.unpack(">H", buf[:2])[0]:
            n = struct.unpack(">H", buf[:2])[0]
            query, buf = buf[2:2 + n], buf[2 + n:]
            log(query)
            answers = answer(query, tcp=True)
            if answers is None:
                c.close()
                return
            if answers and answers[0] == FLOOD:
                framed = struct.pack(">H", len(answers[1])) + answers[1]
                flood(c.sendall, framed * (1024 // len(framed)))
                c.close()
                return
            for delay, payload, from_other in answers:
                if from_other:
                    continue
                time.sleep(delay)
                framed = struct.pack(">H", len(payload)) + payload
                # In two segments, 100 ms apart.
                half = len(framed) // 2
                c.sendall(framed[:half])
                time.sleep(0.1)
                c.sendall(framed[half:])
            if str(DNSRecord.parse(query).q.qname).startswith("close."):
                c.close()
                return
    c.close()


def serve_tcp():
    while True:
        c, _ = tcp.accept()
        threading.Thread(target=serve_connection, args=(c,), daemon=True).start()


threading.Thread(target=serve_udp, daemon=True).start()
threading.Thread(target=serve_tcp, daemon=True).start()
print("PORT", port, flush=True)
parent = os.getppid()
end = time.time() + lifetime
while time.time() < end and os.getppid() == parent:
    time.sleep(0.2)
