#!/usr/bin/env python3
"""A scripted mail peer (POP3, IMAP) on 127.0.0.1 for replies no real server
sends.

Usage: pop_script.py STEP...  Each step is one of
  send:TEXT     TEXT with \\r\\n escapes, written in one piece
  sendfile:PATH the bytes of the file PATH, as they are
  expect:TEXT   reads one line; it is logged as "C: line"; a line that does
                not begin with TEXT is logged as "UNEXPECTED" and ends the run
  sleep:SECONDS
  close         closes the connection
One connection is served. Prints "PORT n" once listening; the log goes to
standard output, and the run ends after 30 s at most."""
import socket
import sys
import time

def main():
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", 0))
    server.listen(1)
    server.settimeout(30)
    print("PORT %d" % server.getsockname()[1], flush=True)
    conn, _ = server.accept()
    conn.settimeout(30)
    reader = conn.makefile("rb")
    for step in sys.argv[1:]:
        kind, _, arg = step.partition(":")
        if kind == "send":
            conn.sendall(arg.replace("\\r", "\r").replace("\\n", "\n").encode("latin-1"))
        elif kind == "sendfile":
            with open(arg, "rb") as f:
                conn.sendall(f.read())
        elif kind == "expect":
            line = reader.readline().decode("latin-1").rstrip("\r\n")
            print("C: " + line, flush=True)
            if not line.startswith(arg):
                print("UNEXPECTED", flush=True)
                break
        elif kind == "sleep":
            time.sleep(float(arg))
        elif kind == "close":
            break
    conn.close()
    print("DONE", flush=True)

if __name__ == "__main__":
    main()
