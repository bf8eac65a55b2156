# A scripted gRPC server (python3-h2, h2c on 127.0.0.1, the port printed as
# "PORT <n>") for answers that a real gRPC server never sends. The last
# element of the request's path names the answer; every answer has status
# 200 and content-type application/grpc+proto:
#   Good        one message (08 2A) and the trailers grpc-status 0;
#   CutLength   a frame whose length says 0xFFFFFFFF with 5 bytes behind it,
#               then grpc-status 0;
#   CutMessage  a frame whose length says 16 with 5 bytes behind it, then
#               grpc-status 0;
#   NoTrailers  one message, the stream ended by its DATA frame;
#   TwoMessages two messages (08 01 and 08 02), then grpc-status 0;
#   Compressed  a message with the compressed flag and no grpc-encoding,
#               then grpc-status 0;
#   NotFound    no message, the trailers grpc-status 5 and grpc-message
#               "not found";
#   BadStatus   one message, then the trailers grpc-status "abc";
#   LongPrefix  a frame whose length says 2 MiB, 64 KiB of it, then nothing
#               for 3 s before grpc-status 0;
#   Sized<n>    one message of n bytes ("m" each), then grpc-status 0;
#   Closed      one message (08 2A), then the connection closes: no
#               trailers, no END_STREAM.
# Each request body is recorded; "Good" answers with the field 1 count of
# the last request it got in grpc-message ("fields=<n>"). It ends by itself
# after --lifetime seconds.
import argparse
import os
import socket
import threading
import time

import h2.config
import h2.connection
import h2.events

parser = argparse.ArgumentParser()
parser.add_argument("--lifetime", type=int, default=60)
args = parser.parse_args()

MESSAGE = b"\x08\x2a"


def frame(payload, flag=0):
    return bytes([flag]) + len(payload).to_bytes(4, "big") + payload


def field1_count(body):
    # The request's message: tags of field 1 (varint) are 08.
    message = body[5:]
    count, at = 0, 0
    while at < len(message):
        tag = message[at]
        at += 1
        if tag == 0x08:
            count += 1
        while at < len(message) and message[at] & 0x80:
            at += 1
        at += 1
    return count


def answer(conn, sock, stream, path, body):
    name = path.rsplit("/", 1)[-1]
    conn.send_headers(stream, [(":status", "200"), ("content-type", "application/grpc+proto")])
    trailers = [("grpc-status", "0")]
    if name == "Good":
        conn.send_data(stream, frame(MESSAGE))
        trailers.append(("grpc-message", "fields=%d" % field1_count(body)))
    elif name == "CutLength":
        conn.send_data(stream, b"\x00\xff\xff\xff\xff" + b"abcde")
    elif name == "CutMessage":
        conn.send_data(stream, b"\x00\x00\x00\x00\x10" + b"abcde")
    elif name == "NoTrailers":
        conn.send_data(stream, frame(MESSAGE), end_stream=True)
        return
    elif name == "TwoMessages":
        conn.send_data(stream, frame(b"\x08\x01") + frame(b"\x08\x02"))
    elif name == "Compressed":
        conn.send_data(stream, frame(MESSAGE, 1))
    elif name == "NotFound":
        trailers = [("grpc-status", "5"), ("grpc-message", "not found")]
    elif name == "BadStatus":
        conn.send_data(stream, frame(MESSAGE))
        trailers = [("grpc-status", "abc")]
    elif name.startswith("Sized"):
        data = frame(b"m" * int(name[5:]))
        for at in range(0, len(data), 16384):
            conn.send_data(stream, data[at:at + 16384])
    elif name == "Closed":
        conn.send_data(stream, frame(MESSAGE))
        sock.sendall(conn.data_to_send())
        raise ConnectionError("closed after the message")
    elif name == "LongPrefix":
        conn.send_data(stream, b"\x00" + (2 << 20).to_bytes(4, "big") + b"m" * 16379)
        for i in range(3):
            conn.send_data(stream, b"m" * 16384)
        sock.sendall(conn.data_to_send())
        time.sleep(3)
    conn.send_headers(stream, trailers, end_stream=True)


def serve(sock):
    conn = h2.connection.H2Connection(h2.config.H2Configuration(client_side=False, header_encoding="utf-8"))
    conn.initiate_connection()
    sock.sendall(conn.data_to_send())
    paths, bodies = {}, {}
    try:
        while True:
            data = sock.recv(65536)
            if not data:
                return
            for event in conn.receive_data(data):
                if isinstance(event, h2.events.RequestReceived):
                    paths[event.stream_id] = dict(event.headers)[":path"]
                    bodies[event.stream_id] = b""
                elif isinstance(event, h2.events.DataReceived):
                    bodies[event.stream_id] += event.data
                    conn.acknowledge_received_data(event.flow_controlled_length, event.stream_id)
                elif isinstance(event, h2.events.StreamEnded):
                    answer(conn, sock, event.stream_id, paths[event.stream_id], bodies[event.stream_id])
            sock.sendall(conn.data_to_send())
    except (ConnectionError, OSError):
        return
    finally:
        sock.close()


listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
listener.bind(("127.0.0.1", 0))
listener.listen(8)
print("PORT %d" % listener.getsockname()[1], flush=True)
threading.Timer(args.lifetime, lambda: os._exit(0)).start()
while True:
    client, _ = listener.accept()
    threading.Thread(target=serve, args=(client,), daemon=True).start()
