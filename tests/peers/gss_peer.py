#!/usr/bin/env python3
# A GSS-API initiator or acceptor of MIT Kerberos (python3-gssapi) driven
# line by line on stdin. As initiator (argument: the service principal) it
# prints its initial token first; as acceptor (argument "accept", the keytab
# in KRB5_KTNAME) it waits for one. Then it answers each command with one
# line. Hex arguments; "-" stands for no bytes. Errors print "error <text>".
#   step <token>          the peer's token: the reply token in hex, or "-"
#                         when there is none
#   mic <msg> / wrap <msg>       a token of this side
#   verify <msg> <token> / unwrap <token>   "ok" or the message
#   flags                 the context's flags as a number
import sys

import gssapi


def unhex(text):
    return b"" if text == "-" else bytes.fromhex(text)


def say(text):
    sys.stdout.write(text + "\n")
    sys.stdout.flush()


def main():
    flags = gssapi.RequirementFlag
    if sys.argv[1] == "accept":
        ctx = gssapi.SecurityContext(usage="accept")
        serve(ctx)
        return
    service = gssapi.Name(sys.argv[1], gssapi.NameType.kerberos_principal)
    wanted = [flags.mutual_authentication, flags.integrity, flags.confidentiality, flags.out_of_sequence_detection,
              flags.replay_detection]
    if len(sys.argv) > 2 and sys.argv[2] == "no-mutual":
        wanted.remove(flags.mutual_authentication)
    ctx = gssapi.SecurityContext(name=service, usage="initiate", flags=wanted, mech=gssapi.MechType.kerberos)
    say(ctx.step().hex())
    serve(ctx)


def serve(ctx):
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        try:
            if words[0] == "step":
                reply = ctx.step(unhex(words[1]))
                say(reply.hex() if reply else "-")
            elif words[0] == "mic":
                say(ctx.get_signature(unhex(words[1])).hex())
            elif words[0] == "wrap":
                say(ctx.wrap(unhex(words[1]), True).message.hex())
            elif words[0] == "verify":
                ctx.verify_signature(unhex(words[1]), unhex(words[2]))
                say("ok")
            elif words[0] == "unwrap":
                say(ctx.unwrap(unhex(words[1])).message.hex() or "-")
            elif words[0] == "flags":
                say(str(int(ctx.actual_flags)))
        except gssapi.exceptions.GSSError as e:
            say("error " + " ".join(str(e).split()))


main()
