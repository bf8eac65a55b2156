#!/usr/bin/python3
"""A scripted UDP echo peer for the datagram tests: binds to HOST port 0,
prints the port it got, then sends every datagram back to its sender as it
came, empty ones included, until COUNT datagrams were echoed or 10 s passed.

    udp_echo.py HOST COUNT
"""
import socket
import sys
import time

host, count = sys.argv[1], int(sys.argv[2])
family = socket.AF_INET6 if ":" in host else socket.AF_INET
s = socket.socket(family, socket.SOCK_DGRAM)
s.bind((host, 0))
print(s.getsockname()[1], flush=True)
end = time.monotonic() + 10
while count > 0 and time.monotonic() < end:
    s.settimeout(max(0.01, end - time.monotonic()))
    try:
        data, sender = s.recvfrom(65536)
    except socket.timeout:
        break
    s.sendto(data, sender)
    count -= 1
