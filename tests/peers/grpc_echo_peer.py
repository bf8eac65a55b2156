# A gRPC server of python3-grpcio for the GRPC component's tests and
# benchmark, on 127.0.0.1 with a port the system picks (printed as
# "PORT <n>"), over h2c, or TLS with ALPN h2 given a key and certificate.
# Its messages are vq.Sample (grpc_echo.proto, compiled by the caller with
# protoc --python_out into the folder named by --module). It ends by itself
# after --lifetime seconds.
#
# Methods of service vq.Echo:
#   Say        the request back with name "hello <name>", inner.value + 1,
#              numbers reversed, ratio * 2, delta - 1, and note telling the
#              deadline the call carried ("none" or whole seconds left);
#   Missing    ends with status 5 NOT_FOUND and the message "not found";
#   Big        a reply whose name holds 100000 bytes (many DATA frames);
#   Compressed a reply whose name holds 4000 bytes, compressed with gzip when
#              the client accepts it;
#   Upload     a reply whose big is the request's blob length and whose note
#              is the blob's SHA-256 in hex (for large requests).
import argparse
import hashlib
import os
import sys
import threading
from concurrent import futures

import grpc

parser = argparse.ArgumentParser()
parser.add_argument("--module", required=True)
parser.add_argument("--key")
parser.add_argument("--cert")
parser.add_argument("--lifetime", type=int, default=120)
args = parser.parse_args()
sys.path.insert(0, args.module)
import grpc_echo_pb2 as pb  # noqa: E402


def reply_for(request, context):
    reply = pb.Sample()
    reply.CopyFrom(request)
    reply.name = "hello " + request.name
    reply.inner.value = request.inner.value + 1
    del reply.numbers[:]
    reply.numbers.extend(reversed(request.numbers))
    reply.ratio = request.ratio * 2
    reply.delta = request.delta - 1
    left = context.time_remaining()
    reply.note = "none" if left is None or left > 1e6 else str(int(round(left)))
    return reply


def say(request, context):
    return reply_for(request, context)


def missing(request, context):
    context.abort(grpc.StatusCode.NOT_FOUND, "not found")


def big(request, context):
    return pb.Sample(name="x" * 100000)


def compressed(request, context):
    # grpc-core leaves small messages uncompressed: this one is 4000 bytes.
    context.set_compression(grpc.Compression.Gzip)
    return pb.Sample(name="y" * 4000)


def upload(request, context):
    return pb.Sample(big=len(request.blob), note=hashlib.sha256(request.blob).hexdigest())


def unary(function):
    return grpc.unary_unary_rpc_method_handler(
        function, request_deserializer=pb.Sample.FromString, response_serializer=pb.Sample.SerializeToString)


handlers = {"Say": unary(say), "Missing": unary(missing), "Big": unary(big), "Compressed": unary(compressed),
            "Upload": unary(upload)}
server = grpc.server(futures.ThreadPoolExecutor(max_workers=4))
server.add_generic_rpc_handlers((grpc.method_handlers_generic_handler("vq.Echo", handlers),))
if args.key:
    with open(args.key, "rb") as f:
        key = f.read()
    with open(args.cert, "rb") as f:
        cert = f.read()
    port = server.add_secure_port("127.0.0.1:0", grpc.ssl_server_credentials([(key, cert)]))
else:
    port = server.add_insecure_port("127.0.0.1:0")
server.start()
print("PORT %d" % port, flush=True)
threading.Timer(args.lifetime, lambda: os._exit(0)).start()
server.wait_for_termination()
